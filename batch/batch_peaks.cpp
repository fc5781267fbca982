#include "batch/batch_peaks.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "peaks/smoothed_rise.h"
#include "spectrum/calibration_law.h"
#include "spectrum/noise_estimate.h"

namespace {

using peaks_detail::ApexParabola;
using peaks_detail::SampleView;

// The frequency-ordered detect mode in which frequency falls with the point index.
constexpr int kDetectModeDescending = 3;

// A window end as the search range holds it: single precision.
double asSearchBound(double mz) {
    return static_cast<double>(static_cast<float>(mz));
}

BatchNotch orderedWindow(double start, double end) {
    BatchNotch w{asSearchBound(start), asSearchBound(end)};
    if (w.start > w.end)
        std::swap(w.start, w.end);
    return w;
}

// Data point of an m/z, truncated toward zero.
std::int64_t pointOf(double mz, const SpectrumRecord& record) {
    double point = 0.0;
    Mass_topt(&mz, &point, 1, record);
    if (!std::isfinite(point))
        return 0;
    return static_cast<std::int64_t>(std::clamp(point, -9.0e15, 9.0e15));
}

// What the scan of one window needs besides the samples.
struct ScanWindow {
    std::int64_t first = 0; // S
    std::int64_t end = 0;   // E
    double minWidth = 0.0;
    BatchThresholds thresholds;
};

// One candidate of the scan: start i, top t and valley e.
struct Candidate {
    std::int64_t start = 0;
    std::int64_t top = 0;
    std::int64_t valley = 0;
};

// The smoothed value centred on j + 1.
inline double smoothedAt(const float* y, std::int64_t j) {
    return 0.25 * static_cast<double>(y[j]) + 0.5 * static_cast<double>(y[j + 1]) +
           0.25 * static_cast<double>(y[j + 2]);
}

// Rise from i and fall to the valley; reads y up to index E + 1.
inline Candidate riseAndFall(const float* y, std::int64_t i, std::int64_t end) {
    Candidate c;
    c.start = i;
    std::int64_t j = i;
    while (j < end && smoothedAt(y, j) > (j == i ? 0.0 : static_cast<double>(y[j])))
        ++j;
    c.top = j;
    // The fall: each smoothed value is worked out once and compared with the next.
    std::int64_t m = j + 1;
    if (m < end) {
        double before = smoothedAt(y, m - 1);
        for (; m < end; ++m) {
            const double here = smoothedAt(y, m);
            if (!(before > here))
                break;
            before = here;
        }
    }
    c.valley = m;
    return c;
}

// The apex of a candidate: the largest sample of [start, valley], the top when it is one of
// the largest, else the first.
inline std::int64_t apexOf(const float* y, const Candidate& c) {
    std::int64_t a = c.start;
    for (std::int64_t q = c.start + 1; q <= c.valley; ++q)
        if (y[q] > y[a])
            a = q;
    if (y[c.top] == y[a])
        a = c.top;
    return a;
}

// Scans one window, calling found(apex, parabola, candidate start) for every peak until it
// returns false. The samples must hold E + 2 points.
template <typename Found>
void scanWindow(const float* y, std::int64_t count, const ScanWindow& w, Found&& found) {
    const SampleView view(y, count);
    std::int64_t i = w.first;
    while (i < w.end) {
        const Candidate c = riseAndFall(y, i, w.end);
        const std::int64_t e = c.valley;
        const bool judged = e < w.end - 3;
        if (judged && (static_cast<double>(e - c.start + 1) < w.minWidth ||
                       static_cast<double>(y[c.top]) < w.thresholds.noise)) {
            i = e;
            continue;
        }
        const std::int64_t a = apexOf(y, c);
        if (static_cast<double>(y[a]) > w.thresholds.peak && a != w.first && a != w.end && a >= 1) {
            const ApexParabola p = peaks_detail::apexParabola(view, a);
            if (p.c2 < 0.0 && !found(a, p, c.start))
                return;
        }
        i = e;
    }
}

// Index of the half-height points of an apex: l the first index from `from` whose sample
// reaches half, r the first from l whose sample falls to half; both within the samples.
std::pair<std::int64_t, std::int64_t> halfHeightPoints(const float* y, std::int64_t count, std::int64_t from,
                                                       double half) {
    std::int64_t l = std::max<std::int64_t>(from, 0);
    while (l < count - 1 && static_cast<double>(y[l]) < half)
        ++l;
    std::int64_t r = l;
    while (r < count - 1 && static_cast<double>(y[r]) > half)
        ++r;
    return {l, r};
}

// The largest sample of [from, to), at least 0; a NaN counts as no sample. Compared in single
// precision, which widening to double keeps in order, so the result is that of a comparison in
// double, with the running maximum held in a register rather than stored and loaded each step.
double sampleMaximum(const float* y, std::int64_t from, std::int64_t to) {
    float m = 0.0f;
    for (std::int64_t k = from; k < to; ++k) {
        const float v = y[k];
        m = m < v ? v : m;
    }
    return static_cast<double>(m);
}

} // namespace

std::vector<BatchNotch> batchSearchWindows(const BatchPickOptions& options) {
    std::vector<BatchNotch> windows;
    switch (options.mode) {
    case BatchWindowMode::Exclude: {
        const auto& rows = options.excludeRows;
        const std::size_t n = rows.size();
        if (n == 0) {
            windows.push_back(orderedWindow(options.panelStart, options.panelEnd));
            break;
        }
        windows.push_back(orderedWindow(rows[n - 1].end, options.panelEnd));
        for (std::size_t r = n - 1; r >= 1; --r)
            windows.push_back(orderedWindow(rows[r - 1].end, rows[r].start));
        windows.push_back(orderedWindow(options.panelStart, rows[0].start));
        break;
    }
    case BatchWindowMode::Include:
        for (auto it = options.includeRows.rbegin(); it != options.includeRows.rend(); ++it)
            windows.push_back(orderedWindow(it->start, it->end));
        break;
    case BatchWindowMode::SearchRange:
        windows.push_back(orderedWindow(options.searchStart, options.searchEnd));
        break;
    }
    return windows;
}

BatchThresholds batchThresholds(const BatchPickOptions& options, double maximum, double level, double width) {
    BatchThresholds t;
    if (options.snOption) {
        const double sigma =
            options.peakThreshold >= 2.0 && options.peakThreshold <= 10.0 ? options.peakThreshold : 10.0;
        const double noiseSigma = options.noiseThreshold >= 1.0 && options.noiseThreshold <= sigma
                                      ? options.noiseThreshold
                                      : options.peakThreshold / 2.0;
        t.peak = level + sigma * width;
        t.noise = level + noiseSigma * width;
    } else if (options.relative) {
        t.peak = maximum * options.peakThreshold / 100.0;
        t.noise = maximum * options.noiseThreshold / 100.0;
    } else {
        t.peak = options.peakThreshold;
        t.noise = options.noiseThreshold;
    }
    return t;
}

BatchPickResult batchPickPeaks(const SpectrumRecord& record, const BatchPickOptions& options,
                               ReportSink& sink) {
    BatchPickResult result;
    const float* y = record.samples.data();
    const std::int64_t count =
        y != nullptr ? std::min<std::int64_t>(record.pointCount, record.samples.size()) : 0;
    const std::int64_t maxPeaks = std::clamp<std::int64_t>(options.maxPeaks, 0, kBatchMaxPeaks);
    const bool descending = record.detectMode == kDetectModeDescending;
    for (const BatchNotch& window : batchSearchWindows(options)) {
        // Lower m/z lies at the higher point unless the frequency falls with the point.
        std::int64_t first = pointOf(descending ? window.start : window.end, record);
        std::int64_t end = pointOf(descending ? window.end : window.start, record);
        end = std::min(end, count - 3);
        first = std::max<std::int64_t>(first, 0);
        if (first > count || end - first <= 2) {
            sink.message(kBatchRangeTitle, kBatchRangeText);
            result.peaks.clear();
            result.rangeRejected = true;
            return result;
        }
        const double maximum = sampleMaximum(y, first, end);
        result.maximum = maximum;
        double level = 0.0;
        double width = 0.0;
        if (options.snOption)
            level =
                CalculateNoise(record, (window.start + window.end) / 2.0, window.end - window.start, &width);
        if (static_cast<std::int64_t>(result.peaks.size()) >= maxPeaks)
            continue;
        ScanWindow scan{first, end, options.minWidth, batchThresholds(options, maximum, level, width)};
        scanWindow(y, count, scan, [&](std::int64_t a, const ApexParabola& p, std::int64_t start) {
            BatchPeak peak;
            const double d = p.vertexOffset();
            peak.position = static_cast<double>(a) + d;
            peak.height = p.heightAt(d);
            peak.mz = SPt_tomass(peak.position, record);
            if (options.baselineOption)
                peak.baseline = CalculateNoise(record, peak.mz, options.noiseWidth, nullptr);
            if (options.snOption) {
                peak.sn = (peak.height - level) / width;
                peak.noiseLevel = level;
            }
            const auto [l, r] = halfHeightPoints(y, count, start, static_cast<double>(y[a]) / 2.0);
            peak.fwhm = std::fabs(SPt_tomass(static_cast<double>(l), record) -
                                  SPt_tomass(static_cast<double>(r), record));
            Pt_tofreq(&peak.position, &peak.listFrequency, 1, record);
            peak.frequency = peak.position * record.bandwidth / static_cast<double>(record.pointCount);
            peak.windowMaximum = maximum;
            result.peaks.push_back(peak);
            return static_cast<std::int64_t>(result.peaks.size()) < maxPeaks;
        });
    }
    return result;
}

BatchPickResult batchPickProfilePeaks(const SpectrumRecord& record, const BatchProfilePickOptions& options) {
    BatchPickResult result;
    const float* y = record.samples.data();
    const double* x = record.xData.data();
    std::int64_t count = std::min<std::int64_t>(record.pointCount, record.samples.size());
    count = std::min<std::int64_t>(count, record.xData.size());
    if (y == nullptr || x == nullptr || count < 3)
        return result;
    double lo = asSearchBound(options.searchStart);
    double hi = asSearchBound(options.searchEnd);
    if (lo > hi)
        std::swap(lo, hi);
    lo = std::trunc(lo);
    hi = std::trunc(hi);
    double maximum = 0.0;
    for (std::int64_t k = 0; k < count; ++k)
        if (x[k] > lo && x[k] < hi)
            maximum = std::max(maximum, static_cast<double>(y[k]));
    result.maximum = maximum;
    BatchPickOptions thresholdOptions;
    thresholdOptions.peakThreshold = options.peakThreshold;
    thresholdOptions.noiseThreshold = options.noiseThreshold;
    thresholdOptions.relative = options.relative;
    std::int64_t first = 0;
    while (first < count && x[first] < lo)
        ++first;
    std::int64_t end = first;
    while (end < count - 2 && x[end] < hi)
        ++end;
    const std::int64_t maxPeaks = std::clamp<std::int64_t>(options.maxPeaks, 0, kBatchMaxPeaks);
    if (first >= end || maxPeaks == 0)
        return result;
    ScanWindow scan{first, end, options.minWidth, batchThresholds(thresholdOptions, maximum, 0.0, 0.0)};
    scanWindow(y, count, scan, [&](std::int64_t a, const ApexParabola& p, std::int64_t start) {
        if (a + 1 >= count)
            return true;
        BatchPeak peak;
        const double d = p.vertexOffset();
        peak.position = static_cast<double>(a) + d;
        peak.height = p.heightAt(d);
        peak.mz = x[a] + d * (x[a + 1] - x[a - 1]) / 2.0;
        const auto [l, r] = halfHeightPoints(y, count, start, static_cast<double>(y[a]) / 2.0);
        peak.fwhm = std::fabs(x[l] - x[r]);
        peak.windowMaximum = maximum;
        result.peaks.push_back(peak);
        return static_cast<std::int64_t>(result.peaks.size()) < maxPeaks;
    });
    return result;
}

sig::Array<PeakRecord> batchPeakRecords(const std::vector<BatchPeak>& peaks, bool autoCalibration) {
    auto records = sig::Array<PeakRecord>::zeros(peaks.size());
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        const BatchPeak& p = peaks[k];
        PeakRecord& r = records[k];
        r.abundance = p.height;
        r.position = autoCalibration ? p.position : p.mz;
        r.frequency = p.frequency;
        r.fwhm = p.fwhm;
        r.sn = p.sn;
        r.baseline = p.baseline;
        if (autoCalibration) {
            r.theoreticalMz = -1.0;
            r.calibrantFlag = 0;
            r.calibrantNumber = -1;
        }
    }
    return records;
}
