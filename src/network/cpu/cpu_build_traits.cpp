/*
 * The CPU build's visit thresholds, with the OpenCL-only features off.
 */
#include "network/backend.h"

const BuildTraits build_traits = {
    .value_eval_visits = 10,
    .net_reeval_visits = 3000,
    .maturity_visits = 100,
    .opencl = false,
};
