#include "frontend/command_loop.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// The longest input line served: far beyond any real command (the longest,
// a list of handicap stones or a file name, take a few KB).
constexpr std::size_t MAX_INPUT_LINE_BYTES = std::size_t{1} << 20;
// How much of an overlong line the log file shows.
constexpr std::size_t LOGGED_LONG_LINE_BYTES = 80;

struct InputLine {
    // The line, or the first MAX_INPUT_LINE_BYTES of an overlong one.
    std::string text;
    bool too_long = false;
    Timestamp received;
};

// Standard input read in blocks. A line is held only up to the bound; the
// rest of an overlong line is dropped as it arrives.
class InputReader {
  public:
    // The next line without its line feed; false at the end of input. A last
    // line without a line feed still counts when it holds anything.
    bool next(InputLine& line) {
        line.text.clear();
        line.too_long = false;
        for (;;) {
            if (start_ == end_ && !fill()) return !line.text.empty() || line.too_long;
            const char* from = buffer_ + start_;
            const std::size_t available = end_ - start_;
            const void* line_feed = std::memchr(from, '\n', available);
            const std::size_t length =
                line_feed == nullptr ? available : static_cast<const char*>(line_feed) - from;
            const std::size_t room = MAX_INPUT_LINE_BYTES - line.text.size();
            if (length > room) line.too_long = true;
            line.text.append(from, std::min(length, room));
            start_ += line_feed == nullptr ? length : length + 1;
            if (line_feed != nullptr) return true;
        }
    }

  private:
    bool fill() {
        for (;;) {
            const ssize_t count = read(STDIN_FILENO, buffer_, sizeof buffer_);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return false;
            start_ = 0;
            end_ = static_cast<std::size_t>(count);
            return true;
        }
    }

    char buffer_[1 << 16];
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

InputReader input;

// The line that ended pondering, which the command loop runs next.
std::optional<InputLine> held_line;

// Everything a command wrote to the log is on disk before the next command
// starts.
void flush_log_file() {
    std::lock_guard<std::mutex> lock(log_mutex);
    std::fflush(log_file);
}

// The held line, else the next line of standard input, noted in the log file
// as it arrives; false at the end of input.
bool next_line(InputLine& line) {
    if (held_line) {
        line = std::move(*held_line);
        held_line.reset();
        return true;
    }
    if (!input.next(line)) return false;
    line.received = now();
    if (log_file) {
        std::lock_guard<std::mutex> lock(log_mutex);
        if (line.too_long) {
            std::fprintf(log_file, ">>%.*s... (line too long)\n",
                         static_cast<int>(LOGGED_LONG_LINE_BYTES), line.text.c_str());
        } else {
            std::fprintf(log_file, ">>%s\n", line.text.c_str());
        }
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
        if (line.too_long) {
            refuse_long_line(line.text);
        } else {
            execute_command(game, line.text, line.received);
        }
        if (log_file) flush_log_file();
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
    // The clock commands touch only the clock, which no simulation reads.
    search->ponder([&game] {
        InputLine line;
        while (next_line(line)) {
            if (line.too_long || !is_clock_command(line.text)) {
                held_line = std::move(line);
                return;
            }
            execute_command(game, line.text, line.received);
            if (log_file) flush_log_file();
        }
    });
    search->root.delete_subtree();
    pondering = false;
}
