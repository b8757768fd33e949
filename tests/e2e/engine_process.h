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

// A make_temp_dir directory removed with its files when the object goes.
class ScratchDir {
  public:
    ScratchDir() : path_(make_temp_dir()) {}
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A program (the CPU build unless named) driven one line at a time, as a
// controller drives it, in the working directory given (the test's own when
// empty); its diagnostics are dropped. Killed when the object goes.
class LiveEngine {
  public:
    explicit LiveEngine(const std::vector<std::string>& args, const std::string& working_dir = "",
                        const std::string& binary = VANTU_CPU_BINARY);
    ~LiveEngine();
    LiveEngine(const LiveEngine&) = delete;
    LiveEngine& operator=(const LiveEngine&) = delete;

    void send(const std::string& line);
    // The next reply (up to its empty line), or "" when none came in time or
    // the engine closed its output.
    std::string reply(int timeout_ms);
    // Sends line and waits for its reply; the milliseconds from sending to
    // the whole reply go to waited_ms.
    std::string timed_exchange(const std::string& line, int timeout_ms, double& waited_ms);

  private:
    int pid_ = -1;
    int to_engine_ = -1;
    int from_engine_ = -1;
    std::string buffer_;
};

// Clock checks shared by both programs, on move 120 of the collection game in
// the test data (a 19x19 middle game) with 2 threads. Each returns a
// description of what went wrong, or "" when nothing did.

// A genmove for black with no time left on an absolute clock, answered
// within limit_ms.
std::string check_zero_clock_move(const std::string& binary, double limit_ms);

// Clock commands sent while the engine ponders after its move, each answered
// within limit_ms, and the engine still answers the next move afterwards.
std::string check_clock_commands_while_pondering(const std::string& binary, double limit_ms);
