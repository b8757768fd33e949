/*
 * Converts wall-clock instants and clock-command values into centisecond counts held inside fixed
 * bounds, and keeps both players' clock state in GameClock. set_settings only stores the four
 * settings, so the players' times change only when reset runs afterwards.
 */
#include "board/game_clock.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

Timestamp now() {
    Timestamp t;
    gettimeofday(&t, nullptr);
    return t;
}

int elapsed_centiseconds(const Timestamp& from, const Timestamp& to) {
    const long seconds = static_cast<long>(to.tv_sec - from.tv_sec);
    // The microsecond difference may be negative and is combined with the seconds in one sum: from
    // 1.900000 s to 3.100000 s, seconds is 2 and microseconds is -800000, giving 200 - 80 = 120
    // centiseconds.
    const long microseconds = static_cast<long>(to.tv_usec - from.tv_usec);
    // A wall clock set years back or forth must not wrap around.
    return static_cast<int>(
        std::min(std::labs(seconds * 100 + microseconds / 10000), static_cast<long>(INT_MAX)));
}

int clock_centiseconds(int seconds) {
    // Clamping before the multiplication keeps the product within an int: an input of 2000000000
    // seconds becomes 10000000, which gives 1000000000 centiseconds.
    return std::clamp(seconds, -MAX_CLOCK_SECONDS, MAX_CLOCK_SECONDS) * 100;
}

int clock_count(int count) {
    return std::clamp(count, -MAX_CLOCK_COUNT, MAX_CLOCK_COUNT);
}

int bounded_centiseconds(long long centiseconds) {
    return static_cast<int>(
        std::clamp<long long>(centiseconds, -MAX_CLOCK_CENTISECONDS, MAX_CLOCK_CENTISECONDS));
}

GameClock::GameClock() {
    start_turns();
    reset();
}

void GameClock::set_settings(const ClockSettings& settings) {
    main_time = settings.main_time;
    byo_yomi_time = settings.byo_yomi_time;
    byo_yomi_stones = settings.byo_yomi_stones;
    byo_yomi_periods = settings.byo_yomi_periods;
}

ClockSettings GameClock::settings() const {
    return {main_time, byo_yomi_time, byo_yomi_stones, byo_yomi_periods};
}

void GameClock::reset() {
    for (int color = 0; color < 2; ++color) {
        time_left[color] = main_time;
        period_stones_left[color] = byo_yomi_stones;
        periods_remaining[color] = byo_yomi_periods;
        // With no main time, each player starts in overtime with one overtime period's time as the
        // time left; for example, main_time 0 and byo_yomi_time 3000 gives time_left 3000.
        in_byo_yomi[color] = main_time <= 0;
        if (main_time <= 0) time_left[color] = byo_yomi_time;
    }
}

void GameClock::start_turns() {
    turn_start[0] = turn_start[1] = now();
}
