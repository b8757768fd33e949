#pragma once

struct Game;

// Reads standard input line by line until it ends, answering each line. The
// console loop (gtp_mode unset) shows the board and a prompt before every
// line.
void run_command_loop(Game& game);

// Under territory scoring the engine's area count favours it by about a
// point; komi_adjust gives that point back to the opponent while the engine
// (playing color) thinks. The komi is back as it was when the object goes,
// also when a search fails.
class KomiAgainst {
  public:
    KomiAgainst(Game& game, int color);
    ~KomiAgainst();
    KomiAgainst(const KomiAgainst&) = delete;
    KomiAgainst& operator=(const KomiAgainst&) = delete;

  private:
    Game& game_;
    float saved_;
};

// Thinks on the opponent's time, the engine being the side not to move, until
// the next line that is not a clock command arrives; the command loop runs
// that line next. Clock commands arriving meanwhile are answered at once while
// the search goes on. komi_adjust works against the engine as during genmove.
void ponder_until_next_command(Game& game);
