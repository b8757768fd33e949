/*
 * GTP commands that report evaluations of the game on the board. One gives the value network's raw
 * winning probability, another blends it with a playout estimate, and the third writes a policy
 * heatmap to the log.
 */
#include <boost/format.hpp>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/playout.h"
#include "frontend/commands.h"
#include "network/input_planes.h"
#include "network/network.h"
#include "util/log.h"
#include "util/settings.h"

namespace {

constexpr int HEATMAP_SIZE = 19;
// Playouts behind cmd_winrate's Monte Carlo estimate.
constexpr int WINRATE_PLAYOUTS = 512;
// From this move on the value network's share is value_weight_late.
constexpr int LATE_MOVE = 200;

}  // namespace

void cmd_vn_winrate(Game& game, const CommandId& id, const std::string&) {
    ensure_networks_ready();
    const float value = evaluate_value_net(game, ALL_SYMMETRIES);
    gtp_reply_ok(id, "%f", static_cast<double>(value));
}

void cmd_winrate(Game& game, const CommandId& id, const std::string&) {
    const float mc = playout_estimate(game, WINRATE_PLAYOUTS, nullptr);
    // The value network knows one board size; on any other its 0.5 would
    // only pull the playouts' estimate towards a draw.
    if (game.size != NET_BOARD_SIZE) {
        gtp_reply_ok(id, "%f", static_cast<double>(mc));
        return;
    }
    ensure_networks_ready();
    const float vn = evaluate_value_net(game, ALL_SYMMETRIES);

    const int move = static_cast<int>(game.move_number);
    const float late = (1.0f - value_weight_late) * mc + value_weight_late * vn;
    float result = late;
    if (move <= LATE_MOVE) {
        const float early = (1.0f - value_weight_early) * mc + value_weight_early * vn;
        // Up to move 200 the early blend fades into the late one by t = move / 200. With mc 0.6,
        // vn 0.4 and the default weights 0.72 and 0.42, move 100 gives early 0.456, late 0.516 and
        // a result of 0.486.
        const float t = static_cast<float>(move) * 0.005f;
        result = (1.0f - t) * early + t * late;
    }
    gtp_reply_ok(id, "%f", static_cast<double>(result));
}

void cmd_heatmap(Game& game, const CommandId& id, const std::string&) {
    // The empty reply goes out first; the map itself goes only to the log.
    gtp_reply_ok(id, "%s", "");
    ensure_networks_ready();
    const std::vector<ScoredMove> moves = evaluate_policy_net(game, ALL_SYMMETRIES, -1);

    std::vector<std::string> lines;
    for (int r = 1; r <= HEATMAP_SIZE; ++r) {
        std::string line;
        for (int c = 1; c <= HEATMAP_SIZE; ++c) {
            // Vertices count on a padded board of width size + 2, so row 1, column 1 is vertex 22
            // on 19x19.
            const int vertex = c + r * (game.size + 2);
            float probability = 0.0f;
            for (const ScoredMove& move : moves) {
                if (move.vertex == vertex) {
                    probability = move.probability;
                    break;
                }
            }
            // Per mille, truncated: 0.0456 prints as 45.
            line += (boost::format("%3d ") % static_cast<int>(probability * 1000)).str();
        }
        lines.push_back(line);
    }
    // Rows are printed last first, so row 19 leads.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        log_printf("%s\n", line->c_str());
    }
}
