#!/bin/sh
# Exports the training records of both networks from the game collection,
# one file per year and network, several years at once.
#   training/export_records.sh [EXPORTER] [OUT_DIR] [JOBS]
# Policy records keep one position in 4 (--keep 4), which decorrelates the
# positions of a game; value records are sampled as the nettune command does.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exporter=${1:-/work/build-train/vantu-export}
out=${2:-/work/cache-train/records}
jobs=${3:-4}
collection="$here/../../shared/data/sgf"
mkdir -p "$out"
for year in 2011 2004 2006 2005 2007 2009 2008 2010 2003; do
  echo "policy $year"
  echo "value $year"
done | xargs -P "$jobs" -L 1 sh -c '
  net=$0 year=$1
  if [ "$net" = policy ]; then keep="--keep 4"; else keep=""; fi
  "'"$exporter"'" "$net" "'"$out"'/$net-$year.rec.part" $keep --seed "$year" \
      "'"$collection"'/tom9d-$year.sgf" &&
  mv "'"$out"'/$net-$year.rec.part" "'"$out"'/$net-$year.rec"'
