/*
 * Picks one OpenCL device by vendor score, or the one named in the settings, then sets it as the
 * default with its context and builds a single program from the kernel texts. Each evaluating
 * thread lazily gets its own queue, kernels and work buffers through a thread-specific pointer.
 * run_network feeds the layers in order by ping-ponging between two buffers: a convolution is two
 * launches, one writing partial results into the merge buffer and a merge launch writing the layer
 * output. Failures are logged rather than thrown out of run_network, and the two atomic counters
 * are raised and lowered so that a failed run is balanced like a finished one.
 */
#include "network/opencl/gpu_backend.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <memory>
#include <sstream>
#include <utility>

#include "network/opencl/kernels.h"
#include "util/log.h"
#include "util/settings.h"

// Constructed in this order and destroyed in the reverse one, so the layers'
// buffers go before the backend's program.
GpuBackend gpu_backend;
std::vector<NetLayer> policy_layers;
std::vector<NetLayer> value_layers;

namespace {

constexpr std::size_t BOARD = 19;
constexpr std::size_t CELLS = BOARD * BOARD;
// Input channels handled by one work-group of a convolution; for 128 inputs that gives 16 groups,
// the count MERGE_FLOATS leaves room for.
constexpr std::size_t GROUP_CHANNELS = 8;
// Seven lanes of one float for each of the 8 channels of an output.
constexpr std::size_t ROW_BUFF_BYTES_PER_OUTPUT = GROUP_CHANNELS * 7 * sizeof(float);

// The order must match KernelIndex, because prepare_thread builds the kernels by position in this
// list.
const char* const KERNEL_NAMES[6] = {"convolve1", "convolve3", "convolve5",
                                     "merge",     "batchnorm", "innerproduct"};

// "  Device X \0junk" becomes "Device X"; a text that is all spaces gives an empty string.
std::string trimmed(std::string text) {
    // Device names often carry their terminating NUL inside the string.
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    const auto is_space = [](unsigned char ch) { return std::isspace(ch) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), is_space);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), is_space).base();
    // When the text is all spaces, first reaches the end and last reaches the beginning, so the
    // comparison fails and an empty string is returned.
    return first < last ? std::string(first, last) : std::string();
}

std::string lowercase(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// Only an exact GPU or CPU type gets a name; any other value or combination of bits falls through
// to the last text.
const char* device_type_text(cl_device_type type) {
    if (type == CL_DEVICE_TYPE_GPU) return "GPU";
    if (type == CL_DEVICE_TYPE_CPU) return "CPU";
    return "R U SERIOUS?";
}

// Ids count devices over all platforms in listing order, the same numbering the setup loop logs.
bool is_named_device(int id) {
    return std::find(gpu_device_ids.begin(), gpu_device_ids.end(), id) != gpu_device_ids.end();
}

}  // namespace

float platform_version_number(const std::string& version_text) {
    std::istringstream words(version_text);
    std::string first;
    float number = 0.0f;
    // Reads the first word and a number after it: "OpenCL 1.2 CUDA" gives 1.2, while a missing or
    // non-numeric second word gives 0.
    if (!(words >> first >> number)) return 0.0f;
    return number;
}

int device_score(const std::string& vendor, cl_device_type type, float platform_version) {
    // The match ignores case. "Advanced Micro Devices, Inc." on a GPU with platform 1.2 scores
    // 1000 + 100 + 12 = 1112; an "NVIDIA Corporation" GPU on 3.0 scores 1000 + 100 + 30 = 1130.
    const std::string text = lowercase(vendor);
    const auto contains = [&text](const char* word) {
        return text.find(word) != std::string::npos;
    };
    int score = 0;
    if (contains("advanced micro devices")) score += 1000;
    if (contains("amd")) score += 1000;
    if (contains("nvidia")) score += 1000;
    if (contains("intel")) score += 500;
    if (type == CL_DEVICE_TYPE_GPU) score += 100;
    return static_cast<int>(static_cast<float>(score) + platform_version * 10.0f);
}

void GpuBackend::setup() {
    std::vector<cl::Platform> platforms;
    try {
        cl::Platform::get(&platforms);
    } catch (const cl::Error& error) {
        log_printf("OpenCL: %s\n", error.what());
        // With no platform list, setup ends with initialized still false.
        return;
    }
    log_printf("Detected %d OpenCL platforms\n", static_cast<int>(platforms.size()));

    // Starting at 0 with a strict comparison means an unnamed device must score above 0 to be
    // chosen, and on a tie the earlier device is kept.
    int best_score = 0;
    bool found = false;
    cl::Platform best_platform;
    cl::Device best_device;
    std::string best_platform_name;
    std::string best_device_name;
    float best_version = 0.0f;
    int id = 0;
    for (const cl::Platform& platform : platforms) {
        std::string platform_name;
        float version = 0.0f;
        try {
            const std::string version_text = platform.getInfo<CL_PLATFORM_VERSION>();
            log_printf("Platform version: %s\n", version_text.c_str());
            log_printf("Platform profile: %s\n", platform.getInfo<CL_PLATFORM_PROFILE>().c_str());
            platform_name = platform.getInfo<CL_PLATFORM_NAME>();
            log_printf("Platform name:    %s\n", platform_name.c_str());
            log_printf("Platform vendor:  %s\n", platform.getInfo<CL_PLATFORM_VENDOR>().c_str());
            version = platform_version_number(version_text);
        } catch (const cl::Error& error) {
            // Its devices are still listed and counted; only the texts are
            // missing.
            log_printf("Error reading platform: %s: %d\n", error.what(), error.err());
        }

        std::vector<cl::Device> devices;
        try {
            platform.getDevices(CL_DEVICE_TYPE_ALL, &devices);
        } catch (const cl::Error& error) {
            log_printf("Error getting device(s): %s: %d\n", error.what(), error.err());
            devices.clear();
        }
        for (const cl::Device& device : devices) {
            log_printf("Device ID:     %d\n", id);
            try {
                const std::string name = trimmed(device.getInfo<CL_DEVICE_NAME>());
                log_printf("Device name:   %s\n", name.c_str());
                const cl_device_type type = device.getInfo<CL_DEVICE_TYPE>();
                log_printf("Device type:   %s\n", device_type_text(type));
                const std::string vendor = device.getInfo<CL_DEVICE_VENDOR>();
                log_printf("Device vendor: %s\n", vendor.c_str());
                log_printf("Device driver: %s\n", device.getInfo<CL_DRIVER_VERSION>().c_str());
                log_printf("Device speed:  %u MHz\n",
                           device.getInfo<CL_DEVICE_MAX_CLOCK_FREQUENCY>());
                log_printf("Device cores:  %u CU\n", device.getInfo<CL_DEVICE_MAX_COMPUTE_UNITS>());
                const int score = device_score(vendor, type, version);
                log_printf("Device score:  %d\n", score);
                const bool named = is_named_device(id);
                // A named device always replaces the current choice, so when several are named the
                // last one listed wins. Its INT_MAX score keeps any later unnamed device from
                // displacing it.
                if (named || score > best_score) {
                    found = true;
                    best_platform = platform;
                    best_device = device;
                    best_platform_name = platform_name;
                    best_device_name = name;
                    best_version = version;
                    best_score = named ? INT_MAX : score;
                }
            } catch (const cl::Error& error) {
                // A device that cannot describe itself is not chosen; the ids
                // of the devices after it stay as listed.
                log_printf("Error reading device: %s: %d\n", error.what(), error.err());
            }
            // The id advances even after a failed device, so ids keep matching the listing order.
            ++id;
        }
    }
    if (!found) return;

    // With these as defaults, the context, buffers and queues made later need no explicit device.
    cl::Platform::setDefault(best_platform);
    cl::Device::setDefault(best_device);
    log_printf("Selected platform: %s\n", best_platform_name.c_str());
    log_printf("Selected device: %s\n", best_device_name.c_str());
    log_printf("with OpenCL %2.1f capability\n", static_cast<double>(best_version));

    try {
        // Buffers made in run_network and upload_weight_buffer are created without a context
        // argument, so they use this default context.
        cl::Context::setDefault(cl::Context(best_device));
    } catch (const cl::Error& error) {
        log_printf("Error creating context: %s: %d\n", error.what(), error.err());
        return;
    }

    try {
        // The three texts are compiled together as one program, which holds all six kernels.
        const cl::Program::Sources sources = {CONVOLVE_KERNELS_SOURCE, CONVOLVE3_KERNEL_SOURCE,
                                              MERGE_KERNELS_SOURCE};
        program = cl::Program(sources);
    } catch (const cl::Error& error) {
        log_printf("Error getting kernels: %s: %d", error.what(), error.err());
        return;
    }
    try {
        program.build({cl::Device::getDefault()}, KERNEL_BUILD_OPTIONS);
    } catch (const cl::Error&) {
        std::string build_log;
        try {
            build_log = program.getBuildInfo<CL_PROGRAM_BUILD_LOG>(cl::Device::getDefault());
        } catch (const cl::Error&) {
            build_log = "(no build log)";
        }
        log_printf("Error building: %s\n", build_log.c_str());
        // The program is reset to an empty handle and setup stops with initialized false.
        program = cl::Program();
        return;
    }

    try {
        // The setup thread needs its own kernels first, because the work-group query below is made
        // on its convolve3 kernel.
        prepare_thread();
    } catch (const cl::Error& error) {
        log_printf("Error preparing the device queue: %s: %d\n", error.what(), error.err());
        return;
    }

    try {
        preferred_group_multiple =
            per_thread->kernels[KERNEL_CONVOLVE3]
                .getWorkGroupInfo<CL_KERNEL_PREFERRED_WORK_GROUP_SIZE_MULTIPLE>(
                    cl::Device::getDefault());
        log_printf("Wavefront/Warp size: %d\n", static_cast<int>(preferred_group_multiple));
        max_group_size = cl::Device::getDefault().getInfo<CL_DEVICE_MAX_WORK_GROUP_SIZE>();
        max_item_sizes = cl::Device::getDefault().getInfo<CL_DEVICE_MAX_WORK_ITEM_SIZES>();
    } catch (const cl::Error& error) {
        log_printf("Error reading the device limits: %s: %d\n", error.what(), error.err());
        return;
    }
    log_printf("Max workgroup size: %d\n", static_cast<int>(max_group_size));
    log_printf("Max workgroup dimensions: ");
    for (std::size_t size : max_item_sizes) log_printf("%d ", static_cast<int>(size));
    log_printf("\n");

    // Only reached when every step above succeeded.
    initialized = true;
}

void GpuBackend::prepare_thread() {
    // per_thread is thread-specific, so each thread builds its state once and sees only its own.
    if (per_thread.get() != nullptr) return;
    auto data = std::make_unique<ThreadData>();
    for (std::size_t k = 0; k < data->kernels.size(); ++k) {
        data->kernels[k] = cl::Kernel(program, KERNEL_NAMES[k]);
    }
    data->command_queue = cl::CommandQueue(cl::Context::getDefault(), cl::Device::getDefault(), 0);
    // The state is handed over only after every kernel and the queue exist, so a throw leaves the
    // thread without state and the partly built one is freed.
    per_thread.reset(data.release());
}

void GpuBackend::run_network(const std::vector<NetLayer>& layers, const std::vector<float>& input,
                             std::vector<float>& output, CompletionFunction completion,
                             void* data) {
    // A last layer with 1 output channel gives 361 floats; with no layers nothing is copied out.
    const std::size_t output_floats = layers.empty() ? 0 : layers.back().output_channels * CELLS;
    ThreadData* thread = per_thread.get();
    if (thread == nullptr) {
        try {
            prepare_thread();
            thread = per_thread.get();
        } catch (const cl::Error& error) {
            log_printf("Error preparing the device queue: %s: %d\n", error.what(), error.err());
        }
    }
    if (thread == nullptr) {
        // Only a run without completion can get here: a queued job is made
        // only by a thread that has its device state.
        std::fill_n(output.begin(), std::min(output_floats, output.size()), 0.0f);
        return;
    }

    // Raised before any device work and lowered at the end of the run, either here or by the
    // completion function.
    thread->pending_evals.fetch_add(1);
    // Records whether evals_in_flight was raised, so the catch raises it exactly once and the
    // later decrement stays balanced.
    bool counted = false;
    try {
        // Made on a thread's first run and sized for the widest map, so every layer of either
        // network fits the same buffers.
        if (!thread->buffers_ready) {
            const std::size_t bytes = MAX_CHANNEL_FLOATS * sizeof(float);
            thread->input_buffer = cl::Buffer(CL_MEM_READ_WRITE, bytes);
            thread->scratch_buffer = cl::Buffer(CL_MEM_READ_WRITE, bytes);
            thread->merge_buffer =
                cl::Buffer(CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS, MERGE_FLOATS * sizeof(float));
            thread->output_buffer = cl::Buffer(CL_MEM_WRITE_ONLY, bytes);
            thread->buffers_ready = true;
        }
        cl::CommandQueue& queue = thread->command_queue;
        // The queue is in order (properties 0), so this non-blocking write completes before the
        // first kernel reads the buffer, and finish below waits for it before the caller's input
        // can go away.
        queue.enqueueWriteBuffer(thread->input_buffer, CL_FALSE, 0, input.size() * sizeof(float),
                                 input.data());
        for (const NetLayer& layer : layers) {
            if (layer.is_batchnorm) {
                launch_batchnorm(*thread, layer.output_channels, layer.filter_width,
                                 thread->input_buffer, thread->scratch_buffer, layer.buffers);
            } else if (layer.is_inner_product) {
                launch_innerproduct(*thread, layer.input_channels, layer.output_channels,
                                    thread->input_buffer, thread->scratch_buffer, layer.buffers);
            } else {
                launch_convolve(*thread, layer.filter_width, layer.input_channels,
                                layer.output_channels, thread->input_buffer, thread->scratch_buffer,
                                thread->merge_buffer, layer.buffers);
            }
            // After the swap, the layer just run has its result in input_buffer, ready as the next
            // layer's input; after the loop input_buffer holds the last layer's output.
            std::swap(thread->input_buffer, thread->scratch_buffer);
        }
        const std::size_t bytes = output_floats * sizeof(float);
        queue.enqueueCopyBuffer(thread->input_buffer, thread->output_buffer, 0, 0, bytes);
        // Non-blocking read into output, which must hold at least output_floats floats; finish
        // below makes it complete before run_network returns.
        queue.enqueueReadBuffer(thread->output_buffer, CL_FALSE, 0, bytes, output.data());
        evals_in_flight.fetch_add(1);
        counted = true;
        queue.finish();
    } catch (const cl::Error& error) {
        // The search waits for evals_in_flight to fall and the caller owns
        // output, so a failed run still ends like a finished one: nothing
        // left on the device that writes into output, and an all-zero result.
        log_printf("Error running the network: %s: %d\n", error.what(), error.err());
        try {
            thread->command_queue.finish();
        } catch (const cl::Error&) {
        }
        std::fill_n(output.begin(), std::min(output_floats, output.size()), 0.0f);
        // A failure before the increment above still raises the counter once, so the decrement
        // that follows leaves it where it began.
        if (!counted) evals_in_flight.fetch_add(1);
    }

    // The completion function receives no event and status 0, and it is left to lower both
    // counters itself.
    if (completion != nullptr) {
        completion(nullptr, 0, data);
    } else {
        thread->pending_evals.fetch_sub(1);
        evals_in_flight.fetch_sub(1);
    }
}

void GpuBackend::launch_convolve(ThreadData& thread, std::uint32_t filter_width,
                                 std::uint32_t inputs, std::uint32_t outputs, cl::Buffer& input,
                                 cl::Buffer& output, cl::Buffer& merge,
                                 const std::vector<cl::Buffer>& buffers) {
    // Outputs per work-group: 48 outputs give 16, 128 give 32 and 1 gives 1. With 32 the row
    // buffer takes 32 * 8 * 7 * 4 = 7168 bytes.
    const std::size_t outputs_per_group = outputs == 48 ? 16 : std::min<std::size_t>(outputs, 32);
    const std::size_t row_buff_bytes = outputs_per_group * ROW_BUFF_BYTES_PER_OUTPUT;
    try {
        cl::Kernel* kernel;
        std::size_t channel_floats;
        std::size_t rows;
        if (filter_width == 3) {
            kernel = &thread.kernels[KERNEL_CONVOLVE3];
            // A padded strip of 21 columns of 3 rows.
            channel_floats = 21 * 3;
            rows = static_cast<std::size_t>(row_tile_count);
        } else if (filter_width == 5) {
            kernel = &thread.kernels[KERNEL_CONVOLVE5];
            channel_floats = 5 * BOARD;
            rows = BOARD;
        } else {
            kernel = &thread.kernels[KERNEL_CONVOLVE1];
            channel_floats = BOARD;
            rows = BOARD;
        }
        kernel->setArg(0, input);
        kernel->setArg(1, merge);
        kernel->setArg(2, buffers[0]);
        // Local memory for one group's 8 input channels, each channel_floats floats.
        kernel->setArg(3, cl::Local(GROUP_CHANNELS * channel_floats * sizeof(float)));
        kernel->setArg(4, cl::Local(row_buff_bytes));
        if (filter_width == 3) {
            // Rows per tile, rounded up: a row_tile_count of 4 gives 22 / 4 = 5, and 4 tiles of 5
            // rows cover all 19 rows.
            const cl_int row_tile_size = (row_tile_count + 18) / row_tile_count;
            kernel->setArg(5, row_tile_size);
        }
        // OpenCL 1.2 needs each global size to divide by its local size, so inputs must be a
        // multiple of 8 and outputs a multiple of outputs_per_group; a 32-input first layer runs 4
        // channel groups.
        thread.command_queue.enqueueNDRangeKernel(
            *kernel, cl::NullRange, cl::NDRange(inputs, outputs, rows),
            cl::NDRange(GROUP_CHANNELS, outputs_per_group, 1));
    } catch (const cl::Error& error) {
        log_printf("Error in convolve: %s: %d\n", error.what(), error.err());
        return;
    }

    try {
        cl::Kernel& kernel = thread.kernels[KERNEL_MERGE];
        kernel.setArg(0, merge);
        kernel.setArg(1, output);
        kernel.setArg(2, buffers[1]);
        // The number of 8-channel groups that fed each output, for example 16 for 128 inputs.
        kernel.setArg(3, static_cast<cl_int>(inputs / GROUP_CHANNELS));
        thread.command_queue.enqueueNDRangeKernel(
            kernel, cl::NullRange, cl::NDRange(outputs, CELLS),
            cl::NDRange(std::min<std::size_t>(outputs, 8), BOARD));
    } catch (const cl::Error& error) {
        log_printf("Error in merge: %s: %d\n", error.what(), error.err());
    }
}

void GpuBackend::launch_batchnorm(ThreadData& thread, std::uint32_t outputs, std::uint32_t size,
                                  cl::Buffer& input, cl::Buffer& output,
                                  const std::vector<cl::Buffer>& buffers) {
    try {
        cl::Kernel& kernel = thread.kernels[KERNEL_BATCHNORM];
        kernel.setArg(0, input);
        kernel.setArg(1, output);
        kernel.setArg(2, buffers[0]);
        kernel.setArg(3, buffers[1]);
        kernel.setArg(4, buffers[2]);
        thread.command_queue.enqueueNDRangeKernel(
            kernel, cl::NullRange, cl::NDRange(outputs, size),
            cl::NDRange(std::min<std::size_t>(outputs, 8), size == CELLS ? BOARD : 1));
    } catch (const cl::Error& error) {
        // Unlike the other launch errors, this one goes to stderr instead of the log.
        std::fprintf(stderr, "Error in batchnorm: %s: %d\n", error.what(), error.err());
    }
}

void GpuBackend::launch_innerproduct(ThreadData& thread, std::uint32_t inputs,
                                     std::uint32_t outputs, cl::Buffer& input, cl::Buffer& output,
                                     const std::vector<cl::Buffer>& buffers) {
    try {
        cl::Kernel& kernel = thread.kernels[KERNEL_INNERPRODUCT];
        kernel.setArg(0, static_cast<cl_int>(inputs));
        kernel.setArg(1, input);
        kernel.setArg(2, output);
        kernel.setArg(3, buffers[0]);
        kernel.setArg(4, buffers[1]);
        // One work item per output, in groups of up to 16: 256 outputs give 16 groups, 1 output
        // gives a single item.
        thread.command_queue.enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(outputs),
                                                  cl::NDRange(std::min<std::size_t>(outputs, 16)));
    } catch (const cl::Error& error) {
        std::fprintf(stderr, "Error in innerproduct: %s: %d\n", error.what(), error.err());
    }
}

void upload_weight_buffer(std::vector<NetLayer>& layers, std::size_t index, std::size_t count,
                          const float* data) {
    // Buffers always go onto the last layer, so calls for one layer must come together, weights
    // before biases, to land in buffers[0] and buffers[1]; index must be the last layer or the
    // next one.
    if (index >= layers.size()) layers.emplace_back();
    // CL_MEM_COPY_HOST_PTR copies the floats when the buffer is created in the default context.
    // The const_cast only fits the API's void* parameter, since the data is read and never
    // written.
    layers.back().buffers.emplace_back(CL_MEM_COPY_HOST_PTR | CL_MEM_READ_ONLY,
                                       count * sizeof(float),
                                       const_cast<void*>(static_cast<const void*>(data)));
}
