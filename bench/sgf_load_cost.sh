#!/bin/sh
# What loading a long or hostile game record costs: for each record (all
# under 1 MB) the loadsgf reply, the wall time and the peak memory of the
# whole engine process, which starts at about 23 MB. Any record under 1 MB
# should be loaded or refused within 1 s and 100 MB. Then files far larger,
# which loadsgf should answer as fast, and collections, which bookgen should
# go through game by game in the memory of one game and its counts.
#
# Measured (8 cores shared with other work), before the reader went game by
# game with a bound on one game's text, and after:
#   loadsgf-300MB        300 MB  =  14.74 s  1098 MB peak  ->  ? SGF game too large  0.35 s  34 MB
#   loadsgf-1GB         1024 MB  =  50.81 s  3986 MB peak  ->  ? SGF game too large  0.39 s  34 MB
#   bookgen-1GB         1024 MB  =  50.07 s  3986 MB peak  ->  =  4.64 s  42 MB (the whole file read)
#   bookgen-collection    23 MB  =  14.23 s    60 MB peak  ->  =  17.26 s  36 MB (load varied)
# The records under 1 MB answer as before (0.2 to 0.6 s, 31 to 77 MB).
#
#   bench/sgf_load_cost.sh build/vantu-cpu
set -eu
engine=${1:?usage: $0 path/to/vantu-cpu}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
records = {
    # 80 KB: 20,000 passes.
    "passes-20000": "(;GM[1]FF[4]SZ[19]" + ";B[];W[]" * 10000 + ")",
    # 60 KB: 10,000 nodes of B[tt];W[tt] pairs.
    "tt-pairs-10000": "(;GM[1]FF[4]SZ[19]" + ";B[tt];W[tt]" * 5000 + ")",
    # The longest main line that loads, and one just beyond it.
    "tt-pairs-1000": "(;GM[1]FF[4]SZ[19]" + ";B[tt];W[tt]" * 500 + ")",
    "tt-pairs-1100": "(;GM[1]FF[4]SZ[19]" + ";B[tt];W[tt]" * 550 + ")",
    # The most nodes that load: one level of variations, and the longest
    # main line with the rest of the nodes as variations beside it.
    "variations-2000": "(;GM[1]SZ[19]" + "(;B[aa])" * 2000 + ")",
    "line-and-variations": "(;GM[1]SZ[19](" + ";B[tt];W[tt]" * 500 + ")" + "(;B[aa])" * 999 + ")",
    # A megabyte of nested variations and one of nodes.
    "nested-1MB": "(;" + "(" * (1 << 20) + ")",
    "nodes-1MB": "(" + ";" * (1 << 20) + ")",
    # A megabyte of setup passes in the root, of comments, and the most
    # setup passes that load.
    "setup-passes-1MB": "(;SZ[19]AB" + "[]" * 524000 + ")",
    "comments-1MB": "(;SZ[19]" + "C[]" * 340000 + ")",
    "setup-passes-100000": "(;SZ[19]AB" + "[]" * 99990 + ")",
}
for name, text in records.items():
    with open(f"{work}/{name}.sgf", "w") as out:
        out.write(text)
PY

for record in "$work"/*.sgf; do
    name=$(basename "$record" .sgf)
    reply=$(printf 'loadsgf %s\n' "$record" |
        /usr/bin/time -f '%e %M' -o "$work/time" "$engine" --gtp --quiet --noponder |
        head -n 1)
    read -r seconds kilobytes < "$work/time"
    printf '%-20s %5s KB  %-22s %5s s  %4d MB peak\n' "$name" \
        "$(($(wc -c < "$record") / 1024))" "$reply" "$seconds" "$((kilobytes / 1024))"
done

# Files far beyond any record: an open comment followed by zeros (sparse, so
# they cost no disk), read by loadsgf and by bookgen, which goes through a
# whole collection; then bookgen on a real collection of tens of MB, the
# years of the shared game collection put together.
collection_dir=${SGF_COLLECTION_DIR:-$(dirname "$0")/../../shared/data/sgf}
printf '(;C[' > "$work/open-comment-300MB.sgf"
truncate -s 300M "$work/open-comment-300MB.sgf"
printf '(;C[' > "$work/open-comment-1GB.sgf"
truncate -s 1G "$work/open-comment-1GB.sgf"
cat "$collection_dir"/tom9d-2004.sgf "$collection_dir"/tom9d-2005.sgf \
    "$collection_dir"/tom9d-2006.sgf "$collection_dir"/tom9d-2007.sgf > "$work/collection.sgf"

measure() {  # name, file, command
    reply=$( (cd "$work" && printf '%s %s\n' "$3" "$2" |
        /usr/bin/time -f '%e %M' -o "$work/time" "$engine" --gtp --quiet --noponder) |
        head -n 1)
    read -r seconds kilobytes < "$work/time"
    printf '%-20s %5s MB  %-22s %5s s  %4d MB peak\n' "$1" \
        "$(($(wc -c < "$2") / 1048576))" "$reply" "$seconds" "$((kilobytes / 1024))"
}
measure loadsgf-300MB "$work/open-comment-300MB.sgf" loadsgf
measure loadsgf-1GB "$work/open-comment-1GB.sgf" loadsgf
measure bookgen-1GB "$work/open-comment-1GB.sgf" bookgen
measure bookgen-collection "$work/collection.sgf" bookgen
