#pragma once

#include <functional>
#include <string>

#include "board/board.h"
#include "board/game.h"

// The two-letter SGF coordinate of a move on the board: column letter, then
// row letter counted from the top edge. A pass or resignation is "tt" on
// boards up to 19x19 and the empty text on larger ones; any other code off
// the vertex range is "error".
std::string vertex_to_sgf(const Board& board, int move);

// The SGF record of the game: a header line with size, komi, players, the
// game's handicap and the result; a line with the start position's stones
// (AB, AW) or an empty one; then every move of the history with the colour
// that played it and the setup that followed it, ten moves to a line.
// A game that was not resigned is scored by area_score, which the caller
// supplies: the dead-stone judgement lives above this module. The game itself
// is left unchanged.
using AreaScorer = std::function<float(const TrackedPosition&)>;
std::string game_to_sgf(const Game& game, const AreaScorer& area_score);
