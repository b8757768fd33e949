/*
 * Shares node statistics between nodes of the same position through one process-wide table and one
 * spinlock. store overwrites the hash's slot with a node's totals; lookup copies them back only
 * for that exact hash with more visits; clear empties the table only after some store.
 */
#include "search/transposition_table.h"

#include <algorithm>
#include <mutex>

TranspositionTable& TranspositionTable::instance() {
    // A function-local static: made exactly once even when the first search
    // threads ask for it at the same moment.
    static TranspositionTable* table = new TranspositionTable();
    return *table;
}

void TranspositionTable::lookup(std::uint64_t hash, SearchNode& node) {
    std::lock_guard<Spinlock> guard(lock);
    const TranspositionEntry& entry = entries[slot_of(hash)];
    // Slots share low hash bits modulo 500000, so the full-hash compare rejects another position's
    // entry; equal or fewer visits keep the node's own totals.
    if (entry.hash != hash || entry.visits <= node.visits.load(std::memory_order_relaxed)) return;
    node.visits.store(entry.visits, std::memory_order_relaxed);
    node.black_result_sum.store(entry.black_result_sum, std::memory_order_relaxed);
    node.black_value_sum.store(entry.black_value_sum, std::memory_order_relaxed);
    node.value_count.store(entry.value_count, std::memory_order_relaxed);
    // Without evaluations in the slot, value_passed_up keeps its current state.
    if (entry.value_count != 0) node.value_passed_up.store(true, std::memory_order_relaxed);
}

void TranspositionTable::store(std::uint64_t hash, const SearchNode& node) {
    std::lock_guard<Spinlock> guard(lock);
    stored_ = true;
    // Replaces any earlier entry, even another position's; AMAF statistics and flags are not kept.
    entries[slot_of(hash)] = TranspositionEntry{
        hash,
        node.black_result_sum.load(std::memory_order_relaxed),
        node.visits.load(std::memory_order_relaxed),
        node.black_value_sum.load(std::memory_order_relaxed),
        node.value_count.load(std::memory_order_relaxed),
    };
}

void TranspositionTable::clear() {
    std::lock_guard<Spinlock> guard(lock);
    // Skips refilling all 500000 slots when nothing was stored since the last clear.
    if (!stored_) return;
    std::fill(entries.begin(), entries.end(), TranspositionEntry{});
    stored_ = false;
}
