#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "board/tuning_genes.h"

// Number of 3x3 neighbourhood codes: eight 2-bit point codes and four atari
// bits.
constexpr int PATTERN_CODE_COUNT = 1 << 20;

// Rows of the compiled-in playout pattern table (canonical code, weight),
// generated at build time from data/playout_patterns.txt.
constexpr int PLAYOUT_PATTERN_COUNT = 806;
extern const std::int32_t playout_pattern_codes[PLAYOUT_PATTERN_COUNT];
extern const float playout_pattern_weights[PLAYOUT_PATTERN_COUNT];

// The playout policy's 3x3 weights, indexed by the raw pattern code: the
// canonical form is folded in when the table is built, once per colour to
// move, so a playout never canonicalises. The table also carries what the
// tuning genes make of the policy's constants (board/tuning_genes.h).
struct PlayoutPatternTable {
    // weights[BLACK] when black is to move, weights[WHITE] when white is.
    std::vector<float> weights[2];
    // The genes the table was built from, every one present.
    float genes[TUNING_GENE_COUNT];
    // One random draw per this many empty points (and at least one).
    int empty_points_per_draw;
    // A random self-atari next to a weak own string larger than this is
    // never drawn.
    int weak_string_limit;

    // Builds both arrays from the compiled-in codes and weights; codes
    // missing from them weigh 1.0. Each weight is then scaled by its
    // group's gene of tuning_genes.
    PlayoutPatternTable();
    // Builds both arrays from the given rows instead (a code listed twice
    // keeps its first weight).
    PlayoutPatternTable(const std::int32_t* codes, const float* row_weights, int row_count);

    // Makes table the process-wide table and deletes the previous one. Only
    // while no playout runs.
    static void install(std::unique_ptr<PlayoutPatternTable> table);
};

// The process-wide table, owned; null until the first table is built. Never
// freed at exit, so a thread still finishing a playout can read it.
extern PlayoutPatternTable* playout_patterns;

// Installs the table built from the compiled-in rows unless one is installed
// already (the tuning tools may have put their own in place). Start-up calls
// it before any playout can run.
void ensure_playout_patterns();
