/*
 * Recomputes from scratch every structure a Board or Position updates move by move, and reports
 * the first mismatch as a gtest AssertionResult so tests can write
 * EXPECT_TRUE(board_is_consistent(board)). board_is_consistent checks, in order, the border ring
 * and neighbour counts, the stone and empty tallies with the empty list and its slot index, and
 * then each string by flood fill. hashes_are_consistent rebuilds both Zobrist hashes from the key
 * tables. Neither function changes its argument.
 */
#pragma once

// From-scratch recomputation of everything a Board and a Position keep
// incrementally, for comparing after arbitrary move sequences.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <vector>

#include "board/position.h"
#include "board/zobrist.h"

inline ::testing::AssertionResult board_is_consistent(const Board& board) {
    std::ostringstream error;
    // The board is stored with a one-point border ring around it, so a size 19 board is 21 points
    // wide and vertex_count must be 441.
    const int width = board.size + 2;
    if (board.vertex_count != width * width) return ::testing::AssertionFailure() << "vertex_count";
    if (board.string_id[SENTINEL_STRING] != SENTINEL_STRING ||
        board.next_stone[SENTINEL_STRING] != SENTINEL_STRING) {
        return ::testing::AssertionFailure() << "sentinel string damaged";
    }

    // A vertex v sits at column v % width and row v / width; only columns and rows 1..size are
    // playable, and everything else is border.
    auto on_board = [&](int v) {
        const int x = v % width;
        const int y = v / width;
        return x >= 1 && x <= board.size && y >= 1 && y <= board.size;
    };

    int stones[2] = {0, 0};
    std::set<int> empties;
    for (int v = 0; v < board.vertex_count; ++v) {
        const int color = board.point_color[v];
        if (!on_board(v)) {
            if (color != OFF_BOARD)
                return ::testing::AssertionFailure() << "border point " << v << " not OFF_BOARD";
            // A border point carries the wrapped offsets of the stones next to it.
            std::uint16_t expected = 0;
            for (int k = 0; k < 4; ++k) {
                const int n = v + board.side_offsets[k];
                // Border points at the array's edge have neighbours outside the array, and
                // neighbours that are themselves border hold no stones, so both are skipped.
                if (n < 0 || n >= board.vertex_count || !on_board(n)) continue;
                const int nc = board.point_color[n];
                if (nc == BLACK || nc == WHITE) {
                    // Each stone beside a border point adds one to its colour's nibble and takes
                    // one from the empty nibble at bits 8–11, the sum wrapping in 16 bits: a
                    // border point next to a single stone holds 0xFF00 plus that stone's bit.
                    expected = static_cast<std::uint16_t>(expected + (1 << (4 * nc)) - 0x100);
                }
            }
            if (board.neighbor_counts[v] != expected) {
                return ::testing::AssertionFailure() << "neighbor_counts of border point " << v;
            }
            continue;
        }
        if (color == EMPTY) {
            empties.insert(v);
            if (board.string_id[v] != SENTINEL_STRING) {
                return ::testing::AssertionFailure() << "empty point " << v << " has a string id";
            }
        } else if (color == BLACK || color == WHITE) {
            ++stones[color];
        } else {
            return ::testing::AssertionFailure() << "on-board point " << v << " is OFF_BOARD";
        }
        // On-board points encode their four neighbours as nibbles: black plus off-board in bits
        // 0–3, white plus off-board in bits 4–7, empty in bits 8–11. A corner with two border and
        // two empty neighbours gives 2 | 2<<4 | 2<<8 = 0x222.
        int counts[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) ++counts[board.point_color[v + board.side_offsets[k]]];
        const int expected = (counts[BLACK] + counts[OFF_BOARD]) |
                             ((counts[WHITE] + counts[OFF_BOARD]) << 4) | (counts[EMPTY] << 8);
        if (board.neighbor_counts[v] != expected) {
            return ::testing::AssertionFailure()
                   << "neighbor_counts of " << v << " is " << std::hex << board.neighbor_counts[v]
                   << ", expected " << expected;
        }
    }
    if (stones[BLACK] != board.stones_on_board[BLACK] ||
        stones[WHITE] != board.stones_on_board[WHITE]) {
        return ::testing::AssertionFailure() << "stones_on_board";
    }

    // empties holds each empty on-board point once, so its size is the true empty count.
    if (board.empty_count != static_cast<int>(empties.size())) {
        return ::testing::AssertionFailure()
               << "empty_count " << board.empty_count << ", expected " << empties.size();
    }
    // empty_slot must be the inverse of empty_points over the first empty_count entries, and those
    // entries together must be exactly the empty points, with no duplicate or stale vertex.
    std::set<int> listed;
    for (int i = 0; i < board.empty_count; ++i) {
        const int v = board.empty_points[i];
        if (board.empty_slot[v] != i) return ::testing::AssertionFailure() << "empty_slot of " << v;
        listed.insert(v);
    }
    if (listed != empties)
        return ::testing::AssertionFailure() << "empty list does not hold the empty points";

    // Flood-fill every string and compare ids, the circular list, sizes and
    // liberties.
    std::vector<bool> seen(static_cast<std::size_t>(board.vertex_count), false);
    // seen marks stones already taken into a string, so each string is flood-filled once, starting
    // from its first vertex in array order.
    for (int v = 0; v < board.vertex_count; ++v) {
        const int color = board.point_color[v];
        if ((color != BLACK && color != WHITE) || seen[static_cast<std::size_t>(v)]) continue;
        std::set<int> string_stones;
        std::set<int> liberties;
        std::vector<int> stack = {v};
        seen[static_cast<std::size_t>(v)] = true;
        while (!stack.empty()) {
            const int s = stack.back();
            stack.pop_back();
            string_stones.insert(s);
            for (int k = 0; k < 4; ++k) {
                const int n = s + board.side_offsets[k];
                // liberties is a set, so an empty point touching several stones of the string
                // counts once.
                if (board.point_color[n] == EMPTY) liberties.insert(n);
                if (board.point_color[n] == color && !seen[static_cast<std::size_t>(n)]) {
                    seen[static_cast<std::size_t>(n)] = true;
                    stack.push_back(n);
                }
            }
        }
        const int id = board.string_id[v];
        // The id must be one of the string's own stones, because the next_stone walk below starts
        // from it.
        if (!string_stones.count(id))
            return ::testing::AssertionFailure()
                   << "string id " << id << " is not a stone of the string at " << v;
        for (int s : string_stones) {
            if (board.string_id[s] != id)
                return ::testing::AssertionFailure()
                       << "stone " << s << " has a different string id";
        }
        std::set<int> walked;
        int s = id;
        do {
            // A stone outside the string, or one met twice before the walk returns to the id,
            // means the circular list is broken; stopping at a repeat also keeps a corrupt list
            // from looping forever.
            if (!string_stones.count(s) || !walked.insert(s).second) {
                return ::testing::AssertionFailure()
                       << "next_stone list of string " << id << " is broken";
            }
            s = board.next_stone[s];
        } while (s != id);
        // A closed walk that visits only string stones, each once, may still skip some, and
        // comparing the counts catches that.
        if (walked.size() != string_stones.size())
            return ::testing::AssertionFailure() << "next_stone list misses stones of " << id;
        if (board.string_size[id] != string_stones.size())
            return ::testing::AssertionFailure() << "string_size of " << id;
        if (board.string_liberties[id] != liberties.size()) {
            return ::testing::AssertionFailure()
                   << "string_liberties of " << id << " is " << board.string_liberties[id]
                   << ", expected " << liberties.size();
        }
    }
    return ::testing::AssertionSuccess();
}

// Both hashes against their from-scratch values; the full hash carries the
// pass term pass_keys[0] ^ pass_keys[passes].
inline ::testing::AssertionResult hashes_are_consistent(const Position& position) {
    // Every on-board point, empty ones included, contributes the key for its colour; only border
    // points are left out.
    std::uint64_t stones = HASH_START;
    for (int v = 0; v < position.vertex_count; ++v) {
        if (position.point_color[v] != OFF_BOARD) stones ^= square_keys[position.point_color[v]][v];
    }
    // The pass term cancels while passes is 0, so a fresh position carries only the stone,
    // prisoner and side terms.
    std::uint64_t full = stones ^ prisoner_key(BLACK, position.prisoners[BLACK]) ^
                         prisoner_key(WHITE, position.prisoners[WHITE]) ^ pass_keys[0] ^
                         pass_keys[position.passes];
    // The side key is mixed in only while black is to move.
    if (position.side_to_move == BLACK) full ^= BLACK_TO_MOVE_HASH;
    if (position.stones_hash != stones)
        return ::testing::AssertionFailure() << "stones_hash differs from scratch";
    if (position.full_hash != full)
        return ::testing::AssertionFailure() << "full_hash differs from scratch";
    return ::testing::AssertionSuccess();
}
