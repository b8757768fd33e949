#!/usr/bin/env bash
# Does a set of tuning genes make the engine stronger? Builds the CPU engine
# with the genes of a genetune "matcher_" file compiled in and plays it
# against the default engine, both at the same fixed number of playouts per
# move, then says whether the tuned genes win with 95% confidence (the lower
# end of the match's 95% Wilson interval above an even score).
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
"$top/bench/gtp_match.py" \
    --a "$out/build-genes/vantu-cpu $options" --b "$default $options" \
    --games "$games" --size "$size" --komi 7.5 --move-timeout 600 --parallel "$parallel" \
    --sgf-dir "$out/sgf" --log "$out/gtp.log" | tee "$out/result.txt" || true

low=$(sed -n 's/.*95% Wilson interval \[\([0-9.]*\)%.*/\1/p' "$out/result.txt")
if awk -v low="${low:-0}" 'BEGIN { exit !(low > 50) }'; then
    echo "tuned genes win with 95% confidence: adopt them (copy the file to data/tuning_genes.txt)"
else
    echo "no win with 95% confidence: keep the default genes"
fi | tee -a "$out/result.txt"
