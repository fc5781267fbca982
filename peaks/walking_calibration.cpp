// Walking calibration: one exact pair of two-term terms per region between neighbouring
// calibrants, the table views of those regions, matching a stored walking calibration
// against a new peak list, and the texts written from it.
#include <algorithm>
#include <cmath>

#include "peaks/calibration.h"
#include "platform/os/c_locale.h"
#include "spectrum/calibration_law.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr double kFirstRegionUpperFreq = 1e99;
constexpr double kLastRegionLowerFreq = 0.1;
// A walking calibration point finds a peak within this fraction of its frequency (0.1 ppm).
constexpr double kPointMatchFraction = 1e-07;

// Regions the record really holds: its count, never beyond the array.
std::size_t heldRegions(const SpectrumRecord& record) {
    // The count is raised to 0 before the cast because a negative int would turn into a huge
    // size_t, and the min would then let the whole array through.
    return std::min(static_cast<std::size_t>(std::max(record.walkRegionCount, 0)), record.walkRegions.size());
}

// Peaks the record really holds.
std::size_t heldPeaks(const SpectrumRecord& record) {
    return std::min(static_cast<std::size_t>(std::max(record.peakCount, 0)), record.peaks.size());
}

// The peak a table Number (from 1) names, or null when it names none of the record's peaks.
const PeakRecord* peakOfNumber(const SpectrumRecord& record, std::int32_t number) {
    // The below-1 test must come first, since a number of 0 or less would wrap in the cast. Number
    // 0, which renumberWalkingRegions writes for an unmatched point, therefore names no peak.
    if (number < 1 || static_cast<std::size_t>(number) > heldPeaks(record))
        return nullptr;
    return &record.peaks[static_cast<std::size_t>(number - 1)];
}

// When the row's number names no held peak, the abundance and S/N fields keep what they had, which
// is their defaults in the rows built by walkingTableRows.
void takePeakValues(CalibrationRow& row, const SpectrumRecord& record) {
    if (const PeakRecord* peak = peakOfNumber(record, row.number)) {
        row.scaledAbundance = peak->abundance;
        row.relativeAbundance = peak->relAbundance;
        row.sn = peak->sn;
    }
}

// |a − b| / b in parts per 10^15; 0 when b is 0 (no reference value).
double ppqStep(double a, double b) {
    // The scale is fine enough to show rounding noise: 500.0000000005 against 500 differs by 1e-12
    // of the reference and gives about 1000.
    return b != 0.0 ? std::fabs(a - b) / b * 1e15 : 0.0;
}

} // namespace

// Solves m = A/f + v*B/f² exactly through two points, with v the absolute trap voltage.
// Multiplying each equation by its f and subtracting removes A, which leaves B; A then follows
// from the first point. For f1 = 200, m1 = 5.05, f2 = 100, m2 = 10.2 and v = 2, B = (102000 -
// 101000) / (0.5 * 2) = 1000 and A = 1010 - 10 = 1000.
bool walkingPairTerms(double f1, double m1, double f2, double m2, double trapVoltage, double& a, double& b) {
    const double v = std::fabs(trapVoltage);
    // These cases would divide by zero below or leave B undetermined. The outputs are assigned
    // only after the finite check further down, so a false return leaves the caller's a and b
    // unchanged.
    if (f1 == 0.0 || f2 == 0.0 || f1 == f2 || v == 0.0)
        return false;
    const double termB = (m2 * f2 * f2 - m1 * f1 * f2) / ((1.0 - f2 / f1) * v);
    const double termA = m1 * f1 - v * termB / f1;
    if (!std::isfinite(termA) || !std::isfinite(termB))
        return false;
    a = termA;
    b = termB;
    return true;
}

// Fills the rows in place from neighbouring calibrants, without a record. A pair's results go on
// the row of its second calibrant, so the first row never has terms. Rows are used in the order
// given, and each one looks only at its predecessor.
void walkingPreview(std::vector<CalibrationRow>& rows, int terms, double trapVoltage) {
    for (CalibrationRow& row : rows) {
        row.calibratedMz1 = 0.0;
        row.calibratedMz2 = 0.0;
        row.ppqDifference = 0.0;
    }
    // With another number of terms only the three walking columns have been cleared; measured,
    // errorPpm and the pair terms keep what the caller had in them.
    if (terms != 2)
        return;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        CalibrationRow& row = rows[r];
        // A two-term pair passes through both its calibrants, so the measured value is set to the
        // theoretical one and the error to 0.
        row.measured = row.theoretical;
        row.errorPpm = 0.0;
        row.pairA = 0.0;
        row.pairB = 0.0;
        if (r == 0)
            continue;
        const CalibrationRow& previous = rows[r - 1];
        double a = 0.0;
        double b = 0.0;
        if (!walkingPairTerms(previous.frequency, previous.theoretical, row.frequency, row.theoretical,
                              trapVoltage, a, b))
            continue;
        // Here both values come from the same pair: calibratedMz1 is at the previous row's
        // frequency and calibratedMz2 at this row's own. walkingTableRows fills these two columns
        // differently.
        row.calibratedMz1 = twoTermMass(a, b, trapVoltage, previous.frequency);
        row.calibratedMz2 = twoTermMass(a, b, trapVoltage, row.frequency);
        row.pairA = a;
        row.pairB = b;
        // Compares two neighbouring pairs at the calibrant they share, so it needs a third row. If
        // the previous pair had no terms, its calibratedMz2 is still 0 and ppqStep returns 0.
        if (r >= 2)
            row.ppqDifference = ppqStep(row.calibratedMz1, previous.calibratedMz2);
    }
}

// Region i joins calibrants i and i + 1, so count regions take count + 1 calibrants. They must
// come by descending frequency, because the first of a pair becomes the upper edge and the second
// the lower; the order is not checked here. One unsolvable pair, such as two equal frequencies,
// rejects the whole set, and out is assigned only once every region is built.
int buildWalkingRegions(const std::vector<CalibrantRecord>& sortedCalibrants, int count, double trapVoltage,
                        std::vector<WalkingCalRegion>& out) {
    if (count < 1 || sortedCalibrants.size() < static_cast<std::size_t>(count) + 1)
        return -1;
    std::vector<WalkingCalRegion> regions(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const CalibrantRecord& first = sortedCalibrants[i];
        const CalibrantRecord& second = sortedCalibrants[i + 1];
        WalkingCalRegion& region = regions[i];
        if (!walkingPairTerms(first.frequency, first.theoreticalMz, second.frequency, second.theoreticalMz,
                              trapVoltage, region.termA, region.termB))
            return -1;
        region.freq1 = first.frequency;
        region.freq2 = second.frequency;
        // Neighbouring regions share an edge, the calibrant's frequency, so there is no gap
        // between them.
        region.upperFreq = first.frequency;
        region.lowerFreq = second.frequency;
        region.mz1 = first.theoreticalMz;
        region.mz2 = second.theoreticalMz;
        region.calIndex1 = first.peakIndex;
        region.calIndex2 = second.peakIndex;
        region.terms = 2;
        region.trapVoltage = trapVoltage;
    }
    // Frequencies beyond the outermost calibrants fall into the outer regions.
    regions.front().upperFreq = kFirstRegionUpperFreq;
    regions.back().lowerFreq = kLastRegionLowerFreq;
    out = std::move(regions);
    return 0;
}

// Builds into a local vector first, so a failure leaves the record's regions as they were. On
// success the first entries of walkRegions are overwritten, later ones stay, and walkRegionCount
// is not changed.
int BuildWalkingCalibrationTable(SpectrumRecord& record, int regions) {
    const std::size_t held = std::min(
        static_cast<std::size_t>(std::max<std::int64_t>(record.calibrantCount, 0)), record.calibrants.size());
    const std::vector<CalibrantRecord> calibrants(record.calibrants.begin(),
                                                  record.calibrants.begin() + held);
    std::vector<WalkingCalRegion> built;
    // The array is never grown here: it must already have room for the requested number of
    // regions.
    if (regions < 1 || record.walkRegions.size() < static_cast<std::size_t>(regions) ||
        buildWalkingRegions(calibrants, regions, record.trapVoltage, built) != 0)
        return -1;
    std::copy(built.begin(), built.end(), record.walkRegions.begin());
    return 0;
}

// Gives one row per calibration point, n regions having n + 1 points. Rows 0 to n - 1 come from
// the start of each region and row n from the end of the last. With 2 regions and 3 points, row 1
// is the only one evaluated by two regions. Rows beyond n keep their defaults, and fewer points
// than that cut the table short.
std::vector<CalibrationRow> walkingTableRows(const SpectrumRecord& record, int regions, int points) {
    std::vector<CalibrationRow> rows(static_cast<std::size_t>(std::max(points, 0)));
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(regions, 0)), record.walkRegions.size());
    if (n == 0)
        return rows;
    auto law = [&record](std::size_t k, double f) {
        return walkingRegionMass(record, record.walkRegions[k], f);
    };
    for (std::size_t i = 0; i < n && i < rows.size(); ++i) {
        const WalkingCalRegion& region = record.walkRegions[i];
        CalibrationRow& row = rows[i];
        row.number = region.calIndex1;
        row.frequency = region.freq1;
        row.theoretical = region.mz1;
        row.measured = region.mz1;
        takePeakValues(row, record);
        // Both columns are taken at this point's frequency: calibratedMz2 from the region that
        // starts here, calibratedMz1 from the one that ends here. Their difference is the step in
        // m/z where the calibration passes from one region to the next.
        row.calibratedMz2 = law(i, region.freq1);
        if (i >= 1) {
            row.calibratedMz1 = law(i - 1, region.freq1);
            row.ppqDifference = ppqStep(row.calibratedMz2, row.calibratedMz1);
        }
        // The terms go on the row of the region's second point, as in walkingPreview, which leaves
        // row 0 without a pair.
        if (i + 1 < rows.size()) {
            rows[i + 1].pairA = region.termA;
            rows[i + 1].pairB = region.termB;
        }
    }
    if (n < rows.size()) {
        const WalkingCalRegion& last = record.walkRegions[n - 1];
        CalibrationRow& row = rows[n];
        row.number = last.calIndex2;
        row.frequency = last.freq2;
        row.theoretical = last.mz2;
        row.measured = last.mz2;
        takePeakValues(row, record);
        row.calibratedMz1 = law(n - 1, last.freq2);
    }
    return rows;
}

WalkingMatch matchWalkingCalibrants(const SpectrumRecord& record) {
    WalkingMatch match;
    const std::size_t n = heldRegions(record);
    if (n == 0)
        return match;
    const std::size_t peakCount = heldPeaks(record);
    // The loop runs one past the last region: points 0 to n - 1 are region starts, and point n is
    // the end of the last region, which regionIndex therefore repeats.
    for (std::size_t point = 0; point <= n; ++point) {
        const std::size_t regionIndex = std::min(point, n - 1);
        const WalkingCalRegion& region = record.walkRegions[regionIndex];
        const double target = point < n ? region.freq1 : region.freq2;
        int best = -1;
        double bestDistance = 0.0;
        for (std::size_t j = 0; j < peakCount; ++j) {
            const double distance = std::fabs(record.peaks[j].frequency - target);
            // The window scales with the target, so 100000 allows less than 0.01 either way. The
            // nearest peak wins and a tie keeps the lower index. Peaks are not reserved, so two
            // close points can match the same one.
            if (distance < target * kPointMatchFraction && (best < 0 || distance < bestDistance)) {
                best = static_cast<int>(j);
                bestDistance = distance;
            }
        }
        // Every point gets an entry here, -1 when unmatched, while rows holds matched points only.
        // The two lists therefore must not be indexed alike.
        match.pointPeaks.push_back(best);
        if (best < 0)
            continue;
        const PeakRecord& peak = record.peaks[static_cast<std::size_t>(best)];
        CalibrationRow row;
        row.number = best + 1;
        row.frequency = peak.frequency;
        // The reference is the stored region's law at the peak's own frequency, not the
        // calibrant's stored m/z. The error is positive when the peak reads low: 500 against
        // 499.999 gives 2 ppm.
        row.theoretical = walkingRegionMass(record, region, peak.frequency);
        row.measured = peak.mz;
        row.errorPpm =
            row.theoretical != 0.0 ? (row.theoretical - row.measured) / row.theoretical * 1000000.0 : 0.0;
        row.scaledAbundance = peak.abundance;
        row.relativeAbundance = peak.relAbundance;
        row.sn = peak.sn;
        match.rows.push_back(row);
    }
    // lastPointNumber is set only if the final point itself matched, whereas lastMz comes from the
    // last point that did, whichever that was.
    if (match.pointPeaks.back() >= 0)
        match.lastPointNumber = match.pointPeaks.back() + 1;
    if (!match.rows.empty())
        match.lastMz = match.rows.back().theoretical;
    return match;
}

// Points the regions at the new peak list's Numbers, leaving their terms and frequencies alone.
// Neighbouring regions get the same number for their shared point. With pointPeaks 4, -1, 9,
// region 0 gets 5 and 0, and region 1 gets 0 and 10.
void renumberWalkingRegions(SpectrumRecord& record, const WalkingMatch& match) {
    const std::size_t n = heldRegions(record);
    auto numberOf = [&match](std::size_t point) {
        return point < match.pointPeaks.size() && match.pointPeaks[point] >= 0 ? match.pointPeaks[point] + 1
                                                                               : 0;
    };
    for (std::size_t r = 0; r < n; ++r) {
        record.walkRegions[r].calIndex1 = numberOf(r);
        record.walkRegions[r].calIndex2 = numberOf(r + 1);
    }
}

std::string walkingCalibrationCsv(const SpectrumRecord& record) {
    std::string text = "Start Frequency, Calibration A, End Frequency, Calibration B";
    text += kLineEnd;
    const std::size_t n = heldRegions(record);
    for (std::size_t i = 0; i < n; ++i) {
        const WalkingCalRegion& region = record.walkRegions[i];
        text +=
            os::formatC("%.16f, %.16f, %.16f, %.16f", region.freq1, region.termA, region.freq2, region.termB);
        text += kLineEnd;
    }
    return text;
}

std::string walkingCsvPath(const std::string& dataPath) {
    if (dataPath.empty())
        return {};
    const std::size_t slash = dataPath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = dataPath.find_last_of('.');
    // A dot that begins the name (a hidden file) or lies in a folder name is no extension.
    if (dot == std::string::npos || dot <= nameStart)
        return dataPath + ".csv";
    return dataPath.substr(0, dot) + ".csv";
}

// Solves the two-term law for each pair of neighbouring peaks and sets the local terms against the
// record's calA and calB. Unlike walkingPairTerms it does not stop at a zero divisor, so that
// pair's non-finite values are still printed.
std::string abRecalculateTrace(const SpectrumRecord& record) {
    const std::size_t n = heldPeaks(record);
    const double v = std::fabs(record.trapVoltage);
    std::string text;
    double largestDeltaA = 0.0;
    double largestDeltaB = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double f1 = record.peaks[i].frequency;
        const double m1 = record.peaks[i].mz;
        const double f2 = record.peaks[i + 1].frequency;
        const double m2 = record.peaks[i + 1].mz;
        // Same solution as in walkingPairTerms with both parts of the fraction multiplied by f1.
        // frontHalf and secondHalf are the two parts of localB: the numbers used there give 102000
        // and -101000, which add up to 1000.
        const double divisor = v * (f1 - f2);
        const double frontHalf = f1 * m2 * f2 * f2 / divisor;
        const double secondHalf = -f1 * m1 * f1 * f2 / divisor;
        const double localB = f1 * (m2 * f2 * f2 - m1 * f1 * f2) / divisor;
        const double localA = m1 * f1 - v * localB / f1;
        const double deltaA = std::fabs(record.calA - localA);
        const double deltaB = std::fabs(record.calB - localB);
        if (i == 0) {
            text += os::formatC("divisor = %f, traps = %f, mz1 = %f, freq1 = %f, mz2 = %f, freq2 = %f\n",
                                f1 - f2, v, m1, f1, m2, f2);
            text += os::formatC("front half = %f, second half = %f.\n", frontHalf, secondHalf);
        }
        text += os::formatC("Line %i File Aterm = %f. File Bterm = %f. Local Aterm = %.6f. Local Bterm = %f. "
                            "lAtermDelta = %f\n",
                            static_cast<int>(i), record.calA, record.calB, localA, localB, deltaA);
        // A pair without finite terms (equal frequencies, no voltage) shows in its line but
        // does not count towards the largest deltas.
        if (std::isfinite(deltaA) && std::isfinite(deltaB)) {
            largestDeltaA = std::max(largestDeltaA, deltaA);
            largestDeltaB = std::max(largestDeltaB, deltaB);
        }
    }
    // The delta is absolute but the term keeps its sign, so the relative value is negative for a
    // negative calA.
    const double relativeA = largestDeltaA > 0.0 && record.calA != 0.0 ? largestDeltaA / record.calA : 0.0;
    const double relativeB = largestDeltaB > 0.0 && record.calB != 0.0 ? largestDeltaB / record.calB : 0.0;
    text += os::formatC("Largest Aterm delta = %f, relative = %e. Largest Bterm delta = %f, relative = %e\n",
                        largestDeltaA, relativeA, largestDeltaB, relativeB);
    return text;
}
