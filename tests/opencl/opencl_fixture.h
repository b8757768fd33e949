#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "board/zobrist.h"
#include "frontend/startup.h"
#include "network/network.h"
#include "util/settings.h"

// The OpenCL tests run against the device the program itself would choose,
// set up once per process as start-up does it. PoCL's kernel cache goes to
// the build directory unless the caller has chosen a place.
inline void prepare_opencl() {
    static const bool ready = [] {
        setenv("POCL_CACHE_DIR", VANTU_POCL_CACHE_DIR, 0);
        set_default_settings();
        quiet_mode = true;
        init_zobrist_keys();
        ensure_networks_ready();
        return true;
    }();
    (void)ready;
}

class OpenClTest : public ::testing::Test {
  protected:
    void SetUp() override { prepare_opencl(); }
};
