/*
 * Runs both networks on the CPU. Each convolution unfolds its input into a column matrix,
 * multiplies it by the layer weights with one sgemm, and adds biases and ELU in place. Two buffers
 * alternate as input and output. The value network ends in two inner products and a tanh rescaled
 * to 0..1, the policy network in a temperature softmax over the 361 cells.
 */
#include "network/cpu/cpu_forward.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>

#include "network/net_weights.h"
#include "util/settings.h"

namespace {

constexpr int N = NET_BOARD_SIZE;
constexpr int CELLS = NET_CELLS;

// Writes CHANNELS * K * K rows of 361 floats, one row per channel and kernel offset, each a
// shifted copy of the channel.
template <int K, int CHANNELS>
void unfold(const float* in, float* columns) {
    // Half the kernel width: 2 for 5x5 and 1 for 3x3, so the output keeps the 19x19 size.
    constexpr int pad = (K - 1) / 2;
    float* row = columns;
    for (int ch = 0; ch < CHANNELS; ++ch) {
        const float* channel = in + ch * CELLS;
        for (int ky = 0; ky < K; ++ky) {
            for (int kx = 0; kx < K; ++kx) {
                // Columns c whose source column c + kx - pad lies on the grid.
                const int first = std::max(0, pad - kx);
                // With K = 3, kx = 0 fills columns 1..18 from source columns 0..17, and kx = 2
                // fills 0..17 from 1..18.
                const int end = std::min(N, N + pad - kx);
                // Each step of row covers one board row, so one (ch, ky, kx) fills 361 floats.
                for (int r = 0; r < N; ++r, row += N) {
                    const int source_row = r + ky - pad;
                    if (source_row < 0 || source_row >= N) {
                        std::fill(row, row + N, 0.0f);
                        continue;
                    }
                    const float* source = channel + source_row * N;
                    const int shift = kx - pad;
                    std::fill(row, row + first, 0.0f);
                    std::copy(source + first + shift, source + end + shift, row + first);
                    std::fill(row + end, row + N, 0.0f);
                }
            }
        }
    }
}

// x + bias, then ELU: kept when positive, else exp(x) - 1 (NaN included).
void add_bias_and_activate(float* values, const float* biases, int channels, int length) {
    for (int o = 0; o < channels; ++o) {
        float* channel = values + o * length;
        const float bias = biases[o];
        for (int i = 0; i < length; ++i) {
            const float x = channel[i] + bias;
            channel[i] = x > 0.0f ? x : std::exp(x) - 1.0f;
        }
    }
}

// out (outputs x 361) = weights (outputs x k) * columns (k x 361).
void multiply(const float* weights, const float* columns, float* out, int outputs, int k) {
    // Beta 0 overwrites out rather than adding to it.
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, outputs, CELLS, k, 1.0f, weights, k,
                columns, CELLS, 0.0f, out, CELLS);
}

// A whole convolution layer: unfold, multiply, bias and activation.
template <int K, int CHANNELS>
void convolve(const float* in, const LayerParameters& layer, int outputs, float* out) {
    // The inner dimension: 3 * 3 * 48 = 432 for the 48-channel layers.
    constexpr int rows = CHANNELS * K * K;
    std::vector<float> columns(static_cast<std::size_t>(rows) * CELLS);
    unfold<K, CHANNELS>(in, columns.data());
    multiply(layer.weights, columns.data(), out, outputs, rows);
    add_bias_and_activate(out, layer.biases, outputs, CELLS);
}

// out (rows) = weights (rows x columns) * in (columns).
void multiply_vector(const float* weights, const float* in, float* out, int rows, int columns) {
    cblas_sgemv(CblasRowMajor, CblasNoTrans, rows, columns, 1.0f, weights, columns, in, 1, 0.0f,
                out, 1);
}

}  // namespace

void im2col_5x5_32(const float* in, float* columns) {
    unfold<5, 32>(in, columns);
}

void im2col_3x3_48(const float* in, float* columns) {
    unfold<3, 48>(in, columns);
}

void im2col_3x3_96(const float* in, float* columns) {
    unfold<3, 96>(in, columns);
}

void im2col_3x3_128(const float* in, float* columns) {
    unfold<3, 128>(in, columns);
}

void cpu_conv3x3_48(const float* in, const float* weights, const float* biases, float* out) {
    convolve<3, 48>(in, {weights, biases}, 48, out);
}

void cpu_conv3x3_128(const float* in, const float* weights, const float* biases, float* out) {
    convolve<3, 128>(in, {weights, biases}, 128, out);
}

float cpu_forward_value(const InputPlanes& planes, int symmetry) {
    std::vector<float> a(VALUE_NET_BUFFER_FLOATS);
    std::vector<float> b(VALUE_NET_BUFFER_FLOATS);
    std::vector<float> hidden(256);
    float y = 0.0f;
    fill_network_input(planes, symmetry, a.data());

    // The 5x5 first layer reads 32 input channels and writes 48 into b.
    convolve<5, 32>(a.data(), value_layer_parameters(0), 48, b.data());
    float* in = b.data();
    float* out = a.data();
    // Ten 3x3 layers. Each swap makes the fresh output the next input, so after ten swaps in
    // points at b again.
    for (int layer = 1; layer <= 10; ++layer) {
        const LayerParameters p = value_layer_parameters(layer);
        cpu_conv3x3_48(in, p.weights, p.biases, out);
        std::swap(in, out);
    }
    // One output channel of 361 values, written to the free buffer.
    convolve<3, 48>(in, value_layer_parameters(11), 1, out);

    const LayerParameters inner = value_layer_parameters(12);
    // A fully connected 256-unit layer over those 361 values. A length of 1 gives each unit its
    // own bias.
    multiply_vector(inner.weights, out, hidden.data(), 256, CELLS);
    add_bias_and_activate(hidden.data(), inner.biases, 256, 1);

    const LayerParameters last = value_layer_parameters(13);
    multiply_vector(last.weights, hidden.data(), &y, 1, 256);
    // tanh maps to -1..1, and the shift and halving give 0..1: a sum of 0 gives 0.5.
    return (std::tanh(y + last.biases[0]) + 1.0f) * 0.5f;
}

std::vector<ScoredMove> cpu_forward_policy(const InputPlanes& planes, int symmetry,
                                           const Position& position) {
    std::vector<float> a(POLICY_NET_BUFFER_FLOATS);
    std::vector<float> b(POLICY_NET_BUFFER_FLOATS);
    std::vector<float> probabilities(CELLS);
    fill_network_input(planes, symmetry, a.data());

    // The policy trunk goes 5x5 to 96 channels, then 3x3 to 128, then ten 128-channel layers
    // alternating between a and b.
    convolve<5, 32>(a.data(), policy_layer_parameters(0), 96, b.data());
    convolve<3, 96>(b.data(), policy_layer_parameters(1), 128, a.data());
    float* in = a.data();
    float* out = b.data();
    for (int layer = 2; layer <= 11; ++layer) {
        const LayerParameters p = policy_layer_parameters(layer);
        cpu_conv3x3_128(in, p.weights, p.biases, out);
        std::swap(in, out);
    }
    // The single output channel holds one logit per cell in network coordinates; these go with the
    // symmetry to scored_moves_from_output.
    convolve<3, 128>(in, policy_layer_parameters(12), 1, out);

    softmax_with_temperature(out, probabilities.data(), CELLS, policy_temperature);
    return scored_moves_from_output(probabilities.data(), symmetry, position);
}
