/*
 * Tests the move predictor, which scores a candidate move as a diamond pattern weight times the
 * weights of its feature bits. PriorWeights holds the built-in tables, diamond_pattern_code gives
 * the shape code around a point, and compute_move_features sets bits from several sources:
 * ownership and criticality statistics, tactics, edge distance, territory and moyo maps, and
 * distances to the last two moves. The feature bits read the process-wide OwnerStats singleton, so
 * each test resets or sets it before calling describe, and a case can depend on an earlier one
 * leaving nothing behind. move_predictor_score is checked against the product of the pattern
 * weight and the feature weights.
 */
#include "search/move_predictor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/owner_stats.h"

namespace {

// An all-zero map the size of the board arrays; as territory and moyo it sets neither map bit (73,
// 74), and it is describe's default for both.
const std::vector<int> NO_MAP(MAX_VERTICES, 0);

// One playout in which nothing ended black's: black owns nothing (low band),
// white everything (high band), and every criticality is negative, so 0.
void reset_ownership() {
    OwnerStats::reset_all();
    OwnerStats::instance().playouts = 1;
}

// Clears every counter first, so values from a previous case cannot linger at other vertices; then
// only this vertex's counts and the global playout and win totals are set.
void set_ownership(int vertex, int black_owned, int owner_won, int playouts, int black_wins) {
    OwnerStats::reset_all();
    OwnerStats& stats = OwnerStats::instance();
    stats.black_owned[vertex] = black_owned;
    stats.owner_won[vertex] = owner_won;
    stats.playouts = playouts;
    stats.black_wins = black_wins;
}

// Only features[0] is pre-filled with ones, so a missing clear would show up as stray bits among
// bits 0–63 only.
MoveFeatures describe(const Position& position, int vertex,
                      const std::vector<int>& territory = NO_MAP,
                      const std::vector<int>& moyo = NO_MAP) {
    MoveFeatures features;
    features.features[0] = ~std::uint64_t{0};  // must be cleared
    compute_move_features(features, position, territory, moyo, vertex);
    return features;
}

// Reads bits in ascending order across the two 64-bit words: bit b sits in word b / 64 at position
// b % 64, so bit 70 is bit 6 of features[1]. The sorted result lets tests compare against literal
// vectors directly.
std::vector<int> set_bits(const MoveFeatures& features) {
    std::vector<int> bits;
    for (int bit = 0; bit < 128; ++bit) {
        if ((features.features[bit / 64] >> (bit % 64)) & 1) bits.push_back(bit);
    }
    return bits;
}

const std::vector<std::string> EMPTY_9 = {
    ". . . . . . . . .", ". . . . . . . . .", ". . . . . . . . .",
    ". . . . . . . . .", ". . . . . . . . .", ". . . . . . . . .",
    ". . . . . . . . .", ". . . . . . . . .", ". . . . . . . . .",
};

std::vector<std::string> empty_rows(int size) {
    std::string row;
    for (int i = 0; i < size; ++i) row += ". ";
    return std::vector<std::string>(static_cast<std::size_t>(size), row);
}

// The two calls return the same address, so instance() is a single shared object. Exact float
// equality holds because the stored values are compared against the same float literals.
TEST(PriorWeights, InstanceHoldsTheCompiledInTables) {
    const PriorWeights& weights = PriorWeights::instance();
    EXPECT_EQ(&PriorWeights::instance(), &weights);
    ASSERT_EQ(weights.feature_weights.size(), 110u);
    EXPECT_EQ(weights.feature_weights[0], 0.247502f);
    EXPECT_EQ(weights.feature_weights[48], 0.0924487f);
    EXPECT_EQ(weights.feature_weights[66], 428.718f);
    EXPECT_EQ(weights.feature_weights[109], 2.05524f);

    const std::pair<std::int32_t, float> rows[] = {
        {0xAAAAAA, 0.564767f},    {0xAAAAFF, 0.00289212f}, {0xAAAAAB, 0.0374317f},
        {0xABAFFF, 0.000196618f}, {0xFFFFFF, 5.7515f},     {0x055AFF, 19.9162f},
    };
    for (const auto& [code, weight] : rows) {
        EXPECT_EQ(weights.pattern_weight(code), weight) << std::hex << code;
    }
    EXPECT_GE(weights.pattern_weights.size(), 6u);
    // A code missing from the table, here 0x000001, weighs 1.0, so an unknown shape leaves the
    // product unchanged.
    EXPECT_EQ(weights.pattern_weight(0x000001), 1.0f);
}

// A default-constructed PriorWeights gives bit 5 a weight of 1.0. The expected value multiplies
// the pattern weight first and then the bit weights in ascending order; exact float equality holds
// only if strength uses that same order.
TEST(PriorWeights, StrengthMultipliesPatternAndFeatureWeightsInBitOrder) {
    PriorWeights weights;
    weights.pattern_weights[0x123] = 3.0f;
    weights.feature_weights[2] = 0.5f;
    weights.feature_weights[70] = 7.0f;
    weights.feature_weights[109] = 0.25f;
    MoveFeatures move;
    move.pattern = 0x123;
    move.set(2);
    move.set(70);
    move.set(109);
    move.set(5);  // weight 1.0
    EXPECT_TRUE(move.has(70));
    EXPECT_FALSE(move.has(69));
    EXPECT_EQ(weights.strength(move), 3.0f * 0.5f * 7.0f * 0.25f);
    // 0x124 is not in the table, so the pattern factor falls back to 1.0.
    move.pattern = 0x124;
    EXPECT_EQ(weights.strength(move), 1.0f * 0.5f * 7.0f * 0.25f);
}

// A pass always gets pattern 0xFFFFFF and bit 10. Bit 65 is added with no previous pass, bit 66
// after one pass, and neither after two. The expected score multiplies the pattern weight by each
// set bit's weight; 428.718 is feature_weights[66] from the table test.
TEST(MovePredictor, PassScoresDependOnTheOpponentsPass) {
    Position position = position_from_rows(EMPTY_9, BLACK);
    struct Case {
        int passes;
        std::vector<int> bits;
        float score;
    };
    const Case cases[] = {
        {0, {10, 65}, 5.7515f * 0.845717f * 0.18686f},
        {1, {10, 66}, 5.7515f * 0.845717f * 428.718f},
        {2, {10}, 5.7515f * 0.845717f},
    };
    for (const Case& c : cases) {
        position.passes = c.passes;
        const MoveFeatures features = describe(position, PASS_MOVE);
        EXPECT_EQ(features.pattern, 0xFFFFFF);
        EXPECT_EQ(set_bits(features), c.bits) << "passes " << c.passes;
        EXPECT_EQ(move_predictor_score(position, NO_MAP, NO_MAP, PASS_MOVE), c.score);
    }
}

// Every case is checked for both colours, so on an empty board the code does not depend on the
// side to move. All four corners share one code on 19x19 and 3x3, but a 2x2 board gives a
// different corner code. K1 and A10 match as first-line points, and K2 and S10 match as
// second-line points.
TEST(DiamondPattern, EmptyBoardCodes) {
    struct Case {
        int size;
        const char* point;
        std::int32_t code;
    };
    const Case cases[] = {
        {19, "A1", 0xABAFFF},  {19, "A19", 0xABAFFF}, {19, "T1", 0xABAFFF},  {19, "T19", 0xABAFFF},
        {3, "A1", 0xABAFFF},   {3, "C3", 0xABAFFF},   {2, "A1", 0xEBEFFF},   {2, "A2", 0xEBEFFF},
        {2, "B1", 0xEBEFFF},   {2, "B2", 0xEBEFFF},   {19, "K10", 0xAAAAAA}, {19, "K1", 0xAAAAFF},
        {19, "A10", 0xAAAAFF}, {19, "K2", 0xAAAAAB},  {19, "S10", 0xAAAAAB},
    };
    for (const Case& c : cases) {
        for (int side : {BLACK, WHITE}) {
            const Position position = position_from_rows(empty_rows(c.size), side);
            EXPECT_EQ(diamond_pattern_code(position, vertex_of(c.size, c.point)), c.code)
                << c.size << "x" << c.size << " " << c.point << " side " << side;
        }
    }
}

TEST(DiamondPattern, CodesTheMoversStonesAsOwnInEveryOrientation) {
    // The heaviest shape of the table on the top edge at E9; then a shape
    // for white to move and its mirror image with the colours exchanged.
    const Position black = position_from_rows(
        {
            ". . O O . . . . .",
            ". . . X O O . . .",
            ". . . . X . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
        },
        BLACK);
    const Position white = position_from_rows(
        {
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . X",
            ". . . . . . . O X",
        },
        WHITE);
    const Position mirrored = position_from_rows(
        {
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            "O . . . . . . . .",
            "O X . . . . . . .",
        },
        BLACK);
    EXPECT_EQ(diamond_pattern_code(black, vertex_of(9, "E9")), 0x055AFF);
    EXPECT_EQ(PriorWeights::instance().pattern_weight(0x055AFF), 19.9162f);
    // Seen from the other side the same stones are a different shape.
    Position black_for_white = black;
    black_for_white.side_to_move = WHITE;
    EXPECT_NE(diamond_pattern_code(black_for_white, vertex_of(9, "E9")), 0x055AFF);
    // A shape for white and its mirror image with the colours exchanged for
    // black.
    EXPECT_EQ(diamond_pattern_code(white, vertex_of(9, "J3")),
              diamond_pattern_code(mirrored, vertex_of(9, "A3")));
}

TEST(MoveFeatures, OwnershipAndCriticalityBands) {
    const Position black = position_from_rows(EMPTY_9, BLACK);
    Position white = black;
    white.side_to_move = WHITE;
    const int v = vertex_of(9, "E5");
    struct Case {
        int black_owned, owner_won, playouts, black_wins;
        const Position* position;
        int ownership_bit;    // -1: none
        int criticality_bit;  // -1: none
    };
    // c is the mover's share of black_owned / playouts, so 1 − c for white; it picks exactly one
    // of ownership bits 0–9 (0 → bit 0, 0.1 → bit 1, 0.45 → bit 4, 1 → bit 9). k picks at most one
    // of bits 10–16: 0 → 10, 0.1 → 12, 0.5 → 16, 0.6 → none.
    const Case cases[] = {
        {0, 50, 100, 50, &black, 0, 10},    // c = 0, k = 0
        {0, 50, 100, 50, &white, 9, 10},    // c = 1
        {10, 50, 100, 50, &black, 1, 10},   // c = 0.1 starts the second band
        {45, 60, 100, 50, &black, 4, 12},   // k = 0.6 - 0.5 = 0.1 -> [0.07, 0.11)
        {55, 60, 100, 50, &white, 4, 12},   // white's share 0.45
        {50, 100, 100, 50, &black, 5, 16},  // k = 0.5
        {100, 60, 100, 0, &black, 9, -1},   // k = 0.6: above every band
        {100, 0, 100, 100, &black, 9, 10},  // k = -1 is raised to 0
    };
    // The loops check both that the expected bit is set and that every other bit in its range is
    // clear.
    for (const Case& c : cases) {
        set_ownership(v, c.black_owned, c.owner_won, c.playouts, c.black_wins);
        const MoveFeatures features = describe(*c.position, v);
        for (int bit = 0; bit < 10; ++bit) {
            EXPECT_EQ(features.has(bit), bit == c.ownership_bit)
                << "owned " << c.black_owned << " bit " << bit;
        }
        for (int bit = 10; bit < 17; ++bit) {
            EXPECT_EQ(features.has(bit), bit == c.criticality_bit)
                << "won " << c.owner_won << " bit " << bit;
        }
    }
}

// A point of a diagram with the feature bits that must be set and those
// that must stay clear; black to move, black owning nothing.
struct TacticalCase {
    const char* name;
    std::vector<std::string> rows;
    const char* point;
    // Cases pass either NO_MOVE or -1; in the two otherwise identical self-atari diagrams, bit 49
    // is set with NO_MOVE and clear with -1.
    int ko_point;
    std::vector<int> set;
    std::vector<int> clear;
};

TEST(MoveFeatures, TacticalBits) {
    // Each case lists only the bits it can decide. The working-ladder extension sets 107, while
    // the capturing extension and the self-atari cases keep it clear.
    const TacticalCase cases[] = {
        {"capture of five stones",
         {
             ". . . . . .",
             ". . . . . .",
             ". . . . . .",
             ". . . . . .",
             ". X X X X X",
             ". O O O O O",
         },
         "A1",
         NO_MOVE,
         {44, 47, 67},
         {41, 42, 43, 45, 46, 48, 57, 58, 59, 60, 61}},
        {"own and opponent string in atari",
         {
             ". . . . .",
             ". . . . .",
             "O O . . .",
             "X X O . .",
             ". O X . .",
         },
         "A1",
         NO_MOVE,
         {18, 21, 27, 41, 47, 59, 64},
         {17, 19, 20, 22, 23, 24, 48, 49, 57, 58, 60, 61, 107}},
        {"extension into a working ladder",
         {
             ". . . . . . .",
             ". . . . . . .",
             ". . . . . . .",
             ". . . . . . .",
             ". . O . . . .",
             "O X O . . . .",
             ". O . . . . .",
         },
         "B3",
         NO_MOVE,
         {17, 23, 27, 40, 54, 57, 107},
         {21, 22, 24, 28, 48, 59}},
        {"extension that captures: no ladder to read",
         {
             ". . . . . . . . .",
             ". . . . . . . . .",
             ". . . . . X . . .",
             ". . . . . O X . .",
             ". . . O X O X . .",
             ". . . . O X . . .",
             ". . . . . . . . .",
             ". . . . . . . . .",
             ". . . . . . . . .",
         },
         "E6",
         NO_MOVE,
         {17, 23, 42, 59},
         {41, 43, 107}},
        {"two strings in atari: the first in side order counts",
         {
             ". . . . . . . . .",
             ". . . . X . . . .",
             ". . . X O X . . .",
             ". . . . . O X . .",
             ". . . O X O X . .",
             ". . . . O X . . .",
             ". . . . . . . . .",
             ". . . . . . . . .",
             ". . . . . . . . .",
         },
         "E6",
         NO_MOVE,
         {17, 22, 42},
         {41, 43, 44}},
        {"self-atari beside an opponent with two liberties, ko point set",
         {
             ". . . . .",
             ". . . . .",
             ". . . . .",
             "O X . . .",
             ". . . . .",
         },
         "A1",
         NO_MOVE,
         {48, 49, 51},
         {50, 52, 107}},
        {"the same without a ko point",
         {
             ". . . . .",
             ". . . . .",
             ". . . . .",
             "O X . . .",
             ". . . . .",
         },
         "A1",
         -1,
         {48, 51},
         {49, 50}},
        {"two empty neighbours beside an own string of four liberties",
         {
             ". . . . .",
             ". . . . .",
             ". . . . .",
             ". X . . .",
             ". . . . .",
         },
         "A2",
         -1,
         {30, 40, 67},
         {28, 29, 31, 34, 36, 48}},
    };
    for (const TacticalCase& c : cases) {
        Position position = position_from_rows(c.rows, BLACK);
        // The ko point is written after the position is built, so each case controls it.
        position.ko_point = c.ko_point;
        // Resets ownership per case so black owns nothing, as the struct comment requires.
        reset_ownership();
        const MoveFeatures features = describe(position, vertex_of(position.size, c.point));
        for (int bit : c.set) EXPECT_TRUE(features.has(bit)) << c.name << ": bit " << bit;
        for (int bit : c.clear) EXPECT_FALSE(features.has(bit)) << c.name << ": bit " << bit;
    }
}

TEST(MoveFeatures, BandBitsFollowTheMoversShare) {
    // A1 saves an own string by capturing, for either colour: the rescue,
    // capture and opponent liberty bits each come with the band of the
    // mover's share of A1.
    Position position = position_from_rows(
        {
            ". . . . .",
            ". . . . .",
            "O O . . .",
            "X X O . .",
            ". O X . .",
        },
        BLACK);
    const int v = vertex_of(5, "A1");
    // The bands follow the mover's share of A1: 0.60 is high, 0.59 and 0.41 are middle, 0.40 is
    // low. For white the share is 1 − black_owned / 100, so 35 gives 0.65 (high) and 70 gives 0.30
    // (low).
    const struct {
        int black_owned;
        int side;
        int band;  // 0 high, 1 middle, 2 low
    } cases[] = {{60, BLACK, 0}, {59, BLACK, 1}, {41, BLACK, 1}, {40, BLACK, 2},
                 {35, WHITE, 0}, {50, WHITE, 1}, {70, WHITE, 2}};
    for (const auto& c : cases) {
        position.side_to_move = c.side;
        // owner_won and black_wins are zero; only the share varies here.
        set_ownership(v, c.black_owned, 0, 100, 0);
        const MoveFeatures features = describe(position, v);
        for (int band = 0; band < 3; ++band) {
            EXPECT_EQ(features.has(25 + band), band == c.band) << c.black_owned;
            EXPECT_EQ(features.has(45 + band), band == c.band) << c.black_owned;
            EXPECT_EQ(features.has(62 + band), band == c.band) << c.black_owned;
        }
    }
}

TEST(MoveFeatures, EdgeDistanceAndMaps) {
    const Position position = position_from_rows(empty_rows(19), BLACK);
    reset_ownership();
    const struct {
        const char* point;
        int bit;
    } cases[] = {{"A10", 67}, {"K2", 68}, {"C5", 69},  {"Q10", 70},
                 {"E15", 71}, {"F6", 72}, {"K10", 72}, {"T10", 67}};
    for (const auto& c : cases) {
        const MoveFeatures features = describe(position, vertex_of(19, c.point));
        for (int bit = 67; bit <= 72; ++bit) {
            EXPECT_EQ(features.has(bit), bit == c.bit) << c.point << " bit " << bit;
        }
        EXPECT_FALSE(features.has(73));
        EXPECT_FALSE(features.has(74));
    }

    const int v = vertex_of(19, "D4");
    std::vector<int> territory(MAX_VERTICES, 0);
    std::vector<int> moyo(MAX_VERTICES, 0);
    // A negative territory value sets bit 73 and a moyo value of 200 sets bit 74; a pass gets
    // neither map bit.
    territory[static_cast<std::size_t>(v)] = -3;
    EXPECT_TRUE(describe(position, v, territory, moyo).has(73));
    EXPECT_FALSE(describe(position, v, territory, moyo).has(74));
    moyo[static_cast<std::size_t>(v)] = 200;
    EXPECT_TRUE(describe(position, v, NO_MAP, moyo).has(74));
    EXPECT_FALSE(describe(position, PASS_MOVE, territory, moyo).has(73));
}

TEST(MoveFeatures, DistancesToTheLastMovesAndSharedStrings) {
    // White to move after black E4; D4 and E5 are white strings.
    Position position = position_from_rows(
        {
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . O . . . .",
            ". . . O X . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
            ". . . . . . . . .",
        },
        WHITE);
    reset_ownership();
    position.last_move = vertex_of(9, "E4");
    position.move_before_last = vertex_of(9, "A1");
    struct Case {
        const char* point;
        std::vector<int> set;  // among bits 75-106 and 108-109
    };
    const Case cases[] = {
        // Distance dx + dy + max(dx, dy) to E4 gives bit 73 + distance, to
        // A1 bit 89 + distance.
        {"D5", {76, 100, 109}},  // 3 and 11; touches D4 and E5, as E4 does
        {"E3", {75, 99}},        // 2 and 10; E4's own string is not next to E4
        {"C4", {77, 97, 108}},   // 4 and 8; touches D4
        {"J9", {87, 106}},       // 14 and 24 (17 or more)
        {"A9", {87, 105}},       // 14 and 16
        {"H1", {82, 103}},       // 9 and 14
    };
    for (const Case& c : cases) {
        const MoveFeatures features = describe(position, vertex_of(9, c.point));
        std::vector<int> bits;
        for (int bit : set_bits(features)) {
            if ((bit >= 75 && bit <= 106) || bit == 108 || bit == 109) bits.push_back(bit);
        }
        EXPECT_EQ(bits, c.set) << c.point;
    }

    // With the moves swapped, J9 is 8 + 8 + 8 = 24 from the last move A1, capped at bit 90. It is
    // 4 + 5 + 5 = 14 from E4, the move before last, giving bit 89 + 14 = 103.
    position.last_move = vertex_of(9, "A1");
    position.move_before_last = vertex_of(9, "E4");
    EXPECT_TRUE(describe(position, vertex_of(9, "J9")).has(90));
    EXPECT_TRUE(describe(position, vertex_of(9, "J9")).has(103));

    // The far bits start at distance 17.
    Position wide = position_from_rows(empty_rows(19), BLACK);
    wide.last_move = vertex_of(19, "K10");
    // 17 is the first capped distance: P16 at 17 takes the far bit 90, and O16 at 16 takes 73 + 16
    // = 89.
    EXPECT_TRUE(describe(wide, vertex_of(19, "P16")).has(90));  // 5 + 6 + 6
    EXPECT_TRUE(describe(wide, vertex_of(19, "O16")).has(89));  // 4 + 6 + 6

    // Without a last move (none, a pass, a resignation) and without a move
    // before it, none of these bits is set.
    for (int last : {NO_MOVE, PASS_MOVE, RESIGN_MOVE}) {
        position.last_move = last;
        position.move_before_last = last;
        const MoveFeatures features = describe(position, vertex_of(9, "D5"));
        for (int bit = 75; bit <= 109; ++bit) {
            // Bit 107 is a tactical bit (the ladder case sets it), not a distance bit, so it is
            // skipped.
            if (bit == 107) continue;
            EXPECT_FALSE(features.has(bit)) << "last " << last << " bit " << bit;
        }
    }
}

TEST(MovePredictor, ScoreIsThePatternTimesTheFeatureWeights) {
    const Position position = position_from_rows(empty_rows(19), BLACK);
    const int v = vertex_of(19, "K10");
    set_ownership(v, 50, 50, 100, 50);  // c = 0.5, k = 0
    const MoveFeatures features = describe(position, v);
    EXPECT_EQ(set_bits(features), (std::vector<int>{5, 10, 72}));
    EXPECT_EQ(features.pattern, 0xAAAAAA);
    const auto& weights = PriorWeights::instance().feature_weights;
    EXPECT_EQ(move_predictor_score(position, NO_MAP, NO_MAP, v),
              0.564767f * weights[5] * weights[10] * weights[72]);
}

}  // namespace
