#include "board/owner_stats.h"

#include <cstring>
#include <mutex>

OwnerStats::OwnerStats() : black_owned{}, owner_won{}, playouts(0), black_wins(0) {}

OwnerStats& OwnerStats::instance() {
    // A function-local static is initialised exactly once even under
    // concurrent first calls; the pointer keeps it alive until exit.
    static OwnerStats* const owner_stats = new OwnerStats();
    return *owner_stats;
}

void OwnerStats::reset_all() {
    OwnerStats& stats = instance();
    std::memset(stats.black_owned, 0, sizeof stats.black_owned);
    std::memset(stats.owner_won, 0, sizeof stats.owner_won);
    stats.playouts = 0;
    stats.black_wins = 0;
}

void OwnerStats::add_playout(const int* black_area, bool black_won) {
    // Copied before the lock is taken: the caller's array could alias the
    // counters as far as the compiler knows, and with a private copy the
    // loop below runs as vector adds, which keeps the lock's hold short.
    alignas(64) int area[MAX_VERTICES];
    std::memcpy(area, black_area, sizeof area);
    const int flip = black_won ? 0 : 1;
    // The vectoriser takes only loops whose trip count is a multiple of its
    // vector length, so the last vertex goes on its own.
    constexpr int BLOCKED = MAX_VERTICES / 8 * 8;
    std::lock_guard<Spinlock> guard(lock);
    for (int v = 0; v < BLOCKED; ++v) {
        black_owned[v] += area[v];
        owner_won[v] += area[v] ^ flip;
    }
    for (int v = BLOCKED; v < MAX_VERTICES; ++v) {
        black_owned[v] += area[v];
        owner_won[v] += area[v] ^ flip;
    }
    ++playouts;
    black_wins += black_won ? 1 : 0;
}

void OwnerStats::copy_counts(OwnerCounts& out) {
    std::lock_guard<Spinlock> guard(lock);
    std::memcpy(out.black_owned, black_owned, sizeof black_owned);
    std::memcpy(out.owner_won, owner_won, sizeof owner_won);
    out.playouts = playouts;
    out.black_wins = black_wins;
}
