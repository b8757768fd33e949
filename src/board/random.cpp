/*
 * Gives each thread its own generator, seeded on first call from the thread id's hash XOR the
 * time, cut to 32 bits.
 */
#include "board/random.h"

#include <ctime>
#include <functional>
#include <thread>

namespace {

struct ThreadGenerator {
    Xoroshiro128Plus generator;
    bool seeded = false;
};

thread_local ThreadGenerator thread_generator;

}  // namespace

Xoroshiro128Plus& thread_rng() {
    ThreadGenerator& state = thread_generator;
    // Thread-local state, so later calls return the same advancing generator.
    if (!state.seeded) {
        const std::size_t id_hash = std::hash<std::thread::id>{}(std::this_thread::get_id());
        const auto mixed =
            static_cast<std::uint64_t>(id_hash) ^ static_cast<std::uint64_t>(std::time(nullptr));
        state.generator.seed(static_cast<std::uint32_t>(mixed));
        state.seeded = true;
    }
    return state.generator;
}
