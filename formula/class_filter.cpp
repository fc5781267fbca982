/*
 * Turns a heteroatom class text into counts and tests them against the body filter's limits. The
 * text form of the test parses first and hands over to the form taking counts, so both apply the
 * same rules.
 */
#include "formula/class_filter.h"

#include <cstddef>
#include <limits>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal count starting at text[at]; `at` ends after its digits. No digits give 0; a
// count beyond 32 bits stops at the largest 32-bit value.
std::int32_t readCount(std::string_view text, std::size_t& at) {
    std::int64_t value = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    while (at < text.size() && isDigit(text[at])) {
        value = value * 10 + (text[at] - '0');
        // Capping inside the loop keeps the next multiplication by ten well within 64 bits, while
        // the remaining digits are still consumed and cannot be mistaken for later text.
        if (value > kMax)
            value = kMax;
        ++at;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

ClassCounts ParseClass(std::string_view text) {
    ClassCounts counts;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at++];
        std::int32_t* target = nullptr;
        // Testing this pair first matters: otherwise "Ni1" would set nitrogen to 0, and the "i1"
        // would be skipped.
        if (c == 'N' && at < text.size() && text[at] == 'i') {
            ++at;
            target = &counts.nickel;
        } else if (c == 'N') {
            target = &counts.nitrogen;
        } else if (c == 'O') {
            target = &counts.oxygen;
        } else if (c == 'S') {
            target = &counts.sulfur;
        } else if (c == 'V') {
            target = &counts.vanadium;
        }
        if (target)
            *target = readCount(text, at);
    }
    return counts;
}

bool UseBodyFilter(const ClassCounts& counts, const BodyFilterLimits& limits) {
    if (counts.nitrogen > limits.nitrogen || counts.oxygen > limits.oxygen || counts.sulfur > limits.sulfur)
        return false;
    // The limits hold a switch here instead of a number, so one atom or ten are treated alike.
    if (counts.vanadium > 0 && !limits.vanadium)
        return false;
    if (counts.nickel > 0 && !limits.nickel)
        return false;
    return true;
}

bool UseBodyFilter(std::string_view classText, const BodyFilterLimits& limits) {
    return UseBodyFilter(ParseClass(classText), limits);
}

int ThreeTerm() {
    return 0;
}
