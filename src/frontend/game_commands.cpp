#include <sstream>
#include <string>

#include "board/game.h"
#include "frontend/commands.h"
#include "util/log.h"

void cmd_boardsize(Game& game, int id, const std::string& text) {
    std::istringstream args(text);
    std::string word;
    int size;
    args >> word >> size;
    if (args.fail()) {
        gtp_reply_fail(id, "syntax not understood");
        return;
    }
    if (size < 2 || size > MAX_BOARD_SIZE) {
        gtp_reply_fail(id, "unacceptable size");
        return;
    }
    game.new_game(size, game.komi);
    gtp_reply_ok(id, "%s", "");
}

void cmd_clear_board(Game& game, int id, const std::string&) {
    game.wipe_board();
    gtp_reply_ok(id, "%s", "");
}

void cmd_komi(Game& game, int id, const std::string& text) {
    std::istringstream args(text);
    std::string word;
    float komi;
    args >> word >> komi;
    if (args.fail()) {
        gtp_reply_fail(id, "syntax not understood");
        return;
    }
    game.komi = komi;
    gtp_reply_ok(id, "%s", "");
}

void cmd_play(Game& game, int id, const std::string& text) {
    // Controllers send a pass in many spellings; any mention of a pass or a
    // resignation is taken as a pass by the side to move.
    if (text.find("pass") != std::string::npos || text.find("resign") != std::string::npos) {
        game.make_move(PASS_MOVE);
        gtp_reply_ok(id, "%s", "");
        return;
    }
    std::istringstream args(text);
    std::string word, color, vertex;
    args >> word >> color >> vertex;
    if (args.fail()) {
        gtp_reply_fail(id, "syntax not understood");
        return;
    }
    if (game.make_text_move(color, vertex)) {
        gtp_reply_ok(id, "%s", "");
    } else {
        gtp_reply_fail(id, "illegal move");
    }
}

void cmd_undo(Game& game, int id, const std::string&) {
    if (game.undo_last()) {
        gtp_reply_ok(id, "%s", "");
    } else {
        gtp_reply_fail(id, "cannot undo");
    }
}

void cmd_showboard(Game& game, int id, const std::string&) {
    gtp_reply_ok(id, "%s", "");
    game.print_diagram();
}

void cmd_kgs_game_over(Game&, int id, const std::string&) {
    gtp_reply_ok(id, "%s", "");
}

void cmd_kgs_chat(Game&, int id, const std::string&) {
    gtp_reply_fail(id, "I'm a go bot, not a chat bot.");
}
