// The harvesting tool: its own game count, the decision bands, which
// positions a game has judged and what it writes, with a stub in place of
// the search.
#include "tools/genesplit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/playout_pattern_table.h"
#include "frontend/startup.h"
#include "search/search_fixture.h"
#include "sgf/sgf_node.h"
#include "tools/tool_fixture.h"
#include "util/settings.h"

namespace {

// The game as the collection's splitter hands it over: behind its "(;".
std::string record(int moves) {
    // Drops the two-character opening and the last character of the text. game_text is expected to
    // start with "(;" and end with the closing parenthesis.
    const std::string text = game_text(moves);
    return text.substr(2, text.size() - 3);
}

// The number of moves on the main line of a file's first game.
int main_line_moves(const std::string& file_name) {
    // The second argument to load_file and the -1 passed to game_after are kept exactly as the
    // tool's own reading uses them. The resulting move_number is what gets compared with the
    // judged position.
    SgfNode root;
    root.load_file(file_name, 0);
    return static_cast<int>(root.game_after(-1).move_number);
}

class GeneSplit : public ::testing::Test {
  protected:
    // gtest runs this before each TEST_F. Every case therefore starts from default settings and
    // one thread, with the playout patterns loaded before split_game or run_genesplit can search.
    void SetUp() override {
        set_default_settings();
        thread_count = 1;
        ensure_playout_patterns();
    }

    // A judge that answers the given scores in turn (then -1) and notes the
    // move number of every position it is shown.
    PositionJudge stub(std::vector<float> scores) {
        // Cleared here, so each stub's record starts empty even when one test builds several
        // stubs.
        judged_.clear();
        return [this, scores](Game& game) {
            // The lambda captures this, so judged_ fills in call order. With scores {0.9, 0.2},
            // the first call gets 0.9 (undecided) and the second gets 0.2 (a loss).
            judged_.push_back(static_cast<int>(game.move_number));
            const std::size_t k = judged_.size() - 1;
            // Past the given scores the judge returns -1. As DecideSplit shows, -1 is UNDECIDED.
            return k < scores.size() ? scores[k] : -1.0f;
        };
    }

    std::vector<int> judged_;
    // The fixture's scratch directory. file_names() reports what split_game wrote, such as
    // "win\\5.sgf".
    ScratchDirectory directory_;
};

TEST(CountGamesByParentheses, CountsTheWayTheToolDoes) {
    const struct {
        const char* name;
        std::string text;
        int games;
    } cases[] = {
        {"two games", "(;GM[1];B[aa])\n(;GM[1])", 2},
        {"variations", "(;B[aa](;W[bb])(;W[cc]))", 1},
        {"an unclosed parenthesis in a comment", "(;C[a (smile])(;B[aa])", 0},
        {"a closing one in a comment", "(;C[)(])", 2},
        {"an escaped one", "(;C[\\)])", 1},
        {"stray closing ones between games", ")(;GM[1];B[aa]))\n)(;GM[1])", 2},
        {"one behind a multi-byte character", "(;C[\xc3\xa9(])", 1},
    };
    // Held only for the loop, so every games.sgf it writes lives in the scratch directory.
    ScratchDirectory directory;
    for (const auto& c : cases) {
        ScratchDirectory::write("games.sgf", c.text);
        EXPECT_EQ(count_games_by_parentheses("games.sgf"), c.games) << c.name;
    }
    // A file that cannot be read is reported as -1, not as zero games.
    EXPECT_EQ(count_games_by_parentheses("missing.sgf"), -1);
}

// The bands leave gaps that fall back to UNDECIDED. For example, 0.33 is a loss, 0.34 is undecided
// and 0.35 is a skip. Likewise 0.5, 0.66 and 0.9 all stay undecided.
TEST(DecideSplit, BandsAreOpenIntervals) {
    const struct {
        float score;
        SplitDecision decision;
    } cases[] = {
        {-1.0f, SplitDecision::UNDECIDED}, {0.1f, SplitDecision::UNDECIDED},
        {0.11f, SplitDecision::LOSS},      {0.33f, SplitDecision::LOSS},
        {0.34f, SplitDecision::UNDECIDED}, {0.35f, SplitDecision::SKIP},
        {0.5f, SplitDecision::UNDECIDED},  {0.51f, SplitDecision::SKIP},
        {0.66f, SplitDecision::UNDECIDED}, {0.67f, SplitDecision::WIN},
        {0.89f, SplitDecision::WIN},       {0.9f, SplitDecision::UNDECIDED},
        {1.0f, SplitDecision::UNDECIDED},
    };
    for (const auto& c : cases) EXPECT_EQ(decide_split(c.score), c.decision) << c.score;
}

TEST(JudgedScore, FirstChildsMixedWinrateOrMinusOne) {
    set_default_settings();
    TestTree empty;
    // A root with no child, a child without visits, and a child with no value samples all give -1.
    EXPECT_EQ(judged_score(empty.root), -1.0f);

    TestTree unvisited;
    unvisited.add(10, 0.5f);
    EXPECT_EQ(judged_score(unvisited.root), -1.0f);

    TestTree no_value;
    no_value.add(10, 0.5f, 40, 0.75f);
    EXPECT_EQ(judged_score(no_value.root), -1.0f);

    TestTree valued;
    SearchNode* first = valued.add(10, 0.5f, 40, 0.75f);
    first->value_count = 4;
    first->black_value_sum = 4 * 0.25;
    // The child was created at 100 stones. The test takes this as half-way to the 200 at which the
    // late mix applies alone.
    first->stones_at_creation = 100;
    // Half-way to 200 stones: the mean of the early and late mixes.
    const float late = 0.58f * 0.75f + 0.42f * 0.25f;
    const float early = 0.28f * 0.75f + 0.72f * 0.25f;
    EXPECT_FLOAT_EQ(judged_score(valued.root), 0.5f * late + 0.5f * early);
}

// Judging starts seven moves before the end and steps back seven at a time. For 30 moves that
// means 23, 16 and 9. At 16 moves only move 9 is judged, and 15 moves give no position at all.
TEST_F(GeneSplit, JudgesPositionsSevenMovesApartFromTheEnd) {
    const struct {
        const char* name;
        int moves;
        std::vector<float> scores;
        std::vector<int> judged;
        std::vector<std::string> files;
    } cases[] = {
        {"15 moves: too short", 15, {}, {}, {}},
        {"16 moves: one attempt", 16, {}, {9}, {}},
        {"30 moves, undecided", 30, {0.0f, 0.95f, 0.5f}, {23, 16, 9}, {}},
        {"30 moves, won at once", 30, {0.8f}, {23}, {"win\\5.sgf"}},
        {"30 moves, lost on the second", 30, {0.9f, 0.2f}, {23, 16}, {"loss\\5.sgf"}},
        {"30 moves, too close", 30, {0.1f, 0.45f}, {23, 16}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 5 is the game number that names the written file. In "too close", 0.1 is undecided
        // and then 0.45 is a skip, which ends the game with no file.
        split_game(record(c.moves), 5, stub(c.scores));
        EXPECT_EQ(judged_, c.judged);
        EXPECT_EQ(directory_.file_names(), c.files);
        for (const std::string& file : c.files) {
            // The record ends with the judged position.
            EXPECT_EQ(main_line_moves(file), c.judged.back());
            std::filesystem::remove(file);
        }
    }
}

TEST_F(GeneSplit, RunsOverTheToolsOwnCountOfGames) {
    const struct {
        const char* name;
        std::string collection;
        std::vector<std::string> files;
        const char* messages;
    } cases[] = {
        {"one file per game, numbered from 1",
         game_text(16) + game_text(3) + "(;GM[1]SZ[9];B[aa];W[aa])" + game_text(17),
         {"win\\1.sgf", "win\\4.sgf"},
         "Total games in file: 4\nScore: 0.800000\nDumping WIN\nGENETIC moving to next game\n"
         "GENETIC moving to next game\n"
         "Game 3 not loaded: Illegal move\nGENETIC moving to next game\n"
         "Score: 0.800000\nDumping WIN\nGENETIC moving to next game\n"},
        {"a comment's parenthesis hides the second and third games",
         game_text(16) + game_text(16, "C[(]") + game_text(16),
         {"win\\1.sgf"},
         "Total games in file: 1\nScore: 0.800000\nDumping WIN\nGENETIC moving to next game\n"},
        {"a stray closing parenthesis hides no game",
         game_text(16) + ")" + game_text(16),
         {"win\\1.sgf", "win\\2.sgf"},
         "Total games in file: 2\nScore: 0.800000\nDumping WIN\nGENETIC moving to next game\n"
         "Score: 0.800000\nDumping WIN\nGENETIC moving to next game\n"},
        {"a count beyond the games read stops at the last",
         game_text(16, "C[)(]"),
         {"win\\1.sgf"},
         "Total games in file: 2\nScore: 0.800000\nDumping WIN\nGENETIC moving to next game\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory::write("games.sgf", c.collection);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        // Every position scores 0.8, which is a win. Games therefore differ only in whether they
        // load and whether they are long enough to be judged.
        run_genesplit({"3"}, "games.sgf", [](Game&) { return 0.8f; });
        // Standard output must hold this reply line and nothing else, whatever happens to the
        // games; the per-game messages appear only on the error stream.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "=3 \n\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages);
        std::filesystem::remove("games.sgf");
        EXPECT_EQ(directory_.file_names(), c.files);
        for (const std::string& file : c.files) std::filesystem::remove(file);
    }
}

TEST_F(GeneSplit, ReportsAFileItCannotWrite) {
    // A directory in the way of the file name.
    std::filesystem::create_directory("win\\1.sgf");
    testing::internal::CaptureStderr();
    split_game(record(16), 1, stub({0.8f}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Score: 0.800000\nDumping WIN\nCannot write win\\1.sgf\n"
              "GENETIC moving to next game\n");
}

TEST_F(GeneSplit, RefusesAFileItCannotOpen) {
    // A missing file and a directory both give the same error reply.
    for (const char* path : {"missing.sgf", "."}) {
        testing::internal::CaptureStdout();
        run_genesplit({}, path, stub({}));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "? Error opening file\n\n") << path;
    }
    // Neither call reaches the judge.
    EXPECT_TRUE(judged_.empty());
}

}  // namespace
