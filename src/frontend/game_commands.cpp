#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "board/game.h"
#include "board/owner_stats.h"
#include "frontend/command_args.h"
#include "frontend/command_loop.h"
#include "frontend/commands.h"
#include "frontend/gtp.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "util/log.h"
#include "util/settings.h"

void forget_search_state() {
    TranspositionTable::instance().clear();
    OwnerStats::reset_all();
}

int search_move(Game& game, int color, int flags, const Timestamp& received, int playout_cap) {
    auto search = std::make_unique<Search>(game);
    search->max_playouts = std::min(search->max_playouts, playout_cap);
    const int move = search->generate_move(color, flags, received);
    search->root.delete_subtree();
    return move;
}

namespace {

// The colour of a genmove argument: BLACK, WHITE, or -1 for any other word.
int color_of_word(const std::string& word) {
    if (word == "w" || word == "white") return WHITE;
    if (word == "b" || word == "black") return BLACK;
    return -1;
}

// Reads the colour word of genmove and kgs-genmove_cleanup, answering the
// failure itself; -1 when it did.
int read_search_color(const CommandId& id, const std::string& text) {
    CommandArgs args(text);
    std::string color_word;
    if (!args.word(color_word)) {
        args.reply_failure(id);
        return -1;
    }
    const int color = color_of_word(color_word);
    if (color < 0) gtp_reply_fail(id, "syntax error");
    return color;
}

}  // namespace

void cmd_boardsize(Game& game, const CommandId& id, const std::string& text) {
    CommandArgs args(text);
    int size;
    if (!args.integer(size)) {
        args.reply_failure(id);
        return;
    }
    if (size < 2 || size > MAX_BOARD_SIZE) {
        gtp_reply_fail(id, "unacceptable size");
        return;
    }
    game.new_game(size, game.komi);
    forget_search_state();
    gtp_reply_ok(id, "%s", "");
}

void cmd_clear_board(Game& game, const CommandId& id, const std::string&) {
    game.wipe_board();
    forget_search_state();
    gtp_reply_ok(id, "%s", "");
}

void cmd_komi(Game& game, const CommandId& id, const std::string& text) {
    CommandArgs args(text);
    float komi;
    if (!args.decimal(komi)) {
        args.reply_failure(id);
        return;
    }
    if (std::fabs(komi) > KOMI_LIMIT) {
        gtp_reply_fail(id, "unacceptable komi");
        return;
    }
    game.komi = komi;
    forget_search_state();
    gtp_reply_ok(id, "%s", "");
}

void cmd_play(Game& game, const CommandId& id, const std::string& text) {
    // Controllers send a pass in many spellings; any mention of a pass or a
    // resignation is taken as a pass by the side to move.
    if (text.find("pass") != std::string::npos || text.find("resign") != std::string::npos) {
        game.make_move(PASS_MOVE);
        gtp_reply_ok(id, "%s", "");
        return;
    }
    CommandArgs args(text);
    std::string color, vertex;
    if (!(args.word(color) && args.word(vertex))) {
        args.reply_failure(id);
        return;
    }
    if (game.make_text_move(color, vertex)) {
        gtp_reply_ok(id, "%s", "");
    } else {
        gtp_reply_fail(id, "illegal move");
    }
}

void cmd_undo(Game& game, const CommandId& id, const std::string&) {
    if (game.undo_last()) {
        gtp_reply_ok(id, "%s", "");
    } else {
        gtp_reply_fail(id, "cannot undo");
    }
}

void cmd_showboard(Game& game, const CommandId& id, const std::string&) {
    gtp_reply_ok(id, "%s", "");
    game.print_diagram();
}

void cmd_kgs_game_over(Game&, const CommandId& id, const std::string&) {
    gtp_reply_ok(id, "%s", "");
}

void cmd_kgs_chat(Game&, const CommandId& id, const std::string&) {
    gtp_reply_fail(id, "I'm a go bot, not a chat bot.");
}

void cmd_genmove(Game& game, const CommandId& id, const std::string& text) {
    const int color = read_search_color(id, text);
    if (color < 0) return;
    int move;
    {
        const KomiAgainst komi(game, color);
        move = search_move(game, color, 0, command_received());
        game.make_move_as(color, move);
    }
    gtp_reply_ok(id, "%s", game.vertex_to_gtp(move).c_str());
    // The controller has the move; the opponent's thinking time is ours.
    if (ponder_enabled && game.last_move != RESIGN_MOVE) ponder_until_next_command(game);
}

void cmd_kgs_genmove_cleanup(Game& game, const CommandId& id, const std::string& text) {
    const int color = read_search_color(id, text);
    if (color < 0) return;
    int move;
    {
        const KomiAgainst komi(game, color);
        // Cleanup is asked for after both sides passed with dead stones left
        // on the board: the search must not see those passes. The game is
        // being scored, so a resignation would throw it away, and a seki's
        // shared liberty is no dead stone to take off.
        game.forget_passes();
        move = search_move(game, color, AVOID_PASS | NEVER_RESIGN | KEEP_SEKI, command_received());
        game.make_move_as(color, move);
    }
    gtp_reply_ok(id, "%s", game.vertex_to_gtp(move).c_str());
}

void cmd_auto(Game& game, const CommandId& id, const std::string&) {
    do {
        const int move = search_move(game, game.side_to_move, 0);
        game.make_move(move);
        game.print_diagram();
    } while (game.passes <= 1 && game.last_move != RESIGN_MOVE);
    reply_tool_end(id);
}

void cmd_go(Game& game, const CommandId& id, const std::string&) {
    const int move = search_move(game, game.side_to_move, 0);
    game.make_move(move);
    log_printf("%s\n", game.vertex_to_gtp(move).c_str());
    reply_tool_end(id);
}
