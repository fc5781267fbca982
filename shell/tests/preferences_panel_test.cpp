// The preferences panel after a full start-up: the drop-reader radios, the switches that dim
// each other, the automatic m/z range, the live preview and Cancel, the decimals that reach
// the peak-search panel and the calibration table, and saving and loading a preference set.
#include "program_test_env.h"

#include "windows/preferences_panel.h"
#include "windows/spectrum_window.h"
#include "windows/tests/window_test_env.h"

#include "program/window_state.h"

#include "platform/ui/controls.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"

#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <cmath>

using program_test::ProgramTest;

namespace {

// Tests work the pages as a user would: they write a control, run its callback, and then look at
// the preference variables, the other controls and the spectrum window. Those three can differ,
// since edits reach the variables at once, the window only with the preview on or through Apply,
// and Cancel puts back the window alone. Spectra are placed in a slot directly and drawn by the
// program's own display functions, so no file has to be read.
class PreferencesPanelTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
    }

    static void menu(int item) { MenuCallback(gMainMenuBar, item, nullptr, gMainPanel); }
    static void show() { menu(PARENTMENU_FILE_PREFERENCE); }
    // Runs the control's callback directly, which works on a dimmed control too.
    static void press(int panel, int control) { ui::callCtrlCallback(panel, control, ui::EVENT_COMMIT); }
    // The value has to be in place before the callback runs, because the callback reads it from
    // the control. Tests that call setCtrlVal() alone change a control without anything reacting
    // to it.
    static void set(int panel, int control, int value) {
        ui::setCtrlVal(panel, control, value);
        press(panel, control);
    }
    static bool dimmed(int panel, int control) {
        bool d = false;
        ui::getCtrlDimmed(panel, control, d);
        return d;
    }
    static int value(int panel, int control) { return ui::ctrlInt(panel, control); }

    // A magnitude spectrum in slot index, current, on its m/z axis.
    static SpectrumSlot& openSpectrum(int index) {
        // The record is filled and made current before Initialize_Display() builds the window, and
        // the m/z switch comes last because it needs the menu bar of that window.
        SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
        slot.spectrum = window_test::magnitudeSpectrum();
        gCurrentSlot = index;
        gCurrentRecord = &slot.spectrum;
        Initialize_Display(slot, gMainPanel, index);
        Update_Display(slot, index);
        showMzAxis(slot.menuBar);
        return slot;
    }
    // The scaling mode is a by-product of the query and is dropped; callers want the two ends of
    // the x axis.
    static std::pair<double, double> xRange(const SpectrumSlot& slot) {
        ui::ScaleMode mode = ui::ScaleMode::Auto;
        double min = 0.0;
        double max = 0.0;
        ui::getAxisScalingMode(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, mode, min, max);
        return {min, max};
    }
    // zoomIn() takes no arguments: it reads the range from cursors 1 and 2 of the current window,
    // so slot has to be the current one.
    static void zoomTo(SpectrumSlot& slot, double a, double b) {
        ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, a, 0.0);
        ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, b, 0.0);
        zoomIn();
    }
    static int traceColor(const SpectrumSlot& slot) {
        int c = 0;
        ui::getPlotColor(slot.panel, PLOTPANEL_GRAPH, slot.plotHandle, c);
        return c;
    }
};

TEST_F(PreferencesPanelTest, TheBrukerReaderShowsOnlyItsRadioAndApplyKeepsIt) {
    // The first showing reads the pointer file again; the reader set afterwards is shown.
    show();
    press(gPrefTabPanel, PREFTAB_CANCEL);
    // With the reload done, the next show() no longer reads the file, which would otherwise
    // overwrite the reader type set below.
    EXPECT_EQ(gPreferenceReloadPending, 0);
    gDragDropType = 2;
    show();
    bool shown = false;
    ui::getPanelVisible(gPrefTabPanel, shown);
    EXPECT_TRUE(shown);
    // Nothing has been edited since the panel was shown, so there is nothing to apply yet.
    EXPECT_TRUE(dimmed(gPrefTabPanel, PREFTAB_APPLY));
    EXPECT_EQ(value(gGeneralPrefPage, PREFERENCE_ORVEX), 0);
    EXPECT_EQ(value(gGeneralPrefPage, PREFERENCE_ODYSSEY), 0);
    EXPECT_EQ(value(gGeneralPrefPage, PREFERENCE_BRUKER), 1);
    EXPECT_TRUE(dimmed(gGeneralPrefPage, PREFERENCE_PROCESSORVEX));
    // Apply reads the reader type back from the radios. Getting 2 again shows that the radios and
    // the variable agree in both directions.
    press(gPrefTabPanel, PREFTAB_APPLY);
    EXPECT_EQ(gDragDropType, 2);
    EXPECT_TRUE(dimmed(gPrefTabPanel, PREFTAB_APPLY));
}

TEST_F(PreferencesPanelTest, AutomaticProcessingAndTheOtherReadersDimEachOther) {
    show();
    set(gGeneralPrefPage, PREFERENCE_PROCESSORVEX, 1);
    EXPECT_TRUE(dimmed(gGeneralPrefPage, PREFERENCE_ODYSSEY));
    EXPECT_TRUE(dimmed(gGeneralPrefPage, PREFERENCE_BRUKER));
    EXPECT_FALSE(dimmed(gPrefTabPanel, PREFTAB_APPLY));
    set(gGeneralPrefPage, PREFERENCE_PROCESSORVEX, 0);
    set(gGeneralPrefPage, PREFERENCE_ODYSSEY, 1);
    // Switched off just before, and still off: choosing the other reader dims the switch but must
    // not turn it on.
    EXPECT_EQ(value(gGeneralPrefPage, PREFERENCE_PROCESSORVEX), 0);
    EXPECT_TRUE(dimmed(gGeneralPrefPage, PREFERENCE_PROCESSORVEX));
    EXPECT_EQ(value(gGeneralPrefPage, PREFERENCE_ORVEX), 0);
    set(gGeneralPrefPage, PREFERENCE_ORVEX, 1);
    // Going back to the first reader lifts the dimming again, so the two settings never lock each
    // other for good.
    EXPECT_FALSE(dimmed(gGeneralPrefPage, PREFERENCE_PROCESSORVEX));
    EXPECT_EQ(value(gGeneralPrefPage, PREFERENCE_ODYSSEY), 0);
}

TEST_F(PreferencesPanelTest, SavingAutomaticallyNeedsAFileName) {
    show();
    ui::setCtrlVal(gSettingsPrefPage, SETTINGS_FILENAME, "");
    popups().expectMessage("ERROR!", "Please load or save preference first.");
    set(gSettingsPrefPage, SETTINGS_AUTOSAVE, 1);
    // The refused switch drops back to 0 after the message, so the page does not show a setting
    // that was not accepted.
    EXPECT_EQ(value(gSettingsPrefPage, SETTINGS_AUTOSAVE), 0);
}

TEST_F(PreferencesPanelTest, AnEmptyMassRangeZoomsToTheWholeAxisAndLeavesTheRangeAsGiven) {
    SpectrumSlot& slot = openSpectrum(0);
    // This zoom serves as the yardstick: its ends are compared below with those that the empty
    // range produces.
    zoomTo(slot, 200.0, 2000.0);
    const auto [min, max] = xRange(slot);
    ASSERT_NEAR(min, 200.0, 5.0);
    ASSERT_NEAR(max, 2000.0, 50.0);

    show();
    set(gGeneralPrefPage, PREFERENCE_MASSRANGE, 1);
    ui::setCtrlVal(gGeneralPrefPage, PREFERENCE_LEFTRANGE, 0.0);
    ui::setCtrlVal(gGeneralPrefPage, PREFERENCE_RIGHTRANGE, 0.0);
    press(gPrefTabPanel, PREFTAB_APPLY);
    const auto [min2, max2] = xRange(slot);
    EXPECT_NEAR(min2, min, 1.0);
    EXPECT_NEAR(max2, max, 20.0);
    // The ends found for the zoom stay out of the variables. Storing them would turn "whole axis"
    // into a fixed range for the next spectrum.
    EXPECT_EQ(gMassRangeLeft, 0.0);
    EXPECT_EQ(gMassRangeRight, 0.0);
    EXPECT_EQ(gMassRangeZoomPending, 0);
    // The cursors mark the ends of the new range.
    double x = 0.0;
    double y = 0.0;
    ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, x, y);
    // An exact comparison is right here, as cursor and axis should be given the very same number.
    EXPECT_EQ(x, min2);
    ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, x, y);
    EXPECT_EQ(x, max2);
}

TEST_F(PreferencesPanelTest, WithTheRangeOnANewWindowOpensZoomedToIt) {
    show();
    set(gGeneralPrefPage, PREFERENCE_MASSRANGE, 1);
    ui::setCtrlVal(gGeneralPrefPage, PREFERENCE_LEFTRANGE, 300.0);
    ui::setCtrlVal(gGeneralPrefPage, PREFERENCE_RIGHTRANGE, 900.0);
    // Applied without a window: only the variables and the files (the set is saved, as the
    // start-up's pointer file asks).
    press(gPrefTabPanel, PREFTAB_OK);
    // No window was open at this point, so the range lives in the variables alone until a window
    // is created.
    EXPECT_EQ(gDoMassRange, 1);

    SpectrumSlot& slot = openSpectrum(2);
    SetGraphAttribute(0);
    const auto [min, max] = xRange(slot);
    // The tolerance is one percent of each end, 3 and 9, while the stored range below has to match
    // exactly.
    EXPECT_NEAR(min, 300.0, 3.0);
    EXPECT_NEAR(max, 900.0, 9.0);
    EXPECT_EQ(gMassRangeLeft, 300.0);
    EXPECT_EQ(gMassRangeRight, 900.0);
}

TEST_F(PreferencesPanelTest, PreviewOffThenOnAndCancelPutsTheWindowBack) {
    SpectrumSlot& slot = openSpectrum(0);
    const int before = traceColor(slot);
    show();
    set(gGraphPrefPage, GRAPH_PREVIEW, 0);
    set(gGraphPrefPage, GRAPH_TRACECOLOR, 0x00FF00);
    // With the preview off the edit still reaches the variable; it is just the window that waits.
    EXPECT_EQ(gTraceColor, 0x00FF00);
    EXPECT_EQ(traceColor(slot), before);
    set(gGraphPrefPage, GRAPH_PREVIEW, 1);
    // Turning the preview on draws the edits made while it was off, without the colour being set
    // again.
    EXPECT_EQ(traceColor(slot), 0x00FF00);
    set(gGraphPrefPage, GRAPH_GRID, 1);
    bool grid = false;
    ui::getAxisGrid(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, grid);
    EXPECT_TRUE(grid);
    set(gGeneralPrefPage, PREFERENCE_ADDCURSOR, 1);
    bool cursor = false;
    ui::getCursorEnabled(slot.panel, PLOTPANEL_GRAPH, 4, cursor);
    EXPECT_TRUE(cursor);

    // Cancel undoes colour, grid and cursor 4 in the window, but the variables keep the edited
    // values, as the checks after it show. Code that reads the variables after a Cancel gets the
    // edits and not what is on screen.
    press(gPrefTabPanel, PREFTAB_CANCEL);
    EXPECT_EQ(traceColor(slot), before);
    ui::getAxisGrid(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, grid);
    EXPECT_FALSE(grid);
    ui::getCursorEnabled(slot.panel, PLOTPANEL_GRAPH, 4, cursor);
    EXPECT_FALSE(cursor);
    EXPECT_EQ(gTraceColor, 0x00FF00);
    EXPECT_EQ(gGridOn, 1);
    bool shown = true;
    ui::getPanelVisible(gPrefTabPanel, shown);
    EXPECT_FALSE(shown);
}

TEST_F(PreferencesPanelTest, ADecimalsChangeReachesThePeakSearchPanelAndEveryCalibrationRow) {
    ui::insertTableRows(gCalibrationPanel, CALIBRATE_TABLE, -1, 3);
    show();
    ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSMZ, 3);
    ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSFREQ, 1);
    ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSERR, 2);
    ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSABUN, 4);
    // One event from one control is enough for all four values, so its handler has to read every
    // decimals control and not just the one that changed.
    ui::callCtrlCallback(gPeakPrefPage, PEAKPREF_DECIMALSMZ, ui::EVENT_VAL_CHANGED);
    EXPECT_EQ(gDecimalsMz, 3);
    EXPECT_EQ(value(gPeakSearchPanel, ANALYZE_PRECISIONMZ), 3);
    EXPECT_EQ(value(gPeakSearchPanel, ANALYZE_PRECISIONABUN), 4);
    int rows = 0;
    ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
    // At least 3 and not exactly 3, because the table may have rows of its own besides those
    // inserted.
    ASSERT_GE(rows, 3);
    // Subscripted by column number, so the first two entries are fillers. Column 2 takes the
    // frequency decimals (1), 3 and 4 those of m/z (3), 5 those of the error (2), 6 and 7 those of
    // the abundance (4).
    const int expected[] = {0, 0, 1, 3, 3, 2, 4, 4}; // by column 2 to 7
    for (int row = 1; row <= rows; ++row)
        for (int column = 2; column <= 7; ++column) {
            // Reset to -1 for each cell, so a query that writes nothing cannot pass with the
            // digits of the cell before.
            int digits = -1;
            ui::getTableCellPrecision(gCalibrationPanel, CALIBRATE_TABLE, row, column, digits);
            EXPECT_EQ(digits, expected[column]) << row << ", " << column;
        }
}

TEST_F(PreferencesPanelTest, ASavedSetLoadsBackOntoThePages) {
    show();
    const std::string path = root_ + "/mine.txt";
    // The values are spread over five pages and no callback runs, so saving has to collect them
    // from the controls themselves.
    ui::setCtrlVal(gGraphPrefPage, GRAPH_TRACECOLOR, 0x123456);
    ui::setCtrlVal(gGraphPrefPage, GRAPH_TRACESTYLE, 5);
    ui::setCtrlVal(gGraphPrefPage, GRAPH_THICKNESS, 3);
    ui::setCtrlVal(gGraphPrefPage, GRAPH_FONTLIST, 12);
    ui::setCtrlVal(gGraphPrefPage, GRAPH_SIZE, 6);
    ui::setCtrlVal(gPetroUp1Page, PETROUP1_C, 44);
    ui::setCtrlVal(gPetroUp2Page, PETROUP2_MASS_ACCURACY, 2.5);
    ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSERR, 9);
    ui::setCtrlVal(gGeneralPrefPage, PREFERENCE_FFTSPEED, 1);
    popups().expectFileSelect("Saved Preference", ui::VAL_NEW_FILE_SELECTED, path);
    press(gSettingsPrefPage, SETTINGS_SAVE);
    std::string shownPath;
    ui::getCtrlVal(gSettingsPrefPage, SETTINGS_FILENAME, shownPath);
    EXPECT_EQ(shownPath, path);

    // Every control saved above gets a different value, so each match after loading must have come
    // from the file.
    ui::setCtrlVal(gGraphPrefPage, GRAPH_TRACECOLOR, 0);
    ui::setCtrlVal(gGraphPrefPage, GRAPH_TRACESTYLE, 0);
    ui::setCtrlVal(gGraphPrefPage, GRAPH_THICKNESS, 1);
    ui::setCtrlVal(gGraphPrefPage, GRAPH_FONTLIST, 0);
    ui::setCtrlVal(gGraphPrefPage, GRAPH_SIZE, 0);
    ui::setCtrlVal(gPetroUp1Page, PETROUP1_C, 1);
    ui::setCtrlVal(gPetroUp2Page, PETROUP2_MASS_ACCURACY, 10.0);
    ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSERR, 5);
    ui::setCtrlVal(gGeneralPrefPage, PREFERENCE_FFTSPEED, 0);
    popups().expectFileSelect("Open Saved Preference", ui::VAL_EXISTING_FILE_SELECTED, path);
    press(gSettingsPrefPage, SETTINGS_LOAD);

    EXPECT_EQ(value(gGraphPrefPage, GRAPH_TRACECOLOR), 0x123456);
    EXPECT_EQ(value(gGraphPrefPage, GRAPH_TRACESTYLE), 5);
    EXPECT_EQ(value(gGraphPrefPage, GRAPH_THICKNESS), 3);
    EXPECT_EQ(value(gGraphPrefPage, GRAPH_FONTLIST), 12);
    EXPECT_EQ(value(gGraphPrefPage, GRAPH_SIZE), 6);
    EXPECT_EQ(value(gPetroUp1Page, PETROUP1_C), 44);
    double accuracy = 0.0;
    ui::getCtrlVal(gPetroUp2Page, PETROUP2_MASS_ACCURACY, accuracy);
    EXPECT_EQ(accuracy, 2.5);
    EXPECT_EQ(value(gPeakPrefPage, PEAKPREF_DECIMALSERR), 9);
    EXPECT_EQ(value(gGeneralPrefPage, PREFERENCE_FFTSPEED), 1);
    // Loading fills the pages and leaves Apply enabled: the loaded set counts as an edit still to
    // be applied.
    EXPECT_FALSE(dimmed(gPrefTabPanel, PREFTAB_APPLY));
}

} // namespace
