#include "plotassist/line_series.h"

#include <algorithm>
#include <cmath>

namespace plotassist {

namespace {

bool lessX(const SeriesPoint& a, const SeriesPoint& b) {
    return a.x < b.x;
}

// A NaN has no place by x: it goes to the end, keeping the order total.
bool placeBefore(const SeriesPoint& a, const SeriesPoint& b) {
    if (std::isnan(a.x))
        return false;
    if (std::isnan(b.x))
        return true;
    return lessX(a, b);
}

template <class Get>
bool finiteRange(const std::vector<SeriesPoint>& points, Get get, double& lo, double& hi) {
    bool any = false;
    for (const SeriesPoint& p : points) {
        const double v = get(p);
        if (!std::isfinite(v))
            continue;
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    return any;
}

} // namespace

void LineSeries::addXY(double x, double y) {
    const SeriesPoint p{x, y};
    const auto at = std::upper_bound(points_.begin(), points_.end(), p, placeBefore);
    points_.insert(at, p);
}

void LineSeries::addXYs(const std::vector<SeriesPoint>& points) {
    const auto oldEnd = static_cast<std::ptrdiff_t>(points_.size());
    points_.insert(points_.end(), points.begin(), points.end());
    // A stable sort of the new points followed by a stable merge puts every
    // point after the equal ones that came before it, as addXY would.
    std::stable_sort(points_.begin() + oldEnd, points_.end(), placeBefore);
    std::inplace_merge(points_.begin(), points_.begin() + oldEnd, points_.end(), placeBefore);
}

bool LineSeries::xRange(double& lo, double& hi) const {
    return finiteRange(
        points_, [](const SeriesPoint& p) { return p.x; }, lo, hi);
}

bool LineSeries::yRange(double& lo, double& hi) const {
    return finiteRange(
        points_, [](const SeriesPoint& p) { return p.y; }, lo, hi);
}

} // namespace plotassist
