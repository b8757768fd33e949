#pragma once

#include <string>

// The position files shared by the harvesting and tuning tools are named
// prefix + number + ".sgf" in the working directory: positions won, lost and
// drawn for black. The backslash belongs to the name. genesplit writes the
// first two kinds; draws come from the user.
inline const std::string outcome_prefixes[3] = {"win\\", "loss\\", "draw\\"};
constexpr int WIN_PREFIX = 0;
constexpr int LOSS_PREFIX = 1;
constexpr int DRAW_PREFIX = 2;
