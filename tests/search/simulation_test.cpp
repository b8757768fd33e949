/*
 * Exercises the simulation machinery of Search: the RAVE child limit, the reward formulas, how one
 * playout result is backed up into a node's own statistics and its children's AMAF statistics, and
 * Search::simulate on small boards. The simulate tests cover repetition handling, the seeding of a
 * fresh root from the transposition table, and the visit count at which a leaf expands. The
 * expectations imply that each new node starts with 20 AMAF visits summing to 10.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/search.h"
#include "search/search_fixture.h"
#include "search/transposition_table.h"

namespace {

class SearchSimulation : public SearchTest {};

TEST_F(SearchSimulation, ChildLimitGrowsWithTheLogarithmOfVisits) {
    // Each pair sits on either side of a step: 28 gives 2 and 29 gives 3, 39 gives 3 and 40 gives
    // 4, and so on. The pairs agree with floor(3·ln v − 7), with a least value of 2. For 29
    // visits, 3·3.367 − 7 = 3.10 gives 3; for 28 the result is 2.997, which gives 2.
    const std::vector<std::pair<int, int>> table = {
        {0, 2},   {28, 2},  {29, 3},   {39, 3},   {40, 4},    {55, 5},
        {148, 7}, {149, 8}, {785, 12}, {786, 13}, {8103, 19}, {8104, 20},
    };
    for (const auto& [visits, limit] : table) {
        EXPECT_EQ(rave_child_limit(visits), limit) << visits << " visits";
    }
}

TEST_F(SearchSimulation, RewardsGiveBothSidesTheirMarginBonus) {
    // A win earns 1 and a loss 0, each plus 0.05 times the normalized score, so 0.5 gives 1.025
    // and −0.5 gives −0.025. AMAF credit is taken from the credited side's view and gives a loser
    // a flat 0, with no negative margin.
    EXPECT_DOUBLE_EQ(black_reward(0.0f), 0.5);
    EXPECT_DOUBLE_EQ(black_reward(0.5f), 1.025);
    EXPECT_DOUBLE_EQ(black_reward(-0.5f), -0.025);
    EXPECT_DOUBLE_EQ(amaf_reward(BLACK, 0.0f), 0.5);
    EXPECT_DOUBLE_EQ(amaf_reward(WHITE, 0.0f), 0.5);
    EXPECT_DOUBLE_EQ(amaf_reward(WHITE, -0.5f), 1.025);
    EXPECT_DOUBLE_EQ(amaf_reward(WHITE, 0.5f), 0.0);
    EXPECT_DOUBLE_EQ(amaf_reward(BLACK, -0.5f), 0.0);
}

TEST_F(SearchSimulation, BackUpOfADrawCreditsHalfEverywhere) {
    TestTree tree;
    SearchNode* played = tree.add(100, 0.5f);
    SearchNode* not_played = tree.add(101, 0.5f);
    SearchNode* pass = tree.add(PASS_MOVE, 0.5f);
    PlayoutResult draw;
    draw.normalized_score = 0.0f;
    // Black's first move 100 is credited at a node where black moves; white's 101 and the unplayed
    // pass are not.
    draw.first_moves[BLACK].set(100);
    draw.first_moves[WHITE].set(101);
    draw.has_value = true;
    draw.value = 0.7f;

    tree.root.credit_amaf(BLACK, draw);
    // The false argument keeps the result's value out of the node's value statistics.
    tree.root.add_result(BLACK, draw, false);

    // A draw adds one AMAF visit and 0.5, taking 20 and 10 to 21 and 10.5.
    EXPECT_EQ(played->amaf_visits, 21);
    EXPECT_DOUBLE_EQ(played->amaf_sum, 10.5);
    EXPECT_EQ(not_played->amaf_visits, 20);
    EXPECT_EQ(pass->amaf_visits, 20);
    EXPECT_EQ(tree.root.visits, 1);
    EXPECT_DOUBLE_EQ(tree.root.black_result_sum, 0.5);
    EXPECT_EQ(tree.root.amaf_visits, 21);
    EXPECT_DOUBLE_EQ(tree.root.amaf_sum, 10.5);
    EXPECT_EQ(tree.root.value_count, 0) << "its own handed-up value is not added";

    // With true the value is counted once, giving value_count 1 and a sum of 0.7.
    tree.root.add_result(BLACK, draw, true);
    EXPECT_EQ(tree.root.value_count, 1);
    EXPECT_FLOAT_EQ(static_cast<float>(tree.root.black_value_sum.load()), 0.7f);
}

TEST_F(SearchSimulation, BackUpOfAWinCreditsOnlyTheWinnersMoves) {
    TestTree tree;
    SearchNode* white_first = tree.add(100, 0.5f);
    PlayoutResult black_win;
    black_win.normalized_score = 0.2f;
    black_win.first_moves[WHITE].set(100);
    // White to move at this node: black moved into it and won.
    tree.root.credit_amaf(WHITE, black_win);
    tree.root.add_result(WHITE, black_win, true);
    // White's move gets a visit but no reward, since white lost: 21 visits still summing to 10.
    EXPECT_EQ(white_first->amaf_visits, 21);
    EXPECT_DOUBLE_EQ(white_first->amaf_sum, 10.0);
    // Black's reward is 1 + 0.05·0.2 = 1.01, and the root's AMAF takes the same amount, 10 + 1.01.
    EXPECT_NEAR(tree.root.black_result_sum, 1.01, 1e-7);
    EXPECT_NEAR(tree.root.amaf_sum, 11.01, 1e-7);
}

// A settled 4x4 position, 8 points each: with komi 0 every playout from it
// after two passes is a draw.
Game drawn_game() {
    // Rows run from top to bottom, with X for black and O for white.
    Game game = game_from_rows({"X X O O", ". X O .", "X X O O", ". X O ."}, BLACK);
    game.komi = 0.0f;
    game.make_move(PASS_MOVE);
    game.make_move(PASS_MOVE);
    return game;
}

TEST_F(SearchSimulation, LeafSimulationOfADrawnPositionAddsHalfAReward) {
    Game game = drawn_game();
    Search search(game);
    PlayoutResult result;
    TrackedPosition copy = game;
    // One simulation counts one root visit and backs up the draw's half reward to both the result
    // sum and the root's AMAF sum, which becomes 10 + 0.5.
    search.simulate(result, copy, search.root);
    EXPECT_EQ(result.normalized_score, 0.0f);
    EXPECT_EQ(search.root.visits, 1);
    EXPECT_DOUBLE_EQ(search.root.black_result_sum, 0.5);
    EXPECT_DOUBLE_EQ(search.root.amaf_sum, 10.5);
    search.root.delete_subtree();
}

TEST_F(SearchSimulation, ARepeatingMoveIsMarkedInvalidAndEndsInAPlayout) {
    Game game;
    game.new_game(5, 7.5f);
    const int move = vertex_of(5, "c3");
    TrackedPosition after = game;
    // Playing c3 on a copy yields the stones hash that the repetition check will meet.
    after.play_and_track(BLACK, move);
    // Pretend the position after c3 stood earlier in the game.
    game.stones_hash_history.insert(game.stones_hash_history.begin(), after.stones_hash);

    Search search(game);
    auto* child = new SearchNode();
    child->move = move;
    child->prior = 1.0f;
    // The root gets a single hand-made child, so selection can only pick c3.
    search.root.first_child.store(child);

    PlayoutResult result;
    TrackedPosition copy = game;
    search.simulate(result, copy, search.root);
    // The repeated position marks the child invalid without giving it a visit, yet the root still
    // counts the simulation and the result is valid.
    EXPECT_FALSE(child->valid);
    EXPECT_EQ(child->visits, 0);
    EXPECT_EQ(search.root.visits, 1);
    EXPECT_TRUE(result.valid);

    // The only child is invalid now: the next simulation plays out at once.
    copy = game;
    search.simulate(result, copy, search.root);
    EXPECT_EQ(search.root.visits, 2);
    EXPECT_EQ(child->visits, 0);
    search.root.delete_subtree();
}

TEST_F(SearchSimulation, AFreshNodeStartsFromTheTranspositionEntry) {
    Game game =
        game_from_rows({". . . . .", ". . X . .", ". . . . .", ". O . . .", ". . . . ."}, BLACK);
    playout_estimate(game, 16, nullptr);
    SearchNode rich;
    rich.visits = 50;
    rich.black_result_sum = 30.0;
    // The entry is stored under the root position's full hash, so the root's first simulation
    // starts from 50 visits and adds one.
    TranspositionTable::instance().store(game.full_hash, rich);

    Search search(game);
    PlayoutResult result;
    TrackedPosition copy = game;
    search.simulate(result, copy, search.root);
    EXPECT_EQ(search.root.visits, 51);
    EXPECT_TRUE(search.root.has_children()) << "50 visits exceed the expansion threshold";
    search.root.delete_subtree();
}

TEST_F(SearchSimulation, ExpansionWaitsUntilVisitsExceedTheThreshold) {
    Game game =
        game_from_rows({". . . . .", ". X . . .", ". . . . .", ". . . O .", ". . . . ."}, BLACK);
    playout_estimate(game, 16, nullptr);
    Search search(game);
    // Visits are compared with the threshold before the current simulation counts. The fourth call
    // sees 3, which equals the threshold, and the fifth sees 4.
    search.root.expand_threshold = 3;
    PlayoutResult result;
    for (int i = 0; i < 4; ++i) {
        TrackedPosition copy = game;
        search.simulate(result, copy, search.root);
    }
    EXPECT_EQ(search.root.visits, 4);
    EXPECT_FALSE(search.root.has_children()) << "visits equal to the threshold do not expand";
    TrackedPosition copy = game;
    search.simulate(result, copy, search.root);
    EXPECT_TRUE(search.root.has_children());
    search.root.delete_subtree();
}

}  // namespace
