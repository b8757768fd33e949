/*
 * Plays positions out with the playout policy, scores them by area and, on request, feeds each
 * result into the process-wide ownership counts. playout_estimate splits a request into equal
 * per-thread jobs. Each thread assigns the shared position into one working copy per playout,
 * keeps its sums locally and adds them to the caller's totals once at the end. Bench threads
 * instead play whole games on their own copy of a game and wipe its board between games.
 */
#include "board/playout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "board/owner_stats.h"
#include "board/random.h"
#include "util/atomic_float.h"
#include "util/job_threads.h"
#include "util/settings.h"

namespace {

// The stone margin that run_playout and the bench games stop at:
// black stones - white stones - trunc(handicap + komi) + 1.
int stone_margin(const Position& position, int komi_points) {
    // The absolute value lets a lead by either side count: 50 black stones, 45 white stones and a
    // komi offset of 7 give |50 - 45 - 7 + 1| = 1.
    return std::abs(position.stones_on_board[BLACK] - position.stones_on_board[WHITE] -
                    komi_points + 1);
}

int komi_points(const Position& position) {
    // The cast truncates toward zero, so handicap 0 with komi 6.5 gives 6.
    return static_cast<int>(static_cast<float>(position.handicap) + position.komi);
}

}  // namespace

void run_playout(PlayoutResult& result, Position& position, bool four_pass_end, bool early_stop,
                 bool count_ownership) {
    const int size = position.size;
    const int pass_limit = four_pass_end ? 4 : 2;
    // This is compared with the game's move number, not with the moves of this playout; on 19x19
    // the limit is 722.
    const auto move_limit = static_cast<std::uint64_t>(2 * size * size);
    const int margin_limit = size * size / 3;
    const int komi_offset = komi_points(position);

    // A position that already has enough passes plays no moves and is scored as it stands.
    if (position.passes < pass_limit) {
        for (int k = 0;; ++k) {
            if (position.move_number >= move_limit) break;
            if (early_stop && stone_margin(position, komi_offset) >= margin_limit) break;
            const int mover = position.side_to_move;
            const int move = position.play_playout_move();
            // A point enters the mover's first moves only if the opponent has not already claimed
            // it among its own first moves, and only within the first FIRST_MOVE_WINDOW moves of
            // this playout; passes are never recorded.
            if (k < FIRST_MOVE_WINDOW && move != PASS_MOVE &&
                !result.first_moves[1 - mover].test(static_cast<std::size_t>(move))) {
                result.first_moves[mover].set(static_cast<std::size_t>(move));
            }
            // This check comes after the move, so the pass that completes the streak ends the
            // playout.
            if (position.passes >= pass_limit) break;
        }
    }

    const float score =
        quick_score(position, static_cast<float>(position.handicap) + position.komi);
    bool black_won;
    if (score > 0.0f) {
        black_won = true;
    } else if (score < 0.0f) {
        black_won = false;
    } else {
        // An exact zero score is decided by a coin flip from the thread's generator, so a drawn
        // playout still counts a winner for the ownership statistics.
        black_won = (thread_rng().next() & 1) == 0;
    }
    if (count_ownership) {
        int black_area[MAX_VERTICES] = {};
        for (int v = 0; v < position.vertex_count; ++v) {
            const int color = position.point_color[v];
            // An empty point counts as black's area only when it is black's eye point, so every
            // other empty point counts toward white.
            black_area[v] = color == BLACK || (color == EMPTY && position.is_eye_point(BLACK, v));
        }
        OwnerStats::instance().add_playout(black_area, black_won);
    }

    result.valid = true;
    result.raw_score = score;
    result.normalized_score = score / static_cast<float>(size * size);
}

void playout_estimate_thread(PlayoutEstimateJob* job) {
    // The thread owns the job, and the job is freed when this function returns.
    const std::unique_ptr<PlayoutEstimateJob> owned(job);
    float wins = 0.0f;
    float scores = 0.0f;
    // Assigning into one copy reuses its lists' storage, so the playouts
    // after the first allocate nothing.
    Position copy;
    PlayoutResult result;
    for (int i = 0; i < job->count; ++i) {
        copy = *job->position;
        result.clear();
        run_playout(result, copy, true, false);
        // Wins are counted from black's view, and a zero score adds a half.
        if (result.normalized_score > 0.0f) {
            wins += 1.0f;
        } else if (result.normalized_score == 0.0f) {
            wins += 0.5f;
        }
        scores += result.raw_score;
    }
    atomic_add_float(job->wins_sum, wins);
    atomic_add_float(job->score_sum, scores);
}

float playout_estimate(const Position& position, int count, float* mean_score) {
    // A thread count below one, which the start-up options never leave,
    // counts as one.
    const int threads = std::max(1, thread_count);
    // Rounding up means at least count playouts run; for example, count 100 on 8 threads gives 13
    // each, so 104 are played.
    const int per_thread = (count + threads - 1) / threads;
    float wins_sum = 0.0f;
    float score_sum = 0.0f;

    run_job_threads(threads, PlayoutEstimateJob{per_thread, &position, &wins_sum, &score_sum},
                    playout_estimate_thread);

    // Dividing by the number actually played keeps the fraction within 0 and 1.
    const auto played = static_cast<float>(per_thread * threads);
    float fraction = wins_sum / played;
    // The summed wins are black's, so the fraction is turned around when white is to move.
    if (position.side_to_move == WHITE) fraction = 1.0f - fraction;
    if (mean_score != nullptr) *mean_score = score_sum / played;
    return fraction;
}

void bench_playout_thread(BenchJob* job) {
    const std::unique_ptr<BenchJob> owned(job);
    // Each thread plays on its own copy, so threads never share board state.
    Game game = *job->game;
    const auto move_limit = static_cast<std::uint64_t>(job->move_limit);
    double lengths = 0.0;
    double scores = 0.0;
    for (int g = 0; g < job->games; ++g) {
        const int komi_offset = komi_points(game);
        do {
            game.play_playout_move();
        } while (game.passes <= 1 && game.move_number < move_limit &&
                 stone_margin(game, komi_offset) < job->margin_limit);
        const float score = quick_score(game, static_cast<float>(game.handicap) + game.komi);
        lengths += static_cast<double>(game.move_number);
        scores += score;
        game.wipe_board();
    }
    // The double sums are narrowed to float once, and only then added to the shared totals.
    atomic_add_float(job->score_sum, static_cast<float>(scores));
    atomic_add_float(job->length_sum, static_cast<float>(lengths));
}
