#pragma once

#include <string>
#include <vector>

// One run of an engine binary: everything it wrote and how it ended.
struct EngineRun {
    std::string out;
    std::string err;
    int exit_status = -1;  // -1 when it did not exit normally
    bool timed_out = false;
};

// Starts the binary with the arguments, feeds it the whole input on standard
// input, closes it, and collects both output streams. A run that takes longer
// than the limit is killed and marked as timed out. A run whose standard
// error comes to hold stop_text is killed at once, which is not a time-out
// (for the tools that never end by themselves).
EngineRun run_engine(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& input, int time_limit_seconds = 60,
                     const std::string& stop_text = "");

// The CPU build in GTP mode, quiet unless told otherwise.
EngineRun run_gtp(const std::string& input, std::vector<std::string> extra_args = {});

// A fresh, empty temporary directory for one test.
std::string make_temp_dir();
