#pragma once

#include <optional>
#include <string_view>

// Numbers as commands and records write them, read only when the whole text
// is the number: "7.5" is one, while "7,5", "3x", " 9", "0x10" and "inf" are
// none. Taking the number at the start of a text would turn such texts into
// other numbers without a word.

// An optional sign and decimal digits. A number beyond the int range is
// clamped to it: a count too large to hold still means "very many".
std::optional<int> integer_of_text(std::string_view text);

// An optional sign, decimal digits with an optional fraction ("6.5", "6.",
// ".5") and an optional exponent ("1e3"), as the nearest Number (float or
// double). A number beyond the range of Number is clamped to it, as an
// integer is.
template <typename Number>
std::optional<Number> decimal_of_text(std::string_view text);
