// Feeds arbitrary bytes to the command interpreter, one line per input line,
// on one game that lives across inputs as it does in the engine.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "board/game.h"
#include "board/zobrist.h"
#include "frontend/gtp.h"
#include "frontend/startup.h"

namespace {

Game& fuzz_game() {
    static std::unique_ptr<Game> game = [] {
        set_default_settings();
        init_zobrist_keys();
        auto created = std::make_unique<Game>();
        created->new_game(DEFAULT_BOARD_SIZE, DEFAULT_KOMI);
        return created;
    }();
    return *game;
}

// Lines that end the process by design would end the fuzzer too.
bool ends_process(const std::string& line) {
    std::string cleaned = clean_line(line);
    return cleaned == "exit" || cleaned.find("quit") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Game& game = fuzz_game();
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        if (!ends_process(line)) execute_command(game, line);
        start = end + 1;
    }
    return 0;
}
