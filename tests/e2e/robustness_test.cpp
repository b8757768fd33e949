// Bad input never crashes or hangs the engine: thousands of random lines,
// each answered, and the process still alive at the end.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "e2e/engine_process.h"

namespace {

const char* const COMMAND_WORDS[] = {
    "boardsize",       "clear_board",   "komi",          "play",          "undo", "showboard",
    "kgs-chat",        "kgs-game_over", "known_command", "list_commands", "name", "version",
    "protocol_version"};

std::string random_line(std::mt19937& rng) {
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::string line;
    switch (pick(5)) {
        case 0:  // random bytes, no end of line
            for (int i = pick(80); i > 0; --i) {
                char c = static_cast<char>(pick(256));
                line += c == '\n' ? ' ' : c;
            }
            break;
        case 1:  // a command with huge or odd numbers
            line = std::string(COMMAND_WORDS[pick(std::size(COMMAND_WORDS))]) + " " +
                   std::to_string(rng()) + std::to_string(rng()) + " -" + std::to_string(rng());
            break;
        case 2:  // an overlong word
            line = std::string(COMMAND_WORDS[pick(std::size(COMMAND_WORDS))]) + " " +
                   std::string(1000 + pick(5000), static_cast<char>('a' + pick(26)));
            break;
        case 3: {  // plausible moves, legal or not
            const char* colors[] = {"b", "w", "black", "white", "x", ""};
            line = "play " + std::string(colors[pick(6)]) + " " +
                   static_cast<char>('a' + pick(26)) + std::to_string(pick(30) - 2);
            break;
        }
        default:  // a size change, a komi or an undo
            line = pick(2) ? "boardsize " + std::to_string(pick(30) - 2)
                           : (pick(2) ? "komi " + std::to_string(pick(200) - 100) + ".5" : "undo");
    }
    return line;
}

TEST(Robustness, TenThousandRandomLinesAreAllAnswered) {
    std::mt19937 rng(20261214);
    const int LINES = 10000;
    std::string input;
    for (int i = 0; i < LINES; ++i) {
        std::string line = random_line(rng);
        // An id guarantees a command text; only the exact word quit would end the run.
        if (line == "quit" || line == "QUIT") line = "name";
        input += std::to_string(i + 1) + " " + line + "\n";
    }
    input += "name\n";
    EngineRun run = run_engine(VANTU_CPU_BINARY, {"--gtp", "--quiet", "--noponder"}, input, 300);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 0);

    int expected_id = 1;
    std::istringstream replies(run.out);
    std::string reply_line;
    while (std::getline(replies, reply_line)) {
        if (reply_line.empty() || (reply_line[0] != '=' && reply_line[0] != '?')) continue;
        std::string prefix = std::to_string(expected_id) + " ";
        if (reply_line.compare(1, prefix.size(), prefix) == 0) ++expected_id;
    }
    EXPECT_EQ(expected_id, LINES + 1);
    EXPECT_TRUE(run.out.ends_with("= Vantu\n\n"));
}

}  // namespace

namespace {

// With a stack limit of a terabyte every new thread's stack is refused, while
// the main thread runs as usual: the commands that need threads fail, and the
// engine goes on.
TEST(Robustness, ThreadsThatCannotStartFailTheirCommandOnly) {
    const EngineRun run = run_engine(
        "/bin/sh",
        {"-c", "ulimit -s 1073741824 && OPENBLAS_NUM_THREADS=1 exec \"$0\" -g -t 4 -p 50 --nonets",
         VANTU_CPU_BINARY},
        "boardsize 9\ngenmove b\nwinrate\nname\n");
    if (run.out.find("= \n\n= ") == 0) {
        GTEST_SKIP() << "threads with a terabyte of stack still start here: " << run.out;
    }
    const std::string refused = "? cannot start a thread: Resource temporarily unavailable\n\n";
    EXPECT_EQ(run.out, "= \n\n" + refused + refused + "= Vantu\n\n");
    EXPECT_EQ(run.exit_status, 0);
}

}  // namespace
