#!/usr/bin/env python3
"""Scores finished 9x9 games with vantu-cpu and with GNU Go and compares.

GNU Go plays each game against itself (one process, both colours, a different
--seed per game, never resigning) until two consecutive passes. The moves are
then replayed into vantu-cpu, and both programs are asked for final_score and
for final_status_list dead. A game agrees when the two score texts are equal;
the dead lists are compared as sets of points and reported alongside.

Slow (a few seconds per game), so it is not part of the test suite:

    python3 bench/score_agreement.py --engine build/vantu-cpu --games 20

With --fixture FILE the finished games are also written out as lines of
"<GNU Go score> <moves...>" for the end-to-end tests.
"""

import argparse
import sys

from gtp_pipe import Gtp

GNUGO = "/usr/games/gnugo"


def dead_points(text):
    return frozenset(text.upper().split())


def play_game(size, komi, level, seed, move_cap):
    gnugo = Gtp([GNUGO, "--mode", "gtp", "--chinese-rules", "--level", str(level),
                 "--seed", str(seed), "--never-resign"])
    gnugo.send("boardsize %d" % size)
    gnugo.send("komi %s" % komi)
    gnugo.send("clear_board")
    moves = []
    passes = 0
    colour = "b"
    while passes < 2 and len(moves) < move_cap:
        move = gnugo.send("genmove " + colour).lower()
        moves.append((colour, move))
        passes = passes + 1 if move == "pass" else 0
        colour = "w" if colour == "b" else "b"
    score = gnugo.send("final_score")
    dead = dead_points(gnugo.send("final_status_list dead"))
    gnugo.close()
    return moves, passes >= 2, score, dead


def vantu_verdict(engine, size, komi, moves, threads):
    vantu = Gtp([engine, "--gtp", "--quiet", "--noponder", "--nonets",
                 "--threads", str(threads)])
    vantu.send("boardsize %d" % size)
    vantu.send("komi %s" % komi)
    vantu.send("clear_board")
    for colour, move in moves:
        vantu.send("play %s %s" % (colour, move))
    score = vantu.send("final_score")
    dead = dead_points(vantu.send("final_status_list dead"))
    vantu.close()
    return score, dead


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", required=True, help="path of vantu-cpu")
    parser.add_argument("--games", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1, help="seed of the first game")
    parser.add_argument("--level", type=int, default=1, help="GNU Go level")
    parser.add_argument("--size", type=int, default=9)
    parser.add_argument("--komi", default="7.5")
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--fixture", help="write the finished games to this file")
    args = parser.parse_args()

    agreed_scores = 0
    agreed_dead = 0
    finished = 0
    fixture_lines = []
    seed = args.seed
    while finished < args.games:
        moves, ended, gnugo_score, gnugo_dead = play_game(
            args.size, args.komi, args.level, seed, 4 * args.size * args.size)
        seed += 1
        if not ended:
            print("seed %d: no two passes within the move cap, skipped" % (seed - 1))
            continue
        finished += 1
        vantu_score, vantu_dead = vantu_verdict(
            args.engine, args.size, args.komi, moves, args.threads)
        same_score = vantu_score == gnugo_score
        same_dead = vantu_dead == gnugo_dead
        agreed_scores += same_score
        agreed_dead += same_dead
        print("game %2d (seed %d, %d moves): GNU Go %-7s vantu %-7s %s%s" % (
            finished, seed - 1, len(moves), gnugo_score, vantu_score,
            "agree" if same_score else "DIFFER",
            "" if same_dead else "  dead lists differ: GNU Go %s, vantu %s" % (
                " ".join(sorted(gnugo_dead)) or "-", " ".join(sorted(vantu_dead)) or "-")))
        fixture_lines.append(gnugo_score + " " + " ".join(
            "%s%s" % (colour, move) for colour, move in moves))
        sys.stdout.flush()

    print("final_score agrees on %d of %d games; final_status_list dead on %d of %d" % (
        agreed_scores, finished, agreed_dead, finished))
    if args.fixture:
        with open(args.fixture, "w") as out:
            out.write("\n".join(fixture_lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
