#pragma once

#include <cstdint>
#include <vector>

#include "board/position.h"
#include "board/random.h"

// The playout-policy tuning tool: a steady-state genetic search over the
// tuning genes (board/tuning_genes.h), judged by how well playouts from
// positions of known outcome predict that outcome.

// Playouts per position in the error measure.
constexpr int ERROR_PLAYOUTS = 250;
// Position files read per kind, numbered from 1.
constexpr int MAX_POSITION_FILES = 7000;
// The deepest main-line node whose position a file gives.
constexpr int MAX_POSITION_NODE = 1000;

constexpr int GENE_POOL_SIZE = 500;
constexpr int TOURNAMENT_SIZE = 4;
// One gene in this many of a child is drawn afresh instead of inherited.
constexpr std::uint64_t FRESH_GENE_ODDS = 20;
// Slots this close to the best error keep their candidate.
constexpr float ELITE_MARGIN = 0.00001f;
// Above every real error: the first candidate of a tournament always beats it.
constexpr float ERROR_SENTINEL = 1000.0f;

// Positions whose outcome for black is known: won (target 1), drawn (0.5),
// lost (0).
struct PositionSets {
    std::vector<Position> wins;
    std::vector<Position> draws;
    std::vector<Position> losses;
};

// (2 (p - target))^2, with p the share of ERROR_PLAYOUTS playouts won by
// black and target black's result; a playout scored exactly 0 is no win.
float position_squared_error(const Position& position, float target);

// The mean of position_squared_error over every position of the three sets,
// the positions shared out over thread_count threads.
float position_sets_mse(const PositionSets& sets);

// The positions of the files outcome_prefixes[k] + 1..MAX_POSITION_FILES +
// ".sgf" in the working directory; a file that is missing, cannot be read or
// whose main line holds no move is skipped.
PositionSets load_position_sets();

// A gene from one generator output: 10^(q / 10000 - 1) for q = r mod 20000,
// 0.1 up to about 9.9977.
float random_gene(std::uint64_t r);

enum class SlotDecision { ELITE, GOOD, BAD };

// The candidates and their errors.
struct GenePool {
    std::vector<std::vector<float>> genes;
    std::vector<float> errors;
    float best_error = ERROR_SENTINEL;

    // The slot of lowest error among TOURNAMENT_SIZE drawn at random, the
    // earliest drawn winning ties.
    int tournament(Xoroshiro128Plus& rng) const;
    // Each gene the father's or the mother's, or now and then a fresh one.
    std::vector<float> child_of(int father, int mother, Xoroshiro128Plus& rng) const;
    // Offers slot a child of the given error: a new best takes the slot and
    // is written to "matcher_<error>.txt"; a slot within ELITE_MARGIN of the
    // best keeps its candidate; otherwise a strictly better child takes it.
    // Prints the slot's line.
    SlotDecision settle(int slot, std::vector<float> child, float error, int father, int mother);
};
