/*
 * Checks SearchNode's child ordering and winrate arithmetic, and the transposition table's slot
 * rules, on trees built with TestTree. sort_for_choice is driven through table cases under several
 * maturity thresholds, and each case is sorted again from its own output and from prior order, so
 * the order must depend only on the children's statistics. The transposition test stores and looks
 * up nodes through the table's single instance, using two hashes that share one slot.
 */
#include "search/search_node.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "search/search_fixture.h"
#include "search/transposition_table.h"

namespace {

class SearchTree : public SearchTest {};

// One child as TestTree::add takes it; black_winrate times visits becomes the child's black result
// sum.
struct ChildSetup {
    int move;
    float prior;
    int visits;
    float black_winrate;
};

// maturity is written to maturity_visits before the children are added; expected lists the moves
// best first.
struct ChoiceCase {
    std::string name;
    int maturity;
    std::vector<ChildSetup> children;
    std::vector<int> expected;
};

TEST_F(SearchTree, ChoiceOrderRanksMatureChildrenByScoreOthersByVisits) {
    // In the first case child 1's 30 visits are below 200, half of 400, so its 0.9 winrate does
    // not lift it. The second shows that 26 visits count as mature at threshold 25. The third
    // shows that 26 and 30 visits are not mature at 100.
    const std::vector<ChoiceCase> cases = {
        {"a child below half the most visits ranks by visits",
         25,
         {{1, 0.5f, 30, 0.9f}, {2, 0.5f, 400, 0.5f}},
         {2, 1}},
        {"both mature at threshold 25: better score first",
         25,
         {{1, 0.5f, 30, 0.4f}, {2, 0.5f, 26, 0.6f}},
         {2, 1}},
        {"threshold 100: neither is mature, more visits first",
         100,
         {{1, 0.5f, 26, 0.6f}, {2, 0.5f, 30, 0.4f}},
         {2, 1}},
        {"equal scores: more visits first",
         100,
         {{1, 0.5f, 200, 0.5f}, {2, 0.5f, 300, 0.5f}},
         {2, 1}},
        {"equal scores and visits: higher prior first",
         100,
         {{1, 0.2f, 200, 0.5f}, {2, 0.5f, 200, 0.5f}},
         {2, 1}},
        {"equal visits below maturity: higher prior first, then lower vertex",
         100,
         {{3, 0.1f, 1, 0.9f}, {2, 0.3f, 1, 0.0f}, {1, 0.1f, 1, 0.5f}},
         {2, 1, 3}},
        {"visited before unvisited, unvisited by prior, equal priors by vertex",
         100,
         {{1, 0.2f, 0, 0}, {3, 0.5f, 0, 0}, {2, 0.5f, 0, 0}, {4, 0.01f, 3, 0.1f}, {5, 0.1f, 0, 0}},
         {4, 2, 3, 1, 5}},
    };
    for (const ChoiceCase& c : cases) {
        // maturity_visits is a global that SetUp resets only once per test, so each case sets its
        // own.
        maturity_visits = c.maturity;
        TestTree tree;
        for (const ChildSetup& child : c.children) {
            tree.add(child.move, child.prior, child.visits, child.black_winrate);
        }
        tree.root.sort_for_choice(BLACK);
        EXPECT_EQ(tree.moves(), c.expected) << c.name;
        // Sorting again from the sorted list or from prior order changes
        // nothing: the report and the choice sort the same children in turn.
        tree.root.sort_for_choice(BLACK);
        EXPECT_EQ(tree.moves(), c.expected) << c.name << ", sorted again";
        {
            // sort_by_prior is called with the node's spinlock held, and its prior order is the
            // starting point for the third sort.
            std::lock_guard<Spinlock> guard(tree.root.lock);
            tree.root.sort_by_prior();
        }
        tree.root.sort_for_choice(BLACK);
        EXPECT_EQ(tree.moves(), c.expected) << c.name << ", sorted from prior order";
    }
}

TEST_F(SearchTree, ChoiceOrderForWhiteUsesWhitesWinrate) {
    TestTree tree;
    tree.add(1, 0.5f, 300, 0.3f);
    tree.add(2, 0.5f, 250, 0.7f);
    // Black's 0.3 is white's 0.7, so for WHITE child 1 leads on both score and visits. For BLACK
    // child 2 leads with fewer visits, so at the default threshold both children rank by score.
    tree.root.sort_for_choice(WHITE);
    EXPECT_EQ(tree.moves(), (std::vector<int>{1, 2}));
    tree.root.sort_for_choice(BLACK);
    EXPECT_EQ(tree.moves(), (std::vector<int>{2, 1}));
}

TEST_F(SearchTree, SortByPriorPutsHighestFirstAndLeavesALeafAlone) {
    TestTree tree;
    tree.add(1, 0.2f);
    tree.add(2, 0.7f);
    tree.add(3, 0.2f);
    tree.add(4, 0.4f);
    tree.root.sort_by_prior();
    const std::vector<int> order = tree.moves();
    // Moves 1 and 3 tie at 0.2, so only the first two places are checked.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[1], 4);

    // A node without children goes through both sorts and delete_subtree unchanged.
    SearchNode leaf;
    leaf.sort_by_prior();
    leaf.sort_for_choice(BLACK);
    leaf.delete_subtree();
    EXPECT_FALSE(leaf.has_children());
}

TEST_F(SearchTree, MixedWinrateBlendsTheValueMeanByStones) {
    SearchNode node;
    node.visits = 10;
    node.black_result_sum = 6.0;
    node.value_count = 2;
    node.black_value_sum = 0.8;
    // 10 visits with a result sum of 6 give black 0.6. The value mean is 0.8 over 2, which is 0.4
    // for black and so 0.6 for white.
    EXPECT_FLOAT_EQ(node.winrate(BLACK), 0.6f);
    EXPECT_FLOAT_EQ(node.value_mean(WHITE), 0.6f);

    // With no stones the value mean weighs 0.72 and the winrate 0.28; at 250 stones the weights
    // are 0.42 and 0.58. At 100 stones the black and white blends sum to one.
    node.stones_at_creation = 0;
    EXPECT_NEAR(node.mixed_winrate(BLACK), 0.28 * 0.6 + 0.72 * 0.4, 1e-6);
    node.stones_at_creation = 100;
    EXPECT_NEAR(node.mixed_winrate(BLACK), 0.5 * 0.516 + 0.5 * 0.456, 1e-6);
    EXPECT_NEAR(node.mixed_winrate(WHITE), 0.5 * 0.484 + 0.5 * 0.544, 1e-6);
    node.stones_at_creation = 250;
    EXPECT_NEAR(node.mixed_winrate(BLACK), 0.58 * 0.6 + 0.42 * 0.4, 1e-6);

    // Without value evaluations, mixed_winrate falls back to the plain winrate.
    node.value_count = 0;
    EXPECT_FLOAT_EQ(node.mixed_winrate(BLACK), 0.6f);
}

// Sets the statistics that the lookups below carry over and compare.
void fill(SearchNode& node, int visits, double result_sum, double value_sum, int value_count) {
    node.visits = visits;
    node.black_result_sum = result_sum;
    node.black_value_sum = value_sum;
    node.value_count = value_count;
}

TEST_F(SearchTree, TranspositionLookupTakesOnlyRicherEntriesOfTheSamePosition) {
    TranspositionTable& table = TranspositionTable::instance();
    const std::uint64_t hash = 0x5EA7C0DE00000000ull + 1234;
    // Same slot: the low 32 bits differ by the table size.
    const std::uint64_t other = hash + TRANSPOSITION_SLOTS;
    // The assert guards the premise that both hashes contend for one slot.
    ASSERT_EQ(TranspositionTable::slot_of(hash), TranspositionTable::slot_of(other));

    SearchNode stored;
    fill(stored, 40, 22.0, 0.0, 0);
    table.store(hash, stored);

    SearchNode fresh;
    // A node with no visits takes the entry's counts. With value_count 0 the value is not marked
    // as passed up, and the AMAF count keeps the 20 that a fresh node has.
    table.lookup(hash, fresh);
    EXPECT_EQ(fresh.visits, 40);
    EXPECT_DOUBLE_EQ(fresh.black_result_sum, 22.0);
    EXPECT_FALSE(fresh.value_passed_up) << "an entry without value evaluations";
    EXPECT_EQ(fresh.amaf_visits, 20) << "AMAF statistics are not carried";

    SearchNode as_rich;
    fill(as_rich, 40, 1.0, 0.0, 0);
    // An entry with no more visits than the node leaves the node alone, so it keeps its own sum of
    // 1.
    table.lookup(hash, as_rich);
    EXPECT_DOUBLE_EQ(as_rich.black_result_sum, 1.0);

    SearchNode other_position;
    // The slot holds hash, so a lookup of other in the same slot finds nothing.
    table.lookup(other, other_position);
    EXPECT_EQ(other_position.visits, 0);

    SearchNode evaluated;
    fill(evaluated, 50, 30.0, 3.0, 4);
    // A store to the shared slot evicts the earlier position. An entry with value evaluations sets
    // value_passed_up when it is looked up.
    table.store(other, evaluated);
    SearchNode after_replace;
    table.lookup(hash, after_replace);
    EXPECT_EQ(after_replace.visits, 0) << "the store replaced the slot";
    table.lookup(other, after_replace);
    EXPECT_EQ(after_replace.visits, 50);
    EXPECT_EQ(after_replace.value_count, 4);
    EXPECT_DOUBLE_EQ(after_replace.black_value_sum, 3.0);
    EXPECT_TRUE(after_replace.value_passed_up);
}

}  // namespace
