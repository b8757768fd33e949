// The pn tool over GTP: its lines on standard error, one empty success, and
// the game left as it was.
#include <gtest/gtest.h>

#include <string>

#include "e2e/engine_process.h"

namespace {

// showboard's diagram starting at or after from, without the clock lines.
std::string diagram_after(const std::string& err, size_t from) {
    const size_t start = err.find("Passes:", from);
    if (start == std::string::npos) return "";
    return err.substr(start, err.find("Black time:", start) - start);
}

TEST(PnCommand, SolvesEveryGroupAndLeavesTheGameAlone) {
    // Black B2 is in atari inside white's wall, white's one eye at D2 needs
    // the capture at A1, black's top group has two eyes. White to move.
    const std::string setup =
        "boardsize 5\n"
        "play w a3\nplay w b3\nplay w c3\nplay w d3\nplay w e3\n"
        "play w c2\nplay w e2\nplay w c1\nplay w d1\nplay w e1\n"
        "play b b5\nplay b d5\nplay b a4\nplay b b4\nplay b c4\nplay b d4\nplay b e4\n"
        "play b a2\nplay b b2\nplay b b1\n";
    EngineRun run = run_gtp(setup + "showboard\n7 pn\nshowboard\n");
    ASSERT_EQ(run.exit_status, 0);
    // boardsize, the twenty moves and showboard, then pn and showboard.
    std::string replies;
    for (int i = 0; i < 22; ++i) replies += "= \n\n";
    EXPECT_EQ(run.out, replies + "=7 \n\n= \n\n");

    const std::string lines =
        "Scanning group B2\n"
        "P: 10000000 D: 0 Iter: 1 PV: A1 \n"
        "Marking B2 as seen\n"
        "Scanning group B3\n"
        "P: 0 D: 10000000 Iter: 31 PV: A1 B1 B2 A5 \n"
        "Marking B3 as seen\n"
        "Scanning group B4\n"
        "P: 0 D: 10000000 Iter: 0 PV: \n"
        "Marking B4 as seen\n";
    const size_t before = run.err.find("Passes:");
    const size_t at = run.err.find(lines);
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_LT(before, at);
    const std::string diagram = diagram_after(run.err, before);
    EXPECT_NE(diagram.find(" 1 .(X)O O O  1"), std::string::npos) << diagram;
    EXPECT_EQ(diagram_after(run.err, at), diagram);
}

TEST(PnCommand, BoardWithoutLongerStringsAnswersAtOnce) {
    EngineRun run = run_gtp("boardsize 5\nplay b c3\nplay w d4\n3 pn\n");
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "= \n\n= \n\n= \n\n=3 \n\n");
    EXPECT_EQ(run.err.find("Scanning"), std::string::npos) << run.err;
}

}  // namespace
