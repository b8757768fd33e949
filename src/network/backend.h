#pragma once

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
