#include "network/backend.h"

// The device evaluates quickly enough to ask the networks earlier and more
// often than the CPU build does.
const BuildTraits build_traits = {
    .value_eval_visits = 2,
    .net_reeval_visits = 350,
    .maturity_visits = 25,
    .opencl = true,
};
