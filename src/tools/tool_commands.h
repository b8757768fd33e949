#pragma once

#include <span>
#include <string>

#include "util/log.h"

struct Game;

// A command handler: the game, the command id (empty when none) and the command
// text, command word first, lower-cased unless its arguments are file names.
// Handlers read their arguments word by word behind the command word and
// answer through the GTP reply printers.
using CommandHandler = void (*)(Game& game, const CommandId& id, const std::string& text);

// An offline tool, run as a command of the interpreter that list_commands
// does not report. Its word matches only as a whole word.
struct ToolCommand {
    const char* word;
    CommandHandler handler;
    // The arguments are file names, read as typed: a file system tells
    // capitals from small letters.
    bool keeps_file_case;
};

// Every tool; the command table of the front end takes them in.
extern const std::span<const ToolCommand> tool_commands;

// Playout benchmark (diagnostics, then an empty success).
void cmd_bench(Game& game, const CommandId& id, const std::string& text);
// Network benchmark (diagnostics, then an empty success).
void cmd_netbench(Game& game, const CommandId& id, const std::string& text);
// Opening-book generator.
void cmd_bookgen(Game& game, const CommandId& id, const std::string& text);
// Move-predictor fitting (progress on standard error, passes until the
// weights settle, then an empty success).
void cmd_tune(Game& game, const CommandId& id, const std::string& text);
// Value-network training positions from an SGF collection (progress and two
// summary lines on standard error, then an empty success).
void cmd_nettune(Game& game, const CommandId& id, const std::string& text);
// Decided-position harvesting from an SGF collection (progress on standard
// error, then an empty success).
void cmd_genesplit(Game& game, const CommandId& id, const std::string& text);
// Playout-policy tuning over the harvested positions (runs without end; a
// failure when no position could be loaded).
void cmd_genetune(Game& game, const CommandId& id, const std::string& text);
// Proof-number life-and-death search of every group of the position (results
// on standard error, then an empty success).
void cmd_pn(Game& game, const CommandId& id, const std::string& text);
