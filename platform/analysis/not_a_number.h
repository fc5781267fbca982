#pragma once
// The not-a-number value and its test.
#include <cmath>
#include <limits>

namespace ana {

inline double NotANumber() {
    return std::numeric_limits<double>::quiet_NaN();
}

inline bool IsNotANumber(double value) {
    return std::isnan(value);
}

} // namespace ana
