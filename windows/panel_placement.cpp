#include "windows/panel_placement.h"

#include <algorithm>

#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/status_codes.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"

namespace {

// Space between two windows placed side by side.
constexpr int kGap = 4;

// A rectangle on the screen.
struct Rect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// The panel's client area on the screen: a child panel's position is relative to its
// parent's client area.
bool clientRect(int panel, Rect& rect) {
    int top = 0, left = 0, width = 0, height = 0;
    if (panel <= 0 || ui::getPanelTop(panel, top) != ui::UIE_OK ||
        ui::getPanelLeft(panel, left) != ui::UIE_OK || ui::getPanelWidth(panel, width) != ui::UIE_OK ||
        ui::getPanelHeight(panel, height) != ui::UIE_OK)
        return false;
    int parent = 0;
    if (ui::getPanelParent(panel, parent) != ui::UIE_OK)
        parent = 0;
    while (parent > 0) {
        int parentTop = 0, parentLeft = 0, next = 0;
        ui::getPanelTop(parent, parentTop);
        ui::getPanelLeft(parent, parentLeft);
        top += parentTop;
        left += parentLeft;
        if (ui::getPanelParent(parent, next) != ui::UIE_OK)
            next = 0;
        parent = next;
    }
    rect = {top, left, top + height, left + width};
    return true;
}

struct Frame {
    int titleBar = 0; // above the client area, top frame included
    int side = 0;     // left, right and below
};

Frame frameOf(int panel) {
    Frame f;
    ui::getPanelTitleBarThickness(panel, f.titleBar);
    ui::getPanelFrameThickness(panel, f.side);
    return f;
}

// The panel's window with its frame and title bar.
bool outerRect(int panel, Rect& rect) {
    if (!clientRect(panel, rect))
        return false;
    const Frame f = frameOf(panel);
    rect.top -= f.titleBar;
    rect.left -= f.side;
    rect.bottom += f.side;
    rect.right += f.side;
    return true;
}

bool isShown(int panel) {
    bool visible = false;
    return panel > 0 && ui::getPanelVisible(panel, visible) == ui::UIE_OK && visible;
}

// The spectrum window of the current slot, 0 when none.
int currentWindow() {
    if (gCurrentSlot < 0 || gCurrentSlot >= kSpectrumSlotCount)
        return 0;
    const SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)];
    return slot.inUse != 0 && slot.panel > 0 ? slot.panel : 0;
}

// Moves a top-level panel's client area to (top, left), then inside the main window.
void moveTo(int panel, int top, int left) {
    ui::setPanelPos(panel, top, left);
    keepPanelInsideMainWindow(panel);
}

} // namespace

void keepPanelInsideMainWindow(int panel) {
    Rect area;
    Rect client;
    if (!clientRect(gMainPanel, area) || !clientRect(panel, client))
        return;
    const Frame f = frameOf(panel);
    int top = client.top;
    int left = client.left;
    // Up and left as far as the far edges need, then down and right as far as the near ones do.
    top = std::min(top, area.bottom - f.side - (client.bottom - client.top));
    left = std::min(left, area.right - f.side - (client.right - client.left));
    top = std::max(top, area.top + f.titleBar);
    left = std::max(left, area.left + f.side);
    if (top != client.top || left != client.left)
        ui::setPanelPos(panel, top, left);
}

void placeOptionsPanel(int panel) {
    Rect window;
    Rect windowClient;
    const int spectrum = currentWindow();
    if (spectrum > 0 && outerRect(spectrum, window) && clientRect(spectrum, windowClient))
        moveTo(panel, windowClient.top, window.right + kGap + frameOf(panel).side);
    else
        keepPanelInsideMainWindow(panel);
}

void placePeakListPanel(int panel) {
    Rect window;
    Rect windowClient;
    const int spectrum = currentWindow();
    if (spectrum <= 0 || !outerRect(spectrum, window) || !clientRect(spectrum, windowClient)) {
        keepPanelInsideMainWindow(panel);
        return;
    }
    int below = window.bottom;
    Rect options;
    if (gPeakSearchPanel != panel && isShown(gPeakSearchPanel) && outerRect(gPeakSearchPanel, options))
        below = std::max(below, options.bottom);
    moveTo(panel, below + kGap + frameOf(panel).titleBar, windowClient.left);
}
