// Zoom commands of the spectrum windows (In, In All, Last, Full Display, Set
// to Current, Reset, Exact), the exact-zoom panel and panning.
#include "window_test_env.h"

#include "spectrum/calibration_law.h"

#include "platform/ui/events.h"

using window_test::WindowTest;

namespace {

// Drives the zoom commands through the callbacks that the menus, the pan buttons and the
// exact-zoom panel use. The helpers fill in the callback arguments, so a test reads as a series of
// user actions on one window.
class ZoomTest : public WindowTest {
protected:
    // With data left null the command redraws the window; any other pointer makes it change the
    // ranges alone.
    static void plotMenu(const SpectrumSlot& slot, int item, void* data = nullptr) {
        PlotMenuCallback(slot.menuBar, item, data, slot.panel);
    }
    static void pan(const SpectrumSlot& slot, int control) {
        MoveGraph(slot.panel, control, ui::EVENT_COMMIT, nullptr, 0, 0);
    }
    // Sets a range without a zoom command, as the starting point of a step. The redraw is given
    // gCurrentSlot as the index, so the slot passed must be the current one.
    static void setView(SpectrumSlot& slot, double start, double end) {
        slot.viewStart = start;
        slot.viewEnd = end;
        Update_Display(slot, gCurrentSlot);
    }
    // The limits are written as typed, in either order and also outside the axis; ordering and
    // clamping are left to the callback. The button decides between placing the cursors, zooming
    // and closing.
    static void exactZoom(int button, double left, double right) {
        ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR, left);
        ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR, right);
        ManualZoomCallback(gManualZoomPanel, button, ui::EVENT_COMMIT, nullptr, 0, 0);
    }
};

TEST_F(ZoomTest, ZoomInConvertsTheCursorsByAxisMode) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    struct Case {
        int mode;
        double c1, c2;     // cursors, in either order
        double start, end; // displayed range in points
    };
    // Time: 1 ms is 1000 samples at 1 MHz, doubled to point 2000. Frequency: 300 kHz at 100 Hz per
    // point is point 3000. The -1 entries of the m/z row are not compared; its range is worked out
    // in the loop.
    const Case cases[] = {
        {0, 600.0, 200.0, 200.0, 600.0},
        {1, 2.0, 1.0, 2000.0, 4000.0},     // ms: x 2 x bandwidth / 1000
        {2, 200.0, 500.0, -1.0, -1.0},     // m/z: the larger m/z at the smaller point
        {3, 300.0, 100.0, 1000.0, 3000.0}, // kHz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        slot.xAxisMode = c.mode;
        // Each case starts from the full range, which is also what the zoom must leave as the
        // previous range.
        setView(slot, 1.0, 9998.0);
        slot.panOffset = 7.0;
        // The cursors are in the units of the axis mode, so they are set once the graph has been
        // drawn in that mode.
        setCursors(slot, c.c1, c.c2);
        plotMenu(slot, PLOTMENU_ZOOM_IN);
        const double start = c.mode == 2 ? pointOf(500.0, slot.spectrum) : c.start;
        const double end = c.mode == 2 ? pointOf(200.0, slot.spectrum) : c.end;
        EXPECT_NEAR(slot.viewStart, start, 1e-6);
        EXPECT_NEAR(slot.viewEnd, end, 1e-6);
        if (c.mode == 2) {
            // Ties the calibration to a known number: m/z 500 lies near point 1999.9, so the
            // expectations above do not rest on pointOf alone.
            EXPECT_NEAR(start, 2000.0, 0.2);
        }
        EXPECT_DOUBLE_EQ(slot.prevStart, 1.0);
        EXPECT_DOUBLE_EQ(slot.prevEnd, 9998.0);
        EXPECT_EQ(slot.panOffset, 0.0);
    }
}

TEST_F(ZoomTest, ZoomInSearchesTheExplicitXArray) {
    // Index and x value differ by a factor of two, so a cursor taken for an index by mistake would
    // show up in the result.
    SpectrumRecord record = window_test::makeRecord(100, kDomainChromatogram, [](int i) { return float(i); });
    record.xData = sig::DoubleArray::uninitialized(100);
    for (int i = 0; i < 100; ++i)
        record.xData[static_cast<std::size_t>(i)] = 2.0 * i;
    SpectrumSlot& slot = open(0, record);
    for (int mode : {4, 5, 6}) {
        SCOPED_TRACE(mode);
        slot.xAxisMode = mode;
        setView(slot, 1.0, 98.0);
        setCursors(slot, 61.0, 20.0);
        plotMenu(slot, PLOTMENU_ZOOM_IN, &slot); // ranges only
        EXPECT_DOUBLE_EQ(slot.viewStart, 10.0);  // last x <= 20 is x[10]
        // The two ends are rounded differently: 61 lies between x[30] = 60 and x[31] = 62, and the
        // end takes the upper index so that the view covers the cursor.
        EXPECT_DOUBLE_EQ(slot.viewEnd, 31.0);    // 1 + last index with x <= 61
    }
    // A limit that no index meets keeps its bound.
    slot.xAxisMode = 4;
    setView(slot, 1.0, 98.0);
    // x[0] is 0, so no index has x <= -5 and the start stays at 1, while the end is found as
    // before.
    setCursors(slot, -5.0, 61.0);
    plotMenu(slot, PLOTMENU_ZOOM_IN, &slot);
    EXPECT_DOUBLE_EQ(slot.viewStart, 1.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 31.0);
}

TEST_F(ZoomTest, ZoomInTakesTheMassRangeThenTheRightDragThenTheCursors) {
    SpectrumSlot& slot = open(0, window_test::transient());
    slot.xAxisMode = 0;
    setCursors(slot, 100.0, 200.0);
    // All three sources are armed at once, with different ranges, so the result tells which was
    // used. The mass range and the drag are given in reverse order and must come out sorted.
    gMassRangeZoomPending = 1;
    gMassRangeLeft = 500.0;
    gMassRangeRight = 400.0;
    gRightDragPending = 1;
    gRightDragStartX = 900.0;
    gRightDragEndX = 700.0;

    plotMenu(slot, PLOTMENU_ZOOM_IN);
    // On the point axis the mass range is taken as point numbers: the limits are read in the units
    // of the axis shown.
    EXPECT_DOUBLE_EQ(slot.viewStart, 400.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 500.0);
    EXPECT_EQ(gMassRangeZoomPending, 0);
    // The zoom uses up its own source only; the drag stays pending for the next call.
    EXPECT_EQ(gRightDragPending, 1);

    plotMenu(slot, PLOTMENU_ZOOM_IN);
    EXPECT_DOUBLE_EQ(slot.viewStart, 700.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 900.0);
    EXPECT_EQ(gRightDragPending, 0);

    // Both flags are now cleared, so the cursors set at the start decide.
    plotMenu(slot, PLOTMENU_ZOOM_IN);
    EXPECT_DOUBLE_EQ(slot.viewStart, 100.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 200.0);
}

TEST_F(ZoomTest, CallbackDataChangesTheRangesWithoutRedrawing) {
    SpectrumSlot& slot = open(0, window_test::transient());
    slot.xAxisMode = 0;
    // A redraw replaces the plot and with it the handle, so an unchanged handle means that nothing
    // was drawn.
    const int plot = slot.plotHandle;
    // Its content does not matter; the address serves as a callback pointer that is not null.
    int marker = 0;
    for (int item :
         {PLOTMENU_ZOOM_IN, PLOTMENU_ZOOM_LAST, PLOTMENU_ZOOM_FULL_DISPLAY, PLOTMENU_ZOOM_FULL_RESET})
        plotMenu(slot, item, &marker);
    EXPECT_EQ(slot.plotHandle, plot);
    EXPECT_DOUBLE_EQ(slot.viewEnd, window_test::kPoints - 1.0); // Reset's end, not yet clamped by a redraw
    // The same command without data draws, which shows that the handle is a fit sign of a redraw.
    plotMenu(slot, PLOTMENU_ZOOM_LAST);
    EXPECT_NE(slot.plotHandle, plot);
}

TEST_F(ZoomTest, LastSwapsTheDisplayedAndPreviousRanges) {
    SpectrumSlot& slot = open(0, window_test::transient());
    slot.xAxisMode = 0;
    setCursors(slot, 100.0, 300.0);
    plotMenu(slot, PLOTMENU_ZOOM_IN);
    // The window opened on 1 - 9998, which the zoom kept as the previous range. Last exchanges the
    // pair, so a second Last returns to the zoomed range.
    plotMenu(slot, PLOTMENU_ZOOM_LAST);
    EXPECT_DOUBLE_EQ(slot.viewStart, 1.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 9998.0);
    plotMenu(slot, PLOTMENU_ZOOM_LAST);
    EXPECT_DOUBLE_EQ(slot.viewStart, 100.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 300.0);
}

TEST_F(ZoomTest, FullDisplaySetToCurrentAndReset) {
    SpectrumSlot& slot = open(0, window_test::transient());
    slot.xAxisMode = 0;

    // Display on a window already showing its stored range.
    plotMenu(slot, PLOTMENU_ZOOM_FULL_DISPLAY);
    // The previous range is written even though the view does not change.
    EXPECT_DOUBLE_EQ(slot.prevStart, slot.setStart);
    EXPECT_DOUBLE_EQ(slot.prevEnd, slot.setEnd);

    // Set to Current: the stored range follows the view, extremes recomputed, no redraw.
    setView(slot, 3.0, 5.0); // samples -40, -3, 34 (i * 37 mod 101 - 50)
    // Taken after setView, which itself redraws; the handle then has to survive Set to Current.
    const int plot = slot.plotHandle;
    slot.panOffset = 3.0;
    plotMenu(slot, PLOTMENU_ZOOM_FULL_SET);
    EXPECT_DOUBLE_EQ(slot.setStart, 3.0);
    EXPECT_DOUBLE_EQ(slot.setEnd, 5.0);
    // The extremes sit on the two end points, 34 at point 5 and -40 at point 3, so both ends of
    // the range must be included in the search.
    EXPECT_FLOAT_EQ(slot.yMax, 34.0f);
    EXPECT_FLOAT_EQ(slot.yMin, -40.0f);
    EXPECT_EQ(slot.panOffset, 0.0);
    EXPECT_EQ(slot.plotHandle, plot);

    setView(slot, 100.0, 200.0);
    // The view has left the stored range, so this shows that Full Display returns to what Set to
    // Current stored and keeps 100 as the way back.
    plotMenu(slot, PLOTMENU_ZOOM_FULL_DISPLAY);
    EXPECT_DOUBLE_EQ(slot.viewStart, 3.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 5.0);
    EXPECT_DOUBLE_EQ(slot.prevStart, 100.0);

    // Reset: direct mode from point 1; heterodyne, x/y lists and chromatograms from point 0.
    struct Case {
        int detectMode, domain;
        double start;
    };
    for (const Case c : {Case{0, kDomainTransient, 1.0}, Case{1, kDomainFrequency, 0.0},
                         Case{0, kDomainXyList, 0.0}, Case{0, kDomainChromatogram, 0.0}}) {
        // The record is changed in place and keeps its samples, so the cases differ just in the
        // fields that choose the starting point.
        slot.spectrum.detectMode = c.detectMode;
        slot.spectrum.domain = c.domain;
        setView(slot, 100.0, 200.0);
        plotMenu(slot, PLOTMENU_ZOOM_FULL_RESET);
        EXPECT_DOUBLE_EQ(slot.viewStart, c.start);
        // Reset writes the previous range as well, so Zoom Last does not lead back to 100 - 200
        // afterwards.
        EXPECT_DOUBLE_EQ(slot.prevStart, c.start);
        EXPECT_DOUBLE_EQ(slot.viewEnd, window_test::kPoints - 2.0);
        EXPECT_DOUBLE_EQ(slot.setStart, 1.0); // the stored range never starts below point 1
        EXPECT_DOUBLE_EQ(slot.setEnd, window_test::kPoints - 2.0);
        // 37 and 101 have no common factor, so any 101 samples in a row take each value from -50
        // to 50, and the maximum of the whole record is 50.
        EXPECT_FLOAT_EQ(slot.yMax, 50.0f);
    }
}

TEST_F(ZoomTest, InAllZoomsEveryWindowToTheSameNumbers) {
    SpectrumSlot& mz = open(1, window_test::magnitudeSpectrum());
    plotMenu(mz, PLOTMENU_ATTRIB_XUNITS_MZ);
    SpectrumSlot& freq = open(4, window_test::magnitudeSpectrum());
    plotMenu(freq, PLOTMENU_ATTRIB_XUNITS_FREQUENCY);
    SpectrumSlot& point = open(7, window_test::transient());
    plotMenu(point, PLOTMENU_ATTRIB_XUNITS_POINT);

    // The numbers 300 and 600 are read by each window in its own units: as points here, as m/z in
    // the first window and as kHz in the second.
    setCursors(point, 600.0, 300.0);
    plotMenu(point, PLOTMENU_ZOOM_INALL);
    // The command works on the other windows too and has to come back to the one it started from.
    EXPECT_EQ(gCurrentSlot, 7);
    EXPECT_NEAR(mz.viewStart, pointOf(600.0, mz.spectrum), 1e-6);
    EXPECT_NEAR(mz.viewEnd, pointOf(300.0, mz.spectrum), 1e-6);
    // 300 kHz at 100 Hz per point.
    EXPECT_NEAR(freq.viewStart, 3000.0, 1e-6);
    EXPECT_NEAR(freq.viewEnd, 6000.0, 1e-6);
    EXPECT_DOUBLE_EQ(point.viewStart, 300.0);
    EXPECT_DOUBLE_EQ(point.viewEnd, 600.0);
    // The common limits are left in the exact-zoom panel, already in order.
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR), 300.0);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR), 600.0);
}

TEST_F(ZoomTest, ExactShowsThePanelWithTheOrderedCursors) {
    SpectrumSlot& slot = open(0, window_test::transient());
    setCursors(slot, 3.5, 1.25);
    slot.panOffset = 4.0;
    plotMenu(slot, PLOTMENU_ZOOM_EXACT);
    bool visible = false;
    ui::getPanelVisible(gManualZoomPanel, visible);
    EXPECT_TRUE(visible);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR), 1.25);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR), 3.5);
    // Opening the panel is enough to clear the pan step; no zoom has taken place yet.
    EXPECT_EQ(slot.panOffset, 0.0);

    ManualZoomCallback(gManualZoomPanel, MANUALZOOM_CANCEL, ui::EVENT_COMMIT, nullptr, 0, 0);
    ui::getPanelVisible(gManualZoomPanel, visible);
    EXPECT_FALSE(visible);
}

TEST_F(ZoomTest, ExactZoomOrdersAndClampsTheLimits) {
    SpectrumSlot& slot = open(0, window_test::transient());
    slot.xAxisMode = 0;
    setView(slot, 1.0, 1000.0);
    plotMenu(slot, PLOTMENU_ZOOM_FULL_SET); // stored range [1, 1000], drawn point by point
    // The view is now narrower than the stored range, so the steps below can tell which of the two
    // a button works from.
    setView(slot, 100.0, 200.0);

    // OK only places the cursors; the limits are ordered and written back.
    exactZoom(MANUALZOOM_OK, 190.0, 120.0);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR), 120.0);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR), 190.0);
    EXPECT_DOUBLE_EQ(cursorX(slot, 1), 120.0);
    EXPECT_DOUBLE_EQ(cursorX(slot, 2), 190.0);
    EXPECT_DOUBLE_EQ(slot.viewStart, 100.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 200.0);

    // Zoom starts from the whole stored range, then zooms in.
    exactZoom(MANUALZOOM_ZOOM, 900.0, 300.0);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR), 300.0);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR), 900.0);
    EXPECT_DOUBLE_EQ(slot.viewStart, 300.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 900.0);
    // The previous range is the stored one and not 100 - 200, because the whole range is displayed
    // first; Zoom Last therefore returns to 1 - 1000.
    EXPECT_DOUBLE_EQ(slot.prevStart, 1.0);
    EXPECT_DOUBLE_EQ(slot.prevEnd, 1000.0);

    // Outside the axis [1, 1000]: left below the minimum, right above the maximum. The user is
    // told of limits held to the axis, once for each zoom.
    popups().expectMessage("Zoom Range",
                           "Zoom Range -50.0000 - 20000.0000 reaches beyond the window's x axis, "
                           "which runs from 1.0000 to 1000.0000.\nThe zoom uses 1.0000 - 1000.0000.");
    // Both limits are outside and are held separately, -50 to 1 and 20000 to 1000; the panel then
    // shows what was used.
    exactZoom(MANUALZOOM_ZOOM, -50.0, 20000.0);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR), 1.0);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR), 1000.0);

    // Left at or above the maximum becomes the maximum less 1.0.
    popups().expectMessage("Zoom Range",
                           "Zoom Range 1000.0000 - 1001.0000 reaches beyond the window's x axis, "
                           "which runs from 1.0000 to 1000.0000.\nThe zoom uses 999.0000 - 1000.0000.");
    exactZoom(MANUALZOOM_ZOOM, 1000.0, 1001.0);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR), 999.0);
    EXPECT_DOUBLE_EQ(number(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR), 1000.0);
    // The range keeps a width of one point where clamping alone would have given 1000 - 1000.
    EXPECT_DOUBLE_EQ(slot.viewStart, 999.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 1000.0);
}

TEST_F(ZoomTest, PanningIsOnlyForMassAndFrequency) {
    SpectrumRecord record = window_test::transient();
    // Modes 4 to 6 take their x values from this array, so the record needs one; zeros will do, as
    // the test looks at the refusal alone.
    record.xData = sig::DoubleArray::zeros(window_test::kPoints);
    SpectrumSlot& slot = open(0, record);
    for (int mode : {0, 1, 4, 5, 6}) {
        slot.xAxisMode = mode;
        // Each pan raises its own popup, so the message is expected anew for each mode. Modes 2
        // and 3, m/z and frequency, are left out because they do pan.
        popups().expectMessage("Zoom Error", "Panning function only for Mass and Frequency at this time");
        pan(slot, PLOTPANEL_MOVE_RIGHT);
        EXPECT_EQ(slot.panOffset, 0.0);
    }
}

TEST_F(ZoomTest, FrequencyPanStepsByTheFirstVisibleWidth) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    plotMenu(slot, PLOTMENU_ATTRIB_XUNITS_FREQUENCY);
    setView(slot, 1000.0, 1999.0); // 100.0 .. 199.9 kHz

    pan(slot, PLOTPANEL_MOVE_RIGHT);
    // The step is kept in axis units, here kHz: 199.9 - 100.0. The old right edge becomes the new
    // left edge and the step is added to it, giving 199.9 - 299.8 kHz.
    EXPECT_NEAR(slot.panOffset, 99.9, 1e-9);
    EXPECT_NEAR(slot.viewStart, 1999.0, 1e-6);
    EXPECT_NEAR(slot.viewEnd, 2998.0, 1e-6);
    EXPECT_DOUBLE_EQ(slot.prevStart, 1000.0);

    // The step stays when the visible width changes, and after Zoom Last.
    setView(slot, 3000.0, 3499.0);
    pan(slot, PLOTPANEL_MOVE_LEFT);
    // The visible width is now 49.9 kHz, but the kept step of 99.9 is used: the new view ends at
    // the old left edge, 300 kHz, and begins at 200.1. The view is as wide as the step again.
    EXPECT_NEAR(slot.viewStart, 3000.0 - 999.0, 1e-6);
    EXPECT_NEAR(slot.viewEnd, 3000.0, 1e-6);
    plotMenu(slot, PLOTMENU_ZOOM_LAST);
    EXPECT_DOUBLE_EQ(slot.viewStart, 3000.0);
    EXPECT_NEAR(slot.panOffset, 99.9, 1e-9);

    // A zoom clears it: the next pan takes the visible width again.
    setCursors(slot, 400.0, 450.0);
    plotMenu(slot, PLOTMENU_ZOOM_IN);
    EXPECT_EQ(slot.panOffset, 0.0);
    pan(slot, PLOTPANEL_MOVE_RIGHT);
    // One point is 0.1 kHz, so the tolerance lets an edge of the drawn range be off by one point.
    EXPECT_NEAR(slot.panOffset, 50.0, 0.11);
}

TEST_F(ZoomTest, FrequencyPanRefusalsAtTheEndsOfTheData) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    plotMenu(slot, PLOTMENU_ATTRIB_XUNITS_FREQUENCY);

    // The view covers 0.1 - 50 kHz, so a step of 49.9 to the left would begin below 0.
    setView(slot, 1.0, 500.0);
    popups().expectMessage("Zoom Error", "Can Not Zoom Any Further - Reached End of Data.");
    pan(slot, PLOTPANEL_MOVE_LEFT);
    // A refused pan keeps no step, so the next one measures the visible width afresh.
    EXPECT_EQ(slot.panOffset, 0.0);
    EXPECT_DOUBLE_EQ(slot.viewStart, 1.0);

    // The view ends at 999.8 kHz; another 99.8 would pass the end of the data at 1000 kHz.
    setView(slot, 9000.0, 9998.0);
    popups().expectMessage("Zoom Error", "Can Not Zoom Any Further - Reached End of Data.");
    pan(slot, PLOTPANEL_MOVE_RIGHT);
    EXPECT_DOUBLE_EQ(slot.viewStart, 9000.0);

    // Left of the stored range's start.
    slot.setStart = 1000.0;
    // The step is 10 kHz, so the pan would reach down to 100 kHz, which is point 1000, where the
    // stored range starts. There is still data below it, and the message points to Reset.
    setView(slot, 1100.0, 1200.0);
    popups().expectMessage("Zoom Error",
                           "Can Not Zoom Any Further - Reached End of Data. Try Zoom Full>Reset");
    pan(slot, PLOTPANEL_MOVE_LEFT);
    EXPECT_DOUBLE_EQ(slot.viewStart, 1100.0);
    EXPECT_EQ(slot.panOffset, 0.0);
}

TEST_F(ZoomTest, MassPanMovesAndRefusesAtTheEnds) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    plotMenu(slot, PLOTMENU_ATTRIB_XUNITS_MZ);

    setView(slot, 2000.0, 2999.0); // m/z 500 down to 333.4
    const double low = SPt_tomass(2999.0, slot.spectrum);
    const double top = SPt_tomass(2000.0, slot.spectrum);
    pan(slot, PLOTPANEL_MOVE_RIGHT);
    // To the right means to higher m/z and so to lower points. The old top edge becomes the new
    // low edge at point 2000, and the view starts one width higher, near m/z 666.5.
    EXPECT_NEAR(slot.viewStart, pointOf(top + (top - low), slot.spectrum), 1e-6);
    EXPECT_NEAR(slot.viewEnd, 2000.0, 1e-6);
    plotMenu(slot, PLOTMENU_ZOOM_LAST);
    EXPECT_DOUBLE_EQ(slot.viewStart, 2000.0);
    EXPECT_DOUBLE_EQ(slot.viewEnd, 2999.0);

    // Zoom Last keeps the pan step, so it is cleared by hand to let the next pan use its own
    // visible width.
    slot.panOffset = 0.0;
    // The view shows about m/z 125 down to 100; 25 lower is m/z 75, near point 13300, past the
    // last point.
    setView(slot, 8000.0, 9998.0); // low m/z end: a left pan runs past the stored end
    popups().expectMessage("Zoom Error", "Can Not Zoom Any Further - Reached End of Data");
    pan(slot, PLOTPANEL_MOVE_LEFT);

    setView(slot, 1.0, 999.0); // high m/z end
    popups().expectMessage("Zoom Error",
                           "Can Not Zoom Any Further - Reached End of Data. Try Zoom Full>Reset");
    pan(slot, PLOTPANEL_MOVE_RIGHT);

    // The width is about 800, so the low edge would move from m/z 200 to about -600, which no
    // point can show.
    setView(slot, 1000.0, 5000.0); // m/z 200 .. 1000: the new low edge would be below 0
    popups().expectMessage("Zoom Error", "Can Not Zoom Any Further - Reached End of Data.");
    pan(slot, PLOTPANEL_MOVE_LEFT);
    EXPECT_DOUBLE_EQ(slot.viewStart, 1000.0);
    EXPECT_EQ(slot.panOffset, 0.0);
}

TEST_F(ZoomTest, ReDrawGraphWritesTheCurrentWindowsReadoutsForTwoLimits) {
    EXPECT_EQ(ReDrawGraph(1.0, 2.0), 0); // no window: nothing to write
    SpectrumSlot& slot = open(0, window_test::transient());
    // The third cursor is set free so that it can stand at -4, away from the trace.
    ui::setCursorMode(slot.panel, PLOTPANEL_GRAPH, 3, ui::CursorMode::Free);
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 3, 2.5, -4.0);
    // The limits come in falling order and are written in rising order. The read-out of 30 agrees
    // with their middle, 452.5, over their distance, 15.
    EXPECT_EQ(ReDrawGraph(460.0, 445.0), 0);
    EXPECT_EQ(text(slot.panel, PLOTPANEL_ZOOM), "445.000000 - 460.000000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_ZOOM_DIFFERENCE), "15.000000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_RP), "30");
    // This read-out shows the position of the third cursor and does not depend on the two limits.
    EXPECT_EQ(text(slot.panel, PLOTPANEL_CROSS), "2.500000 , -4.000000");
    ReDrawGraph(7.0, 7.0);
    EXPECT_EQ(text(slot.panel, PLOTPANEL_RP), "infinity");
}

TEST_F(ZoomTest, ZoomFullAllShowsEveryStoredRangeAndKeepsTheCurrentSlot) {
    // With no window open the command has nothing to do and must leave the current slot at -1.
    ZoomFull_callback(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(gCurrentSlot, -1);

    SpectrumSlot& a = open(2, window_test::transient());
    SpectrumSlot& b = open(6, window_test::transient());
    setView(b, 10.0, 20.0);
    // open left slot 6 current, which suited the first setView; the index is changed by hand
    // because setView draws with it.
    gCurrentSlot = 2;
    setView(a, 30.0, 40.0);
    FloatMenuCallback(0, FLOAT_MENU_ZOOMFULLALL, nullptr, a.panel);
    EXPECT_EQ(gCurrentSlot, 2);
    EXPECT_DOUBLE_EQ(a.viewStart, 1.0);
    EXPECT_DOUBLE_EQ(b.viewStart, 1.0);
    // Each window keeps its own previous range, so Zoom Last can undo the command window by
    // window.
    EXPECT_DOUBLE_EQ(a.prevStart, 30.0);
    EXPECT_DOUBLE_EQ(b.prevStart, 10.0);
}

} // namespace
