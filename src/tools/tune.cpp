#include "tools/tune.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>

#include "board/game.h"
#include "board/owner_stats.h"
#include "board/playout.h"
#include "board/random.h"
#include "board/scoring.h"
#include "sgf/sgf_node.h"
#include "tools/tool_commands.h"
#include "util/atomic_file.h"
#include "util/log.h"

namespace {

// Every diamond code, the pass code included, fits in 24 bits.
constexpr std::size_t PATTERN_CODE_SPACE = std::size_t{1} << 24;

bool sampled(const TuningDraw& draw) {
    return draw() % 3 == 0;
}

std::uint64_t pattern_key(std::int32_t code) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(code));
}

// Weights are strengths: a change counts by its ratio to the old value.
float relative_change(float before, float after) {
    return std::abs(after - before) / before;
}

// Playouts from the position fill the ownership statistics the features
// read; the maps come from the same position.
void measure_position(const Position& position, std::vector<int>& territory,
                      std::vector<int>& moyo) {
    OwnerStats::reset_all();
    playout_estimate(position, TUNING_PLAYOUTS, nullptr);
    territory = territory_map(position);
    moyo = moyo_map(position);
}

// The index of move among the candidates' moves, or -1.
std::int64_t index_of(const std::vector<int>& moves, int move) {
    const auto found = std::find(moves.begin(), moves.end(), move);
    return found == moves.end() ? -1 : found - moves.begin();
}

void append_example(TuningSet& set, TuningExample&& example) {
    set.candidate_count += example.candidates.size();
    set.examples.push_back(std::move(example));
}

// The two pass examples of a game that did not end with a pass: the side to
// move passing, then the other colour answering the pass with its own.
void gather_pass_examples(const TrackedPosition& end, TuningSet& set, const TuningDraw& draw) {
    std::vector<int> territory;
    std::vector<int> moyo;
    measure_position(end, territory, moyo);
    const int side = end.side_to_move;

    const std::vector<int> moves = end.legal_moves(side);
    TuningExample first = describe_candidates(end, moves, territory, moyo);
    first.played_index = static_cast<std::uint64_t>(index_of(moves, PASS_MOVE));
    if (sampled(draw)) append_example(set, std::move(first));

    TrackedPosition after = end;
    after.play_and_track(side, PASS_MOVE);
    // The passer's legal moves, each described with the other colour to
    // move: these examples teach the answer to a pass.
    const std::vector<int> answers = after.legal_moves(side);
    TuningExample second = describe_candidates(after, answers, territory, moyo);
    second.played_index = static_cast<std::uint64_t>(index_of(answers, PASS_MOVE));
    if (sampled(draw)) append_example(set, std::move(second));
}

}  // namespace

TuningExample describe_candidates(const Position& position, const std::vector<int>& moves,
                                  const std::vector<int>& territory, const std::vector<int>& moyo) {
    TuningExample example;
    example.candidates.resize(moves.size());
    for (std::size_t i = 0; i < moves.size(); ++i) {
        compute_move_features(example.candidates[i], position, territory, moyo, moves[i]);
    }
    return example;
}

void gather_game_examples(const std::string& game_text, int game_index, TuningSet& set,
                          const TuningDraw& draw) {
    SgfNode root;
    const std::string damage = root.load_text_up_to_damage(game_text);
    // A record cut at its damage gives its positions before it, but its last
    // one is no end of a game to draw pass examples from.
    bool abandoned = !damage.empty();
    if (abandoned) {
        log_printf("Game %d read up to its damage: %s\n", game_index + 1, damage.c_str());
    }
    // The nodes of the main line below the root, and the moves among them:
    // setup and comment nodes are no moves.
    int main_line = 0;
    int moves_played = 0;
    for (const SgfNode* node = &root; !node->children.empty(); node = &node->children.front()) {
        ++main_line;
        if (node->children.front().move_color() != EMPTY) ++moves_played;
    }

    const SgfNode* node = &root;
    std::vector<int> territory;
    std::vector<int> moyo;
    for (int k = 0; k < main_line; ++k) {
        const SgfNode& next = node->children.front();
        if (!sampled(draw)) {
            node = &next;
            continue;
        }
        const Position& position = node->position;
        const int side = position.side_to_move;
        int move;
        try {
            move = next.move_for(side);
        } catch (const SgfError&) {
            // A coordinate the reader cannot place: the rest of the record
            // cannot be trusted.
            abandoned = true;
            break;
        }
        if (move == NO_MOVE) break;

        measure_position(position, territory, moyo);
        const std::vector<int> moves = position.legal_moves(side);
        const std::int64_t played = index_of(moves, move);
        if (played < 0) {
            log_printf("Mainline move not found: %d\n", move);
            abandoned = true;
            break;
        }
        TuningExample example = describe_candidates(position, moves, territory, moyo);
        example.played_index = static_cast<std::uint64_t>(played);
        append_example(set, std::move(example));
        node = &next;
    }

    if (!abandoned && node->position.passes == 0) gather_pass_examples(node->position, set, draw);
    log_printf("Game %d, %3d moves, %d positions, %d allpos\n", game_index + 1, moves_played,
               static_cast<int>(set.examples.size()), static_cast<int>(set.candidate_count));
}

std::vector<std::uint64_t> choose_good_patterns(const std::vector<TuningExample>& examples,
                                                std::uint64_t min_count, int* distinct_codes) {
    std::map<std::uint64_t, std::uint64_t> counts;
    for (const TuningExample& example : examples) {
        for (const MoveFeatures& candidate : example.candidates) {
            ++counts[pattern_key(candidate.pattern)];
        }
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> good;
    for (const auto& [code, count] : counts) {
        if (count >= min_count) good.emplace_back(code, count);
    }
    // The map hands the codes over in ascending order; a stable sort keeps
    // that order among equal counts.
    std::stable_sort(good.begin(), good.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (distinct_codes != nullptr) *distinct_codes = static_cast<int>(counts.size());
    std::vector<std::uint64_t> codes;
    codes.reserve(good.size());
    for (const auto& entry : good) codes.push_back(entry.first);
    return codes;
}

TuningWeights::TuningWeights(std::vector<std::uint64_t> good_patterns)
    : good_(std::move(good_patterns)),
      good_index_(PATTERN_CODE_SPACE, -1),
      good_weight_(good_.size(), 1.0f) {
    for (std::size_t j = 0; j < good_.size(); ++j) {
        good_index_[good_[j] & (PATTERN_CODE_SPACE - 1)] = static_cast<std::int32_t>(j);
    }
}

float TuningWeights::strength(const MoveFeatures& move) const {
    const std::int32_t j =
        good_index_[static_cast<std::size_t>(move.pattern) & (PATTERN_CODE_SPACE - 1)];
    float result = j < 0 ? 1.0f : good_weight_[static_cast<std::size_t>(j)];
    const float* feature = weights_.feature_weights.data();
    for (int word = 0; word < 2; ++word) {
        std::uint64_t bits = move.features[word];
        while (bits != 0) {
            result *= feature[word * 64 + std::countr_zero(bits)];
            bits &= bits - 1;
        }
    }
    return result;
}

void TuningWeights::store_pattern_weight(std::size_t index, float weight) {
    good_weight_[index] = weight;
    weights_.pattern_weights[good_[index]] = weight;
}

float TuningWeights::run_pass(const std::vector<TuningExample>& examples) {
    float change = 0.0f;
    const int example_count = static_cast<int>(examples.size());

    log_printf("Team gathering...");
    std::size_t candidate_count = 0;
    for (const TuningExample& example : examples) candidate_count += example.candidates.size();
    std::vector<float> snapshot;
    snapshot.reserve(candidate_count);
    std::vector<float> totals;
    totals.reserve(examples.size());
    for (const TuningExample& example : examples) {
        float total = 0.0f;
        for (const MoveFeatures& candidate : example.candidates) {
            const float s = strength(candidate);
            snapshot.push_back(s);
            total += s;
        }
        totals.push_back(total);
    }
    log_printf("%d done\n", static_cast<int>(snapshot.size()));

    // Each pattern's update reads only the snapshot, so all of them are
    // gathered in one sweep: per example, the share of each good pattern
    // present, added to that pattern's denominator in example order. An
    // example without the pattern would add exactly 0.
    const std::size_t good_count = good_.size();
    std::vector<float> gamma(good_weight_);
    std::vector<int> wins(good_count, 1);
    std::vector<float> denominator(good_count);
    for (std::size_t j = 0; j < good_count; ++j) denominator[j] = 2.0f / (gamma[j] + 1.0f);
    std::vector<float> share(good_count, 0.0f);
    std::vector<std::size_t> seen_in(good_count, examples.size());
    std::vector<std::size_t> present;
    std::size_t flat = 0;
    for (std::size_t e = 0; e < examples.size(); ++e) {
        const TuningExample& example = examples[e];
        present.clear();
        for (std::size_t i = 0; i < example.candidates.size(); ++i, ++flat) {
            const std::int32_t j =
                good_index_[static_cast<std::size_t>(example.candidates[i].pattern) &
                            (PATTERN_CODE_SPACE - 1)];
            if (j < 0) continue;
            const auto jj = static_cast<std::size_t>(j);
            if (seen_in[jj] != e) {
                seen_in[jj] = e;
                present.push_back(jj);
            }
            share[jj] += snapshot[flat] / gamma[jj];
            if (i == example.played_index) ++wins[jj];
        }
        for (const std::size_t jj : present) {
            denominator[jj] += share[jj] / totals[e];
            share[jj] = 0.0f;
        }
    }
    for (std::size_t j = 0; j < good_count; ++j) {
        const float updated = static_cast<float>(wins[j]) / denominator[j];
        log_printf("PParm %d, %5d wins (out of %d), %f prob, %f -> %f\n", static_cast<int>(j),
                   wins[j], example_count, denominator[j] / static_cast<float>(example_count),
                   gamma[j], updated);
        change = std::max(change, relative_change(gamma[j], updated));
        store_pattern_weight(j, updated);
    }
    snapshot.clear();
    snapshot.shrink_to_fit();

    // Which bits each example has at all: an example without bit f adds
    // exactly 0 to that bit's update.
    std::vector<std::uint64_t> bits_present(examples.size() * 2, 0);
    for (std::size_t e = 0; e < examples.size(); ++e) {
        for (const MoveFeatures& candidate : examples[e].candidates) {
            bits_present[2 * e] |= candidate.features[0];
            bits_present[2 * e + 1] |= candidate.features[1];
        }
    }
    std::vector<float>& features = weights_.feature_weights;
    for (int f = 0; f < PREDICTOR_FEATURE_COUNT; ++f) {
        const float g = features[static_cast<std::size_t>(f)];
        int won = 1;
        float d = 2.0f / (g + 1.0f);
        const int word = f >> 6;
        const std::uint64_t mask = std::uint64_t{1} << (f & 63);
        for (std::size_t e = 0; e < examples.size(); ++e) {
            if ((bits_present[2 * e + static_cast<std::size_t>(word)] & mask) == 0) continue;
            const TuningExample& example = examples[e];
            float total = 0.0f;
            float with_bit = 0.0f;
            for (std::size_t i = 0; i < example.candidates.size(); ++i) {
                const MoveFeatures& candidate = example.candidates[i];
                const float s = strength(candidate);
                total += s;
                if (candidate.features[word] & mask) {
                    with_bit += s / g;
                    if (i == example.played_index) ++won;
                }
            }
            d += with_bit / total;
        }
        const float updated = static_cast<float>(won) / d;
        log_printf("FParm %d, %5d wins (out of %d), %f prob, %f -> %f\n", f, won, example_count,
                   d / static_cast<float>(example_count), g, updated);
        change = std::max(change, relative_change(g, updated));
        features[static_cast<std::size_t>(f)] = updated;
    }
    return change;
}

void TuningWeights::write(std::ostream& out) const {
    for (const float weight : weights_.feature_weights) out << weight << "\n";
    out << "\n";
    for (const std::uint64_t code : good_) out << code << ",\n";
    out << "\n";
    for (const float weight : good_weight_) out << weight << ",\n";
}

void run_tune(const CommandId& id, const std::string& file_name, const TuningDraw& draw) {
    // The games are read one at a time; only the examples are kept.
    TuningSet set;
    SgfGameCounts games;
    try {
        games = for_each_sgf_game(file_name, [&set, &draw](const std::string& text, std::size_t i) {
            gather_game_examples(text, static_cast<int>(i), set, draw);
        });
    } catch (const SgfError& error) {
        gtp_reply_fail(id, "%s", error.what());
        return;
    }
    log_printf("Total games in file: %d\n", static_cast<int>(games.games));
    log_printf("Games refused: %d\n", static_cast<int>(games.refused));
    log_printf("Gathering pass done.\n");
    // Passes over nothing would fit nothing.
    if (set.examples.empty()) {
        gtp_reply_fail(id, "no positions to fit");
        return;
    }

    int distinct = 0;
    TuningWeights tuning(choose_good_patterns(set.examples, GOOD_PATTERN_MIN_COUNT, &distinct));
    log_printf("Good patterns: %d (original: %d)\n",
               static_cast<int>(tuning.good_patterns().size()), distinct);

    for (int pass = 1;; ++pass) {
        const float change = tuning.run_pass(set.examples);
        log_printf("Pass %d done\n", pass);
        std::ostringstream weights;
        tuning.write(weights);
        const std::string weights_file = "r_fparam" + std::to_string(pass) + ".txt";
        // Passes whose weights cannot be kept are wasted: the tool stops.
        if (!write_file_atomically(weights_file, weights.str())) {
            log_printf("cannot write %s\n", weights_file.c_str());
            gtp_reply_fail(id, "cannot write file");
            return;
        }
        if (change <= TUNING_TOLERANCE) {
            log_printf("Weights settled after %d passes, in %s\n", pass, weights_file.c_str());
            gtp_reply_ok(id, "%s", "");
            return;
        }
    }
}

void cmd_tune(Game&, const CommandId& id, const std::string& text) {
    std::istringstream args(text);
    std::string command;
    std::string file_name;
    args >> command >> file_name;
    run_tune(id, file_name, [] { return thread_rng().next(); });
}
