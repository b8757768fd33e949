// The network analysis commands over GTP: replies on standard output, the
// heatmap diagram on standard error.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/engine_process.h"

namespace {

// The lines of text that look like heatmap rows: 19 cells of "%3d ".
std::vector<std::string> heatmap_rows(const std::string& text) {
    static const std::regex row("( {0,2}[0-9]{1,3} ){19}");
    std::vector<std::string> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, row)) rows.push_back(line);
    }
    return rows;
}

}  // namespace

TEST(NetworkCommands, OffNineteenTheValueIsHalfAndTheHeatmapEmpty) {
    EngineRun run = run_gtp("boardsize 9\nvn_winrate\n3 heatmap\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "= \n\n= 0.500000\n\n=3 \n\n");
    std::string zeros;
    for (int c = 0; c < 19; ++c) zeros += "  0 ";
    const std::vector<std::string> rows = heatmap_rows(run.err);
    ASSERT_EQ(rows.size(), 19u);
    for (const std::string& row : rows) EXPECT_EQ(row, zeros);
}

TEST(NetworkCommands, OffNineteenWinrateIsThePlayoutsEstimate) {
    // Black's wall down the middle and more stones against white's passes:
    // every playout is black's, and no value network may pull that to a
    // draw.
    std::string script = "boardsize 9\n";
    for (const char* v :
         {"e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "c3", "c7", "g3", "g7", "b5"}) {
        script += std::string("play b ") + v + "\nplay w pass\n";
    }
    EngineRun run = run_gtp(script + "1 mc_winrate\n2 winrate\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(run.out.ends_with("=1 1.000000\n\n=2 1.000000\n\n")) << run.out;
}

TEST(NetworkCommands, ValueWinrateAndHeatmapOnNineteen) {
    EngineRun run = run_gtp("play b q16\n1 vn_winrate\n2 winrate\n3 heatmap\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(std::regex_match(run.out,
                                 std::regex("= \n\n=1 0\\.[0-9]{6}\n\n=2 0\\.[0-9]{6}\n\n=3 \n\n")))
        << run.out;
    const std::vector<std::string> rows = heatmap_rows(run.err);
    ASSERT_EQ(rows.size(), 19u);
    // Q16 is taken: column Q of row 16, the fourth row from the top.
    EXPECT_EQ(rows[3].substr(15 * 4, 4), "  0 ");
}
