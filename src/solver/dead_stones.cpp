#include "solver/dead_stones.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "board/scoring.h"
#include "solver/closed_area.h"

namespace {

using Clock = std::chrono::steady_clock;

// Nodes the reading of one small eye space may take to show that a group
// lives in it, and the work all such readings of a position may take.
constexpr long EYE_SPACE_NODE_LIMIT = 150000;
constexpr long EYE_SPACE_WORK_LIMIT = 3000000;

bool is_stone(int color) {
    return color == BLACK || color == WHITE;
}

// The connected parts of the points that pass keep, each grown from a start
// point through side neighbours.
template <typename Keep>
std::vector<std::vector<int>> connected_parts(const Board& board, const std::vector<int>& starts,
                                              Keep&& keep) {
    std::vector<std::vector<int>> parts;
    VertexSet seen;
    for (int start : starts) {
        if (seen.test(static_cast<std::size_t>(start)) || !keep(start)) continue;
        std::vector<int> part(1, start);
        seen.set(static_cast<std::size_t>(start));
        for (std::size_t k = 0; k < part.size(); ++k) {
            for (int offset : board.side_offsets) {
                const int n = part[k] + offset;
                if (board.point_color[n] == OFF_BOARD || seen.test(static_cast<std::size_t>(n)) ||
                    !keep(n)) {
                    continue;
                }
                seen.set(static_cast<std::size_t>(n));
                part.push_back(n);
            }
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// The string ids of color's strings next to any of the points.
std::vector<int> strings_next_to(const Board& board, const std::vector<int>& points, int color) {
    std::vector<int> ids;
    for (int v : points) {
        for (int offset : board.side_offsets) {
            const int n = v + offset;
            if (board.point_color[n] != color) continue;
            const int id = board.string_id[n];
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
    }
    return ids;
}

bool next_to_color(const Board& board, int v, int color) {
    for (int offset : board.side_offsets) {
        if (board.point_color[v + offset] == color) return true;
    }
    return false;
}

// An eye space: empty points that touch stones of color only, and the
// strings around it.
struct EyeSpace {
    int color = EMPTY;
    std::vector<int> points;
    std::vector<int> strings;
    // Large enough, or read out, to give its strings life on its own.
    bool sufficient = false;
    bool read = false;
    // A wide region that both colours touch and neither closes: open play
    // that reading cannot reach, where the playouts' verdict decides which
    // strings it keeps alive. It is no one's eye space.
    bool open = false;
    // Holds stones of the other colour, which are left to the areas with
    // the points next to them.
    bool enclosed = false;
};

// A string of at most this many stones in contact with the enemy, whose
// liberties are all in one region or in pockets (regions of at most
// POCKET_POINTS points touching both colours), is a straggler there: too
// small to make a life of its own.
constexpr int STRAGGLER_STONES = 3;
constexpr int POCKET_POINTS = 2;

// Whether the string through root lies inside the region: its liberties
// are all there or in pockets, and it touches no enemy or is a straggler.
bool lies_inside(const Board& board, int root, const VertexSet& region, const VertexSet& pockets) {
    bool touches_enemy = false;
    int stone = root;
    do {
        for (int offset : board.side_offsets) {
            const int n = stone + offset;
            const int color = board.point_color[n];
            if (color == EMPTY && !region.test(static_cast<std::size_t>(n)) &&
                !pockets.test(static_cast<std::size_t>(n))) {
                return false;
            }
            if (is_stone(color) && color != board.point_color[root]) touches_enemy = true;
        }
        stone = board.next_stone[stone];
    } while (stone != root);
    return !touches_enemy || board.string_size[board.string_id[root]] <= STRAGGLER_STONES;
}

// Whether every empty point of the part is a liberty of each string.
bool liberties_of_all(const Board& board, const std::vector<int>& part,
                      const std::vector<int>& strings) {
    for (int v : part) {
        if (board.point_color[v] != EMPTY) continue;
        for (int id : strings) {
            bool next_to = false;
            for (int offset : board.side_offsets) {
                const int n = v + offset;
                next_to = next_to || (is_stone(board.point_color[n]) && board.string_id[n] == id);
            }
            if (!next_to) return false;
        }
    }
    return true;
}

// The eye spaces of the board. An empty region touching one colour is one.
// A region touching both is closed by color when, with its points next to
// the other colour taken away, what is left still touches color, and either
// nothing of it would touch the other colour with color's neighbours taken
// away, or every string of the other colour there lies inside the region (a
// dead stone in a wide territory) with less room away from color's stones
// than an eye space of WALL_REGION_POINTS, while some string of color does
// not: then each such part is color's eye space, and the points taken away
// are outside liberties, left to the areas. A region in Benson's sense that
// holds stones of the other colour is one eye space of color's, enclosed: a
// connected set of points that are not color's, each of whose empty points
// is a liberty of every string of color around it. The other colour fills
// its last empty point only by capturing, so it is one eye however its
// stones cut it into pockets, and the empty regions in it are not taken
// apart for color again; its stones and the points next to them are left
// to the areas.
std::vector<EyeSpace> eye_spaces(const Board& board) {
    std::vector<int> empty_points;
    for_each_point(board, [&](int v) {
        if (board.point_color[v] == EMPTY) empty_points.push_back(v);
    });
    const auto regions =
        connected_parts(board, empty_points, [&](int v) { return board.point_color[v] == EMPTY; });
    std::vector<EyeSpace> spaces;
    VertexSet enclosed[2];
    for (int color : {BLACK, WHITE}) {
        std::vector<int> others;
        for_each_point(board, [&](int v) {
            if (board.point_color[v] == 1 - color) others.push_back(v);
        });
        for (std::vector<int>& part :
             connected_parts(board, others, [&](int v) { return board.point_color[v] != color; })) {
            const std::vector<int> strings = strings_next_to(board, part, color);
            if (strings.empty() || !liberties_of_all(board, part, strings)) continue;
            for (int v : part) enclosed[color].set(static_cast<std::size_t>(v));
            EyeSpace space{color, std::move(part), {}};
            space.enclosed = true;
            spaces.push_back(std::move(space));
        }
    }
    std::vector<int> borders(regions.size(), 0);
    VertexSet pockets;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        for (int v : regions[r]) {
            for (int color : {BLACK, WHITE}) {
                if (next_to_color(board, v, color)) borders[r] |= 1 << color;
            }
        }
        if (borders[r] == 3 && static_cast<int>(regions[r].size()) <= POCKET_POINTS) {
            for (int v : regions[r]) pockets.set(static_cast<std::size_t>(v));
        }
    }
    for (std::size_t r = 0; r < regions.size(); ++r) {
        const std::vector<int>& region = regions[r];
        if (borders[r] == 1 << BLACK || borders[r] == 1 << WHITE) {
            spaces.push_back({borders[r] == 1 << BLACK ? BLACK : WHITE, region, {}});
            continue;
        }
        if (borders[r] != 3) continue;
        VertexSet in_region;
        for (int v : region) in_region.set(static_cast<std::size_t>(v));
        std::vector<std::vector<int>> parts[2];
        bool all_inside[2];
        for (int color : {BLACK, WHITE}) {
            const int other = 1 - color;
            parts[color] = connected_parts(board, region, [&](int v) {
                return in_region.test(static_cast<std::size_t>(v)) &&
                       !next_to_color(board, v, other);
            });
            std::erase_if(parts[color], [&](const std::vector<int>& part) {
                return strings_next_to(board, part, color).empty();
            });
            all_inside[color] = true;
            for (int id : strings_next_to(board, region, color)) {
                if (!lies_inside(board, id, in_region, pockets)) all_inside[color] = false;
            }
        }
        bool closed = false;
        for (int color : {BLACK, WHITE}) {
            const int other = 1 - color;
            if (enclosed[color].test(static_cast<std::size_t>(region.front()))) {
                closed = true;
                continue;
            }
            if (parts[color].empty() || all_inside[color]) continue;
            if (!parts[other].empty() && !all_inside[other]) continue;
            // Strings inside with room of their own to make an eye space in
            // are an unsettled invasion, not stragglers.
            std::size_t room = 0;
            for (const std::vector<int>& part : parts[other]) room += part.size();
            if (static_cast<int>(room) >= WALL_REGION_POINTS) continue;
            closed = true;
            for (std::vector<int>& part : parts[color])
                spaces.push_back({color, std::move(part), {}});
        }
        if (!closed && static_cast<int>(region.size()) >= WALL_REGION_POINTS) {
            for (int color : {BLACK, WHITE}) {
                EyeSpace space{color, region, {}};
                space.open = true;
                spaces.push_back(std::move(space));
            }
        }
    }
    for (EyeSpace& space : spaces) {
        space.strings = strings_next_to(board, space.points, space.color);
        space.sufficient =
            !space.enclosed && static_cast<int>(space.points.size()) >= WALL_REGION_POINTS;
    }
    return spaces;
}

// Whether the strings around a small eye space live: the other colour moves
// first, and play is only inside the space and on its strings not known to
// live (those known to live are walls). Grown, play is also on the eye
// spaces of the colour that share a string not yet known to live with it
// (grown from each such space in turn) and on their strings, each of which
// must have two liberties, and on the other colour's strings not known to
// live that are squeezed in among them (each of whose liberties is one of
// theirs) and those liberties. Every other liberty is taken away
// beforehand, and the other colour's strings outside are never taken. They
// live when every string of the colour in the reading keeps its points at
// the end and the other colour keeps none of its stones there: a life in
// seki with those stones is none that the areas, which read the strings as
// walls, may count on. joined receives the spaces read, each of which is
// then sufficient. A grown reading that adds nothing to the space alone is
// not made.
bool lives_in_eye_space(const Board& board, const std::vector<EyeSpace>& spaces, std::size_t first,
                        const std::vector<char>& lives, bool grown, std::vector<char>& joined,
                        long& work) {
    const int color = spaces[first].color;
    const int other = 1 - color;
    auto known_alive = [&](int v) {
        return lives[static_cast<std::size_t>(board.string_id[v])] != 0;
    };
    std::vector<int> points;
    VertexSet inside;
    auto add = [&](int v) {
        if (inside.test(static_cast<std::size_t>(v))) return;
        inside.set(static_cast<std::size_t>(v));
        points.push_back(v);
    };
    auto add_string = [&](int id) {
        int stone = id;
        do {
            add(stone);
            stone = board.next_stone[stone];
        } while (stone != id);
    };
    for (int id : spaces[first].strings) {
        if (!known_alive(id)) add_string(id);
    }
    for (int v : spaces[first].points) add(v);
    const std::size_t alone = points.size();
    std::vector<int> strings = spaces[first].strings;
    joined.assign(spaces.size(), 0);
    joined[first] = 1;
    for (std::size_t k = 0; grown && k < strings.size(); ++k) {
        if (known_alive(strings[k])) continue;
        for (std::size_t s = 0; s < spaces.size(); ++s) {
            const std::vector<int>& around = spaces[s].strings;
            if (joined[s] || spaces[s].open || spaces[s].color != color ||
                std::find(around.begin(), around.end(), strings[k]) == around.end()) {
                continue;
            }
            joined[s] = 1;
            for (int id : around) {
                if (!known_alive(id) &&
                    std::find(strings.begin(), strings.end(), id) == strings.end())
                    strings.push_back(id);
            }
        }
    }
    for (std::size_t s = 0; s < spaces.size(); ++s) {
        if (!joined[s]) continue;
        for (int v : spaces[s].points) add(v);
    }
    for (int id : strings) {
        if (known_alive(id)) continue;
        // A space around a string short of liberties never holds.
        if (board.liberties_at(id) < 2) return false;
        add_string(id);
    }
    // A stone of the colour next to a point played on is in the reading or
    // lives; an empty one is a liberty of the reading's strings.
    auto may_join = [&](int n) {
        const int c = board.point_color[n];
        if (c == color) return inside.test(static_cast<std::size_t>(n)) || known_alive(n);
        if (c != EMPTY || inside.test(static_cast<std::size_t>(n))) return true;
        bool liberty = false;
        for (int offset : board.side_offsets) {
            const int m = n + offset;
            if (board.point_color[m] == color) {
                if (!inside.test(static_cast<std::size_t>(m)) && !known_alive(m)) return false;
                liberty = liberty || inside.test(static_cast<std::size_t>(m));
            }
        }
        return liberty;
    };
    for (std::size_t k = 0; grown && k < points.size(); ++k) {
        if (board.point_color[points[k]] != color) continue;
        for (int offset : board.side_offsets) {
            const int root = points[k] + offset;
            if (board.point_color[root] != other || inside.test(static_cast<std::size_t>(root)) ||
                known_alive(root)) {
                continue;
            }
            bool squeezed = true;
            std::vector<int> liberties;
            int stone = root;
            do {
                for (int side : board.side_offsets) {
                    const int n = stone + side;
                    squeezed = squeezed && may_join(n);
                    if (board.point_color[n] == EMPTY) liberties.push_back(n);
                }
                stone = board.next_stone[stone];
            } while (stone != root);
            if (!squeezed) continue;
            add_string(board.string_id[root]);
            for (int n : liberties) add(n);
        }
    }
    if (grown && points.size() == alone) return false;
    Board closed = board;
    for (int v : points) {
        for (int offset : board.side_offsets) {
            const int n = v + offset;
            if (board.point_color[n] == EMPTY && !inside.test(static_cast<std::size_t>(n))) {
                closed.point_color[n] = static_cast<std::uint8_t>(other);
            }
        }
    }
    const long limit = std::min(EYE_SPACE_NODE_LIMIT,
                                (EYE_SPACE_WORK_LIMIT - work) / static_cast<long>(points.size()));
    if (limit <= 0) return false;
    ClosedArea game(closed, points);
    ClosedArea::Line line;
    const ClosedArea::Result result = game.read(other, limit, Clock::time_point::max(), line);
    work += game.nodes() * static_cast<long>(points.size());
    if (result != ClosedArea::Result::READ) return false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const int stone = board.point_color[points[i]];
        if ((stone == color && line.owners[i] != color) ||
            (stone == other && line.owners[i] == other)) {
            return false;
        }
    }
    return true;
}

// The walls and the board the areas are read on: walls' eye spaces painted
// in their colour, so that the areas see them as walls.
struct Walls {
    VertexSet stones;
    Board painted;
    // Whether the board has open play, where the playouts chose walls.
    bool open_play = false;
};

Walls find_walls(const Position& position) {
    const Board& board = position;
    std::vector<EyeSpace> spaces = eye_spaces(board);
    if (std::any_of(spaces.begin(), spaces.end(), [](const EyeSpace& s) { return s.open; })) {
        const VertexSet playouts_dead = estimate_dead(position, nullptr);
        for (EyeSpace& space : spaces) {
            if (!space.open) continue;
            std::erase_if(space.strings,
                          [&](int id) { return playouts_dead.test(static_cast<std::size_t>(id)); });
        }
    }
    // Strings that may live: two liberties at least.
    std::vector<char> lives(static_cast<std::size_t>(board.vertex_count), 0);
    std::vector<int> candidates;
    for_each_point(board, [&](int v) {
        if (is_stone(board.point_color[v]) && board.string_id[v] == v &&
            board.liberties_at(v) >= 2) {
            candidates.push_back(v);
        }
    });
    std::vector<char> space_holds(spaces.size(), 0);
    long work = 0;
    for (;;) {
        // Benson's iteration: strings start alive and are dropped until what
        // is left is consistent.
        for (int id : candidates) lives[static_cast<std::size_t>(id)] = 1;
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t s = 0; s < spaces.size(); ++s) {
                space_holds[s] =
                    std::all_of(spaces[s].strings.begin(), spaces[s].strings.end(),
                                [&](int id) { return lives[static_cast<std::size_t>(id)] != 0; });
            }
            for (int id : candidates) {
                if (!lives[static_cast<std::size_t>(id)]) continue;
                int held = 0;
                bool sufficient = false;
                for (std::size_t s = 0; s < spaces.size(); ++s) {
                    const auto& strings = spaces[s].strings;
                    if (!space_holds[s] ||
                        std::find(strings.begin(), strings.end(), id) == strings.end()) {
                        continue;
                    }
                    ++held;
                    sufficient = sufficient || spaces[s].sufficient;
                }
                if (held < 2 && !sufficient) {
                    lives[static_cast<std::size_t>(id)] = 0;
                    changed = true;
                }
            }
        }
        // A group left with one small eye space may live in it alone, or
        // with the small eye spaces it shares strings with; read each such
        // space once and iterate again as soon as one is sufficient: the
        // strings it settles are walls in the readings that follow.
        bool found = false;
        for (std::size_t s = 0; s < spaces.size(); ++s) {
            EyeSpace& space = spaces[s];
            if (space.sufficient || space.read) continue;
            const bool possible =
                std::all_of(space.strings.begin(), space.strings.end(), [&](int id) {
                    return std::find(candidates.begin(), candidates.end(), id) != candidates.end();
                });
            const bool needed =
                std::any_of(space.strings.begin(), space.strings.end(),
                            [&](int id) { return lives[static_cast<std::size_t>(id)] == 0; });
            if (!possible || !needed) continue;
            space.read = true;
            std::vector<char> joined;
            if (lives_in_eye_space(board, spaces, s, lives, false, joined, work) ||
                lives_in_eye_space(board, spaces, s, lives, true, joined, work)) {
                for (std::size_t t = 0; t < spaces.size(); ++t) {
                    if (joined[t]) spaces[t].sufficient = spaces[t].read = true;
                }
                found = true;
                break;
            }
        }
        if (!found) break;
    }
    Walls walls{{}, board, false};
    walls.open_play =
        std::any_of(spaces.begin(), spaces.end(), [](const EyeSpace& s) { return s.open; });
    for (int id : candidates) {
        if (lives[static_cast<std::size_t>(id)]) mark_string(board, id, walls.stones);
    }
    for (std::size_t s = 0; s < spaces.size(); ++s) {
        if (!space_holds[s] || spaces[s].open) continue;
        for (int v : spaces[s].points) {
            if (spaces[s].enclosed &&
                (board.point_color[v] != EMPTY || next_to_color(board, v, 1 - spaces[s].color))) {
                continue;
            }
            walls.painted.point_color[v] = static_cast<std::uint8_t>(spaces[s].color);
        }
    }
    return walls;
}

enum class AreaState { UNREAD, DECIDED, UNDECIDED };

struct Area {
    std::vector<int> points;
    int empty_points = 0;
    AreaState state = AreaState::UNREAD;
};

// The connected sets of points that are neither walls nor their eye spaces,
// that hold a stone and few enough empty points to read: the cheapest first.
std::vector<Area> contested_areas(const Board& board, const Walls& walls) {
    std::vector<int> points;
    for_each_point(board, [&](int v) { points.push_back(v); });
    const auto parts = connected_parts(board, points, [&](int v) {
        return !walls.stones.test(static_cast<std::size_t>(v)) &&
               walls.painted.point_color[v] == board.point_color[v];
    });
    std::vector<Area> areas;
    for (const std::vector<int>& part : parts) {
        Area area;
        area.points = part;
        for (int v : part) {
            if (board.point_color[v] == EMPTY) ++area.empty_points;
        }
        const bool has_stone = area.empty_points < static_cast<int>(part.size());
        if (has_stone && area.empty_points <= MAX_AREA_EMPTY_POINTS)
            areas.push_back(std::move(area));
    }
    std::stable_sort(areas.begin(), areas.end(), [](const Area& a, const Area& b) {
        if (a.empty_points != b.empty_points) return a.empty_points < b.empty_points;
        return a.points.size() < b.points.size();
    });
    return areas;
}

// What is known of one position, kept while the position is asked about.
struct Judgement {
    Position start;
    Walls walls;
    // The areas to read, the cheapest first.
    std::vector<Area> areas;
    // Stones of walls and of decided areas.
    VertexSet alive;
    // Stones of decided areas.
    VertexSet dead;
    // Empty points of decided areas that neither line gave to a colour.
    VertexSet neutral;
    // The first move of each read area's line with that colour first.
    VertexSet opening_moves[2];
    // The same, in the areas whose two lines end apart.
    VertexSet settling_moves[2];
    // Work of the reads that ran to an end.
    long work = 0;
    bool quick_reads_done = false;
};

enum class ReadOutcome { SETTLED, GAVE_UP, OUT_OF_TIME };

// Reads one area with each colour moving first, within node_limit nodes
// per line and the deadline; on SETTLED or GAVE_UP adds the nodes used
// times the area's points to work.
ReadOutcome read_area(const Position& position, const Board& painted, Area& area, long node_limit,
                      Clock::time_point deadline, Judgement& judgement, long& work) {
    ClosedArea game(painted, area.points);
    ClosedArea::Line lines[2];
    long nodes = 0;
    for (int first : {BLACK, WHITE}) {
        const ClosedArea::Result result = game.read(first, node_limit, deadline, lines[first]);
        nodes += game.nodes();
        if (result == ClosedArea::Result::OUT_OF_TIME) return ReadOutcome::OUT_OF_TIME;
        if (result == ClosedArea::Result::TOO_LARGE) {
            work += nodes * game.point_count();
            return ReadOutcome::GAVE_UP;
        }
    }
    work += nodes * game.point_count();
    area.state = AreaState::UNDECIDED;
    // The first move of each colour's line: in the end phase it may be a
    // sacrifice that kills, and where the lines end apart it settles the
    // area that colour's way.
    const bool lines_differ = lines[BLACK].owners != lines[WHITE].owners;
    for (int color : {BLACK, WHITE}) {
        const int first = lines[color].first_move;
        if (first < 0) continue;
        const auto v = static_cast<std::size_t>(area.points[static_cast<std::size_t>(first)]);
        judgement.opening_moves[color].set(v);
        if (lines_differ) judgement.settling_moves[color].set(v);
    }
    // A string's fate in one line: its colour owns most of its points.
    std::vector<int> index(static_cast<std::size_t>(position.vertex_count), -1);
    for (std::size_t i = 0; i < area.points.size(); ++i) {
        index[static_cast<std::size_t>(area.points[i])] = static_cast<int>(i);
    }
    auto lives = [&](const std::vector<int>& owner, int root) {
        const int color = position.point_color[root];
        int kept = 0;
        int stones = 0;
        int stone = root;
        do {
            if (owner[static_cast<std::size_t>(index[static_cast<std::size_t>(stone)])] == color) {
                ++kept;
            }
            ++stones;
            stone = position.next_stone[stone];
        } while (stone != root);
        return 2 * kept > stones;
    };
    VertexSet alive;
    VertexSet dead;
    for (int v : area.points) {
        if (!is_stone(position.point_color[v]) || position.string_id[v] != v) continue;
        const bool black_first = lives(lines[BLACK].owners, v);
        if (black_first != lives(lines[WHITE].owners, v)) return ReadOutcome::SETTLED;
        mark_string(position, v, black_first ? alive : dead);
    }
    for (std::size_t i = 0; i < area.points.size(); ++i) {
        if (position.point_color[area.points[i]] == EMPTY && lines[BLACK].owners[i] == EMPTY &&
            lines[WHITE].owners[i] == EMPTY) {
            judgement.neutral.set(static_cast<std::size_t>(area.points[i]));
        }
    }
    judgement.alive |= alive;
    judgement.dead |= dead;
    area.state = AreaState::DECIDED;
    return ReadOutcome::SETTLED;
}

const Judgement& judgement_of(const Position& position, int reading_centiseconds) {
    // One entry per thread, like the playouts' own: the commands that ask
    // about one position come one after another on the same thread.
    // Neither the reading nor the playouts that choose walls in open play
    // depend on the side to move: the position before a pass and after it
    // share what was read.
    thread_local std::optional<Judgement> cached;
    if (!cached || !same_playout_start(cached->start, position)) {
        cached.emplace();
        cached->start = position;
        cached->walls = find_walls(position);
        cached->areas = contested_areas(position, cached->walls);
        cached->alive = cached->walls.stones;
    }
    Judgement& judgement = *cached;
    const Board& painted = judgement.walls.painted;
    if (!judgement.quick_reads_done) {
        // Whatever the deadline: the same reads in every call pattern, so
        // the work counted after them is the same too.
        long quick_work = 0;
        for (Area& area : judgement.areas) {
            const long limit =
                std::min(QUICK_AREA_NODE_LIMIT,
                         (QUICK_WORK_LIMIT - quick_work) / static_cast<long>(area.points.size()));
            if (limit <= 0) break;
            read_area(position, painted, area, limit, Clock::time_point::max(), judgement,
                      quick_work);
        }
        judgement.work += quick_work;
        judgement.quick_reads_done = true;
    }
    const Clock::time_point deadline =
        reading_centiseconds == READ_IN_FULL
            ? Clock::time_point::max()
            : Clock::now() + std::chrono::milliseconds(
                                 10 * static_cast<long>(std::max(0, reading_centiseconds)));
    for (Area& area : judgement.areas) {
        if (area.state != AreaState::UNREAD) continue;
        const long left = POSITION_WORK_LIMIT - judgement.work;
        const long limit = std::min(AREA_NODE_LIMIT, left / static_cast<long>(area.points.size()));
        if (limit <= 0 || Clock::now() >= deadline) break;
        long work = 0;
        const ReadOutcome outcome =
            read_area(position, painted, area, limit, deadline, judgement, work);
        if (outcome == ReadOutcome::OUT_OF_TIME) break;
        judgement.work += work;
        if (outcome == ReadOutcome::GAVE_UP) area.state = AreaState::UNDECIDED;
    }
    return judgement;
}

// A string is dead when the other colour takes it: once the dead are off
// the board, its points are the other colour's area. A string the playouts
// call dead whose points go to its own colour or to no one then (the
// killer's stone in the eye space it killed, two strings that share their
// last liberty) was taken by no one and stands; reviving one can change
// what the others leave, so this runs until nothing changes. What reading
// proved dead stays dead.
VertexSet taken_by_the_other_colour(const Position& position, VertexSet dead,
                                    const VertexSet& proven) {
    for (;;) {
        Board without = position;
        for_each_point(without, [&](int v) {
            if (dead.test(static_cast<std::size_t>(v))) without.point_color[v] = EMPTY;
        });
        const VertexSet reached[2] = {reachable_area(without, BLACK),
                                      reachable_area(without, WHITE)};
        VertexSet revived;
        for_each_point(position, [&](int v) {
            const auto bit = static_cast<std::size_t>(v);
            if (!dead.test(bit) || proven.test(bit)) return;
            const int other = 1 - position.point_color[v];
            if (!reached[other].test(bit) || reached[1 - other].test(bit)) {
                mark_string(position, v, revived);
            }
        });
        if (revived.none()) return dead;
        dead &= ~revived;
    }
}

// The playouts' verdict, overruled by the walls and the areas read.
VertexSet dead_stones(const Position& position, const Judgement& judgement, float* black_winrate) {
    return taken_by_the_other_colour(
        position, (estimate_dead(position, black_winrate) & ~judgement.alive) | judgement.dead,
        judgement.dead);
}

}  // namespace

VertexSet judged_dead(const Position& position, float* black_winrate, int reading_centiseconds) {
    return dead_stones(position, judgement_of(position, reading_centiseconds), black_winrate);
}

float final_area_score(const Position& position, float* black_winrate, int reading_centiseconds) {
    return area_score(position, judged_dead(position, black_winrate, reading_centiseconds));
}

std::string status_list_text(const Position& position, bool alive) {
    return status_list_text(position, judged_dead(position, nullptr), alive);
}

VertexSet seki_liberties(const Position& position, int reading_centiseconds) {
    return judgement_of(position, reading_centiseconds).neutral;
}

bool settled_by_reading(const Position& position, int reading_centiseconds) {
    const Judgement& judgement = judgement_of(position, reading_centiseconds);
    if (judgement.walls.open_play) return false;
    bool settled = true;
    for_each_point(position, [&](int v) {
        const auto bit = static_cast<std::size_t>(v);
        if (is_stone(position.point_color[v]) && !judgement.alive.test(bit) &&
            !judgement.dead.test(bit)) {
            settled = false;
        }
    });
    return settled;
}

VertexSet settling_moves(const Position& position, int color, int reading_centiseconds) {
    return judgement_of(position, reading_centiseconds).settling_moves[color];
}

VertexSet end_phase_left_out(const Position& position, int color, int reading_centiseconds) {
    const Judgement& judgement = judgement_of(position, reading_centiseconds);
    const VertexSet dead = dead_stones(position, judgement, nullptr);
    VertexSet left_out = judgement.neutral;
    for_each_point(position, [&](int v) {
        if (position.point_color[v] != EMPTY ||
            judgement.opening_moves[color].test(static_cast<std::size_t>(v)) ||
            !position.makes_self_atari(color, v)) {
            return;
        }
        for (int offset : position.side_offsets) {
            const int n = v + offset;
            if (position.point_color[n] == color && !dead.test(static_cast<std::size_t>(n))) {
                left_out.set(static_cast<std::size_t>(v));
            }
        }
    });
    return left_out;
}
