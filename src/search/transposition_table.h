#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/search_node.h"
#include "util/spinlock.h"

// The process-wide table carrying node statistics between nodes of the same
// position, also across searches and games. One slot per position, chosen
// by the hash, no probing.
struct TranspositionEntry {
    std::uint64_t hash;
    double black_result_sum;
    int visits;
    double black_value_sum;
    int value_count;
};

constexpr int TRANSPOSITION_SLOTS = 500000;

struct TranspositionTable {
    std::vector<TranspositionEntry> entries;
    Spinlock lock;

    static TranspositionTable& instance();
    // The node takes the slot's statistics when the slot holds the same
    // position with more visits.
    void lookup(std::uint64_t hash, SearchNode& node);
    void store(std::uint64_t hash, const SearchNode& node);
    // Every slot back to zero. Only while no search runs.
    void clear();

    static std::size_t slot_of(std::uint64_t hash) {
        return static_cast<std::uint32_t>(hash) % TRANSPOSITION_SLOTS;
    }

  private:
    TranspositionTable() : entries(TRANSPOSITION_SLOTS, TranspositionEntry{}) {}

    // Whether a store came since the last clear: commands clear the table on
    // every game or komi change, most of them with no search in between.
    bool stored_ = false;
};
