#pragma once

#include <string>

struct Game;

// A command handler: the game, the command id (-1 when none) and the command
// text, command word first. Handlers read their arguments from a fresh string
// stream over the text and answer through the GTP reply printers.
using CommandHandler = void (*)(Game& game, int id, const std::string& text);

// The end of a command that tells the console through diagnostics alone (a
// tool, auto, go). A GTP controller waits for one reply to every line, so in
// GTP mode it gets the empty success, or the failure when one is given; at
// the console a failure is a diagnostic line.
void reply_tool_end(int id, const char* failure = nullptr);

// The transposition table (keyed without komi) and the ownership statistics
// describe the game they were gathered in; every command that starts a game
// or changes the komi or the handicap clears them, so that a command sequence
// searches alike in a fresh process and in a long-lived one.
void forget_search_state();

// One search for color with the generate_move flags; its tree goes with it.
int search_move(Game& game, int color, int flags);

// Game and move commands.
void cmd_boardsize(Game& game, int id, const std::string& text);
void cmd_clear_board(Game& game, int id, const std::string& text);
void cmd_komi(Game& game, int id, const std::string& text);
void cmd_play(Game& game, int id, const std::string& text);
void cmd_undo(Game& game, int id, const std::string& text);
void cmd_showboard(Game& game, int id, const std::string& text);
void cmd_kgs_game_over(Game& game, int id, const std::string& text);
void cmd_kgs_chat(Game& game, int id, const std::string& text);
void cmd_genmove(Game& game, int id, const std::string& text);
void cmd_kgs_genmove_cleanup(Game& game, int id, const std::string& text);
void cmd_auto(Game& game, int id, const std::string& text);
void cmd_go(Game& game, int id, const std::string& text);

// Clock commands.
void cmd_time_settings(Game& game, int id, const std::string& text);
void cmd_time_left(Game& game, int id, const std::string& text);
void cmd_kgs_time_settings(Game& game, int id, const std::string& text);

// Handicap commands.
void cmd_fixed_handicap(Game& game, int id, const std::string& text);
void cmd_place_free_handicap(Game& game, int id, const std::string& text);
void cmd_set_free_handicap(Game& game, int id, const std::string& text);

// Scoring and analysis commands.
void cmd_final_score(Game& game, int id, const std::string& text);
void cmd_final_status_list(Game& game, int id, const std::string& text);
void cmd_mc_score(Game& game, int id, const std::string& text);
void cmd_mc_winrate(Game& game, int id, const std::string& text);
void cmd_influence(Game& game, int id, const std::string& text);

// Network analysis commands.
void cmd_vn_winrate(Game& game, int id, const std::string& text);
void cmd_winrate(Game& game, int id, const std::string& text);
void cmd_heatmap(Game& game, int id, const std::string& text);

// Network benchmark (a tool: diagnostics, then an empty success).
void cmd_netbench(Game& game, int id, const std::string& text);

// Playout benchmark (a tool).
void cmd_bench(Game& game, int id, const std::string& text);

// SGF commands.
void cmd_loadsgf(Game& game, int id, const std::string& text);
void cmd_printsgf(Game& game, int id, const std::string& text);

// Opening-book generator (a tool).
void cmd_bookgen(Game& game, int id, const std::string& text);

// Move-predictor fitting (a tool: runs without end; only a file it cannot read
// or a weight file it cannot write ends it, with the failure reply).
void cmd_tune(Game& game, int id, const std::string& text);

// Proof-number life-and-death search of every group of the position (a
// tool: results on standard error, then an empty success).
void cmd_pn(Game& game, int id, const std::string& text);

// Value-network training positions from an SGF collection (a tool: progress
// and two summary lines on standard error, then an empty success).
void cmd_nettune(Game& game, int id, const std::string& text);

// Decided-position harvesting from an SGF collection (a tool: progress on
// standard error, then an empty success).
void cmd_genesplit(Game& game, int id, const std::string& text);

// Playout-policy tuning over the harvested positions (a tool: runs without
// end; a failure when no position could be loaded).
void cmd_genetune(Game& game, int id, const std::string& text);
