#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// Diagnostics and GTP replies. Diagnostics go to standard error and the log
// file; only GTP replies (and the console prompt) go to standard output.

// The open log file, or null. Opened once at start-up and kept open; the
// command loop flushes it after every command.
extern FILE* log_file;
// Serialises every write to log_file.
extern std::mutex log_mutex;

// The id a command came with, kept as the digits the controller sent: the
// reply carries it unchanged however many there are, and a controller
// matches replies by it. Empty when the command came without one.
struct CommandId {
    std::string digits;
};

// The log file at path opened for appending, created when missing; null when
// it cannot be opened or is anything but a regular file (also behind a
// symlink): a FIFO would stall every write and a device or directory is no
// log. Never blocks, whatever is at path.
FILE* open_log_file(const std::string& path);

// Prints to standard error and the log file; prints nothing in quiet mode.
void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "=" / "?" replies: the id when there is one, a blank, the text, an empty
// line. Written to standard output and copied to the log file, quiet or not.
// Text derived from user input must be passed as an argument of "%s".
void gtp_reply_ok(const CommandId& id, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void gtp_reply_fail(const CommandId& id, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The end of a command that tells the console through diagnostics alone (a
// tool, auto, go). A GTP controller waits for one reply to every line, so in
// GTP mode it gets the empty success, or the failure when one is given; at
// the console a failure is a diagnostic line.
void reply_tool_end(const CommandId& id, const char* failure = nullptr);
