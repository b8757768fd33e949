/*
 * Tests the SGF reader at three levels: splitting a file into game texts, parsing one text into an
 * SgfNode tree, and loading that tree into positions and a Game. Game texts start after the root
 * "(;" and keep their closing parenthesis, so the helpers and literal games here leave the opening
 * out. Malformed, binary and oversized input are covered, with errors compared by their SgfError
 * messages and any logging to stderr captured. Whole collections are checked against a replay that
 * drives Game with GTP move texts, independent of the reader's coordinate code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "sgf/sgf_node.h"
#include "sgf_test_files.h"

namespace {

// Passed as stop_after, the maximum never stops reading on a count.
constexpr std::size_t ALL_GAMES = std::numeric_limits<std::size_t>::max();

// The game texts of a file in order, up to the first beyond stop_after.
std::vector<std::string> read_games(const std::string& path, std::size_t stop_after) {
    SgfGameReader reader(path);
    std::vector<std::string> games;
    // The bound in the loop below is inclusive, so stop_after 0 still reads one game; reading also
    // ends when the reader has no more games.
    std::string text;
    while (games.size() <= stop_after && reader.next(text)) games.push_back(text);
    return games;
}

// The message of the reading error, or "" when the text loads.
std::string load_error(SgfNode& root, const std::string& text) {
    try {
        // Only SgfError is caught, so any other exception still fails the test.
        root.load_text(text);
    } catch (const SgfError& error) {
        return error.what();
    }
    return "";
}

SgfNode loaded(const std::string& text) {
    SgfNode root;
    root.load_text(text);
    return root;
}

const SgfNode& main_line_end(const SgfNode& root) {
    const SgfNode* node = &root;
    while (!node->children.empty()) node = &node->children.front();
    return *node;
}

std::vector<std::string> values_of(const SgfNode& node, const std::string& id) {
    std::vector<std::string> values;
    // Values with the same name come back in the order the container holds them, which the parse
    // tests expect to be file order.
    const auto [first, last] = node.properties.equal_range(id);
    for (auto it = first; it != last; ++it) values.push_back(it->second);
    return values;
}

std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A 9x9 handicap game: two setup stones, a node without a move, a pass, and
// a variation after the ninth main-line node.
const std::string HANDICAP_GAME =
    "GM[1]FF[4]SZ[9]KM[0.5]HA[2]AB[cg][gc]RE[W+3.5]"
    ";W[ee];B[ec];C[no move here];W[ce];B[dd];W[gg];B[cc];W[tt];B[eg]"
    "(;W[fg];B[ef];W[ff];B[dg])(;W[df]))";

// The reader yields the text behind "(;" up to and including the game's closing parenthesis.
TEST(SplitSgfGames, CutsEachGameBehindItsRootSemicolon) {
    TempDir dir;
    EXPECT_EQ(read_games(dir.write("one.sgf", "(;GM[1]SZ[9];B[ee];W[cg])"), ALL_GAMES),
              std::vector<std::string>{"GM[1]SZ[9];B[ee];W[cg])"});

    // The escaped ")" and the "(" inside brackets neither close nor open anything, and whitespace
    // may stand between "(" and ";".
    const std::string two = dir.write("two.sgf", "(;B[aa]C[x\\)(])\n( \n;W[bb])\n");
    // stop_after 0 yields only the first game.
    EXPECT_EQ(read_games(two, 0), std::vector<std::string>{"B[aa]C[x\\)(])"});
    EXPECT_EQ(read_games(two, ALL_GAMES), (std::vector<std::string>{"B[aa]C[x\\)(])", "W[bb])"}));
}

TEST(SplitSgfGames, TextBetweenGamesIsSkipped) {
    TempDir dir;
    // A stray ")" after a game is skipped. The "(" inside "[ ( ]" has no ";" behind it, and the
    // backslash before the last "(" does not stop it from opening a game.
    EXPECT_EQ(read_games(dir.write("stray.sgf", "(;SZ[9];B[aa]))\n)(;B[bb]) [ ( ] \\(;W[cc])"),
                         ALL_GAMES),
              (std::vector<std::string>{"SZ[9];B[aa])", "B[bb])", "W[cc])"}));
}

TEST(SplitSgfGames, IncompleteFilesYieldTheGameTheyOpen) {
    TempDir dir;
    struct Case {
        const char* file;
        std::vector<std::string> games;
    };
    // A file that ends inside a game yields the text read so far, and "(\n;" yields one empty
    // text.
    const Case cases[] = {
        {"(;B[aa])\n(  \n\n", {"B[aa])"}},  // a truncated collection
        {"(;GM[1];B[aa]", {"GM[1];B[aa]"}},
        {"(\n;", {""}},
        {"((;B[aa])", {"B[aa])"}},  // no ";" behind the first "(": no game opens there
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_games(dir.write("game.sgf", c.file), ALL_GAMES), c.games) << c.file;
    }
}

TEST(SplitSgfGames, FilesWithoutAGameAreRefused) {
    TempDir dir;
    // The fixed seed makes the 4096 random bytes the same on every run.
    std::string noise(4096, '\0');
    std::mt19937 bytes(19);
    for (char& c : noise) c = static_cast<char>(bytes());
    for (const std::string& file :
         {std::string(), std::string("GM[1];B[aa]"), std::string("(\n"), std::string(")))))"),
          std::string("A plain note (with parentheses) [and brackets]\n"), noise}) {
        // The noise holds stray brackets, each logged as a tag error.
        testing::internal::CaptureStderr();
        // Each file must throw "no game in file" rather than return texts. This includes the empty
        // file and a game body with no "(" before it.
        try {
            read_games(dir.write("game.sgf", file), ALL_GAMES);
            ADD_FAILURE() << file << " was taken for a game";
        } catch (const SgfError& error) {
            EXPECT_STREQ(error.what(), "no game in file") << file;
        }
        // The captured stderr is discarded.
        testing::internal::GetCapturedStderr();
    }
}

TEST(SplitSgfGames, StrayClosingBracketIsLoggedWithItsLine) {
    TempDir dir;
    const std::string path = dir.write("tag.sgf", "(;GM[1]\nSZ[9]]\n;B[ee])(;W[aa])");
    testing::internal::CaptureStderr();
    const std::vector<std::string> games = read_games(path, ALL_GAMES);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tag error on line 1\n");
    EXPECT_EQ(games, (std::vector<std::string>{"GM[1]\nSZ[9]]\n;B[ee])", "W[aa])"}));
}

TEST(SplitSgfGames, AGameBeyondTheBoundIsRefusedAndTheNextIsRead) {
    TempDir dir;
    // Game texts of exactly the bound and of one byte more.
    const std::string within = "C[" + std::string(MAX_SGF_GAME_BYTES - 4, 'x') + "])";
    const std::string beyond = "C[" + std::string(MAX_SGF_GAME_BYTES - 3, 'x') + "])";
    const std::string path =
        dir.write("games.sgf", "(;" + within + "(;" + beyond + "(;SZ[9];B[aa])");
    std::vector<std::string> texts;
    // for_each_sgf_game counts a refused game among the games but does not hand its text to the
    // callback; reading resumes with the next game.
    const SgfGameCounts counts = for_each_sgf_game(
        path, [&texts](const std::string& text, std::size_t) { texts.push_back(text); });
    EXPECT_EQ(counts.games, 3u);
    EXPECT_EQ(counts.refused, 1u);
    EXPECT_EQ(texts, (std::vector<std::string>{within, "SZ[9];B[aa])"}));

    SgfNode second;
    // Loading the refused game by index throws SgfTooLarge, while the game behind it still loads.
    EXPECT_THROW(second.load_file(path, 1), SgfTooLarge);
    SgfNode third;
    third.load_file(path, 2);
    EXPECT_EQ(third.children.size(), 1u);
    // A game cut off by the end of the file is refused beyond the bound too.
    SgfNode cut_off;
    const std::string cut = "(;C[" + std::string(MAX_SGF_GAME_BYTES, 'x');
    EXPECT_THROW(cut_off.load_file(dir.write("cut.sgf", cut), 0), SgfTooLarge);
}

TEST(SplitSgfGames, OnlyRegularFilesAreRead) {
    TempDir dir;
    // A missing file, a directory and an empty path each give the same open error.
    for (const std::string& path : {dir.path() + "/missing.sgf", dir.path(), std::string()}) {
        try {
            read_games(path, ALL_GAMES);
            ADD_FAILURE() << path << " was read";
        } catch (const SgfError& error) {
            EXPECT_STREQ(error.what(), "Error opening file");
        }
    }
}

TEST(ParseSgfTree, PropertiesKeepTheirValuesInFileOrder) {
    std::istringstream in(
        "GC[a\\]b]AB[aa] [bb]\n[cc]C[one\ntwo]AddWhite[dd]X place[Tokyo :)]"
        "note[;W\\[ee\\]SZ\\[9\\]] ;PL[W]");
    SgfNode root;
    parse_sgf_tree(in, root);
    EXPECT_EQ(values_of(root, "GC"), std::vector<std::string>{"a]b"});
    EXPECT_EQ(values_of(root, "AB"), (std::vector<std::string>{"aa", "bb", "cc"}));
    EXPECT_EQ(values_of(root, "C"), std::vector<std::string>{"one\ntwo"});
    // Lower-case letters in a name are not part of it.
    EXPECT_EQ(values_of(root, "AW"), std::vector<std::string>{"dd"});
    // Neither X nor the small-letter name place keeps a value, so "Tokyo :)" is dropped.
    EXPECT_EQ(root.properties.count("X"), 0u);
    // A name of small letters only names nothing, and its value is skipped
    // whole, escapes included.
    EXPECT_EQ(root.properties.size(), 6u);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(values_of(root.children[0], "PL"), std::vector<std::string>{"W"});
}

TEST(ParseSgfTree, VariationsBecomeSiblingsAndTheGameEndsAtItsParenthesis) {
    // The second variation has no ";" yet still becomes a node. C[x], which comes after the
    // variations, lands on B[aa], and the ")" ends the game, so B[zz] is never read.
    std::istringstream in("GN[g];B[aa]( ;W[bb];B[cc])(W[dd])C[x])B[zz]");
    SgfNode root;
    parse_sgf_tree(in, root);
    ASSERT_EQ(root.children.size(), 1u);
    const SgfNode& first = root.children[0];
    EXPECT_EQ(values_of(first, "C"), std::vector<std::string>{"x"});
    ASSERT_EQ(first.children.size(), 2u);
    EXPECT_EQ(values_of(first.children[0], "W"), std::vector<std::string>{"bb"});
    ASSERT_EQ(first.children[0].children.size(), 1u);
    EXPECT_EQ(values_of(first.children[0].children[0], "B"), std::vector<std::string>{"cc"});
    EXPECT_EQ(values_of(first.children[1], "W"), std::vector<std::string>{"dd"});
    EXPECT_EQ(values_of(main_line_end(root), "B"), std::vector<std::string>{"cc"});

    // A "(" at the end of input still adds one empty child.
    std::istringstream truncated("C[aa](  \n");
    SgfNode cut;
    parse_sgf_tree(truncated, cut);
    ASSERT_EQ(cut.children.size(), 1u);
    EXPECT_TRUE(cut.children[0].children.empty());
}

TEST(SgfNode, LoadsTheMovesOfASmallGame) {
    TempDir dir;
    SgfNode root;
    // Without KM the komi is 7.5. On 9x9, cg is column 3 and row 3 counted from the bottom, as
    // vertex_at takes them here.
    root.load_file(dir.write("small.sgf", "(;GM[1]SZ[9];B[ee];W[cg])"), 0);
    EXPECT_EQ(root.position.size, 9);
    EXPECT_EQ(root.position.komi, 7.5f);
    ASSERT_EQ(root.children.size(), 1u);
    const TrackedPosition& first = root.children[0].position;
    EXPECT_EQ(first.point_color[first.vertex_at(5, 5)], BLACK);
    EXPECT_EQ(first.side_to_move, WHITE);
    ASSERT_EQ(root.children[0].children.size(), 1u);
    const TrackedPosition& second = root.children[0].children[0].position;
    EXPECT_EQ(second.point_color[second.vertex_at(3, 3)], WHITE);
    EXPECT_EQ(second.point_color[second.vertex_at(5, 5)], BLACK);
    EXPECT_EQ(second.move_number, 2u);
    // The stones-hash history holds the start plus one entry per move, which makes 3.
    EXPECT_EQ(second.stones_hash_history.size(), 3u);
}

// A damaged record keeps what was filled in before the damage and loses
// every node the fill had not reached, so each node left holds its position.
TEST(SgfNode, DamagedRecordIsCutWhereItsPositionsEnd) {
    SgfNode whole;
    // An undamaged text returns an empty message.
    EXPECT_EQ(whole.load_text_up_to_damage("GM[1]SZ[9];B[ee];W[cc]"), "");
    EXPECT_EQ(whole.children.size(), 1u);

    // W E5 on black's stone fails; the later variations of both levels
    // above it were not reached yet.
    SgfNode root;
    // Loading goes depth first: B[ee], W[dd], B[cc], then W[ee] fails. So B[gg] under the root and
    // W[gg] under B[ee] are never added.
    EXPECT_EQ(
        root.load_text_up_to_damage("GM[1]SZ[9](;B[ee](;W[dd];B[cc])(;W[ee])(;W[gg]))(;B[gg])"),
        "Illegal move");
    ASSERT_EQ(root.children.size(), 1u);
    const SgfNode& first = root.children[0];
    ASSERT_EQ(first.children.size(), 1u);
    ASSERT_EQ(first.children[0].children.size(), 1u);
    // The kept line ends at B[cc], the third move.
    const TrackedPosition& last = first.children[0].children[0].position;
    EXPECT_EQ(last.move_number, 3u);
    EXPECT_EQ(last.size, 9);

    // A root that cannot be set up is no game at all.
    SgfNode refused;
    // The white stone at aa has both of its neighbours, ab and ba, taken by black and so has no
    // liberty.
    EXPECT_THROW(refused.load_text_up_to_damage("GM[1]SZ[9]AB[ab][ba]AW[aa]"), SgfError);
}

TEST(SgfNode, LoadFileRefusesAGameIndexPastTheLast) {
    TempDir dir;
    const std::string path = dir.write("two.sgf", "(;SZ[9])(;SZ[13])");
    SgfNode second;
    // Game indexes count from 0, so 1 is the 13x13 game and 2 is past the end.
    second.load_file(path, 1);
    EXPECT_EQ(second.position.size, 13);
    SgfNode third;
    try {
        third.load_file(path, 2);
        ADD_FAILURE() << "game 2 loaded";
    } catch (const SgfError& error) {
        EXPECT_STREQ(error.what(), "SGF game index out of range");
    }
}

// error is the expected message, or "" when the text must load; the other fields are checked only
// in that case.
struct RootCase {
    const char* text;
    int size;
    float komi;
    int handicap;
    int winner;
    const char* error;
};

// Lets gtest name a failing case by its text.
void PrintTo(const RootCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class RootProperties : public testing::TestWithParam<RootCase> {};

TEST_P(RootProperties, SetTheRootPositionAndResult) {
    const RootCase& c = GetParam();
    SgfNode root;
    ASSERT_EQ(load_error(root, c.text), c.error);
    // A case that expects an error stops once the message matches.
    if (*c.error != '\0') return;
    EXPECT_EQ(root.position.size, c.size);
    EXPECT_EQ(root.position.komi, c.komi);
    EXPECT_EQ(root.position.handicap, c.handicap);
    EXPECT_EQ(root.winner, c.winner);
    EXPECT_EQ(root.position.move_number, 0u);
}

// An empty expected message means the case must load.
constexpr const char* OK = "";
constexpr const char* NOT_GO = "SGF Game is not a Go game";
constexpr const char* BAD_SIZE = "Board size not supported.";
constexpr const char* BAD_HANDICAP = "bad handicap";

// Size defaults to 19 and komi to 7.5 even without GM. Sizes 2 to 25 load, and "13:13" is taken as
// a square size while "9:13" is refused. HA drops its fraction, so 2.9 gives 2 and −0.5 gives 0,
// and it may reach the board's point count (81 on 9x9) but not 82. A KM of 1e30 comes out as 1000,
// and inf as the default. RE gives black or white for a win, no result for a win on time, and
// undecided for 0, Draw or empty.
INSTANTIATE_TEST_SUITE_P(
    SgfNode, RootProperties,
    testing::Values(
        RootCase{"GM[1]SZ[9]", 9, 7.5f, 0, SGF_NO_RESULT, OK},
        RootCase{"GM[1]", 19, 7.5f, 0, SGF_NO_RESULT, OK},
        RootCase{"", 19, 7.5f, 0, SGF_NO_RESULT, OK},
        RootCase{"SZ[2]", 2, 7.5f, 0, SGF_NO_RESULT, OK},
        RootCase{"SZ[ 25]", 25, 7.5f, 0, SGF_NO_RESULT, OK}, RootCase{"GM[2]", 0, 0, 0, 0, NOT_GO},
        RootCase{"GM[]SZ[9]", 0, 0, 0, 0, NOT_GO}, RootCase{"SZ[26]", 0, 0, 0, 0, BAD_SIZE},
        RootCase{"SZ[0]", 0, 0, 0, 0, BAD_SIZE}, RootCase{"SZ[1]", 0, 0, 0, 0, BAD_SIZE},
        RootCase{"SZ[-9]", 0, 0, 0, 0, BAD_SIZE}, RootCase{"SZ[nine]", 0, 0, 0, 0, BAD_SIZE},
        RootCase{"SZ[99999999999999999999]", 0, 0, 0, 0, BAD_SIZE},
        RootCase{"SZ[9:13]", 0, 0, 0, 0, BAD_SIZE}, RootCase{"SZ[9x]", 0, 0, 0, 0, BAD_SIZE},
        RootCase{"SZ[13:13]", 13, 7.5f, 0, SGF_NO_RESULT, OK},
        RootCase{"KM[6.5]HA[2]", 19, 6.5f, 2, SGF_NO_RESULT, OK},
        RootCase{"HA[2]KM[6.5]", 19, 6.5f, 2, SGF_NO_RESULT, OK},
        RootCase{"KM[6.5]SZ[9]", 9, 6.5f, 0, SGF_NO_RESULT, OK},
        RootCase{"KM[-3]HA[2.9]", 19, -3.0f, 2, SGF_NO_RESULT, OK},
        RootCase{"KM[.5]HA[-0.5]", 19, 0.5f, 0, SGF_NO_RESULT, OK},
        // A KM or HA that is no number is read as none; a decimal comma is a
        // decimal point.
        RootCase{"KM[abc]HA[x]", 19, 7.5f, 0, SGF_NO_RESULT, OK},
        RootCase{"KM[inf]HA[361]", 19, 7.5f, 361, SGF_NO_RESULT, OK},
        RootCase{"SZ[9]KM[]", 9, 7.5f, 0, SGF_NO_RESULT, OK},
        RootCase{"SZ[9]KM[7.5x]", 9, 7.5f, 0, SGF_NO_RESULT, OK},
        RootCase{"KM[7,5]SZ[9]", 9, 7.5f, 0, SGF_NO_RESULT, OK},
        RootCase{"KM[ 0,5 ]HA[2,0]", 19, 0.5f, 2, SGF_NO_RESULT, OK},
        RootCase{"KM[1e30]SZ[9]HA[81]", 9, 1000.0f, 81, SGF_NO_RESULT, OK},
        RootCase{"SZ[9]HA[82]", 0, 0, 0, 0, BAD_HANDICAP},
        RootCase{"SZ[9]KM[6.5]HA[1000]", 0, 0, 0, 0, BAD_HANDICAP},
        RootCase{"SZ[9]HA[-5]", 0, 0, 0, 0, BAD_HANDICAP},
        RootCase{"HA[1e300]", 0, 0, 0, 0, BAD_HANDICAP},
        RootCase{"RE[B+Resign]", 19, 7.5f, 0, SGF_BLACK_WON, OK},
        RootCase{"RE[W+12.5]", 19, 7.5f, 0, SGF_WHITE_WON, OK},
        RootCase{"RE[W+Time]", 19, 7.5f, 0, SGF_NO_RESULT, OK},
        RootCase{"RE[0]", 19, 7.5f, 0, SGF_UNDECIDED, OK},
        RootCase{"RE[Draw]", 19, 7.5f, 0, SGF_UNDECIDED, OK},
        RootCase{"RE[]", 19, 7.5f, 0, SGF_UNDECIDED, OK},
        RootCase{"RE[B+3.5]GN[]", 19, 7.5f, 0, SGF_BLACK_WON, OK},
        RootCase{"RE[B+3.5]GN[B+R]", 19, 7.5f, 0, SGF_BLACK_WON, OK}));

TEST(SgfNode, GmAddsTheDefaultSizeProperty) {
    // GM without SZ adds SZ[19]; a text with neither adds no SZ, although its size is still 19.
    EXPECT_EQ(values_of(loaded("GM[1]"), "SZ"), std::vector<std::string>{"19"});
    EXPECT_EQ(values_of(loaded("GM[1]SZ[9]"), "SZ"), std::vector<std::string>{"9"});
    EXPECT_EQ(loaded("").properties.count("SZ"), 0u);
}

TEST(SgfNode, NameContradictingTheResultMakesItUndecided) {
    // In each text the name claims a win for the side that RE says lost.
    for (const char* text : {"RE[W+3.5]GN[B+R some text]", "RE[B+3.5]GN[W+R]"}) {
        testing::internal::CaptureStderr();
        const SgfNode root = loaded(text);
        // The loader must write exactly this text to stderr for each contradiction.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "s");
        EXPECT_EQ(root.winner, SGF_UNDECIDED) << text;
    }
}

TEST(SgfNode, CoordinatesNameVerticesOrPasses) {
    struct Case {
        int size;
        const char* text;
        int vertex;  // 0: "Illegal SGF move"
    };
    // The expected vertices follow (column + 1) + (row from the bottom + 1) · (size + 2). On
    // 20x20, tt is column 19 on the bottom row, giving 20 + 1·22. "tt" is a pass only up to 19x19;
    // on larger boards it is a point. Letters past the first two are ignored, while upper case,
    // digits, a single letter or a column off the board are refused.
    const Case cases[] = {
        {19, "tt", PASS_MOVE},
        {19, "", PASS_MOVE},
        {20, "tt", 20 + 1 * 22},
        {19, "ss", vertex_of(19, "T1")},
        {19, "aa", vertex_of(19, "A19")},
        {19, "dp", vertex_of(19, "D4")},
        {19, "pdx", vertex_of(19, "Q16")},
        {25, "yy", 25 + 1 * 27},
        {19, "zz", 0},
        {19, "ta", 0},
        {19, "at", 0},
        {19, "aA", 0},
        {19, "a", 0},
        {19, "1a", 0},
        {25, "tt", 20 + 6 * 27},
    };
    for (const Case& c : cases) {
        SgfNode node;
        // Each node gets a board of the case's size, since conversion depends on the size.
        node.position.start_game(c.size, DEFAULT_KOMI);
        if (c.vertex != 0) {
            EXPECT_EQ(node.sgf_to_vertex(c.text), c.vertex) << c.size << " " << c.text;
            continue;
        }
        try {
            node.sgf_to_vertex(c.text);
            ADD_FAILURE() << c.text << " was read on " << c.size;
        } catch (const SgfError& error) {
            EXPECT_STREQ(error.what(), "Illegal SGF move");
        }
    }
}

TEST(SgfNode, PlayerToMoveCarriesItsHashTerm) {
    for (const auto& [text, color] :
         {std::pair{"SZ[9]PL[W]", WHITE}, {"SZ[9]AB[ee]PL[B]", BLACK}}) {
        const TrackedPosition& position = loaded(text).position;
        EXPECT_EQ(position.side_to_move, color) << text;
        TrackedPosition rehashed = position;
        EXPECT_EQ(position.full_hash, rehashed.compute_full_hash()) << text;
        EXPECT_EQ(position.full_hash_history.back(), position.full_hash) << text;
    }
}

TEST(SgfNode, GameAfterReplaysTheMainLineFromTheRootPosition) {
    const SgfNode root = loaded(HANDICAP_GAME);
    EXPECT_EQ(root.winner, SGF_WHITE_WON);

    // game_after(0) keeps the two handicap stones at C3 and G7, with white to move and nothing to
    // undo.
    Game start = root.game_after(0);
    EXPECT_EQ(start.size, 9);
    EXPECT_EQ(start.komi, 0.5f);
    EXPECT_EQ(start.handicap, 2);
    EXPECT_EQ(start.move_number, 0u);
    EXPECT_EQ(start.history.size(), 1u);
    EXPECT_EQ(start.side_to_move, WHITE);
    EXPECT_EQ(start.point_color[vertex_of(9, "C3")], BLACK);
    EXPECT_EQ(start.point_color[vertex_of(9, "G7")], BLACK);
    // The game starts with these clock settings, and black's time left equals main_time.
    EXPECT_EQ(start.clock.main_time, 180000);
    EXPECT_EQ(start.clock.byo_yomi_periods, 0);
    EXPECT_EQ(start.clock.byo_yomi_stones, 25);
    EXPECT_EQ(start.clock.expected_moves, 72);
    EXPECT_EQ(start.clock.time_left[BLACK], 180000);
    EXPECT_FALSE(start.undo_last());

    // The limit counts moves, not nodes.
    const Game ten = root.game_after(10);
    // Ten moves skip the comment-only node and end on ef, which is E4.
    EXPECT_EQ(ten.move_number, 10u);
    EXPECT_EQ(ten.last_move, vertex_of(9, "E4"));

    Game all = root.game_after(-1);
    // The main line takes the first variation: 12 moves ending on dg (D3), and history[7] holds
    // the seventh move, the pass W[tt].
    EXPECT_EQ(all.move_number, 12u);
    EXPECT_EQ(all.last_move, vertex_of(9, "D3"));
    EXPECT_EQ(all.history[7].last_move, PASS_MOVE);
    // A limit past the end stops at the last move.
    EXPECT_EQ(root.game_after(999).stones_hash, all.stones_hash);
    EXPECT_EQ(main_line_end(root).position.stones_hash, all.stones_hash);
    // Undoing all 12 moves returns to the handicap position, not to an empty board.
    int undone = 0;
    while (all.undo_last()) ++undone;
    EXPECT_EQ(undone, 12);
    EXPECT_EQ(all.stones_hash, start.stones_hash);
}

TEST(SgfNode, DeepAndLongTreesLoadCopyAndGo) {
    // 1,000 main-line nodes, passes so that no stone runs out of room.
    const SgfNode line = loaded("SZ[9]" + repeat(";B[tt];W[tt]", 500) + ")");
    const TrackedPosition& end = main_line_end(line).position;
    EXPECT_EQ(end.move_number, 1000u);
    // 1,000 moves plus the start give 1,001 hashes.
    EXPECT_EQ(end.stones_hash_history.size(), 1001u);
    EXPECT_EQ(line.game_after(999).move_number, 999u);

    // MAX_SGF_NODES variations at one level load; one more is refused among the MalformedFile
    // cases.
    const SgfNode wide = loaded("SZ[9]" + repeat("(;B[aa])", static_cast<int>(MAX_SGF_NODES)));
    EXPECT_EQ(wide.children.size(), MAX_SGF_NODES);

    // 500 levels of nested variations with two moves each reach move 1,000, and the copy keeps the
    // whole tree.
    const SgfNode nested =
        loaded("SZ[9]" + repeat("(;B[tt](;W[tt]", 500) + repeat(")", 1000) + ")");
    const SgfNode copy = nested;
    EXPECT_EQ(main_line_end(copy).position.move_number, 1000u);
    EXPECT_EQ(main_line_end(copy).position.stones_hash_history,
              main_line_end(nested).position.stones_hash_history);
}

// error is "" when the file must load and replay.
struct MalformedCase {
    const char* name;
    std::string file;
    const char* error;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

// Control bytes, bytes above 127 and an escaped NUL around a node.
const char BINARY_FILE[] = "(;\0\xff[\x80]\\\0;B[\xc3\xa9])";

class MalformedFile : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFile, GivesItsErrorOrLoads) {
    const MalformedCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.write("bad.sgf", c.file);
    std::string error;
    testing::internal::CaptureStderr();
    // game_after(999) replays the main line, so move errors surface as well as reading errors;
    // stderr is discarded.
    try {
        SgfNode root;
        root.load_file(path, 0);
        root.game_after(999);
    } catch (const SgfError& e) {
        error = e.what();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, c.error);
}

// Truncated files and stray or unclosed brackets load, except where an unclosed SZ value takes in
// the moves. Megabytes of "(", ";" or ")" give either no game or a game too large. Ten thousand
// moves and 1,100 moves are refused, while the 1,000 of the deep test load. Each test is named
// after its case.
INSTANTIATE_TEST_SUITE_P(
    SgfNode, MalformedFile,
    testing::Values(
        MalformedCase{"truncated_in_a_value", "(;GM[1]SZ[9];B[ee];W[c", ""},
        MalformedCase{"truncated_after_a_move", "(;GM[1]SZ[9];B[ee];W[cg]", ""},
        MalformedCase{"stray_closing_bracket", "(;GM[1]SZ[9];B[ee]];W[cg])", ""},
        // The size's value runs on into the moves, and is no size.
        MalformedCase{"unclosed_bracket", "(;GM[1]SZ[9;B[ee];W[cg])", BAD_SIZE},
        MalformedCase{"unclosed_bracket_of_a_comment", "(;GM[1]SZ[9]C[x;B[ee];W[cg])", ""},
        MalformedCase{"unclosed_bracket_at_the_end", "(;GM[1]SZ[9];B[ee", ""},
        MalformedCase{"coordinate_off_the_board", "(;GM[1]SZ[9];B[jj])", "Illegal SGF move"},
        MalformedCase{"coordinate_with_a_digit", "(;SZ[9];B[e5])", "Illegal SGF move"},
        MalformedCase{"setup_coordinate_off_the_board", "(;SZ[9]AB[aa][zz])", "Illegal SGF move"},
        MalformedCase{"move_on_a_stone", "(;SZ[9];B[ee];W[ee])", "Illegal move"},
        MalformedCase{"size_zero", "(;GM[1]SZ[0])", BAD_SIZE},
        MalformedCase{"size_26", "(;GM[1]SZ[26];B[aa])", BAD_SIZE},
        MalformedCase{"not_go", "(;GM[2]SZ[19])", NOT_GO},
        MalformedCase{"a_megabyte_of_open_parentheses", std::string(1 << 20, '('),
                      "no game in file"},
        MalformedCase{"a_game_of_a_megabyte_of_open_parentheses", "(;" + std::string(1 << 20, '('),
                      "SGF game too large"},
        MalformedCase{"a_megabyte_of_node_marks", "(" + std::string(1 << 20, ';'),
                      "SGF game too large"},
        MalformedCase{"a_megabyte_of_close_parentheses", std::string(1 << 20, ')'),
                      "no game in file"},
        // Too many nodes, and a main line too long for its positions.
        MalformedCase{"twenty_thousand_passes", "(;SZ[19]" + repeat(";B[];W[]", 10000) + ")",
                      "SGF game too large"},
        MalformedCase{"ten_thousand_moves", "(;SZ[19]" + repeat(";B[tt];W[tt]", 5000) + ")",
                      "SGF game too large"},
        MalformedCase{"one_level_of_too_many_variations",
                      "(;SZ[9]" + repeat("(;B[aa])", static_cast<int>(MAX_SGF_NODES) + 1) + ")",
                      "SGF game too large"},
        MalformedCase{"a_megabyte_of_setup_passes", "(;SZ[19]AB" + repeat("[]", 500000) + ")",
                      "SGF game too large"},
        MalformedCase{"a_main_line_too_long_for_its_positions",
                      "(;SZ[19]" + repeat(";B[tt];W[tt]", 550) + ")", "SGF game too large"},
        MalformedCase{"binary_bytes", std::string(BINARY_FILE, sizeof BINARY_FILE - 1),
                      "Illegal SGF move"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// The moves of a game text without variations, each played through Game as a
// GTP move text, so the reference shares nothing with the reader but Game.
Game replay_through_game(const std::string& text, int size, float komi) {
    // A move starts only at ";B[" or ";W["; setup properties are not played, and the text is read
    // as a single line of moves.
    Game game;
    game.new_game(size, komi);
    for (std::size_t at = text.find(';'); at != std::string::npos; at = text.find(';', at + 1)) {
        if (at + 2 >= text.size() || (text[at + 1] != 'B' && text[at + 1] != 'W') ||
            text[at + 2] != '[') {
            continue;
        }
        // The value runs up to the first "]" after the semicolon.
        const std::string value = text.substr(at + 3, text.find(']', at) - at - 3);
        // An empty value or tt is played as a pass.
        if (value.empty() || value == "tt") {
            game.make_move(PASS_MOVE);
            continue;
        }
        // GTP letters skip i, so columns from 8 up shift by one letter: jj's column 9 becomes k.
        // The row counts from the bottom, so ee on 9x9 becomes e5.
        const int column = value[0] - 'a';
        const char letter = static_cast<char>('a' + column + (column >= 8 ? 1 : 0));
        const std::string gtp = letter + std::to_string(size - (value[1] - 'a'));
        EXPECT_TRUE(game.make_text_move(text[at + 1] == 'B' ? "b" : "w", gtp)) << gtp;
    }
    return game;
}

// Every game of the collection loads, and both its main-line end and its
// replayed game reach the position that playing its moves gives.
void expect_collection_replays(const std::string& path, std::size_t expected_games) {
    const std::vector<std::string> texts = read_games(path, ALL_GAMES);
    ASSERT_EQ(texts.size(), expected_games);
    int mismatches = 0;
    // Games after the third mismatch are not checked.
    for (std::size_t i = 0; i < texts.size() && mismatches < 3; ++i) {
        SCOPED_TRACE("game " + std::to_string(i));
        SgfNode root;
        root.load_text(texts[i]);
        const Game game = root.game_after(-1);
        const Game reference =
            replay_through_game(texts[i], root.position.size, root.position.komi);
        const TrackedPosition& end = main_line_end(root).position;
        // This compares the replayed game's board, full hash, prisoners, move count and history
        // length, and the main-line end's full hash and stones-hash history.
        const bool same =
            std::memcmp(game.point_color, reference.point_color, sizeof game.point_color) == 0 &&
            game.full_hash == reference.full_hash &&
            game.prisoners[BLACK] == reference.prisoners[BLACK] &&
            game.prisoners[WHITE] == reference.prisoners[WHITE] &&
            game.move_number == reference.move_number &&
            game.history.size() == reference.history.size() &&
            end.full_hash == reference.full_hash &&
            end.stones_hash_history == reference.stones_hash_history;
        EXPECT_TRUE(same);
        if (!same) ++mismatches;
    }
}

TEST(SgfCollection, ExcerptGamesReplayLikeTheirMoves) {
    expect_collection_replays(std::string(VANTU_TEST_DATA_DIR) + "/tom9d-2004-excerpt.sgf", 4);
}

TEST(SgfCollection, EveryGameOf2004ReplaysLikeItsMoves) {
    const std::string path = std::string(VANTU_GAME_COLLECTION_DIR) + "/tom9d-2004.sgf";
    // The full collection is optional; without it the test is skipped.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not present";
    expect_collection_replays(path, 3484);
}

}  // namespace
