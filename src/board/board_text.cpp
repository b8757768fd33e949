/*
 * Turns vertices into GTP coordinate text and prints the game state through log_printf.
 * vertex_to_gtp names a single move, and stones_text joins the names of all stones. print_diagram
 * draws the rows from the top down, with prisoners, hashes and clock lines. It uses the
 * star-point, column-letter and clock helpers, which are local to this file.
 */
#include <string>

#include "board/board.h"
#include "board/game.h"
#include "util/log.h"

std::string Board::vertex_to_gtp(int move) const {
    if (move == RESIGN_MOVE) return "resign";
    if (move == PASS_MOVE) return "pass";
    if (move < 0 || move > vertex_count) return "error";
    const int width = size + 2;
    const int x = move % width;
    const int y = move / width;
    // GTP skips the letter I.
    std::string text(1, static_cast<char>('A' - 1 + x + (x > 8 ? 1 : 0)));
    return text + std::to_string(y);
}

std::string Board::stones_text() const {
    // Stones in column order, each column from row 1 up, separated by single spaces; an empty
    // board gives an empty string.
    std::string text;
    for (int x = 1; x <= size; ++x) {
        for (int y = 1; y <= size; ++y) {
            const int v = vertex_at(x, y);
            if (point_color[v] == EMPTY) continue;
            if (!text.empty()) text += ' ';
            text += vertex_to_gtp(v);
        }
    }
    return text;
}

namespace {

// Star points are shown only on odd sizes from 9 up, on the lines
// {e, N/2, N-1-e} counted from 0.
bool is_star_point(int size, int x, int y) {
    if (size < 9 || size % 2 == 0) return false;
    // On a 19 board edge is 3 and the lines are 3, 9 and 15, so stars fall on columns and rows 4,
    // 10 and 16; on a 9 board they fall on 3, 5 and 7.
    const int edge = size > 12 ? 3 : 2;
    auto on_line = [&](int index) {
        return index == edge || index == size / 2 || index == size - 1 - edge;
    };
    return on_line(x - 1) && on_line(y - 1);
}

void print_column_letters(int size) {
    for (int x = 0; x < size; ++x) {
        // Lower-case letters with i skipped, so index 8 prints j, matching the columns of
        // vertex_to_gtp.
        log_printf("%c ", static_cast<char>('a' + x + (x >= 8 ? 1 : 0)));
    }
    log_printf("\n");
}

void print_clock_line(const char* name, const GameClock& clock, int color) {
    const int t = clock.time_left[color];
    // Time is in hundredths of a second: 366100 prints 01:01:01.
    log_printf("%s time: %02d:%02d:%02d", name, t / 360000, ((t / 100) % 3600) / 60,
               (t / 100) % 60);
    if (clock.in_byo_yomi[color]) {
        // A stone count takes precedence; the period text is shown only when no stone count is
        // set.
        if (clock.byo_yomi_stones != 0) {
            log_printf(", %d stones left", clock.period_stones_left[color]);
        } else if (clock.byo_yomi_periods != 0) {
            log_printf(", %d period(s) of %d seconds left", clock.periods_remaining[color],
                       clock.byo_yomi_time / 100);
        }
    }
    log_printf("\n");
}

}  // namespace

void Game::print_diagram() const {
    log_printf("\nPasses: %d            Black (X) Prisoners: %d\n", passes, prisoners[BLACK]);
    log_printf(side_to_move == WHITE ? "White (O) to move" : "Black (X) to move");
    log_printf("    White (O) Prisoners: %d\n", prisoners[WHITE]);
    log_printf("\n   ");
    print_column_letters(size);

    for (int y = size; y >= 1; --y) {
        log_printf("%2d", y);
        // The last move is bracketed, and its opening parenthesis goes in the gap before it, which
        // for column 1 is this leading slot.
        log_printf(last_move == vertex_at(1, y) ? "(" : " ");
        for (int x = 1; x <= size; ++x) {
            const int v = vertex_at(x, y);
            const int color = point_color[v];
            if (color == BLACK) {
                log_printf("X");
            } else if (color == WHITE) {
                log_printf("O");
            } else if (is_star_point(size, x, y)) {
                log_printf("+");
            } else {
                log_printf(".");
            }
            // The gap after each point holds the closing parenthesis of the last move, or the
            // opening one when the next point is the last move.
            if (last_move == v) {
                log_printf(")");
            } else if (x == size) {
                log_printf(" ");
            } else if (last_move == vertex_at(x + 1, y)) {
                log_printf("(");
            } else {
                log_printf(" ");
            }
        }
        log_printf("%2d\n", y);
    }

    log_printf("   ");
    print_column_letters(size);
    log_printf("\n");
    log_printf("Hash: %llX Ko-Hash: %llX\n\n", static_cast<unsigned long long>(full_hash),
               static_cast<unsigned long long>(stones_hash));
    print_clock_line("Black", clock, BLACK);
    print_clock_line("White", clock, WHITE);
    log_printf("\n");
}
