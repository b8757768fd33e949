/*
 * Tests the scoring functions on small boards built with position_from_rows. quick_score and
 * area_score give black's area minus white's area minus komi. reachable_area floods out from
 * stones through empty points. Dead stones come either from kept counts per vertex, through
 * dead_set_from_kept_counts, or from playouts, through estimate_dead, which needs
 * ensure_playout_patterns first. The dead set then feeds status_list_text and area_score. The
 * influence tests read or write the shared OwnerStats singleton, so they reset it so that counts
 * from other tests do not change which stones look dead.
 */
#include "board/scoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/owner_stats.h"
#include "board/playout.h"
#include "board/playout_pattern_table.h"
#include "board_fixture.h"

namespace {

// Every white point's string has room to breathe; the single black string in
// the middle has one liberty and no way to make eyes.
const std::vector<std::string> DEAD_BLACK_THREE = {
    ". O . O .",  //
    "O O O O O",  //
    "O X X X O",  //
    "O O O . O",  //
    ". O . O .",  //
};

// One white string owning the whole board with nine single-point eyes.
const std::vector<std::string> WHITE_WALLS = {
    ". O . O .",  //
    "O O O O O",  //
    ". O . O .",  //
    "O O O O O",  //
    ". O . O .",  //
};

// Splitting a line on whitespace into a set lets stone lists be compared regardless of their
// order.
std::set<std::string> words_of(const std::string& line) {
    std::istringstream words(line);
    std::set<std::string> result;
    for (std::string word; words >> word;) result.insert(word);
    return result;
}

TEST(QuickScore, CountsStonesAndSurroundedPoints) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        float komi;
        float expected;
    };
    const Case cases[] = {
        {"empty board",
         {". . . . .", ". . . . .", ". . . . .", ". . . . .", ". . . . ."},
         7.5f,
         -7.5f},
        // The corner's third and fourth neighbours are border, counted as black.
        {"corner eye",
         {". . . . .", ". . . . .", ". . . . .", "X . . . .", ". X . . ."},
         0.0f,
         3.0f},
        {"centre eye of white",
         {". . . . .", ". . O . .", ". O . O .", ". . O . .", ". . . . ."},
         0.5f,
         -5.5f},
        {"mixed neighbours count for nobody",
         {". . . . .", ". . X . .", ". O . O .", ". . O . .", ". . . . ."},
         0.0f,
         -2.0f},
    };
    // Worked cases: in the centre eye, 4 white stones plus the eye make 5, giving -5 - 0.5 = -5.5.
    // In the mixed case, black 1 minus white 3 gives -2, with the centre counted for nobody.
    for (const Case& c : cases) {
        const Position position = position_from_rows(c.rows, BLACK);
        EXPECT_FLOAT_EQ(quick_score(position, c.komi), c.expected) << c.name;
    }
}

TEST(ReachableArea, SpreadsThroughEmptyPointsOnly) {
    const Position position = position_from_rows({". X O . .",  //
                                                  "X X O . .",  //
                                                  ". X O . .",  //
                                                  "X X O O O",  //
                                                  ". . . . ."},
                                                 BLACK);
    const VertexSet black = reachable_area(position, BLACK);
    const VertexSet white = reachable_area(position, WHITE);
    const int size = position.size;
    // Reached by black: its 6 stones, the pockets at a5 and a3 and the
    // bottom row (shared with white).
    for (const char* point : {"a4", "b4", "b3", "a2", "b2", "b5", "a3", "a5", "a1", "e1"}) {
        EXPECT_TRUE(black.test(static_cast<std::size_t>(vertex_of(size, point)))) << point;
    }
    for (const char* point : {"d5", "e3", "c4"}) {
        EXPECT_FALSE(black.test(static_cast<std::size_t>(vertex_of(size, point)))) << point;
    }
    // Black reaches its 6 stones b5, a4, b4, b3, a2 and b2, the pockets a5 and a3, and the 5
    // bottom points. White reaches its 6 stones, the 6 empty points to its right and the same 5
    // bottom points.
    EXPECT_EQ(black.count(), 6u + 2u + 5u);
    EXPECT_EQ(white.count(), 6u + 6u + 5u);
    EXPECT_TRUE(white.test(static_cast<std::size_t>(vertex_of(size, "d5"))));
    EXPECT_TRUE(white.test(static_cast<std::size_t>(vertex_of(size, "a1"))));
    EXPECT_FALSE(white.test(static_cast<std::size_t>(vertex_of(size, "a3"))));
    EXPECT_FALSE(white.test(static_cast<std::size_t>(vertex_of(size, "a5"))));
}

TEST(DeadStones, AStringIsDeadOrAliveAsAWhole) {
    const Position position = position_from_rows(DEAD_BLACK_THREE, BLACK);
    const std::vector<int> black = position.stones_of_string(vertex_of(5, "c3"));
    const int lone_white = vertex_of(5, "d1");
    // Every vertex starts at DEAD_STONE_PLAYOUTS, so all other strings read as kept every time.
    // Then the three black stones, in string order, and the lone white stone at d1 get the given
    // counts.
    auto dead_with = [&](std::vector<int> black_counts, int white_count) {
        KeptCounts kept{};
        kept.fill(DEAD_STONE_PLAYOUTS);
        for (std::size_t k = 0; k < black.size(); ++k) {
            kept[static_cast<std::size_t>(black[k])] = black_counts[k];
        }
        kept[static_cast<std::size_t>(lone_white)] = white_count;
        return dead_set_from_kept_counts(position, kept);
    };
    // The three stones kept their points 384 times in all, half of their
    // 768 chances: alive, however unevenly the counts fall.
    VertexSet dead = dead_with({256, 128, 0}, 128);
    EXPECT_EQ(dead.count(), 0u);
    // One fewer: the whole string is dead, the stone that was kept every
    // time included; a lone stone below half is dead too.
    dead = dead_with({256, 127, 0}, 127);
    for (int stone : black) EXPECT_TRUE(dead.test(static_cast<std::size_t>(stone)));
    // For the single stone, 128 of 256 is exactly half and alive, while 127 is dead.
    EXPECT_TRUE(dead.test(static_cast<std::size_t>(lone_white)));
    EXPECT_EQ(dead.count(), 4u);
}

TEST(DeadStones, StatusListsAndFinalScoreOfASettledBoard) {
    ensure_playout_patterns();
    const Position position = position_from_rows(DEAD_BLACK_THREE, BLACK);

    float black_winrate = -1.0f;
    // Black's three-stone string comes out dead and black wins no playout, so the winrate is 0.
    const VertexSet dead_set = estimate_dead(position, &black_winrate);
    const std::string dead = status_list_text(position, dead_set, false);
    EXPECT_EQ(std::count(dead.begin(), dead.end(), '\n'), 0) << dead;
    EXPECT_EQ(words_of(dead), (std::set<std::string>{"B3", "C3", "D3"}));
    // The string's own order, from its root stone.
    std::string expected;
    for (int stone : position.stones_of_string(vertex_of(5, "c3"))) {
        if (!expected.empty()) expected += ' ';
        expected += position.vertex_to_gtp(stone);
    }
    EXPECT_EQ(dead, expected);

    // The big white string and the lone stone at d1.
    const std::string alive = status_list_text(position, dead_set, true);
    EXPECT_EQ(std::count(alive.begin(), alive.end(), '\n'), 1) << alive;
    // The 15 white stones form two groups: the big string with 14 stones and d1 alone.
    EXPECT_EQ(words_of(alive).size(), 15u);
    EXPECT_TRUE(alive.starts_with("D1\n") || alive.ends_with("\nD1")) << alive;

    // White's area is the whole board: 15 stones, 7 empty points and the 3 dead black stones make
    // 25, minus komi 7.5.
    EXPECT_FLOAT_EQ(area_score(position, dead_set), -25.0f - 7.5f);
    EXPECT_FLOAT_EQ(black_winrate, 0.0f);
}

TEST(DeadStones, ListsAreSortedAndEmptyWithoutStrings) {
    ensure_playout_patterns();
    const Position position = position_from_rows({"X . O . .",  //
                                                  "X . O . .",  //
                                                  ". . . . X",  //
                                                  "O . . . .",  //
                                                  ". . . X X"},
                                                 BLACK);
    VertexSet dead;
    // With an empty dead set, the dead list is the empty string.
    EXPECT_EQ(status_list_text(position, dead, false), "");
    const std::string alive = status_list_text(position, dead, true);
    // a2, then a5-a4 in the string's order, c5-c4, d1-e1, e3.
    std::istringstream lines(alive);
    std::vector<std::string> sets;
    for (std::string line; std::getline(lines, line);) sets.push_back(line);
    // Each line holds one string, and the lines come sorted as text: A2, A4 A5, the white pair in
    // column c, D1 E1, E3.
    ASSERT_EQ(sets.size(), 5u) << alive;
    EXPECT_TRUE(std::is_sorted(sets.begin(), sets.end()));
    EXPECT_EQ(sets[0], "A2");
    EXPECT_EQ(words_of(sets[1]), (std::set<std::string>{"A4", "A5"}));
    EXPECT_EQ(sets[4], "E3");

    Position empty;
    empty.set_size_and_rehash(9);
    empty.komi = 7.5f;
    // estimate_dead accepts a null winrate pointer. A board without stones gives no lines and a
    // score of minus komi.
    const VertexSet none = estimate_dead(empty, nullptr);
    EXPECT_EQ(status_list_text(empty, none, true), "");
    EXPECT_FLOAT_EQ(area_score(empty, none), -7.5f);
}

TEST(Influence, LoneCentreStone) {
    Position position;
    position.set_size_and_rehash(19);
    const int centre = position.vertex_at(10, 10);
    position.play(BLACK, centre);
    // No playout counted: the stone is not taken for dead.
    OwnerStats::reset_all();

    auto nonzero = [&](const std::vector<int>& map) {
        return std::count_if(map.begin(), map.end(), [](int value) { return value != 0; });
    };
    const std::vector<int> dilated = bouzy_map(position, 0);
    EXPECT_EQ(nonzero(dilated), 61);
    EXPECT_EQ(dilated[static_cast<std::size_t>(centre)], 144);

    const std::vector<int> territory = territory_map(position);
    EXPECT_EQ(nonzero(territory), 1);
    EXPECT_EQ(territory[static_cast<std::size_t>(centre)], 128);

    const std::vector<int> moyo = moyo_map(position);
    EXPECT_EQ(nonzero(moyo), 9);
    EXPECT_EQ(moyo[static_cast<std::size_t>(centre)], 144);
    ASSERT_EQ(moyo.size(), static_cast<std::size_t>(position.vertex_count));
}

TEST(Influence, OpposingStonesMirrorEachOtherAndBorderStaysZero) {
    const Position position = position_from_rows({". . . . . . .",  //
                                                  ". . . . . . .",  //
                                                  ". X . . . O .",  //
                                                  ". . . . . . .",  //
                                                  ". . . . . . .",  //
                                                  ". . . . . . .",  //
                                                  ". . . . . . ."},
                                                 BLACK);
    // Vertices run row by row over a width of size + 2, border included, so x = v % width and y =
    // v / width. Black at b5 and white at f5 mirror under x to size + 1 - x, since 8 - 2 = 6. The
    // map must be antisymmetric, which forces 0 on the middle column.
    const std::vector<int> map = bouzy_map(position, 3);
    const int width = position.size + 2;
    for (int v = 0; v < position.vertex_count; ++v) {
        const int x = v % width;
        const int y = v / width;
        if (position.point_color[v] == OFF_BOARD) {
            EXPECT_EQ(map[static_cast<std::size_t>(v)], 0) << v;
        } else {
            const int mirror = position.vertex_at(position.size + 1 - x, y);
            EXPECT_EQ(map[static_cast<std::size_t>(v)], -map[static_cast<std::size_t>(mirror)])
                << v;
        }
    }
    // The middle column touches both sides and stays neutral.
    EXPECT_EQ(map[static_cast<std::size_t>(vertex_of(7, "d5"))], 0);
}

TEST(Influence, OwnershipDecidesWhichStonesLookDead) {
    const Position position = position_from_rows({"X X . O O",  //
                                                  ". . . . .",  //
                                                  ". . . . .",  //
                                                  ". . . . .",  //
                                                  ". . . . ."},
                                                 BLACK);
    OwnerStats::reset_all();
    OwnerStats& stats = OwnerStats::instance();
    // With 10 playouts, black's shares are 0.2 at a5, 0.1 at b5, 0.8 at d5 and 0.9 at e5.
    stats.playouts = 10;
    // Black's share of each stone's point: a black stone needs at least 0.2
    // to stay, a white stone at most 0.8.
    stats.black_owned[vertex_of(5, "a5")] = 2;
    stats.black_owned[vertex_of(5, "b5")] = 1;
    stats.black_owned[vertex_of(5, "d5")] = 8;
    stats.black_owned[vertex_of(5, "e5")] = 9;
    const Board copy = copy_without_dead(position);
    // copy_without_dead reads the singleton, so the counts are cleared at once and cannot leak
    // into other tests.
    OwnerStats::reset_all();
    EXPECT_EQ(copy.point_color[vertex_of(5, "a5")], BLACK);
    EXPECT_EQ(copy.point_color[vertex_of(5, "b5")], EMPTY);
    EXPECT_EQ(copy.point_color[vertex_of(5, "d5")], WHITE);
    EXPECT_EQ(copy.point_color[vertex_of(5, "e5")], EMPTY);
    // Only the point codes change.
    EXPECT_EQ(copy.stones_on_board[BLACK], 2);
    EXPECT_EQ(copy.empty_count, position.empty_count);
}

}  // namespace
