// The tune tool over GTP: a file it cannot read is a failure reply, and the
// command loop goes on.
#include <gtest/gtest.h>

#include <string>

#include "e2e/engine_process.h"

namespace {

TEST(TuneCommand, UnreadableFileIsRefusedAndTheLoopGoesOn) {
    for (const std::string command : {"tune /nonexistent/games.sgf", "tune", "7 tune /"}) {
        const EngineRun run = run_gtp(command + "\nname\n");
        const std::string id = command[0] == '7' ? "7" : "";
        EXPECT_EQ(run.out, "?" + id + " Error opening file\n\n= Vantu\n\n") << command;
        EXPECT_EQ(run.exit_status, 0) << command;
    }
}

}  // namespace
