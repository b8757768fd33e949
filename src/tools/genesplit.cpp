/*
 * Harvests positions for the tuning tool from a game collection. run_genesplit first counts the
 * file's games by parentheses, then reads them one at a time with SgfGameReader and passes each
 * text to split_game. split_game replays the main line, and judge_from_the_end steps back
 * SPLIT_STEP moves at a time, asking the judge for black's score each time. decide_split turns
 * that score into a verdict, and a WIN or LOSS writes the truncated game under the matching
 * outcome prefix. The default judge, search_and_judge, runs one engine search and reads the mixed
 * winrate of its chosen child.
 */
#include "tools/genesplit.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include "search/search.h"
#include "sgf/sgf_node.h"
#include "sgf/sgf_writer.h"
#include "solver/dead_stones.h"
#include "tools/outcome_prefixes.h"
#include "tools/tool_commands.h"
#include "util/atomic_file.h"
#include "util/input_file.h"
#include "util/log.h"

int count_games_by_parentheses(const std::string& path) {
    const InputFile file = open_regular_file(path);
    if (!file) return -1;
    int depth = 0;
    int games = 0;
    for (int c = std::getc(file.get()); c != EOF; c = std::getc(file.get())) {
        // A high-bit byte starts a run that is skipped together with the first byte after it,
        // which the inner loop consumes.
        if (c & 0x80) {
            while ((c = std::getc(file.get())) != EOF && (c & 0x80)) {
            }
        } else if (c == '\\') {
            // The escaped byte is read and dropped, so an escaped parenthesis never changes depth.
            std::getc(file.get());
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            if (depth == 1) ++games;
            --depth;
        }
    }
    return games;
}

SplitDecision decide_split(float score) {
    // All bounds are open. Exactly 0.1, 0.34, 0.5, 0.66 or 0.9, anything at or beyond 0.1 and 0.9,
    // and the -1 of no judgement fall to UNDECIDED; e.g. 0.75 is WIN, 0.2 LOSS, 0.45 SKIP, 0.5
    // UNDECIDED.
    if (score > 0.66f && score < 0.9f) return SplitDecision::WIN;
    if (score > 0.1f && score < 0.34f) return SplitDecision::LOSS;
    if ((score > 0.34f && score < 0.5f) || (score > 0.5f && score < 0.66f)) {
        return SplitDecision::SKIP;
    }
    return SplitDecision::UNDECIDED;
}

float judged_score(const SearchNode& root) {
    const SearchNode* first = root.child();
    // A chosen child without visits or value evaluations gives -1, which decide_split treats as
    // UNDECIDED.
    if (first == nullptr || first->visits.load() == 0 || first->value_count.load() == 0) {
        return -1.0f;
    }
    return first->mixed_winrate(BLACK);
}

float search_and_judge(Game& game) {
    const int color = game.side_to_move;
    auto search = std::make_unique<Search>(game);
    search->generate_move(color, AVOID_PASS);
    // Sorting first makes root.child() the move the search would choose for color.
    search->root.sort_for_choice(color);
    const float score = judged_score(search->root);
    // The score has already been read from the first child, so the tree can be deleted here.
    search->root.delete_subtree();
    return score;
}

namespace {

int main_line_nodes(const SgfNode& root) {
    int nodes = 1;
    for (const SgfNode* node = &root; !node->children.empty(); node = &node->children.front()) {
        ++nodes;
    }
    return nodes;
}

void dump_game(const Game& game, int prefix, int game_number, const char* message) {
    const std::string name = outcome_prefixes[prefix] + std::to_string(game_number) + ".sgf";
    const bool written =
        write_file_atomically(name, game_to_sgf(game, [](const TrackedPosition& scored) {
                                  return final_area_score(scored, nullptr);
                              }));
    // The message is logged whether or not the file was written; a failed write adds its own line.
    log_printf("%s", message);
    if (!written) log_printf("Cannot write %s\n", name.c_str());
}

// Judges the game 7, 14, ... moves before its end until a judgement decides
// or the next position would lie before move 9.
void judge_from_the_end(Game& game, int nodes, int game_number, const PositionJudge& judge) {
    for (int attempt = 1;; ++attempt) {
        // Each attempt undoes another SPLIT_STEP moves from where the previous attempt left the
        // game.
        for (int k = 0; k < SPLIT_STEP; ++k) game.undo_last();
        // A written game must end with the position that was judged.
        game.history.resize(game.move_number + 1);

        const float score = judge(game);
        log_printf("Score: %f\n", static_cast<double>(score));
        bool done = true;
        switch (decide_split(score)) {
            case SplitDecision::WIN:
                dump_game(game, WIN_PREFIX, game_number, "Dumping WIN\n");
                break;
            case SplitDecision::LOSS:
                dump_game(game, LOSS_PREFIX, game_number, "Dumping LOSS\n");
                break;
            case SplitDecision::SKIP:
                log_printf("Skipping\n");
                break;
            case SplitDecision::UNDECIDED:
                done = false;
                break;
        }
        // Example: 30 main-line nodes judge the positions after moves 22 and 15, then 30 - 14 = 16
        // < 17 stops before move 8; SKIP ends the game like a dump.
        if (done || nodes - SPLIT_STEP * attempt < SPLIT_MIN_NODES) return;
    }
}

}  // namespace

void split_game(const std::string& game_text, int game_number, const PositionJudge& judge) {
    try {
        SgfNode root;
        root.load_text(game_text);
        const int nodes = main_line_nodes(root);
        // Shorter games are passed over without a judgement but still get the closing line.
        if (nodes >= SPLIT_MIN_NODES) {
            Game game = root.game_after(SPLIT_MAX_MOVES);
            judge_from_the_end(game, nodes, game_number, judge);
        }
    } catch (const SgfError& error) {
        log_printf("Game %d not loaded: %s\n", game_number, error.what());
    }
    // Printed for every game, loaded or not, so each game ends its log with the same line.
    log_printf("GENETIC moving to next game\n");
}

void run_genesplit(const CommandId& id, const std::string& path, const PositionJudge& judge) {
    // The count stays the tool's own; the games are read one at a time.
    const int count = count_games_by_parentheses(path);
    // -1 means the path is not a regular file that opens.
    if (count < 0) {
        gtp_reply_fail(id, "Error opening file");
        return;
    }
    log_printf("Total games in file: %d\n", count);
    try {
        SgfGameReader reader(path);
        std::string text;
        // The first game is read whatever the count, so that a file without
        // any is refused; a count beyond the games the reader finds ends with
        // the last of them.
        for (int i = 0;; ++i) {
            std::string refusal;
            try {
                if (!reader.next(text)) break;
            } catch (const SgfTooLarge& error) {
                refusal = error.what();
            }
            // Checked after the read, so games past the parenthesis count are read but never
            // judged.
            if (i >= count) break;
            if (!refusal.empty()) {
                log_printf("Game %d not loaded: %s\n", i + 1, refusal.c_str());
                log_printf("GENETIC moving to next game\n");
            } else {
                split_game(text, i + 1, judge);
            }
        }
    } catch (const SgfError& error) {
        // Any other SgfError from the reader ends the whole command with its message.
        gtp_reply_fail(id, "%s", error.what());
        return;
    }
    gtp_reply_ok(id, "%s", "");
}

void cmd_genesplit(Game&, const CommandId& id, const std::string& text) {
    std::istringstream args(text);
    std::string command;
    std::string file_name;
    args >> command >> file_name;
    // The file name is the second word of the command text; each game is judged by one search per
    // position.
    run_genesplit(id, file_name, search_and_judge);
}
