/*
 * Tests how a search node gets its children and priors: child_thresholds under maturity_visits and
 * nearby weak strings, expansion from patterns, the gates on request_net_eval, and the merge of
 * network policies in expand_from_net. Positions are small 5x5 diagrams; children are read back by
 * walking child and sibling links. Global settings such as maturity_visits are set inside each
 * test before the calls that read them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "board/playout.h"
#include "search/search_fixture.h"

namespace {

class SearchExpansion : public SearchTest {};

// Black to move at c3: the black d3 string has two liberties, the white b3
// string two as well.
const std::vector<std::string> TWO_LIBERTY_ROWS = {
    ". . . . .", ". X . O .", "X O . X O", ". . . . .", ". . . . .",
};

// Black to move at b2: the black b3 stone is in atari.
const std::vector<std::string> OWN_ATARI_ROWS = {
    ". . . . .", ". O . . .", "O X O . .", ". . . . .", ". . . . .",
};

// A diagram, the move, the maturity_visits value, and the thresholds expected for a pattern child
// and for a network child.
struct ThresholdCase {
    const std::vector<std::string>* rows;
    std::string move;
    int maturity;
    ChildThresholds pattern;
    ChildThresholds network;
};

// Far from both strings (e1) the net threshold equals the maturity and expand is half of it (25
// gives 25 and 12); next to the own atari both fall to a third (100 gives 33 and 16); beside the
// two-liberty strings a pattern child takes a half (25 gives 12 and 6), a network child a third.
TEST_F(SearchExpansion, ThresholdsFallNextToWeakStrings) {
    const std::vector<ThresholdCase> cases = {
        {&OWN_ATARI_ROWS, "e1", 25, {12, 25}, {12, 25}},
        {&OWN_ATARI_ROWS, "e1", 100, {50, 100}, {50, 100}},
        {&OWN_ATARI_ROWS, "b2", 25, {4, 8}, {4, 8}},
        {&OWN_ATARI_ROWS, "b2", 100, {16, 33}, {16, 33}},
        {&TWO_LIBERTY_ROWS, "c3", 25, {6, 12}, {4, 8}},
        {&TWO_LIBERTY_ROWS, "c3", 100, {25, 50}, {16, 33}},
    };
    for (const ThresholdCase& c : cases) {
        maturity_visits = c.maturity;
        const Position position = position_from_rows(*c.rows, BLACK);
        const int move = vertex_of(5, c.move);
        const ChildThresholds pattern = child_thresholds(position, move, true);
        const ChildThresholds network = child_thresholds(position, move, false);
        const std::string label = c.move + " at maturity " + std::to_string(c.maturity);
        EXPECT_EQ(pattern.expand, c.pattern.expand) << label;
        EXPECT_EQ(pattern.net, c.pattern.net) << label;
        EXPECT_EQ(network.expand, c.network.expand) << label;
        EXPECT_EQ(network.net, c.network.net) << label;
    }
    const Position position = position_from_rows(OWN_ATARI_ROWS, BLACK);
    // maturity_visits is still 100 from the last case, so the pass gets half of it, like a point
    // far from any string.
    EXPECT_EQ(child_thresholds(position, PASS_MOVE, true).expand, 50);
}

std::vector<SearchNode*> children_of(const SearchNode& node) {
    std::vector<SearchNode*> list;
    for (SearchNode* c = node.child(); c != nullptr; c = c->sibling()) list.push_back(c);
    return list;
}

SearchNode* child_with_move(const SearchNode& node, int move) {
    for (SearchNode* c : children_of(node)) {
        if (c->move == move) return c;
    }
    return nullptr;
}

TEST_F(SearchExpansion, PatternExpansionKeepsTheBestCandidatesInPriorOrder) {
    Game game;
    game.new_game(5, 7.5f);
    playout_estimate(game, 16, nullptr);

    struct Case {
        bool narrow;
        std::size_t children;
    };
    // Wide expansion keeps all 25 points plus the pass, 26 children; narrow keeps 15. The counter
    // grows by one per created child.
    for (const Case c : {Case{false, 26}, Case{true, 15}}) {
        TestTree tree;
        std::atomic<int> counter{0};
        tree.root.expand_from_patterns(counter, game, false, c.narrow);
        const std::vector<SearchNode*> list = children_of(tree.root);
        EXPECT_EQ(list.size(), c.children);
        EXPECT_EQ(counter.load(), static_cast<int>(c.children));
        for (std::size_t i = 1; i < list.size(); ++i) {
            EXPECT_GE(list[i - 1]->prior, list[i]->prior);
        }
        if (!c.narrow) {
            SearchNode* pass = child_with_move(tree.root, PASS_MOVE);
            ASSERT_NE(pass, nullptr) << "fewer candidates than the limit: the pass too";
            EXPECT_EQ(pass->prior, 0.0f);
        }
        // A second call finds the node claimed and adds nothing.
        tree.root.expand_from_patterns(counter, game, false, c.narrow);
        EXPECT_EQ(children_of(tree.root).size(), c.children);
    }

    game.make_move(PASS_MOVE);
    game.make_move(PASS_MOVE);
    TestTree after_passes;
    std::atomic<int> counter{0};
    after_passes.root.expand_from_patterns(counter, game, true, false);
    // After two passes, with the third argument true, no children are made.
    EXPECT_FALSE(after_passes.root.has_children());
}

TEST_F(SearchExpansion, FullRequestOffNineteenOnlyZeroesThePass) {
    Game game;
    game.new_game(5, 7.5f);
    playout_estimate(game, 16, nullptr);
    TestTree tree;
    std::atomic<int> counter{0};
    tree.root.expand_from_patterns(counter, game, true, false);
    const std::size_t before = children_of(tree.root).size();
    SearchNode* pass = child_with_move(tree.root, PASS_MOVE);
    ASSERT_NE(pass, nullptr);
    SearchNode* other = children_of(tree.root).front() == pass ? children_of(tree.root)[1]
                                                               : children_of(tree.root).front();
    const float other_prior = other->prior;

    // With its last argument true the request completes within the call and counts all eight
    // symmetries; off 19x19 only the pass changes, zeroed and moved to the end.
    tree.root.request_net_eval(counter, game, true);
    EXPECT_TRUE(tree.root.net_expanded);
    EXPECT_EQ(tree.root.net_evals, 8);
    EXPECT_FALSE(tree.root.net_eval_pending);
    EXPECT_EQ(pass->prior, 0.0f);
    EXPECT_EQ(other->prior, other_prior);
    EXPECT_EQ(children_of(tree.root).size(), before);
    EXPECT_EQ(children_of(tree.root).back(), pass);

    // The search then scales these raw strengths into probabilities for the
    // root's selection formula, keeping their ratios.
    std::vector<float> raw;
    float raw_sum = 0.0f;
    for (SearchNode* child : children_of(tree.root)) {
        raw.push_back(child->prior);
        raw_sum += child->prior;
    }
    ASSERT_GT(raw_sum, 1.0f);
    tree.root.scale_priors_to_unit_sum();
    std::vector<SearchNode*> scaled = children_of(tree.root);
    for (std::size_t i = 0; i < scaled.size(); ++i) {
        EXPECT_FLOAT_EQ(scaled[i]->prior, raw[i] / raw_sum);
    }
}

TEST_F(SearchExpansion, RequestsAreGatedByPendingEvaluationsCountAndVisits) {
    Game game;
    game.new_game(5, 7.5f);
    std::atomic<int> counter{0};

    SearchNode pending;
    pending.net_eval_pending = true;
    // A node already waiting takes no new request.
    pending.request_net_eval(counter, game, false);
    EXPECT_FALSE(pending.net_expanded);

    SearchNode all_merged;
    all_merged.net_evals = 8;
    all_merged.visits = 100000;
    all_merged.request_net_eval(counter, game, false);
    EXPECT_EQ(all_merged.net_evals, 8);

    SearchNode too_few;
    too_few.net_evals = 1;
    // One merge needs net_reeval_visits visits before the next: one short does nothing, exactly
    // that many merges the second symmetry.
    too_few.visits = net_reeval_visits - 1;
    too_few.request_net_eval(counter, game, false);
    EXPECT_EQ(too_few.net_evals, 1);
    EXPECT_FALSE(too_few.net_eval_pending);
    too_few.visits = net_reeval_visits;
    too_few.request_net_eval(counter, game, false);
    EXPECT_EQ(too_few.net_evals, 2) << "the next symmetry is merged";
    EXPECT_TRUE(too_few.net_expanded);
    EXPECT_FALSE(too_few.net_eval_pending);
    too_few.delete_subtree();
}

TEST_F(SearchExpansion, NetworkMergeAveragesPriorsAndAddsMissingMoves) {
    const Position position = position_from_rows(OWN_ATARI_ROWS, BLACK);
    const int a = vertex_of(5, "c4");
    const int b = vertex_of(5, "d4");
    const int fresh = vertex_of(5, "b2");
    const std::vector<ScoredMove> moves = {{0.6f, a}, {0.2f, b}, {0.1f, fresh}};
    maturity_visits = 25;

    struct Case {
        int merged;
        float expected_a;
    };
    // With m evaluations merged the new one weighs 1/(m+1): c4 (tree 0.2, net 0.6) gives 0.4 at m
    // = 1 and 0.75*0.2 + 0.25*0.6 = 0.3 at m = 3.
    for (const Case c :
         {Case{1, 0.5f * 0.2f + 0.5f * 0.6f}, Case{3, 0.75f * 0.2f + 0.25f * 0.6f}}) {
        TestTree tree;
        tree.add(a, 0.2f);
        tree.add(b, 0.4f);
        SearchNode* pass = tree.add(PASS_MOVE, 0.3f);
        tree.root.net_evals = c.merged;
        tree.root.net_eval_pending = true;
        std::atomic<int> counter{0};
        tree.root.expand_from_net(counter, position, moves, false);

        EXPECT_FLOAT_EQ(child_with_move(tree.root, a)->prior, c.expected_a);
        // The pass is absent from the network list, so it keeps only its old share: 0.3/2 = 0.15
        // at m = 1, 0.225 at m = 3.
        EXPECT_EQ(pass->prior, 0.3f * (1.0f - 1.0f / (c.merged + 1)));
        SearchNode* added = child_with_move(tree.root, fresh);
        ASSERT_NE(added, nullptr);
        // A move new to the tree takes the network's prior unaveraged; its threshold of 4 matches
        // the b2 row of the table at maturity 25.
        EXPECT_EQ(added->prior, 0.1f);
        EXPECT_EQ(added->expand_threshold, 4) << "next to an own string in atari";
        // Only created nodes are counted: the one added child.
        EXPECT_EQ(counter.load(), 1);
        EXPECT_EQ(tree.root.net_evals, c.merged + 1);
        EXPECT_TRUE(tree.root.net_expanded);
        EXPECT_FALSE(tree.root.net_eval_pending);
        const std::vector<SearchNode*> list = children_of(tree.root);
        for (std::size_t i = 1; i < list.size(); ++i) {
            EXPECT_GE(list[i - 1]->prior, list[i]->prior);
        }
    }

    TestTree first;
    SearchNode* pass = first.add(PASS_MOVE, 0.3f);
    first.add(a, 0.9f);
    std::atomic<int> counter{0};
    // With the last argument true the network prior replaces the old one outright (c4 0.9 becomes
    // 0.6) and net_evals jumps to 8.
    first.root.expand_from_net(counter, position, moves, true);
    EXPECT_EQ(pass->prior, 0.0f) << "the appended pass of the first evaluation";
    EXPECT_EQ(child_with_move(first.root, a)->prior, 0.6f);
    EXPECT_EQ(first.root.net_evals, 8);
}

}  // namespace
