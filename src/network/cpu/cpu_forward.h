#pragma once

#include <vector>

#include "network/input_planes.h"
#include "network/network.h"

// The networks on the central processor: each convolution is an
// image-to-column unfolding and one single-precision matrix product with the
// layer's weights as stored, the value network's inner products are
// matrix-vector products. Activations are channel-major, 361 floats per
// channel in grid order.

float cpu_forward_value(const InputPlanes& planes, int symmetry);
std::vector<ScoredMove> cpu_forward_policy(const InputPlanes& planes, int symmetry,
                                           const Position& position);

// Column matrices: row ch * k * k + ky * k + kx, column r * 19 + c holds
// input channel ch at cell (c + kx - pad, r + ky - pad), 0 off the grid.
void im2col_5x5_32(const float* in, float* columns);
void im2col_3x3_48(const float* in, float* columns);
void im2col_3x3_96(const float* in, float* columns);
void im2col_3x3_128(const float* in, float* columns);

// One whole 3x3 layer of 48 or 128 channels, bias and activation included.
void cpu_conv3x3_48(const float* in, const float* weights, const float* biases, float* out);
void cpu_conv3x3_128(const float* in, const float* weights, const float* biases, float* out);
