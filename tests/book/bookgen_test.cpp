/*
 * Tests the opening-book generator. count_book_positions reads a game's main line into BookCounts
 * under each position's symmetric minimum hash, so rotated or mirrored games land on one key.
 * write_book_source renders such counts as C++ source. cmd_bookgen runs both over an SGF file and
 * writes BookData.h into the working directory, keeping only frequent positions. game_text and
 * long_game build game strings in the form the reader passes on, and run_bookgen isolates each
 * command run in a temporary directory.
 */
#include "tools/bookgen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/game.h"
#include "frontend/commands.h"
#include "sgf/sgf_test_files.h"

namespace {

// A game text as the reader hands it on: behind "(;" up to ")".
std::string game_text(const std::string& moves, int size = 19) {
    // The text starts after "(;". Callers that build a whole file prepend "(;" themselves, as the
    // ten-games test does.
    return "GM[1]FF[4]SZ[" + std::to_string(size) + "]KM[6.5]" + moves + ")";
}

// n moves, black and white in turn, on rows far apart: nothing is captured.
std::string long_game(int n) {
    std::string moves;
    for (int k = 0; k < n; ++k) {
        // i numbers the move pairs. Black plays row d, f, ... and white row p, n, ..., starting a
        // new row every 19 pairs. For k = 38: i = 19, so black plays at a, on row f.
        const int i = k / 2;
        const char column = static_cast<char>('a' + i % 19);
        const char row = static_cast<char>(k % 2 == 0 ? 'd' + 2 * (i / 19) : 'p' - 2 * (i / 19));
        moves += std::string(k % 2 == 0 ? ";B[" : ";W[") + column + row + "]";
    }
    return moves;
}

// Sums the counts over every key. Together with the size check below, this shows that each counted
// position got a key of its own.
int total(const BookCounts& counts) {
    int sum = 0;
    for (const auto& [key, count] : counts) sum += count;
    return sum;
}

TEST(Bookgen, CountsTheFirstThirtyMainLinePositionsOf19x19Games) {
    const struct {
        const char* name;
        std::string text;
        int positions;
    } cases[] = {
        {"50 moves", game_text(long_game(50)), 30},
        {"30 moves", game_text(long_game(30)), 30},
        {"29 moves", game_text(long_game(29)), 29},
        {"one move", game_text(";B[pd]"), 1},
        {"only a root", game_text(""), 0},
        {"9x9", game_text(long_game(20), 9), 0},
        {"two black moves in a row", game_text(";B[pd];B[dp];W[dd]"), 1},
        {"a variation is not the main line", game_text("(;B[pd];W[dd])(;B[dp];W[pp];B[dd])"), 2},
    };
    // In these cases the total equals the moves read before the first irregular move, capped at
    // 30. Each move counts the position it is played from, so a bare root adds nothing, and 9x9
    // games count nothing.
    for (const auto& c : cases) {
        BookCounts counts;
        count_book_positions(c.text, counts);
        EXPECT_EQ(total(counts), c.positions) << c.name;
        EXPECT_EQ(counts.size(), static_cast<std::size_t>(c.positions)) << c.name;
    }
}

TEST(Bookgen, SymmetricGamesShareTheirKeysAndDamageEndsTheCount) {
    BookCounts counts;
    count_book_positions(game_text(";B[pd];W[dp];B[pp]"), counts);
    count_book_positions(game_text(";B[dp];W[pd];B[dd]"), counts);        // mirrored
    // The three good moves still count, and the count stops at the unreadable fourth move. Each of
    // the three keys therefore reaches 3 across the three games.
    count_book_positions(game_text(";B[pd];W[dp];B[pp];W[zz]"), counts);  // unreadable last move
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [key, count] : counts) EXPECT_EQ(count, 3);

    // The test computes its own hash here, so it needs the Zobrist keys before hashing.
    init_zobrist_keys();
    Position empty = position_from_rows(std::vector<std::string>(19, std::string(19, '.')), BLACK);
    EXPECT_EQ(counts.count(empty.symmetric_min_hash()), 1u);
}

TEST(Bookgen, WritesTheBookSourceInKeyOrder) {
    std::ostringstream none;
    write_book_source(none, {});
    // Keys are sorted ascending and printed as uppercase hex, padded to at least eight digits. The
    // last entry closes the braces on its own line.
    EXPECT_EQ(none.str(), "static std::unordered_map<uint64, int> book_data = {\n};\n");

    std::ostringstream some;
    write_book_source(some,
                      {{0xF39F6E033D77BAA7ULL, 156}, {0x1234ULL, 10}, {0x6BCF77FB030DULL, 10}});
    EXPECT_EQ(some.str(),
              "static std::unordered_map<uint64, int> book_data = {\n"
              "{0x00001234, 10},\n"
              "{0x6BCF77FB030D, 10},\n"
              "{0xF39F6E033D77BAA7, 156}};\n");
}

// Runs the command in a fresh directory and returns BookData.h, or "none".
std::string run_bookgen(const TempDir& dir, const std::string& command) {
    // cmd_bookgen writes BookData.h into the current directory, so the test moves into the
    // temporary one and restores the previous directory afterwards.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    Game game;
    cmd_bookgen(game, {}, command);
    std::filesystem::current_path(previous);
    std::ifstream file(std::filesystem::path(dir.path()) / "BookData.h");
    if (!file) return "none";
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The empty board appears in all eleven games and the position after Q16 (SGF pd) in ten. The
// position after cd is seen once and is dropped.
TEST(Bookgen, KeepsThePositionsSeenTenTimes) {
    TempDir dir;
    std::string collection;
    for (int i = 0; i < 10; ++i) collection += "(;" + game_text(";B[pd];W[dp]") + "\n";
    collection += "(;" + game_text(";B[cd];W[qq]") + "\n";
    dir.write("games.sgf", collection);

    Position empty = position_from_rows(std::vector<std::string>(19, std::string(19, '.')), BLACK);
    std::ostringstream expected;
    std::map<std::uint64_t, int> kept = {{empty.symmetric_min_hash(), 11}};
    empty.play(BLACK, vertex_of(19, "Q16"));
    kept[empty.symmetric_min_hash()] = 10;
    write_book_source(expected, kept);
    EXPECT_EQ(run_bookgen(dir, "bookgen games.sgf"), expected.str());
}

TEST(Bookgen, AMissingFileWritesNothing) {
    TempDir dir;
    EXPECT_EQ(run_bookgen(dir, "bookgen no-such-file.sgf"), "none");
    // Neither a missing file nor a command without a file name creates BookData.h.
    EXPECT_EQ(run_bookgen(dir, "bookgen"), "none");
}

}  // namespace
