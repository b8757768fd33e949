#include <algorithm>
#include <sstream>
#include <string>
#include <utility>

#include "board/game.h"
#include "frontend/commands.h"
#include "search/search.h"
#include "util/log.h"

namespace {

bool block_is_empty(const Game& game, int x, int y) {
    for (int column = x; column < x + 3; ++column) {
        for (int row = y; row < y + 3; ++row) {
            if (game.point_color[game.vertex_at(column, row)] != EMPTY) return false;
        }
    }
    return true;
}

// Black stones in the centres of empty 3x3 blocks of a lattice over the board,
// at most wanted of them; returns how many were placed. Only boards of 19 and
// more have room for it.
int place_lattice_stones(Game& game, int wanted) {
    const int n = game.size;
    const int margin = n > 12 ? 3 : 2;
    const int last = n - 1 - margin;
    int spread = last - n / 2;
    if (spread < 6) return 0;
    int placed = 0;
    for (;;) {
        const int step = spread / 2;
        for (int x = margin; x <= last; x += step) {
            for (int y = margin; y <= last; y += step) {
                if (placed >= wanted) return placed;
                if (block_is_empty(game, x, y)) {
                    game.make_move_as(BLACK, game.vertex_at(x + 1, y + 1));
                    ++placed;
                }
            }
        }
        if (spread < 12) return placed;
        spread = step;
    }
}

}  // namespace

void cmd_fixed_handicap(Game& game, int id, const std::string& text) {
    std::istringstream args(text);
    std::string word;
    int count;
    args >> word >> count;
    if (args.fail() || !game.apply_fixed_handicap(count)) {
        gtp_reply_fail(id, "Not a valid number of handicap stones");
        return;
    }
    forget_search_state();
    gtp_reply_ok(id, "%s", game.stones_text().c_str());
}

void cmd_place_free_handicap(Game& game, int id, const std::string& text) {
    std::istringstream args(text);
    std::string word;
    int count;
    args >> word >> count;
    if (args.fail()) {
        gtp_reply_fail(id, "syntax not understood");
        return;
    }
    // The stones go on a copy, so that a search that fails half way leaves
    // the game as it was. The searches below play in a new game, not in the
    // last one.
    Game placed = game;
    forget_search_state();
    // A negative count places nothing, like 0, rather than storing a
    // negative handicap that would count against black in the score.
    const int stones = std::clamp(count, 0, placed.size * placed.size / 2);
    const int fixed = std::min(stones, 9);
    int remaining = stones;
    if (fixed > 0 && placed.apply_fixed_handicap(fixed)) remaining -= fixed;
    remaining -= place_lattice_stones(placed, remaining);
    for (; remaining > 0; --remaining) {
        placed.make_move_as(BLACK, search_move(placed, BLACK, AVOID_PASS));
    }
    placed.set_side_to_move(stones != 0 ? WHITE : BLACK);
    // Set before the rebase so that the move-0 snapshot keeps the handicap.
    placed.handicap = stones;
    placed.rebase_history();
    // The handicap counts into the score the searches above were judged by.
    forget_search_state();
    game = std::move(placed);
    gtp_reply_ok(id, "%s", game.stones_text().c_str());
}

void cmd_set_free_handicap(Game& game, int id, const std::string& text) {
    std::istringstream args(text);
    std::string word, vertex;
    args >> word;
    const std::uint64_t start = game.move_number;
    while (args >> vertex) {
        // Raised before the stone so that its snapshot, which undo returns
        // to, already counts it.
        ++game.handicap;
        if (!game.make_text_move("black", vertex)) {
            // One reply per command: a refused vertex takes the command's
            // stones back and fails it as a whole.
            --game.handicap;
            while (game.move_number > start) game.undo_last();
            gtp_reply_fail(id, "illegal move");
            return;
        }
    }
    forget_search_state();
    gtp_reply_ok(id, "%s", game.stones_text().c_str());
}
