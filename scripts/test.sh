#!/usr/bin/env bash
# Installs the engine's and the tests' Debian packages, builds everything and
# runs the whole test suite: unit tests, end-to-end GTP tests and short fuzz runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/packages.sh"
# shellcheck disable=SC2086
install_packages $ENGINE_PACKAGES $TEST_PACKAGES
jobs=$(nproc)

cmake -S "$top" -B "$top/build-test" -DCMAKE_BUILD_TYPE=Release -DVANTU_TESTS=ON
cmake --build "$top/build-test" -j"$jobs"
ctest --test-dir "$top/build-test" --output-on-failure -j"$jobs"

"$top/tests/fuzz/run_fuzzers.sh" "$top/build-fuzz" "${FUZZ_SECONDS:-30}"
