#include "solver/dead_stones.h"

#include <optional>
#include <vector>

#include "board/scoring.h"
#include "solver/life_solver.h"

namespace {

// What reading found at the possible sekis of one position.
struct SekiReading {
    // The position read, which keys the cache.
    Position start;
    // Stones of the strings found alive with the opponent moving first.
    VertexSet alive;
    // Stones of the strings found dead with their owner moving first.
    VertexSet dead;
    // The shared liberties of sekis both of whose sides were found alive.
    VertexSet liberties;
};

// The fate of the string at vertex with color moving first.
GroupFate read_with_first_move(const TrackedPosition& position, int vertex, int color) {
    TrackedPosition start = position;
    start.set_side_to_move(color);
    LifeSolver solver(start);
    return solver.read_group(vertex, SEKI_READING_LIMIT);
}

SekiReading read_possible_sekis(const TrackedPosition& position) {
    SekiReading reading{position, {}, {}, {}};
    // Each possible seki point with the strings around it, black then white.
    struct Contact {
        int point;
        std::vector<int> black;
        std::vector<int> white;
    };
    std::vector<Contact> contacts;
    VertexSet candidates;
    for (int x = 1; x <= position.size; ++x) {
        for (int y = 1; y <= position.size; ++y) {
            const int point = position.vertex_at(x, y);
            if (position.point_color[point] != EMPTY) continue;
            Contact contact{point, {}, {}};
            for (int id : position.neighbor_strings(point)) {
                if (position.point_color[id] == BLACK) contact.black.push_back(id);
                if (position.point_color[id] == WHITE) contact.white.push_back(id);
            }
            if (contact.black.empty() || contact.white.empty() ||
                !position.makes_self_atari(BLACK, point) ||
                !position.makes_self_atari(WHITE, point)) {
                continue;
            }
            for (const std::vector<int>* strings : {&contact.black, &contact.white}) {
                for (int id : *strings) candidates.set(static_cast<std::size_t>(id));
            }
            contacts.push_back(contact);
        }
    }

    VertexSet alive_strings;
    for (int id = 0; id < position.vertex_count; ++id) {
        if (!candidates.test(static_cast<std::size_t>(id))) continue;
        const int owner = position.point_color[id];
        if (read_with_first_move(position, id, 1 - owner) == GroupFate::LIVES) {
            alive_strings.set(static_cast<std::size_t>(id));
            mark_string(position, id, reading.alive);
        } else if (read_with_first_move(position, id, owner) == GroupFate::DIES) {
            mark_string(position, id, reading.dead);
        }
    }

    auto any_alive = [&](const std::vector<int>& strings) {
        for (int id : strings) {
            if (alive_strings.test(static_cast<std::size_t>(id))) return true;
        }
        return false;
    };
    for (const Contact& contact : contacts) {
        if (any_alive(contact.black) && any_alive(contact.white)) {
            reading.liberties.set(static_cast<std::size_t>(contact.point));
        }
    }
    return reading;
}

const SekiReading& seki_reading(const TrackedPosition& position) {
    // One entry per thread, like the playouts' own: the commands that ask
    // about one position come one after another on the same thread.
    thread_local std::optional<SekiReading> cached;
    if (!cached || !same_playout_start(cached->start, position)) {
        cached = read_possible_sekis(position);
    }
    return *cached;
}

}  // namespace

VertexSet judged_dead(const TrackedPosition& position, float* black_winrate) {
    const SekiReading& reading = seki_reading(position);
    return (estimate_dead(position, black_winrate) & ~reading.alive) | reading.dead;
}

float final_area_score(const TrackedPosition& position, float* black_winrate) {
    return area_score(position, judged_dead(position, black_winrate));
}

std::string status_list_text(const TrackedPosition& position, bool alive) {
    return status_list_text(position, judged_dead(position, nullptr), alive);
}

VertexSet seki_liberties(const TrackedPosition& position) {
    return seki_reading(position).liberties;
}
