/*
 * Holds the OpenCL C text of the network's kernels as raw string literals, and the options they
 * are built with. Each convolution kernel leaves one partial sum per 8-channel group in merge; the
 * merge kernel folds those partials with the bias and ELU into the next channel-major 19 x 19
 * maps. convolve1 and convolve5 give each work-item one board row. With a local y size under 19,
 * only the ly 0 work-items load, each its own channel's rows; otherwise the first 19 each load one
 * column. convolve5 keeps five zero-padded rows and 25 register weights, and columns 2 to 16 skip
 * the edge checks.
 */
#include "network/opencl/kernels.h"

// Activation maps are 19 x 19 floats per channel, channel after channel, each
// channel row-major. The convolutions work on groups of 8 input channels (the
// local x size) and g outputs (the local y size): every work-item multiplies
// its own channel with its own filter, the 8 products of one output are added
// in local memory 7 columns at a time, and the sum is stored as that channel
// group's partial in merge at ((group * 19 + row) * 19 + column) * outputs + o.
// merge then adds the groups, the bias and the activation.
//
// In local memory the 8 channels of a group are interleaved: a channel's
// value at position i of its rows (or strip, or 7-lane slot of an output) is
// at i * 8 + lx. The 8 work-items of an output then touch 8 consecutive
// floats, which lets a CPU runtime such as PoCL vectorise across them.
//
// The barriers stand at the same place for every work-item of a group, at
// the level of the chunk loop: a barrier inside a condition costs PoCL a
// second copy of the work-item loop. The barrier after each chunk's sum keeps
// a work-item from writing the next chunk's products over slots another
// work-item of its output is still reading; without it the kernels would rely
// on the 8 work-items of an output running in lockstep.

const char* const CONVOLVE_KERNELS_SOURCE = R"CLC(
#define BOARD 19
#define CELLS 361
#define LANES 7
#define GROUP_CHANNELS 8

__kernel __attribute__((work_group_size_hint(8, 16, 1)))
void convolve1(__global const float* in, __global float* merge,
               __global const float* weights,
               __local float* channel_buff, __local float* row_buff) {
    const int c = get_global_id(0);
    const int lx = get_local_id(0);
    const int group = get_group_id(0);
    const int inputs = get_global_size(0);
    const int o = get_global_id(1);
    const int ly = get_local_id(1);
    const int ly_size = get_local_size(1);
    const int outputs = get_global_size(1);
    const int row = get_global_id(2);

    __global const float* source = in + (c * BOARD + row) * BOARD;
    __local float* line = channel_buff + lx;
    if (ly_size < BOARD) {
        if (ly == 0) {
            for (int x = 0; x < BOARD; x++) line[x * GROUP_CHANNELS] = source[x];
        }
    } else if (ly < BOARD) {
        line[ly * GROUP_CHANNELS] = source[ly];
    }
    const float w = weights[o * inputs + c];
    barrier(CLK_LOCAL_MEM_FENCE);

    __local float* slot = row_buff + ly * GROUP_CHANNELS * LANES + lx;
    __local const float* output_slots = row_buff + ly * GROUP_CHANNELS * LANES;
    __global float* partials = merge + (group * BOARD + row) * BOARD * outputs + o;
    for (int start = 0; start < BOARD; start += LANES) {
        const int lanes = min(LANES, BOARD - start);
        for (int lane = 0; lane < lanes; lane++) {
            slot[lane * GROUP_CHANNELS] = line[(start + lane) * GROUP_CHANNELS] * w;
        }
        barrier(CLK_LOCAL_MEM_FENCE);
        if (lx < lanes) {
            float sum = 0.0f;
            for (int ch = 0; ch < GROUP_CHANNELS; ch++) {
                sum += output_slots[lx * GROUP_CHANNELS + ch];
            }
            partials[(start + lx) * outputs] = sum;
        }
        barrier(CLK_LOCAL_MEM_FENCE);
    }
}

__kernel __attribute__((work_group_size_hint(8, 32, 1)))
void convolve5(__global const float* in, __global float* merge,
               __global const float* weights,
               __local float* channel_buff, __local float* row_buff) {
    const int c = get_global_id(0);
    const int lx = get_local_id(0);
    const int group = get_group_id(0);
    const int inputs = get_global_size(0);
    const int o = get_global_id(1);
    const int ly = get_local_id(1);
    const int ly_size = get_local_size(1);
    const int outputs = get_global_size(1);
    const int row = get_global_id(2);

    // Rows row - 2 .. row + 2 of the channel, zeros off the board.
    __global const float* plane = in + c * CELLS;
    __local float* rows = channel_buff + lx;
    if (ly_size < BOARD) {
        if (ly == 0) {
            for (int r = 0; r < 5; r++) {
                const int y = row - 2 + r;
                const bool on_board = y >= 0 && y < BOARD;
                for (int x = 0; x < BOARD; x++) {
                    rows[(r * BOARD + x) * GROUP_CHANNELS] = on_board ? plane[y * BOARD + x] : 0.0f;
                }
            }
        }
    } else if (ly < BOARD) {
        for (int r = 0; r < 5; r++) {
            const int y = row - 2 + r;
            const bool on_board = y >= 0 && y < BOARD;
            rows[(r * BOARD + ly) * GROUP_CHANNELS] = on_board ? plane[y * BOARD + ly] : 0.0f;
        }
    }
    float w[25];
    __global const float* filter = weights + (o * inputs + c) * 25;
    for (int i = 0; i < 25; i++) w[i] = filter[i];
    barrier(CLK_LOCAL_MEM_FENCE);

    __local float* slot = row_buff + ly * GROUP_CHANNELS * LANES + lx;
    __local const float* output_slots = row_buff + ly * GROUP_CHANNELS * LANES;
    __global float* partials = merge + (group * BOARD + row) * BOARD * outputs + o;
    for (int start = 0; start < BOARD; start += LANES) {
        const int lanes = min(LANES, BOARD - start);
        for (int lane = 0; lane < lanes; lane++) {
            const int x = start + lane;
            float sum = 0.0f;
            if (x >= 2 && x <= BOARD - 3) {
                for (int ky = 0; ky < 5; ky++) {
                    for (int kx = 0; kx < 5; kx++) {
                        sum += rows[(ky * BOARD + x - 2 + kx) * GROUP_CHANNELS] * w[ky * 5 + kx];
                    }
                }
            } else {
                for (int ky = 0; ky < 5; ky++) {
                    for (int kx = 0; kx < 5; kx++) {
                        const int column = x - 2 + kx;
                        if (column >= 0 && column < BOARD) {
                            sum += rows[(ky * BOARD + column) * GROUP_CHANNELS] * w[ky * 5 + kx];
                        }
                    }
                }
            }
            slot[lane * GROUP_CHANNELS] = sum;
        }
        barrier(CLK_LOCAL_MEM_FENCE);
        if (lx < lanes) {
            float sum = 0.0f;
            for (int ch = 0; ch < GROUP_CHANNELS; ch++) {
                sum += output_slots[lx * GROUP_CHANNELS + ch];
            }
            partials[(start + lx) * outputs] = sum;
        }
        barrier(CLK_LOCAL_MEM_FENCE);
    }
}
)CLC";

// Each convolve3 work-item covers rows from tile * row_tile_size and stops at 18: with a tile size
// of 8, tile 2 gets rows 16 to 18. Board column x sits at padded column x + 1, and padded columns
// 0 and 20 are zero. Away from a tile's first row and the board's last, each loading work-item
// takes its kept middle and bottom as the new top and middle. Output column x reads padded columns
// x to x + 2, with left and mid carried across the 7, 7 and 5 column chunks. The last chunk's
// trailing barrier puts this row's strip reads before the next row's writes.
const char* const CONVOLVE3_KERNEL_SOURCE = R"CLC(
#define BOARD 19
#define CELLS 361
#define LANES 7
#define GROUP_CHANNELS 8
#define STRIP_COLUMNS 21

// The value of the channel at board row y and padded column p (board column
// p - 1), zero off the board.
float padded_at(__global const float* plane, int y, int p) {
    const int x = p - 1;
    return (y >= 0 && y < BOARD && x >= 0 && x < BOARD) ? plane[y * BOARD + x] : 0.0f;
}

__kernel __attribute__((work_group_size_hint(8, 32, 1)))
void convolve3(__global const float* in, __global float* merge,
               __global const float* weights,
               __local float* channel_buff, __local float* row_buff,
               const int row_tile_size) {
    const int c = get_global_id(0);
    const int lx = get_local_id(0);
    const int group = get_group_id(0);
    const int inputs = get_global_size(0);
    const int o = get_global_id(1);
    const int ly = get_local_id(1);
    const int ly_size = get_local_size(1);
    const int outputs = get_global_size(1);
    const int tile = get_global_id(2);

    __global const float* plane = in + c * CELLS;
    // Padded column p of rows row - 1 .. row + 1 at strip[(p * 3 + 0..2) * 8].
    __local float* strip = channel_buff + lx;
    float w[9];
    __global const float* filter = weights + (o * inputs + c) * 9;
    for (int i = 0; i < 9; i++) w[i] = filter[i];

    __local float* slot = row_buff + ly * GROUP_CHANNELS * LANES + lx;
    __local const float* output_slots = row_buff + ly * GROUP_CHANNELS * LANES;

    const int first_row = tile * row_tile_size;
    const int end_row = min(first_row + row_tile_size, BOARD);
    // The two lower values of this work-item's strip column in the previous
    // row, which are the two upper ones of the next.
    float kept_middle = 0.0f;
    float kept_bottom = 0.0f;
    for (int row = first_row; row < end_row; row++) {
        if (ly_size < STRIP_COLUMNS) {
            if (ly == 0) {
                for (int p = 0; p < STRIP_COLUMNS; p++) {
                    for (int r = 0; r < 3; r++) {
                        strip[(p * 3 + r) * GROUP_CHANNELS] = padded_at(plane, row - 1 + r, p);
                    }
                }
            }
        } else if (ly < STRIP_COLUMNS) {
            float top;
            float middle;
            if (row == first_row || row == BOARD - 1) {
                top = padded_at(plane, row - 1, ly);
                middle = padded_at(plane, row, ly);
            } else {
                top = kept_middle;
                middle = kept_bottom;
            }
            const float bottom = padded_at(plane, row + 1, ly);
            strip[ly * 3 * GROUP_CHANNELS] = top;
            strip[(ly * 3 + 1) * GROUP_CHANNELS] = middle;
            strip[(ly * 3 + 2) * GROUP_CHANNELS] = bottom;
            kept_middle = middle;
            kept_bottom = bottom;
        }
        barrier(CLK_LOCAL_MEM_FENCE);

        __global float* partials = merge + (group * BOARD + row) * BOARD * outputs + o;
        // The window's three columns, each top to bottom, slide one padded
        // column per output column.
        float left0 = strip[0];
        float left1 = strip[GROUP_CHANNELS];
        float left2 = strip[2 * GROUP_CHANNELS];
        float mid0 = strip[3 * GROUP_CHANNELS];
        float mid1 = strip[4 * GROUP_CHANNELS];
        float mid2 = strip[5 * GROUP_CHANNELS];
        for (int start = 0; start < BOARD; start += LANES) {
            const int lanes = min(LANES, BOARD - start);
            for (int lane = 0; lane < lanes; lane++) {
                __local const float* right = strip + (start + lane + 2) * 3 * GROUP_CHANNELS;
                const float right0 = right[0];
                const float right1 = right[GROUP_CHANNELS];
                const float right2 = right[2 * GROUP_CHANNELS];
                float sum = left0 * w[0] + left1 * w[3] + left2 * w[6];
                sum += mid0 * w[1] + mid1 * w[4] + mid2 * w[7];
                sum += right0 * w[2] + right1 * w[5] + right2 * w[8];
                slot[lane * GROUP_CHANNELS] = sum;
                left0 = mid0; left1 = mid1; left2 = mid2;
                mid0 = right0; mid1 = right1; mid2 = right2;
            }
            barrier(CLK_LOCAL_MEM_FENCE);
            if (lx < lanes) {
                float total = 0.0f;
                for (int ch = 0; ch < GROUP_CHANNELS; ch++) {
                    total += output_slots[lx * GROUP_CHANNELS + ch];
                }
                partials[(start + lx) * outputs] = total;
            }
            barrier(CLK_LOCAL_MEM_FENCE);
        }
    }
}
)CLC";

// merge runs over (outputs, 361). Each item starts from the bias, adds channels entries of the
// merge buffer (one per channel group) and applies ELU, whose negative branch uses the
// reduced-precision half_exp. batchnorm divides means and variances by scale[0] before
// normalising, with 1e-5 added under the square root, and applies no per-channel gain or shift.
// innerproduct adds 16 products at a time while more than 16 inputs remain, then the rest singly:
// with 32 inputs, the vector loop runs once and 16 are added one by one. A layer with one output
// stays linear; a wider one gets ELU.
const char* const MERGE_KERNELS_SOURCE = R"CLC(
#define CELLS 361

float elu(float x) {
    return x > 0.0f ? x : half_exp(x) - 1.0f;
}

__kernel void merge(__global const float* in, __global float* out,
                    __global const float* biases, const int channels) {
    const int o = get_global_id(0);
    const int b = get_global_id(1);
    const int outputs = get_global_size(0);
    float sum = biases[o];
    for (int group = 0; group < channels; group++) sum += in[(group * CELLS + b) * outputs + o];
    out[o * CELLS + b] = elu(sum);
}

__kernel void batchnorm(__global const float* in, __global float* out,
                        __global const float* means, __global const float* variances,
                        __global const float* scale) {
    const int o = get_global_id(0);
    const int b = get_global_id(1);
    const int size = get_global_size(1);
    const float factor = scale[0];
    out[o * size + b] = (in[o * size + b] - means[o] / factor) /
                        sqrt(1e-5f + variances[o] / factor);
}

__kernel void innerproduct(const int inputs, __global const float* in, __global float* out,
                           __global const float* weights, __global const float* biases) {
    const int o = get_global_id(0);
    __global const float* row = weights + o * inputs;
    float16 partial = (float16)(0.0f);
    int i = 0;
    for (; i + 16 < inputs; i += 16) partial += vload16(0, in + i) * vload16(0, row + i);
    float sum = partial.s0 + partial.s1 + partial.s2 + partial.s3 + partial.s4 + partial.s5 +
                partial.s6 + partial.s7 + partial.s8 + partial.s9 + partial.sa + partial.sb +
                partial.sc + partial.sd + partial.se + partial.sf;
    for (; i < inputs; i++) sum += in[i] * row[i];
    sum += biases[o];
    out[o] = get_global_size(0) > 1 ? elu(sum) : sum;
}
)CLC";

// The relaxed-math, denormal and signed-zero options let the compiler trade strict IEEE results
// for speed, so device outputs can differ in the low bits from a strictly rounded computation.
const char* const KERNEL_BUILD_OPTIONS =
    "-cl-mad-enable -cl-fast-relaxed-math -cl-no-signed-zeros -cl-denorms-are-zero";
