#!/usr/bin/env bash
# Does a set of tuning genes make the engine stronger? Builds the CPU engine
# with the genes of a genetune "matcher_" file compiled in and plays it
# against the default engine, both at the same fixed number of playouts per
# move, then says whether the tuned genes win with 95% confidence (the lower
# end of gtp-match's 95% interval above an even score).
# Usage: bench/genes_match.sh DEFAULT_BINARY MATCHER_FILE OUTDIR [games] [size]
#                             [playouts] [engine threads] [games at once]
# Example, the measurement of the training notes:
#   bench/genes_match.sh build/vantu-cpu /work/genes/matcher_0.412345.txt /work/genes/match 40 9 1600 1 4
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
default=$(realpath "$1")
genes=$(realpath "$2")
out=$(realpath -m "$3")
games=${4:-40}
size=${5:-9}
playouts=${6:-1600}
threads=${7:-1}
parallel=${8:-1}
mkdir -p "$out"

# The tuned engine: the same sources, another genes file.
cmake -S "$top" -B "$out/build-genes" -DCMAKE_BUILD_TYPE=Release -DVANTU_TESTS=OFF \
    -DVANTU_TUNING_GENES_FILE="$genes" > "$out/build.log"
nice cmake --build "$out/build-genes" --target vantu-cpu -j2 >> "$out/build.log"

options="--gtp --noponder -t $threads -p $playouts"
"$top/../shared/tools/gtp-match" \
    --a "$out/build-genes/vantu-cpu $options" --b "$default $options" \
    --games "$games" --size "$size" --komi 7.5 --move-timeout 600 --parallel "$parallel" \
    --sgf-dir "$out/sgf" --log "$out/gtp.log" | tee "$out/result.txt" || true

# The same interval as gtp-match's: A's score with half a game either way.
read -r a b < <(sed -n 's/^A wins \([0-9]*\), B wins \([0-9]*\).*/\1 \2/p' "$out/result.txt")
awk -v a="$a" -v b="$b" 'BEGIN {
    n = a + b
    p = (a + 0.5) / (n + 1)
    low = p - 1.96 * sqrt(p * (1 - p) / (n > 0 ? n : 1))
    if (n > 0 && low > 0.5) {
        print "tuned genes win with 95% confidence: adopt them (copy the file to data/tuning_genes.txt)"
    } else {
        print "no win with 95% confidence: keep the default genes"
    }
}' | tee -a "$out/result.txt"
