// A controller's view: every line gets exactly one reply, in time, whatever
// word it holds; tools and console commands answer once they end; file
// names keep their case; printsgf writes the game on the board; clock and
// komi values neither overflow nor make the engine think for weeks.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/engine_process.h"

namespace {

// A line without its reply after this long fails the case instead of
// hanging it.
constexpr int LINE_TIME_LIMIT_MS = 30000;

// The reply to genmove: a vertex or a pass, whichever the search chose.
const std::string A_MOVE = "<a move>";

// The engine runs in a scratch directory of the case's own that holds
// Games.SGF, a small collection of 19x19 games; file names are relative to
// it.
struct Exchange {
    std::string line;
    std::string reply;
};

struct SafetyCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<Exchange> exchanges;
};

void PrintTo(const SafetyCase& c, std::ostream* os) {
    *os << c.name;
}

class SafetyTranscript : public testing::TestWithParam<SafetyCase> {};

TEST_P(SafetyTranscript, EveryLineGetsOneReplyInTime) {
    const SafetyCase& c = GetParam();
    const ScratchDir dir;
    std::filesystem::copy_file(std::string(VANTU_TEST_DATA_DIR) + "/tom9d-2004-excerpt.sgf",
                               dir.file("Games.SGF"));
    std::vector<std::string> args = {"--gtp", "--quiet", "--noponder", "-t", "2"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    LiveEngine engine(args, dir.path());
    for (const Exchange& exchange : c.exchanges) {
        const std::string& line = exchange.line;
        engine.send(line);
        const std::string reply = engine.reply(LINE_TIME_LIMIT_MS);
        if (exchange.reply == A_MOVE) {
            ASSERT_TRUE(std::regex_match(reply, std::regex("= ([A-HJ-T][0-9]+|pass)\n\n")))
                << line << " got " << reply;
        } else {
            ASSERT_EQ(reply, exchange.reply) << line;
        }
    }
    // A second reply to any line would stand in quit's place.
    engine.send("quit");
    EXPECT_EQ(engine.reply(LINE_TIME_LIMIT_MS), "= \n\n");
}

const std::string OK = "= \n\n";
const std::string UNKNOWN = "? unknown command\n\n";

INSTANTIATE_TEST_SUITE_P(
    Gtp, SafetyTranscript,
    testing::Values(
        // Words that begin like an unlisted command play no move and no game.
        SafetyCase{"unknown_words_run_nothing",
                   {},
                   {{"boardsize 9", OK},
                    {"gobbledygook", UNKNOWN},
                    {"automatic", UNKNOWN},
                    {"gogui-analyze_commands", UNKNOWN},
                    {"benchmark", UNKNOWN},
                    {"netbenchmark", UNKNOWN},
                    {"tuned games.sgf", UNKNOWN},
                    {"nettunes", UNKNOWN},
                    {"bookgens", UNKNOWN},
                    {"kgs-chatter hi", UNKNOWN},
                    {"pnx", UNKNOWN},
                    {"exits", UNKNOWN},
                    {"5 got", "?5 unknown command\n\n"},
                    {"undo", "? cannot undo\n\n"}}},
        SafetyCase{"tools_and_console_commands_answer_once_they_end",
                   {"-p", "50"},
                   {{"boardsize 3", OK},
                    {"bench", OK},
                    {"3 netbench", "=3 \n\n"},
                    {"go", OK},
                    {"auto", OK},
                    {"kgs-chat hi", "? I'm a go bot, not a chat bot.\n\n"},
                    {"bookgen missing.sgf", "? Error opening file\n\n"},
                    {"4 tune missing.sgf", "?4 Error opening file\n\n"},
                    {"nettune missing.sgf", "? Error opening file\n\n"},
                    // Their summaries go to the diagnostic output.
                    {"bookgen Games.SGF", OK},
                    {"nettune Games.SGF Records", OK}}},
        SafetyCase{"file_names_keep_their_case",
                   {},
                   {{"boardsize 9", OK},
                    {"play b e5", OK},
                    {"printsgf Final.SGF", OK},
                    {"loadsgf Final.SGF", OK},
                    {"undo", OK},
                    {"undo", "? cannot undo\n\n"},
                    // A '#' starts a comment in file names too.
                    {"printsgf Mine#1.SGF", OK},
                    {"loadsgf Mine # the name ends before the comment", OK},
                    // A command word in capitals leaves the name alone: the
                    // game of one move is loaded, not its lower-case twin
                    // without moves on 13x13.
                    {"boardsize 13", OK},
                    {"printsgf final.sgf", OK},
                    {"LOADSGF Final.SGF", OK},
                    {"Loadsgf Final.SGF", OK},
                    {"undo", OK},
                    {"undo", "? cannot undo\n\n"},
                    {"printsgf Missing/Final.SGF", "? cannot write file\n\n"}}},
        SafetyCase{"printsgf_writes_the_game_on_the_board",
                   {},
                   {{"boardsize 9", OK},
                    {"play b e5", OK},
                    {"play w c3", OK},
                    {"undo", OK},
                    {"printsgf undone.sgf", OK},
                    {"loadsgf undone.sgf", OK},
                    // C3 is empty and E5 is the only move of the record.
                    {"play b c3", OK},
                    {"undo", OK},
                    {"undo", OK},
                    {"undo", "? cannot undo\n\n"}}},
        // A lag buffer just short of the default 30 minutes leaves a move on
        // the default clock no time: a genmove that answers shows the budget
        // was not weeks.
        SafetyCase{"clock_and_komi_values_neither_overflow_nor_stall",
                   {"--lagbuffer", "179990"},
                   {{"boardsize 9", OK},
                    {"time_settings 0 1 0", OK},
                    {"genmove b", A_MOVE},
                    {"time_settings 30000000 30000000 0", OK},
                    {"genmove w", A_MOVE},
                    {"time_left b 30000000 0", OK},
                    {"kgs-time_settings byoyomi 30000000 30000000 2000000000", OK},
                    {"kgs-time_settings none", OK},
                    {"komi 1e38", "? unacceptable komi\n\n"},
                    {"komi -1000", OK},
                    {"genmove b", A_MOVE}}}),
    [](const testing::TestParamInfo<SafetyCase>& info) { return std::string(info.param.name); });

}  // namespace
