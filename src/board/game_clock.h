#pragma once

#include <sys/time.h>

// A wall-clock instant, seconds and microseconds.
using Timestamp = timeval;

Timestamp now();
// |to - from| in centiseconds: whole seconds x 100 plus the microsecond
// difference / 10000, truncating.
int elapsed_centiseconds(const Timestamp& from, const Timestamp& to);

// The time settings of a clock; times in centiseconds.
struct ClockSettings {
    int main_time;
    int byo_yomi_time;
    // Canadian overtime: stones per period; 0 if not used.
    int byo_yomi_stones;
    // Japanese overtime: number of periods; 0 if not used.
    int byo_yomi_periods;
};

// 30 minutes of main time, no overtime.
inline constexpr ClockSettings DEFAULT_CLOCK{180000, 0, 25, 0};
// What a 19x19 game expects each player to play (19 * 19 / 5).
constexpr int DEFAULT_EXPECTED_MOVES = 72;

// Both players' time state; times in centiseconds, arrays indexed by colour.
// A new clock has the DEFAULT_CLOCK settings, both players reset from them
// and both turns starting now.
struct GameClock {
    int main_time = DEFAULT_CLOCK.main_time;
    int byo_yomi_time = DEFAULT_CLOCK.byo_yomi_time;
    int byo_yomi_stones = DEFAULT_CLOCK.byo_yomi_stones;
    int byo_yomi_periods = DEFAULT_CLOCK.byo_yomi_periods;
    int expected_moves = DEFAULT_EXPECTED_MOVES;
    int time_left[2]{};
    int period_stones_left[2]{};
    int periods_remaining[2]{};
    bool in_byo_yomi[2]{};
    Timestamp turn_start[2]{};

    GameClock();

    // Stores the four settings; the players' state is left alone.
    void set_settings(const ClockSettings& settings);
    // Both players back to the start of the settings: main time, or straight
    // into overtime when there is no main time.
    void reset();
    // Both turns start now.
    void start_turns();
};
