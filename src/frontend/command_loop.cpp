#include "frontend/command_loop.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "board/game.h"
#include "frontend/gtp.h"
#include "search/search.h"
#include "util/log.h"
#include "util/settings.h"

namespace {

struct InputLine {
    std::string text;
    Timestamp received;
};

// The line that ended pondering, which the command loop runs next.
std::optional<InputLine> held_line;

// Closing and reopening puts everything a command wrote on disk before the
// next command starts.
void reopen_log_file() {
    std::lock_guard<std::mutex> lock(log_mutex);
    std::fclose(log_file);
    log_file = std::fopen(log_file_name.c_str(), "a");
}

// The held line, else the next line of standard input, noted in the log file
// as it arrives; false at the end of input.
bool next_line(InputLine& line) {
    if (held_line) {
        line = std::move(*held_line);
        held_line.reset();
        return true;
    }
    if (!std::getline(std::cin, line.text)) return false;
    line.received = now();
    if (log_file) {
        std::lock_guard<std::mutex> lock(log_mutex);
        std::fprintf(log_file, ">>%s\n", line.text.c_str());
    }
    return true;
}

// The commands that only change the clock, which a controller expects to be
// answered at once whatever the engine is doing.
bool is_clock_command(const std::string& text) {
    const char* word = command_word(text);
    if (word == nullptr) return false;
    for (const char* clock_word : {"time_left", "time_settings", "kgs-time_settings"}) {
        if (std::strcmp(word, clock_word) == 0) return true;
    }
    return false;
}

}  // namespace

void run_command_loop(Game& game) {
    InputLine line;
    for (;;) {
        if (!gtp_mode) {
            game.print_diagram();
            std::cout << "Vantu: ";
        }
        if (!next_line(line)) break;
        execute_command(game, line.text, line.received);
        if (log_file) reopen_log_file();
    }
}

KomiAgainst::KomiAgainst(Game& game, int color) : game_(game), saved_(game.komi) {
    if (komi_adjust) game.komi += color == BLACK ? 1.0f : -1.0f;
}

KomiAgainst::~KomiAgainst() {
    game_.komi = saved_;
}

void ponder_until_next_command(Game& game) {
    // time_left asks for pondering too; answered during pondering, it lets
    // the search under way go on.
    static bool pondering = false;
    if (pondering) return;
    pondering = true;
    const KomiAgainst komi(game, 1 - game.side_to_move);
    auto search = std::make_unique<Search>(game);
    // The clock commands touch only the clock, which no simulation reads; the
    // log file is reopened once the workers are gone, after the command that
    // pondered.
    search->ponder([&game] {
        InputLine line;
        while (next_line(line)) {
            if (!is_clock_command(line.text)) {
                held_line = std::move(line);
                return;
            }
            execute_command(game, line.text, line.received);
        }
    });
    search->root.delete_subtree();
    pondering = false;
}
