// Records as GUIs, servers and old collections write them: what position
// each loads to, and that the engine's own record of it loads back to the
// same game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/playout_pattern_table.h"
#include "sgf/sgf_node.h"
#include "sgf/sgf_writer.h"
#include "sgf_test_files.h"
#include "solver/dead_stones.h"

namespace {

// The stones of one colour, column by column from the bottom row up.
std::string stones_of(const Board& board, int color) {
    std::string text;
    for (int x = 1; x <= board.size; ++x) {
        for (int y = 1; y <= board.size; ++y) {
            const int v = board.vertex_at(x, y);
            if (board.point_color[v] != color) continue;
            if (!text.empty()) text += ' ';
            text += board.vertex_to_gtp(v);
        }
    }
    return text;
}

float judged_score(const TrackedPosition& position) {
    return final_area_score(position, nullptr);
}

// As loadsgf loads it: the position before move moves + 1, all of the main
// line for -1.
Game load_game(const std::string& text, int moves = -1) {
    SgfNode root;
    root.load_root(text);
    return root.game_after(moves);
}

// The record the engine writes loads back to the same game, move by move and
// score included: each snapshot's full hash covers the stones, the prisoners,
// the side to move and the passes after its move and the setup behind it, the
// score the komi and the handicap.
void expect_round_trip(const Game& game) {
    const std::string record = game_to_sgf(game, judged_score);
    SCOPED_TRACE(record);
    // The writer's text is a whole file: the reader takes it behind "(;".
    const Game again = load_game(record.substr(2));
    ASSERT_EQ(again.history.size(), game.history.size());
    for (std::size_t m = 0; m < game.history.size(); ++m) {
        SCOPED_TRACE("move " + std::to_string(m));
        EXPECT_EQ(again.history[m].full_hash, game.history[m].full_hash);
        if (m == 0) continue;
        EXPECT_EQ(again.history[m].last_move, game.history[m].last_move);
        EXPECT_EQ(again.history[m].last_move_color, game.history[m].last_move_color);
    }
    EXPECT_EQ(again.full_hash, game.full_hash);
    EXPECT_EQ(again.stones_hash_history, game.stones_hash_history);
    EXPECT_EQ(again.handicap, game.handicap);
    EXPECT_EQ(again.komi, game.komi);
    EXPECT_EQ(again.move_number, game.move_number);
    EXPECT_EQ(judged_score(again), judged_score(game));
    EXPECT_EQ(game_to_sgf(again, judged_score), record);
}

struct RecordCase {
    const char* name;
    std::string text;  // behind the game's "(;"
    const char* black;
    const char* white;
    int to_move;
    int black_prisoners;
    int white_prisoners;
    const char* error;
    int moves = -1;  // the moves loaded
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class SgfRecord : public testing::TestWithParam<RecordCase> {
  protected:
    void SetUp() override { ensure_playout_patterns(); }
};

TEST_P(SgfRecord, LoadsToItsPositionAndBackFromTheEnginesRecord) {
    const RecordCase& c = GetParam();
    Game game;
    try {
        game = load_game(c.text, c.moves);
    } catch (const SgfError& error) {
        EXPECT_EQ(error.what(), std::string(c.error));
        return;
    }
    ASSERT_EQ(std::string(c.error), "") << "loaded";
    EXPECT_EQ(stones_of(game, BLACK), c.black);
    EXPECT_EQ(stones_of(game, WHITE), c.white);
    EXPECT_EQ(game.side_to_move, c.to_move);
    EXPECT_EQ(game.prisoners[BLACK], c.black_prisoners);
    EXPECT_EQ(game.prisoners[WHITE], c.white_prisoners);
    TrackedPosition rehashed = game;
    EXPECT_EQ(rehashed.compute_full_hash() ^ pass_keys[0] ^ pass_keys[game.passes], game.full_hash);
    expect_round_trip(game);
}

std::string every_point_of(int size) {
    std::string values;
    for (char x = 'a'; x < 'a' + size; ++x) {
        for (char y = 'a'; y < 'a' + size; ++y) values += std::string("[") + x + y + "]";
    }
    return values;
}

constexpr const char* OK = "";

INSTANTIATE_TEST_SUITE_P(
    SgfNode, SgfRecord,
    testing::Values(
        // Moves are played with the colour the node gives.
        RecordCase{"one_colour_twice", "GM[1]FF[4]SZ[9]KM[5.5];B[ee];B[cc];W[gg];B[cg])",
                   "C3 C7 E5", "G3", WHITE, 0, 0, OK},
        RecordCase{"handicap_as_moves", "GM[1]FF[4]SZ[19]KM[0.5];B[pd];B[dp];W[pp];B[dd];W[dj])",
                   "D4 D16 Q16", "D10 Q4", BLACK, 0, 0, OK},
        RecordCase{"pass_out_of_turn", "SZ[9];B[ee];B[tt];W[cc];W[tt])", "E5", "C7", BLACK, 0, 0,
                   OK},
        RecordCase{"capture", "SZ[9];B[ba];W[aa];B[ab];W[ee])", "A8 B9", "E5", BLACK, 1, 0, OK},
        RecordCase{"move_in_the_root", "GM[1]FF[4]SZ[9]B[cc];W[dd];B[ee];W[ff];B[gg])", "C7 E5 G3",
                   "D6 F4", WHITE, 0, 0, OK},
        RecordCase{"two_moves_in_a_node", "SZ[9];B[ee]W[cc])", "", "", BLACK, 0, 0,
                   "two moves in one node"},
        RecordCase{"game_properties_below_the_root_are_not_read",
                   "SZ[9]KM[5.5];B[ee];SZ[19]KM[0]HA[3]W[cc])", "E5", "C7", BLACK, 0, 0, OK},
        // Setup is placed, at the root or below it, and never played.
        RecordCase{"setup_of_both_colours",
                   "GM[1]FF[4]SZ[9]KM[5.5]AB[cc][gg]AW[cg][gc];B[ee];W[dd])", "C7 E5 G3",
                   "C3 D6 G7", BLACK, 0, 0, OK},
        RecordCase{"handicap_start", "GM[1]FF[4]SZ[9]KM[0.5]HA[2]AB[cg][gc];W[ee];B[ec])",
                   "C3 E7 G7", "E5", WHITE, 0, 0, OK},
        RecordCase{"handicap_without_moves", "SZ[9]HA[2]AB[cg][gc])", "C3 G7", "", WHITE, 0, 0, OK},
        RecordCase{"stones_without_handicap", "SZ[9]AB[cg][gc])", "C3 G7", "", BLACK, 0, 0, OK},
        RecordCase{"player_named", "SZ[9]AB[cg]PL[W])", "C3", "", WHITE, 0, 0, OK},
        RecordCase{"player_against_the_first_move", "SZ[9]AB[cg]PL[W];B[ee])", "C3 E5", "", WHITE,
                   0, 0, OK},
        RecordCase{"setup_below_the_root",
                   "GM[1]FF[4]SZ[9]KM[2.5];B[ee];W[cc];AB[gg][gc]AW[cg];W[dd])", "E5 G3 G7",
                   "C3 C7 D6", BLACK, 0, 0, OK},
        RecordCase{"setup_and_move_in_one_node", "SZ[9];B[ee];AB[cc]AE[ee]W[gg])", "C7", "G3",
                   BLACK, 0, 0, OK},
        RecordCase{"setup_replacing_and_naming_the_player",
                   "SZ[9];B[ee];W[cc];AW[ee]PL[W];B[ba];W[aa];B[ab])", "A8 B9", "C7 E5", WHITE, 1,
                   0, OK},
        RecordCase{"setup_after_the_last_move", "SZ[9];B[ee];W[cc];AE[ee]PL[W])", "", "C7", WHITE,
                   0, 0, OK},
        // Setup ending the record below the root leaves the side to move as
        // the last move left it.
        RecordCase{"setup_ending_the_record", "SZ[9];B[ee];AB[cc])", "C7 E5", "", WHITE, 0, 0, OK},
        RecordCase{"setup_ending_a_handicap_record", "SZ[9]HA[2]AB[cg][gc];W[ee];AB[gg])",
                   "C3 G3 G7", "E5", BLACK, 0, 0, OK},
        RecordCase{"rectangles", "SZ[9]AB[aa:cc];AE[cc:bb]AW[ee:fd];B[ii])", "A7 A8 A9 B9 C9 J1",
                   "E5 E6 F5 F6", WHITE, 0, 0, OK},
        RecordCase{"setup_without_a_liberty", "GM[1]SZ[9]AB[ba][ab]AW[aa];B[ee])", "", "", BLACK, 0,
                   0, "illegal setup"},
        RecordCase{"setup_on_every_point", "SZ[9]AB" + every_point_of(9) + ")", "", "", BLACK, 0, 0,
                   "illegal setup"},
        RecordCase{"setup_closing_a_string_below_the_root", "SZ[9];B[ba];W[aa];AB[ab])", "", "",
                   BLACK, 0, 0, "illegal setup"},
        RecordCase{"point_set_twice", "SZ[9]AB[aa:bb]AW[bb])", "", "", BLACK, 0, 0,
                   "illegal setup"},
        // The colour of a move followed by setup or PL, and the setup itself.
        RecordCase{"setup_turning_the_last_stones",
                   "GM[1]FF[4]SZ[9]KM[6.5];B[ee];W[cc];AW[ee]AB[cc];B[gg])", "C7 G3", "E5", WHITE,
                   0, 0, OK},
        RecordCase{"setup_emptying_the_last_stone",
                   "GM[1]FF[4]SZ[9]KM[6.5];B[ee];W[cc];AE[cc];W[gg])", "E5", "G3", BLACK, 0, 0, OK},
        RecordCase{"setup_after_a_pass", "GM[1]FF[4]SZ[9]KM[6.5];B[ee];W[];AB[cc];W[gg])", "C7 E5",
                   "G3", BLACK, 0, 0, OK},
        RecordCase{"player_after_a_pass", "GM[1]FF[4]SZ[9]KM[6.5];B[ee];W[];PL[W];W[cc])", "E5",
                   "C7", BLACK, 0, 0, OK},
        // Komi as written, and a lead smaller than a tenth of a point.
        RecordCase{"komi_of_two_decimals", "GM[1]FF[4]SZ[9]KM[6.25];B[ee];W[cc])", "E5", "C7",
                   BLACK, 0, 0, OK},
        RecordCase{"black_ahead_by_less_than_a_tenth",
                   "GM[1]FF[4]SZ[9]KM[6.96]AB[da:di][ea:eh]AW[fa:fi][ei])",
                   "D1 D2 D3 D4 D5 D6 D7 D8 D9 E2 E3 E4 E5 E6 E7 E8 E9",
                   "E1 F1 F2 F3 F4 F5 F6 F7 F8 F9", BLACK, 0, 0, OK},
        // Names spelt out, as older records write them.
        RecordCase{"names_with_lower_case_letters",
                   "GaMe[1]FF[3]SiZe[9]KoMi[5.5]AddBlack[cc];Black[ee];White[gg])", "C7 E5", "G3",
                   BLACK, 0, 0, OK},
        // A value is a value whatever its name: nothing in it is read.
        RecordCase{"value_of_a_name_in_small_letters",
                   "GM[1]SZ[9]KM[6.5]place[Tokyo :)]HA[2]AB[cc][gg];W[ee];B[dd])", "C7 D6 G3", "E5",
                   WHITE, 0, 0, OK},
        RecordCase{"value_of_a_name_in_small_letters_below_the_root",
                   "GM[1]SZ[9]KM[6.5];B[ee]note[see (1) below];W[gg]c[\\];B\\[aa\\]];B[cc])",
                   "C7 E5", "G3", WHITE, 0, 0, OK},
        // Damage past the moves loaded does not matter; reached, it fails.
        RecordCase{"damage_after_the_moves_loaded",
                   "GM[1]FF[4]SZ[9]KM[6.5];B[ee];W[cc];B[cc];W[gg];B[aa])", "E5", "C7", BLACK, 0, 0,
                   OK, 2},
        RecordCase{"damage_reached", "GM[1]FF[4]SZ[9]KM[6.5];B[ee];W[cc];B[cc];W[gg];B[aa])", "",
                   "", BLACK, 0, 0, "Illegal move", 3},
        // A record cut off inside a value keeps the moves before it.
        RecordCase{"cut_off_in_a_move", "GM[1]FF[4]SZ[9]KM[6.5];B[cc];W[g", "C7", "", WHITE, 0, 0,
                   OK}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(SgfRecordGames, UndoTakesSetupBackWithTheMoveBeforeIt) {
    Game game = load_game("SZ[9];B[ee];W[cc];AB[gg][gc]AW[cg];W[dd])");
    ASSERT_EQ(game.move_number, 3u);
    ASSERT_TRUE(game.undo_last());
    EXPECT_EQ(stones_of(game, BLACK), "E5 G3 G7");
    EXPECT_EQ(stones_of(game, WHITE), "C3 C7");
    EXPECT_EQ(game.side_to_move, WHITE);
    ASSERT_TRUE(game.undo_last());
    EXPECT_EQ(stones_of(game, BLACK), "E5");
    EXPECT_EQ(stones_of(game, WHITE), "");
}

TEST(SgfRecordGames, GamesOfTheCollectionComeBackFromTheEnginesRecord) {
    ensure_playout_patterns();
    const std::string path = std::string(VANTU_TEST_DATA_DIR) + "/tom9d-2004-excerpt.sgf";
    std::size_t games = 0;
    for_each_sgf_game(path, [&games](const std::string& text, std::size_t index) {
        if (index >= 3) return;
        const Game game = load_game(text);
        EXPECT_GT(game.move_number, 100u);
        expect_round_trip(game);
        ++games;
    });
    EXPECT_EQ(games, 3u);
}

}  // namespace
