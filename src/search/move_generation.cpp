#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "board/owner_stats.h"
#include "board/random.h"
#include "book/book_data.h"
#include "network/backend.h"
#include "network/input_planes.h"
#include "network/network.h"
#include "search/search.h"
#include "solver/dead_stones.h"
#include "util/log.h"
#include "util/settings.h"

namespace {

constexpr std::uint64_t LAST_BOOK_MOVE_NUMBER = 29;
constexpr int ESTIMATE_PLAYOUTS = 64;
constexpr int PROGRESS_INTERVAL = 250;
constexpr int EXIT_CHECK_PERIOD = 128;
constexpr int MIN_RESIGN_VISITS = 91;
// The longest search, in centiseconds, of a move that cannot afford the
// networks: with what the estimate and the expansion take, the move is
// answered within a few tens of milliseconds.
constexpr int QUICK_SEARCH_TIME = 2;

// A book move for color, chosen with probability count / total among the
// legal moves whose resulting position the book holds; nothing when none.
std::optional<int> book_move(const Position& position, int color) {
    const std::vector<BookMove> moves = find_book_moves(position, color);
    const std::uint64_t r = thread_rng().next();
    if (moves.empty()) return std::nullopt;
    log_printf("%d book moves, %d total positions\n", static_cast<int>(moves.size()),
               static_cast<int>(moves.back().running_total));
    return pick_book_move(moves, r);
}

// Whether the first child's prior stands out so far that the search may end
// early: at least 0.6 and ten times the second's.
bool dominant_first_prior(SearchNode& root, float* first_prior, float* second_prior) {
    std::lock_guard<Spinlock> guard(root.lock);
    SearchNode* first = root.child();
    if (first == nullptr) return false;
    SearchNode* second = first->sibling();
    *first_prior = first->prior;
    *second_prior = second != nullptr ? second->prior : 0.0f;
    return first->prior >= 0.6f && (second == nullptr || second->prior * 10.0f < first->prior);
}

// Takes the root's children other than the pass whose move is doomed out of
// the tree.
template <typename Doomed>
void remove_root_children(SearchNode& root, Doomed&& doomed) {
    std::vector<SearchNode*> marked;
    {
        std::lock_guard<Spinlock> guard(root.lock);
        for (SearchNode* c = root.child(); c != nullptr; c = c->sibling()) {
            if (c->move != PASS_MOVE && doomed(c->move)) marked.push_back(c);
        }
    }
    for (SearchNode* gone : marked) {
        std::lock_guard<Spinlock> guard(root.lock);
        SearchNode* previous = nullptr;
        for (SearchNode* c = root.child(); c != nullptr; previous = c, c = c->sibling()) {
            if (c != gone) continue;
            if (previous == nullptr) {
                root.first_child.store(c->sibling(), std::memory_order_release);
            } else {
                previous->next_sibling.store(c->sibling(), std::memory_order_relaxed);
            }
            c->delete_subtree();
            delete c;
            break;
        }
    }
}

// Moves that repeat an earlier whole-board position cannot be played.
void prune_superko_children(SearchNode& root, const Game& game, int color) {
    remove_root_children(root, [&](int move) {
        TrackedPosition copy = game;
        copy.play_and_track(color, move);
        const auto& history = copy.stones_hash_history;
        return std::find(history.begin(), history.end() - 1, copy.stones_hash) != history.end() - 1;
    });
}

SearchNode* first_non_pass(SearchNode& root) {
    for (SearchNode* c = root.child(); c != nullptr; c = c->sibling()) {
        if (c->move != PASS_MOVE) return c;
    }
    return nullptr;
}

// The first root child, in choice order, that settles a read area color's
// way where who moves first decides it (an open ko, an unsettled shape):
// a pass would leave that area to the opponent, and under area scoring the
// move costs nothing.
SearchNode* first_settling_move(SearchNode& root, const Position& position, int color) {
    const VertexSet settling = settling_moves(position, color, 0);
    if (settling.none()) return nullptr;
    for (SearchNode* c = root.child(); c != nullptr; c = c->sibling()) {
        if (c->move != PASS_MOVE && settling.test(static_cast<std::size_t>(c->move))) return c;
    }
    return nullptr;
}

}  // namespace

int RootCost::estimate() const {
    static_assert(KEPT == 3, "the middle of three");
    const int a = recent_[0];
    const int b = recent_[1];
    const int c = recent_[2];
    switch (count_) {
        case 0:
            return 0;
        case 1:
            return a;
        case 2:
            return std::min(a, b);
        default:
            return std::max(std::min(a, b), std::min(std::max(a, b), c));
    }
}

bool RootCost::affordable(int budget) const {
    // The quick moves hardly touched their budgets.
    return static_cast<long long>(budget) * (quick_run_ + 1) > estimate();
}

void RootCost::record_full(int centiseconds) {
    recent_[static_cast<std::size_t>(next_)] = centiseconds;
    next_ = (next_ + 1) % KEPT;
    count_ = std::min(count_ + 1, KEPT);
    quick_run_ = 0;
}

RootCost& root_cost_for(int size) {
    static RootCost costs[MAX_BOARD_SIZE + 1];
    return costs[std::clamp(size, 0, MAX_BOARD_SIZE)];
}

int expected_moves_for(int size) {
    // A 2x2 board would otherwise expect no move at all.
    return std::max(1, size * size / 5);
}

int move_time_budget(const GameClock& clock, int color, int lag) {
    // Wide enough for every sum of clock values and the margin.
    const long long byo = clock.byo_yomi_time;
    const long long stones = clock.byo_yomi_stones;
    const long long periods = clock.byo_yomi_periods;
    const long long left = clock.time_left[color];
    const long long moves = clock.expected_moves;
    long long budget;
    if (byo == 0) {
        budget = (left - lag) / moves;
    } else if (stones == 0 && periods == 0) {
        // GTP's "no time limit": the engine thinks as it would on a fresh
        // default clock, instead of for weeks.
        budget = (DEFAULT_CLOCK.main_time - lag) / moves;
    } else if (stones > 0) {
        if (!clock.in_byo_yomi[color]) {
            const long long per_stone = byo / stones - lag;
            budget = std::max(0LL, per_stone) + (left + per_stone) / moves;
        } else {
            budget = (left - lag) / std::max(1, clock.period_stones_left[color]);
        }
    } else if (!clock.in_byo_yomi[color]) {
        budget = (left + byo * (clock.periods_remaining[color] - 1) - lag) / moves +
                 std::max(0LL, byo - lag);
    } else {
        budget = byo - lag;
    }
    return static_cast<int>(std::clamp<long long>(budget, 0, INT_MAX));
}

void charge_clock(GameClock& clock, int color, int used) {
    const int byo = clock.byo_yomi_time;
    const int stones = clock.byo_yomi_stones;
    const int periods = clock.byo_yomi_periods;
    // Without a time limit nothing ever refills time_left.
    clock.time_left[color] =
        bounded_centiseconds(static_cast<long long>(clock.time_left[color]) - used);
    if (clock.in_byo_yomi[color]) {
        if (stones > 0) {
            --clock.period_stones_left[color];
        } else if (periods > 0 && used > byo) {
            --clock.periods_remaining[color];
        }
        if (stones > 0 && clock.period_stones_left[color] <= 0) {
            clock.time_left[color] = byo;
            clock.period_stones_left[color] = stones;
        } else if (periods > 0) {
            clock.time_left[color] = byo;
        }
    } else if (clock.time_left[color] <= 0) {
        clock.time_left[color] = byo;
        clock.period_stones_left[color] = stones;
        clock.periods_remaining[color] = periods;
        clock.in_byo_yomi[color] = true;
    }
}

int Search::generate_move(int color, int flags, const Timestamp& received) {
    GameClock& clock = game->clock;
    clock.turn_start[color] = received;
    backend_prepare_thread();
    game->set_side_to_move(color);

    clock.expected_moves = expected_moves_for(game->size);
    const int budget = move_time_budget(clock, color, move_time_margin);
    const int move = find_move(color, flags, budget - elapsed_centiseconds(received, now()));
    charge_clock(clock, color, elapsed_centiseconds(received, now()));
    return move;
}

int Search::find_move(int color, int flags, int budget) {
    if (game->move_number <= LAST_BOOK_MOVE_NUMBER) {
        if (const std::optional<int> move = book_move(*game, color)) return *move;
    }

    const Timestamp start = now();
    RootCost& root_cost = root_cost_for(game->size);
    const bool affordable = root_cost.affordable(budget);
    if (!affordable) {
        log_printf("%d cs left, a full root takes %d cs: a quick search without networks.\n",
                   std::max(budget, 0), root_cost.estimate());
        use_networks(false);
        budget = std::min(budget, QUICK_SEARCH_TIME);
    } else if (budget <= root_cost.estimate()) {
        log_printf(
            "%d cs left, a full root takes %d cs: measured again after a run of quick "
            "moves (%d).\n",
            budget, root_cost.estimate(), root_cost.quick_run());
    }
    // In the end phase (the opponent passed, or cleanup) the judgement of
    // the position decides the pass and keeps seki liberties and fills of
    // living strings out of the root; it reads within half the budget and
    // the search has the rest.
    const bool end_phase = game->last_move == PASS_MOVE || (flags & KEEP_SEKI);
    const VertexSet left_out =
        end_phase ? end_phase_left_out(*game, color, std::max(0, budget / 2)) : VertexSet{};
    estimate_root();
    prepare_root(color, left_out, affordable);
    if (affordable) {
        root_cost.record_full(elapsed_centiseconds(start, now()));
    } else {
        root_cost.record_quick();
    }

    search_until_done(color, budget, start);
    if (!root.has_children()) return PASS_MOVE;
    log_printf("\n");
    report_search(start);
    return choose_move(color, flags, std::max(0, budget - elapsed_centiseconds(start, now())));
}

void Search::estimate_root() {
    OwnerStats::reset_all();
    float score = 0.0f;
    const float estimate = playout_estimate(*game, ESTIMATE_PLAYOUTS, &score);
    if (use_nets) {
        ensure_networks_ready();
        const float net_estimate = evaluate_value_net(*game, ALL_SYMMETRIES);
        log_printf("MC winrate=%f, NN eval=%f, score=", estimate, net_estimate);
    } else {
        log_printf("MC winrate=%f, score=", estimate);
    }
    if (score > 0) {
        log_printf("B+%3.1f\n", score);
    } else {
        log_printf("W+%3.1f\n", -score);
    }
}

void Search::prepare_root(int color, const VertexSet& left_out, bool with_policy) {
    root.expand_from_patterns(node_count, *game, true, use_nets);
    if (with_policy) {
        // Asked whatever use_nets says: on 19x19 the root always carries the
        // policy network's priors; elsewhere it only gains a pass of prior 0.
        root.request_net_eval(node_count, *game, true);
    } else {
        // The predictor's priors stand in for the network's, as they do off
        // 19x19: a quick search has too few playouts to leave the predictor's
        // order by winrates alone.
        root.expand_from_net(node_count, *game, {}, true);
    }
    prune_superko_children(root, *game, color);
    remove_root_children(root,
                         [&](int move) { return left_out.test(static_cast<std::size_t>(move)); });
    // Without the policy network (off 19x19, or a quick root) the priors are
    // raw predictor strengths, about 0.01 to several hundred, where the
    // selection formula of a network-expanded node expects probabilities:
    // unscaled, they hand out the visits by prior alone and the winrates
    // hardly count. The network's own priors lose the share of the moves
    // left out.
    root.scale_priors_to_unit_sum();
}

void Search::search_until_done(int color, int budget, const Timestamp& start) {
    running.store(true);
    playout_count.store(0);
    std::vector<std::thread> workers;
    start_workers(workers, thread_count - 1);

    float first_prior = 0.0f;
    float second_prior = 0.0f;
    bool very_early_eligible = use_nets && dominant_first_prior(root, &first_prior, &second_prior);
    int last_report = 0;
    PlayoutResult result;
    for (;;) {
        TrackedPosition copy = *game;
        simulate(result, copy, root);
        playout_count.fetch_add(1);

        const int elapsed = elapsed_centiseconds(start, now());
        if (elapsed - last_report > PROGRESS_INTERVAL) {
            print_progress();
            last_report = elapsed;
        }
        if (elapsed >= budget || playout_count.load() >= max_playouts) break;

        const int played = playout_count.load();
        if (elapsed <= budget / 5 || played % EXIT_CHECK_PERIOD != 0) continue;
        if (may_exit_early(color, elapsed, budget, very_early_eligible)) break;
    }
    stop_workers(workers);
}

bool Search::may_exit_early(int color, int elapsed, int budget, bool& very_early_eligible) {
    bool stop = false;
    if (very_early_eligible) {
        // Checked once: a policy that still puts the first move far ahead
        // of the second after a fifth of the budget needs no more search.
        very_early_eligible = false;
        root.sort_for_choice(color);
        float first_prior = 0.0f;
        float second_prior = 0.0f;
        if (dominant_first_prior(root, &first_prior, &second_prior)) {
            log_printf("Allowing very early exit: score: %5.2f%% >> %5.2f%%\n",
                       first_prior * 100.0f, second_prior * 100.0f);
            stop = true;
        }
    }
    if (elapsed <= budget / 3) return stop;
    root.sort_for_choice(color);
    SearchNode* first = root.child();
    if (first == nullptr || first->visits.load() == 0) return stop;
    SearchNode* second = first->sibling();
    if (second == nullptr || second->visits.load() == 0) return true;
    const double f = first->mixed_winrate(color);
    const double g = second->mixed_winrate(color);
    const double k1 = first->visits.load();
    const double k2 = second->visits.load();
    const double low = f - 3.0 * std::sqrt(0.25 / k1);
    const double high = g + 3.0 * std::sqrt(0.25 / k2);
    if (low > high) {
        log_printf("Allowing early exit: low: %f%% > high: %f%%\n", low * 100.0, high * 100.0);
        return true;
    }
    if (f < 0.1 || f > 0.95) {
        log_printf("Allowing early exit: score: %f%%\n", f * 100.0);
        return true;
    }
    return stop;
}

void Search::report_search(const Timestamp& start) {
    print_root_stats(*game, root);
    const int elapsed = elapsed_centiseconds(start, now());
    if (elapsed > 0) {
        log_printf(
            "\n%d visits, %d nodes, %d playouts, %d p/s\n\n", root.visits.load(), node_count.load(),
            playout_count.load(),
            static_cast<int>(static_cast<long long>(playout_count.load()) * 100 / (elapsed + 1)));
    }
}

int Search::choose_move(int color, int flags, int reading_budget) {
    root.sort_for_choice(color);
    SearchNode* best = root.child();
    if (best->visits.load() == 0) return best->move;
    int move = best->move;
    float winrate = best->winrate(color);
    auto take = [&](SearchNode* c) {
        move = c->move;
        winrate = c->visits.load() > 0 ? c->winrate(color) : 1.0f;
    };
    // A pass is judged by the position it leaves, the one final_score
    // counts once it is played.
    Position passed = *game;
    passed.play(color, PASS_MOVE);
    // Where passing wins, a move of color's own that settles an open area its
    // way still comes first.
    auto settle_first = [&] {
        SearchNode* c = first_settling_move(root, *game, color);
        if (c == nullptr) return false;
        take(c);
        log_printf("Passing wins, but %s settles an open area first.\n",
                   game->vertex_to_gtp(move).c_str());
        return true;
    };
    auto passing_loses = [&](float* black_winrate) {
        const float area = final_area_score(passed, black_winrate, reading_budget);
        return (color == WHITE && area > 0) || (color == BLACK && area < 0);
    };

    if (flags & AVOID_PASS) {
        if (move == PASS_MOVE) {
            if (SearchNode* c = first_non_pass(root)) {
                take(c);
                log_printf("Preferring not to pass.\n");
            } else {
                log_printf("Pass is the only acceptable move.\n");
            }
        }
    } else if (game->last_move == PASS_MOVE) {
        float black_winrate = 0.0f;
        if (passing_loses(&black_winrate)) {
            log_printf("Passing loses, I'll play on.\n");
            if (move == PASS_MOVE) {
                if (SearchNode* c = first_non_pass(root)) take(c);
            }
        } else {
            // The playouts' win fraction guards a score that rests on their
            // own verdict; one that reading settles needs no such margin.
            // The score above read what the budget paid for: nothing more
            // is read here (0 cs).
            const float q = color == BLACK ? black_winrate : 1.0f - black_winrate;
            if (!settle_first()) {
                if (q > 0.66f) {
                    move = PASS_MOVE;
                    log_printf("Passing wins (%2.0f%%), I'll pass out.\n", q * 100.0f);
                } else if (settled_by_reading(passed, 0)) {
                    move = PASS_MOVE;
                    log_printf("Passing wins (every string read), I'll pass out.\n");
                }
            }
        }
    } else if (move == PASS_MOVE) {
        float black_winrate = 0.0f;
        if (passing_loses(&black_winrate)) {
            log_printf("Passing loses :-(\n");
            if (SearchNode* c = first_non_pass(root)) {
                take(c);
                log_printf("Avoiding pass because it loses.\n");
            } else {
                log_printf("No alternative to passing.\n");
            }
        } else if (!settle_first()) {
            log_printf("Passing wins :-)\n");
        }
    }

    if (!(flags & NEVER_RESIGN) && move != PASS_MOVE) {
        // Without value evaluations the value condition counts as met.
        const bool value_bad = best->value_count.load() == 0 || best->value_mean(color) < 0.15f;
        const bool losing = winrate < 0.1f || (winrate < 0.2f && value_bad);
        const int size = game->size;
        if (losing && best->visits.load() >= MIN_RESIGN_VISITS &&
            game->move_number > static_cast<std::uint64_t>(size * size / 3)) {
            log_printf("Score looks bad. Resigning.\n");
            return RESIGN_MOVE;
        }
    }
    return move;
}
