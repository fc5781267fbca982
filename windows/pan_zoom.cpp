/*
 * Moves the view of the current spectrum window, by one pan step or to two limits given by the
 * caller. A pan reads the drawn limits from the graph, works out the next range, asks panRefusal
 * whether it may go ahead and hands the limits to SetPanelData, which keeps the old view as the
 * previous one and redraws. The exact zoom goes through the fields of the panel in
 * gManualZoomPanel: Zoomexact fills them and then runs the same applyManualZoom as the panel's own
 * buttons. Callers must make the right window current first, except for Zoomexact, which does so
 * itself.
 */
#include "windows/pan_zoom.h"

#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "windows/cursor_readouts.h"
#include "windows/trace_drawing.h"
#include "windows/window_actions.h"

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
    // Holds for both axes: a view of 100 to 300 panned left by 200 would start at -100 and is
    // refused here, before any calibration is applied to a limit that has no meaning.
    if (left && low <= 0.0)
        return kEndOfData;
    const SpectrumRecord& record = slot.spectrum;
    if (slot.xAxisMode == kAxisMz) {
        // Higher points are lower m/z.
        const double mLow = SPt_tomass(slot.setEnd, record);
        // The first point of the set range gives the highest m/z and the last point the lowest, so
        // start and end change places here.
        const double mHigh = SPt_tomass(slot.setStart, record);
        if (left && SMass_toPt(low, record) >= slot.setEnd)
            return kEndOfDataNoStop;
        if (!left && SMass_toPt(high, record) <= slot.setStart)
            return kEndOfDataReset;
        // The two tests above look at the edge the pan moves towards; this one also refuses a
        // range whose other edge lies outside the set range.
        if (low < mLow || high > mHigh)
            return kEndOfData;
        return nullptr;
    }
    // Axis limits are in kHz and points are turned into Hz, hence the factor 1000. With 0.5 Hz per
    // point and setStart 200000 the set range begins at 100000 Hz, so a left pan to 100 kHz is
    // refused: reaching the edge exactly counts as the end.
    const double hzPerPoint = record.bandwidth / record.pointCount;
    if (left && slot.setStart * hzPerPoint >= low * 1000.0)
        return kEndOfDataReset;
    if (!left && high * 1000.0 >= slot.setEnd * hzPerPoint)
        return kEndOfData;
    return nullptr;
}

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
    // The step is taken as hi - lo and must be positive, whichever way round the axis reports its
    // limits.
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
    // The new range shares one edge with the old. A view of 400 to 600 with step 200 goes to 200
    // to 400 on the left or 600 to 800 on the right.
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
    // Copied before the view is set; in the other order the previous range would equal the new one
    // and the old view would be lost.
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
    return applyManualZoom(panel, control == MANUALZOOM_ZOOM, callbackData, true);
}

int ReDrawGraph(double x1, double x2) {
    const SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot)
        return 0;
    writeZoomReadouts(slot->panel, x1, x2);
    writeCrossReadout(slot->panel);
    return 0;
}

int Zoomexact(double mz1, double mz2, int slot, int slotIndex) {
    // Both indices are checked before any shared state changes, so a bad one leaves the current
    // window as it was.
    if (slot < 0 || slot >= kSpectrumSlotCount || slotIndex < 0 || slotIndex >= kSpectrumSlotCount)
        return 0;
    SpectrumSlot& current = gSpectrumSlots[static_cast<std::size_t>(slotIndex)];
    // gCurrentSlot and gCurrentRecord are changed together so that they name the same slot. The
    // window of slotIndex is zoomed, while that of slot supplies the axis mode and the
    // calibration.
    gCurrentSlot = slotIndex;
    gCurrentRecord = &current.spectrum;
    current.initialZoomPending = 0;

    const SpectrumSlot& window = gSpectrumSlots[static_cast<std::size_t>(slot)];
    // These limits stand for an axis mode without a case below.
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
        // The larger m/z comes first, so it is the upper limit here. In the point and frequency
        // cases it has the lower value, and the order stays: 1000 and 500 give 500 to 1000 on this
        // axis.
        lower = mz2;
        upper = mz1;
        break;
    default:
        break;
    }

    // A negative status means the stored handle is of no use; the panel is then loaded and the
    // lower limit written again. The upper limit is written after this test and so needs no second
    // attempt.
    if (ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR, lower) < 0) {
        gManualZoomPanel = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
        ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR, lower);
    }
    ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR, upper);
    applyManualZoom(gManualZoomPanel, true, nullptr);
    // Must follow the zoom, since it stores the range on display at that moment.
    zoomFullSet();
    return 0;
}
