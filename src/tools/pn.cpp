#include <string>

#include "board/game.h"
#include "tools/tool_commands.h"
#include "solver/life_solver.h"
#include "util/log.h"

void cmd_pn(Game& game, int id, const std::string&) {
    LifeSolver solver(game);
    solver.solve_groups();
    gtp_reply_ok(id, "%s", "");
}
