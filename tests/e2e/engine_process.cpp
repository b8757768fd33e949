/*
 * Runs the engine binary as a child process over pipes for the end-to-end tests. run_engine is the
 * batch form: a writer thread feeds all of the input while the caller polls standard output and
 * standard error until both close, a deadline passes or stop_text shows up; run_gtp puts the GTP
 * flags in front of the caller's arguments. LiveEngine is the interactive form: it holds the
 * child's standard input and output open and cuts replies one at a time from a buffer that may
 * already hold the start of the next one. The clock checks drive a LiveEngine through
 * timed_exchange after loading a middle game, and return text that describes each failure.
 */
#include "e2e/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {

// One read per call, so a single poll wake-up never blocks on a second read; any result of zero or
// less (end of file once the child has closed its end, or an error) marks the stream closed.
void drain(int fd, std::string& into, bool& open) {
    char buffer[65536];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
    } else {
        open = false;
    }
}

// In the forked child: the binary in place of the child, or exit status 127.
[[noreturn]] void exec_engine(const std::string& binary, const std::vector<std::string>& args) {
    // argv[0] is the binary path itself, then the arguments, then the nullptr that execv needs as
    // its end marker; execv takes non-const pointers, hence the casts.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // execv returns only when it failed; _exit keeps the forked copy of the test process from
    // running its atexit handlers or flushing its stdio buffers a second time.
    _exit(127);
}

}  // namespace

EngineRun run_engine(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& input, int time_limit_seconds,
                     const std::string& stop_text) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        // The child's descriptors 0, 1 and 2 become the pipe ends; all six originals are then
        // closed, so fds 1 and 2 are the only write ends left for the output pipes and end of file
        // can arrive.
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        exec_engine(binary, args);
    }
    // Without closing the parent's write ends, read would never see end of file on the output
    // pipes and every run would last until the deadline.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // An engine that exits before reading all of its input makes write fail instead of killing the
    // test process, and the writer then stops.
    signal(SIGPIPE, SIG_IGN);

    // The engine reads its input unbuffered, so the writer runs beside the readers.
    std::thread writer([fd = in_pipe[1], &input] {
        size_t written = 0;
        // A pipe write may take only part of the text, so the loop resumes at the offset it
        // reached; closing fd afterwards gives the engine end of file, which is how a run without
        // quit ends.
        while (written < input.size()) {
            ssize_t n = write(fd, input.data() + written, input.size() - written);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        close(fd);
    });

    EngineRun run;
    bool out_open = true, err_open = true;
    // The deadline is checked once per round and poll waits at most 100 ms, so a 60 s limit kills
    // the child only a little after 60 s.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
    while (out_open || err_open) {
        if (std::chrono::steady_clock::now() > deadline) {
            run.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        if (poll(fds, 2, 100) <= 0) continue;
        // POLLHUP without data still calls drain, so that read returns 0 and closes the stream;
        // otherwise a hung-up pipe would be polled until the deadline.
        if (out_open && (fds[0].revents & (POLLIN | POLLHUP)))
            drain(out_pipe[0], run.out, out_open);
        if (err_open && (fds[1].revents & (POLLIN | POLLHUP)))
            drain(err_pipe[0], run.err, err_open);
        // The search covers all of standard error gathered so far, so a match split across two
        // reads is still found; a kill here leaves timed_out false.
        if (!stop_text.empty() && run.err.find(stop_text) != std::string::npos) {
            kill(pid, SIGKILL);
            break;
        }
    }
    int status = 0;
    // Reaping comes before the join: once the child is dead no process holds the input read end,
    // so a writer blocked in write fails and ends.
    waitpid(pid, &status, 0);
    writer.join();
    close(out_pipe[0]);
    close(err_pipe[0]);
    // A child killed by a signal did not exit normally, so exit_status keeps its -1.
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    return run;
}

EngineRun run_gtp(const std::string& input, std::vector<std::string> extra_args) {
    std::vector<std::string> args = {"--gtp", "--noponder"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    return run_engine(VANTU_CPU_BINARY, args, input);
}

LiveEngine::LiveEngine(const std::vector<std::string>& args, const std::string& working_dir,
                       const std::string& binary) {
    int in_pipe[2], out_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe)) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        // Standard error goes to /dev/null, so diagnostics that nothing reads cannot fill a pipe
        // and stall the engine.
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], null_fd}) close(fd);
        // chdir runs only in the child, so the test process keeps its own directory; a failure
        // exits with 127, which the parent sees as closed output and reply answers with "".
        if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(127);
        exec_engine(binary, args);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_engine_ = in_pipe[1];
    from_engine_ = out_pipe[0];
    signal(SIGPIPE, SIG_IGN);
}

// The kill comes straight after closing, so the engine is not left to finish on its own; waitpid
// reaps it.
LiveEngine::~LiveEngine() {
    close(to_engine_);
    close(from_engine_);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

// A write that is short or fails throws; while the pipe is full the write blocks until the engine
// reads.
void LiveEngine::send(const std::string& line) {
    const std::string text = line + "\n";
    if (write(to_engine_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("write");
    }
}

// A reply ends at the first empty line; bytes after it stay in buffer_. With "= a\n\n= b\n\n"
// buffered, the first call returns "= a\n\n" and the next returns "= b\n\n" without reading.
std::string LiveEngine::reply(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const std::size_t end = buffer_.find("\n\n");
        if (end != std::string::npos) {
            std::string text = buffer_.substr(0, end + 2);
            buffer_.erase(0, end + 2);
            return text;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The time left is recomputed each round, so several partial reads share one timeout; when
        // it runs out, any partial reply stays in buffer_.
        if (left.count() <= 0) return "";
        pollfd fd{from_engine_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(from_engine_, chunk, sizeof chunk);
        // A read of 0 means the engine closed its standard output.
        if (n <= 0) return "";
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string LiveEngine::timed_exchange(const std::string& line, int timeout_ms, double& waited_ms) {
    // The clock starts before send, so waited_ms also counts the write.
    const auto sent = std::chrono::steady_clock::now();
    send(line);
    std::string text = reply(timeout_ms);
    waited_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
    return text;
}

namespace {

const std::string MIDDLE_GAME =
    std::string("loadsgf ") + VANTU_TEST_DATA_DIR + "/tom9d-2004-excerpt.sgf 120";

// The engine's reply to line when it is not expected.
std::string unexpected(const std::string& line, const std::string& reply,
                       const std::string& expected) {
    // Returns "" on a match, so results can be appended into one problem text.
    return reply == expected ? "" : line + " got \"" + reply + "\"";
}

// Loads the middle game and sends the clock lines, each answered by the
// empty success.
std::string set_up_middle_game(LiveEngine& engine, std::vector<std::string> clock_lines) {
    // The game is loaded first and the clock lines follow in order; the first reply that is not
    // the empty success ends the setup.
    clock_lines.insert(clock_lines.begin(), MIDDLE_GAME);
    double waited_ms = 0.0;
    for (const std::string& line : clock_lines) {
        const std::string reply = engine.timed_exchange(line, 60000, waited_ms);
        if (reply != "= \n\n") return unexpected(line, reply, "= \n\n");
    }
    return "";
}

std::string too_slow(const std::string& line, double waited_ms, double limit_ms) {
    if (waited_ms <= limit_ms) return "";
    return line + " took " + std::to_string(waited_ms) + " ms";
}

}  // namespace

std::string check_zero_clock_move(const std::string& binary, double limit_ms) {
    LiveEngine engine({"--gtp", "--quiet", "--noponder", "-t", "2"}, "", binary);
    const std::string problem =
        set_up_middle_game(engine, {"kgs-time_settings absolute 600", "time_left b 0 0"});
    if (!problem.empty()) return problem;
    double waited_ms = 0.0;
    const std::string move = engine.timed_exchange("genmove b", 60000, waited_ms);
    // rfind at position 0 is a prefix test: any successful move reply passes, whichever move it
    // names.
    if (move.rfind("= ", 0) != 0) return "genmove b got \"" + move + "\"";
    return too_slow("genmove b", waited_ms, limit_ms);
}

std::string check_clock_commands_while_pondering(const std::string& binary, double limit_ms) {
    LiveEngine engine({"--gtp", "--quiet", "-t", "2"}, "", binary);
    // Without --noponder the engine goes on pondering after genmove, which the following commands
    // have to interrupt.
    std::string problems = set_up_middle_game(engine, {"kgs-time_settings absolute 60"});
    if (!problems.empty()) return problems;
    double waited_ms = 0.0;
    std::string move = engine.timed_exchange("genmove b", 60000, waited_ms);
    if (move.rfind("= ", 0) != 0) return "genmove b got \"" + move + "\"";
    // The engine ponders now; networks are being evaluated when a line comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const struct {
        const char* line;
        const char* reply;
    } clock_commands[] = {
        {"time_left w 50 0", "= \n\n"},
        {"1 time_left x 1 1", "?1 Color in time adjust not understood.\n\n"},
        {"kgs-time_settings byoyomi 60 5 3", "= \n\n"},
        {"time_settings 60 5 3", "= \n\n"},
    };
    // Each command gets a 5 s timeout, but speed is judged against limit_ms separately, and
    // problems are gathered instead of stopping at the first.
    for (const auto& command : clock_commands) {
        const std::string reply = engine.timed_exchange(command.line, 5000, waited_ms);
        problems += unexpected(command.line, reply, command.reply);
        problems += too_slow(command.line, waited_ms, limit_ms);
    }
    move = engine.timed_exchange("genmove w", 60000, waited_ms);
    if (move.rfind("= ", 0) != 0) problems += "genmove w got \"" + move + "\"";
    return problems;
}

std::string make_temp_dir() {
    // mkdtemp writes the unique characters over XXXXXX in place, so the name has to be a writable
    // array and not a string literal.
    char name[] = "/tmp/vantu-e2e-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp");
    return name;
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
