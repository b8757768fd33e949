"""The 20-bit 3x3 neighbourhood code of the playout policy and its canonical
form, exactly as the engine computes them.

Layout of the code of an empty point v on a padded board of width W:

  bit 19      the string at v - W has exactly one liberty
  bit 18      the string at v - 1 has exactly one liberty
  bit 17      the string at v + 1 has exactly one liberty
  bit 16      the string at v + W has exactly one liberty
  bits 15-14  point code of v - W - 1
  bits 13-12  point code of v - W
  bits 11-10  point code of v - W + 1
  bits  9-8   point code of v - 1
  bits  7-6   point code of v + 1
  bits  5-4   point code of v + W - 1
  bits  3-2   point code of v + W
  bits  1-0   point code of v + W + 1

Point codes: black 0, white 1, empty 2, off the board 3. Empty and border
neighbours never set an atari bit. The canonical code is the smallest code
over the eight rotations and reflections of the 3x3 square (atari bits move
with their points); for white to move black and white are exchanged in the
eight point codes first (atari bits stay), so canonical codes always read as
black to move.
"""

import numpy as np

# (row offset, column offset) of each neighbour; row -1 is v - W.
POINT_SHIFT = {
    (-1, -1): 14, (-1, 0): 12, (-1, 1): 10,
    (0, -1): 8, (0, 1): 6,
    (1, -1): 4, (1, 0): 2, (1, 1): 0,
}
ATARI_BIT = {(-1, 0): 19, (0, -1): 18, (0, 1): 17, (1, 0): 16}

SYMMETRIES = (
    lambda r, c: (r, c),
    lambda r, c: (r, -c),
    lambda r, c: (-r, c),
    lambda r, c: (-r, -c),
    lambda r, c: (c, r),
    lambda r, c: (c, -r),
    lambda r, c: (-c, r),
    lambda r, c: (-c, -r),
)

CODE_COUNT = 1 << 20


def _image(codes, sym):
    out = np.zeros_like(codes)
    for p, shift in POINT_SHIFT.items():
        out |= ((codes >> shift) & 3) << POINT_SHIFT[sym(*p)]
    for p, bit in ATARI_BIT.items():
        out |= ((codes >> bit) & 1) << ATARI_BIT[sym(*p)]
    return out


def swap_colors(codes):
    """Black and white exchanged in the eight point codes; atari bits kept."""
    codes = np.asarray(codes, dtype=np.int64)
    out = codes & ~np.int64(0xFFFF)
    for shift in POINT_SHIFT.values():
        field = (codes >> shift) & 3
        out |= np.where(field < 2, field ^ 1, field) << shift
    return out


def canonical(codes, swap=False):
    """Canonical codes of raw codes (array or int); swap for white to move."""
    arr = np.atleast_1d(np.asarray(codes, dtype=np.int64))
    if swap:
        arr = swap_colors(arr)
    best = arr.copy()
    for sym in SYMMETRIES[1:]:
        np.minimum(best, _image(arr, sym), out=best)
    return best if np.ndim(codes) else int(best[0])


def canonical_tables():
    """Canonical code of every raw code: (black to move, white to move)."""
    raw = np.arange(CODE_COUNT, dtype=np.int64)
    return (canonical(raw).astype(np.int32), canonical(raw, True).astype(np.int32))


def raw_codes(color_grid, atari_grid):
    """Raw codes of every on-board point of a padded board.

    color_grid and atari_grid are (N + 2) x (N + 2) integer arrays indexed
    [row][column] with row r + 1 at vertex + W; atari_grid is 1 on the stones
    of strings with exactly one liberty. Returns an N x N int32 array."""
    g = color_grid.astype(np.int32)
    a = atari_grid.astype(np.int32)
    n = g.shape[0] - 2
    up, mid, down = slice(0, n), slice(1, n + 1), slice(2, n + 2)
    left, right = slice(0, n), slice(2, n + 2)
    return (
        (a[up, mid] << 19) | (a[mid, left] << 18) | (a[mid, right] << 17) | (a[down, mid] << 16)
        | (g[up, left] << 14) | (g[up, mid] << 12) | (g[up, right] << 10)
        | (g[mid, left] << 8) | (g[mid, right] << 6)
        | (g[down, left] << 4) | (g[down, mid] << 2) | g[down, right]
    )
