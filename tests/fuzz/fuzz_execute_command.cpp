// Feeds arbitrary bytes to the command interpreter, one line per input line,
// on one game that lives across inputs as it does in the engine. It runs in
// a scratch directory of its own, so the files loadsgf and printsgf are
// named stay there.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "board/game.h"
#include "board/playout_pattern_table.h"
#include "board/zobrist.h"
#include "frontend/gtp.h"
#include "frontend/startup.h"
#include "util/settings.h"

namespace {

std::filesystem::path scratch_dir;

Game& fuzz_game() {
    static std::unique_ptr<Game> game = [] {
        set_default_settings();
        quiet_mode = true;
        // time_left would wait for input that never comes.
        ponder_enabled = false;
        thread_count = 1;
        init_zobrist_keys();
        ensure_playout_patterns();
        std::string name = (std::filesystem::current_path() / "fuzz-scratch-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) std::abort();
        scratch_dir = name;
        std::filesystem::current_path(scratch_dir);
        std::atexit([] { std::filesystem::remove_all(scratch_dir); });
        auto created = std::make_unique<Game>();
        created->new_game(DEFAULT_BOARD_SIZE, DEFAULT_KOMI);
        return created;
    }();
    return *game;
}

// Commands that would end the fuzzer or spend its time on a few lines.
const char* const LEFT_OUT[] = {
    // ending the process
    "exit", "quit",
    // searching
    "genmove", "kgs-genmove_cleanup", "auto", "go", "place_free_handicap",
    // running playouts or the networks
    "winrate", "vn_winrate", "heatmap", "final_score", "final_status_list", "mc_score",
    "mc_winrate", "influence",
    // the tools
    "bench", "netbench", "tune", "nettune", "bookgen", "genesplit", "genetune", "pn"};

// printsgf scores the game with playouts, over a second on a large board
// under the sanitizers: one input runs only this many.
constexpr int PRINTSGF_PER_INPUT = 2;

bool is_left_out(const std::string& line, int& printsgf_left) {
    const char* word = command_word(line);
    if (word == nullptr) return false;
    for (const char* left_out : LEFT_OUT) {
        if (std::strcmp(word, left_out) == 0) return true;
    }
    const bool printsgf = std::strcmp(word, "printsgf") == 0;
    // A file name with a slash could lead out of the scratch directory.
    if ((printsgf || std::strcmp(word, "loadsgf") == 0) && line.find('/') != std::string::npos) {
        return true;
    }
    return printsgf && printsgf_left-- <= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Game& game = fuzz_game();
    std::string input(reinterpret_cast<const char*>(data), size);
    int printsgf_left = PRINTSGF_PER_INPUT;
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        if (!is_left_out(line, printsgf_left)) execute_command(game, line);
        start = end + 1;
    }
    return 0;
}
