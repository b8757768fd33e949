#include <algorithm>
#include <string>
#include <utility>

#include "board/game.h"
#include "frontend/command_args.h"
#include "frontend/commands.h"
#include "search/search.h"
#include "util/log.h"

namespace {

// place_free_handicap finds at most this many stones by searching, once the
// fixed points and the lattice are taken, each with a search of
// HANDICAP_SEARCH_PLAYOUTS playouts rather than a move's share of the clock:
// so every count it accepts is answered within seconds. Larger counts are
// refused.
constexpr int MAX_SEARCHED_HANDICAP_STONES = 5;
constexpr int HANDICAP_SEARCH_PLAYOUTS = 250;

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

bool board_is_empty(const Game& game) {
    return game.stones_on_board[BLACK] == 0 && game.stones_on_board[WHITE] == 0;
}

// The stones just placed on the empty board become the game's starting
// position, as a record's setup stones would be: white to move after them,
// nothing to undo, and written as the handicap of the game's SGF record.
void start_from_handicap(Game& game, int stones) {
    game.set_side_to_move(stones != 0 ? WHITE : BLACK);
    // Set before the rebase so that the move-0 snapshot keeps the handicap.
    game.handicap = stones;
    game.rebase_history();
    // The handicap counts into the score any earlier search was judged by.
    forget_search_state();
}

}  // namespace

void cmd_fixed_handicap(Game& game, const CommandId& id, const std::string& text) {
    CommandArgs args(text);
    int count;
    if (!args.integer(count)) {
        args.reply_failure(id, "Not a valid number of handicap stones");
        return;
    }
    if (!board_is_empty(game)) {
        gtp_reply_fail(id, "board not empty");
        return;
    }
    if (!game.apply_fixed_handicap(count)) {
        gtp_reply_fail(id, "Not a valid number of handicap stones");
        return;
    }
    forget_search_state();
    gtp_reply_ok(id, "%s", game.stones_text().c_str());
}

void cmd_place_free_handicap(Game& game, const CommandId& id, const std::string& text) {
    CommandArgs args(text);
    int count;
    if (!args.integer(count)) {
        args.reply_failure(id);
        return;
    }
    if (!board_is_empty(game)) {
        gtp_reply_fail(id, "board not empty");
        return;
    }
    // A negative count places nothing, like 0, rather than storing a
    // negative handicap that would count against black in the score.
    const int stones = std::clamp(count, 0, game.size * game.size / 2);
    // Placed on a copy: a count beyond reach leaves the game as it was.
    Game placed = game;
    const int fixed = std::min(stones, 9);
    int remaining = stones;
    if (fixed > 0 && placed.apply_fixed_handicap(fixed)) remaining -= fixed;
    remaining -= place_lattice_stones(placed, remaining);
    if (remaining > MAX_SEARCHED_HANDICAP_STONES) {
        gtp_reply_fail(id, "invalid number of stones");
        return;
    }
    // The searches below play in a new game, not in the last one.
    forget_search_state();
    for (; remaining > 0; --remaining) {
        placed.make_move_as(
            BLACK, search_move(placed, BLACK, AVOID_PASS, now(), HANDICAP_SEARCH_PLAYOUTS));
    }
    // Handicap stones are no moves: the searches that chose them leave the
    // clock as it was.
    placed.clock = game.clock;
    game = std::move(placed);
    start_from_handicap(game, stones);
    gtp_reply_ok(id, "%s", game.stones_text().c_str());
}

void cmd_set_free_handicap(Game& game, const CommandId& id, const std::string& text) {
    CommandArgs args(text);
    std::string vertex;
    if (!board_is_empty(game)) {
        gtp_reply_fail(id, "board not empty");
        return;
    }
    Game placed = game;
    int stones = 0;
    while (args.word(vertex)) {
        // A refused vertex (off the board, repeated, not a vertex) fails the
        // whole command, with the game as it was.
        if (!placed.make_text_move("black", vertex)) {
            gtp_reply_fail(id, "bad vertex list");
            return;
        }
        ++stones;
    }
    // A stone left without a liberty was taken off by the one that closed
    // it in: the list does not stand on the board as given.
    if (placed.stones_on_board[BLACK] != stones) {
        gtp_reply_fail(id, "bad vertex list");
        return;
    }
    if (stones == 0) {
        gtp_reply_fail(id, "syntax error");
        return;
    }
    game = std::move(placed);
    start_from_handicap(game, stones);
    gtp_reply_ok(id, "%s", game.stones_text().c_str());
}
