// Writes data/selftest_reference.txt: the reference of the OpenCL program's
// start-up self-test, the policy probabilities of D4 and Q4 on the empty
// 19x19 board (black to move, symmetry 0) as the CPU forward pass computes
// them from the compiled-in weights. The text goes to standard output.
#include <cstdio>
#include <vector>

#include "board/game.h"
#include "board/zobrist.h"
#include "frontend/startup.h"
#include "network/network.h"

int main() {
    set_default_settings();
    init_zobrist_keys();
    ensure_networks_ready();
    Game game;
    game.new_game(19, DEFAULT_KOMI);
    const std::vector<ScoredMove> moves = evaluate_policy_net(game, GIVEN_SYMMETRY, 0);
    // Every point is empty, so the list is the 361 points in row-major order.
    if (moves.size() != 361 || moves[60].vertex != 88 || moves[72].vertex != 100) {
        std::fprintf(stderr, "unexpected policy list on the empty board\n");
        return 1;
    }
    std::printf(
        "# The OpenCL program's start-up self-test: the policy network's probabilities\n"
        "# of D4 and Q4 on the empty 19x19 board, black to move, symmetry 0, computed\n"
        "# by the CPU forward pass from data/policy_net_weights.bin. The self-test\n"
        "# accepts each within +-0.0005. Written by training/make_selftest_reference.sh;\n"
        "# run it again whenever the weights change.\n"
        "D4 %.9g\n"
        "Q4 %.9g\n",
        static_cast<double>(moves[60].probability), static_cast<double>(moves[72].probability));
    return 0;
}
