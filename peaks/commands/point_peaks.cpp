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
// settings, the lower point first. (The m/z falls as the point rises on most axes, so the
// search end gives the lower point.)
std::pair<std::int64_t, std::int64_t> settingsWindow(const SpectrumRecord& record) {
    if (gPeakSearchStart > gPeakSearchEnd)
        std::swap(gPeakSearchStart, gPeakSearchEnd);
    const double a = SMass_toPt(gPeakSearchStart, record);
    const double b = SMass_toPt(gPeakSearchEnd, record);
    constexpr double kLimit = 4.0e18;
    const double first = std::clamp(std::ceil(std::min(a, b)), -kLimit, kLimit);
    const double last = std::clamp(std::floor(std::max(a, b)), -kLimit, kLimit);
    return {static_cast<std::int64_t>(first), static_cast<std::int64_t>(last)};
}

} // namespace

int pickPeaksOnPoints(SpectrumRecord& record, int listPanel, int list2Panel) {
    const auto [first, last] = settingsWindow(record);
    IndexPickOptions options;
    options.startPoint = first;
    options.endPoint = last;
    options.apexThreshold = gPeakRelThreshold;
    options.riseThreshold = gPeakNoiseThreshold;
    options.relative = gPeakRelative == 1;
    options.maxAbundance = referenceMaximum();
    options.minWidth = gPeakMinWidth;
    PointAxisWorkspace workspace;
    PopupSink sink;
    const IndexPickResult result = FindProfilePeaks(record, options, workspace, sink);
    if (result.refused)
        return -1;
    return fillProfilePeakList(record, listPanel, list2Panel, result.peaks);
}

int pickPeaksOnPointsThreaded(SpectrumRecord& record, int listPanel, int list2Panel) {
    const auto [first, last] = settingsWindow(record);
    ThreadedPickOptions options;
    options.startPoint = first;
    options.endPoint = last;
    options.snWidth = gPeakSnWidth;
    options.snRatio = gPeakSnRatioThreshold;
    options.shoulderThreshold = gShoulderThreshold;
    options.minWidth = gPeakMinWidth;
    options.workers = thr::processorCount();
    ThreadedPickWorkspace workspace;
    PopupSink sink;
    const std::vector<ProfilePeak> peaks = FindPeaksThread(record, options, workspace, sink);
    return fillProfilePeakList(record, listPanel, list2Panel, peaks);
}
