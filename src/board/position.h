#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "board/board.h"

// A komi beyond this means nothing on any board (625 points at most). Komi
// is held within it where it comes in (the komi command refuses one beyond
// it, a record's is clamped to it), so that the scores formed from it
// convert to int without overflow; a handicap count is at most the board's
// points.
constexpr double KOMI_LIMIT = 1000.0;

inline float clamp_komi(double komi) {
    return static_cast<float>(std::clamp(komi, -KOMI_LIMIT, KOMI_LIMIT));
}

// One entry of the playout policy's weighted candidate list.
struct PlayoutWeight {
    int vertex;
    float cumulative_weight;
};

// A board with the rules state of a game: both Zobrist hashes kept move by
// move, komi, handicap, passes, the ko point and the last two moves.
struct Position : Board {
    // Point codes, both prisoner counts, side to move and pass count.
    std::uint64_t full_hash = 0;
    // Point codes only: the positional-superko key.
    std::uint64_t stones_hash = 0;
    float komi = 0.0f;
    int handicap = 0;
    int passes = 0;
    // -1 after a move that made no ko; NO_MOVE in a freshly started game.
    int ko_point = NO_MOVE;
    std::uint64_t move_number = 0;
    int last_move = NO_MOVE;
    bool last_move_captured = false;
    int move_before_last = NO_MOVE;
    // Scratch lists of the playout policy, cleared but never freed between
    // moves.
    std::vector<int> playout_candidates;
    std::vector<PlayoutWeight> playout_weights;

    // Empties the board for size and computes both hashes from scratch.
    void set_size_and_rehash(int new_size);
    // Computes full_hash from scratch (with no pass term), stores and
    // returns it.
    std::uint64_t compute_full_hash();
    // The stones hash of the current points, from scratch.
    std::uint64_t compute_stones_hash() const;

    // The side to move and the pending passes with their terms of full_hash,
    // for the few places that set them outside a move.
    void set_side_to_move(int color);
    void forget_passes();

    // A stone of color on the empty point move, or a pass for PASS_MOVE and
    // RESIGN_MOVE. Legality is the caller's business; a suicide removes the
    // string.
    void play(int color, int move);

    // The points color may play, in empty-list order, without the ko point
    // and suicides, then PASS_MOVE.
    std::vector<int> legal_moves(int color) const;

    // The opening-book key: the smallest full hash over the eight board
    // symmetries, without a pass term.
    std::uint64_t symmetric_min_hash() const;

    // ---- Playout policy (playout_policy.cpp) ---------------------------------
    // Chooses a move for the side to move, plays it without hashing and
    // returns the vertex or PASS_MOVE. Allocates nothing once the scratch
    // lists have grown.
    int play_playout_move();
};
