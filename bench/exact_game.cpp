#include "exact_game.h"

#include <algorithm>
#include <array>
#include <climits>
#include <unordered_map>

namespace exact {
namespace {

constexpr int BLACK = 0;
constexpr int WHITE = 1;
constexpr int EMPTY = 2;
constexpr int OFF_BOARD = 3;
constexpr int DIRECTIONS[4] = {1, -1, STRIDE, -STRIDE};
constexpr int INFINITE_SCORE = 1000;
// The nodes one move of a best line may take to show whether it is best.
constexpr long CHILD_NODE_LIMIT = 20000;

std::uint64_t split_mix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

struct Keys {
    std::uint64_t stone[CELLS][2];
    std::uint64_t white_to_move;
    std::uint64_t pass_pending;
    Keys() {
        std::uint64_t state = 20261215;
        for (auto& point : stone) {
            point[0] = split_mix(state);
            point[1] = split_mix(state);
        }
        white_to_move = split_mix(state);
        pass_pending = split_mix(state);
    }
};

const Keys& keys() {
    static const Keys instance;
    return instance;
}

// The bit of point v in a mask of the board's points.
std::uint64_t point_bit(int v) {
    const int x = v % STRIDE;
    const int y = v / STRIDE;
    return std::uint64_t{1} << ((x - 1) + (y - 1) * MAX_SIZE);
}

struct Board {
    std::array<std::int8_t, CELLS> cell{};
    std::uint64_t hash = 0;
    // The points of each colour's stones.
    std::uint64_t stones[2] = {0, 0};

    // The string of v, whether it has a liberty; its points go to string.
    bool string_of(int v, std::array<int, CELLS>& string, int& count) const {
        std::array<bool, CELLS> seen{};
        const int color = cell[static_cast<std::size_t>(v)];
        count = 0;
        string[static_cast<std::size_t>(count++)] = v;
        seen[static_cast<std::size_t>(v)] = true;
        bool liberty = false;
        for (int i = 0; i < count; ++i) {
            for (int d : DIRECTIONS) {
                const int n = string[static_cast<std::size_t>(i)] + d;
                const int c = cell[static_cast<std::size_t>(n)];
                if (c == EMPTY) liberty = true;
                if (c == color && !seen[static_cast<std::size_t>(n)]) {
                    seen[static_cast<std::size_t>(n)] = true;
                    string[static_cast<std::size_t>(count++)] = n;
                }
            }
        }
        return liberty;
    }

    // Plays color on the empty point v; false for a suicide (the board is
    // then spoilt). removed receives the bits of the captured points.
    bool play(int v, int color, std::uint64_t& removed) {
        cell[static_cast<std::size_t>(v)] = static_cast<std::int8_t>(color);
        hash ^= keys().stone[v][color];
        stones[color] |= point_bit(v);
        removed = 0;
        std::array<int, CELLS> string{};
        int count = 0;
        for (int d : DIRECTIONS) {
            const int n = v + d;
            if (cell[static_cast<std::size_t>(n)] != 1 - color) continue;
            if (string_of(n, string, count)) continue;
            for (int i = 0; i < count; ++i) {
                const int s = string[static_cast<std::size_t>(i)];
                cell[static_cast<std::size_t>(s)] = EMPTY;
                hash ^= keys().stone[s][1 - color];
                removed |= point_bit(s);
                stones[1 - color] &= ~point_bit(s);
            }
        }
        return string_of(v, string, count);
    }
};

Board board_of(const Stones& stones) {
    Board board;
    for (int v = 0; v < CELLS; ++v) {
        const int c = stones.cells[static_cast<std::size_t>(v)];
        board.cell[static_cast<std::size_t>(v)] = static_cast<std::int8_t>(c);
        if (c == BLACK || c == WHITE) {
            board.hash ^= keys().stone[v][c];
            board.stones[c] |= point_bit(v);
        }
    }
    return board;
}

// The points color keeps whatever the other side does, as long as color
// itself never plays inside its own one-point eyes and answers every stone
// the other side puts in its sure regions by filling a liberty of it: its
// strings that are unconditionally alive (Benson: every string needs two
// regions all of whose empty points are its liberties, each region bordered
// by such strings only), and each region bordered by them whose every point
// touches one of them. There every move of color joins a living string, so
// the other side's stones can make neither eyes nor a seki and are taken; the
// stones of color there only grow, so no such move repeats a position.
struct Sure {
    int points = 0;
    // The one-point eyes, as point bits.
    std::uint64_t eyes = 0;
};

Sure sure_points(const std::array<std::int8_t, CELLS>& cell, int size, int color) {
    std::array<int, CELLS> string_label{};
    std::array<int, CELLS> region_label{};
    string_label.fill(-1);
    region_label.fill(-1);
    int strings = 0;
    int regions = 0;
    std::array<int, CELLS> stack{};
    for (int y = 1; y <= size; ++y) {
        for (int x = 1; x <= size; ++x) {
            const int v = x + y * STRIDE;
            const bool own = cell[static_cast<std::size_t>(v)] == color;
            auto& label = own ? string_label : region_label;
            if (label[static_cast<std::size_t>(v)] >= 0) continue;
            const int id = own ? strings++ : regions++;
            int count = 0;
            stack[static_cast<std::size_t>(count++)] = v;
            label[static_cast<std::size_t>(v)] = id;
            while (count > 0) {
                const int p = stack[static_cast<std::size_t>(--count)];
                for (int d : DIRECTIONS) {
                    const int n = p + d;
                    const int c = cell[static_cast<std::size_t>(n)];
                    if (c == OFF_BOARD || (c == color) != own) continue;
                    if (label[static_cast<std::size_t>(n)] >= 0) continue;
                    label[static_cast<std::size_t>(n)] = id;
                    stack[static_cast<std::size_t>(count++)] = n;
                }
            }
        }
    }
    if (strings == 0) return {};
    // borders[r] holds the strings around region r (bits), vital[r] those of
    // them that have every empty point of r as a liberty.
    std::array<std::uint64_t, CELLS> borders{};
    std::array<std::uint64_t, CELLS> vital{};
    std::array<int, CELLS> region_size{};
    std::array<bool, CELLS> region_empty_only{};
    region_empty_only.fill(true);
    // Whether every point of the region touches a string of color.
    std::array<bool, CELLS> region_hugged{};
    region_hugged.fill(true);
    for (int r = 0; r < regions; ++r) vital[static_cast<std::size_t>(r)] = ~std::uint64_t{0};
    for (int y = 1; y <= size; ++y) {
        for (int x = 1; x <= size; ++x) {
            const int v = x + y * STRIDE;
            const int r = region_label[static_cast<std::size_t>(v)];
            if (r < 0) continue;
            ++region_size[static_cast<std::size_t>(r)];
            const bool empty = cell[static_cast<std::size_t>(v)] == EMPTY;
            if (!empty) region_empty_only[static_cast<std::size_t>(r)] = false;
            std::uint64_t touching = 0;
            for (int d : DIRECTIONS) {
                const int s = string_label[static_cast<std::size_t>(v + d)];
                if (s >= 0) touching |= std::uint64_t{1} << s;
            }
            borders[static_cast<std::size_t>(r)] |= touching;
            if (touching == 0) region_hugged[static_cast<std::size_t>(r)] = false;
            if (empty) vital[static_cast<std::size_t>(r)] &= touching;
        }
    }
    std::uint64_t alive = strings == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << strings) - 1;
    std::vector<bool> region_alive(static_cast<std::size_t>(regions), true);
    for (bool changed = true; changed;) {
        changed = false;
        for (int r = 0; r < regions; ++r) {
            if (region_alive[static_cast<std::size_t>(r)] &&
                (borders[static_cast<std::size_t>(r)] & ~alive) != 0) {
                region_alive[static_cast<std::size_t>(r)] = false;
            }
        }
        for (int s = 0; s < strings; ++s) {
            if ((alive >> s & 1) == 0) continue;
            int vital_regions = 0;
            for (int r = 0; r < regions; ++r) {
                if (region_alive[static_cast<std::size_t>(r)] &&
                    (vital[static_cast<std::size_t>(r)] >> s & 1) != 0) {
                    ++vital_regions;
                }
            }
            if (vital_regions < 2) {
                alive &= ~(std::uint64_t{1} << s);
                changed = true;
            }
        }
    }
    Sure sure;
    for (int y = 1; y <= size; ++y) {
        for (int x = 1; x <= size; ++x) {
            const int v = x + y * STRIDE;
            const int s = string_label[static_cast<std::size_t>(v)];
            const int r = region_label[static_cast<std::size_t>(v)];
            if (s >= 0 && (alive >> s & 1) != 0) ++sure.points;
            if (r < 0 || !region_alive[static_cast<std::size_t>(r)] ||
                !region_hugged[static_cast<std::size_t>(r)]) {
                continue;
            }
            ++sure.points;
            if (region_size[static_cast<std::size_t>(r)] == 1 &&
                region_empty_only[static_cast<std::size_t>(r)]) {
                sure.eyes |= point_bit(v);
            }
        }
    }
    return sure;
}

// Black's area minus white's; unowned, when given, receives the empty points
// of regions that touch both colours or neither.
int area_of(const std::array<std::int8_t, CELLS>& cell, int size, int* unowned = nullptr) {
    int score = 0;
    std::array<bool, CELLS> seen{};
    std::array<int, CELLS> region{};
    for (int y = 1; y <= size; ++y) {
        for (int x = 1; x <= size; ++x) {
            const int v = x + y * STRIDE;
            const int c = cell[static_cast<std::size_t>(v)];
            if (c == BLACK) ++score;
            if (c == WHITE) --score;
            if (c != EMPTY || seen[static_cast<std::size_t>(v)]) continue;
            int count = 0;
            bool touches[2] = {false, false};
            region[static_cast<std::size_t>(count++)] = v;
            seen[static_cast<std::size_t>(v)] = true;
            for (int i = 0; i < count; ++i) {
                for (int d : DIRECTIONS) {
                    const int n = region[static_cast<std::size_t>(i)] + d;
                    const int nc = cell[static_cast<std::size_t>(n)];
                    if (nc == BLACK || nc == WHITE) touches[nc] = true;
                    if (nc == EMPTY && !seen[static_cast<std::size_t>(n)]) {
                        seen[static_cast<std::size_t>(n)] = true;
                        region[static_cast<std::size_t>(count++)] = n;
                    }
                }
            }
            if (touches[BLACK] && !touches[WHITE]) score += count;
            if (touches[WHITE] && !touches[BLACK]) score -= count;
            if (unowned != nullptr && touches[BLACK] == touches[WHITE]) *unowned += count;
        }
    }
    return score;
}

// The positions a subtree generated, summed up so that a position can be
// shown not to be among them: a 512-bit Bloom filter of their hashes (two
// bits each), and the points where some or all of them hold a stone of each
// colour.
struct Generated {
    std::array<std::uint64_t, 8> bloom{};
    std::uint64_t some_stones[2] = {0, 0};
    std::uint64_t all_stones[2] = {~std::uint64_t{0}, ~std::uint64_t{0}};

    static std::uint64_t bit_a(std::uint64_t hash) { return hash & 511; }
    static std::uint64_t bit_b(std::uint64_t hash) { return (hash >> 9) & 511; }

    void add(const Board& board) {
        for (std::uint64_t bit : {bit_a(board.hash), bit_b(board.hash)}) {
            bloom[bit >> 6] |= std::uint64_t{1} << (bit & 63);
        }
        for (int c : {BLACK, WHITE}) {
            some_stones[c] |= board.stones[c];
            all_stones[c] &= board.stones[c];
        }
    }

    void merge(const Generated& other) {
        for (std::size_t i = 0; i < bloom.size(); ++i) bloom[i] |= other.bloom[i];
        for (int c : {BLACK, WHITE}) {
            some_stones[c] |= other.some_stones[c];
            all_stones[c] &= other.all_stones[c];
        }
    }

    bool may_hold(const Board& board) const {
        for (std::uint64_t bit : {bit_a(board.hash), bit_b(board.hash)}) {
            if ((bloom[bit >> 6] >> (bit & 63) & 1) == 0) return false;
        }
        for (int c : {BLACK, WHITE}) {
            if ((board.stones[c] & ~some_stones[c]) != 0) return false;
            if ((all_stones[c] & ~board.stones[c]) != 0) return false;
        }
        return true;
    }
};

struct LimitReached {};

struct Child {
    Board board;
    std::uint64_t removed = 0;
    bool pass = false;
    // The point played, 0 for the pass.
    int point = 0;
};

// A bound on a node's value, for the side to move, found without reference
// to the line that led to it. It may be reused wherever none of the positions
// its search generated was played earlier in the line (where a move of that
// search would be barred by the repetition rule).
struct Entry {
    int lower = -INFINITE_SCORE;
    int upper = INFINITE_SCORE;
    Generated generated{};
    // The move last found best or cutting off here (0 for the pass, -1 for
    // none), tried first when the node comes again: it orders the moves
    // only, so it holds whatever the line.
    int best_move = -1;
};

class Solver {
  public:
    Solver(const Stones& start, long node_limit, long line_limit)
        : size_(start.size),
          node_limit_(node_limit),
          line_limit_(line_limit),
          node_cap_(node_limit) {
        root_ = board_of(start);
        for (int v = 0; v < CELLS; ++v) {
            const int c = root_.cell[static_cast<std::size_t>(v)];
            if (c == BLACK || c == WHITE) start_stones_ |= point_bit(v);
        }
    }

    Outcome solve(int first_color) {
        Outcome outcome;
        path_ = {root_};
        int min_reference = INT_MAX;
        Generated generated{};
        try {
            // No count goes beyond the board's points.
            const int points = size_ * size_;
            const int value = search(root_, first_color, false, -points - 1, points + 1,
                                     min_reference, generated);
            outcome.known = true;
            outcome.value = first_color == BLACK ? value : -value;
        } catch (const LimitReached&) {
            outcome.nodes = nodes_;
            return outcome;
        }
        std::vector<std::uint64_t> captured;
        try {
            lines(root_, first_color, false, first_color == BLACK ? outcome.value : -outcome.value,
                  start_stones_, captured, min_reference);
            outcome.lines = captured.size() == 1 ? Lines::same : Lines::differ;
        } catch (const LimitReached&) {
            outcome.lines = Lines::unknown;
        }
        if (outcome.lines == Lines::same) {
            for (int y = 1; y <= size_; ++y) {
                for (int x = 1; x <= size_; ++x) {
                    if ((captured[0] & point_bit(x + y * STRIDE)) != 0) {
                        outcome.captured.emplace_back(x, y);
                    }
                }
            }
        }
        outcome.nodes = nodes_;
        outcome.undecided = undecided_;
        return outcome;
    }

  private:
    int score_for(const Board& board, int color) const {
        const int score = area_of(board.cell, size_);
        return color == BLACK ? score : -score;
    }

    std::uint64_t node_key(const Board& board, int color, bool pass_pending) const {
        return board.hash ^ (color == WHITE ? keys().white_to_move : 0) ^
               (pass_pending ? keys().pass_pending : 0);
    }

    // The line's index of an earlier position equal to hash, or -1.
    int index_in_path(std::uint64_t hash) const {
        for (std::size_t i = 0; i < path_.size(); ++i) {
            if (path_[i].hash == hash) return static_cast<int>(i);
        }
        return -1;
    }

    // Every legal move of color: first_move (a point, 0 for the pass, -1 for
    // none), captures, the pass, then the rest by how often each cut off a
    // search before. A move barred by repetition lowers min_reference to the
    // index of the position it would repeat.
    std::vector<Child> children(const Board& board, int color, std::uint64_t own_eyes,
                                int& min_reference, int first_move = -1) const {
        std::vector<Child> captures;
        std::vector<Child> quiet;
        for (int y = 1; y <= size_; ++y) {
            for (int x = 1; x <= size_; ++x) {
                const int v = x + y * STRIDE;
                if (board.cell[static_cast<std::size_t>(v)] != EMPTY) continue;
                if ((own_eyes & point_bit(v)) != 0) continue;
                Child child{board, 0, false, v};
                if (!child.board.play(v, color, child.removed)) continue;
                const int repeated = index_in_path(child.board.hash);
                if (repeated >= 0) {
                    min_reference = std::min(min_reference, repeated);
                    continue;
                }
                (child.removed != 0 ? captures : quiet).push_back(child);
            }
        }
        const auto& history = history_[color];
        std::stable_sort(quiet.begin(), quiet.end(), [&](const Child& a, const Child& b) {
            return history[static_cast<std::size_t>(a.point)] >
                   history[static_cast<std::size_t>(b.point)];
        });
        captures.push_back(Child{board, 0, true, 0});
        captures.insert(captures.end(), quiet.begin(), quiet.end());
        const auto first = std::find_if(captures.begin(), captures.end(),
                                        [&](const Child& c) { return c.point == first_move; });
        if (first != captures.end()) std::rotate(captures.begin(), first, first + 1);
        return captures;
    }

    bool reusable(const Entry& entry) const {
        // The node's own position is the last of the line.
        for (std::size_t i = 0; i + 1 < path_.size(); ++i) {
            if (entry.generated.may_hold(path_[i])) return false;
        }
        return true;
    }

    void count_node() {
        if (++nodes_ > node_cap_) throw LimitReached{};
    }

    // Fail-soft alpha-beta; the value is for color, to move on board, whose
    // position is the last of path_.
    int search(const Board& board, int color, bool pass_pending, int alpha, int beta,
               int& min_reference, Generated& generated) {
        count_node();
        const int depth = static_cast<int>(path_.size()) - 1;
        const std::uint64_t key = node_key(board, color, pass_pending);
        const auto found = table_.find(key);
        const int first_move = found != table_.end() ? found->second.best_move : -1;
        if (found != table_.end() && reusable(found->second)) {
            const Entry& entry = found->second;
            if (entry.lower >= beta || entry.lower == entry.upper) {
                generated.merge(entry.generated);
                return entry.lower;
            }
            if (entry.upper <= alpha) {
                generated.merge(entry.generated);
                return entry.upper;
            }
            alpha = std::max(alpha, entry.lower);
            beta = std::min(beta, entry.upper);
        }
        // Each side can keep its sure points to the end; every other point
        // may go either way.
        const int points = size_ * size_;
        const Sure own_sure = sure_points(board.cell, size_, color);
        const int lowest = 2 * own_sure.points - points;
        const int highest = points - 2 * sure_points(board.cell, size_, 1 - color).points;
        if (lowest >= beta) return lowest;
        if (highest <= alpha) return highest;
        const int alpha_in = alpha;
        int own_reference = INT_MAX;
        Generated own{};
        int best = -INFINITE_SCORE;
        int best_move = -1;
        for (const Child& child :
             children(board, color, own_sure.eyes, own_reference, first_move)) {
            int value;
            if (child.pass && pass_pending) {
                value = score_for(board, color);
            } else if (child.pass) {
                value = -search(board, 1 - color, true, -beta, -std::max(alpha, best),
                                own_reference, own);
            } else {
                own.add(child.board);
                path_.push_back(child.board);
                value = -search(child.board, 1 - color, false, -beta, -std::max(alpha, best),
                                own_reference, own);
                path_.pop_back();
            }
            if (value > best) {
                best = value;
                best_move = child.point;
            }
            // Nothing beats the bound of the sure points.
            if (best >= beta || best >= highest) {
                if (!child.pass) ++history_[color][static_cast<std::size_t>(child.point)];
                break;
            }
        }
        Entry& entry = table_[key];
        entry.best_move = best_move;
        if (own_reference >= depth) {
            if (best > alpha_in) entry.lower = std::max(entry.lower, best);
            if (best < beta) entry.upper = std::min(entry.upper, best);
            entry.generated.merge(own);
        }
        min_reference = std::min(min_reference, own_reference);
        generated.merge(own);
        return best;
    }

    enum class Verdict { best, not_best, undecided };

    // Whether the child's exact value, for the side that moved into it, is
    // value, read within CHILD_NODE_LIMIT nodes.
    Verdict best_child(const Board& board, int color, bool pass_pending, int value,
                       int& min_reference) {
        Generated unused{};
        const std::size_t line_length = path_.size();
        node_cap_ = std::min(node_limit_, nodes_ + CHILD_NODE_LIMIT);
        try {
            const int child =
                -search(board, color, pass_pending, -value - 1, -value + 1, min_reference, unused);
            node_cap_ = node_limit_;
            return child == value ? Verdict::best : Verdict::not_best;
        } catch (const LimitReached&) {
            path_.resize(line_length);
            node_cap_ = node_limit_;
            if (nodes_ > node_limit_) throw;
            return Verdict::undecided;
        }
    }

    // Adds to captured (kept sorted and unique) the start stones each best
    // line from this node captures; value is the node's, for color. Stops
    // early once two different sets are known.
    void lines(const Board& board, int color, bool pass_pending, int value, std::uint64_t surviving,
               std::vector<std::uint64_t>& captured, int& min_reference) {
        if (++line_nodes_ > line_limit_) throw LimitReached{};
        const int depth = static_cast<int>(path_.size()) - 1;
        const std::uint64_t key =
            node_key(board, color, pass_pending) ^ (surviving * 0x9e3779b97f4a7c15ULL);
        const auto found = line_memo_.find(key);
        std::vector<std::uint64_t> own;
        int own_reference = INT_MAX;
        if (found != line_memo_.end()) {
            own = found->second;
        } else {
            const std::uint64_t own_eyes = sure_points(board.cell, size_, color).eyes;
            for (const Child& child : children(board, color, own_eyes, own_reference)) {
                if (child.pass && pass_pending) {
                    if (score_for(board, color) == value) own.push_back(start_stones_ & ~surviving);
                } else {
                    if (!child.pass) path_.push_back(child.board);
                    const Verdict verdict =
                        best_child(child.board, 1 - color, child.pass, value, own_reference);
                    if (verdict == Verdict::best) {
                        lines(child.board, 1 - color, child.pass, -value,
                              surviving & ~child.removed, own, own_reference);
                    }
                    undecided_ += verdict == Verdict::undecided;
                    if (!child.pass) path_.pop_back();
                }
                std::sort(own.begin(), own.end());
                own.erase(std::unique(own.begin(), own.end()), own.end());
                if (own.size() > 1) break;
            }
            if (own_reference >= depth) line_memo_[key] = own;
        }
        min_reference = std::min(min_reference, own_reference);
        captured.insert(captured.end(), own.begin(), own.end());
        std::sort(captured.begin(), captured.end());
        captured.erase(std::unique(captured.begin(), captured.end()), captured.end());
    }

    int size_;
    long node_limit_;
    long line_limit_;
    long nodes_ = 0;
    // The node count at which the current search gives up.
    long node_cap_ = 0;
    long line_nodes_ = 0;
    int undecided_ = 0;
    Board root_;
    std::uint64_t start_stones_ = 0;
    std::vector<Board> path_;
    std::unordered_map<std::uint64_t, Entry> table_;
    // For each colour and point, how many searches its move cut off.
    std::array<std::array<long, CELLS>, 2> history_{};
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> line_memo_;
};

}  // namespace

Stones::Stones(int board_size) : size(board_size), cells(CELLS, OFF_BOARD) {
    for (int y = 1; y <= size; ++y) {
        for (int x = 1; x <= size; ++x) set(x, y, EMPTY);
    }
}

bool Stones::legal() const {
    Board board = board_of(*this);
    std::array<int, CELLS> string{};
    int count = 0;
    for (int y = 1; y <= size; ++y) {
        for (int x = 1; x <= size; ++x) {
            const int c = at(x, y);
            if ((c == BLACK || c == WHITE) && !board.string_of(x + y * STRIDE, string, count)) {
                return false;
            }
        }
    }
    return true;
}

bool Stones::play(int x, int y, int color) {
    Board board = board_of(*this);
    std::uint64_t removed = 0;
    if (!board.play(x + y * STRIDE, color, removed)) return false;
    for (int v = 0; v < CELLS; ++v)
        cells[static_cast<std::size_t>(v)] = board.cell[static_cast<std::size_t>(v)];
    return true;
}

int Stones::empty_points() const {
    return static_cast<int>(std::count(cells.begin(), cells.end(), EMPTY));
}

int Stones::area_score() const {
    return area_of(board_of(*this).cell, size);
}

int Stones::unowned_points() const {
    int unowned = 0;
    area_of(board_of(*this).cell, size, &unowned);
    return unowned;
}

int contested_points(const Stones& stones) {
    const Board board = board_of(stones);
    return stones.size * stones.size - sure_points(board.cell, stones.size, BLACK).points -
           sure_points(board.cell, stones.size, WHITE).points;
}

Outcome solve(const Stones& start, int first_color, long node_limit, long line_limit) {
    return Solver(start, node_limit, line_limit).solve(first_color);
}

}  // namespace exact
