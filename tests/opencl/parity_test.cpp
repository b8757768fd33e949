// The OpenCL backend computes the same networks as the CPU forward pass.
// Both live in this program under their own names (gpu_forward_*,
// cpu_forward_*), so each position is evaluated by both on the same planes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/cpu/cpu_forward.h"
#include "network/input_planes.h"
#include "network/opencl/gpu_forward.h"
#include "opencl/opencl_fixture.h"
#include "sgf/sgf_node.h"

namespace {

constexpr float TOLERANCE = 1e-3f;
constexpr int POSITIONS = 20;
constexpr int MOVES_APART = 12;
constexpr int PARTS = 4;

class BackendParity : public OpenClTest {
  protected:
    void SetUp() override {
        OpenClTest::SetUp();
        record.load_file(VANTU_TEST_DATA_DIR "/network_parity.sgf", 0);
    }

    SgfNode record;
};

// Positions from the empty board to move 228 of a professional game, each
// under all eight symmetries; the twenty positions come in four parts, so
// that ctest can run the parts side by side.
class BackendParityPart : public BackendParity, public ::testing::WithParamInterface<int> {};

TEST_P(BackendParityPart, PolicyAndValueMatchTheCpuBackend) {
    for (int k = GetParam(); k < POSITIONS; k += PARTS) {
        const Game game = record.game_after(k * MOVES_APART);
        InputPlanes policy_planes;
        fill_policy_planes(game, policy_planes);
        InputPlanes value_planes;
        fill_value_planes(game, value_planes);
        for (int symmetry = 0; symmetry < 8; ++symmetry) {
            SCOPED_TRACE("after " + std::to_string(game.move_number) + " moves, symmetry " +
                         std::to_string(symmetry));
            EXPECT_NEAR(gpu_forward_value(value_planes, symmetry),
                        cpu_forward_value(value_planes, symmetry), TOLERANCE);
            const std::vector<ScoredMove> gpu = gpu_forward_policy(policy_planes, symmetry, game);
            const std::vector<ScoredMove> cpu = cpu_forward_policy(policy_planes, symmetry, game);
            ASSERT_EQ(gpu.size(), cpu.size());
            for (std::size_t i = 0; i < gpu.size(); ++i) {
                ASSERT_EQ(gpu[i].vertex, cpu[i].vertex);
                EXPECT_NEAR(gpu[i].probability, cpu[i].probability, TOLERANCE)
                    << "vertex " << gpu[i].vertex;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, BackendParityPart, ::testing::Range(0, PARTS));

// The 3x3 kernel gives every work-item a tile of rows: all 19 rows, the
// default 4, 4 with a sixth tile past the board, or one row each.
TEST_F(BackendParity, RowTilesDoNotChangeTheOutputs) {
    const Game game = record.game_after(150);
    InputPlanes policy_planes;
    fill_policy_planes(game, policy_planes);
    InputPlanes value_planes;
    fill_value_planes(game, value_planes);

    row_tile_count = 5;
    const std::vector<ScoredMove> policy = gpu_forward_policy(policy_planes, 3, game);
    const float value = gpu_forward_value(value_planes, 3);
    for (int tiles : {1, 6, 19}) {
        SCOPED_TRACE(std::to_string(tiles) + " tiles");
        row_tile_count = tiles;
        EXPECT_FLOAT_EQ(gpu_forward_value(value_planes, 3), value);
        const std::vector<ScoredMove> tiled = gpu_forward_policy(policy_planes, 3, game);
        ASSERT_EQ(tiled.size(), policy.size());
        for (std::size_t i = 0; i < tiled.size(); ++i) {
            EXPECT_FLOAT_EQ(tiled[i].probability, policy[i].probability) << "entry " << i;
        }
    }
    row_tile_count = 5;
}

}  // namespace
