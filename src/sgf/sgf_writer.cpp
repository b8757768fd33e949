#include "sgf/sgf_writer.h"

#include <cmath>
#include <cstdio>

#include "util/version.h"

namespace {

char coordinate_letter(int index) {
    return static_cast<char>(index <= 26 ? 'a' + index - 1 : 'A' + index - 27);
}

// A number with one decimal, as "%.1f" writes it, whatever its size.
std::string one_decimal(double value) {
    const int length = std::snprintf(nullptr, 0, "%.1f", value);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.1f", value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string resignation_result(const Position& snapshot) {
    // The side to move after the resignation is the one that did not resign.
    return snapshot.side_to_move == WHITE ? "RE[W+Resign]" : "RE[B+Resign]";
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
    header += "KM[" + one_decimal(game.komi) + "]";
    header += "PB[" + std::string(PROGRAM_NAME) + " " + PROGRAM_VERSION + "]";
    header += "PW[Human]";

    const TrackedPosition& start = game.history.front();
    std::string stones;
    int black_stones = 0;
    for (int x = 1; x <= size; ++x) {
        for (int y = 1; y <= size; ++y) {
            const int vertex = start.vertex_at(x, y);
            if (start.point_color[vertex] != BLACK) continue;
            stones += "[" + vertex_to_sgf(start, vertex) + "]";
            ++black_stones;
        }
    }
    std::string body;
    if (black_stones > 0) {
        header += "HA[" + std::to_string(black_stones) + "]";
        body += "AB" + stones;
    }
    body += "\n";

    // Every snapshot is written, also those an undo left behind.
    bool resigned = false;
    for (std::size_t m = 1; m < game.history.size(); ++m) {
        const TrackedPosition& snapshot = game.history[m];
        if (snapshot.last_move == RESIGN_MOVE) {
            header += resignation_result(snapshot);
            resigned = true;
            break;
        }
        body += snapshot.side_to_move == WHITE ? ";B[" : ";W[";
        body += vertex_to_sgf(snapshot, snapshot.last_move) + "]";
        if (m % 10 == 0) body += "\n";
    }

    if (!resigned) {
        const TrackedPosition& last = game.history.back();
        if (last.last_move == RESIGN_MOVE) {
            header += resignation_result(last);
        } else {
            // Scored with the komi written in KM, the game's: a snapshot
            // keeps whatever komi held when it was taken.
            TrackedPosition scored = last;
            scored.komi = game.komi;
            const float score = area_score(scored);
            header += score > 0.0f ? "RE[B+" : "RE[W+";
            header += one_decimal(std::fabs(score)) + "]";
        }
    }
    return header + "\n" + body + ")\n";
}
