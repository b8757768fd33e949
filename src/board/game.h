#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/game_clock.h"
#include "board/position.h"

constexpr int DEFAULT_BOARD_SIZE = 19;
constexpr float DEFAULT_KOMI = 7.5f;

// One point of a setup and the colour it takes (EMPTY clears it).
struct SetupPoint {
    int vertex;
    int color;
};

// A position with the hashes after every move since the game's start, for
// the positional-superko test.
struct TrackedPosition : Position {
    std::vector<std::uint64_t> stones_hash_history;
    std::vector<std::uint64_t> full_hash_history;
    // Who played last_move: the board cannot tell when one colour moved
    // twice, passed, or had its stone changed by setup afterwards. EMPTY
    // before the first move.
    int last_move_color = EMPTY;

    // An empty board of size with komi, black to move, histories restarted.
    void start_game(int new_size, float new_komi);
    // A stone, or a pass for PASS_MOVE and RESIGN_MOVE; either leaves the
    // other colour than color to move.
    void play_and_track(int color, int move);
    // A pass for the side to move.
    void pass_and_track();
    // Setup: each listed point becomes the listed colour (EMPTY removes a
    // stone) without a move being played, so nothing is captured, no move
    // is counted and the side to move stays; a ko ends. The hashes are
    // recomputed and stand for this position at the end of the histories.
    // False, with nothing changed, when a string would be left without a
    // liberty.
    bool place_setup(const std::vector<SetupPoint>& points);

  protected:
    void restart_hash_histories();
    void append_hashes();
};

// The game record: the current position, a snapshot after every move (undo
// is a copy, never a replay) and the clock.
struct Game : TrackedPosition {
    // history[k] is the position after k moves; entries past move_number are
    // stale after an undo and go with the next recorded move.
    std::vector<TrackedPosition> history;
    GameClock clock;

    // An empty DEFAULT_BOARD_SIZE board with DEFAULT_KOMI and a DEFAULT_CLOCK
    // clock whose turns start now.
    Game();

    void new_game(int new_size, float new_komi);
    // Empties the board keeping size and komi; histories and clocks restart.
    void wipe_board();
    // Neither tests legality: the callers offer only legal moves or moves
    // checked by make_text_move.
    void make_move(int move);
    void make_move_as(int color, int move);
    // colour text "b", "black", "w" or "white" and a vertex text such as
    // "d4"; false, with nothing changed, unless they name an empty point.
    bool make_text_move(const std::string& color_text, const std::string& vertex_text);
    // False at move 0. The komi stays as it is.
    bool undo_last();
    // Drops the snapshots an undo left behind, so that the history ends at
    // the position on the board.
    void drop_undone_moves();
    // The current position becomes move 0 of the game.
    void rebase_history();
    // Takes the position on the board into the history: as a new snapshot
    // after a move, or, when it was reached without one (setup stones,
    // another side to move), in place of the last, so that an undo takes it
    // back together with the move before it.
    void record_position();
    // Black stones on the fixed handicap points, white to move. False, with
    // nothing changed, when the count does not suit the board size or a
    // handicap point is already taken.
    bool apply_fixed_handicap(int count);

    // The board, prisoners, hashes and clocks through log_printf.
    void print_diagram() const;

  private:
    void restart_history();
};
