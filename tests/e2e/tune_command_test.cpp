// The tune tool over GTP: a file it cannot read is a failure reply, and the
// command loop goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

TEST(TuneCommand, NothingToFitFailsAtOnceAndWritesNothing) {
    const ScratchDir dir;
    // A record the reader refuses (its setup leaves a stone without a
    // liberty): no position at all to fit.
    std::ofstream(dir.file("games.sgf")) << "(;GM[1]SZ[19]AB[ab][ba]AW[aa])\n";
    LiveEngine engine({"-g"}, dir.path());
    engine.send("tune games.sgf");
    EXPECT_EQ(engine.reply(10000), "? no positions to fit\n\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
