#include <cblas.h>

#include "network/backend.h"
#include "network/cpu/cpu_forward.h"

float backend_forward_value(const InputPlanes& planes, int symmetry) {
    return cpu_forward_value(planes, symmetry);
}

std::vector<ScoredMove> backend_forward_policy(const InputPlanes& planes, int symmetry,
                                               const Position& position) {
    return cpu_forward_policy(planes, symmetry, position);
}

void backend_setup() {
    // Every search thread runs its own forward passes, so a product spread
    // over the library's own threads as well would only oversubscribe the
    // cores.
    openblas_set_num_threads(1);
}

void backend_prepare_thread() {}

// The CPU build evaluates every policy request at once on the asking
// thread, so it has no queued jobs to limit, run or wait for, and no
// device to test at start-up.
bool backend_thread_may_queue_policy_eval() {
    return true;
}

bool backend_queue_policy_eval(const Position&, int, PolicyEvalDone) {
    return false;
}

void backend_wait_for_evals() {}

bool backend_self_test(const Position&) {
    return true;
}
