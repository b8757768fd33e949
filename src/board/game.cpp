#include "board/game.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

#include "board/zobrist.h"

void TrackedPosition::start_game(int new_size, float new_komi) {
    set_size_and_rehash(new_size);
    move_before_last = NO_MOVE;
    last_move_captured = false;
    move_number = 0;
    last_move = NO_MOVE;
    last_move_color = EMPTY;
    ko_point = NO_MOVE;
    komi = new_komi;
    handicap = 0;
    passes = 0;
    restart_hash_histories();
}

void TrackedPosition::restart_hash_histories() {
    stones_hash_history.clear();
    full_hash_history.clear();
    append_hashes();
}

void TrackedPosition::append_hashes() {
    stones_hash_history.push_back(stones_hash);
    full_hash_history.push_back(full_hash);
}

void TrackedPosition::play_and_track(int color, int move) {
    play(color, move);
    last_move_color = color;
    // A pass flips the side to move whoever passed; a record or a controller
    // may let one colour pass twice.
    set_side_to_move(1 - color);
    append_hashes();
}

bool TrackedPosition::place_setup(const std::vector<SetupPoint>& points) {
    std::uint8_t wanted[MAX_VERTICES + 1];
    std::copy(std::begin(point_color), std::end(point_color), std::begin(wanted));
    for (const SetupPoint& point : points) {
        wanted[point.vertex] = static_cast<std::uint8_t>(point.color);
    }

    // Built afresh, so that stones can also be taken off; any string of the
    // wanted board without a liberty shows as a difference.
    Board built;
    built.set_points(size, wanted);
    if (!std::equal(built.point_color, built.point_color + vertex_count, wanted)) return false;

    built.prisoners[BLACK] = prisoners[BLACK];
    built.prisoners[WHITE] = prisoners[WHITE];
    built.side_to_move = side_to_move;
    built.urgent_points.clear();
    static_cast<Board&>(*this) = std::move(built);
    if (ko_point > 0) ko_point = -1;
    stones_hash = compute_stones_hash();
    compute_full_hash();
    full_hash ^= pass_keys[0] ^ pass_keys[passes];
    stones_hash_history.back() = stones_hash;
    full_hash_history.back() = full_hash;
    return true;
}

void TrackedPosition::pass_and_track() {
    play_and_track(side_to_move, PASS_MOVE);
}

Game::Game() {
    start_game(DEFAULT_BOARD_SIZE, DEFAULT_KOMI);
    restart_history();
}

void Game::restart_history() {
    history.clear();
    history.push_back(static_cast<const TrackedPosition&>(*this));
}

void Game::new_game(int new_size, float new_komi) {
    start_game(new_size, new_komi);
    restart_history();
    clock.expected_moves = new_size * new_size / 5;
    clock.reset();
}

void Game::wipe_board() {
    set_size_and_rehash(size);
    move_before_last = NO_MOVE;
    last_move_captured = false;
    last_move = NO_MOVE;
    last_move_color = EMPTY;
    move_number = 0;
    ko_point = NO_MOVE;
    handicap = 0;
    passes = 0;
    restart_hash_histories();
    restart_history();
    clock.reset();
}

void Game::make_move(int move) {
    make_move_as(side_to_move, move);
}

void Game::make_move_as(int color, int move) {
    if (move == PASS_MOVE || move == RESIGN_MOVE) {
        play_and_track(color, PASS_MOVE);
        if (move == RESIGN_MOVE) {
            last_move = RESIGN_MOVE;
            last_move_captured = false;
        }
    } else {
        play_and_track(color, move);
    }
    record_position();
}

bool Game::make_text_move(const std::string& color_text, const std::string& vertex_text) {
    int color;
    if (color_text == "w" || color_text == "white") {
        color = WHITE;
    } else if (color_text == "b" || color_text == "black") {
        color = BLACK;
    } else {
        return false;
    }

    if (vertex_text.size() < 2) return false;
    const unsigned char letter = static_cast<unsigned char>(vertex_text[0]);
    if (!std::isalpha(letter) || !std::isdigit(static_cast<unsigned char>(vertex_text[1])) ||
        letter == 'i') {
        return false;
    }
    // Upper-case letters would name columns from the 26th on, which no board
    // has.
    if (!std::islower(letter)) return false;
    const int column = letter < 'i' ? letter - 'a' : letter - 'a' - 1;

    long row = 0;
    for (std::size_t i = 1;
         i < vertex_text.size() && std::isdigit(static_cast<unsigned char>(vertex_text[i])); ++i) {
        row = row * 10 + (vertex_text[i] - '0');
        if (row > MAX_BOARD_SIZE) break;
    }

    if (column >= size || row > size || row < 1) return false;
    const int vertex = (column + 1) + static_cast<int>(row) * (size + 2);
    if (point_color[vertex] != EMPTY) return false;
    make_move_as(color, vertex);
    return true;
}

bool Game::undo_last() {
    if (move_number == 0) return false;
    // The komi is the game's, set by the controller whenever it likes (often
    // after the first snapshot was taken): a takeback must not bring back an
    // older one.
    const float game_komi = komi;
    static_cast<TrackedPosition&>(*this) = history[move_number - 1];
    komi = game_komi;
    return true;
}

void Game::drop_undone_moves() {
    if (history.size() > move_number + 1) history.resize(move_number + 1);
}

void Game::rebase_history() {
    move_number = 0;
    restart_history();
}

void Game::record_position() {
    // Snapshots past the move number are stale after an undo, and the one at
    // it is replaced when no move was made since.
    if (history.size() > move_number) history.resize(move_number);
    history.push_back(static_cast<const TrackedPosition&>(*this));
}

bool Game::apply_fixed_handicap(int count) {
    if (count < 2 || count > 9 || size < 7) return false;
    if (count >= 5 && (size % 2 == 0 || size == 7)) return false;

    const int edge = size < 13 ? 3 : 4;
    const int far = size + 1 - edge;
    const int middle = size / 2 + 1;
    std::vector<int> points = {vertex_at(far, far), vertex_at(edge, edge)};
    if (count >= 3) points.push_back(vertex_at(edge, far));
    if (count >= 4) points.push_back(vertex_at(far, edge));
    if (count >= 5 && count % 2 == 1) points.push_back(vertex_at(middle, middle));
    if (count >= 6) {
        points.push_back(vertex_at(far, middle));
        points.push_back(vertex_at(edge, middle));
    }
    if (count >= 8) {
        points.push_back(vertex_at(middle, far));
        points.push_back(vertex_at(middle, edge));
    }

    for (int point : points) {
        if (point_color[point] != EMPTY) return false;
    }
    for (int point : points) make_move_as(BLACK, point);
    set_side_to_move(WHITE);
    // Set before the rebase so that the move-0 snapshot, which an undo
    // returns to, keeps the handicap.
    handicap = count;
    rebase_history();
    return true;
}
