#include "windows/graph_events.h"

#include "program/program_handles.h"
#include "program/settings_state.h"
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
#include "platform/ui/resource_def.h"
#include "platform/ui/resource_registry.h"
#include "platform/ui/user_input.h"

#include "panels/plotting.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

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

namespace {

// The read-outs below the graph, in groups that stay side by side. The groups of the first
// band take two rows (labels and values at +5 and +20, the pan buttons at +10), those of the
// second band one row (+35); the offsets count from the graph's lower edge.
struct ReadoutGroup {
    std::vector<std::pair<int, int>> controls; // control, top offset in its line
    bool placedWhileHidden = true;             // false: a hidden group keeps its place
};

const std::vector<ReadoutGroup>& twoRowGroups() {
    static const std::vector<ReadoutGroup> groups = {
        {{{PLOTPANEL_MOVE_LEFT, 10}, {PLOTPANEL_MOVE_RIGHT, 10}}},
        {{{PLOTPANEL_TEXTMSG, 5},
          {PLOTPANEL_ZOOM, 5},
          {PLOTPANEL_TEXTMSG_3, 20},
          {PLOTPANEL_ZOOM_DIFFERENCE, 20}}},
        {{{PLOTPANEL_TEXTMSG2, 5}, {PLOTPANEL_CROSS, 5}, {PLOTPANEL_HLABEL, 20}, {PLOTPANEL_HEIGHT, 20}}},
        {{{PLOTPANEL_TEXTMSG_2, 5}, {PLOTPANEL_DPS, 20}}},
    };
    return groups;
}

const std::vector<ReadoutGroup>& oneRowGroups() {
    static const std::vector<ReadoutGroup> groups = {
        {{{PLOTPANEL_PMASS, 0}}}, {{{PLOTPANEL_TEXTMSG_4, 0}, {PLOTPANEL_RP, 0}}},
        {{{PLOTPANEL_CTERM, 0}}}, {{{PLOTPANEL_DROP, 0}}},
        {{{PLOTPANEL_SCORE, 0}}}, {{{PLOTPANEL_A, 0}, {PLOTPANEL_B, 0}}, false},
    };
    return groups;
}

constexpr int kTwoRowLine = 30; // height of a line of the first band
constexpr int kOneRowLine = 18; // height of a line of the second band
constexpr int kGroupGap = 4;

// A control's place in the window's resource: where a group stands when the window is wide
// enough for the resource's arrangement.
const ui::Control* resourceControl(int panel, int control) {
    const ui::Panel* p = ui::findPanel(panel);
    const ui::ResourceDef* def = p ? ui::findResource(p->resource) : nullptr;
    if (!def)
        return nullptr;
    for (const ui::PanelDef& pd : def->panels)
        if (pd.proto.resourceId == p->resourceId)
            for (const ui::ControlDef& c : pd.controls)
                if (c.proto.id == control)
                    return &c.proto;
    return nullptr;
}

struct GroupPlace {
    const ReadoutGroup* group = nullptr;
    int line = 0;
    int shift = 0; // added to each member's left in the resource
};

// The groups that show something, placed line by line: a group keeps its resource place
// while that lies after the groups before it and inside the width; otherwise it follows the
// group before it, or starts the next line when it would run past the window's right edge.
std::vector<GroupPlace> flowGroups(int panel, const std::vector<ReadoutGroup>& groups, int width,
                                   int& lines) {
    std::vector<GroupPlace> places;
    int line = 0;
    int cursor = 0;
    for (const ReadoutGroup& g : groups) {
        int from = INT_MAX;
        int to = INT_MIN;
        bool shown = false;
        for (const auto& [control, offset] : g.controls) {
            const ui::Control* c = resourceControl(panel, control);
            if (!c)
                continue;
            from = std::min(from, c->left);
            to = std::max(to, c->left + c->width);
            bool visible = false;
            ui::getCtrlVisible(panel, control, visible);
            shown = shown || visible;
        }
        if (from > to)
            continue;
        // A hidden group takes no room; the groups of the resource's rows take their row's top.
        if (!shown) {
            if (g.placedWhileHidden)
                places.push_back({&g, 0, 0});
            continue;
        }
        int left = from;
        if (from < cursor || to > width) {
            left = cursor + (cursor > 0 ? kGroupGap : 0);
            if (left + (to - from) > width && cursor > 0) {
                ++line;
                left = kGroupGap;
            }
        }
        places.push_back({&g, line, left - from});
        cursor = left + (to - from);
    }
    lines = line + 1;
    return places;
}

} // namespace

void layoutSpectrumWindow(int panel) {
    int height = 0;
    int width = 0;
    int menuHeight = 0;
    int zoomHeight = 0;
    ui::getPanelHeight(panel, height);
    ui::getPanelWidth(panel, width);
    ui::getPanelMenuBarHeight(panel, menuHeight);
    ui::getCtrlHeight(panel, PLOTPANEL_ZOOM, zoomHeight);

    // A window narrower than the resource's arrangement of read-outs takes further lines of
    // them below the graph, so that every read-out stays inside the window.
    int twoRowLines = 1;
    int oneRowLines = 1;
    const std::vector<GroupPlace> upper = flowGroups(panel, twoRowGroups(), width, twoRowLines);
    const std::vector<GroupPlace> lower = flowGroups(panel, oneRowGroups(), width, oneRowLines);
    const int extra = (twoRowLines - 1) * kTwoRowLine + (oneRowLines - 1) * kOneRowLine;

    const int graphHeight = height - 40 - menuHeight - zoomHeight - extra;
    ui::setCtrlHeight(panel, PLOTPANEL_GRAPH, graphHeight);
    ui::setCtrlWidth(panel, PLOTPANEL_GRAPH, width);
    const int y0 = menuHeight + 2 + graphHeight;

    const auto place = [panel](const GroupPlace& g, int lineTop) {
        for (const auto& [control, offset] : g.group->controls) {
            if (const ui::Control* c = resourceControl(panel, control))
                ui::setCtrlLeft(panel, control, c->left + g.shift);
            ui::setCtrlTop(panel, control, lineTop + offset);
        }
    };
    for (const GroupPlace& g : upper)
        place(g, y0 + g.line * kTwoRowLine);
    for (const GroupPlace& g : lower)
        place(g, y0 + twoRowLines * kTwoRowLine + 5 + g.line * kOneRowLine);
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
