#!/usr/bin/env bash
# Plays the current tree's vantu-cpu against the same engine with the network
# weights of an earlier commit (everything else as in the current tree),
# 19x19, komi 7.5, fixed playouts per move, one thread each, colours
# alternating.
# Usage: bench/network_match.sh BASE_REF OUTDIR [games] [playouts] [games at once]
# Example: bench/network_match.sh 45fc5f4 /work/match-nets 20 1600 3
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
base_ref=$1
out=$(realpath -m "$2")
games=${3:-20}
playouts=${4:-1600}
parallel=${5:-2}
mkdir -p "$out"

build_new="$out/build-new"
cmake -S "$top" -B "$build_new" -DCMAKE_BUILD_TYPE=Release -DVANTU_TESTS=OFF >/dev/null
cmake --build "$build_new" --target vantu-cpu -j"$(nproc)" >/dev/null

base_src="$out/base-src"
if [ ! -d "$base_src" ]; then
    git -C "$top" worktree add --detach "$base_src" HEAD >/dev/null
fi
git -C "$base_src" checkout "$base_ref" -- data/policy_net_weights.bin data/value_net_weights.bin
cmake -S "$base_src" -B "$out/build-base" -DCMAKE_BUILD_TYPE=Release -DVANTU_TESTS=OFF >/dev/null
cmake --build "$out/build-base" --target vantu-cpu -j"$(nproc)" >/dev/null

engine() {
    echo "bash -c 'exec $1 --gtp --noponder -t 1 -p $playouts 2>>$out/$2.\$\$.err'"
}
"$top/bench/gtp_match.py" --a "$(engine "$build_new/vantu-cpu" new)" \
    --b "$(engine "$out/build-base/vantu-cpu" base)" \
    --games "$games" --size 19 --komi 7.5 --move-timeout 600 --parallel "$parallel" \
    --sgf-dir "$out/sgf" --log "$out/gtp.log" | tee "$out/result.txt"
