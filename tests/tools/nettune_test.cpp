// Sampling of value-network training positions along a game's main line.
#include "tools/nettune.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "frontend/startup.h"

namespace {

// The first game of the 2004 excerpt (over 200 moves) as the game reader
// hands it over (from behind the root's ";"), with its result and, when
// asked, its tenth move replaced.
std::string real_game(const std::string& result, const std::string& tenth_move = "") {
    std::ifstream in(std::string(VANTU_TEST_DATA_DIR) + "/tom9d-2004-excerpt.sgf");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::string sgf = all.substr(2, all.find(')') - 2);
    sgf.replace(sgf.find("RE[B+10.5]"), 10, "RE[" + result + "]");
    if (!tenth_move.empty()) {
        size_t at = 0;
        for (int i = 0; i < 10; ++i) at = sgf.find(i % 2 == 0 ? ";B[" : ";W[", at + 1);
        sgf.replace(at + 3, 2, tenth_move);
        // The changed move changes later captures: keep the opening only.
        sgf.resize(sgf.find(";", sgf.find(";", at + 1) + 200));
    }
    return sgf;
}

std::vector<NetTrainingRecord> gather(const std::string& sgf, std::uint32_t seed,
                                      bool* left_at_corner = nullptr) {
    SgfNode root;
    root.load_text(sgf);
    Xoroshiro128Plus rng;
    rng.seed(seed);
    std::vector<NetTrainingRecord> records;
    const bool left = gather_value_records(root, rng, records);
    if (left_at_corner != nullptr) *left_at_corner = left;
    return records;
}

TEST(NetTune, TargetsMoveFromAHalfToTheResult) {
    set_default_settings();
    int records = 0;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        for (const char* result : {"B+R", "W+3.5"}) {
            for (const NetTrainingRecord& r : gather(real_game(result), seed)) {
                ++records;
                // 0.5 at the start, the result at the end: 0.5 + s * f / 2.
                EXPECT_FLOAT_EQ(r.value_target, 0.5f + 0.5f * r.signed_progress);
                EXPECT_EQ(r.winner_sign, r.winner_to_move == 1.0f ? 1.0f : -1.0f);
                EXPECT_LT(std::fabs(r.signed_progress), 1.0f);
                EXPECT_EQ(r.planes.size(), static_cast<std::size_t>(INPUT_PLANE_COUNT));
            }
        }
    }
    // About one position in eight of 20 games of over 200 moves.
    EXPECT_GT(records, 20 * 200 / 8 / 2);
    EXPECT_LT(records, 20 * 300 / 8 * 2);
}

TEST(NetTune, UndecidedGamesAndCornerOpeningsGiveNoLaterRecords) {
    set_default_settings();
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        EXPECT_TRUE(gather(real_game("?"), seed).empty());
        // The tenth move on a 1-1 point: nothing from the tenth position on
        // (progress k / L with k below 9; L is the main line's node count).
        const std::string corner = real_game("B+R", "aa");
        const float length = static_cast<float>(std::count(corner.begin(), corner.end(), ';'));
        bool left_at_corner = false;
        for (const NetTrainingRecord& r : gather(corner, seed, &left_at_corner)) {
            EXPECT_LT(std::fabs(r.signed_progress) * length, 8.5f);
        }
        // Said, for the report to count.
        EXPECT_TRUE(left_at_corner);
        gather(real_game("B+R"), seed, &left_at_corner);
        EXPECT_FALSE(left_at_corner);
    }
}

}  // namespace
