// The OpenCL program vantu as its users meet it: its options, the device
// choice, the start-up self-test and its failures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/engine_process.h"

namespace {

// Every test of this file runs vantu; PoCL's kernel cache goes to the build
// directory unless the caller has chosen a place.
class OpenClProgram : public ::testing::Test {
  protected:
    void SetUp() override { setenv("POCL_CACHE_DIR", VANTU_POCL_CACHE_DIR, 0); }
};

EngineRun run_gpu(std::vector<std::string> args, const std::string& input = "quit\n") {
    return run_engine(VANTU_GPU_BINARY, args, input, 120);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(OpenClProgram, HelpListsTwelveOptions) {
    const EngineRun run = run_gpu({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out.rfind("Allowed options:\n", 0), 0u) << run.out;
    for (const char* option :
         {"-h [ --help ]", "-g [ --gtp ]", "-t [ --threads ] arg (=", "-p [ --playouts ] arg",
          "-b [ --lagbuffer ] arg (=100)", "-l [ --logfile ] arg", "-q [ --quiet ]",
          "-k [ --komiadjust ]", "--noponder", "--nonets", "--gpu arg", "--rowtiles arg (=5)",
          "ID of the OpenCL device(s) to use", "Split up the board in # tiles."}) {
        EXPECT_TRUE(contains(run.out, option)) << option;
    }
    int options = 0;
    for (std::size_t at = run.out.find("\n  -"); at != std::string::npos;
         at = run.out.find("\n  -", at + 1)) {
        ++options;
    }
    EXPECT_EQ(options, 12) << run.out;
}

TEST_F(OpenClProgram, StartUpChoosesADeviceAndPassesTheSelfTest) {
    const EngineRun run = run_gpu({"--gtp", "--noponder", "--rowtiles", "40"}, "name\nquit\n");
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "= Vantu\n\n= \n\n");
    for (const char* line : {"Splitting the board in 19 tiles.\n", "Initializing OpenCL\n",
                             "Detected 1 OpenCL platforms\n", "Device ID:     0\n",
                             "Selected device: ", "Transferring weights to GPU...done\n",
                             "OpenCL self-test: passed.\n"}) {
        EXPECT_TRUE(contains(run.err, line)) << line << "\n" << run.err;
    }
}

TEST_F(OpenClProgram, QuietHidesTheSelfTestButNotItsFailure) {
    const EngineRun passed = run_gpu({"--gtp", "--quiet", "--noponder"});
    EXPECT_EQ(passed.exit_status, 0);
    EXPECT_EQ(passed.err, "");

    const EngineRun failed =
        run_engine(VANTU_CORRUPT_REFERENCE_BINARY, {"--gtp", "--quiet", "--noponder"}, "quit\n");
    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_EQ(failed.out, "");
}

TEST_F(OpenClProgram, AReferenceTheDeviceCannotMeetFailsTheSelfTest) {
    const EngineRun run =
        run_engine(VANTU_CORRUPT_REFERENCE_BINARY, {"--gtp", "--noponder"}, "name\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(contains(run.err, "OpenCL self-test: failed. Check your OpenCL drivers.\n"))
        << run.err;
}

// PoCL lists one device per entry of POCL_DEVICES; both of these score the
// same, so the first wins unless the gpu option names another.
TEST_F(OpenClProgram, TheGpuOptionSelectsTheDeviceItNames) {
    setenv("POCL_DEVICES", "basic pthread", 1);
    const EngineRun automatic = run_gpu({"--gtp", "--noponder"});
    const EngineRun named = run_gpu({"--gtp", "--noponder", "--gpu", "1"});
    const EngineRun both = run_gpu({"--gtp", "--noponder", "--gpu", "1", "--gpu", "0"});
    unsetenv("POCL_DEVICES");

    EXPECT_TRUE(contains(automatic.err, "Device ID:     1\n")) << automatic.err;
    EXPECT_TRUE(contains(automatic.err, "Selected device: basic")) << automatic.err;
    EXPECT_TRUE(contains(named.err, "Selected device: pthread")) << named.err;
    // Of two named devices the later one listed wins.
    EXPECT_TRUE(contains(both.err, "Selected device: pthread")) << both.err;
    for (const EngineRun* run : {&automatic, &named, &both}) {
        EXPECT_EQ(run->exit_status, 0);
        EXPECT_TRUE(contains(run->err, "OpenCL self-test: passed.\n"));
    }
}

TEST_F(OpenClProgram, WithoutADeviceItSaysSoAndExits) {
    // The ICD loader then finds no platform at all.
    setenv("OCL_ICD_VENDORS", "/nonexistent", 1);
    const EngineRun run = run_gpu({"--gtp", "--noponder"}, "name\n");
    unsetenv("OCL_ICD_VENDORS");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(contains(run.err, "Initializing OpenCL\n")) << run.err;
    EXPECT_TRUE(contains(run.err, "No OpenCL device could be set up.\n")) << run.err;
    EXPECT_FALSE(contains(run.err, "self-test")) << run.err;
}

TEST_F(OpenClProgram, AnswersNetworkCommands) {
    const EngineRun run =
        run_gpu({"--gtp", "--quiet", "--noponder"}, "play b q16\nvn_winrate\nheatmap\nquit\n");
    EXPECT_EQ(run.exit_status, 0);
    const std::string head = "= \n\n= 0.";
    EXPECT_EQ(run.out.rfind(head, 0), 0u) << run.out;
    EXPECT_TRUE(contains(run.out, "\n\n= \n\n= \n\n")) << run.out;
}

// Evaluating the networks through PoCL takes about a second per move: a move
// that cannot afford them, and a clock command while pondering, must not
// wait for them.
TEST_F(OpenClProgram, MovesWithNoTimeLeftAndClockCommandsWaitForNoNetwork) {
    EXPECT_EQ(check_zero_clock_move(VANTU_GPU_BINARY, 400.0), "");
    EXPECT_EQ(check_clock_commands_while_pondering(VANTU_GPU_BINARY, 250.0), "");
}

}  // namespace
