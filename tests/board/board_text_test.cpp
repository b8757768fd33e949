#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/game.h"
#include "board_fixture.h"
#include "util/log.h"
#include "util/settings.h"

namespace {

// Everything log_printf writes while print_diagram runs, read back from the
// log file; the copy on standard error goes to /dev/null meanwhile.
std::string diagram_of(const Game& game) {
    // quiet_mode is cleared for the capture and restored afterwards, so other tests keep their
    // setting.
    const bool was_quiet = quiet_mode;
    quiet_mode = false;
    FILE* capture = std::tmpfile();
    log_file = capture;
    // Flushing before the dup2 sends anything already buffered to the real standard error, and
    // flushing again before restoring keeps diagram output out of it.
    std::fflush(stderr);
    const int saved_stderr = dup(STDERR_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDERR_FILENO);
    game.print_diagram();
    std::fflush(stderr);
    // The saved descriptor puts standard error back, after which both extra descriptors are
    // closed.
    dup2(saved_stderr, STDERR_FILENO);
    close(null_fd);
    close(saved_stderr);
    // log_file is reset before the temporary file is closed below, so later logging never writes
    // to a closed stream.
    log_file = nullptr;
    quiet_mode = was_quiet;
    std::string text;
    // The log wrote into this same FILE, so it is rewound before being read from the start.
    std::rewind(capture);
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, capture)) > 0) text.append(buffer, got);
    std::fclose(capture);
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each newline ends one line; the text after the last newline is always appended, so output
    // ending in a newline yields a final empty line.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

TEST(BoardText, VertexToGtp) {
    Board board;
    board.set_size(19);
    // Columns skip the letter I, so column 9 is J, column 19 is T and column 25 is Z; vertex_of in
    // the fixture makes the same skip.
    EXPECT_EQ(board.vertex_to_gtp(board.vertex_at(1, 1)), "A1");
    EXPECT_EQ(board.vertex_to_gtp(board.vertex_at(8, 8)), "H8");
    EXPECT_EQ(board.vertex_to_gtp(board.vertex_at(9, 9)), "J9");
    EXPECT_EQ(board.vertex_to_gtp(board.vertex_at(4, 4)), "D4");
    EXPECT_EQ(board.vertex_to_gtp(board.vertex_at(19, 19)), "T19");
    EXPECT_EQ(board.vertex_to_gtp(PASS_MOVE), "pass");
    EXPECT_EQ(board.vertex_to_gtp(RESIGN_MOVE), "resign");
    // A value that is neither a point nor the pass or resign code, such as a negative number or a
    // vertex past vertex_count, prints as error.
    EXPECT_EQ(board.vertex_to_gtp(-3), "error");
    EXPECT_EQ(board.vertex_to_gtp(board.vertex_count + 1), "error");
    board.set_size(25);
    EXPECT_EQ(board.vertex_to_gtp(board.vertex_at(25, 25)), "Z25");
}

TEST(BoardText, StonesTextListsColumnByColumn) {
    Game game;
    // A fresh Game lists no stones; later stones are ordered by column, then by row, whatever the
    // move order or colour.
    EXPECT_EQ(game.stones_text(), "");
    ASSERT_TRUE(game.make_text_move("b", "q16"));
    EXPECT_EQ(game.stones_text(), "Q16");
    ASSERT_TRUE(game.make_text_move("w", "d16"));
    ASSERT_TRUE(game.make_text_move("b", "d4"));
    EXPECT_EQ(game.stones_text(), "D4 D16 Q16");
}

TEST(BoardText, DiagramOfANineByNineGame) {
    Game game;
    // White moves first here, so after black's E5 white is to move and E5 is the last move, drawn
    // in parentheses.
    game.new_game(9, 7.5f);
    ASSERT_TRUE(game.make_text_move("w", "c3"));
    ASSERT_TRUE(game.make_text_move("b", "e5"));
    // The hash line prints full_hash, then stones_hash, in uppercase hex, so it is built from the
    // game instead of being fixed text.
    char hashes[128];
    std::snprintf(hashes, sizeof hashes, "Hash: %llX Ko-Hash: %llX",
                  static_cast<unsigned long long>(game.full_hash),
                  static_cast<unsigned long long>(game.stones_hash));
    // On 9x9 the star points are drawn as + at columns c, e and g of rows 3, 5 and 7, except where
    // a stone stands: O covers c3 and the last move covers e5.
    const std::string expected = std::string() +
                                 "\n"
                                 "Passes: 0            Black (X) Prisoners: 0\n"
                                 "White (O) to move    White (O) Prisoners: 0\n"
                                 "\n"
                                 "   a b c d e f g h j \n"
                                 " 9 . . . . . . . . .  9\n"
                                 " 8 . . . . . . . . .  8\n"
                                 " 7 . . + . + . + . .  7\n"
                                 " 6 . . . . . . . . .  6\n"
                                 " 5 . . + .(X). + . .  5\n"
                                 " 4 . . . . . . . . .  4\n"
                                 " 3 . . O . + . + . .  3\n"
                                 " 2 . . . . . . . . .  2\n"
                                 " 1 . . . . . . . . .  1\n"
                                 "   a b c d e f g h j \n"
                                 "\n" +
                                 hashes +
                                 "\n"
                                 "\n"
                                 "Black time: 00:30:00\n"
                                 "White time: 00:30:00\n"
                                 "\n";
    EXPECT_EQ(diagram_of(game), expected);
}

TEST(BoardText, StarPointsOnlyOnOddSizesFromNine) {
    for (int size : {7, 8, 9, 10, 13, 19, 25}) {
        Game game;
        game.new_game(size, 7.5f);
        const std::vector<std::string> lines = lines_of(diagram_of(game));
        std::vector<std::string> stars;
        for (int y = size; y >= 1; --y) {
            const std::string& row = lines[static_cast<std::size_t>(5 + size - y)];
            for (int x = 1; x <= size; ++x) {
                if (row[static_cast<std::size_t>(1 + 2 * x)] == '+')
                    stars.push_back(game.vertex_to_gtp(game.vertex_at(x, y)));
            }
        }
        // Star points appear only on odd sizes from 9 up, nine of them each; on 19 they are
        // collected top row first, left to right.
        if (size % 2 == 0 || size < 9) {
            EXPECT_TRUE(stars.empty()) << size;
        } else {
            EXPECT_EQ(stars.size(), 9u) << size;
        }
        if (size == 19) {
            const std::vector<std::string> expected = {"D16", "K16", "Q16", "D10", "K10",
                                                       "Q10", "D4",  "K4",  "Q4"};
            EXPECT_EQ(stars, expected);
        }
    }
}

TEST(BoardText, LastMoveParenthesesAtTheEdges) {
    Game game;
    game.new_game(9, 7.5f);
    ASSERT_TRUE(game.make_text_move("b", "a9"));
    std::vector<std::string> lines = lines_of(diagram_of(game));
    // The parentheses take the spaces on both sides of the last move, so at the left edge the (
    // replaces the gap after the row label.
    EXPECT_EQ(lines[5], " 9(X). . . . . . . .  9");
    ASSERT_TRUE(game.make_text_move("w", "j1"));
    lines = lines_of(diagram_of(game));
    EXPECT_EQ(lines[5], " 9 X . . . . . . . .  9");
    // At the right edge the ) takes the first of the two spaces before the row label.
    EXPECT_EQ(lines[13], " 1 . . . . . . . .(O) 1");
    // After a pass no point is bracketed, and the pass count reads 1.
    game.make_move(PASS_MOVE);
    lines = lines_of(diagram_of(game));
    EXPECT_EQ(lines[13], " 1 . . . . . . . . O  1");
    EXPECT_EQ(lines[1], "Passes: 1            Black (X) Prisoners: 0");
    EXPECT_EQ(lines[2], "White (O) to move    White (O) Prisoners: 0");
}

TEST(BoardText, ClockLines) {
    // A clock state for black and the line it must print. Times are in centiseconds: 180000 is
    // 1800 seconds, printed 00:30:00.
    struct ClockCase {
        ClockSettings settings;
        int time_left;
        bool in_byo_yomi;
        int stones_left;
        int periods_left;
        const char* line;
    };
    // 372345 centiseconds is 3723.45 seconds, printed 01:02:03 with the fraction dropped. In
    // byo-yomi the line adds the stones or periods left, with the period length from the settings;
    // outside byo-yomi, or with neither stones nor periods, only the time shows.
    const std::vector<ClockCase> cases = {
        {{180000, 0, 0, 0}, 180000, false, 0, 0, "Black time: 00:30:00"},
        {{180000, 0, 0, 0}, 372345, false, 0, 0, "Black time: 01:02:03"},
        {{60000, 3000, 25, 0}, 2500, true, 25, 0, "Black time: 00:00:25, 25 stones left"},
        {{60000, 3000, 0, 5},
         3000,
         true,
         0,
         3,
         "Black time: 00:00:30, 3 period(s) of 30 seconds left"},
        {{60000, 3000, 25, 0}, 60000, false, 25, 0, "Black time: 00:10:00"},
        {{60000, 3000, 0, 0}, 3000, true, 0, 0, "Black time: 00:00:30"},
    };
    for (const auto& c : cases) {
        Game game;
        game.new_game(9, 7.5f);
        game.clock.set_settings(c.settings);
        game.clock.time_left[BLACK] = c.time_left;
        game.clock.in_byo_yomi[BLACK] = c.in_byo_yomi;
        game.clock.period_stones_left[BLACK] = c.stones_left;
        game.clock.periods_remaining[BLACK] = c.periods_left;
        const std::vector<std::string> lines = lines_of(diagram_of(game));
        // The output ends with the black and white clock lines, a blank line and the empty piece
        // after the final newline, so black's line is fourth from the end.
        const std::size_t black_line = lines.size() - 4;
        EXPECT_EQ(lines[black_line], c.line);
        // rfind starting at position 0 can match only at the start, so this checks a prefix.
        EXPECT_EQ(lines[black_line + 1].rfind("White time: ", 0), 0u);
    }
}

}  // namespace
