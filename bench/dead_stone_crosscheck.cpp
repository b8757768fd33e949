/*
 * Generates small Go end positions and compares the engine's dead-stone judgement and area score
 * with an exact solver. A position comes either from random play to the end, or from a Layout that
 * grows empty pockets, walls them in with shell stones of one colour, colours the rest of the
 * board, cuts eyes and drops stones inside the pockets, then turns the result by one of the eight
 * square symmetries. generate keeps building until a position passes its filters on empty count,
 * legality, atari and contested points. check loads the stones into a Game to read its dead list
 * and score, solves the position with each colour first, and fills a Check only as far as both
 * exact results allow.
 */
#include "dead_stone_crosscheck.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "board/game.h"
#include "solver/dead_stones.h"

namespace crosscheck {
namespace {

// The colour values are 0 and 1, so 1 - color gives the opponent throughout this file; an empty
// point reads as 2 from Stones::at.
constexpr int BLACK_STONE = 0;
constexpr int WHITE_STONE = 1;
constexpr int EMPTY_POINT = 2;
// Accepted positions have from MIN_EMPTY to MAX_EMPTY empty points; built ones have at most
// MAX_CONTESTED contested points.
constexpr int MIN_EMPTY = 6;
constexpr int MAX_EMPTY = 10;
constexpr int MAX_CONTESTED = 11;

using Point = std::pair<int, int>;

// Both ends are included: uniform(random, 3, 6) yields any of 3, 4, 5 or 6.
int uniform(std::mt19937_64& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

// True with probability 1 in `in`; chance(random, 2) is a coin flip, chance(random, 3) one in
// three.
bool chance(std::mt19937_64& random, int in) {
    return uniform(random, 1, in) == 1;
}

// Coordinates run from 1 to size; a corner has 2 neighbours, an edge point 3, and any other point
// 4.
std::vector<Point> neighbours(int size, Point p) {
    std::vector<Point> result;
    const Point steps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& [dx, dy] : steps) {
        const int x = p.first + dx;
        const int y = p.second + dy;
        if (x >= 1 && x <= size && y >= 1 && y <= size) result.emplace_back(x, y);
    }
    return result;
}

// The position turned by one of the eight symmetries of the square.
exact::Stones transformed(const exact::Stones& stones, int symmetry) {
    // Bit 0 mirrors x, bit 1 mirrors y, and bit 2 swaps the axes after mirroring; on a 5x5 board
    // symmetry 5 sends (1,2) to (5,2), then to (2,5), and symmetry 0 leaves the stones as they
    // are.
    exact::Stones result(stones.size);
    const int n = stones.size;
    for (int y = 1; y <= n; ++y) {
        for (int x = 1; x <= n; ++x) {
            int tx = (symmetry & 1) != 0 ? n + 1 - x : x;
            int ty = (symmetry & 2) != 0 ? n + 1 - y : y;
            if ((symmetry & 4) != 0) std::swap(tx, ty);
            result.set(tx, ty, stones.at(x, y));
        }
    }
    return result;
}

// Random play to the end: each side plays a random legal move that neither
// fills a one-point eye of its own nor retakes a ko at once, and passes when
// it has none.
exact::Stones random_end(int size, std::mt19937_64& random) {
    exact::Stones stones(size);
    // before_last holds the position from before the previous move; a candidate that would
    // reproduce it undoes that move at once, which is how an immediate ko retake is caught.
    exact::Stones before_last = stones;
    int color = BLACK_STONE;
    int passes = 0;
    // The game is capped at 6 * size * size moves, 294 on a 7x7 board, even without two passes.
    for (int moves = 0; passes < 2 && moves < 6 * size * size; ++moves) {
        std::vector<Point> candidates;
        for (int y = 1; y <= size; ++y) {
            for (int x = 1; x <= size; ++x) {
                if (stones.at(x, y) != EMPTY_POINT) continue;
                // A point counts as an own eye when every on-board neighbour has the mover's
                // colour, so an edge or corner point needs fewer such stones.
                bool own_eye = true;
                for (const Point& n : neighbours(size, {x, y})) {
                    if (stones.at(n.first, n.second) != color) own_eye = false;
                }
                if (!own_eye) candidates.emplace_back(x, y);
            }
        }
        std::shuffle(candidates.begin(), candidates.end(), random);
        bool played = false;
        for (const Point& p : candidates) {
            exact::Stones next = stones;
            // A candidate is skipped when play refuses it or when the result equals before_last;
            // the first one that passes both tests is played.
            if (!next.play(p.first, p.second, color) || next.cells == before_last.cells) continue;
            before_last = stones;
            stones = next;
            played = true;
            break;
        }
        // A turn with no playable candidate is a pass, and two passes in a row end the game.
        passes = played ? 0 : passes + 1;
        color = 1 - color;
    }
    return stones;
}

enum Role { OUTSIDE, POCKET, SHELL };

// A connected set of count points grown at random from anchor, avoiding the
// points whose role is not OUTSIDE; empty when there is no room.
std::vector<Point> grow(int size, Point anchor, int count, const std::vector<int>& role,
                        std::mt19937_64& random) {
    // Roles are indexed as x + y * STRIDE, the same indexing that Layout::role_of uses.
    const auto free = [&](Point p) {
        return role[static_cast<std::size_t>(p.first + p.second * exact::STRIDE)] == OUTSIDE;
    };
    // An anchor already used by a pocket or shell gives an empty result, which add_pocket treats
    // as no room.
    if (!free(anchor)) return {};
    std::vector<Point> points = {anchor};
    // Each round collects the free neighbours of the whole set and adds one of them at random; a
    // point beside several set points appears several times, so it is more likely to be picked.
    while (static_cast<int>(points.size()) < count) {
        std::vector<Point> frontier;
        for (const Point& p : points) {
            for (const Point& n : neighbours(size, p)) {
                if (free(n) && std::find(points.begin(), points.end(), n) == points.end()) {
                    frontier.push_back(n);
                }
            }
        }
        // The set cannot grow, so the whole attempt fails rather than returning a smaller pocket.
        if (frontier.empty()) return {};
        points.push_back(frontier[static_cast<std::size_t>(
            uniform(random, 0, static_cast<int>(frontier.size()) - 1))]);
    }
    return points;
}

// Layout holds a board under construction with a role for each cell; pockets are kept in the order
// they were added, so pockets[0] is the first.
struct Layout {
    exact::Stones stones;
    std::vector<int> role = std::vector<int>(exact::CELLS, OUTSIDE);
    std::vector<std::vector<Point>> pockets;

    explicit Layout(int size) : stones(size) {}
    int& role_of(Point p) {
        return role[static_cast<std::size_t>(p.first + p.second * exact::STRIDE)];
    }

    // A pocket of count points at anchor, closed by inner stones of color;
    // false when there is no room.
    bool add_pocket(Point anchor, int count, int color, std::mt19937_64& random) {
        std::vector<Point> points = grow(stones.size, anchor, count, role, random);
        if (points.empty()) return false;
        // All pocket points are marked before the shell is laid, so no point of the pocket is
        // turned into a shell stone.
        for (const Point& p : points) role_of(p) = POCKET;
        for (const Point& p : points) {
            for (const Point& n : neighbours(stones.size, p)) {
                // Only outside neighbours become shell; a neighbour that is already shell, from
                // this or an earlier pocket, is left as it is.
                if (role_of(n) == OUTSIDE) {
                    role_of(n) = SHELL;
                    stones.set(n.first, n.second, color);
                }
            }
        }
        pockets.push_back(points);
        return true;
    }

    // The outside in color, or, now and then, split between color and the
    // pockets' closing colour on a column; each part gets eyes.
    void fill_outside(int color, int closing, std::mt19937_64& random) {
        const int n = stones.size;
        // On boards of 5 or more, a coin flip chooses a split column from 3 to n-1, and columns
        // from it rightwards take the closing colour; otherwise split is n+1 and no column does.
        // For n = 7 and split 5, columns 5 to 7 get the closing colour.
        const int split = n >= 5 && chance(random, 2) ? uniform(random, 3, n - 1) : n + 1;
        for (int y = 1; y <= n; ++y) {
            for (int x = 1; x <= n; ++x) {
                if (role_of({x, y}) == OUTSIDE) stones.set(x, y, x >= split ? closing : color);
            }
        }
        for (int c : {color, closing}) {
            // The number of eyes is 2 three times in four; otherwise it is 1, 2 or 3.
            const int eyes = chance(random, 4) ? uniform(random, 1, 3) : 2;
            std::vector<Point> candidates;
            for (int y = 1; y <= n; ++y) {
                for (int x = 1; x <= n; ++x) {
                    // Eye candidates are outside points of colour c whose every neighbour also has
                    // colour c.
                    if (role_of({x, y}) != OUTSIDE || stones.at(x, y) != c) continue;
                    bool enclosed = true;
                    for (const Point& q : neighbours(n, {x, y})) {
                        if (stones.at(q.first, q.second) != c) enclosed = false;
                    }
                    if (enclosed) candidates.emplace_back(x, y);
                }
            }
            std::shuffle(candidates.begin(), candidates.end(), random);
            int made = 0;
            for (const Point& p : candidates) {
                if (made == eyes) break;
                // A candidate beside an empty point is skipped, so no two eyes cut here touch each
                // other.
                bool beside_eye = false;
                for (const Point& q : neighbours(n, p)) {
                    if (stones.at(q.first, q.second) == EMPTY_POINT) beside_eye = true;
                }
                if (beside_eye) continue;
                stones.set(p.first, p.second, EMPTY_POINT);
                ++made;
            }
        }
    }

    // count stones of color on random points of the pocket, none beside
    // another stone of that colour when separate.
    void place_inside(const std::vector<Point>& pocket, int count, int color, bool separate,
                      std::mt19937_64& random) {
        // The pocket is shuffled in a copy, so the stored pocket keeps its order.
        std::vector<Point> points = pocket;
        std::shuffle(points.begin(), points.end(), random);
        int placed = 0;
        for (const Point& p : points) {
            if (placed == count) break;
            if (stones.at(p.first, p.second) != EMPTY_POINT) continue;
            bool touching = false;
            for (const Point& q : neighbours(stones.size, p)) {
                if (stones.at(q.first, q.second) == color) touching = true;
            }
            // With separate set, a point beside a stone of this colour is skipped; fewer than
            // count stones may be placed when room runs out.
            if (separate && touching) continue;
            stones.set(p.first, p.second, color);
            ++placed;
        }
    }

    // An empty point of the outside beside the pocket's shell, where the
    // closing strings gain a liberty.
    void open_shell(std::mt19937_64& random) {
        // Candidates are outside points with at least one shell neighbour; one of them is emptied,
        // which may give a shell string a liberty outside the pocket.
        std::vector<Point> candidates;
        for (int y = 1; y <= stones.size; ++y) {
            for (int x = 1; x <= stones.size; ++x) {
                if (role_of({x, y}) != OUTSIDE) continue;
                for (const Point& q : neighbours(stones.size, {x, y})) {
                    if (role_of(q) == SHELL) {
                        candidates.emplace_back(x, y);
                        break;
                    }
                }
            }
        }
        // Without a candidate the layout is left unchanged.
        if (candidates.empty()) return;
        const Point p = candidates[static_cast<std::size_t>(
            uniform(random, 0, static_cast<int>(candidates.size()) - 1))];
        stones.set(p.first, p.second, EMPTY_POINT);
    }
};

// A corner point, or a point of the first row away from the corners.
Point corner_or_edge(int size, std::mt19937_64& random) {
    // Only the bottom row is used here; the symmetry applied at the end of build moves the point
    // to any corner or edge.
    return chance(random, 2) ? Point{1, 1} : Point{uniform(random, 2, size - 1), 1};
}

bool has_string_in_atari(const exact::Stones& stones) {
    for (int y = 1; y <= stones.size; ++y) {
        for (int x = 1; x <= stones.size; ++x) {
            const int color = stones.at(x, y);
            if (color == EMPTY_POINT) continue;
            // A string is in atari when filling one of its liberties (with an
            // opposing stone) captures it: try each neighbouring liberty.
            for (const Point& q : neighbours(stones.size, {x, y})) {
                if (stones.at(q.first, q.second) != EMPTY_POINT) continue;
                exact::Stones after = stones;
                // An opposing stone is played on the liberty; if the string's point is then empty,
                // the string was captured, so that liberty was its last one.
                if (after.play(q.first, q.second, 1 - color) && after.at(x, y) == EMPTY_POINT) {
                    return true;
                }
            }
        }
    }
    return false;
}

// One attempt at a built position; the caller checks it.
exact::Stones build(Kind kind, int size, std::mt19937_64& random) {
    // A fresh Layout is made for each attempt, so nothing from a rejected attempt carries over.
    Layout layout(size);
    // The pockets' closing colour and the outside colour.
    const int closing = uniform(random, 0, 1);
    const int outside = 1 - closing;
    switch (kind) {
        // Random positions come from random_end in generate; this case is only reached by a direct
        // call and returns the layout as constructed, turned by a symmetry.
        case Kind::random:
            break;
        case Kind::capture:
            if (!layout.add_pocket(corner_or_edge(size, random), uniform(random, 3, 6), closing,
                                   random)) {
                // The stones as they stand are returned when a pocket finds no room, and
                // generate's filters decide whether to retry.
                return layout.stones;
            }
            layout.fill_outside(outside, closing, random);
            // One time in three, a single outside-colour stone is dropped inside the pocket.
            if (chance(random, 3)) {
                layout.place_inside(layout.pockets[0], 1, outside, false, random);
            }
            if (chance(random, 3)) layout.open_shell(random);
            break;
        case Kind::seki:
            if (!layout.add_pocket(corner_or_edge(size, random), uniform(random, 4, 7), closing,
                                   random)) {
                return layout.stones;
            }
            layout.fill_outside(outside, closing, random);
            // Two or three single outside-colour stones that do not touch each other are placed
            // inside the pocket.
            layout.place_inside(layout.pockets[0], uniform(random, 2, 3), outside, true, random);
            if (chance(random, 2)) {
                layout.place_inside(layout.pockets[0], 1, closing, false, random);
            }
            break;
        case Kind::dead_beside_seki: {
            // The second pocket is anchored at the far corner or at the bottom-right corner, away
            // from the first pocket at (1,1).
            const Point far = chance(random, 2) ? Point{size, size} : Point{size, 1};
            if (!layout.add_pocket({1, 1}, uniform(random, 4, 6), closing, random) ||
                !layout.add_pocket(far, uniform(random, 3, 5), closing, random)) {
                return layout.stones;
            }
            layout.fill_outside(outside, closing, random);
            layout.place_inside(layout.pockets[0], uniform(random, 2, 3), outside, true, random);
            layout.place_inside(layout.pockets[1], uniform(random, 1, 3), outside, false, random);
            break;
        }
        case Kind::ko_or_atari:
            if (!layout.add_pocket(corner_or_edge(size, random), uniform(random, 4, 7), closing,
                                   random)) {
                return layout.stones;
            }
            layout.fill_outside(outside, closing, random);
            layout.place_inside(layout.pockets[0], uniform(random, 1, 3), outside, false, random);
            // After the outside stones, zero to two stones of the closing colour are added, which
            // can leave strings of both colours inside.
            layout.place_inside(layout.pockets[0], uniform(random, 0, 2), closing, false, random);
            if (chance(random, 3)) layout.open_shell(random);
            break;
    }
    // One of the eight symmetries is picked at random, with 0 as the identity.
    return transformed(layout.stones, uniform(random, 0, 7));
}

std::string vertex_name(int x, int y) {
    // Columns are letters counted from 'A' without skipping any, so (3,4) becomes "C4"; the
    // comparison with the judged dead list relies on the same spelling.
    return std::string(1, static_cast<char>('A' + x - 1)) + std::to_string(y);
}

// A set drops both the order and any repeated words of the text.
std::set<std::string> words_of(const std::string& text) {
    std::istringstream words(text);
    std::set<std::string> result;
    for (std::string word; words >> word;) result.insert(word);
    return result;
}

std::string joined(const std::set<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    // Words are joined by single spaces in sorted order, and an empty set prints as "(none)".
    return text.empty() ? "(none)" : text;
}

}  // namespace

std::string kind_name(Kind kind) {
    switch (kind) {
        case Kind::random:
            return "random";
        case Kind::capture:
            return "capture";
        case Kind::seki:
            return "seki";
        case Kind::dead_beside_seki:
            return "dead-beside-seki";
        case Kind::ko_or_atari:
            return "ko-or-atari";
    }
    // Reached only by a value outside the listed kinds.
    return "";
}

bool kind_of_name(const std::string& name, Kind& kind) {
    // The kinds are searched linearly, and kind is only written when a name matches.
    for (Kind k : KINDS) {
        if (kind_name(k) == name) {
            kind = k;
            return true;
        }
    }
    return false;
}

exact::Stones generate(Kind kind, int size, std::mt19937_64& random) {
    // A shape within living walls needs a board of 5x5 at least.
    if (kind != Kind::random) size = std::max(size, 5);
    // Attempts are repeated with no limit until one passes every filter.
    for (;;) {
        exact::Stones stones =
            kind == Kind::random ? random_end(size, random) : build(kind, size, random);
        const int empty = stones.empty_points();
        if (empty < MIN_EMPTY || empty > MAX_EMPTY || !stones.legal()) continue;
        if (empty == size * size) continue;
        // A ko-or-atari layout must actually contain a string that can be captured in one move.
        if (kind == Kind::ko_or_atari && !has_string_in_atari(stones)) continue;
        // Built shapes are contested areas within living walls.
        if (kind != Kind::random && contested_points(stones) > MAX_CONTESTED) continue;
        return stones;
    }
}

std::string sgf_of(const exact::Stones& stones, float komi) {
    std::ostringstream sgf;
    // The komi uses default stream formatting, so 7.5 prints as "7.5".
    sgf << "(;GM[1]FF[4]SZ[" << stones.size << "]KM[" << komi << "]";
    for (int color : {BLACK_STONE, WHITE_STONE}) {
        std::string points;
        // Rows run from y = size down to 1, and the SGF row letter is 'a' + size - y, so the top
        // row is 'a'; on a 5x5 board (2,1) is written "[be]".
        for (int y = stones.size; y >= 1; --y) {
            for (int x = 1; x <= stones.size; ++x) {
                if (stones.at(x, y) != color) continue;
                points += '[';
                points += static_cast<char>('a' + x - 1);
                points += static_cast<char>('a' + stones.size - y);
                points += ']';
            }
        }
        // A colour with no stones gets no AB or AW property.
        if (!points.empty()) sgf << (color == BLACK_STONE ? "AB" : "AW") << points;
    }
    sgf << ")";
    return sgf.str();
}

std::string Check::describe() const {
    std::ostringstream text;
    text << "judged dead: " << judged_dead << "; exact dead: " << exact_dead;
    if (score_checked) {
        // The exact score is the black-first value less the komi.
        text << "; judged score " << judged_score << ", exact " << value_black_first - KOMI;
    }
    return text.str();
}

Check check(const exact::Stones& stones, long node_limit, long line_limit) {
    Check result;
    Game game;
    // All black stones are placed, then all white ones, each with make_move_as at its vertex.
    game.new_game(stones.size, KOMI);
    for (int color : {BLACK_STONE, WHITE_STONE}) {
        for (int y = 1; y <= stones.size; ++y) {
            for (int x = 1; x <= stones.size; ++x) {
                if (stones.at(x, y) == color) game.make_move_as(color, game.vertex_at(x, y));
            }
        }
    }
    const std::set<std::string> judged = words_of(status_list_text(game, false));
    result.judged_dead = joined(judged);
    result.judged_score = final_area_score(game, nullptr);

    const exact::Outcome black_first = exact::solve(stones, BLACK_STONE, node_limit, line_limit);
    const exact::Outcome white_first = exact::solve(stones, WHITE_STONE, node_limit, line_limit);
    result.value_black_first = black_first.value;
    // Two values settle nothing, whatever the lines.
    result.known =
        black_first.known && white_first.known &&
        (black_first.value != white_first.value || (black_first.lines != exact::Lines::unknown &&
                                                    white_first.lines != exact::Lines::unknown));
    if (!result.known) return result;
    // A best-line move whose value reading could not settle may capture
    // other stones: such a position settles nothing.
    result.settled = black_first.value == white_first.value && black_first.undecided == 0 &&
                     white_first.undecided == 0 && black_first.lines == exact::Lines::same &&
                     white_first.lines == exact::Lines::same &&
                     black_first.captured == white_first.captured;
    if (!result.settled) return result;

    std::set<std::string> dead;
    exact::Stones cleared = stones;
    // Black's captures are used alone, since settled has already made them equal to white's.
    for (const auto& [x, y] : black_first.captured) {
        dead.insert(vertex_name(x, y));
        cleared.set(x, y, EMPTY_POINT);
    }
    result.exact_dead = joined(dead);
    // The sets are compared, so the order of the judged list plays no part.
    result.dead_agrees = dead == judged;

    // Nothing left to take: every empty region of the cleared board touches
    // one colour only, and its count is the value.
    result.score_checked =
        cleared.unowned_points() == 0 && cleared.area_score() == black_first.value;
    // The judged score is compared with value minus komi; a value of 3 means -4.5. The flag is set
    // even when the score is not checked, and disagrees counts it only when score_checked is true.
    result.score_agrees = result.judged_score == static_cast<float>(black_first.value) - KOMI;
    return result;
}

}  // namespace crosscheck
