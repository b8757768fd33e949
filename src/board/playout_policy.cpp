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

int Position::play_playout_move() {
    playout_candidates.clear();
    playout_weights.clear();
    const PlayoutPatternTable& table = *playout_patterns;
    const float* pattern_weights = table.weights[side_to_move].data();
    const float* genes = table.genes;
    Xoroshiro128Plus& rng = thread_rng();
    const int own = side_to_move;
    const int opponent = 1 - own;

    auto near_last_move = [&](int point) {
        for (int offset : ring_offsets) {
            if (point == last_move + offset) return true;
        }
        return false;
    };

    if (last_move > 0 && last_move < vertex_count && point_color[last_move] == opponent) {
        // Points whose owner could not save a string last time: capture it.
        for (int point : urgent_points) {
            if (point_color[point] != EMPTY) continue;
            for (int k = 0; k < 4; ++k) {
                const int n = point + side_offsets[k];
                if (point_color[n] == opponent && liberties_at(n) <= 1) {
                    playout_candidates.push_back(point);
                    break;
                }
            }
        }
        urgent_points.clear();

        // Own strings the last move put in atari: extend, or capture a
        // neighbouring string in atari.
        for (int k = 0; k < 4; ++k) {
            const int n = last_move + side_offsets[k];
            if (point_color[n] != own || liberties_at(n) > 1) continue;
            const std::size_t listed_before = playout_candidates.size();
            const int liberty = first_liberty(n);
            if (!makes_self_atari(own, liberty)) playout_candidates.push_back(liberty);
            constexpr int MAX_CAPTURABLE = 4;
            int met[MAX_CAPTURABLE];
            int met_count = 0;
            int stone = n;
            do {
                for (int j = 0; j < 4; ++j) {
                    const int e = stone + side_offsets[j];
                    if (point_color[e] != opponent || liberties_at(e) > 1) continue;
                    const int id = string_id[e];
                    if (met_count == MAX_CAPTURABLE ||
                        std::find(met, met + met_count, id) != met + met_count) {
                        continue;
                    }
                    met[met_count++] = id;
                    playout_candidates.push_back(first_liberty(e));
                }
                stone = next_stone[stone];
            } while (stone != n);
            if (playout_candidates.size() == listed_before) urgent_points.push_back(liberty);
        }

        if (last_move_captured ||
            uniform_fraction(rng.next()) < VITAL_POINT_CHANCE * genes[GENE_VITAL_POINT_CHANCE]) {
            for (int k = 0; k < 4; ++k) {
                const int n = last_move + side_offsets[k];
                if (point_color[n] == EMPTY) vital_point(opponent, n, playout_candidates);
            }
        }

        for (int offset : ring_offsets) {
            const int point = last_move + offset;
            if (point_color[point] == EMPTY && !makes_self_atari(own, point)) {
                playout_candidates.push_back(point);
            }
        }

        playout_candidates.erase(
            std::remove(playout_candidates.begin(), playout_candidates.end(), ko_point),
            playout_candidates.end());
    }

    int move = PASS_MOVE;
    bool chosen = false;
    float total = 0.0f;
    if (!playout_candidates.empty()) {
        for (int point : playout_candidates) {
            float weight = pattern_weights[pattern_code(point)];
            // Weakest neighbouring string per point code; empty and border
            // points carry the sentinel's huge count and never lower the 8.
            int weakest[4] = {8, 8, 8, 8};
            for (int k = 0; k < 4; ++k) {
                const int n = point + side_offsets[k];
                weakest[point_color[n]] = std::min(weakest[point_color[n]], liberties_at(n));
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
            if (!near_last_move(point)) {
                weight *= distant_candidate_factor * genes[GENE_DISTANT_CANDIDATE];
            }
            if (weight < min_candidate_weight * genes[GENE_MIN_CANDIDATE_WEIGHT]) continue;
            total += weight;
            playout_weights.push_back({point, total});
        }
        const float fraction = uniform_fraction(rng.next());
        if (!playout_weights.empty()) {
            const float target = total * fraction;
            move = playout_weights.back().vertex;
            for (const PlayoutWeight& entry : playout_weights) {
                if (entry.cumulative_weight >= target) {
                    move = entry.vertex;
                    break;
                }
            }
            chosen = true;
        }
    }

    if (!chosen) {
        const int draws = std::max(1, empty_count / table.empty_points_per_draw);
        bool none_eligible = false;
        for (int draw = 0; draw < draws && !none_eligible; ++draw) {
            const std::uint64_t g1 = rng.next();
            const std::uint64_t g2 = rng.next();
            const int start = static_cast<int>(
                (static_cast<std::uint64_t>(empty_count & 0xffff) * (g2 >> 48)) >> 16);
            const int step = (g1 & 1) ? -1 : 1;
            int point = 0;
            int index = start;
            for (int scanned = 0; scanned < empty_count; ++scanned) {
                const int candidate = empty_points[index];
                if (candidate != ko_point && !is_eye_point(own, candidate) &&
                    !is_hopeless_fill(own, candidate)) {
                    point = candidate;
                    break;
                }
                index += step;
                if (index == empty_count) index = 0;
                if (index < 0) index = empty_count - 1;
            }
            if (point == 0) {
                none_eligible = true;
                break;
            }
            float weight = pattern_weights[pattern_code(point)];
            if (makes_self_atari(own, point)) {
                if (max_weak_opponent_size(opponent, point) > table.weak_string_limit) continue;
                weight *= max_weak_opponent_size(own, point) != 0
                              ? self_atari_near_weak_factor * genes[GENE_SELF_ATARI_NEAR_WEAK]
                              : self_atari_factor * genes[GENE_SELF_ATARI];
            }
            total += weight;
            playout_weights.push_back({point, total});
        }
        if (!none_eligible) {
            const float with_pass = total + pass_weight * genes[GENE_PASS_WEIGHT];
            playout_weights.push_back({PASS_MOVE, with_pass});
            const float target = with_pass * uniform_fraction(rng.next());
            for (const PlayoutWeight& entry : playout_weights) {
                if (entry.cumulative_weight >= target) {
                    move = entry.vertex;
                    break;
                }
            }
        }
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
    side_to_move = opponent;
    ++move_number;
    return move;
}
