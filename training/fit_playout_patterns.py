#!/usr/bin/python3
"""Fits the compiled-in 3x3 playout pattern table from the game collection.

Every position of the chosen games is a contest between the legal moves of
the side to move: the move played wins. Each move is described by one
feature, the canonical 3x3 code of its point, and a Bradley-Terry model of
code strengths is fitted to these contests with minorization-maximization.
The table keeps 806 codes: six fixed rows whose weights the engine's design
sets, and the 800 codes that add most to the likelihood when they get a
weight of their own instead of the default 1.0 that the engine gives every
code missing from the table. Weights are fitted with the default and the six
fixed rows held at their values, so they are on the scale the playout
policy multiplies with its liberty factors and compares with its minimum
candidate weight and pass weight.

Run with /usr/bin/python3 (needs numpy). Extracted positions are cached per
chunk of games, so an interrupted run resumes where it stopped.

    /usr/bin/python3 training/fit_playout_patterns.py          # fit and write
    /usr/bin/python3 training/fit_playout_patterns.py --check  # check the table
"""

import argparse
import copy
import multiprocessing
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import go_games  # noqa: E402
import playout_pattern_code as ppc  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
DEFAULT_SGF_DIR = os.path.normpath(os.path.join(REPO, "..", "shared", "data", "sgf"))
DEFAULT_TABLE = os.path.join(REPO, "data", "playout_patterns.txt")

TABLE_ROWS = 806

# Rows whose weights are given; they are kept as written.
FIXED_ROWS = (
    (0x0AAAA, "0.145405"),
    (0x0AABF, "0.00337177"),
    (0x0AEFF, "5.42225e-05"),
    (0x000AA, "0.000542525"),
    (0x01159, "24.8571"),
    (0x16551, "5.98725"),
)
WEIGHT_MIN = 5.42225e-05
WEIGHT_MAX = 24.8571

# How the table's weights are spread: of all 806 rows, this many lie above
# 1.0 and this many below 0.01.
ROWS_ABOVE_ONE = 173
ROWS_BELOW_HUNDREDTH = 83

CACHE_VERSION = 1

_canon = None


def _init_worker():
    global _canon
    _canon = ppc.canonical_tables()


def legal_points(grid, atari, color, ko_point):
    """N x N mask of the legal moves of color: empty, not the ko point, and
    next to an empty point, an own string with another liberty or an
    opponent string in atari (so not a suicide)."""
    n = grid.shape[0] - 2
    mid = slice(1, n + 1)
    breathes = np.zeros((n, n), dtype=bool)
    for rs, cs in ((slice(0, n), mid), (slice(2, n + 2), mid), (mid, slice(0, n)), (mid, slice(2, n + 2))):
        g = grid[rs, cs]
        a = atari[rs, cs]
        breathes |= (g == go_games.EMPTY) | ((g == color) & (a == 0)) | ((g == 1 - color) & (a == 1))
    legal = (grid[mid, mid] == go_games.EMPTY) & breathes
    if ko_point:
        kr, kc = divmod(ko_point, n + 2)
        legal[kr - 1, kc - 1] = False
    return legal


def game_positions(size, moves, canon):
    """For every move of a game: (played canonical code, legal codes, counts).

    The candidate moves are all legal moves of the side to move (not the
    ko point, no suicide); the played move is among them."""
    board = go_games.GoBoard(size)
    w = board.width
    out = []
    for color, mv in moves:
        if mv is None:
            board.play(color, None)
            continue
        v = board.vertex(*mv)
        grid = np.frombuffer(bytes(board.color), dtype=np.uint8).reshape(w, w)
        atari = np.zeros(w * w, dtype=np.uint8)
        stones = board.atari_stones()
        if stones:
            atari[stones] = 1
        atari = atari.reshape(w, w)
        raw = ppc.raw_codes(grid, atari)

        legal = legal_points(grid, atari, color, board.ko_point)
        col, row = mv
        if not legal[row - 1, col - 1]:
            raise go_games.IllegalMove("recorded move is not legal")
        table = canon[color]
        codes = table[raw[legal]]
        played = table[raw[row - 1, col - 1]]
        uniq, counts = np.unique(codes, return_counts=True)
        out.append((played, uniq, counts))
        board.play(color, v)
    return out


def extract_chunk(job):
    """Worker: extracts one chunk of games and writes its cache file."""
    path, games = job
    played, offsets, codes, counts, game_of = [], [0], [], [], []
    used = skipped = 0
    for index, (size, moves) in games:
        try:
            pos = game_positions(size, moves, _canon)
        except go_games.IllegalMove:
            skipped += 1
            continue
        used += 1
        for p, u, c in pos:
            played.append(p)
            codes.append(u)
            counts.append(c)
            offsets.append(offsets[-1] + len(u))
            game_of.append(index)
    tmp = path + ".tmp.npz"
    np.savez(
        tmp,
        version=np.int32(CACHE_VERSION),
        played=np.array(played, dtype=np.int32),
        offsets=np.array(offsets, dtype=np.int64),
        codes=np.concatenate(codes).astype(np.int32) if codes else np.zeros(0, np.int32),
        counts=np.concatenate(counts).astype(np.int16) if counts else np.zeros(0, np.int16),
        game=np.array(game_of, dtype=np.int32),
        games_used=np.int32(used),
        games_skipped=np.int32(skipped),
    )
    os.replace(tmp, path)
    return path, used, skipped


def load_year(sgf_dir, year):
    with open(os.path.join(sgf_dir, "tom9d-%d.sgf" % year), encoding="utf-8") as f:
        games = go_games.parse_collection(f.read())
    out = []
    for index, game in enumerate(games):
        try:
            size, moves = go_games.game_moves(game)
        except (go_games.SgfError, ValueError, IndexError):
            continue
        if size == 19:
            out.append((index, (size, moves)))
    return out


class Positions:
    """Contests of a set of chunks, flattened: per candidate entry its
    position, code and multiplicity; per position the played code."""

    def __init__(self, paths):
        played, codes, counts, pos_of, games = [], [], [], [], []
        self.games_used = self.games_skipped = 0
        base = 0
        for path in paths:
            with np.load(path) as z:
                if int(z["version"]) != CACHE_VERSION:
                    raise SystemExit("stale cache file %s; remove it" % path)
                p = z["played"]
                off = z["offsets"]
                played.append(p)
                codes.append(z["codes"])
                counts.append(z["counts"])
                pos_of.append(np.repeat(np.arange(len(p), dtype=np.int32) + base, np.diff(off)))
                games.append(z["game"])
                self.games_used += int(z["games_used"])
                self.games_skipped += int(z["games_skipped"])
                base += len(p)
        self.played = np.concatenate(played)
        self.codes = np.concatenate(codes)
        self.counts = np.concatenate(counts).astype(np.float64)
        self.pos = np.concatenate(pos_of)
        self.n = base
        self.legal_moves = np.bincount(self.pos, self.counts, minlength=self.n)


def evaluate(data, weight_of_code):
    """Mean log-likelihood per move, top-1 rate (ties split evenly) and the
    mean probability of the played move, for a code -> weight lookup array."""
    w = weight_of_code[data.codes]
    total = np.bincount(data.pos, w * data.counts, minlength=data.n)
    wp = weight_of_code[data.played]
    ll = np.log(wp / total)
    best = np.full(data.n, -np.inf)
    np.maximum.at(best, data.pos, w)
    ties = np.bincount(data.pos, data.counts * (w == best[data.pos]), minlength=data.n)
    top1 = np.where(wp == best, 1.0 / np.maximum(ties, 1), 0.0)
    return float(ll.mean()), float(top1.mean()), float(np.exp(ll).mean())


class Contest:
    """The fitting set indexed by a vocabulary of canonical codes."""

    def __init__(self, data):
        self.data = data
        self.vocab = np.unique(np.concatenate([data.codes, data.played]))
        self.cidx = np.searchsorted(self.vocab, data.codes).astype(np.int32)
        self.pidx = np.searchsorted(self.vocab, data.played).astype(np.int32)
        self.wins = np.bincount(self.pidx, minlength=len(self.vocab)).astype(np.float64)
        self.appear = np.bincount(self.cidx, data.counts, minlength=len(self.vocab))

    def index_of(self, code):
        i = int(np.searchsorted(self.vocab, code))
        return i if i < len(self.vocab) and self.vocab[i] == code else -1

    def sums(self, gamma_vocab):
        """Per position the total weight E, per code sum of count / E."""
        d = self.data
        e = np.bincount(d.pos, gamma_vocab[self.cidx] * d.counts, minlength=d.n)
        dsum = np.bincount(self.cidx, d.counts / e[d.pos], minlength=len(self.vocab))
        ll = float(np.log(gamma_vocab[self.pidx]).sum() - np.log(e).sum())
        return e, dsum, ll

    def fit(self, free, fixed_values, gamma0, prior=1.0, iters=200, tol=1e-7, log=None):
        """MM fit of the codes marked free; the others keep fixed_values.

        prior: virtual wins and losses against a unit-weight opponent for
        every free code. Free weights stay in [WEIGHT_MIN, WEIGHT_MAX]."""
        gamma = np.where(free, gamma0, fixed_values)
        last = None
        for it in range(iters):
            _, dsum, ll = self.sums(gamma)
            new = (self.wins + prior) / (dsum + 2.0 * prior / (gamma + 1.0))
            new = np.clip(new, WEIGHT_MIN, WEIGHT_MAX)
            gamma = np.where(free, new, fixed_values)
            if log and (it % 10 == 0):
                log("    iteration %3d  log-likelihood/move %.5f" % (it, ll / self.data.n))
            if last is not None and abs(ll - last) < tol * abs(last):
                break
            last = ll
        _, _, ll = self.sums(gamma)
        return gamma, ll


def band_of(weight):
    return np.where(weight > 1.0, 0, np.where(weight < 0.01, 2, 1))


def select_codes(contest, gamma, selected, fixed_idx, quotas):
    """The codes that gain most from a weight of their own, filling the
    given number of places per weight band (above 1.0, 0.01 to 1.0, below
    0.01), or the best codes whatever their weight when quotas is None.

    The gain of a code is the log-likelihood it adds, with the other weights
    held, when its weight moves from the default 1.0 to its best value
    (its current weight if it is in the table, else wins / exposure)."""
    _, dsum, _ = contest.sums(gamma)
    w = contest.wins
    best = np.where(selected, gamma, np.clip(w / np.maximum(dsum, 1e-300), WEIGHT_MIN, WEIGHT_MAX))
    gain = w * np.log(best) - (best - 1.0) * dsum
    gain[fixed_idx] = -np.inf
    order = np.argsort(-gain, kind="stable")
    if quotas is None:
        out = np.zeros(len(contest.vocab), dtype=bool)
        out[order[: TABLE_ROWS - len(FIXED_ROWS)]] = True
        return out, gain
    bands = band_of(best)
    left = list(quotas)
    chosen = []
    for i in order:
        if not np.isfinite(gain[i]):
            break
        b = bands[i]
        if left[b] > 0:
            left[b] -= 1
            chosen.append(i)
            if len(chosen) == sum(quotas):
                break
    out = np.zeros(len(contest.vocab), dtype=bool)
    out[chosen] = True
    return out, gain


def canonical_by_grid(code, swap=False):
    """The canonical code computed the plain way, from a 3x3 grid turned
    and mirrored with numpy, as an independent check of the bit shuffling."""
    # Reading order of the 3x3 square, row v - W first; the centre is v.
    shifts = (14, 12, 10, 8, None, 6, 4, 2, 0)
    grid = np.array([0 if s is None else (code >> s) & 3 for s in shifts]).reshape(3, 3)
    if swap:
        grid = np.where(grid < 2, grid ^ 1, grid)
    atari = np.zeros((3, 3), dtype=np.int64)
    atari[0, 1], atari[1, 0], atari[1, 2], atari[2, 1] = ((code >> b) & 1 for b in (19, 18, 17, 16))
    best = None
    for flip in (False, True):
        g, a = (np.fliplr(grid), np.fliplr(atari)) if flip else (grid, atari)
        for turn in range(4):
            gg, aa = np.rot90(g, turn), np.rot90(a, turn)
            c = (int(aa[0, 1]) << 19 | int(aa[1, 0]) << 18 | int(aa[1, 2]) << 17 | int(aa[2, 1]) << 16
                 | int(gg[0, 0]) << 14 | int(gg[0, 1]) << 12 | int(gg[0, 2]) << 10 | int(gg[1, 0]) << 8
                 | int(gg[1, 2]) << 6 | int(gg[2, 0]) << 4 | int(gg[2, 1]) << 2 | int(gg[2, 2]))
            best = c if best is None else min(best, c)
    return best


def code_by_board(board, v):
    """The raw code of an empty point read straight off a GoBoard."""
    w = board.width
    code = 0
    for bit, d in ((19, -w), (18, -1), (17, 1), (16, w)):
        if board.color[v + d] < go_games.EMPTY and len(board.libs[board.string_of[v + d]]) == 1:
            code |= 1 << bit
    for shift, d in ((14, -w - 1), (12, -w), (10, -w + 1), (8, -1), (6, 1), (4, w - 1), (2, w), (0, w + 1)):
        code |= board.color[v + d] << shift
    return code


def self_test(sgf_dir):
    """Compares the fast code paths with the plain definitions on real games."""
    rng = np.random.default_rng(1)
    canon = ppc.canonical_tables()
    for code in list(rng.integers(0, ppc.CODE_COUNT, 3000)) + [c for c, _ in FIXED_ROWS]:
        for swap in (False, True):
            expect = canonical_by_grid(int(code), swap)
            if canon[int(swap)][code] != expect or ppc.canonical(int(code), swap) != expect:
                raise SystemExit("canonical code mismatch at 0x%05x" % code)
    for code, _ in FIXED_ROWS:
        if canonical_by_grid(code) != code:
            raise SystemExit("fixed row 0x%05x is not canonical" % code)
    games = load_year(sgf_dir, 2003)[:20]
    checked = legal_checked = 0
    for game_number, (_, (size, moves)) in enumerate(games):
        board = go_games.GoBoard(size)
        w = board.width
        for move_number, (color, mv) in enumerate(moves):
            stones = board.atari_stones()
            atari = np.zeros(w * w, dtype=np.uint8)
            if stones:
                atari[stones] = 1
            grid = np.frombuffer(bytes(board.color), dtype=np.uint8).reshape(w, w)
            raw = ppc.raw_codes(grid, atari.reshape(w, w))
            legal = legal_points(grid, atari.reshape(w, w), color, board.ko_point)
            if game_number < 2 and move_number % 4 == 0:
                for row in range(1, size + 1):
                    for col in range(1, size + 1):
                        trial = copy.deepcopy(board)
                        try:
                            trial.play(color, trial.vertex(col, row))
                            ok = True
                        except go_games.IllegalMove:
                            ok = False
                        if ok != legal[row - 1, col - 1]:
                            raise SystemExit("legality mismatch at %d, %d" % (col, row))
                        legal_checked += 1
            for row in range(1, size + 1):
                for col in range(1, size + 1):
                    v = board.vertex(col, row)
                    if board.color[v] == go_games.EMPTY:
                        if raw[row - 1, col - 1] != code_by_board(board, v):
                            raise SystemExit("raw code mismatch at %d" % v)
                        checked += 1
            board.play(color, None if mv is None else board.vertex(*mv))
    print("self test: %d canonical codes, %d board codes and %d legality tests agree"
          % (3000 * 2 + 12, checked, legal_checked))


TABLE_HEADER = "# Written by training/fit_playout_patterns.py: canonical 3x3 code, weight.\n"


def write_table(path, rows):
    """rows: (code, weight text); written sorted by code."""
    with open(path + ".tmp", "w") as f:
        f.write(TABLE_HEADER)
        for code, text in sorted(rows):
            f.write("0x%05x %s\n" % (code, text))
    os.replace(path + ".tmp", path)


def read_table(path):
    rows = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.split()
            if len(parts) != 2:
                raise ValueError("%s:%d: expected 'code weight'" % (path, number))
            rows.append((int(parts[0], 16), parts[1]))
    return rows


def check_table(path, spread=True):
    """The table's invariants; returns a list of problems (empty if none).
    spread: also require the table's count of weights above 1.0 and below
    0.01."""
    problems = []
    rows = read_table(path)
    codes = [c for c, _ in rows]
    weights = [float(t) for _, t in rows]
    if len(rows) != TABLE_ROWS:
        problems.append("%d rows, expected %d" % (len(rows), TABLE_ROWS))
    if len(set(codes)) != len(codes):
        problems.append("duplicate codes")
    if codes != sorted(codes):
        problems.append("rows not sorted by code")
    bad = [c for c in codes if not 0 <= c < ppc.CODE_COUNT or canonical_by_grid(c) != c]
    if bad:
        problems.append("%d codes not canonical, e.g. 0x%05x" % (len(bad), bad[0]))
    table = dict(rows)
    for code, text in FIXED_ROWS:
        if table.get(code) != text:
            problems.append("row 0x%05x is %r, expected %s" % (code, table.get(code), text))
    if min(weights) != WEIGHT_MIN or max(weights) != WEIGHT_MAX:
        problems.append("weights run from %g to %g" % (min(weights), max(weights)))
    above = sum(w > 1.0 for w in weights)
    below = sum(w < 0.01 for w in weights)
    if spread and (above != ROWS_ABOVE_ONE or below != ROWS_BELOW_HUNDREDTH):
        problems.append("%d weights above 1.0 and %d below 0.01" % (above, below))
    for _, text in rows:
        w = float(text)
        if not (w > 0 and np.isfinite(w)) or "%.6g" % w != text:
            problems.append("weight %r is not written as %%.6g" % text)
            break
    return problems


def chunk_paths(cache, sgf_dir, year, chunk_games, max_games, jobs, log):
    """Cache files of the first max_games games of a year, extracting the
    missing chunks in parallel."""
    count = None
    wanted = []
    chunks = (max_games + chunk_games - 1) // chunk_games
    for k in range(chunks):
        wanted.append(os.path.join(cache, "%d-%03d-%d.npz" % (year, k, chunk_games)))
    missing = [k for k, p in enumerate(wanted) if not os.path.exists(p)]
    if missing:
        games = load_year(sgf_dir, year)
        count = len(games)
        wanted = wanted[: (count + chunk_games - 1) // chunk_games]
        missing = [k for k in missing if k < len(wanted)]
        jobs_list = [(wanted[k], games[k * chunk_games:(k + 1) * chunk_games]) for k in missing]
        log("  %d: %d games in the file, extracting %d chunks" % (year, count, len(jobs_list)))
        with multiprocessing.Pool(jobs, initializer=_init_worker) as pool:
            for path, used, skipped in pool.imap_unordered(extract_chunk, jobs_list):
                log("    %s: %d games, %d skipped" % (os.path.basename(path), used, skipped))
    return wanted


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--sgf-dir", default=DEFAULT_SGF_DIR)
    ap.add_argument("--cache", default="/work/cache-patterns")
    ap.add_argument("--fit-years", default="2005,2006")
    ap.add_argument("--fit-games", type=int, default=2000, help="games per fitting year")
    ap.add_argument("--eval-year", type=int, default=2011)
    ap.add_argument("--eval-games", type=int, default=1000)
    ap.add_argument("--chunk-games", type=int, default=100)
    ap.add_argument("--rounds", type=int, default=6, help="selection rounds")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--out", default=DEFAULT_TABLE)
    ap.add_argument("--free-bands", action="store_true",
                    help="choose the codes of highest gain whatever their weight, instead of keeping %d weights "
                         "above 1.0 and %d below 0.01" % (ROWS_ABOVE_ONE, ROWS_BELOW_HUNDREDTH))
    ap.add_argument("--check", action="store_true", help="only check the table in --out")
    ap.add_argument("--self-test", action="store_true", help="only compare the code paths with plain definitions")
    args = ap.parse_args()

    if args.self_test:
        self_test(args.sgf_dir)
        return 0

    if args.check:
        problems = check_table(args.out, spread=not args.free_bands)
        for p in problems:
            print("table problem:", p)
        print("%s: %s" % (args.out, "ok" if not problems else "%d problems" % len(problems)))
        return 1 if problems else 0

    start = time.time()

    def log(msg):
        print("[%6.0fs] %s" % (time.time() - start, msg), flush=True)

    os.makedirs(args.cache, exist_ok=True)
    fit_years = [int(y) for y in args.fit_years.split(",") if y]
    if args.eval_year in fit_years:
        raise SystemExit("the evaluation year must not be a fitting year")

    log("extracting positions")
    fit_paths = []
    for year in fit_years:
        fit_paths += chunk_paths(args.cache, args.sgf_dir, year, args.chunk_games, args.fit_games, args.jobs, log)
    eval_paths = chunk_paths(args.cache, args.sgf_dir, args.eval_year, args.chunk_games, args.eval_games,
                             args.jobs, log)
    fit = Positions(fit_paths)
    held = Positions(eval_paths)
    log("fitting set: %d games (%d skipped), %d positions, %.1f legal moves each; held-out: %d games, %d positions"
        % (fit.games_used, fit.games_skipped, fit.n, fit.legal_moves.mean(), held.games_used, held.n))

    contest = Contest(fit)
    k = len(contest.vocab)
    log("%d distinct canonical codes among the candidates" % k)
    fixed_idx = []
    fixed_vals = np.ones(k)
    for code, text in FIXED_ROWS:
        i = contest.index_of(code)
        if i >= 0:
            fixed_idx.append(i)
            fixed_vals[i] = float(text)
    fixed_idx = np.array(fixed_idx, dtype=np.int64)

    def lookup(gamma, free):
        """Engine view of a fitted vocabulary: table codes get their weight,
        every other code 1.0."""
        table = np.ones(ppc.CODE_COUNT)
        keep = free.copy()
        keep[fixed_idx] = True
        table[contest.vocab[keep]] = gamma[keep]
        return table

    figures = {}
    figures["uniform"] = (evaluate(fit, np.ones(ppc.CODE_COUNT)), evaluate(held, np.ones(ppc.CODE_COUNT)))

    log("free fit of every code (for comparison)")
    all_free = np.ones(k, dtype=bool)
    g_all, _ = contest.fit(all_free, np.ones(k), np.ones(k), log=log)
    table_all = np.ones(ppc.CODE_COUNT)
    table_all[contest.vocab] = g_all
    figures["all codes, free"] = (evaluate(fit, table_all), evaluate(held, table_all))
    free_fixed = {code: g_all[i] for code, i in zip([c for c, _ in FIXED_ROWS], fixed_idx)}

    quotas = (ROWS_ABOVE_ONE, TABLE_ROWS - ROWS_ABOVE_ONE - ROWS_BELOW_HUNDREDTH, ROWS_BELOW_HUNDREDTH)
    fixed_w = np.array([float(t) for _, t in FIXED_ROWS])
    fixed_bands = np.bincount(band_of(fixed_w), minlength=3)
    quotas = tuple(int(q - f) for q, f in zip(quotas, fixed_bands))
    if args.free_bands:
        quotas = None
    log("rows to choose per band (>1, 0.01..1, <0.01): %s" % (quotas or "any",))

    gamma = fixed_vals.copy()
    selected = np.zeros(k, dtype=bool)
    history = []
    for rnd in range(args.rounds):
        new_sel, gain = select_codes(contest, gamma, selected, fixed_idx, quotas)
        changed = int((new_sel & ~selected).sum())
        selected = new_sel
        gamma, ll = contest.fit(selected, fixed_vals, np.where(selected, gamma, 1.0))
        bands = np.bincount(band_of(gamma[selected]), minlength=3)
        history.append((rnd, changed, ll / fit.n, tuple(int(b) for b in bands)))
        log("round %d: %d codes changed, log-likelihood/move %.5f, bands %s" % history[-1])
        if changed == 0 and (quotas is None or tuple(bands) == quotas):
            break

    # Rounded to the six significant digits the table is written with;
    # a weight that would round onto a band edge is moved off it.
    rows = [(code, text) for code, text in FIXED_ROWS]
    for i in np.flatnonzero(selected):
        w = float(gamma[i])
        text = "%.6g" % w
        if float(text) == 1.0:
            text = "%.6g" % (1.00001 if w > 1.0 else 0.999999)
        elif float(text) == 0.01:
            text = "%.6g" % (0.0100001 if w > 0.01 else 0.00999999)
        rows.append((int(contest.vocab[i]), text))
    _, dsum, _ = contest.sums(gamma)
    table_fixed = {int(contest.vocab[i]): contest.wins[i] / dsum[i] for i in fixed_idx}
    final = np.ones(ppc.CODE_COUNT)
    for code, text in rows:
        final[code] = float(text)
    figures["table (806 codes)"] = (evaluate(fit, final), evaluate(held, final))
    write_table(args.out, rows)
    log("wrote %s" % args.out)

    print()
    print("Fitting set: years %s, %d games, %d positions; held out: %d, %d games, %d positions."
          % (args.fit_years, fit.games_used, fit.n, args.eval_year, held.games_used, held.n))
    print("%d distinct canonical codes among the fitting set's legal moves." % k)
    print()
    print("| model | fit LL/move | fit top-1 | held-out LL/move | held-out top-1 | held-out mean p(played) |")
    print("|---|---|---|---|---|---|")
    for name, ((fl, ft, _), (hl, ht, hp)) in figures.items():
        print("| %s | %.4f | %.2f%% | %.4f | %.2f%% | %.4f |" % (name, fl, 100 * ft, hl, 100 * ht, hp))
    print()
    print("Selection rounds (round, codes changed, fit LL/move, rows >1 / 0.01..1 / <0.01):")
    for h in history:
        print("  %d  %d  %.5f  %s" % h)
    print()
    print("Fixed rows: their weight, the weight the data would give them within the table fit")
    print("(wins / exposure-weighted sum, the rest held), and in the free fit of all codes:")
    for code, text in FIXED_ROWS:
        i = contest.index_of(code)
        print("  0x%05x  %-12s table fit %-10.4g free fit %-10.4g wins %6d  exposure %9d"
              % (code, text, table_fixed.get(code, float("nan")), free_fixed.get(code, float("nan")),
                 contest.wins[i] if i >= 0 else 0, contest.appear[i] if i >= 0 else 0))
    weights = np.array([float(t) for _, t in rows])
    print("Weights from %g to %g; %d above 1.0, %d below 0.01." % (weights.min(), weights.max(),
                                                                   (weights > 1).sum(), (weights < 0.01).sum()))
    print("Time: %.0f s" % (time.time() - start))
    problems = check_table(args.out, spread=not args.free_bands)
    for p in problems:
        print("table problem:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
