/*
 * Hands the chosen menu item to the matching action, which works on the current spectrum slot.
 * With no current slot nothing happens. Zoom items get a redraw flag where their action takes one,
 * while the axis, unit and scale items get the menu bar they were called with.
 */
#include "windows/plot_menu.h"

#include "program/spectrum_slots.h"

#include "panels/plotting.h"

void PlotMenuCallback(int menuBar, int menuItem, void* callbackData, int /*panel*/) {
    WaitCursorScope wait;
    if (!currentSpectrumSlot())
        return;
    // A null callbackData gives true and redraws; a caller that passes a pointer gives false and
    // can draw once itself after several changes.
    const bool redraw = callbackData == nullptr;

    switch (menuItem) {
    case PLOTMENU_ZOOM_IN:
        zoomIn(redraw);
        break;
    // Zoom In All, Full Set and Exact take no redraw flag, so callbackData makes no difference to
    // them.
    case PLOTMENU_ZOOM_INALL:
        zoomAllToCurrentCursors();
        break;
    case PLOTMENU_ZOOM_LAST:
        zoomLast(redraw);
        break;
    case PLOTMENU_ZOOM_FULL_DISPLAY:
        zoomFullDisplay(redraw);
        break;
    case PLOTMENU_ZOOM_FULL_SET:
        zoomFullSet();
        break;
    case PLOTMENU_ZOOM_FULL_RESET:
        zoomFullReset(redraw);
        break;
    case PLOTMENU_ZOOM_EXACT:
        showExactZoomPanel();
        break;
    case PLOTMENU_ATTRIB_XUNITS_TIME:
        showTimeAxis(menuBar);
        break;
    case PLOTMENU_ATTRIB_XUNITS_POINT:
        showDataPointAxis(menuBar);
        break;
    case PLOTMENU_ATTRIB_XUNITS_MZ:
        showMzAxis(menuBar);
        break;
    case PLOTMENU_ATTRIB_XUNITS_FREQUENCY:
        showFrequencyAxis(menuBar);
        break;
    case PLOTMENU_ATTRIB_XUNITS_PEAK_LIST:
        showPeakListAxis(menuBar);
        break;
    case PLOTMENU_ATTRIB_XUNITS_CHROMAT:
        showChromatogramAxis(menuBar);
        break;
    case PLOTMENU_ATTRIB_YUNITS_ABSOLUTE:
        showAbsoluteUnits(menuBar);
        break;
    case PLOTMENU_ATTRIB_YUNITS_RELATIVE:
        showRelativeUnits(menuBar);
        break;
    case PLOTMENU_ATTRIB_YAXIS_LOCAL:
        showLocalScale(menuBar);
        break;
    case PLOTMENU_ATTRIB_YAXIS_GLOBAL:
        showGlobalScale(menuBar);
        break;
    default:
        break;
    }
}
