// The right-click menu of the spectrum windows: what opens it (and what zooms
// instead), the items it forwards to the window menu, the calls other code
// makes with menu bar 0, and the items of its own.
#include "window_test_env.h"

#include "platform/ui/events.h"
#include "platform/ui/user_input.h"

using window_test::WindowTest;

namespace {

// Drives the menu and graph callbacks directly, as the user interface would, on windows opened by
// WindowTest. The helpers fill in the arguments that stay the same from test to test.
class FloatMenuTest : public WindowTest {
protected:
    // Passes menu bar 0, so the callback has only the slot's panel to tell which window is meant.
    // The data pointer is null unless a test asks for the variant that leaves out the redraw.
    static void floatMenu(const SpectrumSlot& slot, int item, void* data = nullptr) {
        FloatMenuCallback(0, item, data, slot.panel);
    }
    // The callback takes y before x, while these helpers take x first because the drag tests vary
    // mostly x.
    static void rightClick(const SpectrumSlot& slot, int x, int y = 100) {
        GraphCallback(slot.panel, PLOTPANEL_GRAPH, ui::EVENT_RIGHT_CLICK, nullptr, y, x);
    }
    static void rightRelease(const SpectrumSlot& slot, int x, int y = 100) {
        GraphCallback(slot.panel, PLOTPANEL_GRAPH, ui::EVENT_RIGHT_MOUSE_UP, nullptr, y, x);
    }
};

TEST_F(FloatMenuTest, AxisItemsCalledWithMenuBarZeroMarkTheWindowsMenuBar) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    // A pan offset other than zero makes it visible that changing the axis clears it.
    slot.panOffset = 5.0;
    floatMenu(slot, FLOAT_MENU_XUNITS_MZ);
    EXPECT_EQ(slot.xAxisMode, 2);
    EXPECT_EQ(slot.panOffset, 0.0);
    EXPECT_TRUE(checked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_MZ));

    // The axis items exclude one another: marking Frequency has to clear the m/z mark set just
    // before.
    floatMenu(slot, FLOAT_MENU_XUNITS_FREQUENCY);
    EXPECT_EQ(slot.xAxisMode, 3);
    EXPECT_TRUE(checked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_FREQUENCY));
    EXPECT_FALSE(checked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_MZ));
    EXPECT_EQ(xAxisName(slot), "Frequency (kHz)");

    floatMenu(slot, FLOAT_MENU_XUNITS_POINT);
    EXPECT_EQ(slot.xAxisMode, 0);
    EXPECT_TRUE(checked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_POINT));

    // The refusal is a popup and the axis stays as it was, here on points (mode 0) from the step
    // above.
    popups().expectMessage("Plotting Error", "TIME not allowed for Frequency Domain Data");
    floatMenu(slot, FLOAT_MENU_XUNITS_TIME);
    EXPECT_EQ(slot.xAxisMode, 0);

    popups().expectMessage("Analyzer Error", "CHROMATOGRAPH not allowed for Current Data");
    floatMenu(slot, FLOAT_MENU_XUNITS_CHROMAT);

    // The menu's own check marks stay as they were: only the window's menu bar is marked.
    EXPECT_TRUE(checked(gFloatMenuBar, FLOAT_MENU_XUNITS_POINT));
    EXPECT_FALSE(checked(gFloatMenuBar, FLOAT_MENU_XUNITS_FREQUENCY));
}

// A transient opens on the time axis, mode 1. The refused item must leave both the mode and the
// drawn axis name alone.
TEST_F(FloatMenuTest, MzRefusedForATransientLeavesTheAxis) {
    SpectrumSlot& slot = open(0, window_test::transient());
    popups().expectMessage("Analyzer Error", "M/Z not allowed for Current Data");
    floatMenu(slot, FLOAT_MENU_XUNITS_MZ);
    EXPECT_EQ(slot.xAxisMode, 1);
    EXPECT_EQ(xAxisName(slot), "Time (msec)");
}

// Switches both Y settings on and then back, so the marks are seen to be set and cleared on the
// window's own menu bar.
TEST_F(FloatMenuTest, YItemsForwardToTheWindowMenu) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    floatMenu(slot, FLOAT_MENU_YUNITS_RELATIVE);
    EXPECT_EQ(slot.yUnits, 1);
    EXPECT_TRUE(checked(slot.menuBar, PLOTMENU_ATTRIB_YUNITS_RELATIVE));
    floatMenu(slot, FLOAT_MENU_YAXIS_GLOBAL);
    EXPECT_EQ(slot.yScale, 1);
    EXPECT_TRUE(checked(slot.menuBar, PLOTMENU_ATTRIB_YAXIS_GLOBAL));
    floatMenu(slot, FLOAT_MENU_YUNITS_ABSOLUTE);
    floatMenu(slot, FLOAT_MENU_YAXIS_LOCAL);
    EXPECT_EQ(slot.yUnits, 0);
    EXPECT_EQ(slot.yScale, 0);
    EXPECT_FALSE(checked(slot.menuBar, PLOTMENU_ATTRIB_YUNITS_RELATIVE));
    EXPECT_FALSE(checked(slot.menuBar, PLOTMENU_ATTRIB_YAXIS_GLOBAL));
}

TEST_F(FloatMenuTest, ZoomItems) {
    SpectrumSlot& slot = open(0, window_test::transient());
    // On the point axis the cursor positions are point numbers, so they can be compared with the
    // view limits directly.
    floatMenu(slot, FLOAT_MENU_XUNITS_POINT);

    // The cursors are set in reverse order on purpose: 400 and 100 have to give a view from 100 to
    // 400.
    setCursors(slot, 400.0, 100.0);
    floatMenu(slot, FLOAT_MENU_IN);
    EXPECT_DOUBLE_EQ(slot.viewStart, 100.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 400.0);

    // Set to Current (the stored-range rule), then Display from a zoomed view.
    floatMenu(slot, FLOAT_MENU_FULL_SET);
    EXPECT_DOUBLE_EQ(slot.setStart, 100.0);
    EXPECT_DOUBLE_EQ(slot.setEnd, 400.0);
    setCursors(slot, 150.0, 160.0);
    floatMenu(slot, FLOAT_MENU_IN);
    // The view goes from 150-160 back to the stored range 100-400, and the range just left becomes
    // the previous one.
    floatMenu(slot, FLOAT_MENU_FULL_DISPLAY);
    EXPECT_DOUBLE_EQ(slot.viewStart, 100.0);
    EXPECT_DOUBLE_EQ(slot.prevStart, 150.0);

    // Last twice returns to the first range.
    floatMenu(slot, FLOAT_MENU_LAST);
    // Last swaps the current and the previous range. The view returns to 150 and 100 becomes the
    // previous start, so a second Last ends at 100 again.
    EXPECT_DOUBLE_EQ(slot.viewStart, 150.0);
    floatMenu(slot, FLOAT_MENU_LAST);
    EXPECT_DOUBLE_EQ(slot.viewStart, 100.0);

    // With callback data the ranges change but nothing is redrawn.
    const int plot = slot.plotHandle;
    // Only the address matters: a callback data pointer that is not null is what suppresses the
    // redraw.
    int marker = 0;
    floatMenu(slot, FLOAT_MENU_LAST, &marker);
    floatMenu(slot, FLOAT_MENU_ZOOMFULLDISPLAY, &marker);
    // An unchanged plot handle shows that nothing was drawn again. The two items move the view
    // from 100 to 150 and back, so the start ends at 100 with 150 as the previous one.
    EXPECT_EQ(slot.plotHandle, plot);
    EXPECT_DOUBLE_EQ(slot.viewStart, 100.0);
    EXPECT_DOUBLE_EQ(slot.prevStart, 150.0);

    floatMenu(slot, FLOAT_MENU_FULL_RESET);
    // The reset widens the view and the stored range together: the start returns to 1 and the
    // stored end to two below the point count.
    EXPECT_DOUBLE_EQ(slot.viewStart, 1.0);
    EXPECT_DOUBLE_EQ(slot.setEnd, window_test::kPoints - 2.0);

    slot.panOffset = 3.0;
    setCursors(slot, 30.0, 20.0);
    // Opening the exact-zoom panel clears the pan offset and fills in the cursor positions in
    // ascending order, so 30 and 20 appear as left 20 and right 30.
    floatMenu(slot, FLOAT_MENU_EXACT);
    EXPECT_EQ(slot.panOffset, 0.0);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR), 20.0);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR), 30.0);
}

TEST_F(FloatMenuTest, MenusSeparatorsAndUnofferedItemsDoNothing) {
    SpectrumSlot& slot = open(0, window_test::transient());
    const int plot = slot.plotHandle;
    // A copy of the whole slot, taken before the loop, to compare the view limits with afterwards.
    const SpectrumSlot before = slot;
    // Item numbers that must have no effect. When an item is added to the menu or the items are
    // renumbered, this list has to follow.
    for (int item : {0,  1,  2,  8,  9,  14, 15, 16, 22, 23, 26, 27, 30, 34, 36,
                     39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53})
        floatMenu(slot, item);
    EXPECT_EQ(slot.plotHandle, plot);
    EXPECT_EQ(slot.viewStart, before.viewStart);
    EXPECT_EQ(slot.viewEnd, before.viewEnd);
    EXPECT_EQ(gCurrentSlot, 0);
}

// Each refusal is one warning. No window may be opened on the way, so slot 0 stays current and
// slot 1 stays unused.
TEST_F(FloatMenuTest, ChromatogramItemsRefuseOtherWindows) {
    SpectrumSlot& slot = open(0, window_test::transient());
    popups().expectMessage("Warning", "Must Open Spectrum from CHROMATOGRAM window");
    floatMenu(slot, FLOAT_MENU_OPEN_SPECTRUM);
    popups().expectMessage("Warning", "SIC not allowed for current data type");
    floatMenu(slot, FLOAT_MENU_SHOW_SIC);
    // A frequency-domain window not opened from a chromatogram refuses too.
    slot.spectrum.domain = kDomainFrequency;
    // A parent slot of -1 means that the spectrum was not opened from a chromatogram window.
    slot.spectrum.parentSlot = -1;
    popups().expectMessage("Warning", "TIC not allowed for current data type");
    floatMenu(slot, FLOAT_MENU_SHOW_TIC);
    EXPECT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(gSpectrumSlots[1].inUse, 0);
}

TEST_F(FloatMenuTest, CrossLocationAndCursorMode) {
    SpectrumSlot& slot = open(0, window_test::transient());
    floatMenu(slot, FLOAT_MENU_SET_CURSOR_ATT);
    // Starts from the opposite value, so a query that failed to write its result could not pass
    // the check.
    ui::CursorMode mode = ui::CursorMode::SnapToPoint;
    ui::getCursorMode(slot.panel, PLOTPANEL_GRAPH, 3, mode);
    EXPECT_EQ(mode, ui::CursorMode::Free);

    // Cursor 3 is the one whose mode and position these items use. The message prints both
    // coordinates with six decimals.
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 3, 2.0, 1.5);
    popups().expectMessage("Cross Cursor Location", "X: 2.000000   Y: 1.500000");
    floatMenu(slot, FLOAT_MENU_CROSSPOS);

    floatMenu(slot, FLOAT_MENU_SET_CURSOR_DEFAULT);
    ui::getCursorMode(slot.panel, PLOTPANEL_GRAPH, 3, mode);
    EXPECT_EQ(mode, ui::CursorMode::SnapToPoint);
}

// The drag threshold is 20 pixels in either direction: a shorter drag opens the menu, and one of
// 20 or more zooms. Both sides of the limit are tried to the right and to the left.
TEST_F(FloatMenuTest, RightDragOfTwentyPixelsZoomsShorterOpensTheMenu) {
    SpectrumSlot& slot = open(0, window_test::transient());
    floatMenu(slot, FLOAT_MENU_XUNITS_POINT);
    slot.viewStart = 100.0;
    slot.viewEnd = 799.0; // 700 points on a plot area 700 pixels wide: one point per pixel
    // Redraws so that the graph's axis matches the new limits; the zoom converts mouse pixels
    // through that axis.
    Update_Display(slot, 0);

    // 19 pixels: the menu, with the window's check marks; the choice runs.
    rightClick(slot, 100);
    EXPECT_EQ(gRightDragPending, 1);
    // Queues the choice before the release, since the menu opens and is answered inside that call.
    popups().expectPopupMenu(FLOAT_MENU, FLOAT_MENU_YUNITS_RELATIVE);
    rightRelease(slot, 119);
    EXPECT_EQ(gRightDragPending, 0);
    EXPECT_DOUBLE_EQ(slot.viewStart, 100.0);
    EXPECT_EQ(slot.yUnits, 1);
    // The window's marks are copied into the shared menu just before it opens. The choice then
    // changes the window only, which is why Absolute is still marked here although yUnits is
    // already 1.
    EXPECT_TRUE(checked(gFloatMenuBar, FLOAT_MENU_XUNITS_POINT));
    EXPECT_FALSE(checked(gFloatMenuBar, FLOAT_MENU_XUNITS_TIME));
    EXPECT_TRUE(checked(gFloatMenuBar, FLOAT_MENU_YUNITS_ABSOLUTE)); // copied before the choice
    bool dimmed = false;
    ui::getMenuItemDimmed(gFloatMenuBar, FLOAT_MENU_SHOW_SIC, dimmed);
    EXPECT_FALSE(dimmed);
    ui::getMenuItemDimmed(gFloatMenuBar, FLOAT_MENU_IN, dimmed);
    EXPECT_FALSE(dimmed);

    // 20 pixels: a zoom between the two axis values under the mouse, either direction.
    double from = 0.0;
    double to = 0.0;
    // Both pixels are converted before the drag, because the zoom changes the axis and the same
    // pixels would then give other values.
    ui::graphXFromPanelPixel(slot.panel, PLOTPANEL_GRAPH, 100, from);
    ui::graphXFromPanelPixel(slot.panel, PLOTPANEL_GRAPH, 80, to);
    rightClick(slot, 100);
    rightRelease(slot, 80);
    EXPECT_EQ(gRightDragPending, 0);
    // The drag ran leftwards, from 100 to 80, so the release point becomes the start of the view
    // and the click point its end.
    EXPECT_DOUBLE_EQ(slot.viewStart, to);
    EXPECT_DOUBLE_EQ(slot.viewEnd, from);
    EXPECT_DOUBLE_EQ(slot.prevStart, 100.0);

    // The other directions: 19 pixels to the left opens the menu, 20 to the right zoom.
    const double shown = slot.viewStart;
    rightClick(slot, 300);
    // The answer 0 picks no item, so the view has to stay as it is.
    popups().expectPopupMenu(FLOAT_MENU, 0);
    rightRelease(slot, 281);
    EXPECT_DOUBLE_EQ(slot.viewStart, shown);
    rightClick(slot, 300);
    rightRelease(slot, 320);
    EXPECT_NE(slot.viewStart, shown);
}

TEST_F(FloatMenuTest, WithoutQuickZoomEveryReleaseOpensTheMenu) {
    SpectrumSlot& slot = open(0, window_test::transient());
    // With quick zoom off, even a drag of 200 pixels, ten times the limit, opens the menu and
    // leaves the view at its first start of 1.
    gQuickZoom = 0;
    rightClick(slot, 100);
    popups().expectPopupMenu(FLOAT_MENU, 0);
    rightRelease(slot, 300);
    EXPECT_DOUBLE_EQ(slot.viewStart, 1.0);
}

// A click outside does not start a drag, and a release outside does not end one.
TEST_F(FloatMenuTest, ClicksOutsideTheWindowAreIgnored) {
    SpectrumSlot& slot = open(0, window_test::transient());
    rightClick(slot, 5000);
    EXPECT_EQ(gRightDragPending, 0);
    rightClick(slot, 100);
    rightRelease(slot, 100, -3); // nothing: no menu, no zoom
    EXPECT_EQ(gRightDragPending, 1);
    // This release lies 100 pixels from the click at 100, so the pending drag ends in a zoom.
    rightRelease(slot, 200); // the drag still counts
    EXPECT_EQ(gRightDragPending, 0);
    EXPECT_NE(slot.viewStart, 1.0);
}

TEST_F(FloatMenuTest, GraphsOfOtherWindowsLeaveTheSpectrumWindowsAlone) {
    // The petroleomics plot windows bind the same callback to their graphs.
    SpectrumSlot& slot = open(0, window_test::transient());
    // Loads a panel that belongs to no spectrum slot. The callback has to tell by the panel
    // handle, since the control number passed is the same as for a spectrum window.
    const int plot = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
    ASSERT_GT(plot, 0);
    GraphCallback(plot, PLOTPANEL_GRAPH, ui::EVENT_RIGHT_CLICK, nullptr, 100, 100);
    EXPECT_EQ(gRightDragPending, 0);
    GraphCallback(plot, PLOTPANEL_GRAPH, ui::EVENT_RIGHT_MOUSE_UP, nullptr, 100, 300); // no menu, no zoom
    EXPECT_DOUBLE_EQ(slot.viewStart, 1.0);
}

TEST_F(FloatMenuTest, CtrlClickReleasedZoomsToTheShownAxis) {
    SpectrumSlot& slot = open(0, window_test::transient());
    floatMenu(slot, FLOAT_MENU_XUNITS_POINT);
    slot.viewStart = 100.0;
    slot.viewEnd = 200.0;
    Update_Display(slot, 0);

    ui::MouseState mouse;
    // The callback reads the Ctrl key from the global mouse state and not from its arguments, so
    // the state is set before the click.
    mouse.ctrlKey = true;
    ui::setGlobalMouseState(mouse);
    GraphCallback(slot.panel, PLOTPANEL_GRAPH, ui::EVENT_LEFT_CLICK, nullptr, 50, 50);
    EXPECT_EQ(gCtrlZoomPending, 1);
    // Ctrl is let go before the button. The pending flag set by the click is what makes the
    // release zoom.
    ui::setGlobalMouseState(ui::MouseState{});
    GraphCallback(slot.panel, PLOTPANEL_GRAPH, ui::EVENT_LEFT_MOUSE_UP, nullptr, 50, 50);
    EXPECT_EQ(gCtrlZoomPending, 0);
    // The axis already showed 100 to 200, so the zoom leaves the view the same. It still stores
    // that range as the previous one and moves cursors 1 and 2 to its ends.
    EXPECT_DOUBLE_EQ(slot.viewStart, 100.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 200.0);
    EXPECT_DOUBLE_EQ(slot.prevStart, 100.0);
    EXPECT_DOUBLE_EQ(slot.prevEnd, 200.0);
    EXPECT_DOUBLE_EQ(cursorX(slot, 1), 100.0);
    EXPECT_DOUBLE_EQ(cursorX(slot, 2), 200.0);

    // A plain left click starts nothing.
    GraphCallback(slot.panel, PLOTPANEL_GRAPH, ui::EVENT_LEFT_CLICK, nullptr, 50, 50);
    EXPECT_EQ(gCtrlZoomPending, 0);
}

} // namespace
