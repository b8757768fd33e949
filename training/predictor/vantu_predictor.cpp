// The move predictor's pattern table, fitted and measured with the engine's
// own code: the examples come from the tune tool's gathering
// (gather_game_examples), the scores from compute_move_features and
// move_predictor_score.
//
//   vantu-predictor gather OUT SGF FIRST COUNT [--seed S]
//       gathers the examples of games FIRST .. FIRST+COUNT-1 of the file as
//       the tune tool does (one main-line position in three, the pass
//       examples of games that did not end with a pass) into the cache OUT.
//   vantu-predictor refit OUT --rows R [--iterations I] CACHE...
//       fits the weights of the R most frequent diamond codes (besides the
//       six fixed rows) with the feature weights held at the compiled-in
//       values, by the tune tool's minorization-maximization update with its
//       virtual win and loss, and writes the table in the layout of
//       data/predictor_patterns.txt.
//   vantu-predictor measure SGF FIRST COUNT NAME=WEIGHTS...
//       every main-line position of the games: the played move's rank among
//       the legal moves under each weight set. WEIGHTS is "compiled" (the
//       program's tables through move_predictor_score), "fparam:FILE" (a
//       tune output file, features and patterns) or "table:FEATURES:PATTERNS"
//       (files in the layout of data/). Prints one line of sums per set.
//
// Playouts run on one thread (thread_count 1); the scripts run several
// processes side by side on slices of a collection.

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/owner_stats.h"
#include "board/playout.h"
#include "board/playout_pattern_table.h"
#include "board/random.h"
#include "board/scoring.h"
#include "board/zobrist.h"
#include "frontend/startup.h"
#include "search/move_predictor.h"
#include "sgf/sgf_node.h"
#include "tools/tune.h"
#include "util/settings.h"

namespace {

// Every cache begins with these eight bytes, and load_cache rejects a file whose first eight bytes
// differ before it reads any count.
constexpr char CACHE_MAGIC[8] = {'V', 'P', 'R', 'E', 'D', 'X', '0', '1'};

// The rows of the pattern table whose weights are given, never fitted.
struct FixedRow {
    std::int32_t code;
    const char* weight_text;
};
// These rows are written to refit's output with their text weights exactly as given and are left
// out of fitting. A candidate carrying one of these codes adds its fixed weight times its feature
// product to each total. Keeping the weights as text lets the table repeat them verbatim, with no
// float round trip.
constexpr FixedRow FIXED_ROWS[] = {
    {0xAAAAAA, "0.564767"},    {0xAAAAFF, "0.00289212"}, {0xAAAAAB, "0.0374317"},
    {0xABAFFF, "0.000196618"}, {0xFFFFFF, "5.7515"},     {0x055AFF, "19.9162"},
};

// Each fatal error ends here with one line on stderr and exit status 1, which differs from the
// status 2 of usage.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "vantu-predictor: %s\n", message.c_str());
    std::exit(1);
}

// Exit status 2 marks a malformed command line.
[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: vantu-predictor gather OUT SGF FIRST COUNT [--seed S]\n"
                 "       vantu-predictor refit OUT --rows R [--iterations I] CACHE...\n"
                 "       vantu-predictor measure SGF FIRST COUNT NAME=WEIGHTS...\n");
    std::exit(2);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sets up the engine state that gathering, scoring and playouts read: settings, hash keys, the
// predictor's compiled weights and a playout pattern table. A table is installed only when none is
// present, so an existing one is kept. main calls this before dispatching to any mode.
void start_engine() {
    set_default_settings();
    quiet_mode = true;
    thread_count = 1;
    init_zobrist_keys();
    PriorWeights::instance();
    if (playout_patterns == nullptr) {
        PlayoutPatternTable::install(std::make_unique<PlayoutPatternTable>());
    }
}

// Returns games first .. first+count-1, clipped to the end of the file; a first at or past the
// number of games gives an empty list. For example, with 100 games, first 90 and count 20 give
// games 90 to 99. The whole file is split on every call.
std::vector<std::string> games_of(const std::string& path, std::size_t first, std::size_t count) {
    std::vector<std::string> games = split_sgf_games(path, std::numeric_limits<std::size_t>::max());
    if (first >= games.size()) return {};
    const std::size_t last = std::min(games.size(), first + count);
    return std::vector<std::string>(games.begin() + static_cast<std::ptrdiff_t>(first),
                                    games.begin() + static_cast<std::ptrdiff_t>(last));
}

// ---- gather -----------------------------------------------------------------

template <typename T>
void write_raw(std::ofstream& out, const T& value) {
    // Writes the value's bytes in the machine's own representation, so a cache reads back
    // correctly only where that representation is the same.
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool read_raw(std::ifstream& in, T& value) {
    // Returns false when the stream ends or fails before sizeof value bytes are read; the callers
    // report that as a truncated cache.
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&value), sizeof value));
}

// Arguments are OUT, SGF, FIRST and COUNT at 2 to 5. From index 6, options are read in pairs, so
// an unknown flag also skips the value after it.
int run_gather(int argc, char** argv) {
    if (argc < 6) usage();
    const std::string out_path = argv[2];
    const std::string sgf = argv[3];
    const auto first = static_cast<std::size_t>(std::stoull(argv[4]));
    const auto count = static_cast<std::size_t>(std::stoull(argv[5]));
    std::uint32_t seed = 1;
    for (int i = 6; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--seed") {
            seed = static_cast<std::uint32_t>(std::stoul(argv[i + 1]));
        }
    }

    const std::vector<std::string> games = games_of(sgf, first, count);
    Xoroshiro128Plus draws;
    // Adding first to the seed gives each slice of a collection its own draw sequence, while the
    // same slice and seed repeat exactly.
    draws.seed(seed + static_cast<std::uint32_t>(first));
    TuningSet set;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < games.size(); ++i) {
        // The game's number within the whole file is passed on, not its index within the slice.
        gather_game_examples(games[i], static_cast<int>(first + i), set,
                             [&] { return draws.next(); });
        if ((i + 1) % 25 == 0 || i + 1 == games.size()) {
            std::fprintf(stderr, "%s: %zu games, %zu examples, %llu candidates, %.1f s\n",
                         out_path.c_str(), i + 1, set.examples.size(),
                         static_cast<unsigned long long>(set.candidate_count),
                         seconds_since(start));
        }
    }

    // The cache is written under a temporary name and renamed only once complete, so an
    // interrupted run never leaves a file at OUT that looks finished.
    const std::string partial = out_path + ".part";
    std::ofstream out(partial, std::ios::binary);
    // Layout: the magic, a 64-bit example count, then for each example its candidate count and
    // played index as 32-bit values, followed by each candidate's pattern and both feature words,
    // with no padding.
    out.write(CACHE_MAGIC, sizeof CACHE_MAGIC);
    write_raw(out, static_cast<std::uint64_t>(set.examples.size()));
    for (const TuningExample& example : set.examples) {
        write_raw(out, static_cast<std::uint32_t>(example.candidates.size()));
        write_raw(out, static_cast<std::uint32_t>(example.played_index));
        for (const MoveFeatures& candidate : example.candidates) {
            write_raw(out, candidate.pattern);
            write_raw(out, candidate.features[0]);
            write_raw(out, candidate.features[1]);
        }
    }
    out.close();
    // close flushes the stream, so a failed write shows in the stream state only from here on.
    if (!out) fail("cannot write " + partial);
    if (std::rename(partial.c_str(), out_path.c_str()) != 0) fail("cannot rename " + partial);
    return 0;
}

// ---- refit ------------------------------------------------------------------

// Every candidate of every cached example, flattened: its pattern's slot
// (a fitted row, a fixed row or none) and the product of its feature weights.
struct FlatExamples {
    std::vector<std::uint64_t> begin;  // per example, plus one past the end
    // The played candidate's offset within its example's range of the flat arrays.
    std::vector<std::uint32_t> played;
    // Pattern code per candidate, in the same order as feature_product.
    std::vector<std::int32_t> code;
    std::vector<double> feature_product;
};

// Appends one cache to flat, so several caches concatenate. begin gets its leading 0 only on the
// first call and then one entry per example, which keeps it one longer than played. The feature
// bits are folded here into one product per candidate, so refit never reads them again. A played
// index at or past the candidate count is rejected as truncation.
void load_cache(const std::string& path, const PriorWeights& weights, FlatExamples& flat) {
    std::ifstream in(path, std::ios::binary);
    char magic[sizeof CACHE_MAGIC];
    if (!in.read(magic, sizeof magic) || !std::equal(magic, magic + sizeof magic, CACHE_MAGIC)) {
        fail("not a cache: " + path);
    }
    std::uint64_t examples = 0;
    if (!read_raw(in, examples)) fail("truncated cache: " + path);
    if (flat.begin.empty()) flat.begin.push_back(0);
    for (std::uint64_t e = 0; e < examples; ++e) {
        std::uint32_t candidates = 0;
        std::uint32_t played = 0;
        if (!read_raw(in, candidates) || !read_raw(in, played) || played >= candidates) {
            fail("truncated cache: " + path);
        }
        for (std::uint32_t i = 0; i < candidates; ++i) {
            MoveFeatures move;
            if (!read_raw(in, move.pattern) || !read_raw(in, move.features[0]) ||
                !read_raw(in, move.features[1])) {
                fail("truncated cache: " + path);
            }
            // For example, a candidate with bits 3 and 7 set gets feature_weights[3] *
            // feature_weights[7], and one with no bit set gets 1.0.
            double product = 1.0;
            for (int bit = 0; bit < PREDICTOR_FEATURE_COUNT; ++bit) {
                if (move.has(bit)) {
                    product *= weights.feature_weights[static_cast<std::size_t>(bit)];
                }
            }
            flat.code.push_back(move.pattern);
            flat.feature_product.push_back(product);
        }
        flat.played.push_back(played);
        flat.begin.push_back(flat.code.size());
    }
}

// From index 3 on, --rows and --iterations take the next argument. Anything else is a cache path,
// including either flag when it comes last with no value. Both a row count and at least one cache
// are required.
int run_refit(int argc, char** argv) {
    if (argc < 5) usage();
    const std::string out_path = argv[2];
    std::size_t rows = 0;
    int iterations = 500;
    std::vector<std::string> caches;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rows" && i + 1 < argc) {
            rows = static_cast<std::size_t>(std::stoull(argv[++i]));
        } else if (arg == "--iterations" && i + 1 < argc) {
            iterations = std::stoi(argv[++i]);
        } else {
            caches.push_back(arg);
        }
    }
    if (rows == 0 || caches.empty()) usage();

    // The compiled-in feature weights, as the engine holds them.
    const PriorWeights& compiled = PriorWeights::instance();
    FlatExamples flat;
    std::uintmax_t bytes = 0;
    // file_size throws for a missing file, and main's catch reports it.
    for (const std::string& cache : caches) bytes += std::filesystem::file_size(cache);
    // Each cached candidate takes 20 bytes.
    flat.code.reserve(bytes / 20);
    // Example headers are counted in the bytes too, so the reserve lands slightly above the true
    // candidate count.
    flat.feature_product.reserve(bytes / 20);
    for (const std::string& cache : caches) load_cache(cache, compiled, flat);
    const std::size_t example_count = flat.played.size();
    const std::size_t candidate_count = flat.code.size();
    std::fprintf(stderr, "%zu examples, %zu candidates\n", example_count, candidate_count);

    // Candidate and win counts per code.
    std::map<std::int32_t, std::pair<std::uint64_t, std::uint64_t>> seen;
    for (std::size_t e = 0; e < example_count; ++e) {
        for (std::uint64_t c = flat.begin[e]; c < flat.begin[e + 1]; ++c) {
            auto& entry = seen[flat.code[c]];
            ++entry.first;
            // The candidate's offset within its example is compared with the played index.
            if (c - flat.begin[e] == flat.played[e]) ++entry.second;
        }
    }
    std::map<std::int32_t, double> fixed;
    for (const FixedRow& row : FIXED_ROWS) fixed[row.code] = std::stod(row.weight_text);

    // The fitted rows: the most frequent codes, equal counts by code.
    std::vector<std::pair<std::uint64_t, std::int32_t>> by_count;
    for (const auto& [code, counts] : seen) {
        if (fixed.count(code) == 0) by_count.emplace_back(counts.first, code);
    }
    // seen yields codes in ascending order and stable_sort keeps that order among equal counts, so
    // ties go to the lower code and the choice of rows is deterministic.
    std::stable_sort(by_count.begin(), by_count.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Fixed codes were excluded above, so the R fitted rows come on top of the fixed ones.
    if (by_count.size() > rows) by_count.resize(rows);
    std::map<std::int32_t, std::size_t> slot_of;
    for (std::size_t j = 0; j < by_count.size(); ++j) slot_of[by_count[j].second] = j;
    std::fprintf(stderr, "%zu distinct codes; %zu fitted rows, the rarest seen %llu times\n",
                 seen.size(), by_count.size(),
                 by_count.empty() ? 0ULL : static_cast<unsigned long long>(by_count.back().first));

    // Per candidate: its fitted slot (>= 0), or the fixed weight it carries
    // (-1 with fixed_weight), 1.0 for every code outside the table.
    std::vector<std::int32_t> slot(candidate_count, -1);
    std::vector<double> base(candidate_count, 1.0);
    for (std::size_t c = 0; c < candidate_count; ++c) {
        const auto found = slot_of.find(flat.code[c]);
        if (found != slot_of.end()) {
            slot[c] = static_cast<std::int32_t>(found->second);
        } else if (const auto f = fixed.find(flat.code[c]); f != fixed.end()) {
            base[c] = f->second;
        }
        // base now holds everything except the fitted weight. For example, a fixed code of weight
        // 5.7515 with feature product 2 gives 11.503, and an unlisted code with product 2 gives 2.
        base[c] *= flat.feature_product[c];
    }
    // Swapping with an empty vector releases the memory, which clear would keep.
    std::vector<double>().swap(flat.feature_product);

    const std::size_t fitted = by_count.size();
    std::vector<double> weight(fitted, 1.0);
    std::vector<double> wins(fitted, 1.0);  // the virtual win
    for (std::size_t e = 0; e < example_count; ++e) {
        const std::int32_t j = slot[flat.begin[e] + flat.played[e]];
        // wins ends up as the number of times the code was played plus the virtual win, so a code
        // played 40 times holds 41.
        if (j >= 0) wins[static_cast<std::size_t>(j)] += 1.0;
    }
    std::vector<double> denominator(fitted);
    std::vector<double> exposure(fitted);
    const auto start = std::chrono::steady_clock::now();
    // Each iteration makes one pass over every example with the current weights. It sums, for each
    // fitted slot, base/total over that slot's candidates, then updates all weights together from
    // those sums.
    for (int iteration = 1; iteration <= iterations; ++iteration) {
        std::fill(exposure.begin(), exposure.end(), 0.0);
        double log_likelihood = 0.0;
        for (std::size_t e = 0; e < example_count; ++e) {
            double total = 0.0;
            for (std::uint64_t c = flat.begin[e]; c < flat.begin[e + 1]; ++c) {
                total +=
                    slot[c] >= 0 ? weight[static_cast<std::size_t>(slot[c])] * base[c] : base[c];
            }
            const std::uint64_t p = flat.begin[e] + flat.played[e];
            const double played =
                slot[p] >= 0 ? weight[static_cast<std::size_t>(slot[p])] * base[p] : base[p];
            // The log-likelihood uses the weights from before this iteration's update.
            log_likelihood += std::log(played / total);
            for (std::uint64_t c = flat.begin[e]; c < flat.begin[e + 1]; ++c) {
                if (slot[c] >= 0) exposure[static_cast<std::size_t>(slot[c])] += base[c] / total;
            }
        }
        log_likelihood /= static_cast<double>(example_count);
        double largest_change = 0.0;
        for (std::size_t j = 0; j < fitted; ++j) {
            // The virtual loss against a unit-weight opponent.
            denominator[j] = 2.0 / (weight[j] + 1.0) + exposure[j];
            const double updated = wins[j] / denominator[j];
            // Weights stay positive because wins is at least 1 and the denominator is above 0, so
            // this relative change is defined.
            largest_change = std::max(largest_change, std::abs(updated / weight[j] - 1.0));
            weight[j] = updated;
        }
        if (iteration % 10 == 0 || iteration == 1) {
            std::fprintf(stderr,
                         "iteration %d: log-likelihood per example %.6f, largest change %.2g "
                         "(%.0f s)\n",
                         iteration, log_likelihood, largest_change, seconds_since(start));
        }
        // The loop stops once no weight moves by more than 0.01 percent; otherwise it runs all
        // iterations.
        if (largest_change < 1e-4) {
            std::fprintf(stderr, "converged at iteration %d: %.6f\n", iteration, log_likelihood);
            break;
        }
    }

    // Most frequent first: the all-empty shape leads the table.
    struct Row {
        // The candidate count, used only to order the rows.
        std::uint64_t count;
        std::int32_t code;
        // Kept as text so that fixed rows print exactly as given.
        std::string weight;
    };
    std::vector<Row> table;
    for (const FixedRow& row : FIXED_ROWS) {
        const auto found = seen.find(row.code);
        // A fixed code that no cache contains gets count 0 and sorts after every code that was
        // seen.
        table.push_back({found == seen.end() ? 0 : found->second.first, row.code, row.weight_text});
    }
    for (std::size_t j = 0; j < fitted; ++j) {
        char text[32];
        // %.6g keeps six significant digits.
        std::snprintf(text, sizeof text, "%.6g", weight[j]);
        table.push_back({by_count[j].first, by_count[j].second, text});
    }
    // Ties go to the lower code, so the same caches always produce the same file.
    std::stable_sort(table.begin(), table.end(), [](const Row& a, const Row& b) {
        return a.count != b.count ? a.count > b.count : a.code < b.code;
    });

    std::ofstream out(out_path);
    out << "# The move predictor's diamond pattern weights: one row per line, a canonical\n"
           "# 24-bit code in hex and its weight. A code that is not listed weighs 1.0.\n"
           "# Written by training/fit_predictor_patterns.py (see training/README.md):\n"
           "# "
        << fitted
        << " rows fitted with the feature weights of predictor_features.txt\n"
           "# held, the six reference rows kept; "
        << example_count << " examples, " << candidate_count
        << " candidates.\n"
           "# Rows by candidate count, most frequent first.\n";
    for (const Row& row : table) {
        char code[16];
        // The code is printed as uppercase hex from its unsigned bit pattern, six digits at least;
        // load_table reads it back in base 16.
        std::snprintf(code, sizeof code, "0x%06X", static_cast<unsigned>(row.code));
        out << code << " " << row.weight << "\n";
    }
    out.close();
    if (!out) fail("cannot write " + out_path);
    std::fprintf(stderr, "%zu rows written to %s\n", table.size(), out_path.c_str());
    return 0;
}

// ---- measure ----------------------------------------------------------------

std::vector<std::string> non_comment_lines(const std::string& path) {
    // Only lines that are empty or start with '#' are dropped, so a line of spaces is kept and
    // fails parsing later.
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// The tune tool's output: feature weights, an empty line, "code," lines, an
// empty line, "weight," lines.
std::unique_ptr<PriorWeights> load_fparam(const std::string& path) {
    // Each empty line opens a new block, so the file needs exactly two empty lines and no trailing
    // one. One trailing comma is stripped from each line. Codes are parsed as unsigned decimal and
    // weights as float, and emplace keeps the first entry of a duplicated code.
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    auto weights = std::make_unique<PriorWeights>();
    std::vector<std::vector<std::string>> blocks(1);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            blocks.emplace_back();
        } else {
            if (line.back() == ',') line.pop_back();
            blocks.back().push_back(line);
        }
    }
    // For example, an empty line at the end makes four blocks, and the file is rejected.
    if (blocks.size() != 3 || blocks[0].size() != PREDICTOR_FEATURE_COUNT ||
        blocks[1].size() != blocks[2].size()) {
        fail("not a tune output file: " + path);
    }
    for (int i = 0; i < PREDICTOR_FEATURE_COUNT; ++i) {
        weights->feature_weights[static_cast<std::size_t>(i)] =
            std::stof(blocks[0][static_cast<std::size_t>(i)]);
    }
    for (std::size_t i = 0; i < blocks[1].size(); ++i) {
        weights->pattern_weights.emplace(std::stoull(blocks[1][i]), std::stof(blocks[2][i]));
    }
    return weights;
}

// Files in the layout of data/predictor_features.txt and
// data/predictor_patterns.txt, converted as the engine converts them.
std::unique_ptr<PriorWeights> load_table(const std::string& features, const std::string& patterns) {
    // Feature lines are parsed as double and narrowed to float. Pattern rows need a hex code and a
    // weight, and a duplicated code keeps its first row.
    auto weights = std::make_unique<PriorWeights>();
    const std::vector<std::string> feature_lines = non_comment_lines(features);
    if (feature_lines.size() != PREDICTOR_FEATURE_COUNT) fail("not 110 weights: " + features);
    for (int i = 0; i < PREDICTOR_FEATURE_COUNT; ++i) {
        weights->feature_weights[static_cast<std::size_t>(i)] =
            static_cast<float>(std::stod(feature_lines[static_cast<std::size_t>(i)]));
    }
    for (const std::string& line : non_comment_lines(patterns)) {
        std::istringstream row(line);
        std::string code;
        double weight = 0.0;
        if (!(row >> code >> weight)) fail("malformed row in " + patterns + ": " + line);
        // The hex text is narrowed to 32 bits and sign-extended to 64 before becoming the key. A
        // six-digit code such as 0xAAAAAA keeps the same value.
        const auto key = static_cast<std::uint64_t>(
            static_cast<std::int64_t>(static_cast<std::int32_t>(std::stol(code, nullptr, 16))));
        weights->pattern_weights.emplace(key, static_cast<float>(weight));
    }
    return weights;
}

// One set's sums over every measured position. top1 and top5 are expected counts, fractional
// because of ties, and log_probability adds log(played score / total) per position.
struct WeightSet {
    std::string name;
    // Null for the compiled-in tables, scored through move_predictor_score.
    std::unique_ptr<PriorWeights> weights;
    double top1 = 0.0;
    double top5 = 0.0;
    double log_probability = 0.0;
};

// The chance that the played move lands within the first k when the moves
// are ordered by score and ties are broken at random.
double within_first(int greater, int equal, int k) {
    // The played move falls evenly among the equal+1 tied places that start after the greater
    // moves. For example, greater 3, equal 4 and k 5 leave two places, a chance of 2/5. greater at
    // or above k gives 0.
    const double places = static_cast<double>(k - greater);
    if (places <= 0.0) return 0.0;
    return std::min(1.0, places / static_cast<double>(equal + 1));
}

// Arguments are SGF, FIRST and COUNT at 2 to 4, then one or more NAME=WEIGHTS. Every set is scored
// on the same positions and candidate descriptions, so their sums compare directly.
int run_measure(int argc, char** argv) {
    if (argc < 6) usage();
    const std::string sgf = argv[2];
    const auto first = static_cast<std::size_t>(std::stoull(argv[3]));
    const auto count = static_cast<std::size_t>(std::stoull(argv[4]));
    std::vector<WeightSet> sets;
    for (int i = 5; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos) usage();
        WeightSet set;
        set.name = arg.substr(0, eq);
        const std::string spec = arg.substr(eq + 1);
        // rfind with position 0 tests for the prefix.
        if (spec.rfind("fparam:", 0) == 0) {
            set.weights = load_fparam(spec.substr(7));
        } else if (spec.rfind("table:", 0) == 0) {
            // The first colon after "table:" splits the two paths, so the feature path cannot
            // contain a colon.
            const std::size_t colon = spec.find(':', 6);
            if (colon == std::string::npos) usage();
            set.weights = load_table(spec.substr(6, colon - 6), spec.substr(colon + 1));
        } else if (spec != "compiled") {
            usage();
        }
        sets.push_back(std::move(set));
    }

    const std::vector<std::string> games = games_of(sgf, first, count);
    long long positions = 0;
    long long mismatches = 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> territory;
    std::vector<int> moyo;
    std::vector<float> scores;
    for (std::size_t g = 0; g < games.size(); ++g) {
        SgfNode root;
        try {
            root.load_text(games[g]);
        } catch (const SgfError&) {
            // Measured as far as it was read.
        }
        // Follows the main line through first children. A move that cannot be read, is NO_MOVE, or
        // is not legal ends the game; positions before it are still counted.
        for (const SgfNode* node = &root; !node->children.empty(); node = &node->children.front()) {
            const Position& position = node->position;
            int move;
            try {
                move = node->children.front().move_for(position.side_to_move);
            } catch (const SgfError&) {
                break;
            }
            if (move == NO_MOVE) break;
            // The owner statistics are cleared and refilled by TUNING_PLAYOUTS playouts of this
            // position before the maps are taken, so nothing carries over from the last position.
            OwnerStats::reset_all();
            playout_estimate(position, TUNING_PLAYOUTS, nullptr);
            territory = territory_map(position);
            moyo = moyo_map(position);
            const std::vector<int> moves = position.legal_moves(position.side_to_move);
            const auto played = std::find(moves.begin(), moves.end(), move);
            if (played == moves.end()) break;
            const std::size_t played_index = static_cast<std::size_t>(played - moves.begin());
            // The candidates are indexed in step with moves below, so candidates[i] describes
            // moves[i].
            const TuningExample example = describe_candidates(position, moves, territory, moyo);
            for (WeightSet& set : sets) {
                scores.clear();
                double total = 0.0;
                for (std::size_t i = 0; i < moves.size(); ++i) {
                    float score;
                    if (set.weights) {
                        score = set.weights->strength(example.candidates[i]);
                    } else {
                        score = move_predictor_score(position, territory, moyo, moves[i]);
                        // Each compiled score is also checked against the strength of the same
                        // description. Any difference is counted, and the run fails after the last
                        // game.
                        if (score != PriorWeights::instance().strength(example.candidates[i])) {
                            ++mismatches;
                        }
                    }
                    scores.push_back(score);
                    total += score;
                }
                // Ties are found by exact float comparison.
                const float mine = scores[played_index];
                int greater = 0;
                int equal = 0;
                for (std::size_t i = 0; i < scores.size(); ++i) {
                    if (i == played_index) continue;
                    if (scores[i] > mine) ++greater;
                    if (scores[i] == mine) ++equal;
                }
                set.top1 += within_first(greater, equal, 1);
                set.top5 += within_first(greater, equal, 5);
                set.log_probability += std::log(static_cast<double>(mine) / total);
            }
            ++positions;
        }
        // Progress is reported every 10 games, with no line at the end.
        if ((g + 1) % 10 == 0) {
            std::fprintf(stderr, "measure %zu+%zu: %zu games, %lld positions, %.0f s\n", first,
                         count, g + 1, positions, seconds_since(start));
        }
    }
    // The run fails before printing, so no sums reach stdout when the two paths disagree.
    if (mismatches != 0) fail(std::to_string(mismatches) + " scores differ from the strength");
    for (const WeightSet& set : sets) {
        // One line per set, tab-separated: name, positions, top1, top5 and the log-probability
        // sum. Dividing by positions gives per-position rates.
        std::printf("%s\t%lld\t%.3f\t%.3f\t%.6f\n", set.name.c_str(), positions, set.top1, set.top5,
                    set.log_probability);
    }
    return 0;
}

}  // namespace

// Any std::exception from parsing numbers or loading files ends in fail with status 1. An unknown
// mode falls through to usage.
int main(int argc, char** argv) {
    if (argc < 2) usage();
    const std::string mode = argv[1];
    try {
        start_engine();
        if (mode == "gather") return run_gather(argc, argv);
        if (mode == "refit") return run_refit(argc, argv);
        if (mode == "measure") return run_measure(argc, argv);
    } catch (const std::exception& error) {
        fail(error.what());
    }
    usage();
}
