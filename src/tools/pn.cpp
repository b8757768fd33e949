/*
 * Builds a life solver on the game, has it solve the groups, then replies with an empty success.
 */
#include <string>

#include "board/game.h"
#include "solver/life_solver.h"
#include "tools/tool_commands.h"
#include "util/log.h"

void cmd_pn(Game& game, const CommandId& id, const std::string&) {
    LifeSolver solver(game);
    solver.solve_groups();
    gtp_reply_ok(id, "%s", "");
}
