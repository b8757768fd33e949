#pragma once

// The end-of-game judgement of dead stones checked against exact play on
// small boards. End positions of 4x4 to 7x7 with 6 to 10 empty points come
// from random play or are built around the shapes where judging is hard; each
// is played out exactly with each colour moving first. Where both values are
// one and every best line captures the same stones, those are the dead ones;
// where, besides, no point is left that one side could still take (once they
// are off, every empty region touches one colour only and the count is the
// value), the score is the value less the komi.

#include <random>
#include <string>
#include <vector>

#include "exact_game.h"

namespace crosscheck {

enum class Kind {
    // Random play to its end, never filling a one-point eye of its own.
    random,
    // An empty corner or edge space of 3 to 6 points left by a capture, the
    // capturer's strings around it short of liberties, maybe a throw-in.
    capture,
    // Separate single stones of the outside colour inside a space closed by
    // the other colour's strings, which have no liberty outside it.
    seki,
    // Two closed spaces: one as in seki, the other holding a few stones of
    // the outside colour.
    dead_beside_seki,
    // A closed space holding stones of both colours, with a string in atari.
    ko_or_atari,
};

constexpr Kind KINDS[] = {Kind::random, Kind::capture, Kind::seki, Kind::dead_beside_seki,
                          Kind::ko_or_atari};

std::string kind_name(Kind kind);
// False when name names no kind.
bool kind_of_name(const std::string& name, Kind& kind);

// A legal position of the kind on a size x size board (5x5 at least for
// built shapes) with 6 to 10 empty points; built shapes leave at most 11
// points that neither colour is sure of.
exact::Stones generate(Kind kind, int size, std::mt19937_64& random);

std::string sgf_of(const exact::Stones& stones, float komi);

struct Check {
    // Both exact searches finished (value and best lines).
    bool known = false;
    // Both first colours give one value and every best line captures the
    // same stones.
    bool settled = false;
    bool dead_agrees = false;
    // No point is left to take but the captures.
    bool score_checked = false;
    bool score_agrees = false;
    std::string judged_dead;
    std::string exact_dead;
    float judged_score = 0.0f;
    // Black's area minus white's after best play with black first.
    int value_black_first = 0;

    bool disagrees() const { return settled && (!dead_agrees || (score_checked && !score_agrees)); }
    // What the judgement said and what exact play says, on one line.
    std::string describe() const;
};

constexpr float KOMI = 7.5f;

// Judges the position through judged_dead / status_list_text /
// final_area_score (playout patterns must be loaded) and plays it out
// exactly within node_limit nodes per first colour for the value and
// line_limit for the enumeration of best lines.
Check check(const exact::Stones& stones, long node_limit, long line_limit);

}  // namespace crosscheck
