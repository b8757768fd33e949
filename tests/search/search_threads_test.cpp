#include <gtest/gtest.h>

#include <vector>

#include "search/search.h"
#include "search/search_fixture.h"

namespace {

class SearchThreads : public SearchTest {};

int count_nodes(SearchNode& node) {
    int count = 0;
    for (SearchNode* c = node.child(); c != nullptr; c = c->sibling()) count += 1 + count_nodes(*c);
    return count;
}

// Eight threads share one tree, with the selection noise of six or more
// threads; the tree must come out whole and every simulation counted.
TEST_F(SearchThreads, EightThreadsGrowOneConsistentTree) {
    thread_count = 8;
    playout_limit = 3000;
    Game game;
    game.new_game(9, 7.5f);
    game.make_move(game.vertex_at(5, 5));

    Search search(game);
    const int move = search.generate_move(WHITE, 0);
    ASSERT_GT(move, 0);
    EXPECT_EQ(game.point_color[move], EMPTY);
    EXPECT_GE(search.playout_count.load(), 3000);
    EXPECT_LE(search.playout_count.load(), 3000 + thread_count);
    EXPECT_EQ(search.root.visits.load(), search.playout_count.load());
    EXPECT_EQ(count_nodes(search.root), search.node_count.load());
    search.root.delete_subtree();
}

}  // namespace

namespace {

// On 19x19 the threads also share value evaluations handed up the tree and
// further policy evaluations merged into nodes they are walking through.
TEST_F(SearchThreads, EightThreadsShareNetworkEvaluations) {
    thread_count = 8;
    playout_limit = 400;
    Game game;
    game.make_move(game.vertex_at(4, 4));
    // Past the opening book.
    game.move_number = 30;

    Search search(game);
    ASSERT_TRUE(search.use_nets);
    const int move = search.generate_move(WHITE, NEVER_RESIGN);
    ASSERT_GT(move, 0);
    EXPECT_EQ(game.point_color[move], EMPTY);
    EXPECT_TRUE(search.root.net_expanded);
    EXPECT_GT(search.root.value_count.load(), 0);
    EXPECT_EQ(count_nodes(search.root), search.node_count.load());
    search.root.delete_subtree();
}

}  // namespace
