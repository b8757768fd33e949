#include <exception>
#include <sstream>
#include <string>

#include "board/game.h"
#include "frontend/commands.h"
#include "sgf/sgf_node.h"
#include "sgf/sgf_writer.h"
#include "solver/dead_stones.h"
#include "util/atomic_file.h"
#include "util/log.h"

namespace {

// Main-line nodes replayed when loadsgf is given no move number.
constexpr int DEFAULT_LOAD_MOVES = 999;

// A GTP controller takes the first empty line as the end of a reply, so the
// record loses its empty lines (only the second line can be one) and its
// final newline, which the reply's own empty line replaces.
std::string record_for_reply(const std::string& record) {
    std::string text;
    text.reserve(record.size());
    for (char c : record) {
        if (c == '\n' && (text.empty() || text.back() == '\n')) continue;
        text += c;
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

void cmd_loadsgf(Game& game, int id, const std::string& text) {
    std::istringstream args(text);
    std::string word, file_name;
    int move_number = DEFAULT_LOAD_MOVES;
    args >> word >> file_name;
    if (!(args >> move_number)) move_number = DEFAULT_LOAD_MOVES;

    // The game is replaced only once the whole record has been read and
    // replayed; a failure leaves it as it was.
    Game loaded;
    try {
        SgfNode root;
        root.load_file(file_name, 0);
        loaded = root.game_after(move_number);
    } catch (const std::exception& error) {
        gtp_reply_fail(id, "%s", error.what());
        return;
    }
    game = std::move(loaded);
    forget_search_state();
    gtp_reply_ok(id, "%s", "");
}

void cmd_printsgf(Game& game, int id, const std::string& text) {
    std::istringstream args(text);
    std::string word, file_name;
    args >> word >> file_name;

    // The record is of the game on the board: moves taken back by undo are
    // not part of it.
    Game current = game;
    current.drop_undone_moves();
    const std::string record = game_to_sgf(
        current, [](const TrackedPosition& scored) { return final_area_score(scored, nullptr); });
    if (file_name.empty()) {
        gtp_reply_ok(id, "%s", record_for_reply(record).c_str());
        return;
    }
    if (!write_file_atomically(file_name, record)) {
        gtp_reply_fail(id, "cannot write file");
        return;
    }
    gtp_reply_ok(id, "%s", "");
}
