#pragma once
// Tiling the open spectrum windows in a grid of rows by columns that fills the main window:
// the View > "Panel Layout" presets, the "Panel Layout" dialog (PAGELAYOUT) and the call the
// phase-fix front end makes with one row and one column. Labels give the rows first: "2 x 1"
// stacks two full-width windows, "1 x 2" sets two full-height windows side by side.
//
// Windows take the cells in slot order, lowest slot first, the first column top to bottom
// before the second; a free slot leaves no gap. Windows beyond the grid keep their places and
// take the size of a cell. User-interface thread only.
#include <array>
#include <vector>

// The measures the grid is computed from, in pixels: of the main window its height and width,
// the height of its menu bar and the thickness of its title bar; of a spectrum window the
// thickness of its title bar and the width and height of its frame.
struct TileMeasures {
    int mainHeight = 0;     // H
    int mainWidth = 0;      // W
    int menuBarHeight = 0;  // M
    int mainTitleBar = 0;   // Tm
    int windowTitleBar = 0; // Tw
    int frameWidth = 0;     // fw
    int frameHeight = 0;    // fh
};

// Where one window goes: a placed window gets top and left and is activated; an unplaced one
// (beyond the grid) only takes the cell size.
struct TilePlacement {
    int slot = -1;
    bool placed = false;
    int top = 0;
    int left = 0;
};

struct TileLayout {
    int cellWidth = 0;
    int cellHeight = 0;
    std::vector<TilePlacement> windows; // in the order they are handled
};

// The grid for rows by columns over the slots in use (inUse[i] != 0). Counts below 1 give no
// grid: an empty layout, nothing moved or resized.
TileLayout computeTileLayout(const TileMeasures& measures, int rows, int columns,
                             const std::array<int, 32>& inUse);

// The measures of the main panel and of a spectrum window: the current slot's window, or with
// no current slot the lowest open one (all windows come from one panel resource). false when
// no window is open.
bool takeTileMeasures(TileMeasures& measures);

// Tiles the open spectrum windows in rows by columns and hides the "Panel Layout" dialog; each
// window is resized through its panel callback and drawn as soon as it is placed; the last
// window placed becomes the active one; gCurrentSlot keeps its value of entry. Returns 0.
int SetPanelLayout(int rows, int columns);

// Main-menu callbacks of the twelve View > "Panel Layout" presets.
void OneByOne_callback(int menuBar, int menuItem, void* callbackData, int panel);
void OneByTwo_callback(int menuBar, int menuItem, void* callbackData, int panel);
void OneByThree_callback(int menuBar, int menuItem, void* callbackData, int panel);
void TwoByOne_callback(int menuBar, int menuItem, void* callbackData, int panel);
void TwoByTwo_callback(int menuBar, int menuItem, void* callbackData, int panel);
void TwoByThree_callback(int menuBar, int menuItem, void* callbackData, int panel);
void ThreeByOne_callback(int menuBar, int menuItem, void* callbackData, int panel);
void ThreeByTwo_callback(int menuBar, int menuItem, void* callbackData, int panel);
void ThreeByThree_callback(int menuBar, int menuItem, void* callbackData, int panel);
void FourByOne_callback(int menuBar, int menuItem, void* callbackData, int panel);
void FourByTwo_callback(int menuBar, int menuItem, void* callbackData, int panel);
void FourByThree_callback(int menuBar, int menuItem, void* callbackData, int panel);

// Control callback of the dialog's buttons: a preset tiles, "__Apply" tiles with the
// dialog's row and column counts, "__Cancel" hides the dialog. Commit only; returns 0.
int PanelLayout_callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);

// Binds the callbacks above by name.
void registerPanelLayoutCallbacks();
