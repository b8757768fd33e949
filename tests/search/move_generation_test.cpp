#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "search/search.h"
#include "search/search_fixture.h"
#include "util/settings.h"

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

// One slow preparation, counted first or among the last three, costs the
// networks a few moves at most; a cost that stays above the budget keeps
// the networks out but for one full root per run of quick moves whose
// budgets together pay for it.
TEST_F(SearchMoveChoice, RootCostEstimateForgetsOneSlowPreparation) {
    struct Step {
        int measured;  // the cost of a full root, or 0 for a quick move
        int budget;    // the next move's budget
        bool affordable;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"a stalled first move",
         {{421, 200, false}, {0, 200, false}, {0, 200, true}, {20, 200, true}}},
        {"a stall among steady costs",
         {{20, 200, true}, {20, 200, true}, {421, 200, true}, {20, 200, true}}},
        {"steadily too costly",
         {{1000, 100, false}, {0, 100, false}, {1000, 100, false}, {1000, 100, false}}},
        {"too costly, retried once the run's budgets pay for it",
         {{1000, 100, false},
          {0, 100, false},
          {0, 100, false},
          {0, 100, false},
          {0, 100, false},
          {0, 100, false},
          {0, 100, false},
          {0, 100, false},
          {0, 100, false},
          {0, 100, false},
          {0, 100, true}}},
        {"no time at all", {{20, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}}},
    };
    for (const Case& c : cases) {
        RootCost cost;
        EXPECT_TRUE(cost.affordable(1)) << c.name << ": nothing measured yet";
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            const Step& step = c.steps[k];
            if (step.measured > 0) {
                cost.record_full(step.measured);
            } else {
                cost.record_quick();
            }
            EXPECT_EQ(cost.affordable(step.budget), step.affordable) << c.name << ", step " << k;
        }
    }
}

double prior_sum(SearchNode& root) {
    double sum = 0.0;
    for (SearchNode* c = root.child(); c != nullptr; c = c->sibling()) sum += c->prior;
    return sum;
}

// A 19x19 game past the opening book.
Game middle_game() {
    Game game;
    game.new_game(19, 7.5f);
    for (const int move : {game.vertex_at(3, 3), game.vertex_at(15, 15), game.vertex_at(15, 3),
                           game.vertex_at(3, 15), game.vertex_at(2, 9)}) {
        game.make_move(move);
    }
    game.move_number = 40;
    return game;
}

// Five minutes a move, one of which the lag keeps: 29900 cs of budget, and
// a first preparation that took 61000 cs (the process was stopped
// meanwhile); a real one takes far less, even under a sanitizer on a busy
// machine.
TEST_F(SearchMoveChoice, AStalledPreparationLeavesTheNetworksForAFewMovesOnly) {
    ASSERT_TRUE(nets_enabled);
    playout_limit = 100;
    Game game = middle_game();
    game.clock.set_settings({0, 30000, 1, 0});
    game.clock.reset();
    RootCost& cost = root_cost_for(19);
    cost = RootCost();
    cost.record_full(61000);
    std::vector<bool> with_networks;
    for (int k = 0; k < 4; ++k) {
        Search search(game);
        const int move = search.generate_move(game.side_to_move, 0);
        with_networks.push_back(search.use_nets);
        EXPECT_TRUE(search.root.net_expanded) << "move " << k;
        EXPECT_NEAR(prior_sum(search.root), 1.0, 1e-4) << "move " << k;
        search.root.delete_subtree();
        game.make_move(move);
    }
    cost = RootCost();
    EXPECT_EQ(with_networks, std::vector<bool>({false, false, true, true}));
}

// Runs a ponder until its root has been searched a little.
void ponder_briefly(Search& search) {
    search.ponder([&search] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (search.root.visits.load() < 50 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

TEST_F(SearchMoveChoice, ThePonderingRootIsPreparedAsAMovesRoot) {
    thread_count = 2;
    struct Case {
        const char* name;
        Game game;
        bool nets;
    };
    Game small;
    small.new_game(9, 7.5f);
    small.make_move(small.vertex_at(4, 4));
    std::vector<Case> cases = {{"19x19 with networks", middle_game(), true},
                               {"19x19 without networks", middle_game(), false},
                               {"9x9", small, true}};
    for (Case& c : cases) {
        nets_enabled = c.nets;
        Search search(c.game);
        ponder_briefly(search);
        EXPECT_GE(search.root.visits.load(), 50) << c.name;
        // The policy network (or the predictor standing in for it off
        // 19x19) gave the root's priors, as for a move.
        EXPECT_TRUE(search.root.net_expanded) << c.name;
        EXPECT_NEAR(prior_sum(search.root), 1.0, 1e-4) << c.name;
        int visited = 0;
        for (SearchNode* child = search.root.child(); child != nullptr; child = child->sibling()) {
            if (child->visits.load() > 0) ++visited;
        }
        EXPECT_GT(visited, 1) << c.name << ": the replies are explored";
        search.root.delete_subtree();
    }
}

// Black to move; the progress line's variation is one move long, so the
// copy it is played on has white to move.
TEST_F(SearchMoveChoice, TheProgressLineShowsTheSideToMovesWinrate) {
    Game game;
    game.new_game(9, 7.5f);
    Search search(game);
    auto* child = new SearchNode();
    child->move = game.vertex_at(4, 4);
    child->prior = 1.0f;
    child->visits = 10;
    child->black_result_sum = 7.0;
    search.root.first_child.store(child);
    search.root.visits = 10;
    search.root.black_result_sum = 7.0;

    quiet_mode = false;
    testing::internal::CaptureStderr();
    search.print_progress();
    search.print_root_stats(game, search.root);
    const std::string report = testing::internal::GetCapturedStderr();
    quiet_mode = true;
    search.root.delete_subtree();
    const std::string pv = "PV: " + game.vertex_to_gtp(game.vertex_at(4, 4)) + " \n";
    EXPECT_NE(report.find("Nodes: 10, Win: 70.00%, " + pv), std::string::npos) << report;
    EXPECT_NE(report.find("score 70.00% (from 70.00%) " + pv), std::string::npos) << report;
}

}  // namespace
