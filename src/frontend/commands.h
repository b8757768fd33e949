#pragma once

#include <climits>
#include <string>

#include "board/game_clock.h"
#include "tools/tool_commands.h"

struct Game;

// The transposition table (keyed without komi) and the ownership statistics
// describe the game they were gathered in; every command that starts a game
// or changes the komi or the handicap clears them, so that a command sequence
// searches alike in a fresh process and in a long-lived one.
void forget_search_state();

// One search for color with the generate_move flags, its time counted from
// received, of at most playout_cap playouts; its tree goes with it.
int search_move(Game& game, int color, int flags, const Timestamp& received = now(),
                int playout_cap = INT_MAX);

// Game and move commands.
void cmd_boardsize(Game& game, const CommandId& id, const std::string& text);
void cmd_clear_board(Game& game, const CommandId& id, const std::string& text);
void cmd_komi(Game& game, const CommandId& id, const std::string& text);
void cmd_play(Game& game, const CommandId& id, const std::string& text);
void cmd_undo(Game& game, const CommandId& id, const std::string& text);
void cmd_showboard(Game& game, const CommandId& id, const std::string& text);
void cmd_kgs_game_over(Game& game, const CommandId& id, const std::string& text);
void cmd_kgs_chat(Game& game, const CommandId& id, const std::string& text);
void cmd_genmove(Game& game, const CommandId& id, const std::string& text);
void cmd_kgs_genmove_cleanup(Game& game, const CommandId& id, const std::string& text);
void cmd_auto(Game& game, const CommandId& id, const std::string& text);
void cmd_go(Game& game, const CommandId& id, const std::string& text);

// Clock commands.
void cmd_time_settings(Game& game, const CommandId& id, const std::string& text);
void cmd_time_left(Game& game, const CommandId& id, const std::string& text);
void cmd_kgs_time_settings(Game& game, const CommandId& id, const std::string& text);

// Handicap commands.
void cmd_fixed_handicap(Game& game, const CommandId& id, const std::string& text);
void cmd_place_free_handicap(Game& game, const CommandId& id, const std::string& text);
void cmd_set_free_handicap(Game& game, const CommandId& id, const std::string& text);

// Scoring and analysis commands.
void cmd_final_score(Game& game, const CommandId& id, const std::string& text);
void cmd_final_status_list(Game& game, const CommandId& id, const std::string& text);
void cmd_mc_score(Game& game, const CommandId& id, const std::string& text);
void cmd_mc_winrate(Game& game, const CommandId& id, const std::string& text);
void cmd_influence(Game& game, const CommandId& id, const std::string& text);

// Network analysis commands.
void cmd_vn_winrate(Game& game, const CommandId& id, const std::string& text);
void cmd_winrate(Game& game, const CommandId& id, const std::string& text);
void cmd_heatmap(Game& game, const CommandId& id, const std::string& text);

// SGF commands.
void cmd_loadsgf(Game& game, const CommandId& id, const std::string& text);
void cmd_printsgf(Game& game, const CommandId& id, const std::string& text);
