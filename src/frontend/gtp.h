#pragma once

#include <string>
#include <vector>

#include "board/game_clock.h"

struct Game;

// The commands list_commands reports, in order; "quit" stands in it twice.
extern const std::vector<std::string> gtp_commands;

// Copies the raw line with tabs turned into blanks, control bytes dropped,
// a comment (from '#' to the end) removed, runs of white space shortened to
// their first character and white space at both ends removed. The letters
// keep their case: execute_command lower-cases all but file names.
std::string clean_line(const std::string& raw);

// Interprets one input line of the GTP or console loop, which arrived at
// received, and writes at most one reply; a line that is blank once cleaned
// gets none. "quit" and "exit" end the process.
void execute_command(Game& game, std::string line, const Timestamp& received = now());

// Answers an input line too long to be served, given its start, with one
// failure (with the line's id when it starts with one): none when the start
// is a comment, which makes the whole line one.
void refuse_long_line(const std::string& start);

// When the line of the command that execute_command is running arrived: a
// move's time counts from there.
const Timestamp& command_received();

// The word of the command that execute_command runs for line, or null when it
// runs none (a blank or comment line, an unknown command).
const char* command_word(const std::string& line);
