// Writes the training records of the two networks from SGF collections,
// with the engine's own SGF reader and plane code, so that training sees
// exactly the inputs the engine builds in play.
//
//   vantu-export policy OUT [--keep N] [--seed S] [--max-games G] SGF...
//       one record per kept main-line position of every 19x19 game: the
//       policy planes and the move played (passes are not recorded); each
//       position is kept with probability 1/N (default 1).
//   vantu-export value OUT [--seed S] [--max-games G] SGF...
//       the value network's positions, sampled as the nettune command does:
//       finished games without handicap, about one position in eight, a
//       target moving from 0.5 at the start to the result at the end.
//   vantu-export positions PREFIX SGF K...
//       the position after K main-line moves of the file's first game, as
//       both records, into PREFIX.policy and PREFIX.value (move number K,
//       move cell 0, value target 0).
//
// The positions are sampled with a generator seeded by --seed (default 1),
// so a file is reproducible from its command line.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/random.h"
#include "board/zobrist.h"
#include "network/input_planes.h"
#include "tools/nettune.h"
#include "tools/training_records.h"
#include "sgf/sgf_node.h"

namespace {

struct Options {
    std::string mode;
    std::string output;
    std::vector<std::string> inputs;
    std::vector<int> move_counts;
    std::uint64_t keep = 1;
    std::uint32_t seed = 1;
    long long max_games = std::numeric_limits<long long>::max();
};

struct Tally {
    long long games = 0;
    long long used_games = 0;
    long long unreadable_games = 0;
    long long illegal_moves = 0;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: vantu-export policy OUT [--keep N] [--seed S] [--max-games G] SGF...\n"
                 "       vantu-export value OUT [--seed S] [--max-games G] SGF...\n"
                 "       vantu-export positions PREFIX SGF K...\n");
    std::exit(2);
}

Options parse_options(int argc, char** argv) {
    if (argc < 4) {
        usage();
    }
    Options options;
    options.mode = argv[1];
    options.output = argv[2];
    if (options.mode == "positions") {
        options.inputs.push_back(argv[3]);
        for (int i = 4; i < argc; ++i) {
            options.move_counts.push_back(std::atoi(argv[i]));
        }
        return options;
    }
    if (options.mode != "policy" && options.mode != "value") {
        usage();
    }
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--keep" && has_value) {
            options.keep = std::max(1ULL, std::strtoull(argv[++i], nullptr, 10));
        } else if (arg == "--seed" && has_value) {
            options.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--max-games" && has_value) {
            options.max_games = std::strtoll(argv[++i], nullptr, 10);
        } else if (arg.rfind("--", 0) == 0) {
            usage();
        } else {
            options.inputs.push_back(arg);
        }
    }
    if (options.inputs.empty()) {
        usage();
    }
    return options;
}

bool is_legal(const Position& position, int move) {
    const std::vector<int> legal = position.legal_moves(position.side_to_move);
    return std::find(legal.begin(), legal.end(), move) != legal.end();
}

// A game is used as far as it could be read, as the engine's tools do.
bool load_game(const std::string& text, SgfNode& root) {
    try {
        root.load_text(text);
        return true;
    } catch (const SgfError&) {
        return false;
    }
}

// The main-line walk of the policy records: calls visit(node, k, move)
// for every node of a 19x19 board that has a child whose move is for the
// side to move; visit returns false to end the walk.
template <typename Visit>
void walk_main_line(const SgfNode& root, Visit visit) {
    int k = 0;
    for (const SgfNode* node = &root; node->position.size == NET_BOARD_SIZE && !node->children.empty();
         node = &node->children.front(), ++k) {
        const int move = node->children.front().move_for(node->position.side_to_move);
        if (move == NO_MOVE || !visit(*node, k, move)) {
            return;
        }
    }
}

void export_policy(const SgfNode& root, Xoroshiro128Plus& rng, std::uint64_t keep, RecordWriter& out,
                   Tally& tally) {
    walk_main_line(root, [&](const SgfNode& node, int k, int move) {
        if (rng.next() % keep != 0 || move == PASS_MOVE) {
            return true;
        }
        if (!is_legal(node.position, move)) {
            ++tally.illegal_moves;
            return false;
        }
        InputPlanes planes;
        fill_policy_planes(node.position, planes);
        out.write_policy(planes, vertex_to_cell(move), k);
        return true;
    });
}

void export_value(const SgfNode& root, Xoroshiro128Plus& rng, RecordWriter& out) {
    std::vector<NetTrainingRecord> records;
    gather_value_records(root, rng, records);
    for (const NetTrainingRecord& record : records) out.write_value(record.planes, record.value_target);
}

int export_collections(const Options& options) {
    const RecordKind kind = options.mode == "policy" ? RecordKind::policy : RecordKind::value;
    RecordWriter out(options.output, kind);
    Xoroshiro128Plus rng;
    rng.seed(options.seed);
    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : options.inputs) {
        const std::vector<std::string> texts =
            split_sgf_games(path, std::numeric_limits<std::size_t>::max());
        for (const std::string& text : texts) {
            if (tally.games >= options.max_games) {
                break;
            }
            ++tally.games;
            SgfNode root;
            if (!load_game(text, root)) {
                ++tally.unreadable_games;
            }
            const long long before = out.count();
            if (kind == RecordKind::policy) {
                export_policy(root, rng, options.keep, out, tally);
            } else {
                export_value(root, rng, out);
            }
            if (out.count() > before) {
                ++tally.used_games;
            }
        }
    }
    out.finish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr,
                 "%s: %lld games, %lld used, %lld unreadable, %lld illegal moves, %lld records, "
                 "%.1f s, %.0f records/s\n",
                 options.output.c_str(), tally.games, tally.used_games, tally.unreadable_games,
                 tally.illegal_moves, out.count(), seconds, out.count() / std::max(seconds, 1e-9));
    return 0;
}

int export_positions(const Options& options) {
    SgfNode root;
    root.load_file(options.inputs.front(), 0);
    RecordWriter policy_out(options.output + ".policy", RecordKind::policy);
    RecordWriter value_out(options.output + ".value", RecordKind::value);
    for (const int k : options.move_counts) {
        const Game game = root.game_after(k);
        InputPlanes policy_planes;
        fill_policy_planes(game, policy_planes);
        policy_out.write_policy(policy_planes, 0, k);
        InputPlanes value_planes;
        fill_value_planes(game, value_planes);
        value_out.write_value(value_planes, 0.0f);
    }
    policy_out.finish();
    value_out.finish();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    init_zobrist_keys();
    try {
        return options.mode == "positions" ? export_positions(options) : export_collections(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantu-export: %s\n", error.what());
        return 1;
    }
}
