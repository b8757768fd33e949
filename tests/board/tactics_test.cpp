/*
 * Exercises the tactical readers of Position: the weakest and largest weak opponent strings next
 * to a point, the liberties a move would leave, self-atari, rescue size, ladder capture and ladder
 * escape. Each test builds small boards from text rows with position_from_rows and asks a reader
 * about named points, which at turns into vertices. Where a reader may play moves internally, the
 * test copies the position first and hands both to expect_unchanged. LADDER and with_stone supply
 * one ladder shape and variants of it with single points changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/position.h"

namespace {

using Rows = std::vector<std::string>;

// The point name is resolved against the board's own size, so the same name maps to a different
// vertex on a 5x5 and a 9x9 board.
int at(const Board& board, const std::string& point) {
    return vertex_of(board.size, point);
}

// Every reader must leave the board it reads exactly as it was.
void expect_unchanged(const Board& before, const Board& after) {
    // A fatal assertion here ends only this helper, not the calling test, and the streamed index
    // names the first vertex that differs.
    for (int v = 0; v < before.vertex_count; ++v) {
        ASSERT_EQ(before.point_color[v], after.point_color[v]) << v;
        ASSERT_EQ(before.string_id[v], after.string_id[v]) << v;
        ASSERT_EQ(before.neighbor_counts[v], after.neighbor_counts[v]) << v;
        ASSERT_EQ(before.liberties_at(v), after.liberties_at(v)) << v;
    }
    // The board-wide counters are checked too, because restoring every point but not the empty
    // count or the side to move would still pass the loop.
    ASSERT_EQ(before.empty_count, after.empty_count);
    ASSERT_EQ(before.side_to_move, after.side_to_move);
}

TEST(OpponentStrings, WeakestAndLargestWeakNeighbours) {
    const Position position = position_from_rows(
        {
            ". . . . .",
            ". O O . .",
            "X . X O .",
            "O O X . .",
            ". X . . .",
        },
        BLACK);
    // min_libs is 100 where no opponent string touches the point (E5, E1), and max_weak_size is 0
    // where none is weak. In these cases a string with two liberties counts as weak and one with
    // three does not.
    struct Case {
        int color;
        const char* point;
        int min_libs;
        int max_weak_size;
    };
    const Case cases[] = {
        // O B4-C4 has 5 liberties, O A2-B2 two.
        {BLACK, "B3", 2, 2},
        // O D3 has 3 liberties: not weak.
        {BLACK, "D4", 3, 0},
        {BLACK, "E5", 100, 0},
        // X B1 has 2 liberties, X C2-C3 three.
        {WHITE, "C1", 2, 1},
        {WHITE, "E1", 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        EXPECT_EQ(position.min_opponent_libs(c.color, at(position, c.point)), c.min_libs);
        EXPECT_EQ(position.max_weak_opponent_size(c.color, at(position, c.point)), c.max_weak_size);
    }
}

TEST(LibsAfterMove, CountsTheStringOnACopy) {
    const Position position = position_from_rows(
        {
            ". . . . .",
            ". X O . .",
            "X O . O .",
            ". X O . X",
            ". . . X .",
        },
        BLACK);
    // A copy taken before any query, for expect_unchanged to compare against.
    const Position before = position;
    // Surrounded by two black strings with two liberties each.
    EXPECT_EQ(position.libs_after_move(WHITE, at(position, "E1")), 0);
    // Takes the ko: the new stone's only liberty is the captured point.
    EXPECT_EQ(position.libs_after_move(BLACK, at(position, "C3")), 1);
    // Joins C2 and D3: C3, C1, D4, E3.
    EXPECT_EQ(position.libs_after_move(WHITE, at(position, "D2")), 4);
    // E5 is a corner with D5 and E4 both empty, so the lone stone keeps two liberties.
    EXPECT_EQ(position.libs_after_move(BLACK, at(position, "E5")), 2);
    expect_unchanged(before, position);
}

TEST(MakesSelfAtari, CountsTheLibertiesTheNewStringWouldHave) {
    struct Case {
        const char* name;
        Rows rows;
        const char* point;
        bool self_atari;
    };
    // The capturing case ends with a single liberty yet is not self-atari, so capturing something
    // changes the verdict. Only a result of one liberty with nothing captured is reported.
    const Case cases[] = {
        {"two empty neighbours",
         {
             ". . . . .",
             ". . . . .",
             ". . . . .",
             ". . . . .",
             ". . . . .",
         },
         "C3",
         false},
        {"captures yet keeps one liberty",
         {
             ". . . . .",
             ". . . . .",
             ". . . . .",
             "O X . . .",
             ". O X . .",
         },
         "A1",
         false},
        {"joins a string of four liberties",
         {
             ". . . . .",
             ". . . . .",
             ". . . . .",
             "X X . . .",
             ". O . . .",
         },
         "A1",
         false},
        {"joins two liberties and adds a third",
         {
             ". . . . .",
             ". . . . .",
             "O O O . .",
             "X X . O .",
             ". O . . .",
         },
         "C2",
         false},
        {"fills the second-to-last liberty",
         {
             ". . . . .",
             ". . . . .",
             "O O O . .",
             "X X O . .",
             ". . O X .",
         },
         "B1",
         true},
        {"one liberty and nothing to join",
         {
             ". . . . .",
             ". . O . .",
             ". O . O .",
             ". . . . .",
             ". . . . .",
         },
         "C3",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has black to move and asks about a black stone.
        const Position position = position_from_rows(c.rows, BLACK);
        EXPECT_EQ(position.makes_self_atari(BLACK, at(position, c.point)), c.self_atari);
    }
}

TEST(RescueSize, NeedsAnExtensionThatIsNoSelfAtari) {
    // X B2-C2 is in atari on D2.
    const Position trapped = position_from_rows(
        {
            ". . . . .",
            ". . . . .",
            ". O O O .",
            "O X X . O",
            ". O O O .",
        },
        BLACK);
    // D2 would join B2-C2 with every neighbour white, leaving no liberty, so black gets 0. No
    // white string next to D2 is in atari, so white gets 0 as well.
    EXPECT_EQ(trapped.rescue_size(BLACK, at(trapped, "D2")), 0);
    EXPECT_EQ(trapped.rescue_size(WHITE, at(trapped, "D2")), 0);

    const Position open = position_from_rows(
        {
            ". . . . .",
            ". . . . .",
            ". O O . .",
            "O X X . .",
            ". O O O .",
        },
        BLACK);
    // With D3 empty, D2 gives the string D3 and E2 as liberties, so the rescue counts the two
    // stones B2 and C2.
    EXPECT_EQ(open.rescue_size(BLACK, at(open, "D2")), 2);
}

// O D4 with two liberties; black D3 chases it up and to the right across the
// board.
// clang-format off
const Rows LADDER = {
    ". . . . . . . . .",
    ". . . . . . . . .",
    ". . . . . . . . .",
    ". . . . . . . . .",
    ". . . X . . . . .",
    ". . X O . . . . .",
    ". . . . X . . . .",
    ". . . . . . . . .",
    ". . . . . . . . .",
};
// clang-format on

Rows with_stone(Rows rows, const std::string& point, char stone) {
    const int size = static_cast<int>(rows.size());
    const std::string letters = "ABCDEFGHJKLMNOPQRST";
    const auto column = letters.find(point[0]);
    const int row = size - std::stoi(point.substr(1));
    rows[static_cast<std::size_t>(row)][2 * column] = stone;
    return rows;
}

TEST(IsLadderCapture, ReadsTheLadderToItsEnd) {
    struct Case {
        const char* name;
        Rows rows;
        const char* point;
        bool captured;
    };
    const Case cases[] = {
        {"runs to the far edge", LADDER, "D3", true},
        {"chased the other way into the corner", LADDER, "E4", true},
        {"a white stone on the way gives three liberties", with_stone(LADDER, "G6", 'O'), "D3",
         false},
        {"the breaker is off the ladder's path", with_stone(LADDER, "J9", 'O'), "D3", true},
        {"the extension reaches open space", with_stone(LADDER, "E3", '.'), "D3", false},
        {"white can capture a chasing stone at once",
         with_stone(with_stone(LADDER, "B4", 'O'), "C5", 'O'), "D3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ladder reader plays the chase out on the board, so each case also checks that
        // everything is restored.
        const Position position = position_from_rows(c.rows, BLACK);
        const Position before = position;
        EXPECT_EQ(position.is_ladder_capture(BLACK, at(position, c.point)), c.captured);
        expect_unchanged(before, position);
    }
}

TEST(LadderEscapeFails, OnlyTheAttackersChoicesCountTowardsTheDepth) {
    // Black has just played D3; white's extension at E4 is chased through
    // six forced ataris before black has a choice at the edge (J7 or H8).
    const Position position = position_from_rows(with_stone(LADDER, "D3", 'X'), WHITE);
    const int escape = at(position, "E4");
    EXPECT_TRUE(position.ladder_escape_fails(WHITE, escape, 0));
    EXPECT_TRUE(position.ladder_escape_fails(WHITE, escape, 4));
    // From depth 5 the choice would read at depth 6: too deep, so it escapes.
    EXPECT_FALSE(position.ladder_escape_fails(WHITE, escape, 5));
    EXPECT_FALSE(position.ladder_escape_fails(WHITE, escape, 6));
}

// White B5 would join A5, and both stones would touch only black stones or the edge. The resulting
// string has no liberty, so the extension fails at depth 0.
TEST(LadderEscapeFails, ASuicidalExtensionIsCaptured) {
    const Position position = position_from_rows(
        {
            "O . X . .",
            "X X . . .",
            ". . . . .",
            ". . . . .",
            ". . . . .",
        },
        WHITE);
    const Position before = position;
    EXPECT_TRUE(position.ladder_escape_fails(WHITE, at(position, "B5"), 0));
    expect_unchanged(before, position);
}

}  // namespace
