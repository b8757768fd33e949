/*
 * Grows a search node's children, first from the move predictor and then from the policy network.
 * expand_from_patterns scores each playable empty point plus a pass, keeps the best 15 or 35, and
 * links them under the node's spinlock. request_net_eval decides under the same lock whether
 * another network evaluation is due, then runs it at once or queues it. expand_from_net merges the
 * probabilities by blending matched priors and adding missing moves. child_thresholds gives each
 * new child its two visit thresholds, lowered near short liberties.
 */
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "board/position.h"
#include "board/scoring.h"
#include "network/backend.h"
#include "network/network.h"
#include "search/move_predictor.h"
#include "search/search_node.h"
#include "util/settings.h"

namespace {

constexpr int WIDE_CHILD_LIMIT = 35;
constexpr int NARROW_CHILD_LIMIT = 15;
constexpr int NET_CHILD_LIMIT = 35;
// A node takes at most this many network merges. A full expansion sets net_evals to it directly,
// which blocks further requests.
constexpr int MAX_NET_EVALS = 8;

// (score, vertex), sorted ascending by score and then by signed vertex, so
// the best candidates are at the end and a pass comes before every point of
// the same score.
using Candidate = std::pair<float, int>;

void sort_candidates(std::vector<Candidate>& candidates) {
    std::sort(candidates.begin(), candidates.end());
}

// The moves the expansions never consider: the ko point, eyes of the side to
// move and suicides.
bool is_excluded(const Position& position, int vertex) {
    const int color = position.side_to_move;
    return vertex == position.ko_point || position.is_eye_point(color, vertex) ||
           position.would_be_suicide(vertex, color);
}

int stones_of(const Board& board) {
    return board.stones_on_board[BLACK] + board.stones_on_board[WHITE];
}

SearchNode* new_child(int move, float prior, int stones, ChildThresholds thresholds) {
    auto* child = new SearchNode();
    child->move = move;
    child->prior = prior;
    child->stones_at_creation = stones;
    child->expand_threshold = thresholds.expand;
    child->net_threshold = thresholds.net;
    return child;
}

}  // namespace

ChildThresholds child_thresholds(const Board& board, int move, bool pattern_rules) {
    const int t = maturity_visits;
    // The expand threshold is maturity_visits divided by expand_divisor, truncated: with 25 and a
    // divisor of 2, e = 12 and t = 25.
    const int e = static_cast<int>(static_cast<float>(t) / expand_divisor);
    ChildThresholds thresholds{e, t};
    if (move == PASS_MOVE) return thresholds;
    const int color = board.side_to_move;
    const int opponent_libs = board.min_opponent_libs(color, move);
    const int own_libs = board.min_opponent_libs(1 - color, move);
    if (opponent_libs <= 2) thresholds = {e / 3, t / 3};
    if (pattern_rules && own_libs == 2) thresholds = {e / 2, t / 2};
    // A later matching rule overwrites an earlier one instead of compounding, so one own liberty
    // always gives thirds: {4, 8} in the example above.
    if (own_libs == 1) thresholds = {e / 3, t / 3};
    return thresholds;
}

void SearchNode::expand_from_patterns(std::atomic<int>& node_counter, const Position& position,
                                      bool include_pass, bool narrow) {
    {
        std::lock_guard<Spinlock> guard(lock);
        // Expansion is skipped once children exist, once the position's pass count is above 1, or
        // once another thread has claimed it.
        if (has_children() || position.passes > 1 || pattern_expanded) return;
        // The flag keeps other threads out while the slow part runs unlocked.
        pattern_expanded = true;
    }

    const std::vector<int> territory = territory_map(position);
    const std::vector<int> moyo = moyo_map(position);
    std::vector<Candidate> candidates;
    candidates.reserve(static_cast<std::size_t>(position.empty_count) + 1);
    for (int i = 0; i < position.empty_count; ++i) {
        const int vertex = position.empty_points[i];
        if (is_excluded(position, vertex)) continue;
        candidates.emplace_back(move_predictor_score(position, territory, moyo, vertex), vertex);
    }
    // Without include_pass the pass still takes part, with a score of 0.
    const float pass_score =
        include_pass ? move_predictor_score(position, territory, moyo, PASS_MOVE) : 0.0f;
    candidates.emplace_back(pass_score, PASS_MOVE);
    sort_candidates(candidates);

    const std::size_t limit = narrow ? NARROW_CHILD_LIMIT : WIDE_CHILD_LIMIT;
    // Keeps the top limit entries, pass included. With 200 candidates and narrow set, indices 185
    // to 199 stay; with 10 candidates, all of them stay.
    const std::size_t begin = candidates.size() > limit ? candidates.size() - limit : 0;
    const int stones = stones_of(position);
    std::vector<SearchNode*> children;
    children.reserve(candidates.size() - begin);
    for (std::size_t i = begin; i < candidates.size(); ++i) {
        const auto [score, move] = candidates[i];
        children.push_back(new_child(move, score, stones, child_thresholds(position, move, true)));
    }

    std::lock_guard<Spinlock> guard(lock);
    // Linked lowest first at the head: the list runs from the best down.
    for (SearchNode* c : children) {
        // The sibling link is stored before the release store of the head, so a reader that
        // acquires the new head also sees its link.
        c->next_sibling.store(child(), std::memory_order_relaxed);
        first_child.store(c, std::memory_order_release);
    }
    node_counter.fetch_add(static_cast<int>(children.size()));
}

void SearchNode::request_net_eval(std::atomic<int>& node_counter, const Position& position,
                                  bool full) {
    int symmetry;
    {
        std::lock_guard<Spinlock> guard(lock);
        if (full && net_expanded) return;
        if (net_evals > MAX_NET_EVALS - 1) return;
        // Evaluation n, counting from 0, waits for n * net_reeval_visits visits. With 350, the
        // first is allowed at once, the second at 350 and the third at 700.
        if (visits.load(std::memory_order_relaxed) < net_reeval_visits * net_evals) return;
        if (net_eval_pending) return;
        if (!backend_thread_may_queue_policy_eval()) return;
        net_eval_pending = true;
        // Each request uses a new symmetry, equal to the number of earlier merges, so the
        // symmetries run from 0 to 7.
        symmetry = net_evals;
    }
    ensure_networks_ready();
    if (full) {
        // The full path evaluates all symmetries synchronously and passes first, which sets
        // net_evals to MAX_NET_EVALS.
        expand_from_net(node_counter, position, evaluate_policy_net(position, ALL_SYMMETRIES, 0),
                        true);
    } else if (!backend_queue_policy_eval(
                   position, symmetry,
                   [this, &node_counter](const Position& evaluated,
                                         const std::vector<ScoredMove>& moves) {
                       // node_counter and this are captured by reference, so both must outlive the
                       // queued evaluation until its callback has run.
                       expand_from_net(node_counter, evaluated, moves, false);
                   })) {
        // One more symmetry per request, evaluated at once on this thread.
        expand_from_net(node_counter, position,
                        evaluate_policy_net(position, GIVEN_SYMMETRY, symmetry), false);
    }
}

void SearchNode::expand_from_net(std::atomic<int>& node_counter, const Position& position,
                                 const std::vector<ScoredMove>& moves, bool first) {
    std::vector<Candidate> candidates;
    candidates.reserve(moves.size() + 1);
    for (const ScoredMove& scored : moves) {
        if (is_excluded(position, scored.vertex)) continue;
        candidates.emplace_back(scored.probability, scored.vertex);
    }
    // The network has no pass output: the pass always competes with 0.
    candidates.emplace_back(0.0f, PASS_MOVE);
    sort_candidates(candidates);

    const int stones = stones_of(position);
    std::lock_guard<Spinlock> guard(lock);
    // Only the children that existed before this merge are matched; the new
    // ones go in front of them.
    SearchNode* existing[MAX_VERTICES] = {};
    SearchNode* existing_pass = nullptr;
    for (SearchNode* c = child(); c != nullptr; c = c->sibling()) {
        if (c->move == PASS_MOVE) {
            existing_pass = c;
        } else {
            existing[c->move] = c;
        }
    }
    const bool replace = first || net_evals == 0;
    // The first network answer replaces the pattern prior, and later merges keep a running mean.
    // With one merge done, f = 1/2, so a prior of 0.4 and a new 0.2 give 0.3; after two merges, f
    // = 1/3.
    const float f = 1.0f / static_cast<float>(net_evals + 1);
    int created = 0;
    const std::size_t count = candidates.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto [p, move] = candidates[i];
        SearchNode* match = move == PASS_MOVE ? existing_pass : existing[move];
        if (match != nullptr) {
            match->prior = replace ? p : (1.0f - f) * match->prior + f * p;
        } else if (count - i <= NET_CHILD_LIMIT) {
            SearchNode* c = new_child(move, p, stones, child_thresholds(position, move, false));
            c->next_sibling.store(child(), std::memory_order_relaxed);
            first_child.store(c, std::memory_order_release);
            ++created;
        }
    }
    node_counter.fetch_add(created);
    sort_by_prior();
    net_expanded = true;
    net_eval_pending = false;
    // Clearing the pending flag and counting the merge let the next request through, unless a full
    // merge has set the count to the limit.
    net_evals = first ? MAX_NET_EVALS : net_evals + 1;
}
