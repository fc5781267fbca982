/*
 * Checks how the peak search options panel and the batch panel turn their controls into search
 * settings and keep dependent controls in step. In the first group a press reads the panel into
 * global settings, orders and checks the exclude notches, and then calls the main menu's callback.
 * A recorder takes that callback's place, so the tests see whether a search was started and with
 * which arguments, while no peaks are searched for. The batch group loads its own panel, finds
 * controls by the names of their constants, and looks only at control and table state.
 */
#include "peaks/commands/peak_search_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peaks_ui_test.h"
#include "platform/ui/graph.h"

#include "panels/batch.h"
#include "panels/plotting.h"

namespace {

// What the main menu's Find Peaks was called with.
struct MenuCall {
    // Stays at 0 when a search is refused, which is how the tests tell a refusal from a search
    // that was started.
    int calls = 0;
    int menuBar = 0;
    int item = 0;
    void* data = nullptr;
    int panel = 0;
};
// Global because the menu callback is a plain function that cannot reach the fixture; SetUp clears
// it for each test.
MenuCall gMenuCall;

// Keeps the arguments of the latest call only, while the count adds up until gMenuCall is reset.
void recordingMenuCallback(int menuBar, int menuItem, void* callbackData, int panel) {
    ++gMenuCall.calls;
    gMenuCall.menuBar = menuBar;
    gMenuCall.item = menuItem;
    gMenuCall.data = callbackData;
    gMenuCall.panel = panel;
}

class PeakSearchOptions : public peaks_test::PeaksUiTest {
protected:
    void SetUp() override {
        // Has to come first, because the panel id read below must already be set.
        PeaksUiTest::SetUp();
        ui::registerMenuCallback("MenuCallback", recordingMenuCallback);
        gMenuCall = MenuCall{};
        panel = gPeakSearchPanel;
    }
    // Sets the callback data on every press, so the null default also clears what an earlier press
    // left. The result is the callback's own: 0 when it went through, -1 when the search was
    // refused.
    int press(int control, void* data = nullptr) {
        ui::setCtrlCallbackData(panel, control, data);
        return ui::callCtrlCallback(panel, control, ui::EVENT_COMMIT);
    }
    // Writes the switch and the count, then runs the count's callback so that the table has its
    // rows before the cells are filled. The switch's callback is not run. The notches go in as
    // given, neither sorted nor checked.
    void setNotches(const std::vector<ExcludeNotch>& notches) {
        ui::setCtrlVal(panel, ANALYZE_USEEXCLUDE, 1);
        ui::setCtrlVal(panel, ANALYZE_NOTCHNUM, static_cast<int>(notches.size()));
        press(ANALYZE_NOTCHNUM);
        for (std::size_t k = 0; k < notches.size(); ++k) {
            // Table rows and columns count from 1, so notches[0] goes to row 1, with its start in
            // column 1 and its end in column 2.
            ui::setTableCellVal(panel, ANALYZE_TABLE, static_cast<int>(k + 1), 1, notches[k].start);
            ui::setTableCellVal(panel, ANALYZE_TABLE, static_cast<int>(k + 1), 2, notches[k].end);
        }
    }
    double cell(int row, int column) {
        double v = 0.0;
        ui::getTableCellVal(panel, ANALYZE_TABLE, row, column, v);
        return v;
    }
    int rows() {
        // Starts at -1, so a read that failed would not pass for an empty table.
        int n = -1;
        ui::getNumTableRows(panel, ANALYZE_TABLE, n);
        return n;
    }
    int panel = 0;
};

TEST_F(PeakSearchOptions, FindReadsThePanelAndRunsFindPeaks) {
    ui::setCtrlVal(panel, ANALYZE_FPSTART, 150.5);
    ui::setCtrlVal(panel, ANALYZE_FPEND, 900.0);
    ui::setCtrlVal(panel, ANALYZE_FPRELTHRESD, 0.06);
    ui::setCtrlVal(panel, ANALYZE_FPNOISETHRESD, 0.03);
    ui::setCtrlVal(panel, ANALYZE_FPMINWIDTH, 4.0);
    ui::setCtrlVal(panel, ANALYZE_FPRELATIVE, 1);
    ui::setCtrlVal(panel, ANALYZE_SNWIDTH, 7.0);
    ui::setCtrlVal(panel, ANALYZE_SNRATIO, 12.0);
    ui::setCtrlVal(panel, ANALYZE_PRECISIONFREQ, 3);
    ui::setCtrlVal(panel, ANALYZE_PRECISIONMZ, 6);
    ui::setCtrlVal(panel, ANALYZE_PRECISIONERR, 1);
    ui::setCtrlVal(panel, ANALYZE_PRECISIONABUN, 0);
    // Only the address matters: it has to arrive at the menu callback unchanged.
    int data = 0;
    EXPECT_EQ(press(ANALYZE_FIND, &data), 0);

    EXPECT_EQ(gMenuCall.calls, 1);
    EXPECT_EQ(gMenuCall.menuBar, 1);
    EXPECT_EQ(gMenuCall.item, PARENTMENU_ANALYZE_PEAKS);
    EXPECT_EQ(gMenuCall.data, &data);
    EXPECT_EQ(gMenuCall.panel, panel);
    EXPECT_EQ(gPeakSearchBySn, 0);
    // The controls hold doubles and the settings floats, so the expected values need the f suffix:
    // 0.06 stored as a float equals 0.06f but not the double 0.06.
    EXPECT_EQ(gPeakSearchStart, 150.5f);
    EXPECT_EQ(gPeakSearchEnd, 900.0f);
    EXPECT_EQ(gPeakRelThreshold, 0.06f);
    EXPECT_EQ(gPeakNoiseThreshold, 0.03f);
    EXPECT_EQ(gPeakMinWidth, 4.0f);
    EXPECT_EQ(gPeakRelative, 1);
    EXPECT_EQ(gPeakSnWidth, 7.0f);
    EXPECT_EQ(gPeakSnRatioThreshold, 12.0f); // every setting the panel shows
    EXPECT_GT(gPeakSearchStartTime, 0.0);

    // The decimals go to the calibration table's columns and its RMS display.
    ui::insertTableRows(gCalibrationPanel, CALIBRATE_TABLE, 1, 1);
    int digits = -1;
    // Pairs of column and decimals. Frequency 3 goes to column 2, mass 6 to columns 3 and 4, error
    // 1 to column 5 and abundance 0 to columns 6 and 7; four different numbers show which setting
    // reached which column.
    const std::vector<std::pair<int, int>> expected = {{2, 3}, {3, 6}, {4, 6}, {5, 1}, {6, 0}, {7, 0}};
    for (const auto& [column, decimals] : expected) {
        ui::getTableCellPrecision(gCalibrationPanel, CALIBRATE_TABLE, 1, column, digits);
        EXPECT_EQ(digits, decimals) << column;
    }
    // The RMS display takes the error decimals, 1 here, like column 5.
    ui::getCtrlPrecision(gCalibrationPanel, CALIBRATE_RMS, digits);
    EXPECT_EQ(digits, 1);
}

TEST_F(PeakSearchOptions, FindBySnReadsItsOwnSettings) {
    // A value the panel does not hold, so that the check for 0.5 below shows the press has
    // overwritten it.
    gPeakRelThreshold = 33.0f;
    ui::setCtrlVal(panel, ANALYZE_FPRELTHRESD, 0.5);
    ui::setCtrlVal(panel, ANALYZE_SNRATIO, 12.0);
    ui::setCtrlVal(panel, ANALYZE_SHOULTHRESD, 4.0);
    ui::setCtrlVal(panel, ANALYZE_PRECISIONMZ, 6);
    ui::setCtrlVal(panel, ANALYZE_PRECISIONFREQ, 1);
    EXPECT_EQ(press(ANALYZE_FIND_SN_RATIO), 0);
    EXPECT_EQ(gMenuCall.calls, 1);
    EXPECT_EQ(gPeakSearchBySn, 1);
    EXPECT_EQ(gPeakSnRatioThreshold, 12.0f);
    EXPECT_EQ(gShoulderThreshold, 4.0f);
    // The range is not set in this test, so 20 and 1400 are what the panel holds by itself.
    EXPECT_EQ(gPeakSearchStart, 20.0f);
    EXPECT_EQ(gPeakSearchEnd, 1400.0f);
    EXPECT_EQ(gPeakRelThreshold, 0.5f); // the panel's: a setting has no second value
    ui::insertTableRows(gCalibrationPanel, CALIBRATE_TABLE, 1, 1);
    int digits = -1;
    // This search hands on the mass decimals but not the frequency ones: column 4 goes to 6, while
    // column 2 keeps 5 although the panel now says 1.
    ui::getTableCellPrecision(gCalibrationPanel, CALIBRATE_TABLE, 1, 4, digits);
    EXPECT_EQ(digits, 6);
    ui::getTableCellPrecision(gCalibrationPanel, CALIBRATE_TABLE, 1, 2, digits);
    EXPECT_EQ(digits, 5); // untouched
}

TEST_F(PeakSearchOptions, CloseOnProcessingHidesThePanel) {
    ui::displayPanel(panel);
    ui::setCtrlVal(panel, ANALYZE_ACLOSE, 1);
    press(ANALYZE_FIND);
    bool visible = true;
    ui::getPanelVisible(panel, visible);
    EXPECT_FALSE(visible);
    // Shown again so that the hiding by the close button can be told from the hiding by the
    // search.
    ui::displayPanel(panel);
    press(ANALYZE_CLOSE);
    ui::getPanelVisible(panel, visible);
    EXPECT_FALSE(visible);
    // Still 1 after both presses: closing the panel starts no search.
    EXPECT_EQ(gMenuCall.calls, 1);
}

TEST_F(PeakSearchOptions, NotchTableFollowsItsCountAndTheExcludeSwitch) {
    // The rows follow when the count's callback runs, hence the press after the value is set.
    ui::setCtrlVal(panel, ANALYZE_NOTCHNUM, 3);
    press(ANALYZE_NOTCHNUM);
    EXPECT_EQ(rows(), 3);
    ui::setCtrlVal(panel, ANALYZE_USEEXCLUDE, 1);
    press(ANALYZE_USEEXCLUDE);
    int width = 0, height = 0;
    ui::getPanelWidth(panel, width);
    ui::getPanelHeight(panel, height);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 434);

    // Switching exclusion off empties the table but leaves the count.
    ui::setCtrlVal(panel, ANALYZE_USEEXCLUDE, 0);
    press(ANALYZE_USEEXCLUDE);
    ui::getPanelWidth(panel, width);
    // Back from 600, so the panel is wide only while exclusion is on.
    EXPECT_EQ(width, 340);
    EXPECT_EQ(rows(), 0);
    // The table now has 0 rows and the count says 3, so the count alone must not be taken as the
    // number of notches to read.
    int count = -1;
    ui::getCtrlVal(panel, ANALYZE_NOTCHNUM, count);
    EXPECT_EQ(count, 3);
    // On again: an empty table, and a search counts only the rows there are.
    ui::setCtrlVal(panel, ANALYZE_USEEXCLUDE, 1);
    press(ANALYZE_USEEXCLUDE);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(readExcludeNotches(panel).empty());
    EXPECT_EQ(press(ANALYZE_FIND), 0);
    EXPECT_EQ(gMenuCall.calls, 1);
}

TEST_F(PeakSearchOptions, NotchesAreOrderedByStartBeforeASearch) {
    setNotches({{800.0, 850.0}, {300.0, 320.0}, {500.0, 560.0}});
    EXPECT_EQ(press(ANALYZE_FIND), 0);
    EXPECT_EQ(gMenuCall.calls, 1);
    // The search sorts the table itself, and each end moves with its start: 800, 300, 500 becomes
    // 300/320, 500/560, 800/850.
    EXPECT_EQ(cell(1, 1), 300.0);
    EXPECT_EQ(cell(1, 2), 320.0);
    EXPECT_EQ(cell(2, 1), 500.0);
    EXPECT_EQ(cell(2, 2), 560.0);
    EXPECT_EQ(cell(3, 1), 800.0);
    EXPECT_EQ(cell(3, 2), 850.0);
    const auto notches = readExcludeNotches(panel);
    ASSERT_EQ(notches.size(), 3u);
    EXPECT_EQ(notches[2].end, 850.0);
}

TEST_F(PeakSearchOptions, OnlyALowestStartBelowTheSearchStartRefusesTheSearch) {
    struct Case {
        const char* name;
        std::vector<ExcludeNotch> notches;
        bool refused;
    };
    // The search range in all these cases is the panel's 20 to 1400. In the first case 10 is
    // entered second but becomes the lowest start after ordering, and 10 is below 20, so the
    // search is refused.
    const std::vector<Case> cases = {
        {"lowest start below the search start", {{500.0, 510.0}, {10.0, 30.0}}, true},
        // A single notch is not checked: it goes to the search unchanged.
        {"a single notch below the search start", {{10.0, 30.0}}, false},
        // The ends and overlaps of the notches are not checked.
        {"end beyond the search end", {{300.0, 320.0}, {1390.0, 1500.0}}, false},
        {"start not below end, overlapping", {{600.0, 550.0}, {540.0, 700.0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or the calls of an earlier case would be counted in the next.
        gMenuCall = MenuCall{};
        setNotches(c.notches);
        if (c.refused) {
            const char* text = "Exclude Notch must be within the primary search range. Aborting.";
            // The message is queued before each press. Both search buttons refuse with -1 and
            // leave the menu uncalled.
            popups().expectMessage("Exclude Notch Value Out of Range", text);
            EXPECT_EQ(press(ANALYZE_FIND), -1);
            popups().expectMessage("Exclude Notch Value Out of Range", text);
            EXPECT_EQ(press(ANALYZE_FIND_SN_RATIO), -1);
            EXPECT_EQ(gMenuCall.calls, 0);
        } else {
            EXPECT_EQ(press(ANALYZE_FIND), 0);
            EXPECT_EQ(gMenuCall.calls, 1);
        }
        // Closes the expected messages within the loop, while the trace still names the case they
        // belong to.
        popups().finish();
    }
    // The single notch reaches the search as entered.
    setNotches({{10.0, 30.0}});
    press(ANALYZE_FIND);
    const auto notches = readExcludeNotches(panel);
    ASSERT_EQ(notches.size(), 1u);
    // Neither raised to the search start of 20 nor dropped.
    EXPECT_EQ(notches[0].start, 10.0);
    // The range the search would have used stays read.
    EXPECT_EQ(gPeakSearchStart, 20.0f);
}

TEST_F(PeakSearchOptions, SnapTakesTheCursorsInEitherOrder) {
    // Registered before the panel is loaded, so that the callbacks named in the panel file can be
    // found.
    ui::testing::registerStubCallbacks("plotting.uir");
    const int window = ui::loadPanel(0, "plotting.uir", PLOTPANEL);
    ASSERT_GT(window, 0);
    makeCurrent(peaks_test::smallSpectrum(std::vector<float>(16, 1.0f)));
    // Ties the window to the slot that holds the current spectrum; the snap finds the graph and
    // its cursors through it.
    gSpectrumSlots[0].panel = window;
    // Cursor 1 is the higher one, so the two have to be ordered: 400.5 becomes the start and
    // 812.25 the end. Both are exact as floats, so the settings compare without rounding.
    ui::setGraphCursor(window, PLOTPANEL_GRAPH, 1, 812.25, 0.0);
    ui::setGraphCursor(window, PLOTPANEL_GRAPH, 2, 400.5, 0.0);
    press(ANALYZE_FPSNAPTO);
    double start = 0.0, end = 0.0;
    ui::getCtrlVal(panel, ANALYZE_FPSTART, start);
    ui::getCtrlVal(panel, ANALYZE_FPEND, end);
    EXPECT_EQ(start, 400.5);
    EXPECT_EQ(end, 812.25);
    EXPECT_EQ(gPeakSearchStart, 400.5f);
    EXPECT_EQ(gPeakSearchEnd, 812.25f);
    EXPECT_EQ(gMenuCall.calls, 0);

    // Without a current window nothing changes.
    gCurrentSlot = -1;
    // Moved to 100 so that a snap which still went through would show as a changed start.
    ui::setGraphCursor(window, PLOTPANEL_GRAPH, 2, 100.0, 0.0);
    press(ANALYZE_FPSNAPTO);
    ui::getCtrlVal(panel, ANALYZE_FPSTART, start);
    EXPECT_EQ(start, 400.5);
}

TEST_F(PeakSearchOptions, FullWidthSpansTheSearchRange) {
    ui::setCtrlVal(panel, ANALYZE_FPSTART, 200.0);
    ui::setCtrlVal(panel, ANALYZE_FPEND, 1000.0);
    ui::setCtrlVal(panel, ANALYZE_FULLWIDTH, 1);
    press(ANALYZE_FULLWIDTH);
    double width = 0.0;
    bool dimmed = false;
    ui::getCtrlVal(panel, ANALYZE_SNWIDTH, width);
    ui::getCtrlDimmed(panel, ANALYZE_SNWIDTH, dimmed);
    // End minus start, 1000 - 200. The width control is dimmed while it is derived from the range.
    EXPECT_EQ(width, 800.0);
    EXPECT_TRUE(dimmed);
    EXPECT_EQ(gPeakSnFullWidth, 1);
    // The press also takes the range into the search settings, with no search started.
    EXPECT_EQ(gPeakSearchStart, 200.0f);
    ui::setCtrlVal(panel, ANALYZE_FULLWIDTH, 0);
    press(ANALYZE_FULLWIDTH);
    ui::getCtrlVal(panel, ANALYZE_SNWIDTH, width);
    ui::getCtrlDimmed(panel, ANALYZE_SNWIDTH, dimmed);
    // Switching off only opens the control again; the derived 800 stays as its value.
    EXPECT_EQ(width, 800.0);
    EXPECT_FALSE(dimmed);
    EXPECT_EQ(gPeakSnFullWidth, 0);
}

class BatchOptions : public peaks_test::PeaksUiTest {
protected:
    void SetUp() override {
        PeaksUiTest::SetUp();
        batch = ui::loadPanel(0, "batch.uir", BATCH);
        ASSERT_GT(batch, 0);
    }
    // Looks the control up by the name of its constant at run time, so a name given here must
    // match the one in the panel file.
    int id(const char* constant) { return controlByConstant(batch, constant); }
    // Changes the value without running the callback, so dependent controls stay as they were.
    void set(const char* constant, int value) { ui::setCtrlVal(batch, id(constant), value); }
    // Sets the value and runs the callback, as an entry by the user would. It serves for counts as
    // well as switches.
    void toggle(const char* constant, int value) {
        set(constant, value);
        ui::callCtrlCallback(batch, id(constant), ui::EVENT_COMMIT);
    }
    int value(const char* constant) {
        int v = -1;
        ui::getCtrlVal(batch, id(constant), v);
        return v;
    }
    bool dimmed(const char* constant) {
        bool d = false;
        ui::getCtrlDimmed(batch, id(constant), d);
        return d;
    }
    bool visible(const char* constant) {
        bool v = false;
        ui::getCtrlVisible(batch, id(constant), v);
        return v;
    }
    int rows(const char* constant) {
        int n = -1;
        ui::getNumTableRows(batch, id(constant), n);
        return n;
    }
    int batch = 0;
};

TEST_F(BatchOptions, IncludeWindowsSetTheSearchRange) {
    toggle("INC_NOTCHNUM", 3);
    ASSERT_EQ(rows("INC_TABLE"), 3);
    const int table = id("INC_TABLE");
    ui::setTableCellVal(batch, table, 1, 1, 700.0); // entered high to low: swapped
    ui::setTableCellVal(batch, table, 1, 2, 400.0);
    ui::setTableCellVal(batch, table, 2, 1, 900.0); // empty end: the rows end here
    ui::setTableCellVal(batch, table, 3, 1, 100.0);
    ui::setTableCellVal(batch, table, 3, 2, 1200.0);
    // The table's own callback works out the range. Row 1 becomes 400 to 700, row 2 has no end and
    // stops the reading, and so row 3 is not counted; with it the range would be 100 to 1200.
    ui::callCtrlCallback(batch, table, ui::EVENT_COMMIT);
    double start = 0.0, end = 0.0, first = 0.0;
    ui::getCtrlVal(batch, id("FPSTART"), start);
    ui::getCtrlVal(batch, id("FPEND"), end);
    ui::getTableCellVal(batch, table, 1, 1, first);
    EXPECT_EQ(start, 400.0);
    EXPECT_EQ(end, 700.0);
    // The swapped order is written back into the table as well, not only used for the range.
    EXPECT_EQ(first, 400.0);
}

TEST_F(BatchOptions, ExcludeAndIncludeAreExclusive) {
    toggle("EXC_NOTCHNUM", 2);
    toggle("USEEXCLUDE", 1);
    EXPECT_TRUE(visible("EXC_TABLE"));
    EXPECT_FALSE(visible("INC_TABLE"));
    EXPECT_TRUE(dimmed("MAX"));
    int width = 0;
    ui::getPanelWidth(batch, width);
    EXPECT_EQ(width, 700);

    // Switching one on switches the other off. Exclusion ended this way keeps its 2 rows, unlike
    // exclusion switched off by its own control, which empties the table at the end of this test.
    toggle("USEINCLUDE", 1);
    EXPECT_EQ(value("USEEXCLUDE"), 0);
    EXPECT_FALSE(visible("EXC_TABLE"));
    EXPECT_TRUE(visible("INC_TABLE"));
    EXPECT_EQ(rows("EXC_TABLE"), 2); // hidden, rows kept
    // The include windows set the search range, so its start cannot be entered while they are in
    // use.
    EXPECT_TRUE(dimmed("FPSTART"));
    EXPECT_FALSE(dimmed("MAX"));
    EXPECT_TRUE(dimmed("SIGNOISE"));

    // Find Max Peak opens S/N; S/N opens the statistics.
    toggle("MAX", 1);
    EXPECT_FALSE(dimmed("SIGNOISE"));
    toggle("SIGNOISE", 1);
    EXPECT_FALSE(dimmed("STATS"));
    EXPECT_FALSE(dimmed("NOISE"));
    toggle("SIGNOISE", 0);
    EXPECT_TRUE(dimmed("FREQ"));

    // With neither switch on, the range can be entered again and the maximum search is closed, as
    // it was under exclusion.
    toggle("USEINCLUDE", 0);
    EXPECT_FALSE(visible("INC_TABLE"));
    EXPECT_FALSE(dimmed("FPSTART"));
    EXPECT_TRUE(dimmed("MAX"));

    // Switching exclusion off empties its table; the count keeps its value.
    toggle("USEEXCLUDE", 1);
    toggle("USEEXCLUDE", 0);
    EXPECT_EQ(rows("EXC_TABLE"), 0);
    EXPECT_EQ(value("EXC_NOTCHNUM"), 2);
    // Switching exclusion off does not bring inclusion back: both may be off at once.
    EXPECT_EQ(value("USEINCLUDE"), 0);
}

} // namespace
