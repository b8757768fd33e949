/*
 * Answers the scoring and analysis commands by computing a score, status list, win rate or
 * territory map from the game. Most send the result as their reply. The influence command replies
 * empty and writes its diagram to the log, top row first.
 */
#include <string>
#include <vector>

#include "board/game.h"
#include "board/playout.h"
#include "board/scoring.h"
#include "frontend/commands.h"
#include "solver/dead_stones.h"
#include "util/log.h"

namespace {

// The two-character cell of the influence diagram for a point's content
// and its map value.
const char* influence_cell(int color, int value) {
    // Zero influence shows a dot whatever stands there. Otherwise black stones show X under black
    // influence (positive) and b under white. White stones show O under white and w under black;
    // empty points show x and o.
    if (value == 0) return ". ";
    if (color == BLACK) return value > 0 ? "X " : "b ";
    if (color == WHITE) return value > 0 ? "w " : "O ";
    return value > 0 ? "x " : "o ";
}

}  // namespace

void cmd_final_score(Game& game, const CommandId& id, const std::string&) {
    gtp_reply_ok(id, "%s", result_text(final_area_score(game, nullptr), game.komi).c_str());
}

void cmd_mc_score(Game& game, const CommandId& id, const std::string&) {
    gtp_reply_ok(id, "%s", result_text(quick_score(game, game.komi), game.komi).c_str());
}

void cmd_final_status_list(Game& game, const CommandId& id, const std::string& text) {
    std::string list;
    // "alive" is tested first; text naming neither gets an empty list.
    if (text.find("alive") != std::string::npos) {
        list = status_list_text(game, true);
    } else if (text.find("dead") != std::string::npos) {
        list = status_list_text(game, false);
    }
    gtp_reply_ok(id, "%s", list.c_str());
}

void cmd_mc_winrate(Game& game, const CommandId& id, const std::string&) {
    const float winrate = playout_estimate(game, 512, nullptr);
    gtp_reply_ok(id, "%f", static_cast<double>(winrate));
}

void cmd_influence(Game& game, const CommandId& id, const std::string&) {
    gtp_reply_ok(id, "%s", "");
    const std::vector<int> map = territory_map(game);
    for (int y = game.size; y >= 1; --y) {
        std::string row;
        for (int x = 1; x <= game.size; ++x) {
            const int v = game.vertex_at(x, y);
            row += influence_cell(game.point_color[v], map[static_cast<std::size_t>(v)]);
        }
        log_printf("%s\n", row.c_str());
    }
}
