#include "peaks/threshold_search.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "peaks/commands/control_values.h"
#include "peaks/commands/peak_list.h"
#include "peaks/peak_picker.h"
#include "peaks/commands/peak_search_options.h"
#include "peaks/smoothed_rise.h"
#include "platform/os/c_locale.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/popups.h"
#include "program/preference_files.h"
#include "program/program_handles.h"
#include "spectrum/calibration_law.h"
#include "spectrum/noise_estimate.h"

#include "panels/roroziri.h"

using peaks_detail::SampleView;

namespace {

// S/N ratio of the thresholds derived from a whole-region noise estimate in an abundance search.
constexpr double kAbundanceModeSnRatio = 3.0;

// Restores the settings' search range on every way out of a search.
class SearchRangeKeeper {
public:
    SearchRangeKeeper() : start_(gPeakSearchStart), end_(gPeakSearchEnd) {}
    ~SearchRangeKeeper() {
        gPeakSearchStart = start_;
        gPeakSearchEnd = end_;
    }
    SearchRangeKeeper(const SearchRangeKeeper&) = delete;
    SearchRangeKeeper& operator=(const SearchRangeKeeper&) = delete;

private:
    float start_;
    float end_;
};

// One peak of the search with the values of its hidden columns.
struct FoundPeak {
    double height = 0.0;       // parabola vertex height H
    double position = 0.0;     // fractional point p
    double mz = 0.0;           // SPt_tomass(p)
    double tableWidth = 0.0;   // fw, m/z
    double frequency = 0.0;    // Pt_tofreq(p)
    double sn = 0.0;
};

// A point index from a fractional point: truncated toward zero, NaN as `nanValue`.
std::int64_t truncatedPoint(double x, std::int64_t nanValue) {
    if (std::isnan(x)) return nanValue;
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

// The m/z limits of the regions, from high m/z to low: the search range less the notches.
std::vector<std::pair<double, double>> searchRegions(const std::vector<ExcludeNotch>& notches) {
    const double start = static_cast<double>(gPeakSearchStart);
    const double end = static_cast<double>(gPeakSearchEnd);
    std::vector<std::pair<double, double>> regions;
    const std::size_t n = notches.size();
    if (n == 0) {
        regions.emplace_back(start, end);
        return regions;
    }
    regions.emplace_back(notches[n - 1].end, end);
    for (std::size_t j = 1; j < n; ++j) regions.emplace_back(notches[n - 1 - j].end, notches[n - j].start);
    regions.emplace_back(start, notches[0].start);
    return regions;
}

// Width of a peak for the table, at half the raw apex sample: from the first point at or
// above that level (searching from the scan position) to the first point after it at or
// below it. 0 when either crossing has no sample before it or lies past the last sample.
double tableWidth(const SampleView& y, std::int64_t from, std::int64_t apex, const SpectrumRecord& record,
                  int slot) {
    const double h = y(apex) / 2.0;
    const std::int64_t points = y.size();
    std::int64_t k = std::max<std::int64_t>(from, 0);
    while (k < points && y(k) < h) ++k;
    std::int64_t r = k;
    while (r < points && y(r) > h) ++r;
    if (k < 1 || k >= points || r < 1 || r >= points) return 0.0;
    const double left = Interp_midmass(k, h, record, slot);
    const double right = Interp_midmass(r, h, record, slot);
    return std::fabs(right - left);
}

// Resolving power shown for a table width; -1.0 when the width could not be measured.
double tableResolvingPower(double mz, double width) { return width != 0.0 ? mz / width : -1.0; }

} // namespace

double Interp_midmass(std::int64_t i, double h, const SpectrumRecord& record, int /*slot*/) {
    const std::int64_t points =
        record.pointCount > 0
            ? static_cast<std::int64_t>(std::min(record.samples.size(), static_cast<std::size_t>(record.pointCount)))
            : 0;
    if (points < 2) return SPt_tomass(static_cast<double>(i), record);
    i = std::clamp<std::int64_t>(i, 1, points - 1);
    const double before = record.samples[static_cast<std::size_t>(i - 1)];
    const double at = record.samples[static_cast<std::size_t>(i)];
    return SPt_tomass(static_cast<double>(i - 1) + (h - before) / (at - before), record);
}

int FindPeaksReborn(SpectrumRecord& record, int listPanel, int list2Panel, int slot) {
    // Events are processed during the search: nothing may close the window or free its data.
    const ui::BusyGuard busy;
    const SearchRangeKeeper keeper;
    const sig::FloatArray samples = record.samples;  // held for the whole search
    const std::int64_t points =
        record.pointCount > 0 ? static_cast<std::int64_t>(std::min(samples.size(), static_cast<std::size_t>(record.pointCount)))
                              : 0;
    const SampleView y(samples.data(), points);

    std::vector<ExcludeNotch> notches;
    if (gCurrentSlot != -1 && !readExcludeNotches(gPeakSearchPanel).empty()) {
        if (checkExcludeNotches(gPeakSearchPanel) != 0) return 0;
        notches = readExcludeNotches(gPeakSearchPanel);
    }

    const float reference = referenceMaximum();
    const double snWidth = static_cast<double>(gPeakSnWidth);
    const double minWidth = static_cast<double>(gPeakMinWidth);
    const bool bySn = gPeakSearchBySn != 0;
    const bool given = record.snOverride != 0;

    double noiseLevel = 0.0;  // L
    double noiseWidth = 0.0;  // W
    double mark = 0.0;        // m/z below which the scan asks for a new estimate
    bool estimated = false;
    double tp = 0.0;
    double tn = 0.0;
    double ratio = kAbundanceModeSnRatio;
    std::vector<FoundPeak> found;  // in scan order: descending m/z

    for (auto [m1, m2] : searchRegions(notches)) {
        if (m1 > m2) std::swap(m1, m2);
        std::int64_t lo = truncatedPoint(pointOfMass(m2, record), 0);
        if (lo < 0) lo = 0;
        std::int64_t hi = truncatedPoint(pointOfMass(m1, record), -1);
        if (hi > static_cast<std::int64_t>(record.pointCount) - 3) hi = static_cast<std::int64_t>(record.pointCount) - 3;

        double largest = 0.0;
        for (std::int64_t i = lo; i < std::min(hi, points); ++i) largest = std::max(largest, y(i));
        const double regionMaximum = std::floor(largest);
        ui::setCtrlVal(list2Panel, PEAKLIST2_TALLPEAK, static_cast<double>(reference));

        if (!bySn) {
            tp = static_cast<double>(gPeakRelThreshold);
            tn = static_cast<double>(gPeakNoiseThreshold);
            if (gPeakRelative != 0) {
                tp = tp / 100.0 * regionMaximum;
                tn = tn / 100.0 * regionMaximum;
            }
        } else {
            ratio = static_cast<double>(gPeakSnRatioThreshold);
        }

        if (given) {
            noiseWidth = record.snSigma;
            noiseLevel = record.snBaseline;
            gPeakSnFullWidth = 1;
            if (bySn) {
                // The given noise sets the S/N thresholds as an estimate would.
                tp = ratio * noiseWidth + noiseLevel;
                tn = static_cast<double>(gShoulderThreshold) * noiseWidth + noiseLevel;
            }
        } else if (gPeakSnFullWidth != 0) {
            const double mzLo = SPt_tomass(static_cast<double>(lo), record);
            const double mzHi = SPt_tomass(static_cast<double>(hi), record);
            noiseLevel = CalculateNoise(record, (mzLo + mzHi) / 2.0, snWidth, &noiseWidth);
            // Noise above the abundance threshold: nothing in this region can be told from it.
            // (An S/N search takes its thresholds from this very estimate.)
            if (!bySn && noiseLevel > tp) {
                record.peaks = sig::Array<PeakRecord>();
                record.peakCount = 0;
                return 0;
            }
            tp = ratio * noiseWidth + noiseLevel;
            tn = static_cast<double>(gShoulderThreshold) * noiseWidth + noiseLevel;
        }

        if (lo > record.pointCount || hi - lo < 3) {
            ui::messagePopup("Operator Error", "Incorrect Mass Range");
            record.peaks = sig::Array<PeakRecord>();
            record.peakCount = 0;
            return 0;
        }

        peaks_detail::RiseCandidate c;
        std::int64_t i = lo;
        while (peaks_detail::riseAndFall(y, i, hi, c)) {
            if (!peaks_detail::qualifies(c, hi, minWidth, tn)) {
                i = c.valley;
                continue;
            }
            double maximum = 0.0;
            const std::int64_t a = peaks_detail::apexOf(y, c, maximum);

            if (!given && gPeakSnFullWidth == 0) {
                const double centre = SPt_tomass(static_cast<double>(c.valley + 1), record);
                if (!estimated || centre + snWidth / 4.0 < mark) {
                    mark = centre - snWidth / 4.0;
                    noiseLevel = CalculateNoise(record, centre, snWidth, &noiseWidth);
                    estimated = true;
                    ui::processSystemEvents();
                    if (bySn) {
                        tp = static_cast<double>(gPeakSnRatioThreshold) * noiseWidth + noiseLevel;
                        tn = static_cast<double>(gShoulderThreshold) * noiseWidth + noiseLevel;
                    }
                }
            }

            if (maximum > tp && a != lo && a != hi) {
                const peaks_detail::ApexParabola parabola = peaks_detail::apexParabola(y, a);
                if (parabola.c2 < 0.0) {
                    const double d = parabola.vertexOffset();
                    FoundPeak peak;
                    peak.position = static_cast<double>(a) + d;
                    peak.height = parabola.heightAt(d);
                    peak.mz = SPt_tomass(peak.position, record);
                    peak.tableWidth = tableWidth(y, c.start, a, record, slot);
                    peak.frequency = frequencyOfPoint(peak.position, record);
                    peak.sn = given ? (peak.height - record.snBaseline) / record.snSigma
                                    : (peak.height - noiseLevel) / noiseWidth;
                    found.push_back(peak);
                }
            }
            if (c.valley >= hi) break;
            i = c.valley;
        }
    }

    // The columns run by ascending m/z: the reverse of the scan order.
    std::reverse(found.begin(), found.end());
    const int n = static_cast<int>(found.size());
    const float scale = peaks_detail::readFloatControl(gPeakSearchPanel, ANALYZE_SCALE, 1.0f);
    const double scaleFactor = static_cast<double>(scale);
    const double r = static_cast<double>(reference);
    auto append = [listPanel](int column, const std::string& label, double value) {
        ui::insertListItem(listPanel, column, -1, label, ui::Value(value));
    };
    for (const FoundPeak& peak : found) {
        append(PEAKLIST_ABUNDANCE, os::formatC("%f", 100.0 * peak.height / r), peak.height);
        append(PEAKLIST_SCALED_ABUNDANCE, os::formatC("%f", scaleFactor * peak.height), peak.height);
        append(PEAKLIST_MZ, os::formatC("%f", peak.mz), peak.position);
        append(PEAKLIST_RP, os::formatC("%f", tableResolvingPower(peak.mz, peak.tableWidth)), peak.tableWidth);
        append(PEAKLIST_FREQUENCY, os::formatC("%f", peak.frequency), peak.frequency);
        append(PEAKLIST_SN, os::formatC("%f", peak.sn), peak.sn);
    }
    for (int k = 1; k <= n; ++k) append(PEAKLIST_NUMBER, os::formatC("%i", k), static_cast<double>(k));

    const int mzDecimals = peaks_detail::readIntControl(gPeakSearchPanel, ANALYZE_PRECISIONMZ, gDecimalsMz);
    const int frequencyDecimals = peaks_detail::readIntControl(gPeakSearchPanel, ANALYZE_PRECISIONFREQ, gDecimalsFreq);
    const int abundanceDecimals = peaks_detail::readIntControl(gPeakSearchPanel, ANALYZE_PRECISIONABUN, gDecimalsAbun);
    auto peaks = sig::Array<PeakRecord>::zeros(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        const FoundPeak& peak = found[static_cast<std::size_t>(j)];
        PeakRecord& p = peaks[static_cast<std::size_t>(j)];
        p.theoreticalMz = -1.0;
        p.calibrantFlag = 0;
        p.calibrantNumber = -1;
        p.abundance = peak.height;
        p.position = peak.position;
        p.mz = SPt_tomass(p.position, record);
        p.frequency = peak.frequency;
        p.fwhm = peak.tableWidth;
        p.sn = peak.sn;
        p.resolvingPower = -1.0;
        ui::insertListItem(list2Panel, PEAKLIST2_NUMBER, -1,
                           peakRowText(j + 1, p.mz, mzDecimals, p.frequency, frequencyDecimals,
                                       100.0 * peak.height / r, abundanceDecimals, scaleFactor * peak.height,
                                       abundanceDecimals, tableResolvingPower(p.mz, peak.tableWidth), p.sn),
                           ui::Value(j + 1));
    }
    record.peaks = peaks;
    record.peakCount = n;

    if (n > 0) {
        double largest = record.peaks[0].abundance;
        for (const PeakRecord& p : record.peaks) largest = std::max(largest, p.abundance);
        for (PeakRecord& p : record.peaks) p.relAbundance = 100.0 * p.abundance / largest;
        CalculateRP(record, n);
    }
    return n;
}
