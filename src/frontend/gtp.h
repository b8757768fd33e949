#pragma once

#include <string>
#include <vector>

struct Game;

// The commands list_commands reports, in order; "quit" stands in it twice.
extern const std::vector<std::string> gtp_commands;

// Copies the raw line with tabs turned into blanks, control bytes dropped,
// runs of white space shortened to their first character, and ASCII capitals
// lower-cased unless the line holds the word "loadsgf".
std::string clean_line(const std::string& raw);

// Interprets one input line of the GTP or console loop and writes at most one
// reply. "quit" and "exit" end the process.
void execute_command(Game& game, std::string line);

// The word of the command that execute_command runs for line, or null when it
// runs none (an empty or comment line, an unknown command).
const char* command_word(const std::string& line);
