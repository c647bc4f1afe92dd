#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded number of inputs from
# its seed corpus (tests/fuzz/corpus/<target>/), all targets side by side.
# A crash, a sanitizer report, an input that runs past 10 s or an allocation
# above 512 MB fails the run; the input that did it is printed.
#   tests/fuzz/run.sh BUILD_DIR
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Inputs per target: the parsers of the job command are fast; an image-table
# target sets a whole scheme up for each input.
runs_of() {
  case "$1" in
    options) echo 50000 ;;
    settings_file) echo 20000 ;;
    device_file) echo 10000 ;;
    *) echo 2000 ;;
  esac
}

pids=()
names=()
for exe in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  name=${name#fuzz_}
  mkdir -p "$work/$name/new"
  # New inputs go to the scratch directory, never into the seed corpus.
  "$exe" -runs="$(runs_of "$name")" -timeout=10 -malloc_limit_mb=512 -max_len=8192 \
    -artifact_prefix="$work/$name/" -print_final_stats=1 \
    "$work/$name/new" "$src/corpus/$name" >"$work/$name/log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
[ ${#pids[@]} -gt 0 ] || { echo "no fuzz targets in $build/tests/fuzz" >&2; exit 1; }

failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $name: $(grep -E '^Done [0-9]+ runs' "$work/$name/log" | tail -1)," \
      "$(grep -E 'cov: [0-9]+' -o "$work/$name/log" | tail -1)"
  else
    failed=1
    echo "fuzz $name: FAILED" >&2
    grep -E -A40 'ERROR|runtime error|deadly|timeout|malloc' "$work/$name/log" | head -80 >&2 || true
    for a in "$work/$name"/crash-* "$work/$name"/timeout-* "$work/$name"/oom-* "$work/$name"/leak-*; do
      [ -e "$a" ] && echo "input ($(basename "$a")), base64: $(base64 -w0 "$a")" >&2
    done
  fi
done
exit $failed
