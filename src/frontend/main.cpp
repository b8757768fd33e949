/*
 * Starts the engine: defaults, then command-line options, then hash keys, playout patterns and
 * networks are made ready, and a game begins at the default size and komi. The OpenCL build first
 * self-tests its backend and exits with status 1 on failure; otherwise the command loop runs.
 */
#include <memory>

#include "board/game.h"
#include "board/playout_pattern_table.h"
#include "board/zobrist.h"
#include "frontend/command_loop.h"
#include "frontend/startup.h"
#include "network/backend.h"
#include "network/network.h"
#include "search/move_predictor.h"
#include "util/log.h"

int main(int argc, char** argv) {
    set_default_settings();
    apply_command_line(argc, argv);
    make_streams_unbuffered();
    init_zobrist_keys();
    PriorWeights::instance();
    ensure_playout_patterns();
    ensure_networks_ready();

    auto game = std::make_unique<Game>();
    game->new_game(DEFAULT_BOARD_SIZE, DEFAULT_KOMI);

    if (build_traits.opencl) {
        log_printf("OpenCL self-test: ");
        ensure_networks_ready();
        if (!backend_self_test(*game)) {
            log_printf("failed. Check your OpenCL drivers.\n");
            return 1;
        }
        log_printf("passed.\n");
    }

    run_command_loop(*game);
    return 0;
}
