#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded number of inputs from
# its seed corpus (tests/fuzz/corpus/<target>/), all targets side by side.
# A crash, a sanitizer report, an input that runs past 10 s or an allocation
# above 512 MB fails the run; the input that did it is printed.
# With ANSWERS_DIR, each image-table and read-back target also writes there
# (<target>.txt) every answer its inputs got, counted: the scheme's raised
# errors with their texts, event-log lines and failed sockets.
#   tests/fuzz/run.sh BUILD_DIR [ANSWERS_DIR]
set -euo pipefail
build=$1
answers=${2:-}
src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Inputs per target: the parsers of the job command are fast; an image-table
# target sets a whole scheme up for each input, a read-back target a job.
runs_of() {
  case "$1" in
    options) echo 50000 ;;
    settings_file) echo 20000 ;;
    device_file) echo 10000 ;;
    # A read-back target runs a whole job on the small device for each input.
    st_bbt) echo 600 ;;
    sg_bbt_v2 | mixed_style_bbmap | gmpf_table | mbbs_bch4_table) echo 800 ;;
    imx_boot_table) echo 1500 ;;
    # The MediaTek IM file and V306 headers on the small device, the V306
    # FMD 4 map table on this build's device: about 200 inputs/s each.
    mtk_v310_im_file | mtk_v306_headers | mtk_v306_fmd4_map_table) echo 3000 ;;
    imx_hamming_bbt | imx35_bbt) echo 800 ;;
    imx28_dbbt) echo 400 ;;
    icera_bitmap) echo 1000 ;;
    # The engine's page-check scan reads pages of every block for each input.
    mtk8636_mark | qmp_special_mark) echo 120 ;;
    # Settings only: the Avaya header is built without an image table.
    avaya_partitions) echo 10000 ;;
    dps_param_page) echo 5000 ;;
    # Voicemate2 needs 2048 blocks and a 600-block image, and copies its
    # tables for each socket.
    voicemate2_table) echo 600 ;;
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
  if [ -n "$answers" ]; then
    mkdir -p "$answers"
    export FUZZ_REFUSALS="$(cd "$answers" && pwd)/$name.txt"
  fi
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
