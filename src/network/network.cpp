/*
 * Turns a 19x19 position into input planes, runs the value or policy network through the backend
 * under one symmetry, a random one or all eight, and returns either a winning probability or one
 * probability per empty point. The policy path also reads back the ladder-escape plane and zeroes
 * those points after any averaging. scored_moves_from_output maps a raw network output back to
 * board points, and the netbench threads repeat one kind of evaluation a set number of times on a
 * job they own.
 */
#include "network/network.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "board/game.h"
#include "board/position.h"
#include "board/random.h"
#include "network/backend.h"
#include "network/input_planes.h"

namespace {

// Set by the first ensure_networks_ready, which main makes on its own thread
// before any other thread exists; a plain flag is enough.
bool networks_ready = false;

// One eighth: a sum over the eight symmetries times this is their mean.
constexpr float SYMMETRY_MEAN = 0.125f;

int random_symmetry() {
    // The low three bits of the generator's output give a symmetry from 0 to 7.
    return static_cast<int>(thread_rng().next() & 7);
}

}  // namespace

void ensure_networks_ready() {
    if (networks_ready) return;
    // The flag is raised before backend_setup, so setup runs at most once even if it cannot find a
    // device.
    networks_ready = true;
    backend_setup();
}

float evaluate_value_net(const Position& position, int mode) {
    // Other board sizes never reach the network and get an even 0.5.
    if (position.size != NET_BOARD_SIZE) return 0.5f;
    InputPlanes planes;
    fill_value_planes(position, planes);
    if (mode == RANDOM_SYMMETRY) return backend_forward_value(planes, random_symmetry());
    if (mode == GIVEN_SYMMETRY) return backend_forward_value(planes, 0);
    float sum = 0.0f;
    for (int s = 0; s < 8; ++s) sum += backend_forward_value(planes, s);
    return sum * SYMMETRY_MEAN;
}

std::vector<ScoredMove> evaluate_policy_net(const Position& position, int mode, int symmetry) {
    if (position.size != NET_BOARD_SIZE) return {};
    InputPlanes planes;
    const InputPlane* ladder_escape = nullptr;
    fill_policy_planes(position, planes, &ladder_escape);

    std::vector<ScoredMove> moves;
    if (mode == RANDOM_SYMMETRY) {
        moves = backend_forward_policy(planes, random_symmetry(), position);
    } else if (mode == GIVEN_SYMMETRY) {
        moves = backend_forward_policy(planes, symmetry, position);
    } else {
        moves = backend_forward_policy(planes, 0, position);
        // Entry k of each run is added to entry k of the first, which holds only because every run
        // lists the same empty points in the same row-major order.
        for (int s = 1; s < 8; ++s) {
            const std::vector<ScoredMove> more = backend_forward_policy(planes, s, position);
            for (std::size_t k = 0; k < moves.size(); ++k) {
                moves[k].probability += more[k].probability;
            }
        }
        for (ScoredMove& move : moves) move.probability *= SYMMETRY_MEAN;
    }

    // Vertices index a board padded by one border point on each side, so the width is 21 for
    // 19x19; vertex 44 is row 44 / 21 - 1 = 1, column 44 % 21 - 1 = 1, plane bit 1 * 19 + 1 = 20.
    const int width = position.size + 2;
    for (ScoredMove& move : moves) {
        const int index = (move.vertex / width - 1) * NET_BOARD_SIZE + (move.vertex % width - 1);
        if (ladder_escape->test(static_cast<std::size_t>(index))) move.probability = 0.0f;
    }
    return moves;
}

void softmax_with_temperature(const float* in, float* out, int n, float temperature) {
    // Subtracting the largest input keeps every exponent at or below 0, so exp cannot overflow; n
    // must be at least 1 because the largest element is read. With in = {1, 2, 3} and temperature
    // 1, out is about {0.090, 0.245, 0.665}.
    const float largest = *std::max_element(in, in + n);
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        out[i] = std::exp((in[i] - largest) / temperature);
        sum += out[i];
    }
    for (int i = 0; i < n; ++i) out[i] /= sum;
}

std::vector<ScoredMove> scored_moves_from_output(const float* probabilities, int symmetry,
                                                 const Position& position) {
    // Network cell (c, r) was fed board cell map_symmetry_point(symmetry, c, r), so the board
    // cell's output is found by mapping it with the inverse; symmetries 5 and 6 undo each other.
    const int inverse = INVERSE_SYMMETRY[symmetry];
    std::vector<ScoredMove> moves;
    moves.reserve(static_cast<std::size_t>(position.empty_count));
    for (int i = 0; i < NET_CELLS; ++i) {
        const int c = i % NET_BOARD_SIZE;
        const int r = i / NET_BOARD_SIZE;
        const int vertex = position.vertex_at(c + 1, r + 1);
        if (position.point_color[vertex] != EMPTY) continue;
        const auto [out_c, out_r] = map_symmetry_point(inverse, c, r);
        moves.push_back({probabilities[out_r * NET_BOARD_SIZE + out_c], vertex});
    }
    return moves;
}

void netbench_policy_thread(NetbenchJob* job) {
    // Taking ownership here frees the job when the thread's function returns.
    const std::unique_ptr<NetbenchJob> owned(job);
    // The Position is built once before the loop, and every iteration evaluates that same
    // position.
    const Position position = *owned->game;
    for (int k = 0; k < owned->count; ++k) evaluate_policy_net(position, RANDOM_SYMMETRY, -1);
}

void netbench_value_thread(NetbenchJob* job) {
    const std::unique_ptr<NetbenchJob> owned(job);
    const Position position = *owned->game;
    for (int k = 0; k < owned->count; ++k) evaluate_value_net(position, RANDOM_SYMMETRY);
}
