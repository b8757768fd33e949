// Command-line options, their messages and exit codes, quiet mode and the log
// file, on the real program.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "e2e/engine_process.h"

namespace {

// Runs the binary named by VANTU_CPU_BINARY with these arguments and with the text fed to its
// standard input, and returns its exit status, stdout and stderr.
EngineRun run_cpu(std::vector<std::string> args, const std::string& input = "") {
    return run_engine(VANTU_CPU_BINARY, args, input);
}

// The CPUs this process may run on.
std::vector<int> allowed_cpus() {
    // The set is filled by sched_getaffinity; pid 0 asks about this test process, and child
    // processes start with the same affinity.
    cpu_set_t set;
    std::vector<int> cpus;
    // If the query fails, the list is empty, and hardware_threads then counts it as one CPU.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    // Scans every index up to CPU_SETSIZE, so the list is in ascending CPU order.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    }
    return cpus;
}

int hardware_threads() {
    int n = static_cast<int>(allowed_cpus().size());
    // Clamps to the range 1..128, the limit these tests expect the engine to report: 0 allowed
    // CPUs gives 1, 4 gives 4, and 200 gives 128.
    return n < 1 ? 1 : (n > 128 ? 128 : n);
}

std::string read_file(const std::string& path) {
    // Reads the whole file as text, so the log can be compared in full.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Start-up reports what the move predictor loaded; the option messages come
// before it.
std::string without_startup_report(const std::string& text) {
    // Compiled once; regex_replace removes every match anywhere in the text, so "Using 1
    // thread(s).\n12 feature weights loaded, 3 patterns\n" becomes "Using 1 thread(s).\n".
    static const std::regex report("[0-9]+ feature weights loaded, [0-9]+ patterns\n");
    return std::regex_replace(text, report, "");
}

TEST(Startup, HelpListsTheTenOptionsOfTheCpuBuild) {
    EngineRun run = run_cpu({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(run.out.rfind("Allowed options:\n", 0), 0u) << run.out;
    for (const char* option :
         {"-h [ --help ]", "-g [ --gtp ]", "-t [ --threads ] arg (=", "-p [ --playouts ] arg",
          "-b [ --lagbuffer ] arg (=100)", "-l [ --logfile ] arg", "-q [ --quiet ]",
          "-k [ --komiadjust ]", "--noponder", "--nonets", "Show commandline options.",
          "Adjust komi one point in my"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
    // The GPU-only options must not appear in the CPU build's help.
    EXPECT_EQ(run.out.find("--gpu"), std::string::npos);
    EXPECT_EQ(run.out.find("--rowtiles"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST(Startup, HelpWinsOverOtherValidOptionsButNotOverParseErrors) {
    // --help among valid options, and even with GTP input waiting, prints help and exits 0 without
    // running the command loop.
    EngineRun help = run_cpu({"-g", "-t", "1", "-h"}, "name\n");
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.out.rfind("Allowed options:", 0), 0u);
    // A parse error takes precedence over --help: status 1, nothing on stdout, and the message on
    // stderr.
    EngineRun bad = run_cpu({"-h", "--bogus"});
    EXPECT_EQ(bad.exit_status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err.rfind("ERROR: ", 0), 0u) << bad.err;
}

TEST(Startup, OptionErrorsEndWithStatusOne) {
    const std::vector<std::vector<std::string>> bad_lines = {
        {"--bogus"},    {"-t"},         {"-t", "x"},         {"-t", "2", "-t", "3"}, {"-q", "-q"},
        {"positional"}, {"--gpu", "0"}, {"--rowtiles", "3"}, {"--playouts=abc"},     {"-b", "-1"}};
    for (const auto& args : bad_lines) {
        EngineRun run = run_cpu(args, "name\n");
        EXPECT_EQ(run.exit_status, 1) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_EQ(run.err.rfind("ERROR: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.back(), '\n');
    }
}

TEST(Startup, ThreadAndMarginMessages) {
    // The clamp limit the engine should report for this machine.
    int most = hardware_threads();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    std::vector<Case> cases = {
        {{"-t", std::to_string(most + 1)},
         "Clamping threads to maximum = " + std::to_string(most) + "\n"},
        {{"-t", std::to_string(most)}, ""},
        {{"-b", "100"}, ""},
        {{"-b", "50"}, "Using per-move time margin of 0.50s.\n"},
        {{"-b", "0"}, "Using per-move time margin of 0.00s.\n"},
        {{"--lagbuffer", "1234"}, "Using per-move time margin of 12.34s.\n"},
        {{"-k"}, "Adjusting komi for territory scoring rules.\n"},
        {{"--noponder", "--nonets", "-p", "100"}, ""},
    };
    // The one-thread messages are expected only when more than one thread is allowed; 0 and -5 are
    // both raised to 1.
    if (most > 1) {
        cases.push_back({{"-t", "1"}, "Using 1 thread(s).\n"});
        cases.push_back({{"-t", "0"}, "Using 1 thread(s).\n"});
        cases.push_back({{"-t", "-5"}, "Using 1 thread(s).\n"});
    }
    for (Case& c : cases) {
        // --gtp makes the reply to "name" the bare "= Vantu\n\n" instead of the console prompt and
        // board.
        c.args.push_back("--gtp");
        EngineRun run = run_cpu(c.args, "name\n");
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.out, "= Vantu\n\n");
        EXPECT_EQ(without_startup_report(run.err), c.message) << c.args[0];
    }
}

// taskset limits the child first to one, then to two of this process's allowed CPUs; the default
// thread count and the clamp limit must equal that count. The loop stops at cpus.size(), so a
// single-CPU machine checks only one.
TEST(Startup, DefaultThreadsAreTheCpusTheProcessMayRunOn) {
    const char* taskset = "/usr/bin/taskset";
    if (access(taskset, X_OK) != 0) GTEST_SKIP() << "no taskset";
    const std::vector<int> cpus = allowed_cpus();
    std::string list;
    for (std::size_t n = 1; n <= 2 && n <= cpus.size(); ++n) {
        // Builds the list from the first allowed CPU numbers, for example "0" and then "0,1".
        list += (n > 1 ? "," : "") + std::to_string(cpus[n - 1]);
        const std::string threads = std::to_string(n);
        EngineRun help = run_engine(taskset, {"-c", list, VANTU_CPU_BINARY, "--help"}, "");
        EXPECT_NE(help.out.find("-t [ --threads ] arg (=" + threads + ")"), std::string::npos)
            << help.out;
        // Eight threads exceed both one and two CPUs, so clamping is always reported with n.
        EngineRun more = run_engine(taskset, {"-c", list, VANTU_CPU_BINARY, "-t", "8", "-g"}, "");
        EXPECT_EQ(without_startup_report(more.err),
                  "Clamping threads to maximum = " + threads + "\n");
    }
}

TEST(Startup, QuietSilencesDiagnosticsButNotReplies) {
    // Without -q, -b 50 and -k would print the margin and komi messages; quiet mode also
    // suppresses showboard's diagram, whose reply line is empty.
    EngineRun run = run_cpu({"-q", "-g", "-b", "50", "-k"}, "showboard\nname\n");
    EXPECT_EQ(run.out, "= \n\n= Vantu\n\n");
    EXPECT_EQ(run.err, "");
}

TEST(Startup, LogFileEchoesInputAndRepliesAndAppends) {
    std::string dir = make_temp_dir();
    std::string log = dir + "/engine.log";
    // The id 7 is echoed in the reply as "=7"; each input line appears in the log after ">>",
    // followed by its reply.
    EngineRun first = run_cpu({"-g", "-l", log}, "name\n7 Version\n");
    EXPECT_EQ(without_startup_report(first.err), "Logging to " + log + ".\n");
    const std::string first_log = read_file(log);
    // The start-up report goes into the log as well, so it is stripped there too.
    EXPECT_EQ(without_startup_report(first_log), ">>name\n= Vantu\n\n>>7 Version\n=7 0.10.0\n\n");

    EngineRun second = run_cpu({"-g", "-q", "-l", log, "-b", "50"}, "boardsize 3\nshowboard\n");
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(second.out, "= \n\n= \n\n");
    // Quiet: the input echo and the replies are appended, no diagnostics.
    EXPECT_EQ(read_file(log), first_log + ">>boardsize 3\n= \n\n>>showboard\n= \n\n");

    EngineRun loud = run_cpu({"-g", "-l", log}, "showboard\n");
    std::string text = read_file(log);
    // Without -q, the board diagram goes to the log right after the reply, and to stderr as well.
    EXPECT_NE(text.find(">>showboard\n= \n\n\nPasses: 0"), std::string::npos) << text;
    EXPECT_NE(loud.err.find("Passes: 0"), std::string::npos);
}

TEST(Startup, ALogFileThatCannotBeOpenedIsAnOptionError) {
    const ScratchDir dir;
    // Said in quiet mode too: the program does not start.
    for (const std::string quiet : {"-g", "-q"}) {
        // The parent directory does not exist, so opening fails and start-up stops with status 1,
        // even under -q.
        EngineRun run = run_cpu({quiet, "-l", dir.file("missing/x.log")}, "name\n");
        EXPECT_EQ(run.exit_status, 1) << quiet;
        EXPECT_EQ(run.out, "") << quiet;
        EXPECT_EQ(run.err, "ERROR: cannot open log file " + dir.file("missing/x.log") + "\n");
    }
}

TEST(Startup, ConsoleShowsBoardAndPromptBeforeEveryLine) {
    // With no options the engine starts in console mode: a prompt comes before each line and after
    // the last one, and the final "name" is answered even though it has no newline.
    EngineRun run = run_cpu({}, "boardsize 5\nname");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "Vantu: = \n\nVantu: = Vantu\n\nVantu: ");
    // Three diagrams: 19x19 at start, then 5x5 twice.
    EXPECT_NE(run.err.find("19 . . ."), std::string::npos);
    size_t five = run.err.find(" 5 . . . . .  5");
    ASSERT_NE(five, std::string::npos);
    // Searching again from just past the first match proves that a second 5x5 diagram exists.
    EXPECT_NE(run.err.find(" 5 . . . . .  5", five + 1), std::string::npos);
    EXPECT_NE(run.err.find("Black time: 00:30:00\nWhite time: 00:30:00\n\n"), std::string::npos);
}

}  // namespace
