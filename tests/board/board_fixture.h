#pragma once

// Positions for tests, drawn as text rows.

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/position.h"
#include "board/zobrist.h"

// The key tables are plain arrays, so filling them from a static initialiser
// is safe in any order; every test that includes this header can hash.
inline const bool zobrist_keys_ready = (init_zobrist_keys(), true);

// The vertex of a GTP coordinate such as "D4" or "d4" on a board of size.
inline int vertex_of(int size, const std::string& text) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text.at(0))));
    const int column = letter < 'i' ? letter - 'a' + 1 : letter - 'a';
    const int row = std::stoi(text.substr(1));
    return column + row * (size + 2);
}

// A fresh-game position from rows of "X" (black), "O" (white) and "." or "+"
// (empty), top row first; blanks are ignored. The board size is the number
// of rows. Every string must have a liberty. No prisoners, no ko, no last
// move, move number 0, komi 7.5, color to move.
inline Position position_from_rows(const std::vector<std::string>& rows, int to_move) {
    const int size = static_cast<int>(rows.size());
    Position position;
    position.set_size_and_rehash(size);
    for (int r = 0; r < size; ++r) {
        std::string cells;
        for (char ch : rows[static_cast<std::size_t>(r)]) {
            if (ch != ' ') cells += ch;
        }
        if (static_cast<int>(cells.size()) != size) {
            throw std::invalid_argument("row " + std::to_string(r) + " has the wrong length");
        }
        const int y = size - r;
        for (int x = 1; x <= size; ++x) {
            const char ch = cells[static_cast<std::size_t>(x - 1)];
            if (ch == 'X' || ch == 'O') {
                // With every string keeping a liberty in the final diagram,
                // no string is ever without one on the way there.
                position.play(ch == 'X' ? BLACK : WHITE, position.vertex_at(x, y));
            } else if (ch != '.' && ch != '+') {
                throw std::invalid_argument(std::string("unknown point mark ") + ch);
            }
        }
    }
    if (position.prisoners[BLACK] != 0 || position.prisoners[WHITE] != 0 ||
        position.stones_on_board[BLACK] + position.stones_on_board[WHITE] + position.empty_count !=
            size * size) {
        throw std::invalid_argument("the diagram has a string without liberties");
    }
    position.side_to_move = to_move;
    position.komi = DEFAULT_KOMI;
    position.handicap = 0;
    position.passes = 0;
    position.ko_point = NO_MOVE;
    position.move_number = 0;
    position.last_move = NO_MOVE;
    position.last_move_captured = false;
    position.move_before_last = NO_MOVE;
    position.compute_full_hash();
    return position;
}

// A game whose start position (move 0) is the diagram.
inline Game game_from_rows(const std::vector<std::string>& rows, int to_move) {
    Game game;
    game.new_game(static_cast<int>(rows.size()), DEFAULT_KOMI);
    static_cast<Position&>(game) = position_from_rows(rows, to_move);
    game.stones_hash_history = {game.stones_hash};
    game.full_hash_history = {game.full_hash};
    game.rebase_history();
    return game;
}
