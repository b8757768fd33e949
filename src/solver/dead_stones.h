#pragma once

#include <string>

#include "board/position.h"
#include "board/vertex_set.h"

// The dead stones at the end of a game, one judgement shared by
// final_score, final_status_list, the result written to SGF, the pass rule
// and the moves the end phase leaves out.
//
// The board is cut into living walls and contested areas by Go reasoning,
// not by random play. An eye space is an empty region that touches stones of
// one colour only, or a region of points not of a colour, holding stones of
// the other, each of whose empty points is a liberty of every string around
// it (Benson's vital region, however the stones cut it); a liberty that faces
// into a region closed by the other colour is an outside liberty, which
// either side may fill, so the region's points next to the area go to the
// area and the rest stays its owner's eye space. A wall is a string with two
// liberties or more whose eye spaces make it live, found as Benson finds
// unconditional life: every string bordering an eye space must itself live,
// and a string lives by two eye spaces, or by one of WALL_REGION_POINTS
// points or more, or by one small eye space in which the other colour,
// moving first, can neither kill it nor live (read out as a closed game
// alone or, when that fails, with the eye spaces that share a string not yet
// known to live with it and the other colour's strings squeezed in among
// them, the strings' other liberties taken away and the strings known to
// live as walls).
//
// Each connected set of the other points that holds a stone and at most
// MAX_AREA_EMPTY_POINTS empty points is played out as a closed game
// (ClosedArea) with black moving first and with white moving first: where
// both lines leave every string of the area with the same fate, a string is
// alive when its colour owns its points at the end, else dead. An area whose
// outcome depends on who moves first (a ko, an unsettled shape), or that is
// too large to read out, keeps the playouts' verdict, which is seeded from
// the position. Reading is bounded by counted work, never by the clock, so a
// position gets one verdict in every process; a caller in a hurry may stop
// early, and what it left unread keeps the playouts' verdict for it alone.
// It lives here, above the board, because the board's playouts cannot call
// the solver.

// An eye space this large is not killed by one play inside.
constexpr int WALL_REGION_POINTS = 8;
// Areas with more empty points are left to the playouts.
constexpr int MAX_AREA_EMPTY_POINTS = 12;
// Nodes one closed-game search of an area may visit.
constexpr long AREA_NODE_LIMIT = 200000;
// The reading work one position may take in all, over every call that asks
// about it, in nodes times the points of the area searched (a node's cost
// grows with the area): about a second on one core.
constexpr long POSITION_WORK_LIMIT = 12000000;
// Every call first reads, whatever its deadline, each area that settles
// within this many nodes, up to this much work in all (some tens of
// milliseconds): a move without time must still see its sekis.
constexpr long QUICK_AREA_NODE_LIMIT = 20000;
constexpr long QUICK_WORK_LIMIT = 600000;
// Reading without a deadline: everything POSITION_WORK_LIMIT allows.
constexpr int READ_IN_FULL = -1;

// The stones judged dead. black_winrate, when given, receives black's win
// fraction over the dead-stone playouts. The playouts run once per position
// (points and ko, see same_playout_start) on each thread; the areas are read
// within reading_centiseconds from the call, or in full, and what one call
// read is kept for the next, whichever side is to move.
VertexSet judged_dead(const Position& position, float* black_winrate,
                      int reading_centiseconds = READ_IN_FULL);

// The area score with the judged dead stones taken off, handicap and komi
// subtracted; positive when black leads.
float final_area_score(const Position& position, float* black_winrate,
                       int reading_centiseconds = READ_IN_FULL);

// The strings judged alive (alive true) or dead, one line per string.
std::string status_list_text(const Position& position, bool alive);

// The empty points of read areas that belong to neither colour at the end of
// both lines: the shared liberties of a seki and dame no play can win, where
// a move gives a point or a string away.
VertexSet seki_liberties(const Position& position, int reading_centiseconds = READ_IN_FULL);

// Whether the walls and the areas read settle every string of the position,
// so that the playouts' verdict decides none of them (and no open play
// is left, where they choose the walls).
bool settled_by_reading(const Position& position, int reading_centiseconds = READ_IN_FULL);

// The moves with which color settles its way a read area whose two lines
// end apart (a ko, an unsettled shape, a point either side still takes):
// the first move of its line with color moving first. Under area scoring
// such a move costs nothing, where a pass leaves the area to the other
// colour.
VertexSet settling_moves(const Position& position, int color, int reading_centiseconds);

// The moves color never plays after the opponent's pass or in cleanup: the
// seki liberties, and every move that joins a string of color not judged
// dead into one left in atari without capturing, unless it opens the line
// the reading found for color moving first in its area (a sacrifice that
// kills, or one that settles an open ko). Holds with any reading_centiseconds, 0 included.
VertexSet end_phase_left_out(const Position& position, int color, int reading_centiseconds);
