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
//   vantu-export value OUT --target result [--keep N] [--min-move A] [--max-move B] ...
//       positions of finished games without handicap, each main-line position
//       (passes excepted) with at least A and fewer than B moves before it
//       kept with probability 1/N; the target is the game's result for the
//       side to move (1 won, 0 lost). With --ownership FILE, FILE gets one
//       row of 361 bytes per record: for every cell, how often the side to
//       move owned it at the end of playouts from the game's last position
//       (0..255 for 0..1), an auxiliary target for the value network.
//   vantu-export positions PREFIX SGF K...
//       the position after K main-line moves of the file's first game, as
//       both records, into PREFIX.policy and PREFIX.value (move number K,
//       move cell 0, value target 0).
//
// The positions are sampled with a generator seeded by --seed (default 1),
// so a file is reproducible from its command line.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/owner_stats.h"
#include "board/playout.h"
#include "board/playout_pattern_table.h"
#include "board/random.h"
#include "board/zobrist.h"
#include "frontend/startup.h"
#include "network/input_planes.h"
#include "tools/nettune.h"
#include "tools/training_records.h"
#include "sgf/sgf_node.h"
#include "util/settings.h"

namespace {

struct Options {
    std::string mode;
    std::string output;
    std::vector<std::string> inputs;
    std::vector<int> move_counts;
    std::uint64_t keep = 1;
    bool result_target = false;
    int min_move = 0;
    int max_move = std::numeric_limits<int>::max();
    std::string ownership_output;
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
                 "       vantu-export value OUT --target result [--keep N] [--min-move A]\n"
                 "                    [--max-move B] [--ownership FILE] [--seed S] [--max-games G] SGF...\n"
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
        } else if (arg == "--target" && has_value) {
            const std::string target = argv[++i];
            if (target != "result" && target != "progress") usage();
            options.result_target = target == "result";
        } else if (arg == "--ownership" && has_value) {
            options.ownership_output = argv[++i];
        } else if (arg == "--min-move" && has_value) {
            options.min_move = std::atoi(argv[++i]);
        } else if (arg == "--max-move" && has_value) {
            options.max_move = std::atoi(argv[++i]);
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

// Playouts from the last position of a game that say who ends up owning
// each point.
constexpr int OWNERSHIP_PLAYOUTS = 128;

using OwnershipRow = std::array<unsigned char, NET_BOARD_SIZE * NET_BOARD_SIZE>;

// Per cell, black's share of the playouts' final areas (0..1).
std::vector<float> final_black_ownership(const SgfNode& root) {
    const SgfNode* last = &root;
    while (!last->children.empty()) last = &last->children.front();
    OwnerStats::reset_all();
    playout_estimate(last->position, OWNERSHIP_PLAYOUTS, nullptr);
    OwnerCounts counts;
    OwnerStats::instance().copy_counts(counts);
    std::vector<float> black(NET_BOARD_SIZE * NET_BOARD_SIZE, 0.5f);
    if (counts.playouts == 0) return black;
    for (int row = 1; row <= NET_BOARD_SIZE; ++row) {
        for (int column = 1; column <= NET_BOARD_SIZE; ++column) {
            const int v = column + row * (NET_BOARD_SIZE + 2);
            black[vertex_to_cell(v)] = static_cast<float>(counts.black_owned[v]) / counts.playouts;
        }
    }
    return black;
}

OwnershipRow ownership_row(const std::vector<float>& black, int side_to_move) {
    OwnershipRow row;
    for (std::size_t cell = 0; cell < row.size(); ++cell) {
        const float own = side_to_move == BLACK ? black[cell] : 1.0f - black[cell];
        row[cell] = static_cast<unsigned char>(std::lround(own * 255.0f));
    }
    return row;
}

void export_value_results(const SgfNode& root, Xoroshiro128Plus& rng, const Options& options,
                          RecordWriter& out, std::FILE* ownership_out, Tally& tally) {
    if ((root.winner != SGF_BLACK_WON && root.winner != SGF_WHITE_WON) ||
        root.position.handicap != 0 || root.position.size != NET_BOARD_SIZE) {
        return;
    }
    const std::vector<float> black = ownership_out != nullptr ? final_black_ownership(root)
                                                                : std::vector<float>();
    walk_main_line(root, [&](const SgfNode& node, int k, int move) {
        if (k >= options.max_move) return false;
        if (rng.next() % options.keep != 0 || move == PASS_MOVE || k < options.min_move) {
            return true;
        }
        if (!is_legal(node.position, move)) {
            ++tally.illegal_moves;
            return false;
        }
        InputPlanes planes;
        fill_value_planes(node.position, planes);
        out.write_value(planes, root.winner == node.position.side_to_move ? 1.0f : 0.0f);
        if (ownership_out != nullptr) {
            const OwnershipRow row = ownership_row(black, node.position.side_to_move);
            if (std::fwrite(row.data(), 1, row.size(), ownership_out) != row.size()) {
                throw std::runtime_error("cannot write " + options.ownership_output);
            }
        }
        return true;
    });
}

int export_collections(const Options& options) {
    const RecordKind kind = options.mode == "policy" ? RecordKind::policy : RecordKind::value;
    RecordWriter out(options.output, kind);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> ownership_out(nullptr, std::fclose);
    if (!options.ownership_output.empty()) {
        ownership_out.reset(std::fopen(options.ownership_output.c_str(), "wb"));
        if (!ownership_out) throw std::runtime_error("cannot create " + options.ownership_output);
    }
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
            } else if (options.result_target) {
                export_value_results(root, rng, options, out, ownership_out.get(), tally);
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
    set_default_settings();
    quiet_mode = true;
    thread_count = 1;  // several exports run side by side, one core each
    init_zobrist_keys();
    ensure_playout_patterns();
    try {
        return options.mode == "positions" ? export_positions(options) : export_collections(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantu-export: %s\n", error.what());
        return 1;
    }
}
