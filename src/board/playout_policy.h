#pragma once

#include <cstdint>

#include "board/board.h"

// Black and white exchanged, empty and border kept: reads a neighbourhood
// from white's side as if black were to move.
constexpr int SWAP_COLOR[4] = {WHITE, BLACK, EMPTY, OFF_BOARD};

// The 16 point-code bits of a pattern code with black and white exchanged;
// the atari bits stay.
constexpr int swap_pattern_colors(int code) {
    int swapped = code & ~0xffff;
    for (int shift = 0; shift < 16; shift += 2) {
        swapped |= SWAP_COLOR[(code >> shift) & 3] << shift;
    }
    return swapped;
}

// A uniform fraction in [0, 1) from the top 24 bits of one generator output.
inline float uniform_fraction(std::uint64_t random_bits) {
    return static_cast<float>(random_bits >> 40) * (1.0f / 16777216.0f);
}

// Chance of looking for a vital point after a move that captured nothing.
constexpr float VITAL_POINT_CHANCE = 0.2f;
// One random draw per this many empty points (and at least one).
constexpr int EMPTY_POINTS_PER_DRAW = 64;
// Throwing in next to a weak own string of more stones than this kills it.
constexpr int WEAK_STRING_LIMIT = 5;
