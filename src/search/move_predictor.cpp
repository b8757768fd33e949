/*
 * Scores a candidate move for the search's prior by multiplying weights from compiled-in tables.
 * compute_move_features fills a MoveFeatures with a 12-point diamond pattern code, reduced to one
 * code for all eight board symmetries, and up to 110 feature bits. The bits come from the position
 * and from the shared OwnerStats playout counts, which it reads under their lock.
 * PriorWeights::strength then multiplies the pattern's weight by the weight of each set bit. The
 * weights live in a singleton built on first use, and move_predictor_score chains the two steps.
 */
#include "search/move_predictor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <mutex>

#include "board/owner_stats.h"
#include "util/log.h"

// The compiled-in tables, embedded by data/CMakeLists.txt.
extern const double predictor_feature_weights[PREDICTOR_FEATURE_COUNT];
// Codes and weights are parallel arrays; instance() pairs entry i of each for the first
// predictor_pattern_count entries.
extern const std::int32_t predictor_pattern_codes[];
extern const double predictor_pattern_weights[];
extern const std::size_t predictor_pattern_count;


namespace {

// ---- Diamond pattern --------------------------------------------------------

constexpr int DIAMOND_POINTS = 12;
// Raster order from two rows toward -W to two rows toward +W; the first point
// ends up in the code's top bits.
constexpr int DIAMOND_DX[DIAMOND_POINTS] = {0, -1, 0, 1, -2, -1, 1, 2, -1, 0, 1, 0};
constexpr int DIAMOND_DY[DIAMOND_POINTS] = {-2, -1, -1, -1, 0, 0, 0, 0, 1, 1, 1, 2};
// Straight distance-2 points lie beyond a middle point at half their offset;
// past an off-board middle point a read could leave the padded board.
constexpr bool DIAMOND_HAS_MIDDLE[DIAMOND_POINTS] = {true,  false, false, false, true,  false,
                                                     false, true,  false, false, false, true};

// Exchanges point values 0 and 1 and keeps 2 and 3, so a pattern with white to move is coded with
// the two colours exchanged; every value fits in two bits, so twelve points give a 24-bit code.
constexpr std::uint8_t SWAP_COLOR[4] = {1, 0, 2, 3};

// Linear search; the diamond (all points at Manhattan distance 1 or 2) maps onto itself under
// every rotation and reflection, so the table below never receives -1.
constexpr int diamond_index(int dx, int dy) {
    for (int i = 0; i < DIAMOND_POINTS; ++i) {
        if (DIAMOND_DX[i] == dx && DIAMOND_DY[i] == dy) return i;
    }
    return -1;
}

// SYMMETRY_SOURCE[t][i]: the diamond index of T_t(point i), the point whose
// value the code under symmetry t reads at position i.
constexpr auto SYMMETRY_SOURCE = [] {
    std::array<std::array<int, DIAMOND_POINTS>, 8> table{};
    for (int t = 0; t < 8; ++t) {
        for (int i = 0; i < DIAMOND_POINTS; ++i) {
            const int x = DIAMOND_DX[i];
            const int y = DIAMOND_DY[i];
            int tx = x;
            int ty = y;
            // Cases 1 to 3 are the quarter turns, 4 and 5 the axis mirrors, 6 and 7 the diagonal
            // mirrors; for example t = 1 sends point 0 at (0,-2) to (2,0), so
            // SYMMETRY_SOURCE[1][0] is 7.
            switch (t) {
                case 0:
                    break;
                case 1:
                    tx = -y;
                    ty = x;
                    break;
                case 2:
                    tx = -x;
                    ty = -y;
                    break;
                case 3:
                    tx = y;
                    ty = -x;
                    break;
                case 4:
                    tx = -x;
                    break;
                case 5:
                    ty = -y;
                    break;
                case 6:
                    tx = y;
                    ty = x;
                    break;
                default:
                    tx = -y;
                    ty = -x;
                    break;
            }
            table[t][i] = diamond_index(tx, ty);
        }
    }
    return table;
}();

// ---- Feature bits -----------------------------------------------------------

constexpr int OWNERSHIP_BIT = 0;
// Ten intervals give bits 0 to 9; the outer bounds -0.01 and 1.01 let shares of exactly 0 and 1
// fall inside, and a share of 0.35 lands in interval 3, bit 3.
constexpr float OWNERSHIP_BOUNDS[11] = {-0.01f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f,
                                        0.6f,   0.7f, 0.8f, 0.9f, 1.01f};
constexpr int CRITICALITY_BIT = 10;
// Seven intervals give bits 10 to 16; a criticality of 0.51 or more sets no bit.
constexpr float CRITICALITY_BOUNDS[8] = {-0.01f, 0.03f, 0.07f, 0.11f, 0.15f, 0.2f, 0.25f, 0.51f};
// Each group begins where the previous one ends: rescue size 17-20, rescue empties 21-24, rescue
// band 25-27, two-liberty counts 28-33 and 34-39, capture 41-47, opponent liberties 51-56, race
// 57-61, edge distance 67-72; the last bit is 109, so the bits fit two 64-bit words.
constexpr int RESCUE_SIZE_BIT = 17;
constexpr int RESCUE_EMPTIES_BIT = 21;
constexpr int RESCUE_BAND_BIT = 25;
constexpr int TWO_EMPTIES_OWN_LIBS_BIT = 28;
constexpr int THREE_EMPTIES_OWN_LIBS_BIT = 34;
constexpr int WEAK_OWN_LOW_BAND_BIT = 40;
constexpr int CAPTURE_SIZE_BIT = 41;
constexpr int CAPTURE_BAND_BIT = 45;
constexpr int SELF_ATARI_BIT = 48;
constexpr int KO_TWO_LIBS_BIT = 49;
constexpr int KO_THREE_LIBS_BIT = 50;
constexpr int OPPONENT_LIBS_BIT = 51;
constexpr int LIBERTY_RACE_BIT = 57;
constexpr int OPPONENT_BAND_BIT = 62;
constexpr int FIRST_PASS_BIT = 65;
constexpr int ANSWER_PASS_BIT = 66;
constexpr int EDGE_DISTANCE_BIT = 67;
constexpr int TERRITORY_BIT = 73;
constexpr int MOYO_BIT = 74;
// Bit = base + distance for distances 2..16; the last bit takes the rest.
constexpr int LAST_MOVE_BASE = 73;
constexpr int LAST_MOVE_FAR_BIT = 90;
// The before-last group runs 91 to 106, just past the last-move group's 75 to 90.
constexpr int BEFORE_LAST_BASE = 89;
constexpr int BEFORE_LAST_FAR_BIT = 106;
constexpr int LADDER_ESCAPE_BIT = 107;
constexpr int ONE_SHARED_STRING_BIT = 108;
constexpr int SHARED_STRINGS_BIT = 109;

// The result of Board::min_opponent_libs when no string is adjacent.
constexpr int NO_ADJACENT_STRING = 100;

// A band's value is added to a group's first bit; NO_BAND adds nothing.
enum Band { HIGH = 0, MIDDLE = 1, LOW = 2, NO_BAND = 3 };

// A NaN share, from zero playouts, fails all three tests and reaches the last return.
Band ownership_band(float share) {
    if (share >= 0.6f) return HIGH;
    if (share > 0.4f && share < 0.6f) return MIDDLE;
    if (share <= 0.4f) return LOW;
    return NO_BAND;  // no playout counted yet
}

// The first of the consecutive half-open intervals [bounds[i], bounds[i+1])
// that holds value, or -1.
template <std::size_t N>
int interval_of(const float (&bounds)[N], float value) {
    // A NaN value fails every comparison, so it gets -1 and sets no bit.
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (value >= bounds[i] && value < bounds[i + 1]) return static_cast<int>(i);
    }
    return -1;
}

// Coordinates come from the padded row width; adjacent points are 2 apart, diagonal ones 3, a
// knight's move (2,1) 5, so distance 1 never occurs.
int move_distance(int a, int b, int width) {
    const int dx = std::abs(a % width - b % width);
    const int dy = std::abs(a / width - b / width);
    return dx + dy + std::max(dx, dy);
}

// Distinct string ids of the stones on the four sides of vertex.
int side_strings(const Board& board, int vertex, int (&ids)[4]) {
    int count = 0;
    for (int k = 0; k < 4; ++k) {
        const int n = vertex + board.side_offsets[k];
        if (board.point_color[n] != BLACK && board.point_color[n] != WHITE) continue;
        const int id = board.string_id[n];
        if (std::find(ids, ids + count, id) == ids + count) ids[count++] = id;
    }
    return count;
}

// Values 1 to largest map to consecutive bits, larger values share the last bit, and values below
// 1 set nothing; a rescue of 6 stones with largest 4 sets bit 20.
void set_count_bit(MoveFeatures& out, int value, int first_bit, int largest) {
    if (value >= 1) out.set(first_bit + std::min(value, largest) - 1);
}

void set_band_bit(MoveFeatures& out, int first_bit, Band band) {
    if (band != NO_BAND) out.set(first_bit + band);
}

}  // namespace

PriorWeights::PriorWeights() : feature_weights(PREDICTOR_FEATURE_COUNT, 1.0f) {}

// Built once by a function-local static, whose initialisation C++ runs a single time even when
// threads race, and kept for the program's life; each pattern code is sign-extended to 64 bits,
// the same conversion pattern_weight uses for lookup.
const PriorWeights& PriorWeights::instance() {
    static const PriorWeights* const weights = [] {
        auto* built = new PriorWeights();
        for (int i = 0; i < PREDICTOR_FEATURE_COUNT; ++i) {
            built->feature_weights[static_cast<std::size_t>(i)] =
                static_cast<float>(predictor_feature_weights[i]);
        }
        for (std::size_t i = 0; i < predictor_pattern_count; ++i) {
            const auto key =
                static_cast<std::uint64_t>(static_cast<std::int64_t>(predictor_pattern_codes[i]));
            built->pattern_weights.emplace(key, static_cast<float>(predictor_pattern_weights[i]));
        }
        log_printf("%d feature weights loaded, %d patterns\n",
                   static_cast<int>(built->feature_weights.size()),
                   static_cast<int>(built->pattern_weights.size()));
        return built;
    }();
    return *weights;
}

float PriorWeights::pattern_weight(std::int32_t code) const {
    const auto found =
        pattern_weights.find(static_cast<std::uint64_t>(static_cast<std::int64_t>(code)));
    // A pattern the tables lack has weight 1 and leaves the product unchanged.
    return found == pattern_weights.end() ? 1.0f : found->second;
}

// Visits only the set bits, taking the lowest with countr_zero and then clearing it; pattern
// weight 2 with bits 3 and 75 weighted 0.5 and 4 gives 4.
float PriorWeights::strength(const MoveFeatures& move) const {
    float result = pattern_weight(move.pattern);
    for (int word = 0; word < 2; ++word) {
        std::uint64_t bits = move.features[word];
        while (bits != 0) {
            const int bit = word * 64 + std::countr_zero(bits);
            result *= feature_weights[static_cast<std::size_t>(bit)];
            bits &= bits - 1;
        }
    }
    return result;
}

// The board is padded by one ring (width size + 2); of the eight codes built with the first point
// in the top bits, the smallest is kept, so mirrored or rotated surroundings share one code.
std::int32_t diamond_pattern_code(const Board& board, int vertex) {
    const int width = board.size + 2;
    const bool swap = board.side_to_move == WHITE;
    std::uint8_t values[DIAMOND_POINTS];
    for (int i = 0; i < DIAMOND_POINTS; ++i) {
        const int offset = DIAMOND_DX[i] + DIAMOND_DY[i] * width;
        std::uint8_t value = OFF_BOARD;
        // For a straight distance-2 point the half offset is the point between, e.g. (0,-2) gives
        // -2 * width, halved to the point directly above; an off-board point there stops the read.
        if (!DIAMOND_HAS_MIDDLE[i] || board.point_color[vertex + offset / 2] != OFF_BOARD) {
            value = board.point_color[vertex + offset];
            if (swap) value = SWAP_COLOR[value];
        }
        values[i] = value;
    }
    std::uint32_t best = 0xFFFFFFFFu;
    for (const auto& source : SYMMETRY_SOURCE) {
        std::uint32_t code = 0;
        for (int i = 0; i < DIAMOND_POINTS; ++i) code = (code << 2) | values[source[i]];
        best = std::min(best, code);
    }
    return static_cast<std::int32_t>(best);
}

void compute_move_features(MoveFeatures& out, const Position& position,
                           const std::vector<int>& territory, const std::vector<int>& moyo,
                           int vertex) {
    out.clear();
    if (vertex == PASS_MOVE) {
        // A pass has no ownership and no criticality worth speaking of:
        // criticality 0 falls into the lowest band.
        out.pattern = PASS_PATTERN_CODE;
        out.set(CRITICALITY_BIT);
        if (position.passes == 0) out.set(FIRST_PASS_BIT);
        if (position.passes == 1) out.set(ANSWER_PASS_BIT);
        return;
    }

    const int side = position.side_to_move;
    const int opponent = 1 - side;
    const int width = position.size + 2;
    out.pattern = diamond_pattern_code(position, vertex);

    // Each count is read once; other threads' playouts may go on adding.
    int owned;
    int owner_won;
    int playouts;
    int black_wins;
    {
        OwnerStats& stats = OwnerStats::instance();
        std::lock_guard<Spinlock> guard(stats.lock);
        owned = stats.black_owned[vertex];
        owner_won = stats.owner_won[vertex];
        playouts = stats.playouts;
        black_wins = stats.black_wins;
    }
    // With zero playouts the share and criticality become NaN, and none of the ownership,
    // criticality or band bits are set.
    float share = static_cast<float>(owned) / static_cast<float>(playouts);
    if (side == WHITE) share = 1.0f - share;
    const double p = playouts;
    const double a = owned;
    const double bw = black_wins;
    // Observed owner-won fraction minus what independent black ownership and black winning would
    // give; p = 100, bw = 50, a = 50 and owner_won = 80 give 0.8 - 0.25 - 0.25 = 0.3, and
    // owner_won = 50 gives 0.
    const double criticality_exact =
        owner_won / p - (bw / p) * (a / p) - ((p - bw) / p) * ((p - a) / p);
    float criticality = static_cast<float>(criticality_exact);
    if (criticality < 0.0f) criticality = 0.0f;
    const Band band = ownership_band(share);

    const int ownership_interval = interval_of(OWNERSHIP_BOUNDS, share);
    if (ownership_interval >= 0) out.set(OWNERSHIP_BIT + ownership_interval);
    const int criticality_interval = interval_of(CRITICALITY_BOUNDS, criticality);
    if (criticality_interval >= 0) out.set(CRITICALITY_BIT + criticality_interval);

    const int rescue = position.rescue_size(side, vertex);
    const int empties = position.empty_neighbor_count(vertex);
    // NO_ADJACENT_STRING turns into 0, which the liberty tests below reject.
    int own_libs = position.min_opponent_libs(opponent, vertex);
    if (own_libs == NO_ADJACENT_STRING) own_libs = 0;
    int opponent_libs = position.min_opponent_libs(side, vertex);
    if (opponent_libs == NO_ADJACENT_STRING) opponent_libs = 0;
    int capture = 0;
    // Only the first adjacent opponent string with fewer than two liberties gives the capture
    // size.
    for (int k = 0; k < 4; ++k) {
        const int n = vertex + position.side_offsets[k];
        if (position.point_color[n] == opponent && position.liberties_at(n) < 2) {
            capture = position.string_size[position.string_id[n]];
            break;
        }
    }

    set_count_bit(out, rescue, RESCUE_SIZE_BIT, 4);
    if (rescue >= 1) {
        out.set(RESCUE_EMPTIES_BIT + std::min(empties, 3));
        set_band_bit(out, RESCUE_BAND_BIT, band);
    }
    if (own_libs >= 2) {
        // Liberty counts 2 to 7 and more map to six bits, offsets 0 to 5.
        if (empties == 2) out.set(TWO_EMPTIES_OWN_LIBS_BIT + std::min(own_libs, 7) - 2);
        if (empties == 3) out.set(THREE_EMPTIES_OWN_LIBS_BIT + std::min(own_libs, 7) - 2);
    }
    if (own_libs >= 1 && own_libs <= 6 && band == LOW) out.set(WEAK_OWN_LOW_BAND_BIT);
    set_count_bit(out, capture, CAPTURE_SIZE_BIT, 4);
    if (capture >= 1) set_band_bit(out, CAPTURE_BAND_BIT, band);
    if (position.makes_self_atari(side, vertex)) out.set(SELF_ATARI_BIT);
    if (position.ko_point != -1) {
        if (opponent_libs == 2) out.set(KO_TWO_LIBS_BIT);
        if (opponent_libs == 3) out.set(KO_THREE_LIBS_BIT);
    }
    if (opponent_libs >= 2) out.set(OPPONENT_LIBS_BIT + std::min(opponent_libs, 7) - 2);
    // lead is opponent_libs minus own_libs; own 3 and opponent 4 give lead 1, race 1, bit 58; when
    // both counts are 7 or more no race bit is set.
    if (own_libs >= 1 && opponent_libs >= 1 && !(own_libs >= 7 && opponent_libs >= 7)) {
        const int lead = opponent_libs - own_libs;
        const int race = lead > 1 ? 0 : lead == 1 ? 1 : lead == 0 ? 2 : lead == -1 ? 3 : 4;
        out.set(LIBERTY_RACE_BIT + race);
    }
    if (opponent_libs >= 1) set_band_bit(out, OPPONENT_BAND_BIT, band);

    // Removing the padding gives 0-based coordinates; on 19x19 a point at x = 3, y = 10 is 3 from
    // the edge, and distances of 5 or more share bit 72.
    const int x = vertex % width - 1;
    const int y = vertex / width - 1;
    const int n_max = position.size - 1;
    const int edge_distance = std::min({x, n_max - x, y, n_max - y});
    out.set(EDGE_DISTANCE_BIT + std::min(edge_distance, 5));

    // Both vectors are indexed by padded vertex, so they must cover the padded board.
    if (territory[static_cast<std::size_t>(vertex)] != 0) out.set(TERRITORY_BIT);
    if (moyo[static_cast<std::size_t>(vertex)] != 0) out.set(MOYO_BIT);

    // A suicide can leave the last move's point empty again: distance 0
    // has no bit.
    const int last = position.last_move;
    // Only values above 0 are measured; distances 2 to 16 set bits 75 to 89.
    if (last > 0) {
        const int distance = move_distance(vertex, last, width);
        if (distance >= 17) {
            out.set(LAST_MOVE_FAR_BIT);
        } else if (distance >= 2) {
            out.set(LAST_MOVE_BASE + distance);
        }
    }
    const int before_last = position.move_before_last;
    if (before_last > 0) {
        const int distance = move_distance(vertex, before_last, width);
        if (distance >= 17) {
            out.set(BEFORE_LAST_FAR_BIT);
        } else if (distance >= 2) {
            out.set(BEFORE_LAST_BASE + distance);
        }
    }

    // The ladder test runs only for rescues from a point with exactly two empty neighbours.
    if (rescue >= 1 && empties == 2 && position.ladder_escape_fails(side, vertex, 0)) {
        out.set(LADDER_ESCAPE_BIT);
    }

    // Counts the strings touching both this move and the last move.
    if (last > 0) {
        int near_move[4];
        int near_last[4];
        const int move_count = side_strings(position, vertex, near_move);
        const int last_count = side_strings(position, last, near_last);
        int shared = 0;
        for (int i = 0; i < move_count; ++i) {
            if (std::find(near_last, near_last + last_count, near_move[i]) !=
                near_last + last_count) {
                ++shared;
            }
        }
        if (shared == 1) out.set(ONE_SHARED_STRING_BIT);
        if (shared >= 2) out.set(SHARED_STRINGS_BIT);
    }
}

// Features are recomputed on every call and nothing is cached, so each score reflects the current
// position and OwnerStats counts.
float move_predictor_score(const Position& position, const std::vector<int>& territory,
                           const std::vector<int>& moyo, int vertex) {
    MoveFeatures features;
    compute_move_features(features, position, territory, moyo, vertex);
    return PriorWeights::instance().strength(features);
}
