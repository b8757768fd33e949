#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "board/game.h"
#include "board/playout.h"
#include "board/vertex_set.h"
#include "search/search_node.h"

// Flags of Search::generate_move.
constexpr int AVOID_PASS = 1;    // no pass while another root move exists
constexpr int NEVER_RESIGN = 2;  // skip the resign rule
constexpr int KEEP_SEKI = 4;     // the cleanup phase: judge the position as after a pass

// No pattern expansion is started once a search has made this many nodes.
constexpr int MAX_SEARCH_NODES = 9999999;

// One search over the game: one move generation or one ponder. The caller
// frees the tree with root.delete_subtree() before destroying it.
struct Search {
    Game* game;
    SearchNode root;
    std::atomic<int> node_count{0};
    std::atomic<int> playout_count{0};
    std::atomic<bool> running{false};
    int max_playouts;
    // Networks inside the tree: nets_enabled on a 19x19 board.
    bool use_nets;

    // Also sets the process-wide selection constants for the board size.
    explicit Search(Game& game);
    // Sets use_nets and the process-wide selection constants that go with it.
    void use_networks(bool on);

    // The move for color: a vertex, PASS_MOVE or RESIGN_MOVE. Charges the
    // clock of color with the time since received, when the request for the
    // move arrived; the caller plays the move.
    int generate_move(int color, int flags, const Timestamp& received = now());
    // The steps of generate_move between the time budget and the clock
    // charge, budget being the centiseconds left from now: the book probe;
    // without networks when the budget cannot pay for a full root, the root's
    // estimate, expansion and (with_policy) network priors; the main loop on
    // every thread until the budget (in centiseconds from start), the playout
    // limit or an exit rule ends it; the search report; the choice among the
    // root's children with the pass and resignation rules.
    int find_move(int color, int flags, int budget);
    // The estimate of the position printed before the search: ownership
    // statistics afresh, the playout estimate and, with use_nets, the value
    // network over its symmetries.
    void estimate_root();
    // The root's children for color, with the policy network's priors when
    // with_policy (on 19x19; elsewhere a pass of prior 0 is added), priors
    // scaled to sum to 1, superko repeats and the moves of left_out taken
    // out.
    void prepare_root(int color, const VertexSet& left_out, bool with_policy);
    void search_until_done(int color, int budget, const Timestamp& start);
    // The exit rules checked now and then in the main loop: true when the
    // search may stop before its budget.
    bool may_exit_early(int color, int elapsed, int budget, bool& very_early_eligible);
    void report_search(const Timestamp& start);
    // The pass and resign rules on the searched root; reading_budget is the
    // time (centiseconds) left for judging the position when passing is
    // considered.
    int choose_move(int color, int flags, int reading_budget);
    // Searches the game position on thread_count workers while the calling
    // thread runs wait, until wait returns; then prints the root table. The
    // root is prepared as a move's root, off the calling thread.
    void ponder(const std::function<void()>& wait);
    // The first pondering worker: prepares the root, starts the other
    // workers into the list and simulates with them.
    void lead_ponder(std::vector<std::thread>& workers);

    // One simulation from node, whose position is the caller's private copy:
    // the value evaluation when due, expansion, descent to a child (or a
    // playout at a leaf) and the backup of the result.
    void simulate(PlayoutResult& result, TrackedPosition& position, SearchNode& node);
    // The node's first value-network evaluation once it has enough visits,
    // handed up in result once; true when this simulation handed it up.
    bool evaluate_value_if_due(PlayoutResult& result, const TrackedPosition& position,
                               SearchNode& node);
    // The child of node to descend into for color, or null.
    SearchNode* select_child(SearchNode& node, int color);
    // Plays chosen's move on position and simulates below it; a move that
    // repeats an earlier position invalidates chosen and ends in a playout.
    void descend(PlayoutResult& result, TrackedPosition& position, SearchNode& chosen);

    void print_progress();
    void print_root_stats(const Game& game, SearchNode& node);
    // The principal variation below node; position is changed.
    std::string pv_text(TrackedPosition& position, SearchNode& node);

    // count workers simulating from the root while running is set.
    void start_workers(std::vector<std::thread>& workers, int count);
    void stop_workers(std::vector<std::thread>& workers);
};

// What one worker is given; the worker frees it.
struct SearchWorkerArg {
    Game* game;
    Search* search;
    SearchNode* root;
};

void search_worker_thread(SearchWorkerArg* arg);

// The children considered by the RAVE selection of a node with visits.
int rave_child_limit(int visits);

// What preparing a full root (the estimate playouts, the value network over
// its symmetries and the policy network, all paid before the search looks at
// its budget) has cost lately on one board size, in centiseconds, and the
// quick moves made since because they could not afford it. The estimate is
// the middle of the last three costs (the smallest while there are fewer),
// so that one slow preparation (the process descheduled, a page-in, a busy
// machine) does not count; and a full root is measured again once the
// budgets of a run of quick moves together pay for it, so that not even a
// first slow preparation sticks, while a cost that stays high is paid at
// most at the rate the budget allows.
class RootCost {
  public:
    static constexpr int KEPT = 3;

    int estimate() const;
    // Whether a move with budget centiseconds prepares a full root: its
    // budget, with as much for each quick move in a row before it, pays for
    // the estimate.
    bool affordable(int budget) const;
    int quick_run() const { return quick_run_; }
    void record_full(int centiseconds);
    void record_quick() { ++quick_run_; }

  private:
    std::array<int, KEPT> recent_{};
    int next_ = 0;
    int count_ = 0;
    int quick_run_ = 0;
};

// The process's root costs for the board size.
RootCost& root_cost_for(int size);

// The time budget in centiseconds for color's move, from the clock with its
// expected_moves already set, lag taken off.
int move_time_budget(const GameClock& clock, int color, int lag);

// The moves a clock expects the engine to play on a board of size.
int expected_moves_for(int size);

// The time charged for one move of color, u centiseconds after its turn
// started, including the overtime bookkeeping.
void charge_clock(GameClock& clock, int color, int used);
