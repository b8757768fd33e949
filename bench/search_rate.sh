#!/usr/bin/env bash
# Prints the search's simulation rate (the "p/s" statistics line of genmove)
# on 9x9 and 19x19, with one thread and with every hardware thread, without
# and (on 19x19) with the networks. Each search gets about 5 s.
# Usage: bench/search_rate.sh [path/to/vantu-cpu]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$top/build/vantu-cpu}
all=$(nproc)

rate() {
    local size=$1 seconds=$2 threads=$3
    shift 3
    printf 'boardsize %d\ntime_settings %d 0 0\nplay b c3\nplay w e5\ngenmove b\n' \
        "$size" "$seconds" |
        "$binary" --gtp --noponder -t "$threads" "$@" 2>&1 | grep 'p/s' || echo "no statistics"
}

for threads in 1 "$all"; do
    echo "9x9   threads $threads  nets off: $(rate 9 80 "$threads" --nonets)"
    echo "19x19 threads $threads  nets off: $(rate 19 360 "$threads" --nonets)"
    echo "19x19 threads $threads  nets on:  $(rate 19 360 "$threads")"
done
