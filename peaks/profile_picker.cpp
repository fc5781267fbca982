#include "peaks/profile_picker.h"

#include <algorithm>
#include <cmath>
#include <limits>

double peakResolvingPower(double mz, double fwhm) {
    return fwhm != 0.0 ? mz / fwhm : -1.0;
}

namespace {

// An x axis held in an array.
struct ArrayAxis {
    std::span<const double> x;
    double hi = 0.0;
    double operator[](std::size_t i) const { return x[i]; }
    bool below(std::size_t i) const { return x[i] < hi; }
};

// The point numbers as x (x[i] = i), without an array: x[i] < hi is told from the index, hi
// being a whole number.
struct PointAxis {
    std::size_t limit = 0; // the first point at or past hi
    explicit PointAxis(double hi)
        : limit(!(hi > 0.0)                ? 0
                : hi >= 9007199254740992.0 ? std::numeric_limits<std::size_t>::max()
                                           : static_cast<std::size_t>(hi)) {}
    double operator[](std::size_t i) const { return static_cast<double>(i); }
    bool below(std::size_t i) const { return i < limit; }
};

// The picker against an axis that gives x[i] and tells whether x[i] < hi; lo and hi are the
// window's whole-m/z ends.
template <class Axis>
std::vector<ProfilePeak> pickOn(std::span<const float> y, const Axis& x, double lo, std::span<const float> sn,
                                const ProfilePickOptions& options) {
    std::vector<ProfilePeak> peaks;
    const std::size_t n = y.size();
    float apexThreshold = options.apexThreshold;
    float riseThreshold = options.riseThreshold;
    if (options.relative) {
        apexThreshold *= options.maxAbundance / 100.0f;
        riseThreshold *= options.maxAbundance / 100.0f;
    }
    const bool withSn = sn.size() >= n;

    std::size_t first = 0;
    while (first < n && x[first] < lo)
        ++first;
    if (first >= n || !x.below(first))
        return peaks;
    std::size_t last = first;
    while (last + 1 < n && x.below(last + 1))
        ++last;

    // Smoothed height at j (j + 2 < n).
    const auto smoothed = [&y](std::size_t j) {
        return 0.25 * static_cast<double>(y[j]) + 0.5 * static_cast<double>(y[j + 1]) +
               0.25 * static_cast<double>(y[j + 2]);
    };

    std::size_t i = first;
    while (i < n && x.below(i)) {
        std::size_t s = i;
        std::size_t top = s;
        std::size_t v = s;
        std::size_t end = s;
        for (;;) {
            // Rise: the smoothed height stays above the raw one (above 0 at the run's start).
            std::size_t j = s;
            while (j + 2 < n && x.below(j) && smoothed(j) > (j == s ? 0.0 : static_cast<double>(y[j])))
                ++j;
            const double topHeight = j == s ? 0.0 : static_cast<double>(y[j]);
            // Fall: the smoothed height drops.
            std::size_t k = j + 1;
            while (k + 2 < n && smoothed(k - 1) > smoothed(k) && x.below(k))
                ++k;
            top = j;
            v = k;
            // A run that the window's end cuts off ends at the window's last point.
            end = std::min(v, last);
            const double width = static_cast<double>(end) - static_cast<double>(s) + 1.0;
            if (v + 2 < n && (width < options.minWidth || topHeight < riseThreshold) && x.below(v)) {
                s = v; // rejected: the next run starts at the valley
                continue;
            }
            break;
        }
        i = v;

        // The apex: the highest point of the run, the top of the rise first.
        std::size_t a = std::min(top, end);
        for (std::size_t m = s; m <= end; ++m)
            if (y[m] > y[a])
                a = m;
        if (!(y[a] > apexThreshold))
            continue;
        // The parabola needs both neighbours inside the window.
        if (a <= first || a >= last)
            continue;
        // The parabola through (-1, y[a-1]), (0, y[a]), (1, y[a+1]), written out: a
        // general least-squares solver leaves rounding in the curvature of a flat top,
        // which must come out exactly 0 (no peak).
        const double before = y[a - 1];
        const double at = y[a];
        const double after = y[a + 1];
        const double c[3] = {at, (after - before) / 2.0, (after + before) / 2.0 - at};
        if (!(c[2] < 0.0))
            continue;
        ProfilePeak peak;
        peak.apex = a;
        const double t = -c[1] / (2.0 * c[2]);
        peak.height = c[0] + c[1] * t + c[2] * t * t;
        peak.mz = x[a] + t * (x[a + 1] - x[a - 1]) / 2.0;
        peak.position = static_cast<double>(a) + t;
        // The width at half the apex sample, walked within the run.
        const float half = y[a] / 2.0f;
        std::size_t left = s;
        while (left < a && y[left] < half)
            ++left;
        std::size_t right = left;
        while (right < end && y[right] > half)
            ++right;
        peak.fwhm = std::fabs(x[left] - x[right]);
        peak.left = left;
        peak.right = right;
        peak.sn = withSn && y[a] != 0.0f
                      ? static_cast<double>(sn[a]) * peak.height / static_cast<double>(y[a])
                      : -1.0;
        peaks.push_back(peak);
    }
    return peaks;
}

} // namespace

std::vector<ProfilePeak> pickProfilePeaks(std::span<const float> y, std::span<const double> x,
                                          std::span<const float> sn, const ProfilePickOptions& options) {
    if (x.size() < y.size() || y.size() < 3)
        return {};
    // The window in whole m/z: the start rounded, the end cut.
    const double lo = std::round(options.searchStart);
    const double hi = std::trunc(options.searchEnd);
    return pickOn(y, ArrayAxis{x, hi}, lo, sn, options);
}

std::vector<ProfilePeak> pickProfilePeaksOnPoints(std::span<const float> y, std::span<const float> sn,
                                                  const ProfilePickOptions& options) {
    if (y.size() < 3)
        return {};
    const double lo = std::round(options.searchStart);
    const double hi = std::trunc(options.searchEnd);
    return pickOn(y, PointAxis(hi), lo, sn, options);
}
