// loadsgf and printsgf over GTP: what a load replays, that a failed load
// changes nothing, and that a written record loads back to the same game.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "e2e/engine_process.h"

namespace {

const std::string FIXTURE = std::string(VANTU_TEST_DATA_DIR) + "/handicap_variations.sgf";

// Reads the whole file as bytes; a file that cannot be opened inserts nothing, so the result is an
// empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is flushed and closed at the end of this statement, so the file is complete
// before any engine is started on it.
void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The result comes from playouts and may differ between runs.
std::string without_result(std::string record) {
    // Each search starts again from the front, since the text before it has changed; every RE[...]
    // goes, up to its first ']', e.g. "KM[0.5]RE[W+3.5]PB" becomes "KM[0.5]PB".
    for (size_t at = record.find("RE["); at != std::string::npos; at = record.find("RE[")) {
        record.erase(at, record.find(']', at) - at + 1);
    }
    return record;
}

// The root the engine writes for the fixture: 9x9, komi 0.5 and two handicap stones on their own
// AB line, before any moves.
const std::string FIXTURE_HEADER =
    "(;GM[1]FF[4]RU[Chinese]SZ[9]KM[0.5]PB[Vantu 0.10.0]PW[Human]HA[2]\nAB[cg][gc]\n";
// What printsgf writes for an engine that has loaded nothing: 19x19 and komi 7.5, the state a
// refused load must leave.
const std::string EMPTY_GAME_HEADER =
    "(;GM[1]FF[4]RU[Chinese]SZ[19]KM[7.5]PB[Vantu 0.10.0]PW[Human]";
// Twelve moves, W[tt] being the SGF pass; twelve is why exactly twelve undos succeed below.
const std::string FIXTURE_MAIN_LINE =
    ";W[ee];B[ec];W[ce];B[dd];W[gg];B[cc];W[tt];B[eg];W[fg];B[ef]\n;W[ff];B[dg])";

// A number n replays moves 1 to n-1: " 4" keeps three moves, " 10" nine; numbers up to 1 keep
// none, numbers past 12 or no number keep all twelve.
TEST(SgfCommands, LoadsgfReplaysTheMainLineUpToTheMoveNumber) {
    struct Case {
        std::string arguments;
        std::string moves;  // empty: the number is refused, the game stays
    };
    const Case cases[] = {
        {"", FIXTURE_MAIN_LINE},
        {" 999", FIXTURE_MAIN_LINE},
        // The position before the move of that number.
        {" -1", ")"},
        {" 0", ")"},
        {" 1", ")"},
        {" 4", ";W[ee];B[ec];W[ce])"},
        {" +4", ";W[ee];B[ec];W[ce])"},
        {" 10", ";W[ee];B[ec];W[ce];B[dd];W[gg];B[cc];W[tt];B[eg];W[fg])"},
        // Numbers beyond the int range are still numbers.
        {" -2147483649", ")"},
        {" 99999999999999999999", FIXTURE_MAIN_LINE},
        {" ten", ""},
        {" 3x", ""},
        {" 1e1", ""},
        {" 4.0", ""},
    };
    // A refused number loads nothing at all: the syntax error is followed by the untouched default
    // game, not a part of the fixture.
    const std::string unchanged = "? syntax error\n\n= " + EMPTY_GAME_HEADER + "\n)\n\n";
    for (const Case& c : cases) {
        // Each case runs in a fresh engine process, so no case sees the state another left.
        EngineRun run = run_gtp("loadsgf " + FIXTURE + c.arguments + "\nprintsgf\n");
        EXPECT_EQ(without_result(run.out),
                  c.moves.empty() ? unchanged : "= \n\n= " + FIXTURE_HEADER + c.moves + "\n\n")
            << c.arguments;
    }
}

// The handicap stones belong to the root, so the twelfth undo reaches the header with its AB line
// and the thirteenth is refused.
TEST(SgfCommands, UndoStepsBackToTheLoadedRootAndNoFurther) {
    std::string input = "loadsgf " + FIXTURE + "\n";
    for (int i = 0; i < 13; ++i) input += "undo\n";
    input += "printsgf\n";
    std::string expected = "= \n\n";
    for (int i = 0; i < 12; ++i) expected += "= \n\n";
    expected += "? cannot undo\n\n";
    // The record ends at the position on the board.
    expected += "= " + FIXTURE_HEADER + ")\n\n";
    EXPECT_EQ(without_result(run_gtp(input).out), expected);
}

TEST(SgfCommands, LoadsgfKeepsTheTimeSettingsAndRestartsTheClocks) {
    EngineRun run = run_gtp("time_settings 60 10 1\ntime_left b 30 0\nshowboard\nloadsgf " +
                            FIXTURE + "\nshowboard\n");
    EXPECT_EQ(run.out, "= \n\n= \n\n= \n\n= \n\n= \n\n");
    // The later search starts from the first diagram, so the full 60 seconds must appear after the
    // 30 left before the load.
    const size_t before = run.err.find("Black time: 00:00:30");
    ASSERT_NE(before, std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Black time: 00:01:00", before), std::string::npos) << run.err;

    // A move of a loaded game is thought within the byo-yomi, not on a
    // default clock of 30 minutes (tens of seconds on 9x9).
    ScratchDir dir;
    write_file(dir.file("opening.sgf"), "(;GM[1]SZ[9]KM[7];B[ee];W[cc];B[gg];W[cg];B[gc];W[dd])");
    // A process kept open lets each exchange be timed on its own.
    LiveEngine engine({"--gtp", "--quiet", "--noponder", "-t", "2"});
    double waited_ms = 0.0;
    // No main time, one second of byo-yomi per stone; waited_ms receives how long the reply took.
    EXPECT_EQ(engine.timed_exchange("time_settings 0 1 1", 10000, waited_ms), "= \n\n");
    EXPECT_EQ(engine.timed_exchange("loadsgf " + dir.file("opening.sgf"), 10000, waited_ms),
              "= \n\n");
    // The reply must begin with a success; 60 seconds is only the read limit, while the real bound
    // is the 10 seconds checked next.
    EXPECT_EQ(engine.timed_exchange("genmove w", 60000, waited_ms).rfind("= ", 0), 0u);
    EXPECT_LT(waited_ms, 10000.0);
}

TEST(SgfCommands, FailedLoadsLeaveTheGameAlone) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string text;
        const char* reply;
    };
    // The nested case opens 2^20 parentheses and never closes them.
    const Case cases[] = {
        {"coordinate.sgf", "(;SZ[9];B[ee];W[zz])", "Illegal SGF move"},
        {"occupied.sgf", "(;SZ[9];B[ee];W[ee])", "Illegal move"},
        {"chess.sgf", "(;GM[2])", "SGF Game is not a Go game"},
        {"size26.sgf", "(;SZ[26])", "Board size not supported."},
        {"size0.sgf", "(;SZ[0])", "Board size not supported."},
        {"rectangle.sgf", "(;SZ[9:13];B[aa])", "Board size not supported."},
        {"nested.sgf", "(;" + std::string(1 << 20, '('), "SGF game too large"},
        {"empty.sgf", "", "no game in file"},
        {"text.sgf", "A note, (not) a game.\n", "no game in file"},
        {"closing.sgf", ")))))", "no game in file"},
    };
    std::string input = "boardsize 9\nkomi 5.5\nplay b c3\n";
    std::string expected = "= \n\n= \n\n= \n\n";
    for (const Case& c : cases) {
        write_file(dir.file(c.name), c.text);
        input += "loadsgf " + dir.file(c.name) + "\n";
        expected += std::string("? ") + c.reply + "\n\n";
    }
    // A missing file and a loadsgf with no argument both get the same reply.
    input += "loadsgf " + dir.file("missing.sgf") + " 5\nloadsgf\nprintsgf\n";
    expected += "? Error opening file\n\n? Error opening file\n\n";
    // The game from the setup survives every refusal: c3 on 9x9 is column c, row 9-3=6, so cg.
    expected += "= (;GM[1]FF[4]RU[Chinese]SZ[9]KM[5.5]PB[Vantu 0.10.0]PW[Human]\n;B[cg])\n\n";
    EngineRun run = run_gtp(input);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(without_result(run.out), expected);
}

// Loading with 3 replays moves 1 and 2 and succeeds; with 4 or no number it reaches B[cc] and is
// refused, leaving the game of that first load.
TEST(SgfCommands, LoadsgfStopsShortOfDamageFurtherOn) {
    ScratchDir dir;
    // The third move is on a stone.
    write_file(dir.file("damaged.sgf"), "(;GM[1]FF[4]SZ[9]KM[6.5];B[ee];W[cc];B[cc];W[gg];B[aa])");
    const std::string load = "loadsgf " + dir.file("damaged.sgf");
    EngineRun run = run_gtp(load + " 3\n" + load + " 4\n" + load + "\nprintsgf\n");
    EXPECT_EQ(without_result(run.out),
              "= \n\n? Illegal move\n\n? Illegal move\n\n"
              "= (;GM[1]FF[4]RU[Chinese]SZ[9]KM[6.5]PB[Vantu 0.10.0]PW[Human]\n;B[ee];W[cc])\n\n");
}

TEST(SgfCommands, PrintedRecordsLoadBackToTheSameGame) {
    ScratchDir dir;
    const std::string played = dir.file("played.sgf");
    const std::string again = dir.file("again.sgf");
    const std::string loaded = dir.file("loaded.sgf");
    const std::string reloaded = dir.file("reloaded.sgf");
    // Black's c2 then m1 makes two black moves in a row; the record keeps both, as B[cl];B[lm].
    const std::string input =
        "boardsize 13\nkomi 3.5\nplay b d4\nplay w k10\nplay b pass\nplay w c3\nplay b c4\n"
        "play w pass\nplay b a13\nplay w n1\nplay b d3\nplay w b3\nplay b c2\nplay b m1\n"
        "play w l1\n"
        "printsgf " +
        played +
        "\nclear_board\nboardsize 19\nkomi 0\n"
        "loadsgf " +
        played + "\nprintsgf " + again +
        "\n"
        "loadsgf " +
        FIXTURE + "\nprintsgf " + loaded +
        "\nboardsize 5\n"
        "loadsgf " +
        loaded + "\nprintsgf " + reloaded + "\n";
    EngineRun run = run_gtp(input);
    std::string all_succeed;
    // Fourteen settings and plays, four printsgf, three loadsgf and five other settings make 26
    // replies.
    for (int i = 0; i < 26; ++i) all_succeed += "= \n\n";
    EXPECT_EQ(run.out, all_succeed);
    // On 13x13 d4 is column d, row 13-4=9, so dj; a pass is tt here too; with no handicap the
    // header is followed by an empty line.
    EXPECT_EQ(
        without_result(read_file(played)),
        "(;GM[1]FF[4]RU[Chinese]SZ[13]KM[3.5]PB[Vantu 0.10.0]PW[Human]\n\n"
        ";B[dj];W[jd];B[tt];W[ck];B[cj];W[tt];B[aa];W[mm];B[dk];W[bk]\n;B[cl];B[lm];W[km])\n");
    // The load overrides the 19x19 and komi 0 set just before it.
    EXPECT_EQ(without_result(read_file(again)), without_result(read_file(played)));
    EXPECT_EQ(without_result(read_file(loaded)), FIXTURE_HEADER + FIXTURE_MAIN_LINE + "\n");
    // The boardsize 5 before this load is overridden by the record's size 9.
    EXPECT_EQ(without_result(read_file(reloaded)), without_result(read_file(loaded)));
}

TEST(SgfCommands, FileNamesKeepTheirCase) {
    ScratchDir dir;
    write_file(dir.file("Mixed.SGF"), read_file(FIXTURE));
    EngineRun run = run_gtp("loadsgf " + dir.file("Mixed.SGF") + " 0\nloadsgf " +
                            dir.file("mixed.sgf") + "\nprintsgf " + dir.file("Out.SGF") +
                            "\nprintsgf /nonexistent-vantu-dir/out.sgf\nprintsgf " +
                            dir.file("with") + " space.sgf\n");
    // mixed.sgf differs from Mixed.SGF only in case and is not found; a name followed by a second
    // word is a syntax error rather than a file.
    EXPECT_EQ(run.out,
              "= \n\n? Error opening file\n\n= \n\n? cannot write file\n\n? syntax error\n\n");
    // Loaded at number 0, the record holds only the root.
    EXPECT_EQ(without_result(read_file(dir.file("Out.SGF"))), FIXTURE_HEADER + ")\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.sgf")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("with")));
}

// Every command that reads a file, fed files that hold no game and files that
// are no regular file: each answers once, at once, and the game stays.
class ReadersOfOddFiles : public testing::Test {
  protected:
    // The engine runs in the scratch directory, which must exist first; dir_ is declared before
    // engine_ so it is built first.
    ReadersOfOddFiles() : engine_({"-g", "-t", "1"}, dir_.path()) {
        engine_.send("boardsize 9");
        engine_.send("play b e5");
        EXPECT_EQ(engine_.reply(10000) + engine_.reply(10000), "= \n\n= \n\n");
    }

    // File names are relative to the engine's directory.
    void expect_every_reader_refuses(const std::string& name, const std::string& reply) {
        // Each of the five readers must answer once within ten seconds, so none may block on a
        // FIFO with no writer.
        for (const std::string command : {"loadsgf", "tune", "nettune", "bookgen", "genesplit"}) {
            engine_.send(command + " " + name);
            EXPECT_EQ(engine_.reply(10000), "? " + reply + "\n\n") << command << " " << name;
        }
        engine_.send("printsgf");
        // The default komi 7.5 and the one black stone show no reader changed the game.
        EXPECT_EQ(without_result(engine_.reply(10000)),
                  "= (;GM[1]FF[4]RU[Chinese]SZ[9]KM[7.5]PB[Vantu 0.10.0]PW[Human]\n;B[ee])\n\n");
    }

    ScratchDir dir_;
    LiveEngine engine_;
};

TEST_F(ReadersOfOddFiles, FilesWithoutAGameAndFifos) {
    write_file(dir_.file("empty.sgf"), "");
    write_file(dir_.file("text.sgf"), "Notes (on a game) [none]\n");
    ASSERT_EQ(mkfifo(dir_.file("fifo").c_str(), 0600), 0);
    expect_every_reader_refuses("empty.sgf", "no game in file");
    expect_every_reader_refuses("text.sgf", "no game in file");
    expect_every_reader_refuses("fifo", "Error opening file");
    // A name holding a NUL byte names no file, not the one its start names.
    const std::string nul_name("text.sgf\0x", 10);
    expect_every_reader_refuses(nul_name, "Error opening file");
    // Nor is a FIFO written over, or a file by a part of its name.
    for (const std::string& name : {std::string("fifo"), nul_name}) {
        engine_.send("printsgf " + name);
        EXPECT_EQ(engine_.reply(10000), "? cannot write file\n\n");
    }
    // The refused write left text.sgf as written above.
    EXPECT_EQ(read_file(dir_.file("text.sgf")), "Notes (on a game) [none]\n");
    struct stat info;
    ASSERT_EQ(lstat(dir_.file("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // Only empty.sgf, text.sgf and the FIFO: no write created a file under another name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              3);
}

TEST_F(ReadersOfOddFiles, AnEndlessDevice) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a device node needs root; the endless device is not checked";
    }
    // The numbers of the zero device, in the test's own directory.
    ASSERT_EQ(mknod(dir_.file("zero").c_str(), S_IFCHR | 0600, makedev(1, 5)), 0);
    // Reading the zero device would never end, so each reader must refuse to open it.
    expect_every_reader_refuses("zero", "Error opening file");
}

TEST(SgfCommands, PrintsgfReplyEndsAtItsOnlyEmptyLine) {
    EngineRun run = run_gtp("boardsize 9\n5 printsgf\nplay b e5\nprintsgf\n");
    const std::string empty_game =
        "=5 (;GM[1]FF[4]RU[Chinese]SZ[9]KM[7.5]PB[Vantu 0.10.0]PW[Human]";
    // The first four bytes are boardsize's reply.
    ASSERT_EQ(run.out.substr(0, 4), "= \n\n");
    const std::string replies = run.out.substr(4);
    EXPECT_EQ(replies.substr(0, empty_game.size()), empty_game);
    // Three replies after boardsize: each ends at its first empty line.
    const size_t first_end = replies.find("\n\n");
    // The id 5 reply's first empty line must be its end, so the empty record closes with a newline
    // and ')' just before it.
    EXPECT_EQ(replies.substr(first_end - 2, 4), "\n)\n\n");
    const size_t second_end = replies.find("\n\n", first_end + 2);
    // The next reply is play's, with nothing of the record spilling into it.
    EXPECT_EQ(replies.substr(first_end + 2, second_end - first_end), "= \n\n");
    EXPECT_EQ(without_result(replies.substr(second_end + 2)),
              "= (;GM[1]FF[4]RU[Chinese]SZ[9]KM[7.5]PB[Vantu 0.10.0]PW[Human]\n;B[ee])\n\n");
}

}  // namespace
