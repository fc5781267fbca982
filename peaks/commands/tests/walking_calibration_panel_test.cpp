// Walking calibration on the panels: Walking Cal Match, the recall panel WALKCAL, the
// calibration table after a walking apply, the walking CSV beside the data file and the
// step-calibration viewer.
#include "peaks/commands/walking_calibration_panel.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peaks/commands/calibration_table.h"
#include "peaks/commands/peak_list.h"
#include "peaks/commands/tests/peaks_ui_test.h"
#include "platform/os/testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "spectrum/calibration_law.h"

#include "panels/NTP.h"

namespace {

namespace fs = std::filesystem;

// Two-term terms and |V| 1 on which the calibrants m/z 200, 400 and 800 lie exactly.
constexpr double kA = peaks_test::kFitLawA;
constexpr double kB = peaks_test::kFitLawB;
constexpr double kF200 = peaks_test::kFitLawF200;
constexpr double kF400 = peaks_test::kFitLawF400;
constexpr double kF800 = peaks_test::kFitLawF800;
// The second region's A lies 2 ppm off, so that every value shows which region made it.
constexpr double kA1 = kA * (1.0 + 2e-6);

// The tests' own evaluation of the two-term law, m/z = a/f + b·|V|/f², against which the panel
// code's numbers are compared. The voltage enters by magnitude, so -1.0 and 1.0 give the same m/z.
// f must not be zero.
double law(double a, double b, double trapVoltage, double f) {
    return a / f + b * std::fabs(trapVoltage) / (f * f);
}
double law(const WalkingCalRegion& region, double trapVoltage, double f) {
    return law(region.termA, region.termB, trapVoltage, f);
}

// Shared fixture: it builds the two-region record, fills the list panels and wraps the
// user-interface getters. The getters that use EXPECT_EQ record a failure and still return their
// initial value, so a test goes on after a bad handle and can report a second, misleading
// mismatch.
class WalkingCalibrationPanel : public peaks_test::PeaksUiTest {
protected:
    // Five peaks; peaks 1, 3 and 4 (Numbers 2, 4, 5) sit at the calibrant frequencies.
    // The trap voltage is negative so that its sign is seen where it is shown.
    static SpectrumRecord walkingRecord() {
        SpectrumRecord r;
        r.trapVoltage = -1.0;
        // The peaks stand by rising measured m/z. The 300000 and 150000 entries are ordinary peaks
        // between and before the calibrants, there to show that a match leaves them alone.
        const double frequencies[] = {300000.0, kF200, 150000.0, kF400, kF800};
        // The measured values lie slightly off the nominal 200, 400 and 800, so a table that shows
        // measured m/z can be told from one that shows the calibrant's own mass.
        const double measured[] = {160.0, 200.0002, 315.0, 400.0004, 799.999};
        r.peakCount = 5;
        r.peaks = sig::Array<PeakRecord>::zeros(5);
        for (int i = 0; i < 5; ++i) {
            PeakRecord& p = r.peaks[static_cast<std::size_t>(i)];
            p.frequency = frequencies[i];
            p.mz = measured[i];
            p.abundance = 1000.0 * (i + 1);
            p.relAbundance = 10.0 * (i + 1);
            p.sn = 3.0 * (i + 1);
            // Starting at -1 keeps an unset calibrantNumber apart from 0, which is a real value:
            // the number of the first table row.
            p.calibrantNumber = -1;
            p.theoreticalMz = -1.0;
        }
        // Code under test goes by walkRegionCount: other tests set it to 0 while the region array
        // stays filled, and expect the record to count as having no regions.
        r.walkRegionCount = 2;
        r.walkRegionCountCopy = 2;
        r.walkTerms = 2;
        r.walkRegions = sig::Array<WalkingCalRegion>::zeros(2);
        // The two regions meet at kF400: it is freq2 of region 0 and freq1 of region 1, and peak
        // Number 4 is calIndex2 of the one and calIndex1 of the other. Two regions therefore span
        // three calibrants, not four. The Numbers count from 1, so Number 4 is peaks[3].
        r.walkRegions[0] = WalkingCalRegion{kA, kB, kF200, kF400, 1e99, kF400, 200.0, 400.0, 2, 4, 2, -1.0};
        r.walkRegions[1] = WalkingCalRegion{kA1, kB, kF400, kF800, kF400, 0.1, 400.0, 800.0, 4, 5, 2, -1.0};
        return r;
    }

    // The list panels with one row per peak of the current record.
    void fillLists() {
        // Needs a current record, which is dereferenced below, so makeCurrent must come first.
        // PEAKLIST gets its rows by hand here, while PEAKLIST2 is filled by Update_Peaklist2New;
        // both need a row per peak because check marks are addressed by row.
        loadListPanels();
        const SpectrumRecord& r = *gCurrentRecord;
        for (int i = 0; i < r.peakCount; ++i)
            ui::insertListItem(gPeakListPanel, PEAKLIST_NUMBER, -1, std::to_string(i + 1),
                               ui::Value(i + 1.0));
        Update_Peaklist2New(gPeakList2Panel, 0);
    }

    static bool checked(int panel, int list, int row) {
        bool on = false;
        EXPECT_EQ(ui::isListItemChecked(panel, list, row, on), ui::UIE_OK);
        return on;
    }
    static int intValue(int panel, int control) {
        int v = 0;
        EXPECT_EQ(ui::getCtrlVal(panel, control, v), ui::UIE_OK);
        return v;
    }
    static double doubleValue(int panel, int control) {
        double v = 0.0;
        EXPECT_EQ(ui::getCtrlVal(panel, control, v), ui::UIE_OK);
        return v;
    }
    static bool visible(int panel, int control) {
        bool v = false;
        EXPECT_EQ(ui::getCtrlVisible(panel, control, v), ui::UIE_OK);
        return v;
    }
    static bool panelShown(int panel) {
        bool v = false;
        // Unlike the getters above, this reports a failed call as false and records no failure, so
        // it can be asked about a panel that may already be discarded.
        return ui::getPanelVisible(panel, v) == ui::UIE_OK && v;
    }
    static double cell(int panel, int control, int row, int column) {
        double v = 0.0;
        EXPECT_EQ(ui::getTableCellVal(panel, control, row, column, v), ui::UIE_OK);
        return v;
    }
    static int intCell(int panel, int control, int row, int column) {
        int v = 0;
        EXPECT_EQ(ui::getTableCellVal(panel, control, row, column, v), ui::UIE_OK);
        return v;
    }
    static int tableRows(int panel, int control) {
        // Starting at -1 keeps a failed call from passing as an empty table, for which the tests
        // expect 0.
        int n = -1;
        ui::getNumTableRows(panel, control, n);
        return n;
    }
    static int walkingCalMatch() {
        // Goes through the button's installed callback instead of calling a function directly, so
        // the wiring of the control is tested as well.
        return ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_WALKCAL, ui::EVENT_COMMIT);
    }
};

// ---------------------------------------------------------------- Walking Cal Match

// Which calibrant peak lies off its frequency (1 ppm, beyond the 0.1 ppm the match allows):
// none, or point 0, 1 or 2. Each region keeps the peaks of its own points.
struct MatchCase {
    // GoogleTest finds this friend by argument-dependent lookup and prints the case by it in
    // failure messages; otherwise it would dump the struct's raw bytes.
    friend void PrintTo(const MatchCase& c, std::ostream* os) { *os << "missing point " << c.missingPoint; }
    // Index into the three calibrants, 0 to 2, or -1 when all of them are to be found.
    int missingPoint;
    std::vector<int> rowNumbers; // Numbers of the table rows
    // An end whose calibrant was not found holds 0, which names no peak because Numbers start at
    // 1.
    int regionNumbers[2][2];     // calIndex1, calIndex2 of regions 0 and 1
    // The Number of the last calibrant's peak, or -1 when that peak was not found. The region
    // itself then holds 0, so the two markers differ.
    int lastPeakMatch;           // WALKCAL_LASTPEAKMATCH
};

class WalkingCalMatch : public WalkingCalibrationPanel, public ::testing::WithParamInterface<MatchCase> {};

// Runs the match on a record prepared for one case, then checks the same result in each place it
// shows: table rows, peak fields, check marks in both lists, region indices, recall panel and
// calibration panel. A change to the match has to keep all of these in step.
TEST_P(WalkingCalMatch, RowsMarksAndRegionsNameTheirOwnPeaks) {
    const MatchCase& c = GetParam();
    SpectrumRecord r = walkingRecord();
    // Zero-based peak indices of points 0, 1 and 2; the table shows them as Numbers 2, 4 and 5.
    const int calibrantPeak[] = {1, 3, 4};
    if (c.missingPoint >= 0)
        r.peaks[static_cast<std::size_t>(calibrantPeak[c.missingPoint])].frequency *= 1.0 + 1e-6;
    makeCurrent(r);
    fillLists();
    ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, 0, true); // an earlier check goes
    // Rows 0 and 2 belong to peaks that are no calibrants. Both checks must be gone after the
    // match, which the loop over the peaks verifies further down.
    ui::checkListItem(gPeakListPanel, PEAKLIST_NUMBER, 2, true);
    // Four old rows are one more than the largest case yields, so the size check below fails if
    // the match leaves earlier rows in place.
    writeCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE, std::vector<CalibrationRow>(4));

    EXPECT_EQ(walkingCalMatch(), 0);

    // Read back through gCurrentRecord because the match is expected to leave its marks and region
    // indices in the current record.
    const SpectrumRecord& cur = *gCurrentRecord;
    const std::vector<CalibrationRow> rows = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
    ASSERT_EQ(rows.size(), c.rowNumbers.size());
    for (std::size_t q = 0; q < rows.size(); ++q) {
        SCOPED_TRACE(q);
        const int index = c.rowNumbers[q] - 1;
        const PeakRecord& peak = cur.peaks[static_cast<std::size_t>(index)];
        // Point 0 uses region 0; points 1 and 2 use region 1.
        const WalkingCalRegion& region = cur.walkRegions[index == 1 ? 0u : 1u];
        // Evaluated at the peak's own frequency, not at the calibrant's nominal one. For Number 4
        // this uses region 1, whose A is 2 ppm larger; where A/f is near 400 that moves the result
        // by about 0.0008, far beyond the 1e-9 tolerance, so a wrong choice of region shows.
        const double theoretical = law(region, -1.0, peak.frequency);
        EXPECT_EQ(rows[q].number, c.rowNumbers[q]);
        EXPECT_DOUBLE_EQ(rows[q].frequency, peak.frequency);
        EXPECT_NEAR(rows[q].theoretical, theoretical, 1e-9);
        EXPECT_DOUBLE_EQ(rows[q].measured, peak.mz);
        // The error is relative to the theoretical value and positive when the measured one is too
        // low. For Number 2: (200 - 200.0002) / 200 · 1e6 = -1 ppm.
        EXPECT_NEAR(rows[q].errorPpm, (theoretical - peak.mz) / theoretical * 1e6, 1e-6);
        EXPECT_DOUBLE_EQ(rows[q].scaledAbundance, peak.abundance);
        EXPECT_DOUBLE_EQ(rows[q].relativeAbundance, peak.relAbundance);
        EXPECT_DOUBLE_EQ(rows[q].sn, peak.sn);
        EXPECT_EQ(peak.calibrantFlag, 1);
        // calibrantNumber is the zero-based row in the table, not the peak's Number. With point 0
        // missing, peak Number 4 is in the first row and gets 0; with all points found it gets 1.
        EXPECT_EQ(peak.calibrantNumber, static_cast<int>(q));
        EXPECT_NEAR(peak.theoreticalMz, theoretical, 1e-9);
    }
    for (int i = 0; i < cur.peakCount; ++i) {
        SCOPED_TRACE(i);
        const bool calibrant =
            std::find(c.rowNumbers.begin(), c.rowNumbers.end(), i + 1) != c.rowNumbers.end();
        EXPECT_EQ(checked(gPeakList2Panel, PEAKLIST2_NUMBER, i), calibrant);
        EXPECT_EQ(checked(gPeakListPanel, PEAKLIST_NUMBER, i), calibrant);
        // This also covers a calibrant that was moved off its frequency: it must end unmarked like
        // the ordinary peaks.
        if (!calibrant) {
            EXPECT_EQ(cur.peaks[static_cast<std::size_t>(i)].calibrantFlag, 0);
        }
    }
    // The middle calibrant belongs to both regions, so losing it clears two indices: with point 1
    // missing the pairs become {2, 0} and {0, 5}. Losing an outer point clears one.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(cur.walkRegions[static_cast<std::size_t>(k)].calIndex1, c.regionNumbers[k][0]) << k;
        EXPECT_EQ(cur.walkRegions[static_cast<std::size_t>(k)].calIndex2, c.regionNumbers[k][1]) << k;
    }

    // The recall panel with the matched points.
    ASSERT_GT(gWalkCalPanel, 0);
    EXPECT_TRUE(panelShown(gWalkCalPanel));
    EXPECT_TRUE(visible(gWalkCalPanel, WALKCAL_CALMATCHES));
    EXPECT_EQ(intValue(gWalkCalPanel, WALKCAL_CALMATCHES), static_cast<int>(rows.size()));
    EXPECT_EQ(intValue(gWalkCalPanel, WALKCAL_CALREGIONS), 2);
    EXPECT_EQ(intValue(gWalkCalPanel, WALKCAL_LASTPEAKMATCH), c.lastPeakMatch);
    // The m/z follows the last row that was matched, even when the last calibrant is missing. In
    // that case it belongs to Number 4 under region 1, while WALKCAL_LASTPEAKMATCH reads -1.
    EXPECT_NEAR(doubleValue(gWalkCalPanel, WALKCAL_LASTPEAKMZ), rows.back().theoretical, 1e-7);
    // Cells are addressed by row, then column, both from 1: row 2 is region 1 and column 5 its
    // calIndex1. It is 0 when the middle calibrant was not found, so the table must be filled
    // after the regions' indices have been updated.
    EXPECT_EQ(intCell(gWalkCalPanel, WALKCAL_TABLE, 2, 5), c.regionNumbers[1][0]);

    // The calibration panel: the last region's terms, the signed voltage, row 1 active.
    EXPECT_TRUE(panelShown(gCalibrationPanel));
    EXPECT_EQ(intValue(gCalibrationPanel, CALIBRATE_POINTS), static_cast<int>(rows.size()));
    EXPECT_DOUBLE_EQ(doubleValue(gCalibrationPanel, CALIBRATE_ATERM), kA1);
    EXPECT_DOUBLE_EQ(doubleValue(gCalibrationPanel, CALIBRATE_BTERM), kB);
    // The field is derived from the A term by a constant factor, so it must follow the same region
    // as CALIBRATE_ATERM. Region 0's A would be off by 2 ppm here.
    EXPECT_NEAR(doubleValue(gCalibrationPanel, CALIBRATE_B), kA1 * kTeslaPerCalA, 1e-12);
    EXPECT_NEAR(doubleValue(gCalibrationPanel, CALIBRATE_INPUT), rows.front().theoretical, 1e-7);
    EXPECT_DOUBLE_EQ(doubleValue(gCalibrationPanel, CALIBRATE_TRAPS), -1.0);
    // Zero is no valid cell index, so if the call below fails, the two expectations fail too.
    int activeRow = 0;
    int activeColumn = 0;
    ui::getActiveTableCell(gCalibrationPanel, CALIBRATE_TABLE, activeRow, activeColumn);
    EXPECT_EQ(activeRow, 1);
    EXPECT_EQ(activeColumn, 1);
}

INSTANTIATE_TEST_SUITE_P(Points, WalkingCalMatch,
                         ::testing::Values(MatchCase{-1, {2, 4, 5}, {{2, 4}, {4, 5}}, 5},
                                           MatchCase{0, {4, 5}, {{0, 4}, {4, 5}}, 5},
                                           MatchCase{1, {2, 5}, {{2, 0}, {0, 5}}, 5},
                                           MatchCase{2, {2, 4}, {{2, 4}, {4, 0}}, -1}),
                         [](const ::testing::TestParamInfo<MatchCase>& info) {
                             // GoogleTest requires unique test names of letters, digits and
                             // underscores. The -1 case needs a name of its own because appending
                             // it would put a minus sign in the name.
                             return info.param.missingPoint < 0
                                        ? std::string("EveryPointFound")
                                        : "PointMissing" + std::to_string(info.param.missingPoint);
                         });

// Both ways of having no regions, no current record and a record whose count is 0, must end alike:
// one message, the old rows and check marks cleared, and no recall panel opened.
TEST_F(WalkingCalibrationPanel, MatchWithoutRegionsTellsTheUserAndLeavesAnEmptyTable) {
    loadListPanels();
    ui::insertListItem(gPeakList2Panel, PEAKLIST2_NUMBER, -1, "1", ui::Value(1));
    for (bool withRecord : {false, true}) { // no current spectrum, then one without regions
        SCOPED_TRACE(withRecord);
        // Checked again on both passes, since the match in the first pass has already cleared it.
        ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, 0, true);
        if (withRecord) {
            SpectrumRecord r = walkingRecord();
            // The region array stays filled; the count alone must decide that there is no walking
            // calibration.
            r.walkRegionCount = 0;
            makeCurrent(r);
        }
        writeCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE, std::vector<CalibrationRow>(3));
        // The expected message has to be registered before the callback raises it; finish() closes
        // the expectation at the end of the pass.
        popups().expectMessage("No walking calibration has been loaded.",
                               "Please reload the file with appropriate file operations.");

        EXPECT_EQ(walkingCalMatch(), 0);

        EXPECT_EQ(tableRows(gCalibrationPanel, CALIBRATE_TABLE), 0);
        EXPECT_FALSE(checked(gPeakList2Panel, PEAKLIST2_NUMBER, 0));
        EXPECT_EQ(gWalkCalPanel, -1);
        popups().finish();
    }
}

// Other events reach the same callback. A left click must neither clear the two rows nor open the
// recall panel, although the record would allow a full match.
TEST_F(WalkingCalibrationPanel, MatchActsOnTheCommitOnly) {
    makeCurrent(walkingRecord());
    fillLists();
    writeCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE, std::vector<CalibrationRow>(2));
    EXPECT_EQ(ui::callCtrlCallback(gPeakList2Panel, PEAKLIST2_WALKCAL, ui::EVENT_LEFT_CLICK), 0);
    EXPECT_EQ(tableRows(gCalibrationPanel, CALIBRATE_TABLE), 2);
    EXPECT_EQ(gWalkCalPanel, -1);
}

// ---------------------------------------------------------------- the recall panel

TEST_F(WalkingCalibrationPanel, RecallPanelListsTheRegions) {
    const SpectrumRecord r = walkingRecord();
    for (int showMatches : {0, 1}) {
        SCOPED_TRACE(showMatches);
        // On the first pass no recall panel exists yet, so the replacement check below is skipped;
        // on the second pass this holds the first pass's panel.
        const int before = gWalkCalPanel;
        EXPECT_EQ(FillWalkingCalibrationRecallPanel(r, showMatches), 0);
        ASSERT_GT(gWalkCalPanel, 0);
        bool shownBefore = false;
        if (before > 0) { // the earlier display is replaced, not kept
            // An error from the query shows that the old handle is dead. This relies on the new
            // panel not being given the same handle number.
            EXPECT_NE(ui::getPanelVisible(before, shownBefore), ui::UIE_OK);
        }
        const int p = gWalkCalPanel;
        EXPECT_TRUE(panelShown(p));
        EXPECT_EQ(intValue(p, WALKCAL_CALREGIONS), 2);
        // Two regions with a shared middle point give 2 + 1 = 3 matches. The number is filled in
        // on both passes; showMatches decides just whether the control is visible.
        EXPECT_EQ(intValue(p, WALKCAL_CALMATCHES), 3);
        EXPECT_EQ(visible(p, WALKCAL_CALMATCHES), showMatches != 0);
        ASSERT_EQ(tableRows(p, WALKCAL_TABLE), 2);
        for (int i = 0; i < 2; ++i) {
            const WalkingCalRegion& region = r.walkRegions[static_cast<std::size_t>(i)];
            EXPECT_DOUBLE_EQ(cell(p, WALKCAL_TABLE, i + 1, 1), region.freq1);
            EXPECT_DOUBLE_EQ(cell(p, WALKCAL_TABLE, i + 1, 2), region.freq2);
            EXPECT_DOUBLE_EQ(cell(p, WALKCAL_TABLE, i + 1, 3), region.termA);
            EXPECT_DOUBLE_EQ(cell(p, WALKCAL_TABLE, i + 1, 4), region.termB);
            EXPECT_EQ(intCell(p, WALKCAL_TABLE, i + 1, 5), region.calIndex1);
            // Column 6 is the region's law at its first frequency, not the stored mz1. For region
            // 1 the two differ because of its shifted A.
            EXPECT_NEAR(cell(p, WALKCAL_TABLE, i + 1, 6), law(region, -1.0, region.freq1), 1e-9);
        }
        EXPECT_EQ(intValue(p, WALKCAL_LASTPEAKMATCH), 5);
        EXPECT_NEAR(doubleValue(p, WALKCAL_LASTPEAKMZ), law(r.walkRegions[1], -1.0, kF800), 1e-9);
    }
}

TEST_F(WalkingCalibrationPanel, ClosingTheRecallPanelDiscardsIt) {
    ASSERT_EQ(FillWalkingCalibrationRecallPanel(walkingRecord(), 0), 0);
    // The handle is kept because closing resets gWalkCalPanel to -1, and the old panel still has
    // to be queried afterwards.
    const int p = gWalkCalPanel;
    ui::callPanelCallback(p, ui::EVENT_GOT_FOCUS);
    EXPECT_EQ(gWalkCalPanel, p);

    ui::callPanelCallback(p, ui::EVENT_CLOSE);
    EXPECT_EQ(gWalkCalPanel, -1);
    bool shown = false;
    EXPECT_NE(ui::getPanelVisible(p, shown), ui::UIE_OK);
}

// ---------------------------------------------------------------- the table after an apply

TEST_F(WalkingCalibrationPanel, TableAfterWalkingApplyHoldsTheCalibrantsAndTheSteps) {
    const SpectrumRecord r = walkingRecord();
    const WalkingCalRegion& r0 = r.walkRegions[0];
    const WalkingCalRegion& r1 = r.walkRegions[1];
    for (int points : {3, 4}) { // 2 terms, and 3 terms with one calibrant beyond the regions
        SCOPED_TRACE(points);
        // Unlike the match, this takes the record as an argument and reads the calibrants from its
        // regions; no current record is set here.
        EXPECT_EQ(PushCalibrationArrayToCalTable(r, gCalibrationPanel, CALIBRATE_TABLE, 2, points), 0);
        const std::vector<CalibrationRow> rows = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(points));

        const int numbers[] = {2, 4, 5};
        const double frequencies[] = {kF200, kF400, kF800};
        const double masses[] = {200.0, 400.0, 800.0};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const PeakRecord& peak = r.peaks[static_cast<std::size_t>(numbers[i] - 1)];
            EXPECT_EQ(rows[i].number, numbers[i]);
            EXPECT_DOUBLE_EQ(rows[i].frequency, frequencies[i]);
            EXPECT_DOUBLE_EQ(rows[i].theoretical, masses[i]);
            // After an apply the measured column shows the region's calibrant mass, not the peak's
            // m/z: 200.0 and not 200.0002. The error is therefore exactly 0, while the match's
            // table gives -1 ppm for the same peak.
            EXPECT_DOUBLE_EQ(rows[i].measured, masses[i]);
            EXPECT_EQ(rows[i].errorPpm, 0.0);
            EXPECT_DOUBLE_EQ(rows[i].scaledAbundance, peak.abundance);
            EXPECT_DOUBLE_EQ(rows[i].relativeAbundance, peak.relAbundance);
            EXPECT_DOUBLE_EQ(rows[i].sn, peak.sn);
        }
        // Check values: each row's own region at its frequency (column 10) against the
        // region before it (column 9), and their step in parts per 10^15.
        EXPECT_EQ(rows[0].calibratedMz1, 0.0);
        // The first calibrant has no region before it, so its column 9 and its step stay 0 and
        // column 10 holds region 0's value.
        EXPECT_NEAR(rows[0].calibratedMz2, law(r0, -1.0, kF200), 1e-9);
        EXPECT_EQ(rows[0].ppqDifference, 0.0);
        const double before = law(r0, -1.0, kF400);
        const double after = law(r1, -1.0, kF400);
        EXPECT_NEAR(rows[1].calibratedMz1, before, 1e-9);
        EXPECT_NEAR(rows[1].calibratedMz2, after, 1e-9);
        // A step of 2 ppm reads as 2e9 in these units. The tolerance of 1e3 is 1e-12 relative,
        // about 4e-10 at m/z 400, which leaves room for rounding in the difference of two close
        // values.
        EXPECT_NEAR(rows[1].ppqDifference, std::fabs(after - before) / before * 1e15, 1e3);
        EXPECT_NEAR(rows[2].calibratedMz1, law(r1, -1.0, kF800), 1e-9);
        // The last calibrant ends the last region and no region starts there, so column 10 and the
        // step stay 0.
        EXPECT_EQ(rows[2].calibratedMz2, 0.0);
        EXPECT_EQ(rows[2].ppqDifference, 0.0);
        // Terms: row i + 2 holds region i's.
        EXPECT_EQ(rows[0].pairA, 0.0);
        EXPECT_EQ(rows[0].pairB, 0.0);
        EXPECT_DOUBLE_EQ(rows[1].pairA, kA);
        EXPECT_DOUBLE_EQ(rows[2].pairA, kA1);
        EXPECT_DOUBLE_EQ(rows[2].pairB, kB);
        if (points == 4) {
            // The fourth point lies past the last region's end, so its row exists but stays empty,
            // with Number 0.
            EXPECT_EQ(rows[3].number, 0);
            EXPECT_EQ(rows[3].frequency, 0.0);
            EXPECT_EQ(rows[3].pairA, 0.0);
        }
    }
}

TEST_F(WalkingCalibrationPanel, TableAfterApplyLeavesPeakValuesZeroForANumberNamingNoPeak) {
    SpectrumRecord r = walkingRecord();
    r.walkRegions[1].calIndex2 = 6; // one past the five peaks
    PushCalibrationArrayToCalTable(r, gCalibrationPanel, CALIBRATE_TABLE, 2, 3);
    const std::vector<CalibrationRow> rows = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
    ASSERT_EQ(rows.size(), 3u);
    // The Number and the mass come from the region and are still shown. The abundances and S/N
    // would come from peaks[5], which does not exist, so they must stay 0 instead of being read
    // past the array.
    EXPECT_EQ(rows[2].number, 6);
    EXPECT_DOUBLE_EQ(rows[2].theoretical, 800.0);
    EXPECT_EQ(rows[2].scaledAbundance, 0.0);
    EXPECT_EQ(rows[2].relativeAbundance, 0.0);
    EXPECT_EQ(rows[2].sn, 0.0);
}

TEST_F(WalkingCalibrationPanel, TableVariantShowsEachRegionsOwnLaws) {
    const SpectrumRecord r = walkingRecord();
    // Here both check columns come from the row's own region, at its first and at its second
    // frequency. Row 2 thus shows region 1 at kF400 and kF800, where the other table compares
    // region 0 with region 1 at kF400. No step is computed.
    EXPECT_EQ(PushCalibrationArrayToCalTableNew(r, gCalibrationPanel, CALIBRATE_TABLE, 2, 3), 0);
    const std::vector<CalibrationRow> rows = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        const WalkingCalRegion& region = r.walkRegions[static_cast<std::size_t>(i)];
        EXPECT_NEAR(rows[i].calibratedMz1, law(region, -1.0, region.freq1), 1e-9) << i;
        EXPECT_NEAR(rows[i].calibratedMz2, law(region, -1.0, region.freq2), 1e-9) << i;
    }
    for (const CalibrationRow& row : rows)
        EXPECT_EQ(row.ppqDifference, 0.0);
    EXPECT_EQ(rows[2].number, 5);
}

// ---------------------------------------------------------------- the walking CSV

TEST_F(WalkingCalibrationPanel, WalkingCsvIsWrittenBesideTheDataFile) {
    os::testing::ScratchFolder folder("qv-walking-csv");
    ASSERT_FALSE(folder.path().empty());
    SpectrumRecord r = walkingRecord();
    r.path = folder / "sample.dat";
    makeCurrent(r);
    {
        // The enclosing block closes the stream before the command runs, so the old text is on
        // disk and no open handle is left on the file.
        std::ofstream old(folder / "sample.csv", std::ios::binary);
        old << std::string(4000, 'x'); // longer than the new text: replaced, not overwritten in part
    }

    EXPECT_EQ(ui::callCtrlCallback(gCalibrationPanel, CALIBRATE_CHECKCAL, ui::EVENT_COMMIT), 0);

    // The text is compared with walkingCalibrationCsv, so this test covers the file's name, place
    // and complete replacement, not the layout of the CSV.
    EXPECT_EQ(peaks_test::readFileBytes(folder / "sample.csv"), walkingCalibrationCsv(*gCurrentRecord));
    // The data file was never created; its path serves just to derive the CSV's name, and the
    // command must not create it.
    EXPECT_FALSE(fs::exists(folder / "sample.dat"));
}

TEST_F(WalkingCalibrationPanel, WalkingCsvNeedsRegionsAndTheCommit) {
    os::testing::ScratchFolder folder("qv-walking-csv");
    SpectrumRecord r = walkingRecord();
    r.path = folder / "sample.dat";
    makeCurrent(r);
    EXPECT_EQ(ui::callCtrlCallback(gCalibrationPanel, CALIBRATE_CHECKCAL, ui::EVENT_LEFT_CLICK), 0);
    // The count is cleared after the click, so that the click is tried with regions present and
    // the commit without them. The one check below covers both.
    gCurrentRecord->walkRegionCount = 0;
    EXPECT_EQ(ui::callCtrlCallback(gCalibrationPanel, CALIBRATE_CHECKCAL, ui::EVENT_COMMIT), 0);
    EXPECT_FALSE(fs::exists(folder / "sample.csv"));
}

TEST_F(WalkingCalibrationPanel, UnwritableWalkingCsvIsReported) {
    os::testing::ScratchFolder folder("qv-walking-csv");
    ASSERT_FALSE(folder.path().empty());
    // A read-only folder stops everyone but the superuser; a folder in the file's place
    // stops everyone.
    const std::string readOnly = folder / "locked";
    fs::create_directory(readOnly);
    ASSERT_EQ(chmod(readOnly.c_str(), 0555), 0);
    // Probes whether the permission really blocks writing. If the probe file opens, as it does for
    // the superuser, the locked case is left out below.
    const bool lockHolds = !std::ofstream(readOnly + "/probe");
    // Creates a directory named sample.csv, so opening that path as a file for writing fails
    // whatever the user's rights.
    fs::create_directories(folder / "taken/sample.csv");
    std::vector<std::string> dataFiles{folder / "taken/sample.dat"};
    if (lockHolds)
        dataFiles.push_back(readOnly + "/sample.dat");

    for (const std::string& dataFile : dataFiles) {
        SCOPED_TRACE(dataFile);
        SpectrumRecord r = walkingRecord();
        r.path = dataFile;
        makeCurrent(r);
        // Drops the four characters of ".dat" and adds ".csv"; the message must contain this full
        // path, so the user learns which file failed.
        const std::string csv = dataFile.substr(0, dataFile.size() - 4) + ".csv";
        popups().expectMessage("File Error", ui::containing(csv));
        EXPECT_EQ(ui::callCtrlCallback(gCalibrationPanel, CALIBRATE_CHECKCAL, ui::EVENT_COMMIT), 0);
        popups().finish();
    }
    // Entries of a folder cannot be deleted without write permission on it, so it is restored
    // before the scratch folder goes out of scope.
    chmod(readOnly.c_str(), 0755);
}

// ---------------------------------------------------------------- smaller tools

TEST_F(WalkingCalibrationPanel, StepCalibrationViewerListsTheRegionsAndHidesOnClose) {
    gStepCalViewPanel = ui::loadPanel(0, "NTP.uir", STEPCALV);
    ASSERT_GT(gStepCalViewPanel, 0);
    const SpectrumRecord r = walkingRecord();
    // Takes a plain pointer with a count, so the count must not exceed the regions in the array.
    FillInStepCalViewPanel(2, r.walkRegions.data());
    ASSERT_EQ(tableRows(gStepCalViewPanel, STEPCALV_TABLE), 2);
    for (int i = 0; i < 2; ++i) {
        const WalkingCalRegion& region = r.walkRegions[static_cast<std::size_t>(i)];
        // The columns here run first frequency, A, second frequency, B; the recall panel puts both
        // frequencies first.
        EXPECT_DOUBLE_EQ(cell(gStepCalViewPanel, STEPCALV_TABLE, i + 1, 1), region.freq1);
        EXPECT_DOUBLE_EQ(cell(gStepCalViewPanel, STEPCALV_TABLE, i + 1, 2), region.termA);
        EXPECT_DOUBLE_EQ(cell(gStepCalViewPanel, STEPCALV_TABLE, i + 1, 3), region.freq2);
        EXPECT_DOUBLE_EQ(cell(gStepCalViewPanel, STEPCALV_TABLE, i + 1, 4), region.termB);
    }
    // A second fill with fewer regions must replace the rows, leaving one and not two or three.
    FillInStepCalViewPanel(1, r.walkRegions.data());
    EXPECT_EQ(tableRows(gStepCalViewPanel, STEPCALV_TABLE), 1);

    // The panel is shown first, since otherwise the check that closing hides it would pass without
    // testing anything.
    ui::displayPanel(gStepCalViewPanel);
    ui::callPanelCallback(gStepCalViewPanel, ui::EVENT_CLOSE);
    EXPECT_FALSE(panelShown(gStepCalViewPanel));
    // Closing hides this panel and keeps its handle, unlike the recall panel, which is discarded
    // and whose handle becomes -1.
    EXPECT_GT(gStepCalViewPanel, 0);
}

TEST_F(WalkingCalibrationPanel, RegionsFromTableRowsAndAppendedRows) {
    CalibrationRow row;
    row.number = 2;
    row.frequency = kF200;
    row.theoretical = 200.0;
    row.pairB = 7.5;
    ui::deleteTableRows(gCalibrationPanel, CALIBRATE_TABLE, 1, -1);
    AddToCalTable(gCalibrationPanel, CALIBRATE_TABLE, row);
    // A fresh row resets the fields not named here, so the 7.5 in pairB stays with the first row.
    // The three values are number, frequency and theoretical m/z.
    row = CalibrationRow{4, kF400, 400.0};
    AddToCalTable(gCalibrationPanel, CALIBRATE_TABLE, row);
    row = CalibrationRow{5, kF800, 800.0};
    AddToCalTable(gCalibrationPanel, CALIBRATE_TABLE, row);
    const std::vector<CalibrationRow> rows = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].pairB, 7.5);
    EXPECT_EQ(rows[2].number, 5);

    SpectrumRecord r;
    r.trapVoltage = 1.0;
    // Neighbouring rows bound a region: rows 1 and 2 give region 0, rows 2 and 3 give region 1. N
    // regions therefore need N + 1 rows.
    ASSERT_EQ(FillInWalkingCalibrationArray(r, gCalibrationPanel, CALIBRATE_TABLE, 2), 0);
    ASSERT_EQ(r.walkRegionCount, 2);
    EXPECT_EQ(r.walkRegionCountCopy, 2);
    ASSERT_EQ(r.walkRegions.size(), 2u);
    for (const WalkingCalRegion& region : r.walkRegions) {
        // Two points fix the two terms A and B, so the fitted law must pass through both ends of
        // its region.
        EXPECT_NEAR(law(region, 1.0, region.freq1), region.mz1, 1e-9);
        EXPECT_NEAR(law(region, 1.0, region.freq2), region.mz2, 1e-9);
    }
    EXPECT_EQ(r.walkRegions[0].calIndex1, 2);
    EXPECT_EQ(r.walkRegions[1].calIndex2, 5);

    // Too few rows for the regions asked for: nothing changes.
    SpectrumRecord untouched;
    untouched.trapVoltage = 1.0;
    // Three regions would need four rows and the table has three, so the call returns -1 and the
    // record's region count stays 0.
    EXPECT_EQ(FillInWalkingCalibrationArray(untouched, gCalibrationPanel, CALIBRATE_TABLE, 3), -1);
    EXPECT_EQ(untouched.walkRegionCount, 0);
}

} // namespace
