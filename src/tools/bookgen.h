#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "book/book_data.h"

// Positions seen fewer times than this stay out of the book.
constexpr int BOOK_MIN_COUNT = 10;
// Main-line nodes 0..29 of a game count: its start and the positions after
// moves 1 to 29.
constexpr int BOOK_POSITIONS_PER_GAME = 30;
// The book's source, written in the working directory.
constexpr const char* BOOK_SOURCE_FILE = "BookData.h";

using BookCounts = std::unordered_map<std::uint64_t, int, BookKeyHash>;

// Adds the opening positions of one game text to counts. A text that fails
// to load part way counts as far as it was read; one refused (too large, or
// a root that cannot be set up) throws its SgfError and adds nothing.
void count_book_positions(const std::string& game_text, BookCounts& counts);

// The book's source text for the entries of at least BOOK_MIN_COUNT, in
// ascending key order, each line flushed as it is written.
void write_book_source(std::ostream& out, const std::map<std::uint64_t, int>& kept);
