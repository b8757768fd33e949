// The playout-policy tuning tool: its genes, its error measure, the position
// files it reads and how a child is settled in the pool.
#include "tools/genetune.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/playout_pattern_table.h"
#include "board/tuning_genes.h"
#include "frontend/startup.h"
#include "tools/tool_fixture.h"
#include "util/settings.h"

namespace {

class GeneTune : public ::testing::Test {
  protected:
    void SetUp() override {
        set_default_settings();
        thread_count = 1;
        ensure_playout_patterns();
    }
};

TEST(RandomGene, SpansATenthToTenOnALogScale) {
    EXPECT_FLOAT_EQ(random_gene(0), 0.1f);
    EXPECT_EQ(random_gene(10000), 1.0f);
    EXPECT_NEAR(random_gene(19999), 9.9977f, 1e-4f);
    EXPECT_EQ(random_gene(20000 + 10000), 1.0f);
}

// One white string owning the whole board with nine eyes, and komi that
// makes its 25 points exactly even: nobody can move and every playout ends
// with a score of 0, which is nobody's win.
Position even_position() {
    Position position = position_from_rows(
        {
            ". O . O .",
            "O O O O O",
            ". O . O .",
            "O O O O O",
            ". O . O .",
        },
        BLACK);
    position.komi = -25.0f;
    return position;
}

TEST_F(GeneTune, AZeroScoreIsNoWin) {
    const Position position = even_position();
    EXPECT_EQ(position_squared_error(position, 1.0f), 4.0f);
    EXPECT_EQ(position_squared_error(position, 0.5f), 1.0f);
    EXPECT_EQ(position_squared_error(position, 0.0f), 0.0f);

    PositionSets sets;
    sets.wins.push_back(position);
    sets.losses.push_back(position);
    sets.draws.push_back(position);
    // More threads than positions as well: each position is measured once.
    for (int threads : {1, 2, 5}) {
        thread_count = threads;
        EXPECT_FLOAT_EQ(position_sets_mse(sets), (4.0f + 0.0f + 1.0f) / 3.0f) << threads;
    }
}

// The target is black's result, so who is to move must not change the error:
// the white string alive with nine eyes wins every playout for white.
TEST_F(GeneTune, MeasuresBlacksShareWhoeverIsToMove) {
    Position black_to_move = even_position();
    black_to_move.komi = 7.5f;
    Position white_to_move = black_to_move;
    white_to_move.play(BLACK, PASS_MOVE);
    ASSERT_EQ(white_to_move.side_to_move, WHITE);
    for (const Position* position : {&black_to_move, &white_to_move}) {
        EXPECT_EQ(position_squared_error(*position, 0.0f), 0.0f);  // lost for black
        EXPECT_EQ(position_squared_error(*position, 1.0f), 4.0f);
    }
}

TEST_F(GeneTune, LoadsTheLastPositionOfEveryKindOfFile) {
    ScratchDirectory directory;
    ScratchDirectory::write("win\\1.sgf", "(;GM[1]SZ[9];B[ee];W[cc];B[gg])");
    ScratchDirectory::write("win\\2.sgf", "(;GM[1]SZ[9])");             // no move
    ScratchDirectory::write("win\\4.sgf", "(;GM[1]SZ[9];C[no move])");  // a node, no move
    ScratchDirectory::write("loss\\7000.sgf", "(;GM[1]SZ[9];B[ee])");
    ScratchDirectory::write("loss\\3.sgf", "(;GM[1]SZ[9];B[ee];W[ee])");  // occupied point
    ScratchDirectory::write("draw\\5.sgf", "(;GM[1]SZ[9];B[ee];W[cc])");
    ScratchDirectory::write("draw\\7001.sgf", "(;GM[1]SZ[9];B[ee])");  // beyond the numbers read

    const PositionSets sets = load_position_sets();
    ASSERT_EQ(sets.wins.size(), 1u);
    ASSERT_EQ(sets.losses.size(), 1u);
    ASSERT_EQ(sets.draws.size(), 1u);
    EXPECT_EQ(sets.wins[0].move_number, 3u);
    EXPECT_EQ(sets.wins[0].point_color[sets.wins[0].vertex_at(7, 3)], BLACK);  // G3
    EXPECT_EQ(sets.losses[0].move_number, 1u);
    EXPECT_EQ(sets.draws[0].move_number, 2u);
}

TEST(GenePool, SettlesAChildAsEliteGoodOrBad) {
    const std::vector<float> parent(TUNING_GENE_COUNT, 1.0f);
    const std::vector<float> child(TUNING_GENE_COUNT, 2.0f);
    const struct {
        const char* name;
        int slot;
        float error;
        SlotDecision decision;
        bool replaced;
        float best;
    } cases[] = {
        {"equal error", 1, 0.8f, SlotDecision::BAD, false, 0.5f},
        {"worse", 1, 0.9f, SlotDecision::BAD, false, 0.5f},
        {"better", 1, 0.7f, SlotDecision::GOOD, true, 0.5f},
        {"better than an elite slot", 2, 0.500001f, SlotDecision::ELITE, false, 0.5f},
        {"a new best in the best slot", 0, 0.4f, SlotDecision::ELITE, true, 0.4f},
        {"a new best elsewhere", 1, 0.3f, SlotDecision::ELITE, true, 0.3f},
    };
    ScratchDirectory directory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GenePool pool;
        pool.genes.assign(3, parent);
        pool.errors = {0.5f, 0.8f, 0.500005f};  // slot 2 is elite
        pool.best_error = 0.5f;
        testing::internal::CaptureStderr();
        EXPECT_EQ(pool.settle(c.slot, child, c.error, 2, 0), c.decision);
        const std::string line = testing::internal::GetCapturedStderr();
        const auto slot = static_cast<std::size_t>(c.slot);
        EXPECT_EQ(pool.genes[slot], c.replaced ? child : parent);
        const float before[] = {0.5f, 0.8f, 0.500005f};
        EXPECT_EQ(pool.errors[slot], c.replaced ? c.error : before[slot]);
        EXPECT_EQ(pool.best_error, c.best);
        const bool new_best = c.best != 0.5f;
        EXPECT_EQ(std::filesystem::exists("matcher_" + std::to_string(c.error) + ".txt"), new_best);
        if (c.decision == SlotDecision::GOOD) {
            EXPECT_EQ(line,
                      "E:   1 OMSE: 0.800000 NMSE: 0.700000 BMSE: 0.500000 father   2 mother   0 "
                      "Good\n");
        }
    }
    // One gene a line.
    std::ifstream matcher("matcher_0.300000.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(matcher, line);) lines.push_back(line);
    EXPECT_EQ(lines, std::vector<std::string>(TUNING_GENE_COUNT, "2"));
}

}  // namespace
