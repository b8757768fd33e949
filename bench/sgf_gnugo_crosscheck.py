#!/usr/bin/env python3
"""Checks the engine's SGF records against a second reader, GNU Go.

For every record: the engine loads it (loadsgf) and writes its own record of
the game (printsgf), which GNU Go loads. Then, for every move number N, the
engine loads the record given up to N (loadsgf FILE N) and GNU Go loads the
engine's record up to N: their stones and prisoners must be the same before
every move, GNU Go's answer (the colour of move N) must be the colour of
move N in the record given, and at the end the side to move must agree too.
GNU Go stops short of setup before move N, so a position reached by setup
is compared only at the end.

Usage: sgf_gnugo_crosscheck.py ENGINE [--games-per-file N] [FILE.sgf ...]
Without files, the collection under ../shared/data/sgf is sampled. A record
the engine refuses is reported and counted apart. GNU Go 3.8 ignores AE below
the root (try (;SZ[9];B[ee];W[cc];AE[ee];B[gg]) on it), so a record that takes
a stone off there differs by that stone from then on.

Last run with --games-per-file 6 (54 games of the collection and the 16
records below, 11,497 positions): 67 the same at every position, 3 different
(the records with AE below the root, from the position after it on), none
refused. Before moves kept their colours, the engine gave 5 of the 16
records different (two more by the colour of a move followed by setup or PL,
the other two with AE from an earlier move on) and refused the one with a
stray ")".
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

# Records that once loaded, or were written back, as another game than they
# hold.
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
    "(;GM[1]FF[4]SZ[9]KM[6.5];B[ee];W[cc];AW[ee]AB[cc];B[gg])",
    "(;GM[1]FF[4]SZ[9]KM[6.5];B[ee];W[cc];AE[cc];W[gg])",
    "(;GM[1]FF[4]SZ[9]KM[6.5];B[ee];W[];AB[cc];W[gg])",
    "(;GM[1]FF[4]SZ[9]KM[6.5];B[ee];W[];PL[W];W[cc])",
    "(;GaMe[1]FF[3]SiZe[9]KoMi[5.5]AddBlack[cc];Black[ee];White[gg])",
    ")(;GM[1]SZ[9];B[aa];W[bb])",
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


def diagram_board(diagram):
    """The stones, side to move and prisoners of one showboard diagram."""
    stones = {"black": set(), "white": set()}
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
    return stones, to_move, prisoners


def run_engine(engine, commands):
    run = subprocess.run([engine, "-g", "-t", "1"], input="".join(c + "\n" for c in commands),
                         capture_output=True, text=True, timeout=600)
    return [r for r in run.stdout.split("\n\n") if r.strip()], run.stderr


def engine_boards(engine, record_path, written_path):
    """The engine's boards before each move of the record, and after the
    last; None and the reply when it refuses the record."""
    replies, _ = run_engine(engine, ["loadsgf " + record_path, "printsgf " + written_path])
    if not replies or not replies[0].startswith("="):
        return None, replies[0] if replies else "no reply"
    commands = []
    for n in range(1, len(setup_before_moves(written_path))):
        commands += ["loadsgf %s %d" % (record_path, n), "showboard"]
    commands += ["loadsgf " + record_path, "showboard"]
    replies, diagrams = run_engine(engine, commands)
    if any(not r.startswith("=") for r in replies):
        return None, next(r for r in replies if not r.startswith("="))
    return [diagram_board("Passes:" + d) for d in diagrams.split("Passes:")[1:]], None


def setup_before_moves(written_path):
    """For each move of the record and for its end, whether setup or PL
    stands between it and the move before."""
    with open(written_path, encoding="utf-8") as f:
        nodes = f.read().split(";")[2:]
    setup = [False]
    for node in nodes:
        if re.match(r"\s*[BW]\[", node):
            setup.append(False)
        else:
            setup[-1] = True
    return setup


def move_colors(text):
    """The colours of the main line's moves in a record's text: the main
    line is the text up to the first ")" outside a value; property names
    count by their capitals."""
    colors = []
    name = ""
    i = text.find("(")
    while i + 1 < len(text):
        i += 1
        c = text[i]
        if c == "[":
            if name in ("B", "W"):
                colors.append("black" if name == "B" else "white")
            while i + 1 < len(text) and text[i + 1] != "]":
                i += 2 if text[i + 1] == "\\" else 1
            i += 1
        elif c == ")":
            break
        elif c.isupper():
            name = name + c if text[i - 1].isalpha() else c
        elif not c.islower() and not c.isspace():
            name = ""
    return colors


def gnugo_board(gnugo, written_path, n=None):
    gnugo.send("clear_board")
    to_move = gnugo.send("loadsgf %s%s" % (written_path, "" if n is None else " %d" % n))
    stones = {c: set(gnugo.send("list_stones " + c).split()) for c in ("black", "white")}
    prisoners = [int(gnugo.send("captures " + c)) for c in ("black", "white")]
    return stones, to_move, prisoners


def differences(gnugo, text, written_path, boards):
    """The move numbers (len(boards) for the end) at which GNU Go's board
    differs from the engine's, or its colour of the move from the record's,
    each with both boards; and how many positions were compared."""
    setup = setup_before_moves(written_path)
    colors = move_colors(text)
    found = []
    compared = 0
    for n, board in enumerate(boards[:-1], start=1):
        if setup[n - 1]:
            continue
        compared += 1
        theirs = gnugo_board(gnugo, written_path, n)
        if (theirs[0], theirs[2]) != (board[0], board[2]) or theirs[1] != colors[n - 1]:
            found.append((n, (board[0], colors[n - 1], board[2]), theirs))
    theirs = gnugo_board(gnugo, written_path)
    if theirs != boards[-1]:
        found.append((len(boards), boards[-1], theirs))
    return found, compared + 1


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
    same = differ = refused = positions = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name, text in records:
            record_path = os.path.join(scratch, "record.sgf")
            written_path = os.path.join(scratch, "written.sgf")
            with open(record_path, "w", encoding="utf-8") as f:
                f.write(text)
            boards, error = engine_boards(args.engine, record_path, written_path)
            if boards is None:
                refused += 1
                print("%s: refused by the engine: %s" % (name, error.strip()))
                continue
            found, compared = differences(gnugo, text, written_path, boards)
            positions += compared
            if not found:
                same += 1
            else:
                differ += 1
                n, board, theirs = found[0]
                print("%s: differs at %d of %d positions, first before move %d:\n"
                      "  engine %s\n  GNU Go %s" % (name, len(found), compared, n, board, theirs))
    gnugo.close()
    print("records %d (%d positions): the same at every position %d, different %d, "
          "refused by the engine %d" % (same + differ + refused, positions, same, differ, refused))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
