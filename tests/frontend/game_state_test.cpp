// What the commands leave for the next search: the transposition table and
// the ownership statistics start afresh with every new game, komi or
// handicap, the game's hashes agree with a from-scratch count whichever
// colour genmove is asked for, and clock and komi values stay within bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/owner_stats.h"
#include "board/zobrist.h"
#include "frontend/gtp.h"
#include "search/search_fixture.h"
#include "search/transposition_table.h"
#include "util/settings.h"

namespace {

class GameState : public SearchTest {
  protected:
    void SetUp() override {
        SearchTest::SetUp();
        ponder_enabled = false;
        playout_limit = 100;
    }

    // The replies of the lines.
    static std::string run(Game& game, const std::vector<std::string>& lines) {
        testing::internal::CaptureStdout();
        for (const std::string& line : lines) execute_command(game, line);
        return testing::internal::GetCapturedStdout();
    }
};

bool table_is_empty() {
    const std::vector<TranspositionEntry>& entries = TranspositionTable::instance().entries;
    return std::all_of(entries.begin(), entries.end(), [](const TranspositionEntry& entry) {
        return entry.hash == 0 && entry.visits == 0;
    });
}

TEST_F(GameState, NewGameKomiAndHandicapStartTheSearchStateAfresh) {
    const std::string changes[] = {
        "boardsize 9",
        "clear_board",
        "komi 60",
        "loadsgf " + std::string(VANTU_TEST_DATA_DIR) + "/handicap_variations.sgf",
        "fixed_handicap 2",
        "place_free_handicap 2",
        "set_free_handicap c3",
    };
    for (const std::string& change : changes) {
        Game game;
        // The undo leaves the board empty for the handicap stones and the
        // search's statistics in place.
        run(game, {"boardsize 9", "genmove b", "undo"});
        ASSERT_FALSE(table_is_empty());
        ASSERT_GT(OwnerStats::instance().playouts, 0);

        EXPECT_EQ(run(game, {change}).substr(0, 2), "= ") << change;
        EXPECT_TRUE(table_is_empty()) << change;
        EXPECT_EQ(OwnerStats::instance().playouts, 0) << change;
    }
}

TEST_F(GameState, GenmoveForEitherColourKeepsBothHashesRight) {
    const std::vector<std::vector<std::string>> sequences = {
        {"genmove b"},
        {"genmove w"},
        {"play b c3", "genmove b"},
        {"play b c3", "play w pass", "play b pass", "kgs-genmove_cleanup w"},
    };
    for (const std::vector<std::string>& sequence : sequences) {
        Game game;
        run(game, {"boardsize 9"});
        run(game, sequence);
        const std::string last = sequence.back();
        Position scratch = game;
        // A from-scratch full hash has no pass term; the kept one carries
        // that of the pending passes.
        EXPECT_EQ(game.full_hash,
                  scratch.compute_full_hash() ^ pass_keys[0] ^ pass_keys[game.passes])
            << last;
        EXPECT_EQ(game.stones_hash, scratch.compute_stones_hash()) << last;
        EXPECT_EQ(game.full_hash_history.back(), game.full_hash) << last;
    }
}

TEST_F(GameState, ClockAndKomiValuesStayWithinBounds) {
    Game game;
    const float komi = game.komi;
    EXPECT_EQ(run(game, {"time_settings 30000000 -30000000 2000000000",
                         "time_left white 2000000000 -2000000000", "komi 1e38"}),
              "= \n\n= \n\n? unacceptable komi\n\n");
    const GameClock& clock = game.clock;
    EXPECT_EQ(clock.main_time, MAX_CLOCK_CENTISECONDS);
    EXPECT_EQ(clock.byo_yomi_time, -MAX_CLOCK_CENTISECONDS);
    EXPECT_EQ(clock.byo_yomi_stones, MAX_CLOCK_COUNT);
    EXPECT_EQ(clock.time_left[WHITE], MAX_CLOCK_CENTISECONDS);
    EXPECT_EQ(clock.period_stones_left[WHITE], -MAX_CLOCK_COUNT);
    EXPECT_EQ(game.komi, komi);

    run(game, {"kgs-time_settings byoyomi 1 2000000000 2000000000"});
    EXPECT_EQ(clock.main_time, 100);
    EXPECT_EQ(clock.byo_yomi_time, MAX_CLOCK_CENTISECONDS);
    EXPECT_EQ(clock.byo_yomi_periods, MAX_CLOCK_COUNT);
}

TEST_F(GameState, HandicapStonesFoundBySearchingAreNotChargedToTheClock) {
    Game game;
    run(game, {"boardsize 9", "time_settings 600 0 0", "place_free_handicap 14"});
    ASSERT_EQ(game.handicap, 14);
    EXPECT_EQ(game.clock.time_left[BLACK], 60000);
    EXPECT_EQ(game.clock.time_left[WHITE], 60000);
}

}  // namespace
