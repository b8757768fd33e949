/*
 * Reads argument words from a string stream past the command word; number runs each word through a
 * parse function, and a failed parse sets the flag reply_failure uses to choose its message.
 */
#include "frontend/command_args.h"

#include <utility>

#include "util/log.h"
#include "util/number_text.h"

CommandArgs::CommandArgs(const std::string& text) : words_(text) {
    std::string command_word;
    // Dropped so that the first word call yields the first argument.
    words_ >> command_word;
}

bool CommandArgs::word(std::string& value) {
    std::string next;
    if (!(words_ >> next)) return false;
    value = std::move(next);
    return true;
}

template <typename Number, typename Parse>
bool CommandArgs::number(Number& value, Parse parse) {
    std::string text;
    if (!word(text)) return false;
    const auto read = parse(text);
    if (!read) {
        // The word is consumed all the same, and the flag stays set for later reads.
        bad_number_ = true;
        return false;
    }
    value = *read;
    return true;
}

bool CommandArgs::integer(int& value) {
    return number(value, integer_of_text);
}

bool CommandArgs::decimal(float& value) {
    return number(value, decimal_of_text<float>);
}

void CommandArgs::reply_failure(const CommandId& id, const char* missing) const {
    gtp_reply_fail(id, "%s", bad_number_ ? "syntax error" : missing);
}
