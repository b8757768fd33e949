#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++-14 into the given directory and runs
# each for the given number of seconds from its seed corpus.
set -euo pipefail
# The targets change into a scratch directory of their own, so every path
# handed to them is absolute.
build=$(mkdir -p "${1:?build directory}" && cd "$1" && pwd)
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

CXX=clang++-14 cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTU_FUZZ=ON
cmake --build "$build" -j"$(nproc)"

for target in "$build"/tests/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    seeds="$here/corpus/$name"
    echo "fuzzing $name for ${seconds}s"
    # Output of the code under test is noise here; crashes are reported by libFuzzer.
    artifacts="$build/artifacts/$name"
    mkdir -p "$artifacts"
    # Run from the build directory so that nothing lands in the source tree.
    (cd "$build" && "$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -rss_limit_mb=4096 -close_fd_mask=3 -artifact_prefix="$artifacts/" \
        "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ))
done
