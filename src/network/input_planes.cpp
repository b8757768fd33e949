/*
 * Encodes a position as the networks' binary input planes and turns them into floats under one of
 * eight symmetries. fill_board_planes writes the planes both networks share, placed by a
 * PlaneLayout that differs for the value and policy networks. The public fill functions add ko
 * and, for policy, the last two moves. fill_network_input reads each plane through
 * map_symmetry_point.
 */
#include "network/input_planes.h"

#include <cmath>

#include "board/position.h"

namespace {

// Plane numbers of one of the two plane lists. Each liberty group is a run
// of planes for 1, 2, ... liberties, its last plane taking every count from
// its own number on.
struct PlaneLayout {
    int own_stone_libs;
    int opponent_stone_libs;
    // Planes per stone-liberty group; the move-liberty groups always have MOVE_LIB_CLASSES.
    int stone_lib_classes;
    int own_move_libs;
    int opponent_move_libs;
    int ladder_escape;
    int ladder_capture;
    int white_stone;
    int third_line;
    int ko;
};

// Planes 0..2 sit at the same place in both layouts.
constexpr int EMPTY_PLANE = 0;
constexpr int OWN_STONE_PLANE = 1;
constexpr int OPPONENT_STONE_PLANE = 2;
constexpr int MOVE_LIB_CLASSES = 6;
constexpr int POLICY_LAST_MOVE_PLANE = 28;
constexpr int POLICY_MOVE_BEFORE_LAST_PLANE = 29;

constexpr PlaneLayout POLICY_LAYOUT = {
    .own_stone_libs = 3,
    .opponent_stone_libs = 8,
    .stone_lib_classes = 5,
    .own_move_libs = 13,
    .opponent_move_libs = 19,
    .ladder_escape = POLICY_LADDER_ESCAPE_PLANE,
    .ladder_capture = 26,
    .white_stone = 30,
    .third_line = 31,
    .ko = 27,
};

// Value planes: stone liberties 3..8 and 9..14, and move liberties 15..20 and 21..26. Then come
// ladder escape, ladder capture, white stones, third line and ko at 27..31, with no move-history
// planes.
constexpr PlaneLayout VALUE_LAYOUT = {
    .own_stone_libs = 3,
    .opponent_stone_libs = 9,
    .stone_lib_classes = 6,
    .own_move_libs = 15,
    .opponent_move_libs = 21,
    .ladder_escape = 27,
    .ladder_capture = 28,
    .white_stone = 29,
    .third_line = 30,
    .ko = 31,
};

// Komi this close to 0 does not mark the white stones.
constexpr float WHITE_STONE_KOMI = 0.75f;

constexpr int TWO_EMPTY_NEIGHBORS = 2;

// Maps a padded-board vertex to a 0-based cell index with 19 cells per row: on 19x19, vertex 22
// gives cell 0.
int grid_index(const Position& position, int vertex) {
    const int width = position.size + 2;
    return (vertex / width - 1) * NET_BOARD_SIZE + (vertex % width - 1);
}

// Coordinates are 0-based, so 2 and 16 are the third line from each edge of the 19x19 grid.
bool on_third_line(int c, int r) {
    return c == 2 || c == 16 || r == 2 || r == 16;
}

// Sets the plane of a liberty group that matches count: count 1 is the
// group's first plane, counts from classes on share its last; 0 sets none.
void set_liberty_class(InputPlanes& planes, int first_plane, int classes, int count, int index) {
    if (count <= 0) return;
    // With 5 classes, 2 liberties give offset 1, and 7 share offset 4 with 5 and 6.
    const int offset = count < classes ? count - 1 : classes - 1;
    planes[static_cast<std::size_t>(first_plane + offset)].set(static_cast<std::size_t>(index));
}

void fill_board_planes(const Position& position, InputPlanes& planes, const PlaneLayout& layout) {
    const int own = position.side_to_move;
    const int opponent = 1 - own;
    const bool mark_white = std::fabs(position.komi) > WHITE_STONE_KOMI;
    auto plane = [&planes](int number) -> InputPlane& {
        return planes[static_cast<std::size_t>(number)];
    };

    for (int r = 0; r < NET_BOARD_SIZE; ++r) {
        for (int c = 0; c < NET_BOARD_SIZE; ++c) {
            const int index = r * NET_BOARD_SIZE + c;
            const auto bit = static_cast<std::size_t>(index);
            const int vertex = position.vertex_at(c + 1, r + 1);
            // The third-line plane is set whatever occupies the point.
            if (on_third_line(c, r)) plane(layout.third_line).set(bit);

            const int color = position.point_color[vertex];
            if (color == EMPTY) {
                plane(EMPTY_PLANE).set(bit);
                set_liberty_class(planes, layout.own_move_libs, MOVE_LIB_CLASSES,
                                  position.libs_after_move(own, vertex), index);
                set_liberty_class(planes, layout.opponent_move_libs, MOVE_LIB_CLASSES,
                                  position.libs_after_move(opponent, vertex), index);
                // Ladder escape marks an empty point with exactly two empty neighbours where the
                // side to move would rescue stones and ladder_escape_fails holds.
                if (position.empty_neighbor_count(vertex) == TWO_EMPTY_NEIGHBORS &&
                    position.rescue_size(own, vertex) > 0 &&
                    position.ladder_escape_fails(own, vertex, 0)) {
                    plane(layout.ladder_escape).set(bit);
                }
                if (position.is_ladder_capture(own, vertex)) plane(layout.ladder_capture).set(bit);
            } else if (color == BLACK || color == WHITE) {
                if (color == WHITE && mark_white) plane(layout.white_stone).set(bit);
                const bool is_own = color == own;
                // Stones are classed by owner relative to the side to move, not by colour.
                plane(is_own ? OWN_STONE_PLANE : OPPONENT_STONE_PLANE).set(bit);
                set_liberty_class(planes,
                                  is_own ? layout.own_stone_libs : layout.opponent_stone_libs,
                                  layout.stone_lib_classes, position.liberties_at(vertex), index);
            }
        }
    }
}

void make_plane_count(InputPlanes& planes) {
    planes.resize(INPUT_PLANE_COUNT);
}

}  // namespace

void fill_value_planes(const Position& position, InputPlanes& planes) {
    make_plane_count(planes);
    fill_board_planes(position, planes, VALUE_LAYOUT);
    // A ko point of 0 or below means no ko plane is set.
    if (position.ko_point > 0) {
        planes[VALUE_LAYOUT.ko].set(
            static_cast<std::size_t>(grid_index(position, position.ko_point)));
    }
}

void fill_policy_planes(const Position& position, InputPlanes& planes,
                        const InputPlane** ladder_plane) {
    make_plane_count(planes);
    // The pointer is handed out before filling; it stays valid while planes is not resized.
    if (ladder_plane != nullptr) *ladder_plane = &planes[POLICY_LADDER_ESCAPE_PLANE];
    fill_board_planes(position, planes, POLICY_LAYOUT);
    if (position.last_move > 0) {
        planes[POLICY_LAST_MOVE_PLANE].set(
            static_cast<std::size_t>(grid_index(position, position.last_move)));
        // The move before last is marked only when there is a last move.
        if (position.move_before_last > 0) {
            planes[POLICY_MOVE_BEFORE_LAST_PLANE].set(
                static_cast<std::size_t>(grid_index(position, position.move_before_last)));
        }
    }
    if (position.ko_point > 0) {
        planes[POLICY_LAYOUT.ko].set(
            static_cast<std::size_t>(grid_index(position, position.ko_point)));
    }
}

std::pair<int, int> map_symmetry_point(int symmetry, int c, int r) {
    constexpr int last = NET_BOARD_SIZE - 1;
    // Bit 2 transposes first, then the low bits flip: 1 flips the row, 2 the column and 3 both.
    // Symmetry 5 sends (3, 0) through (0, 3) to (0, 15).
    if (symmetry >= 4) std::swap(c, r);
    switch (symmetry & 3) {
        case 1:
            return {c, last - r};
        case 2:
            return {last - c, r};
        case 3:
            return {last - c, last - r};
        default:
            return {c, r};
    }
}

void fill_network_input(const InputPlanes& planes, int symmetry, float* input) {
    // The source bit of every network cell, worked out once for all planes.
    std::size_t source[NET_CELLS];
    for (int r = 0; r < NET_BOARD_SIZE; ++r) {
        for (int c = 0; c < NET_BOARD_SIZE; ++c) {
            // Network cell (c, r) reads board cell (bc, br).
            const auto [bc, br] = map_symmetry_point(symmetry, c, r);
            source[r * NET_BOARD_SIZE + c] = static_cast<std::size_t>(br * NET_BOARD_SIZE + bc);
        }
    }
    for (int p = 0; p < INPUT_PLANE_COUNT; ++p) {
        const InputPlane& plane = planes[static_cast<std::size_t>(p)];
        float* out = input + p * NET_CELLS;
        for (int i = 0; i < NET_CELLS; ++i) {
            out[i] = plane.test(source[i]) ? 1.0f : 0.0f;
        }
    }
}
