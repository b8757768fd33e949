#!/usr/bin/env python3
"""Wall time of a genmove with no time left on a 19x19 middle-game position.

Each program loads move 120 of tests/data/tom9d-2004-excerpt.sgf under an
absolute clock, is told that it has 0 s left, and is asked for a move; the
time from writing genmove to reading the whole reply is measured, the move is
taken back and the next round starts.

With --after-pass SIZE it times instead the answer to a pass on a SIZE x SIZE
board at 1 s byo-yomi (time_settings 0 1 1): each round clears the board,
plays a few stones (none in the first round), lets black pass and asks white
for a move, so that nothing is left over from the round before.

    python3 bench/zero_clock_move.py build-test/vantu-cpu build-test/vantu
    python3 bench/zero_clock_move.py --threads 2 --rounds 20 build/vantu-cpu
    python3 bench/zero_clock_move.py --threads 2 --after-pass 25 build/vantu-cpu
"""

import argparse
import os
import statistics
import sys
import time

from gtp_pipe import Gtp

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
POSITION = os.path.join(TOP, "tests", "data", "tom9d-2004-excerpt.sgf")


def timed_genmoves(binary, threads, rounds, set_up, before_each, color):
    """The wall time of genmove color in each round, after set_up(engine)
    once and before_each(engine, round) every round."""
    engine = Gtp([binary, "--gtp", "--noponder", "-t", str(threads)])
    try:
        set_up(engine)
        times = []
        for r in range(rounds):
            before_each(engine, r)
            start = time.monotonic()
            engine.send("genmove " + color)
            times.append(time.monotonic() - start)
        return times
    finally:
        engine.close()


def move_times(binary, threads, rounds):
    def set_up(engine):
        engine.send("loadsgf %s 120" % POSITION)
        engine.send("kgs-time_settings absolute 3600")

    def before_each(engine, r):
        if r > 0:
            engine.send("undo")
        engine.send("time_left b 0 0")

    return timed_genmoves(binary, threads, rounds, set_up, before_each, "b")


def times_after_a_pass(binary, threads, rounds, size):
    columns = "ABCDEFGHJKLMNOPQRSTUVWXYZ"[:size]

    def set_up(engine):
        engine.send("boardsize %d" % size)
        engine.send("time_settings 0 1 1")

    def before_each(engine, r):
        engine.send("clear_board")
        for k in range(r):
            engine.send("play %s %s%d" % ("bw"[k % 2], columns[(3 * k) % size],
                                          1 + (r + k) % size))
        engine.send("play b pass")

    return timed_genmoves(binary, threads, rounds, set_up, before_each, "w")


def describe(times):
    ms = sorted(t * 1000.0 for t in times)
    return "median %7.1f ms  min %7.1f  max %7.1f" % (
        statistics.median(ms), ms[0], ms[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--after-pass", type=int, metavar="SIZE",
                        help="time the answer to a pass on this board size instead")
    args = parser.parse_args()
    for binary in args.binaries:
        name = os.path.basename(binary)
        if args.after_pass:
            times = times_after_a_pass(binary, args.threads, args.rounds, args.after_pass)
            what = "after a pass on %dx%d" % (args.after_pass, args.after_pass)
        else:
            times = move_times(binary, args.threads, args.rounds)
            what = "0 s left"
        print("%-10s threads %d   %s: %s" % (name, args.threads, what, describe(times)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
