/*
 * Keeps a padded Go board whose strings are tracked incrementally. Each stone has a string id,
 * each string has a circular next-stone list, and each string's liberty and size counts sit at the
 * id's index. set_size lays out the border and the empty list, while set_points and place_stone
 * change the board stone by stone. place_stone relies on absorb_string and the header's
 * neighbour-count helpers to keep neighbor_counts, liberties and the empty list in step.
 * stones_of_string and neighbor_strings only read these records.
 */
#include "board/board.h"

#include <utility>

void Board::set_size(int new_size) {
    size = new_size;
    // One border line on each side: on a 9 board width is 11 and vertex_count is 121.
    const int width = new_size + 2;
    vertex_count = width * width;
    empty_count = 0;
    side_to_move = BLACK;
    prisoners[BLACK] = prisoners[WHITE] = 0;
    stones_on_board[BLACK] = stones_on_board[WHITE] = 0;

    side_offsets[0] = -width;
    side_offsets[1] = 1;
    side_offsets[2] = width;
    side_offsets[3] = -1;
    const int ring[8] = {-width - 1, -width, -width + 1, -1, 1, width - 1, width, width + 1};
    for (int k = 0; k < 8; ++k) ring_offsets[k] = ring[k];

    // Every vertex starts as border with the sentinel string; the loop below turns the board
    // points empty.
    for (int v = 0; v < vertex_count; ++v) {
        point_color[v] = OFF_BOARD;
        neighbor_counts[v] = 0;
        string_id[v] = SENTINEL_STRING;
    }

    // Column-major order: the empty list starts (1,1), (1,2), ... The order
    // matters, as legal-move lists and random draws follow it.
    for (int x = 1; x <= new_size; ++x) {
        for (int y = 1; y <= new_size; ++y) {
            // On a 9 board, (1,1) is 1 + 1 * 11 = 12; a point's side neighbours are v - width, v +
            // 1, v + width and v - 1.
            const int v = x + y * width;
            point_color[v] = EMPTY;
            empty_slot[v] = static_cast<std::uint16_t>(empty_count);
            empty_points[empty_count++] = static_cast<std::uint16_t>(v);
            const bool x_edge = x == 1 || x == new_size;
            const bool y_edge = y == 1 || y == new_size;
            // A border neighbour counts as both black and white, so a corner (2 empty, 2 border)
            // packs 2 empty, 2 black and 2 white as 0x222, and an edge point 3 empty, 1 black and
            // 1 white as 0x311.
            if (x_edge && y_edge) {
                neighbor_counts[v] = 0x222;
            } else if (x_edge || y_edge) {
                neighbor_counts[v] = 0x311;
            } else {
                neighbor_counts[v] = 0x400;
            }
        }
    }

    // Empty and border points all share this index, so a lookup of a neighbour's string needs no
    // colour test.
    string_id[SENTINEL_STRING] = SENTINEL_STRING;
    string_liberties[SENTINEL_STRING] = SENTINEL_LIBERTIES;
    next_stone[SENTINEL_STRING] = SENTINEL_STRING;
}

void Board::set_points(int new_size, const std::uint8_t* colors) {
    set_size(new_size);
    for (int v = 0; v < vertex_count; ++v) {
        // Points already filled, including ones filled earlier in this loop, are skipped, as are
        // codes other than stones.
        if (point_color[v] != EMPTY || (colors[v] != BLACK && colors[v] != WHITE)) continue;
        bool captured = false;
        place_stone(colors[v], v, captured);
    }
}

void Board::absorb_string(int kept, int absorbed) {
    string_size[kept] += string_size[absorbed];
    int stone = absorbed;
    do {
        for (int k = 0; k < 4; ++k) {
            const int e = stone + side_offsets[k];
            if (point_color[e] != EMPTY) continue;
            // Stones already relabelled count as kept, so a liberty shared
            // with kept or with an earlier stone is counted only once.
            bool already_counted = false;
            // The stone being walked still carries the absorbed label here, so it never counts as
            // kept for its own liberties.
            for (int j = 0; j < 4; ++j) {
                if (string_id[e + side_offsets[j]] == kept) {
                    already_counted = true;
                    break;
                }
            }
            if (!already_counted) ++string_liberties[kept];
        }
        string_id[stone] = static_cast<std::uint16_t>(kept);
        stone = next_stone[stone];
    } while (stone != absorbed);
    // Swapping the successors of one stone from each circular list joins the two cycles into a
    // single cycle.
    std::swap(next_stone[absorbed], next_stone[kept]);
}

int Board::place_stone(int color, int vertex, bool& captured) {
    const int opponent = 1 - color;
    point_color[vertex] = static_cast<std::uint8_t>(color);
    next_stone[vertex] = static_cast<std::uint16_t>(vertex);
    string_id[vertex] = static_cast<std::uint16_t>(vertex);
    string_size[vertex] = 1;
    ++stones_on_board[color];

    // Every neighbour is an opponent stone or border, so no merge can happen here, only captures.
    if (neighbor_counts[vertex] & SURROUNDED_MASK[opponent]) {
        // Only called for a capturing move, so this always takes stones.
        captured = true;
        string_liberties[vertex] = 0;
        stone_added_next_to(vertex, color);
        int removed = 0;
        int last_removed = -1;
        for (int k = 0; k < 4; ++k) {
            const int n = vertex + side_offsets[k];
            // remove_string relabels the taken stones to the sentinel, whose liberty count is far
            // above 0, so a string touching vertex on two sides is removed once.
            if (string_liberties[string_id[n]] == 0) {
                last_removed = n;
                removed += remove_string(n);
            }
        }
        take_from_empty_list(vertex);
        prisoners[color] += removed;
        // Exactly one stone taken makes its point the ko point; two or more stones taken give -1.
        return removed == 1 ? last_removed : -1;
    }

    // Counted before neighbours are updated; stone_added_next_to then lowers each distinct
    // neighbouring string by one for the point now filled.
    string_liberties[vertex] = static_cast<std::uint16_t>(empty_neighbor_count(vertex));
    stone_added_next_to(vertex, color);
    for (int k = 0; k < 4; ++k) {
        const int n = vertex + side_offsets[k];
        const int n_color = point_color[n];
        if (n_color == opponent) {
            if (string_liberties[string_id[n]] == 0) {
                captured = true;
                prisoners[color] += remove_string(n);
            }
        } else if (n_color == color) {
            merge_with_neighbor(vertex, n);
        }
    }
    take_from_empty_list(vertex);
    // With no capture and no liberty left after merging, the whole string goes as suicide, with no
    // prisoners credited.
    if (string_liberties[string_id[vertex]] == 0) remove_string(vertex);
    return -1;
}

std::vector<int> Board::stones_of_string(int vertex) const {
    const int start = string_id[vertex];
    std::vector<int> stones;
    stones.reserve(string_size[start]);
    int stone = start;
    // The walk starts at the id stone and follows the list, so the order is the list's, not board
    // order.
    do {
        stones.push_back(stone);
        stone = next_stone[stone];
    } while (stone != start);
    return stones;
}

std::vector<int> Board::neighbor_strings(int vertex) const {
    std::vector<int> ids;
    for (int k = 0; k < 4; ++k) {
        const int n = vertex + side_offsets[k];
        if (point_color[n] != BLACK && point_color[n] != WHITE) continue;
        const int id = string_id[n];
        bool seen = false;
        // Each string is listed once even when it touches vertex on several sides, in the
        // side-offset order of first contact.
        for (int known : ids) seen = seen || known == id;
        if (!seen) ids.push_back(id);
    }
    return ids;
}
