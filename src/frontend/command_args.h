#pragma once

#include <sstream>
#include <string>

#include "util/log.h"

// The arguments of a command text, read word by word behind the command
// word. A number is read only when its whole word is one: a controller that
// sends "komi 7,5" or "boardsize 9x9" is told so rather than given another
// game than it asked for.
class CommandArgs {
  public:
    explicit CommandArgs(const std::string& text);

    // The next word; false, with value unchanged, when none is left.
    bool word(std::string& value);
    // The next word as a number; false, with value unchanged, when none is
    // left or when the word is no number (bad_number tells which). An
    // integer beyond the int range is clamped to it.
    bool integer(int& value);
    bool decimal(float& value);

    // Whether a number read failed on a word that is no number.
    bool bad_number() const { return bad_number_; }
    // Answers a failed read: "syntax error" for a word that is no number,
    // else missing (an argument left out).
    void reply_failure(const CommandId& id, const char* missing = "syntax not understood") const;

  private:
    template <typename Number, typename Parse>
    bool number(Number& value, Parse parse);

    std::istringstream words_;
    bool bad_number_ = false;
};
