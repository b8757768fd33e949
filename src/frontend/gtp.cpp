#include "frontend/gtp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <system_error>

#include "frontend/commands.h"
#include "util/log.h"
#include "util/settings.h"
#include "util/version.h"

const std::vector<std::string> gtp_commands = {
    "protocol_version",  "name",          "version",        "quit",
    "known_command",     "list_commands", "quit",           "boardsize",
    "clear_board",       "komi",          "play",           "genmove",
    "showboard",         "undo",          "final_score",    "final_status_list",
    "time_settings",     "time_left",     "fixed_handicap", "place_free_handicap",
    "set_free_handicap", "loadsgf",       "printsgf",       "kgs-genmove_cleanup",
    "kgs-time_settings", "kgs-game_over", "influence",      "mc_score",
    "mc_winrate",        "vn_winrate",    "winrate",        "heatmap",
};

namespace {

bool is_white_space(char c) {
    return c == ' ' || c == '\n';
}

void cmd_protocol_version(Game&, const CommandId& id, const std::string&) {
    gtp_reply_ok(id, "2");
}

void cmd_name(Game&, const CommandId& id, const std::string&) {
    gtp_reply_ok(id, "%s", PROGRAM_NAME);
}

void cmd_version(Game&, const CommandId& id, const std::string&) {
    gtp_reply_ok(id, "%s", PROGRAM_VERSION);
}

void cmd_quit(Game&, const CommandId& id, const std::string&) {
    gtp_reply_ok(id, "%s", "");
    std::exit(0);
}

void cmd_known_command(Game&, const CommandId& id, const std::string& text) {
    std::istringstream args(text);
    std::string word;
    // Without an argument the command word itself is looked up.
    args >> word >> word;
    bool known = false;
    for (const std::string& command : gtp_commands) {
        known = known || command == word;
    }
    gtp_reply_ok(id, "%s", known ? "true" : "false");
}

void cmd_list_commands(Game&, const CommandId& id, const std::string&) {
    std::string list;
    for (const std::string& command : gtp_commands) {
        if (!list.empty()) list += '\n';
        list += command;
    }
    gtp_reply_ok(id, "%s", list.c_str());
}

struct CommandEntry {
    const char* word;
    bool exact;
    CommandHandler handler;
    // The arguments are file names, read as typed: a file system tells
    // capitals from small letters.
    bool keeps_file_case = false;
};

// The interpreter's own commands; the tools join them in command_table. No
// command word begins with another, so the order does not matter.
const CommandEntry own_commands[] = {
    {"protocol_version", true, cmd_protocol_version},
    {"name", true, cmd_name},
    {"version", true, cmd_version},
    {"quit", true, cmd_quit},
    {"known_command", false, cmd_known_command},
    {"list_commands", false, cmd_list_commands},
    {"boardsize", false, cmd_boardsize},
    {"clear_board", false, cmd_clear_board},
    {"komi", false, cmd_komi},
    {"play", false, cmd_play},
    {"undo", false, cmd_undo},
    {"showboard", false, cmd_showboard},
    {"kgs-game_over", false, cmd_kgs_game_over},
    {"fixed_handicap", false, cmd_fixed_handicap},
    {"place_free_handicap", false, cmd_place_free_handicap},
    {"set_free_handicap", false, cmd_set_free_handicap},
    {"kgs-chat", false, cmd_kgs_chat},
    {"genmove", false, cmd_genmove},
    {"kgs-genmove_cleanup", false, cmd_kgs_genmove_cleanup},
    {"auto", false, cmd_auto},
    {"go", false, cmd_go},
    {"time_settings", false, cmd_time_settings},
    {"time_left", false, cmd_time_left},
    {"kgs-time_settings", false, cmd_kgs_time_settings},
    {"final_score", false, cmd_final_score},
    {"final_status_list", false, cmd_final_status_list},
    {"mc_score", false, cmd_mc_score},
    {"mc_winrate", false, cmd_mc_winrate},
    {"influence", false, cmd_influence},
    {"vn_winrate", false, cmd_vn_winrate},
    {"winrate", false, cmd_winrate},
    {"heatmap", false, cmd_heatmap},
    {"loadsgf", false, cmd_loadsgf, true},
    {"printsgf", false, cmd_printsgf, true},
};

const std::vector<CommandEntry>& command_table() {
    static const std::vector<CommandEntry> table = [] {
        std::vector<CommandEntry> entries(std::begin(own_commands), std::end(own_commands));
        for (const ToolCommand& tool : tool_commands) {
            entries.push_back({tool.word, false, tool.handler, tool.keeps_file_case});
        }
        return entries;
    }();
    return table;
}

bool is_listed(const char* word) {
    return std::find(gtp_commands.begin(), gtp_commands.end(), word) != gtp_commands.end();
}

// A listed word matches when the text begins with it. The unlisted commands
// (console commands and tools) change the game or run for long without a
// word of reply, so an unknown word must not run one: they match only as a
// whole word, ended by the end of the text or a blank.
bool matches(const CommandEntry& entry, const std::string& text) {
    if (entry.exact) return text == entry.word;
    if (!text.starts_with(entry.word)) return false;
    const std::size_t length = std::strlen(entry.word);
    return is_listed(entry.word) || text.size() == length || text[length] == ' ';
}

std::string lower_case(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A cleaned line taken apart: the id (empty when none) and the command text
// after it, in the case it was typed in.
struct CommandLine {
    CommandId id;
    std::string text;
};

// The id is the run of digits the line begins with, kept as sent however
// long. The one character after it separates it from the command text,
// whatever it is (normally a blank); the text begins at its first word.
CommandLine split_id(const std::string& cleaned) {
    CommandLine command;
    const std::size_t digits = std::min(cleaned.find_first_not_of("0123456789"), cleaned.size());
    command.id.digits = cleaned.substr(0, digits);
    if (digits == 0) {
        command.text = cleaned;
    } else if (digits + 1 < cleaned.size()) {
        std::size_t start = digits + 1;
        if (is_white_space(cleaned[start])) ++start;
        command.text = cleaned.substr(start);
    }
    return command;
}

// When the line of the command now running arrived.
Timestamp line_received;

const CommandEntry* find_entry(const std::string& text) {
    for (const CommandEntry& entry : command_table()) {
        if (matches(entry, text)) return &entry;
    }
    return nullptr;
}

}  // namespace

std::string clean_line(const std::string& raw) {
    std::string cleaned;
    cleaned.reserve(raw.size());
    for (char c : raw) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '#') break;
        if (byte == 9) {
            c = ' ';
        } else if ((byte >= 1 && byte <= 8) || (byte >= 11 && byte <= 31) || byte == 127) {
            continue;
        }
        // A run of white space counts as one blank; at either end of the
        // line, or before a comment, as none.
        if (is_white_space(c) && (cleaned.empty() || is_white_space(cleaned.back()))) continue;
        cleaned += c;
    }
    if (!cleaned.empty() && is_white_space(cleaned.back())) cleaned.pop_back();
    return cleaned;
}

void execute_command(Game& game, std::string line, const Timestamp& received) {
    const std::string cleaned = clean_line(line);
    if (cleaned.empty()) return;
    if (lower_case(cleaned) == "exit") std::exit(0);
    line_received = received;

    const CommandLine command = split_id(cleaned);
    const std::string lowered = lower_case(command.text);
    const CommandEntry* entry = find_entry(lowered);
    if (entry == nullptr) {
        gtp_reply_fail(command.id, "unknown command");
        return;
    }
    try {
        entry->handler(game, command.id, entry->keeps_file_case ? command.text : lowered);
    } catch (const std::system_error& error) {
        // Threads are all this program starts that can fail so; the workers
        // already started have been joined on the way here.
        gtp_reply_fail(command.id, "cannot start a thread: %s", error.code().message().c_str());
    }
}

void refuse_long_line(const std::string& start) {
    const std::string cleaned = clean_line(start);
    // A comment before anything else makes the whole line one.
    if (cleaned.empty() && start.find('#') != std::string::npos) return;
    gtp_reply_fail(split_id(cleaned).id, "line too long");
}

const Timestamp& command_received() {
    return line_received;
}

const char* command_word(const std::string& line) {
    const std::string cleaned = clean_line(line);
    if (cleaned.empty()) return nullptr;
    if (lower_case(cleaned) == "exit") return "exit";
    const CommandEntry* entry = find_entry(lower_case(split_id(cleaned).text));
    return entry == nullptr ? nullptr : entry->word;
}
