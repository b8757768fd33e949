#include "frontend/gtp.h"

#include <cstdlib>
#include <sstream>

#include "frontend/commands.h"
#include "util/log.h"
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

void cmd_protocol_version(Game&, int id, const std::string&) {
    gtp_reply_ok(id, "2");
}

void cmd_name(Game&, int id, const std::string&) {
    gtp_reply_ok(id, "%s", PROGRAM_NAME);
}

void cmd_version(Game&, int id, const std::string&) {
    gtp_reply_ok(id, "%s", PROGRAM_VERSION);
}

void cmd_quit(Game&, int id, const std::string&) {
    gtp_reply_ok(id, "%s", "");
    std::exit(0);
}

void cmd_known_command(Game&, int id, const std::string& text) {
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

void cmd_list_commands(Game&, int id, const std::string&) {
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
};

// No command word begins with another, so the order here does not matter.
const CommandEntry command_table[] = {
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
    {"bench", false, cmd_bench},
    {"vn_winrate", false, cmd_vn_winrate},
    {"winrate", false, cmd_winrate},
    {"heatmap", false, cmd_heatmap},
    {"netbench", false, cmd_netbench},
    {"nettune", false, cmd_nettune},
    {"loadsgf", false, cmd_loadsgf},
    {"printsgf", false, cmd_printsgf},
    {"bookgen", false, cmd_bookgen},
    {"tune", false, cmd_tune},
    {"genesplit", false, cmd_genesplit},
    {"genetune", false, cmd_genetune},
    {"pn", false, cmd_pn},
};

}  // namespace

std::string clean_line(const std::string& raw) {
    bool keep_case = raw.find("loadsgf") != std::string::npos;
    std::string cleaned;
    cleaned.reserve(raw.size());
    for (char c : raw) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte == 9) {
            c = ' ';
        } else if ((byte >= 1 && byte <= 8) || (byte >= 11 && byte <= 31) || byte == 127) {
            continue;
        } else if (!keep_case && byte >= 'A' && byte <= 'Z') {
            c = static_cast<char>(byte - 'A' + 'a');
        }
        cleaned += c;
        size_t n = cleaned.size();
        if (n >= 2 && is_white_space(cleaned[n - 1]) && is_white_space(cleaned[n - 2])) {
            cleaned.pop_back();
        }
    }
    return cleaned;
}

void execute_command(Game& game, std::string line) {
    std::string cleaned = clean_line(line);
    if (cleaned.empty() || cleaned == "#") return;
    if (cleaned == "exit") std::exit(0);

    int id = -1;
    std::string text;
    if (cleaned[0] >= '0' && cleaned[0] <= '9') {
        std::istringstream stream(cleaned);
        stream >> id;
        char separator;
        if (stream.get(separator)) {
            std::getline(stream, text);
        }
    } else {
        text = cleaned;
    }

    for (const CommandEntry& entry : command_table) {
        bool matches = entry.exact ? text == entry.word : text.starts_with(entry.word);
        if (matches) {
            entry.handler(game, id, text);
            return;
        }
    }
    gtp_reply_fail(id, "unknown command");
}
