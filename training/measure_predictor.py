#!/usr/bin/env python3
"""Top-1 and top-5 accuracy of the move predictor on held-out games.

Standard library only. For every main-line position of the chosen games the
engine's own code (vantu-predictor measure, built with -DVANTU_TRAINING=ON)
runs the 64-playout estimate, the territory and moyo maps and the feature
description of every legal move, the pass included, and ranks the moves by
their strength: through move_predictor_score for the compiled-in tables, and
with the same arithmetic (PriorWeights::strength) for the other weight sets.
The played move counts for top-k when it lies within the first k; ties are
broken at random, so a tie counts by its expected share.

Weight sets measured:
  six-row table          predictor_features.txt and only the six reference
                         pattern rows (the table before the fit)
  tune raw output        the tune tool's own output file, its fitted feature
                         weights and its patterns
  tune patterns, listed features
                         the tune tool's patterns (the six reference rows
                         put back) with predictor_features.txt
  compiled-in table      the program's tables (data/ as built in)
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from fit_predictor_patterns import COLLECTION, FIXED_ROWS  # noqa: E402


def write_six_rows(path):
    with open(path, "w") as f:
        for code, text in FIXED_ROWS.items():
            f.write("0x%06X %s\n" % (code, text))


def write_tune_patterns(tune_output, path):
    """The tune output's codes and weights as table rows, six rows put back."""
    with open(tune_output) as f:
        blocks = f.read().rstrip("\n").split("\n\n")
    codes = [int(line.rstrip(",")) for line in blocks[1].split("\n") if line]
    weights = [line.rstrip(",") for line in blocks[2].split("\n") if line]
    with open(path, "w") as f:
        for code, text in FIXED_ROWS.items():
            f.write("0x%06X %s\n" % (code, text))
        for code, weight in zip(codes, weights):
            if code not in FIXED_ROWS:
                f.write("0x%06X %s\n" % (code, weight))
    return len(codes)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--collection", default=COLLECTION)
    parser.add_argument("--file", default="tom9d-2011.sgf")
    parser.add_argument("--first", type=int, default=0)
    parser.add_argument("--games", type=int, default=200)
    parser.add_argument("--slice", type=int, default=25)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--extra", action="append", default=[], metavar="LABEL=PATTERNS",
                        help="also measure this pattern table with predictor_features.txt")
    parser.add_argument("--tune-output",
                        default=os.path.join(HERE, "predictor", "tune_output.txt"))
    args = parser.parse_args()

    features = os.path.join(REPO, "data", "predictor_features.txt")
    work = tempfile.mkdtemp(prefix="vantu-measure-")
    six = os.path.join(work, "six_rows.txt")
    write_six_rows(six)
    sets = [("six-row table", "table:%s:%s" % (features, six))]
    if os.path.exists(args.tune_output):
        tune_rows = os.path.join(work, "tune_rows.txt")
        write_tune_patterns(args.tune_output, tune_rows)
        sets.append(("tune raw output", "fparam:" + args.tune_output))
        sets.append(("tune patterns, listed features", "table:%s:%s" % (features, tune_rows)))
    for extra in args.extra:
        label, patterns = extra.split("=", 1)
        sets.append((label, "table:%s:%s" % (features, os.path.abspath(patterns))))
    sets.append(("compiled-in table", "compiled"))
    names = ["s%d" % i for i in range(len(sets))]

    tool = os.path.join(args.build, "vantu-predictor")
    sgf = os.path.join(args.collection, args.file)
    jobs = []
    for first in range(args.first, args.first + args.games, args.slice):
        count = min(args.slice, args.first + args.games - first)
        jobs.append([tool, "measure", sgf, str(first), str(count)] +
                    ["%s=%s" % (n, spec) for n, (_, spec) in zip(names, sets)])

    def run(job):
        done = subprocess.run(job, stdout=subprocess.PIPE, text=True)
        if done.returncode != 0:
            sys.exit("failed: %s" % " ".join(job))
        return done.stdout

    started = time.time()
    totals = {n: [0, 0.0, 0.0, 0.0] for n in names}
    with ThreadPoolExecutor(args.jobs) as pool:
        for out in pool.map(run, jobs):
            for line in out.splitlines():
                name, positions, top1, top5, log_p = line.split("\t")
                t = totals[name]
                t[0] += int(positions)
                t[1] += float(top1)
                t[2] += float(top5)
                t[3] += float(log_p)

    positions = totals[names[0]][0]
    print("%s, games %d..%d: %d positions (%.0f s)\n" % (
        args.file, args.first, args.first + args.games - 1, positions, time.time() - started))
    print("| weights | top-1 | top-5 | mean log p(played) |")
    print("|---|---|---|---|")
    for n, (label, _) in zip(names, sets):
        t = totals[n]
        print("| %s | %.2f%% | %.2f%% | %.4f |" % (label, 100 * t[1] / t[0], 100 * t[2] / t[0],
                                                   t[3] / t[0]))


if __name__ == "__main__":
    main()
