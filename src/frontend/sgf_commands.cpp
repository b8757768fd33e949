#include <algorithm>
#include <exception>
#include <string>

#include "board/game.h"
#include "frontend/command_args.h"
#include "frontend/commands.h"
#include "sgf/sgf_node.h"
#include "sgf/sgf_writer.h"
#include "solver/dead_stones.h"
#include "util/atomic_file.h"
#include "util/log.h"

namespace {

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

void cmd_loadsgf(Game& game, const CommandId& id, const std::string& text) {
    CommandArgs args(text);
    std::string file_name;
    args.word(file_name);
    // With a move number the position before that move, as GTP has it: 1
    // and below give the start, a number beyond the int range the start or
    // the whole main line. Without one the whole main line.
    int move_number = 0;
    int moves = -1;
    if (args.integer(move_number)) {
        moves = std::max(move_number, 1) - 1;
    } else if (args.bad_number()) {
        args.reply_failure(id);
        return;
    }

    // The game is replaced only once the record has been read and replayed
    // up to the position asked for; a failure on the way leaves it as it
    // was, and damage further on does not matter.
    Game loaded;
    try {
        SgfNode root;
        root.load_root(read_sgf_game(file_name, 0));
        loaded = root.game_after(moves);
    } catch (const std::exception& error) {
        gtp_reply_fail(id, "%s", error.what());
        return;
    }
    // The time settings are the controller's and hold for the game loaded,
    // as for a cleared board: both clocks restart from them.
    loaded.clock.set_settings(game.clock.settings());
    loaded.clock.reset();
    game = std::move(loaded);
    forget_search_state();
    gtp_reply_ok(id, "%s", "");
}

void cmd_printsgf(Game& game, const CommandId& id, const std::string& text) {
    CommandArgs args(text);
    std::string file_name, extra;
    args.word(file_name);
    // A name with a blank in it cannot be told from a name and a word more.
    if (args.word(extra)) {
        gtp_reply_fail(id, "syntax error");
        return;
    }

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
