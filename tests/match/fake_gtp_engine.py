#!/usr/bin/env python3
"""A GTP engine that answers genmove (and kgs-genmove_cleanup) in one fixed way,
for the match runner's test.

Usage: fake_gtp_engine.py BEHAVIOUR, one of
  pass     passes (and refuses genmove without a time_left for that colour
           just before it, once time_settings has been given)
  repeat   plays A1 every time, so its second move is illegal
  resign   resigns
  exit     exits at genmove
  silent   never answers genmove
  slow     passes after 1.5 s
  babble   answers genmove with a line that is not GTP
  flood    answers genmove with 2 MB that never end the reply
"""

import sys
import time

behaviour = sys.argv[1]
timed = False
last = ""


def reply(text):
    sys.stdout.write(text + "\n\n")
    sys.stdout.flush()


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    command = words[0]
    if command == "quit":
        reply("=")
        break
    if command == "time_settings":
        timed = True
    if command == "kgs-genmove_cleanup":
        command = "genmove"
    if command != "genmove":
        reply("=")
    elif behaviour == "pass":
        reply("? no time_left" if timed and last != "time_left " + words[1] else "= pass")
    elif behaviour == "repeat":
        reply("= A1")
    elif behaviour == "resign":
        reply("= resign")
    elif behaviour == "exit":
        sys.exit(0)
    elif behaviour == "silent":
        time.sleep(60)
    elif behaviour == "slow":
        time.sleep(1.5)
        reply("= pass")
    elif behaviour == "babble":
        reply("thinking about it")
    elif behaviour == "flood":
        sys.stdout.write("= " + "x" * (2 << 20))
        sys.stdout.flush()
        time.sleep(60)
    last = " ".join(words[:2])
