#!/usr/bin/env bash
# Measures playing strength against GNU Go (on 9x9 unless a size is given)
# and keeps everything needed to see why games were lost: the SGF files, the
# GTP exchange and the engine's own search reports (its standard error, one
# file per game slot).
# Usage: bench/gnugo_strength.sh BINARY OUTDIR [games] [seconds] [gnugo level]
#                                [engine threads] [games at once] [board size]
# Example, the target setting:
#   bench/gnugo_strength.sh build/vantu-cpu /tmp/strength 40 60 10 2 2
# 19x19, 600 s absolute per side, one engine thread:
#   bench/gnugo_strength.sh build/vantu-cpu /tmp/strength19 4 600 10 1 2 19
# Afterwards: grep -h 'Resigning\|visits, score' OUTDIR/engine*.err shows
# the winrate the engine believed in before each move.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "$1")
out=$2
games=${3:-4}
seconds=${4:-10}
level=${5:-10}
threads=${6:-2}
parallel=${7:-1}
size=${8:-9}
match=$top/bench/gtp_match.py
gnugo=/usr/games/gnugo
mkdir -p "$out"

# The engine's standard error goes to a file per process; the match tool
# itself discards it.
engine="bash -c 'exec $binary --gtp --noponder -t $threads 2>>$out/engine.\$\$.err'"

"$match" --a "$engine" \
    --b "$gnugo --mode gtp --chinese-rules --level $level" \
    --games "$games" --size "$size" --komi 7.5 --time "$seconds" --grace 2 \
    --parallel "$parallel" \
    --sgf-dir "$out/sgf" --log "$out/gtp.log" | tee "$out/result.txt"
