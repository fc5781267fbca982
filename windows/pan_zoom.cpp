#include "windows/pan_zoom.h"

#include "windows/float_menu.h"
#include "windows/graph_events.h"
#include "windows/plot_menu.h"
#include "windows/spectrum_window.h"

#include "program/program_handles.h"

#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/spectrum_record.h"

#include "platform/os/c_locale.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/plotting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kZoomError = "Zoom Error";
constexpr const char* kEndOfData = "Can Not Zoom Any Further - Reached End of Data.";
constexpr const char* kEndOfDataNoStop = "Can Not Zoom Any Further - Reached End of Data";
constexpr const char* kEndOfDataReset = "Can Not Zoom Any Further - Reached End of Data. Try Zoom Full>Reset";

void xAxisRange(int panel, double& lo, double& hi) {
    ui::ScaleMode mode = ui::ScaleMode::Auto;
    ui::getAxisScalingMode(panel, PLOTPANEL_GRAPH, ui::AxisId::X, mode, lo, hi);
}

// The text of the refusal of a pan to [low, high], or nullptr when it may go ahead.
const char* panRefusal(const SpectrumSlot& slot, bool left, double low, double high) {
    if (left && low <= 0.0)
        return kEndOfData;
    const SpectrumRecord& record = slot.spectrum;
    if (slot.xAxisMode == kAxisMz) {
        // Higher points are lower m/z.
        const double mLow = SPt_tomass(slot.setEnd, record);
        const double mHigh = SPt_tomass(slot.setStart, record);
        if (left && SMass_toPt(low, record) >= slot.setEnd)
            return kEndOfDataNoStop;
        if (!left && SMass_toPt(high, record) <= slot.setStart)
            return kEndOfDataReset;
        if (low < mLow || high > mHigh)
            return kEndOfData;
        return nullptr;
    }
    const double hzPerPoint = record.bandwidth / record.pointCount;
    if (left && slot.setStart * hzPerPoint >= low * 1000.0)
        return kEndOfDataReset;
    if (!left && high * 1000.0 >= slot.setEnd * hzPerPoint)
        return kEndOfData;
    return nullptr;
}

// Takes off the window's graph every line besides the trace and its mirror: the level lines
// that Charge & Mass and the statistics tools draw across the range they ran on. They belong
// to that range; left on the graph, they would widen the x axis, which fits the plots, beyond
// the range a zoom asks for.
void deleteRangeLines(const SpectrumSlot& slot) {
    const ui::Panel* p = ui::findPanel(slot.panel);
    if (p == nullptr)
        return;
    const auto control = p->controls.find(PLOTPANEL_GRAPH);
    if (control == p->controls.end())
        return;
    std::vector<int> lines;
    for (const ui::Plot& plot : control->second.graph.plots)
        if (plot.kind == ui::PlotKind::Xy && plot.handle != slot.plotHandle &&
            plot.handle != slot.mirrorPlotHandle)
            lines.push_back(plot.handle);
    for (int handle : lines)
        ui::deleteGraphPlot(slot.panel, PLOTPANEL_GRAPH, handle);
}

int zoomToPanelRange(int panel, bool zoom, void* callbackData, bool tellHeld);

} // namespace

int MoveGraph(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
              int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return 0;
    SpectrumSlot& slot = *current;

    double lo = 0.0;
    double hi = 0.0;
    xAxisRange(slot.panel, lo, hi);
    if (hi < lo)
        std::swap(lo, hi);
    if (slot.xAxisMode != kAxisMz && slot.xAxisMode != kAxisFrequency) {
        ui::messagePopup(kZoomError, "Panning function only for Mass and Frequency at this time");
        return 0;
    }
    // The first pan after a new range fixes the step to the visible width; a
    // refused pan leaves the step unfixed.
    const double step = slot.panOffset > 0.0 ? slot.panOffset : hi - lo;
    const bool left = control == PLOTPANEL_MOVE_LEFT;
    const double low = left ? lo - step : hi;
    const double high = left ? lo : hi + step;
    if (const char* refusal = panRefusal(slot, left, low, high)) {
        ui::messagePopup(kZoomError, refusal);
        return 0;
    }
    slot.panOffset = step;

    WaitCursorScope wait;
    refreshCurrentWindowReadouts(slot.panel);
    SetPanelData(panel, low, high);
    return 0;
}

int SetPanelData(int /*panel*/, double x1, double x2) {
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot)
        return 0;
    slot->prevStart = slot->viewStart;
    slot->prevEnd = slot->viewEnd;
    setViewFromAxisLimits(*slot, std::min(x1, x2), std::max(x1, x2));
    Update_Display(*slot, gCurrentSlot);
    return 0;
}

int ManualZoomCallback(int panel, int control, int event, void* callbackData, int /*eventData1*/,
                       int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    if (control == MANUALZOOM_CANCEL) {
        ui::hidePanel(panel);
        return 0;
    }
    if (control != MANUALZOOM_OK && control != MANUALZOOM_ZOOM)
        return 0;
    return zoomToPanelRange(panel, control == MANUALZOOM_ZOOM, callbackData, true);
}

int applyManualZoom(int panel, bool zoom, void* callbackData) {
    return zoomToPanelRange(panel, zoom, callbackData, false);
}

namespace {

// The exact zoom of the panel's limits; with tellHeld, limits that had to be held to the
// window's x axis are told to the user, with the range typed, the axis and the range used.
int zoomToPanelRange(int panel, bool zoom, void* callbackData, bool tellHeld) {
    SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return 0;
    SpectrumSlot& slot = *current;

    if (zoom) {
        WaitCursorScope wait;
        deleteRangeLines(slot);
        showStoredRange(slot);
        Update_Display(slot, gCurrentSlot);
    }

    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, x1, y1);
    ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, x2, y2);
    double left = 0.0;
    double right = 0.0;
    ui::getCtrlVal(panel, MANUALZOOM_LEFT_CURSOR, left);
    ui::getCtrlVal(panel, MANUALZOOM_RIGHT_CURSOR, right);
    if (right < left) {
        std::swap(left, right);
        ui::setCtrlVal(panel, MANUALZOOM_LEFT_CURSOR, left);
        ui::setCtrlVal(panel, MANUALZOOM_RIGHT_CURSOR, right);
    }
    double amin = 0.0;
    double amax = 0.0;
    xAxisRange(slot.panel, amin, amax);
    const double typedLeft = left;
    const double typedRight = right;
    if (left < amin) {
        left = amin;
        ui::setCtrlVal(panel, MANUALZOOM_LEFT_CURSOR, left);
    }
    if (left >= amax) {
        left = amax - 1.0;
        ui::setCtrlVal(panel, MANUALZOOM_LEFT_CURSOR, left);
    }
    if (right > amax) {
        right = amax;
        ui::setCtrlVal(panel, MANUALZOOM_RIGHT_CURSOR, right);
    }
    // Told once the zoom is drawn, so that the user sees the range used.
    const std::string held =
        tellHeld && (left != typedLeft || right != typedRight)
            ? os::formatC("Zoom Range %.4f - %.4f reaches beyond the window's x axis, which runs "
                          "from %.4f to %.4f.\nThe zoom uses %.4f - %.4f.",
                          typedLeft, typedRight, amin, amax, left, right)
            : std::string();
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, left, y1);
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, right, y2);
    refreshCurrentWindowReadouts(slot.panel);

    if (zoom)
        PlotMenuCallback(slot.menuBar, PLOTMENU_ZOOM_IN, callbackData, slot.panel);
    if (!held.empty())
        ui::messagePopup("Zoom Range", held);
    return 0;
}

} // namespace

int ReDrawGraph(double x1, double x2) {
    const SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot)
        return 0;
    writeZoomReadouts(slot->panel, x1, x2);
    writeCrossReadout(slot->panel);
    return 0;
}

int Zoomexact(double mz1, double mz2, int slot, int slotIndex) {
    if (slot < 0 || slot >= kSpectrumSlotCount || slotIndex < 0 || slotIndex >= kSpectrumSlotCount)
        return 0;
    SpectrumSlot& current = gSpectrumSlots[static_cast<std::size_t>(slotIndex)];
    gCurrentSlot = slotIndex;
    gCurrentRecord = &current.spectrum;
    current.initialZoomPending = 0;

    const SpectrumSlot& window = gSpectrumSlots[static_cast<std::size_t>(slot)];
    double lower = 1.0;
    double upper = 2.0;
    switch (window.xAxisMode) {
    case kAxisFrequency:
        // The frequency axis is drawn in kHz by the record's detect mode.
        lower = pointToAxisValue(window, kAxisFrequency, SMass_toPt(mz1, window.spectrum));
        upper = pointToAxisValue(window, kAxisFrequency, SMass_toPt(mz2, window.spectrum));
        break;
    case kAxisPoint:
        lower = std::floor(SMass_toPt(mz1, window.spectrum));
        upper = std::floor(SMass_toPt(mz2, window.spectrum));
        break;
    case kAxisMz:
        lower = mz2;
        upper = mz1;
        break;
    default:
        break;
    }

    if (ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR, lower) < 0) {
        gManualZoomPanel = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
        ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR, lower);
    }
    ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR, upper);
    applyManualZoom(gManualZoomPanel, true, nullptr);
    FloatMenuCallback(0, FLOAT_MENU_FULL_SET, nullptr, current.panel);
    return 0;
}
