#include "windows/trace_drawing.h"

#include "program/preference_state.h"
#include "program/screen_data.h"
#include "program/stand_ins.h"
#include "program/window_state.h"
#include "windows/cursor_readouts.h"

#include "spectrum/calibration_law.h"

#include "platform/os/c_locale.h"
#include "platform/signal/vector_stats.h"
#include "platform/threads/parallel_ranges.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"

#include "panels/plotting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr const char* kPlottingResource = "plotting.uir";
constexpr double kMouseEventInterval = 0.1;

// A real index into an integer, saturating; a value that is not a number
// counts as far below the first point.
std::int64_t toIndex(double v) {
    constexpr double kLimit = 4.0e18;
    if (std::isnan(v) || v <= -kLimit)
        return static_cast<std::int64_t>(-kLimit);
    if (v >= kLimit)
        return static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(v);
}

std::int64_t roundIndex(double v) {
    return toIndex(std::round(v));
}
std::int64_t floorIndex(double v) {
    return toIndex(std::floor(v));
}

// The number of samples the record holds.
std::int64_t sampleCount(const SpectrumRecord& record) {
    return std::min<std::int64_t>(std::max(record.pointCount, 0),
                                  static_cast<std::int64_t>(record.samples.size()));
}

// Views of more than this many points take their extremes on two threads: the
// passes over the samples run at the speed of memory, which one thread alone does
// not reach. Below it the start of the second thread costs about what it saves
// (measured on an 8-processor machine, loaded, with bench/update_display_bench,
// one thread against two: 0.5M points 0.54 against 0.54 ms, 1M 0.65 against
// 0.69 ms, 2M 1.22 against 1.03 ms, 4M 2.69 against 2.06 ms).
constexpr std::int64_t kTwoThreadViewPoints = 2'000'000;

int extremesThreads(std::int64_t viewPoints) {
    return viewPoints > kTwoThreadViewPoints ? 2 : 1;
}

// Extremes of samples[first..last] of a record; false (outputs untouched)
// when the range holds no sample. A long range is cut in two halves taken on
// two threads; the halves' results are merged so that the result is the one
// of a single pass: a half holding only NaN gives way to the other, and on
// equal values (zeros of both signs) the first half's value is kept.
bool rangeExtremes(const SpectrumRecord& record, std::int64_t first, std::int64_t last, float& minOut,
                   float& maxOut) {
    const std::int64_t n = sampleCount(record);
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, n - 1);
    if (last < first)
        return false;
    const float* x = record.samples.data() + first;
    const auto count = static_cast<std::size_t>(last - first + 1);
    if (extremesThreads(static_cast<std::int64_t>(count)) == 1)
        return sig::minMax(x, count, minOut, maxOut);
    struct Half {
        float lo = 0.0f;
        float hi = 0.0f;
    };
    Half halves[2];
    const std::size_t halfCount = (count + 1) / 2;
    thr::forEachRange(
        2, 1,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t h = begin; h < end; ++h) {
                const std::size_t from = h * halfCount;
                const std::size_t to = std::min(count, from + halfCount);
                if (from < to)
                    sig::minMax(x + from, to - from, halves[h].lo, halves[h].hi);
                else
                    halves[h].lo = halves[h].hi = std::numeric_limits<float>::quiet_NaN();
            }
        },
        2);
    minOut = halves[0].lo;
    maxOut = halves[0].hi;
    if (std::isnan(minOut) || halves[1].lo < minOut)
        minOut = halves[1].lo;
    if (std::isnan(maxOut) || halves[1].hi > maxOut)
        maxOut = halves[1].hi;
    return true;
}

// Extremes of one bin whose ends are the point indexes a and b (either
// order): the lower end is raised to 0 when negative and set to n - 2 when at
// or past the end, the upper end set to n - 1 when past the end. Both ends are
// then kept inside the record, so that a bin is never read outside it.
// The samples one bin read, first..last, and their extremes.
struct BinSpan {
    std::int64_t first = 0;
    std::int64_t last = -1; // last < first: the bin read nothing
    float min = 0.0f;
    float max = 0.0f;
};

void binExtremes(const SpectrumRecord& record, std::int64_t a, std::int64_t b, float& minOut, float& maxOut,
                 BinSpan* span = nullptr) {
    const std::int64_t n = sampleCount(record);
    if (n <= 0) {
        minOut = maxOut = 0.0f;
        return;
    }
    std::int64_t lo = std::min(a, b);
    std::int64_t hi = std::max(a, b);
    if (lo < 0)
        lo = 0;
    else if (lo >= n)
        lo = n - 2;
    if (hi >= n)
        hi = n - 1;
    lo = std::clamp<std::int64_t>(lo, 0, n - 1);
    hi = std::clamp<std::int64_t>(hi, lo, n - 1);
    sig::minMax(record.samples.data() + lo, static_cast<std::size_t>(hi - lo + 1), minOut, maxOut);
    if (span)
        *span = BinSpan{lo, hi, minOut, maxOut};
}

// The mirrored trace's two points of a bin: the mirror record's extremes, negated.
void mirrorBin(const SpectrumSlot& slot, std::int64_t ia, std::int64_t ib, float* mirrorPair) {
    float lo = 0.0f;
    float hi = 0.0f;
    binExtremes(slot.mirror, ia, ib, lo, hi);
    mirrorPair[0] = -lo;
    mirrorPair[1] = -hi;
}

// One sample of a record at an index kept inside the record (0 when it holds none).
float sampleAt(const SpectrumRecord& record, std::int64_t i) {
    const std::int64_t n = sampleCount(record);
    if (n <= 0)
        return 0.0f;
    return record.samples[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, n - 1))];
}

double pointToFrequency(double point, const SpectrumRecord& record) {
    double f = 0.0;
    Pt_tofreq(&point, &f, 1, record);
    return f;
}

double massToPoint(double mz, const SpectrumRecord& record) {
    double p = 0.0;
    Mass_topt(&mz, &p, 1, record);
    return p;
}

// Dims the items of a window menu bar whose command is a stand-in that the start-up bound
// (a command of the window menu that this program does not provide).
void dimStandInItems(int menuBar) {
    const ui::MenuBar* bar = ui::findMenuBar(menuBar);
    if (!bar)
        return;
    std::vector<int> items;
    for (const auto& [id, node] : bar->nodes)
        if (node.kind == ui::MenuNodeKind::Item && node.callback && isStandIn(node.callback))
            items.push_back(id);
    for (int id : items)
        ui::setMenuItemDimmed(menuBar, id, true);
}

} // namespace

// ---------------------------------------------------------------- helpers

bool visiblePlotCentre(int panel, double& x, double& y) {
    ui::ScaleMode mode = ui::ScaleMode::Auto;
    double xLo = 0.0;
    double xHi = 0.0;
    double yLo = 0.0;
    double yHi = 0.0;
    if (ui::getAxisScalingMode(panel, PLOTPANEL_GRAPH, ui::AxisId::X, mode, xLo, xHi) != 0 ||
        ui::getAxisScalingMode(panel, PLOTPANEL_GRAPH, ui::AxisId::Y, mode, yLo, yHi) != 0)
        return false;
    x = (xLo + xHi) / 2.0;
    y = (yLo + yHi) / 2.0;
    return std::isfinite(x) && std::isfinite(y);
}

bool insideVisiblePlot(int panel, double x, double y, bool xOnly) {
    ui::ScaleMode mode = ui::ScaleMode::Auto;
    double lo = 0.0;
    double hi = 0.0;
    if (ui::getAxisScalingMode(panel, PLOTPANEL_GRAPH, ui::AxisId::X, mode, lo, hi) != 0)
        return false;
    // The ends of the x range count as outside: a cursor there stands on the plot's frame,
    // where a snap-to-point cross cursor lands on the first or last point of the trace.
    if (!(x > std::min(lo, hi) && x < std::max(lo, hi)))
        return false;
    if (xOnly)
        return true;
    if (ui::getAxisScalingMode(panel, PLOTPANEL_GRAPH, ui::AxisId::Y, mode, lo, hi) != 0)
        return false;
    return y >= std::min(lo, hi) && y <= std::max(lo, hi);
}

void takeScreenTrace(const SpectrumSlot& slot) {
    if (slot.panel <= 0 || slot.panel == gScreenPanel)
        return;
    const ui::Control* graph = ui::findControl(slot.panel, PLOTPANEL_GRAPH);
    if (!graph)
        return;
    const ui::Plot* trace = nullptr;
    const ui::Plot* mirror = nullptr;
    for (const ui::Plot& plot : graph->graph.plots) {
        if (plot.handle == slot.plotHandle)
            trace = &plot;
        else if (slot.mirrorPlotHandle > 0 && plot.handle == slot.mirrorPlotHandle)
            mirror = &plot;
    }
    // The drawing plots the window's points as x doubles against y floats.
    if (!trace || trace->kind != ui::PlotKind::Xy || !trace->yFloat || !trace->x)
        return;
    gScreenCount = static_cast<std::int32_t>(trace->count);
    gScreenX = trace->x;
    gScreenY = trace->yFloat;
    gScreenMirrorY = mirror && mirror->yFloat ? mirror->yFloat : sig::FloatArray();
    gScreenPanel = slot.panel;
}

void placeDefaultCursors(const SpectrumSlot& slot) {
    constexpr double kCursor1X = 445.0;
    constexpr double kCursor2X = 460.0;
    constexpr double kCursorY = 0.1;
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, kZoomCursor1, kCursor1X, kCursorY);
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, kZoomCursor2, kCursor2X, kCursorY);
    // The cross cursor keeps its place unless the new view no longer shows it: a transient's
    // time left it far outside the spectrum's m/z view. It then goes to the view's centre (a
    // snap-to-point cursor to the drawn point nearest that centre).
    double x = 0.0;
    double y = 0.0;
    ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, kCrossCursor, x, y);
    if (!insideVisiblePlot(slot.panel, x, y, true) && visiblePlotCentre(slot.panel, x, y))
        ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, kCrossCursor, x, y);
    refreshCursorReadouts(slot.panel);
}

double axisValueToPoint(const SpectrumSlot& slot, int mode, double x) {
    const SpectrumRecord& record = slot.spectrum;
    switch (mode) {
    case kAxisPoint:
        return x;
    case kAxisTime:
        return x * 2.0 * record.bandwidth / 1000.0;
    case kAxisMz:
        return massToPoint(x, record);
    case kAxisFrequency: {
        const double hz = 1000.0 * x;
        double p = 0.0;
        Freq_topt(&hz, &p, 1, record);
        return p;
    }
    default: {
        // The index whose x value lies nearest.
        const std::size_t n = std::min(record.xData.size(), static_cast<std::size_t>(sampleCount(record)));
        if (n == 0 || std::isnan(x))
            return x;
        std::size_t best = 0;
        for (std::size_t i = 1; i < n; ++i)
            if (std::fabs(record.xData[i] - x) < std::fabs(record.xData[best] - x))
                best = i;
        return static_cast<double>(best);
    }
    }
}

double pointToAxisValue(const SpectrumSlot& slot, int mode, double point) {
    const SpectrumRecord& record = slot.spectrum;
    switch (mode) {
    case kAxisPoint:
        return point;
    case kAxisTime:
        return point * 1000.0 / (2.0 * record.bandwidth);
    case kAxisMz:
        return SPt_tomass(point, record);
    case kAxisFrequency:
        return pointToFrequency(point, record) / 1000.0;
    default: {
        const std::int64_t n = std::min(static_cast<std::int64_t>(record.xData.size()), sampleCount(record));
        if (n <= 0)
            return point;
        return record.xData[static_cast<std::size_t>(std::clamp<std::int64_t>(roundIndex(point), 0, n - 1))];
    }
    }
}

CursorPoints cursorPoints(const SpectrumSlot& slot) {
    CursorPoints points;
    for (int c = 1; c <= kGraphCursorCount; ++c) {
        double x = 0.0;
        double y = 0.0;
        ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, c, x, y);
        points.point[c - 1] = axisValueToPoint(slot, slot.xAxisMode, x);
        points.y[c - 1] = y;
    }
    return points;
}

void placeCursorsAtPoints(const SpectrumSlot& slot, const CursorPoints& points) {
    const double last = static_cast<double>(std::max<std::int64_t>(sampleCount(slot.spectrum) - 1, 0));
    for (int c = 1; c <= kGraphCursorCount; ++c) {
        const double p = points.point[c - 1];
        if (std::isnan(p))
            continue;
        const double inside = std::clamp(p, 0.0, last);
        double x = pointToAxisValue(slot, slot.xAxisMode, inside);
        // Point 0 has no m/z: the cursor goes to the first point that has one.
        if (!std::isfinite(x))
            x = pointToAxisValue(slot, slot.xAxisMode, std::clamp(inside, std::min(1.0, last), last));
        if (!std::isfinite(x))
            continue;
        ui::CursorMode mode = ui::CursorMode::Free;
        ui::getCursorMode(slot.panel, PLOTPANEL_GRAPH, c, mode);
        if (mode != ui::CursorMode::Free)
            ui::setCursorMode(slot.panel, PLOTPANEL_GRAPH, c, ui::CursorMode::Free);
        ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, c, x, points.y[c - 1]);
        if (mode != ui::CursorMode::Free)
            ui::setCursorMode(slot.panel, PLOTPANEL_GRAPH, c, mode);
    }
}

void showStoredRange(SpectrumSlot& slot) {
    slot.prevStart = slot.viewStart;
    slot.prevEnd = slot.viewEnd;
    slot.viewStart = slot.setStart;
    slot.viewEnd = slot.setEnd;
    slot.panOffset = 0.0;
}

// ---------------------------------------------------------------- opening

int Initialize_Display(SpectrumSlot& slot, int parentPanel, int slotIndex) {
    const SpectrumRecord& record = slot.spectrum;
    const double n = record.pointCount;

    resetSlotView(slot);

    slot.setEnd = n - 2.0;
    if (slot.setEnd <= 1.0) {
        slot.setStart = slot.setEnd - 2.0;
        if (slot.setStart <= 0.0)
            slot.setStart = 1.0;
    }
    rangeExtremes(record, floorIndex(slot.setStart), floorIndex(slot.setEnd), slot.yMin, slot.yMax);
    slot.yMaxAll = slot.yMax;
    slot.yMinAll = slot.yMin;

    const int panel = ui::loadPanel(parentPanel, kPlottingResource, PLOTPANEL);
    slot.panel = panel;
    ui::enableExtendedMouseEvents(panel, PLOTPANEL_GRAPH, kMouseEventInterval);
    // A close request of a spectrum window does nothing (File > Close and Ctrl+W close it),
    // so its frame offers no close box that would do nothing.
    ui::setPanelCloseBoxVisible(panel, false);
    ui::setPanelPos(panel, 50 + 20 * slotIndex, 4 + 16 * slotIndex);
    slot.menuBar = panel > 0 ? ui::loadMenuBar(panel, kPlottingResource, PLOTMENU) : panel;
    dimStandInItems(slot.menuBar);
    ui::displayPanel(panel);

    showOpenedRecord(slot, panel);
    return 0;
}

void resetSlotView(SpectrumSlot& slot) {
    const double n = slot.spectrum.pointCount;
    slot.plotHandle = -1;
    slot.viewStart = slot.setStart = slot.prevStart = 1.0;
    slot.viewEnd = slot.setEnd = slot.prevEnd = n - 1.0;
    slot.xAxisMode = kAxisTime;
    slot.yUnits = 0;
    slot.yScale = 0;
}

void showOpenedRecord(SpectrumSlot& slot, int panel) {
    const SpectrumRecord& record = slot.spectrum;
    ui::setPanelTitle(panel, record.path);
    ui::setAxisName(panel, PLOTPANEL_GRAPH, ui::AxisId::X, "Time (msec)");
    ui::setCtrlVal(panel, PLOTPANEL_DPS, os::formatC("%i", record.pointCount));

    // The placeholder holds a copy of the values it shows, not the record's array: a plot
    // that shared it would keep a transient of millions of points alive after the record has
    // let it go (Process replaces it) until the window is next drawn.
    const std::size_t shown = static_cast<std::size_t>(std::min<std::int64_t>(2, sampleCount(record)));
    const int placeholder =
        ui::plotY(panel, PLOTPANEL_GRAPH, sig::FloatArray::copyOf(record.samples.data(), shown), shown,
                  ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_TRANSPARENT);
    if (placeholder > 0)
        slot.plotHandle = placeholder;
    ui::setAxisGrid(panel, PLOTPANEL_GRAPH, ui::AxisId::X, gGridOn != 0);
    ui::setAxisGrid(panel, PLOTPANEL_GRAPH, ui::AxisId::Y, gGridOn != 0);
    ui::setPlotAreaColor(panel, PLOTPANEL_GRAPH, ui::VAL_TRANSPARENT);

    slot.inUse = 1;
}

// ---------------------------------------------------------------- ranges

namespace {

// The ordering and clamping of the displayed range that Set_Local_MinMax does first.
void clampLocalView(SpectrumSlot& slot) {
    const double n = static_cast<double>(sampleCount(slot.spectrum));
    if (slot.viewEnd < slot.viewStart)
        std::swap(slot.viewStart, slot.viewEnd);
    if (slot.viewStart >= n || std::isnan(slot.viewStart))
        slot.viewStart = n - 1.0;
    // A zoom whose lower limit lies left of the first point starts the view at point 0.
    if (slot.viewStart < 0.0)
        slot.viewStart = 0.0;
    if (slot.viewEnd >= n - 1.0 || std::isnan(slot.viewEnd))
        slot.viewEnd = n - 2.0;
}

// The samples whose extremes Set_Local_MinMax takes, once the view is clamped.
void localRange(const SpectrumSlot& slot, std::int64_t& first, std::int64_t& last) {
    const std::int64_t count = roundIndex(slot.viewEnd - slot.viewStart + 1.0);
    first = floorIndex(slot.viewStart);
    last = first + count - 1;
}

// Takes partial extremes into running ones in index order: a part without a number (NaN)
// changes nothing, and on equal values the earlier part's value stays, so that the result
// is the one of a single pass.
void mergeExtremes(float partMin, float partMax, float& min, float& max) {
    if (std::isnan(min) || partMin < min)
        min = partMin;
    if (std::isnan(max) || partMax > max)
        max = partMax;
}

// The extremes of the samples first..last from the bins just drawn, reading again only the
// samples no bin inside the range covered: the gaps between bins and the parts of the bins
// that reach past either end. The result is the one of rangeExtremes over the range, read
// once instead of twice. The spans are put in order of their first sample.
bool extremesFromBins(const SpectrumRecord& record, std::int64_t first, std::int64_t last,
                      std::vector<BinSpan>& spans, float& minOut, float& maxOut) {
    const std::int64_t n = sampleCount(record);
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, n - 1);
    if (last < first)
        return false;
    std::stable_sort(spans.begin(), spans.end(),
                     [](const BinSpan& a, const BinSpan& b) { return a.first < b.first; });
    float min = std::numeric_limits<float>::quiet_NaN();
    float max = min;
    const float* x = record.samples.data();
    const auto direct = [&](std::int64_t from, std::int64_t to) {
        float lo = 0.0f;
        float hi = 0.0f;
        if (to >= from && sig::minMax(x + from, static_cast<std::size_t>(to - from + 1), lo, hi))
            mergeExtremes(lo, hi, min, max);
    };
    std::int64_t next = first; // every sample before it is taken
    for (const BinSpan& span : spans) {
        if (span.last < span.first || span.last < next)
            continue;
        if (span.first > last)
            break;
        if (span.first > next) {
            direct(next, span.first - 1);
            next = span.first;
        }
        // The span starts at or before next; its samples before next are taken already.
        if (span.first >= first && span.last <= last)
            mergeExtremes(span.min, span.max, min, max);
        else
            direct(next, std::min(span.last, last));
        next = std::min(span.last, last) + 1;
        if (next > last)
            break;
    }
    direct(next, last);
    minOut = min;
    maxOut = max;
    return true;
}

} // namespace

int Set_Local_MinMax(SpectrumSlot& slot) {
    clampLocalView(slot);
    std::int64_t first = 0;
    std::int64_t last = 0;
    localRange(slot, first, last);
    rangeExtremes(slot.spectrum, first, last, slot.yMinAll, slot.yMaxAll);
    return 0;
}

int Set_Global_MinMax(SpectrumSlot& slot) {
    const double n = slot.spectrum.pointCount;
    if (slot.setEnd >= n - 2.0)
        slot.setEnd = n - 2.0;
    if (slot.setStart >= slot.setEnd)
        slot.setStart = slot.setEnd - 2.0;
    if (slot.setStart <= 0.0)
        slot.setStart = 1.0;
    rangeExtremes(slot.spectrum, floorIndex(slot.setStart), floorIndex(slot.setEnd), slot.yMin, slot.yMax);
    return 0;
}

int Set_MinMax(const SpectrumSlot& slot, float* minOut, float* maxOut, std::int64_t a, std::int64_t b) {
    binExtremes(slot.spectrum, a, b, *minOut, *maxOut);
    return 0;
}

int Set_MinMax2(const SpectrumSlot& slot, float* minOut, float* maxOut, std::int64_t a, std::int64_t b) {
    binExtremes(slot.mirror, a, b, *minOut, *maxOut);
    return 0;
}

// ---------------------------------------------------------------- m/z bins

namespace {

// The bins of a view of more than kTwoThreadViewPoints points go to up to four threads, in
// sixteen parts of about equal samples that each thread takes as it comes free. On a quiet
// machine two threads already reach the speed of memory and the others find few parts left;
// on a busy one each thread gets only a share of a processor, and a thread held up keeps back
// one small part (measured with bench/update_display_bench, the whole 8,388,608-point view in
// m/z mode, medians: quiet 1.1-1.4 ms on two threads as on four; eight busy processes on the
// eight processors 1.9-2.0 ms against 1.8-2.0; sixteen busy processes 2.7-3.6 ms on two
// threads in two halves, 2.0-2.3 ms on four in sixteen parts). The kernel shares the processors
// between sessions before it shares them between threads: beside a parallel build, or busy
// processes started as one or two jobs, the redraw stays at 1.1-2.5 ms; when every busy process
// is a session of its own, the whole program gets one session's share of each processor and
// the redraw of the whole view takes 2.5-5 ms on any number of threads, since all its 32 MB of
// samples are read.
constexpr int kBinThreads = 4;
constexpr int kBinParts = 16;

// Runs bin(k) for the count / 2 bins of a reduced trace, in parts on several threads when the
// view holds more than kTwoThreadViewPoints points. pointsBefore(k) gives the samples of the
// bins before bin k (k = 0 .. bins) in the view's order; without it every bin holds as many.
template <class Bin, class PointsBefore>
void forEachBin(const SpectrumSlot& slot, int count, Bin bin, PointsBefore pointsBefore) {
    const int bins = count / 2;
    if (bins < 1)
        return;
    const std::int64_t viewPoints = roundIndex(slot.viewEnd - slot.viewStart + 1.0);
    const int threads = extremesThreads(viewPoints) > 1 ? kBinThreads : 1;
    const int parts = threads > 1 ? std::min(kBinParts, bins) : 1;
    // Part p starts at the first bin with at least p / parts of the samples before it.
    std::vector<int> starts(static_cast<std::size_t>(parts) + 1, bins);
    starts[0] = 0;
    const double total = pointsBefore(bins);
    int k = 0;
    for (int p = 1; p < parts; ++p) {
        while (k < bins && pointsBefore(k) < total * p / parts)
            ++k;
        starts[static_cast<std::size_t>(p)] = k;
    }
    thr::forEachPart(static_cast<std::size_t>(parts), threads, [&](std::size_t p) {
        for (int b = starts[p]; b < starts[p + 1]; ++b)
            bin(b);
    });
}

template <class Bin> void forEachBin(const SpectrumSlot& slot, int count, Bin bin) {
    forEachBin(slot, count, bin, [](int k) { return static_cast<double>(k); });
}

} // namespace

namespace {

// Selective_Mass_Display; spans, when given, receives the samples each bin read.
void massBins(const SpectrumSlot& slot, double* x, float* y, int count, int butterfly, float* mirrorY,
              BinSpan* spans) {
    const SpectrumRecord& record = slot.spectrum;
    const double mEnd = SPt_tomass(slot.viewEnd, record);
    const double mStart = SPt_tomass(slot.viewStart, record);
    const double step = 2.0 * (mStart - mEnd) / count;
    // The bins' ends in points: bin k runs from edge k to edge k + 1.
    const int bins = count / 2;
    if (bins < 1)
        return;
    std::vector<double> edges(static_cast<std::size_t>(bins) + 1);
    for (int k = 0; k <= bins; ++k)
        edges[static_cast<std::size_t>(k)] = std::floor(massToPoint(mEnd + k * step, record));
    // Each bin writes only its own two points, so the bins split between threads. Bins of
    // equal m/z width hold very different numbers of points (fewer as m/z rises), so the parts
    // are cut by points.
    forEachBin(
        slot, count,
        [&](int k) {
            const double pa = edges[static_cast<std::size_t>(k)];
            const double pb = edges[static_cast<std::size_t>(k) + 1];
            const std::int64_t ia = toIndex(pa);
            const std::int64_t ib = toIndex(pb);
            float lo = 0.0f;
            float hi = 0.0f;
            binExtremes(record, ia, ib, lo, hi, spans ? spans + k : nullptr);
            x[2 * k] = SPt_tomass(pa, record);
            x[2 * k + 1] = SPt_tomass(pb, record);
            y[2 * k] = lo;
            y[2 * k + 1] = hi;
            if (butterfly && mirrorY)
                mirrorBin(slot, ia, ib, mirrorY + 2 * k);
        },
        [&](int k) { return std::fabs(edges[static_cast<std::size_t>(k)] - edges.front()); });
}

} // namespace

int Selective_Mass_Display(SpectrumSlot& slot, double* x, float* y, int count, int /*slotIndex*/,
                           int butterfly, float* mirrorY) {
    massBins(slot, x, y, count, butterfly, mirrorY, nullptr);
    return 0;
}

// ---------------------------------------------------------------- point, time and frequency bins

namespace {

enum class BinAxis { Point, Time, Frequency };

// Fills count screen points (count / 2 bins of equal width in data points) over the
// displayed range, which Set_Local_MinMax has ordered and clamped: N displayed points
// from s = round(viewStart), bin k starting d = 2N / count points after the last.
// The point and time axes draw both points of a bin at the bin's start; the frequency
// axis draws them at the frequencies of the bin's two whole-point ends.
void fillBins(const SpectrumSlot& slot, BinAxis axis, double* x, float* y, int count, int butterfly,
              float* mirrorY, BinSpan* spans = nullptr) {
    if (count <= 0)
        return;
    const SpectrumRecord& record = slot.spectrum;
    const std::int64_t N = std::max<std::int64_t>(0, roundIndex(slot.viewEnd - slot.viewStart + 1.0));
    const std::int64_t s = roundIndex(slot.viewStart);
    const double d = 2.0 * static_cast<double>(N) / static_cast<double>(count);
    forEachBin(slot, count, [&](int k) {
        const double kd = static_cast<double>(k) * d;
        double a = 0.0;
        double b = 0.0;
        if (axis == BinAxis::Frequency) {
            a = std::floor(slot.viewStart + kd);
            b = std::floor(a + d - 1.0);
        } else {
            a = slot.viewStart + kd;
            b = a + d - 1.0;
        }
        const std::int64_t ia = roundIndex(a);
        const std::int64_t ib = roundIndex(b);
        float lo = 0.0f;
        float hi = 0.0f;
        binExtremes(record, ia, ib, lo, hi, spans ? spans + k : nullptr);
        y[2 * k] = lo;
        y[2 * k + 1] = hi;
        if (axis == BinAxis::Frequency) {
            x[2 * k] = pointToFrequency(a, record) / 1000.0;
            x[2 * k + 1] = pointToFrequency(b, record) / 1000.0;
        } else {
            double xv = static_cast<double>(s) + kd;
            if (axis == BinAxis::Time)
                xv = xv * 1000.0 / (2.0 * record.bandwidth);
            x[2 * k] = xv;
            x[2 * k + 1] = xv;
        }
        if (butterfly && mirrorY)
            mirrorBin(slot, ia, ib, mirrorY + 2 * k);
    });
}

} // namespace

int Selective_Point_Display(SpectrumSlot& slot, double* x, float* y, int count, int /*slotIndex*/,
                            int butterfly, float* mirrorY) {
    fillBins(slot, BinAxis::Point, x, y, count, butterfly, mirrorY);
    return 0;
}

int Selective_Time_Display(SpectrumSlot& slot, double* x, float* y, int count, int /*slotIndex*/,
                           int butterfly, float* mirrorY) {
    fillBins(slot, BinAxis::Time, x, y, count, butterfly, mirrorY);
    return 0;
}

int Selective_Frequency_Display(SpectrumSlot& slot, double* x, float* y, int count, int /*slotIndex*/,
                                int butterfly, float* mirrorY) {
    fillBins(slot, BinAxis::Frequency, x, y, count, butterfly, mirrorY);
    return 0;
}

// ---------------------------------------------------------------- y units

float relativeUnitsDivisor(const SpectrumSlot& slot) {
    const SpectrumRecord& record = slot.spectrum;
    const bool largestIsMax = std::fabs(slot.yMax) > std::fabs(slot.yMin);
    const float m = largestIsMax ? slot.yMax : slot.yMin;
    const bool byMax = record.domain == 1 || (record.domain == 2 && record.phased == 0);
    return byMax ? slot.yMax : std::fabs(m);
}

int Set_Plot_Attributes(const SpectrumSlot& slot, float* y, int count) {
    const SpectrumRecord& record = slot.spectrum;
    const bool nonNegative = record.domain != 0 && record.phased == 0 && record.magnitudeData != 0;
    const bool largestIsMax = std::fabs(slot.yMax) > std::fabs(slot.yMin);
    const bool global = slot.yScale == 1;

    double lower = 0.0;
    double upper = 0.0;
    if (slot.yUnits != 1) {
        lower = global ? slot.yMin : slot.yMinAll;
        upper = global ? slot.yMax : slot.yMaxAll;
        if (nonNegative)
            lower = 0.0;
    } else {
        const float divisor = relativeUnitsDivisor(slot);
        for (int i = 0; i < count; ++i)
            y[i] = y[i] * 100.0f / divisor;

        const double yMax = slot.yMax;
        const double yMin = slot.yMin;
        if (global) {
            if (nonNegative) {
                lower = 0.0;
                upper = 100.0;
            } else if (largestIsMax) {
                lower = 100.0 * yMin / yMax;
                upper = 100.0;
            } else {
                lower = -100.0;
                upper = -100.0 * yMax / yMin;
            }
        } else {
            const double maxAll = slot.yMaxAll;
            const double minAll = slot.yMinAll;
            if (nonNegative) {
                lower = 0.0;
                upper = 100.0 * maxAll / yMax;
            } else if (largestIsMax) {
                lower = 100.0 * minAll / yMax;
                upper = 100.0 * maxAll / yMax;
            } else {
                lower = -100.0 * minAll / yMin;
                upper = -100.0 * maxAll / yMin;
            }
        }
    }
    if (lower < upper && std::isfinite(lower) && std::isfinite(upper))
        ui::setAxisScalingMode(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, ui::ScaleMode::Manual, lower,
                               upper);
    else
        ui::setAxisScalingMode(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, ui::ScaleMode::Manual, -1.0, 1.0);
    return 0;
}

// ---------------------------------------------------------------- redraw

namespace {

// How a redraw treats what is on the graph besides the trace.
enum class Redraw {
    Trace, // deletes the window's trace (and mirror trace) only and draws the mirror of a butterfly window
    Whole, // the older routine: deletes every plot of the graph, annotations included, and draws no mirror
};

// Puts a snap-to-point cross cursor back onto the trace now drawn, so that it marks a
// drawn point in the present units.
void snapCrossCursor(int panel) {
    ui::CursorMode mode = ui::CursorMode::Free;
    if (ui::getCursorMode(panel, PLOTPANEL_GRAPH, kCrossCursor, mode) != 0 ||
        mode != ui::CursorMode::SnapToPoint)
        return;
    double x = 0.0;
    double y = 0.0;
    ui::getGraphCursor(panel, PLOTPANEL_GRAPH, kCrossCursor, x, y);
    ui::setGraphCursor(panel, PLOTPANEL_GRAPH, kCrossCursor, x, y);
}

// Takes the style of the trace on the graph (its colour, style and thickness, and the plot
// area's colour) as the one to draw with, unless a reset of the trace style is pending; then
// deletes the window's trace (and mirror trace) or, for a whole redraw, every plot.
void clearTrace(SpectrumSlot& slot, Redraw redraw) {
    const int panel = slot.panel;
    if (gTraceStyleReset == 0) {
        ui::getPlotColor(panel, PLOTPANEL_GRAPH, slot.plotHandle, gTraceColor);
        ui::getPlotStyle(panel, PLOTPANEL_GRAPH, slot.plotHandle, gRedrawPlotStyle);
        ui::getPlotThickness(panel, PLOTPANEL_GRAPH, slot.plotHandle, gTraceThickness);
        ui::getPlotAreaColor(panel, PLOTPANEL_GRAPH, gPlotBgColor);
    }
    if (redraw == Redraw::Whole) {
        ui::deleteGraphPlot(panel, PLOTPANEL_GRAPH, -1);
        slot.mirrorPlotHandle = 0;
    } else {
        ui::deleteGraphPlot(panel, PLOTPANEL_GRAPH, slot.plotHandle);
        if (slot.butterfly && slot.mirrorPlotHandle > 0)
            ui::deleteGraphPlot(panel, PLOTPANEL_GRAPH, slot.mirrorPlotHandle);
    }
}

// The points drawn of the N in view from s: all of them, or on the point and time axes at most
// twice the graph's width and on the m/z and frequency axes at most kReducedTraceCount (the
// bins); an explicit x array may be shorter than the samples.
std::int64_t drawnPointCount(const SpectrumRecord& record, int mode, std::int64_t N, std::int64_t s,
                             std::int64_t twoW) {
    std::int64_t count = 0;
    switch (mode) {
    case kAxisPoint:
    case kAxisTime:
        count = N <= twoW ? N : twoW;
        break;
    case kAxisMz:
    case kAxisFrequency:
        count = N <= kReducedTraceCount ? N : kReducedTraceCount;
        break;
    default:
        count = std::min(N, std::max<std::int64_t>(0, static_cast<std::int64_t>(record.xData.size()) - s));
        break;
    }
    return std::max<std::int64_t>(count, 0);
}

// Every point in view from s, in the units of the axis mode, with the mirror of a butterfly
// window on the m/z axis.
void everyPoint(const SpectrumSlot& slot, int mode, std::int64_t s, std::int64_t count, bool butterfly,
                double* x, float* y, float* my) {
    const SpectrumRecord& record = slot.spectrum;
    const float* samples = record.samples.data();
    // Every displayed point: s + N - 1 <= viewEnd + 1 < n after the view's clamps.
    for (std::int64_t i = 0; i < count; ++i)
        y[i] = samples[s + i];
    switch (mode) {
    case kAxisPoint:
        for (std::int64_t i = 0; i < count; ++i)
            x[i] = static_cast<double>(s + i);
        break;
    case kAxisTime:
        for (std::int64_t i = 0; i < count; ++i)
            x[i] = static_cast<double>(s + i) * 1000.0 / (2.0 * record.bandwidth);
        break;
    case kAxisMz:
        for (std::int64_t i = 0; i < count; ++i)
            x[i] = SPt_tomass(static_cast<double>(s + i), record);
        break;
    case kAxisFrequency:
        for (std::int64_t i = 0; i < count; ++i)
            x[i] = static_cast<double>(s + i);
        Pt_tofreq(x, x, static_cast<int>(count), record);
        for (std::int64_t i = 0; i < count; ++i)
            x[i] /= 1000.0;
        break;
    default:
        for (std::int64_t i = 0; i < count; ++i)
            x[i] = record.xData[static_cast<std::size_t>(s + i)];
        break;
    }
    if (butterfly && mode == 2)
        for (std::int64_t i = 0; i < count; ++i)
            my[i] = -sampleAt(slot.mirror, s + i);
}

// The bins of Selective_Point/Time/Mass/Frequency_Display, each telling which samples it read,
// so that the range's extremes need not read them again.
std::vector<BinSpan> reducedPoints(SpectrumSlot& slot, int mode, int n, bool butterfly, double* x, float* y,
                                   float* my) {
    const int mirrorFlag = butterfly ? 1 : 0;
    std::vector<BinSpan> spans(static_cast<std::size_t>(n / 2));
    switch (mode) {
    case kAxisPoint:
        fillBins(slot, BinAxis::Point, x, y, n, mirrorFlag, my, spans.data());
        break;
    case kAxisTime:
        fillBins(slot, BinAxis::Time, x, y, n, mirrorFlag, my, spans.data());
        break;
    case kAxisMz:
        massBins(slot, x, y, n, mirrorFlag, my, spans.data());
        break;
    default:
        fillBins(slot, BinAxis::Frequency, x, y, n, mirrorFlag, my, spans.data());
        break;
    }
    return spans;
}

// The screen arrays plotted in the kept style (with the blue mirror of a butterfly window on
// an automatic y scale).
void plotScreenArrays(SpectrumSlot& slot, std::size_t size, bool butterfly) {
    const int panel = slot.panel;
    Set_Plot_Attributes(slot, gScreenY.data(), gScreenCount);
    slot.plotHandle = ui::plotXY(panel, PLOTPANEL_GRAPH, gScreenX, gScreenY, size, ui::VAL_THIN_LINE,
                                 ui::VAL_NO_POINT, ui::VAL_SOLID, gTraceColor);
    if (butterfly)
        slot.mirrorPlotHandle = ui::plotXY(panel, PLOTPANEL_GRAPH, gScreenX, gScreenMirrorY, size,
                                           ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_BLUE);
    ui::setPlotStyle(panel, PLOTPANEL_GRAPH, slot.plotHandle, gRedrawPlotStyle);
    ui::setPlotThickness(panel, PLOTPANEL_GRAPH, slot.plotHandle, gTraceThickness);
    ui::setPlotAreaColor(panel, PLOTPANEL_GRAPH, gPlotBgColor);
    if (butterfly)
        ui::setAxisScalingMode(panel, PLOTPANEL_GRAPH, ui::AxisId::Y, ui::ScaleMode::Auto);
}

int drawTrace(SpectrumSlot& slot, int slotIndex, Redraw redraw) {
    const int panel = slot.panel;
    const SpectrumRecord& record = slot.spectrum;

    if (slot.butterfly)
        slot.xAxisMode = kAxisMz;

    int w = 0;
    ui::getCtrlWidth(panel, PLOTPANEL_GRAPH, w);
    w = std::max(w, 0);
    ui::setCtrlVal(panel, PLOTPANEL_NUMBER, os::formatC("%i", slotIndex));
    ui::setCtrlVal(panel, PLOTPANEL_PMASS, record.parentMass);
    clearTrace(slot, redraw);

    // Set_Local_MinMax in two steps: the view is clamped now, and its extremes are taken
    // below, from the bins when the trace is reduced (one pass over the samples, not two).
    clampLocalView(slot);
    std::int64_t rangeFirst = 0;
    std::int64_t rangeLast = 0;
    localRange(slot, rangeFirst, rangeLast);

    const std::int64_t N = std::max<std::int64_t>(0, roundIndex(slot.viewEnd - slot.viewStart + 1.0));
    const std::int64_t s = roundIndex(slot.viewStart);
    const std::int64_t twoW = 2 * static_cast<std::int64_t>(w);
    const int mode = slot.xAxisMode;
    const std::int64_t count = drawnPointCount(record, mode, N, s, twoW);

    const auto size = static_cast<std::size_t>(count);
    sig::DoubleArray xs = sig::DoubleArray::uninitialized(size);
    sig::FloatArray ys = sig::FloatArray::uninitialized(size);
    sig::FloatArray mirror = sig::FloatArray::zeros(size);
    const bool butterfly = slot.butterfly != 0 && redraw == Redraw::Trace;
    const bool reduced = (mode == 0 || mode == 1)   ? N > twoW
                         : (mode == 2 || mode == 3) ? N > kReducedTraceCount
                                                    : false;
    if (!reduced) {
        rangeExtremes(record, rangeFirst, rangeLast, slot.yMinAll, slot.yMaxAll);
        everyPoint(slot, mode, s, count, butterfly, xs.data(), ys.data(), mirror.data());
    } else {
        std::vector<BinSpan> spans = reducedPoints(slot, mode, static_cast<int>(count), butterfly, xs.data(),
                                                   ys.data(), mirror.data());
        extremesFromBins(record, rangeFirst, rangeLast, spans, slot.yMinAll, slot.yMaxAll);
    }

    gScreenCount = static_cast<std::int32_t>(count);
    gScreenX = xs;
    gScreenY = ys;
    gScreenMirrorY = mirror;
    gScreenPanel = panel;
    plotScreenArrays(slot, size, butterfly);

    if (mode == 0)
        gTraceStyleReset = 0;

    snapCrossCursor(panel);
    refreshCurrentWindowReadouts(panel);
    // GraphCallback writes the read-outs of the current window; a window redrawn while
    // another is current gets its own.
    const SpectrumSlot* current = currentSpectrumSlot();
    if (!current || current->panel != panel)
        refreshCursorReadouts(panel);
    return 0;
}

} // namespace

int Update_Display(SpectrumSlot& slot, int slotIndex) {
    return drawTrace(slot, slotIndex, Redraw::Trace);
}

int Reset_Panel_Data(SpectrumSlot& slot, int slotIndex) {
    slot.viewStart = slot.setStart;
    slot.viewEnd = slot.setEnd;
    return drawTrace(slot, slotIndex, Redraw::Whole);
}

// ---------------------------------------------------------------- mouse

int GetIndexFromMouse(int panel, int control, int mouseX, double* value) {
    ui::graphXFromPanelPixel(panel, control, mouseX, *value);
    return 0;
}
