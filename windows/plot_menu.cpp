#include "windows/plot_menu.h"

#include "program/preference_files.h"
#include "program/program_handles.h"
#include "program/program_settings.h"
#include "program/window_state.h"
#include "windows/graph_events.h"
#include "windows/spectrum_window.h"

#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"

#include "platform/ui/controls.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/popups.h"

#include "panels/plotting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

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

std::int64_t nearestIndex(double v) {
    if (!(v > -1.0e18))
        return -1;
    return v < 1.0e18 ? static_cast<std::int64_t>(std::llround(v)) : static_cast<std::int64_t>(1.0e18);
}

// The zoom limits, smallest first: the automatic m/z range, a right-button
// drag, or the x positions of cursors 1 and 2.
void takeZoomLimits(const SpectrumSlot& slot, double& a, double& b) {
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

void redraw(SpectrumSlot& slot) {
    Update_Display(slot, gCurrentSlot);
}

// The y units changed from `before` to the slot's: the horizontal cursor moves to the same
// height of the trace, its value converted as the trace's values are (before the redraw, so
// that the read-out shows the new value).
void keepHeightCursorOnTrace(const SpectrumSlot& slot, int before) {
    const bool toRelative = before != 1 && slot.yUnits == 1;
    const bool toAbsolute = before == 1 && slot.yUnits != 1;
    if (!toRelative && !toAbsolute)
        return;
    const double divisor = relativeUnitsDivisor(slot);
    if (divisor == 0.0 || !std::isfinite(divisor))
        return;
    double x = 0.0;
    double y = 0.0;
    if (ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, kHeightCursor, x, y) < 0)
        return;
    y = toRelative ? y * 100.0 / divisor : y * divisor / 100.0;
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, kHeightCursor, x, y);
}

void checkXUnit(int menuBar, int item) {
    for (int other : kXUnitItems)
        ui::setMenuItemChecked(menuBar, other, other == item);
}

void checkPair(int menuBar, int on, int off) {
    ui::setMenuItemChecked(menuBar, on, true);
    ui::setMenuItemChecked(menuBar, off, false);
}

void zoomIn(SpectrumSlot& slot, void* callbackData) {
    double a = 0.0;
    double b = 0.0;
    takeZoomLimits(slot, a, b);
    slot.prevStart = slot.viewStart;
    slot.prevEnd = slot.viewEnd;
    slot.panOffset = 0.0;
    setViewFromAxisLimits(slot, a, b);
    if (!callbackData)
        redraw(slot);
}

void resetRanges(SpectrumSlot& slot, void* callbackData) {
    const SpectrumRecord& record = slot.spectrum;
    const double start =
        (record.detectMode != 0 || record.domain == kDomainXyList || record.domain == kDomainChromatogram)
            ? 0.0
            : 1.0;
    const double end = record.pointCount - 1.0;
    slot.setStart = slot.prevStart = slot.viewStart = start;
    slot.setEnd = slot.prevEnd = slot.viewEnd = end;
    slot.panOffset = 0.0;
    Set_Global_MinMax(slot);
    if (!callbackData)
        redraw(slot);
}

// Time on a chromatogram: the window shows the transient of the scan instead.
void chromatogramToTransient(int menuBar, SpectrumSlot& slot) {
    SpectrumRecord& record = slot.spectrum;
    slot.initialZoomPending = 1;
    slot.xAxisMode = kAxisTime;
    record.domain = kDomainTransient;
    SetDefaultParametersForNewSpectrum(record);
    Open_LCMS_Data_file(record.path);
    checkXUnit(menuBar, PLOTMENU_ATTRIB_XUNITS_TIME);
    ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "Time (msec)");
    const double n = record.pointCount;
    slot.setStart = slot.prevStart = slot.viewStart = 1.0;
    slot.setEnd = slot.prevEnd = slot.viewEnd = n;
    Set_Global_MinMax(slot);
    redraw(slot);
}

void xUnitItem(int menuBar, SpectrumSlot& slot, int item) {
    SpectrumRecord& record = slot.spectrum;
    const int domain = record.domain;
    slot.panOffset = 0.0;
    // The cursors keep marking the same data in the new units.
    const CursorPoints cursors = cursorPoints(slot);
    switch (item) {
    case PLOTMENU_ATTRIB_XUNITS_TIME:
        if (domain != kDomainTransient && domain != kDomainChromatogram) {
            ui::messagePopup("Plotting Error", "TIME not allowed for Frequency Domain Data");
            return;
        }
        if (domain == kDomainChromatogram) {
            chromatogramToTransient(menuBar, slot);
            return;
        }
        slot.xAxisMode = kAxisTime;
        checkXUnit(menuBar, item);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "Time (msec)");
        break;
    case PLOTMENU_ATTRIB_XUNITS_POINT:
        slot.xAxisMode = kAxisPoint;
        checkXUnit(menuBar, item);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "data point");
        break;
    case PLOTMENU_ATTRIB_XUNITS_MZ:
        if (domain != kDomainFrequency && domain != kDomainFrequencyFile && domain != kDomainXyList &&
            domain != kDomainMassList) {
            ui::messagePopup("Analyzer Error", "M/Z not allowed for Current Data");
            return;
        }
        slot.xAxisMode = domain == kDomainMassList ? kAxisXArray : kAxisMz;
        if (domain != kDomainMassList)
            record.domain = kDomainFrequencyFile;
        // The first switch of a freshly opened spectrum to m/z cuts away what lies above the highest m/z to
        // show.
        if (slot.initialZoomPending != 0 && slot.xAxisMode == kAxisMz) {
            slot.initialZoomPending = 0;
            const double p = SMass_toPt(gHighMass, record);
            if (p < slot.setEnd && gHighMass > 0.0) {
                slot.setStart = slot.prevStart = slot.viewStart = p;
                Set_Global_MinMax(slot);
            }
        }
        checkXUnit(slot.menuBar, item);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "m/z");
        break;
    case PLOTMENU_ATTRIB_XUNITS_FREQUENCY:
        if (domain != kDomainFrequency && domain != kDomainFrequencyFile) {
            ui::messagePopup("Analyzer Error", "FREQUENCY not allowed for Current Data");
            return;
        }
        slot.xAxisMode = kAxisFrequency;
        record.domain = kDomainFrequency;
        checkXUnit(menuBar, item);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "Frequency (kHz)");
        break;
    case PLOTMENU_ATTRIB_XUNITS_PEAK_LIST:
        if (record.fileType != kFileTypePeakList) {
            ui::messagePopup("Analyzer Error", "PEAKS not allowed for TIME DOMAIN Data");
            return;
        }
        slot.xAxisMode = kAxisPeakList;
        checkXUnit(menuBar, item);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "m/z");
        break;
    case PLOTMENU_ATTRIB_XUNITS_CHROMAT:
        if (domain != kDomainChromatogram) {
            ui::messagePopup("Analyzer Error", "CHROMATOGRAPH not allowed for Current Data");
            return;
        }
        slot.xAxisMode = kAxisChromatogram;
        checkXUnit(menuBar, item);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "Time (s)");
        break;
    default:
        return;
    }
    placeCursorsAtPoints(slot, cursors);
    redraw(slot);
}

} // namespace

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
        slot.viewStart = a * 2.0 * record.bandwidth / 1000.0;
        slot.viewEnd = b * 2.0 * record.bandwidth / 1000.0;
        break;
    case kAxisMz:
        // m/z falls as the point index grows: the larger m/z lies at the smaller point.
        slot.viewStart = massToPoint(b, record);
        slot.viewEnd = massToPoint(a, record);
        break;
    case kAxisFrequency:
        slot.viewStart = frequencyToPoint(1000.0 * a, record);
        slot.viewEnd = frequencyToPoint(1000.0 * b, record);
        break;
    case kAxisChromatogram:
    case kAxisXArray: {
        const auto size = static_cast<std::int64_t>(record.xData.size());
        std::int64_t start = -1;
        std::int64_t end = -1;
        for (std::int64_t i = std::max<std::int64_t>(0, nearestIndex(slot.viewStart));
             static_cast<double>(i) < slot.viewEnd && i < size; ++i) {
            const double x = record.xData[static_cast<std::size_t>(i)];
            if (x <= a)
                start = i;
            if (x <= b)
                end = i + 1;
        }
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

void PlotMenuCallback(int menuBar, int menuItem, void* callbackData, int /*panel*/) {
    WaitCursorScope wait;
    SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return;
    SpectrumSlot& slot = *current;

    switch (menuItem) {
    case PLOTMENU_ZOOM_IN:
        zoomIn(slot, callbackData);
        break;
    case PLOTMENU_ZOOM_INALL:
        zoomAllToCurrentCursors();
        break;
    case PLOTMENU_ZOOM_LAST:
        std::swap(slot.viewStart, slot.prevStart);
        std::swap(slot.viewEnd, slot.prevEnd);
        if (!callbackData)
            redraw(slot);
        break;
    case PLOTMENU_ZOOM_FULL_DISPLAY:
        showStoredRange(slot);
        if (!callbackData)
            redraw(slot);
        break;
    case PLOTMENU_ZOOM_FULL_SET:
        slot.setStart = slot.viewStart;
        slot.setEnd = slot.viewEnd;
        slot.panOffset = 0.0;
        Set_Global_MinMax(slot);
        break;
    case PLOTMENU_ZOOM_FULL_RESET:
        resetRanges(slot, callbackData);
        break;
    case PLOTMENU_ZOOM_EXACT:
        showExactZoomPanel();
        break;
    case PLOTMENU_ATTRIB_XUNITS_TIME:
    case PLOTMENU_ATTRIB_XUNITS_POINT:
    case PLOTMENU_ATTRIB_XUNITS_MZ:
    case PLOTMENU_ATTRIB_XUNITS_FREQUENCY:
    case PLOTMENU_ATTRIB_XUNITS_PEAK_LIST:
    case PLOTMENU_ATTRIB_XUNITS_CHROMAT:
        xUnitItem(menuBar, slot, menuItem);
        break;
    case PLOTMENU_ATTRIB_YUNITS_ABSOLUTE: {
        const int before = slot.yUnits;
        slot.yUnits = 0;
        checkPair(menuBar, PLOTMENU_ATTRIB_YUNITS_ABSOLUTE, PLOTMENU_ATTRIB_YUNITS_RELATIVE);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, kAbsoluteSignalName);
        ui::setAxisFormat(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, ui::AxisFormat::Scientific, 2);
        keepHeightCursorOnTrace(slot, before);
        redraw(slot);
        break;
    }
    case PLOTMENU_ATTRIB_YUNITS_RELATIVE: {
        const int before = slot.yUnits;
        slot.yUnits = 1;
        checkPair(menuBar, PLOTMENU_ATTRIB_YUNITS_RELATIVE, PLOTMENU_ATTRIB_YUNITS_ABSOLUTE);
        ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, kRelativeSignalName);
        ui::setAxisFormat(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, ui::AxisFormat::Automatic, 2);
        keepHeightCursorOnTrace(slot, before);
        redraw(slot);
        break;
    }
    case PLOTMENU_ATTRIB_YAXIS_LOCAL:
        slot.yScale = 0;
        checkPair(menuBar, PLOTMENU_ATTRIB_YAXIS_LOCAL, PLOTMENU_ATTRIB_YAXIS_GLOBAL);
        redraw(slot);
        break;
    case PLOTMENU_ATTRIB_YAXIS_GLOBAL:
        slot.yScale = 1;
        checkPair(menuBar, PLOTMENU_ATTRIB_YAXIS_GLOBAL, PLOTMENU_ATTRIB_YAXIS_LOCAL);
        redraw(slot);
        break;
    default:
        break;
    }
}
