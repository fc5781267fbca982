/*
 * Applies the display preferences to the current window. With gAutoLoad at 0 it sets two fixed
 * colours and stops. Otherwise the preference file is loaded before the preference globals are
 * read, the graph is styled from them, and an argument of 0 also lets the Process command and the
 * mass range zoom run, in that order.
 */
#include "windows/display_preferences.h"

#include "program/preference_files.h"
#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/settings_state.h"
#include "program/spectrum_slots.h"
#include "program/window_state.h"
#include "windows/window_actions.h"

#include "program/spectrum_state.h"
#include "program/transform_state.h"

#include "platform/ui/controls.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"

#include "panels/plotting.h"
#include "panels/roroziri.h"

void SetGraphAttribute(int programOpened) {
    // This pointer serves the styling alone; the current slot is looked up again before
    // doMassRange, as Process may have run in between.
    SpectrumSlot* slot = currentSpectrumSlot();
    if (gAutoLoad == 0) {
        if (slot) {
            ui::setPlotColor(slot->panel, PLOTPANEL_GRAPH, slot->plotHandle, ui::VAL_RED);
            ui::setPlotAreaColor(slot->panel, PLOTPANEL_GRAPH, ui::VAL_WHITE);
        }
        return;
    }

    LoadPreferenceFileTXT(gPrefSetPath);
    gFftSpeed = gCheckFft;
    // The preference is a disable flag, hence the inversion: 0 gives 1, anything else 0.
    gQuickZoom = gDisableRightZoom == 0 ? 1 : 0;
    // Without a current window only the styling is skipped; Process can still run.
    if (slot) {
        const int panel = slot->panel;
        ui::setAxisGrid(panel, PLOTPANEL_GRAPH, ui::AxisId::X, gGridOn != 0);
        ui::setAxisGrid(panel, PLOTPANEL_GRAPH, ui::AxisId::Y, gGridOn != 0);
        ui::setPlotColor(panel, PLOTPANEL_GRAPH, slot->plotHandle, gTraceColor);
        ui::setPlotStyle(panel, PLOTPANEL_GRAPH, slot->plotHandle, gTraceStyle);
        ui::setPlotThickness(panel, PLOTPANEL_GRAPH, slot->plotHandle, gTraceThickness);
        ui::setPlotAreaColor(panel, PLOTPANEL_GRAPH, gPlotBgColor);
        ui::setGraphZoomAndPan(panel, PLOTPANEL_GRAPH, gZoomPan != 0);
        // Cursor 4 is kHeightCursor; refreshCursorReadouts skips HEIGHT while it is disabled, so
        // the read-out and its label are hidden with it.
        ui::setCursorEnabled(panel, PLOTPANEL_GRAPH, 4, gAddCursor != 0);
        ui::setCursorColor(panel, PLOTPANEL_GRAPH, 4, gAddCursor != 0 ? ui::VAL_RED : ui::VAL_TRANSPARENT);
        ui::setCtrlVisible(panel, PLOTPANEL_HEIGHT, gAddCursor != 0);
        ui::setCtrlVisible(panel, PLOTPANEL_HLABEL, gAddCursor != 0);
    }
    // The main menu's Process command belongs to the transform commands above the windows:
    // it runs through the main menu bar.
    if (programOpened == 0 && gProcessOrvexAuto != 0)
        ui::callMenuCallback(gMainMenuBar, PARENTMENU_PROCESS_GO, gMainPanel);
    // The preference's m/z range: a window opened for the user opens zoomed to it.
    if (programOpened == 0 && gDoMassRange != 0 && currentSpectrumSlot())
        doMassRange();
}
