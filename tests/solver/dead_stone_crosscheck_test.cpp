// The end-of-game judgement against exact play of small end positions, and
// the exact play itself on positions known by hand.
#include "dead_stone_crosscheck.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "board/board_fixture.h"
#include "board/playout_pattern_table.h"

namespace {

constexpr long NODE_LIMIT = 50000;
constexpr long LINE_LIMIT = 20000;

// Rows of "X" (black), "O" (white) and "." (empty), top row first.
exact::Stones stones_of(const std::vector<std::string>& rows) {
    const int size = static_cast<int>(rows.size());
    exact::Stones stones(size);
    for (int r = 0; r < size; ++r) {
        for (int x = 1; x <= size; ++x) {
            const char ch = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(x - 1)];
            stones.set(x, size - r, ch == 'X' ? BLACK : ch == 'O' ? WHITE : EMPTY);
        }
    }
    return stones;
}

struct ExactCase {
    const char* name;
    std::vector<std::string> rows;
    int value_black_first;
    int value_white_first;
    // The start stones every best line captures, black first; the lines of
    // an open board are too many to enumerate.
    std::vector<std::pair<int, int>> captured;
    bool lines_read = true;
};

TEST(ExactGame, PositionsKnownByHand) {
    const std::vector<ExactCase> cases = {
        // The first player takes one point and keeps it by superko.
        {"empty 2x2", {"..", ".."}, 1, -1, {}, false},
        // Every white move is a suicide; black takes A4 at leisure.
        {"lone stone in a wall", {"OX.X", ".XXX", "XX.X", "X.X."}, 16, 16, {{1, 4}}},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.name);
        const exact::Stones stones = stones_of(c.rows);
        ASSERT_TRUE(stones.legal());
        const exact::Outcome black = exact::solve(stones, BLACK, NODE_LIMIT, LINE_LIMIT);
        const exact::Outcome white = exact::solve(stones, WHITE, NODE_LIMIT, LINE_LIMIT);
        ASSERT_TRUE(black.known && white.known);
        EXPECT_EQ(black.value, c.value_black_first);
        EXPECT_EQ(white.value, c.value_white_first);
        if (c.lines_read) {
            EXPECT_EQ(black.lines, exact::Lines::same);
            EXPECT_EQ(black.captured, c.captured);
        }
    }
}

// A fixed-seed sample of every kind: wherever exact play settles the dead
// stones, the judgement names exactly them, and where nothing else is left
// to take, its score is the value.
TEST(DeadStoneCrosscheck, JudgementAgreesWithExactPlay) {
    ensure_playout_patterns();
    int settled = 0;
    for (crosscheck::Kind kind : crosscheck::KINDS) {
        std::mt19937_64 random(20261215 + static_cast<unsigned>(kind));
        for (int i = 0; i < 16; ++i) {
            const exact::Stones stones = crosscheck::generate(kind, 4 + i % 4, random);
            const crosscheck::Check check = crosscheck::check(stones, NODE_LIMIT, LINE_LIMIT);
            settled += check.settled;
            EXPECT_FALSE(check.disagrees())
                << crosscheck::kind_name(kind) << " "
                << crosscheck::sgf_of(stones, crosscheck::KOMI) << " " << check.describe();
        }
    }
    EXPECT_GE(settled, 26);
}

}  // namespace
