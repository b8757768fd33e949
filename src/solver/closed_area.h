#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "board/board.h"
#include "board/vertex_set.h"

// Captures of more stones than this free an eye space no single play inside
// can kill: the biggest killable shapes (bulky five, rabbity six) have six
// points.
constexpr int NAKADE_MAX_STONES = 6;

// One contested area of a finished game read out as a small closed game:
// moves only on its points, a pass always allowed, two passes in a row end
// it and the area is then counted as area scoring counts a board (stones,
// and empty points that reach stones of one colour only). The strings
// around it are living walls: they are never captured and a string joined
// to one lives. A capture of more than NAKADE_MAX_STONES stones leaves the
// capturer a living eye space: its points become the capturer's wall. So
// does a capture of 4 or more whose space only the capturer's strings touch,
// when reading the space, those strings and their liberties out as an area
// of its own, with all beyond it the other colour's wall, shows that the
// other colour, moving first, can neither kill those strings nor win a point
// of the space (a shape alone cannot tell: a bent four lives or not by the
// corner and the liberties around it) within a few thousand nodes; a space
// that takes longer is played on.
// A ko may not be retaken at once, and repeating a position of the line
// played so far is not allowed.
//
// The search is exhaustive (alpha-beta on the area's score, a transposition
// table, captures tried first) and gives up past a node limit or a deadline.
// A line longer than four moves per point, which only captures and retakes
// make possible, is counted as it stands.
class ClosedArea {
  public:
    using Deadline = std::chrono::steady_clock::time_point;

    // points: the area's vertices; every empty neighbour of one of them must
    // be one of them too, and every stone next to one of them that is not one
    // of them is a wall.
    ClosedArea(const Board& board, const std::vector<int>& points);

    enum class Result { READ, TOO_LARGE, OUT_OF_TIME };

    // The end of a read line: for each of the area's points in order, the
    // colour it belongs to at the end of the best line (BLACK, WHITE, or
    // EMPTY for neither), and the line's first move (an index into the
    // area's points, or PASS_MOVE).
    struct Line {
        std::vector<int> owners;
        int first_move = PASS_MOVE;
    };

    // Plays the area out with first moving first, each side maximising its
    // score in the area; line is filled on READ. Gives up after node_limit
    // nodes (TOO_LARGE) or at the deadline (OUT_OF_TIME).
    Result read(int first, long node_limit, Deadline deadline, Line& line);

    // The nodes the last read visited.
    long nodes() const { return nodes_; }
    int point_count() const { return static_cast<int>(cells_.size()); }

  private:
    // Cell contents: empty, a stone of either colour, or a point that became
    // a colour's wall.
    enum Cell : std::uint8_t { NONE, BLACK_STONE, WHITE_STONE, BLACK_WALL, WHITE_WALL };
    struct Entry {
        std::uint64_t key = 0;
        std::int16_t value = 0;
        std::int8_t bound = 0;
        std::int16_t best = 0;
    };
    // Raised inside the search when it must give up.
    struct GiveUp {
        Result why;
    };

    // A freed space of outer, color's strings around it and their
    // liberties (points index outer's; the first counted are scored): every
    // other point next to them is a wall, color's where it is color's wall,
    // else the other colour's.
    ClosedArea(const ClosedArea& outer, const std::vector<int>& points, int counted, int color);

    static int color_of(std::uint8_t cell);
    // Plays a stone (false when it is a suicide), taking off what it
    // captures and setting ko_ for the opponent.
    bool play(int point, int color);
    // Whether the stone just played at point took a ko: one stone captured
    // by a lone stone left with that point as its only liberty.
    bool takes_a_ko(int point, int color) const;
    // Whether the stones the last move of color took leave it a space
    // closed by its strings alone, where the other colour can neither kill
    // them nor win a point: read out as an area of its own, once per space.
    bool frees_living_space(int color);
    // Whether every neighbour of the empty point is color's and a stone
    // there would join nothing: its neighbours are walls only, or one string
    // that is joined to a wall wherever the point touches one. Filling such
    // an eye only takes a liberty from its own string.
    bool fills_own_eye(int point, int color);
    // Whether the string at point has a liberty or is joined to a wall of
    // its colour. Its stones go into string_: all of them when it does not
    // or with whole, else those walked before the first liberty was seen.
    bool string_lives(int point, bool whole = false);
    // Takes the string at point off when it has no liberty, adding its
    // stones to removed and freed_.
    void remove_if_dead(int point, int& removed);
    // After a capture turned freed_ into color's wall: the strings of the
    // other colour next to it that lost their last liberty go too.
    void remove_strings_next_to_freed(int color);
    std::uint64_t stones_key() const;
    // A key of the points, their cells, the walls beside them and which are
    // counted: the same for one freed space whatever else the area holds.
    std::uint64_t space_key() const;
    int score_for_black();
    // The colour each point belongs to as the area stands, counted by area.
    const std::vector<int>& final_owners();
    // Sets the bounds of a reading and clears the line played.
    void start_reading(long node_limit, Deadline deadline);
    // Whether color, the other colour moving first, owns every counted
    // point at the end of the best line; raises GiveUp past node_limit
    // nodes or the deadline.
    bool holds_every_point(int color, long node_limit, Deadline deadline);
    // The score for color of the best line from here (negamax, alpha-beta);
    // best_move, when given, receives the move that reaches it.
    int search(int color, int passes, int alpha, int beta, int depth, int* best_move);

    // Area indexes of each point's neighbours in the area.
    std::vector<std::vector<int>> neighbors_;
    // Per point: bit 0 set when next to a black wall outside the area, bit 1
    // when next to a white one.
    std::vector<std::uint8_t> walls_next_;
    std::vector<std::uint8_t> cells_;
    std::vector<std::array<std::uint64_t, 5>> keys_;
    // Scratch for string and region walks.
    std::vector<int> string_;
    std::vector<std::uint8_t> seen_;
    std::vector<int> owners_;
    std::vector<int> region_;
    // The points the last move's captures emptied.
    std::vector<int> freed_;
    // The stones the last move took.
    int captured_ = 0;
    // The cells before the move tried at each depth.
    std::vector<std::vector<std::uint8_t>> saves_;
    // The stone positions of the line played so far.
    std::vector<std::uint64_t> line_;
    static std::vector<Entry>& table();
    // Sets this area's keys apart from other areas' in the shared table.
    std::uint64_t salt_ = 0;
    // The point the side to move may not take back at once (a ko), or -1.
    int ko_ = -1;
    long nodes_ = 0;
    long node_limit_ = 0;
    int depth_limit_ = 0;
    Deadline deadline_{};
    // Whether this reads a freed space of an outer area: the spaces its
    // own captures free are played on.
    bool reads_a_freed_space_ = false;
    // The points scored, the first ones: all but in a freed space's reading,
    // which counts the space and the strings around it.
    int counted_ = 0;
    // Whether a freed space read (by its space_key and the capturer) lives.
    std::unordered_map<std::uint64_t, bool> living_spaces_;
};
