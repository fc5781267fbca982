// The window actions called as plain functions, as the commands call them: they act on the
// current window, a deferred redraw leaves the drawn trace alone, the exact zoom corrects its
// limits into the axis, the x-axis actions switch units or refuse, and the read-outs follow
// the cursors.
#include "window_test_env.h"

#include "windows/cursor_readouts.h"
#include "windows/lcms_scans.h"
#include "windows/window_actions.h"

#include "spectrum/calibration_law.h"

#include <string>

using window_test::WindowTest;

namespace {

// Fixture for the actions called directly, without a menu callback in between. The environment's
// open draws a window and makes it current, so the window opened last is the one the actions work
// on.
class WindowActionsTest : public WindowTest {
protected:
    // The first point the graph's trace shows.
    static double firstDrawnX() { return gScreenCount > 0 ? gScreenX[0] : -1.0; }
};

TEST_F(WindowActionsTest, ActionsActOnTheCurrentWindowOnly) {
    SpectrumSlot& other = open(0, window_test::transient());
    SpectrumSlot& current = open(1, window_test::magnitudeSpectrum());
    ASSERT_EQ(gCurrentSlot, 1);
    const double otherStart = other.viewStart;
    const double otherEnd = other.viewEnd;

    setCursors(current, 2000.0, 3000.0);
    showDataPointAxis(current.menuBar);
    // An axis switch keeps the cursors on their data points, not on their numbers, so 2000 and
    // 3000 are set again to mean points.
    setCursors(current, 2000.0, 3000.0);
    zoomIn();
    EXPECT_DOUBLE_EQ(current.viewStart, 2000.0);
    EXPECT_DOUBLE_EQ(current.viewEnd, 3000.0);
    zoomFullReset();
    EXPECT_DOUBLE_EQ(current.setStart, 1.0);

    EXPECT_EQ(other.viewStart, otherStart);
    EXPECT_EQ(other.viewEnd, otherEnd);
    EXPECT_EQ(other.xAxisMode, kAxisTime);

    // Without a current window nothing happens, and nothing fails.
    gCurrentSlot = -1;
    zoomIn();
    zoomFullReset();
    // The menu bar belongs to an open window, yet its axis stays on points: the target comes from
    // gCurrentSlot, not from the argument.
    showMzAxis(current.menuBar);
    EXPECT_EQ(current.xAxisMode, kAxisPoint);
}

TEST_F(WindowActionsTest, ADeferredRedrawChangesTheRangesAndLeavesTheTrace) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    showDataPointAxis(slot.menuBar);
    const double drawnFrom = firstDrawnX();
    // Any value but zero, so that the check below proves that a deferred zoom clears the pan step
    // too.
    slot.panOffset = 5.0;
    setCursors(slot, 4000.0, 4100.0);

    zoomIn(false);
    EXPECT_DOUBLE_EQ(slot.viewStart, 4000.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 4100.0);
    EXPECT_EQ(slot.panOffset, 0.0);
    EXPECT_EQ(firstDrawnX(), drawnFrom); // not drawn yet

    // Last swaps the displayed and previous ranges, so 4000 - 4100 becomes the previous one. The
    // second call swaps it back and draws, which is why the trace then begins at 4000.
    zoomLast(false);
    EXPECT_DOUBLE_EQ(slot.prevStart, 4000.0);
    EXPECT_EQ(firstDrawnX(), drawnFrom);
    zoomLast();
    EXPECT_DOUBLE_EQ(firstDrawnX(), 4000.0); // drawn now

    zoomFullReset(false);
    EXPECT_DOUBLE_EQ(slot.viewStart, 1.0);
    EXPECT_DOUBLE_EQ(firstDrawnX(), 4000.0);
    zoomFullDisplay();
    EXPECT_DOUBLE_EQ(firstDrawnX(), 1.0);
}

TEST_F(WindowActionsTest, ExactZoomCorrectsItsLimitsIntoTheAxis) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    showDataPointAxis(slot.menuBar);
    double amin = 0.0;
    double amax = 0.0;
    zoomFullDisplay();
    // The limits come from the drawn axis after a full display. The cases build on them, and the
    // two assertions make sure that 2000 - 3000 lies inside.
    xRange(slot, amin, amax);
    ASSERT_LT(amin, 100.0);
    ASSERT_GT(amax, 9000.0);

    struct Case {
        const char* name;
        double left, right;         // typed into the fields
        double wantLeft, wantRight; // the fields afterwards, and the displayed range
    };
    // In the last row the right limit is cut to amax, where the left one already stands. The left
    // limit moves to amax - 1, so the range never becomes empty.
    const Case cases[] = {
        {"inside", 2000.0, 3000.0, 2000.0, 3000.0},
        {"swapped", 3000.0, 2000.0, 2000.0, 3000.0},
        {"left below the axis", amin - 500.0, 3000.0, amin, 3000.0},
        {"right beyond the axis", 2000.0, amax + 500.0, 2000.0, amax},
        {"left at the axis end", amax, amax + 10.0, amax - 1.0, amax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR, c.left);
        ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR, c.right);
        // True zooms, false places the cursors. The cases share one window: the third follows a
        // zoom to 2000 - 3000 and still reaches amin, so the zoom does not start from the view of
        // the moment.
        applyManualZoom(gManualZoomPanel, true, nullptr);
        EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR), c.wantLeft);
        EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR), c.wantRight);
        EXPECT_DOUBLE_EQ(slot.viewStart, c.wantLeft);
        EXPECT_DOUBLE_EQ(slot.viewEnd, c.wantRight);
    }

    // OK only places the cursors, kept inside the axis shown: the view stays.
    zoomFullDisplay();
    ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR, 2500.0);
    ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR, 2600.0);
    const double start = slot.viewStart;
    applyManualZoom(gManualZoomPanel, false, nullptr);
    EXPECT_EQ(slot.viewStart, start);
    EXPECT_EQ(cursorX(slot, 1), 2500.0);
    EXPECT_EQ(cursorX(slot, 2), 2600.0);
    EXPECT_EQ(text(slot.panel, PLOTPANEL_ZOOM), "2500.000000 - 2600.000000");
}

// One row for each x-axis action. A row with a checked item is a switch and has no popup texts; a
// row with 0 is a refusal and needs both texts.
struct AxisCase {
    const char* name;
    void (*action)(int menuBar);
    int checkedItem;   // 0: refused, nothing checked anew
    const char* title; // refusal popup
    const char* message;
    int mode; // x-axis mode afterwards
    const char* axisName;
};

class WindowAxisActionTest : public WindowActionsTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(WindowAxisActionTest, SwitchesOrRefusesAsItsMenuItem) {
    const AxisCase& c = GetParam();
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    showDataPointAxis(slot.menuBar);
    slot.viewStart = 1000.0;
    slot.viewEnd = 3000.0;
    ui::setCtrlWidth(slot.panel, PLOTPANEL_GRAPH, 1100);
    // The range fields are plain members, and the graph follows them at the next Update_Display.
    // The cursors are placed after it, on the axis it has drawn.
    Update_Display(slot, 0);
    setCursors(slot, 1500.0, 2500.0);
    slot.panOffset = 7.0;
    // The popup comes up inside the action, so it has to be expected before the call.
    if (c.title)
        popups().expectMessage(c.title, c.message);

    c.action(slot.menuBar);

    EXPECT_EQ(slot.panOffset, 0.0); // cleared also by a refusal
    EXPECT_EQ(slot.xAxisMode, c.mode);
    EXPECT_EQ(xAxisName(slot), c.axisName);
    if (c.checkedItem != 0) {
        EXPECT_TRUE(checked(slot.menuBar, c.checkedItem));
        if (c.checkedItem != PLOTMENU_ATTRIB_XUNITS_POINT) {
            EXPECT_FALSE(checked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_POINT));
        }
        // The zoom cursors still mark points 1500 and 2500.
        EXPECT_NEAR(axisValueToPoint(slot, slot.xAxisMode, cursorX(slot, 1)), 1500.0, 1e-6);
        // The tolerance covers the way through the axis units and back: point 2500 stands at 250
        // kHz (2500 x 100 Hz) or at m/z 399.984.
        EXPECT_NEAR(axisValueToPoint(slot, slot.xAxisMode, cursorX(slot, 2)), 2500.0, 1e-6);
    } else {
        EXPECT_TRUE(checked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_POINT));
        EXPECT_EQ(cursorX(slot, 1), 1500.0);
    }
}

// The record is a frequency spectrum, so three axes are accepted and three refused. The row names
// become test names and must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Axes, WindowAxisActionTest,
    ::testing::Values(AxisCase{"Frequency", showFrequencyAxis, PLOTMENU_ATTRIB_XUNITS_FREQUENCY, nullptr,
                               nullptr, kAxisFrequency, "Frequency (kHz)"},
                      AxisCase{"Mz", showMzAxis, PLOTMENU_ATTRIB_XUNITS_MZ, nullptr, nullptr, kAxisMz, "m/z"},
                      AxisCase{"DataPoint", showDataPointAxis, PLOTMENU_ATTRIB_XUNITS_POINT, nullptr, nullptr,
                               kAxisPoint, "data point"},
                      AxisCase{"TimeRefused", showTimeAxis, 0, "Plotting Error",
                               "TIME not allowed for Frequency Domain Data", kAxisPoint, "data point"},
                      AxisCase{"PeakListRefused", showPeakListAxis, 0, "Analyzer Error",
                               "PEAKS not allowed for TIME DOMAIN Data", kAxisPoint, "data point"},
                      AxisCase{"ChromatogramRefused", showChromatogramAxis, 0, "Analyzer Error",
                               "CHROMATOGRAPH not allowed for Current Data", kAxisPoint, "data point"}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return info.param.name; });

TEST_F(WindowActionsTest, ReadoutsFollowTheCursorsOfTheCurrentWindow) {
    SpectrumSlot& other = open(0, window_test::transient());
    SpectrumSlot& current = open(1, window_test::magnitudeSpectrum());
    showDataPointAxis(current.menuBar);
    const std::string otherZoom = text(other.panel, PLOTPANEL_ZOOM);

    setCursors(current, 999.5, 1000.5);
    refreshCurrentWindowReadouts(current.panel);
    EXPECT_EQ(text(current.panel, PLOTPANEL_ZOOM), "999.500000 - 1000.500000");
    EXPECT_EQ(text(current.panel, PLOTPANEL_ZOOM_DIFFERENCE), "1.000000");
    // Agrees with the middle of the cursors, 1000, divided by their distance, 1.
    EXPECT_EQ(text(current.panel, PLOTPANEL_RP), "1000");

    // Moved on another window's panel, the read-outs written are the current window's.
    setCursors(current, 2000.0, 2000.0);
    refreshCurrentWindowReadouts(other.panel);
    // Equal cursors have the distance 0, for which a word is shown instead of a quotient.
    EXPECT_EQ(text(current.panel, PLOTPANEL_RP), "infinity");
    EXPECT_EQ(text(other.panel, PLOTPANEL_ZOOM), otherZoom);

    // A panel that is no spectrum window changes nothing.
    setCursors(current, 3000.0, 3100.0);
    refreshCurrentWindowReadouts(gManualZoomPanel);
    // The text of the step before is still there; cursors at 3000 and 3100 would have given a
    // number.
    EXPECT_EQ(text(current.panel, PLOTPANEL_RP), "infinity");

    // After a zoom the read-outs show the cursors where the zoom left them.
    zoomIn();
    // The refresh before was ignored, so this text can only come from the zoom itself.
    EXPECT_EQ(text(current.panel, PLOTPANEL_ZOOM), "3000.000000 - 3100.000000");
}

TEST_F(WindowActionsTest, TheAutomaticMassRangeZoomsToItsClippedRange) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    slot.initialZoomPending = 0;
    showMzAxis(slot.menuBar);
    double lo = 0.0;
    double hi = 0.0;
    xRange(slot, lo, hi);
    gMassRangeLeft = 400.0;
    gMassRangeRight = hi + 1000.0; // beyond the axis: clipped to its end
    doMassRange();
    // The m/z falls as the point index grows, so the upper limit gives the start of the view and
    // 400, near point 2500, gives its end.
    EXPECT_NEAR(slot.viewStart, pointOf(hi, slot.spectrum), 1e-6);
    EXPECT_NEAR(slot.viewEnd, pointOf(400.0, slot.spectrum), 1e-6);
    EXPECT_EQ(gMassRangeRight, hi + 1000.0); // the setting keeps its value
    // A flag left at 1 would make the next Zoom In take the mass range instead of the cursors.
    EXPECT_EQ(gMassRangeZoomPending, 0);
}

} // namespace
