// The end-of-game judgement of dead stones: positions whose dead stones and
// score are known by hand (GNU Go agrees with each), and status lists that
// never split a string.
#include "solver/dead_stones.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/board_fixture.h"
#include "board/playout_pattern_table.h"
#include "board/scoring.h"
#include "sgf/sgf_node.h"

namespace {

std::set<std::string> stones_in(const Board& board, const VertexSet& set) {
    std::set<std::string> names;
    for (int v = 0; v < board.vertex_count; ++v) {
        if (set.test(static_cast<std::size_t>(v))) names.insert(board.vertex_to_gtp(v));
    }
    return names;
}

std::set<std::string> words_of(const std::string& text) {
    std::istringstream words(text);
    std::set<std::string> result;
    for (std::string word; words >> word;) result.insert(word);
    return result;
}

Game game_from_file(const std::string& path, std::size_t index, int moves, float komi) {
    SgfNode root;
    root.load_file(path, index);
    Game game = root.game_after(moves);
    game.komi = komi;
    return game;
}

Game fixture(const std::string& name, float komi) {
    return game_from_file(std::string(VANTU_TEST_DATA_DIR) + "/" + name, 0, -1, komi);
}

// Stones played one colour at a time, as a controller's play commands do.
Game game_of_moves(int size, float komi,
                   const std::vector<std::pair<int, std::vector<std::string>>>& moves) {
    Game game;
    game.new_game(size, komi);
    for (const auto& [color, vertices] : moves) {
        for (const std::string& vertex : vertices) {
            game.make_move_as(color, vertex == "pass" ? PASS_MOVE : vertex_of(size, vertex));
        }
    }
    return game;
}

// Every stone is in exactly one of the two lists, each string whole.
void expect_lists_partition_the_stones(const Game& game) {
    const std::set<std::string> dead = words_of(status_list_text(game, false));
    const std::set<std::string> alive = words_of(status_list_text(game, true));
    std::set<std::string> stones;
    for (int x = 1; x <= game.size; ++x) {
        for (int y = 1; y <= game.size; ++y) {
            const int v = game.vertex_at(x, y);
            if (game.point_color[v] == BLACK || game.point_color[v] == WHITE) {
                stones.insert(game.vertex_to_gtp(v));
            }
        }
    }
    std::set<std::string> both;
    for (const std::string& stone : dead) {
        if (alive.count(stone) != 0) both.insert(stone);
    }
    EXPECT_TRUE(both.empty()) << testing::PrintToString(both);
    std::set<std::string> listed = dead;
    listed.insert(alive.begin(), alive.end());
    EXPECT_EQ(listed, stones);
}

struct JudgedCase {
    const char* name;
    Game game;
    std::set<std::string> dead;
    float score;
};

TEST(EndJudgement, PositionsKnownByHand) {
    ensure_playout_patterns();
    const std::vector<JudgedCase> cases = {
        // White's five stones and black's B1 share A1 and C1, but black
        // kills: B A1, W C1 takes two, and A1-B1 is one eye.
        {"thrown-in false seki",
         game_of_moves(9, 7.5f,
                       {{BLACK, {"A3", "B3", "C3", "D3", "E3", "E2", "B1", "E1"}},
                        {WHITE, {"A2", "B2", "C2", "D2", "D1"}}}),
         {"A2", "B2", "C2", "D2", "D1"},
         73.5f},
        // The black group and H9-J9 share G9 and J8; white kills at G9, then
        // at H9 after the capture.
        {"false seki of a game",
         fixture("false_seki_game_9x9.sgf", 0.5f),
         {"E9", "F9", "F8", "G8", "H8", "E7", "F7", "G7", "H7", "J7", "H6"},
         -21.5f},
        // Thirteen black stones with the eye F8 and four white ones with the
        // eye J9 share H7: whoever fills it is taken.
        {"seki with one eye each", fixture("seki_one_eye_each_9x9.sgf", 0.5f), {}, -4.5f},
        // The same in a corner: eyes A9 and D9, the shared liberty B7.
        {"corner seki with one eye each",
         fixture("seki_one_eye_each_corner_9x9.sgf", 7.5f),
         {},
         -67.5f},
        // The black string and A9-A8 share B9 and A7, yet white kills: W A7,
        // B B9 takes three, W A8 on the vital point of the straight three.
        {"corner false seki",
         fixture("false_seki_corner_9x9.sgf", 7.5f),
         {"C9", "C8", "B8", "B7", "C7", "B6", "A6", "A5"},
         -16.5f},
    };
    for (const JudgedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stones_in(c.game, judged_dead(c.game, nullptr)), c.dead);
        EXPECT_FLOAT_EQ(final_area_score(c.game, nullptr), c.score);
        expect_lists_partition_the_stones(c.game);
    }
}

TEST(EndJudgement, AStringIsScoredWhole) {
    ensure_playout_patterns();
    // B1-B2 and A1 are both in atari on 2x2, black to move. The playouts
    // come out close to even, so the verdict may go either way, but it is
    // one for the whole of B1-B2: removing one of its stones (W+0.5) is none.
    const Game game = game_of_moves(2, 0.5f,
                                    {{BLACK, {"A2"}},
                                     {WHITE, {"B1"}},
                                     {BLACK, {"A1"}},
                                     {WHITE, {"B2"}},
                                     {BLACK, {"A1"}},
                                     {WHITE, {"pass"}}});
    const VertexSet dead = judged_dead(game, nullptr);
    EXPECT_EQ(dead.test(static_cast<std::size_t>(vertex_of(2, "B1"))),
              dead.test(static_cast<std::size_t>(vertex_of(2, "B2"))));
    EXPECT_FLOAT_EQ(final_area_score(game, nullptr), area_score(game, dead));
    expect_lists_partition_the_stones(game);
}

TEST(EndJudgement, UndecidedReadingLeavesThePlayoutsVerdict) {
    ensure_playout_patterns();
    // A6-A9 and the black string share B9 and A5, neither fillable; each
    // fill gives the capturer a corner too large for the reading's budget.
    const Game game = game_of_moves(
        9, 7.5f,
        {{BLACK, {"C9", "C8", "B8", "B7", "B6", "B5", "B4", "A4"}},
         {WHITE,
          {"A9", "A8", "A7", "A6", "D9", "D8", "C7", "D7", "C6", "C5", "C4", "C3", "B3", "A3"}}});
    // The reading settles the black string, not the white one.
    const auto white = static_cast<std::size_t>(vertex_of(9, "A8"));
    EXPECT_EQ(judged_dead(game, nullptr).test(white), estimate_dead(game, nullptr).test(white));
    EXPECT_TRUE(seki_liberties(game).none());
}

TEST(EndJudgement, CleanupLeavesOnlyTheLibertyOfAConfirmedSeki) {
    ensure_playout_patterns();
    const Game seki = fixture("seki_one_eye_each_9x9.sgf", 0.5f);
    EXPECT_EQ(stones_in(seki, seki_liberties(seki)), (std::set<std::string>{"H7"}));
    const Game corner = fixture("seki_one_eye_each_corner_9x9.sgf", 7.5f);
    EXPECT_EQ(stones_in(corner, seki_liberties(corner)), (std::set<std::string>{"B7"}));
    for (const char* name : {"false_seki_game_9x9.sgf", "false_seki_corner_9x9.sgf"}) {
        const Game game = fixture(name, 0.5f);
        EXPECT_TRUE(seki_liberties(game).none()) << name;
    }
}

TEST(EndJudgement, ListsNeverSplitAStringInCollectionGames) {
    ensure_playout_patterns();
    // Move 200 of the 8th game of 2003 once put M16 M17 in both lists.
    const std::string collection = std::string(VANTU_GAME_COLLECTION_DIR) + "/tom9d-2003.sgf";
    if (std::filesystem::exists(collection)) {
        expect_lists_partition_the_stones(game_from_file(collection, 7, 200, 7.5f));
    }
    const std::string excerpt = std::string(VANTU_TEST_DATA_DIR) + "/tom9d-2004-excerpt.sgf";
    for (std::size_t index : {0u, 1u, 2u}) {
        SCOPED_TRACE(index);
        expect_lists_partition_the_stones(game_from_file(excerpt, index, -1, 6.5f));
    }
}

}  // namespace
