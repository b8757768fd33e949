#!/usr/bin/env bash
# Harvests decided positions from the first games of a collection with the
# engine's genesplit tool, then tunes the playout policy on them with
# genetune. Both run in WORKDIR, where the position files (win\N.sgf,
# loss\N.sgf), the matcher_<error>.txt files and the logs land.
#
#   training/harvest_and_tune.sh harvest ENGINE COLLECTION GAMES WORKDIR [PLAYOUTS] [THREADS] [JOBS]
#   training/harvest_and_tune.sh tune ENGINE WORKDIR MINUTES [THREADS]
#
# harvest: the first GAMES games of COLLECTION, one search of PLAYOUTS
#   playouts (default 1600) on THREADS threads (default 2) per judged
#   position, with the networks, in JOBS engines at once (default 1), each
#   on a consecutive share of the games; the files are numbered by the game's
#   place in COLLECTION whatever the share. Prints how many games were
#   written as won, as lost, skipped or left undecided, and the time per game.
# tune: genetune for MINUTES minutes (it never ends by itself) on THREADS
#   threads (default 1), then the starting error, the generations finished,
#   the best error and its genes. Draw positions may be added as draw\N.sgf
#   files before the run.
#
# The summaries are appended to WORKDIR/summary.txt. Example, the runs of the
# training notes:
#   training/harvest_and_tune.sh harvest build/vantu-cpu ../shared/data/sgf/tom9d-2011.sgf 200 /work/genes 1600 2
#   training/harvest_and_tune.sh tune build/vantu-cpu /work/genes 60 1
set -euo pipefail

usage() {
    sed -n '7,8s/^# *//p' "$0" >&2
    exit 2
}

# The first N game trees of an SGF collection, byte for byte, cut into J
# consecutive shares: DIR/part<k>/games.sgf, with the number of games before
# the share in DIR/part<k>/offset.
share_games() {
    python3 - "$@" <<'EOF'
import os
import sys

path, wanted, jobs, work = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
data = open(path, "rb").read()
depth, start, games, in_value, i = 0, None, [], False, 0
while i < len(data) and len(games) < wanted:
    c = data[i : i + 1]
    if c == b"\\":
        i += 1
    elif in_value:
        in_value = c != b"]"
    elif c == b"[":
        in_value = True
    elif c == b"(":
        if depth == 0:
            start = i
        depth += 1
    elif c == b")" and depth > 0:
        depth -= 1
        if depth == 0:
            games.append(data[start : i + 1])
    i += 1
size = -(-len(games) // jobs)
for k in range(jobs):
    part = os.path.join(work, "part%d" % k)
    os.makedirs(part, exist_ok=True)
    with open(os.path.join(part, "games.sgf"), "wb") as out:
        out.write(b"\n".join(games[k * size : (k + 1) * size]) + b"\n")
    with open(os.path.join(part, "offset"), "w") as out:
        out.write("%d\n" % (k * size))
EOF
}

harvest() {
    [ $# -ge 4 ] || usage
    local engine collection games work playouts threads jobs
    engine=$(realpath "$1")
    collection=$(realpath "$2")
    games=$3
    work=$4
    playouts=${5:-1600}
    threads=${6:-2}
    jobs=${7:-1}
    mkdir -p "$work"
    # genesplit writes into its working directory: one per share.
    share_games "$collection" "$games" "$jobs" "$work"

    local start end k
    start=$(date +%s)
    for ((k = 0; k < jobs; k++)); do
        (cd "$work/part$k" && printf 'genesplit games.sgf\nquit\n' |
            nice "$engine" --gtp --noponder -t "$threads" -p "$playouts" > split.out 2> split.log) &
    done
    wait
    end=$(date +%s)

    # From a share's game numbers to the collection's.
    local part offset file name number
    for ((k = 0; k < jobs; k++)); do
        part=$work/part$k
        offset=$(cat "$part/offset")
        for file in "$part"/win\\*.sgf "$part"/loss\\*.sgf; do
            [ -e "$file" ] || continue
            name=$(basename "$file")
            number=${name#*\\}
            number=${number%.sgf}
            mv "$file" "$work/${name%%\\*}\\$((number + offset)).sgf"
        done
    done
    cat "$work"/part*/split.log > "$work/split.log"

    local log=$work/split.log done won lost skipped unread
    done=$(grep -c '^GENETIC moving to next game$' "$log" || true)
    won=$(grep -c '^Dumping WIN$' "$log" || true)
    lost=$(grep -c '^Dumping LOSS$' "$log" || true)
    skipped=$(grep -c '^Skipping$' "$log" || true)
    unread=$(grep -c '^Game [0-9]* not loaded' "$log" || true)
    {
        echo "genesplit: $(basename "$collection"), first $games games, -p $playouts -t $threads, $jobs at once"
        echo "  games done $done: won $won, lost $lost, skipped $skipped," \
            "undecided $((done - won - lost - skipped - unread)), unreadable $unread"
        echo "  positions judged $(grep -c '^Score: ' "$log" || true)," \
            "$((end - start)) s in all, $(awk "BEGIN { printf \"%.1f\", ($end - $start) / ($done ? $done : 1) }") s per game"
    } | tee -a "$work/summary.txt"
}

tune() {
    [ $# -ge 3 ] || usage
    local engine work minutes threads
    engine=$(realpath "$1")
    work=$2
    minutes=$3
    threads=${4:-1}
    (cd "$work" && printf 'genetune\n' |
        nice timeout --kill-after=10 "${minutes}m" "$engine" --gtp --noponder -t "$threads" \
            > tune.out 2> tune.log) || [ $? -eq 124 ]

    local log=$work/tune.log best
    best=$(cd "$work" && ls matcher_*.txt 2>/dev/null | sort -t_ -k2 -g | head -n1 || true)
    {
        echo "genetune: $minutes minutes, -t $threads"
        echo "  $(grep -m1 '^Loaded ' "$log" || echo 'no positions loaded')"
        echo "  $(grep -m1 '^Starting MSE' "$log" || true)"
        echo "  generations finished: $(grep -c '^New generation' "$log" || true)," \
            "candidates measured: $(grep -c '^MSE: \|^E: ' "$log" || true)"
        echo "  best error in the log: $(grep -o 'BMSE: [0-9.]*' "$log" | tail -n1 | cut -d' ' -f2)"
        if [ -n "$best" ]; then
            echo "  best genes written ($work/$best): $(paste -sd' ' "$work/$best")"
        fi
    } | tee -a "$work/summary.txt"
}

case "${1:-}" in
    harvest) shift; harvest "$@" ;;
    tune) shift; tune "$@" ;;
    *) usage ;;
esac
