// Tiling the spectrum windows: the grid computed from the measures of the main window and a
// spectrum window, and the layout applied to the open windows from the menu and the dialog.
#include "window_test_env.h"

#include "windows/panel_layout.h"

#include "panels/roroziri.h"

using window_test::WindowTest;

namespace {

// W 1200, H 900, M 20, Tm 30, Tw 25, fw 4, fh 4.
TileMeasures injected() {
    // SetUp and openWindows put these same figures on real panels, so the computed grid and the
    // applied layout are checked against one set of numbers. Change them together.
    TileMeasures m;
    m.mainWidth = 1200;
    m.mainHeight = 900;
    m.menuBarHeight = 20;
    m.mainTitleBar = 30;
    m.windowTitleBar = 25;
    m.frameWidth = 4;
    m.frameHeight = 4;
    return m;
}

// Marks the listed slots in a 32-entry table, so the order in which a test names them is lost and
// just the slot numbers remain. The index is not checked: slots must lie in 0 to 31.
std::array<int, 32> inUse(std::initializer_list<int> slots) {
    std::array<int, 32> used{};
    for (int s : slots)
        used[static_cast<std::size_t>(s)] = 1;
    return used;
}

// An unplaced window is compared by slot and flag alone, so its top and left are fillers.
struct Expected {
    int slot;
    bool placed;
    int top;
    int left;
};

// The sizes are asserted first because the loop indexes layout.windows by the expected list. A
// mismatch leaves this helper but not the calling test.
void expectWindows(const TileLayout& layout, const std::vector<Expected>& expected) {
    ASSERT_EQ(layout.windows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout.windows[i].slot, expected[i].slot);
        EXPECT_EQ(layout.windows[i].placed, expected[i].placed);
        if (expected[i].placed) {
            EXPECT_EQ(layout.windows[i].top, expected[i].top);
            EXPECT_EQ(layout.windows[i].left, expected[i].left);
        }
    }
}

// Cells fill down a column before moving right: slot 1 lies below slot 0 at 50 + 400 + 25 + 4 =
// 479, and slot 2 starts the next column at 2 + 596 + 4 = 602.
TEST(TileLayout, TwoByTwoWithThreeWindowsLeavesTheBottomRightCellEmpty) {
    const TileLayout layout = computeTileLayout(injected(), 2, 2, inUse({0, 1, 2}));
    EXPECT_EQ(layout.cellWidth, 596);  // (1200 - 8) / 2
    EXPECT_EQ(layout.cellHeight, 400); // (900 - 30 - 20) / 2 - 25
    expectWindows(layout, {{0, true, 50, 2}, {1, true, 479, 2}, {2, true, 50, 602}});
}

// The width is cut to whole pixels, 1192 / 3 = 397, so the columns step by 397 + 4 = 401: 2, 403,
// 804. One row leaves 850 - 25 = 825 for the height.
TEST(TileLayout, SlotsWithGapsSitSideBySideInSlotOrder) {
    const TileLayout layout = computeTileLayout(injected(), 1, 3, inUse({9, 0, 5}));
    EXPECT_EQ(layout.cellWidth, 397); // a third of 1192
    EXPECT_EQ(layout.cellHeight, 825);
    expectWindows(layout, {{0, true, 50, 2}, {5, true, 50, 403}, {9, true, 50, 804}});
}

// Slot 7 is the fifth window for four cells. It must still be listed, with placed false, rather
// than dropped or put over another window.
TEST(TileLayout, WindowsBeyondAFullGridOnlyTakeTheCellSize) {
    const TileLayout layout = computeTileLayout(injected(), 2, 2, inUse({0, 1, 2, 3, 7}));
    expectWindows(
        layout,
        {{0, true, 50, 2}, {1, true, 479, 2}, {2, true, 50, 602}, {3, true, 479, 602}, {7, false, 0, 0}});
}

TEST(TileLayout, CountsBelowOneGiveNoGrid) {
    for (const auto& [rows, columns] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{-1, -1}}) {
        const TileLayout layout = computeTileLayout(injected(), rows, columns, inUse({0, 1}));
        EXPECT_TRUE(layout.windows.empty()) << rows << " x " << columns;
    }
}

class PanelLayoutTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(ui::testing::registerStubCallbacks("roroziri.uir"));
        gPageLayoutPanel = ui::loadPanel(0, "roroziri.uir", PAGELAYOUT);
        ASSERT_GT(gPageLayoutPanel, 0);
        // The main panel with its menu bar, as start-up loads it.
        parent_ = ui::loadPanel(0, "roroziri.uir", PARENT);
        ASSERT_GT(parent_, 0);
        gMainPanel = parent_;
        // Height comes before width in this call. The next one takes title bar, frame and menu
        // bar, in that order.
        ui::setPanelSize(gMainPanel, 900, 1200);
        ui::setPanelFrameMeasures(gMainPanel, 30, 4, 20);
    }

    // Opens a window in each slot with the injected window measures.
    void openWindows(std::initializer_list<int> slots) {
        for (int s : slots) {
            SpectrumSlot& slot = open(s, window_test::magnitudeSpectrum(2000));
            int menu = 0;
            // The menu bar height is read and handed back unchanged, so just the title bar and the
            // frame are overridden.
            ui::getPanelMenuBarHeight(slot.panel, menu);
            ui::setPanelFrameMeasures(slot.panel, 25, 4, menu);
        }
    }

    // The field order matters, because the preset test fills this struct by position.
    struct Geometry {
        int top, left, height, width;
    };
    static Geometry geometry(int slot) {
        Geometry g{};
        const int panel = slotAt(slot).panel;
        ui::getPanelTop(panel, g.top);
        ui::getPanelLeft(panel, g.left);
        ui::getPanelHeight(panel, g.height);
        ui::getPanelWidth(panel, g.width);
        return g;
    }
    static bool dialogShown() {
        bool visible = false;
        ui::getPanelVisible(gPageLayoutPanel, visible);
        return visible;
    }
};

TEST_F(PanelLayoutTest, MenuPresetTilesTheWindowsAndKeepsTheCurrentSlot) {
    openWindows({0, 1, 2});
    // The current slot differs from the last one placed, so the checks can tell the active panel
    // (slot 2) from gCurrentSlot, which must stay 1.
    gCurrentSlot = 1;
    ui::displayPanel(gPageLayoutPanel);
    TwoByTwo_callback(0, 0, nullptr, 0);

    const Geometry expected[] = {{50, 2, 400, 596}, {479, 2, 400, 596}, {50, 602, 400, 596}};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const Geometry g = geometry(s);
        EXPECT_EQ(g.top, expected[s].top);
        EXPECT_EQ(g.left, expected[s].left);
        EXPECT_EQ(g.height, expected[s].height);
        EXPECT_EQ(g.width, expected[s].width);
    }
    EXPECT_EQ(gCurrentSlot, 1);
    EXPECT_EQ(ui::getActivePanel(), slotAt(2).panel); // the last window placed
    EXPECT_FALSE(dialogShown());
}

TEST_F(PanelLayoutTest, AFifthWindowOnlyTakesTheCellSize) {
    openWindows({0, 1, 2, 3, 4});
    const Geometry before = geometry(4);
    gCurrentSlot = 4;
    SetPanelLayout(2, 2);
    const Geometry after = geometry(4);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.height, 400);
    EXPECT_EQ(after.width, 596);
    EXPECT_EQ(gCurrentSlot, 4);
}

TEST_F(PanelLayoutTest, WithNoCurrentSlotTheMeasuresComeFromAnOpenWindow) {
    openWindows({3, 6});
    // With -1 there is no current window to measure. Slots 3 and 6 still take the first and second
    // cell, since gaps in the numbers leave no empty cells.
    gCurrentSlot = -1;
    SetPanelLayout(1, 2);
    EXPECT_EQ(geometry(3).left, 2);
    EXPECT_EQ(geometry(6).left, 602);
    EXPECT_EQ(geometry(6).height, 825);
    EXPECT_EQ(gCurrentSlot, -1);
}

TEST_F(PanelLayoutTest, DialogApplyReadsItsCountsAndCancelMovesNothing) {
    openWindows({0, 1});
    const Geometry before = geometry(1);
    ui::displayPanel(gPageLayoutPanel);
    PanelLayout_callback(gPageLayoutPanel, PAGELAYOUT_CANCEL, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_FALSE(dialogShown());
    EXPECT_EQ(geometry(1).top, before.top);
    EXPECT_EQ(geometry(1).width, before.width);

    ui::displayPanel(gPageLayoutPanel);
    // Two windows in one row and two columns put slot 1 at left 602 and top 50. Swapped counts
    // would stack it below slot 0 instead.
    ui::setCtrlVal(gPageLayoutPanel, PAGELAYOUT_ROWS, 1);
    ui::setCtrlVal(gPageLayoutPanel, PAGELAYOUT_COLUMNS, 2);
    PanelLayout_callback(gPageLayoutPanel, PAGELAYOUT_APPLY, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_FALSE(dialogShown());
    EXPECT_EQ(geometry(1).left, 602);
    EXPECT_EQ(geometry(1).top, 50);

    // The counts cannot be set outside 1 to 8.
    double min = 0.0;
    // Both start at 0, which neither expected limit equals, so a range call that wrote nothing
    // would fail the checks.
    double max = 0.0;
    ui::getCtrlRange(gPageLayoutPanel, PAGELAYOUT_ROWS, min, max);
    EXPECT_EQ(min, 1.0);
    EXPECT_EQ(max, 8.0);
}

TEST_F(PanelLayoutTest, WithoutWindowsOnlyTheDialogHides) {
    ui::displayPanel(gPageLayoutPanel);
    EXPECT_EQ(SetPanelLayout(2, 2), 0);
    EXPECT_FALSE(dialogShown());
    EXPECT_EQ(gCurrentSlot, -1);
}

} // namespace
