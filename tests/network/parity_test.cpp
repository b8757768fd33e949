// The compiled-in networks evaluated by the CPU forward passes give what the
// training script's model gave for the same positions when it exported the
// weights: same layer order and layout, same planes, same squashing.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/zobrist.h"
#include "network/cpu/cpu_forward.h"
#include "network/input_planes.h"
#include "sgf/sgf_node.h"
#include "frontend/startup.h"

namespace {

// Allowed gap between the CPU forward pass and the exported model's numbers.
constexpr float TOLERANCE = 1e-4f;

// One position from the data file: moves replayed from the record, one symmetry, the model's value
// and its full policy; value stays -1 if the file gives none.
struct ParityCase {
    int moves = 0;
    int symmetry = 0;
    float value = -1.0f;
    std::vector<float> policy;  // per board cell, row-major
};

// Blank lines and lines starting with # are skipped; "case M S" opens a case, and "value" and
// "policy" lines fill the last case, ignored before the first. A missing file yields no cases,
// which SetUp rejects.
std::vector<ParityCase> read_parity_cases() {
    std::ifstream in(VANTU_TEST_DATA_DIR "/network_parity.txt");
    std::vector<ParityCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#') {
            continue;
        }
        if (word == "case") {
            cases.emplace_back();
            words >> cases.back().moves >> cases.back().symmetry;
        } else if (word == "value" && !cases.empty()) {
            words >> cases.back().value;
        } else if (word == "policy" && !cases.empty()) {
            std::vector<float>& policy = cases.back().policy;
            float p;
            // Floats are read from the stream itself, so they come from the lines after the policy
            // keyword and may span several; reading stops at NET_CELLS.
            while (policy.size() < static_cast<std::size_t>(NET_CELLS) && in >> p) {
                policy.push_back(p);
            }
        }
    }
    return cases;
}

// Row-major cell of a bordered vertex; on 19x19, vertex 88 gives (4-1)*19 + 4-1 = 60.
int cell_of(int vertex) {
    return (vertex / (NET_BOARD_SIZE + 2) - 1) * NET_BOARD_SIZE + vertex % (NET_BOARD_SIZE + 2) - 1;
}

class NetworkParity : public ::testing::Test {
protected:
    void SetUp() override {
        // Keys are set up before the record is loaded and any Game is rebuilt from it.
        init_zobrist_keys();
        // The policy's softmax temperature is a setting.
        set_default_settings();
        game_record.load_file(VANTU_TEST_DATA_DIR "/network_parity.sgf", 0);
        cases = read_parity_cases();
        ASSERT_FALSE(cases.empty()) << "network_parity.txt holds no positions";
    }

    SgfNode game_record;
    std::vector<ParityCase> cases;
};

TEST_F(NetworkParity, ValueMatchesTrainedModel) {
    for (const ParityCase& c : cases) {
        SCOPED_TRACE("after " + std::to_string(c.moves) + " moves, symmetry " +
                     std::to_string(c.symmetry));
        const Game game = game_record.game_after(c.moves);
        InputPlanes planes;
        fill_value_planes(game, planes);
        EXPECT_NEAR(cpu_forward_value(planes, c.symmetry), c.value, TOLERANCE);
    }
}

TEST_F(NetworkParity, PolicyMatchesTrainedModelOnEveryEmptyPoint) {
    for (const ParityCase& c : cases) {
        SCOPED_TRACE("after " + std::to_string(c.moves) + " moves, symmetry " +
                     std::to_string(c.symmetry));
        // A short policy list would make the cell lookups below read past its end, so the case
        // stops here.
        ASSERT_EQ(c.policy.size(), static_cast<std::size_t>(NET_CELLS));
        const Game game = game_record.game_after(c.moves);
        InputPlanes planes;
        fill_policy_planes(game, planes);
        const std::vector<ScoredMove> moves = cpu_forward_policy(planes, c.symmetry, game);
        ASSERT_EQ(static_cast<int>(moves.size()), static_cast<int>(game.empty_count));
        for (const ScoredMove& move : moves) {
            // Only empty points are compared; the file's entries for occupied cells go unchecked.
            EXPECT_NEAR(move.probability, c.policy[cell_of(move.vertex)], TOLERANCE)
                << "vertex " << move.vertex;
        }
    }
}

}  // namespace
