#pragma once

#include <array>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/position.h"
#include "board/vertex_set.h"

// Scores are from black's view: positive means black leads. The playouts'
// own area count, quick_score, lives with them in playout.h.

// The stones of color and every empty point joined to one of them through
// empty points. Reads only the point codes.
VertexSet reachable_area(const Board& board, int color);

// A copy of the board in which the stones that the playout ownership
// statistics call dead (black stones owned by black in less than 20% of the
// playouts, white stones owned by black in more than 80%) are EMPTY. Only
// the point codes are changed, so the copy is fit only for reading them.
// Before any playout has been counted no stone is taken off.
Board copy_without_dead(const Board& board);

// Bouzy's influence map: stones seeded at +128 (black) and -128 (white),
// five dilations, then erosions erosions; one entry per vertex, 0 on the
// border. Reads only the point codes.
std::vector<int> bouzy_map(const Board& board, int erosions);
// The map with 21 erosions of the board without its dead stones.
std::vector<int> territory_map(const Board& board);
// The map with 10 erosions of the board without its dead stones.
std::vector<int> moyo_map(const Board& board);

// The playouts in which each point ended with the content it has now, for
// estimate_dead.
using KeptCounts = std::array<int, MAX_VERTICES>;

// The number of playouts estimate_dead runs.
constexpr int DEAD_STONE_PLAYOUTS = 256;

// The stones of every string whose stones together kept their content in
// fewer than half of their DEAD_STONE_PLAYOUTS playouts each: a string is
// dead or alive as a whole.
VertexSet dead_set_from_kept_counts(const Board& board, const KeptCounts& kept);

// Whether playouts from the two positions start alike: the same points and
// the same pending ko with the side it binds. Without a ko the side to move
// does not count, nor do the pending passes or the moves that made the
// points: the verdict is the position's, the same whoever is to move and
// however it was reached.
bool same_playout_start(const Position& a, const Position& b);

// The playouts' verdict on the position's strings: those that did not
// survive in at least half of DEAD_STONE_PLAYOUTS playouts from the
// position, played in fixed parts, each seeded on its own, on up to
// thread_count threads. Reading may overrule it where the
// playouts misjudge a seki; the end-of-game judgement that does so lives
// above the board, in solver/dead_stones.h. Half the playouts start with
// each colour to move (with a ko pending, all with the side it binds), from
// a board built afresh from the points, and they are seeded from what
// same_playout_start compares: the verdict is the same in every process and
// at every thread count. black_winrate, when given, receives black's
// win fraction over the same playouts (a draw counts half).
// The playouts are run once per position (see same_playout_start) and
// reused by the calling thread until it asks about another one, whatever the
// komi.
VertexSet estimate_dead(const Position& position, float* black_winrate);

// The area score with the dead stones taken off: each empty point reachable
// from only one colour counts for it; handicap and komi are subtracted.
float area_score(const Position& position, const VertexSet& dead);

// The komi as the shortest decimal text that reads back to it, with at least
// one decimal: 7.5, 6.0, 6.25, 6.96.
std::string komi_text(float komi);
// A score (a whole number less the komi) as a result: "B+" or "W+" and the
// margin with the decimals of komi_text, "B+0.04" or "W+7.5"; "0" only for
// an exact draw.
std::string result_text(float score, float komi);

// The strings of the board that dead marks (alive false) or leaves (alive
// true), one line per string with its points in the string's own order,
// lines sorted.
std::string status_list_text(const Board& board, const VertexSet& dead, bool alive);
