/*
 * Checks a policy answer against the two reference probabilities. An entry passes only when the
 * list is long enough, the vertex matches, and the probability lies strictly inside the tolerance.
 */
#include "network/opencl/self_test.h"

namespace {

bool entry_matches(const std::vector<ScoredMove>& moves, int entry, int vertex, double reference) {
    if (moves.size() <= static_cast<std::size_t>(entry)) return false;
    const ScoredMove& move = moves[static_cast<std::size_t>(entry)];
    const double probability = move.probability;
    return move.vertex == vertex && probability > reference - SELF_TEST_TOLERANCE &&
           probability < reference + SELF_TEST_TOLERANCE;
}

}  // namespace

bool self_test_passes(const std::vector<ScoredMove>& moves, const double reference[2]) {
    return entry_matches(moves, SELF_TEST_D4_ENTRY, SELF_TEST_D4_VERTEX, reference[0]) &&
           entry_matches(moves, SELF_TEST_Q4_ENTRY, SELF_TEST_Q4_VERTEX, reference[1]);
}
