#pragma once

#include <array>
#include <atomic>
#include <boost/thread/tss.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "network/opencl/cl_wrapper.h"

// The OpenCL device state of the GPU build: the device chosen once per
// process, the program built from the kernel texts, each evaluating thread's
// queue, kernels and work buffers, and the device copies of the weights.

// The largest activation map: 128 channels of 19 x 19 points.
constexpr std::size_t MAX_CHANNEL_FLOATS = 128 * 361;
// Partial sums of up to 16 channel groups for up to 128 outputs.
constexpr std::size_t MERGE_FLOATS = 16 * MAX_CHANNEL_FLOATS;

// One evaluating thread's device state, made by GpuBackend::prepare_thread;
// the buffers come with the thread's first run.
struct ThreadData {
    cl::CommandQueue command_queue;
    // convolve1, convolve3, convolve5, merge, batchnorm, innerproduct.
    std::array<cl::Kernel, 6> kernels;
    cl::Event event;
    cl::Buffer input_buffer;
    cl::Buffer scratch_buffer;
    cl::Buffer merge_buffer;
    cl::Buffer output_buffer;
    bool buffers_ready = false;
    // This thread's evaluations in flight.
    std::atomic<std::int32_t> pending_evals{0};
};

enum KernelIndex : int {
    KERNEL_CONVOLVE1 = 0,
    KERNEL_CONVOLVE3,
    KERNEL_CONVOLVE5,
    KERNEL_MERGE,
    KERNEL_BATCHNORM,
    KERNEL_INNERPRODUCT,
};

// One layer of a network on the device. buffers[0] holds the weights and
// buffers[1] the biases (a batch normalisation would use [0] means,
// [1] variances, [2] scale).
struct NetLayer {
    std::uint32_t input_channels = 0;
    std::uint32_t output_channels = 0;
    // 1, 3 or 5 for a convolution; the spatial size for a batch normalisation.
    std::uint32_t filter_width = 0;
    bool is_batchnorm = false;
    bool is_inner_product = false;
    std::vector<cl::Buffer> buffers;
};

// A completion function in the shape of an OpenCL event callback; it is
// called with no event, status 0 and the completion data.
using CompletionFunction = void(CL_CALLBACK*)(cl_event, cl_int, void*);

struct GpuBackend {
    boost::thread_specific_ptr<ThreadData> per_thread;
    cl::Program program;
    std::size_t preferred_group_multiple = 0;
    std::size_t max_group_size = 0;
    std::vector<std::size_t> max_item_sizes;
    bool initialized = false;
    // Evaluations enqueued on the device and not yet finished, all threads.
    std::atomic<std::int32_t> evals_in_flight{0};

    // Lists the platforms and devices, picks one (or the one gpu_device_ids
    // names), makes the context and builds the program. Returns early, with
    // initialized false, when no device could be set up.
    void setup();
    // Gives the calling thread its ThreadData if it has none.
    void prepare_thread();
    // Runs the layers on the calling thread's queue and waits for them;
    // stores the last layer's outputs x 361 floats at the start of output.
    // Then calls completion (which lowers both in-flight counters) or lowers
    // them itself. input holds at most 128 x 361 floats.
    void run_network(const std::vector<NetLayer>& layers, const std::vector<float>& input,
                     std::vector<float>& output, CompletionFunction completion, void* data);

    void launch_convolve(ThreadData& thread, std::uint32_t filter_width, std::uint32_t inputs,
                         std::uint32_t outputs, cl::Buffer& input, cl::Buffer& output,
                         cl::Buffer& merge, const std::vector<cl::Buffer>& buffers);
    void launch_batchnorm(ThreadData& thread, std::uint32_t outputs, std::uint32_t size,
                          cl::Buffer& input, cl::Buffer& output,
                          const std::vector<cl::Buffer>& buffers);
    void launch_innerproduct(ThreadData& thread, std::uint32_t inputs, std::uint32_t outputs,
                             cl::Buffer& input, cl::Buffer& output,
                             const std::vector<cl::Buffer>& buffers);
};

extern GpuBackend gpu_backend;
extern std::vector<NetLayer> policy_layers;
extern std::vector<NetLayer> value_layers;

// Appends an empty layer when index is at or past the end of layers, then
// gives the last layer one more read-only buffer of count floats copied
// from data.
void upload_weight_buffer(std::vector<NetLayer>& layers, std::size_t index, std::size_t count,
                          const float* data);

// How much a device is preferred: vendor and device type, plus ten times the
// platform's OpenCL version. A device scoring 0 is never chosen on its score.
int device_score(const std::string& vendor, cl_device_type type, float platform_version);

// The number after the first word of a platform's version text ("OpenCL 1.2
// ..." gives 1.2); 0 when there is none.
float platform_version_number(const std::string& version_text);
