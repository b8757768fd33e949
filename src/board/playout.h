#pragma once

#include <utility>

#include "board/game.h"
#include "board/position.h"
#include "board/vertex_set.h"

// The area score of a finished playout, black's view: stones, plus the
// empty points whose four neighbours are all of one colour (the border
// counts as both), minus komi. One pass over the empty-point list.
inline float quick_score(const Board& board, float komi) {
    int black = board.stones_on_board[BLACK];
    int white = board.stones_on_board[WHITE];
    for (int i = 0; i < board.empty_count; ++i) {
        const int counts = board.neighbor_counts[board.empty_points[i]];
        if ((counts & 0xF0) == 0x40) {
            ++white;
        } else if ((counts & 0x0F) == 0x04) {
            ++black;
        }
    }
    return static_cast<float>(black - white) - komi;
}

// The outcome of one playout (and, in the search, of one simulation).
struct PlayoutResult {
    bool valid = false;
    // raw_score divided by size * size.
    float normalized_score = 0.0f;
    // The final area score, black's view, komi and handicap included.
    float raw_score = 0.0f;
    // A value-network evaluation carried along by the search; playouts never
    // set it.
    bool has_value = false;
    float value = 0.0f;
    // By colour: the points that colour played first among the first
    // FIRST_MOVE_WINDOW playout moves.
    VertexSet first_moves[2];

    // What callers do before each playout: run_playout only adds to
    // first_moves.
    void clear() {
        valid = false;
        has_value = false;
        first_moves[BLACK].reset();
        first_moves[WHITE].reset();
    }
};

// The playout moves whose points enter PlayoutResult::first_moves.
constexpr int FIRST_MOVE_WINDOW = 30;

// Plays the position (the caller's private copy) to the end with the playout
// policy, scores it by area and, with count_ownership, counts it in
// OwnerStats. The playout ends at two consecutive passes, or four with
// four_pass_end; at move 2 * size * size of the game; and, with early_stop,
// as soon as the stone margin (komi taken into account) reaches size * size
// / 3.
void run_playout(PlayoutResult& result, Position& position, bool four_pass_end, bool early_stop,
                 bool count_ownership = true);

// Plays count playouts (four-pass end, no early stop) from the position on
// the calling thread and shows each result and final position to visit;
// count_ownership as for run_playout. Assigning into one working copy reuses
// its lists' storage from the second playout on.
template <typename Visit>
void repeat_playouts(const Position& position, int count, Visit&& visit,
                     bool count_ownership = true) {
    Position copy;
    PlayoutResult result;
    for (int i = 0; i < count; ++i) {
        copy = position;
        result.clear();
        run_playout(result, copy, true, false, count_ownership);
        visit(std::as_const(result), std::as_const(copy));
    }
}

// Runs at least count playouts (four-pass end, no early stop) from the
// position, the same number on each of thread_count threads, and returns the
// win fraction of the side to move; a draw counts half. mean_score, when
// given, receives the mean raw score from black's view.
float playout_estimate(const Position& position, int count, float* mean_score);

// The work of one playout_estimate thread; the thread frees it.
struct PlayoutEstimateJob {
    int count;
    const Position* position;
    // The estimate's shared totals, black's view.
    float* wins_sum;
    float* score_sum;
};

void playout_estimate_thread(PlayoutEstimateJob* job);

// The work of one bench thread; the thread frees it.
struct BenchJob {
    int games;
    const Game* game;
    float* length_sum;
    float* score_sum;
    // A game ends early at this move number ...
    int move_limit;
    // ... or at this stone margin.
    int margin_limit;
    int size;
};

// Plays job->games whole playout games on a copy of the game, the first from
// its current position and the others from the empty board, and adds their
// lengths and scores to the shared totals.
void bench_playout_thread(BenchJob* job);
