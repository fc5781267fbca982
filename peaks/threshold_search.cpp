#include "peaks/threshold_search.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "peaks/peak_picker.h"
#include "peaks/smoothed_rise.h"
#include "spectrum/calibration_law.h"
#include "spectrum/noise_estimate.h"

using peaks_detail::SampleView;

namespace {

// S/N ratio of the thresholds derived from a whole-region noise estimate in an abundance search.
constexpr double kAbundanceModeSnRatio = 3.0;

// A point index from a fractional point: truncated toward zero, NaN as `nanValue`.
std::int64_t truncatedPoint(double x, std::int64_t nanValue) {
    if (std::isnan(x))
        return nanValue;
    constexpr double kLimit = 4.0e18;
    return static_cast<std::int64_t>(std::clamp(x, -kLimit, kLimit));
}

double pointOfMass(double mz, const SpectrumRecord& record) {
    double point = 0.0;
    Mass_topt(&mz, &point, 1, record);
    return point;
}

double frequencyOfPoint(double point, const SpectrumRecord& record) {
    double f = 0.0;
    Pt_tofreq(&point, &f, 1, record);
    return f;
}

// One region of the search in points: from lo (its high m/z) to hi (its low m/z).
struct Region {
    std::int64_t lo = 0;
    std::int64_t hi = 0;
};

// The regions from high m/z to low: the search range less the notches (in ascending order).
// With swapReversed, a region whose high m/z lies at the higher point (detect mode 3) has
// its points swapped.
std::vector<Region> searchRegions(const SpectrumRecord& record, double start, double end,
                                  const std::vector<ExcludeNotch>& notches, bool swapReversed) {
    std::vector<std::pair<double, double>> limits;
    const std::size_t n = notches.size();
    if (n == 0) {
        limits.emplace_back(start, end);
    } else {
        limits.emplace_back(notches[n - 1].end, end);
        for (std::size_t j = 1; j < n; ++j)
            limits.emplace_back(notches[n - 1 - j].end, notches[n - j].start);
        limits.emplace_back(start, notches[0].start);
    }
    std::vector<Region> regions;
    for (auto [m1, m2] : limits) {
        if (m1 > m2)
            std::swap(m1, m2);
        double first = pointOfMass(m2, record);
        double last = pointOfMass(m1, record);
        if (swapReversed && first > last)
            std::swap(first, last);
        Region r;
        r.lo = std::max<std::int64_t>(truncatedPoint(first, 0), 0);
        r.hi = truncatedPoint(last, -1);
        if (r.hi > static_cast<std::int64_t>(record.pointCount) - 3)
            r.hi = static_cast<std::int64_t>(record.pointCount) - 3;
        regions.push_back(r);
    }
    return regions;
}

// Width of a peak for the table, at half the raw apex sample: from the first point at or
// above that level (searching from the scan position) to the first point after it at or
// below it. 0 when either crossing has no sample before it or lies past the last sample.
double tableWidth(const SampleView& y, std::int64_t from, std::int64_t apex, const SpectrumRecord& record) {
    const double h = y(apex) / 2.0;
    const std::int64_t points = y.size();
    std::int64_t k = std::max<std::int64_t>(from, 0);
    while (k < points && y(k) < h)
        ++k;
    std::int64_t r = k;
    while (r < points && y(r) > h)
        ++r;
    if (k < 1 || k >= points || r < 1 || r >= points)
        return 0.0;
    const double left = interpolatedMidMass(k, h, record);
    const double right = interpolatedMidMass(r, h, record);
    return std::fabs(right - left);
}

// Empties the record's peak list: a search that keeps no peaks leaves none behind.
void dropPeaks(SpectrumRecord& record) {
    record.peaks = sig::Array<PeakRecord>();
    record.peakCount = 0;
}

// One search by thresholds as it goes from region to region: the samples and the options, the
// noise and where the scan last estimated it, the thresholds in force, and the points of the
// regions already searched (for the progress).
class ThresholdScan {
public:
    ThresholdScan(SpectrumRecord& record, const ThresholdSearchOptions& options, const SampleView& y,
                  ReportSink& sink, bool reversedAxis, std::int64_t totalPoints)
        : record_(record), options_(options), y_(y), sink_(sink), given_(record.snOverride != 0),
          fullWidth_(given_ || options.snFullWidth), reversedAxis_(reversedAxis), totalPoints_(totalPoints) {}

    // The record's own noise stands for one estimate over each whole region.
    bool givenNoise() const { return given_; }
    double peakThreshold() const { return tp_; }
    double noiseThreshold() const { return tn_; }

    // The region's thresholds: the options' (as percentages of the region's maximum when
    // relative) or the S/N ratio's, from the record's own noise or one estimate over the whole
    // region where the noise is not estimated along the scan. False when that estimate lies
    // above the abundance threshold: nothing in the region can be told from the noise.
    bool setRegionThresholds(const Region& region);

    // The peaks of the region's rises and falls that reach the thresholds, in scan order, with
    // the noise estimated along the scan where it is (the first estimate of an S/N search sets
    // the thresholds the result reports); false when the sink asked to stop.
    bool scanRegion(const Region& region, std::vector<ThresholdPeak>& found, ThresholdSearchResult& result);

private:
    bool estimateAlongScan(const peaks_detail::RiseCandidate& c, const Region& region,
                           ThresholdSearchResult& result);
    void keepApex(const peaks_detail::RiseCandidate& c, std::int64_t a,
                  std::vector<ThresholdPeak>& found) const;

    SpectrumRecord& record_;
    const ThresholdSearchOptions& options_;
    const SampleView& y_;
    ReportSink& sink_;
    const bool given_;
    const bool fullWidth_;
    const bool reversedAxis_;
    const std::int64_t totalPoints_;
    std::int64_t pointsBefore_ = 0; // points of the regions already searched
    double noiseLevel_ = 0.0;       // L
    double noiseWidth_ = 0.0;       // W
    double mark_ = 0.0;             // m/z below which the scan asks for a new estimate
    bool estimated_ = false;
    double tp_ = 0.0;
    double tn_ = 0.0;
    double ratio_ = kAbundanceModeSnRatio;
};

bool ThresholdScan::setRegionThresholds(const Region& region) {
    const std::int64_t lo = region.lo;
    const std::int64_t hi = region.hi;
    double largest = 0.0;
    for (std::int64_t i = lo; i < std::min(hi, y_.size()); ++i)
        largest = std::max(largest, y_(i));
    const double regionMaximum = std::floor(largest);

    if (!options_.bySn) {
        tp_ = options_.peakThreshold;
        tn_ = options_.noiseThreshold;
        if (options_.relative) {
            tp_ = tp_ / 100.0 * regionMaximum;
            tn_ = tn_ / 100.0 * regionMaximum;
        }
    } else {
        ratio_ = options_.snRatio;
    }

    if (given_) {
        noiseWidth_ = record_.snSigma;
        noiseLevel_ = record_.snBaseline;
        if (options_.bySn) {
            // The given noise sets the S/N thresholds as an estimate would.
            tp_ = ratio_ * noiseWidth_ + noiseLevel_;
            tn_ = options_.shoulderThreshold * noiseWidth_ + noiseLevel_;
        }
    } else if (fullWidth_) {
        const double mzLo = SPt_tomass(static_cast<double>(lo), record_);
        const double mzHi = SPt_tomass(static_cast<double>(hi), record_);
        noiseLevel_ = CalculateNoise(record_, (mzLo + mzHi) / 2.0, options_.snWidth, &noiseWidth_);
        // (An S/N search takes its thresholds from this very estimate.)
        if (!options_.bySn && noiseLevel_ > tp_)
            return false;
        tp_ = ratio_ * noiseWidth_ + noiseLevel_;
        tn_ = options_.shoulderThreshold * noiseWidth_ + noiseLevel_;
    }
    return true;
}

bool ThresholdScan::scanRegion(const Region& region, std::vector<ThresholdPeak>& found,
                               ThresholdSearchResult& result) {
    const std::int64_t lo = region.lo;
    const std::int64_t hi = region.hi;
    peaks_detail::RiseCandidate c;
    std::int64_t i = lo;
    while (peaks_detail::riseAndFall(y_, i, hi, c)) {
        if (!peaks_detail::qualifies(c, hi, options_.minWidth, tn_)) {
            i = c.valley;
            continue;
        }
        double maximum = 0.0;
        const std::int64_t a = peaks_detail::apexOf(y_, c, maximum);
        if (!fullWidth_ && !estimateAlongScan(c, region, result))
            return false;
        if (maximum > tp_ && a != lo && a != hi)
            keepApex(c, a, found);
        if (c.valley >= hi)
            break;
        i = c.valley;
    }
    pointsBefore_ += hi - lo;
    return true;
}

// The scan runs down in m/z, or up on a reversed axis: a new estimate once it has left the last
// one's centre by more than half a window, with the progress and the stop test; an S/N search
// takes its thresholds from it, and reports those of its first. False when the sink asked to
// stop.
bool ThresholdScan::estimateAlongScan(const peaks_detail::RiseCandidate& c, const Region& region,
                                      ThresholdSearchResult& result) {
    const double snWidth = options_.snWidth;
    const double centre = SPt_tomass(static_cast<double>(c.valley + 1), record_);
    const bool moved = reversedAxis_ ? centre - snWidth / 4.0 > mark_ : centre + snWidth / 4.0 < mark_;
    if (estimated_ && !moved)
        return true;
    const bool firstEstimate = !estimated_;
    mark_ = reversedAxis_ ? centre + snWidth / 4.0 : centre - snWidth / 4.0;
    noiseLevel_ = CalculateNoise(record_, centre, snWidth, &noiseWidth_);
    estimated_ = true;
    sink_.progress(pointsBefore_ + std::clamp<std::int64_t>(c.valley - region.lo, 0, region.hi - region.lo),
                   totalPoints_);
    if (sink_.cancelled())
        return false;
    if (options_.bySn) {
        tp_ = options_.snRatio * noiseWidth_ + noiseLevel_;
        tn_ = options_.shoulderThreshold * noiseWidth_ + noiseLevel_;
        if (firstEstimate) {
            result.peakThreshold = tp_;
            result.noiseThreshold = tn_;
        }
    }
    return true;
}

// The peak at the vertex of the parabola through the apex and its neighbours, where it opens
// downwards: its position, height, m/z, table width, frequency and S/N.
void ThresholdScan::keepApex(const peaks_detail::RiseCandidate& c, std::int64_t a,
                             std::vector<ThresholdPeak>& found) const {
    const peaks_detail::ApexParabola parabola = peaks_detail::apexParabola(y_, a);
    if (!(parabola.c2 < 0.0))
        return;
    const double d = parabola.vertexOffset();
    ThresholdPeak peak;
    peak.position = static_cast<double>(a) + d;
    peak.height = parabola.heightAt(d);
    peak.mz = SPt_tomass(peak.position, record_);
    peak.tableWidth = tableWidth(y_, c.start, a, record_);
    peak.frequency = frequencyOfPoint(peak.position, record_);
    peak.sn = given_ ? (peak.height - record_.snBaseline) / record_.snSigma
                     : (peak.height - noiseLevel_) / noiseWidth_;
    found.push_back(peak);
}

// The record's peak list from the peaks found in scan order: by ascending m/z, the reverse of
// the scan order (on a reversed axis the scan runs up in m/z within each region and down from
// region to region: sorted), with their relative abundances and resolving powers.
void storePeakList(SpectrumRecord& record, std::vector<ThresholdPeak>& found, bool reversedAxis) {
    std::reverse(found.begin(), found.end());
    if (reversedAxis)
        std::stable_sort(found.begin(), found.end(), [](const ThresholdPeak& a, const ThresholdPeak& b) {
            return a.mz < b.mz || (std::isnan(b.mz) && !std::isnan(a.mz));
        });
    const int n = static_cast<int>(found.size());
    auto peaks = sig::Array<PeakRecord>::zeros(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        const ThresholdPeak& peak = found[static_cast<std::size_t>(j)];
        PeakRecord& p = peaks[static_cast<std::size_t>(j)];
        p.theoreticalMz = -1.0;
        p.calibrantFlag = 0;
        p.calibrantNumber = -1;
        p.abundance = peak.height;
        p.position = peak.position;
        p.mz = peak.mz;
        p.frequency = peak.frequency;
        p.fwhm = peak.tableWidth;
        p.sn = peak.sn;
        p.resolvingPower = -1.0;
    }
    record.peaks = peaks;
    record.peakCount = n;
    if (n > 0) {
        CalculateRelativeAbundance(record);
        CalculateRP(record, n);
    }
}

} // namespace

double interpolatedMidMass(std::int64_t i, double h, const SpectrumRecord& record) {
    const std::int64_t points = record.pointCount > 0
                                    ? static_cast<std::int64_t>(std::min(
                                          record.samples.size(), static_cast<std::size_t>(record.pointCount)))
                                    : 0;
    if (points < 2)
        return SPt_tomass(static_cast<double>(i), record);
    i = std::clamp<std::int64_t>(i, 1, points - 1);
    const double before = record.samples[static_cast<std::size_t>(i - 1)];
    const double at = record.samples[static_cast<std::size_t>(i)];
    return SPt_tomass(static_cast<double>(i - 1) + (h - before) / (at - before), record);
}

ThresholdSearchResult searchPeaksByThresholds(SpectrumRecord& record, const ThresholdSearchOptions& options,
                                              ReportSink& sink) {
    ThresholdSearchResult result;
    // The regions between the notches assume them in ascending order.
    std::vector<ExcludeNotch> notches = options.notches;
    orderNotches(notches);

    const sig::FloatArray samples = record.samples; // held for the whole search
    const std::int64_t points =
        record.pointCount > 0
            ? static_cast<std::int64_t>(std::min(samples.size(), static_cast<std::size_t>(record.pointCount)))
            : 0;
    const SampleView y(samples.data(), points);

    const bool reversedAxis = options.swapReversedRegions && record.detectMode == 3;
    const std::vector<Region> regions =
        searchRegions(record, options.startMz, options.endMz, notches, reversedAxis);
    std::int64_t totalPoints = 0;
    for (const Region& r : regions)
        totalPoints += std::max<std::int64_t>(r.hi - r.lo, 0);
    ThresholdScan scan(record, options, y, sink, reversedAxis, totalPoints);
    result.givenNoise = scan.givenNoise();

    std::vector<ThresholdPeak> found; // in scan order: descending m/z
    for (const Region& region : regions) {
        if (!scan.setRegionThresholds(region)) {
            dropPeaks(record);
            return result;
        }
        // The thresholds the search reports: the first region's, as they stand before its scan
        // (an estimate that follows the scan in an S/N search replaces them there).
        if (&region == &regions.front()) {
            result.peakThreshold = scan.peakThreshold();
            result.noiseThreshold = scan.noiseThreshold();
        }
        if (region.lo > record.pointCount || region.hi - region.lo < 3) {
            sink.message("Operator Error", "Incorrect Mass Range");
            dropPeaks(record);
            return result;
        }
        if (!scan.scanRegion(region, found, result)) {
            result.cancelled = true;
            dropPeaks(record);
            return result;
        }
    }
    storePeakList(record, found, reversedAxis);
    result.peaks = std::move(found);
    return result;
}
