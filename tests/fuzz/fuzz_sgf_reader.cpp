// Feeds arbitrary bytes to the SGF reader as a file, loads every game it
// cuts, and uses the trees as the collection tools and loadsgf do, also
// after a reading error. Only reading errors may leave the reader.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/zobrist.h"
#include "sgf/sgf_node.h"
#include "sgf/sgf_writer.h"
#include "util/settings.h"

namespace {

const std::string& input_path() {
    static const std::string path = "/tmp/vantu-fuzz-sgf-" + std::to_string(getpid()) + ".sgf";
    static const bool ready = [] {
        init_zobrist_keys();
        quiet_mode = true;
        std::atexit([] { std::remove(path.c_str()); });
        return true;
    }();
    (void)ready;
    return path;
}

// Each move the walk or the replay meets must survive writing and reading
// back as an SGF coordinate.
void check_coordinate(const Position& position, int move) {
    if (move == NO_MOVE) return;
    SgfNode probe;
    probe.position.start_game(position.size, position.komi);
    const int read_back = probe.sgf_to_vertex(vertex_to_sgf(position, move));
    if (read_back != (move == RESIGN_MOVE ? PASS_MOVE : move)) __builtin_trap();
}

void walk_main_line(const SgfNode& root) {
    const SgfNode* node = &root;
    while (!node->children.empty()) {
        const SgfNode& child = node->children.front();
        try {
            check_coordinate(child.position, child.move_for(node->position.side_to_move));
        } catch (const SgfError&) {
            return;
        }
        node = &child;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = input_path();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    try {
        for_each_sgf_game(path, [](const std::string& text, std::size_t) {
            SgfNode root;
            root.load_text_up_to_damage(text);
            const SgfNode copy = root;
            walk_main_line(copy);
            try {
                const Game game = root.game_after(-1);
                for (const TrackedPosition& snapshot : game.history) {
                    check_coordinate(snapshot, snapshot.last_move);
                }
            } catch (const SgfError&) {
            }
        });
    } catch (const SgfError&) {
        return 0;
    }
    try {
        SgfNode first;
        first.load_file(path, 0);
    } catch (const SgfError&) {
    }
    return 0;
}
