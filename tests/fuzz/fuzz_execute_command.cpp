// Feeds arbitrary bytes to the command interpreter, one line per input line,
// on one game that lives across inputs as it does in the engine. It runs in
// a scratch directory of its own, so the files loadsgf and printsgf are
// named stay there.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// The command text as the interpreter takes it: after a leading id, the
// character that follows it is dropped too.
std::string command_text(const std::string& cleaned) {
    if (cleaned.empty() || cleaned[0] < '0' || cleaned[0] > '9') return cleaned;
    std::size_t end = 0;
    while (end < cleaned.size() && cleaned[end] >= '0' && cleaned[end] <= '9') ++end;
    return end + 1 < cleaned.size() ? cleaned.substr(end + 1) : std::string();
}

// Matched as the interpreter matches them: the listed words by the
// beginning of the text, the others as a whole word.
bool runs(const std::string& text, const std::string& word) {
    if (!text.starts_with(word)) return false;
    const bool listed =
        std::find(gtp_commands.begin(), gtp_commands.end(), word) != gtp_commands.end();
    return listed || text.size() == word.size() || text[word.size()] == ' ';
}

// printsgf scores the game with playouts, over a second on a large board
// under the sanitizers: one input runs only this many.
constexpr int PRINTSGF_PER_INPUT = 2;

bool is_left_out(const std::string& line, int& printsgf_left) {
    const std::string text = command_text(clean_line(line));
    for (const char* word : LEFT_OUT) {
        if (runs(text, word)) return true;
    }
    const bool printsgf = runs(text, "printsgf");
    // A file name with a slash could lead out of the scratch directory.
    if ((printsgf || runs(text, "loadsgf")) && text.find('/') != std::string::npos) return true;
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
