// The start-up self-test: its check, its reference numbers against the
// compiled-in weights, and the device against both.

#include "network/opencl/self_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "board/game.h"
#include "network/backend.h"
#include "network/cpu/cpu_forward.h"
#include "network/input_planes.h"
#include "opencl/opencl_fixture.h"

namespace {

// The empty-board list shape: every point in row-major order.
std::vector<ScoredMove> empty_board_list(float d4, float q4) {
    // 361 entries at 0.001 in policy-list order, vertex (row+1)*21 + column+1, then the two probed
    // entries set.
    std::vector<ScoredMove> moves;
    for (int i = 0; i < 361; ++i) moves.push_back({0.001f, (i / 19 + 1) * 21 + i % 19 + 1});
    moves[SELF_TEST_D4_ENTRY].probability = d4;
    moves[SELF_TEST_Q4_ENTRY].probability = q4;
    return moves;
}

TEST(SelfTestCheck, AcceptsOnlyBothPointsStrictlyInsideTheirIntervals) {
    // Moving either point by 0.0007 fails, by 0.00001 passes, and NaN in either fails, so the
    // interval test must reject NaN.
    const double reference[2] = {0.2255, 0.2115};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float d4;
        float q4;
        bool passes;
    };
    const Case cases[] = {
        {0.2255f, 0.2115f, true},  {0.22551f, 0.21149f, true}, {0.2262f, 0.2115f, false},
        {0.2255f, 0.2108f, false}, {0.2248f, 0.2115f, false},  {nan, 0.2115f, false},
        {0.2255f, nan, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(self_test_passes(empty_board_list(c.d4, c.q4), reference), c.passes)
            << c.d4 << " " << c.q4;
    }
}

TEST(SelfTestCheck, FailsWhenTheEntriesAreNotD4AndQ4) {
    const double reference[2] = {0.2255, 0.2115};
    std::vector<ScoredMove> moves = empty_board_list(0.2255f, 0.2115f);
    // The check compares vertices too: a wrong vertex at the Q4 entry fails.
    moves[SELF_TEST_Q4_ENTRY].vertex = 99;
    EXPECT_FALSE(self_test_passes(moves, reference));
    // A list too short to hold the Q4 entry must also fail.
    moves.resize(SELF_TEST_Q4_ENTRY);
    EXPECT_FALSE(self_test_passes(moves, reference));
}

class SelfTestOnDevice : public OpenClTest {};

// data/selftest_reference.txt must be rewritten whenever the weights change
// (training/make_selftest_reference.sh).
TEST_F(SelfTestOnDevice, ReferenceIsWhatTheCpuForwardPassGives) {
    Game game;
    game.new_game(19, 7.5f);
    InputPlanes planes;
    fill_policy_planes(game, planes);
    // Empty 19x19 board, komi 7.5, symmetry 0: the CPU pass must match the reference within 1e-6.
    const std::vector<ScoredMove> moves = cpu_forward_policy(planes, 0, game);
    EXPECT_NEAR(moves[SELF_TEST_D4_ENTRY].probability, selftest_reference[0], 1e-6);
    EXPECT_NEAR(moves[SELF_TEST_Q4_ENTRY].probability, selftest_reference[1], 1e-6);
}

TEST_F(SelfTestOnDevice, PassesOnTheDevice) {
    Game game;
    game.new_game(19, 7.5f);
    // The device evaluates the same empty board and must land inside both intervals.
    EXPECT_TRUE(backend_self_test(game));
}

}  // namespace
