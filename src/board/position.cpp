/*
 * Plays moves on a Position while keeping stones_hash and full_hash in step by XOR-ing each
 * changed term out and its new value in, so neither hash is rebuilt after a move. The from-scratch
 * functions seed both hashes after a resize. After that, play, set_side_to_move and forget_passes
 * adjust them. legal_moves and symmetric_min_hash only read the board.
 */
#include "board/position.h"

#include <algorithm>

#include "board/zobrist.h"

void Position::set_size_and_rehash(int new_size) {
    set_size(new_size);
    stones_hash = compute_stones_hash();
    compute_full_hash();
}

std::uint64_t Position::compute_stones_hash() const {
    std::uint64_t hash = HASH_START;
    for (int v = 0; v < vertex_count; ++v) {
        // Border points have no key; empty points are hashed too, with their EMPTY key.
        if (point_color[v] != OFF_BOARD) hash ^= square_keys[point_color[v]][v];
    }
    return hash;
}

std::uint64_t Position::compute_full_hash() {
    std::uint64_t hash = compute_stones_hash();
    hash ^= prisoner_key(BLACK, prisoners[BLACK]);
    hash ^= prisoner_key(WHITE, prisoners[WHITE]);
    if (side_to_move == BLACK) hash ^= BLACK_TO_MOVE_HASH;
    full_hash = hash;
    return hash;
}

void Position::set_side_to_move(int color) {
    // Only a real change of side flips the black-to-move term; setting the same colour again
    // leaves the hash alone.
    if (color != side_to_move) full_hash ^= BLACK_TO_MOVE_HASH;
    side_to_move = color;
}

void Position::forget_passes() {
    // With no passes pending the two pass keys cancel and the hash is unchanged.
    full_hash ^= pass_keys[passes] ^ pass_keys[0];
    passes = 0;
}

void Position::play(int color, int move) {
    if (move == PASS_MOVE || move == RESIGN_MOVE) {
        ++move_number;
        move_before_last = last_move;
        last_move_captured = false;
        last_move = PASS_MOVE;
        side_to_move = 1 - side_to_move;
        // The count stops at MAX_PASSES, so pass_keys is never indexed beyond it.
        const int new_passes = std::min(passes + 1, MAX_PASSES);
        full_hash ^= BLACK_TO_MOVE_HASH ^ pass_keys[passes] ^ pass_keys[new_passes];
        passes = new_passes;
        return;
    }

    const int vertex = move;
    const int opponent = 1 - color;
    // The point's EMPTY key is swapped for the stone's, giving the same term a full scan would.
    const std::uint64_t placed = square_keys[EMPTY][vertex] ^ square_keys[color][vertex];
    stones_hash ^= placed;
    full_hash ^= placed;
    point_color[vertex] = static_cast<std::uint8_t>(color);
    // The stone starts as its own one-stone string, with a circular stone list, id and liberties
    // of its own, before any merge.
    next_stone[vertex] = static_cast<std::uint16_t>(vertex);
    string_id[vertex] = static_cast<std::uint16_t>(vertex);
    string_liberties[vertex] = static_cast<std::uint16_t>(empty_neighbor_count(vertex));
    string_size[vertex] = 1;
    ++stones_on_board[color];
    stone_added_next_to(vertex, color);

    // Read before captures change the neighbour counts: a ko needs the new stone to have been
    // enclosed by the opponent.
    const bool surrounded = (neighbor_counts[vertex] & SURROUNDED_MASK[opponent]) != 0;

    auto unhash_stone = [this](int stone, int stone_color) {
        const std::uint64_t change = square_keys[stone_color][stone] ^ square_keys[EMPTY][stone];
        stones_hash ^= change;
        full_hash ^= change;
    };

    int captured = 0;
    int captured_vertex = -1;
    for (int k = 0; k < 4; ++k) {
        const int n = vertex + side_offsets[k];
        const int n_color = point_color[n];
        if (n_color == opponent) {
            if (string_liberties[string_id[n]] == 0) {
                captured_vertex = n;
                // captured_vertex keeps the last captured neighbour; it only matters when exactly
                // one stone was taken.
                captured += remove_string(n, unhash_stone);
            }
        } else if (n_color == color) {
            merge_with_neighbor(vertex, n);
        }
    }

    if (captured > 0) {
        // The old count's key goes out and the new one's comes in: holding 3 prisoners and
        // capturing 2 removes key(color, 3) and adds key(color, 5).
        full_hash ^= prisoner_key(color, prisoners[color]);
        prisoners[color] += captured;
        full_hash ^= prisoner_key(color, prisoners[color]);
    }

    take_from_empty_list(vertex);

    // No liberties after captures and merges means suicide: the whole own string is removed and no
    // prisoners are credited.
    if (string_liberties[string_id[vertex]] == 0) remove_string(vertex, unhash_stone);

    // For example, capturing two stones, or one stone with a stone that was not enclosed, leaves
    // ko_point at -1.
    ko_point = (captured == 1 && surrounded) ? captured_vertex : -1;
    last_move_captured = captured > 0;
    move_before_last = last_move;
    last_move = vertex;
    ++move_number;

    // When color was not the side to move, side_to_move already equals opponent and the hash term
    // already matches it.
    if (color == side_to_move) full_hash ^= BLACK_TO_MOVE_HASH;
    side_to_move = opponent;

    // Any stone ends a run of passes, so the pass term returns to that of zero.
    if (passes > 0) {
        full_hash ^= pass_keys[passes] ^ pass_keys[0];
        passes = 0;
    }
}

std::vector<int> Position::legal_moves(int color) const {
    std::vector<int> moves;
    // One slot per empty point plus the pass, so push_back never reallocates.
    moves.reserve(static_cast<std::size_t>(empty_count) + 1);
    for (int i = 0; i < empty_count; ++i) {
        const int v = empty_points[i];
        if (v != ko_point && !would_be_suicide(v, color)) moves.push_back(v);
    }
    moves.push_back(PASS_MOVE);
    return moves;
}

std::uint64_t Position::symmetric_min_hash() const {
    const int n_max = size - 1;
    // The grid has a border row and column on every side, so (x, y) sits at (x+1) + (y+1)*width.
    const int width = size + 2;
    std::uint64_t common =
        prisoner_key(BLACK, prisoners[BLACK]) ^ prisoner_key(WHITE, prisoners[WHITE]);
    if (side_to_move == BLACK) common ^= BLACK_TO_MOVE_HASH;

    std::uint64_t best = 0;
    // Identity, two mirrors, the half turn, the transpose, two quarter turns and the
    // anti-transpose; on 9x9, case 1 sends x=0 to tx=8.
    for (int s = 0; s < 8; ++s) {
        std::uint64_t hash = HASH_START ^ common;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                int tx = x;
                int ty = y;
                switch (s) {
                    case 0:
                        break;
                    case 1:
                        tx = n_max - x;
                        break;
                    case 2:
                        ty = n_max - y;
                        break;
                    case 3:
                        tx = n_max - x;
                        ty = n_max - y;
                        break;
                    case 4:
                        tx = y;
                        ty = x;
                        break;
                    case 5:
                        tx = n_max - y;
                        ty = x;
                        break;
                    case 6:
                        tx = y;
                        ty = n_max - x;
                        break;
                    default:
                        tx = n_max - y;
                        ty = n_max - x;
                        break;
                }
                const int code = point_color[(x + 1) + (y + 1) * width];
                hash ^= square_keys[code][(tx + 1) + (ty + 1) * width];
            }
        }
        // The first transform seeds best, so any later hash only replaces it when smaller.
        if (s == 0 || hash < best) best = hash;
    }
    return best;
}
