#include "board/playout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/owner_stats.h"
#include "board/playout_pattern_table.h"
#include "board/random.h"
#include "board/scoring.h"
#include "board_checks.h"
#include "board_fixture.h"
#include "util/settings.h"

namespace {

// One white string owning the whole board with nine single-point eyes:
// neither side has a move, every playout passes to the end and white wins
// by 25 points plus komi.
const std::vector<std::string> WHITE_WALLS = {
    ". O . O .",  //
    "O O O O O",  //
    ". O . O .",  //
    "O O O O O",  //
    ". O . O .",  //
};

class Playout : public testing::Test {
  protected:
    void SetUp() override {
        ensure_playout_patterns();
        OwnerStats::reset_all();
        saved_thread_count_ = thread_count;
    }
    void TearDown() override {
        thread_count = saved_thread_count_;
        OwnerStats::reset_all();
    }

  private:
    int saved_thread_count_ = 1;
};

TEST_F(Playout, PlaysToTheEndScoresAndCounts) {
    Position start;
    start.set_size_and_rehash(9);
    start.komi = 7.5f;
    for (int round = 0; round < 20; ++round) {
        // A fixed seed per round: with the clock's seed, about one playout in
        // six thousand opens with two passes and black never plays.
        thread_rng().seed(static_cast<std::uint32_t>(round + 1));
        Position position = start;
        PlayoutResult result;
        result.clear();
        const OwnerStats& stats = OwnerStats::instance();
        std::vector<int> owned_before(stats.black_owned, stats.black_owned + MAX_VERTICES);
        std::vector<int> won_before(stats.owner_won, stats.owner_won + MAX_VERTICES);
        const int black_wins_before = stats.black_wins;

        run_playout(result, position, false, true);

        ASSERT_TRUE(board_is_consistent(position));
        const int margin =
            std::abs(position.stones_on_board[BLACK] - position.stones_on_board[WHITE] - 7 + 1);
        EXPECT_TRUE(position.passes >= 2 || position.move_number >= 162u || margin >= 27);
        EXPECT_TRUE(result.valid);
        EXPECT_FALSE(result.has_value);
        EXPECT_FLOAT_EQ(result.raw_score, quick_score(position, 7.5f));
        EXPECT_FLOAT_EQ(result.normalized_score, result.raw_score / 81.0f);

        // A point enters the set of the colour that played it first only.
        EXPECT_TRUE((result.first_moves[BLACK] & result.first_moves[WHITE]).none());
        EXPECT_LE(result.first_moves[BLACK].count() + result.first_moves[WHITE].count(),
                  static_cast<std::size_t>(FIRST_MOVE_WINDOW));
        EXPECT_GT(result.first_moves[BLACK].count(), 0u);

        ASSERT_EQ(stats.playouts, round + 1);
        const bool black_won = stats.black_wins > black_wins_before;
        if (result.raw_score != 0.0f) {
            EXPECT_EQ(black_won, result.raw_score > 0.0f);
        }
        for (int v = 0; v < MAX_VERTICES; ++v) {
            const int color =
                v < position.vertex_count ? static_cast<int>(position.point_color[v]) : OFF_BOARD;
            const bool black_area =
                color == BLACK || (color == EMPTY && position.is_eye_point(BLACK, v));
            const auto index = static_cast<std::size_t>(v);
            ASSERT_EQ(stats.black_owned[v] - owned_before[index], black_area ? 1 : 0) << v;
            ASSERT_EQ(stats.owner_won[v] - won_before[index], black_area == black_won ? 1 : 0) << v;
        }
    }
}

TEST_F(Playout, PassCountAndMoveLimitEndIt) {
    Position settled = position_from_rows(WHITE_WALLS, BLACK);
    settled.passes = 2;
    PlayoutResult result;

    Position two = settled;
    result.clear();
    run_playout(result, two, false, false);
    EXPECT_EQ(two.move_number, 0u);
    EXPECT_FLOAT_EQ(result.raw_score, -32.5f);

    Position four = settled;
    result.clear();
    run_playout(result, four, true, false);
    EXPECT_EQ(four.passes, 4);
    EXPECT_EQ(four.move_number, 2u);
    EXPECT_TRUE(result.first_moves[BLACK].none() && result.first_moves[WHITE].none());

    Position late;
    late.set_size_and_rehash(9);
    late.komi = 7.5f;
    late.move_number = 2 * 81;
    result.clear();
    run_playout(result, late, true, false);
    EXPECT_EQ(late.move_number, 162u);
    EXPECT_EQ(late.empty_count, 81);
    EXPECT_FLOAT_EQ(result.raw_score, -7.5f);
}

TEST_F(Playout, EarlyStopOnAStoneMargin) {
    // Margin |0 - 2 - 7 + 1| = 8 = 5 * 5 / 3.
    const Position start = position_from_rows({". . . . .",  //
                                               ". O . . .",  //
                                               ". . . . .",  //
                                               ". . . O .",  //
                                               ". . . . ."},
                                              BLACK);
    PlayoutResult result;
    Position stopped = start;
    result.clear();
    run_playout(result, stopped, false, true);
    EXPECT_EQ(stopped.move_number, 0u);
    EXPECT_FLOAT_EQ(result.raw_score, -2.0f - 7.5f);

    Position played = start;
    result.clear();
    run_playout(result, played, false, false);
    EXPECT_GT(played.move_number, 0u);
}

TEST_F(Playout, EstimateRunsEqualSharesOnAllThreads) {
    thread_count = 6;
    Position position = position_from_rows(WHITE_WALLS, WHITE);
    float mean_score = 0.0f;
    // 64 playouts on 6 threads: 11 each, 66 in all.
    EXPECT_FLOAT_EQ(playout_estimate(position, 64, &mean_score), 1.0f);
    EXPECT_FLOAT_EQ(mean_score, -32.5f);
    const OwnerStats& stats = OwnerStats::instance();
    EXPECT_EQ(stats.playouts, 66);
    EXPECT_EQ(stats.black_wins, 0);
    EXPECT_EQ(stats.owner_won[position.vertex_at(3, 3)], 66);

    position.side_to_move = BLACK;
    EXPECT_FLOAT_EQ(playout_estimate(position, 5, nullptr), 0.0f);
    EXPECT_EQ(stats.playouts, 66 + 6);

    // A drawn score is half a win in the estimate (and a coin flip in the
    // ownership statistics).
    position.komi = -25.0f;
    EXPECT_FLOAT_EQ(playout_estimate(position, 60, &mean_score), 0.5f);
    EXPECT_FLOAT_EQ(mean_score, 0.0f);
}

TEST_F(Playout, EstimateOfAnOpenPositionIsAFraction) {
    thread_count = 4;
    Position position;
    position.set_size_and_rehash(9);
    position.komi = 7.5f;
    const float black = playout_estimate(position, 200, nullptr);
    position.side_to_move = WHITE;
    const float white = playout_estimate(position, 200, nullptr);
    EXPECT_GT(black, 0.05f);
    EXPECT_LT(black, 0.95f);
    EXPECT_GT(white, 0.05f);
    EXPECT_LT(white, 0.95f);
    EXPECT_EQ(OwnerStats::instance().playouts, 400);
}

TEST_F(Playout, BenchGamesContinueTheGameThenStartAfresh) {
    Game game = game_from_rows(WHITE_WALLS, BLACK);
    float lengths = 0.0f;
    float scores = 0.0f;
    // The stone margin |0 - 16 - 7 + 1| is past the limit from the start,
    // yet one move is played.
    bench_playout_thread(new BenchJob{1, &game, &lengths, &scores, 50, 8, 5});
    EXPECT_FLOAT_EQ(lengths, 1.0f);
    EXPECT_FLOAT_EQ(scores, -32.5f);
    // Without that limit both sides pass at once.
    lengths = 0.0f;
    bench_playout_thread(new BenchJob{1, &game, &lengths, &scores, 50, 25, 5});
    EXPECT_FLOAT_EQ(lengths, 2.0f);

    lengths = 0.0f;
    scores = 0.0f;
    bench_playout_thread(new BenchJob{3, &game, &lengths, &scores, 50, 8, 5});
    // Two fresh games of at least two moves each (the empty board's margin
    // is 6, one stone cannot reach 8).
    EXPECT_GE(lengths, 1.0f + 2 * 2.0f);
    EXPECT_LE(lengths, 1.0f + 2 * 50.0f);
    // The bench games count no ownership.
    EXPECT_EQ(OwnerStats::instance().playouts, 0);
    EXPECT_EQ(game.move_number, 0u);
}

}  // namespace
