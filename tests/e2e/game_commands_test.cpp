// Game set-up commands over GTP: replies, failures, and the position they
// leave, seen through showboard's diagram on standard error.
#include <gtest/gtest.h>

#include <string>

#include "e2e/engine_process.h"

namespace {

// One GTP session: name becomes the test's suffix, input is all of standard input, and
// expected_out is the exact standard output.
struct Transcript {
    const char* name;
    std::string input;
    std::string expected_out;
};

// Shown by name in test failures instead of as raw bytes.
void PrintTo(const Transcript& t, std::ostream* os) {
    *os << t.name;
}

class GameCommandTranscript : public testing::TestWithParam<Transcript> {};

TEST_P(GameCommandTranscript, RepliesExactly) {
    const Transcript& t = GetParam();
    // --quiet keeps the engine's standard output to replies; exit status 0 means the engine ended
    // normally at end of input, without being killed.
    EngineRun run = run_gtp(t.input, {"--quiet"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, t.expected_out);
}

// Replies follow the input line by line. In boardsize, "9x9" is a syntax error, "99999999999" is
// an unacceptable size, and the ids 1 and 2 come back on the replies to sizes 25 and 2. In komi,
// "1e400" and "99999999999" are refused, so the final mc_score still shows W+10.0 from "+1e1".
INSTANTIATE_TEST_SUITE_P(
    Gtp, GameCommandTranscript,
    testing::Values(
        // An argument that is not wholly a number is no number at all.
        Transcript{"boardsize",
                   "boardsize 9\nboardsize 1\nboardsize 26\nboardsize\nboardsize x\n"
                   "boardsize 9x9\nboardsize 99999999999\n1 boardsize 25\n2 boardsize 2\n",
                   "= \n\n? unacceptable size\n\n? unacceptable size\n\n? syntax not understood\n\n"
                   "? syntax error\n\n? syntax error\n\n? unacceptable size\n\n=1 \n\n=2 \n\n"},
        // mc_score on the empty board shows the komi.
        Transcript{"komi",
                   "komi 6.5\nkomi\nkomi abc\nkomi 7,5\nkomi 7.5.\nmc_score\nkomi -3\n"
                   "komi +1e1\nmc_score\nkomi 1e400\nkomi 99999999999\nkomi -1e400\nmc_score\n",
                   "= \n\n? syntax not understood\n\n? syntax error\n\n? syntax error\n\n"
                   "? syntax error\n\n= W+6.5\n\n= \n\n= \n\n= W+10.0\n\n"
                   "? unacceptable komi\n\n? unacceptable komi\n\n? unacceptable komi\n\n"
                   "= W+10.0\n\n"},
        Transcript{"play",
                   "play b d4\nplay w d4\nplay w t19\nplay w t20\nplay b i5\nplay x a1\n"
                   "play b a0\nplay b\nplay\nplay white e5x\n",
                   "= \n\n? illegal move\n\n= \n\n? illegal move\n\n? illegal move\n\n"
                   "? illegal move\n\n? illegal move\n\n? syntax not understood\n\n"
                   "? syntax not understood\n\n= \n\n"},
        Transcript{"play_off_small_board", "boardsize 9\nplay b j9\nplay b k9\nplay b j10\n",
                   "= \n\n= \n\n? illegal move\n\n? illegal move\n\n"},
        Transcript{"pass_and_resign_are_passes", "play b pass\nplay w resign\nplay xyz pass\n",
                   "= \n\n= \n\n= \n\n"},
        Transcript{"undo",
                   "undo\nplay b d4\nundo\nundo\nplay b d4\nboardsize 9\nundo\n"
                   "play b c3\nclear_board\nundo\n",
                   "? cannot undo\n\n= \n\n= \n\n? cannot undo\n\n= \n\n= \n\n? cannot undo\n\n"
                   "= \n\n= \n\n? cannot undo\n\n"},
        Transcript{"showboard_replies_empty", "5 showboard\n", "=5 \n\n"},
        Transcript{"kgs_commands", "kgs-game_over\n3 kgs-chat private bob hello there\nkgs-chat\n",
                   "= \n\n?3 I'm a go bot, not a chat bot.\n\n? I'm a go bot, not a chat bot.\n\n"},
        Transcript{"tabs_separate_words", "play\tb\t\td4\nplay\tb\td4\n",
                   "= \n\n? illegal move\n\n"}),
    [](const testing::TestParamInfo<Transcript>& info) { return std::string(info.param.name); });

// The board part of the diagram: from the column-letter line to the Hash line.
std::string board_lines(const std::string& err) {
    // Both searches find first occurrences, so only the first diagram is cut out; when either
    // marker is missing, all of err is returned, and a failing comparison then prints it in full.
    size_t start = err.find("   a ");
    size_t end = err.find("Hash:");
    if (start == std::string::npos || end == std::string::npos) return err;
    return err.substr(start, end - start);
}

TEST(GameCommands, ShowboardDrawsThePositionOnStandardError) {
    // No --quiet here, so the diagram appears on standard error, while standard output holds just
    // the four empty successes.
    EngineRun run = run_gtp("boardsize 9\nplay w c3\nplay b e5\nshowboard\n");
    EXPECT_EQ(run.out, "= \n\n= \n\n= \n\n= \n\n");
    // Columns skip i, so 9x9 runs a to j; e5, the last stone played, is drawn as (X).
    EXPECT_EQ(board_lines(run.err),
              "   a b c d e f g h j \n"
              " 9 . . . . . . . . .  9\n"
              " 8 . . . . . . . . .  8\n"
              " 7 . . + . + . + . .  7\n"
              " 6 . . . . . . . . .  6\n"
              " 5 . . + .(X). + . .  5\n"
              " 4 . . . . . . . . .  4\n"
              " 3 . . O . + . + . .  3\n"
              " 2 . . . . . . . . .  2\n"
              " 1 . . . . . . . . .  1\n"
              "   a b c d e f g h j \n\n");
}

TEST(GameCommands, ReplayWithCaptureUndoAndClearBoard) {
    // Black captures the white stone at b1 (a corner atari), then undo brings it back.
    EngineRun run = run_gtp(
        "boardsize 5\nplay w a1\nplay b b1\nplay w e5\nplay b a2\nshowboard\nundo\nshowboard\n"
        "clear_board\nshowboard\n");
    // After b a2, the white stone on a1 has no liberties left (b1 and a2 are black), so the first
    // diagram shows one prisoner and an empty a1.
    ASSERT_EQ(run.exit_status, 0);
    size_t first = run.err.find("Black (X) Prisoners: 1");
    EXPECT_NE(first, std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" 1 . X . . .  1"), std::string::npos) << run.err;
    // The search starts from the first prisoner line, so the row that shows O back on a1 has to
    // come from the diagram drawn after undo.
    EXPECT_NE(run.err.find(" 1 O X . . .  1", first), std::string::npos) << run.err;
    // rfind finds the last diagram, the one after clear_board, so an empty row 1 and Black to move
    // are checked only there.
    size_t last = run.err.rfind("Passes:");
    EXPECT_NE(run.err.find(" 1 . . . . .  1", last), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Black (X) to move", last), std::string::npos) << run.err;
}

TEST(GameCommands, PassesAreCountedAndClearedByAStone) {
    EngineRun run = run_gtp("play b pass\nplay w pass\nshowboard\nplay b d4\nshowboard\n");
    // The last "Passes:" belongs to the diagram after d4; the find at 619 must land exactly on it,
    // which shows that this diagram's count reads 0.
    size_t second = run.err.rfind("Passes:");
    EXPECT_NE(run.err.find("Passes: 2 "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Passes: 0 ", second), second) << run.err;
}

}  // namespace
