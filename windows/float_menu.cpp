#include "windows/float_menu.h"

#include "program/program_handles.h"
#include "windows/graph_events.h"
#include "windows/plot_menu.h"
#include "windows/spectrum_window.h"
#include "windows/text_annotations.h"

#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include "platform/os/c_locale.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/popups.h"

#include "panels/plotting.h"

#include <utility>

namespace {

// Items whose commands the program does not offer yet.
constexpr int kUnwiredItems[] = {
    FLOAT_MENU_OPEN_SPECTRUM,
    FLOAT_MENU_SHOW_SIC,
    FLOAT_MENU_SHOW_TIC,
};

void zoomToStoredRange(SpectrumSlot& slot, void* callbackData) {
    WaitCursorScope wait;
    showStoredRange(slot);
    if (!callbackData)
        Update_Display(slot, gCurrentSlot);
}

void zoomLast(SpectrumSlot& slot, void* callbackData) {
    WaitCursorScope wait;
    std::swap(slot.viewStart, slot.prevStart);
    std::swap(slot.viewEnd, slot.prevEnd);
    if (!callbackData)
        Update_Display(slot, gCurrentSlot);
}

} // namespace

void dimUnwiredFloatItems(int menuBar) {
    for (int item : kUnwiredItems)
        ui::setMenuItemDimmed(menuBar, item, true);
}

void FloatMenuCallback(int /*menuBar*/, int menuItem, void* callbackData, int panel) {
    int bar = 0;
    ui::getPanelMenuBar(panel, bar);
    const auto forward = [&](int plotItem) { PlotMenuCallback(bar, plotItem, callbackData, panel); };
    SpectrumSlot* slot = currentSpectrumSlot();

    switch (menuItem) {
    case FLOAT_MENU_IN:
        forward(PLOTMENU_ZOOM_IN);
        break;
    case FLOAT_MENU_INALL: {
        WaitCursorScope wait;
        zoomAllToCurrentCursors();
        break;
    }
    case FLOAT_MENU_LAST:
        if (slot)
            zoomLast(*slot, callbackData);
        break;
    case FLOAT_MENU_ZOOMFULLALL:
        zoomAllFull();
        break;
    case FLOAT_MENU_ZOOMFULLDISPLAY:
    case FLOAT_MENU_FULL_DISPLAY:
        if (slot)
            zoomToStoredRange(*slot, callbackData);
        break;
    case FLOAT_MENU_FULL_SET:
        forward(PLOTMENU_ZOOM_FULL_SET);
        break;
    case FLOAT_MENU_FULL_RESET:
        forward(PLOTMENU_ZOOM_FULL_RESET);
        break;
    case FLOAT_MENU_EXACT:
        if (slot) {
            slot->panOffset = 0.0;
            showExactZoomPanel();
        }
        break;
    case FLOAT_MENU_XUNITS_TIME:
        forward(PLOTMENU_ATTRIB_XUNITS_TIME);
        break;
    case FLOAT_MENU_XUNITS_POINT:
        forward(PLOTMENU_ATTRIB_XUNITS_POINT);
        break;
    case FLOAT_MENU_XUNITS_MZ:
        forward(PLOTMENU_ATTRIB_XUNITS_MZ);
        break;
    case FLOAT_MENU_XUNITS_FREQUENCY:
        forward(PLOTMENU_ATTRIB_XUNITS_FREQUENCY);
        break;
    case FLOAT_MENU_XUNITS_CHROMAT:
        forward(PLOTMENU_ATTRIB_XUNITS_CHROMAT);
        break;
    case FLOAT_MENU_YUNITS_ABSOLUTE:
        forward(PLOTMENU_ATTRIB_YUNITS_ABSOLUTE);
        break;
    case FLOAT_MENU_YUNITS_RELATIVE:
        forward(PLOTMENU_ATTRIB_YUNITS_RELATIVE);
        break;
    case FLOAT_MENU_YAXIS_LOCAL:
        forward(PLOTMENU_ATTRIB_YAXIS_LOCAL);
        break;
    case FLOAT_MENU_YAXIS_GLOBAL:
        forward(PLOTMENU_ATTRIB_YAXIS_GLOBAL);
        break;
    case FLOAT_MENU_CROSSPOS: {
        double x = 0.0;
        double y = 0.0;
        ui::getGraphCursor(panel, PLOTPANEL_GRAPH, 3, x, y);
        ui::messagePopup("Cross Cursor Location", os::formatC("X: %f   Y: %f", x, y));
        break;
    }
    case FLOAT_MENU_SET_CURSOR_ATT:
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
    case FLOAT_MENU_SET_CURSOR_DEFAULT:
        if (slot)
            ui::setCursorMode(slot->panel, PLOTPANEL_GRAPH, 3, ui::CursorMode::SnapToPoint);
        break;
    default:
        break;
    }
}
