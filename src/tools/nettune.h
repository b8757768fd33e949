#pragma once

#include <vector>

#include "board/random.h"
#include "network/input_planes.h"
#include "sgf/sgf_node.h"

// One value-network training position: its planes and a target that moves
// from 0.5 at the start of the game to the game's result at its end.
struct NetTrainingRecord {
    InputPlanes planes;
    float value_target = 0.5f;     // (1 - f) * 0.5 + f * w
    float winner_to_move = 0.0f;   // w: 1 when the side to move won
    float signed_progress = 0.0f;  // s * f
    float winner_sign = 0.0f;      // s: +1 when the side to move won, else -1
};

// Samples about one position in eight along the main line of a finished 19x19
// game without handicap, drawing from rng, and appends their records. A game
// with a move on a 1-1 point within its first 32 moves is left from there on,
// which the result tells.
bool gather_value_records(const SgfNode& root, Xoroshiro128Plus& rng,
                          std::vector<NetTrainingRecord>& records);
