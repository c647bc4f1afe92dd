#!/usr/bin/env bash
# Builds and runs every test: native, native under AddressSanitizer and
# UndefinedBehaviorSanitizer, and 32-bit big-endian PowerPC under qemu-ppc;
# then the fuzz targets (Clang, libFuzzer) for a bounded number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
need_packages "${NATIVE_DEPS[@]}" "${PPC_DEPS[@]}" "${FUZZ_DEPS[@]}"

# One compile job per core, but no more than memory allows: sanitizer builds of
# the larger test files take over a gigabyte each.
jobs=$(nproc)
mem_jobs=$(awk '/^MemTotal:/ { print int($2 / (1536 * 1024)) }' /proc/meminfo)
[ "$mem_jobs" -ge 1 ] 2>/dev/null || mem_jobs=1
[ "$jobs" -gt "$mem_jobs" ] && jobs=$mem_jobs
# With NAND_PRUNE_BUILDS=1 (CI sets it) a build tree is removed once its
# tests have passed, so that no more than one tree is on disk at a time.
prune() {
  [ "${NAND_PRUNE_BUILDS:-0}" = 1 ] && rm -rf "build/$1"
  return 0
}
disk_free() {
  df -Ph . | awk 'NR == 2 { print "=== disk: " $4 " free" }'
}
stage() {
  local preset=$1 t0=$SECONDS
  disk_free
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: test"
  # Output on failure, no-tests-is-an-error and the per-test time-out come
  # from the test preset.
  ctest --preset "$preset" -j "$jobs"
  echo "=== $preset: done in $((SECONDS - t0)) s"
  prune "$preset"
}

stage native
stage asan
stage ppc

t0=$SECONDS
disk_free
echo "=== fuzz: configure and build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
echo "=== fuzz: run"
tests/fuzz/run.sh build/fuzz
echo "=== fuzz: done in $((SECONDS - t0)) s"
prune fuzz
