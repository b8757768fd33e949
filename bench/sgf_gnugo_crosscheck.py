#!/usr/bin/env python3
"""Checks the engine's SGF records against a second reader, GNU Go.

For every record: the engine loads it (loadsgf), shows its board and writes
its own record of the game (printsgf); GNU Go loads that record, and its
stones, side to move and prisoners must equal the engine's board.

Usage: sgf_gnugo_crosscheck.py ENGINE [--games-per-file N] [FILE.sgf ...]
Without files, the collection under ../shared/data/sgf is sampled. A record
the engine refuses is reported and counted apart. GNU Go 3.8 ignores AE below
the root (try (;SZ[9];B[ee];W[cc];AE[ee];B[gg]) on it), so a record that takes
a stone off there differs by that stone.

Last run with --games-per-file 6 (54 games of the collection and the 10
records below): 63 the same board, 1 different (the record with AE below
the root).
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

from gtp_pipe import Gtp

HERE = os.path.dirname(os.path.abspath(__file__))
COLLECTION = os.path.join(HERE, "..", "..", "shared", "data", "sgf")
COLUMNS = "ABCDEFGHJKLMNOPQRSTUVWXYZ"

# Records that once loaded as another position than they hold.
RECORDS = [
    "(;GM[1]FF[4]SZ[9]KM[5.5];B[ee];B[cc];W[gg];B[cg])",
    "(;GM[1]FF[4]SZ[19]KM[0.5];B[pd];B[dp];W[pp];B[dd];W[dj])",
    "(;GM[1]FF[4]SZ[9]B[cc];W[dd];B[ee];W[ff];B[gg])",
    "(;GM[1]FF[4]SZ[9]KM[2.5];B[ee];W[cc];AB[gg][gc]AW[cg];W[dd])",
    "(;GM[1]FF[4]SZ[9]KM[5.5]AB[cc][gg]AW[cg][gc];B[ee];W[dd])",
    "(;GM[1]FF[4]SZ[9]KM[5.5]AB[aa:cc];AE[cc:bb]AW[ee:fd];B[ii])",
    "(;GM[1]FF[4]SZ[9]KM[6.5];B[cc];W[g",
    "(;GM[1]FF[4]SZ[9]KM[0.5]HA[2]AB[cg][gc];W[ee];B[ec])",
    "(;GM[1]FF[4]SZ[9];B[ee];W[cc];AW[ee]PL[W];B[ba];W[aa];B[ab])",
    "(;GM[1]FF[4]SZ[9];B[ee];B[tt];W[cc];W[tt])",
]


def collection_games(per_file):
    """A few games of every file of the collection, spread over the file."""
    games = []
    for name in sorted(os.listdir(COLLECTION)):
        with open(os.path.join(COLLECTION, name), encoding="utf-8", errors="replace") as f:
            texts = ["(;" + t for t in f.read().split("(;")[1:]]
        step = max(1, len(texts) // per_file)
        games += [(name + "#" + str(i), texts[i].strip()) for i in range(0, len(texts), step)][:per_file]
    return games


def engine_board(engine, record_path, written_path):
    """The engine's stones, side to move and prisoners after loading the
    record; None when it refuses the record."""
    run = subprocess.run(
        [engine, "-g", "-t", "1"],
        input="loadsgf %s\nshowboard\nprintsgf %s\n" % (record_path, written_path),
        capture_output=True, text=True, timeout=120)
    replies = [r for r in run.stdout.split("\n\n") if r.strip()]
    if not replies or not replies[0].startswith("="):
        return None, replies[0] if replies else run.stdout
    stones = {"black": set(), "white": set()}
    diagram = run.stderr[run.stderr.rfind("Passes:"):]
    to_move = "black" if "Black (X) to move" in diagram else "white"
    prisoners = [int(n) for n in re.findall(r"Prisoners: (\d+)", diagram)]
    for line in diagram.splitlines():
        # The row number in two characters, then each point's mark behind
        # one separator, which brackets the last move.
        if not line[:2].strip().isdigit():
            continue
        row = int(line[:2])
        for x, cell in enumerate(line[3::2]):
            if cell in ("X", "O"):
                stones["black" if cell == "X" else "white"].add(COLUMNS[x] + str(row))
    return (stones, to_move, prisoners), None


def gnugo_board(gnugo, written_path):
    gnugo.send("clear_board")
    to_move = gnugo.send("loadsgf " + written_path)
    stones = {c: set(gnugo.send("list_stones " + c).split()) for c in ("black", "white")}
    prisoners = [int(gnugo.send("captures " + c)) for c in ("black", "white")]
    return stones, to_move, prisoners


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("engine")
    parser.add_argument("--games-per-file", type=int, default=4)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()

    records = [("issue#" + str(i), text) for i, text in enumerate(RECORDS)]
    if args.files:
        for path in args.files:
            with open(path, encoding="utf-8", errors="replace") as f:
                records.append((path, f.read()))
    else:
        records += collection_games(args.games_per_file)

    gnugo = Gtp(["/usr/games/gnugo", "--mode", "gtp"])
    same = differ = refused = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name, text in records:
            record_path = os.path.join(scratch, "record.sgf")
            written_path = os.path.join(scratch, "written.sgf")
            with open(record_path, "w", encoding="utf-8") as f:
                f.write(text)
            board, error = engine_board(args.engine, record_path, written_path)
            if board is None:
                refused += 1
                print("%s: refused by the engine: %s" % (name, error.strip()))
                continue
            theirs = gnugo_board(gnugo, written_path)
            if theirs == board:
                same += 1
            else:
                differ += 1
                print("%s: differs\n  engine %s\n  GNU Go %s" % (name, board, theirs))
    gnugo.close()
    print("records %d: same board %d, different %d, refused by the engine %d"
          % (same + differ + refused, same, differ, refused))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
