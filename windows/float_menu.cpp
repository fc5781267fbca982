/*
 * Turns a choice in the shared right-click menu into an action on the current spectrum window. The
 * callback looks up the window's own menu bar and the current slot, then hands most items to the
 * zoom, axis and text functions. Two jobs are done here: opening the scan under a chromatogram's
 * cursor in a new slot, and recomputing that chromatogram from the scan window. The scan's
 * parentSlot, written when it opens, is the link that later leads back to the chromatogram.
 */
#include "windows/float_menu.h"

#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "windows/chromatograms.h"
#include "windows/cursor_readouts.h"
#include "windows/display_preferences.h"
#include "windows/lcms_scans.h"
#include "windows/text_annotations.h"
#include "windows/trace_drawing.h"
#include "windows/window_actions.h"

#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include "platform/os/c_locale.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/popups.h"

#include "panels/plotting.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {

// Open Spectrum: the scan under the cross cursor of the chromatogram window in a new
// window, on the Peak List axis.
void openScanSpectrum(int panel) {
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot || slot->spectrum.domain != kDomainChromatogram) {
        ui::messagePopup("Warning", "Must Open Spectrum from CHROMATOGRAM window");
        return;
    }
    int plot = 0;
    int point = 0;
    if (ui::getGraphCursorIndex(panel, PLOTPANEL_GRAPH, kCrossCursor, plot, point) != 0)
        return;
    const SpectrumRecord& chromatogram = slot->spectrum;
    // The cursor gives an index within the plotted points, so the start of the displayed range is
    // added before rounding: point 12 with viewStart 30.0 gives scan 42. A zoomed chromatogram
    // would otherwise open the wrong scan.
    const long scan = std::lround(static_cast<double>(point) + slot->viewStart);
    // The smaller of the stated count and the list's real length is the limit, so a count of 50
    // with 40 names stops at scan 39.
    const long scans =
        std::min<long>(chromatogram.lcmsFileCount, static_cast<long>(chromatogram.lcmsFiles.size()));
    if (scan < 0 || scan >= scans)
        return;
    const std::string name = chromatogram.lcmsFiles[static_cast<std::size_t>(scan)];
    // Remembered before takeNewSlot, since gCurrentSlot has to name the new slot by the time
    // Open_LCMS_Data_file reads it.
    const int parent = gCurrentSlot;

    const int index = takeNewSlot(kFileTypePeakList);
    if (index < 0)
        return;
    SpectrumSlot& scanSlot = gSpectrumSlots[static_cast<std::size_t>(index)];
    // Open_LCMS_Data_file reads a transient when the axis is points or time and a peak list
    // otherwise, so the mode must be set before the call.
    scanSlot.xAxisMode = kAxisFrequency;
    scanSlot.spectrum.parentSlot = parent;
    scanSlot.spectrum.phased = 0;
    // A scan window holds a peak list: the file type that the Peak List axis accepts.
    scanSlot.spectrum.fileType = kFileTypePeakList;
    Open_LCMS_Data_file(name);
    // Open_LCMS_Data_file returns nothing; a slot still not in use is how a failed read shows.
    if (scanSlot.inUse == 0) {
        // No peak list was read: the chromatogram stays current.
        gCurrentSlot = parent;
        return;
    }
    SetGraphAttribute(0);
}

// Show SIC (selected) and Show TIC: the chromatogram this scan window was opened from is
// recomputed and redrawn.
void showIonChromatogram(int panel, bool selected) {
    SpectrumSlot* slot = currentSpectrumSlot();
    const SpectrumRecord* record = slot ? &slot->spectrum : nullptr;
    if (!record || record->domain == kDomainTransient || record->domain == kDomainChromatogram ||
        record->parentSlot < 0) {
        ui::messagePopup("Warning", selected ? "SIC not allowed for current data type"
                                             : "TIC not allowed for current data type");
        return;
    }
    const int parent = record->parentSlot;
    if (selected) {
        double x1 = 0.0;
        double x2 = 0.0;
        double y = 0.0;
        ui::getGraphCursor(panel, PLOTPANEL_GRAPH, kZoomCursor1, x1, y);
        ui::getGraphCursor(panel, PLOTPANEL_GRAPH, kZoomCursor2, x2, y);
        Calculate_SIC(parent, x1, x2);
    } else {
        Calculate_TIC(parent);
    }
    // Only a chromatogram still in use with a window is redrawn; a negative parent was already
    // turned away above.
    if (parent < kSpectrumSlotCount) {
        SpectrumSlot& chromatogram = gSpectrumSlots[static_cast<std::size_t>(parent)];
        if (chromatogram.inUse > 0 && chromatogram.panel > 0)
            Update_Display(chromatogram, parent);
    }
}

} // namespace

void FloatMenuCallback(int /*menuBar*/, int menuItem, void* callbackData, int panel) {
    int bar = 0;
    // The check marks are kept on the window's bar, not on the shared menu: openRightClickMenu
    // copies them from there each time before the menu pops up.
    ui::getPanelMenuBar(panel, bar);
    const bool redraw = callbackData == nullptr;
    SpectrumSlot* slot = currentSpectrumSlot();

    switch (menuItem) {
    case FLOAT_MENU_IN:
        zoomIn(redraw);
        break;
    // The braces end the wait cursor's life with this case and keep later labels from jumping over
    // its construction, which C++ forbids.
    case FLOAT_MENU_INALL: {
        WaitCursorScope wait;
        zoomAllToCurrentCursors();
        break;
    }
    case FLOAT_MENU_LAST:
        zoomLast(redraw);
        break;
    case FLOAT_MENU_ZOOMFULLALL:
        zoomAllFull();
        break;
    case FLOAT_MENU_ZOOMFULLDISPLAY:
    case FLOAT_MENU_FULL_DISPLAY:
        zoomFullDisplay(redraw);
        break;
    case FLOAT_MENU_FULL_SET:
        zoomFullSet();
        break;
    case FLOAT_MENU_FULL_RESET:
        zoomFullReset(redraw);
        break;
    case FLOAT_MENU_EXACT:
        // The pan step is cleared here because this path does not go through ManualZoomRange,
        // which clears it for the zoom read-out.
        if (slot) {
            slot->panOffset = 0.0;
            showExactZoomPanel();
        }
        break;
    case FLOAT_MENU_XUNITS_TIME:
        showTimeAxis(bar);
        break;
    case FLOAT_MENU_XUNITS_POINT:
        showDataPointAxis(bar);
        break;
    case FLOAT_MENU_XUNITS_MZ:
        showMzAxis(bar);
        break;
    case FLOAT_MENU_XUNITS_FREQUENCY:
        showFrequencyAxis(bar);
        break;
    case FLOAT_MENU_XUNITS_CHROMAT:
        showChromatogramAxis(bar);
        break;
    case FLOAT_MENU_YUNITS_ABSOLUTE:
        showAbsoluteUnits(bar);
        break;
    case FLOAT_MENU_YUNITS_RELATIVE:
        showRelativeUnits(bar);
        break;
    case FLOAT_MENU_YAXIS_LOCAL:
        showLocalScale(bar);
        break;
    case FLOAT_MENU_YAXIS_GLOBAL:
        showGlobalScale(bar);
        break;
    case FLOAT_MENU_CROSSPOS: {
        double x = 0.0;
        double y = 0.0;
        ui::getGraphCursor(panel, PLOTPANEL_GRAPH, 3, x, y);
        ui::messagePopup("Cross Cursor Location", os::formatC("X: %f   Y: %f", x, y));
        break;
    }
    case FLOAT_MENU_SET_CURSOR_ATT:
        // Free lets cursor 3 stand anywhere; the default item further down ties it to plotted
        // points again.
        if (slot)
            ui::setCursorMode(slot->panel, PLOTPANEL_GRAPH, 3, ui::CursorMode::Free);
        break;
    case FLOAT_MENU_ADD_TEXT_PLOT:
        addTextCommand();
        break;
    case FLOAT_MENU_REMOVE_TEXT_PLOT:
        removePreviousTextCommand();
        break;
    case FLOAT_MENU_REMOVE_ALL_TEXT:
        removeAllTextCommand();
        break;
    case FLOAT_MENU_INSERTARROW_LEFTARROW:
    case FLOAT_MENU_INSERTARROW_RIGHTARRO:
    case FLOAT_MENU_INSERTARROW_DOWNARROW:
    case FLOAT_MENU_INSERTARROW_UPARROW:
        arrowCommand(menuItem);
        break;
    case FLOAT_MENU_SHOW_TEXTLIST:
        openTextListPanel();
        break;
    case FLOAT_MENU_HIDE_TEXTLIST:
        hideTextListPanel();
        break;
    case FLOAT_MENU_OPEN_SPECTRUM:
        openScanSpectrum(panel);
        break;
    case FLOAT_MENU_SHOW_SIC:
        showIonChromatogram(panel, true);
        break;
    case FLOAT_MENU_SHOW_TIC:
        showIonChromatogram(panel, false);
        break;
    case FLOAT_MENU_SET_CURSOR_DEFAULT:
        if (slot)
            ui::setCursorMode(slot->panel, PLOTPANEL_GRAPH, 3, ui::CursorMode::SnapToPoint);
        break;
    default:
        break;
    }
}
