#include "book/book_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "board/board_fixture.h"

namespace {

std::vector<std::string> empty_rows(int size) {
    std::string row;
    for (int i = 0; i < size; ++i) row += ". ";
    return std::vector<std::string>(static_cast<std::size_t>(size), row);
}

// The empty 19x19 board after the moves, black first.
Position after(const std::vector<const char*>& moves) {
    Position position = position_from_rows(empty_rows(19), BLACK);
    for (const char* move : moves) position.play(position.side_to_move, vertex_of(19, move));
    return position;
}

TEST(BookData, HoldsTheCommonOpeningsBeforeMainRuns) {
    // Every rotation and reflection of a position shares its key.
    const struct {
        std::vector<const char*> moves;
        std::uint64_t key;
    } rows[] = {
        {{}, 0x81B9D530E15C65E5ULL},      {{"D4"}, 0x2BE0FDF20BCDD2CAULL},
        {{"Q16"}, 0x2BE0FDF20BCDD2CAULL}, {{"C4"}, 0x12C450A3B4F0E046ULL},
        {{"R16"}, 0x12C450A3B4F0E046ULL}, {{"D17"}, 0x12C450A3B4F0E046ULL},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(after(row.moves).symmetric_min_hash(), row.key);
        EXPECT_TRUE(book_lookup(row.key).has_value()) << std::hex << row.key;
    }

    // The empty board starts every game of the collection: the largest count.
    const int empty_board = book_lookup(0x81B9D530E15C65E5ULL).value();
    for (const auto& [key, count] : book_data) EXPECT_LE(count, empty_board);
    EXPECT_GT(book_lookup(0x2BE0FDF20BCDD2CAULL).value(),
              book_lookup(0x12C450A3B4F0E046ULL).value());

    // Another move order reaches the same entry; the same stones with the
    // other side to move are another position.
    EXPECT_EQ(after({"D4", "Q16", "Q4"}).symmetric_min_hash(),
              after({"Q4", "Q16", "D4"}).symmetric_min_hash());
    Position black_to_move = after({"D4"});
    black_to_move.side_to_move = BLACK;
    EXPECT_NE(black_to_move.symmetric_min_hash(), 0x2BE0FDF20BCDD2CAULL);
    EXPECT_FALSE(book_lookup(0).has_value());

    // Filling the table again leaves it as it was.
    const std::size_t size = book_data.size();
    init_book_data();
    EXPECT_EQ(book_data.size(), size);
    EXPECT_GE(size, 1000u);
}

TEST(BookData, ChoosesAmongTheEmptyBoardsBookMovesByCount) {
    const Position empty = after({});
    const std::vector<BookMove> moves = find_book_moves(empty, BLACK);
    ASSERT_FALSE(moves.empty());

    // Each move's share is its position's count; symmetric points share one.
    std::map<std::uint64_t, std::vector<std::uint32_t>> shares;
    std::uint32_t previous = 0;
    for (const BookMove& entry : moves) {
        Position next = empty;
        next.play(BLACK, entry.move);
        const std::uint64_t key = next.symmetric_min_hash();
        ASSERT_TRUE(book_lookup(key).has_value());
        EXPECT_EQ(entry.running_total - previous, static_cast<std::uint32_t>(*book_lookup(key)));
        shares[key].push_back(entry.running_total - previous);
        previous = entry.running_total;
    }
    EXPECT_EQ(shares[0x2BE0FDF20BCDD2CAULL].size(), 4u);
    EXPECT_EQ(shares[0x12C450A3B4F0E046ULL].size(), 8u);
    for (const auto& [key, counts] : shares) {
        EXPECT_TRUE(std::all_of(counts.begin(), counts.end(),
                                [&](std::uint32_t c) { return c == counts.front(); }));
    }

    // The draw's upper half scales into 0..total-1.
    const std::uint64_t total = moves.back().running_total;
    EXPECT_EQ(pick_book_move(moves, 0), moves.front().move);
    EXPECT_EQ(pick_book_move(moves, ~std::uint64_t{0}), moves.back().move);
    EXPECT_EQ(pick_book_move(moves, 0xFFFFFFFFULL), moves.front().move);  // lower half ignored
    const std::uint64_t second_start = moves[0].running_total;
    const std::uint64_t r = ((second_start << 32) + total - 1) / total;  // smallest pick >= start
    EXPECT_EQ(pick_book_move(moves, r << 32), moves[1].move);
    EXPECT_EQ(pick_book_move(moves, (r - 1) << 32), moves[0].move);
}

TEST(BookData, OtherBoardSizesAndUnknownPositionsHaveNoBookMove) {
    EXPECT_TRUE(find_book_moves(position_from_rows(empty_rows(9), BLACK), BLACK).empty());
    // White to move on the empty board: no game of the collection starts so.
    EXPECT_TRUE(find_book_moves(position_from_rows(empty_rows(19), WHITE), WHITE).empty());
}

}  // namespace
