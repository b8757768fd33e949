/*
 * Runs the tree search: each worker thread copies the game position and calls simulate on the
 * root. simulate consults the transposition table, may hand up a value-network evaluation, and
 * expands a leaf from patterns once it has enough visits. It then picks a child with select_child
 * (a prior-window PUCT rule on network-expanded nodes, RAVE otherwise) and recurses through
 * descend, ending in a playout at a leaf, on a repetition or when nothing is selectable. On the
 * way back each node adds the result to its sums and credits all-moves-as-first statistics to the
 * children whose moves the side played first. Node counters are relaxed atomics, while selection,
 * crediting and re-sorting of a child list hold the node's spinlock.
 */
#include "search/search.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "board/owner_stats.h"
#include "board/random.h"
#include "network/backend.h"
#include "network/input_planes.h"
#include "network/network.h"
#include "search/transposition_table.h"
#include "util/log.h"
#include "util/settings.h"

Search::Search(Game& g) : game(&g) {
    root.stones_at_creation = g.stones_on_board[BLACK] + g.stones_on_board[WHITE];
    // A playout_limit of 0 means no limit, so only running ends the workers.
    max_playouts = playout_limit == 0 ? INT_MAX : playout_limit;
    // Networks are used only when enabled and only on a board of NET_BOARD_SIZE.
    use_networks(nets_enabled && g.size == NET_BOARD_SIZE);
}

void Search::use_networks(bool on) {
    use_nets = on;
    // The exploration term keeps the same weight whatever ran before, so a
    // network search does not depend on an earlier search on another size.
    uct_coefficient = 0.00025f;
    // These are process-wide values shared by every search; network mode leaves
    // rave_first_play_value as it was.
    if (use_nets) {
        rave_equivalence = 9.5f;
        rave_prior_bias = 0.00075f;
    } else {
        rave_first_play_value = 1.3f;
        rave_equivalence = 32.0f;
        rave_prior_bias = 0.0035f;
    }
}

// Grows with the log of the visits as 3(ln v − 3) + 2, never below 2. 28 or fewer visits give 2,
// 100 visits give 3·1.605 + 2 = 6.8, so 6 children, and 1000 visits give 13.
int rave_child_limit(int visits) {
    if (visits <= 0) return 2;
    const double limit = 3.0 * (std::log(static_cast<double>(visits)) - 3.0) + 2.0;
    return std::max(2, static_cast<int>(limit));
}

// A win scores 1 plus a twentieth of the margin, a jigo 0.5, and a loss a twentieth of the margin,
// which is negative. Margin 4 gives 1.2 and margin −4 gives −0.2, so sums and means built from it
// are not confined to 0..1.
double black_reward(float m) {
    const double margin = m;
    if (margin > 0) return 1.0 + 0.05 * margin;
    if (margin == 0) return 0.5;
    return 0.05 * margin;
}

double amaf_reward(int color, float m) {
    const double margin = m;
    if (margin == 0) return 0.5;
    if (color == BLACK) return margin > 0 ? 1.0 + 0.05 * margin : 0.0;
    return margin < 0 ? 1.0 - 0.05 * margin : 0.0;
}

namespace {

// Centiseconds the pondering waits for a next line before it starts.
constexpr int PONDER_SETTLE_TIME = 5;

// The random term that spreads the choices of many threads running through
// the same node at once, in place of a virtual loss.
float selection_noise() {
    // Fewer than six threads get no noise at all.
    if (thread_count < 6) return 0.0f;
    const float amplitude = thread_count >= 12 ? 0.04f : 0.0025f;
    // The top 24 bits of a 64-bit draw, scaled by 2^-24 into [0, 1) and then by the amplitude:
    // under 0.04 with 12 or more threads, under 0.0025 with 6 to 11.
    const auto r = static_cast<float>(thread_rng().next() >> 40);
    return r * (1.0f / 16777216.0f) * amplitude;
}

}  // namespace

void SearchNode::credit_amaf(int side, const PlayoutResult& result) {
    const double reward = amaf_reward(side, result.normalized_score);
    const VertexSet& firsts = result.first_moves[side];
    std::lock_guard<Spinlock> guard(lock);
    // The lock keeps the child list fixed while it is walked; pass children and moves that side
    // did not play first get nothing.
    for (SearchNode* c = child(); c != nullptr; c = c->sibling()) {
        if (c->move == PASS_MOVE || !firsts.test(static_cast<std::size_t>(c->move))) continue;
        c->amaf_visits.fetch_add(1, std::memory_order_relaxed);
        // A loss for side adds a visit but nothing to the sum.
        if (reward != 0.0) c->amaf_sum.fetch_add(reward, std::memory_order_relaxed);
    }
}

void SearchNode::add_result(int side, const PlayoutResult& result, bool count_value) {
    const float m = result.normalized_score;
    // visits and amaf_visits both count every result, whatever its outcome.
    visits.fetch_add(1, std::memory_order_relaxed);
    amaf_visits.fetch_add(1, std::memory_order_relaxed);
    black_result_sum.fetch_add(black_reward(m), std::memory_order_relaxed);
    // The node's own all-moves-as-first view is that of the player who
    // moved into it.
    const double own_credit = amaf_reward(1 - side, m);
    if (own_credit != 0.0) amaf_sum.fetch_add(own_credit, std::memory_order_relaxed);
    // count_value is false when this node handed up its own evaluation in this simulation, because
    // evaluate_value_if_due already put that value into the node's sums.
    if (count_value && result.has_value) {
        black_value_sum.fetch_add(result.value, std::memory_order_relaxed);
        value_count.fetch_add(1, std::memory_order_relaxed);
    }
}

namespace {

// The child with the highest score among the first limit valid children of
// node, in list order (the first of equal scores wins); score may return
// nothing to end the walk early.
template <typename Score>
SearchNode* best_scored_child(SearchNode& node, int limit, Score score) {
    SearchNode* chosen = nullptr;
    // Any score above −1000 is taken; the result is null when no valid child lies within the limit
    // or the first child scored returns nothing.
    float best = -1000.0f;
    int seen = 0;
    for (SearchNode* c = node.child(); c != nullptr && seen < limit; c = c->sibling()) {
        // Invalid children are skipped without using up the limit.
        if (!c->valid.load(std::memory_order_relaxed)) continue;
        ++seen;
        const std::optional<float> value = score(*c);
        if (!value) break;
        // The strict comparison keeps the first of equal scores.
        if (*value > best) {
            best = *value;
            chosen = c;
        }
    }
    return chosen;
}

// Selection among the children of a network-expanded node: the mixed
// winrate with a prior bonus, only among children whose prior lies within a
// window (widening with the visits) of the first child's.
SearchNode* select_by_prior(SearchNode& node, int color, int limit, int total) {
    // total is 1 plus the visits of the considered children, so its log is never negative; a total
    // of 1 makes sqrt_term 0.
    const float x = static_cast<float>(total);
    const float ln_x = std::log(x);
    const float sqrt_term = total == 1 ? 0.0f : std::sqrt(ln_x / x);
    const double root_x = std::sqrt(static_cast<double>(total));
    float first_prior = 0.0f;
    // The first valid child's prior is the reference; when the children are in sort_by_prior's
    // descending order, it is the highest prior.
    for (SearchNode* c = node.child(); c != nullptr; c = c->sibling()) {
        if (c->valid.load(std::memory_order_relaxed)) {
            first_prior = c->prior;
            break;
        }
    }
    // A child passes while p·window ≥ first_prior; a window of 4, for example, admits priors down
    // to a quarter of the first one.
    const float window = prior_window_slope * ln_x + prior_window_base;
    return best_scored_child(node, limit, [&](SearchNode& c) -> std::optional<float> {
        const float p = c.prior;
        // The walk ends at the first child outside the window; in descending-prior order every
        // later child is outside as well.
        if (p * window < first_prior) return std::nullopt;
        const int n = c.visits.load(std::memory_order_relaxed);
        if (n > 0) {
            const float w = c.mixed_winrate(color);
            // The bonus p·√total/(n+1) shrinks as the child's own visits grow.
            const auto bonus = static_cast<float>(puct_coefficient * p * root_x / (n + 1));
            return (w + selection_noise()) - (low_prior_penalty / p) * sqrt_term + bonus;
        }
        // An unvisited child takes first_play_value in place of a winrate and gets the full bonus
        // (n+1 is 1). With a total of 1 the penalty factor is 1 rather than 0, so a low prior
        // still costs something at a fresh node.
        const float noise = selection_noise();
        const double sum =
            static_cast<double>(first_play_value + noise) -
            static_cast<double>(low_prior_penalty / p) * (total > 1 ? sqrt_term : 1.0f) +
            puct_coefficient * p * root_x;
        return static_cast<float>(sum);
    });
}

// Selection among the children of a pattern-expanded node: UCT mixed with
// the all-moves-as-first mean and a prior bias, the mix moving to UCT as the
// child's visits grow.
SearchNode* select_by_rave(SearchNode& node, int color, int limit, int total) {
    const float ln_x = std::log(static_cast<float>(total));
    return best_scored_child(node, limit, [&](SearchNode& c) -> std::optional<float> {
        const int n = c.visits.load(std::memory_order_relaxed);
        const float p = c.prior;
        const float amaf = c.amaf_mean();
        // beta, the share of the all-moves-as-first mean, is max(0, 1 − ln(n+1)/rave_equivalence).
        // An unvisited child gives 1, and n = 100 with equivalence 32 gives 1 − 4.615/32 ≈ 0.856.
        // With 9.5, beta reaches 0 at about 13,360 visits.
        const auto beta =
            static_cast<float>(std::max(0.0, 1.0 - std::log(n + 1.0) / rave_equivalence));
        float u;
        float bias;
        if (n > 0) {
            u = c.mixed_winrate(color) + selection_noise() +
                uct_coefficient * std::sqrt(ln_x / static_cast<float>(n));
            // The prior bias fades as 1/√n.
            bias = std::sqrt(rave_prior_bias * p / static_cast<float>(n));
        } else {
            // With n = 0, beta is 1, so this value gets weight 0 and the score is the AMAF mean
            // plus √(rave_prior_bias·p).
            u = rave_first_play_value;
            bias = std::sqrt(rave_prior_bias * p);
        }
        return beta * (amaf + bias) + (1.0f - beta) * u;
    });
}

}  // namespace

bool Search::evaluate_value_if_due(PlayoutResult& result, const TrackedPosition& position,
                                   SearchNode& node) {
    // This cheap unlocked check skips the work when networks are off, the node already has a
    // value, or its visits are not above value_eval_visits.
    if (!use_nets || node.value_count.load(std::memory_order_relaxed) != 0 ||
        node.visits.load(std::memory_order_relaxed) <= value_eval_visits) {
        return false;
    }
    bool evaluate = false;
    {
        std::lock_guard<Spinlock> guard(node.lock);
        // Checked again under the lock; the pending flag lets exactly one thread claim the
        // evaluation, and the others go on without it.
        if (node.value_count.load(std::memory_order_relaxed) == 0 && !node.value_eval_pending) {
            node.value_eval_pending = true;
            evaluate = true;
        }
    }
    if (evaluate) {
        // The evaluation runs outside the lock, so other threads keep selecting through the node
        // meanwhile.
        ensure_networks_ready();
        float v = evaluate_value_net(position, RANDOM_SYMMETRY);
        // The network's value is for the side to move; it is flipped to black's view, which every
        // sum here keeps.
        if (position.side_to_move == WHITE) v = 1.0f - v;
        std::lock_guard<Spinlock> guard(node.lock);
        node.black_value_sum.fetch_add(v, std::memory_order_relaxed);
        node.value_count.fetch_add(1, std::memory_order_relaxed);
    }
    // The value is handed up only once: the first simulation that finds it ready and the flag
    // unset takes it, with a second check under the lock.
    if (node.value_passed_up.load(std::memory_order_relaxed) ||
        node.value_count.load(std::memory_order_relaxed) == 0) {
        return false;
    }
    std::lock_guard<Spinlock> guard(node.lock);
    if (node.value_passed_up.load(std::memory_order_relaxed)) return false;
    result.value = static_cast<float>(node.black_value_sum.load());
    result.has_value = true;
    node.value_passed_up.store(true, std::memory_order_relaxed);
    return true;
}

SearchNode* Search::select_child(SearchNode& node, int color) {
    std::lock_guard<Spinlock> guard(node.lock);
    // Network-expanded nodes consider 35 children, pattern-expanded nodes in network mode consider
    // pattern_child_limit, and other nodes consider rave_child_limit of their visits.
    const int limit = node.net_expanded ? 35
                      : use_nets        ? pattern_child_limit
                                 : rave_child_limit(node.visits.load(std::memory_order_relaxed));
    // total starts at 1, so the selection rules never take the log of zero.
    int total = 1;
    int seen = 0;
    for (SearchNode* c = node.child(); c != nullptr && seen < limit; c = c->sibling()) {
        if (!c->valid.load(std::memory_order_relaxed)) continue;
        total += c->visits.load(std::memory_order_relaxed);
        ++seen;
    }
    // The node's lock, taken above, is held through the whole walk of either rule.
    return node.net_expanded ? select_by_prior(node, color, limit, total)
                             : select_by_rave(node, color, limit, total);
}

void Search::descend(PlayoutResult& result, TrackedPosition& position, SearchNode& chosen) {
    if (chosen.move == PASS_MOVE) {
        position.pass_and_track();
    } else {
        position.play_and_track(position.side_to_move, chosen.move);
        const auto& history = position.stones_hash_history;
        // The hash is searched for in the history with its last entry left out.
        const bool repeats = std::find(history.begin(), history.end() - 1, position.stones_hash) !=
                             history.end() - 1;
        // A repeating move is marked invalid for every later selection, and this simulation ends
        // with a playout from the repeated position; chosen itself gets no result.
        if (repeats) {
            {
                std::lock_guard<Spinlock> guard(chosen.lock);
                chosen.valid.store(false, std::memory_order_relaxed);
            }
            run_playout(result, position, false, true);
            return;
        }
    }
    PlayoutResult below;
    // simulate clears its result first, and the child's result then replaces this one whole.
    simulate(below, position, chosen);
    result = below;
}

void Search::simulate(PlayoutResult& result, TrackedPosition& position, SearchNode& node) {
    // The worker reuses the same result object for every simulation, so it is cleared here.
    result.clear();
    // The side and hash are taken before descend changes the position; both the backup and the
    // table store use them.
    const int s = position.side_to_move;
    const std::uint64_t h = position.full_hash;
    // The table is consulted for this hash before the node is used, and it is written again after
    // the backup.
    TranspositionTable::instance().lookup(h, node);

    const bool handed_up_own = evaluate_value_if_due(result, position, node);

    // Only a leaf with more than expand_threshold visits is expanded, and only while node_count is
    // at most MAX_SEARCH_NODES; after that, leaves stay leaves and end in playouts.
    if (!node.has_children() &&
        node.visits.load(std::memory_order_relaxed) > node.expand_threshold &&
        node_count.load(std::memory_order_relaxed) <= MAX_SEARCH_NODES) {
        node.expand_from_patterns(node_count, position, false, use_nets);
    }

    if (!node.has_children()) {
        run_playout(result, position, false, true);
    } else {
        // The request is repeated on every pass through a node that has more than net_threshold
        // visits.
        if (use_nets && node.visits.load(std::memory_order_relaxed) > node.net_threshold) {
            node.request_net_eval(node_count, position, false);
        }
        SearchNode* chosen = select_child(node, s);
        if (chosen == nullptr) {
            run_playout(result, position, false, true);
        } else {
            descend(result, position, *chosen);
        }
        // The credit goes to side s and uses whatever result came back, from a playout or from the
        // subtree.
        node.credit_amaf(s, result);
    }

    node.add_result(s, result, !handed_up_own);
    TranspositionTable::instance().store(h, node);
}

void search_worker_thread(SearchWorkerArg* arg) {
    backend_prepare_thread();
    Search& search = *arg->search;
    PlayoutResult result;
    // The loop is do-while, so every worker runs at least one simulation even if running is
    // already false or the limit has been reached.
    do {
        // Each simulation starts from a fresh copy of the game.
        TrackedPosition copy = *arg->game;
        search.simulate(result, copy, *arg->root);
        search.playout_count.fetch_add(1);
    } while (search.running.load(std::memory_order_relaxed) &&
             search.playout_count.load(std::memory_order_relaxed) < search.max_playouts);
    // The worker waits for the backend's outstanding evaluations before it ends and frees its
    // argument.
    backend_wait_for_evals();
    delete arg;
}

void Search::start_workers(std::vector<std::thread>& workers, int count) {
    try {
        for (int i = 0; i < count; ++i) {
            // The unique_ptr owns the argument until its thread exists, so a failing thread
            // constructor frees it; after that, the worker frees it.
            auto arg = std::make_unique<SearchWorkerArg>(SearchWorkerArg{game, this, &root});
            workers.emplace_back(search_worker_thread, arg.get());
            arg.release();
        }
    } catch (const std::system_error&) {
        // The workers already running share this search: they stop before it goes.
        stop_workers(workers);
        // The error is rethrown only after running has been cleared and every started worker has
        // been joined.
        throw;
    }
}

void Search::stop_workers(std::vector<std::thread>& workers) {
    // Clearing running ends each worker's loop after its current simulation.
    running.store(false);
    backend_wait_for_evals();
    for (std::thread& worker : workers) worker.join();
    workers.clear();
}

void Search::ponder(const std::function<void()>& wait) {
    // running is set before the lead starts, so the lead's settle loop and the workers run.
    running.store(true);
    playout_count.store(0);
    std::vector<std::thread> workers;
    std::thread lead;
    // The root is prepared on the lead, so that the next line is read, and
    // stamped, the moment it comes. Pondering follows the reply to a
    // command: a thread it cannot start ends the pondering, which has no
    // reply to fail.
    try {
        lead = std::thread(&Search::lead_ponder, this, std::ref(workers));
    } catch (const std::system_error& error) {
        log_printf("Cannot ponder: %s\n", error.what());
        return;
    }
    wait();
    running.store(false);
    // The lead is joined before stop_workers because it may still be adding threads to workers;
    // after the join, the list is complete.
    lead.join();
    stop_workers(workers);

    log_printf("\n");
    print_root_stats(*game, root);
    log_printf("\n%d visits, %d nodes\n\n", root.visits.load(), node_count.load());
}

void Search::lead_ponder(std::vector<std::thread>& workers) {
    log_printf("Pondering with komi %.1f\n", static_cast<double>(game->komi));
    // A line that follows at once, as the genmove a controller sends right
    // after time_left, ends the pondering before it has paid for the root's
    // networks, so the move's own budget does not.
    const Timestamp start = now();
    // Polls every millisecond for up to PONDER_SETTLE_TIME centiseconds; if wait returns within
    // that time, nothing is prepared.
    while (running.load() && elapsed_centiseconds(start, now()) < PONDER_SETTLE_TIME) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!running.load()) return;
    backend_prepare_thread();
    try {
        // Refreshes the ownership statistics the predictor reads.
        OwnerStats::reset_all();
        // Runs 64 estimate playouts from the game position.
        playout_estimate(*game, 64, nullptr);
        prepare_root(game->side_to_move, VertexSet{}, true);
        // A stop during root preparation starts no workers.
        if (!running.load()) return;
        // Starts thread_count − 1 other workers; this thread becomes the last one.
        start_workers(workers, thread_count - 1);
    } catch (const std::system_error& error) {
        log_printf("Cannot ponder: %s\n", error.what());
        return;
    }
    // The argument goes on the heap because search_worker_thread deletes it.
    search_worker_thread(new SearchWorkerArg{game, this, &root});
}

std::string Search::pv_text(TrackedPosition& position, SearchNode& node) {
    // A leaf gives an empty string, which ends the recursion.
    if (!node.has_children()) return "";
    const int color = position.side_to_move;
    // sort_for_choice takes the node's lock itself and puts the best-ranked child first.
    node.sort_for_choice(color);
    SearchNode* best = node.child();
    std::string text = position.vertex_to_gtp(best->move) + " ";
    position.play_and_track(color, best->move);
    text += pv_text(position, *best);
    // After the recursion, the prior order is restored under the lock, because sort_by_prior takes
    // no lock; later selections then see the highest prior first again.
    std::lock_guard<Spinlock> guard(node.lock);
    node.sort_by_prior();
    return text;
}

void Search::print_progress() {
    const int s = game->side_to_move;
    // The variation is played on a copy, so the game is left untouched.
    TrackedPosition copy = *game;
    const std::string pv = pv_text(copy, root);
    const int visits = root.visits.load();
    // With no visits, 0 is shown rather than dividing by zero visits.
    const float plain = visits > 0 ? root.winrate(s) * 100.0f : 0.0f;
    const float mixed = visits > 0 ? root.mixed_winrate(s) * 100.0f : 0.0f;
    // The network figures are printed only once the root has a value evaluation, since value_mean
    // divides by value_count.
    if (use_nets && root.value_count.load() > 0) {
        log_printf("Nodes: %d, Win: %5.2f%% (MC:%5.2f%%/VN:%5.2f%%), PV: %s\n", visits, mixed,
                   plain, root.value_mean(s) * 100.0f, pv.c_str());
    } else {
        log_printf("Nodes: %d, Win: %5.2f%%, PV: %s\n", visits, plain, pv.c_str());
    }
}

void Search::print_root_stats(const Game& g, SearchNode& node) {
    if (!node.has_children()) return;
    const int s = g.side_to_move;
    node.sort_for_choice(s);
    SearchNode* best = node.child();
    // Visited children sort first, so an unvisited best means no child has been visited, and
    // nothing is printed.
    if (best->visits.load() == 0) return;

    int shown = 0;
    for (SearchNode* c = best; c != nullptr && shown < 6; c = c->sibling(), ++shown) {
        const std::string vertex = g.vertex_to_gtp(c->move);
        const int n = c->visits.load();
        if (use_nets) {
            const int evals = c->value_count.load();
            // W is the mixed winrate, U the playout winrate, V the value mean with its evaluation
            // count, and N the prior, all in percent.
            log_printf("%4s -> %7d (W: %5.2f%%) (U: %5.2f%%) (V: %5.2f%%: %6d) (N: %4.1f%%) PV: ",
                       vertex.c_str(), n, n > 0 ? c->mixed_winrate(s) * 100.0f : 0.0f,
                       n > 0 ? c->winrate(s) * 100.0f : 0.0f,
                       evals > 0 ? c->value_mean(s) * 100.0f : 0.0f, evals, c->prior * 100.0f);
        } else {
            // R is the all-moves-as-first mean, followed by its visit count.
            log_printf(
                "%4s -> %7d (U: %5.2f%%) (R: %5.2f%%: %7d) (N: %4.1f%%) PV: ", vertex.c_str(), n,
                n > 0 ? c->winrate(s) * 100.0f : 0.0f, n > 0 ? c->amaf_mean() * 100.0f : 0.0f,
                c->amaf_visits.load(), c->prior * 100.0f);
        }
        TrackedPosition copy = g;
        // Each line's variation is played on a fresh copy with that child's move already made.
        copy.play_and_track(s, c->move);
        const std::string line = vertex + " " + pv_text(copy, *c);
        log_printf("%s\n", line.c_str());
    }

    const int root_visits = node.visits.load();
    TrackedPosition copy = g;
    // pv_text sorts the root for choice again and leaves it in prior order; best still points at
    // the same child.
    const std::string pv = pv_text(copy, node);
    log_printf("====================================\n%d visits, score %5.2f%% (from %5.2f%%) PV: ",
               best->visits.load(), best->mixed_winrate(s) * 100.0f,
               root_visits > 0 ? node.mixed_winrate(s) * 100.0f : 0.0f);
    log_printf("%s\n", pv.c_str());
}
