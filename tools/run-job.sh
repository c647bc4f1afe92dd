#!/usr/bin/env bash
# Builds the native preset and runs the default job on the simulated programmer.
# Arguments are passed to nandprog.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
need_packages "${NATIVE_DEPS[@]}"
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target nandprog >/dev/null
exec build/native/nandprog "$@"
