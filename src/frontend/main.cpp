#include <memory>

#include "board/game.h"
#include "board/zobrist.h"
#include "frontend/command_loop.h"
#include "frontend/startup.h"

int main(int argc, char** argv) {
    set_default_settings();
    bool gtp_mode = apply_command_line(argc, argv);
    make_streams_unbuffered();
    init_zobrist_keys();

    auto game = std::make_unique<Game>();
    game->new_game(DEFAULT_BOARD_SIZE, DEFAULT_KOMI);

    run_command_loop(*game, gtp_mode);
    return 0;
}
