#!/bin/sh
# Regenerates the compiled-in opening book, data/book_data.txt, by running the
# engine's bookgen tool over the whole game collection.
#
#   training/make_book.sh [engine binary] [collection directory]
#
# The engine defaults to build/vantu-cpu and the collection to
# ../shared/data/sgf (every *.sgf file in it, concatenated into one
# collection). Rebuild the engine afterwards to compile the new book in.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
engine=$(realpath "${1:-$repo/build/vantu-cpu}")
collection=$(realpath "${2:-$repo/../shared/data/sgf}")
output="$repo/data/book_data.txt"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# bookgen takes one file. The command loop lowercases command lines, so the
# file is named relative to the working directory, where BookData.h lands.
cat "$collection"/*.sgf > "$work/collection.sgf"
(cd "$work" && printf 'bookgen collection.sgf\nquit\n' | "$engine" --gtp >/dev/null 2>bookgen.log)

games=$(sed -n 's/^Total games in file: \([0-9]*\)$/\1/p' "$work/bookgen.log")
counted=$(sed -n 's/^\([0-9]*\) total positions$/\1/p' "$work/bookgen.log")
kept=$(sed -n 's/^\([0-9]*\) filtered positions$/\1/p' "$work/bookgen.log")

# BookData.h holds one "{0xKEY, COUNT}" entry per line between the map's
# first line and its closing brace; the data file keeps them as "KEY COUNT".
sed -n 's/^{\(0x[0-9A-F]*\), \([0-9]*\)}.*$/\1 \2/p' "$work/BookData.h" > "$work/rows.txt"
rows=$(wc -l < "$work/rows.txt")
if [ "$rows" -ne "$kept" ]; then
    echo "BookData.h has $rows entries, bookgen reported $kept" >&2
    exit 1
fi
occurrences=$(awk '{ sum += $2 } END { print sum + 0 }' "$work/rows.txt")

{
    echo "# The opening book: Position::symmetric_min_hash of a 19x19 position and"
    echo "# how often it stood among the first 30 main-line positions of a game,"
    echo "# for the positions seen at least 10 times; ascending key order."
    echo "# Made by training/make_book.sh (the engine's bookgen tool) from"
    echo "# $(ls "$collection"/*.sgf | wc -l) files, $games games: $counted distinct positions"
    echo "# counted, $kept kept, $occurrences occurrences in all."
    cat "$work/rows.txt"
} > "$output"

echo "$games games, $counted positions counted, $kept kept ($occurrences occurrences) -> $output"
