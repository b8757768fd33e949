#!/usr/bin/env bash
# Writes data/selftest_reference.txt, the reference numbers of the OpenCL
# program's start-up self-test, from the compiled-in policy network weights
# with the CPU forward pass. Run it after the weights change; the OpenCL unit
# tests fail while the file does not match the weights.
#
#   training/make_selftest_reference.sh [build-dir]   (default: build-reference beside the repo root)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/../build-reference}
# A new build directory needs no tests; an existing one keeps its settings.
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" >/dev/null
else
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTU_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target vantu-selftest-reference -j"$(nproc)" >/dev/null
"$build/vantu-selftest-reference" >"$top/data/selftest_reference.txt.new"
mv "$top/data/selftest_reference.txt.new" "$top/data/selftest_reference.txt"
cat "$top/data/selftest_reference.txt"
