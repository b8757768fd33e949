#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/game.h"

// Proof and disproof numbers run from 0 to this value; a solved claim has one
// number at each end.
constexpr int PROOF_INFINITY = 10000000;
// Expansions of a group's main proof tree before the search gives up.
constexpr int PROOF_EXPANSION_LIMIT = 4999;
// Centiseconds between two progress lines of one group's search.
constexpr int PROOF_REPORT_INTERVAL = 101;

// One node of a proof tree for the claim "the target group lives". A node is
// an OR node when the target colour is to move in the position reached at it
// (the defender chooses), else an AND node.
//
// Children are held by value and point back to their parent, so a node must
// not move once it has children. A node's children are created in one go
// into reserved storage and never added to afterwards; a move re-points the
// moved node's children all the same, so no parent pointer can dangle.
struct ProofNode {
    ProofNode* parent = nullptr;
    std::vector<ProofNode> children;
    int proof = 1;
    int disproof = 1;
    // The move that leads here; PASS_MOVE for a pass and at a root.
    int move = PASS_MOVE;
    bool evaluated = false;
    bool expanded = false;

    ProofNode() = default;
    ProofNode(ProofNode* parent_node, int child_move) : parent(parent_node), move(child_move) {}
    ProofNode(ProofNode&& other) noexcept;
    ProofNode(const ProofNode&) = delete;
    ProofNode& operator=(const ProofNode&) = delete;
    ProofNode& operator=(ProofNode&&) = delete;
    // Frees the subtree level by level: a deep tree cannot exhaust the stack.
    ~ProofNode();

    bool is_solved() const { return proof == 0 || disproof == 0; }
    void set_proven() {
        proof = 0;
        disproof = PROOF_INFINITY;
    }
    void set_disproven() {
        proof = PROOF_INFINITY;
        disproof = 0;
    }
};

// Expansions of the nested search that initialises a new node when the main
// tree holds nodes nodes: nothing below 1,757 nodes, then a share that grows
// to half the tree at 450,000 nodes.
int nested_budget(int nodes);

// The numbers a nested search gave a position. The children of one node are
// all initialised in the parent's position (their moves are not played), so
// they can share one nested search instead of repeating it child by child.
struct NestedNumbers {
    bool known = false;
    int proof = 0;
    int disproof = 0;
};

// Proof-number life-and-death search (PN²) over the groups of one position.
// The position is copied: the game it came from is never changed.
struct LifeSolver {
    TrackedPosition position;
    // Reset from position before every iteration and moved along the tree.
    TrackedPosition work_position;
    // The colour of the group under study.
    int target_color = BLACK;
    // The current group's proof tree.
    std::unique_ptr<ProofNode> root;

    // Passes played before the search are no moves of it: they do not end
    // it.
    explicit LifeSolver(const TrackedPosition& start);

    // Searches every string of two or more stones that no earlier search
    // marked as part of its group, column by column, printing each result
    // and the strings marked.
    void solve_groups();
    // Searches whether the group of the string at vertex lives with the side
    // to move of the position moving first, printing progress lines and the
    // result.
    void solve_group(int vertex);

    // Sets the node's first proof and disproof numbers. position is the one
    // before the node's move (a root's own position; move PASS_MOVE for a
    // root or a pass). A budget from 1,757 on initialises the node with a
    // nested search, whose numbers are taken from and left in shared when
    // one is given.
    static void evaluate(ProofNode& node, const TrackedPosition& position, int move, int color,
                         int target, int budget, NestedNumbers* shared = nullptr);
    // Creates and evaluates the node's children in position, the one reached
    // at the node; returns how many were created.
    static int expand(ProofNode& node, const TrackedPosition& position, int color, int target,
                      int budget);
    // Whether the empty point is an eye of color once the point ignored (a
    // candidate move of the side to move not yet played, or PASS_MOVE) is
    // taken as that side's stone: color's own, or the opponent's.
    static bool is_eye_ignoring(const Position& position, int ignored, int color, int point);
    // Appends the string at vertex and, recursively, the strings linked to it
    // (through a shared liberty surrounded on three or four sides, or through
    // two shared liberties) to list, by string id; listed strings are skipped.
    static void collect_group(const Position& position, std::vector<int>& list, int vertex);
    // The points, then each point's empty orthogonal neighbours in order,
    // repeats kept.
    static std::vector<int> add_liberties(const Position& position, const std::vector<int>& points);
    // The stones of the strings of at most 3 liberties, of the colour opposite
    // to the first point's, with a stone among the eight points around any of
    // the points: string by string in id order, each in its stone order.
    static std::vector<int> weak_neighbors(const Position& position,
                                           const std::vector<int>& points);
    // The principal variation below the tree's root: each move's text and a
    // blank.
    std::string pv_text(const Position& start, const ProofNode& tree) const;

  private:
    // Grows the tree of the group of the string at vertex until it is
    // solved or expansion_limit iterations are done, calling progress(nodes,
    // iterations) after each; returns the iterations counted.
    int search_group(int vertex, int expansion_limit,
                     const std::function<void(int, int)>& progress);
};
