/*
 * Checks how Position picks playout moves and the 3x3 pattern table that weighs them. The global
 * operator new and delete are replaced here so one test can count the calling thread's heap
 * allocations over whole playouts. patterns() loads the default settings once and builds the
 * compiled-in table, and the PlayOutMove fixture calls it before each test. FlatPatterns briefly
 * installs a table with one black weight everywhere, so candidate weights become predictable.
 * Positions come from row diagrams read from the top, and after_move adds the opponent's last move
 * and capture flag as a playout would see them.
 */
#include "board/playout_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "board/board_checks.h"
#include "board/board_fixture.h"
#include "board/playout_pattern_table.h"
#include "board/position.h"
#include "frontend/startup.h"
#include "util/settings.h"

// Counts the calling thread's heap allocations, so a test can tell that a
// stretch of code allocates nothing.
namespace {
// Each thread has its own counter, so allocations on other threads cannot disturb a measurement.
thread_local long heap_allocations = 0;
}  // namespace

// Kept out of line: inlined, the compiler would see free() meet new.
[[gnu::noinline]] void* operator new(std::size_t bytes) {
    ++heap_allocations;
    // malloc(0) may return null, which would look like failure, so a zero-byte request asks for
    // one byte instead; a real null from malloc throws bad_alloc, as operator new must.
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) return memory;
    throw std::bad_alloc();
}
// The memory comes from malloc, so both the plain and the sized delete hand it back with free, and
// the size is not needed.
[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using Rows = std::vector<std::string>;

// Turns a point name such as "C3" into the vertex number for this board's size.
int at(const Board& board, const std::string& point) {
    return vertex_of(board.size, point);
}

// The compiled-in table, built on first use, with the tuning constants at
// their start values.
const PlayoutPatternTable& patterns() {
    // The comma expression runs set_default_settings once, while the function-local static is
    // first initialised; later calls skip it.
    static const bool settings_ready = (set_default_settings(), true);
    (void)settings_ready;
    ensure_playout_patterns();
    return *playout_patterns;
}

// A position as the playout finds it after the opponent's stone at last.
Position after_move(const Rows& rows, int to_move, const std::string& last, bool captured) {
    Position position = position_from_rows(rows, to_move);
    position.last_move = at(position, last);
    position.last_move_captured = captured;
    // Every position built here starts with ko_point at -1; tests that want a ko set one
    // themselves.
    position.ko_point = -1;
    return position;
}

bool contains(const std::vector<int>& list, int point) {
    return std::find(list.begin(), list.end(), point) != list.end();
}

TEST(PatternCode, ReadsNeighboursAndAtariBits) {
    // Around C3: white everywhere but C2 (empty) and C4, a black stone in
    // atari.
    const Position position = position_from_rows(
        {
            ". . O . .",
            ". O X O .",
            ". O . O .",
            ". O . O .",
            ". . . . .",
        },
        BLACK);
    const int c3 = at(position, "C3");
    EXPECT_EQ(position.pattern_code(c3), 0x16551);
    // With the code's top bits, 0x16551 >> 16 = 1, passed as atari flags and no colour swap,
    // canonical_code returns the code unchanged, so it is already in canonical form.
    EXPECT_EQ(position.canonical_code(c3, 0x1, false), 0x16551);
    // For white to move the stones swap colours and the code is no longer
    // its own canonical form.
    EXPECT_NE(position.canonical_code(c3, 0x1, true), 0x16551);
}

// For each row the code must be one of the compiled-in codes, and the black table must hold
// exactly the listed weight.
TEST(PlayoutPatternTable, HoldsTheTellingRows) {
    const PlayoutPatternTable& table = patterns();
    struct Row {
        int code;
        float weight;
    };
    const Row rows[] = {
        {0x0aaaa, 0.145405f},    {0x0aabf, 0.00337177f}, {0x0aeff, 5.42225e-05f},
        {0x000aa, 0.000542525f}, {0x01159, 24.8571f},    {0x16551, 5.98725f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_TRUE(std::find(playout_pattern_codes, playout_pattern_codes + PLAYOUT_PATTERN_COUNT,
                              row.code) != playout_pattern_codes + PLAYOUT_PATTERN_COUNT);
        EXPECT_EQ(table.weights[BLACK][row.code], row.weight);
        // The white table holds the same weight under the colour-swapped code, so the same shape
        // is found for either mover.
        EXPECT_EQ(table.weights[WHITE][swap_pattern_colors(row.code)], row.weight);
    }
}

// Sorting and then looking for equal neighbours catches any code listed twice. The lightest and
// heaviest weights must be the values shown.
TEST(PlayoutPatternTable, CompiledInRowsAreDistinctCanonicalAndInRange) {
    std::vector<int> codes(playout_pattern_codes, playout_pattern_codes + PLAYOUT_PATTERN_COUNT);
    std::sort(codes.begin(), codes.end());
    EXPECT_TRUE(std::adjacent_find(codes.begin(), codes.end()) == codes.end());
    const auto [lightest, heaviest] = std::minmax_element(
        playout_pattern_weights, playout_pattern_weights + PLAYOUT_PATTERN_COUNT);
    EXPECT_EQ(*lightest, 5.42225e-05f);
    EXPECT_EQ(*heaviest, 24.8571f);
    // Each code laid out around the centre of a 3x3 board is its own
    // canonical form.
    Board scratch;
    // A 3x3 board with its border is 5 wide, so the centre is 2 + 2 * 5 = 12 and its eight
    // neighbours are 6, 7, 8, 11, 13, 16, 17 and 18.
    scratch.set_size(3);
    const int centre = 12;
    const int neighbors[8] = {6, 7, 8, 11, 13, 16, 17, 18};
    for (int code : codes) {
        for (int i = 0; i < 8; ++i) {
            // Neighbour i takes the two bits at 14 - 2i, so vertex 6 gets bits 14 and 15 and
            // vertex 18 bits 0 and 1; code >> 16 supplies the atari flags.
            scratch.point_color[neighbors[i]] =
                static_cast<std::uint8_t>((code >> (14 - 2 * i)) & 3);
        }
        ASSERT_EQ(scratch.canonical_code(centre, code >> 16, false), code) << std::hex << code;
    }
}

// Walks every possible code, listed or not: the white weight must equal the black weight of the
// colour-swapped code.
TEST(PlayoutPatternTable, WhiteEntryIsTheBlackEntryWithColoursSwapped) {
    const PlayoutPatternTable& table = patterns();
    for (int code = 0; code < PATTERN_CODE_COUNT; ++code) {
        ASSERT_EQ(table.weights[WHITE][code], table.weights[BLACK][swap_pattern_colors(code)])
            << std::hex << code;
    }
}

// The board turned by one of the eight symmetries of the square.
Rows transformed(const Rows& rows, int symmetry) {
    const int n = static_cast<int>(rows.size());
    Rows out(rows.size(), std::string(2 * rows.size() - 1, ' '));
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            int tr = r;
            int tc = c;
            if (symmetry & 1) tc = n - 1 - tc;
            if (symmetry & 2) tr = n - 1 - tr;
            if (symmetry & 4) std::swap(tr, tc);
            out[static_cast<std::size_t>(tr)][2 * static_cast<std::size_t>(tc)] =
                rows[static_cast<std::size_t>(r)][2 * static_cast<std::size_t>(c)];
        }
    }
    return out;
}

// For each non-identity symmetry, each empty point and its image must get equal weights for both
// colours. The tests below use the same coordinate steps as transformed.
TEST(PlayoutPatternTable, WeightsDoNotDependOnTheBoardsOrientation) {
    // clang-format off
    const Rows rows = {
        ". . O . . . .",
        ". O X O . X .",
        ". O . O X . O",
        "X X O . O X .",
        ". O X X . O .",
        "O . O X . . .",
        ". . . O X . .",
    };
    // clang-format on
    const PlayoutPatternTable& table = patterns();
    const Position original = position_from_rows(rows, BLACK);
    const int n = original.size;
    for (int symmetry = 1; symmetry < 8; ++symmetry) {
        SCOPED_TRACE(symmetry);
        // The image board is rebuilt from transformed rows, so its pattern codes come from a
        // different neighbour order around each point.
        const Position image = position_from_rows(transformed(rows, symmetry), BLACK);
        for (int y = 1; y <= n; ++y) {
            for (int x = 1; x <= n; ++x) {
                const int v = original.vertex_at(x, y);
                if (original.point_color[v] != EMPTY) continue;
                // Rows count from the top: row index n - y, column index x - 1.
                int tr = n - y;
                int tc = x - 1;
                if (symmetry & 1) tc = n - 1 - tc;
                if (symmetry & 2) tr = n - 1 - tr;
                if (symmetry & 4) std::swap(tr, tc);
                // Back to coordinates: column index tc is x = tc + 1, and row index tr is y = n -
                // tr. For symmetry 1 on this 7 x 7 board, A1 has tr = 6 and tc = 0, mirrored to tc
                // = 6, so it maps to G1.
                const int w = image.vertex_at(tc + 1, n - tr);
                for (int color : {BLACK, WHITE}) {
                    EXPECT_EQ(table.weights[color][original.pattern_code(v)],
                              table.weights[color][image.pattern_code(w)])
                        << original.vertex_to_gtp(v);
                }
            }
        }
    }
}

// On an empty board only closeness to the border tells points apart. edges is 0 inside, 1 on a
// side and 2 in a corner: (1, 1) gives 2 and (1, 10) gives 1, each with its own expected weight
// for both colours.
TEST(PlayoutPatternTable, EmptyBoardPointsGetTheTellingWeights) {
    const PlayoutPatternTable& table = patterns();
    Position position;
    position.set_size_and_rehash(19);
    for (int y = 1; y <= 19; ++y) {
        for (int x = 1; x <= 19; ++x) {
            const int edges = (x == 1 || x == 19) + (y == 1 || y == 19);
            const float expected = edges == 0 ? 0.145405f : edges == 1 ? 0.00337177f : 5.42225e-05f;
            const int code = position.pattern_code(position.vertex_at(x, y));
            EXPECT_EQ(table.weights[BLACK][code], expected) << x << "," << y;
            EXPECT_EQ(table.weights[WHITE][code], expected) << x << "," << y;
        }
    }
}

// Given the same code twice, the table keeps the first weight, 2.0, for black and for the white
// lookup of that code. A code not listed at all weighs 1.0.
TEST(PlayoutPatternTable, FirstListingOfACodeWinsAndMissingCodesWeighOne) {
    const std::int32_t codes[] = {0x0aaaa, 0x0aaaa};
    const float weights[] = {2.0f, 3.0f};
    const PlayoutPatternTable table(codes, weights, 2);
    EXPECT_EQ(table.weights[BLACK][0x0aaaa], 2.0f);
    EXPECT_EQ(table.weights[WHITE][0x0aaaa], 2.0f);
    EXPECT_EQ(table.weights[BLACK][0x0aabf], 1.0f);
}

// Each diagram is an eye space enclosed by white, with start a point inside it, and vital_point is
// asked about white's space. Straight four, square four, seven points, a space touching a black
// stone and two points expect nothing added.
TEST(VitalPoint, PicksTheKeyPointOfSmallEyeSpaces) {
    struct Case {
        const char* name;
        Rows rows;
        const char* start;
        const char* vital;  // nullptr: none
    };
    const Case cases[] = {
        {"straight three",
         {
             ". . . . .",
             ". . . . .",
             ". . . . .",
             "O O O O O",
             "O . . . O",
         },
         "B1",
         "C1"},
        {"bent three",
         {
             ". . . . .",
             ". . . . .",
             "O O . . .",
             ". O . . .",
             ". . O . .",
         },
         "A2",
         "A1"},
        {"pyramid four",
         {
             ". . . . . .",
             ". . . . . .",
             ". . . . . .",
             ". O O O . .",
             "O O . O O .",
             "O . . . O .",
         },
         "B1",
         "C1"},
        {"bent four in the corner",
         {
             ". . . . .",
             ". . . . .",
             "O O . . .",
             ". O O O .",
             ". . . O .",
         },
         "A1",
         "B1"},
        {"straight four away from the corner",
         {
             ". . . . . .",
             ". . . . . .",
             ". . . . . .",
             ". . . . . .",
             "O O O O O O",
             "O . . . . O",
         },
         "B1",
         nullptr},
        {"square four",
         {
             ". . . . .",
             ". O O . .",
             "O . . O .",
             "O . . O .",
             ". O O . .",
         },
         "B2",
         nullptr},
        {"bulky five",
         {
             ". . . . . .",
             ". O O . . .",
             "O . . O . .",
             "O . . . O .",
             ". O O O . .",
             ". . . . . .",
         },
         "B3",
         "C3"},
        {"crossed five",
         {
             ". . . . . .",
             ". . O . . .",
             ". O . O . .",
             "O . . . O .",
             ". O . O . .",
             ". . O . . .",
         },
         "C4",
         "C3"},
        {"crossed five and one",
         {
             ". . . . . .",
             ". . O . . .",
             ". O . O . .",
             "O . . . O .",
             "O . . O . .",
             ". O O . . .",
         },
         "C4",
         "C3"},
        {"rectangular six in the corner",
         {
             ". . . . .",
             ". . . . .",
             "O O O . .",
             ". . . O .",
             ". . . O .",
         },
         "A1",
         "B2"},
        {"seven points",
         {
             ". . . . . . . .",
             ". . . . . . . .",
             ". . . . . . . .",
             ". . . . . . . .",
             ". . . . . . . .",
             ". . . . . . . .",
             "O O O O O O O O",
             ". . . . . . . O",
         },
         "A1",
         nullptr},
        {"touching a black stone",
         {
             ". . . . .",
             ". . . . .",
             ". . . . .",
             "O O O O O",
             "O . . . X",
         },
         "B1",
         nullptr},
        {"two points",
         {
             ". . . . .",
             ". . . . .",
             ". . . . .",
             "O O O O .",
             "O . . O .",
         },
         "B1",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Position position = position_from_rows(c.rows, BLACK);
        // The leading 7 must survive, which shows that vital_point appends to the list and leaves
        // earlier entries alone.
        std::vector<int> candidates = {7};
        position.vital_point(WHITE, at(position, c.start), candidates);
        std::vector<int> expected = {7};
        if (c.vital != nullptr) expected.push_back(at(position, c.vital));
        EXPECT_EQ(candidates, expected);
    }
}

// Every playout test runs with the compiled-in table and the start values of
// the tuning constants.
class PlayOutMove : public ::testing::Test {
  protected:
    // Sets up the default settings and the table before each test body, so tuning constants such
    // as min_candidate_weight hold their start values.
    void SetUp() override { patterns(); }
};

TEST_F(PlayOutMove, PassesWhenNoPointIsEligible) {
    // Every empty point is an eye of black, so a hopeless fill for white.
    Position position = position_from_rows(
        {
            ". X . X .",
            "X X X X X",
            "X X X X X",
            "X X X X X",
            ". X . X .",
        },
        BLACK);
    // Each call passes, flips side_to_move and records PASS_MOVE. passes climbs to 4 and stays
    // there, while move_number counts every pass and reaches 5.
    for (int expected_passes : {1, 2, 3, 4, 4}) {
        const int mover = position.side_to_move;
        EXPECT_EQ(position.play_playout_move(), PASS_MOVE);
        EXPECT_EQ(position.passes, expected_passes);
        EXPECT_EQ(position.side_to_move, 1 - mover);
        EXPECT_EQ(position.last_move, PASS_MOVE);
    }
    EXPECT_EQ(position.move_number, 5u);
}

TEST_F(PlayOutMove, NeverTakesTheKoPoint) {
    // White B2 has just taken a black stone on C2; retaking there at once is
    // the only capture and the heaviest local candidate.
    const Position start = after_move(
        {
            ". . . . .",
            ". . . . .",
            ". X O . .",
            "X O . O .",
            ". X O . .",
        },
        BLACK, "B2", true);
    Position ko = start;
    ko.ko_point = at(ko, "C2");
    // Draws are random, so 200 trials: in none may the ko point be played or listed, though a
    // candidate list must be built each time.
    for (int trial = 0; trial < 200; ++trial) {
        Position position = ko;
        ASSERT_NE(position.play_playout_move(), ko.ko_point);
        ASSERT_FALSE(position.playout_candidates.empty());
        ASSERT_FALSE(contains(position.playout_candidates, ko.ko_point));
    }
    // Without the ko the capture is a candidate.
    Position free = start;
    free.play_playout_move();
    EXPECT_TRUE(contains(free.playout_candidates, at(free, "C2")));

    // The random draws skip the ko point too: with every other point an eye,
    // black passes.
    Position eyes = position_from_rows(
        {
            ". X . X O",
            "X X X X .",
            "X X X X X",
            "X X X X X",
            ". X . X .",
        },
        BLACK);
    // E4 is the only empty point that is not a black eye, since white E5 touches it; making it the
    // ko point leaves nothing eligible.
    eyes.ko_point = at(eyes, "E4");
    EXPECT_EQ(eyes.play_playout_move(), PASS_MOVE);
}

// Empty counts of 361, 128, 127 and 81 give 5, 2, 1 and 1 draws, which is the empty count divided
// by 64 and rounded down.
TEST_F(PlayOutMove, DrawsOncePerSixtyFourEmptyPoints) {
    struct Case {
        int size;
        int stones;
        int draws;
    };
    const Case cases[] = {{19, 0, 5}, {12, 16, 2}, {12, 17, 1}, {9, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size * c.size - c.stones);
        Position position;
        position.set_size_and_rehash(c.size);
        for (int i = 0; i < c.stones; ++i) {
            // Black fills the row y = 4 and then starts on y = 7 (12 per row on size 12). Each
            // solid row keeps liberties above and below, so nothing is captured and the empty
            // count is exactly size squared minus stones.
            position.play(BLACK, position.vertex_at(1 + i % c.size, 4 + 3 * (i / c.size)));
        }
        // Black to move with no last move means no local candidates, so only the random draws and
        // the pass fill playout_weights.
        position.side_to_move = BLACK;
        position.last_move = NO_MOVE;
        position.play_playout_move();
        // One entry per draw, then the pass.
        ASSERT_EQ(position.playout_weights.size(), static_cast<std::size_t>(c.draws + 1));
        EXPECT_EQ(position.playout_weights.back().vertex, PASS_MOVE);
    }
}

// Local candidates come from the last move's surroundings. After a pass, or when the last-move
// point D4 holds no stone, none are built, and urgent points passed in are left as they were.
TEST_F(PlayOutMove, NoLocalCandidatesAfterAPassOrAVanishedStone) {
    Position position = position_from_rows(
        {
            ". . . . .",
            ". . . . .",
            ". . O . .",
            ". . . . .",
            ". . . . .",
        },
        BLACK);
    const int urgent = at(position, "A1");
    for (int last : {PASS_MOVE, at(position, "D4")}) {
        Position copy = position;
        copy.last_move = last;
        // urgent_points is preset to A1 to show that these paths neither clear it nor add to it.
        copy.urgent_points = {urgent};
        copy.play_playout_move();
        EXPECT_TRUE(copy.playout_candidates.empty());
        EXPECT_EQ(copy.urgent_points, std::vector<int>{urgent});
    }
}

TEST_F(PlayOutMove, SavesOwnStringsInAtariOrRemembersTheLiberty) {
    // White C3 ataris black C2, which can run out at C1.
    Position runs = after_move(
        {
            ". . . . .",
            ". . . . .",
            ". . O . .",
            ". O X O .",
            ". . . . .",
        },
        BLACK, "C3", false);
    runs.play_playout_move();
    // Running to C1 gives the string liberties at B1 and D1, so C1 comes first and nothing needs
    // remembering as urgent.
    EXPECT_EQ(runs.playout_candidates.front(), at(runs, "C1"));
    EXPECT_TRUE(runs.urgent_points.empty());

    // Running out at C1 would be a self-atari: white is to capture there next.
    Position trapped = after_move(
        {
            ". . . . .",
            ". . . . .",
            ". . O . .",
            ". O X O .",
            ". O . O .",
        },
        BLACK, "C3", false);
    trapped.play_playout_move();
    // With B1 and D1 white, C1 would leave the string one liberty, so it is not offered; C1 goes
    // into urgent_points instead.
    EXPECT_FALSE(contains(trapped.playout_candidates, at(trapped, "C1")));
    EXPECT_EQ(trapped.urgent_points, std::vector<int>{at(trapped, "C1")});
}

TEST_F(PlayOutMove, OffersTheVitalPointAfterACapture) {
    // White A1 closes a straight three on the edge; its vital point C1 is
    // not next to A1, so only the eye-space rule can offer it.
    const Position position = after_move(
        {
            ". . . . .",
            ". . . . .",
            ". . . . .",
            "O O O O O",
            "O . . . O",
        },
        BLACK, "A1", true);
    Position copy = position;
    // The candidates must be exactly C1: the eye-space rule is the only source of a local
    // suggestion here.
    copy.play_playout_move();
    EXPECT_EQ(copy.playout_candidates, std::vector<int>{at(position, "C1")});
}

// Swaps in a table that gives every neighbourhood the same weight for black,
// and puts the compiled-in table back however the test ends.
class FlatPatterns {
  public:
    // saved_ copies whatever table is installed at construction, which is the compiled-in one once
    // the fixture has called patterns().
    FlatPatterns() : saved_(std::make_unique<PlayoutPatternTable>(patterns())) {}
    // Reinstalling the copy from the destructor brings the table back even when a failed assertion
    // ends the test early.
    ~FlatPatterns() { PlayoutPatternTable::install(std::move(saved_)); }
    void set(float weight) {
        auto flat = std::make_unique<PlayoutPatternTable>(*saved_);
        // Only the black half is flattened, since black moves in every test using this helper; the
        // white half keeps its copied weights.
        std::fill(flat->weights[BLACK].begin(), flat->weights[BLACK].end(), weight);
        PlayoutPatternTable::install(std::move(flat));
    }

  private:
    std::unique_ptr<PlayoutPatternTable> saved_;
};

TEST_F(PlayOutMove, DropsLightLocalCandidates) {
    // Around a lone white stone every ring point weighs what the table says,
    // untouched by liberty factors.
    const Position position = after_move(
        {
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . O . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
        },
        BLACK, "E5", false);
    FlatPatterns flat;
    for (float weight : {0.1f, 0.2f}) {
        SCOPED_TRACE(weight);
        // Each set builds a new table from the saved copy, so weights never build on an earlier
        // set.
        flat.set(weight);
        Position copy = position;
        const int move = copy.play_playout_move();
        EXPECT_EQ(copy.playout_candidates.size(), 8u);
        // 9 x 9 with one stone leaves 80 empty points, one draw by the 64-point rule. So dropping
        // all eight ring points leaves one draw entry plus the pass. Otherwise the eight kept
        // candidates fill playout_weights with running sums ending at 8 * weight, and the move
        // played is one of them.
        if (weight < min_candidate_weight) {
            // All dropped: one random draw and the pass decide.
            ASSERT_EQ(copy.playout_weights.size(), 2u);
            EXPECT_EQ(copy.playout_weights.back().vertex, PASS_MOVE);
        } else {
            ASSERT_EQ(copy.playout_weights.size(), 8u);
            EXPECT_FLOAT_EQ(copy.playout_weights.back().cumulative_weight, 8 * weight);
            EXPECT_TRUE(contains(copy.playout_candidates, move));
        }
    }
}

TEST_F(PlayOutMove, WeighsLocalCandidatesByLibertiesAndDistance) {
    struct Case {
        const char* name;
        Rows rows;
        const char* last;
        bool captured;
        const char* first;
        float factor;
    };
    const Case cases[] = {
        {"the vital point away from the last move",
         {
             ". . . . .",
             ". . . . .",
             ". . . . .",
             "O O O O O",
             "O . . . O",
         },
         "A1",
         true,
         "C1",
         distant_candidate_factor},
        {"running out of atari two rows down",
         {
             ". . . . .",
             ". . . . .",
             ". . O . .",
             ". O X O .",
             ". . . . .",
         },
         "C3",
         false,
         "C1",
         own_atari_factor * distant_candidate_factor},
        {"capturing the stone that just captured",
         {
             ". . . . .",
             ". . . . .",
             ". X O . .",
             "X O . O .",
             ". X O . .",
         },
         "B2",
         true,
         "C2",
         opp_atari_factor},
    };
    const float weight = 0.1f;
    FlatPatterns flat;
    flat.set(weight);
    // The first entry's cumulative weight is its own weight: the flat weight times the factor for
    // its kind, for example 0.1 * opp_atari_factor for taking the stone that just captured.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position position = after_move(c.rows, BLACK, c.last, c.captured);
        position.play_playout_move();
        ASSERT_FALSE(position.playout_weights.empty());
        EXPECT_EQ(position.playout_weights.front().vertex, at(position, c.first));
        EXPECT_FLOAT_EQ(position.playout_weights.front().cumulative_weight, weight * c.factor);
    }
}

TEST_F(PlayOutMove, PlaysWholeGamesWithoutAllocating) {
    for (int game = 0; game < 4; ++game) {
        Position position;
        position.set_size_and_rehash(game % 2 == 0 ? 9 : 19);
        // Reserving 64 up front lets the vectors hold a playout's lists without growing, so any
        // counted allocation comes from the move code itself.
        position.playout_candidates.reserve(64);
        position.playout_weights.reserve(64);
        position.urgent_points.reserve(64);
        const long before = heap_allocations;
        int moves = 0;
        // Stops once passes reaches 2 or after 1000 moves, whichever comes first, and then checks
        // the count and the board.
        while (position.passes < 2 && moves < 1000) {
            position.play_playout_move();
            ++moves;
        }
        EXPECT_EQ(heap_allocations, before);
        EXPECT_TRUE(board_is_consistent(position));
    }
}

}  // namespace
