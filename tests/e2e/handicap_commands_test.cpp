// The handicap commands over GTP: the stones they place, their replies and
// failures, and the game they leave (side to move, undo).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/engine_process.h"

namespace {

TEST(HandicapCommands, FixedHandicapPlacesTheFixedPointsOrRefuses) {
    EngineRun run = run_gtp(
        "fixed_handicap 4\nundo\n"
        "clear_board\nfixed_handicap 1\nfixed_handicap 10\nfixed_handicap\nfixed_handicap x\n"
        "fixed_handicap 4.0\nboardsize 10\nfixed_handicap 5\n2 fixed_handicap 4\nboardsize 9\n"
        "fixed_handicap 9\n",
        {"--quiet"});
    const std::string invalid = "? Not a valid number of handicap stones\n\n";
    const std::string no_number = "? syntax error\n\n";
    EXPECT_EQ(run.out, "= D4 D16 Q4 Q16\n\n? cannot undo\n\n= \n\n" + invalid + invalid + invalid +
                           no_number + no_number + "= \n\n" + invalid + "=2 C3 C8 H3 H8\n\n= \n\n" +
                           "= C3 C5 C7 E3 E5 E7 G3 G5 G7\n\n");
}

TEST(HandicapCommands, PlaceFreeHandicapFillsTheLatticeAfterTheFixedPoints) {
    EngineRun run = run_gtp(
        "place_free_handicap 12\nplay b a1\nundo\nundo\nclear_board\nplace_free_handicap 0\n"
        "place_free_handicap -3\nplace_free_handicap\nplace_free_handicap 2x\n",
        {"--quiet"});
    EXPECT_EQ(run.out,
              "= D4 D7 D10 D13 D16 G4 K4 K10 K16 Q4 Q10 Q16\n\n"
              // White is to move, yet play names its colour; the handicap
              // position is move 0, so only that move can be undone.
              "= \n\n= \n\n? cannot undo\n\n= \n\n= \n\n= \n\n? syntax not understood\n\n"
              "? syntax error\n\n");
}

TEST(HandicapCommands, PlaceFreeHandicapSearchesForStonesTheLatticeCannotPlace) {
    // 30 on 19x19: 9 fixed, 16 lattice centres, 5 from searches. 5 on 10x10:
    // no fixed part on an even board, no lattice, all 5 from searches.
    EngineRun run = run_gtp("place_free_handicap 30\nboardsize 10\nplace_free_handicap 5\n",
                            {"--quiet", "-p", "40", "-t", "2", "--nonets"});
    ASSERT_EQ(run.exit_status, 0);
    size_t first_end = run.out.find("\n\n");
    ASSERT_NE(first_end, std::string::npos);
    std::string first = run.out.substr(0, first_end);
    EXPECT_EQ(std::count(first.begin(), first.end(), ' '), 30) << first;  // "=" + 30 stones
    for (const char* lattice : {"D7", "D13", "G4", "G7", "G10", "G13", "G16", "N16"}) {
        EXPECT_NE(first.find(std::string(" ") + lattice + " "), std::string::npos) << lattice;
    }
    std::string second = run.out.substr(first_end + 2);
    EXPECT_EQ(second.rfind("= \n\n= ", 0), 0u) << second;
    EXPECT_EQ(std::count(second.begin(), second.end(), ' '), 2 + 4) << second;
}

TEST(HandicapCommands, SetFreeHandicapStartsTheGameFromItsStones) {
    // Every point of the board: the last stone would leave the rest without
    // a liberty.
    std::string whole_board;
    for (const char column : std::string("abcdefghjklmnopqrst")) {
        for (int row = 1; row <= 19; ++row) whole_board += " " + (column + std::to_string(row));
    }
    EngineRun run = run_gtp(
        "set_free_handicap d4 q16\nshowboard\nundo\nclear_board\n"
        "set_free_handicap c3 c3\nset_free_handicap c3 z99\nset_free_handicap" +
        whole_board + "\nshowboard\n");
    EXPECT_EQ(run.out,
              "= D4 Q16\n\n= \n\n? cannot undo\n\n= \n\n"
              "? bad vertex list\n\n? bad vertex list\n\n? bad vertex list\n\n= \n\n");
    size_t first = run.err.find("Passes:");
    EXPECT_NE(run.err.find("White (O) to move", first), std::string::npos);
    // A refused vertex places none of the command's stones.
    size_t last = run.err.rfind("Passes:");
    EXPECT_NE(run.err.find(" 3 . . . ", last), std::string::npos);
    EXPECT_NE(run.err.find("Black (X) to move", last), std::string::npos);
}

}  // namespace
