/*
 * Builds the theoretical masses of a CH2 series, turns calibrant entries into an ordered list and
 * writes that list into the marks of a record's peaks. The list steps depend on order: the
 * duplicate removal compares neighbours only, so entries have to be sorted by peak index first.
 * The number a peak receives is its entry's position in the list at that moment, so later changes
 * to the list call for marking again. Functions that touch peaks share one view, limited by both
 * the peak count and the array.
 */
#include "formula/quick_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>

#include "formula/element_table.h"
#include "spectrum/spectrum_record.h"

namespace {

// A member within this distance of the homologue keeps it.
constexpr double kHomologueWindow = 14.0;
// Relative slack of the ladder's top: a top given as base + k CH2 keeps rung k although
// the repeated sums round differently.
constexpr double kTopSlack = 1e-12;

} // namespace

std::vector<double> ch2Ladder(double base, double top) {
    std::vector<double> ladder;
    // With an infinite top or a base of minus infinity the loop below would never end, so such
    // input gives an empty ladder.
    if (!std::isfinite(base) || !std::isfinite(top))
        return ladder;
    const double ch2 = ExactCh2Mass();
    // The slack is tiny against a CH2 step: at top 500 it is 5e-10, enough to keep a rung lost to
    // rounding but not to add one. The absolute value keeps it positive for a negative top.
    const double limit = top + std::abs(top) * kTopSlack;
    for (double rung = base; rung <= limit; rung += ch2)
        ladder.push_back(rung);
    return ladder;
}

double ch2HomologueNear(double measuredMz, double theoreticalMz) {
    const double ch2 = ExactCh2Mass();
    double t = theoreticalMz;
    // An infinite difference would not shrink however many steps are taken, so the mass is
    // returned unchanged.
    if (!std::isfinite(measuredMz) || !std::isfinite(t))
        return t;
    // Measured 530 against 500 takes two steps, to about 514.016 and 528.031, and stops at a
    // difference of 1.969. A difference of 13 is left alone, although the next homologue would be
    // nearer.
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
    // The sort must be stable: the unique step below keeps the first of each run, which is then
    // the entry that came first in the input.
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

namespace {

void clearMark(PeakRecord& p) {
    p.calibrantFlag = 0;
    p.calibrantNumber = -1;
    p.theoreticalMz = -1.0;
}

std::span<PeakRecord> heldPeaks(SpectrumRecord& record) {
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const std::size_t n =
        std::min(record.peaks.size(), static_cast<std::size_t>(std::max<std::int32_t>(record.peakCount, 0)));
    return {record.peaks.data(), n};
}

// Equal theoretical masses of table and ladder.
constexpr double kSameMass = 1e-9;

} // namespace

void SortCalibrantArrayIndex(std::vector<CalibrantRecord>& entries, int k) {
    const std::size_t n = std::min(entries.size(), static_cast<std::size_t>(std::max(k, 0)));
    std::stable_sort(
        entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(n),
        [](const CalibrantRecord& a, const CalibrantRecord& b) { return a.peakIndex < b.peakIndex; });
}

int RemoveEmptyCalibrants(std::vector<CalibrantRecord>& entries) {
    // The negated comparison also drops an entry whose mass is NaN.
    std::erase_if(entries, [](const CalibrantRecord& e) { return !(e.theoreticalMz > 0.0); });
    return static_cast<int>(entries.size());
}

int RemoveDuplicateCalibrants(std::vector<CalibrantRecord>& entries) {
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const CalibrantRecord& a, const CalibrantRecord& b) {
                                  return a.peakIndex == b.peakIndex;
                              }),
                  entries.end());
    return static_cast<int>(entries.size());
}

int AssignPeaklistAsCalibrantsFromCalibrantArray(SpectrumRecord& record,
                                                 const std::vector<CalibrantRecord>& entries) {
    const std::span<PeakRecord> peaks = heldPeaks(record);
    // Old marks go first, so that a peak that has left the list does not keep its former number.
    for (PeakRecord& p : peaks)
        clearMark(p);
    int marked = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int32_t index = entries[i].peakIndex;
        if (index < 0 || static_cast<std::size_t>(index) >= peaks.size())
            continue;
        PeakRecord& p = peaks[static_cast<std::size_t>(index)];
        p.calibrantFlag = 1;
        // The number is the position in entries, so passed-over entries leave gaps. When two
        // entries name one peak, the later one overwrites the mark.
        p.calibrantNumber = static_cast<std::int32_t>(i);
        p.theoreticalMz = entries[i].theoreticalMz;
        ++marked;
    }
    return marked;
}

void EraseAllCalibrants(SpectrumRecord& record) {
    for (PeakRecord& p : heldPeaks(record))
        clearMark(p);
    record.calibrantCount = 0;
}

void ClearCalibrantsFromSpectrum(SpectrumRecord& record) {
    for (PeakRecord& p : heldPeaks(record))
        if (p.calibrantFlag != 0)
            clearMark(p);
}

void UnMarkandResetCalibrantsInPeaklist(SpectrumRecord& record) {
    for (PeakRecord& p : heldPeaks(record))
        clearMark(p);
    record.calibrantCount = 0;
    record.calibrantPeakIndexCount = 0;
}

int RenumberAndCountCalibrantList(SpectrumRecord& record) {
    int count = 0;
    for (PeakRecord& p : heldPeaks(record))
        if (p.calibrantFlag != 0)
            p.calibrantNumber = count++;
    record.calibrantCount = count;
    return count;
}

void ReleaseCalibrantArray(SpectrumRecord& record) {
    record.calibrants = {};
}

std::string calibrantIndexesText(const SpectrumRecord& record) {
    const std::size_t n =
        std::min(record.calibrantPeakIndexes.size(),
                 static_cast<std::size_t>(std::max<std::int64_t>(record.calibrantPeakIndexCount, 0)));
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        text += std::to_string(record.calibrantPeakIndexes[i]);
        text += ' ';
        // Both conditions share one test, so exactly 20 indexes end with a single line end.
        if ((i + 1) % 20 == 0 || i + 1 == n)
            text += '\n';
    }
    return text;
}

std::vector<double> mergeLadderWithTable(const std::vector<double>& ladder,
                                         const std::vector<double>& tableMasses) {
    std::vector<double> merged = ladder;
    for (const double m : tableMasses) {
        if (!(m > 0.0))
            continue;
        // The search runs over the growing list, so two equal table masses are also taken once.
        const bool known = std::any_of(merged.begin(), merged.end(),
                                       [m](double r) { return std::fabs(r - m) <= kSameMass; });
        if (!known)
            merged.push_back(m);
    }
    std::sort(merged.begin(), merged.end());
    return merged;
}
