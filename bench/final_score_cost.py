#!/usr/bin/env python3
"""Times final_score on end positions built to be slow to judge.

Each board is set up with play commands in a fresh engine, and only the
final_score reply is timed. Three kinds of board, on each size asked for:
dense random boards with few empty points (many small contested areas), one
big string with a dozen small holes (areas whose strings have hundreds of
stones), and the big string with white stones in its holes (one area the size
of the board). Prints the worst time of each kind and the board that gave it.

    bench/final_score_cost.py build-test/vantu-cpu --boards 20 --sizes 9 13 19 25
"""
import argparse
import random
import subprocess
import time

COLUMNS = "ABCDEFGHJKLMNOPQRSTUVWXYZ"


def dense(rng, size):
    """Random stones everywhere but 6 to 10 points."""
    points = [(x, y) for x in range(1, size + 1) for y in range(1, size + 1)]
    rng.shuffle(points)
    empty = set(points[: rng.randint(6, 10)])
    return {p: rng.choice("bw") for p in points if p not in empty}


def holes(rng, size, white_share):
    """One black string with 8 to 14 holes of 2 to 4 points; each hole point
    is white with white_share, else empty."""
    stones = {(x, y): "b" for x in range(1, size + 1) for y in range(1, size + 1)}
    for _ in range(rng.randint(8, 14)):
        x, y = rng.randint(1, size - 3), rng.randint(1, size - 3)
        cells = [(x, y)]
        for i in range(rng.randint(1, 3)):
            cx, cy = cells[-1]
            cells.append((cx + 1, cy) if rng.random() < 0.5 else (cx, cy + 1))
        for cell in cells:
            if rng.random() < white_share:
                stones[cell] = "w"
            else:
                stones.pop(cell, None)
    return stones


def timed_final_score(binary, size, stones):
    engine = subprocess.Popen([binary, "--gtp", "-q", "--noponder", "-t", "1"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def ask(command):
        engine.stdin.write(command + "\n")
        engine.stdin.flush()
        reply = []
        while True:
            line = engine.stdout.readline()
            if line == "\n" and reply:
                return "".join(reply).strip()
            reply.append(line)

    ask(f"boardsize {size}")
    ask("clear_board")
    for (x, y), color in sorted(stones.items()):
        ask(f"play {color} {COLUMNS[x - 1]}{y}")
    start = time.perf_counter()
    reply = ask("final_score")
    elapsed = time.perf_counter() - start
    ask("quit")
    engine.wait()
    return elapsed, reply


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("--boards", type=int, default=20, help="boards of each kind and size")
    parser.add_argument("--sizes", type=int, nargs="+", default=[9, 13, 19, 25])
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    kinds = {
        "dense": lambda rng, size: dense(rng, size),
        "holes": lambda rng, size: holes(rng, size, 0.0),
        "holes with white stones": lambda rng, size: holes(rng, size, 0.45),
    }
    for name, build in kinds.items():
        for size in args.sizes:
            worst = (0.0, None, None)
            for board in range(args.boards):
                seed = args.seed * 100003 + board
                elapsed, reply = timed_final_score(args.binary, size,
                                                   build(random.Random(seed), size))
                worst = max(worst, (elapsed, seed, reply))
            print(f"{name:24s} {size:2d}x{size:<2d} worst {worst[0]:.3f} s "
                  f"(seed {worst[1]}, {worst[2]})", flush=True)


if __name__ == "__main__":
    main()
