#include "solver/dead_stones.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "board/scoring.h"
#include "solver/closed_area.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class AreaState { UNREAD, DECIDED, UNDECIDED };

struct Area {
    std::vector<int> points;
    int empty_points = 0;
    AreaState state = AreaState::UNREAD;
};

// What reading found in one position, kept while the position is asked
// about.
struct Judgement {
    Position start;
    // The areas to read, the smallest first.
    std::vector<Area> areas;
    // Stones of decided areas.
    VertexSet alive;
    VertexSet dead;
    // Empty points of decided areas that neither line gave to a colour.
    VertexSet neutral;
    Clock::duration spent{};
};

// The empty regions of a board: each empty point's region, and per region
// its size and the colours of the stones around it (bit 0 black, bit 1
// white).
struct EmptyRegions {
    std::vector<int> region_of;
    std::vector<int> sizes;
    std::vector<int> borders;

    explicit EmptyRegions(const Board& board)
        : region_of(static_cast<std::size_t>(board.vertex_count), -1) {
        std::vector<int> region;
        for (int x = 1; x <= board.size; ++x) {
            for (int y = 1; y <= board.size; ++y) {
                const int start = board.vertex_at(x, y);
                if (board.point_color[start] != EMPTY ||
                    region_of[static_cast<std::size_t>(start)] >= 0) {
                    continue;
                }
                const int id = static_cast<int>(sizes.size());
                int border = 0;
                region.assign(1, start);
                region_of[static_cast<std::size_t>(start)] = id;
                for (std::size_t k = 0; k < region.size(); ++k) {
                    for (int offset : board.side_offsets) {
                        const int n = region[k] + offset;
                        const int color = board.point_color[n];
                        if (color == BLACK || color == WHITE) border |= 1 << color;
                        if (color == EMPTY && region_of[static_cast<std::size_t>(n)] < 0) {
                            region_of[static_cast<std::size_t>(n)] = id;
                            region.push_back(n);
                        }
                    }
                }
                sizes.push_back(static_cast<int>(region.size()));
                borders.push_back(border);
            }
        }
    }
};

// The stones of the strings that stand as living walls around the areas:
// strings the playouts keep, with two liberties or more, next
// to a large empty region or to two regions that only their colour touches.
VertexSet living_walls(const Position& position) {
    const VertexSet playouts_dead = estimate_dead(position, nullptr);
    const EmptyRegions regions(position);
    VertexSet walls;
    std::vector<int> own;
    for (int x = 1; x <= position.size; ++x) {
        for (int y = 1; y <= position.size; ++y) {
            const int v = position.vertex_at(x, y);
            const int color = position.point_color[v];
            if ((color != BLACK && color != WHITE) || position.string_id[v] != v ||
                playouts_dead.test(static_cast<std::size_t>(v)) || position.liberties_at(v) < 2) {
                continue;
            }
            bool large = false;
            own.clear();
            int stone = v;
            do {
                for (int offset : position.side_offsets) {
                    const int n = stone + offset;
                    if (position.point_color[n] != EMPTY) continue;
                    const auto id =
                        static_cast<std::size_t>(regions.region_of[static_cast<std::size_t>(n)]);
                    if (regions.sizes[id] >= WALL_REGION_POINTS) large = true;
                    if (regions.borders[id] == 1 << color &&
                        std::find(own.begin(), own.end(), static_cast<int>(id)) == own.end()) {
                        own.push_back(static_cast<int>(id));
                    }
                }
                stone = position.next_stone[stone];
            } while (stone != v);
            if (large || own.size() >= 2) mark_string(position, v, walls);
        }
    }
    return walls;
}

// The connected sets of points other than walls that hold a stone and few
// enough empty points to read, the smallest first.
std::vector<Area> contested_areas(const Position& position) {
    const VertexSet walls = living_walls(position);
    VertexSet seen = walls;
    std::vector<Area> areas;
    for (int x = 1; x <= position.size; ++x) {
        for (int y = 1; y <= position.size; ++y) {
            const int start = position.vertex_at(x, y);
            if (seen.test(static_cast<std::size_t>(start))) continue;
            Area area;
            area.points.push_back(start);
            seen.set(static_cast<std::size_t>(start));
            for (std::size_t k = 0; k < area.points.size(); ++k) {
                for (int offset : position.side_offsets) {
                    const int n = area.points[k] + offset;
                    if (position.point_color[n] == OFF_BOARD ||
                        seen.test(static_cast<std::size_t>(n))) {
                        continue;
                    }
                    seen.set(static_cast<std::size_t>(n));
                    area.points.push_back(n);
                }
            }
            for (int v : area.points) {
                if (position.point_color[v] == EMPTY) ++area.empty_points;
            }
            const bool has_stone = area.empty_points < static_cast<int>(area.points.size());
            if (has_stone && area.empty_points <= MAX_AREA_EMPTY_POINTS) {
                areas.push_back(std::move(area));
            }
        }
    }
    std::stable_sort(areas.begin(), areas.end(),
                     [](const Area& a, const Area& b) { return a.empty_points < b.empty_points; });
    return areas;
}

// Reads one area with each colour moving first; false when the deadline came
// first.
bool read_area(const Position& position, Area& area, Clock::time_point deadline,
               Judgement& judgement) {
    ClosedArea game(position, area.points);
    std::vector<int> owners[2];
    for (int first : {BLACK, WHITE}) {
        const ClosedArea::Result result =
            game.read(first, AREA_NODE_LIMIT, deadline, owners[first]);
        if (result == ClosedArea::Result::OUT_OF_TIME) return false;
        if (result == ClosedArea::Result::TOO_LARGE) {
            area.state = AreaState::UNDECIDED;
            return true;
        }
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
        const int color = position.point_color[v];
        if ((color != BLACK && color != WHITE) || position.string_id[v] != v) continue;
        const bool black_first = lives(owners[BLACK], v);
        if (black_first != lives(owners[WHITE], v)) {
            area.state = AreaState::UNDECIDED;
            return true;
        }
        mark_string(position, v, black_first ? alive : dead);
    }
    for (std::size_t i = 0; i < area.points.size(); ++i) {
        if (position.point_color[area.points[i]] == EMPTY && owners[BLACK][i] == EMPTY &&
            owners[WHITE][i] == EMPTY) {
            judgement.neutral.set(static_cast<std::size_t>(area.points[i]));
        }
    }
    judgement.alive |= alive;
    judgement.dead |= dead;
    area.state = AreaState::DECIDED;
    return true;
}

const Judgement& judgement_of(const Position& position, int reading_centiseconds) {
    // One entry per thread, like the playouts' own: the commands that ask
    // about one position come one after another on the same thread.
    thread_local std::optional<Judgement> cached;
    if (!cached || !same_playout_start(cached->start, position)) {
        cached = Judgement{position, contested_areas(position), {}, {}, {}, {}};
    }
    Judgement& judgement = *cached;
    const Clock::time_point start = Clock::now();
    const Clock::duration left =
        std::chrono::milliseconds(10 * POSITION_READING_LIMIT) - judgement.spent;
    const Clock::time_point deadline =
        start + std::min(left, Clock::duration(std::chrono::milliseconds(
                                   10 * static_cast<long>(std::max(0, reading_centiseconds)))));
    for (Area& area : judgement.areas) {
        if (area.state != AreaState::UNREAD) continue;
        if (Clock::now() >= deadline || !read_area(position, area, deadline, judgement)) break;
    }
    judgement.spent += Clock::now() - start;
    return judgement;
}

}  // namespace

VertexSet judged_dead(const Position& position, float* black_winrate, int reading_centiseconds) {
    const VertexSet playouts_dead = estimate_dead(position, black_winrate);
    const Judgement& judgement = judgement_of(position, reading_centiseconds);
    return (playouts_dead & ~judgement.alive) | judgement.dead;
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
