#pragma once
// Whole data-point indexes from the fractional points of the calibration, defined for every
// double. A calibration can put an m/z at a point that is not a number or lies beyond any
// integer; such a point is taken as 2^40 points out (below 0 for one that is not a number),
// far outside every spectrum, where the fits read nothing. Points within 2^40 convert as the
// plain conversions do.

namespace deconv_points {

inline constexpr double kFarPoint = 1099511627776.0; // 2^40

// p within [-2^40, 2^40]; -2^40 when p is not a number.
inline double bounded(double p) {
    return p > -kFarPoint ? (p < kFarPoint ? p : kFarPoint) : -kFarPoint;
}

// p truncated towards 0 (as the conversion to an integer truncates).
inline long long truncated(double p) {
    return static_cast<long long>(bounded(p));
}

// p rounded to the nearest whole point, halves away from 0, for a p within 2^52 (where the
// fraction left by truncation is exact): what llround gives, without its library call.
inline long long nearestWithin(double p) {
    const long long whole = static_cast<long long>(p);
    const double fraction = p - static_cast<double>(whole);
    return whole + (fraction >= 0.5) - (fraction <= -0.5);
}

// p rounded to the nearest whole point, halves away from 0.
inline long long nearest(double p) {
    return nearestWithin(bounded(p));
}

} // namespace deconv_points
