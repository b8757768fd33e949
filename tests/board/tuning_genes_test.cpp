#include "board/tuning_genes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "board/board_fixture.h"
#include "board/playout_pattern_table.h"
#include "board/playout_policy.h"
#include "board/position.h"
#include "frontend/startup.h"

namespace {

TEST(PatternGroup, SortsCodesByAtariEdgeAndStones) {
    struct Case {
        int code;
        int group;
    };
    const Case cases[] = {
        {0x16551, 0},   // centre: the own string at v + W in atari
        {0x89aaa, 3},   // centre: the opponent's string at v - W in atari
        {0xc98aa, 6},   // centre: one of each in atari
        {0x0aaaa, 9},   // centre: nothing near
        {0x01159, 20},  // centre: two own stones, five of the opponent's
        {0x000aa, 21},  // centre: four own stones
        {0x0aabf, 25},  // edge: nothing near
        {0x0017f, 39},  // edge: three own stones, two of the opponent's
        {0x00057, 39},  // one point off the board, four own and three opponent stones
        {0x0aeff, 40},  // corner: nothing near
        {0x00dff, 47},  // corner: two own stones, one of the opponent's
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pattern_group(c.code), c.group) << std::hex << c.code;
    }
    for (int code = 0; code < PATTERN_CODE_COUNT; ++code) {
        const int group = pattern_group(code);
        ASSERT_TRUE(group >= 0 && group < PATTERN_GROUP_COUNT) << std::hex << code;
    }
}

// Builds tables from genes of its own and puts the process's genes and
// table back however the test ends.
class TuningGenes : public ::testing::Test {
  protected:
    void SetUp() override {
        set_default_settings();
        ensure_playout_patterns();
        saved_genes_ = tuning_genes;
        saved_table_ = std::make_unique<PlayoutPatternTable>(*playout_patterns);
    }
    void TearDown() override {
        tuning_genes = saved_genes_;
        PlayoutPatternTable::install(std::move(saved_table_));
    }

  private:
    std::vector<float> saved_genes_;
    std::unique_ptr<PlayoutPatternTable> saved_table_;
};

TEST_F(TuningGenes, DefaultGenesKeepTheCompiledInPolicy) {
    EXPECT_EQ(tuning_genes, std::vector<float>{1.0f});
    const PlayoutPatternTable table;
    for (float gene : table.genes) EXPECT_EQ(gene, 1.0f);
    EXPECT_EQ(table.empty_points_per_draw, EMPTY_POINTS_PER_DRAW);
    EXPECT_EQ(table.weak_string_limit, WEAK_STRING_LIMIT);
    for (int row = 0; row < PLAYOUT_PATTERN_COUNT; ++row) {
        const int code = playout_pattern_codes[row];
        ASSERT_EQ(table.weights[BLACK][code], playout_pattern_weights[row]) << std::hex << code;
    }
    EXPECT_EQ(table.weights[BLACK][0x00000], 1.0f);  // not listed
}

TEST_F(TuningGenes, GenesScaleTheirGroupAndConstants) {
    tuning_genes.assign(TUNING_GENE_COUNT, 1.0f);
    tuning_genes[GENE_FIRST_PATTERN_GROUP + pattern_group(0x0aaaa)] = 2.0f;
    tuning_genes[GENE_DRAW_DENSITY] = 2.0f;
    tuning_genes[GENE_WEAK_STRING_LIMIT] = 0.1f;
    tuning_genes[GENE_OWN_ATARI] = 3.0f;
    PlayoutPatternTable::install(std::make_unique<PlayoutPatternTable>());
    const PlayoutPatternTable& table = *playout_patterns;

    EXPECT_EQ(table.weights[BLACK][0x0aaaa], 2.0f * 0.145405f);
    EXPECT_EQ(table.weights[WHITE][0x0aaaa], 2.0f * 0.145405f);
    EXPECT_EQ(table.weights[BLACK][0x0aabf], 0.00337177f);
    EXPECT_EQ(table.genes[GENE_OWN_ATARI], 3.0f);
    EXPECT_EQ(table.genes[GENE_PASS_WEIGHT], 1.0f);
    EXPECT_EQ(table.weak_string_limit, 1);

    // Twice the draw density: one draw per 32 empty points.
    Position position;
    position.set_size_and_rehash(19);
    position.play_playout_move();
    ASSERT_EQ(position.playout_weights.size(), 361u / 32 + 1);
    EXPECT_EQ(position.playout_weights.back().vertex, PASS_MOVE);
}

}  // namespace
