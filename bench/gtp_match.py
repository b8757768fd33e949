#!/usr/bin/env python3
"""Plays games between two GTP engines and reports the result.

Engine A plays black in even-numbered games (counting from 0) and white in
odd ones. A referee engine (GNU Go by default) is told every move: a move it
refuses loses the game for its mover. Two passes in a row end a game, and so
does the move limit; the referee then scores the position with final_score.
A resignation loses, and so does, for the engine at fault, a reply that is
not GTP or that refuses a command, an engine that exits or stays silent
longer than the reply timeout, and running out of time.

With --time S each engine has S seconds of absolute time per game (sent as
time_settings S 0 0, and time_left before every genmove): the wall time from
sending genmove to the end of its reply is charged to the mover, who loses
once more than --grace seconds over. Without --time a genmove may take up to
--move-timeout seconds, the bound on every other reply too.

With --cleanup a game ends as a server with an end phase (KGS) ends it:
after two passes both engines are asked for final_status_list dead; when
they disagree, play goes on with kgs-genmove_cleanup until two more passes.
A scored game's line then adds engine A's own final_score and dead list
beside the referee's ("A W+4.5 agrees, dead agrees" or the two versions)
and "cleanup, " before the score when the end phase was played,
and the summary counts the agreements.

With --handicap N black starts with N stones on the fixed points (sent as
fixed_handicap N to both engines and the referee) and white moves first.

A game's line says how it ended: "score B+3.5" (after "move limit N, " when
the limit ended it), "A resigned", or the loser's breach: "illegal move",
"time", "no reply", "engine exited", "bad reply" (not GTP) or "refused" (a
"?" answer). An engine at fault is restarted before its next game. A referee
that fails stops the match once the games under way are over; the summary of
the games played is printed, the failure goes to standard error and the exit
status is 2.

Prints a line per game as it ends and then a summary: the games each engine
won, A's win rate with its 95% Wilson score interval (a draw counts half a
win) and the Elo difference that rate and the interval's ends stand for.
Use --noponder (or the engine's equivalent) for fair matches on one machine.

Example:
  bench/gtp_match.py --a "build/vantu-cpu --gtp --noponder -t 2" \\
      --b "/usr/games/gnugo --mode gtp --level 5" --games 20 --size 9 --time 60
"""

import argparse
import math
import os
import re
import select
import shlex
import subprocess
import sys
import threading
import time

GNUGO_REFEREE = "/usr/games/gnugo --mode gtp --chinese-rules"
COLUMNS = "ABCDEFGHJKLMNOPQRSTUVWXYZ"
SGF_LETTERS = "abcdefghijklmnopqrstuvwxy"
# Seconds an engine gets to quit before it is killed.
QUIT_WAIT = 2
# No GTP reply of a game is this long: an engine writing more is babbling.
MAX_REPLY_BYTES = 1 << 20


class Breach(Exception):
    """An engine broke the protocol or the rules; it loses the game."""

    def __init__(self, engine, kind, detail):
        super().__init__("%s: %s" % (kind, detail))
        self.engine = engine
        self.kind = kind


class Log:
    """Every GTP exchange of every game, in one file (or nowhere)."""

    def __init__(self, path):
        self.file = open(path, "w", encoding="utf-8") if path else None
        self.lock = threading.Lock()

    def write(self, line):
        if self.file:
            with self.lock:
                self.file.write(line + "\n")
                self.file.flush()


class Engine:
    """A GTP engine on pipes; every reply has a deadline."""

    def __init__(self, name, command, log):
        self.name = name
        self.command = command
        self.log = log
        self.game = 0
        self.start()

    def start(self):
        # The engine's standard error is its own business: scripts that want
        # it redirect it in the command.
        self.process = subprocess.Popen(
            shlex.split(self.command), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL)
        self.pending = b""

    def restart(self):
        # Whatever the engine would say next would be out of step.
        self.process.kill()
        self.close()
        self.start()

    def close(self):
        try:
            self.process.stdin.write(b"quit\n")
            self.process.stdin.flush()
        except OSError:
            pass
        try:
            self.process.wait(timeout=QUIT_WAIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for pipe in (self.process.stdin, self.process.stdout):
            try:
                pipe.close()
            except OSError:
                pass

    def ask(self, command, timeout):
        """Sends a command; returns its successful reply and the seconds it took."""
        self.log.write("[%d] %s << %s" % (self.game, self.name, command))
        started = time.monotonic()
        try:
            self.process.stdin.write(command.encode() + b"\n")
            self.process.stdin.flush()
        except OSError:
            raise Breach(self, "engine exited", "%s ended before %s" % (self.name, command))
        reply = self.read_reply(command, started + timeout, timeout)
        seconds = time.monotonic() - started
        self.log.write("[%d] %s >> %s" % (self.game, self.name, reply))
        if reply.startswith("="):
            return reply[1:].strip(), seconds
        raise Breach(self, "refused", "%s answered %s to %s" % (self.name, quoted(reply), command))

    def read_reply(self, command, deadline, timeout):
        """The next reply up to its closing blank line, or a Breach."""
        descriptor = self.process.stdout.fileno()
        while True:
            self.pending = self.pending.replace(b"\r", b"").lstrip(b"\n")
            if b"\n\n" in self.pending:
                reply, self.pending = self.pending.split(b"\n\n", 1)
                text = reply.decode("utf-8", "replace")
                if text[:1] not in ("=", "?"):
                    raise Breach(self, "bad reply",
                                 "%s answered %s to %s" % (self.name, quoted(text), command))
                return text
            if len(self.pending) > MAX_REPLY_BYTES:
                raise Breach(self, "bad reply", "%s wrote over %d bytes after %s"
                             % (self.name, MAX_REPLY_BYTES, command))
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([descriptor], [], [], left)[0]:
                raise Breach(self, "no reply", "%s silent for %g s after %s"
                             % (self.name, timeout, command))
            chunk = os.read(descriptor, 65536)
            if not chunk:
                raise Breach(self, "engine exited", "%s ended during %s" % (self.name, command))
            self.pending += chunk


def quoted(text):
    """The text in quotes, cut short enough for a result line."""
    return repr(text if len(text) <= 60 else text[:60] + "...")


class Game:
    """The outcome of one game."""

    def __init__(self, number, black, moves, winner, reason, sgf_result, agreement=None,
                 handicap_stones=()):
        self.number = number
        self.handicap_stones = handicap_stones
        self.black = black
        self.moves = moves
        self.winner = winner  # "A", "B" or None for a draw
        self.reason = reason
        self.sgf_result = sgf_result
        # With --cleanup, for a scored game: whether A's score and dead list
        # agree with the referee's.
        self.agreement = agreement

    def line(self):
        return "game %3d  black=%s  moves=%3d  winner=%s  (%s)" % (
            self.number, self.black, len(self.moves), self.winner or "-", self.reason)

    def sgf(self, size, komi):
        white = "B" if self.black == "A" else "A"
        nodes = "".join(";%s[%s]" % (colour.upper(), sgf_point(move, size))
                        for colour, move in self.moves)
        comment = self.reason.replace("\\", "\\\\").replace("]", "\\]")
        setup = ""
        if self.handicap_stones:
            setup = "HA[%d]AB%s" % (len(self.handicap_stones), "".join(
                "[%s]" % sgf_point(stone, size) for stone in self.handicap_stones))
        return "(;GM[1]FF[4]CA[UTF-8]SZ[%d]KM[%s]PB[%s]PW[%s]RE[%s]C[%s]%s\n%s)\n" % (
            size, komi, self.black, white, self.sgf_result, comment, setup, nodes)


def sgf_point(move, size):
    if move == "pass":
        return ""
    column = COLUMNS.index(move[0])
    row = size - int(move[1:])
    return SGF_LETTERS[column] + SGF_LETTERS[row]


def stone_set(reply):
    """The stones of a final_status_list reply, upper case."""
    return {word.upper() for word in reply.split()}


def board_move(text, size):
    """The move as "pass" or an upper-case vertex on the board, else None."""
    text = text.strip().upper()
    if text == "PASS":
        return "pass"
    match = re.fullmatch(r"([A-HJ-Z])([0-9]{1,2})", text)
    if match and COLUMNS.index(match[1]) < size and 1 <= int(match[2]) <= size:
        return text
    return None


class Match:
    """The options and the engines of one slot of games played in turn."""

    def __init__(self, options, log):
        self.options = options
        self.a = Engine("A", options.a, log)
        self.b = Engine("B", options.b, log)
        self.referee = Engine("referee", options.referee, log)

    def close(self):
        for engine in (self.a, self.b, self.referee):
            engine.close()

    def play(self, number):
        black, white = (self.a, self.b) if number % 2 == 0 else (self.b, self.a)
        for engine in (self.a, self.b, self.referee):
            engine.game = number
        moves = []
        self.agreement = None
        self.handicap_stones = ()
        try:
            winner, reason, sgf_result = self.moves_until_end(black, white, moves)
        except Breach as breach:
            if breach.engine is self.referee:
                raise
            breach.engine.restart()
            winner = self.b if breach.engine is self.a else self.a
            reason = str(breach)
            sgf_result = "%s+%s" % ("B" if winner is black else "W",
                                    "T" if breach.kind == "time" else "F")
        return Game(number, black.name, moves, winner.name if winner else None, reason,
                    sgf_result, self.agreement, self.handicap_stones)

    def moves_until_end(self, black, white, moves):
        """Plays the game into moves; returns the winner, the reason and the SGF result."""
        options = self.options
        timeout = options.move_timeout
        for engine in (black, white, self.referee):
            engine.ask("boardsize %d" % options.size, timeout)
            engine.ask("clear_board", timeout)
            engine.ask("komi %s" % options.komi, timeout)
        if options.handicap:
            for engine in (black, white, self.referee):
                stones, _ = engine.ask("fixed_handicap %d" % options.handicap, timeout)
            self.handicap_stones = tuple(stone.upper() for stone in stones.split())
        clocks = {}
        if options.time is not None:
            for engine in (black, white):
                engine.ask("time_settings %d 0 0" % options.time, timeout)
            clocks = {"b": float(options.time), "w": float(options.time)}
        players = {"b": black, "w": white}
        state = {"colour": "w" if options.handicap else "b", "clocks": clocks}
        ended = self.play_until_two_passes(players, moves, state, "genmove")
        if ended:
            return ended
        prefix = ""
        if options.cleanup:
            dead = [stone_set(engine.ask("final_status_list dead", timeout)[0])
                    for engine in (black, white)]
            if dead[0] != dead[1]:
                prefix = "cleanup, "
                ended = self.play_until_two_passes(players, moves, state, "kgs-genmove_cleanup")
                if ended:
                    return ended
        return self.score(black, white, prefix)

    def play_until_two_passes(self, players, moves, state, command):
        """Plays moves asked with command until two passes in a row; returns
        the winner, reason and SGF result of a game that ended otherwise, else
        None. state holds the colour to move and the clocks across calls."""
        options = self.options
        timeout = options.move_timeout
        clocks = state["clocks"]
        colour, passes = state["colour"], 0
        while passes < 2:
            if len(moves) >= options.max_moves:
                return self.score(players["b"], players["w"],
                                  "move limit %d, " % options.max_moves)
            mover, other = players[colour], players["w" if colour == "b" else "b"]
            limit = timeout
            if clocks:
                mover.ask("time_left %s %d 0" % (colour, max(0, int(clocks[colour]))), timeout)
                limit = clocks[colour] + options.grace
            try:
                reply, seconds = mover.ask("%s %s" % (command, colour), limit)
            except Breach as breach:
                if clocks and breach.kind == "no reply":
                    raise Breach(mover, "time", "%s still thinking after %.1f s"
                                 % (mover.name, limit))
                raise
            if clocks:
                clocks[colour] -= seconds
                if clocks[colour] < -options.grace:
                    raise Breach(mover, "time", "%s used %.1f s of %g s"
                                 % (mover.name, options.time - clocks[colour], options.time))
            if reply.lower() == "resign":
                return other, "%s resigned" % mover.name, ("W" if colour == "b" else "B") + "+R"
            move = board_move(reply, options.size)
            if move is None:
                raise Breach(mover, "illegal move", "%s played %s" % (mover.name, quoted(reply)))
            try:
                self.referee.ask("play %s %s" % (colour, move), timeout)
            except Breach as breach:
                if breach.engine is not self.referee or breach.kind != "refused":
                    raise
                raise Breach(mover, "illegal move", "%s played %s" % (mover.name, move))
            other.ask("play %s %s" % (colour, move), timeout)
            moves.append((colour, move))
            passes = passes + 1 if move == "pass" else 0
            colour = "w" if colour == "b" else "b"
        state["colour"] = colour
        return None

    def score(self, black, white, prefix):
        """The referee's verdict on the position: winner, reason, SGF result."""
        result, _ = self.referee.ask("final_score", self.options.move_timeout)
        result = result.upper()
        if result != "0" and not re.fullmatch(r"[BW]\+[0-9.]+", result):
            raise Breach(self.referee, "bad reply", "final_score gave %s" % quoted(result))
        reason = prefix + "score " + result
        if self.options.cleanup:
            reason += ", " + self.compare_with_referee(result)
        if result == "0":
            return None, reason, "0"
        winner = black if result.startswith("B") else white
        return winner, reason, result

    def compare_with_referee(self, referee_score):
        """A's final_score and dead list beside the referee's, noted in
        self.agreement as (score agrees, dead list agrees)."""
        timeout = self.options.move_timeout
        score = self.a.ask("final_score", timeout)[0].upper()
        dead = stone_set(self.a.ask("final_status_list dead", timeout)[0])
        referee_dead = stone_set(self.referee.ask("final_status_list dead", timeout)[0])
        self.agreement = (score == referee_score, dead == referee_dead)
        text = "A %s %s" % (score, "agrees" if self.agreement[0] else "(referee differs)")
        if self.agreement[1]:
            return text + ", dead agrees"
        return text + ", dead A [%s] referee [%s]" % (" ".join(sorted(dead)),
                                                     " ".join(sorted(referee_dead)))


def wilson_interval(score, games, z=1.96):
    """The Wilson score interval of a proportion: score won of games."""
    rate = score / games
    centre = rate + z * z / (2 * games)
    spread = z * math.sqrt(rate * (1 - rate) / games + z * z / (4 * games * games))
    divisor = 1 + z * z / games
    return (centre - spread) / divisor, (centre + spread) / divisor


def elo(rate):
    if rate <= 0:
        return -math.inf
    if rate >= 1:
        return math.inf
    return 400 * math.log10(rate / (1 - rate))


def summary(games):
    a_wins = sum(game.winner == "A" for game in games)
    b_wins = sum(game.winner == "B" for game in games)
    draws = len(games) - a_wins - b_wins
    lines = ["A wins %d, B wins %d, draws %d" % (a_wins, b_wins, draws)]
    compared = [game.agreement for game in games if game.agreement is not None]
    if compared:
        lines.append("A agrees with the referee on the score in %d and on the dead stones in %d "
                     "of %d scored games" % (sum(score for score, _ in compared),
                                             sum(dead for _, dead in compared), len(compared)))
    if games:
        rate = (a_wins + draws / 2) / len(games)
        low, high = wilson_interval(a_wins + draws / 2, len(games))
        lines.append("A win rate %.1f%%  95%% Wilson interval [%.1f%%, %.1f%%]  "
                     "Elo(A-B) %+.0f  [%+.0f, %+.0f]"
                     % (100 * rate, 100 * low, 100 * high, elo(rate), elo(low), elo(high)))
    return "\n".join(lines)


def parse_options(argv):
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0], epilog="\n\n".join(__doc__.split("\n\n")[1:]),
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--a", required=True, help="command of engine A")
    parser.add_argument("--b", required=True, help="command of engine B")
    parser.add_argument("--referee", default=GNUGO_REFEREE,
                        help="GTP engine that checks every move and scores (default: %(default)s)")
    parser.add_argument("--games", type=int, default=2)
    parser.add_argument("--size", type=int, default=9, help="board size, 2 to 25")
    parser.add_argument("--komi", default="7.5")
    parser.add_argument("--handicap", type=int, default=0,
                        help="fixed handicap stones for black, 2 to 9 (default: none)")
    parser.add_argument("--time", type=int, help="absolute time per engine per game, seconds")
    parser.add_argument("--grace", type=float, default=1.0,
                        help="seconds over its time an engine may go (default: %(default)s)")
    parser.add_argument("--move-timeout", type=float, default=60.0,
                        help="seconds any reply may take (default: %(default)s)")
    parser.add_argument("--max-moves", type=int, help="default: 3 * size * size")
    parser.add_argument("--parallel", type=int, default=1, help="games played at once")
    parser.add_argument("--cleanup", action="store_true",
                        help="after two passes, resolve disputed dead stones by a cleanup phase "
                             "and compare A's score and dead list with the referee's")
    parser.add_argument("--sgf-dir", help="directory to write gameNNN.sgf files to")
    parser.add_argument("--log", help="file to write every GTP exchange to")
    options = parser.parse_args(argv)
    if not 2 <= options.size <= 25:
        parser.error("--size must be 2 to 25")
    try:
        float(options.komi)
    except ValueError:
        parser.error("--komi must be a number")
    if options.games < 0 or options.parallel < 1 or (options.time is not None and options.time < 0):
        parser.error("--games, --parallel and --time must not be negative (--parallel at least 1)")
    if options.handicap and not 2 <= options.handicap <= 9:
        parser.error("--handicap must be 2 to 9")
    if options.max_moves is None:
        options.max_moves = 3 * options.size * options.size
    return options


def main(argv):
    options = parse_options(argv)
    if options.sgf_dir:
        os.makedirs(options.sgf_dir, exist_ok=True)
    log = Log(options.log)
    games, failures = [], []
    lock = threading.Lock()
    numbers = iter(range(options.games))

    def play_slot():
        try:
            match = Match(options, log)
        except OSError as error:
            with lock:
                failures.append("cannot start an engine: %s" % error)
            return
        try:
            while not failures:
                with lock:
                    number = next(numbers, None)
                if number is None:
                    break
                game = match.play(number)
                if options.sgf_dir:
                    path = os.path.join(options.sgf_dir, "game%03d.sgf" % number)
                    with open(path, "w", encoding="utf-8") as sgf:
                        sgf.write(game.sgf(options.size, options.komi))
                with lock:
                    games.append(game)
                    print(game.line(), flush=True)
        except Breach as breach:
            with lock:
                failures.append("the referee failed: %s" % breach)
        finally:
            match.close()

    slots = [threading.Thread(target=play_slot, daemon=True)
             for _ in range(min(options.parallel, options.games))]
    for slot in slots:
        slot.start()
    for slot in slots:
        slot.join()
    print(summary(games), flush=True)
    for failure in failures:
        print("gtp_match: " + failure, file=sys.stderr)
    return 2 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
