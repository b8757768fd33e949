#include "board/scoring.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "board/owner_stats.h"
#include "board/playout.h"
#include "board/random.h"
#include "util/job_threads.h"
#include "util/settings.h"

namespace {

// A black stone whose point ended black's in less than this share of the
// playouts looks dead; so does a white stone whose point ended black's in
// more than WHITE_DEAD_SHARE.
constexpr float BLACK_ALIVE_SHARE = 0.2f;
constexpr float WHITE_DEAD_SHARE = 0.8f;

constexpr int DILATIONS = 5;
constexpr int TERRITORY_EROSIONS = 21;
constexpr int MOYO_EROSIONS = 10;
constexpr int STONE_SEED = 128;

// The outcome of the dead-stone playouts from one position. The playouts
// never look at the komi (they start from a komi of 0), so each keeps its
// area margin, and the win fraction is worked out for the komi of whoever
// asks.
struct DeadEstimate {
    Position start;
    VertexSet dead;
    std::array<float, DEAD_STONE_PLAYOUTS> margins{};
};

// The ko the playouts' verdict is keyed on: NO_MOVE for none.
int standing_ko(const Position& position) {
    return position.ko_point > 0 ? position.ko_point : NO_MOVE;
}

// The colour a pending ko binds, which the verdict is keyed on with it; EMPTY
// without a ko, when the side to move does not count.
int ko_bound_color(const Position& position) {
    return standing_ko(position) != NO_MOVE ? position.side_to_move : EMPTY;
}

// A seed that depends on exactly what same_playout_start compares, so that
// one position gets one verdict in every process and on every thread.
std::uint32_t playout_seed(const Position& position) {
    std::uint64_t h = position.compute_stones_hash();
    for (const int term : {position.size, ko_bound_color(position), standing_ko(position)}) {
        h = (h ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(term))) *
            0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    }
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// The position the playouts start from with first to move: the points and
// the ko alone. The board is built afresh from the points, as a record's
// setup is, so that its lists of strings and empty points (which the
// playouts draw their moves from) do not keep the order the moves played
// left behind; the move number (which sets the playouts' move limit), the
// last moves (which steer the playout policy), the komi, the prisoners and
// the pending passes start from nothing. None of them may change the
// verdict.
Position playout_start(const Position& position, int first) {
    Position start;
    start.set_points(position.size, position.point_color);
    start.side_to_move = first;
    // With a ko pending the side it binds moves first in every playout.
    start.ko_point = standing_ko(position);
    return start;
}

// The dead-stone playouts run in this many fixed parts, each seeded on its
// own and shared out among the threads, so that the verdict is the same
// whatever the thread count.
constexpr int DEAD_STONE_PARTS = 8;
constexpr int PART_PLAYOUTS = DEAD_STONE_PLAYOUTS / DEAD_STONE_PARTS;
static_assert(DEAD_STONE_PARTS % 2 == 0 && PART_PLAYOUTS * DEAD_STONE_PARTS == DEAD_STONE_PLAYOUTS);

// The work of one thread of run_dead_estimate; the thread frees it.
struct DeadEstimateJob {
    const Position* position;
    // The start of the even parts and of the odd ones.
    const Position* starts;
    std::uint32_t seed;
    std::atomic<int>* next_part;
    // Per part.
    KeptCounts* kept;
    float* margins;
};

void dead_estimate_thread(DeadEstimateJob* job) {
    const std::unique_ptr<DeadEstimateJob> owned(job);
    const Position& position = *job->position;
    Xoroshiro128Plus& rng = thread_rng();
    for (int part; (part = job->next_part->fetch_add(1)) < DEAD_STONE_PARTS;) {
        rng.seed(job->seed + static_cast<std::uint32_t>(part) * 0x9e3779b9u);
        KeptCounts& kept = job->kept[part];
        float* margin = job->margins + static_cast<std::ptrdiff_t>(part) * PART_PLAYOUTS;
        repeat_playouts(job->starts[part % 2], PART_PLAYOUTS,
                        [&](const PlayoutResult& result, const Position& end) {
                            *margin++ = result.raw_score;
                            for_each_point(position, [&](int v) {
                                if (end.point_color[v] == position.point_color[v]) {
                                    ++kept[static_cast<std::size_t>(v)];
                                }
                            });
                        });
    }
}

DeadEstimate run_dead_estimate(const Position& position) {
    DeadEstimate estimate{position, {}, {}};
    // Half the playouts with each colour moving first: the verdict is the
    // position's, not the turn's. A pending ko binds the side to move, so
    // then that side moves first in every playout.
    const bool ko = ko_bound_color(position) != EMPTY;
    const int turn = position.side_to_move;
    const Position starts[2] = {playout_start(position, ko ? turn : BLACK),
                                playout_start(position, ko ? turn : WHITE)};
    std::vector<KeptCounts> kept(DEAD_STONE_PARTS, KeptCounts{});
    std::atomic<int> next_part{0};
    const DeadEstimateJob job{&position,  starts,      playout_seed(position),
                              &next_part, kept.data(), estimate.margins.data()};
    const int threads = std::clamp(thread_count, 1, DEAD_STONE_PARTS);
    if (threads == 1) {
        // On the calling thread, whose own random sequence goes on afterwards
        // as if the playouts had not drawn from it.
        Xoroshiro128Plus& rng = thread_rng();
        const Xoroshiro128Plus thread_sequence = rng;
        dead_estimate_thread(new DeadEstimateJob(job));
        rng = thread_sequence;
    } else {
        run_job_threads(threads, job, dead_estimate_thread);
    }
    KeptCounts total{};
    for (const KeptCounts& part : kept) {
        for (std::size_t v = 0; v < total.size(); ++v) total[v] += part[v];
    }
    estimate.dead = dead_set_from_kept_counts(position, total);
    return estimate;
}

float win_fraction(const DeadEstimate& estimate, float offset) {
    float wins = 0.0f;
    for (float margin : estimate.margins) {
        if (margin > offset) {
            wins += 1.0f;
        } else if (margin == offset) {
            wins += 0.5f;
        }
    }
    return wins / static_cast<float>(DEAD_STONE_PLAYOUTS);
}

}  // namespace

VertexSet reachable_area(const Board& board, int color) {
    // Flooding outwards from the stones marks the same points as repeated
    // sweeps until nothing changes, in one pass.
    VertexSet reached;
    int stack[MAX_VERTICES];
    int top = 0;
    for_each_point(board, [&](int v) {
        if (board.point_color[v] == color) {
            reached.set(static_cast<std::size_t>(v));
            stack[top++] = v;
        }
    });
    while (top > 0) {
        const int v = stack[--top];
        for (int k = 0; k < 4; ++k) {
            const int n = v + board.side_offsets[k];
            if (board.point_color[n] == EMPTY && !reached.test(static_cast<std::size_t>(n))) {
                reached.set(static_cast<std::size_t>(n));
                stack[top++] = n;
            }
        }
    }
    return reached;
}

Board copy_without_dead(const Board& board) {
    Board copy = board;
    OwnerCounts counts;
    OwnerStats::instance().copy_counts(counts);
    if (counts.playouts == 0) return copy;
    const auto playouts = static_cast<float>(counts.playouts);
    for_each_point(board, [&](int v) {
        const float black_share = static_cast<float>(counts.black_owned[v]) / playouts;
        const int color = board.point_color[v];
        if ((color == BLACK && !(black_share >= BLACK_ALIVE_SHARE)) ||
            (color == WHITE && black_share > WHITE_DEAD_SHARE)) {
            copy.point_color[v] = EMPTY;
        }
    });
    return copy;
}

std::vector<int> bouzy_map(const Board& board, int erosions) {
    std::vector<int> map(static_cast<std::size_t>(board.vertex_count), 0);
    for_each_point(board, [&](int v) {
        if (board.point_color[v] == BLACK) map[static_cast<std::size_t>(v)] = STONE_SEED;
        if (board.point_color[v] == WHITE) map[static_cast<std::size_t>(v)] = -STONE_SEED;
    });

    // The on-board neighbours of v in the old map: how many, and how many
    // of them are positive and negative. Border points are never counted.
    struct Around {
        int on_board = 0;
        int positive = 0;
        int negative = 0;
    };
    auto around = [&](const std::vector<int>& old, int v) {
        Around result;
        for (int k = 0; k < 4; ++k) {
            const int n = v + board.side_offsets[k];
            if (board.point_color[n] == OFF_BOARD) continue;
            const int value = old[static_cast<std::size_t>(n)];
            ++result.on_board;
            if (value > 0) ++result.positive;
            if (value < 0) ++result.negative;
        }
        return result;
    };

    std::vector<int> old;
    for (int step = 0; step < DILATIONS; ++step) {
        old = map;
        for_each_point(board, [&](int v) {
            const int value = old[static_cast<std::size_t>(v)];
            const Around near = around(old, v);
            int& updated = map[static_cast<std::size_t>(v)];
            if (value >= 0 && near.negative == 0) updated += near.positive;
            if (value <= 0 && near.positive == 0) updated -= near.negative;
        });
    }
    for (int step = 0; step < erosions; ++step) {
        old = map;
        for_each_point(board, [&](int v) {
            const int value = old[static_cast<std::size_t>(v)];
            const Around near = around(old, v);
            int& updated = map[static_cast<std::size_t>(v)];
            if (value > 0) {
                updated = std::max(0, value - (near.on_board - near.positive));
            } else if (value < 0) {
                updated = std::min(0, value + (near.on_board - near.negative));
            }
        });
    }
    return map;
}

std::vector<int> territory_map(const Board& board) {
    return bouzy_map(copy_without_dead(board), TERRITORY_EROSIONS);
}

std::vector<int> moyo_map(const Board& board) {
    return bouzy_map(copy_without_dead(board), MOYO_EROSIONS);
}

VertexSet dead_set_from_kept_counts(const Board& board, const KeptCounts& kept) {
    VertexSet dead;
    for_each_point(board, [&](int v) {
        const int color = board.point_color[v];
        if ((color != BLACK && color != WHITE) || board.string_id[v] != v) return;
        // One verdict for the whole string, from all its stones' counts, so
        // that no list or score can split it.
        long long kept_total = 0;
        int stones = 0;
        int stone = v;
        do {
            kept_total += kept[static_cast<std::size_t>(stone)];
            ++stones;
            stone = board.next_stone[stone];
        } while (stone != v);
        if (2 * kept_total < static_cast<long long>(stones) * DEAD_STONE_PLAYOUTS) {
            mark_string(board, v, dead);
        }
    });
    return dead;
}

bool same_playout_start(const Position& a, const Position& b) {
    return a.size == b.size && standing_ko(a) == standing_ko(b) &&
           ko_bound_color(a) == ko_bound_color(b) &&
           std::equal(a.point_color, a.point_color + a.vertex_count, b.point_color);
}

VertexSet estimate_dead(const Position& position, float* black_winrate) {
    // One entry per thread: the commands that ask about one position
    // (final_score, final_status_list, printsgf, the pass rule) come one
    // after another on the same thread.
    thread_local std::optional<DeadEstimate> cached;
    if (!cached || !same_playout_start(cached->start, position)) {
        cached = run_dead_estimate(position);
    }
    if (black_winrate != nullptr) {
        *black_winrate =
            win_fraction(*cached, static_cast<float>(position.handicap) + position.komi);
    }
    return cached->dead;
}

float area_score(const Position& position, const VertexSet& dead) {
    Board copy = position;
    for_each_point(copy, [&](int v) {
        if (dead.test(static_cast<std::size_t>(v))) copy.point_color[v] = EMPTY;
    });
    int points = -position.handicap;
    const VertexSet black = reachable_area(copy, BLACK);
    const VertexSet white = reachable_area(copy, WHITE);
    for_each_point(copy, [&](int v) {
        const bool by_black = black.test(static_cast<std::size_t>(v));
        const bool by_white = white.test(static_cast<std::size_t>(v));
        if (by_black && !by_white) ++points;
        if (by_white && !by_black) --points;
    });
    // One rounding only, so the score is 0 exactly when the points equal the
    // komi and otherwise has the sign of the exact margin.
    return static_cast<float>(points) - position.komi;
}

std::string komi_text(float komi) {
    // Room for the longest fixed text of any float within KOMI_LIMIT.
    char text[128];
    const auto end = std::to_chars(text, text + sizeof text, komi, std::chars_format::fixed).ptr;
    std::string shortest(text, end);
    if (shortest.find('.') == std::string::npos) shortest += ".0";
    return shortest;
}

std::string result_text(float score, float komi) {
    if (score == 0.0f) return "0";
    // The margin is a whole number less the komi: the komi's decimals
    // write it exactly.
    const std::string komi_digits = komi_text(komi);
    const int decimals = static_cast<int>(komi_digits.size() - komi_digits.find('.') - 1);
    char margin[160];
    std::snprintf(margin, sizeof margin, "%.*f", decimals, static_cast<double>(std::fabs(score)));
    return (score > 0.0f ? "B+" : "W+") + std::string(margin);
}

std::string status_list_text(const Board& board, const VertexSet& dead, bool alive) {
    std::vector<std::string> lines;
    for_each_point(board, [&](int v) {
        const int color = board.point_color[v];
        if (color != BLACK && color != WHITE) return;
        if (dead.test(static_cast<std::size_t>(v)) == alive) return;
        const int root = board.string_id[v];
        std::string line;
        int stone = root;
        do {
            if (!line.empty()) line += ' ';
            line += board.vertex_to_gtp(stone);
            stone = board.next_stone[stone];
        } while (stone != root);
        lines.push_back(line);
    });
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}
