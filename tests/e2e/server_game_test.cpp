// Games as a server runs them: handicap stones given by the controller, komi
// changed mid-game, takebacks, the cleanup phase after two passes, the
// scoring of positions with a seki and a false one and an open ko left at
// the end, each a GTP script with the replies or the position it must end
// in.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/engine_process.h"

namespace {

struct ServerScript {
    const char* name = "";
    std::vector<std::string> args = {};
    // "{dir}" stands for the test's scratch directory, "{data}" for the
    // fixtures.
    std::string script = "";
    // The replies the output must end with; empty to skip.
    std::string ends_with = "";
    std::vector<std::string> contains = {};
    std::vector<std::string> absent = {};
    // Every two showboards in turn show the same full hash.
    bool paired_hashes = false;
};

void PrintTo(const ServerScript& s, std::ostream* os) {
    *os << s.name;
}

std::string expand(std::string text, const std::string& dir) {
    text = std::regex_replace(text, std::regex("\\{dir\\}"), dir);
    return std::regex_replace(text, std::regex("\\{data\\}"), VANTU_TEST_DATA_DIR);
}

std::vector<std::string> full_hashes(const std::string& err) {
    static const std::regex hash_line("Hash: ([0-9A-F]+) ");
    std::vector<std::string> hashes;
    for (std::sregex_iterator it(err.begin(), err.end(), hash_line), end; it != end; ++it) {
        hashes.push_back((*it)[1]);
    }
    return hashes;
}

// 14 black stones against 14 white passes on 9x9, then two passes: white
// has lost by the whole board, and it is past the move where resigning is
// allowed.
std::string lost_for_white() {
    std::string script = "boardsize 9\n";
    for (const char* v :
         {"e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "c3", "c7", "g3", "g7", "b5"}) {
        script += std::string("play b ") + v + "\nplay w pass\n";
    }
    return script + "play b pass\nplay w pass\n";
}

class ServerGame : public testing::TestWithParam<ServerScript> {};

TEST_P(ServerGame, EndsAsExpected) {
    const ServerScript& s = GetParam();
    ScratchDir dir;
    std::vector<std::string> args = {"--quiet"};
    args.insert(args.end(), s.args.begin(), s.args.end());
    // Quiet keeps the diagrams away; the hash pairs need them.
    if (s.paired_hashes) args.erase(args.begin());
    EngineRun run = run_gtp(expand(s.script, dir.path()), args);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string& out = run.out;
    if (!s.ends_with.empty()) {
        ASSERT_GE(out.size(), s.ends_with.size()) << out;
        EXPECT_EQ(out.substr(out.size() - s.ends_with.size()), s.ends_with) << out;
    }
    for (const std::string& text : s.contains) {
        EXPECT_NE(out.find(text), std::string::npos) << text << " in\n" << out;
    }
    for (const std::string& text : s.absent) {
        EXPECT_EQ(out.find(text), std::string::npos) << text << " in\n" << out;
    }
    if (s.paired_hashes) {
        const std::vector<std::string> hashes = full_hashes(run.err);
        ASSERT_FALSE(hashes.empty());
        ASSERT_EQ(hashes.size() % 2, 0u);
        for (std::size_t k = 0; k < hashes.size(); k += 2) {
            EXPECT_EQ(hashes[k], hashes[k + 1]) << "showboard pair " << k / 2;
        }
    }
}

const std::string SEKI = "loadsgf {data}/seki_one_eye_each_9x9.sgf\n";

// Black to move kills the white string thrown into (A1 and C1 look shared).
const std::string FALSE_SEKI =
    "boardsize 9\nplay b A3\nplay b B3\nplay b C3\nplay b D3\nplay b E3\nplay b E2\n"
    "play b B1\nplay b E1\nplay w A2\nplay w B2\nplay w C2\nplay w D2\nplay w D1\n";

std::string comb_after_a_black_pass(const char* komi) {
    return std::string("loadsgf {data}/open_play_comb_9x9.sgf\nkomi ") + komi +
           "\nplay b pass\nfinal_score\ngenmove w\nfinal_score\n";
}

// kgs-genmove_cleanup for color over a whole cleanup phase, the opponent
// passing after each move.
std::string cleanup_phase(const char* color, const char* opponent, int moves) {
    std::string script;
    for (int k = 0; k < moves; ++k) {
        script += std::string("kgs-genmove_cleanup ") + color + "\nplay " + opponent + " pass\n";
    }
    return script;
}
const std::string NOT_EMPTY = "? board not empty\n\n";

INSTANTIATE_TEST_SUITE_P(
    Gtp, ServerGame,
    testing::Values(
        ServerScript{
            .name = "set_free_handicap_survives_its_own_record",
            .script = "set_free_handicap D4 Q16 D16 Q4\nplay w k10\nplay b c3\nplay w c4\n"
                      "showboard\nprintsgf {dir}/game.sgf\nloadsgf {dir}/game.sgf\nshowboard\n"
                      "printsgf\nundo\nundo\nundo\nundo\n",
            .ends_with = "= \n\n= \n\n= \n\n? cannot undo\n\n",
            .contains = {"HA[4]", "AB[dp][dd][pp][pd]\n;W[jj];B[cq];W[cp])"},
            .paired_hashes = true},
        ServerScript{.name = "place_free_handicap_survives_its_own_record",
                     .script = "place_free_handicap 12\nplay w c3\nshowboard\n"
                               "printsgf {dir}/game.sgf\nloadsgf {dir}/game.sgf\nshowboard\n",
                     .paired_hashes = true},
        ServerScript{.name = "handicap_needs_an_empty_board",
                     .script = "play b d4\nshowboard\nfixed_handicap 2\nplace_free_handicap 2\n"
                               "set_free_handicap c3 g7\nshowboard\nclear_board\nshowboard\n"
                               "set_free_handicap\nshowboard\n",
                     .ends_with = NOT_EMPTY + NOT_EMPTY + NOT_EMPTY +
                                  "= \n\n= \n\n= \n\n? syntax error\n\n= \n\n",
                     .paired_hashes = true},
        ServerScript{.name = "komi_survives_undo",
                     .script = "clear_board\nkomi 0.5\nplay b q16\nundo\nfinal_score\n",
                     .ends_with = "= W+0.5\n\n"},
        ServerScript{
            .name = "komi_after_handicap_survives_undo",
            .script = "clear_board\nfixed_handicap 2\nkomi 0.5\nplay w q10\nundo\nprintsgf\n",
            .contains = {"KM[0.5]"}},
        ServerScript{.name = "km_re_and_final_score_agree",
                     .script = "boardsize 9\nclear_board\nkomi 0.5\nplay b e5\nkomi 30\n"
                               "final_score\nprintsgf\n",
                     .contains = {"= B+51.0\n\n", "KM[30.0]", "RE[B+51.0]"}},
        ServerScript{.name = "komi_of_two_decimals_is_kept",
                     .script = "boardsize 9\nclear_board\nkomi 6.75\nplay b e5\n"
                               "final_score\nprintsgf\n",
                     .contains = {"= B+74.25\n\n", "KM[6.75]", "RE[B+74.25]"}},
        ServerScript{.name = "cleanup_never_resigns",
                     .args = {"-p", "1000", "--nonets"},
                     .script = lost_for_white() + "kgs-genmove_cleanup w\n",
                     .absent = {"resign"}},
        ServerScript{.name = "seki_is_alive_and_the_answers_agree",
                     .script = SEKI + "final_status_list dead\nfinal_score\n"
                                      "final_status_list dead\nfinal_score\nprintsgf\n",
                     .contains = {"= \n\n= W+4.5\n\n= \n\n= W+4.5\n\n", "RE[W+4.5]"}},
        ServerScript{.name = "cleanup_never_fills_the_seki",
                     .args = {"-p", "1000"},
                     .script = SEKI + cleanup_phase("b", "w", 6) + "genmove b\n",
                     .absent = {"= H7\n"}},
        ServerScript{.name = "a_false_seki_is_dead_and_passing_loses",
                     .args = {"-p", "1000"},
                     .script = FALSE_SEKI + "final_status_list dead\nfinal_score\nkomi 75.5\n"
                                            "final_score\nplay b pass\ngenmove w\n",
                     .contains = {"= B2 D1 D2 C2 A2\n\n= B+73.5\n\n= \n\n= B+5.5\n\n"},
                     .absent = {"= pass\n"}},
        // A comb of strings in open play, judged by the playouts. A pass is
        // judged by the position it leaves, the one final_score then counts:
        // white plays on where that count is black's, and passes into its own.
        ServerScript{.name = "a_pass_is_judged_by_the_position_it_leaves",
                     .args = {"-p", "1000"},
                     .script = comb_after_a_black_pass("-7.5") + comb_after_a_black_pass("30"),
                     .contains = {"= W+22.0\n\n= pass\n\n= W+22.0\n\n"},
                     .absent = {"= pass\n\n= B+"}},
        // White's A9 is in atari in an open ko: after black's pass white,
        // though winning, connects at A8 at once, whatever its clock,
        // rather than leave the ko to black. The same mirrored, and with the
        // colours exchanged.
        ServerScript{.name = "an_open_ko_is_settled_before_passing",
                     .args = {"-t", "2"},
                     .script = "loadsgf {data}/open_ko_9x9.sgf\ntime_settings 0 1 1\n"
                               "play b pass\ngenmove w\n"
                               "loadsgf {data}/open_ko_mirrored_9x9.sgf\nplay b pass\ngenmove w\n"
                               "loadsgf {data}/open_ko_colours_exchanged_9x9.sgf\nplay w pass\n"
                               "genmove b\n",
                     .contains = {"= A8\n\n= \n\n= \n\n= J8\n\n= \n\n= \n\n= A8\n\n"}},
        ServerScript{.name = "place_free_handicap_answers_any_count_soon",
                     .args = {"-t", "2"},
                     .script = "place_free_handicap 10000000\nplace_free_handicap 100\n"
                               "place_free_handicap 31\nplace_free_handicap 30\n",
                     .contains = {"? invalid number of stones\n\n? invalid number of stones\n\n"
                                  "? invalid number of stones\n\n= "}}),
    [](const testing::TestParamInfo<ServerScript>& info) { return std::string(info.param.name); });

}  // namespace
