// The proof-number life-and-death solver: its board readers, the numbers it
// starts nodes with, the proof tree's memory and the lines the search prints.
#include "solver/life_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/board_fixture.h"
#include "util/settings.h"

namespace {

// Black {A2 B2 B1} has one liberty, its own eye A1, inside a white wall.
const std::vector<std::string> BLACK_IN_ATARI = {
    ". . . . .",  //
    ". . . . .",  //
    "O O O . .",  //
    "X X O . .",  //
    ". X O . .",  //
};

// The search's lines for one group, searched alone.
std::string solve_one_group(const Game& game, const std::string& vertex) {
    quiet_mode = false;
    LifeSolver solver(game);
    testing::internal::CaptureStderr();
    solver.solve_group(vertex_of(game.size, vertex));
    return testing::internal::GetCapturedStderr();
}

struct ShapeCase {
    const char* name;
    std::vector<std::string> rows;
    int to_move;
    int passes_before;  // both sides passing once each, or not
    const char* group;
    const char* lines;
};

// Groups whose fate is known by hand, with the line that settles each.
TEST(LifeSolver, SettlesShapesKnownByHand) {
    const std::vector<std::string> straight_three = {
        ". . . . .",  //
        ". . . . .",  //
        "O O O O O",  //
        "X X X X X",  //
        "X . . . X",  //
    };
    const std::vector<std::string> bent_three = {
        ". . . . .",  //
        "O O O . .",  //
        "X X O O .",  //
        ". X X O .",  //
        ". . X O .",  //
    };
    const std::vector<std::string> two_eyes = {
        ". X . X .",  //
        "X X X X X",  //
        "O O O O O",  //
        ". . . . .",  //
        ". . . . .",  //
    };
    const std::vector<std::string> atari_on_the_edge = {
        ". . . . .",  //
        ". . . . .",  //
        ". . . . .",  //
        "O O O O .",  //
        "X X . . .",  //
    };
    const ShapeCase cases[] = {
        // White C1 leaves no eye: after black B1, white D1 captures.
        {"straight three, attacker to move", straight_three, WHITE, 0, "A1",
         "Scanning group B2\nP: 10000000 D: 0 Iter: 17 PV: C1 B1 D1 \n"},
        {"straight three, defender to move", straight_three, BLACK, 0, "A1",
         "Scanning group B2\nP: 0 D: 10000000 Iter: 1 PV: C1 \n"},
        // White A1 takes the vital point: after black B1, white A2 captures.
        {"bent three in the corner, attacker to move", bent_three, WHITE, 0, "A3",
         "Scanning group B3\nP: 10000000 D: 0 Iter: 18 PV: A1 B1 A2 \n"},
        {"two true eyes", two_eyes, WHITE, 0, "B4",
         "Scanning group B4\nP: 0 D: 10000000 Iter: 0 PV: \n"},
        // White to move fills A1 at once; black to move can only pass first.
        {"last liberty, attacker to move", BLACK_IN_ATARI, WHITE, 0, "A2",
         "Scanning group B2\nP: 10000000 D: 0 Iter: 1 PV: A1 \n"},
        {"last liberty, defender to move", BLACK_IN_ATARI, BLACK, 0, "A2",
         "Scanning group B2\nP: 10000000 D: 0 Iter: 2 PV: pass A1 \n"},
        // Passes played before the search do not end it: black C1, white D1.
        {"atari after two passes", atari_on_the_edge, BLACK, 2, "A1",
         "Scanning group B1\nP: 10000000 D: 0 Iter: 4 PV: C1 D1 \n"},
    };
    for (const ShapeCase& c : cases) {
        Game game = game_from_rows(c.rows, c.to_move);
        for (int i = 0; i < c.passes_before; ++i) game.make_move(PASS_MOVE);
        EXPECT_EQ(solve_one_group(game, c.group), c.lines) << c.name;
    }
}

TEST(LifeSolver, PassChildJoinsFewCandidatesAndEscapesTheLastLibertyRule) {
    const Game game = game_from_rows(BLACK_IN_ATARI, WHITE);
    const int target = game.string_id[vertex_of(5, "A2")];
    ProofNode node;
    ASSERT_EQ(LifeSolver::expand(node, game, BLACK, target, 0), 2);
    ASSERT_EQ(node.children.size(), 2u);
    EXPECT_TRUE(node.expanded);
    // Filling the last liberty is fatal; a pass (move -1) is not a move next
    // to the group, and the eye at A1 leaves it one eye short of living.
    EXPECT_EQ(node.children[0].move, vertex_of(5, "A1"));
    EXPECT_EQ(node.children[0].proof, PROOF_INFINITY);
    EXPECT_EQ(node.children[0].disproof, 0);
    EXPECT_EQ(node.children[1].move, PASS_MOVE);
    EXPECT_EQ(node.children[1].proof, 1);
    EXPECT_EQ(node.children[1].disproof, 1);
    for (const ProofNode& child : node.children) {
        EXPECT_EQ(child.parent, &node);
        EXPECT_TRUE(child.evaluated);
    }

    // The open side of the board offers plenty: no pass child.
    const int white = game.string_id[vertex_of(5, "A3")];
    ProofNode open;
    const int created = LifeSolver::expand(open, game, WHITE, white, 0);
    EXPECT_GE(created, 3);
    EXPECT_NE(open.children.back().move, PASS_MOVE);
}

TEST(LifeSolver, LargeTreesInitialiseNodesFromANestedSearch) {
    // Evaluated in the parent's position, where white to move kills at A1: a
    // nested search sees that, the eye and liberty counts do not.
    const Game game = game_from_rows(BLACK_IN_ATARI, WHITE);
    const int target = game.string_id[vertex_of(5, "A2")];
    const struct {
        int budget;
        int proof;
        int disproof;
    } cases[] = {{0, 1, 1}, {1756, 1, 1}, {1757, PROOF_INFINITY, 0}};
    for (const auto& c : cases) {
        ProofNode node(nullptr, vertex_of(5, "E5"));
        LifeSolver::evaluate(node, game, node.move, BLACK, target, c.budget);
        EXPECT_EQ(node.proof, c.proof) << c.budget;
        EXPECT_EQ(node.disproof, c.disproof) << c.budget;
    }
}

TEST(LifeSolver, CandidatesRefuseARepeatedPosition) {
    // Black C1 takes the ko at B1; white retaking at once would repeat the
    // position before it.
    Game game = game_from_rows(
        {
            ". . . . .",  //
            ". . . . .",  //
            ". . . . .",  //
            ". X O . .",  //
            "X O . O .",  //
        },
        BLACK);
    game.make_move_as(BLACK, vertex_of(5, "C1"));
    const Game fresh = game_from_rows(
        {
            ". . . . .",  //
            ". . . . .",  //
            ". . . . .",  //
            ". X O . .",  //
            "X . X O .",  //
        },
        WHITE);
    const auto moves = [](const Game& position) {
        ProofNode node;
        LifeSolver::expand(node, position, BLACK, vertex_of(5, "C1"), 0);
        std::vector<int> children;
        for (const ProofNode& child : node.children) children.push_back(child.move);
        return children;
    };
    const int retake = vertex_of(5, "B1");
    const std::vector<int> without_history = moves(fresh);
    EXPECT_NE(std::find(without_history.begin(), without_history.end(), retake),
              without_history.end());
    const std::vector<int> after_ko = moves(game);
    EXPECT_EQ(std::find(after_ko.begin(), after_ko.end(), retake), after_ko.end());
}

struct EyeCase {
    const char* name;
    const char* diagram;  // rows from the top, separated by "/"
    const char* point;
    const char* ignored;  // "" for a pass
    int to_move;          // who plays the ignored point
    bool eye;
};

std::vector<std::string> rows_of(const std::string& diagram) {
    std::vector<std::string> rows;
    for (size_t start = 0; start <= diagram.size();) {
        size_t end = diagram.find('/', start);
        if (end == std::string::npos) end = diagram.size();
        rows.push_back(diagram.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

class EyeIgnoringTest : public testing::TestWithParam<EyeCase> {};

TEST_P(EyeIgnoringTest, CountsBadDiagonals) {
    const EyeCase& c = GetParam();
    const Position position = position_from_rows(rows_of(c.diagram), c.to_move);
    const std::string ignored_text = c.ignored;
    const int ignored = ignored_text.empty() ? PASS_MOVE : vertex_of(position.size, ignored_text);
    EXPECT_EQ(
        LifeSolver::is_eye_ignoring(position, ignored, BLACK, vertex_of(position.size, c.point)),
        c.eye);
}

// Black's eyes. An empty diagonal point is bad unless all four of its sides
// are black (or border), or it is black's candidate move, not yet played.
INSTANTIATE_TEST_SUITE_P(
    LifeSolver, EyeIgnoringTest,
    testing::Values(
        EyeCase{"corner_no_bad_diagonal", "..../..../XX../.X..", "A1", "", BLACK, true},
        EyeCase{"corner_opponent_diagonal", "..../..../XO../.X..", "A1", "", BLACK, false},
        EyeCase{"corner_open_diagonal", "..../..../X.../.X..", "A1", "", BLACK, false},
        EyeCase{"corner_open_diagonal_is_the_move", "..../..../X.../.X..", "A1", "B2", BLACK, true},
        EyeCase{"edge_no_bad_diagonal", "..../..../XXX./X.X.", "B1", "", BLACK, true},
        EyeCase{"edge_one_opponent_diagonal", "..../..../OXX./X.X.", "B1", "", BLACK, false},
        EyeCase{"edge_one_open_diagonal", "..../..../XX.X/X.XX", "B1", "", BLACK, false},
        EyeCase{"edge_open_diagonal_is_the_move", "..../..../XX.X/X.XX", "B1", "C2", BLACK, true},
        EyeCase{"middle_one_bad_diagonal", "...../.OXX./XX.X./.XXX./.....", "C3", "", BLACK, true},
        EyeCase{"middle_two_bad_diagonals", "...../.OXO./XX.X./.XXX./.....", "C3", "", BLACK,
                false},
        // Three black sides: an eye only when the move fills the fourth.
        EyeCase{"three_sides_and_a_pass", "..../X.X./X.X./XXX.", "B2", "", BLACK, false},
        EyeCase{"three_sides_and_the_move", "..../X.X./X.X./XXX.", "B2", "B3", BLACK, true},
        EyeCase{"three_sides_and_another_move", "..../X.X./X.X./XXX.", "B2", "D4", BLACK, false},
        // White's move is a white stone: on a side, a diagonal or the point.
        EyeCase{"side_is_whites_move", "..../X.X./X.X./XXX.", "B2", "B3", WHITE, false},
        EyeCase{"edge_diagonal_is_whites_move", "..../..../XX.X/X.XX", "B1", "C2", WHITE, false},
        EyeCase{"point_is_blacks_move", "..../..../XX../.X..", "A1", "A1", BLACK, true},
        EyeCase{"point_is_whites_move", "..../..../XX../.X..", "A1", "A1", WHITE, false}),
    [](const testing::TestParamInfo<EyeCase>& info) { return std::string(info.param.name); });

struct GroupCase {
    const char* name;
    const char* diagram;
    const char* from;
    std::vector<const char*> strings;  // one stone of each listed string, in list order
};

class CollectGroupTest : public testing::TestWithParam<GroupCase> {};

TEST_P(CollectGroupTest, JoinsLinkedStrings) {
    const GroupCase& c = GetParam();
    const Position position = position_from_rows(rows_of(c.diagram), BLACK);
    std::vector<int> expected;
    for (const char* stone : c.strings) {
        expected.push_back(position.string_id[vertex_of(position.size, stone)]);
    }
    std::vector<int> list;
    LifeSolver::collect_group(position, list, vertex_of(position.size, c.from));
    EXPECT_EQ(list, expected);
}

INSTANTIATE_TEST_SUITE_P(
    LifeSolver, CollectGroupTest,
    testing::Values(
        GroupCase{"two_shared_liberties", "...../X.X../X.X../...../.....", "A4", {"A4", "C4"}},
        // B5 has the edge for its third side.
        GroupCase{
            "one_liberty_held_on_three_sides", "X.XX./X..../...../...../.....", "A5", {"A5", "C5"}},
        GroupCase{"one_liberty_held_on_two_sides", "...../X.XX./X..../...../.....", "A4", {"A4"}},
        // Linking is transitive, and C2, met at one liberty only, stays out.
        GroupCase{"chain_of_links", "X.X.X/X.X.X/...../..X../.....", "A5", {"A5", "C5", "E5"}}),
    [](const testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST(LifeSolver, LibertiesKeepRepeatsAndWeakNeighborsGoByStringId) {
    const Position position = position_from_rows(
        {
            ". . . . .",  //
            ". . . . .",  //
            ". O . O .",  //
            "X O X . .",  //
            ". X . O O",  //
        },
        BLACK);
    const auto v = [&](const char* text) { return vertex_of(5, text); };
    // B1 and A2 share the liberty A1, listed once for each; the neighbours
    // come in side order (row below, right, row above, left).
    EXPECT_EQ(LifeSolver::add_liberties(position, {v("B1"), v("A2")}),
              (std::vector<int>{v("B1"), v("A2"), v("C1"), v("A1"), v("A1"), v("A3")}));
    // Around C2: the white strings B2-B3 and, on a diagonal only, D1-E1,
    // three liberties each; D3 with four stays out.
    const std::vector<int> weak = LifeSolver::weak_neighbors(position, {v("C2")});
    const int b_string = position.string_id[v("B2")];
    const int d_string = position.string_id[v("D1")];
    std::vector<int> expected = position.stones_of_string(std::min(b_string, d_string));
    const std::vector<int> second = position.stones_of_string(std::max(b_string, d_string));
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(weak, expected);
    EXPECT_TRUE(LifeSolver::weak_neighbors(position, {}).empty());
}

TEST(LifeSolver, NestedBudgetFollowsTheTreeSize) {
    const std::pair<int, int> cases[] = {{0, 0},    {1756, 0},   {1757, 1},     {2000, 1},
                                         {5000, 3}, {50000, 63}, {100000, 291}, {450000, 225000}};
    for (const auto& [nodes, budget] : cases) {
        EXPECT_EQ(nested_budget(nodes), budget) << nodes << " nodes";
    }
}

TEST(LifeSolver, GroupsAreScannedOnceColumnByColumn) {
    // Every scanned string has two eyes, so each search ends at once. Black
    // A2-D2 and B4-C5 share B3 and C3; the single stone B6 joins B4-C5
    // through B5, held on three sides. White H1-H4 and J6-J7 share J5, held
    // on three sides with the edge. The single stone F8 stands alone.
    const Game game = game_from_rows(
        {
            ". . . . . . . . .",  //
            ". . . . . X . . .",  //
            ". . . . . . . . O",  //
            ". X . . . . . . O",  //
            ". . X . . . . . .",  //
            ". X X . . . . O O",  //
            ". . . . . . . O .",  //
            "X X X X . . . O O",  //
            ". X . X . . . O .",  //
        },
        WHITE);
    quiet_mode = false;
    LifeSolver solver(game);
    testing::internal::CaptureStderr();
    solver.solve_groups();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Scanning group B2\n"
              "P: 0 D: 10000000 Iter: 0 PV: \n"
              "Marking B2 C4 B6 as seen\n"
              "Scanning group J4\n"
              "P: 0 D: 10000000 Iter: 0 PV: \n"
              "Marking J4 J6 as seen\n");
    EXPECT_EQ(solver.position.stones_hash, game.stones_hash);
}

TEST(LifeSolver, BoardWithoutLongerStringsPrintsNothing) {
    quiet_mode = false;
    LifeSolver solver(game_from_rows({". X .", "O . X", ". . ."}, BLACK));
    testing::internal::CaptureStderr();
    solver.solve_groups();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ProofNode, MovedNodeKeepsItsChildrenPointingAtIt) {
    std::vector<ProofNode> nodes;
    nodes.emplace_back();
    nodes[0].children.reserve(2);
    nodes[0].children.emplace_back(&nodes[0], 10);
    nodes[0].children.emplace_back(&nodes[0], 11);
    // Growing the vector moves nodes[0].
    nodes.reserve(nodes.capacity() + 8);
    for (const ProofNode& child : nodes[0].children) EXPECT_EQ(child.parent, &nodes[0]);
}

TEST(ProofNode, DeepTreeIsFreedWithoutRecursion) {
    // Deep enough that freeing it one stack frame per level would overflow
    // the default stack.
    auto root = std::make_unique<ProofNode>();
    ProofNode* node = root.get();
    for (int depth = 0; depth < 1000000; ++depth) {
        node->children.reserve(1);
        node->children.emplace_back(node, PASS_MOVE);
        node = &node->children.front();
    }
    root.reset();
    SUCCEED();
}

}  // namespace
