#!/bin/sh
# The playout benchmark (the engine's "bench" command, 200,000 playout games)
# on 9x9 and 19x19, with one thread and with all hardware threads, and how
# well the total rate scales.
#
#   bench/playout_rate.sh build/vantu-cpu
set -eu
engine=${1:?usage: $0 path/to/vantu-cpu}
threads=$(nproc)

rate() {
    printf 'boardsize %s\nbench\n' "$1" |
        "$engine" --gtp --noponder --nonets --threads "$2" 2>&1 >/dev/null |
        sed -n 's/.* -> \([0-9]*\) g\/s.*/\1/p'
}

for size in 9 19; do
    one=$(rate "$size" 1)
    all=$(rate "$size" "$threads")
    echo "${size}x${size}: 1 thread $one g/s; $threads threads $all g/s" \
        "(scaling $(awk "BEGIN { printf \"%.2f\", $all / ($threads * $one) }") of linear)"
done
