#!/bin/sh
# Exports the training records of both networks from the game collection,
# one file per year and network, several files at once.
#   training/export_records.sh [EXPORTER] [CACHE] [JOBS]
# CACHE/records:       policy records, one position in 2 (--keep 2).
# CACHE/records-value: value records with the game's result as target, one
#                      position in 2 (the held-out 2011, one in 4), and for
#                      the training years the ownership rows (.own) of the
#                      same positions.
# CACHE/value-eval:    the held-out year's positions from move 100 on and
#                      from moves 30-99, for the value network's figures.
# Every file is seeded by its year, so the same command gives the same files.
# Paths must not contain blanks.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exporter=${1:-/work/build-train/vantu-export}
cache=${2:-/work/cache-train}
jobs=${3:-4}
sgf="$here/../../shared/data/sgf"
mkdir -p "$cache/records" "$cache/records-value" "$cache/value-eval"
# One line per file: output, then the exporter's arguments after it. Value
# records of the training years come with their ownership rows (.own).
{
  for year in 2011 2004 2006 2005 2007 2009 2008 2010 2003; do
    echo "records/policy-$year.rec policy --keep 2 --seed $year $sgf/tom9d-$year.sgf"
  done
  for year in 2004 2006 2005 2007 2009 2008 2010 2003; do
    echo "records-value/value-$year.rec value --target result --keep 2 --seed $year" \
         "--ownership OWN $sgf/tom9d-$year.sgf"
  done
  echo "records-value/value-2011.rec value --target result --keep 4 --seed 2011 $sgf/tom9d-2011.sgf"
  echo "value-eval/value-2011-from100.rec value --target result --keep 4 --min-move 100 --seed 7 $sgf/tom9d-2011.sgf"
  echo "value-eval/value-2011-30to100.rec value --target result --keep 4 --min-move 30 --max-move 100 --seed 8 $sgf/tom9d-2011.sgf"
} | while read -r out mode args; do
  rec=$cache/$out own=$cache/${out%.rec}.own
  case $args in
    *OWN*) echo "$exporter $mode $rec.part ${args%%OWN*}$own.part${args#*OWN} && mv $own.part $own && mv $rec.part $rec" ;;
    *) echo "$exporter $mode $rec.part $args && mv $rec.part $rec" ;;
  esac
done | xargs -P "$jobs" -I{} sh -c '{}'
