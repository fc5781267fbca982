#include "windows/graph_events.h"

#include "program/program_handles.h"
#include "program/program_settings.h"
#include "program/spectrum_slots.h"
#include "program/window_state.h"
#include "windows/cursor_readouts.h"
#include "windows/trace_drawing.h"
#include "windows/window_actions.h"

#include "program/spectrum_state.h"

#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/user_input.h"

#include "panels/plotting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr double kMouseEventInterval = 0.1;

// True when (x, y) lies on the panel's area.
bool insidePanel(int panel, int x, int y) {
    int width = 0;
    int height = 0;
    ui::getPanelWidth(panel, width);
    ui::getPanelHeight(panel, height);
    return x >= 0 && x <= width && y >= 0 && y <= height;
}

// Plot-menu items whose check marks the right-click menu shows, with their
// right-click counterparts.
constexpr std::pair<int, int> kMirroredChecks[] = {
    {PLOTMENU_ATTRIB_XUNITS_TIME, FLOAT_MENU_XUNITS_TIME},
    {PLOTMENU_ATTRIB_XUNITS_POINT, FLOAT_MENU_XUNITS_POINT},
    {PLOTMENU_ATTRIB_XUNITS_MZ, FLOAT_MENU_XUNITS_MZ},
    {PLOTMENU_ATTRIB_XUNITS_FREQUENCY, FLOAT_MENU_XUNITS_FREQUENCY},
    {PLOTMENU_ATTRIB_YUNITS_ABSOLUTE, FLOAT_MENU_YUNITS_ABSOLUTE},
    {PLOTMENU_ATTRIB_YUNITS_RELATIVE, FLOAT_MENU_YUNITS_RELATIVE},
    {PLOTMENU_ATTRIB_YAXIS_LOCAL, FLOAT_MENU_YAXIS_LOCAL},
    {PLOTMENU_ATTRIB_YAXIS_GLOBAL, FLOAT_MENU_YAXIS_GLOBAL},
};

void openRightClickMenu(int eventPanel) {
    int mouseX = 0;
    int mouseY = 0;
    ui::getRelativeMouseState(eventPanel, mouseX, mouseY);
    int bar = 0;
    ui::getPanelMenuBar(eventPanel, bar);
    for (const auto& [plotItem, floatItem] : kMirroredChecks) {
        bool checked = false;
        ui::getMenuItemChecked(bar, plotItem, checked);
        ui::setMenuItemChecked(gFloatMenuBar, floatItem, checked);
    }
    gRightDragPending = 0;
    ui::runPopupMenu(gFloatMenuBar, FLOAT_MENU, eventPanel, mouseY, mouseX);
}

void rightButtonReleased(const SpectrumSlot& slot, int eventPanel, int x, int y) {
    if (!insidePanel(slot.panel, x, y))
        return;
    if (gQuickZoom != 0 && std::abs(gRightPressPixelX - x) >= kRightDragMinPixels && gRightDragPending == 1) {
        ui::graphXFromPanelPixel(slot.panel, PLOTPANEL_GRAPH, x, gRightDragEndX);
        zoomIn();
        gRightDragPending = 0;
        return;
    }
    openRightClickMenu(eventPanel);
}

} // namespace

// ---------------------------------------------------------------- graph

int GraphCallback(int panel, int /*control*/, int event, void* /*callbackData*/, int eventData1,
                  int eventData2) {
    // Other windows bind this callback to their graphs too (the petroleomics plots): a graph
    // that belongs to no spectrum window leaves the spectrum windows and the slots alone.
    if (!isSpectrumWindowPanel(panel))
        return 0;
    const SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot)
        return 0;
    const int window = slot->panel;
    switch (event) {
    case ui::EVENT_COMMIT:
        writeCrossReadout(window);
        break;
    case ui::EVENT_VAL_CHANGED:
        refreshCursorReadouts(window);
        break;
    case ui::EVENT_LEFT_CLICK:
        if (ui::getGlobalMouseState().ctrlKey)
            gCtrlZoomPending = 1;
        break;
    case ui::EVENT_RIGHT_CLICK: {
        const int x = eventData2;
        const int y = eventData1;
        if (insidePanel(window, x, y)) {
            gRightPressPixelX = x;
            ui::graphXFromPanelPixel(window, PLOTPANEL_GRAPH, x, gRightDragStartX);
            gRightDragPending = 1;
        }
        break;
    }
    case ui::EVENT_LEFT_MOUSE_UP:
        if (gCtrlZoomPending == 1) {
            ui::ScaleMode mode = ui::ScaleMode::Auto;
            double lo = 0.0;
            double hi = 0.0;
            ui::getAxisScalingMode(window, PLOTPANEL_GRAPH, ui::AxisId::X, mode, lo, hi);
            double x = 0.0;
            double y = 0.0;
            ui::getGraphCursor(window, PLOTPANEL_GRAPH, 1, x, y);
            ui::setGraphCursor(window, PLOTPANEL_GRAPH, 1, lo, y);
            ui::getGraphCursor(window, PLOTPANEL_GRAPH, 2, x, y);
            ui::setGraphCursor(window, PLOTPANEL_GRAPH, 2, hi, y);
            zoomIn();
            gCtrlZoomPending = 0;
        }
        break;
    case ui::EVENT_RIGHT_MOUSE_UP:
        rightButtonReleased(*slot, panel, eventData2, eventData1);
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------- window

void layoutSpectrumWindow(int panel) {
    int height = 0;
    int width = 0;
    int menuHeight = 0;
    int zoomHeight = 0;
    ui::getPanelHeight(panel, height);
    ui::getPanelWidth(panel, width);
    ui::getPanelMenuBarHeight(panel, menuHeight);
    ui::getCtrlHeight(panel, PLOTPANEL_ZOOM, zoomHeight);

    const int graphHeight = height - 40 - menuHeight - zoomHeight;
    ui::setCtrlHeight(panel, PLOTPANEL_GRAPH, graphHeight);
    ui::setCtrlWidth(panel, PLOTPANEL_GRAPH, width);
    const int y0 = menuHeight + 2 + graphHeight;

    for (int control :
         {PLOTPANEL_TEXTMSG, PLOTPANEL_TEXTMSG2, PLOTPANEL_CROSS, PLOTPANEL_ZOOM, PLOTPANEL_TEXTMSG_2})
        ui::setCtrlTop(panel, control, y0 + 5);
    for (int control : {PLOTPANEL_MOVE_LEFT, PLOTPANEL_MOVE_RIGHT})
        ui::setCtrlTop(panel, control, y0 + 10);
    for (int control :
         {PLOTPANEL_TEXTMSG_3, PLOTPANEL_ZOOM_DIFFERENCE, PLOTPANEL_HLABEL, PLOTPANEL_HEIGHT, PLOTPANEL_DPS})
        ui::setCtrlTop(panel, control, y0 + 20);
    for (int control : {PLOTPANEL_PMASS, PLOTPANEL_CTERM, PLOTPANEL_DROP, PLOTPANEL_SCORE,
                        PLOTPANEL_TEXTMSG_4, PLOTPANEL_RP})
        ui::setCtrlTop(panel, control, y0 + 35);
    ui::setCtrlTop(panel, PLOTPANEL_NUMBER, y0 - 25);
    ui::setCtrlTop(panel, PLOTPANEL_DECORATION, y0 - 29);
}

void makeWindowCurrent(int panel) {
    for (int i = 0; i < kSpectrumSlotCount; ++i) {
        SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(i)];
        if (slot.panel == panel) {
            gCurrentSlot = i;
            gCurrentRecord = &slot.spectrum;
            ui::enableExtendedMouseEvents(slot.panel, PLOTPANEL_GRAPH, kMouseEventInterval);
        } else if (slot.panel > 0) {
            ui::disableExtendedMouseEvents(slot.panel, PLOTPANEL_GRAPH);
        }
    }
}

void relayoutCurrentWindow() {
    if (SpectrumSlot* slot = currentSpectrumSlot()) {
        layoutSpectrumWindow(slot->panel);
        Update_Display(*slot, gCurrentSlot);
    }
}

int Plot_Panel_Callback(int panel, int event, void* /*callbackData*/, int /*eventData1*/,
                        int /*eventData2*/) {
    switch (event) {
    case ui::EVENT_GOT_FOCUS:
        makeWindowCurrent(panel);
        break;
    case ui::EVENT_LOST_FOCUS:
        for (const SpectrumSlot& slot : gSpectrumSlots)
            if (slot.panel > 0)
                ui::disableExtendedMouseEvents(slot.panel, PLOTPANEL_GRAPH);
        break;
    case ui::EVENT_PANEL_SIZE:
        relayoutCurrentWindow();
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------- exact zoom entry

int ManualZoomRange(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                    int /*eventData2*/) {
    if (event == ui::EVENT_LEFT_DOUBLE_CLICK)
        showExactZoomPanel();
    else if (SpectrumSlot* slot = currentSpectrumSlot())
        slot->panOffset = 0.0;
    return 0;
}

int CurrentZoom_callback(int /*panel*/, int /*control*/, int event, void* /*callbackData*/,
                         int /*eventData1*/, int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    zoomAllToCurrentCursors();
    return 0;
}

int ZoomFull_callback(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                      int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        zoomAllFull();
    return 0;
}
