#pragma once

#include <string>

#include "board/position.h"
#include "board/vertex_set.h"

// The dead stones at the end of a game, one judgement shared by
// final_score, final_status_list, the result written to SGF, the pass rule
// and the moves the cleanup phase leaves out.
//
// It starts from the playouts' verdict on each string (estimate_dead) and
// lets reading overrule it where random play goes wrong: sekis, whose
// strings a random fill decides, and eye spaces whose vital point random
// play rarely finds. The board is cut into living walls and contested
// areas. A wall is a string the playouts keep, with two liberties or more,
// next to an empty region of WALL_REGION_POINTS points or more or to two
// empty regions that only its colour touches; an area is a connected set of the
// other points holding a stone, with at most MAX_AREA_EMPTY_POINTS empty points. Each area is
// played out as a closed game (ClosedArea) with black moving first and with white moving first:
// where both lines leave every string of the area with the same fate, a string is alive when its
// colour owns its points at the end, else dead. An area whose outcome depends on who moves first (a
// ko, an unsettled shape), or too large to read out, keeps the playouts' verdict. It lives here,
// above the board, because the board's playouts cannot call the solver.

// Empty points next to a string that let it count as a living wall: an eye
// space this large is not killed by one play inside.
constexpr int WALL_REGION_POINTS = 8;
// Areas with more empty points are left to the playouts.
constexpr int MAX_AREA_EMPTY_POINTS = 12;
// Nodes one closed-game search of an area may visit.
constexpr long AREA_NODE_LIMIT = 200000;
// Centiseconds the reading of one position may take in all, over every call
// that asks about it; what is unread then keeps the playouts' verdict.
constexpr int POSITION_READING_LIMIT = 100;

// The stones judged dead. black_winrate, when given, receives black's win
// fraction over the dead-stone playouts. The playouts run once per position
// (points, side to move, passes, ko point) on each thread; the areas are
// read within reading_centiseconds from the call (and within
// POSITION_READING_LIMIT for the position in all), and what one call read
// is kept for the next.
VertexSet judged_dead(const Position& position, float* black_winrate,
                      int reading_centiseconds = POSITION_READING_LIMIT);

// The area score with the judged dead stones taken off, handicap and komi
// subtracted; positive when black leads.
float final_area_score(const Position& position, float* black_winrate,
                       int reading_centiseconds = POSITION_READING_LIMIT);

// The strings judged alive (alive true) or dead, one line per string.
std::string status_list_text(const Position& position, bool alive);

// The empty points of read areas that belong to neither colour at the end of
// both lines: the shared liberties of a seki and dame no play can win, where
// a move gives a point or a string away.
VertexSet seki_liberties(const Position& position,
                         int reading_centiseconds = POSITION_READING_LIMIT);
