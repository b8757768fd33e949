#include "board/playout_policy.h"

#include <algorithm>
#include <memory>

#include "board/playout_pattern_table.h"
#include "board/position.h"
#include "board/random.h"
#include "board/zobrist.h"
#include "util/settings.h"

namespace {

// The eight neighbours as (row, column) offsets, row -1 being v - W, with the
// bit position of each one's 2-bit point code.
struct NeighborField {
    int row;
    int column;
    int shift;
};
constexpr NeighborField POINT_FIELDS[8] = {
    {-1, -1, 14}, {-1, 0, 12}, {-1, 1, 10}, {0, -1, 8}, {0, 1, 6}, {1, -1, 4}, {1, 0, 2}, {1, 1, 0},
};
// The side neighbours' atari bits, counted from bit 16.
constexpr NeighborField ATARI_FIELDS[4] = {{-1, 0, 3}, {0, -1, 2}, {0, 1, 1}, {1, 0, 0}};

// The eight symmetries of the 3x3 square as matrices acting on (row,
// column): the four rotations and their mirror images.
struct Symmetry {
    int row_from_row;
    int row_from_column;
    int column_from_row;
    int column_from_column;
};
constexpr Symmetry SYMMETRIES[8] = {
    {1, 0, 0, 1}, {1, 0, 0, -1}, {-1, 0, 0, 1}, {-1, 0, 0, -1},
    {0, 1, 1, 0}, {0, 1, -1, 0}, {0, -1, 1, 0}, {0, -1, -1, 0},
};

template <int N>
constexpr int field_shift(const NeighborField (&fields)[N], int row, int column) {
    for (const NeighborField& field : fields) {
        if (field.row == row && field.column == column) return field.shift;
    }
    return -1;
}

// The image of a code under each symmetry, assembled from three lookups:
// the low byte of point codes, the high byte and the atari nibble.
struct SymmetryTables {
    int low[8][256]{};
    int high[8][256]{};
    int atari[8][16]{};
};

constexpr SymmetryTables make_symmetry_tables() {
    SymmetryTables tables;
    for (int g = 0; g < 8; ++g) {
        for (const NeighborField& field : POINT_FIELDS) {
            const Symmetry& m = SYMMETRIES[g];
            const int target = field_shift(
                POINT_FIELDS, m.row_from_row * field.row + m.row_from_column * field.column,
                m.column_from_row * field.row + m.column_from_column * field.column);
            for (int byte = 0; byte < 256; ++byte) {
                if (field.shift < 8) {
                    tables.low[g][byte] |= ((byte >> field.shift) & 3) << target;
                } else {
                    tables.high[g][byte] |= ((byte >> (field.shift - 8)) & 3) << target;
                }
            }
        }
        for (const NeighborField& field : ATARI_FIELDS) {
            const Symmetry& m = SYMMETRIES[g];
            const int target = field_shift(
                ATARI_FIELDS, m.row_from_row * field.row + m.row_from_column * field.column,
                m.column_from_row * field.row + m.column_from_column * field.column);
            for (int nibble = 0; nibble < 16; ++nibble) {
                tables.atari[g][nibble] |= ((nibble >> field.shift) & 1) << (16 + target);
            }
        }
    }
    return tables;
}

constexpr SymmetryTables SYMMETRY_TABLES = make_symmetry_tables();

bool is_board_corner(const Board& board, int vertex) {
    const int width = board.size + 2;
    const int x = vertex % width;
    const int y = vertex / width;
    return (x == 1 || x == board.size) && (y == 1 || y == board.size);
}

}  // namespace

int Board::pattern_code(int vertex) const {
    const int w = size + 2;
    return static_cast<int>(liberties_at(vertex - w) == 1) << 19 |
           static_cast<int>(liberties_at(vertex - 1) == 1) << 18 |
           static_cast<int>(liberties_at(vertex + 1) == 1) << 17 |
           static_cast<int>(liberties_at(vertex + w) == 1) << 16 |
           point_color[vertex - w - 1] << 14 | point_color[vertex - w] << 12 |
           point_color[vertex - w + 1] << 10 | point_color[vertex - 1] << 8 |
           point_color[vertex + 1] << 6 | point_color[vertex + w - 1] << 4 |
           point_color[vertex + w] << 2 | point_color[vertex + w + 1];
}

int Board::canonical_code(int vertex, int atari_bits, bool swap) const {
    const int w = size + 2;
    int points = point_color[vertex - w - 1] << 14 | point_color[vertex - w] << 12 |
                 point_color[vertex - w + 1] << 10 | point_color[vertex - 1] << 8 |
                 point_color[vertex + 1] << 6 | point_color[vertex + w - 1] << 4 |
                 point_color[vertex + w] << 2 | point_color[vertex + w + 1];
    if (swap) points = swap_pattern_colors(points);
    const int low = points & 0xff;
    const int high = points >> 8;
    const int nibble = atari_bits & 0xf;
    int best = nibble << 16 | points;
    for (int g = 1; g < 8; ++g) {
        const int image = SYMMETRY_TABLES.high[g][high] | SYMMETRY_TABLES.low[g][low] |
                          SYMMETRY_TABLES.atari[g][nibble];
        best = std::min(best, image);
    }
    return best;
}

void Board::vital_point(int color, int start, std::vector<int>& candidates) const {
    if (empty_neighbor_count(start) == 0) return;
    // Larger regions are not small eye spaces.
    constexpr int MAX_REGION = 6;
    int region[MAX_REGION] = {start};
    int region_size = 1;
    const int other = 1 - color;
    for (int i = 0; i < region_size; ++i) {
        for (int k = 0; k < 4; ++k) {
            const int n = region[i] + side_offsets[k];
            if (point_color[n] == other) return;
            if (point_color[n] != EMPTY) continue;
            if (std::find(region, region + region_size, n) != region + region_size) continue;
            if (region_size == MAX_REGION) return;
            region[region_size++] = n;
        }
    }

    int count_by_degree[5] = {0, 0, 0, 0, 0};
    int last_by_degree[5] = {0, 0, 0, 0, 0};
    bool corner_of_degree_two = false;
    bool has_corner = false;
    for (int i = 0; i < region_size; ++i) {
        const int d = empty_neighbor_count(region[i]);
        ++count_by_degree[d];
        last_by_degree[d] = region[i];
        if (is_board_corner(*this, region[i])) {
            has_corner = true;
            if (d == 2) corner_of_degree_two = true;
        }
    }
    // The last point added of degree d that passes the test, or 0.
    auto last_added = [&](int d, auto&& accept) {
        for (int i = region_size - 1; i >= 0; --i) {
            if (empty_neighbor_count(region[i]) == d && accept(region[i])) return region[i];
        }
        return 0;
    };

    int chosen = 0;
    switch (region_size) {
        case 3:
            if (count_by_degree[2] > 0) chosen = last_by_degree[2];
            break;
        case 4:
            if (count_by_degree[3] == 1) {
                chosen = last_by_degree[3];
            } else if (count_by_degree[2] == 2 && count_by_degree[1] == 2 && corner_of_degree_two) {
                chosen = last_added(2, [&](int p) { return !is_board_corner(*this, p); });
            }
            break;
        case 5:
            if (count_by_degree[1] == 1 && count_by_degree[3] == 1) {
                chosen = last_by_degree[3];
            } else if (count_by_degree[4] == 1) {
                chosen = last_by_degree[4];
            }
            break;
        case 6:
            if (count_by_degree[1] == 2 && count_by_degree[4] == 1) {
                chosen = last_by_degree[4];
            } else if (count_by_degree[2] == 4 && count_by_degree[3] == 2 && has_corner) {
                chosen = last_added(3, [&](int p) {
                    const int counts = neighbor_counts[p];
                    return !is_board_corner(*this, p) && ((counts >> (4 * color)) & 0xf) == 1 &&
                           ((counts >> (4 * other)) & 0xf) == 0;
                });
            }
            break;
        default:
            break;
    }
    if (chosen != 0) candidates.push_back(chosen);
}

namespace {

// The vertex of the first entry whose running total reaches target, or
// fallback when none does (a float sum can end a hair below its target).
int draw_from_weights(const std::vector<PlayoutWeight>& weights, float target, int fallback) {
    for (const PlayoutWeight& entry : weights) {
        if (entry.cumulative_weight >= target) return entry.vertex;
    }
    return fallback;
}

bool is_near_last_move(const Position& p, int point) {
    for (int offset : p.ring_offsets) {
        if (point == p.last_move + offset) return true;
    }
    return false;
}

// The answers to the opponent's last move, into playout_candidates: captures
// of strings whose owner could not save them last time, saving an own string
// the move put in atari (extending or capturing a neighbour in atari), the
// vital points of the shapes around it, and the points of its ring.
void collect_local_candidates(Position& p, Xoroshiro128Plus& rng, const float* genes) {
    const int own = p.side_to_move;
    const int opponent = 1 - own;
    std::vector<int>& candidates = p.playout_candidates;
    for (int point : p.urgent_points) {
        if (p.point_color[point] != EMPTY) continue;
        for (int k = 0; k < 4; ++k) {
            const int n = point + p.side_offsets[k];
            if (p.point_color[n] == opponent && p.liberties_at(n) <= 1) {
                candidates.push_back(point);
                break;
            }
        }
    }
    p.urgent_points.clear();

    for (int k = 0; k < 4; ++k) {
        const int n = p.last_move + p.side_offsets[k];
        if (p.point_color[n] != own || p.liberties_at(n) > 1) continue;
        const std::size_t listed_before = candidates.size();
        const int liberty = p.first_liberty(n);
        if (!p.makes_self_atari(own, liberty)) candidates.push_back(liberty);
        constexpr int MAX_CAPTURABLE = 4;
        int met[MAX_CAPTURABLE];
        int met_count = 0;
        int stone = n;
        do {
            for (int j = 0; j < 4; ++j) {
                const int e = stone + p.side_offsets[j];
                if (p.point_color[e] != opponent || p.liberties_at(e) > 1) continue;
                const int id = p.string_id[e];
                if (met_count == MAX_CAPTURABLE ||
                    std::find(met, met + met_count, id) != met + met_count) {
                    continue;
                }
                met[met_count++] = id;
                candidates.push_back(p.first_liberty(e));
            }
            stone = p.next_stone[stone];
        } while (stone != n);
        // Nothing saves the string now: next time its liberty may capture.
        if (candidates.size() == listed_before) p.urgent_points.push_back(liberty);
    }

    if (p.last_move_captured ||
        uniform_fraction(rng.next()) < VITAL_POINT_CHANCE * genes[GENE_VITAL_POINT_CHANCE]) {
        for (int k = 0; k < 4; ++k) {
            const int n = p.last_move + p.side_offsets[k];
            if (p.point_color[n] == EMPTY) p.vital_point(opponent, n, candidates);
        }
    }

    for (int offset : p.ring_offsets) {
        const int point = p.last_move + offset;
        if (p.point_color[point] == EMPTY && !p.makes_self_atari(own, point)) {
            candidates.push_back(point);
        }
    }

    candidates.erase(std::remove(candidates.begin(), candidates.end(), p.ko_point),
                     candidates.end());
}

// A weighted draw among the local candidates, each weighed by its pattern
// and the liberties of the strings next to it; candidates below the minimum
// weight drop out. False when none is left.
bool pick_local_candidate(Position& p, Xoroshiro128Plus& rng, const float* pattern_weights,
                          const float* genes, int& move) {
    const int own = p.side_to_move;
    const int opponent = 1 - own;
    float total = 0.0f;
    for (int point : p.playout_candidates) {
        float weight = pattern_weights[p.pattern_code(point)];
        // Weakest neighbouring string per point code; empty and border
        // points carry the sentinel's huge count and never lower the 8.
        int weakest[4] = {8, 8, 8, 8};
        for (int k = 0; k < 4; ++k) {
            const int n = point + p.side_offsets[k];
            weakest[p.point_color[n]] = std::min(weakest[p.point_color[n]], p.liberties_at(n));
        }
        if (weakest[own] == 2) {
            weight *= own_two_libs_factor * genes[GENE_OWN_TWO_LIBS];
        } else if (weakest[own] == 1) {
            weight *= own_atari_factor * genes[GENE_OWN_ATARI];
        }
        if (weakest[opponent] == 2) {
            weight *= opp_two_libs_factor * genes[GENE_OPP_TWO_LIBS];
        } else if (weakest[opponent] == 1) {
            weight *= opp_atari_factor * genes[GENE_OPP_ATARI];
        }
        if (!is_near_last_move(p, point)) {
            weight *= distant_candidate_factor * genes[GENE_DISTANT_CANDIDATE];
        }
        if (weight < min_candidate_weight * genes[GENE_MIN_CANDIDATE_WEIGHT]) continue;
        total += weight;
        p.playout_weights.push_back({point, total});
    }
    // Drawn even when no candidate is left, so the generator's sequence does
    // not depend on the weights.
    const float fraction = uniform_fraction(rng.next());
    if (p.playout_weights.empty()) return false;
    move = draw_from_weights(p.playout_weights, total * fraction, p.playout_weights.back().vertex);
    return true;
}

// A weighted draw among a few points of the whole board: each draw scans the
// empty-point list from a random start in a random direction for the first
// point that is not the ko point, an own eye or a hopeless fill; self-ataris
// are weighed down or, next to a big weak opponent string, left out. The
// pass is one more entry. PASS_MOVE when no point is eligible at all.
int pick_global_move(Position& p, Xoroshiro128Plus& rng, const PlayoutPatternTable& table,
                     const float* pattern_weights, const float* genes) {
    const int own = p.side_to_move;
    const int opponent = 1 - own;
    const int empty_count = p.empty_count;
    const int draws = std::max(1, empty_count / table.empty_points_per_draw);
    float total = 0.0f;
    for (int draw = 0; draw < draws; ++draw) {
        const std::uint64_t g1 = rng.next();
        const std::uint64_t g2 = rng.next();
        const int start =
            static_cast<int>((static_cast<std::uint64_t>(empty_count & 0xffff) * (g2 >> 48)) >> 16);
        const int step = (g1 & 1) ? -1 : 1;
        int point = 0;
        int index = start;
        for (int scanned = 0; scanned < empty_count; ++scanned) {
            const int candidate = p.empty_points[index];
            if (candidate != p.ko_point && !p.is_eye_point(own, candidate) &&
                !p.is_hopeless_fill(own, candidate)) {
                point = candidate;
                break;
            }
            index += step;
            if (index == empty_count) index = 0;
            if (index < 0) index = empty_count - 1;
        }
        if (point == 0) return PASS_MOVE;
        float weight = pattern_weights[p.pattern_code(point)];
        if (p.makes_self_atari(own, point)) {
            if (p.max_weak_opponent_size(opponent, point) > table.weak_string_limit) continue;
            weight *= p.max_weak_opponent_size(own, point) != 0
                          ? self_atari_near_weak_factor * genes[GENE_SELF_ATARI_NEAR_WEAK]
                          : self_atari_factor * genes[GENE_SELF_ATARI];
        }
        total += weight;
        p.playout_weights.push_back({point, total});
    }
    const float with_pass = total + pass_weight * genes[GENE_PASS_WEIGHT];
    p.playout_weights.push_back({PASS_MOVE, with_pass});
    return draw_from_weights(p.playout_weights, with_pass * uniform_fraction(rng.next()),
                             PASS_MOVE);
}

}  // namespace

int Position::play_playout_move() {
    playout_candidates.clear();
    playout_weights.clear();
    const PlayoutPatternTable& table = *playout_patterns;
    const float* pattern_weights = table.weights[side_to_move].data();
    Xoroshiro128Plus& rng = thread_rng();
    const int own = side_to_move;

    if (last_move > 0 && last_move < vertex_count && point_color[last_move] == 1 - own) {
        collect_local_candidates(*this, rng, table.genes);
    }
    int move = PASS_MOVE;
    if (playout_candidates.empty() ||
        !pick_local_candidate(*this, rng, pattern_weights, table.genes, move)) {
        move = pick_global_move(*this, rng, table, pattern_weights, table.genes);
    }

    if (move != PASS_MOVE) {
        bool captured = false;
        ko_point = place_stone(own, move, captured);
        passes = 0;
        last_move_captured = captured;
    } else {
        passes = std::min(passes + 1, MAX_PASSES);
        last_move_captured = false;
    }
    move_before_last = last_move;
    last_move = move;
    side_to_move = 1 - own;
    ++move_number;
    return move;
}
