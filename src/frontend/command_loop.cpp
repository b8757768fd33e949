#include "frontend/command_loop.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "board/game.h"
#include "frontend/gtp.h"
#include "util/log.h"
#include "util/settings.h"

namespace {

// Closing and reopening puts everything a command wrote on disk before the
// next command starts.
void reopen_log_file() {
    std::lock_guard<std::mutex> lock(log_mutex);
    std::fclose(log_file);
    log_file = std::fopen(log_file_name.c_str(), "a");
}

}  // namespace

void run_command_loop(Game& game) {
    std::string line;
    for (;;) {
        if (!gtp_mode) {
            game.print_diagram();
            std::cout << "Vantu: ";
        }
        if (!std::getline(std::cin, line)) break;
        if (log_file) {
            std::lock_guard<std::mutex> lock(log_mutex);
            std::fprintf(log_file, ">>%s\n", line.c_str());
        }
        execute_command(game, line);
        if (log_file) reopen_log_file();
    }
}
