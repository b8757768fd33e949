#pragma once

// The OpenCL C++ wrapper as the backend uses it: failures are cl::Error
// exceptions carrying the failing call's name and code, and only OpenCL 1.2
// calls are made, so any 1.2 platform will do.
#define CL_HPP_ENABLE_EXCEPTIONS
#define CL_HPP_TARGET_OPENCL_VERSION 120
#define CL_HPP_MINIMUM_OPENCL_VERSION 120
#include <CL/opencl.hpp>
