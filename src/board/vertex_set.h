#pragma once

#include <bitset>

#include "board/board.h"

// A set of vertices of the padded board, one bit per vertex.
using VertexSet = std::bitset<MAX_VERTICES>;

// Adds every stone of the string through stone to set.
inline void mark_string(const Board& board, int stone, VertexSet& set) {
    int current = stone;
    do {
        set.set(static_cast<std::size_t>(current));
        current = board.next_stone[current];
    } while (current != stone);
}
