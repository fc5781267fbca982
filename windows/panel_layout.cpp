/*
 * Arranges the open spectrum windows as a grid inside the main window. The menu presets and the
 * dialog's buttons all end in SetPanelLayout, which measures the main panel and one spectrum
 * window, copies the slots' inUse flags, lets computeTileLayout work out the cells without
 * touching a panel, and then resizes and moves the windows in the order returned. Each window's
 * slot is made current for its turn, because the redraw works on the current window. System events
 * run between windows, so a slot's state is tested again when its turn comes.
 */
#include "windows/panel_layout.h"

#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "windows/graph_events.h"

#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"

#include "panels/roroziri.h"

#include <cmath>

TileLayout computeTileLayout(const TileMeasures& m, int rows, int columns, const std::array<int, 32>& inUse) {
    TileLayout layout;
    if (rows < 1 || columns < 1)
        return layout;
    // The frame is taken off once on each side before dividing: a main width of 1208 with frame 4
    // and 3 columns gives 1200 / 3 = 400. Rounding down keeps the columns from growing past the
    // width.
    layout.cellWidth =
        static_cast<int>(std::floor(static_cast<double>(m.mainWidth - 2 * m.frameWidth) / columns));
    // Each row gives up one window title bar, since the cell height is that of the panel without
    // it. Height 1000 less bars of 30 and 20 leaves 950; two rows get 475 each, and a title bar of
    // 25 leaves 450.
    layout.cellHeight = static_cast<int>(std::floor(
                            static_cast<double>(m.mainHeight - m.mainTitleBar - m.menuBarHeight) / rows)) -
                        m.windowTitleBar;
    // Half a frame, rounded up: 4 gives 2 and 5 gives 3.
    int left = static_cast<int>(std::ceil(m.frameWidth / 2.0));
    const int slots = static_cast<int>(inUse.size());
    // k runs on from cell to cell and is not reset per column, so each slot is looked at once and
    // the windows keep slot order.
    int k = 0;
    bool gridFull = true;
    for (int c = 0; c < columns && gridFull; ++c) {
        int top = m.mainTitleBar + m.menuBarHeight;
        for (int r = 0; r < rows; ++r) {
            // The bound is tested before the element is read; k may reach the end of the array
            // here.
            while (k < slots && inUse[static_cast<std::size_t>(k)] == 0)
                ++k;
            if (k >= slots) {
                // Ends both loops: the break leaves this column and the flag stops the next one
                // from starting.
                gridFull = false;
                break;
            }
            layout.windows.push_back({k, true, top, left});
            ++k;
            // With the numbers above and a frame of 4, the first top is 50 and the second 50 + 450
            // + 25 + 4 = 529.
            top += layout.cellHeight + m.windowTitleBar + m.frameHeight;
        }
        left += layout.cellWidth + m.frameWidth;
    }
    // Windows can be left over only if no cell stayed empty. With slots 0, 2 and 5 open and a grid
    // of 2 by 1, slots 0 and 2 are placed and slot 5 is listed with placed false, its zero
    // position not to be used.
    if (gridFull)
        for (; k < slots; ++k)
            if (inUse[static_cast<std::size_t>(k)] != 0)
                layout.windows.push_back({k, false, 0, 0});
    return layout;
}

bool takeTileMeasures(TileMeasures& m) {
    int source = -1;
    if (gCurrentSlot >= 0 && gCurrentSlot < kSpectrumSlotCount &&
        gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].inUse != 0)
        source = gCurrentSlot;
    // The condition on source skips the search when the current slot was accepted and stops it at
    // the first open slot otherwise.
    for (int i = 0; source < 0 && i < kSpectrumSlotCount; ++i)
        if (gSpectrumSlots[static_cast<std::size_t>(i)].inUse != 0)
            source = i;
    // Returns before m is written, so the caller's measures keep their values when no window is
    // open.
    if (source < 0)
        return false;
    ui::getPanelHeight(gMainPanel, m.mainHeight);
    ui::getPanelWidth(gMainPanel, m.mainWidth);
    ui::getPanelMenuBarHeight(gMainPanel, m.menuBarHeight);
    ui::getPanelTitleBarThickness(gMainPanel, m.mainTitleBar);
    const int window = gSpectrumSlots[static_cast<std::size_t>(source)].panel;
    ui::getPanelTitleBarThickness(window, m.windowTitleBar);
    ui::getPanelFrameThickness(window, m.frameWidth);
    // One frame thickness is read and serves for both directions.
    m.frameHeight = m.frameWidth;
    return true;
}

int SetPanelLayout(int rows, int columns) {
    const int entrySlot = gCurrentSlot;
    TileMeasures measures;
    if (takeTileMeasures(measures)) {
        // The flags are copied so that the layout rests on one state of the slots. The array has
        // 32 places, so kSpectrumSlotCount must not exceed that.
        std::array<int, 32> inUse{};
        for (int i = 0; i < kSpectrumSlotCount; ++i)
            inUse[static_cast<std::size_t>(i)] = gSpectrumSlots[static_cast<std::size_t>(i)].inUse;
        const TileLayout layout = computeTileLayout(measures, rows, columns, inUse);
        for (const TilePlacement& place : layout.windows) {
            const SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(place.slot)];
            // A window closed by an event processed during the walk is skipped.
            if (slot.inUse == 0 || slot.panel <= 0)
                continue;
            // Set before the resize, because the panel callback that the resize triggers and
            // relayoutCurrentWindow both depend on which slot is current.
            gCurrentSlot = place.slot;
            const int panel = slot.panel;
            ui::setPanelSize(panel, layout.cellHeight, layout.cellWidth);
            if (place.placed)
                ui::setPanelPos(panel, place.top, place.left);
            relayoutCurrentWindow();
            // Windows beyond the grid are resized and laid out but not activated, so the last
            // placed one ends up active.
            if (place.placed) {
                ui::setActivePanel(panel);
                ui::processSystemEvents();
            }
            // Put back after each window, so the next round starts from the slot that was current
            // on entry.
            gCurrentSlot = entrySlot;
        }
    }
    gCurrentSlot = entrySlot;
    // Runs even when no window is open or the counts gave an empty layout, so the preset and Apply
    // buttons need not hide the dialog themselves.
    ui::hidePanel(gPageLayoutPanel);
    return 0;
}

namespace {

// Fixes rows and columns at compile time, rows first. The named functions below give each menu
// item its own callback and pass the arguments through unread.
template <int R, int C> void preset(int, int, void*, int) {
    SetPanelLayout(R, C);
}

} // namespace

void OneByOne_callback(int b, int i, void* d, int p) {
    preset<1, 1>(b, i, d, p);
}
// One row and two columns: the windows stand side by side, each with the full cell height.
void OneByTwo_callback(int b, int i, void* d, int p) {
    preset<1, 2>(b, i, d, p);
}
void OneByThree_callback(int b, int i, void* d, int p) {
    preset<1, 3>(b, i, d, p);
}
void TwoByOne_callback(int b, int i, void* d, int p) {
    preset<2, 1>(b, i, d, p);
}
void TwoByTwo_callback(int b, int i, void* d, int p) {
    preset<2, 2>(b, i, d, p);
}
void TwoByThree_callback(int b, int i, void* d, int p) {
    preset<2, 3>(b, i, d, p);
}
void ThreeByOne_callback(int b, int i, void* d, int p) {
    preset<3, 1>(b, i, d, p);
}
void ThreeByTwo_callback(int b, int i, void* d, int p) {
    preset<3, 2>(b, i, d, p);
}
void ThreeByThree_callback(int b, int i, void* d, int p) {
    preset<3, 3>(b, i, d, p);
}
void FourByOne_callback(int b, int i, void* d, int p) {
    preset<4, 1>(b, i, d, p);
}
void FourByTwo_callback(int b, int i, void* d, int p) {
    preset<4, 2>(b, i, d, p);
}
void FourByThree_callback(int b, int i, void* d, int p) {
    preset<4, 3>(b, i, d, p);
}

// The preset buttons repeat the menu's twelve grids; Apply takes free counts from the dialog.
int PanelLayout_callback(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    switch (control) {
    case PAGELAYOUT_FOURBYTHREE:
        SetPanelLayout(4, 3);
        break;
    case PAGELAYOUT_FOURBYTWO:
        SetPanelLayout(4, 2);
        break;
    case PAGELAYOUT_FOURBYONE:
        SetPanelLayout(4, 1);
        break;
    case PAGELAYOUT_THREEBYTHREE:
        SetPanelLayout(3, 3);
        break;
    case PAGELAYOUT_THREEBYTWO:
        SetPanelLayout(3, 2);
        break;
    case PAGELAYOUT_THREEBYONE:
        SetPanelLayout(3, 1);
        break;
    case PAGELAYOUT_ONEBYTHREE:
        SetPanelLayout(1, 3);
        break;
    case PAGELAYOUT_ONEBYTWO:
        SetPanelLayout(1, 2);
        break;
    case PAGELAYOUT_ONEBYONE:
        SetPanelLayout(1, 1);
        break;
    case PAGELAYOUT_TWOBYTHREE:
        SetPanelLayout(2, 3);
        break;
    case PAGELAYOUT_TWOBYTWO:
        SetPanelLayout(2, 2);
        break;
    case PAGELAYOUT_TWOBYONE:
        SetPanelLayout(2, 1);
        break;
    case PAGELAYOUT_APPLY: {
        int columns = 1;
        int rows = 1;
        ui::getCtrlVal(panel, PAGELAYOUT_COLUMNS, columns);
        ui::getCtrlVal(panel, PAGELAYOUT_ROWS, rows);
        // The counts are passed on unchecked because computeTileLayout answers a value below 1
        // with an empty layout: no window moves, but the dialog is hidden.
        SetPanelLayout(rows, columns);
        break;
    }
    case PAGELAYOUT_CANCEL:
        ui::hidePanel(panel);
        break;
    default:
        break;
    }
    return 0;
}

// The dialog's buttons share one control callback and are told apart by control number, while each
// menu preset is bound by its own name. A new preset needs a line here as well as its function.
void registerPanelLayoutCallbacks() {
    ui::registerControlCallback("PanelLayout_callback", PanelLayout_callback);
    ui::registerMenuCallback("OneByOne_callback", OneByOne_callback);
    ui::registerMenuCallback("OneByTwo_callback", OneByTwo_callback);
    ui::registerMenuCallback("OneByThree_callback", OneByThree_callback);
    ui::registerMenuCallback("TwoByOne_callback", TwoByOne_callback);
    ui::registerMenuCallback("TwoByTwo_callback", TwoByTwo_callback);
    ui::registerMenuCallback("TwoByThree_callback", TwoByThree_callback);
    ui::registerMenuCallback("ThreeByOne_callback", ThreeByOne_callback);
    ui::registerMenuCallback("ThreeByTwo_callback", ThreeByTwo_callback);
    ui::registerMenuCallback("ThreeByThree_callback", ThreeByThree_callback);
    ui::registerMenuCallback("FourByOne_callback", FourByOne_callback);
    ui::registerMenuCallback("FourByTwo_callback", FourByTwo_callback);
    ui::registerMenuCallback("FourByThree_callback", FourByThree_callback);
}
