#!/usr/bin/env bash
# Installs the engine's and the tests' Debian packages, builds everything and
# runs the whole test suite: unit and end-to-end tests, the unit tests again
# all in one process in shuffled orders, the search tests under
# ThreadSanitizer, short fuzz runs under the address and undefined-behaviour
# sanitizers and two 9x9 games against GNU Go.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/packages.sh"
# shellcheck disable=SC2086
install_packages $ENGINE_PACKAGES $TEST_PACKAGES
jobs=$(nproc)

cmake -S "$top" -B "$top/build-test" -DCMAKE_BUILD_TYPE=Release -DVANTU_TESTS=ON
cmake --build "$top/build-test" -j"$jobs"
ctest --test-dir "$top/build-test" --output-on-failure -j"$jobs"
# ctest runs each test in a process of its own; these runs find a test that
# passes only after, or only without, another one.
for seed in 1 2 3; do
    "$top/build-test/tests/vantu_unit_tests" --gtest_shuffle --gtest_random_seed="$seed" \
        --gtest_brief=1
done

"$top/tests/run_tsan.sh" "$top/build-tsan"
"$top/tests/fuzz/run_fuzzers.sh" "$top/build-fuzz" "${FUZZ_SECONDS:-30}"

"$top/bench/gnugo_match.sh" "$top/build-test/vantu-cpu" 2
