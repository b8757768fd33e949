/*
 * Implements the backend interface on the OpenCL device by forwarding to gpu_backend and the
 * forward passes. backend_setup must come before any evaluation: it sets up the device and uploads
 * the weights, and it ends the process if either step fails. A queued policy evaluation hands a
 * NetEvalJob to run_network with policy_job_done as the callback. backend_wait_for_evals spins
 * until the process-wide in-flight count is zero.
 */
#include <cstdlib>
#include <memory>
#include <thread>

#include "network/backend.h"
#include "network/opencl/gpu_backend.h"
#include "network/opencl/gpu_forward.h"
#include "network/opencl/self_test.h"
#include "util/log.h"

float backend_forward_value(const InputPlanes& planes, int symmetry) {
    return gpu_forward_value(planes, symmetry);
}

std::vector<ScoredMove> backend_forward_policy(const InputPlanes& planes, int symmetry,
                                               const Position& position) {
    return gpu_forward_policy(planes, symmetry, position);
}

void backend_setup() {
    log_printf("Initializing OpenCL\n");
    gpu_backend.setup();
    if (!gpu_backend.initialized) {
        // Every evaluation would fail; there is no CPU fallback in this build.
        log_printf("No OpenCL device could be set up.\n");
        std::exit(1);
    }
    log_printf("Transferring weights to GPU...");
    try {
        upload_network_weights();
    } catch (const cl::Error& error) {
        log_printf("\nError transferring the weights: %s: %d\n", error.what(), error.err());
        std::exit(1);
    }
    log_printf("done\n");
}

void backend_prepare_thread() {
    try {
        gpu_backend.prepare_thread();
    } catch (const cl::Error& error) {
        log_printf("Error preparing the device queue: %s: %d\n", error.what(), error.err());
    }
}

bool backend_thread_may_queue_policy_eval() {
    const ThreadData* thread = gpu_backend.per_thread.get();
    // A thread with no device state yet may queue. One that already has two evaluations pending
    // may not.
    return thread == nullptr || thread->pending_evals.load() < 2;
}

bool backend_queue_policy_eval(const Position& position, int symmetry, PolicyEvalDone done) {
    // Only boards of the network's size are queued. Returning false makes request_net_eval
    // evaluate synchronously instead.
    if (position.size != NET_BOARD_SIZE) return false;
    backend_prepare_thread();
    ThreadData* thread = gpu_backend.per_thread.get();
    if (thread == nullptr) return false;

    auto job = std::make_unique<NetEvalJob>(NetEvalJob{
        .position = position,
        .done = std::move(done),
        .symmetry = symmetry,
        .thread_pending = &thread->pending_evals,
        .output = std::vector<float>(POLICY_NET_BUFFER_FLOATS, 0.0f),
        .input = std::vector<float>(POLICY_NET_BUFFER_FLOATS, 0.0f),
        .ladder_mask = {},
    });
    InputPlanes planes;
    const InputPlane* ladder_escape = nullptr;
    fill_policy_planes(position, planes, &ladder_escape);
    // The ladder-escape plane is copied into the job, so that policy_job_done can zero those
    // points when the run completes.
    job->ladder_mask = *ladder_escape;
    fill_network_input(planes, symmetry, job->input.data());

    // From here the callback owns the job and frees it. The input and output vectors passed by
    // reference live in the job until then.
    NetEvalJob* queued = job.release();
    gpu_backend.run_network(policy_layers, queued->input, queued->output, policy_job_done, queued);
    return true;
}

void backend_wait_for_evals() {
    while (gpu_backend.evals_in_flight.load() != 0) std::this_thread::yield();
}

bool backend_self_test(const Position& empty_board) {
    return self_test_passes(evaluate_policy_net(empty_board, GIVEN_SYMMETRY, 0),
                            selftest_reference);
}
