#include "sgf/sgf_writer.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "board/scoring.h"
#include "util/version.h"

namespace {

char coordinate_letter(int index) {
    return static_cast<char>(index <= 26 ? 'a' + index - 1 : 'A' + index - 27);
}

std::string resignation_result(const TrackedPosition& snapshot) {
    return snapshot.last_move_color == BLACK ? "RE[W+Resign]" : "RE[B+Resign]";
}

// The setup that turns the stones of from into those of to: AB and AW for
// the points that take a stone of that colour, AE for those emptied, each
// list column by column from the bottom row up.
std::string setup_text(const std::uint8_t* from, const Board& to) {
    std::string lists[3];
    for (int x = 1; x <= to.size; ++x) {
        for (int y = 1; y <= to.size; ++y) {
            const int vertex = to.vertex_at(x, y);
            const int color = to.point_color[vertex];
            if (color == from[vertex]) continue;
            lists[color] += "[" + vertex_to_sgf(to, vertex) + "]";
        }
    }
    std::string text;
    if (!lists[BLACK].empty()) text += "AB" + lists[BLACK];
    if (!lists[WHITE].empty()) text += "AW" + lists[WHITE];
    if (!lists[EMPTY].empty()) text += "AE" + lists[EMPTY];
    return text;
}

// The setup nodes after a move. Some readers put a setup stone only on an
// empty point, so a stone that turns into one of the other colour is first
// taken off in a node of its own.
std::string setup_nodes(const Board& from, const Board& to) {
    std::uint8_t emptied[MAX_VERTICES + 1];
    std::copy(std::begin(from.point_color), std::end(from.point_color), std::begin(emptied));
    std::string removals;
    for (int x = 1; x <= to.size; ++x) {
        for (int y = 1; y <= to.size; ++y) {
            const int vertex = to.vertex_at(x, y);
            const int before = from.point_color[vertex];
            const int after = to.point_color[vertex];
            if (before == EMPTY || after == EMPTY || before == after) continue;
            removals += "[" + vertex_to_sgf(to, vertex) + "]";
            emptied[vertex] = EMPTY;
        }
    }
    const std::string setup = setup_text(emptied, to);
    return (removals.empty() ? "" : ";AE" + removals) + (setup.empty() ? "" : ";" + setup);
}

std::string player_text(int color) {
    return color == BLACK ? "PL[B]" : "PL[W]";
}

// The position that the move recorded in after gives on before: after
// itself unless setup followed the move.
Position played(const Position& before, const TrackedPosition& after) {
    Position position = before;
    position.play(after.last_move_color, after.last_move);
    position.set_side_to_move(1 - after.last_move_color);
    return position;
}

}  // namespace

std::string vertex_to_sgf(const Board& board, int move) {
    if (move == PASS_MOVE || move == RESIGN_MOVE) return board.size <= 19 ? "tt" : "";
    if (move < 0 || move > board.vertex_count) return "error";
    const int width = board.size + 2;
    const int x = move % width;
    const int y = move / width;
    return {coordinate_letter(x), coordinate_letter(board.size + 1 - y)};
}

std::string game_to_sgf(const Game& game, const AreaScorer& area_score) {
    const int size = game.size;
    std::string header = "(;GM[1]FF[4]RU[Chinese]";
    header += "SZ[" + std::to_string(size) + "]";
    header += "KM[" + komi_text(game.komi) + "]";
    header += "PB[" + std::string(PROGRAM_NAME) + " " + PROGRAM_VERSION + "]";
    header += "PW[Human]";

    const TrackedPosition& start = game.history.front();
    if (start.handicap > 0) header += "HA[" + std::to_string(start.handicap) + "]";

    // The moves written: up to a resignation, which is the result instead.
    std::size_t moves = game.history.size();
    for (std::size_t m = 1; m < game.history.size(); ++m) {
        if (game.history[m].last_move == RESIGN_MOVE) {
            header += resignation_result(game.history[m]);
            moves = m;
            break;
        }
    }
    // Whom the reader has to move after a setup that does not say: the
    // colour of the next move, else as it was.
    auto next_player = [&game, moves](std::size_t m, int otherwise) {
        return m + 1 < moves ? game.history[m + 1].last_move_color : otherwise;
    };

    Board empty;
    empty.set_size(size);
    std::string body = setup_text(empty.point_color, start);
    // The start, read without PL: the first move's colour, else white after
    // a handicap.
    if (start.side_to_move != next_player(0, start.handicap > 0 ? WHITE : BLACK)) {
        body += player_text(start.side_to_move);
    }
    body += "\n";

    for (std::size_t m = 1; m < moves; ++m) {
        const TrackedPosition& snapshot = game.history[m];
        body += snapshot.last_move_color == BLACK ? ";B[" : ";W[";
        body += vertex_to_sgf(snapshot, snapshot.last_move) + "]";
        // Stones set up after the move, from a record loaded with them.
        const Position position = played(game.history[m - 1], snapshot);
        std::string setup = setup_nodes(position, snapshot);
        const int player =
            setup.empty() ? position.side_to_move : next_player(m, position.side_to_move);
        if (player != snapshot.side_to_move) {
            if (setup.empty()) setup = ";";
            setup += player_text(snapshot.side_to_move);
        }
        body += setup;
        if (m % 10 == 0) body += "\n";
    }

    if (moves == game.history.size()) {
        const TrackedPosition& last = game.history.back();
        if (last.last_move == RESIGN_MOVE) {
            header += resignation_result(last);
        } else {
            // Scored with the komi written in KM, the game's: a snapshot
            // keeps whatever komi held when it was taken.
            TrackedPosition scored = last;
            scored.komi = game.komi;
            header += "RE[" + result_text(area_score(scored), game.komi) + "]";
        }
    }
    return header + "\n" + body + ")\n";
}
