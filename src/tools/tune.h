#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "board/position.h"
#include "search/move_predictor.h"
#include "util/log.h"

// The move-predictor fitting tool: a generalized Bradley-Terry model in which
// each candidate move of a sampled position is a team of its diamond pattern
// and its features, and the move played beat the other candidates. The
// weights are improved by minorization-maximization passes.

// A pattern is fitted only when this many candidates carry it; rarer shapes
// keep weight 1.0.
constexpr std::uint64_t GOOD_PATTERN_MIN_COUNT = 5000;
// Playouts run on every sampled position before its moves are described.
constexpr int TUNING_PLAYOUTS = 64;
// The passes end with the first that changes no weight by more than this
// share of its value: a pass by then moves no move's odds in the predictor
// by more than about a tenth of a percent.
constexpr float TUNING_TOLERANCE = 1e-3f;

// One sampled position. Memory: 32 bytes plus sizeof(MoveFeatures) (24) per
// candidate, about 6 KB for a 19x19 middle-game position with 250 legal moves.
struct TuningExample {
    // Index of the move played within candidates.
    std::uint64_t played_index = 0;
    // One per legal move in Position::legal_moves order, the pass last.
    std::vector<MoveFeatures> candidates;
};

// The examples in the order of gathering, with their candidate total.
struct TuningSet {
    std::vector<TuningExample> examples;
    std::uint64_t candidate_count = 0;
};

// One random draw per sampling decision: a position is kept when the draw is
// divisible by 3. The tool draws from thread_rng.
using TuningDraw = std::function<std::uint64_t()>;

// The moves, each described in the position as it stands (its side to move
// is the mover), with the given maps and the current ownership statistics.
// played_index is left at 0.
TuningExample describe_candidates(const Position& position, const std::vector<int>& moves,
                                  const std::vector<int>& territory, const std::vector<int>& moyo);

// Samples one main-line position in three of the game text (game number
// game_index from 0), then the pass examples of its end, appending to set.
// Prints the "Game ..." progress line. A text that fails to load part way is
// used as far as it was read; one refused (too large, or a root that cannot
// be set up) throws its SgfError and adds nothing.
void gather_game_examples(const std::string& game_text, int game_index, TuningSet& set,
                          const TuningDraw& draw);

// Pattern codes (sign-extended) of at least min_count candidates, by count
// from the largest, equal counts in ascending code order. distinct_codes
// receives the number of codes seen.
std::vector<std::uint64_t> choose_good_patterns(const std::vector<TuningExample>& examples,
                                                std::uint64_t min_count, int* distinct_codes);

// The working weights and the tables the passes read them through.
class TuningWeights {
  public:
    explicit TuningWeights(std::vector<std::uint64_t> good_patterns);

    const std::vector<std::uint64_t>& good_patterns() const { return good_; }
    const PriorWeights& weights() const { return weights_; }

    // One minorization-maximization pass: every good pattern against one
    // strength snapshot, then every feature bit in order against the
    // weights as they stand. Prints the progress lines. Returns the largest
    // change of a weight relative to its value before the pass.
    float run_pass(const std::vector<TuningExample>& examples);

    // The layout of the compiled-in tables: the feature weights one per
    // line, an empty line, the good codes (unsigned decimal, each followed
    // by ","), an empty line, their weights (each followed by ",").
    void write(std::ostream& out) const;

  private:
    float strength(const MoveFeatures& move) const;
    void store_pattern_weight(std::size_t index, float weight);

    std::vector<std::uint64_t> good_;
    PriorWeights weights_;
    // Per 24-bit code: its index among the good patterns, or -1.
    std::vector<std::int32_t> good_index_;
    // Weight per good pattern, the same values as weights_.pattern_weights
    // (1.0 until a pattern is first updated).
    std::vector<float> good_weight_;
};

// The command: gathers from the SGF file, game by game, skipping the records
// the reader refuses, and runs passes, writing r_fparam<pass>.txt after
// each, until a pass changes no weight by more than TUNING_TOLERANCE; then
// the empty success. Fails when the file cannot be read, holds no position to
// fit ("no positions to fit") or a weight file cannot be written.
void run_tune(const CommandId& id, const std::string& file_name, const TuningDraw& draw);
