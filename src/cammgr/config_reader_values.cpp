// Number reading for configuration values.
#include "config_reader_internal.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace kz::cammgr {
namespace {

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the number at the start of text with std::from_chars. from_chars
// takes a '-' but no '+', and on its own it would read "inf" and "nan" as
// numbers and the second sign of "+-5", so the sign is looked at here and a
// digit (or, for a float, a decimal point) must follow it.
template <typename Number>
std::from_chars_result read_number(std::string_view text, Number& number) {
    const size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const bool fractional = std::is_floating_point_v<Number>;
    if (sign >= text.size() || !(is_digit(text[sign]) || (fractional && text[sign] == '.'))) {
        return {text.data(), std::errc::invalid_argument};
    }
    return std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), text.data() + text.size(), number);
}

// std::from_chars gives no value for a number too small for a float, where
// stream reading gives zero. Out of range either way, a number below 1 is too
// small and one above too large; the power of ten of its first nonzero digit
// tells which. number is what was matched:
// [sign] digits [. digits] [e [sign] digits].
bool below_one(std::string_view number) {
    size_t i = number[0] == '-' || number[0] == '+' ? 1 : 0;
    long long power = 0;
    long long fractionDigits = 0;
    bool nonzero = false;
    bool fraction = false;
    for (; i < number.size() && (is_digit(number[i]) || number[i] == '.'); ++i) {
        if (number[i] == '.') {
            fraction = true;
            continue;
        }
        fractionDigits += fraction ? 1 : 0;
        if (!nonzero && number[i] != '0') {
            nonzero = true;
            power = fraction ? -fractionDigits : 0;
        } else if (nonzero && !fraction) {
            ++power;
        }
    }
    // Saturated far beyond any number of digits a line can hold, which keeps
    // the sign of the sum.
    constexpr long long kExponentLimit = 1'000'000'000'000'000;
    long long exponent = 0;
    bool negativeExponent = false;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '-' || number[i] == '+')) {
            negativeExponent = number[i] == '-';
            ++i;
        }
        for (; i < number.size() && is_digit(number[i]); ++i) {
            exponent = std::min(exponent * 10 + (number[i] - '0'), kExponentLimit);
        }
    }
    return power + (negativeExponent ? -exponent : exponent) < 0;
}

}  // namespace

void ConfigValueReader::skip_white_space() {
    size_t n = 0;
    while (n < rest_.size() && is_white_space(rest_[n])) {
        ++n;
    }
    rest_.remove_prefix(n);
}

bool ConfigValueReader::read_int(int& value) {
    if (failed_) {
        return false;
    }
    skip_white_space();
    // A number outside the int's range fails, as in stream reading.
    int number = 0;
    const std::from_chars_result read = read_number(rest_, number);
    if (read.ec != std::errc{}) {
        failed_ = true;
        return false;
    }
    value = number;
    rest_.remove_prefix(static_cast<size_t>(read.ptr - rest_.data()));
    return true;
}

bool ConfigValueReader::read_float(float& value) {
    if (failed_) {
        return false;
    }
    skip_white_space();
    // The general format reads plain decimal numbers only (no hexadecimal
    // floats), with "." as the decimal point whatever the locale. An
    // exponent mark without digits is not part of the number.
    float number = 0.0f;
    std::from_chars_result read = read_number(rest_, number);
    // Too large for a float: unreadable. Too small rounds towards zero.
    if (read.ec == std::errc::result_out_of_range &&
        below_one(rest_.substr(0, static_cast<size_t>(read.ptr - rest_.data())))) {
        number = rest_[0] == '-' ? -0.0f : 0.0f;
        read.ec = std::errc{};
    }
    if (read.ec != std::errc{}) {
        failed_ = true;
        return false;
    }
    value = number;
    rest_.remove_prefix(static_cast<size_t>(read.ptr - rest_.data()));
    return true;
}

}  // namespace kz::cammgr
