// Number reading for configuration values.
#include "config_reader_internal.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <locale.h>

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the run of decimal digits at the start of text.
size_t digitRun(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && isDigit(text[n])) {
        ++n;
    }
    return n;
}

// Configuration files always use "." as the decimal point, whatever locale
// the application has set.
float toFloat(const std::string& number) {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", nullptr);
    return classic != nullptr ? strtof_l(number.c_str(), nullptr, classic) : std::strtof(number.c_str(), nullptr);
}

} // namespace

void ConfigValueReader::skipWhiteSpace() {
    size_t n = 0;
    while (n < rest_.size() && isWhiteSpace(rest_[n])) {
        ++n;
    }
    rest_.remove_prefix(n);
}

bool ConfigValueReader::readInt(int& value) {
    if (failed_) {
        return false;
    }
    skipWhiteSpace();
    size_t pos = 0;
    const bool negative = !rest_.empty() && rest_[0] == '-';
    if (!rest_.empty() && (rest_[0] == '-' || rest_[0] == '+')) {
        ++pos;
    }
    const size_t digits = digitRun(rest_.substr(pos));
    if (digits == 0) {
        failed_ = true;
        return false;
    }
    // Accumulate the magnitude as a negative number, which has room for the
    // most negative int.
    long long number = 0;
    for (size_t i = pos; i < pos + digits; ++i) {
        number = number * 10 - (rest_[i] - '0');
        if (number < std::numeric_limits<int>::min()) {
            failed_ = true;
            return false;
        }
    }
    if (!negative) {
        number = -number;
        if (number > std::numeric_limits<int>::max()) {
            failed_ = true;
            return false;
        }
    }
    value = static_cast<int>(number);
    rest_.remove_prefix(pos + digits);
    return true;
}

bool ConfigValueReader::readFloat(float& value) {
    if (failed_) {
        return false;
    }
    skipWhiteSpace();
    // Scan [sign] digits [. digits] [e [sign] digits] first, so that only a
    // plain decimal number reaches the conversion (no hexadecimal floats, no
    // "inf" or "nan"). An exponent mark without digits is not part of it.
    size_t pos = 0;
    if (!rest_.empty() && (rest_[0] == '-' || rest_[0] == '+')) {
        ++pos;
    }
    size_t mantissaDigits = digitRun(rest_.substr(pos));
    pos += mantissaDigits;
    if (pos < rest_.size() && rest_[pos] == '.') {
        const size_t fraction = digitRun(rest_.substr(pos + 1));
        mantissaDigits += fraction;
        pos += 1 + fraction;
    }
    if (mantissaDigits == 0) {
        failed_ = true;
        return false;
    }
    if (pos < rest_.size() && (rest_[pos] == 'e' || rest_[pos] == 'E')) {
        size_t exponent = pos + 1;
        if (exponent < rest_.size() && (rest_[exponent] == '-' || rest_[exponent] == '+')) {
            ++exponent;
        }
        const size_t exponentDigits = digitRun(rest_.substr(exponent));
        if (exponentDigits > 0) {
            pos = exponent + exponentDigits;
        }
    }
    const float converted = toFloat(std::string(rest_.substr(0, pos)));
    // Too large for a float: unreadable. Too small rounds towards zero.
    if (std::isinf(converted)) {
        failed_ = true;
        return false;
    }
    value = converted;
    rest_.remove_prefix(pos);
    return true;
}
