// Feeds arbitrary bytes to the command interpreter, one line per input line,
// on one game that lives across inputs as it does in the engine.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "board/game.h"
#include "board/playout_pattern_table.h"
#include "board/zobrist.h"
#include "frontend/gtp.h"
#include "frontend/startup.h"

namespace {

Game& fuzz_game() {
    static std::unique_ptr<Game> game = [] {
        set_default_settings();
        init_zobrist_keys();
        ensure_playout_patterns();
        auto created = std::make_unique<Game>();
        created->new_game(DEFAULT_BOARD_SIZE, DEFAULT_KOMI);
        return created;
    }();
    return *game;
}

// The interpreter itself is under test here, so lines that end the process,
// start searches, ponder, run tools or touch files are left out: they would end
// the fuzzer, stall it, or write files named by the input.
bool is_left_out(const std::string& line) {
    static const char* const LEFT_OUT[] = {
        "exit",    "quit",     "genmove",  "auto",     "go",       "place_free_handicap",
        "time_",   "bench",    "tune",     "bookgen",  "genesplit", "genetune",
        "pn",      "loadsgf",  "printsgf", "winrate",  "heatmap",  "final_",
        "mc_",     "influence"};
    std::string cleaned = clean_line(line);
    for (const char* word : LEFT_OUT) {
        if (cleaned.find(word) != std::string::npos) return true;
    }
    return false;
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
        if (!is_left_out(line)) execute_command(game, line);
        start = end + 1;
    }
    return 0;
}
