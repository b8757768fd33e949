/*
 * Runs the policy and value networks on the OpenCL device through gpu_backend.
 * upload_network_weights builds policy_layers and value_layers, which every later run_network call
 * reads, so it has to run first. The synchronous passes fill a zeroed input buffer from the planes
 * under the symmetry, make sure the thread has device state, run the layers and post-process.
 * policy_job_done finishes a queued policy run and lowers the per-thread and process-wide
 * counters.
 */
#include "network/opencl/gpu_forward.h"

#include <cmath>
#include <memory>

#include "network/net_weights.h"
#include "network/opencl/gpu_backend.h"
#include "util/log.h"
#include "util/settings.h"

namespace {

// Both buffers of layer k get the index the list had before it, and the shape is then written into
// layers.back(), so the two uploads have to leave layer k as the last entry.
void upload_layers(std::vector<NetLayer>& layers, const LayerShape* shapes, int count,
                   LayerParameters (*parameters)(int)) {
    for (int k = 0; k < count; ++k) {
        const LayerShape& shape = shapes[k];
        const LayerParameters table = parameters(k);
        const std::size_t index = layers.size();
        upload_weight_buffer(layers, index, static_cast<std::size_t>(shape.weight_count()),
                             table.weights);
        upload_weight_buffer(layers, index, static_cast<std::size_t>(shape.output_channels),
                             table.biases);
        NetLayer& layer = layers.back();
        layer.input_channels = static_cast<std::uint32_t>(shape.input_channels);
        layer.output_channels = static_cast<std::uint32_t>(shape.output_channels);
        if (shape.is_inner_product) {
            layer.is_inner_product = true;
        } else {
            layer.filter_width = static_cast<std::uint32_t>(shape.filter_width);
        }
    }
}

// A thread whose device state cannot be made still gets answers (all-zero
// outputs, see run_network); the failure is reported here.
void prepare_thread_reporting() {
    try {
        gpu_backend.prepare_thread();
    } catch (const cl::Error& error) {
        log_printf("Error preparing the device queue: %s: %d\n", error.what(), error.err());
    }
}

}  // namespace

void upload_network_weights() {
    upload_layers(policy_layers, POLICY_NET_SHAPE, POLICY_LAYER_COUNT, policy_layer_parameters);
    upload_layers(value_layers, VALUE_NET_SHAPE, VALUE_LAYER_COUNT, value_layer_parameters);
}

// The single output goes through tanh and is mapped from -1..1 to 0..1: an output of 0 gives 0.5,
// and 2 gives (0.964 + 1) / 2 = 0.982.
float gpu_forward_value(const InputPlanes& planes, int symmetry) {
    std::vector<float> input(VALUE_NET_BUFFER_FLOATS, 0.0f);
    std::vector<float> output(VALUE_NET_BUFFER_FLOATS, 0.0f);
    fill_network_input(planes, symmetry, input.data());
    prepare_thread_reporting();
    gpu_backend.run_network(value_layers, input, output, nullptr, nullptr);
    return (std::tanh(output[0]) + 1.0f) * 0.5f;
}

std::vector<ScoredMove> gpu_forward_policy(const InputPlanes& planes, int symmetry,
                                           const Position& position) {
    std::vector<float> input(POLICY_NET_BUFFER_FLOATS, 0.0f);
    std::vector<float> output(POLICY_NET_BUFFER_FLOATS, 0.0f);
    std::vector<float> probabilities(NET_CELLS, 0.0f);
    fill_network_input(planes, symmetry, input.data());
    prepare_thread_reporting();
    gpu_backend.run_network(policy_layers, input, output, nullptr, nullptr);
    // The softmax covers only the NET_CELLS board outputs; scored_moves_from_output maps them back
    // through the symmetry to the position's vertices.
    softmax_with_temperature(output.data(), probabilities.data(), NET_CELLS, policy_temperature);
    return scored_moves_from_output(probabilities.data(), symmetry, position);
}

void CL_CALLBACK policy_job_done(cl_event, cl_int, void* data) {
    // Takes back the job that backend_queue_policy_eval released. The per-thread count drops
    // first, so the thread may queue again.
    std::unique_ptr<NetEvalJob> job(static_cast<NetEvalJob*>(data));
    job->thread_pending->fetch_sub(1);

    std::vector<float> probabilities(NET_CELLS, 0.0f);
    softmax_with_temperature(job->output.data(), probabilities.data(), NET_CELLS,
                             policy_temperature);
    std::vector<ScoredMove> moves =
        scored_moves_from_output(probabilities.data(), job->symmetry, job->position);
    // Vertices include a one-point border, so the row width is size + 2. On 19x19, vertex 88 gives
    // row 88 / 21 = 4 and column 88 % 21 = 4, hence cell 3 * 19 + 3 = 60 in the network's
    // row-major mask.
    const int width = job->position.size + 2;
    for (ScoredMove& move : moves) {
        const int cell = (move.vertex / width - 1) * NET_BOARD_SIZE + (move.vertex % width - 1);
        if (job->ladder_mask.test(static_cast<std::size_t>(cell))) move.probability = 0.0f;
    }
    job->done(job->position, moves);
    job.reset();
    // Last: the search frees the tree once this count is 0, so the result
    // must be merged before.
    gpu_backend.evals_in_flight.fetch_sub(1);
}
