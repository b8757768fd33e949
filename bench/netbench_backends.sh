#!/usr/bin/env bash
# Network evaluation rate of the two programs on the same machine, in one
# run: netbench (2,000 policy and 10,000 value-network evaluations spread over
# the threads) of vantu-cpu (OpenBLAS) and of vantu on the OpenCL device it
# chooses (PoCL on the central processor where there is no GPU).
#
#   bench/netbench_backends.sh [build-dir]   (default: build-bench beside the repo root)
#   THREADS="1 8" bench/netbench_backends.sh  thread counts to measure (default: all cores)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/../build-bench}
threads=${THREADS:-$(nproc)}
export POCL_CACHE_DIR=${POCL_CACHE_DIR:-$build/pocl-cache}

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target vantu-cpu vantu -j "$(nproc)" >/dev/null

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "OpenCL device: $(echo quit | "$build/vantu" --gtp 2>&1 | sed -n 's/^Selected device: //p')"
for n in $threads; do
    for program in vantu-cpu vantu; do
        echo "$program, $n thread(s):"
        echo netbench | "$build/$program" --gtp --noponder --threads "$n" 2>&1 >/dev/null |
            grep -E "predictions|evaluations" | sed 's/^/  /'
    done
done
echo "load average afterwards: $(cut -d' ' -f1-3 /proc/loadavg)"
