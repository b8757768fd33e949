#pragma once

struct Game;

// Reads standard input line by line until it ends, answering each line. The
// console loop (gtp_mode unset) shows the board and a prompt before every
// line.
void run_command_loop(Game& game);
