/*
 * Exercises the Game layer on top of the board: the start-up state, undo over per-move history
 * snapshots, resignation, parsing of text moves, fixed handicap, wiping, new games with clock
 * settings, rebasing history and the centisecond timer. Most tests start from a fresh Game, call
 * new_game with a size and komi, and then drive make_move, make_text_move, apply_fixed_handicap or
 * undo_last. Results are checked against copies taken earlier, either with
 * expect_same_tracked_position or with the board and hash consistency helpers from board_checks.h.
 * history and stones_hash_history grow at different rates: handicap stones add hashes but no
 * history entries, and rebasing shrinks one but not the other.
 */
#include "board/game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board_checks.h"
#include "board_fixture.h"

namespace {

// The parts of a tracked position that undo must bring back.
void expect_same_tracked_position(const TrackedPosition& a, const TrackedPosition& b) {
    // point_color is an array member, so sizeof covers the whole board and a single memcmp
    // compares the colour of every point.
    EXPECT_EQ(0, std::memcmp(a.point_color, b.point_color, sizeof a.point_color));
    EXPECT_EQ(a.full_hash, b.full_hash);
    EXPECT_EQ(a.stones_hash, b.stones_hash);
    EXPECT_EQ(a.stones_hash_history, b.stones_hash_history);
    EXPECT_EQ(a.full_hash_history, b.full_hash_history);
    EXPECT_EQ(a.move_number, b.move_number);
    EXPECT_EQ(a.last_move, b.last_move);
    EXPECT_EQ(a.side_to_move, b.side_to_move);
    EXPECT_EQ(a.empty_count, b.empty_count);
}

// Construction alone, with no new_game call, must give the default size and komi and exactly one
// start entry in history and stones_hash_history. Both clocks must hold 180000 of main time, and
// each turn_start must be stamped within 100 centiseconds of the moment just before construction.
TEST(Game, DefaultGameIsTheStartUpState) {
    const Timestamp before = now();
    Game game;
    EXPECT_EQ(game.size, DEFAULT_BOARD_SIZE);
    EXPECT_EQ(game.komi, DEFAULT_KOMI);
    EXPECT_EQ(game.move_number, 0u);
    EXPECT_EQ(game.last_move, NO_MOVE);
    EXPECT_EQ(game.ko_point, NO_MOVE);
    EXPECT_EQ(game.history.size(), 1u);
    EXPECT_EQ(game.stones_hash_history.size(), 1u);
    EXPECT_EQ(game.clock.main_time, 180000);
    EXPECT_EQ(game.clock.byo_yomi_time, 0);
    EXPECT_EQ(game.clock.byo_yomi_stones, 25);
    EXPECT_EQ(game.clock.byo_yomi_periods, 0);
    EXPECT_EQ(game.clock.expected_moves, 72);
    for (int color : {BLACK, WHITE}) {
        EXPECT_EQ(game.clock.time_left[color], 180000);
        EXPECT_EQ(game.clock.period_stones_left[color], 25);
        EXPECT_EQ(game.clock.periods_remaining[color], 0);
        EXPECT_FALSE(game.clock.in_byo_yomi[color]);
        EXPECT_LE(elapsed_centiseconds(before, game.clock.turn_start[color]), 100);
    }
}

// history keeps one snapshot per position, with index 0 as the start. undo_last steps the tracked
// position back one snapshot without shrinking history, so the next move overwrites the entry
// after the current one instead of appending. At the start snapshot undo_last returns false and
// changes nothing.
TEST(Game, UndoRestoresTheSnapshotAndTheNextMoveReplacesIt) {
    Game game;
    game.new_game(9, 6.5f);
    const Game fresh = game;
    EXPECT_FALSE(game.undo_last());
    expect_same_tracked_position(game, fresh);

    game.make_move(game.vertex_at(3, 3));
    const TrackedPosition after_first = game;
    EXPECT_EQ(game.stones_hash_history.size(), 2u);
    EXPECT_EQ(game.full_hash_history.back(), game.full_hash);
    game.make_move(game.vertex_at(7, 7));
    ASSERT_EQ(game.history.size(), 3u);

    EXPECT_TRUE(game.undo_last());
    expect_same_tracked_position(game, after_first);
    EXPECT_EQ(game.history.size(), 3u);  // kept until the next move

    // 5,5 takes the place of the undone 7,7: entry 2 now names 5,5 as last move, shows 7,7 empty
    // and matches the live position.
    game.make_move(game.vertex_at(5, 5));
    ASSERT_EQ(game.history.size(), 3u);
    EXPECT_EQ(game.history[2].last_move, game.vertex_at(5, 5));
    EXPECT_EQ(game.history[2].point_color[game.vertex_at(7, 7)], EMPTY);
    expect_same_tracked_position(game.history[2], game);

    // Two undos walk back from the replacement branch to the fresh game, and a third finds nothing
    // left to undo.
    EXPECT_TRUE(game.undo_last());
    EXPECT_TRUE(game.undo_last());
    expect_same_tracked_position(game, fresh);
    EXPECT_FALSE(game.undo_last());
}

// RESIGN_MOVE goes through make_move like a pass: black gets the move, no capture is flagged,
// passes becomes 1, and one hash and one history entry are added. Six resignations in a row leave
// passes at 4, so the counter stops at four.
TEST(Game, ResignationCountsAsAPass) {
    Game game;
    game.new_game(9, 7.5f);
    game.make_move(game.vertex_at(5, 5));
    game.make_move(RESIGN_MOVE);
    EXPECT_EQ(game.last_move, RESIGN_MOVE);
    EXPECT_FALSE(game.last_move_captured);
    EXPECT_EQ(game.side_to_move, BLACK);
    EXPECT_EQ(game.passes, 1);
    EXPECT_EQ(game.stones_hash_history.size(), 3u);
    EXPECT_EQ(game.history.back().last_move, RESIGN_MOVE);
    for (int i = 0; i < 5; ++i) game.make_move(RESIGN_MOVE);
    EXPECT_EQ(game.passes, 4);
    EXPECT_TRUE(hashes_are_consistent(game));
}

// Vertices are numbered x + y * (size + 2), with letter columns that skip i. So d4 on 19 is 4 + 4
// * 21 = 88, a1 is 1 + 21 = 22 and j is column 9. On 25 the letters a to z without i give exactly
// 25 columns, so z25 is 25 + 25 * 27.
TEST(Game, MakeTextMoveParsesColourAndVertex) {
    struct TextMove {
        int size;
        const char* color;
        const char* vertex;
        bool accepted;
        int expected_color;
        int expected_vertex;  // 0: check nothing beyond acceptance
    };
    // Accepted cases show that text after a valid vertex, as in "d4x", is ignored. Rejections
    // cover the missing i column, row 0, rows and columns past the size, upper case letters, a
    // missing or letter row, a row number too long for any board, and colour words such as "x",
    // "B" or "blackx".
    const std::vector<TextMove> cases = {
        {19, "b", "d4", true, BLACK, 88},     {19, "w", "t19", true, WHITE, 19 + 19 * 21},
        {19, "white", "a1", true, WHITE, 22}, {19, "black", "j10", true, BLACK, 9 + 10 * 21},
        {19, "b", "d4x", true, BLACK, 88},    {19, "b", "i5", false, 0, 0},
        {19, "b", "a0", false, 0, 0},         {19, "b", "t20", false, 0, 0},
        {19, "b", "u1", false, 0, 0},         {19, "b", "D4", false, 0, 0},
        {19, "b", "d", false, 0, 0},          {19, "b", "dd", false, 0, 0},
        {19, "b", "4d", false, 0, 0},         {19, "b", "d99999999999999", false, 0, 0},
        {19, "x", "d4", false, 0, 0},         {19, "B", "d4", false, 0, 0},
        {19, "blackx", "d4", false, 0, 0},    {9, "w", "j9", true, WHITE, 9 + 9 * 11},
        {9, "w", "k1", false, 0, 0},          {25, "b", "z25", true, BLACK, 25 + 25 * 27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.color) + " " + c.vertex + " on " + std::to_string(c.size));
        // Every case gets its own game, so a refused move can be shown to change neither move
        // number, full hash nor history length.
        Game game;
        game.new_game(c.size, 7.5f);
        const std::uint64_t hash = game.full_hash;
        EXPECT_EQ(game.make_text_move(c.color, c.vertex), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(game.last_move, c.expected_vertex);
            EXPECT_EQ(game.point_color[c.expected_vertex], c.expected_color);
            EXPECT_EQ(game.move_number, 1u);
            EXPECT_EQ(game.history.size(), 2u);
        } else {
            EXPECT_EQ(game.move_number, 0u);
            EXPECT_EQ(game.full_hash, hash);
            EXPECT_EQ(game.history.size(), 1u);
        }
    }

    // Default game: a move onto an occupied point is refused and the move count stays at 1.
    Game game;
    ASSERT_TRUE(game.make_text_move("b", "d4"));
    EXPECT_FALSE(game.make_text_move("w", "d4"));
    EXPECT_EQ(game.move_number, 1u);
}

// Rows read from the top, so a3 is the top-left point. Black there joins B3 into a string whose
// neighbours are all white, leaving it no liberty. The move is still accepted and removes both
// black stones. They are not counted as white's prisoners, and white moves next.
TEST(Game, MakeTextMoveLetsASuicideRemoveTheString) {
    Game game = game_from_rows({". X O", "O O .", ". . ."}, BLACK);
    ASSERT_TRUE(game.make_text_move("b", "a3"));
    EXPECT_EQ(game.stones_on_board[BLACK], 0);
    EXPECT_EQ(game.prisoners[WHITE], 0);
    EXPECT_EQ(game.side_to_move, WHITE);
    EXPECT_TRUE(board_is_consistent(game));
    EXPECT_TRUE(hashes_are_consistent(game));
}

// stones_text lists stones by column, then row, not in placement order; last names the final stone
// placed, which becomes last_move. Each handicap stone adds a stones_hash_history entry but no
// history entry or move number, so undo_last cannot take the handicap back.
TEST(Game, FixedHandicapPoints) {
    struct Handicap {
        int size;
        int count;
        const char* stones;  // in stones_text order
        const char* last;
    };
    const std::vector<Handicap> cases = {
        {19, 2, "D4 Q16", "D4"},
        {19, 3, "D4 D16 Q16", "D16"},
        {19, 4, "D4 D16 Q4 Q16", "Q4"},
        {19, 5, "D4 D16 K10 Q4 Q16", "K10"},
        {19, 6, "D4 D10 D16 Q4 Q10 Q16", "D10"},
        {19, 7, "D4 D10 D16 K10 Q4 Q10 Q16", "D10"},
        {19, 8, "D4 D10 D16 K4 K16 Q4 Q10 Q16", "K4"},
        {19, 9, "D4 D10 D16 K4 K10 K16 Q4 Q10 Q16", "K4"},
        {9, 9, "C3 C5 C7 E3 E5 E7 G3 G5 G7", "E3"},
        {13, 5, "D4 D10 G7 K4 K10", "G7"},
        {7, 4, "C3 C5 E3 E5", "E3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " / " + std::to_string(c.count));
        Game game;
        game.new_game(c.size, 0.5f);
        ASSERT_TRUE(game.apply_fixed_handicap(c.count));
        EXPECT_EQ(game.stones_text(), c.stones);
        EXPECT_EQ(game.vertex_to_gtp(game.last_move), c.last);
        EXPECT_EQ(game.side_to_move, WHITE);
        EXPECT_EQ(game.move_number, 0u);
        EXPECT_EQ(game.handicap, c.count);
        EXPECT_EQ(game.history.size(), 1u);
        EXPECT_EQ(game.stones_hash_history.size(), static_cast<std::size_t>(c.count) + 1);
        EXPECT_FALSE(game.undo_last());
        EXPECT_TRUE(hashes_are_consistent(game));
    }

    // Undoing a move played after the handicap leaves the handicap count at 4.
    Game undone;
    undone.new_game(19, 0.5f);
    ASSERT_TRUE(undone.apply_fixed_handicap(4));
    undone.make_move(vertex_of(19, "c3"));
    ASSERT_TRUE(undone.undo_last());
    EXPECT_EQ(undone.handicap, 4);

    Game order;
    order.new_game(9, 0.5f);
    ASSERT_TRUE(order.apply_fixed_handicap(9));
    // The stones went down one by one: G7, C3, C7, G3, E5, G5, C5, E7, E3.
    const char* placed[] = {"G7", "C3", "C7", "G3", "E5", "G5", "C5", "E7", "E3"};
    // Replaying the stones one at a time on a bare Position must give every intermediate stones
    // hash, which pins down the placement order.
    Position replay;
    replay.set_size_and_rehash(9);
    for (int i = 0; i < 9; ++i) {
        replay.play(BLACK, vertex_of(9, placed[i]));
        EXPECT_EQ(order.stones_hash_history[static_cast<std::size_t>(i) + 1], replay.stones_hash);
    }
}

// Sizes 7, 8 and 10 take at most four stones, size 6 takes none and 19 takes every count from 2 to
// 9; counts 0, 1 and 10 are refused on 19. A refusal places no stone, keeps black to move and
// leaves handicap at 0.
TEST(Game, FixedHandicapRefusals) {
    struct Refusal {
        int size;
        int count;
        bool accepted;
    };
    std::vector<Refusal> cases;
    for (int count = 2; count <= 9; ++count) {
        cases.push_back({7, count, count <= 4});
        cases.push_back({8, count, count <= 4});
        cases.push_back({6, count, false});
        cases.push_back({10, count, count <= 4});
        cases.push_back({19, count, true});
    }
    cases.push_back({19, 1, false});
    cases.push_back({19, 10, false});
    cases.push_back({19, 0, false});
    for (const auto& c : cases) {
        Game game;
        game.new_game(c.size, 7.5f);
        EXPECT_EQ(game.apply_fixed_handicap(c.count), c.accepted) << c.size << " / " << c.count;
        if (!c.accepted) {
            EXPECT_EQ(game.stones_on_board[BLACK], 0);
            EXPECT_EQ(game.side_to_move, BLACK);
            EXPECT_EQ(game.handicap, 0);
        }
    }

    // A handicap point already taken: nothing is placed.
    Game taken;
    taken.new_game(19, 7.5f);
    // K10 is one of the five-stone points on 19, so white holding it makes the whole request fail
    // before any black stone goes down.
    ASSERT_TRUE(taken.make_text_move("w", "k10"));
    EXPECT_FALSE(taken.apply_fixed_handicap(5));
    EXPECT_EQ(taken.stones_on_board[BLACK], 0);
    EXPECT_EQ(taken.move_number, 1u);
    EXPECT_EQ(taken.handicap, 0);
}

// wipe_board empties the board (169 points for 13 x 13), clears history to one entry, drops the
// handicap and gives black the move. It refills each clock from main_time and leaves byo-yomi.
// Size, komi, expected_moves and the turn_start stamps are kept as they were.
TEST(Game, WipeBoardKeepsSizeAndKomiAndRestartsClocks) {
    Game game;
    game.new_game(13, 0.5f);
    ASSERT_TRUE(game.apply_fixed_handicap(4));
    game.make_move(game.vertex_at(7, 7));
    game.clock.time_left[BLACK] = 500;
    game.clock.in_byo_yomi[WHITE] = true;
    game.clock.expected_moves = 99;
    const Timestamp started = game.clock.turn_start[BLACK];
    game.wipe_board();

    EXPECT_EQ(game.size, 13);
    EXPECT_EQ(game.komi, 0.5f);
    EXPECT_EQ(game.handicap, 0);
    EXPECT_EQ(game.empty_count, 169);
    EXPECT_EQ(game.side_to_move, BLACK);
    EXPECT_EQ(game.move_number, 0u);
    EXPECT_EQ(game.last_move, NO_MOVE);
    EXPECT_EQ(game.history.size(), 1u);
    EXPECT_EQ(game.stones_hash_history.size(), 1u);
    EXPECT_EQ(game.full_hash_history.front(), game.full_hash);
    EXPECT_TRUE(hashes_are_consistent(game));
    EXPECT_EQ(game.clock.time_left[BLACK], game.clock.main_time);
    EXPECT_FALSE(game.clock.in_byo_yomi[WHITE]);
    EXPECT_EQ(game.clock.expected_moves, 99);
    EXPECT_EQ(game.clock.turn_start[BLACK].tv_sec, started.tv_sec);
    EXPECT_EQ(game.clock.turn_start[BLACK].tv_usec, started.tv_usec);
}

// With zero main time, new_game puts the players straight into byo-yomi with 6000 left and 10
// stones per period. expected_moves follows the board size: 16 for 9, 72 for 19 and 0 for 2.
TEST(Game, NewGameSetsExpectedMovesAndResetsClocks) {
    Game game;
    game.clock.set_settings({0, 6000, 10, 0});
    game.new_game(9, 7.5f);
    EXPECT_EQ(game.clock.expected_moves, 16);
    EXPECT_TRUE(game.clock.in_byo_yomi[BLACK]);
    EXPECT_EQ(game.clock.time_left[WHITE], 6000);
    EXPECT_EQ(game.clock.period_stones_left[WHITE], 10);
    game.new_game(19, 7.5f);
    EXPECT_EQ(game.clock.expected_moves, 72);
    game.new_game(2, 7.5f);
    EXPECT_EQ(game.clock.expected_moves, 0);
}

// rebase_history makes the current position the new start, with move number 0 and one history
// entry. The stones hash history keeps all three entries, and the board and last move stay. Undo
// then stops at the rebased position instead of reaching the empty board.
TEST(Game, RebaseKeepsTheBoardAndHashHistories) {
    Game game;
    game.new_game(9, 7.5f);
    game.make_move(game.vertex_at(3, 3));
    game.make_move(PASS_MOVE);
    game.rebase_history();
    EXPECT_EQ(game.move_number, 0u);
    EXPECT_EQ(game.history.size(), 1u);
    EXPECT_EQ(game.stones_hash_history.size(), 3u);
    EXPECT_EQ(game.last_move, PASS_MOVE);
    EXPECT_EQ(game.point_color[game.vertex_at(3, 3)], BLACK);
    EXPECT_FALSE(game.undo_last());
    game.make_move(game.vertex_at(5, 5));
    EXPECT_EQ(game.history.size(), 2u);
    EXPECT_TRUE(game.undo_last());
    EXPECT_EQ(game.point_color[game.vertex_at(5, 5)], EMPTY);
    EXPECT_EQ(game.point_color[game.vertex_at(3, 3)], BLACK);
}

// From 10.9 s to 12.1 s is 1.2 s, or 120 centiseconds; the result is the same whichever timestamp
// comes first.
TEST(GameClock, ElapsedCentiseconds) {
    const Timestamp a{10, 900000};
    const Timestamp b{12, 100000};
    EXPECT_EQ(elapsed_centiseconds(a, b), 120);
    EXPECT_EQ(elapsed_centiseconds(b, a), 120);
    EXPECT_EQ(elapsed_centiseconds(a, a), 0);
}

}  // namespace
