/*
 * Checks the CPU forward pass of the value and policy networks against a slow reference that runs
 * direct convolutions in double precision. It also checks the 5x5, 32-channel unfolding step on
 * its own. The reference chains reference_convolution over each layer's shape and parameters. The
 * value net adds two dense layers and a tanh, and the policy logits go through the same softmax
 * and move scoring as the expected result. Both networks are compared under two of the eight
 * symmetries on one small corner position.
 */
#include "network/cpu/cpu_forward.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "network/input_planes.h"
#include "network/net_fixture.h"
#include "network/net_weights.h"
#include "util/settings.h"

namespace {

// A direct convolution, written from the layer definition, to check the
// unfold-and-multiply backend against.
std::vector<float> reference_convolution(const std::vector<float>& in, const LayerShape& shape,
                                         const LayerParameters& layer) {
    // Padding of (k-1)/2 keeps the output at 19x19: k = 5 gives 2, k = 3 gives 1, k = 1 gives 0.
    const int k = shape.filter_width;
    const int pad = (k - 1) / 2;
    std::vector<float> out(static_cast<std::size_t>(shape.output_channels) * 361);
    // The sums are kept in double, so the reference's own rounding stays well below the tolerances
    // used below.
    std::vector<double> sums(361);
    for (int o = 0; o < shape.output_channels; ++o) {
        std::fill(sums.begin(), sums.end(), static_cast<double>(layer.biases[o]));
        for (int i = 0; i < shape.input_channels; ++i) {
            for (int ky = 0; ky < k; ++ky) {
                for (int kx = 0; kx < k; ++kx) {
                    // Weights are laid out as [output][input][ky][kx]; for example o = 1, i = 2,
                    // ky = 3, kx = 4 with 32 inputs and k = 5 gives ((1*32+2)*5+3)*5+4 = 869.
                    const double w =
                        layer.weights[((o * shape.input_channels + i) * k + ky) * k + kx];
                    for (int r = 0; r < 19; ++r) {
                        const int sr = r + ky - pad;
                        // Taps that fall off the board are skipped, which has the same effect as
                        // zero padding.
                        if (sr < 0 || sr >= 19) continue;
                        for (int c = 0; c < 19; ++c) {
                            const int sc = c + kx - pad;
                            if (sc < 0 || sc >= 19) continue;
                            sums[static_cast<std::size_t>(r * 19 + c)] +=
                                w * in[static_cast<std::size_t>(i * 361 + sr * 19 + sc)];
                        }
                    }
                }
            }
        }
        for (int cell = 0; cell < 361; ++cell) {
            const double x = sums[static_cast<std::size_t>(cell)];
            // Every convolution, the last one included, passes through x for x > 0 and e^x - 1
            // otherwise.
            out[static_cast<std::size_t>(o * 361 + cell)] =
                static_cast<float>(x > 0.0 ? x : std::exp(x) - 1.0);
        }
    }
    return out;
}

std::vector<float> network_input(const InputPlanes& planes, int symmetry) {
    std::vector<float> input(INPUT_FLOATS);
    fill_network_input(planes, symmetry, input.data());
    return input;
}

double reference_value(const InputPlanes& planes, int symmetry) {
    std::vector<float> x = network_input(planes, symmetry);
    for (int layer = 0; layer < 12; ++layer) {
        x = reference_convolution(x, VALUE_NET_SHAPE[layer], value_layer_parameters(layer));
    }
    // Layer 12 is dense: each of its 256 units reads the first 361 values of the last
    // convolution's output.
    const LayerParameters inner = value_layer_parameters(12);
    std::vector<double> hidden(256);
    for (int o = 0; o < 256; ++o) {
        double sum = inner.biases[o];
        for (int i = 0; i < 361; ++i)
            sum += double{inner.weights[o * 361 + i]} * x[static_cast<std::size_t>(i)];
        hidden[static_cast<std::size_t>(o)] = sum > 0.0 ? sum : std::exp(sum) - 1.0;
    }
    const LayerParameters last = value_layer_parameters(13);
    double y = last.biases[0];
    for (int i = 0; i < 256; ++i)
        y += double{last.weights[i]} * hidden[static_cast<std::size_t>(i)];
    // tanh gives a value in (-1, 1), and (y + 1) / 2 maps it to (0, 1); y = 0 gives 0.5.
    return (std::tanh(y) + 1.0) * 0.5;
}

std::vector<float> reference_policy_output(const InputPlanes& planes, int symmetry) {
    std::vector<float> x = network_input(planes, symmetry);
    // Returns the last layer's raw output; the caller applies the softmax.
    for (int layer = 0; layer < POLICY_LAYER_COUNT; ++layer) {
        x = reference_convolution(x, POLICY_NET_SHAPE[layer], policy_layer_parameters(layer));
    }
    return x;
}

const std::vector<std::string> STONES = {
    ". . O . . .",
    ". X X O . .",
    ". . O X . O",
    ". . . X . .",
};

}  // namespace

TEST(CpuForward, CornerUnfoldingOfAFiveByFiveKernel) {
    // Ones everywhere, with -1 prefilled in the columns so that only values im2col actually writes
    // as zero are counted.
    std::vector<float> in(32 * 361, 1.0f);
    std::vector<float> columns(800 * 361, -1.0f);
    im2col_5x5_32(in.data(), columns.data());
    for (int ch = 0; ch < 32; ++ch) {
        int zeros_at_corner = 0;
        int zeros_at_centre = 0;
        for (int k = 0; k < 25; ++k) {
            const std::size_t row = static_cast<std::size_t>(ch * 25 + k) * 361;
            // Cell 0 is the corner and 9*19+9 is the centre. At the corner, taps with kx < 2 or ky
            // < 2 fall off the board: 25 - 3*3 = 16 zeros. At the centre, all 25 taps are on the
            // board.
            zeros_at_corner += columns[row + 0] == 0.0f;
            zeros_at_centre += columns[row + 9 * 19 + 9] == 0.0f;
        }
        EXPECT_EQ(zeros_at_corner, 16) << "channel " << ch;
        EXPECT_EQ(zeros_at_centre, 0) << "channel " << ch;
    }

    // Row ch * 25 + ky * 5 + kx, column r * 19 + c reads (c + kx - 2, r + ky - 2).
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i);
    im2col_5x5_32(in.data(), columns.data());
    // Worked case: row 7*25+4*5+1 = 196 and column 3*19+10 = 67 read source row 3+4-2 = 5, column
    // 10+1-2 = 9, that is in[7*361+5*19+9].
    const int ch = 7, ky = 4, kx = 1, r = 3, c = 10;
    EXPECT_EQ(columns[static_cast<std::size_t>((ch * 25 + ky * 5 + kx) * 361 + r * 19 + c)],
              in[static_cast<std::size_t>(ch * 361 + (r + ky - 2) * 19 + (c + kx - 2))]);
}

TEST(CpuForward, MatchesADirectComputationOfBothNetworks) {
    prepare_networks();
    // The value and the policy planes come from the same position, with white to move.
    const Position position = corner_position(STONES, WHITE);
    InputPlanes value_planes;
    fill_value_planes(position, value_planes);
    InputPlanes policy_planes;
    fill_policy_planes(position, policy_planes);

    // Symmetry 0 and symmetry 5 cover the identity and one non-trivial mapping.
    for (int s : {0, 5}) {
        EXPECT_NEAR(cpu_forward_value(value_planes, s), reference_value(value_planes, s), 1e-4)
            << "symmetry " << s;

        const std::vector<float> logits = reference_policy_output(policy_planes, s);
        std::vector<float> probabilities(361);
        // The expected moves go through the same softmax, temperature and scoring calls, so only
        // the forward arithmetic is being compared.
        softmax_with_temperature(logits.data(), probabilities.data(), 361, policy_temperature);
        const std::vector<ScoredMove> expected =
            scored_moves_from_output(probabilities.data(), s, position);
        const std::vector<ScoredMove> moves = cpu_forward_policy(policy_planes, s, position);
        // Vertex order must match exactly; each probability may differ by 0.1% of the expected
        // value plus 1e-7, so near-zero entries are not held to a purely relative bound.
        ASSERT_EQ(moves.size(), expected.size());
        for (std::size_t k = 0; k < moves.size(); ++k) {
            EXPECT_EQ(moves[k].vertex, expected[k].vertex);
            EXPECT_NEAR(moves[k].probability, expected[k].probability,
                        1e-3 * expected[k].probability + 1e-7)
                << "symmetry " << s << " entry " << k;
        }
    }
}
