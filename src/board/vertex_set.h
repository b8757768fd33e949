#pragma once

#include <bitset>

#include "board/board.h"

// A set of vertices of the padded board, one bit per vertex.
using VertexSet = std::bitset<MAX_VERTICES>;
