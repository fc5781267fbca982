/*
 * Runs the Kendrick analysis on made-up CH2 series and checks what reaches the panels, the graph,
 * the peak list, the calibration table and the report files. A typical test installs a record in
 * slot 0, analyses it, presses a control and reads the outcome back from the controls or the
 * record. The callbacks share their state through program globals such as gCurrentRecord and the
 * panel handles, so the record has to be installed before the analysis, and the analysis has to
 * open the Kendrick panel before its buttons can be pressed. Popups that a press will raise are
 * queued before it.
 */
#include "formula/commands/kendrick_commands.h"
#include "formula/commands/tests/formula_ui_test.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "formula/commands/commands.h"
#include "formula/kendrick.h"
#include "panels/panel_resources.h"
#include "peaks/commands/calibration_table.h"
#include "peaks/commands/peak_list.h"
#include "peaks/tests/peaks_test_support.h"
#include "platform/os/c_locale.h"
#include "platform/os/testing.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "program/formula_state.h"
#include "program/peak_list_state.h"
#include "program/peaks_state.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/peak_list_reader.h"

#include "panels/petro.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

namespace {

namespace fs = std::filesystem;

// One CH2 series: the Kendrick mass of its first member and the members' abundances (the
// relative abundance is the same number).
struct Series {
    // In Kendrick units, not m/z. It also decides the block a series falls in: 299.6 and 351.7
    // come out odd, 400.3 and 452.2 even.
    double kendrickMass;
    // In order of rising m/z. The size is the number of members, which the search for the largest
    // series compares with its minimum.
    std::vector<double> abundances;
};

// S2 (odd, three members, the largest sum), S1 (odd, sum 290), S3 (even, sum 290) and S4
// (even, sum 130). Seeding order gives S2 series 0 and S1 series 1 in the odd block, S3
// series 0 and S4 series 1 in the even block. The list then reads:
//   0-2 S2, 3 blank, 4-7 S1, 8 blank, 9 asterisks, 10-13 S3, 14 blank, 15-18 S4.
const std::vector<Series> kFourSeries = {
    {299.6, {100, 80, 60, 50}},
    {351.7, {150, 140, 130}},
    {400.3, {100, 80, 60, 50}},
    {452.2, {40, 35, 30, 25}},
};

// Loads the panels the analysis works beside and offers helpers to install a record, analyse it
// and read the lists. KENDRICK and PETRO are not loaded here: the analysis opens them, so text and
// press need a successful analyse first.
class KendrickCommands : public formula_test::FormulaUiTest {
protected:
    void SetUp() override {
        FormulaUiTest::SetUp();
        gPeakSearchPanel = ui::loadPanel(0, "roroziri.uir", ANALYZE);
        gCalibrationPanel = ui::loadPanel(0, "roroziri.uir", CALIBRATE);
        gPeakList2Panel = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
        ASSERT_GT(gPeakSearchPanel, 0);
        ASSERT_GT(gCalibrationPanel, 0);
        ASSERT_GT(gPeakList2Panel, 0);
        // The report test passes the same 4 as mzDecimals to the engine, so a change here has to
        // be made there too.
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONMZ, 4);
        // The process id and the test's name keep test programs running side by side out of each
        // other's files.
        folder =
            fs::temp_directory_path() / ("qv_kendrick_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same process id would spoil the checks that
        // nothing was written.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // Entries of a folder without write permission cannot be removed, so the rights come back
        // first. This covers the folder itself and not its subfolders; a test that locks one has
        // to unlock it.
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
        FormulaUiTest::TearDown();
    }

    // A spectrum of the series' peaks in ascending m/z, current in slot 0 with an open
    // window, and one PEAKLIST2_NUMBER row per peak.
    SpectrumRecord& makeCurrent(const std::vector<Series>& series) {
        std::vector<PeakRecord> peaks;
        for (const Series& s : series)
            for (std::size_t k = 0; k < s.abundances.size(); ++k) {
                PeakRecord p{};
                // Multiplying by the factor turns the Kendrick mass into m/z, and each further
                // member lies one CH2 step higher. A mass of 299.6 gives members near 299.9,
                // 313.9, 327.9 and 342.0.
                p.mz = s.kendrickMass * kKendrickFactor + static_cast<double>(k) * kKendrickCh2Step;
                p.abundance = s.abundances[k];
                p.relAbundance = s.abundances[k];
                p.resolvingPower = 100000.0;
                p.sn = 20.0;
                p.frequency = 1.0e8 / p.mz;
                // These two values mark a peak without a calibrant. The calibration test expects
                // cleared peaks to return to exactly them.
                p.theoreticalMz = -1.0;
                p.calibrantNumber = -1;
                peaks.push_back(p);
            }
        // A record's peakIndex is a position in this sorted array, counted from 0. For
        // kFourSeries, S1 takes peaks 0-3, S2 4-6, S3 7-10 and S4 11-14. The order in which a test
        // writes its series therefore does not matter.
        std::sort(peaks.begin(), peaks.end(),
                  [](const PeakRecord& a, const PeakRecord& b) { return a.mz < b.mz; });
        SpectrumRecord r;
        Set_Default_Parameters(r);
        r.peaks = sig::Array<PeakRecord>::zeros(peaks.size());
        for (std::size_t i = 0; i < peaks.size(); ++i)
            r.peaks[i] = peaks[i];
        r.peakCount = static_cast<std::int32_t>(peaks.size());
        // -1 means that no place is stored yet, so the first analysis works one out from the peak
        // list and keeps it in the record.
        r.kendrickPanelTop = -1;
        r.kendrickPanelLeft = -1;
        return install(std::move(r));
    }

    // The record comes in by value, so a test can pass slot 0's own record again: the copy exists
    // before the slot is overwritten. The reference returned is to the slot's record, which means
    // that one held from an earlier call shows the new contents after the next install.
    SpectrumRecord& install(SpectrumRecord record) {
        SpectrumSlot& slot = gSpectrumSlots[0];
        slot.inUse = 1;
        slot.spectrum = std::move(record);
        // The graph window is loaded once and then reused, so a test that installs several records
        // keeps one window.
        if (slot.panel <= 0)
            slot.panel = ui::loadPanel(0, "plotting.uir", PLOTPANEL);
        gCurrentSlot = 0;
        gCurrentRecord = &slot.spectrum;
        // Row i stands for peaks[i], while its label and value count from 1. Clearing first also
        // drops the checks that an earlier round left behind.
        ui::clearListCtrl(gPeakList2Panel, PEAKLIST2_NUMBER);
        for (int i = 0; i < slot.spectrum.peakCount; ++i)
            ui::insertListItem(gPeakList2Panel, PEAKLIST2_NUMBER, -1, std::to_string(i + 1),
                               ui::Value(i + 1));
        return slot.spectrum;
    }

    // Expects the record to be installed already, since the peak-list panel and the slot come from
    // the globals. The counts are the record's own fields, where the tests read them afterwards.
    int analyse(SpectrumRecord& record) {
        return KendrickCalculate(record.peakCount, record, 1, gPeakList2Panel, gCurrentSlot,
                                 record.kendrickOddCount, record.kendrickEvenCount, 1);
    }

    // The window of slot 0, on whose graph the labels are placed.
    int graph() const { return gSpectrumSlots[0].panel; }

    // Starting at -1 keeps a call that sets nothing from passing for an empty list.
    static int count(int panel, int control) {
        int n = -1;
        ui::getNumListItems(panel, control, n);
        return n;
    }
    static std::string text(int row) {
        std::string label;
        ui::getLabelFromIndex(gKendrickPanel, KENDRICK_NUMBER, row, label);
        return label;
    }
    static bool checked(int panel, int control, int row) {
        bool on = false;
        ui::isListItemChecked(panel, control, row, on);
        return on;
    }
    // Returns list indexes from 0 in ascending order. In the Kendrick list the blank rows and the
    // asterisk row count as well, so an index is not a record number.
    static std::vector<int> checkedRows(int panel, int control) {
        std::vector<int> rows;
        for (int i = 0; i < count(panel, control); ++i)
            if (checked(panel, control, i))
                rows.push_back(i);
        return rows;
    }
    // Hands back the callback's own result, which is how the tests see the -1 of an abandoned
    // calibration. It goes to the current gKendrickPanel, which has to be open.
    static int press(int control) { return ui::callCtrlCallback(gKendrickPanel, control, ui::EVENT_COMMIT); }
    static bool visible(int panel, int control) {
        bool on = false;
        ui::getCtrlVisible(panel, control, on);
        return on;
    }

    fs::path folder;
};

// ---------------------------------------------------------------- the analysis on the panels

TEST_F(KendrickCommands, CalculateFillsTheListWithCodesBlankRowsAndAsterisks) {
    SpectrumRecord& record = makeCurrent(kFourSeries);
    ASSERT_EQ(analyse(record), 0);
    // S2 and S1 give 3 + 4 odd records, S3 and S4 give 4 + 4 even ones.
    EXPECT_EQ(record.kendrickOddCount, 7);
    EXPECT_EQ(record.kendrickEvenCount, 8);
    ASSERT_GT(gKendrickPanel, 0);
    bool shown = false;
    ui::getPanelVisible(gKendrickPanel, shown);
    EXPECT_TRUE(shown);

    // 15 records, three blank rows between series and the asterisk row make 19.
    ASSERT_EQ(count(gKendrickPanel, KENDRICK_NUMBER), 19);
    for (int blank : {3, 8, 14})
        EXPECT_EQ(text(blank), "") << blank;
    EXPECT_EQ(text(9), std::string(107, '*'));
    // A row keeps the list's column codes byte for byte.
    const KendrickRecord& first = record.kendrickOdd[0];
    std::string expected;
    // The first record is S2's first member: number 1 of its block, m/z, abundance, Kendrick mass
    // 351.7, its whole number 352, the odd flag 1, zStar, kmdMilli and series 0. The fields have
    // to keep the order of kKendrickListColumns, because each is paired with the column of the
    // same index.
    const std::vector<std::string> fields = {"1",
                                             os::formatC("%.4f", first.mz),
                                             "150.0000",
                                             os::formatC("%.4f", first.mz / kKendrickFactor),
                                             "352",
                                             "1",
                                             os::formatC("%d", first.zStar),
                                             os::formatC("%d", first.kmdMilli),
                                             "0"};
    for (std::size_t i = 0; i < fields.size(); ++i)
        expected += ui::listColumnCode(kKendrickListColumns[i], 'c') + fields[i];
    EXPECT_EQ(text(0), expected);
    int value = -1;
    // The row's value is the peak's index, here 4, and not the row number. The reference-file test
    // finds the peaks of checked rows through it.
    ui::getValueFromIndex(gKendrickPanel, KENDRICK_NUMBER, 0, value);
    EXPECT_EQ(value, first.peakIndex);
}

TEST_F(KendrickCommands, AsteriskLineOnlyWithOddRecords) {
    struct Case {
        std::vector<Series> series;
        bool asterisks;
    };
    const std::vector<Case> cases = {
        {{{299.6, {100, 80}}}, true},  // odd only: the list ends with the asterisks
        {{{400.3, {100, 80}}}, false}, // even only
    };
    for (const Case& c : cases) {
        SpectrumRecord& record = makeCurrent(c.series);
        ASSERT_EQ(analyse(record), 0);
        const int rows = count(gKendrickPanel, KENDRICK_NUMBER);
        // Two records make two rows, and the asterisks add a third. The second case also runs on
        // the list the first one filled, so its 2 shows that the analysis replaces the old rows.
        ASSERT_EQ(rows, c.asterisks ? 3 : 2);
        EXPECT_EQ(text(rows - 1) == std::string(107, '*'), c.asterisks);
    }
}

TEST_F(KendrickCommands, CalculateFillsAndDecoratesTheTable) {
    SpectrumRecord& record = makeCurrent(kFourSeries);
    ASSERT_EQ(analyse(record), 0);
    ASSERT_GT(gPetroPanel, 0);
    ASSERT_GT(gKendrickTablePage, 0);
    for (int page : {gCarbonNumPage, gClassPage, gDbeNumPage, gProcessedPage})
        EXPECT_GT(page, 0);
    bool pageShown = true;
    ui::getTabPageVisible(gPetroPanel, PETRO_TAB, 0, pageShown);
    EXPECT_FALSE(pageShown);

    const int page = gKendrickTablePage;
    int rows = 0, columns = 0;
    ui::getNumTableRows(page, KENDRICK2_TABLE, rows);
    ui::getNumTableColumns(page, KENDRICK2_TABLE, columns);
    EXPECT_EQ(columns, 16);
    ASSERT_EQ(rows, 16); // 15 records and the divider between the blocks

    // Row 8 divides the blocks (black, 25 pixels); the first row of every further series
    // is 55 pixels high.
    int height = 0, colour = -1;
    ui::getTableRowHeight(page, KENDRICK2_TABLE, 8, height);
    ui::getTableCellBackColor(page, KENDRICK2_TABLE, 8, 16, colour);
    EXPECT_EQ(height, 25);
    EXPECT_EQ(colour, ui::VAL_BLACK);
    // The table has no blank rows, so the height marks where a series starts: S2 fills rows 1-3,
    // S1 4-7, the divider is 8, S3 fills 9-12 and S4 13-16. Rows 1 and 9 open their blocks and are
    // not among the tall ones checked.
    for (int tall : {4, 13}) {
        ui::getTableRowHeight(page, KENDRICK2_TABLE, tall, height);
        EXPECT_EQ(height, 55) << tall;
    }
    // A row inside a series has no height of its own and reports 0.
    ui::getTableRowHeight(page, KENDRICK2_TABLE, 5, height);
    EXPECT_EQ(height, 0);

    // Row 9: the first even record.
    const KendrickRecord& even = record.kendrickEven[0];
    // Seven odd rows and the divider put the first even record in row 9. Its number starts again
    // at 1 for the even block, while column 14 gives the peak's number in the whole list: index 7
    // shows as 8.
    int number = 0, oddEven = -1, series = -1, peaklist = 0;
    double mz = 0.0, km = 0.0;
    ui::getTableCellVal(page, KENDRICK2_TABLE, 9, 1, number);
    ui::getTableCellVal(page, KENDRICK2_TABLE, 9, 2, mz);
    ui::getTableCellVal(page, KENDRICK2_TABLE, 9, 5, km);
    ui::getTableCellVal(page, KENDRICK2_TABLE, 9, 7, oddEven);
    ui::getTableCellVal(page, KENDRICK2_TABLE, 9, 10, series);
    ui::getTableCellVal(page, KENDRICK2_TABLE, 9, 14, peaklist);
    EXPECT_EQ(number, 1);
    EXPECT_DOUBLE_EQ(mz, even.mz);
    EXPECT_DOUBLE_EQ(km, even.mz / kKendrickFactor);
    EXPECT_EQ(oddEven, 0);
    EXPECT_EQ(series, 0);
    EXPECT_EQ(peaklist, even.peakIndex + 1);
}

TEST_F(KendrickCommands, CalculatePlacesThePanelBelowThePeakListOnce) {
    // The Kendrick panel goes 30 pixels below the peak list, 100 + 300 + 30 = 430, and takes over
    // its left edge, 40.
    ui::setPanelPos(gPeakList2Panel, 100, 40);
    ui::setPanelSize(gPeakList2Panel, 300, 800);
    SpectrumRecord& record = makeCurrent(kFourSeries);
    ASSERT_EQ(analyse(record), 0);
    EXPECT_EQ(record.kendrickPanelTop, 430);
    EXPECT_EQ(record.kendrickPanelLeft, 40);
    int top = 0;
    ui::getPanelTop(gKendrickPanel, top);
    EXPECT_EQ(top, 430);
    // The second run reuses the panel and the stored place.
    const int panel = gKendrickPanel;
    // From the moved list the place would come out as 10 + 300 + 30 = 340. That 430 remains shows
    // that the stored place wins.
    ui::setPanelPos(gPeakList2Panel, 10, 10);
    ASSERT_EQ(analyse(record), 0);
    EXPECT_EQ(gKendrickPanel, panel);
    EXPECT_EQ(record.kendrickPanelTop, 430);
    // Still 19 and not 38: a second analysis refills the list instead of adding to it.
    EXPECT_EQ(count(gKendrickPanel, KENDRICK_NUMBER), 19);
}

// ---------------------------------------------------------------- selecting series

TEST_F(KendrickCommands, DoubleClicksCheckAndUncheckOneSeries) {
    SpectrumRecord& record = makeCurrent(kFourSeries);
    ASSERT_EQ(analyse(record), 0);
    // Row 5 is S1's second member. The double-click spreads from there in both directions up to
    // the blank rows 3 and 8, so 4-7 are checked.
    ui::setCtrlIndex(gKendrickPanel, KENDRICK_NUMBER, 5);
    ui::userControlEvent(gKendrickPanel, KENDRICK_NUMBER, ui::EVENT_LEFT_DOUBLE_CLICK, 0, 0);
    EXPECT_EQ(checkedRows(gKendrickPanel, KENDRICK_NUMBER), (std::vector<int>{4, 5, 6, 7}));
    // The last row of the same series serves as well as an inner one for taking the checks away.
    ui::setCtrlIndex(gKendrickPanel, KENDRICK_NUMBER, 7);
    ui::userControlEvent(gKendrickPanel, KENDRICK_NUMBER, ui::EVENT_RIGHT_DOUBLE_CLICK, 0, 0);
    EXPECT_TRUE(checkedRows(gKendrickPanel, KENDRICK_NUMBER).empty());
    // A blank row cannot stay checked, by hand or by a double-click.
    ui::userCheckListItem(gKendrickPanel, KENDRICK_NUMBER, 3, true);
    EXPECT_FALSE(checked(gKendrickPanel, KENDRICK_NUMBER, 3));
    // A check set from code stays, so SelectKendrickSeries has to take it off the blank row
    // itself. It must not reach into S1 above or the asterisk row below either.
    ui::checkListItem(gKendrickPanel, KENDRICK_NUMBER, 8, true);
    SelectKendrickSeries(gKendrickPanel, KENDRICK_NUMBER, 8);
    EXPECT_TRUE(checkedRows(gKendrickPanel, KENDRICK_NUMBER).empty());
}

TEST_F(KendrickCommands, FindAndNextAbundWalkDownTheSeries) {
    SpectrumRecord& record = makeCurrent(kFourSeries);
    ASSERT_EQ(analyse(record), 0);
    // MinNum 4: S2 (three members) is never found whatever its sum; of S1 and S3, equal at
    // 290, the one higher in the list.
    ASSERT_EQ(ui::ctrlInt(gKendrickPanel, KENDRICK_MINSERIES), 4);
    // The sums are 150 + 140 + 130 = 420 for S2, 100 + 80 + 60 + 50 = 290 for S1 and S3, and 40 +
    // 35 + 30 + 25 = 130 for S4. The minimum of four members leaves S2 out, and the tie goes to
    // the series met first.
    ASSERT_EQ(press(KENDRICK_FINDMAX), 0);
    EXPECT_EQ(checkedRows(gKendrickPanel, KENDRICK_NUMBER), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gKendrickPanel, KENDRICK_CURR_K_ABUN), 290.0);
    EXPECT_EQ(ui::ctrlInt(gKendrickPanel, KENDRICK_CURR_GROUPNUM), 1);
    int current = -1;
    // The current row is not one of the found series: 13 lies six rows below S1's last row, 7. S4
    // ends on the list's last row, so there the current row is 18.
    ui::getCtrlIndex(gKendrickPanel, KENDRICK_NUMBER, current);
    EXPECT_EQ(current, 13);
    bool dimmed = true;
    ui::getCtrlDimmed(gKendrickPanel, KENDRICK_NEXTMAX, dimmed);
    EXPECT_FALSE(dimmed);
    EXPECT_TRUE(visible(gKendrickPanel, KENDRICK_NEXTMAX));

    // Next skips S3 (not below 290) and finds S4.
    ASSERT_EQ(press(KENDRICK_NEXTMAX), 0);
    EXPECT_EQ(checkedRows(gKendrickPanel, KENDRICK_NUMBER), (std::vector<int>{15, 16, 17, 18}));
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gKendrickPanel, KENDRICK_CURR_K_ABUN), 130.0);
    ui::getCtrlIndex(gKendrickPanel, KENDRICK_NUMBER, current);
    EXPECT_EQ(current, 18);

    // Nothing below 130: sum and group 0, the top series selected.
    ASSERT_EQ(press(KENDRICK_NEXTMAX), 0);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gKendrickPanel, KENDRICK_CURR_K_ABUN), 0.0);
    EXPECT_EQ(ui::ctrlInt(gKendrickPanel, KENDRICK_CURR_GROUPNUM), 0);
    // The fallback to the top series pays no heed to the minimum: S2 is selected with three
    // members although four are asked for.
    EXPECT_EQ(checkedRows(gKendrickPanel, KENDRICK_NUMBER), (std::vector<int>{0, 1, 2}));

    // MinNum 3 lets S2 win.
    ui::setCtrlVal(gKendrickPanel, KENDRICK_MINSERIES, 3);
    // A fresh search forgets the sum that Next had come down to; otherwise S2's 420 could not be
    // found after a sum of 0.
    ASSERT_EQ(press(KENDRICK_FINDMAX), 0);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gKendrickPanel, KENDRICK_CURR_K_ABUN), 420.0);
    EXPECT_EQ(checkedRows(gKendrickPanel, KENDRICK_NUMBER), (std::vector<int>{0, 1, 2}));
}

TEST_F(KendrickCommands, MassWindowOfFindAbund) {
    struct Case {
        double low, high;
        // What the two fields show after the search. A window that cannot be used is written back
        // as -1 at both ends, so the panel shows that the whole range was searched.
        double lowAfter, highAfter;
        std::vector<int> rows;
        double sum;
    };
    // S1's members lie near 299.9, 313.9, 327.9 and 342.0; S3's above 400.
    const std::vector<Case> cases = {
        {0.5, 800.0, -1.0, -1.0, {4, 5, 6, 7}, 290.0},         // low end not above 1: window off
        {500.0, 400.0, -1.0, -1.0, {4, 5, 6, 7}, 290.0},       // high below low: off
        {310.0, 330.0, 310.0, 330.0, {5, 6}, 140.0},           // S1's two middle members
        {300.5, 800.0, 300.5, 800.0, {10, 11, 12, 13}, 290.0}, // S1 loses its first member
    };
    // Each round analyses anew, which refills the list and so removes the checks of the round
    // before.
    for (const Case& c : cases) {
        SpectrumRecord& record = makeCurrent(kFourSeries);
        ASSERT_EQ(analyse(record), 0);
        ui::setCtrlVal(gKendrickPanel, KENDRICK_LOWMASS, c.low);
        ui::setCtrlVal(gKendrickPanel, KENDRICK_HIMASS, c.high);
        ASSERT_EQ(press(KENDRICK_FINDMAX), 0);
        EXPECT_DOUBLE_EQ(ui::ctrlDouble(gKendrickPanel, KENDRICK_LOWMASS), c.lowAfter) << c.low;
        EXPECT_DOUBLE_EQ(ui::ctrlDouble(gKendrickPanel, KENDRICK_HIMASS), c.highAfter) << c.low;
        // The sums explain the rows. From 310 to 330, S1 has 80 + 60 = 140 and is found with two
        // members although the minimum is 4, so the minimum does not count just the members inside
        // the window. From 300.5 up, S1 keeps 80 + 60 + 50 = 190 and loses to S3's 290.
        EXPECT_EQ(checkedRows(gKendrickPanel, KENDRICK_NUMBER), c.rows) << c.low;
        EXPECT_NEAR(ui::ctrlDouble(gKendrickPanel, KENDRICK_CURR_K_ABUN), c.sum, 1e-9) << c.low;
    }
}

// ---------------------------------------------------------------- labels

TEST_F(KendrickCommands, LabelCaptionsAndColoursByHitCount) {
    SpectrumRecord& record = makeCurrent({{299.6, {100, 80, 60, 50}}, {400.3, {100, 80, 60, 50}}});
    ASSERT_EQ(analyse(record), 0);
    ASSERT_EQ(record.kendrickOddCount, 4);
    ASSERT_EQ(record.kendrickEvenCount, 4);
    // One value for each kind of result: -1 an isotope, 0 no hit, 1 a single hit and 3 several.
    const int hits[4] = {-1, 0, 1, 3};
    for (int i = 0; i < 4; ++i) {
        record.kendrickOdd[static_cast<std::size_t>(i)].hitCount = hits[i];
        // Only the odd records get a formula, so the same four hit counts are seen once with a
        // formula and once without.
        record.kendrickOdd[static_cast<std::size_t>(i)].formula = os::formatC("C%dH40", 20 + i);
        record.kendrickEven[static_cast<std::size_t>(i)].hitCount = hits[i];
    }
    ASSERT_EQ(press(KENDRICK_LABEL), 0);
    // The two buttons take turns: showing the labels hides the button that made them and brings up
    // the one that removes them.
    EXPECT_FALSE(visible(gKendrickPanel, KENDRICK_LABEL));
    EXPECT_TRUE(visible(gKendrickPanel, KENDRICK_KILL_LABEL));

    struct Expected {
        const KendrickRecord* record;
        std::string caption;
        int colour;
        int offsetY;
    };
    // A formula replaces the words for an isotope, a single and a multiple hit, but a count of 0
    // gives "No Hit" even where a formula is stored, as for the second odd record. The colour
    // follows the hit count alone and is the same in both blocks; the vertical offset of 10 or 0
    // tells odd from even.
    const std::vector<Expected> expected = {
        {&record.kendrickOdd[0], "C20H40", 0x0000FF, 10},  {&record.kendrickOdd[1], "No Hit", 0x000000, 10},
        {&record.kendrickOdd[2], "C22H40", 0xFF0000, 10},  {&record.kendrickOdd[3], "C23H40", 0xFF00FF, 10},
        {&record.kendrickEven[0], "Isotope", 0x0000FF, 0}, {&record.kendrickEven[1], "No Hit", 0x000000, 0},
        {&record.kendrickEven[2], "Single", 0xFF0000, 0},  {&record.kendrickEven[3], "Multiple", 0xFF00FF, 0},
    };
    int n = 0;
    ui::getNumGraphAnnotations(graph(), PLOTPANEL_GRAPH, n);
    ASSERT_EQ(n, 8);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        // Annotations count from 1, the odd block first and then the even one. Each record keeps
        // its own number in annotationId, so the expected list has to stay in that order.
        const int index = static_cast<int>(i) + 1;
        EXPECT_EQ(e.record->annotationId, index);
        std::string caption;
        int colour = -1, dx = -1, dy = -1;
        double x = 0.0, y = 0.0;
        ui::getGraphAnnotationCaption(graph(), PLOTPANEL_GRAPH, index, caption);
        ui::getGraphAnnotationColor(graph(), PLOTPANEL_GRAPH, index, colour);
        ui::getGraphAnnotationOffset(graph(), PLOTPANEL_GRAPH, index, dx, dy);
        ui::getGraphAnnotationPoint(graph(), PLOTPANEL_GRAPH, index, x, y);
        EXPECT_EQ(caption, e.caption) << i;
        EXPECT_EQ(colour, e.colour) << i;
        EXPECT_EQ(dx, 10) << i;
        EXPECT_EQ(dy, e.offsetY) << i;
        EXPECT_DOUBLE_EQ(x, e.record->mz) << i;
        EXPECT_DOUBLE_EQ(y, e.record->abundance) << i;
    }
}

TEST_F(KendrickCommands, LabelsOffRemovesEveryAnnotationOfTheGraph) {
    SpectrumRecord& record = makeCurrent({{299.6, {100, 80}}});
    ASSERT_EQ(analyse(record), 0);
    // No record owns this annotation. That it is gone at the end shows that the removal empties
    // the graph instead of going by the records' annotationId.
    ui::addGraphAnnotation(graph(), PLOTPANEL_GRAPH, 500.0, 10.0, "placed elsewhere");
    ASSERT_EQ(press(KENDRICK_LABEL), 0);
    ASSERT_EQ(press(KENDRICK_KILL_LABEL), 0);
    int n = -1;
    ui::getNumGraphAnnotations(graph(), PLOTPANEL_GRAPH, n);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(visible(gKendrickPanel, KENDRICK_LABEL));
    EXPECT_FALSE(visible(gKendrickPanel, KENDRICK_KILL_LABEL));
}

// ---------------------------------------------------------------- locate and calibrate

TEST_F(KendrickCommands, LocateSelectsThePeakInThePeakList) {
    SpectrumRecord& record = makeCurrent(kFourSeries);
    ASSERT_EQ(analyse(record), 0);
    ui::setCtrlIndex(gKendrickPanel, KENDRICK_NUMBER, 11); // S3's second member
    ASSERT_EQ(press(KENDRICK_LOCATE), 0);
    int current = -1;
    ui::getCtrlIndex(gPeakList2Panel, PEAKLIST2_NUMBER, current);
    // List row 11 is the even record 1, because the even block starts at row 10; its peak has
    // index 8.
    EXPECT_EQ(current, record.kendrickEven[1].peakIndex);
    EXPECT_EQ(ui::getActivePanel(), gPeakList2Panel);

    // The asterisk row and blank rows locate nothing.
    ui::setCtrlIndex(gPeakList2Panel, PEAKLIST2_NUMBER, 0);
    for (int row : {3, 9}) {
        ui::setCtrlIndex(gKendrickPanel, KENDRICK_NUMBER, row);
        ASSERT_EQ(press(KENDRICK_LOCATE), 0);
        ui::getCtrlIndex(gPeakList2Panel, PEAKLIST2_NUMBER, current);
        EXPECT_EQ(current, 0) << row;
    }
}

TEST_F(KendrickCommands, LocateAndTheCalculatorActOnTheListTheAnalysisCameFrom) {
    // The Kendrick analysis of a list of the 15 peaks of the four series; then a later search
    // loads a list of 3 peaks of the same spectrum while the first stays on screen.
    ui::discardPanel(gPeakList2Panel);
    SpectrumRecord& record = makeCurrent(kFourSeries);
    // Opens a pair of peak-list panels and makes it current; the handle is kept in order to
    // recognise this list later.
    loadPeakListPanelPair();
    const int first = gPeakList2Panel;
    // makeCurrent ran while no peak list was open, so the rows are put in again now that the new
    // panel exists.
    install(record);
    ASSERT_EQ(analyse(record), 0);
    // Kept as a copy, because record.peaks is replaced by the three peaks of the later search and
    // the end of the test needs the old ones for comparison.
    const sig::Array<PeakRecord> fifteen = record.peaks;
    loadPeakListPanelPair();
    record.peaks = sig::Array<PeakRecord>::copyOf(fifteen.data(), 3); // the later search's peaks
    record.peakCount = 3;
    install(record);
    ASSERT_NE(gPeakList2Panel, first);

    // Locate on S3's second member selects its row in the first list, which is current again
    // with its 15 peaks.
    ui::setCtrlIndex(gKendrickPanel, KENDRICK_NUMBER, 11);
    ASSERT_EQ(press(KENDRICK_LOCATE), 0);
    EXPECT_EQ(gPeakList2Panel, first);
    EXPECT_EQ(record.peakCount, 15);
    EXPECT_EQ(record.peaks[14].mz, fifteen[14].mz);
    int current = -1;
    ui::getCtrlIndex(first, PEAKLIST2_NUMBER, current);
    EXPECT_EQ(current, record.kendrickEven[1].peakIndex);
    EXPECT_GT(current, 2); // a row the later list does not have

    // The later list's button makes it current; the calculator goes back to the first.
    ASSERT_EQ(gKeptPeakLists.size(), 1u);
    // The list that is not current waits in gKeptPeakLists together with its peaks. After Locate
    // has gone back to the first list, the one waiting is the later one.
    const int second = gKeptPeakLists.front().list2Panel;
    ASSERT_TRUE(makePeakListCurrent(second));
    EXPECT_EQ(record.peakCount, 3);
    ASSERT_EQ(ui::callCtrlCallback(gKendrickPanel, KENDRICK_FORMULA_CALCULATOR, ui::EVENT_COMMIT), 0);
    EXPECT_EQ(gPeakList2Panel, first);
    EXPECT_EQ(record.peakCount, 15);
}

// The peak list PEAKLIST behind the calibration table's fillers: one row per peak of
// record, its position (the m/z's data point) and frequency in the hidden columns.
void listPeakPositions(const SpectrumRecord& record) {
    gPeakListPanel = ui::loadPanel(0, "roroziri.uir", PEAKLIST);
    // A failed ASSERT leaves this helper and not the test that called it. It is also why the
    // helper returns void.
    ASSERT_GT(gPeakListPanel, 0);
    for (int i = 0; i < record.peakCount; ++i) {
        const PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        // The value is the data point that belongs to the m/z, worked out with the record's own
        // calibration, so the record has to be complete before this runs. Rows follow the order of
        // record.peaks.
        ui::insertListItem(gPeakListPanel, PEAKLIST_MZ, -1, std::to_string(i), SMass_toPt(p.mz, record));
        ui::insertListItem(gPeakListPanel, PEAKLIST_FREQUENCY, -1, std::to_string(i), p.frequency);
    }
}

// The peak indexes that the calibration table's rows name (column 1 counts from 1).
std::vector<int> tablePeaks() {
    std::vector<int> peaks;
    for (const CalibrationRow& row : readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE))
        peaks.push_back(row.number - 1);
    return peaks;
}

// The calibration table names its peaks in ascending order, so the slice of the block is sorted
// before it is compared. The caller keeps first + count within the block.
std::vector<int> peakIndexes(std::span<const KendrickRecord> block, int first, int count) {
    std::vector<int> out;
    for (int i = first; i < first + count; ++i)
        out.push_back(block[static_cast<std::size_t>(i)].peakIndex);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(KendrickCommands, CalibrateHandsTheCheckedSeriesToTheCalibrationTable) {
    SpectrumRecord& record = makeCurrent(kFourSeries);
    listPeakPositions(record);
    ASSERT_EQ(analyse(record), 0);
    // An old calibrant mark and check in the peak list are cleared first.
    record.peaks[0].calibrantFlag = 1;
    // Peak 0 belongs to S1 and not to the series that is checked below. Its marks can therefore go
    // only through the clearing, not by being overwritten with a new assignment.
    record.peaks[0].calibrantNumber = 0;
    record.peaks[0].theoreticalMz = 300.0;
    ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, 0, true);
    SelectKendrickSeries(gKendrickPanel, KENDRICK_NUMBER, 11); // S3

    ASSERT_EQ(press(KENDRICK_CALIBRATE), 0);
    // S3 is the first even series, so its peaks are those of the even records 0 to 3, indexes
    // 7-10.
    EXPECT_EQ(tablePeaks(),
              peakIndexes(std::span<const KendrickRecord>(record.kendrickEven.data(), 8), 0, 4));
    // Each row starts with its measured m/z as the theoretical one.
    for (const CalibrationRow& row : readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE))
        EXPECT_NEAR(row.theoretical, record.peaks[static_cast<std::size_t>(row.number - 1)].mz, 1e-6);
    EXPECT_EQ(record.peaks[0].calibrantFlag, 0);
    EXPECT_EQ(record.peaks[0].calibrantNumber, -1);
    EXPECT_DOUBLE_EQ(record.peaks[0].theoreticalMz, -1.0);
    for (int control : {CALIBRATE_RECAL_SINGLE, CALIBRATE_RECAL_MULTIPLE}) {
        // Starts as false, so that a read that sets nothing fails the check.
        bool dimmed = false;
        ui::getCtrlDimmed(gCalibrationPanel, control, dimmed);
        EXPECT_TRUE(dimmed);
    }
}

TEST_F(KendrickCommands, CalibrateRefFileEndsWithTheMatchedRows) {
    SpectrumRecord& record = makeCurrent(kFourSeries);
    listPeakPositions(record);
    ASSERT_EQ(analyse(record), 0);
    SelectKendrickSeries(gKendrickPanel, KENDRICK_NUMBER, 5); // S1, four peaks
    // A reference file with the m/z of the first and the third peak of the series.
    std::vector<int> series;
    // Goes from the checked rows to their peaks through the row values. For S1 this gives the
    // peaks 0 to 3.
    for (const int row : checkedRows(gKendrickPanel, KENDRICK_NUMBER)) {
        int peak = -1;
        ui::getValueFromIndex(gKendrickPanel, KENDRICK_NUMBER, row, peak);
        series.push_back(peak);
    }
    std::sort(series.begin(), series.end());
    ASSERT_EQ(series.size(), 4u);
    const fs::path ref = folder / "series.ref";
    // Names the peaks 0 and 2, so two of the four rows find a reference mass and the other two are
    // left without one.
    std::ofstream(ref) << os::formatC("%.6f\n%.6f\n", record.peaks[static_cast<std::size_t>(series[0])].mz,
                                      record.peaks[static_cast<std::size_t>(series[2])].mz);
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              ref.string());
    ASSERT_EQ(press(KENDRICK_ACALIBRATE), 0);
    EXPECT_EQ(tablePeaks(), (std::vector<int>{series[0], series[2]}));
    int rows = 0;
    // The number of rows and the CALIBRATE_POINTS field have to agree after rows are removed, so
    // both are checked.
    ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
    EXPECT_EQ(rows, 2); // the rows left without a theoretical m/z are gone
    EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_POINTS), 2);
}

TEST_F(KendrickCommands, CalibrateRefFileAbandoned) {
    struct Case {
        bool fileRead;
        int checkedSeriesRow; // -1: nothing checked, so the table refuses the peaks
    };
    // The first round cancels the file dialog with a series checked. The second chooses a file but
    // has no peak checked, which leads to the message. Both must end with -1 and an empty table.
    for (const Case c : {Case{false, 5}, Case{true, -1}}) {
        SpectrumRecord& record = makeCurrent(kFourSeries);
        listPeakPositions(record);
        ASSERT_EQ(analyse(record), 0);
        if (c.checkedSeriesRow >= 0)
            SelectKendrickSeries(gKendrickPanel, KENDRICK_NUMBER, c.checkedSeriesRow);
        const fs::path ref = folder / "masses.ref";
        std::ofstream(ref) << "300.0\n314.0\n";
        if (c.fileRead) {
            popups().expectFileSelect("Choose calibration reference file to use",
                                      ui::VAL_EXISTING_FILE_SELECTED, ref.string());
            popups().expectMessage("Operator Error", "Must check at least 2 \n peaks for calibration");
        } else {
            popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_NO_FILE_SELECTED,
                                      "");
        }
        EXPECT_EQ(press(KENDRICK_ACALIBRATE), -1);
        EXPECT_TRUE(tablePeaks().empty()); // nothing assigned
        // The peak-list checks stay.
        EXPECT_EQ(checkedRows(gPeakList2Panel, PEAKLIST2_NUMBER).size(), c.checkedSeriesRow >= 0 ? 4u : 0u);
    }
}

TEST_F(KendrickCommands, RemoveUnassignedCalPeaksKeepsRowsWithATheoreticalMass) {
    ui::insertTableRows(gCalibrationPanel, CALIBRATE_TABLE, 1, 4);
    // Both 0.0 and -1.0 count as no theoretical mass, so the two middle rows go.
    const double theoretical[4] = {500.1, 0.0, -1.0, 600.2};
    for (int row = 1; row <= 4; ++row)
        ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 3, theoretical[row - 1]);
    EXPECT_EQ(RemoveUnassignedCalPeaks(), 2);
    EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_POINTS), 2);
    double second = 0.0;
    // The rows that stay close up: 600.2 moves from row 4 to row 2.
    ui::getTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, 2, 3, second);
    EXPECT_DOUBLE_EQ(second, 600.2);
}

TEST_F(KendrickCommands, ThePeakListReachesTheAnalysisAndCloseByName) {
    SpectrumRecord& record = makeCurrent(kFourSeries);
    // The peak list reaches the analysis by this registered name, so the lookup itself is part of
    // the test. The record travels as the callback data.
    const ui::CtrlCallbackFn analysis = ui::findControlCallback(kPeakListKendrickCallback);
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis(gPeakList2Panel, PEAKLIST2_KENDRICK, ui::EVENT_COMMIT, &record, 0, 0), 0);
    EXPECT_EQ(record.kendrickOddCount, 7);
    EXPECT_EQ(record.kendrickEvenCount, 8);
    ASSERT_GT(gKendrickPanel, 0);
    EXPECT_EQ(count(gKendrickPanel, KENDRICK_NUMBER), 19);

    const ui::CtrlCallbackFn close = ui::findControlCallback(kCloseKendrickCallback);
    ASSERT_NE(close, nullptr);
    // Closing needs neither a control id nor callback data.
    EXPECT_EQ(close(gKendrickPanel, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(gKendrickPanel, -1);
}

TEST_F(KendrickCommands, AListSavedAndReadBackGivesTheSameAnalysis) {
    // The four series with abundances in sample units (123.4 per unit), each peak's relative
    // abundance of the largest (150 units), a fractional resolving power, an S/N and the
    // frequency of a two-term law; saved as the peak list's "Save Relative w SN" writes it with
    // 7 m/z, 5 frequency and 4 abundance decimals.
    SpectrumRecord& original = makeCurrent(kFourSeries);
    original.trapVoltage = 1.0;
    original.path = (folder / "sample.dat").string();
    for (std::size_t i = 0; i < original.peaks.size(); ++i) {
        PeakRecord& p = original.peaks[i];
        // Has to come before the next line scales the abundance. The largest peak, 150 units,
        // becomes 100 percent, and one of 60 units becomes 40.
        p.relAbundance = p.abundance / 150.0 * 100.0;
        p.abundance *= 123.4;
        p.resolvingPower = 98765.4 + 10.0 * static_cast<double>(i);
        p.sn = 12.5 + static_cast<double>(i);
        p.frequency = 1.0e8 / p.mz;
        p.position = p.mz; // not read by the file: its m/z is the peak's own
    }
    // These decimals set the tolerances below: 7 allow 1e-7 in m/z, 5 allow 1e-5 in frequency and
    // 4 allow 1e-4 in abundance. They replace the 4 that the fixture sets for m/z.
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONMZ, 7);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONFREQ, 5);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONABUN, 4);
    const std::string path = (folder / "sample.pks").string();
    ASSERT_EQ(writePeakListFile(path, original, true), 0);

    // The Kendrick button's analysis on the list, then on the list read back from the file.
    const ui::CtrlCallbackFn analysis = ui::findControlCallback(kPeakListKendrickCallback);
    ASSERT_NE(analysis, nullptr);
    ASSERT_EQ(analysis(gPeakList2Panel, PEAKLIST2_KENDRICK, ui::EVENT_COMMIT, &original, 0, 0), 0);
    // A copy is needed, because original refers to slot 0's record and the install below puts the
    // list read back into that same slot.
    const SpectrumRecord before = original;
    SpectrumRecord read;
    std::string name = path;
    ASSERT_EQ(Get_Orvex_Peak_List(name, read), 0);
    SpectrumRecord& back = install(std::move(read));
    ASSERT_EQ(analysis(gPeakList2Panel, PEAKLIST2_KENDRICK, ui::EVENT_COMMIT, &back, 0, 0), 0);

    // The series written in: 7 odd records in two series (S2, S1), 8 even in two (S3, S4).
    ASSERT_EQ(back.kendrickOddCount, 7);
    ASSERT_EQ(back.kendrickEvenCount, 8);
    // Each block has to come back with exactly the series numbers 0 and 1; a series split or
    // merged by rounding in the file would show here.
    for (const auto* block : {&back.kendrickOdd, &back.kendrickEven}) {
        std::set<int> series;
        for (const KendrickRecord& k : *block)
            series.insert(k.series);
        EXPECT_EQ(series, (std::set<int>{0, 1}));
    }
    struct Block {
        const sig::Array<KendrickRecord>& saved;
        const sig::Array<KendrickRecord>& readBack;
    };
    for (const Block& b :
         {Block{before.kendrickOdd, back.kendrickOdd}, Block{before.kendrickEven, back.kendrickEven}}) {
        ASSERT_EQ(b.readBack.size(), b.saved.size());
        for (std::size_t i = 0; i < b.saved.size(); ++i) {
            const KendrickRecord& s = b.saved[i];
            const KendrickRecord& r = b.readBack[i];
            SCOPED_TRACE(s.mz);
            // Indexes, series numbers and the two whole-number fields must be identical, while the
            // measured values may differ by what the written decimals lose.
            EXPECT_EQ(r.peakIndex, s.peakIndex);
            EXPECT_EQ(r.series, s.series);
            EXPECT_EQ(r.kmdMilli, s.kmdMilli);
            EXPECT_EQ(r.zStar, s.zStar);
            EXPECT_NEAR(r.mz, s.mz, 1e-7);
            EXPECT_NEAR(r.relAbundance, s.relAbundance, 1e-4);
            EXPECT_NEAR(r.sn, s.sn, 1e-3);
            EXPECT_NEAR(r.frequency, s.frequency, 1e-5);
            EXPECT_NEAR(r.resolvingPower, s.resolvingPower, 1.0); // written as a whole number
            // Its abundance is the height the list shows, the relative abundance, which the
            // saved abundance is proportional to: the growth's abundance windows are alike.
            EXPECT_NEAR(r.abundance, s.relAbundance, 1e-4);
        }
    }
}

TEST_F(KendrickCommands, AListOfAnEarlierSpectrumDoesNothing) {
    // Both first and second refer to slot 0's record, so first must not be used for the old
    // spectrum once the second makeCurrent has run.
    SpectrumRecord& first = makeCurrent(kFourSeries);
    ASSERT_EQ(analyse(first), 0);
    SelectKendrickSeries(gKendrickPanel, KENDRICK_NUMBER, 16); // S4: the last peaks of the list

    // Another spectrum becomes current: three peaks, analysed without the panels (three odd
    // records, no even ones).
    SpectrumRecord& second = makeCurrent({{299.6, {100, 80, 60}}});
    // The analysis without panels fills the record but leaves the Kendrick list with the 19 rows
    // of the earlier spectrum. That mismatch is what the test is about.
    ASSERT_EQ(runKendrickAnalysis(second, KendrickSettings{}), 0);
    ASSERT_EQ(second.kendrickOddCount, 3);
    // This check and the flag below would be cleared by a calibration that goes ahead, so finding
    // them unchanged shows that the buttons stopped before touching the peak list.
    ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, 1, true);
    second.peaks[1].calibrantFlag = 1;
    ASSERT_EQ(press(KENDRICK_CALIBRATE), 0);
    // No file dialog is queued: the button has to give up before it asks for a reference file, and
    // it returns 0 here rather than -1.
    ASSERT_EQ(press(KENDRICK_ACALIBRATE), 0);
    EXPECT_TRUE(tablePeaks().empty());
    EXPECT_EQ(checkedRows(gPeakList2Panel, PEAKLIST2_NUMBER), (std::vector<int>{1}));
    EXPECT_EQ(second.peaks[1].calibrantFlag, 1);

    // Row 2 is the mark that must not move.
    ui::setCtrlIndex(gPeakList2Panel, PEAKLIST2_NUMBER, 2);
    // The record now has three odd records and no even one. Row 4 would be the fourth odd record,
    // row 7 the seventh and row 16 the sixth even one.
    for (int row : {4, 7, 16}) { // odd records 4 and 7 and an even record it lacks
        ui::setCtrlIndex(gKendrickPanel, KENDRICK_NUMBER, row);
        ASSERT_EQ(press(KENDRICK_LOCATE), 0);
        int current = -1;
        ui::getCtrlIndex(gPeakList2Panel, PEAKLIST2_NUMBER, current);
        EXPECT_EQ(current, 2) << row;
    }
}

// ---------------------------------------------------------------- the report

TEST_F(KendrickCommands, ReportThroughTheDialogHoldsTheEngineText) {
    struct Case {
        int control;
        int layout;
        bool peakListOpen;
    };
    const std::vector<Case> cases = {
        {KENDRICK_SAVE2, kKendrickReportAbsolute, false},
        {KENDRICK_SAVE, kKendrickReportRelative, true},
        {KENDRICK_SAVE3, kKendrickReportCalibration, false},
    };
    // The globals are floats and the inputs below doubles. 250, 900, 3 and 7.5 are exact in both,
    // so the texts cannot differ by a rounding.
    gPeakSearchStart = 250.0f;
    gPeakSearchEnd = 900.0f;
    gPeakNoiseThreshold = 3.0f;
    gPeakRelThreshold = 7.5f;
    for (const Case& c : cases) {
        SpectrumRecord& record = makeCurrent(kFourSeries);
        ASSERT_EQ(analyse(record), 0);
        // Rebuilds by hand what the button gathers from the globals and the panels. The file then
        // has to match the engine's text byte for byte.
        KendrickReportInputs inputs;
        inputs.searchStart = 250.0;
        inputs.searchEnd = 900.0;
        inputs.noiseThreshold = 3.0;
        inputs.relThreshold = 7.5;
        inputs.mzDecimals = 4;
        if (c.peakListOpen) {
            gPeakListPanel = ui::loadPanel(0, "roroziri.uir", PEAKLIST);
            for (int i = 0; i < record.peakCount; ++i) {
                // Each peak gets a width of its own, 0.001, 0.002 and so on, so a width assigned
                // to the wrong peak would change the text. With the peak list closed, peakWidths
                // stays empty.
                const double width = 0.001 * (i + 1);
                ui::insertListItem(gPeakListPanel, PEAKLIST_RP, -1, "w", ui::Value(width));
                inputs.peakWidths.push_back(width);
            }
        }
        const fs::path path = folder / ("report" + std::to_string(c.layout) + ".csv");
        // The 2 is the dialog's answer for a name that does not exist yet; tests that pick an
        // existing file answer with 1.
        popups().expectFileSelect("Print Peaks To File", 2, path.string());
        ASSERT_EQ(press(c.control), 0);
        EXPECT_EQ(peaks_test::readFileBytes(path), kendrickReportText(record, c.layout, inputs)) << c.layout;
        if (gPeakListPanel > 0)
            ui::discardPanel(gPeakListPanel);
        // The next round has to find no peak list open, so the handle is reset along with the
        // panel.
        gPeakListPanel = 0;
    }
}

TEST_F(KendrickCommands, ReportCancelledWritesNothing) {
    SpectrumRecord& record = makeCurrent(kFourSeries);
    ASSERT_EQ(analyse(record), 0);
    popups().expectFileSelect("Print Peaks To File", 0);
    // Mode 0 asks for the file name, so the source can be empty; the null pointer says that the
    // caller does not want the written path back.
    EXPECT_EQ(SaveKendrick(0, {}, record, nullptr, kKendrickReportRelative), -1);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(KendrickCommands, ReportThatCannotBeWrittenIsReported) {
    SpectrumRecord& record = makeCurrent(kFourSeries);
    ASSERT_EQ(analyse(record), 0);
    std::ofstream(folder / "plain.txt") << "x";
    // Two ways to fail for whoever runs the test: a folder that does not exist, and a plain file
    // used as if it were a folder.
    std::vector<fs::path> paths = {folder / "missing" / "k.csv", folder / "plain.txt" / "k.csv"};
    if (::geteuid() != 0) { // permissions do not bind the superuser
        fs::create_directories(folder / "locked");
        // Without write permission no file can be created inside. Read and execute stay, so that
        // the check for the path below can still look into the folder.
        fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        paths.push_back(folder / "locked" / "k.csv");
    }
    for (const fs::path& path : paths) {
        popups().expectFileSelect("Print Peaks To File", 2, path.string());
        // The cause after the colon differs from path to path, so only the start of the message is
        // compared.
        popups().expectMessage("File Error",
                               ui::containing("Could not write the file " + path.string() + ": "));
        // The press returns 0 although nothing was written; the message box is what tells the user
        // of the failure.
        EXPECT_EQ(press(KENDRICK_SAVE), 0);
        EXPECT_FALSE(fs::exists(path));
    }
    if (fs::exists(folder / "locked"))
        fs::permissions(folder / "locked", fs::perms::owner_all);
}

// On a disk that is full or read-only the report names the file and the cause, the old
// report stays byte for byte, and no temporary is left beside it.
TEST_F(KendrickCommands, ReportOnABrokenDiskKeepsTheOldFile) {
    SpectrumRecord& record = makeCurrent(kFourSeries);
    ASSERT_EQ(analyse(record), 0);
    for (const os::testing::BrokenDisk& broken : os::testing::kBrokenDisks) {
        SCOPED_TRACE(broken.name);
        // Each fault gets a fresh disk, so what one of them leaves behind cannot affect the next.
        os::testing::SmallDisk disk;
        if (!disk.mounted())
            GTEST_SKIP() << "a small disk needs the superuser and mount";
        const std::string path = disk / "k.csv";
        // The old report has to be in place before the disk is broken, since afterwards it could
        // not be written.
        std::ofstream(path, std::ios::binary) << "the old report";
        ASSERT_TRUE(disk.breakAs(broken));
        // Taken after the disk is broken and before the press, so a difference in the names can
        // come only from the attempt to save.
        const std::set<std::string> before = os::testing::entryNames(disk.path());
        popups().expectFileSelect("Print Peaks To File", 1, path);
        popups().expectMessage("File Error", "Could not write the file " + path + ": " + broken.cause);
        EXPECT_EQ(press(KENDRICK_SAVE), 0);
        popups().finish();
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old report");
        EXPECT_EQ(os::testing::entryNames(disk.path()), before) << "no temporary left";
    }
}

TEST_F(KendrickCommands, ReportIsNeverWrittenOverTheOpenDataFile) {
    SpectrumRecord& record = makeCurrent(kFourSeries);
    ASSERT_EQ(analyse(record), 0);
    // Set after the analysis, and with a real file behind it, so that an overwrite would show in
    // the contents.
    record.path = (folder / "sample.dat").string();
    std::ofstream(record.path) << "the data";
    popups().expectFileSelect("Print Peaks To File", 1, record.path);
    popups().expectMessage("File Error",
                           "The report was not written: " + record.path + " is the open data file.");
    // The chosen name is refused after the dialog and before the file is opened for writing, and
    // the press still returns 0.
    EXPECT_EQ(press(KENDRICK_SAVE), 0);
    std::ifstream in(record.path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "the data");
}

TEST_F(KendrickCommands, ReportNamedAfterTheSourceFile) {
    SpectrumRecord& record = makeCurrent(kFourSeries);
    ASSERT_EQ(analyse(record), 0);
    std::string written;
    const std::string source = (folder / "sample.dat").string();
    // Mode 2 asks no question: it puts the report beside the source, where sample.dat gives
    // sample_processed.csv, and hands the full path back through written.
    EXPECT_EQ(SaveKendrick(2, source, record, &written, kKendrickReportRelative), 0);
    EXPECT_EQ(written, (folder / "sample_processed.csv").string());
    EXPECT_TRUE(fs::exists(written));
}

// ---------------------------------------------------------------- closing

TEST_F(KendrickCommands, CloseDiscardsPetroAndKendrick) {
    struct Case {
        bool calculatorOpen;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SpectrumRecord& record = makeCurrent(kFourSeries);
        ASSERT_EQ(analyse(record), 0);
        if (c.calculatorOpen)
            gFormulaPanel = ui::loadPanel(0, "roroziri.uir", PEAKLIST); // stands for the calculator
        // The handles are saved because closing sets the globals to -1, and the test still has to
        // ask whether the panels themselves are gone.
        const int kendrick = gKendrickPanel;
        const int petro = gPetroPanel;
        ASSERT_EQ(press(KENDRICK_CLOSE), 0);
        EXPECT_EQ(gKendrickPanel, -1);
        EXPECT_EQ(gPetroPanel, -1);
        EXPECT_EQ(gKendrickTablePage, -1);
        EXPECT_EQ(gFormulaPanel, -1);
        bool shown = false;
        EXPECT_NE(ui::getPanelVisible(kendrick, shown), ui::UIE_OK);
        EXPECT_NE(ui::getPanelVisible(petro, shown), ui::UIE_OK);
        // With the calculator open its assignments go with the blocks.
        EXPECT_EQ(record.kendrickOddCount, c.calculatorOpen ? 0 : 7);
        EXPECT_EQ(record.kendrickEvenCount, c.calculatorOpen ? 0 : 8);
        // The array has to empty along with its count, so that code going by size finds no old
        // records.
        EXPECT_EQ(record.kendrickOdd.size(), c.calculatorOpen ? 0u : 7u);
    }
}

TEST_F(KendrickCommands, PetroButtonsDriveTheKendrickPanel) {
    SpectrumRecord& record = makeCurrent({{299.6, {100, 80}}});
    ASSERT_EQ(analyse(record), 0);
    // PETRO's own buttons lead to the same actions as those of the Kendrick panel: two records
    // give two labels, the second button removes them, and its close takes both panels away.
    ASSERT_EQ(ui::callCtrlCallback(gPetroPanel, PETRO_LABEL, ui::EVENT_COMMIT), 0);
    int n = 0;
    ui::getNumGraphAnnotations(graph(), PLOTPANEL_GRAPH, n);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(ui::callCtrlCallback(gPetroPanel, PETRO_KILL_LABEL, ui::EVENT_COMMIT), 0);
    ui::getNumGraphAnnotations(graph(), PLOTPANEL_GRAPH, n);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(ui::callCtrlCallback(gPetroPanel, PETRO_CLOSE, ui::EVENT_COMMIT), 0);
    EXPECT_EQ(gKendrickPanel, -1);
    EXPECT_EQ(gPetroPanel, -1);
}

} // namespace
