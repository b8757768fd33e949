#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "board/position.h"
#include "network/backend.h"
#include "network/input_planes.h"
#include "network/network.h"
#include "network/opencl/cl_wrapper.h"

struct SearchNode;

// The networks on the OpenCL device: both forward passes, the upload of the
// compiled-in weights, and the queued single-symmetry policy evaluation of a
// search node.

// Builds policy_layers and value_layers from the compiled-in tables: for each
// layer its weights and then its biases, then its shape.
void upload_network_weights();

float gpu_forward_value(const InputPlanes& planes, int symmetry);
std::vector<ScoredMove> gpu_forward_policy(const InputPlanes& planes, int symmetry,
                                           const Position& position);

// One queued policy evaluation; policy_job_done frees it.
struct NetEvalJob {
    Position position;
    PolicyEvalDone done;
    int symmetry;
    std::atomic<std::int32_t>* thread_pending;
    std::vector<float> output;
    std::vector<float> input;
    InputPlane ladder_mask;
};

// The completion of a queued evaluation: turns the output into the node's
// scored moves (softmax, inverse symmetry, ladder points zeroed), hands them
// to the requester, frees the job and lowers the in-flight counters, the
// process-wide one last.
void CL_CALLBACK policy_job_done(cl_event event, cl_int status, void* data);
