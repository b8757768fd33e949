// Device choice, weight upload and the run of a network on the device.

#include "network/opencl/gpu_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/input_planes.h"
#include "opencl/opencl_fixture.h"

namespace {

// Each row pins device_score for a vendor string, device type mask and platform version; in every
// row the last two digits are ten times the version, and the accelerator with version 0 scores 0.
TEST(DeviceChoice, ScoresVendorTypeAndPlatformVersion) {
    struct Case {
        const char* vendor;
        cl_device_type type;
        float version;
        int score;
    };
    const Case cases[] = {
        {"NVIDIA Corporation", CL_DEVICE_TYPE_GPU, 1.2f, 1112},
        {"Intel(R) Corporation", CL_DEVICE_TYPE_GPU, 1.2f, 612},
        {"GenuineIntel", CL_DEVICE_TYPE_CPU, 1.2f, 512},
        {"Advanced Micro Devices, Inc. (AMD)", CL_DEVICE_TYPE_GPU, 2.0f, 2120},
        {"AuthenticAMD", CL_DEVICE_TYPE_CPU, 3.0f, 1030},
        {"Some Accelerator Maker", CL_DEVICE_TYPE_ACCELERATOR, 0.0f, 0},
        {"NVIDIA", CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_DEFAULT, 1.1f, 1011},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(device_score(c.vendor, c.type, c.version), c.score) << c.vendor;
    }
}

TEST(DeviceChoice, PlatformVersionIsTheNumberAfterTheFirstWord) {
    EXPECT_FLOAT_EQ(platform_version_number("OpenCL 1.2 CUDA 12.0.1"), 1.2f);
    // Only the number right after the first word counts; later version-like text is ignored.
    EXPECT_FLOAT_EQ(platform_version_number("OpenCL 3.0 PoCL 3.1+debian  Linux"), 3.0f);
    // A first word with no number after it, or an empty string, gives 0.
    EXPECT_FLOAT_EQ(platform_version_number("OpenCL"), 0.0f);
    EXPECT_FLOAT_EQ(platform_version_number(""), 0.0f);
}

class GpuBackendTest : public OpenClTest {};

// In this sequence the index picks the layer: an index past the last layer opens one, an existing
// index appends a buffer to it.
TEST_F(GpuBackendTest, UploadOpensALayerThenAddsToIt) {
    std::vector<NetLayer> layers;
    const std::vector<float> data = {1.0f, 2.0f, 3.0f};
    upload_weight_buffer(layers, 0, 3, data.data());
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].buffers.size(), 1u);
    upload_weight_buffer(layers, 0, 1, data.data());
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].buffers.size(), 2u);
    // The size counts floats: 3 becomes a 12-byte buffer.
    EXPECT_EQ(layers[0].buffers[0].getInfo<CL_MEM_SIZE>(), 3 * sizeof(float));
    upload_weight_buffer(layers, 1, 2, data.data());
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[1].buffers.size(), 1u);
}

// A second prepare_thread keeps the existing ThreadData, so its per-thread counters survive.
TEST_F(GpuBackendTest, PreparingAThreadTwiceKeepsItsState) {
    gpu_backend.prepare_thread();
    ThreadData* first = gpu_backend.per_thread.get();
    ASSERT_NE(first, nullptr);
    gpu_backend.prepare_thread();
    EXPECT_EQ(gpu_backend.per_thread.get(), first);
}

// The first 32*361 floats are 1 where the index is a multiple of 7 or 11 and 0 elsewhere; the rest
// of the buffer stays 0.
std::vector<float> value_input() {
    std::vector<float> input(static_cast<std::size_t>(VALUE_NET_BUFFER_FLOATS), 0.0f);
    for (std::size_t i = 0; i < 32 * 361; ++i) input[i] = (i % 7 == 0 || i % 11 == 0) ? 1.0f : 0.0f;
    return input;
}

// The input and scratch buffers change roles with every layer (14 of them
// here), so a second run starts from the other buffer.
TEST_F(GpuBackendTest, RunsRepeatAndLeaveTheCountersAsTheyWere) {
    const std::vector<float> input = value_input();
    // Both outputs start at -7 so untouched entries can be told from written ones.
    std::vector<float> first(static_cast<std::size_t>(VALUE_NET_BUFFER_FLOATS), -7.0f);
    std::vector<float> second(static_cast<std::size_t>(VALUE_NET_BUFFER_FLOATS), -7.0f);
    gpu_backend.prepare_thread();
    ThreadData& thread = *gpu_backend.per_thread;
    gpu_backend.run_network(value_layers, input, first, nullptr, nullptr);
    gpu_backend.run_network(value_layers, input, second, nullptr, nullptr);
    // Equal results show the second run, starting from the other buffer, computes the same thing.
    EXPECT_EQ(first[0], second[0]);
    // One output of an inner product: the 361 floats copied back hold it
    // first; the rest of the list is left alone.
    EXPECT_NE(first[0], -7.0f);
    EXPECT_EQ(first[361], -7.0f);
    // With no completion callback the run leaves both counters at zero.
    EXPECT_EQ(thread.pending_evals.load(), 0);
    EXPECT_EQ(gpu_backend.evals_in_flight.load(), 0);
}

// What the callback saw: whether it ran, and the two counters at that moment.
struct Completion {
    bool called = false;
    int pending_seen = -1;
    int in_flight_seen = -1;
};

// run_network calls this with no event and status 0; the counters it reads were raised to 1 by the
// run, and the callback lowers them itself.
void CL_CALLBACK record_completion(cl_event event, cl_int status, void* data) {
    auto* completion = static_cast<Completion*>(data);
    EXPECT_EQ(event, nullptr);
    EXPECT_EQ(status, 0);
    completion->called = true;
    ThreadData& thread = *gpu_backend.per_thread;
    completion->pending_seen = thread.pending_evals.load();
    completion->in_flight_seen = gpu_backend.evals_in_flight.load();
    thread.pending_evals.fetch_sub(1);
    gpu_backend.evals_in_flight.fetch_sub(1);
}

TEST_F(GpuBackendTest, ACompletionRunsBeforeTheRunReturnsAndLowersTheCounters) {
    const std::vector<float> input = value_input();
    std::vector<float> output(static_cast<std::size_t>(VALUE_NET_BUFFER_FLOATS), 0.0f);
    Completion completion;
    gpu_backend.prepare_thread();
    gpu_backend.run_network(value_layers, input, output, record_completion, &completion);
    // The callback has already run by the time run_network returns.
    EXPECT_TRUE(completion.called);
    EXPECT_EQ(completion.pending_seen, 1);
    EXPECT_EQ(completion.in_flight_seen, 1);
    EXPECT_EQ(gpu_backend.per_thread->pending_evals.load(), 0);
    EXPECT_EQ(gpu_backend.evals_in_flight.load(), 0);
}

}  // namespace
