#!/usr/bin/env bash
# Network evaluation speed of the CPU build against OpenBLAS's own product
# rate, in one run:
#   1. sgemm_bench: sgemm rate for M=128, N=361, K=1152 on 1 thread, and per
#      thread with all hardware threads multiplying at once;
#   2. vantu-cpu netbench with 1 thread and with all hardware threads.
# The policy network costs 600,380,544 multiply-adds per evaluation, so a
# thread's sgemm rate caps it at rate / (2 * 600,380,544) evaluations per
# second; the report gives netbench's share of that cap for both runs.
#
#   bench/netbench.sh [build-dir]     (default: build-bench in the repo root)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-bench}
threads=$(nproc)

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTU_BENCH=ON >/dev/null
cmake --build "$build" --target vantu-cpu sgemm_bench -j "$threads" >/dev/null

policy_macs=600380544

gflops_of() { sed -E 's/.* ([0-9.]+) GFLOP\/s per thread$/\1/'; }
sgemm_one=$("$build/bench/sgemm_bench" 1)
echo "$sgemm_one"
sgemm_all=$("$build/bench/sgemm_bench" "$threads")
echo "$sgemm_all"

run_netbench() {
    echo netbench | "$build/vantu-cpu" --gtp --threads "$1" 2>&1 >/dev/null |
        grep -E "predictions|evaluations"
}

echo "netbench, 1 thread:"
one=$(run_netbench 1)
echo "$one"
echo "netbench, $threads threads:"
all=$(run_netbench "$threads")
echo "$all"

rate_of() { echo "$1" | grep "$2" | sed -E 's/.*-> ([0-9]+) p\/s$/\1/'; }

awk -v g1="$(echo "$sgemm_one" | gflops_of)" -v ga="$(echo "$sgemm_all" | gflops_of)" \
    -v macs="$policy_macs" -v n="$threads" \
    -v p1="$(rate_of "$one" predictions)" -v pa="$(rate_of "$all" predictions)" \
    -v v1="$(rate_of "$one" evaluations)" -v va="$(rate_of "$all" evaluations)" 'BEGIN {
    cap1 = g1 * 1e9 / (2 * macs)
    capa = ga * 1e9 / (2 * macs)
    printf "policy, 1 thread: %d/s; sgemm cap %.1f/s; %.0f%% of the cap\n", p1, cap1, 100 * p1 / cap1
    printf "policy, %d threads: %d/s = %.1f/s per thread; sgemm cap %.1f/s per thread; %.0f%% of the cap\n",
           n, pa, pa / n, capa, 100 * pa / n / capa
    printf "value: %d/s on 1 thread, %d/s on %d threads\n", v1, va, n
}'
