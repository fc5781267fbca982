#include "formula/quick_calibration.h"

#include <algorithm>
#include <cmath>

#include "formula/element_table.h"

namespace {

// A member within this distance of the homologue keeps it.
constexpr double kHomologueWindow = 14.0;
// Relative slack of the ladder's top: a top given as base + k CH2 keeps rung k although
// the repeated sums round differently.
constexpr double kTopSlack = 1e-12;

} // namespace

std::vector<double> ch2Ladder(double base, double top) {
    std::vector<double> ladder;
    if (!std::isfinite(base) || !std::isfinite(top))
        return ladder;
    const double ch2 = ExactCh2Mass();
    const double limit = top + std::abs(top) * kTopSlack;
    for (double rung = base; rung <= limit; rung += ch2)
        ladder.push_back(rung);
    return ladder;
}

double ch2HomologueNear(double measuredMz, double theoreticalMz) {
    const double ch2 = ExactCh2Mass();
    double t = theoreticalMz;
    if (!std::isfinite(measuredMz) || !std::isfinite(t))
        return t;
    while (measuredMz - t > kHomologueWindow)
        t += ch2;
    while (measuredMz - t < -kHomologueWindow)
        t -= ch2;
    return t;
}

std::vector<CalibrantRecord> mergeCalibrants(const std::vector<CalibrantRecord>& entries) {
    std::vector<CalibrantRecord> merged;
    for (const CalibrantRecord& e : entries)
        if (e.theoreticalMz > 0.0)
            merged.push_back(e);
    std::stable_sort(merged.begin(), merged.end(), [](const CalibrantRecord& a, const CalibrantRecord& b) {
        return a.peakIndex < b.peakIndex;
    });
    merged.erase(std::unique(merged.begin(), merged.end(),
                             [](const CalibrantRecord& a, const CalibrantRecord& b) {
                                 return a.peakIndex == b.peakIndex;
                             }),
                 merged.end());
    return merged;
}
