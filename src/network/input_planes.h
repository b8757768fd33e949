#pragma once

#include <bitset>
#include <utility>
#include <vector>

struct Position;

// The networks see only 19x19 boards, as 361 cells in row-major order.
constexpr int NET_BOARD_SIZE = 19;
constexpr int NET_CELLS = NET_BOARD_SIZE * NET_BOARD_SIZE;
constexpr int INPUT_PLANE_COUNT = 32;

// One one-bit feature plane: bit r * 19 + c stands for cell (c, r).
using InputPlane = std::bitset<NET_CELLS>;
// The feature planes of one position; the fill operations make it hold
// exactly INPUT_PLANE_COUNT planes.
using InputPlanes = std::vector<InputPlane>;

// The plane of the policy set that marks ladder-escape points, whose priors
// are forced to 0.
constexpr int POLICY_LADDER_ESCAPE_PLANE = 25;

// The float sizes of the buffers handed to a backend: each network's widest
// layer, 48 or 128 channels of 361 cells; the planes take the first 32.
constexpr int VALUE_NET_BUFFER_FLOATS = 48 * NET_CELLS;
constexpr int POLICY_NET_BUFFER_FLOATS = 128 * NET_CELLS;
constexpr int INPUT_FLOATS = INPUT_PLANE_COUNT * NET_CELLS;

// The planes of a 19x19 position for the value network. Bits already in
// planes stay set, so callers pass an empty set.
void fill_value_planes(const Position& position, InputPlanes& planes);

// The planes of a 19x19 position for the policy network. When ladder_plane
// is given it receives the address of the ladder-escape plane of planes,
// valid as long as planes lives and is not resized.
void fill_policy_planes(const Position& position, InputPlanes& planes,
                        const InputPlane** ladder_plane = nullptr);

// The board cell (c', r') that feeds network cell (c, r) under symmetry
// 0..7: 0-3 keep the axes (identity, row flip, column flip, both), 4-7 swap
// column and row first and then flip the same way.
std::pair<int, int> map_symmetry_point(int symmetry, int c, int r);

// The symmetry that undoes each symmetry.
inline constexpr int INVERSE_SYMMETRY[8] = {0, 1, 2, 3, 4, 6, 5, 7};

// Writes the planes under symmetry as floats: float p * 361 + r * 19 + c is
// 1 when plane p holds the board cell map_symmetry_point(symmetry, c, r),
// else 0. Writes the first INPUT_FLOATS floats only; the rest of the caller's
// zero-filled buffer stays as it is.
void fill_network_input(const InputPlanes& planes, int symmetry, float* input);
