/*
 * Draws every Zobrist key from one generator with a fixed seed, two draws per key. The order is
 * fixed: square keys, then prisoner keys, then pass keys. Reordering the loops changes the keys.
 */
#include "board/zobrist.h"

#include "board/random.h"

std::uint64_t square_keys[4][MAX_VERTICES];
std::uint64_t prisoner_keys[2][PRISONER_KEY_COUNT];
std::uint64_t pass_keys[MAX_PASSES + 1];

void init_zobrist_keys() {
    Xoroshiro128Plus generator;
    generator.seed(ZOBRIST_SEED);
    // b is deliberately not truncated: the book's keys were drawn this way.
    auto draw_key = [&generator] {
        const std::uint64_t a = generator.next();
        const std::uint64_t b = generator.next();
        return (a << 32) | b;
    };
    for (auto& row : square_keys) {
        for (auto& key : row) key = draw_key();
    }
    for (auto& row : prisoner_keys) {
        for (auto& key : row) key = draw_key();
    }
    for (auto& key : pass_keys) key = draw_key();
}
