/*
 * Derives a node's statistics and orders its children. Winrates and value means divide the
 * black-view sums by their counts and flip them for white, and mixed_winrate blends the two by the
 * stones on the board when the node was created. Children form a singly linked list through
 * first_child and next_sibling. sort_by_prior and sort_for_choice rebuild that list by prepending
 * nodes and publish the new head with a release store. delete_subtree frees every descendant but
 * not the node itself.
 */
#include "search/search_node.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "util/settings.h"

float SearchNode::winrate(int color) const {
    // There is no check on zero visits here; the printers in the search check visits > 0 first.
    // Rewards run past 0..1, so the result can as well.
    const auto black = static_cast<float>(black_result_sum.load(std::memory_order_relaxed) /
                                          visits.load(std::memory_order_relaxed));
    return color == BLACK ? black : 1.0f - black;
}

float SearchNode::value_mean(int color) const {
    const auto black = static_cast<float>(black_value_sum.load(std::memory_order_relaxed) /
                                          value_count.load(std::memory_order_relaxed));
    return color == BLACK ? black : 1.0f - black;
}

float SearchNode::mixed_winrate(int color) const {
    const float w = winrate(color);
    if (value_count.load(std::memory_order_relaxed) == 0) return w;
    const float e = value_mean(color);
    const float late = (1.0f - value_weight_late) * w + value_weight_late * e;
    // Above 200 stones, the late mix is used as it is.
    if (stones_at_creation > 200) return late;
    // The network's share slides from the early to the late weight as the
    // board fills up to 200 stones.
    const float t = static_cast<float>(stones_at_creation) * 0.005f;
    const float early = (1.0f - value_weight_early) * w + value_weight_early * e;
    // At 100 stones, t is 0.5 and the result lies halfway between the early and late mixes.
    return t * late + (1.0f - t) * early;
}

float SearchNode::amaf_mean() const {
    return static_cast<float>(amaf_sum.load(std::memory_order_relaxed) /
                              amaf_visits.load(std::memory_order_relaxed));
}

void SearchNode::sort_by_prior() {
    std::vector<std::pair<float, SearchNode*>> pairs;
    for (SearchNode* c = child(); c != nullptr; c = c->sibling()) {
        pairs.emplace_back(c->prior, c);
    }
    // With fewer than two children the list is left unchanged.
    if (pairs.size() < 2) return;
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        // Ascending prior, with equal priors ordered by address.
        if (a.first != b.first) return a.first < b.first;
        return std::less<SearchNode*>()(a.second, b.second);
    });
    SearchNode* head = nullptr;
    // Prepending reverses the sorted order, so the highest prior comes first; equal priors keep a
    // fixed order within one run.
    for (const auto& [prior, node] : pairs) {
        node->next_sibling.store(head, std::memory_order_relaxed);
        head = node;
    }
    // No lock is taken here; pv_text calls this under the node's lock.
    first_child.store(head, std::memory_order_release);
}

void SearchNode::scale_priors_to_unit_sum() {
    std::lock_guard<Spinlock> guard(lock);
    float sum = 0.0f;
    for (SearchNode* c = child(); c != nullptr; c = c->sibling()) sum += c->prior;
    // A zero or negative sum leaves the priors unchanged; priors 0.2 and 0.3 become 0.4 and 0.6.
    if (sum <= 0.0f) return;
    for (SearchNode* c = child(); c != nullptr; c = c->sibling()) c->prior /= sum;
}

bool ChildOrder::operator()(const ChildRank& a, const ChildRank& b) const {
    const bool a_visited = a.visits > 0;
    const bool b_visited = b.visits > 0;
    // A visited child always ranks ahead of an unvisited one.
    if (a_visited != b_visited) return a_visited;
    if (a_visited) {
        // Scores decide only when both children have more than maturity visits and more than half
        // of max_visits. With max_visits 1000, children with 600 and 550 visits go by score, while
        // 600 against 400 goes by visits.
        const bool mature = a.visits > maturity && b.visits > maturity &&
                            2 * a.visits > max_visits && 2 * b.visits > max_visits;
        // A NaN score compares equal to everything and falls through to visits.
        if (mature && (a.score < b.score || a.score > b.score)) return a.score > b.score;
        if (a.visits != b.visits) return a.visits > b.visits;
    }
    // Ties go by prior, then by vertex: one fixed order, so that every sort
    // of the same children (the report's table, its variation, the choice)
    // puts the same one first.
    const float p = a.node->prior;
    const float q = b.node->prior;
    if (p < q || p > q) return p > q;
    return a.node->move < b.node->move;
}

void SearchNode::sort_for_choice(int color) {
    std::lock_guard<Spinlock> guard(lock);
    std::vector<ChildRank> ranks;
    int max_visits = 0;
    for (SearchNode* c = child(); c != nullptr; c = c->sibling()) {
        const int n = c->visits.load(std::memory_order_relaxed);
        // An unvisited child gets score 0 without calling mixed_winrate, which would divide by
        // zero visits.
        ranks.push_back(n > 0 ? ChildRank{c->mixed_winrate(color), n, c} : ChildRank{0.0f, 0, c});
        max_visits = std::max(max_visits, n);
    }
    if (ranks.empty()) return;
    // max_visits is the largest visit count over all children, including unvisited ones.
    std::stable_sort(ranks.begin(), ranks.end(), ChildOrder{maturity_visits, max_visits});
    SearchNode* head = nullptr;
    // Prepending in reverse rebuilds the list in sorted order, best first.
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
        it->node->next_sibling.store(head, std::memory_order_relaxed);
        head = it->node;
    }
    first_child.store(head, std::memory_order_release);
}

void SearchNode::delete_subtree() {
    std::lock_guard<Spinlock> guard(lock);
    // Each child's subtree is deleted before the child itself; this node remains and ends with no
    // children.
    SearchNode* c = child();
    while (c != nullptr) {
        SearchNode* next = c->sibling();
        c->delete_subtree();
        delete c;
        c = next;
    }
    first_child.store(nullptr, std::memory_order_relaxed);
}
