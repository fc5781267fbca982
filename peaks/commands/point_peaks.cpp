/*
 * Picks peaks over a range of data points, in two variants that share one path. Each reads the
 * settings once, turns the m/z limits into points with settingsWindow, copies the settings into
 * the picker's options and hands the peaks to fillProfilePeakList, whose count it returns. The
 * first variant works with apex and rise thresholds, the second with S/N and shoulder settings on
 * several workers.
 */
#include "peaks/commands/point_peaks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "peaks/commands/peak_list.h"
#include "peaks/commands/profile_peaks.h"
#include "peaks/profile_picker_forms.h"
#include "platform/threads/thread_pool.h"
#include "program/peaks_state.h"
#include "program/popup_sink.h"
#include "spectrum/calibration_law.h"

namespace {

// The search window of the settings in points: the points whose m/z lies between the two
// limits (in either order; the settings keep it), the lower point first. (The m/z falls as
// the point rises on most axes, so the higher m/z gives the lower point.)
std::pair<std::int64_t, std::int64_t> settingsWindow(const SpectrumRecord& record,
                                                     const ThresholdSearchOptions& settings) {
    const double a = SMass_toPt(std::min(settings.startMz, settings.endMz), record);
    const double b = SMass_toPt(std::max(settings.startMz, settings.endMz), record);
    constexpr double kLimit = 4.0e18;
    // Rounding inward keeps just the points inside the limits: 10.2 and 20.7 give 11 to 20. Limits
    // between two neighbouring points, such as 10.2 and 10.7, give 11 and 10, so first can exceed
    // last. The clamp holds large values below the int64 limit of about 9.2e18, beyond which the
    // conversion is undefined.
    const double first = std::clamp(std::ceil(std::min(a, b)), -kLimit, kLimit);
    const double last = std::clamp(std::floor(std::max(a, b)), -kLimit, kLimit);
    return {static_cast<std::int64_t>(first), static_cast<std::int64_t>(last)};
}

} // namespace

int pickPeaksOnPoints(SpectrumRecord& record, int listPanel, int list2Panel) {
    const ThresholdSearchOptions settings = thresholdSearchOptionsFromSettings();
    const auto [first, last] = settingsWindow(record, settings);
    IndexPickOptions options;
    options.startPoint = first;
    options.endPoint = last;
    options.apexThreshold = static_cast<float>(settings.peakThreshold);
    options.riseThreshold = static_cast<float>(settings.noiseThreshold);
    options.relative = settings.relative;
    options.maxAbundance = referenceMaximum();
    options.minWidth = settings.minWidth;
    PointAxisWorkspace workspace;
    PopupSink sink;
    const IndexPickResult result = FindProfilePeaks(record, options, workspace, sink);
    // Returning before the fill leaves the list panels and record.peaks as they were.
    if (result.refused)
        return -1;
    return fillProfilePeakList(record, listPanel, list2Panel, result.peaks);
}

int pickPeaksOnPointsThreaded(SpectrumRecord& record, int listPanel, int list2Panel) {
    const ThresholdSearchOptions settings = thresholdSearchOptionsFromSettings();
    const auto [first, last] = settingsWindow(record, settings);
    ThreadedPickOptions options;
    options.startPoint = first;
    options.endPoint = last;
    options.snWidth = settings.snWidth;
    options.snRatio = settings.snRatio;
    options.shoulderThreshold = settings.shoulderThreshold;
    options.minWidth = settings.minWidth;
    options.workers = thr::processorCount();
    ThreadedPickWorkspace workspace;
    PopupSink sink;
    // No refusal is reported here: an empty result still goes to the fill, which empties
    // record.peaks and returns 0.
    const std::vector<ProfilePeak> peaks = FindPeaksThread(record, options, workspace, sink);
    return fillProfilePeakList(record, listPanel, list2Panel, peaks);
}
