#pragma once

#include <string>

struct Game;

// A command handler: the game, the command id (-1 when none) and the command
// text, command word first. Handlers read their arguments from a fresh string
// stream over the text and answer through the GTP reply printers.
using CommandHandler = void (*)(Game& game, int id, const std::string& text);

// Game and move commands.
void cmd_boardsize(Game& game, int id, const std::string& text);
void cmd_clear_board(Game& game, int id, const std::string& text);
void cmd_komi(Game& game, int id, const std::string& text);
void cmd_play(Game& game, int id, const std::string& text);
void cmd_undo(Game& game, int id, const std::string& text);
void cmd_showboard(Game& game, int id, const std::string& text);
void cmd_kgs_game_over(Game& game, int id, const std::string& text);
void cmd_kgs_chat(Game& game, int id, const std::string& text);
