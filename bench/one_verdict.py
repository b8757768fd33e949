#!/usr/bin/env python3
"""Checks that an end position gets one verdict however it was reached.

Builds end positions on boards of the sizes asked for: random play that never
fills a one-point eye of its own, run until neither side has a move left but
such fills (the end of a game between players who pass only then), and the
end positions of the game records given with --records. Each position is
loaded in up to four ways, written to SGF files in a temporary directory:

  setup      the stones as AB and AW, black to move;
  black      the stones played as moves, every black stone first;
  alternate  the stones played as moves, the colours alternating (a colour
             with no stone left plays on alone), then a pass;
  undone     the alternate record with one more move, loaded with
             loadsgf FILE N at the position before it, then played and
             taken back with undo.

No stone placed in any order can capture, so every way gives the same
points. Each is asked final_score and final_status_list dead, then, after
play PASS by the side to move, asked again. Every answer must equal the
first one of the position. A second engine process asks the setup again with
other threads. Prints each position whose answers differ and the totals.

    bench/one_verdict.py build-test/vantu-cpu --positions 300 --sizes 5 7 9 13 19
"""
import argparse
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gtp_pipe import Gtp  # noqa: E402

COLUMNS = "ABCDEFGHJKLMNOPQRSTUVWXYZ"
SGF_LETTERS = "abcdefghijklmnopqrstuvwxy"


def neighbours(size, p):
    x, y = p
    for q in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
        if 0 <= q[0] < size and 0 <= q[1] < size:
            yield q


def string_and_liberties(board, size, p):
    color = board[p]
    stones, liberties, todo = {p}, set(), [p]
    while todo:
        for q in neighbours(size, todo.pop()):
            if q not in board:
                liberties.add(q)
            elif board[q] == color and q not in stones:
                stones.add(q)
                todo.append(q)
    return stones, liberties


def play(board, size, p, color):
    """Plays color at p; returns False (board unchanged) for a suicide."""
    board[p] = color
    for q in neighbours(size, p):
        if board.get(q) == 1 - color:
            stones, liberties = string_and_liberties(board, size, q)
            if not liberties:
                for s in stones:
                    del board[s]
    if not string_and_liberties(board, size, p)[1]:
        del board[p]
        return False
    return True


def own_eye(board, size, p, color):
    return all(board.get(q) == color for q in neighbours(size, p))


def random_end_position(rng, size):
    """Random play without filling own one-point eyes, to the end."""
    board, color, passes, moves = {}, 0, 0, 0
    previous = None
    while passes < 2 and moves < 4 * size * size:
        points = [(x, y) for x in range(size) for y in range(size)
                  if (x, y) not in board and not own_eye(board, size, (x, y), color)]
        rng.shuffle(points)
        played = False
        for p in points:
            trial = dict(board)
            if play(trial, size, p, color) and trial != previous:
                previous, board, played = board, trial, True
                break
        passes = 0 if played else passes + 1
        moves += 1
        color = 1 - color
    return board


def records_end_positions(paths, sizes, count, rng):
    """The last positions of the main lines of count simple records (moves
    only), drawn from the files."""
    games = []
    for path in paths:
        text = open(path, encoding="utf-8", errors="replace").read()
        games += text.split("(;")[1:]
    rng.shuffle(games)
    positions = []
    for game in games:
        if len(positions) >= count:
            break
        size = 19
        if "SZ[" in game:
            try:
                size = int(game.split("SZ[", 1)[1].split("]", 1)[0])
            except ValueError:
                continue
        if size not in sizes or "AB[" in game or "AW[" in game:
            continue
        board, ok = {}, True
        for token in game.split(";")[1:]:
            for key, color in (("B[", 0), ("W[", 1)):
                if token.startswith(key):
                    move = token[2:4]
                    if len(move) == 2 and move[0] in SGF_LETTERS[:size] \
                            and move[1] in SGF_LETTERS[:size]:
                        p = (SGF_LETTERS.index(move[0]), SGF_LETTERS.index(move[1]))
                        if p in board or not play(board, size, p, color):
                            ok = False
        if ok and board:
            positions.append((size, board))
    return positions


def sgf_point(p):
    return SGF_LETTERS[p[0]] + SGF_LETTERS[p[1]]


def records(size, board, komi):
    head = "(;GM[1]FF[4]SZ[%d]KM[%s]" % (size, komi)
    black = sorted(p for p, c in board.items() if c == 0)
    white = sorted(p for p, c in board.items() if c == 1)
    setup = head + "".join("AB[%s]" % sgf_point(p) for p in black) + \
        "".join("AW[%s]" % sgf_point(p) for p in white) + "PL[B])"
    black_first = head + "".join(";B[%s]" % sgf_point(p) for p in black) + \
        "".join(";W[%s]" % sgf_point(p) for p in white) + ")"
    alternate, moves = head, 0
    for i in range(max(len(black), len(white))):
        for letter, stones in (("B", black), ("W", white)):
            if i < len(stones):
                alternate += ";%s[%s]" % (letter, sgf_point(stones[len(stones) - 1 - i]))
                moves += 1
    alternate += (";B[]" if moves % 2 == 0 else ";W[]") + ")"
    empty = [(x, y) for x in range(size) for y in range(size) if (x, y) not in board]
    return setup, black_first, alternate, empty


def verdict(engine):
    return engine.send("final_score"), " ".join(sorted(engine.send(
        "final_status_list dead").split()))


def ask_before_and_after_a_pass(engine):
    before = verdict(engine)
    engine.send("play %s pass" % ("w" if engine.to_move_white else "b"))
    return before, verdict(engine)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine")
    parser.add_argument("--positions", type=int, default=300)
    parser.add_argument("--sizes", type=int, nargs="+", default=[5, 7, 9, 13, 19])
    parser.add_argument("--records", nargs="*", default=[],
                        help="SGF files whose end positions are checked as well")
    parser.add_argument("--komi", default="7.5")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--threads", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)

    positions = records_end_positions(args.records, set(args.sizes), args.positions // 3, rng)
    from_records = len(positions)
    while len(positions) < args.positions:
        size = args.sizes[len(positions) % len(args.sizes)]
        positions.append((size, random_end_position(rng, size)))

    argv = [args.engine, "--gtp", "--noponder", "-t", str(args.threads)]
    engine, other = Gtp(argv), Gtp(argv[:-1] + [str(args.threads + 1)])
    differing = 0
    with tempfile.TemporaryDirectory() as directory:
        for number, (size, board) in enumerate(positions):
            setup, black_first, alternate, empty = records(size, board, args.komi)
            answers = {}
            for name, text, to_move_white in (("setup", setup, False),
                                              ("black", black_first, False),
                                              ("alternate", alternate, False)):
                path = os.path.join(directory, "%s.sgf" % name)
                with open(path, "w") as f:
                    f.write(text)
                engine.send("loadsgf " + path)
                engine.to_move_white = to_move_white
                answers[name], answers[name + " after a pass"] = \
                    ask_before_and_after_a_pass(engine)
            if empty:
                # One move more, loaded up to it, played and taken back.
                extra = empty[rng.randrange(len(empty))]
                moves = alternate.count(";") - 1
                path = os.path.join(directory, "undone.sgf")
                with open(path, "w") as f:
                    f.write(alternate[:-1] + ";B[%s])" % sgf_point(extra))
                engine.send("loadsgf %s %d" % (path, moves + 1))
                vertex = COLUMNS[extra[0]] + str(size - extra[1])
                try:
                    engine.send("play b " + vertex)
                    engine.send("undo")
                    engine.to_move_white = False
                    answers["undone"], answers["undone after a pass"] = \
                        ask_before_and_after_a_pass(engine)
                except RuntimeError:
                    pass  # a suicide point: nothing to take back
            path = os.path.join(directory, "setup.sgf")
            with open(path, "w") as f:
                f.write(setup)
            other.send("loadsgf " + path)
            answers["setup, another process"] = verdict(other)
            if len(set(answers.values())) != 1:
                differing += 1
                print("position %d differs: %s" % (number, setup))
                for name, answer in answers.items():
                    print("  %-28s %s dead: %s" % (name, answer[0], answer[1]))
            sys.stdout.flush()
    engine.close()
    other.close()
    print("%d positions (%d from records), %d with differing verdicts" % (
        len(positions), from_records, differing))


if __name__ == "__main__":
    main()
