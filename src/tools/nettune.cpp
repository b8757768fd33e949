#include "tools/nettune.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "tools/tool_commands.h"
#include "tools/training_records.h"
#include "util/log.h"

namespace {

// Games held out of the training set: every tenth one of the shuffled order.
constexpr int TESTING_GAME_PERIOD = 10;
constexpr int OPENING_MOVES = 32;
constexpr int PROGRESS_PERIOD = 100;

bool is_corner_point(int vertex) {
    const int c = vertex % (NET_BOARD_SIZE + 2) - 1;
    const int r = vertex / (NET_BOARD_SIZE + 2) - 1;
    return (c == 0 || c == NET_BOARD_SIZE - 1) && (r == 0 || r == NET_BOARD_SIZE - 1);
}

int main_line_length(const SgfNode& root) {
    int length = 0;
    for (const SgfNode* node = &root; !node->children.empty(); node = &node->children.front()) {
        ++length;
    }
    return length;
}

void write_records(RecordWriter& out, const std::vector<NetTrainingRecord>& records) {
    for (const NetTrainingRecord& record : records)
        out.write_value(record.planes, record.value_target);
}

}  // namespace

bool gather_value_records(const SgfNode& root, Xoroshiro128Plus& rng,
                          std::vector<NetTrainingRecord>& records) {
    if ((root.winner != SGF_BLACK_WON && root.winner != SGF_WHITE_WON) ||
        root.position.handicap != 0) {
        return false;
    }
    const float length = static_cast<float>(main_line_length(root));
    int k = 0;
    for (const SgfNode* node = &root;
         node->position.size == NET_BOARD_SIZE && !node->children.empty();
         node = &node->children.front(), ++k) {
        const Position& position = node->position;
        int move;
        try {
            move = node->children.front().move_for(position.side_to_move);
        } catch (const SgfError&) {
            return false;  // a coordinate that cannot be read ends the walk like an illegal move
        }
        if (move == NO_MOVE) return false;
        const std::vector<int> legal = position.legal_moves(position.side_to_move);
        const bool is_legal = std::find(legal.begin(), legal.end(), move) != legal.end();
        if (k < OPENING_MOVES && is_legal && move != PASS_MOVE && is_corner_point(move)) {
            return true;
        }
        if ((rng.next() & 7) != 0 || move == PASS_MOVE) continue;
        if (!is_legal) {
            log_printf("Mainline move not found: %d\n", move);
            return false;
        }
        NetTrainingRecord record;
        fill_value_planes(position, record.planes);
        const float progress = static_cast<float>(k) / length;
        const bool won = root.winner == position.side_to_move;
        record.winner_to_move = won ? 1.0f : 0.0f;
        record.winner_sign = won ? 1.0f : -1.0f;
        record.signed_progress = record.winner_sign * progress;
        record.value_target = (1.0f - progress) * 0.5f + progress * record.winner_to_move;
        records.push_back(std::move(record));
    }
    return false;
}

// nettune FILE [OUT]: gathers value-network training positions from the games
// of FILE; every tenth game's positions are kept apart for testing. With OUT,
// the two sets are written as record files OUT.train and OUT.test.
void cmd_nettune(Game&, const CommandId& id, const std::string& text) {
    std::istringstream args(text);
    std::string word, file_name, output;
    args >> word >> file_name >> output;

    // The games are read one at a time in file order; each is held out or not
    // by its place in a shuffled order, and its records take that place.
    std::vector<std::pair<std::size_t, std::vector<NetTrainingRecord>>> by_game;
    SgfGameCounts games;
    // Games left at a move on a 1-1 point in their opening: such a move marks
    // a game not played in earnest, whose positions would mislead the
    // network.
    int corner_openings = 0;
    try {
        const std::size_t game_count = count_sgf_games(file_name);
        log_printf("Total games in file: %d\n", static_cast<int>(game_count));
        log_printf("Shuffling...\n");
        std::vector<std::size_t> order(game_count);
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Never seeded: the first nettune of every run sees the same order.
        static std::default_random_engine shuffle_engine;
        std::shuffle(order.begin(), order.end(), shuffle_engine);
        std::vector<std::size_t> place_of(game_count);
        for (std::size_t place = 0; place < game_count; ++place) place_of[order[place]] = place;

        std::size_t total = 0;
        std::size_t reported = 0;
        games = for_each_sgf_game(file_name, [&](const std::string& game_text, std::size_t i) {
            // A file changed since it was counted brings no more games.
            if (i >= game_count) return;
            SgfNode root;
            root.load_text_up_to_damage(game_text);
            by_game.emplace_back(place_of[i], std::vector<NetTrainingRecord>());
            if (gather_value_records(root, thread_rng(), by_game.back().second)) ++corner_openings;
            total += by_game.back().second.size();
            if ((i + 1) % PROGRESS_PERIOD == 0) {
                log_printf("Game %d, %d new positions, %d total\n", static_cast<int>(i + 1),
                           static_cast<int>(total - reported), static_cast<int>(total));
                reported = total;
            }
        });
    } catch (const SgfError& error) {
        gtp_reply_fail(id, "%s", error.what());
        return;
    }
    log_printf("Games refused: %d\n", static_cast<int>(games.refused));
    log_printf("Games left at a 1-1 point in their opening: %d\n", corner_openings);
    std::sort(by_game.begin(), by_game.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<NetTrainingRecord> training, testing;
    for (auto& [place, records] : by_game) {
        const bool held_out = (place + 1) % TESTING_GAME_PERIOD == 0;
        std::vector<NetTrainingRecord>& set = held_out ? testing : training;
        set.insert(set.end(), std::make_move_iterator(records.begin()),
                   std::make_move_iterator(records.end()));
        records.clear();
        records.shrink_to_fit();
    }

    if (!output.empty()) {
        try {
            RecordWriter train(output + ".train", RecordKind::value);
            RecordWriter test(output + ".test", RecordKind::value);
            write_records(train, training);
            write_records(test, testing);
            RecordWriter::finish_together({&train, &test});
        } catch (const std::exception&) {
            gtp_reply_fail(id, "cannot write file");
            return;
        }
    }
    log_printf("%d training positions.\n", static_cast<int>(training.size()));
    log_printf("%d testing positions.\n", static_cast<int>(testing.size()));
    log_printf("Gathering pass done.\n");
    gtp_reply_ok(id, "%s", "");
}
