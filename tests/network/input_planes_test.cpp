/*
 * Tests how fill_policy_planes and fill_value_planes turn a Position into 32 bit planes of 361
 * cells each, and how fill_network_input lays those planes out as floats under the eight board
 * symmetries. The two plane sets share some indices and differ in others: the ko point is plane 27
 * for policy but 31 for value, the ladder plane 25 versus 27, and the komi-dependent white plane
 * 30 versus 29. Positions are built with corner_position, which also sets the side to move.
 * map_symmetry_point, INVERSE_SYMMETRY and scored_moves_from_output are checked against a table
 * and against each other.
 */
#include "network/input_planes.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

#include "network/net_fixture.h"

namespace {

// Both plane sets for one position, so each test can compare their matching indices.
struct PlaneSets {
    InputPlanes policy;
    InputPlanes value;
};

PlaneSets planes_of(const Position& position) {
    PlaneSets sets;
    fill_policy_planes(position, sets.policy);
    fill_value_planes(position, sets.value);
    return sets;
}

// Number of cells set in one plane.
std::size_t count(const InputPlanes& planes, int plane) {
    return planes[static_cast<std::size_t>(plane)].count();
}

// corner_position with no rows gives an empty 19x19 board.
Position empty_board(int to_move) {
    return corner_position({}, to_move);
}

// A black stone in atari at E5 whose liberty E4 has two empty neighbours:
// extending runs into a ladder towards the corner.
const std::vector<std::string> LADDER = {
    ". . . . . . .", ". . . . O . .", ". . . O X O .", ". . . . . O .",
    ". . . . . . .", ". . . . . . .", ". . . . . . .",
};

}  // namespace

TEST(InputPlanes, EmptyBoardCountsPerPlane) {
    const PlaneSets sets = planes_of(empty_board(BLACK));
    ASSERT_EQ(sets.policy.size(), 32u);
    ASSERT_EQ(sets.value.size(), 32u);

    // The planes that are not empty; corners, other edge points and inner
    // points have 2, 3 and 4 liberties after either side's move.
    const std::map<int, std::size_t> policy_counts = {{0, 361}, {14, 4},  {15, 68},  {16, 289},
                                                      {20, 4},  {21, 68}, {22, 289}, {31, 72}};
    const std::map<int, std::size_t> value_counts = {{0, 361}, {16, 4},  {17, 68},  {18, 289},
                                                     {22, 4},  {23, 68}, {24, 289}, {30, 72}};
    for (int p = 0; p < 32; ++p) {
        const auto policy = policy_counts.find(p);
        const auto value = value_counts.find(p);
        EXPECT_EQ(count(sets.policy, p), policy == policy_counts.end() ? 0 : policy->second)
            << "policy " << p;
        EXPECT_EQ(count(sets.value, p), value == value_counts.end() ? 0 : value->second)
            << "value " << p;
    }
    // Spot checks: A1 is a corner and A10 is an edge point.
    EXPECT_TRUE(sets.policy[14].test(static_cast<std::size_t>(cell_of("A1"))));
    EXPECT_TRUE(sets.policy[15].test(static_cast<std::size_t>(cell_of("A10"))));
    EXPECT_TRUE(sets.policy[31].test(static_cast<std::size_t>(cell_of("C10"))));
    EXPECT_TRUE(sets.policy[31].test(static_cast<std::size_t>(cell_of("K17"))));
}

TEST(InputPlanes, WhiteStonePlaneNeedsKomiAboveThreeQuarters) {
    const std::vector<std::string> corner = {
        ". O . .",
        "X O . O",
        ". X . .",
    };
    // A case is marked only when the absolute komi is above 0.75: exactly ±0.75 and 0 give
    // nothing, while 1, 7.5 and -7.5 all mark the 3 white stones, whichever side is to move.
    const std::vector<std::pair<float, std::size_t>> cases = {{0.75f, 0}, {-0.75f, 0}, {0.0f, 0},
                                                              {1.0f, 3},  {-7.5f, 3},  {7.5f, 3}};
    for (int to_move : {BLACK, WHITE}) {
        for (const auto& [komi, marked] : cases) {
            Position position = corner_position(corner, to_move);
            position.komi = komi;
            const PlaneSets sets = planes_of(position);
            EXPECT_EQ(count(sets.policy, 30), marked) << "komi " << komi;
            EXPECT_EQ(count(sets.value, 29), marked) << "komi " << komi;
        }
    }
}

// Policy plane 28 holds the last move and plane 29 the move before it.
TEST(InputPlanes, LastMovePlanesFollowPasses) {
    Position position = empty_board(BLACK);
    position.play(BLACK, vertex_of(19, "D4"));
    position.play(WHITE, vertex_of(19, "Q16"));
    InputPlanes planes = planes_of(position).policy;
    EXPECT_EQ(count(planes, 28), 1u);
    EXPECT_TRUE(planes[28].test(static_cast<std::size_t>(cell_of("Q16"))));
    EXPECT_EQ(count(planes, 29), 1u);
    EXPECT_TRUE(planes[29].test(static_cast<std::size_t>(cell_of("D4"))));

    // After a pass, both planes are empty: a pass has no cell, and the move before it is no longer
    // shown either.
    position.play(BLACK, PASS_MOVE);
    planes = planes_of(position).policy;
    EXPECT_EQ(count(planes, 28), 0u);
    EXPECT_EQ(count(planes, 29), 0u);

    position.play(WHITE, vertex_of(19, "K10"));
    planes = planes_of(position).policy;
    EXPECT_EQ(count(planes, 28), 1u);
    EXPECT_TRUE(planes[28].test(static_cast<std::size_t>(cell_of("K10"))));
    // After K10, the move before it was the pass, so plane 29 stays empty.
    EXPECT_EQ(count(planes, 29), 0u);
}

TEST(InputPlanes, KoPlaneMarksOnlyTheKoPoint) {
    Position position = corner_position(
        {
            ". X O .",
            "X O . O",
            ". X O .",
        },
        BLACK);
    PlaneSets sets = planes_of(position);
    // No ko point exists yet, so the ko planes are empty.
    EXPECT_EQ(count(sets.policy, 27), 0u);
    EXPECT_EQ(count(sets.value, 31), 0u);

    position.play(BLACK, vertex_of(19, "C2"));  // takes B2: a ko
    ASSERT_EQ(position.ko_point, vertex_of(19, "B2"));
    sets = planes_of(position);
    EXPECT_EQ(count(sets.policy, 27), 1u);
    EXPECT_TRUE(sets.policy[27].test(static_cast<std::size_t>(cell_of("B2"))));
    EXPECT_EQ(count(sets.value, 31), 1u);
    EXPECT_TRUE(sets.value[31].test(static_cast<std::size_t>(cell_of("B2"))));
}

TEST(InputPlanes, ColoursFollowTheSideToMove) {
    const std::vector<std::string> corner = {
        ". O . .",
        "X X . O",
        ". . . .",
    };
    // Plane 1 holds the stones of the side to move and plane 2 those of the opponent, so the same
    // stone switches planes when the side changes.
    const PlaneSets black = planes_of(corner_position(corner, BLACK));
    const PlaneSets white = planes_of(corner_position(corner, WHITE));
    const auto a2 = static_cast<std::size_t>(cell_of("A2"));
    const auto b3 = static_cast<std::size_t>(cell_of("B3"));
    EXPECT_TRUE(black.policy[1].test(a2));
    EXPECT_TRUE(black.policy[2].test(b3));
    EXPECT_TRUE(white.policy[2].test(a2));
    EXPECT_TRUE(white.policy[1].test(b3));
    EXPECT_EQ(black.policy[1], white.policy[2]);
    EXPECT_EQ(black.policy[2], white.policy[1]);
    // The liberty classes of own and opponent strings trade places too.
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(black.policy[3 + k], white.policy[8 + k]);
        EXPECT_EQ(black.policy[8 + k], white.policy[3 + k]);
    }
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(black.value[3 + k], white.value[9 + k]);
        EXPECT_EQ(black.value[9 + k], white.value[3 + k]);
    }
    // Worked case: the pair has 4 liberties, so it goes to plane 3+3 = 6; B3 has 3 liberties, so
    // plane 8+2 = 10; D2 has 4, so plane 8+3 = 11.
    EXPECT_EQ(black.policy[6].count(), 2u);   // the black pair: 4 liberties
    EXPECT_EQ(black.policy[10].count(), 1u);  // B3: 3 liberties
    EXPECT_EQ(black.policy[11].count(), 1u);  // D2: 4 liberties
}

TEST(InputPlanes, LadderEscapeNeedsTwoEmptyNeighboursAndAFailingLadder) {
    const auto e4 = static_cast<std::size_t>(cell_of("E4"));

    const PlaneSets ladder = planes_of(corner_position(LADDER, BLACK));
    EXPECT_EQ(count(ladder.policy, 25), 1u);
    EXPECT_TRUE(ladder.policy[25].test(e4));
    // The value set's ladder plane, 27, must match the policy set's plane 25 bit for bit.
    EXPECT_EQ(ladder.value[27], ladder.policy[25]);

    // A black stone on the ladder's path lets the string escape.
    std::vector<std::string> broken = LADDER;
    // Adds a black stone to one row of the corner diagram, which the test expects to stop the E4
    // mark.
    broken[5] = ". X . . . . .";
    EXPECT_EQ(count(planes_of(corner_position(broken, BLACK)).policy, 25), 0u);

    // Without F4 the liberty has three empty neighbours: never marked.
    std::vector<std::string> open = LADDER;
    open[3] = ". . . . . . .";
    EXPECT_EQ(count(planes_of(corner_position(open, BLACK)).policy, 25), 0u);
}

TEST(InputPlanes, SecondFillKeepsEarlierBits) {
    InputPlanes planes;
    fill_policy_planes(empty_board(BLACK), planes);
    Position position = empty_board(BLACK);
    position.play(BLACK, vertex_of(19, "D4"));
    fill_policy_planes(position, planes);
    // Fills the same object a second time; plane 0 must still cover all 361 cells.
    EXPECT_EQ(count(planes, 0), 361u);
}

TEST(Symmetry, TableOfImages) {
    // Board cell that feeds network cell (1, 2) under each symmetry.
    const std::array<std::pair<int, int>, 8> images = {
        {{1, 2}, {1, 16}, {17, 2}, {17, 16}, {2, 1}, {2, 17}, {16, 1}, {16, 17}}};
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(map_symmetry_point(s, 1, 2), images[static_cast<std::size_t>(s)]) << s;
    }
}

TEST(Symmetry, InverseUndoesEverySymmetry) {
    for (int s = 0; s < 8; ++s) {
        for (int r = 0; r < 19; ++r) {
            for (int c = 0; c < 19; ++c) {
                // Mapping with s and then with INVERSE_SYMMETRY[s] must return each of the 361
                // cells to itself.
                const auto [bc, br] = map_symmetry_point(s, c, r);
                EXPECT_EQ(map_symmetry_point(INVERSE_SYMMETRY[s], bc, br), std::make_pair(c, r))
                    << "symmetry " << s << " cell " << c << "," << r;
            }
        }
    }
}

TEST(Symmetry, NetworkInputLayout) {
    Position position = empty_board(BLACK);
    position.play(BLACK, vertex_of(19, "C5"));  // board cell (2, 4), white to move
    InputPlanes planes;
    // With white to move, the black stone on C5 goes into opponent plane 2.
    fill_policy_planes(position, planes);

    std::vector<float> input(POLICY_NET_BUFFER_FLOATS, -1.0f);
    fill_network_input(planes, 4, input.data());
    // Floats are laid out as plane*361 + row*19 + column; symmetry 4 swaps the coordinates, so the
    // stone lands at 2*19+4 and not at 4*19+2.
    EXPECT_EQ(input[2 * 361 + 2 * 19 + 4], 1.0f);  // plane 2, network cell (4, 2)
    EXPECT_EQ(input[2 * 361 + 4 * 19 + 2], 0.0f);
    // The buffer is POLICY_NET_BUFFER_FLOATS long, while only INPUT_FLOATS are written; the first
    // float past the planes keeps its -1.
    EXPECT_EQ(input[INPUT_FLOATS], -1.0f);  // beyond the planes: untouched

    // Read back through the inverse symmetry, every plane lands where it
    // came from, for every symmetry.
    Position full = empty_board(BLACK);
    for (int s = 0; s < 8; ++s) {
        fill_network_input(planes, s, input.data());
        for (int p = 0; p < 32; ++p) {
            // Each input plane is treated as if it were a policy output and mapped back through
            // symmetry s on an empty board, so all 361 moves come back, each with its bit as the
            // probability.
            const std::vector<ScoredMove> back =
                scored_moves_from_output(input.data() + p * 361, s, full);
            ASSERT_EQ(back.size(), 361u);
            for (int i = 0; i < 361; ++i) {
                EXPECT_EQ(back[static_cast<std::size_t>(i)].probability,
                          planes[static_cast<std::size_t>(p)].test(static_cast<std::size_t>(i))
                              ? 1.0f
                              : 0.0f)
                    << "symmetry " << s << " plane " << p << " cell " << i;
            }
        }
    }
}
