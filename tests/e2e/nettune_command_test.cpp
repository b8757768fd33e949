// The nettune tool over GTP: summary lines, record files and a missing file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/engine_process.h"

namespace {

// A single run sends two nettune lines, one on a readable collection and one on a path that does
// not exist.
TEST(NetTuneCommand, GathersWritesAndReportsTheTwoSets) {
    // File names keep their case: the output's has capitals.
    const ScratchDir scratch;
    const std::string& dir = scratch.path();
    const std::string collection = std::string(VANTU_TEST_DATA_DIR) + "/tom9d-2004-excerpt.sgf";
    EngineRun run =
        run_gtp("nettune " + collection + " " + dir + "/Records\n2 nettune /no/such.sgf\n");
    // The second line fails, yet the exit status stays 0: that failure shows only in its "?2"
    // reply.
    ASSERT_EQ(run.exit_status, 0);
    // Standard output holds the replies and nothing else.
    EXPECT_EQ(run.out, "= \n\n?2 Error opening file\n\n");
    const size_t training = run.err.find(" training positions.\n");
    ASSERT_NE(training, std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" testing positions.\n", training), std::string::npos) << run.err;
    // The count is read from its line's start: rfind finds the newline before it, and +1 steps
    // past it.
    const size_t line = run.err.rfind('\n', training) + 1;
    EXPECT_GT(std::stoi(run.err.substr(line, training - line)), 0);
    struct stat file;
    ASSERT_EQ(stat((dir + "/Records.train").c_str(), &file), 0);
    // The size must be 16 more than a multiple of 1448, such as 4360 = 16 + 3 × 1448.
    EXPECT_EQ((file.st_size - 16) % 1448, 0);
    EXPECT_GT(file.st_size, 16);
    EXPECT_EQ(stat((dir + "/Records.test").c_str(), &file), 0);
}

TEST(NetTuneCommand, ReplacesBothSetsOrNeither) {
    const ScratchDir dir;
    // Old contents in the train file show whether it was replaced.
    std::ofstream(dir.file("records.train")) << "old\n";
    // A directory in the test file's place makes writing that set fail.
    std::filesystem::create_directory(dir.file("records.test"));
    const std::string collection = std::string(VANTU_TEST_DATA_DIR) + "/tom9d-2004-excerpt.sgf";
    EngineRun run = run_gtp("nettune " + collection + " " + dir.file("records") + "\n");
    EXPECT_EQ(run.out, "? cannot write file\n\n");
    std::ifstream train(dir.file("records.train"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(train), {}), "old\n");
    // No temporary file is left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
