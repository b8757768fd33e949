#pragma once

#include <vector>

#include "network/network.h"

// The start-up self-test compares the policy network's answer for the empty
// 19x19 board (black to move, symmetry 0) at two points with what the CPU
// forward pass gives for the same compiled-in weights: a wrong driver or
// kernel shows up as a number outside a narrow interval.

// The list holds every point in row-major order, so these entries are
// always D4 (vertex 88) and Q4 (vertex 100).
constexpr int SELF_TEST_D4_ENTRY = 60;
constexpr int SELF_TEST_D4_VERTEX = 88;
constexpr int SELF_TEST_Q4_ENTRY = 72;
constexpr int SELF_TEST_Q4_VERTEX = 100;
// Half the width of the interval around each reference probability.
constexpr double SELF_TEST_TOLERANCE = 0.0005;

// The reference probabilities of D4 and Q4, compiled in from
// data/selftest_reference.txt.
extern "C" const double selftest_reference[2];

// True when entry 60 is D4 and entry 72 is Q4 and each probability lies
// strictly inside its reference +- SELF_TEST_TOLERANCE (a NaN never does).
bool self_test_passes(const std::vector<ScoredMove>& moves, const double reference[2]);
