#pragma once

#include <sys/time.h>

// A wall-clock instant, seconds and microseconds.
using Timestamp = timeval;

Timestamp now();
// |to - from| in centiseconds: whole seconds x 100 plus the microsecond
// difference / 10000, truncating.
int elapsed_centiseconds(const Timestamp& from, const Timestamp& to);

// Clock commands take seconds and counts from the controller. Beyond these
// bounds (about 116 days, ten thousand stones or periods) no game is played;
// held within them, times fit an int in centiseconds and no clock sum
// overflows.
constexpr int MAX_CLOCK_SECONDS = 10000000;
constexpr int MAX_CLOCK_CENTISECONDS = MAX_CLOCK_SECONDS * 100;
constexpr int MAX_CLOCK_COUNT = 10000;

// Seconds of a clock command as centiseconds, held within the bounds; the
// sign is kept (a negative main time means overtime from the start).
int clock_centiseconds(int seconds);
// A stone or period count of a clock command, held within the bounds.
int clock_count(int count);
// A time in centiseconds held within the bounds.
int bounded_centiseconds(long long centiseconds);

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
    ClockSettings settings() const;
    // Both players back to the start of the settings: main time, or straight
    // into overtime when there is no main time.
    void reset();
    // Both turns start now.
    void start_turns();
};
