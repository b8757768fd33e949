#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Point codes. The opponent of a colour c in {BLACK, WHITE} is 1 - c.
enum Color : int { BLACK = 0, WHITE = 1, EMPTY = 2, OFF_BOARD = 3 };

constexpr int MAX_BOARD_SIZE = 25;
// (MAX_BOARD_SIZE + 2)^2: one record layout serves every board size.
constexpr int MAX_VERTICES = 729;

// Move codes besides the vertices. Vertex 0 is always a border point, so
// NO_MOVE never names a playable point.
constexpr int PASS_MOVE = -1;
constexpr int RESIGN_MOVE = -2;
constexpr int NO_MOVE = 0;

// The string id of empty and border points. Its liberty entry starts far
// above 1 so that "the string next to v is in atari" is never true for an
// empty or border neighbour.
constexpr int SENTINEL_STRING = MAX_VERTICES;
constexpr std::uint16_t SENTINEL_LIBERTIES = 0x4000;

// neighbor_counts packs the four neighbours of a point by colour: bits 0-3
// black, 4-7 white, 8-10 empty. A border neighbour counts as black and white.
constexpr std::uint16_t EMPTY_NEIGHBORS_MASK = 0x700;
constexpr int EMPTY_NEIGHBORS_SHIFT = 8;
// Non-zero exactly when all four neighbours are stones of that colour or
// border: a colour count of 4 is the only value up to 4 with bit 2 set.
constexpr std::uint16_t SURROUNDED_MASK[2] = {0x004, 0x040};

// The padded board with an incremental description of its strings. A flat
// record without pointers into itself, copied wholesale by every simulation
// and playout; only urgent_points owns heap memory.
struct Board {
    std::uint8_t point_color[MAX_VERTICES + 1]{};
    std::uint16_t next_stone[MAX_VERTICES + 1]{};
    std::uint16_t string_id[MAX_VERTICES + 1]{};
    std::uint16_t string_liberties[MAX_VERTICES + 1]{};
    std::uint16_t string_size[MAX_VERTICES + 1]{};
    std::uint16_t neighbor_counts[MAX_VERTICES]{};
    int side_offsets[4]{};
    int ring_offsets[8]{};
    int prisoners[2]{};
    int stones_on_board[2]{};
    std::vector<int> urgent_points;
    std::uint16_t empty_points[MAX_VERTICES]{};
    std::uint16_t empty_slot[MAX_VERTICES]{};
    int empty_count = 0;
    int side_to_move = BLACK;
    int vertex_count = 0;
    int size = 0;

    // Empties the board and lays it out for size (2..MAX_BOARD_SIZE).
    void set_size(int new_size);
    // Empties the board for size and places the stones of colors (a point
    // code per vertex, off-board entries ignored) one by one in vertex
    // order, without hashing: the string and empty-point lists then depend
    // on the points alone, not on the moves that made them. When every
    // string of colors keeps a liberty no stone placed on the way captures
    // or is captured, so the board built holds exactly colors; otherwise it
    // differs from colors, which the caller can check.
    void set_points(int new_size, const std::uint8_t* colors);

    // Plays a stone without hashing: captures, merges, suicide removal, the
    // empty list and prisoners. vertex must be an empty board point, and a
    // point surrounded by the opponent only for a capturing move. Returns the
    // ko point or -1. captured is set when stones were taken and left alone
    // otherwise.
    int place_stone(int color, int vertex, bool& captured);

    bool would_be_suicide(int vertex, int color) const;
    // A stone of color at vertex would be a one-stone suicide: the point is
    // surrounded by the opponent and no neighbouring string is in atari.
    bool is_hopeless_fill(int color, int vertex) const;
    bool is_eye_point(int color, int vertex) const;

    void stone_added_next_to(int vertex, int color);
    void stone_removed_next_to(int vertex, int color);
    void absorb_string(int kept, int absorbed);
    // Joins the string of the own stone next_to to the string of the stone
    // just played at vertex: the larger keeps its id, on a tie the one
    // holding vertex. Nothing happens when they are one string already.
    void merge_with_neighbor(int vertex, int next_to);
    void adjust_neighbors(int vertex, std::uint16_t delta, int step);

    std::vector<int> stones_of_string(int vertex) const;
    std::vector<int> neighbor_strings(int vertex) const;

    std::string vertex_to_gtp(int move) const;
    std::string stones_text() const;

    // The vertex of column x and row y, both 1-based.
    int vertex_at(int x, int y) const { return x + y * (size + 2); }
    int empty_neighbor_count(int vertex) const {
        return (neighbor_counts[vertex] & EMPTY_NEIGHBORS_MASK) >> EMPTY_NEIGHBORS_SHIFT;
    }
    int liberties_at(int vertex) const { return string_liberties[string_id[vertex]]; }

    // Takes the string through start off the board, walking its circular
    // list from start, and appends its points to the empty list. on_stone
    // (vertex, colour) is told about each stone before it goes. Returns the
    // number of stones removed.
    template <typename OnStone>
    int remove_string(int start, OnStone&& on_stone);
    int remove_string(int start) {
        return remove_string(start, [](int, int) {});
    }

    // Takes a point that just received a stone out of the empty list: the
    // last entry moves into its slot.
    void take_from_empty_list(int vertex) {
        const int last = empty_points[--empty_count];
        const int slot = empty_slot[vertex];
        empty_points[slot] = static_cast<std::uint16_t>(last);
        empty_slot[last] = static_cast<std::uint16_t>(slot);
    }

    // ---- Tactical readers (tactics.cpp) -------------------------------------
    // None of them changes the board; the ones that have to try moves do so
    // on a private copy.

    // The smallest liberty count among the strings of the other colour next
    // to vertex; 100 when there is none (and at most 100).
    int min_opponent_libs(int color, int vertex) const;
    // The largest stone count among the strings of the other colour next to
    // vertex that have at most 2 liberties; 0 when there is none.
    int max_weak_opponent_size(int color, int vertex) const;
    // The liberties of the string holding vertex after color plays there;
    // 0 for a suicide.
    int libs_after_move(int color, int vertex) const;
    // A stone of color on the empty vertex would be left in atari without
    // capturing anything.
    bool makes_self_atari(int color, int vertex) const;
    // The stone count of a string of color next to the empty vertex that is
    // in atari and can extend on its liberty without self-atari; else 0.
    int rescue_size(int color, int vertex) const;
    // color (the side to move) playing at the empty vertex ataris a
    // neighbouring string of the other colour that cannot escape the ladder.
    bool is_ladder_capture(int color, int vertex) const;
    // The string of color (the side to move) in atari touching the empty
    // vertex is still captured after extending there. Called with depth 0.
    bool ladder_escape_fails(int color, int vertex, int depth) const;
    // The first empty point met walking the string through stone along its
    // circular list from stone, each stone's neighbours in side order; 0 when
    // the string has no liberty.
    int first_liberty(int stone) const;
    // The first two distinct liberties of that walk; 0 for a missing one.
    void first_two_liberties(int stone, int& first, int& second) const;

    // ---- Playout-policy neighbourhood queries (playout_policy.cpp) ----------

    // The 20-bit 3x3 code of the empty point vertex: the eight neighbours'
    // point codes and which of the four side neighbours' strings are in
    // atari (exactly one liberty).
    int pattern_code(int vertex) const;
    // The smallest code over the eight symmetric images of vertex's
    // neighbourhood, with the four atari bits given (pattern code >> 16) and
    // black and white exchanged first when swap is set.
    int canonical_code(int vertex, int atari_bits, bool swap) const;
    // Appends the vital point of the small eye space of color grown from the
    // empty point start, if it has one, to candidates.
    void vital_point(int color, int start, std::vector<int>& candidates) const;
};

// Calls visit(v) for every on-board point, column by column, each column
// from row 1 up.
template <typename Visit>
void for_each_point(const Board& board, Visit&& visit) {
    for (int x = 1; x <= board.size; ++x) {
        for (int y = 1; y <= board.size; ++y) visit(board.vertex_at(x, y));
    }
}

// Adds delta to the neighbour-count words of the four neighbours of vertex
// and step to the liberties of each distinct neighbouring string once.
inline void Board::adjust_neighbors(int vertex, std::uint16_t delta, int step) {
    const int a = string_id[vertex + side_offsets[0]];
    const int b = string_id[vertex + side_offsets[1]];
    const int c = string_id[vertex + side_offsets[2]];
    const int d = string_id[vertex + side_offsets[3]];
    for (int k = 0; k < 4; ++k) {
        neighbor_counts[vertex + side_offsets[k]] += delta;
    }
    string_liberties[a] += step;
    if (b != a) string_liberties[b] += step;
    if (c != a && c != b) string_liberties[c] += step;
    if (d != a && d != b && d != c) string_liberties[d] += step;
}

inline void Board::stone_added_next_to(int vertex, int color) {
    // Modulo 2^16 this adds one to the colour's field and takes one from the
    // empty field; border points pick up the same wrapped offsets and lose
    // them again when the stone goes.
    adjust_neighbors(vertex, static_cast<std::uint16_t>((1 << (4 * color)) - 0x100), -1);
}

inline void Board::stone_removed_next_to(int vertex, int color) {
    adjust_neighbors(vertex, static_cast<std::uint16_t>(0x100 - (1 << (4 * color))), 1);
}

inline void Board::merge_with_neighbor(int vertex, int next_to) {
    const int mine = string_id[vertex];
    const int theirs = string_id[next_to];
    if (theirs == mine) return;
    if (string_size[theirs] > string_size[mine]) {
        absorb_string(theirs, mine);
    } else {
        absorb_string(mine, theirs);
    }
}

template <typename OnStone>
int Board::remove_string(int start, OnStone&& on_stone) {
    int removed = 0;
    int stone = start;
    do {
        const int color = point_color[stone];
        on_stone(stone, color);
        point_color[stone] = EMPTY;
        string_id[stone] = SENTINEL_STRING;
        --stones_on_board[color];
        stone_removed_next_to(stone, color);
        empty_slot[stone] = static_cast<std::uint16_t>(empty_count);
        empty_points[empty_count++] = static_cast<std::uint16_t>(stone);
        ++removed;
        stone = next_stone[stone];
    } while (stone != start);
    return removed;
}

inline bool Board::would_be_suicide(int vertex, int color) const {
    if (neighbor_counts[vertex] & EMPTY_NEIGHBORS_MASK) return false;
    for (int k = 0; k < 4; ++k) {
        const int n = vertex + side_offsets[k];
        const int liberties = string_liberties[string_id[n]];
        if (point_color[n] == color) {
            if (liberties >= 2) return false;
        } else if (liberties < 2) {
            return false;  // an opponent string in atari: the move captures
        }
    }
    // Every own neighbour is now a string whose last liberty is vertex and
    // every opponent neighbour keeps at least one liberty after the stone, so
    // the stone is left without liberties and captures nothing.
    return true;
}

inline bool Board::is_hopeless_fill(int color, int vertex) const {
    if (!(neighbor_counts[vertex] & SURROUNDED_MASK[1 - color])) return false;
    const int width = size + 2;
    return liberties_at(vertex - 1) > 1 && liberties_at(vertex + 1) > 1 &&
           liberties_at(vertex + width) > 1 && liberties_at(vertex - width) > 1;
}

inline bool Board::is_eye_point(int color, int vertex) const {
    if (!(neighbor_counts[vertex] & SURROUNDED_MASK[color])) return false;
    const int width = size + 2;
    int counts[4] = {0, 0, 0, 0};
    ++counts[point_color[vertex - width - 1]];
    ++counts[point_color[vertex - width + 1]];
    ++counts[point_color[vertex + width - 1]];
    ++counts[point_color[vertex + width + 1]];
    const int opponent_diagonals = counts[1 - color];
    if (counts[OFF_BOARD] > 0) return opponent_diagonals == 0;
    return opponent_diagonals <= 1;
}
