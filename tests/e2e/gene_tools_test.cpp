// The harvesting and tuning tools through the real program, in a scratch
// working directory: their messages in order and their replies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/engine_process.h"
#include "tools/tool_fixture.h"

namespace {

// Whether the lines appear in the text in this order (other text may lie
// between them).
::testing::AssertionResult in_order(const std::string& text,
                                    const std::vector<std::string>& lines) {
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const std::size_t at = text.find(line, from);
        if (at == std::string::npos) {
            return ::testing::AssertionFailure() << "missing or out of order: " << line;
        }
        from = at + line.size();
    }
    return ::testing::AssertionSuccess();
}

// The CPU build on one thread without networks, 30 playouts a search.
EngineRun run_small(const std::string& input, const std::string& stop_text = "") {
    return run_engine(VANTU_CPU_BINARY, {"--gtp", "--noponder", "--nonets", "-t", "1", "-p", "30"},
                      input, 60, stop_text);
}

TEST(GeneSplitCommand, JudgesEachGameAndAnswersOnce) {
    const ScratchDirectory dir;
    ScratchDirectory::write("games.sgf",
                            game_text(16) + "(;GM[1]SZ[9];B[ee];W[ee])\n" + game_text(10));
    const EngineRun run = run_small("genesplit games.sgf\nname\n");
    EXPECT_EQ(run.out, "= \n\n= Vantu\n\n");
    // Off 19x19 there is no value evaluation: nothing is decided.
    EXPECT_TRUE(
        in_order(run.err, {"Total games in file: 3\n", "Score: -1.000000\n",
                           "GENETIC moving to next game\n", "Game 2 not loaded: Illegal move\n",
                           "GENETIC moving to next game\n", "GENETIC moving to next game\n"}));
    EXPECT_EQ(run.err.find("Score:", run.err.find("Score:") + 1), std::string::npos);
    EXPECT_EQ(dir.file_names(), std::vector<std::string>{"games.sgf"});
    EXPECT_EQ(run.exit_status, 0);
}

TEST(GeneSplitCommand, UnreadableFileIsRefused) {
    const ScratchDirectory dir;
    const EngineRun run = run_small("genesplit missing.sgf\n4 genesplit\nname\n");
    EXPECT_EQ(run.out, "? Error opening file\n\n?4 Error opening file\n\n= Vantu\n\n");
}

TEST(GeneTuneCommand, WithoutPositionsFailsAndTheLoopGoesOn) {
    const ScratchDirectory dir;
    const EngineRun run = run_small("genetune\nname\n");
    EXPECT_EQ(run.out, "? No positions loaded\n\n= Vantu\n\n");
    EXPECT_TRUE(in_order(run.err, {"Loaded 0 winning, 0 losing positions, 0 drawn\n"}));
}

TEST(GeneTuneCommand, MeasuresThePositionsThenThePool) {
    const ScratchDirectory dir;
    ScratchDirectory::write("win\\1.sgf", game_text(12));
    ScratchDirectory::write("loss\\4.sgf", game_text(9));
    ScratchDirectory::write("draw\\2.sgf", game_text(20));
    // The tool never ends by itself: the run stops at the first pool line.
    const EngineRun run = run_small("genetune\n", "Pool 0\n");
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(in_order(run.err, {"Loaded 1 winning, 1 losing positions, 1 drawn\n",
                                   "Starting MSE: ", "Filling pool of 500 entries...done\n",
                                   "Getting pool errors...\n", "MSE: ", " BMSE: ", " Pool 0\n"}));
}

}  // namespace
