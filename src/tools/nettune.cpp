#include "tools/nettune.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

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

void gather_value_records(const SgfNode& root, Xoroshiro128Plus& rng,
                          std::vector<NetTrainingRecord>& records) {
    if ((root.winner != SGF_BLACK_WON && root.winner != SGF_WHITE_WON) ||
        root.position.handicap != 0) {
        return;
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
            return;  // a coordinate that cannot be read ends the walk like an illegal move
        }
        if (move == NO_MOVE) return;
        const std::vector<int> legal = position.legal_moves(position.side_to_move);
        const bool is_legal = std::find(legal.begin(), legal.end(), move) != legal.end();
        if (k < OPENING_MOVES && is_legal && move != PASS_MOVE && is_corner_point(move)) {
            std::fputs("m", stderr);
            return;
        }
        if ((rng.next() & 7) != 0 || move == PASS_MOVE) continue;
        if (!is_legal) {
            log_printf("Mainline move not found: %d\n", move);
            return;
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
}

// nettune FILE [OUT]: gathers value-network training positions from the games
// of FILE; every tenth game's positions are kept apart for testing. With OUT,
// the two sets are written as record files OUT.train and OUT.test.
void cmd_nettune(Game&, int id, const std::string& text) {
    std::istringstream args(text);
    std::string word, file_name, output;
    args >> word >> file_name >> output;

    std::vector<std::string> games;
    try {
        games = split_sgf_games(file_name, static_cast<std::size_t>(-1));
    } catch (const SgfError& error) {
        gtp_reply_fail(id, "%s", error.what());
        return;
    }
    log_printf("Total games in file: %d\n", static_cast<int>(games.size()));
    log_printf("Shuffling...\n");
    // Never seeded: the first nettune of every run sees the same order.
    static std::default_random_engine shuffle_engine;
    std::shuffle(games.begin(), games.end(), shuffle_engine);

    std::vector<NetTrainingRecord> training, testing;
    std::size_t reported = 0;
    for (std::size_t i = 0; i < games.size(); ++i) {
        SgfNode root;
        try {
            root.load_text(games[i]);
        } catch (const SgfError&) {
            // The game is used as far as it was read.
        }
        const bool held_out = (i + 1) % TESTING_GAME_PERIOD == 0;
        gather_value_records(root, thread_rng(), held_out ? testing : training);
        if ((i + 1) % PROGRESS_PERIOD == 0) {
            const std::size_t total = training.size() + testing.size();
            log_printf("Game %d, %d new positions, %d total\n", static_cast<int>(i + 1),
                       static_cast<int>(total - reported), static_cast<int>(total));
            reported = total;
        }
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
