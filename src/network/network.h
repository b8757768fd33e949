#pragma once

#include <cstdint>
#include <vector>

struct Game;
struct Position;

// How many symmetries an evaluation averages over. Any other value behaves
// as ALL_SYMMETRIES.
enum EvalMode : int {
    // One evaluation under the symmetry the caller names (the value network
    // always uses symmetry 0).
    GIVEN_SYMMETRY = 0,
    // One evaluation under a symmetry drawn from the thread's generator.
    RANDOM_SYMMETRY = 1,
    // The mean over all eight symmetries.
    ALL_SYMMETRIES = 2,
};

// The policy network's probability for one empty point.
struct ScoredMove {
    float probability;
    std::int32_t vertex;
};

// Sets the networks up once per process; the first call comes from main
// during start-up, before any other thread runs.
void ensure_networks_ready();

// The value network's winning probability for the side to move; 0.5 when
// the board is not 19x19.
float evaluate_value_net(const Position& position, int mode);

// One entry per empty point in row-major order (no pass); empty when the
// board is not 19x19. symmetry (0..7) is read only with GIVEN_SYMMETRY.
// Ladder-escape points get probability 0; nothing is renormalised.
std::vector<ScoredMove> evaluate_policy_net(const Position& position, int mode, int symmetry);

// out[i] = exp((in[i] - max) / temperature) / sum, for the n floats of out.
void softmax_with_temperature(const float* in, float* out, int n, float temperature);

// The probabilities of a policy output under symmetry, mapped back to the
// board and listed over its empty points in row-major order.
std::vector<ScoredMove> scored_moves_from_output(const float* probabilities, int symmetry,
                                                 const Position& position);

// The work of one netbench thread; the thread frees it.
struct NetbenchJob {
    int count;
    const Game* game;
};

void netbench_policy_thread(NetbenchJob* job);
void netbench_value_thread(NetbenchJob* job);
