#pragma once

#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/position.h"
#include "frontend/startup.h"
#include "network/network.h"

// A 19x19 position whose lower-left corner is the diagram (rows top first,
// its last row on board row 1, its first column on column A); every other
// point is empty.
inline Position corner_position(const std::vector<std::string>& corner, int to_move) {
    std::vector<std::string> rows(19 - corner.size(), std::string(19, '.'));
    for (std::string row : corner) {
        std::string cells;
        for (char ch : row) {
            if (ch != ' ') cells += ch;
        }
        rows.push_back(cells + std::string(19 - cells.size(), '.'));
    }
    return position_from_rows(rows, to_move);
}

// The networks' grid index of a GTP coordinate on 19x19.
inline int cell_of(const std::string& text) {
    const int vertex = vertex_of(19, text);
    return (vertex / 21 - 1) * 19 + (vertex % 21 - 1);
}

// The settings (policy_temperature) and the backend's one-time set-up, as
// the programs have them before any evaluation; called first by every test
// that evaluates a network.
inline void prepare_networks() {
    static const bool ready = (set_default_settings(), ensure_networks_ready(), true);
    (void)ready;
}
