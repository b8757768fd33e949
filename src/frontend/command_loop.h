#pragma once

struct Game;

// Reads standard input line by line until it ends, answering each line. The
// console loop (gtp_mode unset) shows the board and a prompt before every
// line.
void run_command_loop(Game& game);

// Thinks on the opponent's time, the engine being the side not to move, until
// the next line that is not a clock command arrives; the command loop runs
// that line next. Clock commands arriving meanwhile are answered at once while
// the search goes on. komi_adjust works against the engine as during genmove.
void ponder_until_next_command(Game& game);
