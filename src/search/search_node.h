#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "board/board.h"
#include "board/playout.h"
#include "network/network.h"
#include "util/spinlock.h"

struct Position;

// One node of the tree that all search threads share. Counters and sums are
// atomics updated without the lock; flags, thresholds, priors and the child
// links change only under the node's lock. The links and the few flags that
// are also read outside the lock are atomics read relaxed: a stale read there
// only postpones a decision to the next simulation.
struct SearchNode {
    std::atomic<SearchNode*> first_child{nullptr};
    std::atomic<SearchNode*> next_sibling{nullptr};
    int move = PASS_MOVE;
    std::atomic<double> black_result_sum{0.0};
    std::atomic<int> visits{0};
    // An all-moves-as-first mean of 0.5 worth 20 virtual visits, from the
    // view of the player who made move.
    std::atomic<double> amaf_sum{10.0};
    std::atomic<int> amaf_visits{20};
    float prior = 0.0f;
    std::atomic<bool> value_passed_up{false};
    std::atomic<double> black_value_sum{0.0};
    std::atomic<int> value_count{0};
    int stones_at_creation = 0;
    bool value_eval_pending = false;
    std::atomic<bool> valid{true};
    int expand_threshold = 1;
    bool pattern_expanded = false;
    bool net_expanded = false;
    int net_threshold = 1;
    int net_evals = 0;
    bool net_eval_pending = false;
    Spinlock lock;

    SearchNode() = default;
    SearchNode(const SearchNode&) = delete;
    SearchNode& operator=(const SearchNode&) = delete;

    bool has_children() const { return first_child.load(std::memory_order_acquire) != nullptr; }
    SearchNode* child() const { return first_child.load(std::memory_order_acquire); }
    SearchNode* sibling() const { return next_sibling.load(std::memory_order_relaxed); }

    // The Monte Carlo winrate for color; about -0.05..1.05 because of the
    // margin bonus of the rewards. Only for nodes with visits.
    float winrate(int color) const;
    // The mean of the value-network evaluations for color.
    float value_mean(int color) const;
    // The winrate mixed with the value mean, the network's share falling
    // with the stones on the board when the node was made.
    float mixed_winrate(int color) const;
    // amaf_sum / amaf_visits.
    float amaf_mean() const;

    // The back-up of one simulation result at a node whose side to move is
    // side: the AMAF statistics of the children whose moves side played
    // first, and the node's own statistics (the handed-up value only when
    // count_value).
    void credit_amaf(int side, const PlayoutResult& result);
    void add_result(int side, const PlayoutResult& result, bool count_value);

    // Highest prior first; the caller holds the lock.
    void sort_by_prior();
    // Scales the children's priors to sum to 1; takes the lock.
    void scale_priors_to_unit_sum();
    // Best choice for color first, by ChildOrder; takes the lock.
    void sort_for_choice(int color);
    // Frees every descendant; the node itself is the caller's.
    void delete_subtree();

    // ---- Expansion (expansion.cpp) ------------------------------------------

    // Up to 35 children (15 when narrow) for the best predictor scores;
    // without include_pass the pass competes with a score of 0.
    void expand_from_patterns(std::atomic<int>& node_counter, const Position& position,
                              bool include_pass, bool narrow);
    // A policy evaluation when the node's gates allow one: with full all
    // eight symmetries merged as the first evaluation, otherwise the next
    // symmetry.
    void request_net_eval(std::atomic<int>& node_counter, const Position& position, bool full);
    // Merges the probabilities into the children's priors and creates
    // children for the best 35 moves that have none yet.
    void expand_from_net(std::atomic<int>& node_counter, const Position& position,
                         const std::vector<ScoredMove>& moves, bool first);
};

// Rewards of a simulation whose normalised score is m (black's view):
// black's reward, and the all-moves-as-first reward credited to color's
// moves (nothing for the side that lost).
double black_reward(float m);
double amaf_reward(int color, float m);

// A child as the choice order sees it.
struct ChildRank {
    float score;
    int visits;
    SearchNode* node;
};

// True when a ranks before b: visited children before unvisited ones; two
// children that both have more than maturity visits and more than half of
// the most-visited child's visits by score; other visited ones by visits;
// unvisited ones by prior. Children still equal go by prior, then by vertex.
struct ChildOrder {
    int maturity;
    int max_visits;
    bool operator()(const ChildRank& a, const ChildRank& b) const;
};

// The thresholds a new child gets: moves next to weak strings are expanded
// and evaluated sooner. pattern_rules adds the middle step for a move next
// to an own two-liberty string.
struct ChildThresholds {
    int expand;
    int net;
};
ChildThresholds child_thresholds(const Board& board, int move, bool pattern_rules);
