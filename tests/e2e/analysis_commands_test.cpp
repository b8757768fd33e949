// Scoring and analysis commands and the playout benchmark over GTP.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/engine_process.h"

namespace {

// The replies on standard output, without their "= " marks and blank lines.
std::vector<std::string> replies_of(const std::string& out) {
    std::vector<std::string> replies;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find("\n\n", start);
        if (end == std::string::npos) break;
        std::string reply = out.substr(start, end - start);
        if (reply.rfind("= ", 0) == 0) reply.erase(0, 2);
        replies.push_back(reply);
        start = end + 2;
    }
    return replies;
}

std::set<std::string> points_of(const std::string& text) {
    std::istringstream words(text);
    std::set<std::string> points;
    for (std::string word; words >> word;) points.insert(word);
    return points;
}

// One white string owning the whole 5x5 board with nine single-point eyes.
const char* const WHITE_WALLS =
    "boardsize 5\n"
    "play w b5\nplay w d5\n"
    "play w a4\nplay w b4\nplay w c4\nplay w d4\nplay w e4\n"
    "play w b3\nplay w d3\n"
    "play w a2\nplay w b2\nplay w c2\nplay w d2\nplay w e2\n"
    "play w b1\nplay w d1\n";

TEST(AnalysisCommands, ScoresOfTheEmptyBoard) {
    EngineRun run = run_gtp(
        "mc_score\nfinal_score\nkomi 0\nmc_score\nfinal_score\nkomi -0.05\nmc_score\n"
        "3 final_score\n",
        {"--quiet", "--nonets"});
    EXPECT_EQ(run.exit_status, 0);
    // A draw only when the margin is exactly 0, however small it is.
    EXPECT_EQ(run.out, "= W+7.5\n\n= W+7.5\n\n= \n\n= 0\n\n= 0\n\n= \n\n= B+0.05\n\n=3 B+0.05\n\n");
}

TEST(AnalysisCommands, SettledBoard) {
    EngineRun run = run_gtp(std::string(WHITE_WALLS) +
                                "mc_score\nfinal_score\nmc_winrate\n7 mc_winrate\n"
                                "final_status_list\nfinal_status_list seki\n"
                                "final_status_list dead\n8 final_status_list alive dead\n",
                            {"--quiet", "--nonets", "--threads", "3"});
    EXPECT_EQ(run.exit_status, 0);
    const std::vector<std::string> replies = replies_of(run.out);
    ASSERT_EQ(replies.size(), 17u + 8u) << run.out;
    // After 16 white stones black is to move, and every playout is lost.
    EXPECT_EQ(replies[17], "W+32.5");
    EXPECT_EQ(replies[18], "W+32.5");
    EXPECT_EQ(replies[19], "0.000000");
    EXPECT_EQ(replies[20], "=7 0.000000");
    EXPECT_EQ(replies[21], "");
    EXPECT_EQ(replies[22], "");
    EXPECT_EQ(replies[23], "");
    const std::string alive = replies[24];
    ASSERT_EQ(alive.rfind("=8 ", 0), 0u) << alive;
    EXPECT_EQ(alive.find('\n'), std::string::npos) << alive;
    EXPECT_EQ(points_of(alive.substr(3)).size(), 16u) << alive;
}

TEST(AnalysisCommands, InfluenceRepliesFirstThenDrawsTheTerritoryMap) {
    EngineRun run = run_gtp("play b g7\nplay w n13\ninfluence\n", {"--nonets"});
    EXPECT_EQ(run.out, "= \n\n= \n\n= \n\n");
    // No playout has run: no stone counts as dead, and 21 erosions leave only
    // the stones themselves (away from the edges and from each other).
    std::string expected;
    for (int row = 19; row >= 1; --row) {
        for (int column = 1; column <= 19; ++column) {
            if (row == 7 && column == 7) {
                expected += "X ";
            } else if (row == 13 && column == 13) {
                expected += "O ";
            } else {
                expected += ". ";
            }
        }
        expected += "\n";
    }
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
}

TEST(AnalysisCommands, BenchReportsOnStandardErrorAndRepliesWhenDone) {
    // Tiny games keep the 200,000 of them short.
    EngineRun run = run_gtp("boardsize 3\nbench\n", {"--nonets", "--threads", "2"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "= \n\n= \n\n");
    const std::size_t report = run.err.find("200000 games in ");
    ASSERT_NE(report, std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" g/s per thread)\nAvg Len: ", report), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" Score: ", report), std::string::npos) << run.err;

    EngineRun quiet = run_gtp("boardsize 3\nbench\n", {"--nonets", "--quiet", "--threads", "2"});
    EXPECT_EQ(quiet.out, "= \n\n= \n\n");
    EXPECT_EQ(quiet.err.find("games in"), std::string::npos) << quiet.err;
}

// One position gets one judgement, whatever the process and its thread
// count: a 19x19 middle game, where the playouts decide most strings (a
// verdict drawn from the clock once gave it three scores in five runs), and
// a stone in open play between two walls.
TEST(AnalysisCommands, OnePositionGetsOneVerdictInEveryProcess) {
    const std::string judge = "final_score\nfinal_status_list dead\nprintsgf\n";
    std::string input = std::string("loadsgf ") + VANTU_TEST_DATA_DIR +
                        "/tom9d-2004-excerpt.sgf 100\n" + judge + "boardsize 9\nplay b e5\n";
    for (const char* column : {"a", "b", "c", "d", "e", "f", "g", "h", "j"}) {
        input += std::string("play b ") + column + "3\nplay w " + column + "7\n";
    }
    input += judge;
    std::string first;
    for (const char* threads : {"1", "4", "1", "4"}) {
        SCOPED_TRACE(threads);
        const EngineRun run = run_gtp(input, {"--quiet", "--nonets", "-t", threads});
        ASSERT_EQ(replies_of(run.out).size(), 27u) << run.out;
        if (first.empty()) first = run.out;
        EXPECT_EQ(run.out, first);
    }
}

// Finished 9x9 games of GNU Go 3.8 against itself (level 1, Chinese rules,
// komi 7.5), with GNU Go's final_score and final_status_list dead.
struct ScoredGame {
    const char* name;
    const char* moves;
    const char* score;
    std::set<std::string> dead;
};

void PrintTo(const ScoredGame& game, std::ostream* os) {
    *os << game.name;
}

class FinishedGame : public testing::TestWithParam<ScoredGame> {};

TEST_P(FinishedGame, ScoreAndDeadStonesAgreeWithGnuGo) {
    const ScoredGame& game = GetParam();
    std::string input = "boardsize 9\nkomi 7.5\n";
    std::istringstream moves(game.moves);
    int count = 0;
    for (std::string move; moves >> move; ++count) {
        input += "play " + move.substr(0, 1) + " " + move.substr(1) + "\n";
    }
    input += "final_score\nfinal_status_list dead\n";
    EngineRun run = run_gtp(input, {"--quiet", "--nonets"});
    const std::vector<std::string> replies = replies_of(run.out);
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(2 + count + 2)) << run.out;
    EXPECT_EQ(replies[static_cast<std::size_t>(2 + count)], game.score);
    EXPECT_EQ(points_of(replies[static_cast<std::size_t>(3 + count)]), game.dead);
}

INSTANTIATE_TEST_SUITE_P(
    GnuGoSelfPlay, FinishedGame,
    testing::Values(
        ScoredGame{"two_dead_stones",
                   "bf5 wd5 be7 we3 bc6 wg4 bg7 wc3 bc5 wd6 bd7 wg5 bd4 wd3 be4 wb4 bb5 wh6 bh7 "
                   "wf4 bg6 wc4 be5 wh5 bj6 wj5 bj7 wa5 ba6 wa4 bpass wpass",
                   "W+4.5",
                   {"D6", "D5"}},
        ScoredGame{"no_dead_stones",
                   "be5 wd4 be4 wd5 bd6 wd3 bf6 wc6 bf2 wd7 be8 wd8 be7 we2 be3 wd2 bf1 we9 bf9 "
                   "wd9 bg8 we1 be6 wc7 bpass wpass",
                   "W+2.5",
                   {}},
        ScoredGame{"two_dead_strings",
                   "be5 wc4 bc5 we3 bb5 wf7 bg5 wb3 bd7 wh6 bh5 wh8 bg3 we8 bd8 wg6 bf2 we2 be1 "
                   "wc2 bd1 wj5 bj4 wj6 bh3 wd9 bc9 we9 bc8 we6 bd4 wd6 bb4 wc3 bc6 wd5 be7 wf6 "
                   "be4 wg8 bf5 wpass bpass",
                   "B+27.5",
                   {"C4", "B3", "C3", "C2", "E3", "E2"}}),
    [](const testing::TestParamInfo<ScoredGame>& info) { return std::string(info.param.name); });

}  // namespace
