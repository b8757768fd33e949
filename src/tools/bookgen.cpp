/*
 * Builds the opening book's source from a collection of game records. cmd_bookgen reads the file
 * one game at a time through for_each_sgf_game. For each game, count_book_positions adds the
 * symmetry-reduced hash of each early main-line position to a shared count map. After all games
 * are counted, the entries seen at least BOOK_MIN_COUNT times move into an ordered map.
 * write_book_source renders them as a C++ initialiser, and the text is written atomically to
 * BOOK_SOURCE_FILE.
 */
#include "tools/bookgen.h"

#include <boost/format.hpp>
#include <sstream>

#include "book/book_data.h"
#include "sgf/sgf_node.h"
#include "tools/tool_commands.h"
#include "util/atomic_file.h"
#include "util/log.h"

void count_book_positions(const std::string& game_text, BookCounts& counts) {
    SgfNode root;
    // A damaged record still tells its opening up to the damage.
    root.load_text_up_to_damage(game_text);

    // Counts the root and each first child down the main line, so a root alone gives 1.
    int main_line_nodes = 1;
    for (const SgfNode* node = &root; !node->children.empty(); node = &node->children.front()) {
        ++main_line_nodes;
    }
    // last is the index of the final node that still has a move after it; example: a root and two
    // moves give 3 nodes and last = 1, so the root and the position after move 1 are counted.
    const int last = main_line_nodes - 2;
    if (last < 0) return;

    const SgfNode* node = &root;
    // Only the walk is guarded here; an SgfError from loading the text reaches the caller.
    try {
        for (int k = 0;;) {
            if (node->position.size != BOOK_BOARD_SIZE || node->children.empty()) return;
            const SgfNode& next = node->children.front();
            // A child without a move for the side to move ends the opening before the current
            // position is added.
            if (next.move_for(node->position.side_to_move) == NO_MOVE) return;
            ++counts[node->position.symmetric_min_hash()];
            node = &next;
            // k is the index of the node just counted, so the walk stops after node last or after
            // BOOK_POSITIONS_PER_GAME positions, whichever comes first.
            if (k >= last) return;
            if (++k == BOOK_POSITIONS_PER_GAME) return;
        }
    } catch (const SgfError&) {
        // A move the reader could not place ends the opening there.
    }
}

void write_book_source(std::ostream& out, const std::map<std::uint64_t, int>& kept) {
    out << "static std::unordered_map<uint64, int> book_data = {" << std::endl;
    std::size_t written = 0;
    for (const auto& [key, count] : kept) {
        // %08X pads each key to at least eight hex digits; wider keys print in full.
        out << boost::format("{0x%08X, %d}") % key % count;
        // The comma goes only between entries, so the initialiser has no trailing comma and an
        // empty book is just the two brace lines.
        if (++written < kept.size()) out << "," << std::endl;
    }
    out << "};" << std::endl;
}

void cmd_bookgen(Game&, const CommandId& id, const std::string& text) {
    std::istringstream args(text);
    std::string command;
    std::string file_name;
    args >> command >> file_name;

    // Each game is read, counted and dropped before the next.
    BookCounts counts;
    counts.max_load_factor(1.0f);
    SgfGameCounts games;
    try {
        games =
            for_each_sgf_game(file_name, [&counts](const std::string& game_text, std::size_t i) {
                count_book_positions(game_text, counts);
                // i counts from 0, so the progress line appears after games 100, 200 and so on.
                if ((i + 1) % 100 == 0) {
                    log_printf("Game %d, %d total positions\n", static_cast<int>(i + 1),
                               static_cast<int>(counts.size()));
                }
            });
    } catch (const SgfError& error) {
        // An SgfError that escapes the reading ends the command with its message.
        reply_tool_end(id, error.what());
        return;
    }
    log_printf("Total games in file: %d\n", static_cast<int>(games.games));
    log_printf("Games refused: %d\n", static_cast<int>(games.refused));
    log_printf("%d total positions\n", static_cast<int>(counts.size()));

    std::map<std::uint64_t, int> kept;
    for (const auto& [key, count] : counts) {
        if (count >= BOOK_MIN_COUNT) kept.emplace(key, count);
    }
    // The large map is freed once the kept entries are copied, before the source text is built.
    counts.clear();
    log_printf("%d filtered positions\n", static_cast<int>(kept.size()));

    std::ostringstream source;
    write_book_source(source, kept);
    const bool written = write_file_atomically(BOOK_SOURCE_FILE, source.str());
    // A null message replies success; otherwise the reply carries the failure text.
    reply_tool_end(id, written ? nullptr : "cannot write file");
}
