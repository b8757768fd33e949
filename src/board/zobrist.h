#pragma once

#include <algorithm>
#include <cstdint>

#include "board/board.h"

constexpr std::uint64_t HASH_START = 0x1234567887654321ULL;
// Present in a full hash exactly when black is to move.
constexpr std::uint64_t BLACK_TO_MOVE_HASH = 0xABCDABCDABCDABCDULL;
constexpr std::uint32_t ZOBRIST_SEED = 5489;
constexpr int MAX_PASSES = 4;
// Prisoner counts 0..1457 have keys of their own.
constexpr int PRISONER_KEY_COUNT = 1458;

// Filled once at start-up by init_zobrist_keys and read-only afterwards. The
// opening book's keys were made from these exact tables.
extern std::uint64_t square_keys[4][MAX_VERTICES];
extern std::uint64_t prisoner_keys[2][PRISONER_KEY_COUNT];
extern std::uint64_t pass_keys[MAX_PASSES + 1];

void init_zobrist_keys();

// The key of a prisoner count. A count beyond the table shares the last key,
// so the hash stays defined in absurdly long games.
inline std::uint64_t prisoner_key(int color, int count) {
    return prisoner_keys[color][std::min(count, PRISONER_KEY_COUNT - 1)];
}
