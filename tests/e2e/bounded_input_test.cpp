// Input of any size is answered, and at once: a record file beyond the
// reader's bound, a collection holding a game beyond it, an input line
// beyond the line bound. The log file is a regular file or no log at all.
// The tune tool ends by itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/engine_process.h"

namespace {

// A line without its reply after this long fails the case instead of
// hanging it.
constexpr int REPLY_TIME_LIMIT_MS = 60000;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file of size bytes that starts with head and holds zeros after it,
// sparse: it takes no room on disk.
void write_sparse(const std::string& path, const std::string& head, off_t size) {
    std::ofstream(path, std::ios::binary) << head;
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

// A game far beyond the reader's bound on one game: a 9 MB comment.
const std::string HUGE_GAME = "(;GM[1]SZ[9]C[" + std::string(9 << 20, 'x') + "])\n";
// Five moves on 9x9.
const std::string FIVE_MOVES = "(;GM[1]FF[4]SZ[9]KM[7.5];B[ee];W[cc];B[gg];W[gc];B[cg])\n";

struct Exchange {
    std::string line;
    std::string reply;
};

struct ReaderCase {
    const char* name;
    // Makes the files the lines name in the engine's working directory.
    void (*make)(const ScratchDir& dir);
    std::vector<Exchange> exchanges;
    // Text the log file must hold afterwards.
    const char* logged;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

class BoundedReaders : public testing::TestWithParam<ReaderCase> {};

TEST_P(BoundedReaders, AnswerEveryLineAndGoOn) {
    const ReaderCase& c = GetParam();
    const ScratchDir dir;
    c.make(dir);
    if (HasFatalFailure()) return;
    {
        LiveEngine engine({"--gtp", "--noponder", "-t", "2", "-l", dir.file("engine.log")},
                          dir.path());
        for (const Exchange& exchange : c.exchanges) {
            engine.send(exchange.line);
            ASSERT_EQ(engine.reply(REPLY_TIME_LIMIT_MS), exchange.reply)
                << exchange.line.substr(0, 80);
        }
        // A second reply to any line would stand in name's place.
        engine.send("name");
        ASSERT_EQ(engine.reply(REPLY_TIME_LIMIT_MS), "= Vantu\n\n");
    }
    const std::string log = read_file(dir.file("engine.log"));
    EXPECT_NE(log.find(c.logged), std::string::npos) << log.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Input, BoundedReaders,
    testing::Values(
        ReaderCase{"a_file_over_the_bound",
                   [](const ScratchDir& dir) {
                       write_sparse(dir.file("open-comment.sgf"), "(;C[", off_t{1} << 30);
                   },
                   {{"loadsgf open-comment.sgf", "? SGF game too large\n\n"}},
                   ">>loadsgf open-comment.sgf\n? SGF game too large\n"},
        ReaderCase{
            "a_game_over_the_bound_then_a_good_one",
            [](const ScratchDir& dir) {
                std::ofstream(dir.file("games.sgf")) << HUGE_GAME << FIVE_MOVES;
            },
            {{"loadsgf games.sgf", "? SGF game too large\n\n"}, {"bookgen games.sgf", "= \n\n"}},
            "Game 1 refused: SGF game too large\n"},
        ReaderCase{"a_long_line_then_a_command",
                   [](const ScratchDir&) {},
                   {{"7 " + std::string(3 << 20, 'x'), "?7 line too long\n\n"},
                    {"# a long comment " + std::string(3 << 20, 'x') + "\nname", "= Vantu\n\n"}},
                   ">>7 xxxx"}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST(LogFile, OnlyARegularFileIsALog) {
    const ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("directory"));
    for (const std::string name : {"fifo", "directory"}) {
        const EngineRun run = run_gtp("name\n", {"-l", dir.file(name)});
        EXPECT_FALSE(run.timed_out) << name;
        EXPECT_EQ(run.exit_status, 1) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_EQ(run.err, "ERROR: cannot open log file " + dir.file(name) + "\n");
    }
    // A FIFO with a reader waiting on it is refused all the same.
    const int reader = open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const EngineRun run = run_gtp("name\n", {"-l", dir.file("fifo")});
    EXPECT_EQ(run.exit_status, 1);
    close(reader);
}

// The log stays the file opened at start-up: a FIFO put in its place during
// the session neither stalls the engine nor receives the log.
TEST(LogFile, IsOpenedOnceAndKeptOpen) {
    const ScratchDir dir;
    const std::string log = dir.file("engine.log");
    LiveEngine engine({"--gtp", "--noponder", "-l", log}, dir.path());
    engine.send("name");
    ASSERT_EQ(engine.reply(REPLY_TIME_LIMIT_MS), "= Vantu\n\n");
    std::filesystem::rename(log, dir.file("moved.log"));
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    engine.send("version");
    ASSERT_EQ(engine.reply(REPLY_TIME_LIMIT_MS).substr(0, 2), "= ");
    engine.send("name");
    ASSERT_EQ(engine.reply(REPLY_TIME_LIMIT_MS), "= Vantu\n\n");
    EXPECT_NE(read_file(dir.file("moved.log")).find(">>version\n"), std::string::npos);
}

// On a collection of few positions the passes settle and the tool ends with
// the empty success, the last weights in the last numbered file.
TEST(TuneCommand, EndsByItselfOnAFewMoveCollection) {
    const ScratchDir dir;
    {
        std::ofstream games(dir.file("games.sgf"));
        // Enough copies that some position is surely sampled.
        for (int i = 0; i < 10; ++i) games << FIVE_MOVES;
    }
    LiveEngine engine({"--gtp", "--noponder", "-t", "2", "-l", dir.file("engine.log")}, dir.path());
    engine.send("tune games.sgf");
    ASSERT_EQ(engine.reply(REPLY_TIME_LIMIT_MS), "= \n\n");
    engine.send("name");
    ASSERT_EQ(engine.reply(REPLY_TIME_LIMIT_MS), "= Vantu\n\n");

    // Files r_fparam1.txt to r_fparamN.txt, N the pass the log names last.
    const std::string log = read_file(dir.file("engine.log"));
    const std::size_t settled = log.find("Weights settled after ");
    ASSERT_NE(settled, std::string::npos);
    const int passes = std::stoi(log.substr(settled + 22));
    for (int pass = 1; pass <= passes; ++pass) {
        EXPECT_TRUE(std::filesystem::exists(dir.file("r_fparam" + std::to_string(pass) + ".txt")))
            << pass;
    }
    EXPECT_FALSE(
        std::filesystem::exists(dir.file("r_fparam" + std::to_string(passes + 1) + ".txt")));
}

}  // namespace
