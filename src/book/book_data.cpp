#include "book/book_data.h"

// Written by bookgen, embedded by data/CMakeLists.txt.
extern const std::uint64_t book_entry_keys[];
extern const std::int32_t book_entry_counts[];
extern const std::size_t book_entry_count;

BookTable book_data;

void init_book_data() {
    book_data.max_load_factor(1.0f);
    book_data.reserve(book_entry_count);
    for (std::size_t i = 0; i < book_entry_count; ++i) {
        book_data.emplace(book_entry_keys[i], book_entry_counts[i]);
    }
}

namespace {

// Defined after book_data in this file, so the map is constructed before it
// is filled; the compiled-in arrays are constant-initialised and ready
// before any dynamic initialisation.
[[maybe_unused]] const bool book_data_ready = (init_book_data(), true);

}  // namespace

std::optional<int> book_lookup(std::uint64_t key) {
    const auto found = book_data.find(key);
    if (found == book_data.end()) return std::nullopt;
    return found->second;
}

std::vector<BookMove> find_book_moves(const Position& position, int color) {
    std::vector<BookMove> found;
    if (position.size != BOOK_BOARD_SIZE) return found;
    std::uint32_t total = 0;
    for (const int move : position.legal_moves(color)) {
        if (move == PASS_MOVE) continue;
        Position next = position;
        next.play(color, move);
        if (const auto count = book_lookup(next.symmetric_min_hash())) {
            total += static_cast<std::uint32_t>(*count);
            found.push_back({move, total});
        }
    }
    return found;
}

int pick_book_move(const std::vector<BookMove>& moves, std::uint64_t r) {
    const std::uint64_t total = moves.back().running_total;
    const std::uint64_t pick = (total * (r >> 32)) >> 32;
    for (const BookMove& entry : moves) {
        if (entry.running_total > pick) return entry.move;
    }
    return moves.back().move;
}
