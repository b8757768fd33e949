"""Reading game records and replaying them on a plain Go board.

Standard library only, so every training script can share it whichever
interpreter runs them.
"""

import re

# One token of an SGF collection: a bracket, a node mark, or a property with
# all its values (values may hold escaped brackets and line breaks).
_TOKEN = re.compile(
    r"\s*(?:(\()|(\))|(;)|([A-Za-z]+)((?:\s*\[(?:\\.|[^\]\\])*\])+))", re.S
)
_VALUE = re.compile(r"\[((?:\\.|[^\]\\])*)\]", re.S)


class SgfError(ValueError):
    pass


def _unescape(value):
    return re.sub(r"\\(.)", r"\1", value, flags=re.S)


def parse_collection(text):
    """Main lines of every game tree in an SGF collection.

    Returns a list of games; a game is a list of nodes and a node a dict from
    property name to its list of values. Only the first variation of every
    branching is kept, as the main line of the record.
    """
    games = []
    # Per open tree: [nodes of the main line, still on the main line?,
    #                 number of subtrees already opened in it]
    stack = []
    pos = 0
    end = len(text.rstrip())
    node = None
    while pos < end:
        m = _TOKEN.match(text, pos)
        if not m:
            raise SgfError("unreadable SGF near offset %d" % pos)
        pos = m.end()
        if m.group(1):
            if stack:
                parent = stack[-1]
                on_main = parent[1] and parent[2] == 0
                parent[2] += 1
                stack.append([parent[0], on_main, 0])
            else:
                stack.append([[], True, 0])
            node = None
        elif m.group(2):
            if not stack:
                raise SgfError("unbalanced ')' near offset %d" % pos)
            closed = stack.pop()
            if not stack:
                games.append(closed[0])
            node = None
        elif m.group(3):
            if not stack:
                raise SgfError("node outside a game tree near offset %d" % pos)
            if stack[-1][1]:
                node = {}
                stack[-1][0].append(node)
            else:
                node = None
        else:
            if stack and node is not None:
                values = [_unescape(v) for v in _VALUE.findall(m.group(5))]
                node.setdefault(m.group(4).upper(), []).extend(values)
    if stack:
        raise SgfError("unterminated game tree")
    return games


BLACK, WHITE, EMPTY, OFF_BOARD = 0, 1, 2, 3


def game_moves(game):
    """(board size, list of (colour, (column, row) or None for a pass)).

    Columns and rows run from 1; row 1 is the bottom row as in GTP.
    """
    root = game[0] if game else {}
    size = int(root.get("SZ", ["19"])[0].split(":")[0])
    if any(p in root for p in ("AB", "AW", "AE")):
        raise SgfError("setup stones are not replayed")
    moves = []
    for node in game:
        for prop, color in (("B", BLACK), ("W", WHITE)):
            if prop in node:
                text = node[prop][0].strip()
                if text == "" or (text == "tt" and size <= 19):
                    moves.append((color, None))
                else:
                    col = ord(text[0]) - ord("a") + 1
                    row = size - (ord(text[1]) - ord("a"))
                    if not (1 <= col <= size and 1 <= row <= size):
                        raise SgfError("move off the board: %r" % text)
                    moves.append((color, (col, row)))
    return size, moves


class IllegalMove(ValueError):
    pass


class GoBoard:
    """A padded board (width size + 2, vertex = column + row * width) that
    keeps every string's stones and liberties, enough to replay records with
    captures, suicide and simple ko."""

    def __init__(self, size=19):
        self.size = size
        self.width = w = size + 2
        self.color = bytearray([OFF_BOARD] * (w * w))
        for row in range(1, size + 1):
            for col in range(1, size + 1):
                self.color[col + row * w] = EMPTY
        self.sides = (-w, 1, w, -1)
        self.string_of = {}  # stone -> string id
        self.stones = {}  # string id -> list of stones
        self.libs = {}  # string id -> set of liberties
        self.ko_point = 0
        self._next_id = 0

    def vertex(self, col, row):
        return col + row * self.width

    def atari_stones(self):
        """Stones of every string with exactly one liberty."""
        out = []
        for sid, libs in self.libs.items():
            if len(libs) == 1:
                out.extend(self.stones[sid])
        return out

    def play(self, color, v):
        """Play a stone; raises IllegalMove for an occupied point, the ko
        point or a suicide. Returns the number of stones captured."""
        if v is None:
            self.ko_point = 0
            return 0
        if self.color[v] != EMPTY:
            raise IllegalMove("point %d is occupied" % v)
        if v == self.ko_point:
            raise IllegalMove("point %d is the ko point" % v)
        other = 1 - color
        color_arr = self.color
        color_arr[v] = color
        sid = self._next_id
        self._next_id += 1
        self.string_of[v] = sid
        self.stones[sid] = [v]
        libs = set()
        self.libs[sid] = libs
        captured = []
        for d in self.sides:
            n = v + d
            c = color_arr[n]
            if c == EMPTY:
                libs.add(n)
            elif c == other:
                nid = self.string_of[n]
                nlibs = self.libs[nid]
                nlibs.discard(v)
                if not nlibs:
                    captured.extend(self._remove(nid))
            elif c == color:
                nid = self.string_of[n]
                if nid != sid:
                    sid = self._merge(sid, nid)
                    libs = self.libs[sid]
                libs.discard(v)
        if not self.libs[sid]:
            color_arr[v] = EMPTY
            raise IllegalMove("suicide at %d" % v)
        if len(captured) == 1 and len(self.stones[sid]) == 1 and len(self.libs[sid]) == 1:
            self.ko_point = captured[0]
        else:
            self.ko_point = 0
        return len(captured)

    def _merge(self, a, b):
        if len(self.stones[a]) < len(self.stones[b]):
            a, b = b, a
        for s in self.stones[b]:
            self.string_of[s] = a
        self.stones[a].extend(self.stones.pop(b))
        self.libs[a] |= self.libs.pop(b)
        return a

    def _remove(self, sid):
        stones = self.stones.pop(sid)
        del self.libs[sid]
        color_arr = self.color
        for s in stones:
            color_arr[s] = EMPTY
            del self.string_of[s]
        for s in stones:
            for d in self.sides:
                n = s + d
                if color_arr[n] < EMPTY:
                    self.libs[self.string_of[n]].add(s)
        return stones
