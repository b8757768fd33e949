#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "board/position.h"

// The keys are Zobrist hashes, already well mixed: each is its own bucket
// hash.
struct BookKeyHash {
    std::size_t operator()(std::uint64_t key) const noexcept {
        return static_cast<std::size_t>(key);
    }
};

using BookTable = std::unordered_map<std::uint64_t, int, BookKeyHash>;

// The one board size the book holds positions of.
constexpr int BOOK_BOARD_SIZE = 19;

// The opening book: Position::symmetric_min_hash of a 19x19 position -> how
// often it stood among the first 30 main-line positions of the games the
// book was made from. Filled from the compiled-in table before main runs and
// read-only afterwards, so any thread may read it without a lock.
extern BookTable book_data;

// Inserts the compiled-in pairs into book_data in their listed order. Runs
// during static initialisation; running it again changes nothing.
void init_book_data();

// The count of the position with this key, or nothing when the book does not
// hold it.
std::optional<int> book_lookup(std::uint64_t key);

// A move whose resulting position the book holds, with the running total of
// the counts of the book moves found up to and including it.
struct BookMove {
    int move;
    std::uint32_t running_total;
};

// The book moves of color in position: each legal move but the pass, in
// legal-move order, played on a copy and looked up; none off BOOK_BOARD_SIZE.
std::vector<BookMove> find_book_moves(const Position& position, int color);

// The book's choice among moves (not empty) for one random draw r: the upper
// 32 bits of r pick each move with probability count / total.
int pick_book_move(const std::vector<BookMove>& moves, std::uint64_t r);
