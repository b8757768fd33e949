#pragma once

#include "board/board.h"
#include "util/spinlock.h"

// The counts of OwnerStats, copied out in one piece.
struct OwnerCounts {
    int black_owned[MAX_VERTICES];
    int owner_won[MAX_VERTICES];
    int playouts;
    int black_wins;
};

// How the playouts of the process ended, per point: how often the point was
// black's at the end and how often its owner won. One instance serves the
// whole process; every playout on every thread adds to it under one
// spinlock, held only for the counter increments of a finished playout.
struct OwnerStats {
    // Per vertex: playouts in which the point ended in black's area.
    int black_owned[MAX_VERTICES];
    // Per vertex: playouts won by the colour that ended owning the point
    // (black's area for black, every other vertex for white).
    int owner_won[MAX_VERTICES];
    int playouts;
    int black_wins;
    Spinlock lock;

    OwnerStats();

    // The process-wide statistics, created on first use (also when the
    // first uses come from several threads at once) and never freed.
    static OwnerStats& instance();
    // Zeroes everything without taking the lock: only while no playout runs.
    static void reset_all();

    // Counts one finished playout. black_area[v] is 1 for the points in
    // black's area and 0 for every other vertex.
    void add_playout(const int* black_area, bool black_won);

    // All counts, copied under the lock, for readers that run while other
    // threads' playouts go on adding.
    void copy_counts(OwnerCounts& out);
};
