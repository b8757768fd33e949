#!/usr/bin/env bash
# Plays 9x9 games of the CPU build against GNU Go at 10 s absolute time per
# side and fails unless every game ended on the board: no illegal move, no
# crash, no time loss, no hang (the match runner's reply timeouts catch hangs).
# Usage: bench/gnugo_match.sh [path/to/vantu-cpu] [games]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$top/build/vantu-cpu}
games=${2:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$top/bench/gnugo_strength.sh" "$binary" "$work" "$games" 10 5 2 1

# A game lost by a rule breach names it in its result line.
if grep -Eq '\((illegal move|time|no reply|engine exited|bad reply|refused):' "$work/result.txt"; then
    echo "gnugo_match: a game ended by a breach, see the lines above" >&2
    tail -n 40 "$work/gtp.log" >&2
    exit 1
fi
