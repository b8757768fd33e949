// The command loop, input cleaning, command ids, dispatch and the protocol
// commands, checked on the replies of the real program.
#include <gtest/gtest.h>

#include <string>

#include "e2e/engine_process.h"

namespace {

struct Transcript {
    const char* name;
    std::string input;
    std::string expected_out;
};

const std::string LIST_COMMANDS_TEXT =
    "protocol_version\nname\nversion\nquit\nknown_command\nlist_commands\nquit\nboardsize\n"
    "clear_board\nkomi\nplay\ngenmove\nshowboard\nundo\nfinal_score\nfinal_status_list\n"
    "time_settings\ntime_left\nfixed_handicap\nplace_free_handicap\nset_free_handicap\nloadsgf\n"
    "printsgf\nkgs-genmove_cleanup\nkgs-time_settings\nkgs-game_over\ninfluence\nmc_score\n"
    "mc_winrate\nvn_winrate\nwinrate\nheatmap";

// Shown by name in test failures instead of as raw bytes.
void PrintTo(const Transcript& t, std::ostream* os) {
    *os << t.name;
}

class ProtocolTranscript : public testing::TestWithParam<Transcript> {};

TEST_P(ProtocolTranscript, RepliesExactly) {
    const Transcript& t = GetParam();
    EngineRun run = run_gtp(t.input, {"--quiet"});
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, t.expected_out);
}

INSTANTIATE_TEST_SUITE_P(
    Gtp, ProtocolTranscript,
    testing::Values(
        Transcript{"protocol_commands", "protocol_version\nname\nversion\n",
                   "= 2\n\n= Vantu\n\n= 0.10.0\n\n"},
        // An id comes back as sent, however long; a character glued to it
        // only ends it.
        Transcript{"ids",
                   "10 name\n12 protocol_version\n0 version\n99999999999 boardsize 5\n007 name\n"
                   "10x name\n",
                   "=10 Vantu\n\n=12 2\n\n=0 0.10.0\n\n=99999999999 \n\n=007 Vantu\n\n"
                   "=10 Vantu\n\n"},
        Transcript{"id_alone_is_unknown", "10\n", "?10 unknown command\n\n"},
        Transcript{"id_glued_to_word_loses_a_letter", "7play b d4\n", "?7 unknown command\n\n"},
        Transcript{"capitals_are_lower_cased", "NAME\nQUIT\nname\n", "= Vantu\n\n= \n\n"},
        Transcript{"quit_with_id", "3 quit\nname\n", "=3 \n\n"},
        // Blanks around the command word never change what it means.
        Transcript{"blanks_around_the_word",
                   "  name\nname \n 10 version \nprotocol_version\t\n known_command  quit \n"
                   "  quit \nname\n",
                   "= Vantu\n\n= Vantu\n\n=10 0.10.0\n\n= 2\n\n= true\n\n= \n\n"},
        Transcript{"exit_with_blanks_and_capitals", " Exit \nname\n", ""},
        Transcript{"exact_words_take_no_suffix", "namex\nversion 2\n",
                   "? unknown command\n\n? unknown command\n\n"},
        Transcript{"exit_ends_without_reply", "exit\nname\n", ""},
        Transcript{"exit_after_id_is_unknown", "5 exit\n", "?5 unknown command\n\n"},
        Transcript{"comment_and_blank_lines", "#\n\n\r\n\x01\x02\nname\n", "= Vantu\n\n"},
        // A comment runs from '#' to the end of the line; what is left blank
        // gets no reply, so the replies stay in step with the commands.
        Transcript{"comments_and_blanks_get_no_reply",
                   "# a comment\n   \n\t\t\n  # indented\nname # trailing\n5 version#glued\n"
                   "known_command quit\t# tab before\nquit # then quit\nname\n",
                   "= Vantu\n\n=5 0.10.0\n\n= true\n\n= \n\n"},
        Transcript{"carriage_returns_vanish", "name\r\n2 version\r\n", "= Vantu\n\n=2 0.10.0\n\n"},
        Transcript{"known_command",
                   "known_command play\nknown_command go\nknown_command quit\n"
                   "known_command\nknown_command exit\nknown_command PLAY\n",
                   "= true\n\n= false\n\n= true\n\n= true\n\n= false\n\n= true\n\n"},
        Transcript{"list_commands", "list_commands\n", "= " + LIST_COMMANDS_TEXT + "\n\n"},
        Transcript{"prefix_matched_words", "list_commandsxyz\n4 known_commandx play\n",
                   "= " + LIST_COMMANDS_TEXT + "\n\n=4 true\n\n"},
        Transcript{"unknown", "foo\n99 bar baz\n", "? unknown command\n\n?99 unknown command\n\n"},
        Transcript{"last_line_without_newline", "name\nversion", "= Vantu\n\n= 0.10.0\n\n"},
        Transcript{"end_of_input_ends_normally", "", ""}),
    [](const testing::TestParamInfo<Transcript>& info) { return std::string(info.param.name); });

}  // namespace
