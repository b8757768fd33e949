#!/usr/bin/env python3
"""The move predictor's pattern table (data/predictor_patterns.txt).

Standard library only. The work is done by the engine's own code in the
training program vantu-predictor (training/predictor/vantu_predictor.cpp,
built with -DVANTU_TRAINING=ON) and by the engine's tune command:

  fit_predictor_patterns.py gather   examples of the fitting games, as the
                                     tune tool gathers them, cached in slices
  fit_predictor_patterns.py refit    the table: pattern weights fitted with
                                     the feature weights held, six rows kept
  fit_predictor_patterns.py tune     the tune command itself on the first
                                     games of the fitting set, stopped after
                                     a number of passes; its last output file
                                     is kept in training/predictor/
  fit_predictor_patterns.py check    checks the table file
  fit_predictor_patterns.py all      gather, refit, check

See training/README.md for the run that made the table in data/.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
COLLECTION = os.path.normpath(os.path.join(REPO, "..", "shared", "data", "sgf"))

# The reference rows every table keeps, with the exact text of their weights.
FIXED_ROWS = {
    0xAAAAAA: "0.564767",
    0xAAAAFF: "0.00289212",
    0xAAAAAB: "0.0374317",
    0xABAFFF: "0.000196618",
    0xFFFFFF: "5.7515",
    0x055AFF: "19.9162",
}
PASS_CODE = 0xFFFFFF

# The diamond's 12 points in code order (first point in the top bits).
DIAMOND = [(0, -2), (-1, -1), (0, -1), (1, -1), (-2, 0), (-1, 0),
           (1, 0), (2, 0), (-1, 1), (0, 1), (1, 1), (0, 2)]
SYMMETRIES = [
    lambda x, y: (x, y), lambda x, y: (-y, x), lambda x, y: (-x, -y),
    lambda x, y: (y, -x), lambda x, y: (-x, y), lambda x, y: (x, -y),
    lambda x, y: (y, x), lambda x, y: (-y, -x),
]


def canonical(code):
    """The smallest code over the eight symmetries of the square."""
    value = {p: (code >> (2 * (11 - i))) & 3 for i, p in enumerate(DIAMOND)}
    best = None
    for t in SYMMETRIES:
        c = 0
        for p in DIAMOND:
            c = (c << 2) | value[t(*p)]
        best = c if best is None else min(best, c)
    return best


def split_games(path):
    """The game texts of an SGF collection: each top-level "( ... )"."""
    with open(path, encoding="latin-1") as f:
        text = f.read()
    games, depth, start, in_value, escaped = [], 0, None, False, False
    for i, ch in enumerate(text):
        if in_value:
            if escaped:
                escaped = False
            elif ch == "\\":
                escaped = True
            elif ch == "]":
                in_value = False
        elif ch == "[":
            in_value = True
        elif ch == "(":
            if depth == 0:
                start = i
            depth += 1
        elif ch == ")" and depth > 0:
            depth -= 1
            if depth == 0:
                games.append(text[start:i + 1])
    return games


def slices(first, count, size):
    return [(s, min(size, first + count - s)) for s in range(first, first + count, size)]


def cache_name(cache, sgf, first, count, seed):
    base = os.path.splitext(os.path.basename(sgf))[0]
    return os.path.join(cache, "%s-%05d-%d-s%d.bin" % (base, first, count, seed))


def gather(args):
    os.makedirs(args.cache, exist_ok=True)
    sgf = os.path.join(args.collection, args.fit_file)
    tool = os.path.join(args.build, "vantu-predictor")
    jobs = []
    for first, count in slices(args.fit_first, args.fit_games, args.slice):
        out = cache_name(args.cache, sgf, first, count, args.seed)
        if not os.path.exists(out):
            jobs.append([tool, "gather", out, sgf, str(first), str(count), "--seed", str(args.seed)])
    print("%d slices to gather with %d processes" % (len(jobs), args.jobs), flush=True)
    started = time.time()
    with ThreadPoolExecutor(args.jobs) as pool:
        for job, rc in zip(jobs, pool.map(lambda j: subprocess.call(j), jobs)):
            if rc != 0:
                sys.exit("failed: %s" % " ".join(job))
    print("gathered in %.0f s" % (time.time() - started), flush=True)


def caches(args):
    sgf = os.path.join(args.collection, args.fit_file)
    files = [cache_name(args.cache, sgf, first, count, args.seed)
             for first, count in slices(args.fit_first, args.fit_games, args.slice)]
    missing = [f for f in files if not os.path.exists(f)]
    if missing:
        sys.exit("missing caches (run gather): %s" % ", ".join(missing))
    return files


def refit(args):
    tool = os.path.join(args.build, "vantu-predictor")
    command = [tool, "refit", args.out, "--rows", str(args.rows),
               "--iterations", str(args.iterations)] + caches(args)
    if subprocess.call(command) != 0:
        sys.exit("refit failed")


def check(args):
    rows = []
    with open(args.out) as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            m = re.fullmatch(r"0x([0-9A-F]{6}) ([0-9.e+-]+)", line)
            if not m:
                sys.exit("%s:%d: malformed row %r" % (args.out, n, line))
            rows.append((int(m.group(1), 16), m.group(2)))
    problems = []
    codes = [c for c, _ in rows]
    if len(set(codes)) != len(codes):
        problems.append("repeated codes")
    for code, text in rows:
        if canonical(code) != code:
            problems.append("0x%06X is not canonical" % code)
        weight = float(text)
        if not (weight > 0 and "%.6g" % weight == text):
            problems.append("0x%06X: weight %r not positive %%.6g text" % (code, text))
    table = dict(rows)
    for code, text in FIXED_ROWS.items():
        if table.get(code) != text:
            problems.append("row 0x%06X must be %s, is %s" % (code, text, table.get(code)))
    if PASS_CODE not in table:
        problems.append("no pass row")
    if args.rows and len(rows) != args.rows + len(FIXED_ROWS):
        problems.append("%d rows, expected %d" % (len(rows), args.rows + len(FIXED_ROWS)))
    if problems:
        sys.exit("table check failed:\n  " + "\n  ".join(problems[:20]))
    weights = [float(t) for _, t in rows]
    print("table ok: %d rows, all canonical and distinct, the six reference rows kept; "
          "weights %.6g to %.6g, %d above 1.0" % (len(rows), min(weights), max(weights),
                                                  sum(w > 1.0 for w in weights)))


def tune(args):
    """Runs the engine's tune command until it has written pass args.passes."""
    games = split_games(os.path.join(args.collection, args.fit_file))
    chosen = games[args.fit_first:args.fit_first + args.tune_games]
    work = tempfile.mkdtemp(prefix="vantu-tune-")
    with open(os.path.join(work, "games.sgf"), "w", encoding="latin-1") as f:
        f.write("\n".join(chosen) + "\n")
    engine = os.path.join(args.build, "vantu-cpu")
    log = open(os.path.join(work, "tune.log"), "w")
    print("tune on %d games in %s (log tune.log)" % (len(chosen), work), flush=True)
    process = subprocess.Popen([engine, "--threads", str(args.threads)], cwd=work,
                               stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=log)
    process.stdin.write(b"tune games.sgf\n")
    process.stdin.flush()
    target = os.path.join(work, "r_fparam%d.txt" % (args.passes + 1))
    last = os.path.join(work, "r_fparam%d.txt" % args.passes)
    try:
        # The next pass's file means the wanted one is complete.
        while not os.path.exists(target):
            if process.poll() is not None:
                sys.exit("the engine stopped early; see %s" % log.name)
            time.sleep(5)
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            process.wait()
    os.makedirs(os.path.dirname(args.tune_out), exist_ok=True)
    shutil.copyfile(last, args.tune_out)
    os.makedirs(args.cache, exist_ok=True)
    shutil.copyfile(log.name, os.path.join(args.cache, "tune-tool.log"))
    print("kept %s as %s (log in %s)" % (last, args.tune_out, args.cache), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("step", choices=["gather", "refit", "tune", "check", "all"])
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--collection", default=COLLECTION)
    parser.add_argument("--cache", default="/work/cache-predictor")
    parser.add_argument("--fit-file", default="tom9d-2010.sgf")
    parser.add_argument("--fit-first", type=int, default=0)
    parser.add_argument("--fit-games", type=int, default=5000)
    parser.add_argument("--slice", type=int, default=250)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--rows", type=int, default=40000,
                        help="fitted rows besides the six reference rows")
    parser.add_argument("--iterations", type=int, default=500)
    parser.add_argument("--out", default=os.path.join(REPO, "data", "predictor_patterns.txt"))
    parser.add_argument("--tune-games", type=int, default=1000)
    parser.add_argument("--passes", type=int, default=20)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--tune-out", default=os.path.join(HERE, "predictor", "tune_output.txt"))
    args = parser.parse_args()
    if args.step in ("gather", "all"):
        gather(args)
    if args.step in ("refit", "all"):
        refit(args)
    if args.step in ("check", "all", "refit"):
        check(args)
    if args.step == "tune":
        tune(args)


if __name__ == "__main__":
    main()
