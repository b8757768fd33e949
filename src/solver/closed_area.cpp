#include "solver/closed_area.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

#include "board/random.h"

namespace {

// One table per thread, shared by the areas it reads: each area's keys
// carry a salt of their own, so nothing needs clearing between areas.
constexpr int TABLE_BITS = 20;
constexpr std::int8_t EXACT = 0;
constexpr std::int8_t LOWER = 1;
constexpr std::int8_t UPPER = 2;
// Nodes between two looks at the clock: few, as a node of an area with
// hundreds of stones costs tens of microseconds.
constexpr long CLOCK_CHECK_PERIOD = 32;
constexpr int NO_MOVE_YET = -2;
// Nodes the reading of one freed space may take to show that it lives; a
// space that needs more is played on, not made a wall.
constexpr long FREED_SPACE_NODE_LIMIT = 2000;

// Keys for the side to move and a pending pass, apart from the points'.
constexpr std::uint64_t WHITE_TO_MOVE_KEY = 0x9e3779b97f4a7c15ull;
constexpr std::uint64_t PASS_PENDING_KEY = 0xc2b2ae3d27d4eb4full;
constexpr std::uint64_t KO_KEY_STEP = 0x94d049bb133111ebull;
// Odd, so that the salts of the areas one thread reads never repeat.
constexpr std::uint64_t AREA_SALT_STEP = 0xd6e8feb86659fd93ull;

std::uint64_t& areas_read_on_thread() {
    thread_local std::uint64_t count = 0;
    return count;
}

}  // namespace

std::vector<ClosedArea::Entry>& ClosedArea::table() {
    thread_local std::vector<Entry> entries(std::size_t{1} << TABLE_BITS);
    return entries;
}

ClosedArea::ClosedArea(const Board& board, const std::vector<int>& points)
    : neighbors_(points.size()),
      walls_next_(points.size(), 0),
      cells_(points.size(), NONE),
      keys_(points.size()),
      seen_(points.size(), 0),
      counted_(static_cast<int>(points.size())) {
    std::unordered_map<int, int> index;
    for (std::size_t i = 0; i < points.size(); ++i) index[points[i]] = static_cast<int>(i);
    // A fixed sequence: a reading must not depend on the run.
    Xoroshiro128Plus keys;
    keys.seed(20261215u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const int v = points[i];
        const int color = board.point_color[v];
        if (color == BLACK) cells_[i] = BLACK_STONE;
        if (color == WHITE) cells_[i] = WHITE_STONE;
        for (int offset : board.side_offsets) {
            const int n = v + offset;
            const int neighbor_color = board.point_color[n];
            if (const auto found = index.find(n); found != index.end()) {
                neighbors_[i].push_back(found->second);
            } else if (neighbor_color == BLACK) {
                walls_next_[i] |= 1;
            } else if (neighbor_color == WHITE) {
                walls_next_[i] |= 2;
            }
        }
        for (std::uint64_t& key : keys_[i]) key = keys.next();
    }
    salt_ = ++areas_read_on_thread() * AREA_SALT_STEP;
}

ClosedArea::ClosedArea(const ClosedArea& outer, const std::vector<int>& points, int counted,
                       int color)
    : neighbors_(points.size()),
      walls_next_(points.size(), 0),
      cells_(points.size(), NONE),
      keys_(points.size()),
      seen_(points.size(), 0),
      reads_a_freed_space_(true),
      counted_(counted) {
    std::vector<int> index(outer.cells_.size(), -1);
    for (std::size_t i = 0; i < points.size(); ++i)
        index[static_cast<std::size_t>(points[i])] = static_cast<int>(i);
    const std::uint8_t own_outside_wall = color == BLACK ? 1 : 2;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto o = static_cast<std::size_t>(points[i]);
        cells_[i] = outer.cells_[o];
        walls_next_[i] = outer.walls_next_[o];
        keys_[i] = outer.keys_[o];
        for (int n : outer.neighbors_[o]) {
            if (index[static_cast<std::size_t>(n)] >= 0) {
                neighbors_[i].push_back(index[static_cast<std::size_t>(n)]);
            } else if (outer.cells_[static_cast<std::size_t>(n)] ==
                       (color == BLACK ? BLACK_WALL : WHITE_WALL)) {
                walls_next_[i] |= own_outside_wall;
            } else {
                walls_next_[i] |= static_cast<std::uint8_t>(3 - own_outside_wall);
            }
        }
    }
    salt_ = ++areas_read_on_thread() * AREA_SALT_STEP;
}

int ClosedArea::color_of(std::uint8_t cell) {
    if (cell == BLACK_STONE || cell == BLACK_WALL) return BLACK;
    if (cell == WHITE_STONE || cell == WHITE_WALL) return WHITE;
    return EMPTY;
}

bool ClosedArea::string_lives(int point, bool whole) {
    const std::uint8_t stone = cells_[static_cast<std::size_t>(point)];
    const int color = color_of(stone);
    const std::uint8_t wall = color == BLACK ? BLACK_WALL : WHITE_WALL;
    const std::uint8_t outside_wall = color == BLACK ? 1 : 2;
    string_.clear();
    string_.push_back(point);
    seen_[static_cast<std::size_t>(point)] = 1;
    bool lives = false;
    for (std::size_t k = 0; k < string_.size() && (whole || !lives); ++k) {
        const auto p = static_cast<std::size_t>(string_[k]);
        if (walls_next_[p] & outside_wall) lives = true;
        for (int n : neighbors_[p]) {
            const std::uint8_t cell = cells_[static_cast<std::size_t>(n)];
            if (cell == NONE || cell == wall) lives = true;
            if (cell == stone && !seen_[static_cast<std::size_t>(n)]) {
                seen_[static_cast<std::size_t>(n)] = 1;
                string_.push_back(n);
            }
        }
    }
    for (int p : string_) seen_[static_cast<std::size_t>(p)] = 0;
    return lives;
}

void ClosedArea::remove_if_dead(int point, int& removed) {
    if (string_lives(point)) return;
    for (int p : string_) cells_[static_cast<std::size_t>(p)] = NONE;
    freed_.insert(freed_.end(), string_.begin(), string_.end());
    removed += static_cast<int>(string_.size());
}

bool ClosedArea::play(int point, int color) {
    const auto p = static_cast<std::size_t>(point);
    if (cells_[p] != NONE) return false;
    const std::uint8_t own = color == BLACK ? BLACK_STONE : WHITE_STONE;
    const std::uint8_t other = color == BLACK ? WHITE_STONE : BLACK_STONE;
    cells_[p] = own;
    freed_.clear();
    int removed = 0;
    for (int n : neighbors_[p]) {
        if (cells_[static_cast<std::size_t>(n)] == other) remove_if_dead(n, removed);
    }
    captured_ = removed;
    if (removed == 0 && !string_lives(point)) {
        cells_[p] = NONE;
        return false;
    }
    ko_ = takes_a_ko(point, color) ? freed_.front() : -1;
    if (removed > NAKADE_MAX_STONES || frees_living_space(color))
        remove_strings_next_to_freed(color);
    return true;
}

void ClosedArea::remove_strings_next_to_freed(int color) {
    const std::uint8_t wall = color == BLACK ? BLACK_WALL : WHITE_WALL;
    const std::uint8_t other = color == BLACK ? WHITE_STONE : BLACK_STONE;
    for (int f : freed_) cells_[static_cast<std::size_t>(f)] = wall;
    // Only strings that touched the freed space can have lost their last
    // liberties to it; a removal appends to freed_, which is walked by index.
    int more = 0;
    const std::size_t walled = freed_.size();
    for (std::size_t k = 0; k < walled; ++k) {
        for (int n : neighbors_[static_cast<std::size_t>(freed_[k])]) {
            if (cells_[static_cast<std::size_t>(n)] == other) remove_if_dead(n, more);
        }
    }
}

bool ClosedArea::frees_living_space(int color) {
    const std::size_t size = freed_.size();
    if (reads_a_freed_space_ || size < 4 || size > NAKADE_MAX_STONES) return false;
    const std::uint8_t other_outside_wall = color == BLACK ? 2 : 1;
    const std::uint8_t own_wall = color == BLACK ? BLACK_WALL : WHITE_WALL;
    // The space is closed when only color's stones and walls touch it.
    for (int f : freed_) {
        if (walls_next_[static_cast<std::size_t>(f)] & other_outside_wall) return false;
        for (int n : neighbors_[static_cast<std::size_t>(f)]) {
            const std::uint8_t cell = cells_[static_cast<std::size_t>(n)];
            if (cell != NONE && color_of(cell) != color) return false;
        }
    }
    // The space and color's strings around it, whole.
    std::vector<std::uint8_t> in(cells_.size(), 0);
    std::vector<int> points = freed_;
    for (int f : freed_) in[static_cast<std::size_t>(f)] = 1;
    for (int f : freed_) {
        for (int n : neighbors_[static_cast<std::size_t>(f)]) {
            const std::uint8_t cell = cells_[static_cast<std::size_t>(n)];
            if (in[static_cast<std::size_t>(n)] || cell == NONE || cell == own_wall) continue;
            string_lives(n, true);
            for (int p : string_) {
                if (!in[static_cast<std::size_t>(p)]) {
                    in[static_cast<std::size_t>(p)] = 1;
                    points.push_back(p);
                }
            }
        }
    }
    // The strings' liberties away from the space come too: an eye of theirs
    // is no liberty the other colour can fill.
    const std::size_t space_and_strings = points.size();
    for (std::size_t k = size; k < space_and_strings; ++k) {
        for (int n : neighbors_[static_cast<std::size_t>(points[k])]) {
            if (cells_[static_cast<std::size_t>(n)] == NONE && !in[static_cast<std::size_t>(n)]) {
                in[static_cast<std::size_t>(n)] = 1;
                points.push_back(n);
            }
        }
    }
    // Read out with the other colour moving first; whatever lies beyond is
    // the other colour's.
    ClosedArea space(*this, points, static_cast<int>(space_and_strings), color);
    const std::uint64_t key = space.space_key() ^ (color == WHITE ? WHITE_TO_MOVE_KEY : 0);
    if (const auto known = living_spaces_.find(key); known != living_spaces_.end())
        return known->second;
    bool lives = false;
    try {
        lives = space.holds_every_point(
            color, std::min(FREED_SPACE_NODE_LIMIT, node_limit_ - nodes_), deadline_);
    } catch (const GiveUp& give_up) {
        nodes_ += space.nodes();
        if (give_up.why == Result::OUT_OF_TIME || nodes_ >= node_limit_) throw;
        // Too long to show: the space is played on like any other.
        living_spaces_.emplace(key, false);
        return false;
    }
    nodes_ += space.nodes();
    living_spaces_.emplace(key, lives);
    return lives;
}

bool ClosedArea::takes_a_ko(int point, int color) const {
    const auto p = static_cast<std::size_t>(point);
    if (captured_ != 1 || (walls_next_[p] & (color == BLACK ? 1 : 2))) return false;
    // A lone stone whose only liberty is the point it just emptied.
    int liberties = 0;
    for (int n : neighbors_[p]) {
        const std::uint8_t cell = cells_[static_cast<std::size_t>(n)];
        if (color_of(cell) == color) return false;
        if (cell == NONE) ++liberties;
    }
    return liberties == 1;
}

bool ClosedArea::fills_own_eye(int point, int color) {
    const auto p = static_cast<std::size_t>(point);
    const std::uint8_t own_outside_wall = color == BLACK ? 1 : 2;
    if (cells_[p] != NONE || (walls_next_[p] & (3 - own_outside_wall))) return false;
    const std::uint8_t stone = color == BLACK ? BLACK_STONE : WHITE_STONE;
    const std::uint8_t wall = color == BLACK ? BLACK_WALL : WHITE_WALL;
    bool touches_wall = (walls_next_[p] & own_outside_wall) != 0;
    int first_stone = -1;
    for (int n : neighbors_[p]) {
        const std::uint8_t cell = cells_[static_cast<std::size_t>(n)];
        if (color_of(cell) != color) return false;
        if (cell == wall) touches_wall = true;
        if (cell == stone && first_stone < 0) first_stone = n;
    }
    if (first_stone < 0) return true;
    // A stone here that joins two strings, or a string to a wall it does not
    // reach yet, is a connection, not an eye filled: the joined string may
    // live where its parts would not. The walk of the string of one
    // neighbour stops once it has met the others and, where the point
    // touches a wall, a wall of its own.
    int unmet = 0;
    for (int n : neighbors_[p]) unmet += cells_[static_cast<std::size_t>(n)] == stone ? 1 : 0;
    bool wall_unmet = touches_wall;
    string_.assign(1, first_stone);
    seen_[static_cast<std::size_t>(first_stone)] = 1;
    for (std::size_t k = 0; k < string_.size() && (unmet > 0 || wall_unmet); ++k) {
        const auto s = static_cast<std::size_t>(string_[k]);
        if (std::find(neighbors_[p].begin(), neighbors_[p].end(), string_[k]) !=
            neighbors_[p].end())
            --unmet;
        if (walls_next_[s] & own_outside_wall) wall_unmet = false;
        for (int m : neighbors_[s]) {
            const std::uint8_t cell = cells_[static_cast<std::size_t>(m)];
            if (cell == wall) wall_unmet = false;
            if (cell == stone && !seen_[static_cast<std::size_t>(m)]) {
                seen_[static_cast<std::size_t>(m)] = 1;
                string_.push_back(m);
            }
        }
    }
    for (int s : string_) seen_[static_cast<std::size_t>(s)] = 0;
    // One string around: filling the point only takes a liberty from it (or
    // its last one, a suicide).
    return unmet == 0 && !wall_unmet;
}

std::uint64_t ClosedArea::space_key() const {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const int turn = 1 + walls_next_[i] + (static_cast<int>(i) < counted_ ? 4 : 0);
        key ^= keys_[i][cells_[i]] ^ std::rotl(keys_[i][NONE], turn);
    }
    return key;
}

std::uint64_t ClosedArea::stones_key() const {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) key ^= keys_[i][cells_[i]];
    return key;
}

const std::vector<int>& ClosedArea::final_owners() {
    // Scored at every end of the search: the scratch vectors are members, and
    // an owner of -1 marks an empty point no region walk has reached yet.
    constexpr int UNSEEN = -1;
    owners_.assign(cells_.size(), UNSEEN);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (cells_[i] != NONE) {
            owners_[i] = color_of(cells_[i]);
            continue;
        }
        if (owners_[i] != UNSEEN) continue;
        // An empty region belongs to the one colour whose stones it reaches.
        region_.assign(1, static_cast<int>(i));
        owners_[i] = EMPTY;
        int reaches = 0;
        for (std::size_t k = 0; k < region_.size(); ++k) {
            const auto r = static_cast<std::size_t>(region_[k]);
            reaches |= walls_next_[r];
            for (int n : neighbors_[r]) {
                const auto m = static_cast<std::size_t>(n);
                const int color = color_of(cells_[m]);
                if (color == BLACK) reaches |= 1;
                if (color == WHITE) reaches |= 2;
                if (cells_[m] == NONE && owners_[m] == UNSEEN) {
                    owners_[m] = EMPTY;
                    region_.push_back(n);
                }
            }
        }
        const int owner = reaches == 1 ? BLACK : reaches == 2 ? WHITE : EMPTY;
        for (int r : region_) owners_[static_cast<std::size_t>(r)] = owner;
    }
    return owners_;
}

int ClosedArea::score_for_black() {
    int score = 0;
    const std::vector<int>& owners = final_owners();
    for (auto owner = owners.begin(); owner != owners.begin() + counted_; ++owner) {
        if (*owner == BLACK) ++score;
        if (*owner == WHITE) --score;
    }
    return score;
}

int ClosedArea::search(int color, int passes, int alpha, int beta, int depth, int* best_move) {
    if (++nodes_ > node_limit_) throw GiveUp{Result::TOO_LARGE};
    if (nodes_ % CLOCK_CHECK_PERIOD == 0 && std::chrono::steady_clock::now() > deadline_) {
        throw GiveUp{Result::OUT_OF_TIME};
    }
    // Two passes end the game; so does a line longer than any sensible one
    // (captures and retakes can otherwise go on for long in a small area),
    // counted as it stands.
    if (passes == 2 || depth >= depth_limit_) {
        const int score = score_for_black();
        return color == BLACK ? score : -score;
    }

    const std::uint64_t key = stones_key() ^ salt_ ^ (color == WHITE ? WHITE_TO_MOVE_KEY : 0) ^
                              (passes ? PASS_PENDING_KEY : 0) ^
                              (static_cast<std::uint64_t>(ko_ + 1) * KO_KEY_STEP);
    Entry& entry = table()[key & ((std::size_t{1} << TABLE_BITS) - 1)];
    int first_try = NO_MOVE_YET;
    if (entry.key == key) {
        const bool usable = entry.bound == EXACT || (entry.bound == LOWER && entry.value >= beta) ||
                            (entry.bound == UPPER && entry.value <= alpha);
        if (usable && best_move == nullptr) return entry.value;
        first_try = entry.best;
    }

    const int start_alpha = alpha;
    const int worst = -static_cast<int>(cells_.size()) - 1;
    int best = worst;
    int chosen = NO_MOVE_YET;
    std::vector<std::uint8_t>& saved = saves_[static_cast<std::size_t>(depth)];
    saved = cells_;
    const int ko = ko_;
    const int point_count = static_cast<int>(cells_.size());
    // The remembered best move first, then the captures, then the pass,
    // then the other points.
    auto try_move = [&](int move, int round) {
        int child = 0;
        if (move == PASS_MOVE) {
            ko_ = -1;
            child = search(1 - color, passes + 1, -beta, -alpha, depth + 1, nullptr);
            ko_ = ko;
        } else {
            if (move == ko || fills_own_eye(move, color) || !play(move, color)) return;
            if ((round == 1) != (captured_ > 0) && round != 0) {
                cells_ = saved;
                ko_ = ko;
                return;
            }
            const std::uint64_t stones = stones_key();
            if (std::find(line_.begin(), line_.end(), stones) != line_.end()) {
                cells_ = saved;
                ko_ = ko;
                return;
            }
            line_.push_back(stones);
            child = search(1 - color, 0, -beta, -alpha, depth + 1, nullptr);
            line_.pop_back();
            cells_ = saved;
            ko_ = ko;
        }
        const int value = -child;
        if (value > best) {
            best = value;
            chosen = move;
            alpha = std::max(alpha, value);
        }
    };
    if (first_try != NO_MOVE_YET) try_move(first_try, 0);
    for (int round = 1; round <= 3; ++round) {
        if (round == 2) {
            if (alpha < beta && first_try != PASS_MOVE) try_move(PASS_MOVE, round);
            continue;
        }
        for (int point = 0; point < point_count && alpha < beta; ++point) {
            if (point != first_try) try_move(point, round);
        }
    }
    entry.key = key;
    entry.value = static_cast<std::int16_t>(best);
    entry.bound = best <= start_alpha ? UPPER : best >= beta ? LOWER : EXACT;
    entry.best = static_cast<std::int16_t>(chosen);
    if (best_move != nullptr) *best_move = chosen;
    return best;
}

void ClosedArea::start_reading(long node_limit, Deadline deadline) {
    nodes_ = 0;
    node_limit_ = node_limit;
    deadline_ = deadline;
    depth_limit_ = 4 * static_cast<int>(cells_.size()) + 16;
    saves_.assign(static_cast<std::size_t>(depth_limit_) + 2, {});
    line_.assign(1, stones_key());
    ko_ = -1;
}

bool ClosedArea::holds_every_point(int color, long node_limit, Deadline deadline) {
    start_reading(node_limit, deadline);
    // A null window: can the other colour end with more than none?
    return search(1 - color, 0, -counted_, -counted_ + 1, 0, nullptr) <= -counted_;
}

ClosedArea::Result ClosedArea::read(int first, long node_limit, Deadline deadline, Line& line) {
    const std::vector<std::uint8_t> start = cells_;
    start_reading(node_limit, deadline);
    const int bound = static_cast<int>(cells_.size()) + 1;
    Result result = Result::READ;
    try {
        // Walk the best line: each step is a full-window search from the
        // position reached, answered mostly from the table.
        int color = first;
        int passes = 0;
        line.first_move = PASS_MOVE;
        for (int depth = 0; passes < 2 && depth < depth_limit_; ++depth) {
            int move = PASS_MOVE;
            search(color, passes, -bound, bound, depth, &move);
            if (depth == 0) line.first_move = move;
            if (move == PASS_MOVE || !play(move, color)) {
                ko_ = -1;
                ++passes;
            } else {
                line_.push_back(stones_key());
                passes = 0;
            }
            color = 1 - color;
        }
        line.owners = final_owners();
    } catch (const GiveUp& give_up) {
        result = give_up.why;
    }
    cells_ = start;
    return result;
}
