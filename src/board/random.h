#pragma once

#include <cstdint>

// The engine's random generator. Its exact sequence matters: the Zobrist
// keys, and through them the compiled-in opening book, are drawn from it.
struct Xoroshiro128Plus {
    std::uint64_t s0 = 0;
    std::uint64_t s1 = 0;

    void seed(std::uint32_t seed_value) {
        s0 = static_cast<std::uint32_t>(seed_value * 741103597u);
        s1 = s0 * 741103597u;
    }

    std::uint64_t next() {
        const std::uint64_t result = s0 + s1;
        s1 ^= s0;
        s0 = rotl(s0, 55) ^ s1 ^ (s1 << 14);
        s1 = rotl(s1, 36);
        return result;
    }

  private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
};

// The calling thread's generator, seeded on its first use in the thread from
// the thread id and the time, so sequences differ per thread and per run.
Xoroshiro128Plus& thread_rng();
