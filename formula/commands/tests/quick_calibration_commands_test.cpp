/*
 * Drives the calculator's quick calibration on loaded panels and checks what it leaves in the
 * calibration table, the spectrum record and the peak list. A test puts peaks into slot 0, fills a
 * Kendrick list with checked series rows, opens a calculator holding a theoretical m/z, presses
 * one of its buttons and reads the table back. The parts meet in the program's global panel
 * handles and current record, so both must be set before a press. Peak indexes count from 0 in the
 * record and as Kendrick list values, while the peak list values and the table number peaks from
 * 1.
 */
#include "formula/commands/quick_calibration_commands.h"
#include "formula/commands/tests/formula_ui_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "formula/commands/formula_calculator_commands.h"
#include "formula/commands/kendrick_commands.h"
#include "formula/element_table.h"
#include "formula/formula_search.h"
#include "formula/kendrick.h"
#include "formula/quick_calibration.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/testing.h"
#include "program/peaks_state.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"

#include "panels/Formula Calculator2.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

namespace {

// Mass of one CH2 unit in Da, the step between rungs of the expected ladder: from a base of 300
// the rungs are 300, 314.01565 and 328.0313.
constexpr double kCh2 = 14.01565006446;
constexpr char kRemoveTitle[] = "This action will remove all current values from calibration table.";

// What the tests compare of a table line: column 1, the peak number counted from 1, and column 3,
// the theoretical m/z. The measured m/z in column 4 is written by addRow but not read back here.
struct Row {
    int number;
    double theoretical;
};

class QuickCalibrationCommands : public formula_test::FormulaUiTest {
protected:
    // The panel handles go into the program's globals because the steps under test take many of
    // their panels from there instead of as arguments. The base set-up has to come first, and the
    // callbacks must be registered before a press can reach them.
    void SetUp() override {
        FormulaUiTest::SetUp();
        LoadElementValues();
        registerQuickCalibrationCallbacks();
        gPeakSearchPanel = ui::loadPanel(0, "roroziri.uir", ANALYZE);
        gCalibrationPanel = ui::loadPanel(0, "roroziri.uir", CALIBRATE);
        gPeakList2Panel = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
        ASSERT_GT(gCalibrationPanel, 0);
        ASSERT_GT(gPeakList2Panel, 0);
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONMZ, 4);
    }

    // Appends one line: -1 inserts at the end, and the row count read after the insertion is
    // therefore the 1-based index of the new row. Column 2, the frequency, stays unset.
    static void addRow(int number, double theoretical, double measured) {
        ui::insertTableRows(gCalibrationPanel, CALIBRATE_TABLE, -1, 1);
        int rows = 0;
        ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
        ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, rows, 1, number);
        ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, rows, 3, theoretical);
        ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, rows, 4, measured);
    }
    // Replaces the whole table, keeping the order of the rows given; an empty list just clears it.
    // The measured m/z is set equal to the theoretical one, so the rows start without a mass
    // error.
    static void setTable(const std::vector<Row>& rows) {
        int n = 0;
        ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, n);
        // An empty table has no row 1 to start deleting from, so the call is made only when there
        // are rows.
        if (n > 0)
            ui::deleteTableRows(gCalibrationPanel, CALIBRATE_TABLE, 1, -1);
        for (const Row& r : rows)
            addRow(r.number, r.theoretical, r.theoretical);
    }
    // Reads the rows from top to bottom without sorting, so a comparison with the result also
    // checks the order of the table.
    static std::vector<Row> table() {
        std::vector<Row> rows;
        int n = 0;
        ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, n);
        for (int row = 1; row <= n; ++row) {
            Row r{};
            ui::getTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 1, r.number);
            ui::getTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 3, r.theoretical);
            rows.push_back(r);
        }
        return rows;
    }
    static void expectTable(const std::vector<Row>& expected) {
        const std::vector<Row> rows = table();
        // The sizes must agree before the loop indexes both vectors. A failed ASSERT leaves only
        // this helper, so the calling test goes on after it.
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].number, expected[i].number) << i;
            EXPECT_NEAR(rows[i].theoretical, expected[i].theoretical, 1e-9) << i;
        }
    }

    // The current spectrum with peaks at mz, one peak-list row each.
    SpectrumRecord& install(const std::vector<double>& mz, double pickEnd) {
        // Every call reuses slot 0. The reference returned therefore names the same object after a
        // second install, but with the new content.
        SpectrumSlot& slot = gSpectrumSlots[0];
        slot.inUse = 1;
        SpectrumRecord r;
        r.peaks = sig::Array<PeakRecord>::zeros(mz.size());
        for (std::size_t i = 0; i < mz.size(); ++i) {
            PeakRecord& p = r.peaks[i];
            p.mz = mz[i];
            // Frequency falls as m/z rises, as in a cyclotron spectrum: m/z 300 gets about 333333
            // and m/z 400 gets 250000.
            p.frequency = 1.0e8 / mz[i];
            p.abundance = p.relAbundance = 100.0;
            p.sn = 20.0;
            // Starting state of a peak that is no calibrant: -1 as theoretical m/z and -1 as
            // calibrant number. Zero would not do for the number, since calibrants are numbered
            // from 0.
            p.theoreticalMz = -1.0;
            p.calibrantNumber = -1;
        }
        r.peakCount = static_cast<std::int32_t>(mz.size());
        // Upper m/z end of the last peak search. With 335 the ladder stops before the member at
        // 342.05; the tests that pass 2000 keep it out of play.
        r.pickEndMz = pickEnd;
        r.kendrickPanelTop = r.kendrickPanelLeft = -1;
        slot.spectrum = std::move(r);
        // The plot panel survives from one install to the next, so a test that installs in a loop
        // loads it only once.
        if (slot.panel <= 0)
            slot.panel = ui::loadPanel(0, "plotting.uir", PLOTPANEL);
        gCurrentSlot = 0;
        // The pointer is taken from the slot after the move; the local record it came from is gone
        // when this function returns.
        gCurrentRecord = &slot.spectrum;
        // The list is rebuilt so that row i stands for peak i. Its label and value are i + 1, the
        // same numbering as column 1 of the calibration table.
        ui::clearListCtrl(gPeakList2Panel, PEAKLIST2_NUMBER);
        for (std::size_t i = 0; i < mz.size(); ++i)
            ui::insertListItem(gPeakList2Panel, PEAKLIST2_NUMBER, -1, std::to_string(i + 1),
                               ui::Value(static_cast<int>(i) + 1));
        return slot.spectrum;
    }

    // A Kendrick list whose rows name the peaks, the series rows checked, and a calculator
    // whose chosen formula has the theoretical m/z base (no candidate list: nothing searched).
    void series(const std::vector<int>& peaks, const std::vector<int>& checkedPeaks, double base) {
        // The Kendrick panel is reused between calls, while the calculator below is loaded anew
        // each time and takes over the global handle.
        if (gKendrickPanel <= 0)
            gKendrickPanel = ui::loadPanel(0, "roroziri.uir", KENDRICK);
        ui::clearListCtrl(gKendrickPanel, KENDRICK_NUMBER);
        for (std::size_t row = 0; row < peaks.size(); ++row) {
            // The value of the row, not its position or label, tells which peak it stands for, and
            // it counts from 0.
            ui::insertListItem(gKendrickPanel, KENDRICK_NUMBER, -1, "row", ui::Value(peaks[row]));
            // Rows are checked by the peak they name. For peaks {0, 1, 2, 4, 5, 3} with {0, 1, 2,
            // 4, 5} checked, rows 0 to 4 get a mark and row 5, the stray peak 3, does not.
            for (const int c : checkedPeaks)
                if (c == peaks[row])
                    ui::checkListItem(gKendrickPanel, KENDRICK_NUMBER, static_cast<int>(row), true);
        }
        gFormulaSinglePanel = ui::loadPanel(0, "Formula Calculator2.uir", MOLECALUNO);
        ASSERT_GT(gFormulaSinglePanel, 0);
        ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_THEORMASS, base);
    }
    // Runs the registered callback as a click would and hands back its return value. The handle is
    // read at the time of the call, so the press goes to the calculator opened last.
    static int press(int control) {
        return ui::callCtrlCallback(gFormulaSinglePanel, control, ui::EVENT_COMMIT);
    }
    // The row counts from 0 and so equals the peak index in the record; a failed query reads as
    // unchecked.
    static bool listChecked(int row) {
        bool on = false;
        ui::isListItemChecked(gPeakList2Panel, PEAKLIST2_NUMBER, row, on);
        return on;
    }
};

// Series members at 286 (below the chosen peak), 300, 300 + CH2, 300 + 2 CH2 and 300 + 3 CH2
// (above the last search's end 335), and a stray peak at 320.
const std::vector<double> kPeaks = {286.0, 300.0, 300.0 + kCh2, 320.0, 300.0 + 2 * kCh2, 300.0 + 3 * kCh2};

// Five members are checked but three rows come out. 286 lies below the base of 300, 342.047 lies
// above the search end of 335, and 320 is not checked at all. The old row 9 at 500 is replaced
// too.
TEST_F(QuickCalibrationCommands, ReplaceMatchesTheLadderAndDropsRowsWithoutARung) {
    SpectrumRecord& record = install(kPeaks, 335.0);
    series({0, 1, 2, 4, 5, 3}, {0, 1, 2, 4, 5}, 300.0);
    setTable({{9, 500.0}}); // one row: no question
    EXPECT_EQ(press(MOLECALUNO_RECAL), 0);
    expectTable({{2, 300.0}, {3, 300.0 + kCh2}, {5, 300.0 + 2 * kCh2}});
    EXPECT_EQ(record.calibrantCount, 3);
    EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_POINTS), 3);
    // The press is expected to bring the end of the last search, 335, into the peak search's own
    // end value.
    EXPECT_FLOAT_EQ(gPeakSearchEnd, 335.0f);
    EXPECT_FALSE(listChecked(3));
}

// Two rows are enough to raise the question. Answering No must return -1 and leave the table and
// the count as they were; Yes replaces both. The No round runs first, and each round installs its
// peaks and table again, so neither depends on the other.
TEST_F(QuickCalibrationCommands, QuestionBeforeReplacingATableOfTwoRows) {
    for (const bool yes : {false, true}) {
        SpectrumRecord& record = install(kPeaks, 2000.0);
        series({1, 2, 4}, {1, 2, 4}, 300.0);
        ui::setCtrlVisible(gFormulaSinglePanel, MOLECALUNO_RECAL_3, true);
        setTable({{1, 286.0}, {4, 320.0}});
        // A freshly installed record counts no calibrants, so the number is set by hand to agree
        // with the two table rows.
        record.calibrantCount = 2;
        // The answer has to be queued before the press, because the question appears while the
        // callback is running.
        popups().expectConfirm(kRemoveTitle, "Press Yes to continue and remove all values.", yes);
        EXPECT_EQ(press(MOLECALUNO_RECAL), yes ? 0 : -1);
        if (yes) {
            expectTable({{2, 300.0}, {3, 300.0 + kCh2}, {5, 300.0 + 2 * kCh2}});
            EXPECT_EQ(record.calibrantCount, 3);
        } else {
            expectTable({{1, 286.0}, {4, 320.0}});
            EXPECT_EQ(record.calibrantCount, 2);
        }
    }
}

TEST_F(QuickCalibrationCommands, NoCandidateLeavesTheTable) {
    SpectrumRecord& record = install(kPeaks, 2000.0);
    // A theoretical m/z of -1 stands for a calculator without a usable formula, so there is no
    // base to build a ladder on.
    series({1, 2, 4}, {1, 2, 4}, -1.0);
    setTable({{4, 320.0}});
    record.peaks[3].calibrantFlag = 1;
    record.calibrantCount = 1;
    // The press still returns 0 and the table keeps its row, but the record changes: the flag on
    // peak 3 is cleared, the count drops to 0, and the series peaks stay checked in the peak list.
    EXPECT_EQ(press(MOLECALUNO_RECAL), 0);
    expectTable({{4, 320.0}});
    EXPECT_EQ(record.calibrantCount, 0);
    EXPECT_EQ(record.peaks[3].calibrantFlag, 0);
    EXPECT_TRUE(listChecked(1));
    EXPECT_TRUE(listChecked(4));
}

TEST_F(QuickCalibrationCommands, AddSeriesGivesEachMemberItsHomologue) {
    // Members 13.99 and 14.02 above the base, listed in reverse order; the table is empty.
    SpectrumRecord& record = install({300.0, 313.99, 314.02, 400.0}, 2000.0);
    series({2, 1, 0}, {2, 1, 0}, 300.0);
    EXPECT_EQ(press(MOLECALUNO_RECAL_3), 0);
    // Each member gets the base plus the whole CH2 units that fit below it. 313.99 is 13.99 above
    // 300, less than one unit of 14.01565, and so gets 300 itself; 314.02 is 14.02 above and gets
    // 314.01565. The rows come out by rising m/z although the list ran the other way.
    expectTable({{1, 300.0}, {2, 300.0}, {3, 300.0 + kCh2}});
    EXPECT_EQ(record.calibrantCount, 3);
    // Calibrants are numbered from 0 in m/z order, so the third row carries number 2.
    EXPECT_EQ(record.peaks[2].calibrantNumber, 2);
    // The working list of calibrant entries is empty after the press; the result is kept in the
    // peaks, the count and the table.
    EXPECT_EQ(record.calibrants.size(), 0u);
}

// Peak number 3 is both in the table, with 314.5, and in the checked series, whose rung would be
// 314.01565. It must appear once and keep the mass from the table, so two table rows and two
// series members make three rows, sorted by m/z.
TEST_F(QuickCalibrationCommands, AddSeriesListsAPeakOfTableAndSeriesOnce) {
    SpectrumRecord& record = install({300.0, 313.99, 314.02, 400.0}, 2000.0);
    series({0, 2}, {0, 2}, 300.0);
    setTable({{4, 400.0}, {3, 314.5}});
    EXPECT_EQ(press(MOLECALUNO_RECAL_3), 0);
    expectTable({{1, 300.0}, {3, 314.5}, {4, 400.0}});
    EXPECT_EQ(record.calibrantCount, 3);
    EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_POINTS), 3);
}

// The series at 351.7 is the most abundant but has three members, so it is not chosen first. The
// one at 400.3 has the same abundances as the one at 299.6 and is passed over as well: the step
// after 299.6 is expected to go to the weaker series at 452.2.
TEST_F(QuickCalibrationCommands, NextSelectsTheNextSeriesInAFreshCalculator) {
    // Four CH2 series (first Kendrick mass, abundances): the most abundant of four members
    // starts at 299.6, the next one at 452.2.
    const std::vector<std::pair<double, std::vector<double>>> seriesList = {{299.6, {100, 80, 60, 50}},
                                                                            {351.7, {150, 140, 130}},
                                                                            {400.3, {100, 80, 60, 50}},
                                                                            {452.2, {40, 35, 30, 25}}};
    std::vector<std::pair<double, double>> peaks; // m/z, abundance
    // Each start is a Kendrick mass, so it is multiplied by the Kendrick factor to give an m/z,
    // and the following members lie one CH2 step apart on the m/z scale.
    for (const auto& [start, abundances] : seriesList)
        for (std::size_t k = 0; k < abundances.size(); ++k)
            peaks.emplace_back(start * kKendrickFactor + static_cast<double>(k) * kKendrickCh2Step,
                               abundances[k]);
    // The four series overlap in m/z, so they are merged into one rising list. Each abundance
    // stays paired with its m/z, which lets index i name the same peak here and in the record.
    std::sort(peaks.begin(), peaks.end());
    std::vector<double> mz;
    for (const auto& p : peaks)
        mz.push_back(p.first);
    SpectrumRecord& record = install(mz, 2000.0);
    // install gives every peak an abundance of 100. The real values must be in place before the
    // Kendrick analysis, since the choice of series depends on them.
    for (std::size_t i = 0; i < peaks.size(); ++i)
        record.peaks[i].abundance = record.peaks[i].relAbundance = peaks[i].second;
    ASSERT_EQ(KendrickCalculate(record.peakCount, record, 1, gPeakList2Panel, 0, record.kendrickOddCount,
                                record.kendrickEvenCount, 1),
              0);
    // The order matters: the analysis fills the Kendrick panel, the maximum search selects a
    // series in it, and the quick calibration button then opens the calculator for that series.
    ASSERT_EQ(ui::callCtrlCallback(gKendrickPanel, KENDRICK_FINDMAX, ui::EVENT_COMMIT), 0);
    ASSERT_EQ(ui::callCtrlCallback(gKendrickPanel, KENDRICK_QUICKCAL, ui::EVENT_COMMIT), 0);
    // The handle is kept because the press below is expected to leave another calculator in the
    // global.
    const int first = gFormulaSinglePanel;
    ASSERT_GT(first, 0);
    EXPECT_NEAR(ui::ctrlDouble(first, MOLECALUNO_MZ), 299.6 * kKendrickFactor, 1e-9);
    // Both switches are set on the first calculator so that the checks at the end can tell whether
    // the fresh one takes them over.
    ui::setCtrlVal(first, MOLECALUNO_FINDNEXT, 1);
    ui::setCtrlVal(first, MOLECALUNO_CLS, 1);
    // With an empty formula list no candidate line can be selected when the button is pressed.
    ui::clearListCtrl(first, MOLECALUNO_FORMULA);
    EXPECT_EQ(press(MOLECALUNO_RECAL), 0);
    ASSERT_GT(gFormulaSinglePanel, 0);
    EXPECT_NEAR(ui::ctrlDouble(gFormulaSinglePanel, MOLECALUNO_MZ), 452.2 * kKendrickFactor, 1e-9);
    EXPECT_EQ(ui::ctrlInt(gFormulaSinglePanel, MOLECALUNO_FINDNEXT), 1);
    EXPECT_EQ(ui::ctrlInt(gFormulaSinglePanel, MOLECALUNO_CLS), 1);
}

// A CHO series read 2 ppm low. Among the candidates of its first member, C16 13C1 H28 O4 S1
// lies 1.1 mDa below the true C20H25O4 and so nearer the measured m/z (about 1.3 ppm
// against 2 ppm); the search still scores the CHO formula best. The calculator that the
// quick calibration opens shows the best-scored line selected, sorted by error or not, the
// list keeps its order, and "Replace" builds the ladder of the selected line, also of a line
// the user picks by hand.
TEST_F(QuickCalibrationCommands, OpensOnTheBestScoredCandidateAndTakesTheSelectedLine) {
    constexpr double kH = 1.00782503207;
    constexpr double kO = 15.99491461956;
    constexpr double kElectron = 0.00054858;
    // The added electron makes this the mass of the negative ion: 329.175833.
    const double right = 20 * 12.0 + 25 * kH + 4 * kO + kElectron; // C20H25O4-
    const double wrong =
        16 * 12.0 + 13.00335483507 + 28 * kH + 4 * kO + 31.97207069 + kElectron; // C16 13C H28 O4 S
    // 1.0994 mDa at m/z 329.176 is 3.34 ppm. The reading is 2 ppm below the right formula and thus
    // about 1.34 ppm above the wrong one, which is why the smallest error alone would pick the
    // wrong line.
    ASSERT_NEAR(right - wrong, 0.0010994, 1e-7);

    struct Case {
        bool sort;
        bool pickWrongByHand;
    };
    // All four pairings of sorted or unsorted list and kept or changed selection run, each on
    // newly installed peaks and a newly opened calculator.
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(::testing::Message() << "sort " << c.sort << ", picked by hand " << c.pickWrongByHand);
        const int prefTab = ui::loadPanel(0, "roroziri.uir", PREFTAB); // 13C and 34S allowed
        ASSERT_GT(prefTab, 0);
        ui::getPanelHandleFromTabPage(prefTab, PREFTAB_TAB, 4, gPetroUp2Page);
        // Each homologue is lowered by the same 2 ppm, about 0.66 mDa for the first one.
        std::vector<double> mz;
        for (int k = 0; k < 4; ++k)
            mz.push_back((right + k * kCh2) * (1.0 - 2e-6));
        SpectrumRecord& record = install(mz, 2000.0);
        // Falling abundances of 100, 90, 80 and 70 make the first member the strongest, the one
        // the calculator is expected to open on.
        for (int k = 0; k < 4; ++k)
            record.peaks[static_cast<std::size_t>(k)].abundance = 100.0 - 10.0 * k;
        record.trapVoltage = -1.0;
        ASSERT_EQ(KendrickCalculate(record.peakCount, record, 1, gPeakList2Panel, 0, record.kendrickOddCount,
                                    record.kendrickEvenCount, 1),
                  0);
        // The round before left four rows. Without emptying the table the replacement would ask
        // its question, and no answer is queued here.
        setTable({});
        ASSERT_EQ(ui::callCtrlCallback(gKendrickPanel, KENDRICK_FINDMAX, ui::EVENT_COMMIT), 0);
        ASSERT_EQ(ui::callCtrlCallback(gKendrickPanel, KENDRICK_QUICKCAL, ui::EVENT_COMMIT), 0);
        const int calculator = gFormulaSinglePanel;
        ASSERT_GT(calculator, 0);
        ASSERT_EQ(ui::ctrlInt(calculator, MOLECALUNO_SORT), 1);
        ASSERT_NEAR(ui::ctrlDouble(calculator, MOLECALUNO_MZ), mz[0], 1e-9);
        if (!c.sort) {
            // The same list unsorted, and the choice made again on it.
            ui::setCtrlVal(calculator, MOLECALUNO_SORT, 0);
            press(MOLECALUNO_CALC_FORM);
        }

        // The candidates as the calculator lists them, and the position of each line.
        FormulaSearchRequest request;
        // The search is repeated with the settings and tolerance of the open calculator, for a
        // negative ion, so that an index into this list can be set against the lines shown.
        request.mz = mz[0];
        request.ppm = ui::ctrlDouble(calculator, MOLECALUNO_MASS_ACCURACY);
        request.userCap1 = request.userCap2 = 10000;
        request.positiveFlag = 0;
        const FormulaCandidateList list =
            searchAllFormulas(readSinglePeakCalculatorSettings(calculator), request);
        const int best = bestScoredCandidate(list);
        ASSERT_GE(best, 0);
        // The mass of a hit is that of the ion: the tolerance of 1e-6 is far below the electron's
        // 0.00055, so leaving the electron out would fail here.
        EXPECT_NEAR(list.candidates[static_cast<std::size_t>(best)].hit.mass, right, 1e-6);
        int lines = 0;
        ui::getNumListItems(calculator, MOLECALUNO_FORMULA, lines);
        ASSERT_EQ(lines, static_cast<int>(list.candidates.size()));
        // The labels are stored now and compared again further down, with the renewed selection in
        // between, to show that choosing a candidate does not move any line.
        std::vector<std::string> before(static_cast<std::size_t>(lines));
        for (int i = 0; i < lines; ++i)
            ui::getLabelFromIndex(calculator, MOLECALUNO_FORMULA, i, before[static_cast<std::size_t>(i)]);
        if (!c.sort) {
            // In an unsorted list the line number and the candidate index are the same, so the
            // return value can be compared with best directly.
            EXPECT_EQ(selectPreferredCandidate(), best);
        }
        // Maps a line of the list to its index among the candidates. A sorted list keeps that
        // index as the value of the line, stored as a double and rounded back; an unsorted list
        // needs no lookup.
        std::vector<int> position(static_cast<std::size_t>(lines));
        for (int i = 0; i < lines; ++i) {
            std::string label;
            ui::getLabelFromIndex(calculator, MOLECALUNO_FORMULA, i, label);
            EXPECT_EQ(label, before[static_cast<std::size_t>(i)]) << i;
            double value = -1.0;
            ui::getValueFromIndex(calculator, MOLECALUNO_FORMULA, i, value);
            position[static_cast<std::size_t>(i)] = c.sort ? static_cast<int>(std::lround(value)) : i;
        }
        // Size of the ppm error of a line, looked up through the position map, without its sign.
        auto error = [&](int line) {
            return std::abs(
                list.candidates[static_cast<std::size_t>(position[static_cast<std::size_t>(line)])].ppmError);
        };
        int nearest = 0; // the line nearest the measured m/z
        for (int i = 1; i < lines; ++i) {
            if (error(i) < error(nearest))
                nearest = i;
            // In a sorted list no line may have a smaller error than the one before it; equal
            // errors are allowed.
            if (c.sort) {
                EXPECT_LE(error(i - 1), error(i)) << i;
            }
        }
        int selected = -1;
        ui::getCtrlIndex(calculator, MOLECALUNO_FORMULA, selected);
        ASSERT_GE(selected, 0);
        EXPECT_EQ(position[static_cast<std::size_t>(selected)], best);
        // Makes sure the case is a real one: if the selected line were also the nearest, a choice
        // by error alone would pass unnoticed.
        EXPECT_LT(error(nearest), error(selected));
        // C16 13C1 H28 O4 S1 is listed and nearer than the chosen line.
        int wrongLine = -1;
        // The line is found by mass, not by label; 1e-6 is narrow enough to tell it from the right
        // formula 1.1 mDa away.
        for (int i = 0; i < lines; ++i)
            if (std::abs(list.candidates[static_cast<std::size_t>(position[static_cast<std::size_t>(i)])]
                             .hit.mass -
                         wrong) < 1e-6)
                wrongLine = i;
        ASSERT_GE(wrongLine, 0);
        EXPECT_LT(error(wrongLine), error(selected));

        if (c.pickWrongByHand)
            ui::setCtrlIndex(calculator, MOLECALUNO_FORMULA, wrongLine);
        EXPECT_EQ(press(MOLECALUNO_RECAL), 0);
        // The ladder has to start from whichever line is selected at the moment of the press, so
        // the expected base switches with the choice made by hand.
        const double base = c.pickWrongByHand ? wrong : right;
        EXPECT_NEAR(ui::ctrlDouble(calculator, MOLECALUNO_THEORMASS), base, 1e-6);
        const std::vector<Row> rows = table();
        ASSERT_EQ(rows.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(rows[static_cast<std::size_t>(k)].number, k + 1);
            EXPECT_NEAR(rows[static_cast<std::size_t>(k)].theoretical, base + k * kCh2, 1e-6) << k;
        }
        ui::discardPanel(prefTab);
        // The page belonged to the panel just discarded, so its handle must not stay in the
        // global.
        gPetroUp2Page = -1;
    }
}

} // namespace

namespace {

// ---------------------------------------------------------------- the named steps

TEST_F(QuickCalibrationCommands, CalTableRowsBecomeCalibrantEntries) {
    SpectrumRecord& record = install(kPeaks, 2000.0);
    // The rows are out of m/z order on purpose: numbers 4, 2 and 6 must become indexes 3, 1 and 5
    // in that same order, since the entries follow the table and are not sorted.
    setTable({{4, 320.0}, {2, 300.0}, {6, 342.05}});
    // Column 2 of the second row holds a frequency, which has to turn up in the second entry.
    ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, 2, 2, 3.3e5);
    EXPECT_EQ(FillInCalibrantIndexesFromCalTable(record, gCalibrationPanel, CALIBRATE_TABLE), 3);
    // The list may be longer than the number of entries in use, so only a lower bound is required.
    ASSERT_GE(record.calibrants.size(), 3u);
    const int peaks[] = {3, 1, 5};
    const double theoretical[] = {320.0, 300.0, 342.05};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(record.calibrants[i].peakIndex, peaks[i]);
        EXPECT_EQ(record.calibrantPeakIndexes[i], peaks[i]);
        EXPECT_DOUBLE_EQ(record.calibrants[i].theoreticalMz, theoretical[i]);
        EXPECT_DOUBLE_EQ(record.calibrants[i].measuredMz, theoretical[i]);
    }
    EXPECT_DOUBLE_EQ(record.calibrants[1].frequency, 3.3e5);

    // The series entries follow from the first free entry on.
    series({1, 2, 3}, {1, 2}, 300.0);
    // The second argument is the first free entry, and the return value is the total afterwards: 3
    // entries from the table plus 2 checked members make 5. Peak 3 is listed but unchecked and
    // adds nothing.
    EXPECT_EQ(FillInCalibrantIndexesFromKendrick(record, 3, gFormulaSinglePanel, MOLECALUNO_KENINDEX,
                                                 MOLECALUNO_ODDEVEN, MOLECALUNO_THEORMASS,
                                                 MOLECALUNO_MASS_ACCURACY, gKendrickPanel, KENDRICK_NUMBER),
              5);
    EXPECT_EQ(record.calibrants[3].peakIndex, 1);
    EXPECT_NEAR(record.calibrants[4].theoreticalMz, 300.0 + kCh2, 1e-9);
    EXPECT_EQ(record.calibrantPeakIndexes[4], 2);
}

TEST_F(QuickCalibrationCommands, TableFromSpectrumSkipsPeaksWithoutATheoreticalMass) {
    SpectrumRecord& record = install(kPeaks, 2000.0);
    // Peak 0 is left unflagged and the others are flagged. Of the five flagged ones, 0.1 and 0.0
    // do not count as theoretical masses, so three rows remain with the last argument at 1 and
    // five with it at 0.
    const double theoretical[] = {-1.0, 300.0, 0.1, 320.0, 0.0, 342.0};
    for (int i = 0; i < 6; ++i) {
        record.peaks[i].calibrantFlag = i == 0 ? 0 : 1;
        record.peaks[i].theoreticalMz = theoretical[i];
    }
    setTable({});
    EXPECT_EQ(FillCalibrationTableInfoFromSpectrum(record, gCalibrationPanel, CALIBRATE_TABLE, 1), 3);
    expectTable({{2, 300.0}, {4, 320.0}, {6, 342.0}});
    EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_POINTS), 3);
    // Without the flag every flagged peak gets its row.
    EXPECT_EQ(RedrawCalibrationTable(record, gCalibrationPanel, CALIBRATE_TABLE), 3);
    setTable({});
    EXPECT_EQ(FillCalibrationTableInfoFromSpectrum(record, gCalibrationPanel, CALIBRATE_TABLE, 0), 5);
    EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_POINTS), 5);
}

TEST_F(QuickCalibrationCommands, FitStageSetsTheWalkingControls) {
    struct Case {
        int walking, mode, walkTerms;
    };
    // Modes 1 and 3 select two walking terms, modes 2 and 4 three, and mode 0 leaves the number
    // alone. The preset 7 is a value no mode sets, so an untouched control can be recognised.
    const Case cases[] = {{1, 1, 2}, {1, 3, 2}, {2, 2, 3}, {2, 4, 3}, {1, 0, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, 0);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKTERMS, 7);
        applyQuickCalFitStage(c.walking, c.mode, 0);
        // A check box: any flag other than 0 switches it on.
        EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_WALKING), 1);
        EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_WALKTERMS), c.walkTerms);
    }
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, 0);
    applyQuickCalFitStage(-1, 2, 0); // -1 leaves them
    EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_WALKING), 0);

    // Apply outside mode 2: the commits to the general callback change nothing and the
    // abundance weighting goes off.
    setTable({{2, 300.0}, {3, 300.0 + kCh2}});
    // The weighting is switched on first, otherwise its being off afterwards would prove nothing.
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ABUNDWEIGHT, 1);
    applyQuickCalFitStage(-1, 1, 1);
    EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_ABUNDWEIGHT), 0);
    expectTable({{2, 300.0}, {3, 300.0 + kCh2}});
}

TEST_F(QuickCalibrationCommands, FinishQuickCal44KeepsThePeaksAlreadyFlagged) {
    SpectrumRecord& record = install(kPeaks, 2000.0);
    series({0, 1, 2, 4, 5, 3}, {1, 2}, 300.0);
    // Peaks 0 and 3 are flagged although the checked series consists of peaks 1 and 2. The two
    // sets do not overlap, so the flags show at the end whether the step wrote to the record
    // itself.
    record.peaks[0].calibrantFlag = 1;
    record.peaks[0].theoreticalMz = 286.0;
    record.peaks[3].calibrantFlag = 1;
    record.peaks[3].theoreticalMz = 320.0;
    EXPECT_EQ(FinishQuickCal44(-1, 0, 0, 1, record), 0);
    EXPECT_EQ(record.peaks[0].calibrantFlag, 1);
    EXPECT_DOUBLE_EQ(record.peaks[3].theoreticalMz, 320.0);
    EXPECT_EQ(record.peaks[1].calibrantFlag, 0); // the table's rows come from a copy
    // Two flagged peaks, so two rows: those of the checked series peaks, unmatched.
    const std::vector<Row> rows = table();
    ASSERT_EQ(rows.size(), 2u);
    // The number of rows comes from the flagged peaks, but their content from the series: numbers
    // 2 and 3, not 1 and 4.
    EXPECT_EQ(rows[0].number, 2);
    EXPECT_EQ(rows[1].number, 3);
    EXPECT_TRUE(listChecked(1));

    // The same through its caller on the current record.
    EXPECT_EQ(PopulateNewDataFromKendrickTable(), 0);
    EXPECT_EQ(record.peaks[0].calibrantFlag, 1);
}

// The stray peak at 320 is checked here and fits no rung above 300. The older step also matches
// against the masses already in the table, finds 320 there and keeps the row; the newer one uses
// the ladder alone and drops it.
TEST_F(QuickCalibrationCommands, OlderFinishMatchesTheTablesMassesWithTheLadder) {
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older);
        SpectrumRecord& record = install(kPeaks, 2000.0);
        series({0, 1, 2, 4, 5, 3}, {1, 2, 3, 4}, 300.0);
        setTable({{4, 320.0}});
        EXPECT_EQ(older ? FinishQuickCal(-1, 0, 0, 1, record) : FinishQuickCalNew(-1, 0, 0, 1, record), 0);
        if (older)
            expectTable({{2, 300.0}, {3, 300.0 + kCh2}, {4, 320.0}, {5, 300.0 + 2 * kCh2}});
        else
            expectTable({{2, 300.0}, {3, 300.0 + kCh2}, {5, 300.0 + 2 * kCh2}});
    }
}

TEST_F(QuickCalibrationCommands, CalibrantListHelpers) {
    SpectrumRecord& record = install(kPeaks, 2000.0);
    // Only six peaks are installed, so number 40 is skipped and the count is 2.
    setTable({{2, 300.0}, {5, 300.0 + 2 * kCh2}, {40, 900.0}}); // row 3 names no peak
    EXPECT_EQ(MarkAllCalibrantsFromCurrentCalTableAndAddCalMz(record, gCalibrationPanel, CALIBRATE_TABLE), 2);
    EXPECT_EQ(record.peaks[4].calibrantFlag, 1);
    EXPECT_NEAR(record.peaks[4].theoreticalMz, 300.0 + 2 * kCh2, 1e-9);
    EXPECT_EQ(RenumberAndCountCalibrantList(record), 2);
    // Peaks 1 and 4 are the calibrants; counted from 0 in peak order, peak 4 is number 1.
    EXPECT_EQ(record.peaks[4].calibrantNumber, 1);

    // Peak 0 is checked in the list but not flagged in the record. It counts along with the two
    // flagged peaks, which gives 3.
    ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, 0, true);
    EXPECT_EQ(CountAllCalibrants(record, gPeakList2Panel, PEAKLIST2_NUMBER), 3);

    // Index 9 lies beyond the six peaks. It is left out and the entries close up, so peak 1 moves
    // from third to second place.
    const std::vector<std::int64_t> named = {4, 9, 1};
    record.calibrantPeakIndexes = sig::Array<std::int64_t>::copyOf(named.data(), named.size());
    record.calibrantPeakIndexCount = 3;
    EXPECT_EQ(PopulateCalibrationTable(record, gCalibrationPanel, CALIBRATE_TABLE), 2);
    EXPECT_EQ(record.calibrants[0].peakIndex, 4);
    EXPECT_EQ(record.calibrants[1].peakIndex, 1);

    series({1, 2}, {1, 2}, 300.0);
    EXPECT_EQ(MarkNewCalibrantsFromMolCalUnoAndAddTheoryMz(record), 2);
    EXPECT_EQ(record.peaks[2].calibrantFlag, 0); // collected, not used

    EXPECT_EQ(WipeCalibrationControl(gCalibrationPanel, CALIBRATE_TABLE), 0);
    EXPECT_TRUE(table().empty());
    PrintOutCalibrantIndexes(record); // a trace line only
}

} // namespace
