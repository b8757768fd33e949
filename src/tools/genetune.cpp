/*
 * Tunes the playout policy's genes by a genetic search against harvested positions.
 * load_position_sets reads the win, loss and draw position files. position_sets_mse scores a gene
 * set by the mean squared error between playout win shares and the targets 1, 0 and 0.5; threads
 * share the work by pulling positions from a common counter. cmd_genetune fills a GenePool with
 * random gene vectors and measures each one. It then replaces slots generation after generation:
 * two tournament winners breed a child through child_of, candidate_error installs and measures it,
 * and settle decides whether it takes the slot. Each measurement runs on the global tuning_genes
 * and pattern table, so candidates are measured one at a time.
 */
#include "tools/genetune.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/playout.h"
#include "board/playout_pattern_table.h"
#include "board/tuning_genes.h"
#include "sgf/sgf_node.h"
#include "tools/outcome_prefixes.h"
#include "tools/tool_commands.h"
#include "util/atomic_file.h"
#include "util/atomic_float.h"
#include "util/job_threads.h"
#include "util/log.h"
#include "util/settings.h"

float position_squared_error(const Position& position, float target) {
    // The target is black's result whoever is to move, so the share is
    // black's too. The ownership statistics serve the search, and counting
    // into them would put every measuring thread through one lock per
    // playout and overflow their counters in a long run.
    int wins = 0;
    repeat_playouts(
        position, ERROR_PLAYOUTS,
        [&](const PlayoutResult& result, const Position&) {
            if (result.normalized_score > 0.0f) ++wins;
        },
        false);
    // Example: a win share of 0.75 against target 1 gives b = -0.25 and an error of 0.25; doubling
    // b puts the result between 0 and 4.
    const float b = static_cast<float>(wins) / static_cast<float>(ERROR_PLAYOUTS) - target;
    return (2.0f * b) * (2.0f * b);
}

namespace {

struct MeasuredPosition {
    const Position* position;
    float target;
};

// One measuring thread's share: positions taken in turn from a common
// counter, its sum added to the common total once at the end.
struct ErrorJob {
    const std::vector<MeasuredPosition>* positions;
    std::atomic<std::size_t>* next;
    float* error_sum;
};

void error_thread(ErrorJob* job) {
    // The thread owns its job and deletes it on return.
    const std::unique_ptr<ErrorJob> owned(job);
    double sum = 0.0;
    // fetch_add gives each index to exactly one thread, so every position is measured once however
    // the threads interleave.
    for (std::size_t k = job->next->fetch_add(1); k < job->positions->size();
         k = job->next->fetch_add(1)) {
        const MeasuredPosition& measured = (*job->positions)[k];
        sum += position_squared_error(*measured.position, measured.target);
    }
    // The total is summed in double and added to the shared float once per thread.
    atomic_add_float(job->error_sum, static_cast<float>(sum));
}

}  // namespace

float position_sets_mse(const PositionSets& sets) {
    std::vector<MeasuredPosition> positions;
    // Targets are black's results: 1 for a win file, 0 for a loss and 0.5 for a draw.
    const std::pair<const std::vector<Position>*, float> lists[] = {
        {&sets.wins, 1.0f}, {&sets.losses, 0.0f}, {&sets.draws, 0.5f}};
    for (const auto& [list, target] : lists) {
        // The entries point into sets rather than copying positions, so sets must stay unchanged
        // while the threads run.
        for (const Position& position : *list) positions.push_back({&position, target});
    }
    std::atomic<std::size_t> next{0};
    float error_sum = 0.0f;
    // At least one thread, and never more threads than positions.
    const int threads = std::max(1, std::min(thread_count, static_cast<int>(positions.size())));
    run_job_threads(threads, ErrorJob{&positions, &next, &error_sum}, error_thread);
    // The mean divides by the position count, so the caller must supply at least one position.
    return error_sum / static_cast<float>(positions.size());
}

PositionSets load_position_sets() {
    PositionSets sets;
    // lists is indexed by the prefix constants, so WIN_PREFIX, LOSS_PREFIX and DRAW_PREFIX must be
    // 0, 1 and 2 in that order.
    std::vector<Position>* lists[3] = {&sets.wins, &sets.losses, &sets.draws};
    for (int kind : {WIN_PREFIX, LOSS_PREFIX, DRAW_PREFIX}) {
        for (int i = 1; i <= MAX_POSITION_FILES; ++i) {
            SgfNode root;
            try {
                // A missing or unreadable number is skipped, not treated as the end: files 1 to
                // MAX_POSITION_FILES are all tried.
                root.load_file(outcome_prefixes[kind] + std::to_string(i) + ".sgf", 0);
            } catch (const SgfError&) {
                continue;
            }
            const SgfNode* node = &root;
            bool has_move = false;
            // The position taken is the one MAX_POSITION_NODE main-line steps below the root, or
            // the last node if the line is shorter.
            for (int depth = 0; depth < MAX_POSITION_NODE && !node->children.empty(); ++depth) {
                node = &node->children.front();
                has_move = has_move || node->first_value("B") != nullptr ||
                           node->first_value("W") != nullptr;
            }
            // A file whose walked line has no B or W node, such as a bare setup, adds nothing; the
            // root's own position is never taken.
            if (has_move) lists[kind]->push_back(node->position);
        }
    }
    return sets;
}

float random_gene(std::uint64_t r) {
    // r % 20000 gives an exponent from -1 to 0.9999 in steps of 0.0001, so genes spread evenly in
    // log scale from 0.1 to just under 10; e.g. 10000 gives 1.
    return std::pow(10.0f, static_cast<float>(r % 20000) * 0.0001f - 1.0f);
}

int GenePool::tournament(Xoroshiro128Plus& rng) const {
    const auto size = static_cast<std::uint64_t>(errors.size());
    int winner = 0;
    float lowest = ERROR_SENTINEL;
    for (int draw = 0; draw < TOURNAMENT_SIZE; ++draw) {
        // Multiplying the top 32 random bits by size and keeping the top 32 bits of the product
        // maps them into 0 to size-1.
        const auto slot = static_cast<int>(((rng.next() >> 32) * size) >> 32);
        const float error = errors[static_cast<std::size_t>(slot)];
        // Draws may repeat a slot, and ties keep the earlier draw. A slot still at ERROR_SENTINEL
        // never wins, so if every draw is unmeasured the result is slot 0.
        if (error < lowest) {
            lowest = error;
            winner = slot;
        }
    }
    return winner;
}

std::vector<float> GenePool::child_of(int father, int mother, Xoroshiro128Plus& rng) const {
    const std::vector<float>& from_father = genes[static_cast<std::size_t>(father)];
    const std::vector<float>& from_mother = genes[static_cast<std::size_t>(mother)];
    // The child's length is the father's; the mother is read at the same indices.
    std::vector<float> child(from_father.size());
    for (std::size_t j = 0; j < child.size(); ++j) {
        // One gene in FRESH_GENE_ODDS is drawn fresh; each of the others comes from either parent
        // with even odds.
        if (rng.next() % FRESH_GENE_ODDS == 0) {
            child[j] = random_gene(rng.next());
        } else {
            child[j] = (rng.next() & 1) ? from_mother[j] : from_father[j];
        }
    }
    return child;
}

namespace {

void write_matcher_file(const std::vector<float>& genes, float error) {
    char name[64];
    // Each file is named by its error and holds one gene per line, so each new best leaves a
    // separate file.
    std::snprintf(name, sizeof name, "matcher_%f.txt", static_cast<double>(error));
    std::ostringstream text;
    for (float gene : genes) text << gene << "\n";
    if (!write_file_atomically(name, text.str())) log_printf("Cannot write %s\n", name);
}

}  // namespace

SlotDecision GenePool::settle(int slot, std::vector<float> child, float error, int father,
                              int mother) {
    const auto k = static_cast<std::size_t>(slot);
    // A new best is installed and saved before the decision, so the comparisons below already see
    // it in the slot.
    if (error < best_error) {
        write_matcher_file(child, error);
        genes[k] = std::move(child);
        errors[k] = error;
        best_error = error;
    }
    SlotDecision decision;
    const char* word;
    // A slot within ELITE_MARGIN of the best reports ELITE and keeps its current genes, even when
    // the child's error is lower.
    if (errors[k] - ELITE_MARGIN <= best_error) {
        decision = SlotDecision::ELITE;
        word = "ELITE";
    } else if (error < errors[k]) {
        decision = SlotDecision::GOOD;
        word = "Good";
    } else {
        decision = SlotDecision::BAD;
        word = "Bad";
    }
    // Logged before a GOOD child is installed, so OMSE shows the slot's error before replacement.
    log_printf("E: %3d OMSE: %f NMSE: %f BMSE: %f father %3d mother %3d %s\n", slot,
               static_cast<double>(errors[k]), static_cast<double>(error),
               static_cast<double>(best_error), father, mother, word);
    if (decision == SlotDecision::GOOD) {
        genes[k] = std::move(child);
        errors[k] = error;
    }
    return decision;
}

namespace {

// The error of the policy a candidate's genes make.
float candidate_error(const std::vector<float>& genes, const PositionSets& sets) {
    // The genes go into the global first, and then a new pattern table is made and installed. Both
    // stay in place after the measurement until the next call.
    tuning_genes = genes;
    PlayoutPatternTable::install(std::make_unique<PlayoutPatternTable>());
    return position_sets_mse(sets);
}

}  // namespace

void cmd_genetune(Game&, const CommandId& id, const std::string&) {
    const PositionSets sets = load_position_sets();
    log_printf("Loaded %d winning, %d losing positions, %d drawn\n",
               static_cast<int>(sets.wins.size()), static_cast<int>(sets.losses.size()),
               static_cast<int>(sets.draws.size()));
    if (sets.wins.empty() && sets.losses.empty() && sets.draws.empty()) {
        gtp_reply_fail(id, "No positions loaded");
        return;
    }
    // Measured with whatever genes and table are installed before tuning starts.
    log_printf("Starting MSE: %f\n", static_cast<double>(position_sets_mse(sets)));

    Xoroshiro128Plus& rng = thread_rng();
    log_printf("Filling pool of %d entries...", GENE_POOL_SIZE);
    GenePool pool;
    pool.genes.resize(GENE_POOL_SIZE);
    for (std::vector<float>& candidate : pool.genes) {
        for (int j = 0; j < TUNING_GENE_COUNT; ++j) candidate.push_back(random_gene(rng.next()));
    }
    // Slots hold ERROR_SENTINEL until measured.
    pool.errors.assign(GENE_POOL_SIZE, ERROR_SENTINEL);
    log_printf("done\n");

    log_printf("Getting pool errors...\n");
    for (int k = 0; k < GENE_POOL_SIZE; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        pool.errors[slot] = candidate_error(pool.genes[slot], sets);
        // best_error tracks the lowest error among the slots measured so far.
        pool.best_error = std::min(pool.best_error, pool.errors[slot]);
        log_printf("MSE: %f BMSE: %f Pool %d\n", static_cast<double>(pool.errors[slot]),
                   static_cast<double>(pool.best_error), k);
    }

    int generation = 1;
    do {
        // Slots are replaced in place during a generation, so later tournaments in the same
        // generation already see the children settled before them.
        for (int k = 0; k < GENE_POOL_SIZE; ++k) {
            const int father = pool.tournament(rng);
            const int mother = pool.tournament(rng);
            std::vector<float> child = pool.child_of(father, mother, rng);
            const float error = candidate_error(child, sets);
            pool.settle(k, std::move(child), error, father, mother);
        }
        log_printf("New generation : %d\n", generation++);
    } while (pool.best_error > 0.0f);
    gtp_reply_ok(id, "%s", "");
}
