// A reference three tolerances away from what the weights give for D4: a
// device that passes the real self-test cannot pass this one.
#include "network/opencl/self_test.h"
#include "selftest_reference_values.h"

const double selftest_reference[2] = {SELFTEST_REFERENCE_D4 + 3 * SELF_TEST_TOLERANCE,
                                      SELFTEST_REFERENCE_Q4};
