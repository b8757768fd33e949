#!/usr/bin/env bash
# Builds the unit tests with ThreadSanitizer in a build directory of their own
# and runs the search tests, in which up to 8 threads share one tree.
# Usage: tests/run_tsan.sh [build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-tsan}
jobs=$(nproc)

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTU_TESTS=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
cmake --build "$build" -j"$jobs" --target vantu_unit_tests
# A race anywhere fails the test that ran into it.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
ctest --test-dir "$build" --output-on-failure -j"$jobs" -L tsan
