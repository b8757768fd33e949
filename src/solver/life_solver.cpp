#include "solver/life_solver.h"

#include <algorithm>
#include <cmath>

#include "board/game_clock.h"
#include "board/vertex_set.h"
#include "board/zobrist.h"
#include "util/log.h"

ProofNode::ProofNode(ProofNode&& other) noexcept
    : parent(other.parent),
      children(std::move(other.children)),
      proof(other.proof),
      disproof(other.disproof),
      move(other.move),
      evaluated(other.evaluated),
      expanded(other.expanded) {
    for (ProofNode& child : children) child.parent = this;
}

ProofNode::~ProofNode() {
    if (children.empty()) return;
    std::vector<std::vector<ProofNode>> pending;
    pending.push_back(std::move(children));
    while (!pending.empty()) {
        std::vector<ProofNode> level = std::move(pending.back());
        pending.pop_back();
        // Taking the grandchildren out first leaves every node of this level
        // childless, so destroying the level does not recurse.
        for (ProofNode& node : level) {
            if (!node.children.empty()) pending.push_back(std::move(node.children));
        }
    }
}

int nested_budget(int nodes) {
    const float exponent = static_cast<float>(450000 - nodes) * 1.6666667e-5f;
    return static_cast<int>(static_cast<float>(nodes) / (1.0f + std::pow(2.7182817f, exponent)));
}

namespace {

// The child the search follows: at an OR node the first one whose proof
// number is the node's, at an AND node the first one whose disproof number is
// the node's. Backed-up numbers are a minimum over the children, so one of
// them always matches. Returns the child's index.
std::size_t chosen_child(const ProofNode& node, bool or_node) {
    std::size_t i = 0;
    while (i + 1 < node.children.size() && (or_node ? node.children[i].proof != node.proof
                                                    : node.children[i].disproof != node.disproof)) {
        ++i;
    }
    return i;
}

// Recomputes the numbers of node and of every node above it from their
// children. node is an OR node when or_node is set; the kinds alternate.
void back_up(ProofNode* node, bool or_node) {
    for (; node != nullptr; node = node->parent, or_node = !or_node) {
        int smallest_proof = PROOF_INFINITY;
        int smallest_disproof = PROOF_INFINITY;
        int proof_sum = 0;
        int disproof_sum = 0;
        for (const ProofNode& child : node->children) {
            smallest_proof = std::min(smallest_proof, child.proof);
            smallest_disproof = std::min(smallest_disproof, child.disproof);
            // Capping as the sum grows keeps it far from int overflow however
            // many children stand at infinity.
            proof_sum = std::min(PROOF_INFINITY, proof_sum + child.proof);
            disproof_sum = std::min(PROOF_INFINITY, disproof_sum + child.disproof);
        }
        node->proof = or_node ? smallest_proof : proof_sum;
        node->disproof = or_node ? disproof_sum : smallest_disproof;
    }
}

// One iteration on the tree whose root stands for work's position: descends
// to the most proving leaf playing its moves on work, expands the leaf and
// backs the numbers up. Returns the number of children created.
int grow_tree(ProofNode& root, TrackedPosition& work, int color, int target, int budget) {
    ProofNode* node = &root;
    while (node->expanded) {
        node = &node->children[chosen_child(*node, work.side_to_move == color)];
        work.play_and_track(work.side_to_move, node->move);
    }
    const int created = LifeSolver::expand(*node, work, color, target, budget);
    back_up(node, work.side_to_move == color);
    return created;
}

// The colour's field of a neighbour-count word: neighbours of that colour,
// border points included.
int neighbors_of_color(const Position& position, int point, int color) {
    return (position.neighbor_counts[point] >> (4 * color)) & 0xF;
}

// The stones hash after the mover plays the empty point: the point changes
// from empty to the mover's colour and every neighbouring opponent string in
// atari from its colour to empty.
std::uint64_t stones_hash_after(const Position& position, int mover, int point) {
    std::uint64_t hash =
        position.stones_hash ^ square_keys[EMPTY][point] ^ square_keys[mover][point];
    const int opponent = 1 - mover;
    for (int id : position.neighbor_strings(point)) {
        if (position.point_color[id] != opponent || position.string_liberties[id] >= 2) continue;
        int stone = id;
        do {
            hash ^= square_keys[opponent][stone] ^ square_keys[EMPTY][stone];
            stone = position.next_stone[stone];
        } while (stone != id);
    }
    return hash;
}

bool repeats_earlier_position(const TrackedPosition& position, std::uint64_t stones_hash) {
    const auto& history = position.stones_hash_history;
    // A repetition is most likely a recent one (a ko): search from the newest.
    return std::find(history.rbegin(), history.rend(), stones_hash) != history.rend();
}

}  // namespace

LifeSolver::LifeSolver(const TrackedPosition& start) : position(start) {
    position.forget_passes();
    work_position = position;
}

void LifeSolver::solve_groups() {
    VertexSet seen;
    for (int x = 1; x <= position.size; ++x) {
        for (int y = 1; y <= position.size; ++y) {
            const int vertex = position.vertex_at(x, y);
            const int color = position.point_color[vertex];
            if (color != BLACK && color != WHITE) continue;
            const int id = position.string_id[vertex];
            if (seen[static_cast<std::size_t>(id)] || position.string_size[id] < 2) continue;

            solve_group(vertex);

            seen.set(static_cast<std::size_t>(id));
            std::vector<int> group;
            collect_group(position, group, vertex);
            std::string marked;
            for (int string : group) {
                seen.set(static_cast<std::size_t>(string));
                marked += position.vertex_to_gtp(string) + " ";
            }
            log_printf("Marking %sas seen\n", marked.c_str());
        }
    }
}

void LifeSolver::solve_group(int vertex) {
    log_printf("Scanning group %s\n", position.vertex_to_gtp(position.string_id[vertex]).c_str());
    const Timestamp start = now();
    int last_report = 0;
    const int iterations =
        search_group(vertex, PROOF_EXPANSION_LIMIT, [&](int nodes, int iterations_so_far) {
            const int elapsed = elapsed_centiseconds(start, now());
            if (elapsed - last_report < PROOF_REPORT_INTERVAL) return;
            log_printf("P: %d D: %d N: %d Iter: %d PV: %s\n", root->proof, root->disproof, nodes,
                       iterations_so_far, pv_text(position, *root).c_str());
            last_report = elapsed;
        });
    log_printf("P: %d D: %d Iter: %d PV: %s\n", root->proof, root->disproof, iterations,
               pv_text(position, *root).c_str());
}

int LifeSolver::search_group(int vertex, int expansion_limit,
                             const std::function<void(int, int)>& progress) {
    const int target = position.string_id[vertex];
    root = std::make_unique<ProofNode>();
    target_color = position.point_color[target];
    evaluate(*root, position, PASS_MOVE, target_color, target, 0);

    int nodes = 1;
    int iterations = 0;
    for (;;) {
        if (!root->is_solved()) ++iterations;
        work_position = position;
        if (iterations > expansion_limit || root->is_solved()) break;
        nodes += grow_tree(*root, work_position, target_color, target, nodes);
        progress(nodes, iterations);
    }
    work_position = position;
    return iterations;
}

void LifeSolver::evaluate(ProofNode& node, const TrackedPosition& position, int move, int color,
                          int target, int budget, NestedNumbers* shared) {
    if (node.evaluated) return;
    node.evaluated = true;

    // Both sides passed with the group still standing: it survived.
    if (position.passes >= 2) {
        node.set_proven();
        return;
    }
    if (position.point_color[target] != color) {
        node.set_disproven();
        return;
    }
    const int string = position.string_id[target];
    const int liberties = position.string_liberties[string];
    if (move != PASS_MOVE && liberties < 2 && position.side_to_move != color) {
        for (int k = 0; k < 4; ++k) {
            if (position.string_id[move + position.side_offsets[k]] == string) {
                node.set_disproven();  // the move fills the last liberty
                return;
            }
        }
    }

    int eyes = 0;
    VertexSet looked_at;
    int stone = string;
    do {
        for (int k = 0; k < 4 && eyes < 2; ++k) {
            const int point = stone + position.side_offsets[k];
            if (position.point_color[point] != EMPTY ||
                looked_at[static_cast<std::size_t>(point)]) {
                continue;
            }
            looked_at.set(static_cast<std::size_t>(point));
            if (is_eye_ignoring(position, move, color, point)) ++eyes;
        }
        stone = position.next_stone[stone];
    } while (stone != string && eyes < 2);
    if (eyes == 2) {
        node.set_proven();
        return;
    }

    const int nested_iterations = budget != 0 ? nested_budget(budget) : 0;
    if (nested_iterations > 0) {
        // Once the main tree is large, a small search of the position gives
        // better first numbers than the eye and liberty counts.
        NestedNumbers own;
        NestedNumbers& numbers = shared != nullptr ? *shared : own;
        if (!numbers.known) {
            ProofNode nested;
            evaluate(nested, position, PASS_MOVE, color, target, 0);
            for (int i = 0; i < nested_iterations && !nested.is_solved(); ++i) {
                TrackedPosition work = position;
                grow_tree(nested, work, color, target, 0);
            }
            numbers = NestedNumbers{true, nested.proof, nested.disproof};
        }
        node.proof = numbers.proof;
        node.disproof = numbers.disproof;
        return;
    }

    node.proof = 2 - eyes;
    node.disproof = std::max(1, liberties);
}

int LifeSolver::expand(ProofNode& node, const TrackedPosition& position, int color, int target,
                       int budget) {
    std::vector<int> group;
    collect_group(position, group, target);
    std::vector<int> stones;
    for (int string : group) {
        const std::vector<int> string_stones = position.stones_of_string(string);
        stones.insert(stones.end(), string_stones.begin(), string_stones.end());
    }

    // Liberties and second liberties of the group, and the liberties of the
    // weak opponent strings next to it and of the weak own strings next to
    // those.
    std::vector<int> candidates = add_liberties(position, add_liberties(position, stones));
    const std::vector<int> weak = weak_neighbors(position, stones);
    const std::vector<int> weak_own = weak_neighbors(position, weak);
    for (const std::vector<int>* points : {&weak, &weak_own}) {
        const std::vector<int> liberties = add_liberties(position, *points);
        candidates.insert(candidates.end(), liberties.begin(), liberties.end());
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    const int mover = position.side_to_move;
    std::vector<int> moves;
    for (int point : candidates) {
        if (position.point_color[point] != EMPTY || position.would_be_suicide(point, mover) ||
            repeats_earlier_position(position, stones_hash_after(position, mover, point))) {
            continue;
        }
        moves.push_back(point);
    }
    // With so few moves, passing may be the best the side to move can do.
    if (moves.size() < 3) moves.push_back(PASS_MOVE);

    node.children.reserve(moves.size());
    for (int move : moves) node.children.emplace_back(&node, move);
    NestedNumbers shared;
    for (ProofNode& child : node.children) {
        evaluate(child, position, child.move, color, target, budget, &shared);
    }
    node.expanded = true;
    return static_cast<int>(node.children.size());
}

bool LifeSolver::is_eye_ignoring(const Position& position, int ignored, int color, int point) {
    // The unplayed move is a stone of the side to move. Taken as the
    // defender's when the attacker plays it, it would make eyes of the very
    // points the attacker spoils.
    const bool defender_moves = position.side_to_move == color;
    const int own_move = defender_moves ? ignored : PASS_MOVE;
    const int attacker_move = defender_moves ? PASS_MOVE : ignored;
    if (point == attacker_move) return false;
    const int held_sides = neighbors_of_color(position, point, color);
    if (held_sides < 3 || (own_move == PASS_MOVE && held_sides == 3)) return false;
    for (int k = 0; k < 4; ++k) {
        const int side = point + position.side_offsets[k];
        const int side_color = position.point_color[side];
        if (side != own_move && side_color != color && side_color != OFF_BOARD) return false;
    }

    int bad_diagonals = 0;
    bool at_edge = false;
    for (int k : {0, 2, 5, 7}) {
        const int diagonal = point + position.ring_offsets[k];
        const int diagonal_color = position.point_color[diagonal];
        if (diagonal_color == OFF_BOARD) {
            at_edge = true;
        } else if (diagonal_color == 1 - color || diagonal == attacker_move) {
            ++bad_diagonals;
        } else if (diagonal_color == EMPTY && diagonal != own_move &&
                   neighbors_of_color(position, diagonal, color) < 4) {
            ++bad_diagonals;
        }
    }
    return at_edge ? bad_diagonals == 0 : bad_diagonals <= 1;
}

void LifeSolver::collect_group(const Position& position, std::vector<int>& list, int vertex) {
    const int string = position.string_id[vertex];
    if (std::find(list.begin(), list.end(), string) != list.end()) return;
    list.push_back(string);

    const int color = position.point_color[string];
    VertexSet looked_at;
    VertexSet met_once;
    int stone = string;
    do {
        for (int k = 0; k < 4; ++k) {
            const int liberty = stone + position.side_offsets[k];
            if (position.point_color[liberty] != EMPTY ||
                looked_at[static_cast<std::size_t>(liberty)]) {
                continue;
            }
            looked_at.set(static_cast<std::size_t>(liberty));
            const bool held_on_three_sides = neighbors_of_color(position, liberty, color) >= 3;
            for (int other : position.neighbor_strings(liberty)) {
                if (other == string || position.point_color[other] != color) continue;
                if (held_on_three_sides || met_once[static_cast<std::size_t>(other)]) {
                    collect_group(position, list, other);
                } else {
                    met_once.set(static_cast<std::size_t>(other));
                }
            }
        }
        stone = position.next_stone[stone];
    } while (stone != string);
}

std::vector<int> LifeSolver::add_liberties(const Position& position,
                                           const std::vector<int>& points) {
    std::vector<int> result = points;
    for (int point : points) {
        for (int k = 0; k < 4; ++k) {
            const int side = point + position.side_offsets[k];
            if (position.point_color[side] == EMPTY) result.push_back(side);
        }
    }
    return result;
}

std::vector<int> LifeSolver::weak_neighbors(const Position& position,
                                            const std::vector<int>& points) {
    if (points.empty()) return {};
    const int weak_color = 1 - position.point_color[points.front()];
    VertexSet weak_strings;
    for (int point : points) {
        for (int offset : position.ring_offsets) {
            const int around = point + offset;
            if (position.point_color[around] == weak_color && position.liberties_at(around) <= 3) {
                weak_strings.set(position.string_id[around]);
            }
        }
    }
    std::vector<int> stones;
    for (int id = 0; id < position.vertex_count; ++id) {
        if (!weak_strings[static_cast<std::size_t>(id)]) continue;
        const std::vector<int> string_stones = position.stones_of_string(id);
        stones.insert(stones.end(), string_stones.begin(), string_stones.end());
    }
    return stones;
}

std::string LifeSolver::pv_text(const Position& start, const ProofNode& tree) const {
    std::string text;
    bool or_node = start.side_to_move == target_color;
    for (const ProofNode* node = &tree; node->expanded; or_node = !or_node) {
        node = &node->children[chosen_child(*node, or_node)];
        text += start.vertex_to_gtp(node->move) + " ";
    }
    return text;
}
