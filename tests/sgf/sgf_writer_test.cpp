/*
 * Checks the SGF writer: how a vertex becomes an SGF coordinate, and how game_to_sgf lays out a
 * record as a header line ending in the result, a setup line, the moves ten to a line and a
 * closing parenthesis. Each record test builds a Game by playing moves, by loading SGF text or
 * from board rows, then compares the written text or a slice of it. The result is computed by the
 * scorer passed in, so the fixture loads the playout patterns before any record is written.
 */
#include "sgf/sgf_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board_fixture.h"
#include "board/playout_pattern_table.h"
#include "board/scoring.h"
#include "sgf/sgf_node.h"

namespace {

// The fixed start of every 19x19 record with komi 7.5; tests append the result and the rest.
const std::string HEADER_19 = "(;GM[1]FF[4]RU[Chinese]SZ[19]KM[7.5]PB[Vantu 0.10.0]PW[Human]";

// The writer takes its scorer from the caller; the playouts' own verdict
// stands in for the engine's judgement.
float playout_score(const TrackedPosition& position) {
    // Area score counting the stones that estimate_dead marks as dead.
    return area_score(position, estimate_dead(position, nullptr));
}

Game empty_game(int size, float komi) {
    Game game;
    game.new_game(size, komi);
    return game;
}

// Column letter first, then the row counted from the top: D4 on 19 is column 4 and row 19-4+1=16,
// giving "dp"; Q is the 16th column because GTP skips I, so Q16 gives "pd".
TEST(VertexToSgf, WritesColumnThenRowFromTheTop) {
    Board b19;
    b19.set_size(19);
    Board b21;
    b21.set_size(21);
    Board b25;
    b25.set_size(25);
    EXPECT_EQ(vertex_to_sgf(b19, vertex_of(19, "D4")), "dp");
    EXPECT_EQ(vertex_to_sgf(b19, vertex_of(19, "Q16")), "pd");
    EXPECT_EQ(vertex_to_sgf(b19, vertex_of(19, "T1")), "ss");
    EXPECT_EQ(vertex_to_sgf(b25, b25.vertex_at(25, 1)), "yy");
    EXPECT_EQ(vertex_to_sgf(b19, PASS_MOVE), "tt");
    EXPECT_EQ(vertex_to_sgf(b19, RESIGN_MOVE), "tt");
    // On boards above 19, "tt" names a real point, so a pass is written as an empty value;
    // vertices out of range give "error".
    EXPECT_EQ(vertex_to_sgf(b21, PASS_MOVE), "");
    EXPECT_EQ(vertex_to_sgf(b19, -3), "error");
    EXPECT_EQ(vertex_to_sgf(b19, b19.vertex_count + 1), "error");
}

// The record's result comes from the final score, which runs playouts.
class GameToSgf : public testing::Test {
  protected:
    void SetUp() override { ensure_playout_patterns(); }
};

TEST_F(GameToSgf, HandicapGameEndedByResignation) {
    Game game = empty_game(9, 0.5f);
    // The two handicap stones land on C3 and G7, which appear as AB[cg][gc] in the setup line, and
    // white moves first.
    ASSERT_TRUE(game.apply_fixed_handicap(2));
    game.make_move(vertex_of(9, "E5"));
    game.make_move(RESIGN_MOVE);
    EXPECT_EQ(game_to_sgf(game, playout_score),
              "(;GM[1]FF[4]RU[Chinese]SZ[9]KM[0.5]PB[Vantu 0.10.0]PW[Human]HA[2]RE[W+Resign]\n"
              "AB[cg][gc]\n"
              ";W[ee])\n");
}

TEST_F(GameToSgf, MovesTenToALineAfterAnEmptySetupLine) {
    // Passes leave the board empty, so the scored result is always -7.5.
    Game game = empty_game(19, 7.5f);
    // With no moves there is still an empty setup line between the header and the closing
    // parenthesis.
    EXPECT_EQ(game_to_sgf(game, playout_score), HEADER_19 + "RE[W+7.5]\n\n)\n");
    const std::string ten = ";B[tt];W[tt];B[tt];W[tt];B[tt];W[tt];B[tt];W[tt];B[tt];W[tt]";
    for (int i = 0; i < 10; ++i) game.make_move(PASS_MOVE);
    EXPECT_EQ(game_to_sgf(game, playout_score), HEADER_19 + "RE[W+7.5]\n\n" + ten + "\n)\n");
    game.make_move(PASS_MOVE);
    // The eleventh pass starts a new line.
    EXPECT_EQ(game_to_sgf(game, playout_score), HEADER_19 + "RE[W+7.5]\n\n" + ten + "\n;B[tt])\n");

    Game large = empty_game(21, -3.0f);
    large.make_move(PASS_MOVE);
    // Komi -3.0 on an empty board leaves black ahead by 3.
    EXPECT_EQ(game_to_sgf(large, playout_score),
              "(;GM[1]FF[4]RU[Chinese]SZ[21]KM[-3.0]PB[Vantu 0.10.0]PW[Human]RE[B+3.0]\n\n;B[])\n");
}

TEST_F(GameToSgf, WholeHistoryIsWrittenUpToAResignation) {
    Game game = empty_game(19, 7.5f);
    game.make_move(vertex_of(19, "D4"));
    game.make_move(RESIGN_MOVE);
    game.make_move(vertex_of(19, "Q16"));
    // Nothing after the resignation is written, and the resignation itself is not a move node.
    EXPECT_EQ(game_to_sgf(game, playout_score), HEADER_19 + "RE[B+Resign]\n\n;B[dp])\n");

    // Undone moves stay in the history until the next move replaces them.
    Game undone = empty_game(19, 7.5f);
    undone.make_move(vertex_of(19, "D4"));
    undone.make_move(RESIGN_MOVE);
    ASSERT_TRUE(undone.undo_last());
    EXPECT_EQ(game_to_sgf(undone, playout_score), HEADER_19 + "RE[B+Resign]\n\n;B[dp])\n");
}

TEST_F(GameToSgf, StartStonesAreSetupAndOnlyTheGamesHandicapIsWritten) {
    struct Case {
        const char* text;
        const char* header_end;
        const char* setup;
    };
    const Case cases[] = {
        {"SZ[9]KM[6]AB[cc][ee]AW[gg]", "PW[Human]", "AB[cc][ee]AW[gg]"},
        {"SZ[9]KM[6]HA[3]AB[cc][ee]", "PW[Human]HA[3]", "AB[cc][ee]"},
        // A handicap without stones and white to move without one.
        {"SZ[9]KM[6]HA[2]", "PW[Human]HA[2]", ""},
        {"SZ[9]KM[6]AB[cc]PL[W]", "PW[Human]", "AB[cc]PL[W]"},
    };
    for (const Case& c : cases) {
        SgfNode root;
        root.load_text(c.text);
        // game_after(0) gives the position before the first move, so only the setup is written.
        const std::string record = game_to_sgf(root.game_after(0), playout_score);
        EXPECT_EQ(record.substr(0, record.find("RE[")),
                  std::string("(;GM[1]FF[4]RU[Chinese]SZ[9]KM[6.0]PB[Vantu 0.10.0]") + c.header_end)
            << c.text;
        // The first newline ends the header, so what follows is the setup line and the closing.
        EXPECT_EQ(record.substr(record.find('\n')), std::string("\n") + c.setup + "\n)\n")
            << c.text;
    }
}

// Every empty point is a one-point eye, so the playouts change nothing:
// black's 28 points against white's 21.
Game seven_points_ahead(float komi) {
    // Each side's points fill its own half, so black leads by 7 before komi.
    Game game = game_from_rows({". X . X O . O", "X X X X O O O", ". X . X O . O", "X X X X O O O",
                                ". X . X O . O", "X X X X O O O", "X X X X O O ."},
                               BLACK);
    game.komi = komi;
    // Rebased after komi changes so the history starts from this position.
    game.rebase_history();
    return game;
}

TEST_F(GameToSgf, EvenScoreIsADraw) {
    const std::string record = game_to_sgf(seven_points_ahead(7.0f), playout_score);
    EXPECT_NE(record.find("KM[7.0]PB[Vantu 0.10.0]PW[Human]RE[0]\n"), std::string::npos) << record;
    Game empty = empty_game(9, 0.0f);
    EXPECT_NE(game_to_sgf(empty, playout_score).find("PW[Human]RE[0]\n"), std::string::npos);
}

TEST_F(GameToSgf, KomiAndResultAreWrittenExactly) {
    struct Case {
        float komi;
        const char* written;
    };
    // With black 7 ahead: 7-6.96=0.04 gives B+0.04, 7.25 gives W+0.25, and -0.125 gives B+7.125;
    // komi keeps its decimals and gets at least one.
    const Case cases[] = {
        {6.96f, "KM[6.96]PB[Vantu 0.10.0]PW[Human]RE[B+0.04]"},
        {7.25f, "KM[7.25]PB[Vantu 0.10.0]PW[Human]RE[W+0.25]"},
        {6.5f, "KM[6.5]PB[Vantu 0.10.0]PW[Human]RE[B+0.5]"},
        {-0.125f, "KM[-0.125]PB[Vantu 0.10.0]PW[Human]RE[B+7.125]"},
    };
    for (const Case& c : cases) {
        const std::string record = game_to_sgf(seven_points_ahead(c.komi), playout_score);
        EXPECT_NE(record.find(c.written), std::string::npos) << record;
    }
}

}  // namespace
