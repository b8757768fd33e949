#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "search/search.h"
#include "search/search_fixture.h"

namespace {

class SearchMoveChoice : public SearchTest {};

struct BudgetCase {
    std::string name;
    ClockSettings settings;
    int time_left;
    int stones_left;
    int periods_left;
    bool in_overtime;
    int budget;
};

TEST_F(SearchMoveChoice, TimeBudgetFollowsTheClock) {
    const std::vector<BudgetCase> cases = {
        {"absolute 30 minutes", {180000, 0, 0, 0}, 180000, 0, 0, false, 2498},
        {"Canadian before overtime", {60000, 30000, 25, 0}, 60000, 25, 0, false, 1948},
        {"Canadian in overtime", {60000, 30000, 25, 0}, 20000, 10, 0, true, 1990},
        {"Japanese before overtime", {60000, 3000, 0, 5}, 60000, 0, 5, false, 3898},
        {"Japanese in overtime", {60000, 3000, 0, 5}, 3000, 0, 5, true, 2900},
        {"no time limit thinks as the default clock", {0, 100, 0, 0}, 100, 0, 0, true, 2498},
        {"huge values do not wrap",
         {MAX_CLOCK_CENTISECONDS, MAX_CLOCK_CENTISECONDS, 0, MAX_CLOCK_COUNT},
         MAX_CLOCK_CENTISECONDS,
         0,
         MAX_CLOCK_COUNT,
         false,
         INT_MAX},
        {"negative comes out as 0", {180000, 0, 0, 0}, 50, 0, 0, false, 0},
    };
    for (const BudgetCase& c : cases) {
        GameClock clock;
        clock.set_settings(c.settings);
        clock.expected_moves = expected_moves_for(19);
        clock.time_left[WHITE] = c.time_left;
        clock.period_stones_left[WHITE] = c.stones_left;
        clock.periods_remaining[WHITE] = c.periods_left;
        clock.in_byo_yomi[WHITE] = c.in_overtime;
        EXPECT_EQ(move_time_budget(clock, WHITE, 100), c.budget) << c.name;
    }
    EXPECT_EQ(expected_moves_for(19), 72);
    EXPECT_EQ(expected_moves_for(2), 1);
}

TEST_F(SearchMoveChoice, ClockChargeCountsOvertimeStonesAndPeriods) {
    GameClock canadian;
    canadian.set_settings({1000, 30000, 2, 0});
    canadian.reset();
    charge_clock(canadian, BLACK, 1500);
    EXPECT_TRUE(canadian.in_byo_yomi[BLACK]) << "main time ran out";
    EXPECT_EQ(canadian.time_left[BLACK], 30000);
    charge_clock(canadian, BLACK, 1000);
    EXPECT_EQ(canadian.time_left[BLACK], 29000);
    EXPECT_EQ(canadian.period_stones_left[BLACK], 1);
    charge_clock(canadian, BLACK, 1000);
    EXPECT_EQ(canadian.time_left[BLACK], 30000) << "a new period";
    EXPECT_EQ(canadian.period_stones_left[BLACK], 2);

    GameClock japanese;
    japanese.set_settings({0, 3000, 0, 5});
    japanese.reset();
    charge_clock(japanese, WHITE, 2000);
    EXPECT_EQ(japanese.time_left[WHITE], 3000);
    EXPECT_EQ(japanese.periods_remaining[WHITE], 5);
    charge_clock(japanese, WHITE, 3500);
    EXPECT_EQ(japanese.periods_remaining[WHITE], 4);
    EXPECT_EQ(japanese.time_left[WHITE], 3000);

    // Without a time limit nothing refills the time left: it falls to the
    // bound and stays there.
    GameClock unlimited;
    unlimited.set_settings({0, 100, 0, 0});
    unlimited.reset();
    for (int i = 0; i < 3; ++i) charge_clock(unlimited, BLACK, INT_MAX);
    EXPECT_EQ(unlimited.time_left[BLACK], -MAX_CLOCK_CENTISECONDS);
}

// Black owns the whole board; the empty corner is black's to fill.
const std::vector<std::string> BLACK_BOARD = {
    ". X . X .", "X X X X X", "X X X X X", "X X X . .", "X X X . .",
};

// Black's two eyes and nothing else: black's only move is a pass.
const std::vector<std::string> ONLY_EYES = {
    ". X . X .", "X X X X X", "X X X X X", "X X X X X", "X X X X X",
};

int search_move(Game& game, int color, int flags) {
    Search search(game);
    const int move = search.generate_move(color, flags);
    search.root.delete_subtree();
    return move;
}

TEST_F(SearchMoveChoice, PassRulesOnSettledBoards) {
    playout_limit = 300;

    Game eyes = game_from_rows(ONLY_EYES, BLACK);
    EXPECT_EQ(search_move(eyes, BLACK, AVOID_PASS), PASS_MOVE);

    Game won = game_from_rows(BLACK_BOARD, WHITE);
    won.make_move(PASS_MOVE);
    EXPECT_EQ(search_move(won, BLACK, 0), PASS_MOVE) << "the opponent passed and black wins";
    EXPECT_EQ(won.side_to_move, BLACK);

    Game lost = game_from_rows(BLACK_BOARD, BLACK);
    lost.make_move(PASS_MOVE);
    const int move = search_move(lost, WHITE, 0);
    EXPECT_GT(move, 0) << "passing loses for white: it plays on";
}

TEST_F(SearchMoveChoice, ResignsOnlyLateWithEnoughVisits) {
    playout_limit = 600;
    // 25 / 3 = 8: move 8 is too early to resign, move 9 is not.
    struct Case {
        int move_number;
        int flags;
        bool resigns;
    };
    for (const Case c : {Case{9, 0, true}, Case{8, 0, false}, Case{9, NEVER_RESIGN, false}}) {
        Game game = game_from_rows(BLACK_BOARD, WHITE);
        game.move_number = static_cast<std::uint64_t>(c.move_number);
        const int move = search_move(game, WHITE, c.flags);
        if (c.resigns) {
            EXPECT_EQ(move, RESIGN_MOVE) << "move " << c.move_number;
        } else {
            EXPECT_GT(move, 0) << "move " << c.move_number << " flags " << c.flags;
        }
    }
}

TEST_F(SearchMoveChoice, APlayoutLimitedSearchChargesTheClockOnce) {
    playout_limit = 200;
    Game game;
    game.new_game(9, 7.5f);
    const int before = game.clock.time_left[BLACK];
    const int move = search_move(game, BLACK, 0);
    EXPECT_GT(move, 0);
    EXPECT_LE(game.clock.time_left[BLACK], before);
    EXPECT_GT(game.clock.time_left[BLACK], before - 1000);
    EXPECT_EQ(game.clock.time_left[WHITE], before);
    EXPECT_EQ(game.clock.expected_moves, 16);
}

}  // namespace
