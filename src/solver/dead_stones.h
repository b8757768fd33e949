#pragma once

#include <string>

#include "board/game.h"
#include "board/vertex_set.h"

// The dead stones at the end of a game, one judgement shared by
// final_score, final_status_list, the result written to SGF, the pass rule
// and the moves the cleanup phase leaves out.
//
// It starts from the playouts' verdict on each string (estimate_dead) and
// lets reading overrule it where playouts go wrong: at the strings of a
// possible seki, a black and a white string next to an empty point that
// neither colour can fill without self-atari. A random fill there decides
// the playouts, so a false seki can look alive and a true one dead. Each
// such string is read with the life-and-death solver: a string that lives
// with the opponent moving first is alive, one that dies with its owner
// moving first is dead, and a reading that stays undecided within
// SEKI_READING_LIMIT iterations leaves the playouts' verdict. It lives here,
// above the board, because the board's playouts cannot call the solver.

// Iterations one reading may take before it counts as undecided.
constexpr int SEKI_READING_LIMIT = 2500;

// The stones judged dead. black_winrate, when given, receives black's win
// fraction over the dead-stone playouts. Playouts and readings run once per
// position (points, side to move, passes, ko point) on each thread.
VertexSet judged_dead(const TrackedPosition& position, float* black_winrate);

// The area score with the judged dead stones taken off, handicap and komi
// subtracted; positive when black leads.
float final_area_score(const TrackedPosition& position, float* black_winrate);

// The strings judged alive (alive true) or dead, one line per string.
std::string status_list_text(const TrackedPosition& position, bool alive);

// The empty points next to a black and a white string that reading finds
// both alive although neither colour can fill the point without self-atari:
// the shared liberties of a seki, where a fill gives the filler's string
// away.
VertexSet seki_liberties(const TrackedPosition& position);
