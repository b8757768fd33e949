/*
 * Sets the game clock from the time commands. New settings restart both players' time, while
 * time_left corrects one player's remaining time and overtime count in place. Arguments pass
 * through clock_centiseconds and clock_count before they reach the clock.
 */
#include <string>

#include "board/game.h"
#include "frontend/command_args.h"
#include "frontend/command_loop.h"
#include "frontend/commands.h"
#include "util/log.h"
#include "util/settings.h"

namespace {

// New time settings for both players, their time restarting from them.
void restart_clock(Game& game, int main_time, int byo_yomi_time, int stones, int periods) {
    GameClock& clock = game.clock;
    clock.set_settings(ClockSettings{main_time, byo_yomi_time, stones, periods});
    // Example: 19x19 gives 361 / 5 = 72 expected moves.
    clock.expected_moves = game.size * game.size / 5;
    clock.reset();
    clock.start_turns();
}

}  // namespace

void cmd_time_settings(Game& game, const CommandId& id, const std::string& text) {
    CommandArgs args(text);
    int main_time, byo_yomi_time, stones;
    if (!(args.integer(main_time) && args.integer(byo_yomi_time) && args.integer(stones))) {
        args.reply_failure(id);
        return;
    }
    restart_clock(game, clock_centiseconds(main_time), clock_centiseconds(byo_yomi_time),
                  clock_count(stones), 0);
    gtp_reply_ok(id, "%s", "");
}

void cmd_time_left(Game& game, const CommandId& id, const std::string& text) {
    CommandArgs args(text);
    std::string color_word;
    int seconds, stones;
    if (!(args.word(color_word) && args.integer(seconds) && args.integer(stones))) {
        args.reply_failure(id);
        return;
    }
    int color;
    if (color_word == "w" || color_word == "white") {
        color = WHITE;
    } else if (color_word == "b" || color_word == "black") {
        color = BLACK;
    } else {
        gtp_reply_fail(id, "Color in time adjust not understood.");
        return;
    }

    GameClock& clock = game.clock;
    const int centiseconds = clock_centiseconds(seconds);
    stones = clock_count(stones);
    // Set first in both branches; the zero-and-zero case then overwrites it with a full period.
    clock.time_left[color] = centiseconds;
    if (centiseconds == 0 && stones == 0) {
        // Main time has just run out: a fresh overtime period starts.
        clock.in_byo_yomi[color] = true;
        clock.time_left[color] = clock.byo_yomi_time;
        clock.period_stones_left[color] = clock.byo_yomi_stones;
        clock.periods_remaining[color] = clock.byo_yomi_periods;
    } else {
        // A nonzero stone count implies overtime. In overtime the count replaces the stones left
        // in the period when periods hold stones, otherwise the periods left when there are
        // periods; with neither, it is dropped.
        if (stones != 0) clock.in_byo_yomi[color] = true;
        if (clock.in_byo_yomi[color]) {
            if (clock.byo_yomi_stones != 0) {
                clock.period_stones_left[color] = stones;
            } else if (clock.byo_yomi_periods != 0) {
                clock.periods_remaining[color] = stones;
            }
        }
    }
    gtp_reply_ok(id, "%s", "");

    // Pondering starts only after the reply is sent, and not once the game has ended by
    // resignation.
    if (ponder_enabled && game.last_move != RESIGN_MOVE) ponder_until_next_command(game);
}

void cmd_kgs_time_settings(Game& game, const CommandId& id, const std::string& text) {
    CommandArgs args(text);
    std::string mode;
    if (!args.word(mode)) {
        args.reply_failure(id);
        return;
    }
    int main_time = 0, byo_yomi_time = 0, count = 0;
    // Modes are matched as substrings, "none" first. "none" becomes a fixed main time with no
    // overtime.
    if (mode.find("none") != std::string::npos) {
        restart_clock(game, 180000, 0, 0, 0);
    } else if (mode.find("absolute") != std::string::npos) {
        if (!args.integer(main_time)) {
            args.reply_failure(id);
            return;
        }
        restart_clock(game, clock_centiseconds(main_time), 0, 0, 0);
    } else if (const bool canadian = mode.find("canadian") != std::string::npos;
               canadian || mode.find("byoyomi") != std::string::npos) {
        if (!(args.integer(main_time) && args.integer(byo_yomi_time) && args.integer(count))) {
            args.reply_failure(id);
            return;
        }
        // The count is of stones per period in Canadian overtime, of
        // periods in byo-yomi.
        restart_clock(game, clock_centiseconds(main_time), clock_centiseconds(byo_yomi_time),
                      canadian ? clock_count(count) : 0, canadian ? 0 : clock_count(count));
    } else {
        gtp_reply_fail(id, "syntax not understood");
        return;
    }
    gtp_reply_ok(id, "%s", "");
}
