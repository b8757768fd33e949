// Queued single-symmetry policy evaluations of search nodes: the per-thread
// gate, the merge by the completion, and a whole search on eight threads.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "board/game.h"
#include "board/playout_pattern_table.h"
#include "network/backend.h"
#include "network/cpu/cpu_forward.h"
#include "network/input_planes.h"
#include "network/opencl/gpu_backend.h"
#include "opencl/opencl_fixture.h"
#include "search/move_predictor.h"
#include "search/search.h"
#include "sgf/sgf_node.h"

namespace {

class QueuedEvaluation : public OpenClTest {
  protected:
    // Base set-up first so settings and the device are ready; then one search thread, prior
    // weights and playout patterns, and the position after move 40 of the parity record.
    void SetUp() override {
        OpenClTest::SetUp();
        thread_count = 1;
        PriorWeights::instance();
        ensure_playout_patterns();
        // This ThreadData persists across tests; its counters are the ones read and reset below.
        gpu_backend.prepare_thread();
        SgfNode record;
        record.load_file(VANTU_TEST_DATA_DIR "/network_parity.sgf", 0);
        game = record.game_after(40);
    }

    Game game;
};

TEST_F(QueuedEvaluation, CompletionMergesTheFirstSymmetryIntoTheNode) {
    SearchNode node;
    std::atomic<int> node_count{0};
    node.expand_from_patterns(node_count, game, false, true);
    ASSERT_TRUE(node.has_children());

    // The evaluation completes before request_net_eval returns: one merge, nothing pending, both
    // counters back to zero.
    node.request_net_eval(node_count, game, false);
    EXPECT_EQ(node.net_evals, 1);
    EXPECT_TRUE(node.net_expanded);
    EXPECT_FALSE(node.net_eval_pending);
    EXPECT_EQ(gpu_backend.per_thread->pending_evals.load(), 0);
    EXPECT_EQ(gpu_backend.evals_in_flight.load(), 0);

    // The first evaluation replaces the priors with the network's, here
    // symmetry 0 of the device against the CPU's.
    InputPlanes planes;
    // fill_policy_planes points this at the ladder plane it builds.
    const InputPlane* ladder = nullptr;
    fill_policy_planes(game, planes, &ladder);
    const std::vector<ScoredMove> cpu = cpu_forward_policy(planes, 0, game);
    int compared = 0;
    for (SearchNode* child = node.child(); child != nullptr; child = child->sibling()) {
        for (const ScoredMove& move : cpu) {
            const int cell = (move.vertex / 21 - 1) * 19 + move.vertex % 21 - 1;
            // Points set on the ladder plane are left out; every other child must agree with the
            // CPU within 1e-3.
            if (move.vertex != child->move || ladder->test(static_cast<std::size_t>(cell)))
                continue;
            EXPECT_NEAR(child->prior, move.probability, 1e-3f) << "move " << child->move;
            ++compared;
        }
    }
    // At least 11 matches, so the comparison cannot pass vacuously.
    EXPECT_GT(compared, 10);
    node.delete_subtree();
}

TEST_F(QueuedEvaluation, AThreadWithTwoInFlightQueuesNoMore) {
    SearchNode node;
    std::atomic<int> node_count{0};
    node.expand_from_patterns(node_count, game, false, true);
    ThreadData& thread = *gpu_backend.per_thread;
    // Two evaluations in flight on this thread close the gate: the request is dropped, not queued.
    thread.pending_evals.store(2);
    EXPECT_FALSE(backend_thread_may_queue_policy_eval());
    node.request_net_eval(node_count, game, false);
    EXPECT_EQ(node.net_evals, 0);
    EXPECT_FALSE(node.net_eval_pending);
    thread.pending_evals.store(1);
    EXPECT_TRUE(backend_thread_may_queue_policy_eval());
    // The counter outlives this test, so it is put back to zero.
    thread.pending_evals.store(0);
    node.delete_subtree();
}

// Counts the in-tree policy evaluations below the root and the nodes still
// waiting for one.
void count_evaluations(SearchNode& node, int& evaluations, int& pending) {
    // Recurses through every descendant, not just the root's children.
    for (SearchNode* c = node.child(); c != nullptr; c = c->sibling()) {
        evaluations += c->net_evals;
        if (c->net_eval_pending) ++pending;
        count_evaluations(*c, evaluations, pending);
    }
}

TEST_F(QueuedEvaluation, EightThreadsOn19x19FinishEveryQueuedJob) {
    thread_count = 8;
    playout_limit = 300;
    game.move_number = 30;
    Search search(game);
    ASSERT_TRUE(search.use_nets);
    const int move = search.generate_move(game.side_to_move, NEVER_RESIGN);
    EXPECT_GT(move, 0);

    int evaluations = 0;
    int pending = 0;
    count_evaluations(search.root, evaluations, pending);
    EXPECT_GT(evaluations, 0);
    // After the move no node still waits and both counters are zero: every queued evaluation
    // finished and was merged.
    EXPECT_EQ(pending, 0);
    EXPECT_FALSE(search.root.net_eval_pending);
    EXPECT_EQ(gpu_backend.evals_in_flight.load(), 0);
    EXPECT_EQ(gpu_backend.per_thread->pending_evals.load(), 0);
    search.root.delete_subtree();
}

}  // namespace
