#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "board/position.h"

// The move predictor: a candidate move's strength is the weight of its
// 12-point diamond pattern times the weights of the on/off features it has.

constexpr int PREDICTOR_FEATURE_COUNT = 110;
// The diamond code of a pass: all 12 points off-board, the largest code.
constexpr std::int32_t PASS_PATTERN_CODE = 0xFFFFFF;

// The description of one candidate move.
struct MoveFeatures {
    // The canonical diamond pattern code (24 bits), PASS_PATTERN_CODE for a
    // pass.
    std::int32_t pattern = 0;
    // Feature bit i lies in word i / 64 at position i % 64; bits from
    // PREDICTOR_FEATURE_COUNT on are always zero.
    std::uint64_t features[2] = {0, 0};

    void clear() {
        pattern = 0;
        features[0] = 0;
        features[1] = 0;
    }
    void set(int bit) { features[bit >> 6] |= std::uint64_t{1} << (bit & 63); }
    bool has(int bit) const { return (features[bit >> 6] >> (bit & 63)) & 1; }
};

// The predictor's weights. The process-wide instance holds the compiled-in
// tables; the fitting tool builds working instances of its own.
struct PriorWeights {
    // Index = feature bit.
    std::vector<float> feature_weights;
    // Key = the pattern code sign-extended to 64 bits. An absent code
    // weighs 1.0.
    std::map<std::uint64_t, float> pattern_weights;

    // PREDICTOR_FEATURE_COUNT feature weights of 1.0 and no pattern.
    PriorWeights();

    // The process-wide weights, built from the compiled-in tables on the
    // first call (which start-up makes on the main thread before any search
    // thread exists) and never changed or freed afterwards.
    static const PriorWeights& instance();

    float pattern_weight(std::int32_t code) const;
    // The pattern weight times the weights of the set feature bits, taken in
    // ascending bit order, in single precision.
    float strength(const MoveFeatures& move) const;
};

// The canonical diamond code of the empty point vertex for the board's side
// to move: the smallest code over the eight symmetries, with the mover's
// stones coded 0 and the opponent's 1.
std::int32_t diamond_pattern_code(const Board& board, int vertex);

// Describes the move vertex (a vertex or PASS_MOVE) of the board's side to
// move. territory and moyo are the territory_map and moyo_map of the same
// position. Reads the playout ownership statistics, which must hold
// playouts run on this position since they were last reset.
void compute_move_features(MoveFeatures& out, const Position& position,
                           const std::vector<int>& territory, const std::vector<int>& moyo,
                           int vertex);

// The move's strength under the process-wide weights.
float move_predictor_score(const Position& position, const std::vector<int>& territory,
                           const std::vector<int>& moyo, int vertex);
