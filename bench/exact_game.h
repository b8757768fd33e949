#pragma once

// Exact play of a whole small board (up to 7x7) from a given position to its
// end, as a yardstick for the end-of-game judgement: every string can die,
// nothing is assumed, suicide is illegal, a move may not recreate any earlier
// position of the line (the start counted), two passes in a row end the game
// and the final board is counted by area (stones and the empty regions one
// colour alone touches). A search that reaches its node limit reports itself
// unknown rather than guess.
//
// One move is left out: a player never fills a one-point eye of its own
// strings that are unconditionally alive (Benson), which only throws them
// away; without that rule any eye filled opens the whole board to a game too
// large to read. Each node's value is bounded by the points each side is sure
// of (see contested_points), and a table keeps bounds found without reference
// to the line above them, reused only where none of the positions their search
// generated was played earlier in the line. Moves are tried in the order most
// likely to cut the search short: the one the table last found best, then
// captures, the pass and the rest by how often each cut off a search.

#include <cstdint>
#include <vector>

namespace exact {

constexpr int MAX_SIZE = 7;
// Cell codes, the engine's: BLACK 0, WHITE 1, EMPTY 2 (OFF_BOARD 3 outside).
constexpr int STRIDE = MAX_SIZE + 2;
constexpr int CELLS = STRIDE * STRIDE;

// A position: size and, for x and y in 1..size, the colour of point (x, y)
// at cells[x + y * STRIDE]; y = 1 is the first row (the engine's "A1" row).
struct Stones {
    int size = 0;
    std::vector<int> cells;  // CELLS entries

    explicit Stones(int board_size = MAX_SIZE);
    int at(int x, int y) const { return cells[static_cast<std::size_t>(x + y * STRIDE)]; }
    void set(int x, int y, int color) { cells[static_cast<std::size_t>(x + y * STRIDE)] = color; }
    // Every string has a liberty.
    bool legal() const;
    // Plays color on the empty point (x, y), capturing; false, with nothing
    // changed, for a suicide.
    bool play(int x, int y, int color);
    int empty_points() const;
    // Black's area minus white's, counting the board as it stands.
    int area_score() const;
    // The empty points of regions that touch both colours or neither.
    int unowned_points() const;
};

// The points neither colour is sure to keep: not in a string that is
// unconditionally alive (Benson) nor in a region bordered by such strings of
// one colour whose every point touches them.
int contested_points(const Stones& stones);

enum class Lines {
    // Every best line captures the same start stones.
    same,
    // Two best lines capture different start stones.
    differ,
    // The enumeration of best lines reached its limit.
    unknown,
};

struct Outcome {
    // False when the value search reached its node limit; nothing else is
    // then meaningful.
    bool known = false;
    // Black's area minus white's after best play (no komi).
    int value = 0;
    Lines lines = Lines::unknown;
    // The start stones every best line captures, as points (x, y), when
    // lines is same.
    std::vector<std::pair<int, int>> captured;
    long nodes = 0;
    // Moves met on best lines whose value a bounded search could not
    // settle; they are not followed.
    int undecided = 0;
};

// Best play from start with first_color to move and no pass pending.
// The value is exact. The best lines are enumerated move by move: at each node
// of a best line every move whose exact value, read within 20,000 nodes,
// equals the node's is followed until both have passed (a move that reading
// cannot settle is counted in undecided and not followed); sub-lines already
// enumerated from the same position, side to move, pending pass and surviving
// start stones are shared, unless their reading was cut by a repetition of a
// position played before them (line_limit bounds the enumeration's nodes).
Outcome solve(const Stones& start, int first_color, long node_limit, long line_limit);

}  // namespace exact
