/*
 * Answers tactical questions about points and strings. It finds the liberties of a string by
 * walking its circular next_stone ring, tells whether a move leaves its own string in atari or
 * rescues one, and reads ladders. Every Board method here is const, and those that play moves do
 * so on copies. The ladder reader plays its forced moves in place on a board it owns and branches
 * on further copies only when the attacker has two equal choices.
 */
#include <algorithm>

#include "board/board.h"

namespace {

// Deeper than this many nested attacker choices a ladder counts as escaping:
// at most 2^6 lines are read.
constexpr int MAX_LADDER_DEPTH = 5;

// Liberty counts above this are all reported as this.
constexpr int NO_OPPONENT_LIBERTIES = 100;

// Two empty neighbours (neighbor_counts bits 8-10): the shape of a ladder's
// liberty, from which the defender can only gain one liberty more.
constexpr std::uint16_t TWO_EMPTY_NEIGHBORS = 0x200;
// Three empty neighbours in the same bits. When both of a defender's liberties have this shape,
// the ladder is counted as escaping.
constexpr std::uint16_t THREE_EMPTY_NEIGHBORS = 0x300;

// Declared ahead so the Board methods below can call it; it is defined after them, in a second
// anonymous namespace.
bool ladder_fails_on(Board& work, int color, int vertex, int depth);

}  // namespace

// Skips stones whose neighbour counts show no empty point. Returns the first empty side neighbour
// in side_offsets order, or 0 when the string has no liberty.
int Board::first_liberty(int stone) const {
    int current = stone;
    do {
        if (neighbor_counts[current] & EMPTY_NEIGHBORS_MASK) {
            for (int k = 0; k < 4; ++k) {
                const int n = current + side_offsets[k];
                if (point_color[n] == EMPTY) return n;
            }
        }
        current = next_stone[current];
    } while (current != stone);
    return 0;
}

// A liberty already taken as first and met again through another stone is skipped. With fewer than
// two liberties, the missing ones stay 0.
void Board::first_two_liberties(int stone, int& first, int& second) const {
    first = 0;
    second = 0;
    int current = stone;
    do {
        if (neighbor_counts[current] & EMPTY_NEIGHBORS_MASK) {
            for (int k = 0; k < 4; ++k) {
                const int n = current + side_offsets[k];
                if (point_color[n] != EMPTY || n == first) continue;
                if (first == 0) {
                    first = n;
                } else {
                    second = n;
                    return;
                }
            }
        }
        current = next_stone[current];
    } while (current != stone);
}

// Fewest liberties of any adjacent opponent string, or NO_OPPONENT_LIBERTIES when none touches
// vertex.
int Board::min_opponent_libs(int color, int vertex) const {
    const int other = 1 - color;
    int smallest = NO_OPPONENT_LIBERTIES;
    for (int k = 0; k < 4; ++k) {
        const int n = vertex + side_offsets[k];
        if (point_color[n] == other) smallest = std::min(smallest, liberties_at(n));
    }
    return smallest;
}

int Board::max_weak_opponent_size(int color, int vertex) const {
    const int other = 1 - color;
    int largest = 0;
    for (int k = 0; k < 4; ++k) {
        const int n = vertex + side_offsets[k];
        if (point_color[n] == other && liberties_at(n) <= 2) {
            largest = std::max(largest, static_cast<int>(string_size[string_id[n]]));
        }
    }
    return largest;
}

// Plays on a full copy so that captures are applied before counting; a suicide answers 0 without
// copying.
int Board::libs_after_move(int color, int vertex) const {
    if (would_be_suicide(vertex, color)) return 0;
    Board copy = *this;
    bool captured = false;
    copy.place_stone(color, vertex, captured);
    return copy.liberties_at(vertex);
}

bool Board::makes_self_atari(int color, int vertex) const {
    if (empty_neighbor_count(vertex) >= 2) return false;
    const int other = 1 - color;
    for (int k = 0; k < 4; ++k) {
        // An opponent string in atari would be captured, freeing a liberty. An own string with
        // three or more liberties keeps at least two after losing vertex.
        const int n = vertex + side_offsets[k];
        if (point_color[n] == other && liberties_at(n) <= 1) return false;
        if (point_color[n] == color && liberties_at(n) >= 3) return false;
    }
    // Four bits per colour hold the own-neighbour count. With no own neighbour, the lone stone has
    // at most one liberty.
    if (((neighbor_counts[vertex] >> (4 * color)) & 0xf) == 0) return true;

    // The liberties the joined string would have, vertex itself standing in
    // as the first entry so it is never counted; a third entry settles it.
    int liberties[2] = {vertex, 0};
    int count = 1;
    auto add = [&](int point) {
        if (point == liberties[0] || (count == 2 && point == liberties[1])) return false;
        if (count == 2) return true;
        liberties[count++] = point;
        return false;
    };
    for (int k = 0; k < 4; ++k) {
        const int n = vertex + side_offsets[k];
        if (point_color[n] == EMPTY) {
            if (add(n)) return false;
        } else if (point_color[n] == color && liberties_at(n) >= 2) {
            // When vertex is empty, an adjacent own string in atari has vertex as its only liberty
            // and adds nothing, so it is not walked.
            int stone = n;
            do {
                if (neighbor_counts[stone] & EMPTY_NEIGHBORS_MASK) {
                    for (int j = 0; j < 4; ++j) {
                        const int e = stone + side_offsets[j];
                        if (point_color[e] == EMPTY && add(e)) return false;
                    }
                }
                stone = next_stone[stone];
            } while (stone != n);
        }
    }
    // Example: one empty neighbour e, plus an own string whose liberties are vertex and e. Then e
    // is counted once and vertex never, so there is one liberty: self-atari.
    return true;
}

// Returns the size of the first adjacent own string in atari, in side order, whose liberty can be
// taken without the joined string landing in atari. That is not necessarily the largest such
// string; 0 if none qualifies.
int Board::rescue_size(int color, int vertex) const {
    for (int k = 0; k < 4; ++k) {
        const int n = vertex + side_offsets[k];
        if (point_color[n] != color || liberties_at(n) > 1) continue;
        const int liberty = first_liberty(n);
        if (liberty != 0 && !makes_self_atari(color, liberty)) return string_size[string_id[n]];
    }
    return 0;
}

bool Board::is_ladder_capture(int color, int vertex) const {
    const int other = 1 - color;
    int self_atari = -1;  // not yet asked
    for (int k = 0; k < 4; ++k) {
        const int n = vertex + side_offsets[k];
        if (point_color[n] != other || liberties_at(n) != 2) continue;
        // Asked at most once, and only after a two-liberty opponent string is found, since the
        // check walks strings.
        if (self_atari < 0) self_atari = makes_self_atari(color, vertex) ? 1 : 0;
        if (self_atari == 1) continue;

        Board copy = *this;
        bool captured = false;
        copy.place_stone(copy.side_to_move, vertex, captured);
        const int liberty = copy.first_liberty(n);
        if (liberty == 0) continue;
        if ((copy.neighbor_counts[liberty] & EMPTY_NEIGHBORS_MASK) != TWO_EMPTY_NEIGHBORS) continue;
        copy.side_to_move = other;
        // The defender moves next, and its run is read on the copy; true means it is caught.
        if (ladder_fails_on(copy, other, liberty, 0)) return true;
    }
    return false;
}

bool Board::ladder_escape_fails(int color, int vertex, int depth) const {
    Board work = *this;
    return ladder_fails_on(work, color, vertex, depth);
}

namespace {

// The ladder reader proper, trying its moves directly on work, which the
// caller gives up.
bool ladder_fails_on(Board& work, int color, int vertex, int depth) {
    // True when the defender's run at vertex fails. False when it escapes or the reading goes past
    // the depth limit.
    if (depth > MAX_LADDER_DEPTH) return false;
    const int attacker = 1 - color;

    int defender_ids[4];
    int defender_count = 0;
    for (int k = 0; k < 4; ++k) {
        const int n = vertex + work.side_offsets[k];
        // An attacker string in atari next to vertex would be captured by the run, so the defender
        // escapes.
        if (work.point_color[n] == attacker && work.liberties_at(n) <= 1) return false;
        if (work.point_color[n] == color && work.liberties_at(n) <= 1) {
            const int id = work.string_id[n];
            if (std::find(defender_ids, defender_ids + defender_count, id) ==
                defender_ids + defender_count) {
                defender_ids[defender_count++] = id;
            }
        }
    }
    // Two strings in atari cannot both be chased; none means nothing to catch.
    if (defender_count != 1) return false;

    // The walk starts from the string's id, taken as one of its stones.
    const int defender = defender_ids[0];
    int stone = defender;
    do {
        for (int k = 0; k < 4; ++k) {
            const int n = stone + work.side_offsets[k];
            // An attacker string with one liberty touching the defender can be captured instead of
            // running.
            if (work.point_color[n] == attacker && work.liberties_at(n) < 2) return false;
        }
        stone = work.next_stone[stone];
    } while (stone != defender);

    bool captured = false;
    work.place_stone(color, vertex, captured);
    // A point still empty means the move did not stand, so the run fails.
    if (work.point_color[vertex] == EMPTY) return true;

    for (;;) {
        const int liberties = work.liberties_at(vertex);
        if (liberties == 1) return true;
        if (liberties >= 3) return false;
        if (work.min_opponent_libs(color, vertex) == 1) return false;

        int a = 0;
        int b = 0;
        work.first_two_liberties(vertex, a, b);
        if ((work.neighbor_counts[a] & EMPTY_NEIGHBORS_MASK) == THREE_EMPTY_NEIGHBORS &&
            (work.neighbor_counts[b] & EMPTY_NEIGHBORS_MASK) == THREE_EMPTY_NEIGHBORS) {
            return false;
        }

        int libs_a = work.libs_after_move(color, a);
        int libs_b = work.libs_after_move(color, b);
        const bool bad_a = work.would_be_suicide(a, attacker) || work.makes_self_atari(attacker, a);
        const bool bad_b = work.would_be_suicide(b, attacker) || work.makes_self_atari(attacker, b);
        if (bad_a && bad_b) return false;
        // The attacker keeps off a point where it would be in atari itself.
        if (bad_a) libs_b = libs_a + 1;
        if (bad_b) libs_a = libs_b + 1;

        // A tie is read both ways on copies one level deeper: first the attacker at a with the
        // defender at b, then the reverse. Either line catching is enough.
        if (libs_a == libs_b) {
            Board try_a = work;
            try_a.place_stone(attacker, a, captured);
            if (ladder_fails_on(try_a, color, b, depth + 1)) return true;
            Board try_b = work;
            try_b.place_stone(attacker, b, captured);
            return ladder_fails_on(try_b, color, a, depth + 1);
        }

        // Forced: the attacker takes the liberty that would give the
        // defender more, and the defender runs out on the other one.
        work.place_stone(attacker, libs_a > libs_b ? a : b, captured);
        // 0 means no liberty is left. Forced steps like this do not raise depth.
        const int next = work.first_liberty(vertex);
        if (next == 0) return true;
        work.place_stone(color, next, captured);
        if (work.point_color[next] == EMPTY) return true;
        vertex = next;
    }
}

}  // namespace
