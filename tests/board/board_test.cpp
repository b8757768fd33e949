/*
 * Tests Board::place_stone and Position::play against hand-drawn diagrams and against the
 * from-scratch checks of board_checks.h. Each fixed case builds a Position with
 * position_from_rows, copies it into a Board, plays the same move on both, and compares captures,
 * ko point, prisoners and the exact order of the empty list. The closing random-game test repeats
 * that comparison after every move of seeded games on boards from 2 to 25, deliberate suicides
 * included, so a divergence between the two move paths or drift in an incremental structure fails
 * at the move where it first appears.
 */
#include "board/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "board/position.h"
#include "board_checks.h"
#include "board_fixture.h"

namespace {

// Copies the live part of the empty list, the first empty_count entries, so two boards can be
// compared by value, order included.
std::vector<int> empty_list(const Board& board) {
    return std::vector<int>(board.empty_points, board.empty_points + board.empty_count);
}

TEST(Board, SetSizeLaysOutTheEmptyBoard) {
    Board board;
    board.set_size(19);
    EXPECT_EQ(board.empty_count, 361);
    // The empty list starts column by column from the bottom: 22 is A1 on the 21-wide padded
    // board, 43 is A2, 64 is A3, and entry 19 is the first point of column B.
    EXPECT_EQ(board.empty_points[0], 22);
    EXPECT_EQ(board.empty_points[1], 43);
    EXPECT_EQ(board.empty_points[2], 64);
    EXPECT_EQ(board.empty_points[19], board.vertex_at(2, 1));
    // Corner A1 has two border and two empty neighbours (0x222), edge point A2 has one border and
    // three empty (0x311), and a centre point has four empty (0x400).
    EXPECT_EQ(board.neighbor_counts[22], 0x222);
    EXPECT_EQ(board.neighbor_counts[43], 0x311);
    EXPECT_EQ(board.neighbor_counts[board.vertex_at(10, 10)], 0x400);
    EXPECT_EQ(board.string_liberties[SENTINEL_STRING], 16384);
    EXPECT_EQ(board.side_to_move, BLACK);
    EXPECT_TRUE(board_is_consistent(board));

    // On a 2x2 board every point is a corner, and the padded array is 4x4.
    board.set_size(2);
    EXPECT_EQ(board.vertex_count, 16);
    for (int i = 0; i < board.empty_count; ++i)
        EXPECT_EQ(board.neighbor_counts[board.empty_points[i]], 0x222);
    EXPECT_TRUE(board_is_consistent(board));
}

// One capture scenario: a 4x4 diagram, the mover and move, the expected ko point given by ko_text
// (nullptr for none), and the prisoners credited to the mover.
struct CaptureCase {
    const char* name;
    std::vector<std::string> rows;
    int color;
    const char* move;
    int expected_ko;  // -1, or the vertex text's point when ko_text is set
    const char* ko_text;
    int prisoners;
};

TEST(Board, PlaceStoneCapturesAndReportsKo) {
    // In the first case black C3 removes the lone white B3 and leaves the new stone with B3 as its
    // only liberty, so B3 becomes the ko point; the second takes A2 and B1 at once, and taking two
    // stones makes no ko.
    const std::vector<CaptureCase> cases = {
        {"single stone from a surrounded point makes ko",
         {". X O .", "X O . O", ". X O .", ". . . ."},
         BLACK,
         "C3",
         0,
         "B3",
         1},
        {"two single stones from the corner",
         {". . . .", "X . . .", "O X . .", ". O X ."},
         BLACK,
         "A1",
         -1,
         nullptr,
         2},
        {"single stone with an empty neighbour at the move",
         {". . . .", ". X . .", "X O X .", ". . . ."},
         BLACK,
         "B1",
         -1,
         nullptr,
         1},
        {"white captures a two-stone string",
         {". O O .", "O X X O", ". O . .", ". . . ."},
         WHITE,
         "C2",
         -1,
         nullptr,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every diagram here is 4x4, which is the size vertex_of is given below.
        Position position = position_from_rows(c.rows, c.color);
        const int move = vertex_of(4, c.move);
        // place_stone runs on a Board copied from the same position, so its result can be checked
        // against Position::play on the original below.
        Board board = position;
        bool captured = false;
        const int ko = board.place_stone(c.color, move, captured);
        EXPECT_TRUE(captured);
        EXPECT_EQ(ko, c.ko_text ? vertex_of(4, c.ko_text) : -1);
        // prisoners is indexed by the capturing colour.
        EXPECT_EQ(board.prisoners[c.color], c.prisoners);
        EXPECT_TRUE(board_is_consistent(board));

        position.play(c.color, move);
        EXPECT_EQ(position.ko_point, ko);
        EXPECT_TRUE(position.last_move_captured);
        EXPECT_EQ(position.prisoners[c.color], c.prisoners);
        EXPECT_TRUE(hashes_are_consistent(position));
        // Both paths must leave the empty list in the same order, not merely with the same points.
        EXPECT_EQ(empty_list(position), empty_list(board));
    }
}

TEST(Board, PlaceStoneLeavesCapturedFlagAloneWithoutCapture) {
    Board board;
    board.set_size(9);
    bool captured = false;
    // A move that makes no ko returns -1. place_stone does not clear captured on a move without
    // capture, as the true value surviving the white move shows, so a caller must reset it before
    // each call.
    EXPECT_EQ(board.place_stone(BLACK, board.vertex_at(5, 5), captured), -1);
    EXPECT_FALSE(captured);
    captured = true;
    board.place_stone(WHITE, board.vertex_at(4, 4), captured);
    EXPECT_TRUE(captured);
}

TEST(Board, CapturedStonesReturnToTheEmptyListInStringOrder) {
    // The white string B3-C3 is taken by C2; its stones are appended from the
    // neighbour C3 along the circular list, then C2 leaves the list by having
    // the last entry moved into its slot.
    Position position = position_from_rows({". X X .", "X O O X", ". X . .", ". . . ."}, BLACK);
    const int c2 = vertex_of(4, "C2");
    const int b3 = vertex_of(4, "B3");
    const int c3 = vertex_of(4, "C3");
    ASSERT_EQ(position.string_id[b3], c3);  // the equal-size merge kept the later stone
    const std::vector<int> before = empty_list(position);
    const auto slot = std::find(before.begin(), before.end(), c2) - before.begin();
    std::vector<int> direct = before;
    direct.push_back(c3);
    direct.push_back(b3);
    // After the two appends the list ends with C3, B3; moving B3 into C2's slot and dropping the
    // last entry leaves C3 at the end.
    direct[static_cast<std::size_t>(slot)] = direct.back();
    direct.pop_back();

    Board board = position;
    bool captured = false;
    board.place_stone(BLACK, c2, captured);
    EXPECT_EQ(empty_list(board), direct);
    position.play(BLACK, c2);
    EXPECT_EQ(empty_list(position), direct);
    EXPECT_TRUE(board_is_consistent(position));
}

TEST(Board, MergeKeepsTheLargerStringOrTheNewStoneOnATie) {
    // Equal sizes: the string of the new stone survives, whatever the order.
    Position equal = position_from_rows(
        {". . . . .", ". . . . .", "X . X . .", ". . . . .", ". . . . ."}, BLACK);
    const int b3 = vertex_of(5, "B3");
    // Black B3 joins A3 and C3, two single stones of equal size, and the surviving id is B3. The
    // string's liberties are A4, A2, B4, B2, C4, C2 and D3, which gives 7.
    equal.play(BLACK, b3);
    for (const char* stone : {"A3", "B3", "C3"})
        EXPECT_EQ(equal.string_id[vertex_of(5, stone)], b3);
    EXPECT_EQ(equal.string_size[b3], 3);
    EXPECT_EQ(equal.string_liberties[b3], 7);
    EXPECT_TRUE(board_is_consistent(equal));

    // Unequal sizes: the two-stone string's id survives.
    Position unequal = position_from_rows(
        {". . . . .", ". . . . .", "X X . . .", ". . . . .", ". . . . ."}, BLACK);
    // A3 and B3 already form a two-stone string, and its id must survive the merge with the
    // one-stone C3.
    const int old_id = unequal.string_id[vertex_of(5, "A3")];
    Board board = unequal;
    bool captured = false;
    board.place_stone(BLACK, vertex_of(5, "C3"), captured);
    EXPECT_EQ(board.string_id[vertex_of(5, "C3")], old_id);
    EXPECT_EQ(board.string_size[old_id], 3);
    EXPECT_TRUE(board_is_consistent(board));

    // A stone joining three strings around it.
    Position three = position_from_rows(
        {". . . . .", ". . X . .", ". X . X .", ". . X . .", ". . . . ."}, WHITE);
    // Black may play although white is to move, because play takes the colour explicitly. C3 joins
    // the single stones C4, B3, D3 and C2, giving a string of five.
    three.play(BLACK, vertex_of(5, "C3"));
    EXPECT_EQ(three.string_size[three.string_id[vertex_of(5, "C3")]], 5);
    // stones_of_string accepts any stone of the string, not only its id.
    EXPECT_EQ(three.stones_of_string(vertex_of(5, "B3")).size(), 5u);
    EXPECT_TRUE(board_is_consistent(three));
}

TEST(Board, MultiStoneSuicideRemovesTheStringWithoutPrisoners) {
    // After A4 the black string A4-B4-C4 would have no liberty, since A3, B3, C3 and D4 are white.
    Position position = position_from_rows({". X X O", "O O O .", ". . . .", ". . . ."}, BLACK);
    const int a4 = vertex_of(4, "A4");
    const std::vector<int> before = empty_list(position);
    const auto slot =
        static_cast<std::size_t>(std::find(before.begin(), before.end(), a4) - before.begin());

    // Expected: A4 leaves the list (the last entry moves into its slot), then
    // the string comes back from the played point along its circular list.
    std::vector<int> expected = before;
    expected[slot] = expected.back();
    expected.pop_back();
    for (const char* stone : {"A4", "B4", "C4"}) expected.push_back(vertex_of(4, stone));

    Board board = position;
    bool captured = false;
    // A suicide returns no ko and does not set captured, and the removed stones count as prisoners
    // for neither side.
    EXPECT_EQ(board.place_stone(BLACK, a4, captured), -1);
    EXPECT_FALSE(captured);
    EXPECT_EQ(empty_list(board), expected);
    EXPECT_EQ(board.prisoners[BLACK], 0);
    EXPECT_EQ(board.prisoners[WHITE], 0);
    EXPECT_EQ(board.stones_on_board[BLACK], 0);
    EXPECT_TRUE(board_is_consistent(board));

    const std::uint64_t full_before = position.full_hash;
    position.play(BLACK, a4);
    EXPECT_EQ(empty_list(position), expected);
    EXPECT_EQ(position.prisoners[WHITE], 0);
    EXPECT_FALSE(position.last_move_captured);
    EXPECT_EQ(position.ko_point, -1);
    EXPECT_TRUE(board_is_consistent(position));
    EXPECT_TRUE(hashes_are_consistent(position));
    // The stones end as they were before the move, so the change comes from the other terms of the
    // full hash, such as the side to move.
    EXPECT_NE(position.full_hash, full_before);
}

TEST(Board, SuicideAndHopelessFillTests) {
    // B3 is surrounded by black strings that all keep two liberties.
    const Position eye = position_from_rows(
        {". . . . .", ". X . . .", "X . X . .", ". X . . .", ". . . . ."}, WHITE);
    const int b3 = vertex_of(5, "B3");
    // would_be_suicide takes the point first and then the colour, while is_hopeless_fill and
    // is_eye_point take the colour first.
    EXPECT_TRUE(eye.would_be_suicide(b3, WHITE));
    EXPECT_TRUE(eye.is_hopeless_fill(WHITE, b3));
    EXPECT_FALSE(eye.would_be_suicide(b3, BLACK));
    EXPECT_FALSE(eye.is_hopeless_fill(BLACK, b3));
    EXPECT_FALSE(eye.would_be_suicide(vertex_of(5, "E1"), WHITE));  // empty neighbours

    // A1's only neighbours are one black string in atari.
    const Position atari = position_from_rows(
        {". . . . .", ". . . . .", "O O . . .", "X X O . .", ". X O . ."}, WHITE);
    const int a1 = vertex_of(5, "A1");
    // The black string A2-B2-B1 has A1 as its only liberty: white there captures, so it is no
    // suicide, while black there fills its own last liberty, which is suicide without counting as
    // a hopeless fill.
    EXPECT_FALSE(atari.would_be_suicide(a1, WHITE));
    EXPECT_FALSE(atari.is_hopeless_fill(WHITE, a1));
    EXPECT_TRUE(atari.would_be_suicide(a1, BLACK));
    EXPECT_FALSE(atari.is_hopeless_fill(BLACK, a1));
    EXPECT_TRUE(board_is_consistent(atari));
}

TEST(Board, EyePointsByTheDiagonalRule) {
    struct EyeCase {
        std::vector<std::string> rows;
        const char* point;
        bool eye;
    };
    // In order: the centre point C3 with one white diagonal is still an eye, with two it is not,
    // and with an empty diagonal it is; on the edge point B1 a single white diagonal spoils the
    // eye; in the corner A1 a white diagonal spoils it, and so does an empty side neighbour.
    const std::vector<EyeCase> cases = {
        {{". . . . .", ". X X O .", ". X . X .", ". X X X .", ". . . . ."}, "C3", true},
        {{". . . . .", ". X X O .", ". X . X .", ". O X X .", ". . . . ."}, "C3", false},
        {{". . . . .", ". X X . .", ". X . X .", ". X X X .", ". . . . ."}, "C3", true},
        {{". . . . .", ". . . . .", ". . . . .", "X X O . .", "X . X . ."}, "B1", false},
        {{". . . . .", ". . . . .", ". . . . .", "X X X . .", "X . X . ."}, "B1", true},
        {{". . . . .", ". . . . .", ". . . . .", "X O . . .", ". X . . ."}, "A1", false},
        {{". . . . .", ". . . . .", ". . . . .", ". X . . .", ". X . . ."}, "A1", false},
        {{". . . . .", ". . . . .", ". . . . .", "X X . . .", ". X . . ."}, "A1", true},
    };
    for (const auto& c : cases) {
        const Position position = position_from_rows(c.rows, BLACK);
        EXPECT_EQ(position.is_eye_point(BLACK, vertex_of(5, c.point)), c.eye)
            << c.rows[1] << " / " << c.point;
        // No point here is ever an eye for white, whose stones never stand directly beside the
        // tested point.
        EXPECT_FALSE(position.is_eye_point(WHITE, vertex_of(5, c.point)));
    }
}

TEST(Board, StringAndNeighbourLists) {
    const Position position =
        position_from_rows({". X X .", ". X O .", "O . O .", ". . . ."}, BLACK);
    const int id = position.string_id[vertex_of(4, "B4")];
    // The list starts at the string's id and then follows next_stone, and every stone of the
    // string yields the same list.
    const std::vector<int> from_id = position.stones_of_string(id);
    ASSERT_EQ(from_id.size(), 3u);
    EXPECT_EQ(from_id.front(), id);
    for (const char* stone : {"B4", "C4", "B3"})
        EXPECT_EQ(position.stones_of_string(vertex_of(4, stone)), from_id);

    // B2 touches C2, B3 and A2, each a different string, while the empty B1 adds nothing; the
    // expected vector fixes the order in which they come.
    const std::vector<int> around = position.neighbor_strings(vertex_of(4, "B2"));
    const std::vector<int> expected = {position.string_id[vertex_of(4, "C2")],
                                       position.string_id[vertex_of(4, "B3")],
                                       position.string_id[vertex_of(4, "A2")]};
    EXPECT_EQ(around, expected);
    // C3 is white and joined to C2, so it reports its own string; the black string touches C3 at
    // both C4 and B3 yet appears once.
    EXPECT_EQ(position.neighbor_strings(vertex_of(4, "C3")).size(),
              2u);  // its own string and the black one
    EXPECT_TRUE(position.neighbor_strings(vertex_of(4, "D1")).empty());
}

// Random games, checking every incremental structure against a from-scratch
// recount after every move, and Board::place_stone against Position::play.
void play_random_game(int size, unsigned seed, int& total_captures, int& total_suicides) {
    std::mt19937 rng(seed);
    Position position;
    position.set_size_and_rehash(size);
    Board board = position;
    // The limit grows with the board: 3·19·19 + 20 = 1103 moves at size 19.
    const int move_limit = 3 * size * size + 20;
    for (int m = 0; m < move_limit; ++m) {
        const int color = position.side_to_move;
        std::vector<int> moves = position.legal_moves(color);
        std::vector<int> suicides;
        // Suicide candidates are empty points other than the ko point where the mover's stone
        // would have no liberty, filtered further by the opponent's SURROUNDED_MASK bits in
        // neighbor_counts; one is played on purpose about one time in eight.
        for (int i = 0; i < position.empty_count; ++i) {
            const int v = position.empty_points[i];
            if (v != position.ko_point && position.would_be_suicide(v, color) &&
                !(position.neighbor_counts[v] & SURROUNDED_MASK[1 - color])) {
                suicides.push_back(v);
            }
        }
        int move;
        if (!suicides.empty() && rng() % 8 == 0) {
            move = suicides[rng() % suicides.size()];
            ++total_suicides;
        } else if (moves.size() == 1 || rng() % 40 == 0) {
            move = PASS_MOVE;
        } else {
            move = moves[rng() % (moves.size() - 1)];
        }

        const int prisoners_before = position.prisoners[color];
        position.play(color, move);
        // place_stone takes only points, so a pass is applied to the Position alone.
        if (move != PASS_MOVE) {
            bool captured = false;
            const int ko = board.place_stone(color, move, captured);
            ASSERT_EQ(ko, position.ko_point);
            ASSERT_EQ(captured, position.last_move_captured);
            // The raw arrays must match byte for byte, so both paths must choose the same string
            // ids and build the same circular lists.
            ASSERT_EQ(
                0, std::memcmp(board.point_color, position.point_color, sizeof board.point_color));
            ASSERT_EQ(0, std::memcmp(board.string_id, position.string_id, sizeof board.string_id));
            ASSERT_EQ(0,
                      std::memcmp(board.next_stone, position.next_stone, sizeof board.next_stone));
            ASSERT_EQ(empty_list(board), empty_list(position));
            ASSERT_EQ(board.prisoners[color], position.prisoners[color]);
        }
        // Adds the stones the mover captured with this move, so the caller can check that the
        // games reached the capture path.
        total_captures += position.prisoners[color] - prisoners_before;
        ASSERT_TRUE(board_is_consistent(position)) << "size " << size << " move " << m;
        ASSERT_TRUE(hashes_are_consistent(position)) << "size " << size << " move " << m;
        ASSERT_EQ(position.string_liberties[SENTINEL_STRING] > 1, true);
    }
}

TEST(Board, RandomGamesKeepEveryInvariant) {
    for (int size : {2, 9, 19, 25}) {
        SCOPED_TRACE(size);
        int captures = 0;
        int suicides = 0;
        // Six seeds for small boards and two for 19 and 25; each seed is spread by 7919 and offset
        // by the size, so no two sizes share a seed.
        for (unsigned seed = 1; seed <= (size < 19 ? 6u : 2u); ++seed) {
            play_random_game(size, seed * 7919 + static_cast<unsigned>(size), captures, suicides);
            // An ASSERT inside play_random_game returns only from that helper, so HasFatalFailure
            // is what stops the test instead of playing more games on a broken board.
            if (HasFatalFailure()) return;
        }
        // The counts are required only for sizes above 2; on those, the games must have reached
        // both the capture and the suicide paths.
        if (size > 2) {
            EXPECT_GT(captures, 0);
            EXPECT_GT(suicides, 0);
        }
    }
}

}  // namespace
