/*
 * Carries out the zoom, axis-unit and y-scale commands of the spectrum windows. A command changes
 * the slot first (view in data points, axis mode, y units) and then has Update_Display draw from
 * it. Zooms to chosen limits go through zoomIn, which takes limits in axis units from the pending
 * globals or from cursors 1 and 2 and has setViewFromAxisLimits turn them into points. Most
 * functions act on the slot gCurrentSlot selects, so the loops over several windows move that
 * global and put it back afterwards.
 */
#include "windows/window_actions.h"

#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/settings_state.h"
#include "program/spectrum_slots.h"
#include "program/window_state.h"
#include "windows/cursor_readouts.h"
#include "windows/trace_drawing.h"

#include "spectrum/calibration_law.h"

#include "platform/os/c_locale.h"
#include "platform/ui/controls.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/plotting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kXUnitItems[] = {
    PLOTMENU_ATTRIB_XUNITS_TIME,      PLOTMENU_ATTRIB_XUNITS_POINT,     PLOTMENU_ATTRIB_XUNITS_MZ,
    PLOTMENU_ATTRIB_XUNITS_FREQUENCY, PLOTMENU_ATTRIB_XUNITS_PEAK_LIST, PLOTMENU_ATTRIB_XUNITS_CHROMAT,
};

double massToPoint(double mz, const SpectrumRecord& record) {
    double p = 0.0;
    Mass_topt(&mz, &p, 1, record);
    return p;
}

double frequencyToPoint(double hz, const SpectrumRecord& record) {
    double p = 0.0;
    Freq_topt(&hz, &p, 1, record);
    return p;
}

// Rounds to the nearest index, halves away from zero (2.5 gives 3). The negated test also catches
// NaN, which gives -1 like any value at or below -1e18; large values are held at 1e18, because
// llround has no defined result beyond the 64-bit range.
std::int64_t nearestIndex(double v) {
    if (!(v > -1.0e18))
        return -1;
    return v < 1.0e18 ? static_cast<std::int64_t>(std::llround(v)) : static_cast<std::int64_t>(1.0e18);
}

// The zoom limits, smallest first: the automatic m/z range, a right-button
// drag, or the x positions of cursors 1 and 2.
void takeZoomLimits(const SpectrumSlot& slot, double& a, double& b) {
    // A pending request is used up by the zoom that takes it, otherwise the next zoom would repeat
    // it. The m/z range goes before the drag; a drag pending at the same time stays for the
    // following zoom.
    if (gMassRangeZoomPending == 1) {
        a = gMassRangeLeft;
        b = gMassRangeRight;
        gMassRangeZoomPending = 0;
    } else if (gRightDragPending == 1) {
        a = gRightDragStartX;
        b = gRightDragEndX;
        gRightDragPending = 0;
    } else {
        double y = 0.0;
        ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, a, y);
        ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, b, y);
    }
    if (b < a)
        std::swap(a, b);
}

// The index passed is gCurrentSlot, so the slot given must be the current one.
void redraw(SpectrumSlot& slot) {
    Update_Display(slot, gCurrentSlot);
}

// The y units changed from `before` to the slot's: the horizontal cursor moves to the same
// height of the trace, its value converted as the trace's values are (before the redraw, so
// that the read-out shows the new value).
void keepHeightCursorOnTrace(const SpectrumSlot& slot, int before) {
    // Only 1 means relative; any other value counts as absolute. Choosing the same units again
    // must not convert, or the cursor would be scaled twice.
    const bool toRelative = before != 1 && slot.yUnits == 1;
    const bool toAbsolute = before == 1 && slot.yUnits != 1;
    if (!toRelative && !toAbsolute)
        return;
    const double divisor = relativeUnitsDivisor(slot);
    // A trace of zeros has no relative scale; dividing by it would send the cursor to infinity or
    // NaN, so it stays where it is.
    if (divisor == 0.0 || !std::isfinite(divisor))
        return;
    double x = 0.0;
    double y = 0.0;
    if (ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, kHeightCursor, x, y) < 0)
        return;
    // With a divisor of 250, an absolute height of 50 becomes 50 * 100 / 250 = 20, and 20 * 250 /
    // 100 brings back 50.
    y = toRelative ? y * 100.0 / divisor : y * divisor / 100.0;
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, kHeightCursor, x, y);
}

// Sets or clears each entry of the list, so one unit at most stays checked; an item outside the
// list clears them all.
void checkXUnit(int menuBar, int item) {
    for (int other : kXUnitItems)
        ui::setMenuItemChecked(menuBar, other, other == item);
}

void checkPair(int menuBar, int on, int off) {
    ui::setMenuItemChecked(menuBar, on, true);
    ui::setMenuItemChecked(menuBar, off, false);
}

void xAxisRange(int panel, double& lo, double& hi) {
    ui::ScaleMode mode = ui::ScaleMode::Auto;
    ui::getAxisScalingMode(panel, PLOTPANEL_GRAPH, ui::AxisId::X, mode, lo, hi);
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
    // The handles are collected first and deleted afterwards, because deleting inside the loop
    // could invalidate the iteration over the graph's plots.
    std::vector<int> lines;
    for (const ui::Plot& plot : control->second.graph.plots)
        if (plot.kind == ui::PlotKind::Xy && plot.handle != slot.plotHandle &&
            plot.handle != slot.mirrorPlotHandle)
            lines.push_back(plot.handle);
    for (int handle : lines)
        ui::deleteGraphPlot(slot.panel, PLOTPANEL_GRAPH, handle);
}

double cursorX(int panel, int cursor) {
    double x = 0.0;
    double y = 0.0;
    ui::getGraphCursor(panel, PLOTPANEL_GRAPH, cursor, x, y);
    return x;
}

// Zoom In takes its range from gMassRangeLeft and gMassRangeRight; for one zoom they hold
// the clipped copies, and the user's range is put back afterwards.
class MassRangeOverride {
public:
    // The initializers save both globals before the body overwrites them; the destructor restores
    // them on any way out of the scope.
    MassRangeOverride(double left, double right) : left_(gMassRangeLeft), right_(gMassRangeRight) {
        gMassRangeLeft = left;
        gMassRangeRight = right;
    }
    ~MassRangeOverride() {
        gMassRangeLeft = left_;
        gMassRangeRight = right_;
    }
    // Not copyable: a copy would restore the saved range a second time, possibly over a newer one.
    MassRangeOverride(const MassRangeOverride&) = delete;
    MassRangeOverride& operator=(const MassRangeOverride&) = delete;

private:
    double left_;
    double right_;
};

// The common part of the x-axis items: the pan step cleared and the cursors' data points
// taken before the switch; after an accepted switch the cursors go back to those points and
// the window is redrawn.
template <typename Switch> void switchXAxis(Switch&& accept) {
    WaitCursorScope wait;
    SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return;
    SpectrumSlot& slot = *current;
    slot.panOffset = 0.0;
    // Must come before accept, which changes the axis mode: the cursor positions can be read as
    // data points only in the mode they were placed in.
    const CursorPoints cursors = cursorPoints(slot);
    // After a refusal the cursors and the trace are left alone; only the pan step has been
    // cleared.
    if (!accept(slot))
        return;
    placeCursorsAtPoints(slot, cursors);
    redraw(slot);
}

void setYUnits(int menuBar, int units) {
    WaitCursorScope wait;
    SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return;
    SpectrumSlot& slot = *current;
    // Kept before the assignment, since keepHeightCursorOnTrace needs the old units to tell which
    // way to convert.
    const int before = slot.yUnits;
    slot.yUnits = units;
    if (units == 1) {
        checkPair(menuBar, PLOTMENU_ATTRIB_YUNITS_RELATIVE, PLOTMENU_ATTRIB_YUNITS_ABSOLUTE);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, kRelativeSignalName);
        ui::setAxisFormat(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, ui::AxisFormat::Automatic, 2);
    } else {
        checkPair(menuBar, PLOTMENU_ATTRIB_YUNITS_ABSOLUTE, PLOTMENU_ATTRIB_YUNITS_RELATIVE);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, kAbsoluteSignalName);
        ui::setAxisFormat(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, ui::AxisFormat::Scientific, 2);
    }
    keepHeightCursorOnTrace(slot, before);
    redraw(slot);
}

// Scale 1 is Global, any other value Local. Only the field and the check marks change here; the y
// range itself is set by the redraw.
void setYScale(int menuBar, int scale) {
    WaitCursorScope wait;
    SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return;
    current->yScale = scale;
    if (scale == 1)
        checkPair(menuBar, PLOTMENU_ATTRIB_YAXIS_GLOBAL, PLOTMENU_ATTRIB_YAXIS_LOCAL);
    else
        checkPair(menuBar, PLOTMENU_ATTRIB_YAXIS_LOCAL, PLOTMENU_ATTRIB_YAXIS_GLOBAL);
    redraw(*current);
}

} // namespace

// ---------------------------------------------------------------- zoom

void zoomIn(bool redrawNow) {
    WaitCursorScope wait;
    SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return;
    SpectrumSlot& slot = *current;
    double a = 0.0;
    double b = 0.0;
    // Taken while the view is still the old one. The limits are x-axis values, not data points,
    // until setViewFromAxisLimits converts them.
    takeZoomLimits(slot, a, b);
    // Saved before the view changes, so that zoomLast can go back. The old view must also still
    // stand when the limits are converted, because the chromatogram and x-array modes search
    // inside it.
    slot.prevStart = slot.viewStart;
    slot.prevEnd = slot.viewEnd;
    slot.panOffset = 0.0;
    setViewFromAxisLimits(slot, a, b);
    if (redrawNow)
        redraw(slot);
}

void zoomLast(bool redrawNow) {
    WaitCursorScope wait;
    SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return;
    // A swap rather than a copy, so a second call undoes the first: with view 100 to 200 and
    // previous 1 to 999, two calls end at 100 to 200 again.
    std::swap(current->viewStart, current->prevStart);
    std::swap(current->viewEnd, current->prevEnd);
    if (redrawNow)
        redraw(*current);
}

void zoomFullDisplay(bool redrawNow) {
    WaitCursorScope wait;
    SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return;
    showStoredRange(*current);
    if (redrawNow)
        redraw(*current);
}

// Makes the present view the stored range, the one zoomFullDisplay returns to. The view itself
// does not change, so nothing is redrawn.
void zoomFullSet() {
    WaitCursorScope wait;
    SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return;
    current->setStart = current->viewStart;
    current->setEnd = current->viewEnd;
    current->panOffset = 0.0;
    // The extremes yMax and yMin belong to the stored range and have to be taken again whenever it
    // moves; relative units are scaled by them.
    Set_Global_MinMax(*current);
}

void zoomFullReset(bool redrawNow) {
    WaitCursorScope wait;
    SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return;
    SpectrumSlot& slot = *current;
    const SpectrumRecord& record = slot.spectrum;
    // Records with a non-zero detectMode, x-y lists and chromatograms begin at point 0; the others
    // leave point 0 out. The end is the last index, so 1000 points run to 999.
    const double start =
        (record.detectMode != 0 || record.domain == kDomainXyList || record.domain == kDomainChromatogram)
            ? 0.0
            : 1.0;
    const double end = record.pointCount - 1.0;
    slot.setStart = slot.prevStart = slot.viewStart = start;
    slot.setEnd = slot.prevEnd = slot.viewEnd = end;
    slot.panOffset = 0.0;
    Set_Global_MinMax(slot);
    if (redrawNow)
        redraw(slot);
}

// Accepts the limits in either order and writes the view as data points, which may be fractional.
// An x-axis mode without a case leaves the view as it was.
void setViewFromAxisLimits(SpectrumSlot& slot, double a, double b) {
    if (b < a)
        std::swap(a, b);
    const SpectrumRecord& record = slot.spectrum;
    switch (slot.xAxisMode) {
    case kAxisPoint:
        slot.viewStart = a;
        slot.viewEnd = b;
        break;
    case kAxisTime:
        // The time axis is in ms and a transient holds 2 * bandwidth points per second. With a
        // bandwidth of 500000 Hz, 2 ms is 2 * 2 * 500000 / 1000 = point 2000.
        slot.viewStart = a * 2.0 * record.bandwidth / 1000.0;
        slot.viewEnd = b * 2.0 * record.bandwidth / 1000.0;
        break;
    case kAxisMz:
        // m/z falls as the point index grows: the larger m/z lies at the smaller point.
        slot.viewStart = massToPoint(b, record);
        slot.viewEnd = massToPoint(a, record);
        break;
    case kAxisFrequency:
        // The axis shows kHz and the conversion takes Hz, hence the factor 1000. Frequency rises
        // with the point index, so the ends are not exchanged as they are for m/z.
        slot.viewStart = frequencyToPoint(1000.0 * a, record);
        slot.viewEnd = frequencyToPoint(1000.0 * b, record);
        break;
    case kAxisChromatogram:
    case kAxisXArray: {
        const auto size = static_cast<std::int64_t>(record.xData.size());
        std::int64_t start = -1;
        std::int64_t end = -1;
        // Looks only at samples inside the present view, so this zoom can narrow it but not widen
        // it. The start becomes the last sample at or below a, the end the one after the last at
        // or below b. For x values 10, 20, 30, 40, 50, a view of 0 to 4 and limits 22 and 41, the
        // view becomes 1 to 4.
        for (std::int64_t i = std::max<std::int64_t>(0, nearestIndex(slot.viewStart));
             static_cast<double>(i) < slot.viewEnd && i < size; ++i) {
            const double x = record.xData[static_cast<std::size_t>(i)];
            if (x <= a)
                start = i;
            if (x <= b)
                end = i + 1;
        }
        // Still -1 when no sample lay at or below the limit; that end of the view then stays.
        if (start >= 0)
            slot.viewStart = static_cast<double>(start);
        if (end >= 0)
            slot.viewEnd = static_cast<double>(end);
        break;
    }
    case kAxisPeakList: {
        const auto size = static_cast<std::int64_t>(record.xData.size());
        std::int64_t start = -1;
        std::int64_t end = -1;
        // Searches the whole list, not just the view, and stops at the first x above b, which
        // relies on ascending x values. Peaks at 100, 200 and 300 with limits 150 and 250 give 0
        // to 2, so the neighbour on each side stays in view.
        for (std::int64_t i = 0; i < size; ++i) {
            const double x = record.xData[static_cast<std::size_t>(i)];
            if (x > b)
                break;
            if (x <= a)
                start = i;
            end = i + 1;
        }
        if (start >= 0)
            slot.viewStart = static_cast<double>(start);
        if (end >= 0)
            slot.viewEnd = static_cast<double>(end);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- x-axis units

void checkXAxisItem(int menuBar, int item) {
    checkXUnit(menuBar, item);
}

// A point index exists for any record, so this switch has no check and never refuses.
void showDataPointAxis(int menuBar) {
    switchXAxis([&](SpectrumSlot& slot) {
        slot.xAxisMode = kAxisPoint;
        checkXUnit(menuBar, PLOTMENU_ATTRIB_XUNITS_POINT);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "data point");
        return true;
    });
}

void showMzAxis(int /*menuBar*/) {
    switchXAxis([](SpectrumSlot& slot) {
        SpectrumRecord& record = slot.spectrum;
        const int domain = record.domain;
        if (domain != kDomainFrequency && domain != kDomainFrequencyFile && domain != kDomainXyList &&
            domain != kDomainMassList) {
            ui::messagePopup("Analyzer Error", "M/Z not allowed for Current Data");
            return false;
        }
        // A mass list is drawn over its stored x values; for the other domains m/z is computed
        // from the point index.
        slot.xAxisMode = domain == kDomainMassList ? kAxisXArray : kAxisMz;
        if (domain != kDomainMassList)
            record.domain = kDomainFrequencyFile;
        // The first switch of a freshly opened spectrum to m/z cuts away what lies above the
        // highest m/z to show.
        if (slot.initialZoomPending != 0 && slot.xAxisMode == kAxisMz) {
            // Cleared even when the cut below does not apply, so that it is tried once only.
            slot.initialZoomPending = 0;
            const double p = SMass_toPt(gHighMass, record);
            // High m/z lies at small points, so the cut raises the start: if gHighMass falls at
            // point 3000 and the range ends at 65535, 3000 to 65535 remains. A point at or past
            // the end would leave nothing to show, and a gHighMass of zero or less sets no limit.
            if (p < slot.setEnd && gHighMass > 0.0) {
                slot.setStart = slot.prevStart = slot.viewStart = p;
                Set_Global_MinMax(slot);
            }
        }
        // The check mark goes to the slot's own menu bar; the argument is ignored.
        checkXUnit(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_MZ);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "m/z");
        return true;
    });
}

void showFrequencyAxis(int menuBar) {
    switchXAxis([&](SpectrumSlot& slot) {
        SpectrumRecord& record = slot.spectrum;
        // Checked before the mode, check mark or axis name is touched, so a refused switch leaves
        // them consistent with each other.
        if (record.domain != kDomainFrequency && record.domain != kDomainFrequencyFile) {
            ui::messagePopup("Analyzer Error", "FREQUENCY not allowed for Current Data");
            return false;
        }
        slot.xAxisMode = kAxisFrequency;
        // The record's domain follows the axis. Both this value and the one showMzAxis sets pass
        // the checks of both functions, so the user can switch to and fro.
        record.domain = kDomainFrequency;
        checkXUnit(menuBar, PLOTMENU_ATTRIB_XUNITS_FREQUENCY);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "Frequency (kHz)");
        return true;
    });
}

void showPeakListAxis(int menuBar) {
    switchXAxis([&](SpectrumSlot& slot) {
        // Decided by the file type, unlike the other switches, which look at the domain.
        if (slot.spectrum.fileType != kFileTypePeakList) {
            ui::messagePopup("Analyzer Error", "PEAKS not allowed for TIME DOMAIN Data");
            return false;
        }
        slot.xAxisMode = kAxisPeakList;
        checkXUnit(menuBar, PLOTMENU_ATTRIB_XUNITS_PEAK_LIST);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "m/z");
        return true;
    });
}

void showChromatogramAxis(int menuBar) {
    switchXAxis([&](SpectrumSlot& slot) {
        if (slot.spectrum.domain != kDomainChromatogram) {
            ui::messagePopup("Analyzer Error", "CHROMATOGRAPH not allowed for Current Data");
            return false;
        }
        slot.xAxisMode = kAxisChromatogram;
        checkXUnit(menuBar, PLOTMENU_ATTRIB_XUNITS_CHROMAT);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "Time (s)");
        return true;
    });
}

// ---------------------------------------------------------------- y units and scale

void showAbsoluteUnits(int menuBar) {
    setYUnits(menuBar, 0);
}

void showRelativeUnits(int menuBar) {
    setYUnits(menuBar, 1);
}

void showLocalScale(int menuBar) {
    setYScale(menuBar, 0);
}

void showGlobalScale(int menuBar) {
    setYScale(menuBar, 1);
}

// ---------------------------------------------------------------- exact zoom and every window

int applyManualZoom(int panel, bool zoom, void* callbackData, bool tellHeld) {
    SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return 0;
    SpectrumSlot& slot = *current;

    // The whole stored range is drawn first because the typed limits are held to the x axis shown;
    // otherwise a second exact zoom could not reach outside the first. It also means that zoomLast
    // afterwards returns to the stored range, which zoomIn saves as the previous view.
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
    // Read for the heights y1 and y2, so that moving the cursors later changes only their x.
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
    // Taken after the ends were put in order and before they are held to the axis, so the message
    // can name both ranges.
    const double typedLeft = left;
    const double typedRight = right;
    if (left < amin) {
        left = amin;
        ui::setCtrlVal(panel, MANUALZOOM_LEFT_CURSOR, left);
    }
    // A left end at or beyond the axis goes one unit inside it, so that the range is not empty. On
    // an axis of 200 to 2000, typing 3000 to 3500 gives 1999 to 2000.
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
    // Needed before the zoom: with no request pending, zoomIn takes its limits from these two
    // cursors.
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, left, y1);
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, right, y2);
    refreshCurrentWindowReadouts(slot.panel);

    // A null callbackData asks for the redraw here; with any other value the view is set but not
    // drawn.
    if (zoom)
        zoomIn(callbackData == nullptr);
    if (!held.empty())
        ui::messagePopup("Zoom Range", held);
    return 0;
}

void showExactZoomPanel() {
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot)
        return;
    slot->panOffset = 0.0;
    ui::displayPanel(gManualZoomPanel);
    const double a = cursorX(slot->panel, 1);
    const double b = cursorX(slot->panel, 2);
    // Cursor 1 may stand to the right of cursor 2, so the values are sorted for the panel.
    ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR, std::min(a, b));
    ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR, std::max(a, b));
}

void zoomAllToCurrentCursors() {
    const SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return;
    // applyManualZoom reads its limits from the panel's controls, so the cursor positions are
    // passed to it through them.
    ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR, cursorX(current->panel, 1));
    ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR, cursorX(current->panel, 2));
    for (int i = 0; i < kSpectrumSlotCount; ++i) {
        if (gSpectrumSlots[static_cast<std::size_t>(i)].inUse == 0)
            continue;
        const int previous = gCurrentSlot;
        // applyManualZoom works on the current slot, so each window is made current for its own
        // zoom and the user's choice is restored after every pass.
        gCurrentSlot = i;
        applyManualZoom(gManualZoomPanel, true, nullptr);
        gCurrentSlot = previous;
    }
}

void zoomAllFull() {
    const int previous = gCurrentSlot;
    for (int i = 0; i < kSpectrumSlotCount; ++i) {
        SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(i)];
        if (slot.inUse == 0)
            continue;
        // Makes the window current while it is redrawn, since the redraw refreshes the read-outs
        // of the current window.
        gCurrentSlot = i;
        WaitCursorScope wait;
        showStoredRange(slot);
        Update_Display(slot, i);
    }
    gCurrentSlot = previous;
}

// ---------------------------------------------------------------- the automatic m/z range

int checkMassRange(double& left, double& right) {
    const SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot)
        return 1;
    ui::ScaleMode mode = ui::ScaleMode::Auto;
    double min = 0.0;
    double max = 0.0;
    ui::getAxisScalingMode(slot->panel, PLOTPANEL_GRAPH, ui::AxisId::X, mode, min, max);
    if (left < min)
        left = min;
    // A right end below the axis would leave an empty range, so it becomes the axis end. On an
    // axis of 300 to 1500, a range of 100 to 200 turns into 300 to 1500.
    if (right > max || right < min)
        right = max;
    return 1;
}

int doMassRange() {
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot)
        return 1;
    const int panel = slot->panel;
    double x = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
    // Only the heights are kept; x is overwritten by the second call and not used.
    ui::getGraphCursor(panel, PLOTPANEL_GRAPH, 1, x, y1);
    ui::getGraphCursor(panel, PLOTPANEL_GRAPH, 2, x, y2);
    double left = gMassRangeLeft;
    double right = gMassRangeRight;
    checkMassRange(left, right);
    ui::setGraphCursor(panel, PLOTPANEL_GRAPH, 1, left, y1);
    ui::setGraphCursor(panel, PLOTPANEL_GRAPH, 2, right, y2);
    refreshCurrentWindowReadouts(panel);
    {
        // Lives for this block only: zoomIn sees the clipped limits, and the user's own range is
        // back before the axis is read below.
        const MassRangeOverride clipped(left, right);
        gMassRangeZoomPending = 1;
        zoomIn();
        // The zoom clears the flag when it takes the limits; clearing it here too keeps a zoomIn
        // that returned early from leaving it set for a later zoom.
        gMassRangeZoomPending = 0;
    }
    ui::ScaleMode mode = ui::ScaleMode::Auto;
    double min = 0.0;
    double max = 0.0;
    // Read again after the redraw, so that the cursors land on the ends of the axis as drawn,
    // which may differ from the limits asked for.
    ui::getAxisScalingMode(panel, PLOTPANEL_GRAPH, ui::AxisId::X, mode, min, max);
    ui::setGraphCursor(panel, PLOTPANEL_GRAPH, 1, min, y1);
    ui::setGraphCursor(panel, PLOTPANEL_GRAPH, 2, max, y2);
    return 1;
}

int windowMenuBar(int panel) {
    // Remains 0 if the call stores no menu bar for the panel.
    int bar = 0;
    ui::getPanelMenuBar(panel, bar);
    return bar;
}
