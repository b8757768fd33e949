/*
 * Tests the key tables, the per-thread generator and the move rules of Position. The Zobrist
 * tables are filled from a generator seeded with ZOBRIST_SEED and checked against fixed values.
 * Each later test changes a position through set_size_and_rehash, play or direct field writes,
 * then checks the stored full_hash and stones_hash against compute_full_hash or
 * hashes_are_consistent. Ko, legal_moves order, pass counting and symmetric_min_hash are checked
 * the same way, with symmetric_min_hash expected to give one value under all eight board
 * symmetries.
 */
#include "board/position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "board/random.h"
#include "board/zobrist.h"
#include "board_checks.h"
#include "board_fixture.h"

namespace {

// Both the seeded generator state and the filled tables must equal fixed values, so any change to
// the seeding or to the fill order shows up here.
TEST(Zobrist, GeneratorAndKeyTablesMatchTheBookKeys) {
    Xoroshiro128Plus generator;
    generator.seed(ZOBRIST_SEED);
    EXPECT_EQ(generator.s0, 0x22C9409DULL);
    EXPECT_EQ(generator.s1, 0x6009DA4B0422C59ULL);

    init_zobrist_keys();
    EXPECT_EQ(square_keys[BLACK][0], 0xDBABEDF6A9B4E2ADULL);
    EXPECT_EQ(square_keys[BLACK][1], 0xBC2EFC1B374A67CEULL);
    EXPECT_EQ(prisoner_keys[BLACK][0], 0x157FEB6FFBDC685EULL);
    EXPECT_EQ(pass_keys[0], 0xEDEFFF7CF17C0CC2ULL);
    EXPECT_EQ(pass_keys[4], 0xFB7EFD9F8CA7ED62ULL);
    // Row boundaries of the fill order.
    EXPECT_EQ(square_keys[WHITE][0], 0xFECFBFBF7E744FF1ULL);
    EXPECT_EQ(square_keys[EMPTY][0], 0xE9F7BFC7AE0B0169ULL);
    EXPECT_EQ(square_keys[OFF_BOARD][728], 0xFEF777BF7B4209EBULL);
    // Index 1457 is the highest prisoner key the hash uses, as PrisonerKeysStopAtTheLastCount
    // below relies on.
    EXPECT_EQ(prisoner_keys[WHITE][1457], 0xAB4ABDE31E9EE1F3ULL);
}

// Repeated calls on one thread must return the same generator, and successive next() calls must
// advance it, so two draws differ.
TEST(Random, ThreadGeneratorIsPerThreadAndContinues) {
    Xoroshiro128Plus& mine = thread_rng();
    EXPECT_EQ(&mine, &thread_rng());
    const std::uint64_t first = mine.next();
    EXPECT_NE(first, thread_rng().next());

    Xoroshiro128Plus* other = nullptr;
    std::uint64_t other_state = 0;
    // The worker stores its generator's address and state in captured locals, and they are read
    // only after join(). Another thread must get a distinct generator with a nonzero combined
    // state.
    std::thread worker([&] {
        other = &thread_rng();
        other_state = other->s0 ^ other->s1;
    });
    worker.join();
    EXPECT_NE(other, &mine);
    EXPECT_NE(other_state, 0u);
}

// Flipping side_to_move alone changes the recomputed hash by exactly BLACK_TO_MOVE_HASH, so the
// side term is a single XOR.
TEST(Position, FreshBoardHashes) {
    Position position;
    position.set_size_and_rehash(19);
    const std::uint64_t kept = position.full_hash;
    EXPECT_EQ(position.compute_full_hash(), kept);
    position.side_to_move = WHITE;
    EXPECT_EQ(position.compute_full_hash(), kept ^ BLACK_TO_MOVE_HASH);
    position.side_to_move = BLACK;
    // Recomputing with black to move again writes full_hash back in step with the board before the
    // consistency check.
    position.compute_full_hash();
    EXPECT_TRUE(hashes_are_consistent(position));

    Position small;
    small.set_size_and_rehash(9);
    // Empty boards of 9 and 19 must not share a stones hash.
    EXPECT_NE(small.stones_hash, position.stones_hash);
}

TEST(Position, PassesEnterTheFullHash) {
    Position position;
    position.set_size_and_rehash(9);
    position.play(BLACK, position.vertex_at(5, 5));
    // Computing on a temporary copy leaves the position's own stored full_hash untouched for the
    // comparison below.
    const std::uint64_t scratch = Position(position).compute_full_hash();
    const std::uint64_t stones = position.stones_hash;
    ASSERT_EQ(position.full_hash, scratch);

    position.play(WHITE, PASS_MOVE);
    EXPECT_EQ(position.passes, 1);
    EXPECT_EQ(position.last_move, PASS_MOVE);
    EXPECT_EQ(position.move_before_last, position.vertex_at(5, 5));
    EXPECT_EQ(position.side_to_move, BLACK);
    EXPECT_EQ(position.stones_hash, stones);
    // A pass leaves stones_hash alone. full_hash loses pass_keys[0] and gains pass_keys[1], so the
    // pass count is hashed by its value, together with the side-to-move flip.
    EXPECT_EQ(position.full_hash, scratch ^ BLACK_TO_MOVE_HASH ^ pass_keys[0] ^ pass_keys[1]);
    EXPECT_TRUE(hashes_are_consistent(position));

    position.play(BLACK, position.vertex_at(3, 3));
    EXPECT_EQ(position.passes, 0);
    EXPECT_EQ(position.full_hash, Position(position).compute_full_hash());

    // RESIGN_MOVE is recorded like a pass: four of them raise passes to 4 and set last_move to
    // PASS_MOVE.
    for (int i = 0; i < 4; ++i) position.play(position.side_to_move, RESIGN_MOVE);
    EXPECT_EQ(position.passes, 4);
    EXPECT_EQ(position.last_move, PASS_MOVE);
    const std::uint64_t four = position.full_hash;
    // passes stays at 4, so a fifth pass only flips the side term. move_number still counts every
    // play: 1 stone, 1 pass, 1 stone, 4 resigns and 1 pass make 8.
    position.play(position.side_to_move, PASS_MOVE);
    EXPECT_EQ(position.passes, 4);
    EXPECT_EQ(position.full_hash, four ^ BLACK_TO_MOVE_HASH);
    EXPECT_TRUE(hashes_are_consistent(position));
    EXPECT_EQ(position.move_number, 8u);
}

// Black's stone at C3 captures the single white stone at B3, which becomes ko_point. B3 is
// withheld from both colours' legal moves and stays so after white's pass. It clears only when
// black plays elsewhere.
TEST(Position, KoPointSurvivesAPassAndLeavesTheLegalMoves) {
    Position position = position_from_rows({". X O .", "X O . O", ". X O .", ". . . ."}, BLACK);
    const int b3 = vertex_of(4, "B3");
    const int c3 = vertex_of(4, "C3");
    position.play(BLACK, c3);
    EXPECT_EQ(position.ko_point, b3);
    EXPECT_TRUE(position.last_move_captured);
    EXPECT_EQ(position.prisoners[BLACK], 1);
    EXPECT_TRUE(hashes_are_consistent(position));

    auto offers = [&](int color, int v) {
        const std::vector<int> moves = position.legal_moves(color);
        return std::find(moves.begin(), moves.end(), v) != moves.end();
    };
    EXPECT_FALSE(offers(WHITE, b3));
    EXPECT_FALSE(offers(BLACK, b3));
    position.play(WHITE, PASS_MOVE);
    EXPECT_EQ(position.ko_point, b3);
    EXPECT_FALSE(offers(BLACK, b3));
    position.play(BLACK, vertex_of(4, "A1"));
    EXPECT_EQ(position.ko_point, -1);
    EXPECT_FALSE(position.last_move_captured);
    EXPECT_TRUE(offers(WHITE, b3));
}

// On an empty board the 361 points come x-major, x outer and y inner, so (x, y) = (2, 1) sits at
// index 19, and PASS_MOVE comes last.
TEST(Position, LegalMovesFollowTheEmptyList) {
    Position position;
    position.set_size_and_rehash(19);
    const std::vector<int> moves = position.legal_moves(BLACK);
    ASSERT_EQ(moves.size(), 362u);
    for (int x = 1; x <= 19; ++x) {
        for (int y = 1; y <= 19; ++y)
            EXPECT_EQ(moves[static_cast<std::size_t>((x - 1) * 19 + y - 1)],
                      position.vertex_at(x, y));
    }
    EXPECT_EQ(moves.back(), PASS_MOVE);

    // Suicides are left out, a stone's own eye is not.
    const Position eye = position_from_rows({". X .", "X X X", ". . ."}, WHITE);
    // For white, A3 and C3 are suicides inside black's eyes. Black may fill its own eyes: 2 eyes
    // plus 3 bottom points plus the pass make 6.
    const std::vector<int> white = eye.legal_moves(WHITE);
    EXPECT_EQ(std::find(white.begin(), white.end(), vertex_of(3, "A3")), white.end());
    EXPECT_EQ(std::find(white.begin(), white.end(), vertex_of(3, "C3")), white.end());
    EXPECT_EQ(white.size(), 4u);  // A1, B1, C1 and the pass
    EXPECT_EQ(eye.legal_moves(BLACK).size(), 6u);
}

// A stone played out of turn still hands the move to the other colour, which is white here both
// times, and shifts move_before_last.
TEST(Position, StoneOutOfTurnKeepsTheSideToMove) {
    Position position;
    position.set_size_and_rehash(9);
    position.play(BLACK, position.vertex_at(3, 3));
    position.play(BLACK, position.vertex_at(4, 4));
    EXPECT_EQ(position.side_to_move, WHITE);
    EXPECT_EQ(position.move_before_last, position.vertex_at(3, 3));
    EXPECT_TRUE(hashes_are_consistent(position));
}

// Black's stone at B1 captures the white stone at B2, raising the count to 1458. prisoner_key
// reads the table's last entry for that count, and the incremental hash must still match a
// recomputation.
TEST(Position, PrisonerKeysStopAtTheLastCount) {
    Position position = position_from_rows({". . . .", ". X . .", "X O X .", ". . . ."}, BLACK);
    position.prisoners[BLACK] = 1457;
    position.compute_full_hash();
    const std::uint64_t before = position.full_hash;
    position.play(BLACK, vertex_of(4, "B1"));
    EXPECT_EQ(position.prisoners[BLACK], 1458);
    EXPECT_EQ(prisoner_key(BLACK, 1458), prisoner_keys[BLACK][1457]);
    EXPECT_TRUE(hashes_are_consistent(position));
    EXPECT_NE(position.full_hash, before);
}

// The eight placements of a point under the board symmetries.
std::vector<std::pair<int, int>> symmetric_placements(int size, int x, int y) {
    // Coordinates are 0-based with n = size - 1. The first entry is the identity, which is why the
    // symmetry loop starts at 1. For size 19, (3, 3) also gives (15, 3), (3, 15) and (15, 15).
    const int n = size - 1;
    return {{x, y}, {n - x, y}, {x, n - y}, {n - x, n - y},
            {y, x}, {n - y, x}, {y, n - x}, {n - y, n - x}};
}

// For each of two opening points, all eight placements of one black stone must give the same fixed
// key. A 9 board must differ from the 19 board. vertex_at takes 1-based coordinates, hence x + 1.
TEST(Position, SymmetricMinHashIsTheBookKey) {
    Position empty;
    empty.set_size_and_rehash(19);
    EXPECT_EQ(empty.symmetric_min_hash(), 0x81B9D530E15C65E5ULL);
    Position nine;
    nine.set_size_and_rehash(9);
    EXPECT_NE(nine.symmetric_min_hash(), empty.symmetric_min_hash());

    struct Opening {
        int x;
        int y;
        std::uint64_t key;
    };
    for (const Opening& opening :
         {Opening{3, 3, 0x2BE0FDF20BCDD2CAULL}, Opening{2, 3, 0x12C450A3B4F0E046ULL}}) {
        for (const auto& [x, y] : symmetric_placements(19, opening.x, opening.y)) {
            Position position = empty;
            position.play(BLACK, position.vertex_at(x + 1, y + 1));
            EXPECT_EQ(position.symmetric_min_hash(), opening.key) << x << "," << y;
        }
    }
}

TEST(Position, SymmetricMinHashIgnoresMirroringAndTransposing) {
    std::mt19937 rng(12345);
    Position original;
    original.set_size_and_rehash(13);
    for (int i = 0; i < 40; ++i) {
        const std::vector<int> moves = original.legal_moves(original.side_to_move);
        // The index is taken modulo size - 1, which skips the trailing PASS_MOVE, so all 40 plays
        // are stones.
        original.play(original.side_to_move, moves[rng() % (moves.size() - 1)]);
    }
    const int n = original.size - 1;
    for (int s = 1; s < 8; ++s) {
        // Rebuild the transformed stones on an empty board of the same counts.
        Position image;
        image.set_size_and_rehash(original.size);
        for (int y = 0; y <= n; ++y) {
            for (int x = 0; x <= n; ++x) {
                const int color = original.point_color[original.vertex_at(x + 1, y + 1)];
                if (color == EMPTY) continue;
                const auto [tx, ty] =
                    symmetric_placements(original.size, x, y)[static_cast<std::size_t>(s)];
                image.play(color, image.vertex_at(tx + 1, ty + 1));
            }
        }
        // Side to move and prisoners are copied so that only stone placement differs from the
        // original. The stone-count asserts check that replaying the stones in row order captured
        // nothing.
        image.side_to_move = original.side_to_move;
        image.prisoners[BLACK] = original.prisoners[BLACK];
        image.prisoners[WHITE] = original.prisoners[WHITE];
        ASSERT_EQ(image.stones_on_board[BLACK], original.stones_on_board[BLACK]);
        ASSERT_EQ(image.stones_on_board[WHITE], original.stones_on_board[WHITE]);
        EXPECT_EQ(image.symmetric_min_hash(), original.symmetric_min_hash()) << "symmetry " << s;
    }
}

}  // namespace
