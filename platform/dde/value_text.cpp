#include "platform/dde/value_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace dde {

namespace {

// Rounds to the nearest float; values beyond the float range become infinite.
float toSingle(double value) {
    // Half a unit in the last place above FLT_MAX rounds to infinity.
    const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    if (std::isfinite(value) && std::fabs(value) >= limit)
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

std::size_t valueText(double value, char* text) {
    const auto result = std::to_chars(text, text + kValueTextRoom - 1, static_cast<double>(toSingle(value)),
                                      std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return 0;
    *result.ptr = ' ';
    return static_cast<std::size_t>(result.ptr - text) + 1;
}

} // namespace dde
