// The move-predictor fitting tool: which positions a game gives, which
// patterns are fitted, one minorization-maximization pass worked by hand,
// and the layout of the weight file.
#include "tools/tune.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/playout_pattern_table.h"
#include "frontend/startup.h"
#include "sgf/sgf_node.h"
#include "util/settings.h"

namespace {

const std::string FIXTURE = std::string(VANTU_TEST_DATA_DIR) + "/tune_games.sgf";

// The fixture's games, in file order.
enum FixtureGame {
    ENDS_WITHOUT_PASS,  // B E5, W C7, B G3
    ENDS_WITH_PASS,     // B E5, W C7, B pass
    ROOT_ONLY,
    OCCUPIED_POINT,  // W plays on black's E5
    BAD_COORDINATE,  // W "zz" on 9x9
    WRONG_COLOUR,    // B E5, B C7: no white move after black's
};

class TuneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        set_default_settings();
        quiet_mode = true;
        thread_count = 1;
        if (playout_patterns == nullptr) {
            PlayoutPatternTable::install(std::make_unique<PlayoutPatternTable>());
        }
        for_each_sgf_game(FIXTURE,
                          [this](const std::string& text, std::size_t) { games_.push_back(text); });
        ASSERT_EQ(games_.size(), 6u);
    }

    TuningSet gather(FixtureGame game, bool sample_all) const {
        TuningSet set;
        gather_game_examples(games_[game], game, set,
                             [sample_all] { return std::uint64_t{sample_all ? 3u : 4u}; });
        return set;
    }

    std::vector<std::string> games_;
};

std::size_t total_candidates(const TuningSet& set) {
    std::size_t total = 0;
    for (const TuningExample& example : set.examples) total += example.candidates.size();
    return total;
}

const MoveFeatures& played(const TuningExample& example) {
    return example.candidates.at(example.played_index);
}

TEST_F(TuneTest, EachGameGivesItsSampledPositionsAndPassExamples) {
    const struct {
        FixtureGame game;
        bool sample_all;
        std::size_t examples;
    } cases[] = {
        {ENDS_WITHOUT_PASS, true, 3 + 2}, {ENDS_WITHOUT_PASS, false, 0},
        {ENDS_WITH_PASS, true, 3},        {ROOT_ONLY, true, 2},
        {OCCUPIED_POINT, true, 1},  // read up to its damage: no pass examples
        {BAD_COORDINATE, true, 1},  // the same
        {WRONG_COLOUR, true, 1 + 2},
    };
    for (const auto& c : cases) {
        const TuningSet set = gather(c.game, c.sample_all);
        EXPECT_EQ(set.examples.size(), c.examples) << "game " << c.game;
        EXPECT_EQ(set.candidate_count, total_candidates(set)) << "game " << c.game;
    }
}

TEST_F(TuneTest, ExamplesPointAtTheMovePlayedAndPassExamplesAtThePass) {
    const TuningSet set = gather(ENDS_WITHOUT_PASS, true);
    ASSERT_EQ(set.examples.size(), 5u);
    // Black's E5 on the empty board: tengen, the diamond all empty, fifth line.
    EXPECT_EQ(played(set.examples[0]).pattern, 0xAAAAAA);
    EXPECT_TRUE(played(set.examples[0]).has(71));
    // White's C7 at move distance 6 from E5, on the third line.
    EXPECT_TRUE(played(set.examples[1]).has(73 + 6));
    EXPECT_TRUE(played(set.examples[1]).has(69));

    // After three moves white passes first (78 points and the pass), then
    // black, to move, answers with the passer's own legal moves.
    for (const std::size_t e : {3u, 4u}) {
        const TuningExample& example = set.examples[e];
        ASSERT_EQ(example.candidates.size(), 79u);
        EXPECT_EQ(example.played_index, 78u);
        EXPECT_EQ(played(example).pattern, PASS_PATTERN_CODE);
    }
    EXPECT_TRUE(played(set.examples[3]).has(65));
    EXPECT_TRUE(played(set.examples[4]).has(66));

    // A game that ends with a pass keeps its own pass as an ordinary example.
    const TuningSet ended = gather(ENDS_WITH_PASS, true);
    ASSERT_EQ(ended.examples.size(), 3u);
    EXPECT_EQ(played(ended.examples[2]).pattern, PASS_PATTERN_CODE);
}

TEST_F(TuneTest, ProgressLinesNameTheGameAndItsDamage) {
    quiet_mode = false;
    TuningSet set;
    testing::internal::CaptureStderr();
    gather_game_examples(games_[ROOT_ONLY], 2, set, [] { return std::uint64_t{0}; });
    gather_game_examples(games_[OCCUPIED_POINT], 3, set, [] { return std::uint64_t{0}; });
    // Setup and comment nodes are no moves.
    gather_game_examples("GM[1]SZ[9];B[ee];C[x];AB[cc]PL[W];W[gg];PL[B])", 4, set,
                         [] { return std::uint64_t{0}; });
    const std::string log = testing::internal::GetCapturedStderr();
    // Two pass examples on the empty 9x9 board: 81 points and the pass each;
    // then black's E5 on it, the position before the damage.
    EXPECT_EQ(log,
              "Game 3,   0 moves, 2 positions, 164 allpos\n"
              "Game 4 read up to its damage: Illegal move\n"
              "Game 4,   1 moves, 3 positions, 246 allpos\n"
              "Game 5,   2 moves, 6 positions, 490 allpos\n");
}

// The weight tests build their examples by hand and need only silence.
class TuneWeightsTest : public ::testing::Test {
  protected:
    void SetUp() override { quiet_mode = true; }
};

// One example per entry: the candidates' patterns and feature bits, the
// first candidate played.
TuningExample example_of(const std::vector<std::pair<std::int32_t, std::vector<int>>>& moves) {
    TuningExample example;
    for (const auto& [pattern, bits] : moves) {
        MoveFeatures move;
        move.pattern = pattern;
        for (const int bit : bits) move.set(bit);
        example.candidates.push_back(move);
    }
    return example;
}

TEST_F(TuneWeightsTest, GoodPatternsNeedFiveThousandCandidatesAndComeByCount) {
    // Codes and how many candidates carry them, spread over examples of 100.
    const std::pair<std::int32_t, int> counts[] = {
        {0x000010, 5000}, {0x000020, 4999}, {0x000005, 5000}, {0x000030, 6000}, {0x000040, 1}};
    std::vector<TuningExample> examples;
    for (const auto& [code, count] : counts) {
        for (int done = 0; done < count; done += 100) {
            examples.push_back(example_of(std::vector<std::pair<std::int32_t, std::vector<int>>>(
                static_cast<std::size_t>(std::min(100, count - done)), {code, {}})));
        }
    }
    int distinct = 0;
    const std::vector<std::uint64_t> good =
        choose_good_patterns(examples, GOOD_PATTERN_MIN_COUNT, &distinct);
    EXPECT_EQ(distinct, 5);
    EXPECT_EQ(good, (std::vector<std::uint64_t>{0x30, 0x05, 0x10}));

    TuningWeights tuning(good);
    tuning.run_pass(examples);
    EXPECT_EQ(tuning.weights().pattern_weights.count(0x20), 0u);
    EXPECT_EQ(tuning.weights().pattern_weight(0x20), 1.0f);
    EXPECT_EQ(tuning.weights().pattern_weights.size(), 3u);
}

// Two examples, the first candidate played in each:
//   1: P with bit 0, Q
//   2: P, Q, Q
// From all weights 1.0, with one virtual win and one virtual loss each:
//   P = (1 + 2) / (1 + 1/2 + 1/3) = 18/11, Q = 1 / (1 + 1/2 + 2/3) = 6/13;
//   bit 0 (only in example 1, where the strengths are 18/11 and 6/13):
//   2 / (1 + (18/11) / (18/11 + 6/13)) = 2 / 1.78.
constexpr std::int32_t P = 0x123456;
constexpr std::int32_t Q = 0x00ABCD;

std::vector<TuningExample> worked_examples() {
    return {example_of({{P, {0}}, {Q, {}}}), example_of({{P, {}}, {Q, {}}, {Q, {}}})};
}

TEST_F(TuneWeightsTest, OnePassMatchesTheWorkedUpdate) {
    const std::vector<TuningExample> examples = worked_examples();
    TuningWeights tuning(choose_good_patterns(examples, 1, nullptr));
    ASSERT_EQ(tuning.good_patterns(), (std::vector<std::uint64_t>{Q, P}));
    tuning.run_pass(examples);
    const PriorWeights& weights = tuning.weights();
    EXPECT_FLOAT_EQ(weights.pattern_weight(P), 18.0f / 11.0f);
    EXPECT_FLOAT_EQ(weights.pattern_weight(Q), 6.0f / 13.0f);
    EXPECT_FLOAT_EQ(weights.feature_weights[0], 2.0f / 1.78f);
    // Never seen: one virtual win against a virtual loss leaves 1.0 exactly.
    for (int bit = 1; bit < PREDICTOR_FEATURE_COUNT; ++bit) {
        EXPECT_EQ(weights.feature_weights[static_cast<std::size_t>(bit)], 1.0f) << bit;
    }
}

TEST_F(TuneWeightsTest, WithoutExamplesEveryWeightStaysOne) {
    TuningWeights tuning({});
    tuning.run_pass({});
    for (const float weight : tuning.weights().feature_weights) EXPECT_EQ(weight, 1.0f);
    EXPECT_TRUE(tuning.weights().pattern_weights.empty());
}

TEST_F(TuneWeightsTest, WeightFileListsFeaturesThenCodesThenPatternWeights) {
    const std::vector<TuningExample> examples = worked_examples();
    TuningWeights tuning(choose_good_patterns(examples, 1, nullptr));
    tuning.run_pass(examples);
    std::ostringstream out;
    tuning.write(out);

    std::string expected = "1.1236\n";
    for (int bit = 1; bit < PREDICTOR_FEATURE_COUNT; ++bit) expected += "1\n";
    expected += "\n" + std::to_string(Q) + ",\n" + std::to_string(P) + ",\n";
    expected += "\n0.461538,\n1.63636,\n";
    EXPECT_EQ(out.str(), expected);
}

}  // namespace
