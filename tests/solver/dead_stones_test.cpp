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
#include "board/playout.h"
#include "board/playout_pattern_table.h"
#include "board/random.h"
#include "board/scoring.h"
#include "sgf/sgf_node.h"
#include "util/settings.h"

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

// A finished position as a controller sets it up: every black stone, then
// every white one.
struct Stones {
    int size;
    float komi;
    std::vector<std::string> black;
    std::vector<std::string> white;
};

Game game_of(const Stones& stones) {
    return game_of_moves(stones.size, stones.komi, {{BLACK, stones.black}, {WHITE, stones.white}});
}

// The stones of a position, whatever history made it.
Stones stones_of(const Game& game) {
    Stones stones{game.size, game.komi, {}, {}};
    for (int x = 1; x <= game.size; ++x) {
        for (int y = 1; y <= game.size; ++y) {
            const int v = game.vertex_at(x, y);
            const int color = game.point_color[v];
            if (color == BLACK) stones.black.push_back(game.vertex_to_gtp(v));
            if (color == WHITE) stones.white.push_back(game.vertex_to_gtp(v));
        }
    }
    return stones;
}

std::string mirrored(int size, const std::string& vertex) {
    const std::string columns = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
    const auto column = columns.find(vertex[0]);
    return columns[static_cast<std::size_t>(size - 1) - column] + vertex.substr(1);
}

std::vector<std::string> mirrored(int size, const std::vector<std::string>& vertices) {
    std::vector<std::string> result;
    for (const std::string& v : vertices) result.push_back(mirrored(size, v));
    return result;
}

// The crossed seki: D1-D3,E3 and F1-F3 share E1 and E2 and nothing else; a
// fill is a self-atari whose capture joins the capturer to its wall.
Stones crossed_seki(int size) {
    return {size,
            5.5f,
            {"C1", "C2", "C3", "C4", "D4", "E4", "E5", "E6", "E7", "E8", "E9", "F1", "F2", "F3"},
            {"D1", "D2", "D3", "E3", "F4", "F5", "F6", "F7", "F8", "F9", "G1", "G2", "G3", "G4"}};
}

// All points of a row from column first to column last.
std::vector<std::string> row(char first, char last, int number) {
    std::vector<std::string> points;
    for (char column = first; column <= last; ++column) {
        if (column != 'I') points.push_back(column + std::to_string(number));
    }
    return points;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Six corners on 19x19, each black A1 B1 A2 B2 E1-E4 A4-D4 against white D1
// D2 A3-D3 (shifted to columns F and L, and mirrored on rows 16-19). Where
// black's two inner stones stand alone (A1 and A19), black kills by a throw-in
// that leaves white a bulky five; elsewhere they join the wall beside them.
Stones six_corners() {
    const std::vector<std::string> black = {"A1", "B1", "A2", "B2", "E1", "E2",
                                            "E3", "E4", "A4", "B4", "C4", "D4"};
    const std::vector<std::string> white = {"D1", "D2", "A3", "B3", "C3", "D3"};
    Stones stones{19, 7.5f, {}, {}};
    for (int shift : {0, 5, 10}) {
        for (bool flipped : {false, true}) {
            for (int color : {BLACK, WHITE}) {
                for (const std::string& v : color == BLACK ? black : white) {
                    char column = static_cast<char>(v[0] + shift);
                    if (column >= 'I') ++column;
                    const int number = std::stoi(v.substr(1));
                    (color == BLACK ? stones.black : stones.white)
                        .push_back(column + std::to_string(flipped ? 20 - number : number));
                }
            }
        }
    }
    return stones;
}

// The seki of D9 and D8 between black C9-C7,D7 and white E9-E7, beside
// white's column B and black's wall on E and F.
Stones seki_beside_the_edge() {
    return {9,
            15.5f,
            {"C9", "C8", "C7", "D7", "F9", "F8", "F7", "E6", "F6", "E5", "E4", "E3", "E2", "E1"},
            {"B9", "B8", "B7", "B6", "B5", "B4", "B3", "B2", "B1", "E9", "E8", "E7", "C6", "D6",
             "D5", "D4", "D3", "D2", "D1"}};
}

std::set<std::string> as_set(const std::vector<std::string>& v) {
    return {v.begin(), v.end()};
}

// White's thirteen stones around the rabbity six B2 C1 C2 C3 D2 D3, black
// on its vital point C2; F4 is black's or left empty.
std::vector<std::string> rabbity_six_white() {
    return {"A1", "B1", "D1", "E1", "A2", "E2", "A3", "B3", "E3", "B4", "C4", "D4", "E4"};
}

Stones rabbity_six(bool outside_liberty) {
    std::vector<std::string> black = joined({"C2", "A4", "F1", "F2", "F3"}, row('A', 'J', 5));
    if (!outside_liberty) black.push_back("F4");
    return {9, 8.5f, black, joined(rabbity_six_white(), row('A', 'J', 6))};
}

// White's square four A1 B1 A2 B2 in a 19x19 corner, its outside liberty D1
// facing black's E1-F3.
Stones square_four_with_an_outside_liberty() {
    return {19,
            7.5f,
            joined({"D2", "D3", "G1", "G2", "G3"}, row('A', 'G', 4)),
            {"A3", "B3", "C3", "C2", "C1"}};
}

// Black A2 B2 C2 B1 C1 with the eye A1 (two points wide, holding a white
// stone on A1, with dead_stone_in_eye) against white D2 E2 F2 G2 E1 G1 with
// the eye F1; they share D1, and both outer walls live.
Stones seki_of_two_single_eyes(float komi, bool dead_stone_in_eye) {
    Stones stones{
        9,
        komi,
        {"D9", "D8", "D7", "D6", "D5", "D4", "D3", "E3", "F3", "G3", "H3", "A2", "B2", "C2", "H2",
         "C1", "H1"},
        {"C9", "C8", "C7", "C6", "C5", "C4", "A3", "B3", "C3", "D2", "E2", "F2", "G2", "E1", "G1"}};
    (dead_stone_in_eye ? stones.white : stones.black).push_back(dead_stone_in_eye ? "A1" : "B1");
    return stones;
}

// The end of a game of GNU Go against itself: white's G3, H2 and H4 are lone
// stones in black's wide area, with no liberty outside it.
Stones stragglers_in_a_wide_area() {
    return {
        9,
        7.5f,
        {"G9", "F8", "G8", "E7", "F7", "E6", "E5", "G5", "H5", "D4", "D3", "B2", "C2", "D2", "F2",
         "A1", "B1", "C1"},
        {"E9", "F9", "D8", "E8", "D7", "D6", "D5", "C4", "H4", "A3", "B3", "C3", "G3", "A2", "H2"}};
}

// White's C9-E9, C8, E8, A7-D7, B6 (eye D8) and black's A8 and B9, two
// strings around the eye A9, share B8: white B8 lets black take thirteen at
// D8, black B8 lets white take three at A9. Black F9-F8 has one small eye
// space, G9-J7, and G8 (and F7 when empty), where white's dead G7 (and F7)
// breathe: it lives there with H8-H7 and J6, whose other eyes H6 and J5 it
// shares with H5-J2.
Stones seki_of_two_strings(bool white_f7) {
    Stones stones{
        9,
        7.5f,
        {"B9", "F9", "A8", "F8", "H8", "E7", "H7", "A6", "C6", "D6", "E6", "F6", "G6", "J6", "A5",
         "B5", "D5", "H5", "C4", "D4", "H4", "J4", "B3", "C3", "J3", "A2", "B2", "J2", "A1"},
        {"C9", "D9", "E9", "C8", "E8", "A7", "B7", "C7", "D7", "G7", "B6", "E5", "F5", "G5",
         "E4", "G4", "D3", "F3", "H3", "C2", "E2", "F2", "H2", "B1", "C1", "D1", "H1", "J1"}};
    if (white_f7) stones.white.push_back("F7");
    return stones;
}

struct JudgedCase {
    const char* name;
    Stones stones;
    std::set<std::string> dead;
    float score;
    // Whether walls and reading settle every string, with no open play left
    // to the playouts.
    bool settled = true;
};

// Each position is judged as given, mirrored left to right, and with the
// colours exchanged (komi and score change sign).
void expect_judged(const JudgedCase& c) {
    const Stones& s = c.stones;
    std::set<std::string> dead_mirrored;
    for (const std::string& v : c.dead) dead_mirrored.insert(mirrored(s.size, v));
    const struct {
        const char* twin;
        Stones stones;
        std::set<std::string> dead;
        float score;
    } twins[] = {
        {"as given", s, c.dead, c.score},
        {"mirrored",
         {s.size, s.komi, mirrored(s.size, s.black), mirrored(s.size, s.white)},
         dead_mirrored,
         c.score},
        {"colours exchanged", {s.size, -s.komi, s.white, s.black}, c.dead, -c.score},
    };
    for (const auto& twin : twins) {
        SCOPED_TRACE(std::string(c.name) + ", " + twin.twin);
        const Game game = game_of(twin.stones);
        EXPECT_EQ(stones_in(game, judged_dead(game, nullptr)), twin.dead);
        EXPECT_FLOAT_EQ(final_area_score(game, nullptr), twin.score);
        EXPECT_EQ(settled_by_reading(game), c.settled);
        expect_lists_partition_the_stones(game);
    }
}

TEST(EndJudgement, PositionsKnownByHand) {
    ensure_playout_patterns();
    const std::vector<JudgedCase> cases = {
        // White's five stones and black's B1 share A1 and C1, but black
        // kills: B A1, W C1 takes two, and A1-B1 is one eye.
        {"thrown-in false seki",
         {9,
          7.5f,
          {"A3", "B3", "C3", "D3", "E3", "E2", "B1", "E1"},
          {"A2", "B2", "C2", "D2", "D1"}},
         {"A2", "B2", "C2", "D2", "D1"},
         73.5f},
        // The black group and H9-J9 share G9 and J8; white kills at G9, then
        // at H9 after the capture. (This and the next are the end positions of
        // two-stone handicap games, counted here without the handicap.)
        {"false seki of a game",
         stones_of(fixture("false_seki_game_9x9.sgf", 0.5f)),
         {"E9", "F9", "F8", "G8", "H8", "E7", "F7", "G7", "H7", "J7", "H6"},
         -19.5f},
        // Thirteen black stones with the eye F8 and four white ones with the
        // eye J9 share H7: whoever fills it is taken.
        {"seki with one eye each",
         stones_of(fixture("seki_one_eye_each_9x9.sgf", 0.5f)),
         {},
         -2.5f},
        // The same in a corner: eyes A9 and D9, the shared liberty B7.
        {"corner seki with one eye each",
         stones_of(fixture("seki_one_eye_each_corner_9x9.sgf", 7.5f)),
         {},
         -67.5f},
        // The black string and A9-A8 share B9 and A7, yet white kills: W A7,
        // B B9 takes three, W A8 on the vital point of the straight three.
        {"corner false seki",
         stones_of(fixture("false_seki_corner_9x9.sgf", 7.5f)),
         {"C9", "C8", "B8", "B7", "B6", "C7", "A6", "A5"},
         -16.5f},
        {"crossed seki", crossed_seki(9), {}, -0.5f},
        // The walls face each other across the open board.
        {"crossed seki in a 19x19 corner", crossed_seki(19), {}, -5.5f, false},
        // A2-B2 (eye A1) and white's eleven stones (eye E2) share C1 and C2:
        // the first fill is safe, the second a self-atari.
        {"one eye each and two shared liberties",
         {9, -16.5f,
          joined(joined({"A2", "B1", "B2", "G1", "G2", "G3"}, row('A', 'G', 4)), row('A', 'J', 5)),
          joined({"A3", "B3", "C3", "D3", "E3", "F3", "D2", "F2", "D1", "E1", "F1"},
                 row('A', 'J', 6))},
         {},
         -0.5f},
        // The same shape after black filled its own area: its outer group
        // keeps the eyes J4 and J1.
        {"one eye each in a filled area",
         {9,
          -18.5f,
          {"A2", "A4", "A5", "B1", "B2", "B4", "B5", "C4", "C5", "D4", "D5", "E4", "E5", "F4",
           "F5", "G1", "G2", "G3", "G4", "G5", "H1", "H2", "H3", "H4", "H5", "J2", "J3", "J5"},
          {"A3", "A6", "B3", "B6", "C1", "C3", "C6", "D1", "D2", "D3", "D6",
           "E1", "E3", "E6", "F1", "F2", "F3", "F6", "G6", "H6", "J6"}},
         {},
         0.5f},
        // A2,B1,B2 (eye A1) and white's twelve stones (eye E2) share C2, a
        // self-atari for both; black's outer group lives by its seven points
        // H1-H3, J1-J4, too few to count as a wide territory.
        {"seki inside a small wall",
         {9, -18.5f,
          joined(joined({"A2", "B1", "B2", "G1", "G2", "G3"}, row('A', 'H', 4)), row('A', 'J', 5)),
          joined({"A3", "B3", "C3", "D3", "E3", "F3", "D2", "F2", "C1", "D1", "E1", "F1"},
                 row('A', 'J', 6))},
         {},
         0.5f},
        // White's thirteen stones have no outside liberty, and the six points
        // B2 C1 C2 C3 D2 D3 with black on C2 make no two eyes.
        {"rabbity six with the vital point taken", rabbity_six(false), as_set(rabbity_six_white()),
         0.5f},
        // The same with F4 empty: white's liberty there faces into black's
        // area, which either side may fill, and changes nothing.
        {"rabbity six with an outside liberty", rabbity_six(true), as_set(rabbity_six_white()),
         0.5f},
        // A bulky five C2 C3 D3 D1 with black on its vital point D2, and white's
        // outside liberty F4 into black's area.
        {"bulky five with an outside liberty",
         {13, 0.5f, joined({"D2", "A4", "F1", "F2", "F3"}, row('A', 'N', 5)),
          joined(
              {"A1", "A2", "A3", "B1", "C1", "B2", "B3", "B4", "C4", "D4", "E4", "E3", "E2", "E1"},
              row('A', 'N', 6))},
         {"A1", "A2", "A3", "B1", "C1", "B2", "B3", "B4", "C4", "D4", "E4", "E3", "E2", "E1"},
         -39.5f},
        {"square four with an outside liberty",
         square_four_with_an_outside_liberty(),
         {"A3", "B3", "C3", "C2", "C1"},
         353.5f},
        // White's thirteen stones and black's L13-N13 share L12 and N12, yet
        // black kills: B N12 gives four, W L12 takes them, B M13 on the vital
        // point of the bent four in the corner.
        {"false seki of two shared liberties",
         {13,
          6.5f,
          {"L13", "M13", "N13", "G13", "G12", "G11", "G10", "H11", "H10", "J12",
           "J11", "J10", "K10", "K9",  "L10", "M10", "L9",  "L8",  "M8",  "N8"},
          {"H13", "J13", "K13", "H12", "K12", "K11", "L11", "M11", "N11", "M12", "N10", "N9",
           "M9"}},
         {"H13", "J13", "K13", "H12", "K12", "K11", "L11", "M11", "N11", "M12", "N10", "N9", "M9"},
         162.5f},
        {"seki beside the edge", seki_beside_the_edge(), {}, -2.5f},
        // The same with four black stones dead in white's column A.
        {"seki next to dead stones in territory",
         {9, 15.5f, joined(seki_beside_the_edge().black, {"A9", "A7", "A5", "A3"}),
          seki_beside_the_edge().white},
         {"A9", "A7", "A5", "A3"},
         -2.5f},
        // The same with a black stone at A5, dead inside white's column A: it
        // splits white's eye space without touching the seki.
        {"seki next to a dead stone in territory",
         {9, 15.5f, joined(seki_beside_the_edge().black, {"A5"}), seki_beside_the_edge().white},
         {"A5"},
         -2.5f},
        {"stragglers in a wide area", stragglers_in_a_wide_area(), {"G3", "H2", "H4"}, 13.5f},
        // White's seven stones share C2 with black's pyramid A1 B1 C1 B2 and
        // have E1 besides. B E1, W C2 takes four, B B1 on the vital point;
        // or W C2 at once, and B B1 all the same: the pyramid four it leaves
        // makes one eye, outside liberty or not.
        {"a capture that leaves a pyramid four",
         {9,
          7.5f,
          joined({"E3", "E2", "F2", "F1", "A1", "B1", "C1", "B2"}, row('A', 'J', 4)),
          {"A2", "A3", "B3", "C3", "D3", "D2", "D1"}},
         {"A2", "A3", "B3", "C3", "D3", "D2", "D1"},
         73.5f},
        // Black's A3-E3 B2-E2 E1 has D1 and F1, white's A2 A1 B1 C1 only D1.
        // B D1 takes four and leaves a bent four bent on the 1-1 point, its
        // one outside liberty F1: W B1, B A1, W A2 is a ko black loses; W F1
        // first kills outright.
        {"a capture that leaves a bent four in the corner",
         {9, 7.5f,
          joined({"A3", "B3", "C3", "D3", "E3", "B2", "C2", "D2", "E2", "E1"}, row('A', 'J', 6)),
          joined(joined({"F3", "A2", "F2", "A1", "B1", "C1", "G1"}, row('A', 'F', 4)),
                 row('A', 'J', 5))},
         {"A3", "B3", "C3", "D3", "E3", "B2", "C2", "D2", "E2", "E1"},
         -16.5f},
        // White's eleven stones G13-M13 have L13 and N13 inside black's wall
        // on row 10, black's J12 K12 K13 only L13. W L13 takes three, B K12
        // on the vital point of the bent three and B N11 joins N12 to the
        // wall; black moving first kills too.
        {"a dead group inside a closed wall",
         {13,
          7.5f,
          joined(
              {"E13", "F13", "K13", "E12", "F12", "G12", "J12", "K12", "N12", "E11", "G11", "M11"},
              row('A', 'N', 10)),
          {"G13", "H13", "J13", "M13", "H12", "L12", "M12", "H11", "J11", "K11", "L11"}},
         {"G13", "H13", "J13", "M13", "H12", "L12", "M12", "H11", "J11", "K11", "L11"},
         161.5f},
        // Black A2 B2 C2 B1 C1 (eye A1) and white D2 E2 F2 G2 E1 G1 (eye F1)
        // share D1: black D1 lets white A1 take six, white D1 lets black F1
        // take seven.
        {"seki of one eye each beside a shared liberty",
         seki_of_two_single_eyes(7.0f, false),
         {},
         17.0f},
        {"the same where the komi makes passing tempting",
         seki_of_two_single_eyes(20.0f, false),
         {},
         4.0f},
        // Black's eye two points wide, with a dead white stone on A1.
        {"the same with a dead stone in black's eye",
         seki_of_two_single_eyes(7.0f, true),
         {"A1"},
         17.0f},
        // White's G9-H6 group has F9 and J9; E9 has only F9, black H8 J8 only
        // J9. B F9 takes E9, W J9 takes two, B E9 connects, and white's two
        // points make one eye.
        {"an eye beside a string in atari",
         {9,
          7.5f,
          joined({"D9", "D8", "E8", "H8", "J8", "D7", "E7", "F7", "D6", "E6", "F6", "J6"},
                 row('A', 'J', 5)),
          {"E9", "G9", "H9", "F8", "G8", "G7", "H7", "J7", "G6", "H6"}},
         {"E9", "G9", "H9", "F8", "G8", "G7", "H7", "J7", "G6", "H6"},
         73.5f},
        {"seki of two strings beside dead stones", seki_of_two_strings(true), {"F7", "G7"}, 0.5f},
        // The same with F7 empty: white's bottom group, many strings around
        // small eye spaces, is read before black's.
        {"seki of two strings beside a dead stone", seki_of_two_strings(false), {"G7"}, 0.5f},
        // White's left group owns columns A and C, whose empty points black's
        // dead A8, A5, C4 and C1 cut into pockets of one and two points; black
        // C9-C7, D7 and white E9-E7 share D9 and D8.
        {"seki beside a territory cut into pockets",
         {9,
          7.5f,
          {"C9", "F9", "A8", "C8", "F8", "C7", "D7", "F7", "E6", "F6", "A5", "E5", "C4", "E4", "E3",
           "E2", "C1", "E1"},
          {"B9", "E9", "B8", "E8", "B7", "E7", "B6", "C6", "D6", "B5", "D5", "B4", "D4", "B3", "D3",
           "B2", "D2", "B1", "D1"}},
         {"A8", "A5", "C4", "C1"},
         5.5f},
        // White's A4-D4 and C3, and D2, around the eye D3, share B3 and D1
        // with black's eyeless seven stones: whoever fills one is taken.
        // White lives only in seki with them, so it is no wall.
        {"seki of an eye and two shared liberties",
         {4,
          0.5f,
          {"A3", "A2", "B2", "C2", "A1", "B1", "C1"},
          {"A4", "B4", "C4", "D4", "C3", "D2"}},
         {},
         -0.5f},
        {"six seki-like corners",
         six_corners(),
         {"D1", "D2", "A3", "B3", "C3", "D3", "D19", "D18", "A17", "B17", "C17", "D17",
          "J1", "J2", "F3", "G3", "H3", "J3", "J19", "J18", "F17", "G17", "H17", "J17",
          "O1", "O2", "L3", "M3", "N3", "O3", "O19", "O18", "L17", "M17", "N17", "O17"},
         353.5f},
    };
    for (const JudgedCase& c : cases) expect_judged(c);
}

// Black D5 and E4 share the eyes D4 and E5 with black's left group, and
// E5 is the last liberty of black's E6-G6 and F5: white takes the four there
// and black answers at D4. Were D5 and E4 read as walls with E5 left to the
// areas, filling E5 would save the four. (The count leaves E5 and the points
// of the four to no one, so only the dead stones are checked.)
TEST(EndJudgement, AnEyeThatIsAStringsLastLibertyIsNoWallsEye) {
    ensure_playout_patterns();
    const std::vector<std::string> black = {"E6", "F6", "G6", "A5", "B5", "D5", "F5", "A4",
                                            "C4", "E4", "A3", "B3", "C3", "D3", "D2", "D1"};
    const std::vector<std::string> white =
        joined({"A6", "B6", "C6", "D6", "H6", "J6", "C5", "G5", "H5", "J5",
                "F4", "G4", "J4", "E3", "F3", "G3", "H3", "J3", "E2", "E1"},
               row('A', 'J', 7));
    const std::vector<std::string> dead = {"E6", "F6", "G6", "F5"};
    const struct {
        const char* twin;
        Stones stones;
        std::vector<std::string> dead;
    } twins[] = {
        {"as given", {9, 7.5f, black, white}, dead},
        {"mirrored", {9, 7.5f, mirrored(9, black), mirrored(9, white)}, mirrored(9, dead)},
        {"colours exchanged", {9, -7.5f, white, black}, dead},
    };
    for (const auto& twin : twins) {
        SCOPED_TRACE(twin.twin);
        const Game game = game_of(twin.stones);
        EXPECT_EQ(stones_in(game, judged_dead(game, nullptr)), as_set(twin.dead));
    }
}

TEST(EndJudgement, AStringIsScoredWhole) {
    ensure_playout_patterns();
    // B1-B2 and A1 are both in atari on 2x2, black to move. The playouts
    // come out close to even, so the verdict may go either way, but it is
    // one for the whole of B1-B2 (removing one of its stones is W+0.5), and
    // the strings are not both dead: neither would then be taken by anyone.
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
    EXPECT_FALSE(dead.test(static_cast<std::size_t>(vertex_of(2, "A1"))) &&
                 dead.test(static_cast<std::size_t>(vertex_of(2, "B1"))));
    EXPECT_FLOAT_EQ(final_area_score(game, nullptr), area_score(game, dead));
    expect_lists_partition_the_stones(game);
}

// Black A1 has killed white's bent three A1 B1 A2; white's outside liberties
// open into black's wide area, where the playouts judge. Whatever they say of
// white, the killer is dead only if white lives and takes it.
TEST(EndJudgement, TheKillersStoneIsDeadOnlyIfTakenBack) {
    ensure_playout_patterns();
    const std::vector<std::string> black = joined({"A1"}, row('A', 'J', 5));
    const std::vector<std::string> white = joined({"A3", "B3", "B2", "C2", "C1"}, row('A', 'J', 7));
    const struct {
        const char* twin;
        Stones stones;
        const char* killer;
        const char* killed;
    } twins[] = {
        {"as given", {9, 7.5f, black, white}, "A1", "B2"},
        {"mirrored", {9, 7.5f, mirrored(9, black), mirrored(9, white)}, "J1", "H2"},
        {"colours exchanged", {9, -7.5f, white, black}, "A1", "B2"},
    };
    for (const auto& twin : twins) {
        SCOPED_TRACE(twin.twin);
        const Game game = game_of(twin.stones);
        const VertexSet dead = judged_dead(game, nullptr);
        EXPECT_FALSE(dead.test(static_cast<std::size_t>(vertex_of(9, twin.killer))) &&
                     dead.test(static_cast<std::size_t>(vertex_of(9, twin.killed))));
        expect_lists_partition_the_stones(game);
    }
}

Game game_of_record(const std::string& text) {
    SgfNode root;
    root.load_text(text);
    return root.game_after(-1);
}

// The ways a controller may reach the same stones: set up by a record,
// played black first, played with the colours alternating and a pass, and
// each of them after one pass more (the side to move changes).
std::vector<std::pair<std::string, Game>> ways_to(const Stones& stones) {
    const std::string letters = "abcdefghijklmnopqrstuvwxy";
    auto sgf = [&](const std::string& vertex) {
        const auto column = std::string("ABCDEFGHJKLMNOPQRSTUVWXYZ").find(vertex[0]);
        const int row = std::stoi(vertex.substr(1));
        return std::string{letters[column], letters[static_cast<std::size_t>(stones.size - row)]};
    };
    std::string record =
        "GM[1]SZ[" + std::to_string(stones.size) + "]KM[" + komi_text(stones.komi) + "]";
    for (const auto& [property, own] : {std::pair{"AB", &stones.black}, {"AW", &stones.white}}) {
        if (own->empty()) continue;
        record += property;
        for (const std::string& v : *own) record += "[" + sgf(v) + "]";
    }
    std::vector<std::pair<int, std::vector<std::string>>> alternating;
    for (std::size_t i = 0; i < std::max(stones.black.size(), stones.white.size()); ++i) {
        for (int color : {BLACK, WHITE}) {
            const auto& own = color == BLACK ? stones.black : stones.white;
            if (i < own.size()) alternating.push_back({color, {own[own.size() - 1 - i]}});
        }
    }
    alternating.push_back({WHITE, {"pass"}});
    std::vector<std::pair<std::string, Game>> ways = {
        {"set up", game_of_record(record)},
        {"played black first", game_of(stones)},
        {"played alternately", game_of_moves(stones.size, stones.komi, alternating)},
    };
    for (std::size_t i = 0, n = ways.size(); i < n; ++i) {
        Game passed = ways[i].second;
        passed.make_move_as(passed.side_to_move, PASS_MOVE);
        ways.push_back({ways[i].first + ", then a pass", passed});
    }
    return ways;
}

// The end of a random game on size x size: a playout from the empty board
// with a fixed seed.
Stones random_end_position(int size, std::uint32_t seed) {
    Game game;
    game.new_game(size, 7.5f);
    Xoroshiro128Plus& rng = thread_rng();
    const Xoroshiro128Plus saved = rng;
    rng.seed(seed);
    PlayoutResult result;
    run_playout(result, game, true, false, false);
    rng = saved;
    return stones_of(game);
}

// The same stones with no ko pending get one verdict however they were
// reached, whoever is to move and at any thread count: the playouts' own
// verdict (run afresh for each way: the one entry the thread keeps is taken
// by another position in between) and the judgement built on it.
TEST(EndJudgement, OneVerdictHoweverThePositionWasReached) {
    ensure_playout_patterns();
    struct ThreadCountKept {
        int saved = thread_count;
        ~ThreadCountKept() { thread_count = saved; }
    } kept;
    thread_count = 1;
    const std::vector<std::pair<std::string, Stones>> positions = {
        // Rows 5 (black) and 4 (white) whole, and a white stone on D8.
        {"a stone in open play", {9, 7.5f, row('A', 'J', 5), joined(row('A', 'J', 4), {"D8"})}},
        {"open play beside a comb", stones_of(fixture("open_play_comb_9x9.sgf", 7.5f))},
        // Black B4 cuts white's C1-C4 D1 from B5-B7, and white dies.
        {"a cut on 7x7",
         {7,
          7.5f,
          {"A1", "B2", "B3", "C5", "C6", "C7", "D2", "D3", "D4", "D5", "E1", "E5", "F2"},
          {"B5", "B6", "B7", "C1", "C2", "C3", "C4", "D1"}}},
        {"a corner on 4x4", {4, 0.0f, {"A1", "C2", "C3", "D1", "D2", "D3", "D4"}, {"A3", "B4"}}},
        {"two corners on 7x7",
         {7,
          7.5f,
          {"A5", "A6", "B3", "B5", "C4", "D3", "D5", "E3", "F3", "F7", "G3", "G4"},
          {"A7", "B6", "B7", "C5", "D4", "D6", "E4", "F4", "F5", "G5"}}},
        {"a random dense 13x13 board", random_end_position(13, 42u)},
    };
    for (const auto& [name, stones] : positions) {
        SCOPED_TRACE(name);
        const auto ways = ways_to(stones);
        const Game& first = ways.front().second;
        float first_winrate = 0.0f;
        const VertexSet playouts = estimate_dead(first, &first_winrate);
        const VertexSet judged = judged_dead(first, nullptr);
        const float score = final_area_score(first, nullptr);
        Game other;
        other.new_game(5, 7.5f);
        for (std::size_t i = 0; i < ways.size(); ++i) {
            const auto& [way, game] = ways[i];
            SCOPED_TRACE(way);
            thread_count = 1 + static_cast<int>(i % 4);
            ASSERT_TRUE(std::equal(game.point_color, game.point_color + game.vertex_count,
                                   first.point_color));
            estimate_dead(other, nullptr);
            float winrate = 0.0f;
            EXPECT_EQ(stones_in(game, estimate_dead(game, &winrate)), stones_in(game, playouts));
            EXPECT_FLOAT_EQ(winrate, first_winrate);
            EXPECT_EQ(stones_in(game, judged_dead(game, nullptr)), stones_in(game, judged));
            EXPECT_FLOAT_EQ(final_area_score(game, nullptr), score);
        }
    }
    // The stone in open play is dead, however it came.
    const Game stone = game_of(positions.front().second);
    EXPECT_EQ(stones_in(stone, judged_dead(stone, nullptr)), (std::set<std::string>{"D8"}));
    EXPECT_FLOAT_EQ(final_area_score(stone, nullptr), 1.5f);
}

TEST(EndJudgement, WhatReadingCannotSettleKeepsThePlayoutsVerdict) {
    ensure_playout_patterns();
    struct Unsettled {
        const char* name;
        Game game;
        int reading_centiseconds;
    };
    const std::vector<Unsettled> cases = {
        // White's straight three A1-C1 lives if white takes B1 first and
        // dies if black does.
        {"who moves first decides",
         game_of_moves(9, 7.5f,
                       {{BLACK, {"A3", "B3", "C3", "D3", "E3", "E2", "E1"}},
                        {WHITE, {"A2", "B2", "C2", "D2", "D1"}}}),
         READ_IN_FULL},
        // E5 in the open between black's row 3 and white's row 7: no one
        // closes the region, too wide to read out.
        {"open play",
         game_of_moves(9, 7.5f,
                       {{BLACK, joined({"E5"}, row('A', 'J', 3))}, {WHITE, row('A', 'J', 7)}}),
         READ_IN_FULL},
        // White's E7-E8 inside black's wide area, with room to make eyes
        // away from black's stones: an invasion the playouts judge, not a
        // straggler.
        {"invasion with room",
         game_of_moves(9, 7.5f, {{BLACK, joined({"E5"}, row('A', 'J', 3))}, {WHITE, {"E7", "E8"}}}),
         READ_IN_FULL},
        // White's stragglers are dead, but only a reading of some 100,000
        // nodes shows it, more than a move without time reads.
        {"no time to read", game_of(stragglers_in_a_wide_area()), 0},
    };
    for (const Unsettled& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stones_in(c.game, judged_dead(c.game, nullptr, c.reading_centiseconds)),
                  stones_in(c.game, estimate_dead(c.game, nullptr)));
        EXPECT_TRUE(seki_liberties(c.game, c.reading_centiseconds).none());
        EXPECT_FALSE(settled_by_reading(c.game, c.reading_centiseconds));
    }
}

TEST(EndJudgement, CleanupLeavesOnlyTheLibertyOfAConfirmedSeki) {
    ensure_playout_patterns();
    const Game seki = fixture("seki_one_eye_each_9x9.sgf", 0.5f);
    EXPECT_EQ(stones_in(seki, seki_liberties(seki)), (std::set<std::string>{"H7"}));
    const Game corner = fixture("seki_one_eye_each_corner_9x9.sgf", 7.5f);
    EXPECT_EQ(stones_in(corner, seki_liberties(corner)), (std::set<std::string>{"B7"}));
    const Game crossed = game_of(crossed_seki(9));
    EXPECT_EQ(stones_in(crossed, seki_liberties(crossed)), (std::set<std::string>{"E1", "E2"}));
    for (const char* name : {"false_seki_game_9x9.sgf", "false_seki_corner_9x9.sgf"}) {
        const Game game = fixture(name, 0.5f);
        EXPECT_TRUE(seki_liberties(game).none()) << name;
    }
}

// After a pass and in cleanup, no clock makes a move fill a seki or put a
// living string of its own in atari; the sacrifice with which the reading
// kills stays open.
TEST(EndJudgement, EndPhaseMovesLeaveLivingStringsTheirLiberties) {
    ensure_playout_patterns();
    const Game seki = game_of(seki_beside_the_edge());
    for (int color : {BLACK, WHITE}) {
        EXPECT_EQ(stones_in(seki, end_phase_left_out(seki, color, 0)),
                  (std::set<std::string>{"D9", "D8"}));
    }
    const Game false_seki =
        game_of({13,
                 6.5f,
                 {"L13", "M13", "N13", "G13", "G12", "G11", "G10", "H11", "H10", "J12",
                  "J11", "J10", "K10", "K9",  "L10", "M10", "L9",  "L8",  "M8",  "N8"},
                 {"H13", "J13", "K13", "H12", "K12", "K11", "L11", "M11", "N11", "M12", "N10", "N9",
                  "M9"}});
    EXPECT_EQ(stones_in(false_seki, end_phase_left_out(false_seki, BLACK, 0)),
              (std::set<std::string>{"L12"}));
    // White's stones are dead: filling their liberties loses nothing more.
    EXPECT_TRUE(end_phase_left_out(false_seki, WHITE, 0).none());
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
