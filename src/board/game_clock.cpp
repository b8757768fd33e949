#include "board/game_clock.h"

#include <cstdlib>

Timestamp now() {
    Timestamp t;
    gettimeofday(&t, nullptr);
    return t;
}

int elapsed_centiseconds(const Timestamp& from, const Timestamp& to) {
    const long seconds = static_cast<long>(to.tv_sec - from.tv_sec);
    const long microseconds = static_cast<long>(to.tv_usec - from.tv_usec);
    return static_cast<int>(std::labs(seconds * 100 + microseconds / 10000));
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

void GameClock::reset() {
    for (int color = 0; color < 2; ++color) {
        time_left[color] = main_time;
        period_stones_left[color] = byo_yomi_stones;
        periods_remaining[color] = byo_yomi_periods;
        in_byo_yomi[color] = main_time <= 0;
        if (main_time <= 0) time_left[color] = byo_yomi_time;
    }
}

void GameClock::start_turns() {
    turn_start[0] = turn_start[1] = now();
}
