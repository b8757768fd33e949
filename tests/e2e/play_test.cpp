// Move generation, clock commands and pondering over GTP.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/engine_process.h"

namespace {

// Short playout-limited searches keep every genmove well under a second.
const std::vector<std::string> FAST = {"--quiet", "-p", "200", "-t", "2"};

struct Transcript {
    const char* name;
    std::string input;
    std::string expected_out;
};

void PrintTo(const Transcript& t, std::ostream* os) {
    *os << t.name;
}

class PlayTranscript : public testing::TestWithParam<Transcript> {};

TEST_P(PlayTranscript, RepliesExactly) {
    const Transcript& t = GetParam();
    EngineRun run = run_gtp(t.input, FAST);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, t.expected_out);
}

INSTANTIATE_TEST_SUITE_P(
    Gtp, PlayTranscript,
    testing::Values(
        Transcript{"genmove_failures",
                   "genmove\n2 genmove x\ngenmove bw\nkgs-genmove_cleanup\n"
                   "kgs-genmove_cleanup red\n",
                   "? syntax not understood\n\n?2 syntax error\n\n? syntax error\n\n"
                   "? syntax not understood\n\n? syntax error\n\n"},
        Transcript{"time_settings",
                   "time_settings 600 30 5\n1 time_settings 600 30\ntime_settings x\n"
                   "time_settings 600 30 5x\n",
                   "= \n\n?1 syntax not understood\n\n? syntax error\n\n? syntax error\n\n"},
        Transcript{"time_left",
                   "time_left white 45 7\ntime_left x 45 7\ntime_left white 45\ntime_left\n"
                   "3 time_left b 0 0\ntime_left b 4.5 0\n",
                   "= \n\n? Color in time adjust not understood.\n\n? syntax not understood\n\n"
                   "? syntax not understood\n\n=3 \n\n? syntax error\n\n"},
        Transcript{"kgs_time_settings",
                   "kgs-time_settings none\nkgs-time_settings absolute 300\n"
                   "kgs-time_settings canadian 600 30 5\nkgs-time_settings byoyomi 600 30 5\n"
                   "kgs-time_settings canadian 600 30\nkgs-time_settings absolute\n"
                   "kgs-time_settings fischer 300 10\nkgs-time_settings\n"
                   "kgs-time_settings absolute 5m\n",
                   "= \n\n= \n\n= \n\n= \n\n? syntax not understood\n\n"
                   "? syntax not understood\n\n? syntax not understood\n\n"
                   "? syntax not understood\n\n? syntax error\n\n"},
        Transcript{"console_search_commands_reply_once_in_gtp_mode", "boardsize 5\ngo\n1 name\n",
                   "= \n\n= \n\n=1 Vantu\n\n"}));

// Every match of pattern in text, or the group'th capture of each.
std::vector<std::string> matches(const std::string& text, const std::string& pattern,
                                 int group = 0) {
    std::vector<std::string> found;
    const std::regex regex(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), regex);
         it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[group].str());
    }
    return found;
}

// The clocks as showboard draws them, one line per player.
std::vector<std::string> clock_lines(const std::string& err) {
    return matches(err, "(Black|White) time: [^\n]*");
}

TEST(PlayClock, ClockCommandsSetBothPlayersOrOne) {
    EngineRun run = run_gtp(
        "time_settings 600 30 5\nshowboard\ntime_left white 45 7\ntime_left black 0 0\n"
        "showboard\nkgs-time_settings byoyomi 0 30 5\nshowboard\n"
        "kgs-time_settings canadian 1 2\nshowboard\n",
        {"-p", "50"});
    EXPECT_EQ(run.exit_status, 0);
    const std::vector<std::string> expected = {
        "Black time: 00:10:00",
        "White time: 00:10:00",
        "Black time: 00:00:30, 5 stones left",
        "White time: 00:00:45, 7 stones left",
        "Black time: 00:00:30, 5 period(s) of 30 seconds left",
        "White time: 00:00:30, 5 period(s) of 30 seconds left",
        "Black time: 00:00:30, 5 period(s) of 30 seconds left",
        "White time: 00:00:30, 5 period(s) of 30 seconds left",
    };
    EXPECT_EQ(clock_lines(run.err), expected);
}

TEST(PlayGenmove, MovesAreRecordedForTheAskedColourAndChargedToItsClock) {
    EngineRun run = run_gtp(
        "boardsize 9\ntime_settings 600 0 0\ngenmove w\nkgs-genmove_cleanup black\nshowboard\n",
        {"-p", "1000"});
    EXPECT_EQ(run.exit_status, 0);
    const std::regex replies("= \n\n= \n\n= ([A-HJ]\\d)\n\n= ([A-HJ]\\d)\n\n= \n\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(run.out, match, replies)) << run.out;
    EXPECT_NE(match[1].str(), match[2].str());
    // genmove w on an empty board: white's move, black to move afterwards.
    EXPECT_NE(run.err.find("Passes: 0"), std::string::npos);
    EXPECT_NE(run.err.find("White (O) to move"), std::string::npos);
    const std::vector<std::string> clocks = clock_lines(run.err);
    ASSERT_EQ(clocks.size(), 2u);
    EXPECT_NE(clocks[0], "Black time: 00:10:00") << "black's search was charged";
    EXPECT_NE(clocks[1], "White time: 00:10:00") << "white's search was charged";
    EXPECT_NE(run.err.find("visits,"), std::string::npos) << "search statistics are printed";
}

TEST(PlayGenmove, ReportAndChoiceNameTheSameMoveWhenChildrenTie) {
    // Twelve playouts leave most root children at one visit each.
    setenv("POCL_CACHE_DIR", VANTU_POCL_CACHE_DIR, 0);
    const std::string input =
        "boardsize 9\ngenmove b\ngenmove w\ngenmove b\nboardsize 7\ngenmove b\ngenmove w\n";
    for (const char* binary : {VANTU_CPU_BINARY, VANTU_GPU_BINARY}) {
        const EngineRun run =
            run_engine(binary, {"--gtp", "--noponder", "-p", "12", "-t", "1"}, input, 120);
        ASSERT_EQ(run.exit_status, 0) << binary << "\n" << run.err;
        const std::vector<std::string> played = matches(run.out, "= ([A-HJ]\\d)\n", 1);
        ASSERT_EQ(played.size(), 5u) << binary << "\n" << run.out;
        // A table row right after the search's blank line is the top one.
        EXPECT_EQ(matches(run.err, "\n\n *([A-HJ]\\d) -> ", 1), played) << binary;
        EXPECT_EQ(matches(run.err, "\n\\d+ visits, score [^\n]* PV: ([A-HJ]\\d) ", 1), played)
            << binary;
    }
}

TEST(PlayGenmove, KomiAdjustmentIsUndoneAfterTheCommand) {
    EngineRun run = run_gtp("boardsize 7\nkomi 7.5\ngenmove b\ngenmove w\nprintsgf\n",
                            {"--quiet", "-p", "100", "--komiadjust"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.out.find("KM[7.5]"), std::string::npos) << run.out;
}

TEST(PlayPonder, KomiIsMovedOnceAgainstTheEngineWhilePondering) {
    // Each genmove ends the pondering after the one before.
    EngineRun run = run_engine(VANTU_CPU_BINARY, {"--gtp", "-k", "-p", "50", "-t", "1"},
                               "boardsize 9\nkomi 7.5\ngenmove b\ngenmove w\nquit\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(matches(run.err, "Pondering with komi ([-0-9.]+)", 1),
              std::vector<std::string>({"8.5", "6.5"}));
}

TEST(PlayClock, AMoveWithNoTimeLeftIsAnsweredWellUnderASecond) {
    EXPECT_EQ(check_zero_clock_move(VANTU_CPU_BINARY, 400.0), "");
}

// play lines setting up the stones of one colour.
std::string stones(const char* color, const std::vector<std::string>& points) {
    std::string lines;
    for (const std::string& point : points)
        lines += std::string("play ") + color + " " + point + "\n";
    return lines;
}

// The crossed seki: D1-D3,E3 and F1-F3 share E1 and E2, and a fill gives
// the filler's string away.
const std::string CROSSED_SEKI =
    "boardsize 9\nkomi 5.5\n" +
    stones("b",
           {"C1", "C2", "C3", "C4", "D4", "E4", "E5", "E6", "E7", "E8", "E9", "F1", "F2", "F3"}) +
    stones("w",
           {"D1", "D2", "D3", "E3", "F4", "F5", "F6", "F7", "F8", "F9", "G1", "G2", "G3", "G4"});

// Black C9-C7,D7 and white E9-E7 share D9 and D8 and nothing else: a seki,
// and white wins by 2.5 only while it stands.
const std::string SEKI_BESIDE_THE_EDGE =
    "boardsize 9\nkomi 15.5\n" +
    stones("b",
           {"C9", "C8", "C7", "D7", "F9", "F8", "F7", "E6", "F6", "E5", "E4", "E3", "E2", "E1"}) +
    stones("w", {"B9", "B8", "B7", "B6", "B5", "B4", "B3", "B2", "B1", "E9", "E8", "E7", "C6", "D6",
                 "D5", "D4", "D3", "D2", "D1"});

// Six corners of black A1 B1 A2 B2 E1-E4 A4-D4 against white D1 D2 A3-D3,
// shifted and mirrored over a 19x19 board: reading each costs the most
// where white dies by a throw-in.
std::string six_corners() {
    std::string lines = "boardsize 19\n";
    const char* const black[] = {"A1", "B1", "A2", "B2", "E1", "E2",
                                 "E3", "E4", "A4", "B4", "C4", "D4"};
    const char* const white[] = {"D1", "D2", "A3", "B3", "C3", "D3"};
    const std::string columns = "ABCDEFGHJKLMNOPQRST";
    auto place = [&](const char* color, const char* point, int shift, bool mirrored) {
        const int row = std::atoi(point + 1);
        lines += std::string("play ") + color + " " + columns[columns.find(point[0]) + shift] +
                 std::to_string(mirrored ? 20 - row : row) + "\n";
    };
    for (int shift : {0, 5, 10}) {
        for (bool mirrored : {false, true}) {
            for (const char* point : black) place("b", point, shift, mirrored);
            for (const char* point : white) place("w", point, shift, mirrored);
        }
    }
    return lines;
}

// The moves of the end phase pay for judging the position from their own
// budget: with 2 s left on an absolute clock, or a 1 s byo-yomi, the move
// comes within that time, and never on a seki's shared liberty.
TEST(PlayClock, EndPhaseMovesKeepToTheirBudget) {
    struct EndPhase {
        const char* name;
        std::string setup;
        std::string move;
        double limit_ms;
        std::vector<std::string> refused;
    };
    const std::string game_end = std::string("loadsgf ") + VANTU_TEST_DATA_DIR +
                                 "/end_of_a_game_9x9.sgf\ntime_settings 30 0 0\nplay b pass\n";
    const std::vector<EndPhase> cases = {
        {"after a pass, 2 s left", game_end + "time_left w 2 0\n", "genmove w", 2000.0, {}},
        {"cleanup, 2 s left",
         game_end + "play w pass\ntime_left b 2 0\n",
         "kgs-genmove_cleanup b",
         2000.0,
         {}},
        {"crossed seki after a pass, 1 s byo-yomi",
         CROSSED_SEKI + "time_settings 0 1 1\nplay b pass\n",
         "genmove w",
         1000.0,
         {"E1", "E2"}},
        {"crossed seki in cleanup, 1 s byo-yomi",
         CROSSED_SEKI + "time_settings 0 1 1\nplay b pass\nplay w pass\n",
         "kgs-genmove_cleanup b",
         1000.0,
         {"E1", "E2"}},
        // No time to read beyond the smallest areas, which still show the
        // seki: white passes rather than throw the game away on D9 or D8.
        {"seki beside the edge after a pass, 1 s byo-yomi",
         SEKI_BESIDE_THE_EDGE + "time_settings 0 1 1\nplay b pass\n",
         "genmove w",
         1000.0,
         {"D9", "D8"}},
        {"seki beside the edge after a pass, 1 s left",
         SEKI_BESIDE_THE_EDGE + "time_settings 30 0 0\nplay b pass\ntime_left w 1 0\n",
         "genmove w",
         1000.0,
         {"D9", "D8"}},
        {"one-eye seki in cleanup, 1 s byo-yomi",
         std::string("loadsgf ") + VANTU_TEST_DATA_DIR +
             "/seki_one_eye_each_9x9.sgf\ntime_settings 0 1 1\nplay b pass\nplay w pass\n",
         "kgs-genmove_cleanup b",
         1000.0,
         {"H7"}},
        {"six corners after a pass, 1 s byo-yomi",
         six_corners() + "time_settings 0 1 1\nplay b pass\n",
         "genmove w",
         1000.0,
         {}},
    };
    for (const EndPhase& c : cases) {
        SCOPED_TRACE(c.name);
        LiveEngine engine({"--gtp", "--quiet", "--noponder", "-t", "2"});
        std::istringstream setup(c.setup);
        for (std::string line; std::getline(setup, line);) {
            engine.send(line);
            ASSERT_EQ(engine.reply(10000), "= \n\n") << line;
        }
        double waited_ms = 0.0;
        const std::string move = engine.timed_exchange(c.move, 30000, waited_ms);
        EXPECT_LT(waited_ms, c.limit_ms) << move;
        ASSERT_TRUE(std::regex_match(move, std::regex("= ([A-HJ-T]\\d+|pass)\n\n"))) << move;
        for (const std::string& refused : c.refused) EXPECT_NE(move, "= " + refused + "\n\n");
    }
}

// The controller's side of a whole fast game, the engine playing both
// colours: each side's clock runs from sending genmove to the whole reply,
// and time_left reports what is left before every move. The clock is far
// too short for every move to pay for the networks.
TEST(PlayClock, AFastGameNeverOverrunsTheClock) {
    constexpr double CLOCK_SECONDS = 10.0;
    constexpr int MOVE_LIMIT = 500;
    LiveEngine engine({"--gtp", "--quiet", "--noponder", "-t", "2"});
    double waited_ms = 0.0;
    ASSERT_EQ(engine.timed_exchange("kgs-time_settings absolute 10", 5000, waited_ms), "= \n\n");
    double left[2] = {CLOCK_SECONDS, CLOCK_SECONDS};
    const char* const colors[2] = {"b", "w"};
    int passes = 0;
    int moves = 0;
    for (; moves < MOVE_LIMIT && passes < 2; ++moves) {
        const int side = moves % 2;
        const std::string report = std::string("time_left ") + colors[side] + " " +
                                   std::to_string(static_cast<int>(left[side])) + " 0";
        ASSERT_EQ(engine.timed_exchange(report, 5000, waited_ms), "= \n\n");
        const std::string move =
            engine.timed_exchange(std::string("genmove ") + colors[side], 30000, waited_ms);
        left[side] -= waited_ms / 1000.0;
        ASSERT_GT(left[side], 0.0) << "move " << moves + 1 << " overran the clock";
        ASSERT_TRUE(std::regex_match(move, std::regex("= ([A-HJ-T]\\d+|pass|resign)\n\n"))) << move;
        if (move == "= resign\n\n") break;
        passes = move == "= pass\n\n" ? passes + 1 : 0;
    }
    RecordProperty("moves", moves);
    RecordProperty("black_seconds_left", std::to_string(left[0]));
    RecordProperty("white_seconds_left", std::to_string(left[1]));
    // Resignation comes after move 120 at the earliest.
    EXPECT_GT(moves, 120) << "a whole game";
}

TEST(PlayPonder, ClockCommandsAreAnsweredAtOnce) {
    EXPECT_EQ(check_clock_commands_while_pondering(VANTU_CPU_BINARY, 250.0), "");
}

TEST(PlayPonder, TheNextCommandEndsPonderingAtOnce) {
    LiveEngine engine({"--gtp", "--quiet", "-p", "300", "-t", "2"});
    engine.send("boardsize 9");
    ASSERT_EQ(engine.reply(5000), "= \n\n");
    engine.send("genmove b");
    const std::string move = engine.reply(20000);
    ASSERT_TRUE(std::regex_match(move, std::regex("= [A-HJ]\\d\n\n"))) << move;
    // The engine ponders now, with no end of its own.
    EXPECT_EQ(engine.reply(700), "");

    const auto sent = std::chrono::steady_clock::now();
    engine.send("1 name");
    EXPECT_EQ(engine.reply(5000), "=1 Vantu\n\n");
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - sent);
    EXPECT_LT(waited.count(), 2000);

    // time_left ponders as well, and the next line still gets its reply.
    engine.send("time_left white 100 0");
    EXPECT_EQ(engine.reply(5000), "= \n\n");
    EXPECT_EQ(engine.reply(500), "");
    engine.send("2 play w pass");
    EXPECT_EQ(engine.reply(5000), "=2 \n\n");
    engine.send("quit");
    EXPECT_EQ(engine.reply(5000), "= \n\n");
}

}  // namespace
