/*
 * Turns graph cursor positions and x limits into the text of the read-outs. A full refresh asks
 * the graph control where its cursors stand and passes the zoom pair to the same writer that takes
 * limits from callers. The entry for code that moved cursors checks that the panel belongs to a
 * slot, then refreshes the current slot's window, which need not be that panel.
 */
#include "windows/cursor_readouts.h"

#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"

#include "platform/os/c_locale.h"
#include "platform/ui/controls.h"
#include "platform/ui/graph.h"

#include "panels/plotting.h"

#include <utility>

namespace {

double cursorX(int panel, int cursor) {
    double x = 0.0;
    double y = 0.0;
    ui::getGraphCursor(panel, PLOTPANEL_GRAPH, cursor, x, y);
    return x;
}

} // namespace

void writeZoomReadouts(int panel, double a, double b) {
    // Ordering first keeps the difference from going negative: 401 and 399 give 2 and a resolving
    // power of 400 / 2 = 200.
    if (b < a)
        std::swap(a, b);
    ui::setCtrlVal(panel, PLOTPANEL_ZOOM, os::formatC("%f - %f", a, b));
    ui::setCtrlVal(panel, PLOTPANEL_ZOOM_DIFFERENCE, os::formatC("%f", b - a));
    // Resolving power m / dm of the interval; coinciding cursors resolve infinitely.
    if (b - a != 0.0)
        ui::setCtrlVal(panel, PLOTPANEL_RP, os::formatC("%.0f", ((a + b) / 2.0) / (b - a)));
    else
        ui::setCtrlVal(panel, PLOTPANEL_RP, "infinity");
}

void writeCrossReadout(int panel) {
    double x = 0.0;
    double y = 0.0;
    ui::getGraphCursor(panel, PLOTPANEL_GRAPH, kCrossCursor, x, y);
    ui::setCtrlVal(panel, PLOTPANEL_CROSS, os::formatC("%f , %f", x, y));
}

void refreshCursorReadouts(int panel) {
    writeZoomReadouts(panel, cursorX(panel, kZoomCursor1), cursorX(panel, kZoomCursor2));
    writeCrossReadout(panel);
    bool horizontal = false;
    ui::getCursorEnabled(panel, PLOTPANEL_GRAPH, kHeightCursor, horizontal);
    // With the cursor off, HEIGHT keeps its previous text.
    if (horizontal) {
        double x = 0.0;
        double y = 0.0;
        ui::getGraphCursor(panel, PLOTPANEL_GRAPH, kHeightCursor, x, y);
        ui::setCtrlVal(panel, PLOTPANEL_HEIGHT, os::formatC("%f", y));
    }
}

bool isSpectrumWindowPanel(int panel) {
    // Handles of zero or less are rejected before the search, so a slot whose panel field is 0
    // cannot match.
    if (panel <= 0)
        return false;
    for (const SpectrumSlot& slot : gSpectrumSlots)
        if (slot.panel == panel)
            return true;
    return false;
}

void refreshCurrentWindowReadouts(int panel) {
    if (!isSpectrumWindowPanel(panel))
        return;
    if (const SpectrumSlot* slot = currentSpectrumSlot())
        refreshCursorReadouts(slot->panel);
}
