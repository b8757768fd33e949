// The nettune tool over GTP: summary lines, record files and a missing file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e/engine_process.h"

namespace {

TEST(NetTuneCommand, GathersWritesAndReportsTheTwoSets) {
    // The command line is lower-cased on its way in, so the output directory
    // must have a lower-case name.
    const std::string dir = "/tmp/vantu-nettune-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string collection = std::string(VANTU_TEST_DATA_DIR) + "/tom9d-2004-excerpt.sgf";
    EngineRun run = run_gtp(
        "nettune " + collection + " " + dir + "/records\n2 nettune /no/such.sgf\n", {"--quiet"});
    ASSERT_EQ(run.exit_status, 0);
    const size_t training = run.out.find(" training positions.\n");
    const size_t testing = run.out.find(" testing positions.\n= \n\n");
    ASSERT_NE(training, std::string::npos) << run.out;
    ASSERT_NE(testing, std::string::npos) << run.out;
    EXPECT_GT(std::stoi(run.out.substr(0, training)), 0);
    EXPECT_TRUE(run.out.ends_with("?2 Error opening file\n\n"));
    struct stat file;
    ASSERT_EQ(stat((dir + "/records.train").c_str(), &file), 0);
    EXPECT_EQ((file.st_size - 16) % 1448, 0);
    EXPECT_GT(file.st_size, 16);
    EXPECT_EQ(stat((dir + "/records.test").c_str(), &file), 0);
}

}  // namespace
