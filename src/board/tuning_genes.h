#pragma once

#include <cstddef>
#include <vector>

// The playout policy's tunable parameters. Every gene is a multiplier, and a
// PlayoutPatternTable is built from the genes in force when it is made:
//
//   0..8   the nine playout factors of the settings, in the order below
//   9      the chance of looking for a vital point after a move that
//          captured nothing (VITAL_POINT_CHANCE)
//   10     the density of random draws: one draw per
//          EMPTY_POINTS_PER_DRAW / gene empty points, rounded, at least 1
//   11     the size of a weak own string beyond which a random self-atari
//          next to it is never drawn (WEAK_STRING_LIMIT × gene, rounded)
//   12..59 the pattern weights, in 48 groups by what surrounds the point
//          (pattern_group): every 3x3 code of a group, listed in the
//          compiled-in table or weighing 1.0 because it is not, is
//          multiplied by its group's gene
//
// A gene missing from a list counts as 1.0, and with every gene at 1.0 the
// policy is exactly the compiled-in one.
enum TuningGene : int {
    GENE_OWN_ATARI,
    GENE_OWN_TWO_LIBS,
    GENE_OPP_ATARI,
    GENE_OPP_TWO_LIBS,
    GENE_SELF_ATARI_NEAR_WEAK,
    GENE_SELF_ATARI,
    GENE_DISTANT_CANDIDATE,
    GENE_MIN_CANDIDATE_WEIGHT,
    GENE_PASS_WEIGHT,
    GENE_VITAL_POINT_CHANCE,
    GENE_DRAW_DENSITY,
    GENE_WEAK_STRING_LIMIT,
    GENE_FIRST_PATTERN_GROUP,
};

constexpr int PATTERN_GROUP_COUNT = 48;
constexpr int TUNING_GENE_COUNT = GENE_FIRST_PATTERN_GROUP + PATTERN_GROUP_COUNT;

// The genes the next table is built from; the compiled-in list
// (data/tuning_genes.txt) until the tuning tool writes its candidates here.
extern std::vector<float> tuning_genes;

// Gene index of genes, 1.0 beyond the end of the list.
float tuning_gene(const std::vector<float>& genes, int index);

// The group (0..47) of a canonical 3x3 code, read as black to move: "own"
// stones are black's. The groups, with "near" meaning among the eight
// neighbours and the board's edge told by how many neighbours lie off it
// (none: centre; up to four: edge; more: corner):
//
//   0..8    a neighbouring string in atari: (own only, opponent's only,
//           both) × (centre, edge, corner)
//   9..24   centre, no atari: own stones near (0, 1, 2, 3+) × opponent
//           stones near (0, 1, 2, 3+)
//   25..39  edge, no atari: the same 4 × 4 split but for 3+ of both, which
//           five points cannot hold
//   40..47  corner, no atari: own (0, 1, 2+) × opponent (0, 1, 2+) but for
//           2+ of both, which three points cannot hold
//
// Codes no board can show fall into the nearest group of their kind.
int pattern_group(int canonical_code);
