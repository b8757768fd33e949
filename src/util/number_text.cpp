/*
 * Parses numbers written as text, where the whole string must be the number: an optional sign and
 * digits, and for decimals a point and an exponent. integer_of_text saturates at the int bounds
 * instead of failing, and decimal_of_text reads its exponent through it.
 */
#include "util/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_sign(char c) {
    return c == '+' || c == '-';
}

// The length of the run of digits at from.
std::size_t digits_at(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && is_digit(text[end])) ++end;
    return end - from;
}

}  // namespace

std::optional<int> integer_of_text(std::string_view text) {
    // Only a leading '+' or '-' is skipped, so "", "-", "1 " and "1.0" all give nullopt.
    const std::size_t start = !text.empty() && is_sign(text[0]) ? 1 : 0;
    const std::size_t digits = digits_at(text, start);
    if (digits == 0 || start + digits != text.size()) return std::nullopt;
    // Kept just beyond the int range once it gets there, so it cannot
    // overflow however many digits follow.
    constexpr long long BEYOND = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    long long value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        // For example, "99999999999" climbs to 2147483648 and stays there.
        value = std::min(value * 10 + (text[i] - '0'), BEYOND);
    }
    // The extra one lets "-2147483648" come out exact; the clamp maps any larger magnitude to
    // INT_MAX or INT_MIN.
    if (text[0] == '-') value = -value;
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

template <typename Number>
std::optional<Number> decimal_of_text(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t start = !text.empty() && is_sign(text[0]) ? 1 : 0;
    const std::size_t whole_digits = digits_at(text, start);
    std::size_t end = start + whole_digits;
    std::size_t fraction_digits = 0;
    if (end < text.size() && text[end] == '.') {
        fraction_digits = digits_at(text, end + 1);
        end += 1 + fraction_digits;
    }
    // A sign or a point alone is refused; ".5" and "5." pass.
    if (whole_digits + fraction_digits == 0) return std::nullopt;
    const std::size_t mantissa_end = end;
    int exponent = 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        // The exponent may carry its own sign; a huge one saturates rather than fails.
        const std::optional<int> written = integer_of_text(text.substr(end + 1));
        if (!written) return std::nullopt;
        exponent = *written;
        end = text.size();
    }
    if (end != text.size()) return std::nullopt;

    Number value = 0;
    // Parsing starts after the sign, which is applied by negation, so "+" is accepted and "-0"
    // gives negative zero.
    const auto [stop, error] = std::from_chars(text.data() + start, text.data() + end, value);
    if (error == std::errc() && stop == text.data() + end) return negative ? -value : value;
    // Out of range: beyond the largest Number when the first significant
    // digit stands left of the point once the exponent is applied, else
    // nearer to 0 than the smallest.
    std::size_t first = start;
    while (first < mantissa_end && (text[first] == '0' || text[first] == '.')) ++first;
    const long long point = static_cast<long long>(start + whole_digits);
    // This is the power of ten of the first significant digit plus one: "123.4" gives 3, "0.005"
    // gives -2.
    const long long place = static_cast<long long>(first) < point
                                ? point - static_cast<long long>(first)
                                : point - static_cast<long long>(first) + 1;
    // A sum of zero or less means a magnitude below 1, so the range error was an underflow.
    if (place + exponent <= 0) return negative ? -Number{0} : Number{0};
    const Number largest = std::numeric_limits<Number>::max();
    return negative ? -largest : largest;
}

template std::optional<float> decimal_of_text<float>(std::string_view text);
template std::optional<double> decimal_of_text<double>(std::string_view text);
