#pragma once

#include <functional>
#include <vector>

#include "network/input_planes.h"
#include "network/network.h"

// What differs between the two programs. Each network backend defines
// build_traits (and, with the networks, the forward passes declared here);
// the core reads them and holds no build #ifdefs.
struct BuildTraits {
    // Visits after which a node's value is first asked of the value network.
    int value_eval_visits;
    // Visits per earlier policy evaluation before a node is evaluated again.
    int net_reeval_visits;
    // Visit threshold of a new child's network expansion and the child order.
    int maturity_visits;
    // The OpenCL build: it has the gpu and rowtiles options and the
    // start-up self-test.
    bool opencl;
};

extern const BuildTraits build_traits;

// ---- The network backend --------------------------------------------------
// Both backends define these; the network front end (network.cpp) is their
// only caller apart from the search's queued policy requests.

// The value network under symmetry 0..7: the side to move's winning
// probability in 0..1.
float backend_forward_value(const InputPlanes& planes, int symmetry);

// The policy network under symmetry 0..7: softmax with policy_temperature,
// mapped back to the board and listed over the empty points of position.
std::vector<ScoredMove> backend_forward_policy(const InputPlanes& planes, int symmetry,
                                               const Position& position);

// One-time set-up, run by ensure_networks_ready on the main thread.
void backend_setup();

// Gives the calling thread the state its forward passes need, if any.
void backend_prepare_thread();

// ---- What only the OpenCL build does ---------------------------------------
// The CPU backend defines these trivially, so the core calls them without
// knowing which build it is in.

// False while the calling thread has as many queued policy evaluations in
// flight as it may have (always true in the CPU build).
bool backend_thread_may_queue_policy_eval();

// What a queued policy evaluation hands back when it completes: the
// evaluated position and its scored moves (softmax, inverse symmetry,
// ladder-escape points zeroed).
using PolicyEvalDone = std::function<void(const Position&, const std::vector<ScoredMove>&)>;

// Runs the policy evaluation of position under symmetry as a queued job
// whose completion calls done, on this thread and before the call returns.
// False when the build has no queued jobs: the caller then evaluates
// synchronously.
bool backend_queue_policy_eval(const Position& position, int symmetry, PolicyEvalDone done);

// Waits until no network evaluation of any thread is in flight; the search
// calls it before its workers are joined and the tree is freed.
void backend_wait_for_evals();

// The start-up self-test of the backend on the empty 19x19 board with black
// to move: true when it gives what the compiled-in weights should give
// (always true in the CPU build, which has no self-test).
bool backend_self_test(const Position& empty_board);
