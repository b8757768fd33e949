// The dead-stone judgement against exact play on small boards:
//   dead_stone_crosscheck [--seed N] [--count N] [--sizes 4,5,6,7]
//                         [--kinds random,capture,...] [--nodes N] [--line-nodes N]
//                         [--show-unknown 1]
// count positions of each kind, spread over the sizes. Prints per kind the
// positions, those exact play could not finish (unknown), those it settles
// (one value and the same captures with either colour first), the dead lists
// and scores checked and agreed, then every disagreement as an SGF line with
// what the judgement said and what exact play says, and, when asked, every
// position exact play could not finish.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/playout_pattern_table.h"
#include "board/zobrist.h"
#include "dead_stone_crosscheck.h"

namespace {

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, ',');) parts.push_back(part);
    return parts;
}

struct Figures {
    int positions = 0;
    int unknown = 0;
    int settled = 0;
    int dead_agreed = 0;
    int score_checked = 0;
    int score_agreed = 0;
};

int usage() {
    std::cerr << "usage: dead_stone_crosscheck [--seed N] [--count N] [--sizes 4,5,6,7] "
                 "[--kinds random,capture,seki,dead-beside-seki,ko-or-atari] [--nodes N] "
                 "[--line-nodes N] [--show-unknown 1]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long seed = 1;
    int count = 200;
    std::vector<int> sizes = {4, 5, 6, 7};
    std::vector<crosscheck::Kind> kinds(std::begin(crosscheck::KINDS), std::end(crosscheck::KINDS));
    long nodes = 2000000;
    long line_nodes = 200000;
    bool show_unknown = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--seed") {
            seed = std::stoul(value);
        } else if (option == "--count") {
            count = std::stoi(value);
        } else if (option == "--sizes") {
            sizes.clear();
            for (const std::string& s : split(value)) sizes.push_back(std::stoi(s));
        } else if (option == "--kinds") {
            kinds.clear();
            for (const std::string& name : split(value)) {
                crosscheck::Kind kind;
                if (!crosscheck::kind_of_name(name, kind)) return usage();
                kinds.push_back(kind);
            }
        } else if (option == "--nodes") {
            nodes = std::stol(value);
        } else if (option == "--line-nodes") {
            line_nodes = std::stol(value);
        } else if (option == "--show-unknown") {
            show_unknown = value == "1";
        } else {
            return usage();
        }
    }
    if (argc % 2 == 0) return usage();
    for (int size : sizes) {
        if (size < 4 || size > exact::MAX_SIZE) return usage();
    }
    init_zobrist_keys();
    ensure_playout_patterns();

    std::map<crosscheck::Kind, Figures> figures;
    std::vector<std::string> disagreements;
    std::vector<std::string> unknown;
    for (crosscheck::Kind kind : kinds) {
        std::mt19937_64 random(seed * 1000003 + static_cast<unsigned long>(kind));
        Figures& f = figures[kind];
        for (int i = 0; i < count; ++i) {
            const int size = sizes[static_cast<std::size_t>(i) % sizes.size()];
            const exact::Stones stones = crosscheck::generate(kind, size, random);
            const crosscheck::Check c = crosscheck::check(stones, nodes, line_nodes);
            ++f.positions;
            f.unknown += !c.known;
            f.settled += c.settled;
            f.dead_agreed += c.settled && c.dead_agrees;
            f.score_checked += c.score_checked;
            f.score_agreed += c.score_checked && c.score_agrees;
            if (show_unknown && !c.known) {
                unknown.push_back(crosscheck::kind_name(kind) + " unknown " +
                                  crosscheck::sgf_of(stones, crosscheck::KOMI));
            }
            if (c.disagrees()) {
                disagreements.push_back(crosscheck::kind_name(kind) + " " +
                                        crosscheck::sgf_of(stones, crosscheck::KOMI) + " " +
                                        c.describe());
            }
        }
    }
    std::printf("%-18s %9s %8s %8s %11s %13s %12s\n", "kind", "positions", "unknown", "settled",
                "dead agreed", "score checked", "score agreed");
    for (const auto& [kind, f] : figures) {
        std::printf("%-18s %9d %8d %8d %11d %13d %12d\n", crosscheck::kind_name(kind).c_str(),
                    f.positions, f.unknown, f.settled, f.dead_agreed, f.score_checked,
                    f.score_agreed);
    }
    for (const std::string& line : unknown) std::printf("%s\n", line.c_str());
    for (const std::string& line : disagreements) std::printf("%s\n", line.c_str());
    return disagreements.empty() ? 0 : 1;
}
