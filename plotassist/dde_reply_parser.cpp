#include "plotassist/dde_reply_parser.h"

#include "platform/os/c_locale.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

namespace plotassist {

namespace {

// The text of a reply: everything before its first NUL.
std::string_view replyText(std::string_view reply) {
    const std::size_t nul = reply.find('\0');
    return nul == std::string_view::npos ? reply : reply.substr(0, nul);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Length of the longest prefix of text that reads as a decimal number:
// [sign] digits [. digits] [(E|e) [sign] digits], with at least one digit in
// the mantissa. 0 when there is none.
std::size_t numberPrefixLength(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return 0;
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        std::size_t exponentDigits = 0;
        while (j < text.size() && isDigit(text[j])) {
            ++j;
            ++exponentDigits;
        }
        if (exponentDigits > 0)
            end = j;
    }
    return end;
}

} // namespace

int parseCountReply(std::string_view reply) {
    std::string_view text = replyText(reply);
    const std::size_t blank = text.find(' ');
    if (blank != std::string_view::npos)
        text = text.substr(0, blank);

    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // held, never overflows
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float parseValueToken(std::string_view token) {
    const std::size_t length = numberPrefixLength(token);
    if (length == 0)
        return 0.0f;
    // Only the validated digits reach the C library, so no locale, hex or
    // "inf" spelling can change what a token means. Values beyond single
    // precision become infinities, tiny ones zero, as the conversion gives.
    const std::string number(token.substr(0, length));
    const double value = os::strtodC(number.c_str(), nullptr);
    const double magnitude = std::fabs(value);
    constexpr float kLargest = std::numeric_limits<float>::max();
    if (magnitude > kLargest) {
        // Rounded as the conversion rounds: from half a unit above the
        // largest float on, the value is infinite.
        const double halfUnit = std::ldexp(1.0, std::numeric_limits<float>::max_exponent - 25);
        const float held =
            magnitude >= kLargest + halfUnit ? std::numeric_limits<float>::infinity() : kLargest;
        return value < 0.0 ? -held : held;
    }
    return static_cast<float>(value);
}

std::vector<float> parseValueReply(std::string_view reply, int maxCount) {
    std::vector<float> values;
    if (maxCount <= 0)
        return values;
    const std::string_view text = replyText(reply);
    std::size_t pos = 0;
    while (static_cast<int>(values.size()) < maxCount && pos < text.size()) {
        std::size_t blank = text.find(' ', pos);
        if (blank == std::string_view::npos)
            blank = text.size();
        values.push_back(parseValueToken(text.substr(pos, blank - pos)));
        pos = blank + 1;
    }
    return values;
}

void adjustOddPositions(std::vector<float>& x) {
    if (x.size() < 3 || !(x[1] > x[0]))
        return;
    const float d = (x[2] - x[0]) * 0.5f;
    for (std::size_t i = 1; i < x.size(); i += 2)
        x[i] += d;
}

} // namespace plotassist
