#!/usr/bin/env python3
"""End-to-end test of bench/gtp_match.py: short 5x5 matches refereed by GNU Go
between GNU Go and engines that pass, break the rules or fail."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "..", "..", "bench", "gtp_match.py")
GNUGO = "/usr/games/gnugo --mode gtp --chinese-rules --level 1"


def fake(behaviour):
    return "%s %s %s" % (sys.executable, os.path.join(HERE, "fake_gtp_engine.py"), behaviour)


def run_match(a, b, *options, sgf_dir=None):
    command = [sys.executable, RUNNER, "--a", a, "--b", b, "--games", "2", "--size", "5",
               "--komi", "7.5", *options]
    if sgf_dir:
        command += ["--sgf-dir", sgf_dir]
    return subprocess.run(command, capture_output=True, text=True, timeout=60)


class GtpMatchTest(unittest.TestCase):
    def test_games_end_and_are_counted(self):
        # Engine A, game lines' reasons (game 0 with A as black, game 1 as
        # white), summary; engine B passes throughout.
        cases = [
            # On the same position both games go to the same colour.
            (fake("pass"), ["--time", "5"], [r"score B\+", r"score B\+"],
             r"A wins 1, B wins 1, draws 0\n"
             r"A win rate 50\.0%  95% Wilson interval \[9\.5%, 90\.5%\]  "
             r"Elo\(A-B\) \+0  \[-393, \+393\]"),
            (GNUGO, [], [r"score B\+", r"score W\+"],
             r"A wins 2, B wins 0, draws 0\n"
             r"A win rate 100\.0%  95% Wilson interval \[34\.2%, 100\.0%\]  "
             r"Elo\(A-B\) \+inf  \[-113, \+inf\]"),
            # Scored as a server with an end phase scores: GNU Go as A agrees
            # with GNU Go as referee. In game 1 the passing engine lists no
            # dead stones where GNU Go does, so the cleanup phase is played.
            (GNUGO, ["--cleanup", "--handicap", "2", "--size", "7"],
             [r"score B\+[0-9.]+, A B\+[0-9.]+ agrees, dead agrees\)",
              r"cleanup, score W\+[0-9.]+, A W\+[0-9.]+ agrees, dead agrees\)"],
             r"A agrees with the referee on the score in 2 and on the dead stones in 2 of 2 "
             r"scored games"),
            (fake("repeat"), [], [r"illegal move: A played A1"] * 2, r"A wins 0, B wins 2"),
            (fake("resign"), [], [r"A resigned"] * 2, r"A wins 0, B wins 2"),
            (fake("exit"), [], [r"engine exited: A ended during genmove b",
                                r"engine exited: A ended during genmove w"], r"A wins 0, B wins 2"),
            (fake("silent"), ["--move-timeout", "1"],
             [r"no reply: A silent for 1 s after genmove"] * 2, r"A wins 0, B wins 2"),
            (fake("slow"), ["--time", "1", "--grace", "0.2"],
             [r"time: A still thinking after 1\.2 s"] * 2, r"A wins 0, B wins 2"),
            (fake("babble"), [], [r"bad reply: A answered 'thinking about it' to genmove"] * 2,
             r"A wins 0, B wins 2"),
            (fake("flood"), [], [r"bad reply: A wrote over 1048576 bytes after genmove"] * 2,
             r"A wins 0, B wins 2"),
        ]
        for a, options, reasons, summary in cases:
            with self.subTest(a=a.split()[-1]):
                result = run_match(a, fake("pass"), *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = sorted(result.stdout.splitlines()[:2])
                self.assertEqual(len(lines), 2, result.stdout)
                for number, (line, reason) in enumerate(zip(lines, reasons)):
                    self.assertRegex(line, r"^game +%d  black=%s .*\(%s"
                                     % (number, "AB"[number], reason))
                self.assertRegex(result.stdout, summary)

    def test_records_and_referee_failures(self):
        with tempfile.TemporaryDirectory() as work:
            result = run_match(GNUGO, fake("pass"), sgf_dir=work)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(work, "game001.sgf"), encoding="utf-8") as sgf:
                record = sgf.read()
            self.assertRegex(
                record, r"^\(;GM\[1\]FF\[4\]CA\[UTF-8\]SZ\[5\]KM\[7\.5\]PB\[B\]PW\[A\]RE\[W\+")
            self.assertTrue(re.search(r"\n;B\[\];W\[[a-e]{2}\];", record), record)
        # GNU Go refuses a 21x21 board: no game can be judged.
        result = run_match(fake("pass"), fake("pass"), "--size", "21")
        self.assertEqual(result.returncode, 2)
        self.assertIn("A wins 0, B wins 0, draws 0", result.stdout)
        self.assertIn("gtp_match: the referee failed: refused: referee answered", result.stderr)


if __name__ == "__main__":
    unittest.main()
