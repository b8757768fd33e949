#pragma once

// The two networks' layer shapes and their compiled-in parameter tables.

// One layer: a convolution with a square filter, or an inner product.
struct LayerShape {
    int input_channels;
    int output_channels;
    int filter_width;  // 0 for an inner product
    bool is_inner_product;

    constexpr int weight_count() const {
        return is_inner_product ? output_channels * input_channels
                                : output_channels * input_channels * filter_width * filter_width;
    }
};

constexpr int POLICY_LAYER_COUNT = 13;
constexpr int VALUE_LAYER_COUNT = 14;

inline constexpr LayerShape POLICY_NET_SHAPE[POLICY_LAYER_COUNT] = {
    {32, 96, 5, false},   {96, 128, 3, false},  {128, 128, 3, false}, {128, 128, 3, false},
    {128, 128, 3, false}, {128, 128, 3, false}, {128, 128, 3, false}, {128, 128, 3, false},
    {128, 128, 3, false}, {128, 128, 3, false}, {128, 128, 3, false}, {128, 128, 3, false},
    {128, 1, 3, false},
};

inline constexpr LayerShape VALUE_NET_SHAPE[VALUE_LAYER_COUNT] = {
    {32, 48, 5, false},  {48, 48, 3, false}, {48, 48, 3, false}, {48, 48, 3, false},
    {48, 48, 3, false},  {48, 48, 3, false}, {48, 48, 3, false}, {48, 48, 3, false},
    {48, 48, 3, false},  {48, 48, 3, false}, {48, 48, 3, false}, {48, 1, 3, false},
    {361, 256, 0, true}, {256, 1, 0, true},
};

// Float offset of the weights of layer index (0-based) in its table; each
// layer's weights are followed by its biases, and the layers follow in order.
constexpr int layer_weights_start(const LayerShape* layers, int index) {
    int start = 0;
    for (int k = 0; k < index; ++k) start += layers[k].weight_count() + layers[k].output_channels;
    return start;
}

constexpr int layer_biases_start(const LayerShape* layers, int index) {
    return layer_weights_start(layers, index) + layers[index].weight_count();
}

constexpr int POLICY_NET_WEIGHT_COUNT = layer_weights_start(POLICY_NET_SHAPE, POLICY_LAYER_COUNT);
constexpr int VALUE_NET_WEIGHT_COUNT = layer_weights_start(VALUE_NET_SHAPE, VALUE_LAYER_COUNT);

static_assert(POLICY_NET_WEIGHT_COUNT == 1664609);
static_assert(VALUE_NET_WEIGHT_COUNT == 339650);
static_assert(layer_biases_start(POLICY_NET_SHAPE, 1) == 187488);
static_assert(layer_weights_start(POLICY_NET_SHAPE, 12) == 1663456);
static_assert(layer_weights_start(VALUE_NET_SHAPE, 11) == 246288);
static_assert(layer_biases_start(VALUE_NET_SHAPE, 12) == 339137);
static_assert(layer_biases_start(VALUE_NET_SHAPE, 13) == 339649);

// The parameter tables, embedded from data/*.bin (little-endian float32).
extern "C" const float policy_net_weights[POLICY_NET_WEIGHT_COUNT];
extern "C" const float value_net_weights[VALUE_NET_WEIGHT_COUNT];

struct LayerParameters {
    const float* weights;
    const float* biases;
};

inline LayerParameters policy_layer_parameters(int index) {
    return {policy_net_weights + layer_weights_start(POLICY_NET_SHAPE, index),
            policy_net_weights + layer_biases_start(POLICY_NET_SHAPE, index)};
}

inline LayerParameters value_layer_parameters(int index) {
    return {value_net_weights + layer_weights_start(VALUE_NET_SHAPE, index),
            value_net_weights + layer_biases_start(VALUE_NET_SHAPE, index)};
}
