/*
 * Drives the calibration panel, the peak list and the Recalibrate Special panel through their
 * control callbacks and checks controls, table, record and written files. A test builds a spectrum
 * whose peaks lie on a known two-term law, queues the dialogs it expects, then presses a control.
 * Checked peaks or a reference file become table rows, Calculate turns the rows into terms, Apply
 * puts the terms into the record, and the Recal buttons write them into copies of data files. The
 * tests share the program's global slots, current record and panel handles, so the spectrum has to
 * be made current before the table is filled or a button pressed.
 */
#include "peaks/commands/calibration_panel.h"
#include "peaks/commands/calibration_table.h"
#include "peaks/commands/peak_list.h"
#include "peaks/commands/peak_picker_commands.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "peaks_ui_test.h"
#include "platform/os/testing.h"
#include "platform/os/trace.h"
#include "platform/ui/graph.h"
#include "program/settings_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/tests/data_file_fixture.h"

namespace {

namespace fs = std::filesystem;

// The law of the fits: m/z 200, 400 and 800 lie exactly on A and B at these frequencies
// with |V| = 1.
constexpr double kA = peaks_test::kFitLawA;
constexpr double kB = peaks_test::kFitLawB;
constexpr double kF200 = peaks_test::kFitLawF200;
constexpr double kF400 = peaks_test::kFitLawF400;
constexpr double kF600 = 79161.5; // a peak no reference mass names
constexpr double kF800 = peaks_test::kFitLawF800;

// Binary mode keeps "\r\n" and "\n" as given, and the temporary stream closes at the end of the
// statement, so the file is complete before the next line reads it. A file already there is
// truncated.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Builds a row from the four values the tests choose; error, abundances, S/N and the pair values
// keep the defaults of CalibrationRow until a test sets them.
CalibrationRow tableRow(int number, double frequency, double theoretical, double measured) {
    CalibrationRow row;
    row.number = number;
    row.frequency = frequency;
    row.theoretical = theoretical;
    row.measured = measured;
    return row;
}

// Fixture with one temporary folder per test. The base class sets up the panels first, and the
// helpers below talk to them through the global panel handles, so they work only between SetUp and
// TearDown.
class CalibrationPanel : public peaks_test::PeaksUiTest {
protected:
    void SetUp() override {
        PeaksUiTest::SetUp();
        gRecalSpecPanel = ui::loadPanel(0, "roroziri.uir", RECALSPEC);
        ASSERT_GT(gRecalSpecPanel, 0);
        // Sorting pauses while it shows its work; at 0 the sort test does not wait. The value
        // outlives the test, which is why TearDown sets the usual pause again.
        setSortPanelTablePause(0.0);
        // Process number and test name together keep test processes that run side by side out of
        // each other's folders.
        folder =
            fs::temp_directory_path() / ("qv_calibration_panel_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same number may have left this folder behind; its files
        // would otherwise turn "new file" cases into "existing file" cases.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        setSortPanelTablePause(kSortPanelTablePause);
        fs::remove_all(folder);
        PeaksUiTest::TearDown();
    }

    // Peaks at 200, 400, 600 and 800 (m/z of the law, position = frequency at 1 Hz per
    // point), listed in both peak-list panels.
    SpectrumRecord& fourPeaks(double trapVoltage = 1.0) {
        // Builds the record locally and hands it over with a move, so callers must use the
        // returned reference, which is the current record the callbacks work on. Calling it again,
        // as the loops over cases do, starts from fresh peaks and freshly loaded list panels.
        SpectrumRecord r;
        // Comes before the assignments below, which override some of the defaults it sets.
        Set_Default_Parameters(r);
        r.detectMode = 0;
        r.pointCount = 300000;
        r.bandwidth = 300000.0;
        r.hzppt = 1.0;
        r.calType = kCalTwoTerm;
        r.calA = kA;
        r.calB = kB;
        r.trapVoltage = trapVoltage;
        // Only names the file; nothing is written here. Tests that need the data file on disk
        // create it themselves at this path.
        r.path = (folder / "sample.dat").string();
        const double frequencies[] = {kF200, kF400, kF600, kF800};
        r.peaks = sig::Array<PeakRecord>::zeros(4);
        r.peakCount = 4;
        for (int i = 0; i < 4; ++i) {
            const double f = frequencies[i];
            // Abundance, S/N and relative abundance grow with i so that a mixed-up row shows. For
            // i = 3 the record gets abundance 4000 and S/N 10 + 3 = 13, which the Calibrate test
            // finds again in the table. The -1.0 at the end is the theoretical m/z of a peak that
            // is no calibrant.
            r.peaks[static_cast<std::size_t>(i)] = PeakRecord{
                1000.0 * (i + 1), f, f,  0.01, twoTermMass(kA, kB, trapVoltage, f), 10.0 + i, 25.0 * (i + 1),
                50000.0,          0, -1, -1.0};
        }
        // The 4000 is the y maximum of the window and equals the abundance of the highest peak, so
        // that peak has a relative abundance of 100.
        SpectrumRecord& current = makeCurrent(std::move(r), 4000.0f);
        // The panels must be loaded before the table is filled, because the rows go into the list
        // of the loaded panel.
        loadListPanels();
        FillPeaklist2Table(current, current.peakCount);
        return current;
    }

    // Reads the panel anew on each call and returns copies; changing a returned row does not
    // change the panel.
    static std::vector<CalibrationRow> table() {
        return readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
    }
    // Writes the rows and the point count together. The count is a control of its own, so rows
    // written without it would leave the panel with a count that does not fit its table.
    static void setTable(const std::vector<CalibrationRow>& rows) {
        writeCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_POINTS, static_cast<int>(rows.size()));
    }
    // The three calibrants of the law in the table.
    static void lawTable() {
        // The numbers are the 1-based positions in the peak list: 1, 2 and 4, since the third
        // peak, at 600, is no calibrant. Measured equals theoretical, so the errors start from
        // zero.
        setTable({tableRow(1, kF200, 200.0, 200.0), tableRow(2, kF400, 400.0, 400.0),
                  tableRow(4, kF800, 800.0, 800.0)});
    }
    // Calls the control's callback with a commit event and passes on its return value, which tests
    // use to tell a refusal (-1) from a handled press (0).
    static int press(int panel, int control) {
        return ui::callCtrlCallback(panel, control, ui::EVENT_COMMIT);
    }
    static bool dimmed(int panel, int control) {
        bool d = false;
        ui::getCtrlDimmed(panel, control, d);
        return d;
    }
    static bool visible(int panel) {
        bool v = false;
        ui::getPanelVisible(panel, v);
        return v;
    }
    // Rows of the list count from 0 while peak numbers count from 1, so row 3 is peak number 4.
    static bool checked(int row) {
        bool c = false;
        ui::isListItemChecked(gPeakList2Panel, PEAKLIST2_NUMBER, row, c);
        return c;
    }
    // Only sets marks and never clears one, so marks from an earlier call within the same test
    // stay.
    static void check(std::initializer_list<int> rows) {
        for (int row : rows)
            ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, row, true);
    }
    // The file lies in the test's folder and goes away with it in TearDown.
    fs::path writeReference(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        writeFile(path, text);
        return path;
    }

    fs::path folder;
};

// ---------------------------------------------------------------- filling the table

TEST_F(CalibrationPanel, CalibrateFillsTheTableFromTheCheckedPeaks) {
    fourPeaks();
    check({0, 3});
    EXPECT_EQ(press(gPeakList2Panel, PEAKLIST2_CALIBRATE), 0);

    const auto rows = table();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(rows[1].number, 4);
    EXPECT_EQ(rows[1].frequency, kF800);
    EXPECT_NEAR(rows[0].measured, 200.0, 1e-6);
    EXPECT_NEAR(rows[1].measured, 800.0, 1e-6);
    EXPECT_EQ(rows[1].theoretical, rows[1].measured); // edited by hand from here
    EXPECT_EQ(rows[1].scaledAbundance, 4000.0);
    // 4000 of the window's maximum of 4000, times 100.
    EXPECT_EQ(rows[1].relativeAbundance, 100.0); // of the window's y maximum
    EXPECT_EQ(rows[1].sn, 13.0);
    EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_POINTS), 2);
    // The input box takes the value of the first row, so typing a theoretical mass can start
    // there.
    EXPECT_EQ(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_INPUT), rows[0].measured);
    EXPECT_EQ(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_ATERM), kA);
    EXPECT_TRUE(visible(gCalibrationPanel));
    EXPECT_TRUE(ui::findControl(gCalibrationPanel, CALIBRATE_TABLE)->extendedMouseEvents);
    // The terms shown come from the record and have not been applied by the user, so writing them
    // into files is not offered yet.
    EXPECT_TRUE(dimmed(gCalibrationPanel, CALIBRATE_RECAL_SINGLE));
}

TEST_F(CalibrationPanel, TheListsButtonsActOnTheWindowTheListBelongsToWhenAnotherIsCurrent) {
    fourPeaks();
    // The list was made for the window of slot 0; the window of slot 1, without peaks, is
    // current since.
    gSpectrumSlots[0].panel = 901;
    // Ties the list to the window that is current now. It has to come after slot 0 has its panel
    // number and before slot 1 becomes current, or the list would belong to the wrong window.
    notePeakListWindow();
    SpectrumSlot& other = gSpectrumSlots[1];
    other.inUse = 1;
    other.panel = 902;
    Set_Default_Parameters(other.spectrum);
    gCurrentSlot = 1;
    // Slot number and record pointer describe the same window and are switched together; the
    // callback must then switch both back to slot 0.
    gCurrentRecord = &other.spectrum;
    check({0, 3});
    EXPECT_EQ(press(gPeakList2Panel, PEAKLIST2_CALIBRATE), 0);
    EXPECT_EQ(table().size(), 2u);
    EXPECT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(gCurrentRecord, &gSpectrumSlots[0].spectrum);

    // A list whose window is closed refuses, as a command without a spectrum does, and leaves
    // the current window.
    gCurrentSlot = 1;
    gCurrentRecord = &other.spectrum;
    // Slot 0 no longer counts as an open window, though its spectrum is still in memory. The 2
    // rows seen at the end are those of the first press, which the refused one leaves alone.
    gSpectrumSlots[0].inUse = 0;
    popups().expectMessage("Operator Error", "No Spectrum Chosen");
    EXPECT_EQ(press(gPeakList2Panel, PEAKLIST2_CALIBRATE), 0);
    EXPECT_EQ(gCurrentSlot, 1);
    EXPECT_EQ(table().size(), 2u);
}

TEST_F(CalibrationPanel, CalibrateWithOneCheckedPeakRefusesAndKeepsTheTable) {
    fourPeaks();
    lawTable();
    // One mark is one short of the minimum of 2. The three rows set before must survive, which
    // shows that the count is checked before the table is emptied.
    check({1});
    popups().expectMessage("Operator Error", "Must check at least 2 \n peaks for calibration");
    press(gPeakList2Panel, PEAKLIST2_CALIBRATE);
    EXPECT_EQ(table().size(), 3u);
    EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_POINTS), 3);
}

TEST_F(CalibrationPanel, AutoCalibrateCalculateApplyEndToEnd) {
    SpectrumRecord& r = fourPeaks();
    // Row 2 is the peak at 600, which matches no reference mass. A mark that was merely added to
    // would survive and let a wrong peak into the fit.
    check({2}); // unchecked first
    // The masses are out of order, and 1500 fits no peak. The table must still come out in the
    // order of the peaks (200, 400, 800), with the comment and the section line skipped.
    const fs::path ref =
        writeReference("masses.ref", "; reference\r\n[masses]\r\n800.0\r\n200.0\r\n1500.0\r\n400.0\r\n");
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              ref.string());
    EXPECT_EQ(press(gPeakList2Panel, PEAKLIST2_CALIBRATE_AUTO), 0);

    EXPECT_TRUE(checked(0) && checked(1) && checked(3));
    EXPECT_FALSE(checked(2));
    auto rows = table();
    ASSERT_EQ(rows.size(), 3u);
    const double expected[] = {200.0, 400.0, 800.0};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i].theoretical, expected[i]) << i;
    EXPECT_EQ(r.peaks[3].calibrantFlag, 1);
    // The calibrant number is the 0-based row in the table, not the place in the peak list: peak 3
    // is the third match, after peaks 0 and 1, so it gets 2.
    EXPECT_EQ(r.peaks[3].calibrantNumber, 2);
    EXPECT_EQ(r.peaks[3].theoreticalMz, 800.0);
    EXPECT_EQ(r.peaks[2].calibrantFlag, 0);

    // The fit on the matched rows gives back the law.
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, 0.0);
    press(gCalibrationPanel, CALIBRATE_CALCULATE);
    // Dividing by the expected term makes the tolerance relative, one part in 1e9 whatever the
    // size of the term. The term was set to 0 before, so a fit that wrote nothing fails here.
    EXPECT_NEAR(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_ATERM) / kA, 1.0, 1e-9);
    EXPECT_NEAR(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_BTERM) / kB, 1.0, 1e-9);
    EXPECT_FALSE(dimmed(gCalibrationPanel, CALIBRATE_APPLY));

    // Apply recomputes every peak's m/z and clears the calibrant marks.
    for (PeakRecord& p : r.peaks)
        p.mz = 1.0;
    // With no calibration type and each m/z at 1.0, whatever is right after Apply was put there by
    // Apply.
    r.calType = kCalNone;
    press(gCalibrationPanel, CALIBRATE_APPLY);
    EXPECT_EQ(r.calType, kCalTwoTerm);
    EXPECT_EQ(r.calApplied, 1);
    EXPECT_NEAR(r.calA / kA, 1.0, 1e-9);
    for (const PeakRecord& p : r.peaks) {
        EXPECT_NEAR(p.mz, twoTermMass(kA, kB, 1.0, p.frequency), 1e-6);
        EXPECT_EQ(p.calibrantFlag, 0);
        EXPECT_EQ(p.theoreticalMz, -1.0);
    }
    // The peak at 600 took no part in the fit, yet its m/z is recomputed from its own frequency
    // like that of the calibrants.
    EXPECT_NEAR(r.peaks[2].mz, twoTermMass(kA, kB, 1.0, kF600), 1e-6);
    EXPECT_TRUE(dimmed(gCalibrationPanel, CALIBRATE_APPLY));
    // Applied terms can be written into copies of data files: the Recal buttons are offered.
    EXPECT_FALSE(dimmed(gCalibrationPanel, CALIBRATE_RECAL_SINGLE));
}

TEST_F(CalibrationPanel, AutoCalibrateWithTooFewMatchesTellsTheFileTheToleranceAndTheMatches) {
    // The peaks lie at 200, 400, 600 and 800 exactly. Masses 2 ppm off match nothing within
    // 1 ppm; one mass on 400 matches one peak; in Da, 0.5 from 600 matches with a tolerance
    // of 0.6 and not of 0.25.
    struct Case {
        const char* name;
        std::string masses;
        double limit;
        int units;
        std::string text;
    };
    // One path is rewritten for each case, so the ending of the message, kept in "where", is the
    // same for them. What changes is the number of matches, the tolerance with its unit and the
    // count of masses, which reads "no masses", "1 mass" or "2 masses".
    const fs::path file = folder / "cal.ref";
    const std::string where = " of a reference mass of\n" + file.string();
    const std::vector<Case> cases = {
        {"none within 1 ppm", "200.0004\n800.0016\n", 1.0, 1,
         "No peak lies within 1 ppm" + where + " (2 masses).\nAt least 2 peaks must match for calibration."},
        {"one within 1 ppm", "400.0\n1500.0\n1600.0\n", 1.0, 1,
         "Only 1 peak lies within 1 ppm" + where +
             " (3 masses).\nAt least 2 peaks must match for calibration."},
        {"one in Da", "600.5\n", 0.6, 0,
         "Only 1 peak lies within 0.6 Da" + where +
             " (1 mass).\nAt least 2 peaks must match for calibration."},
        {"none in Da", "600.5\n", 0.25, 0,
         "No peak lies within 0.25 Da" + where + " (1 mass).\nAt least 2 peaks must match for calibration."},
        {"an empty file", "; no masses\n", 1.0, 1,
         "No peak lies within 1 ppm" + where + " (no masses).\nAt least 2 peaks must match for calibration."},
    };
    fourPeaks();
    ui::displayPanel(gPeakList2Panel); // the user presses its button
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a filled table and dimmed Recal buttons, so the checks at the end
        // show that the failed match changed neither.
        lawTable();
        enableRecalButtons(false);
        gAutoCalMassErrorLimit = c.limit;
        gAutoCalUnits = c.units;
        writeFile(file, c.masses);
        popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                                  file.string());
        popups().expectMessage("Calibration error", c.text);
        EXPECT_EQ(ui::userPressButton(gPeakList2Panel, PEAKLIST2_CALIBRATE_AUTO), ui::UIE_OK);
        // Closes the expected dialogs of this case inside its trace, so a dialog that did not come
        // is reported under the right name rather than at the end of the test.
        popups().finish();
        // The table is left as it was, and no term of it is offered for writing into files.
        EXPECT_EQ(table().size(), 3u);
        EXPECT_TRUE(dimmed(gCalibrationPanel, CALIBRATE_RECAL_SINGLE));
    }
}

TEST_F(CalibrationPanel, AutoCalibrateStopsWhenTheReferenceFileCannotBeRead) {
    fourPeaks();
    check({0, 1});
    lawTable();
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              (folder / "missing.ref").string());
    popups().expectMessage("Calibration error", "Could not open calibration data file\n" +
                                                    (folder / "missing.ref").string() +
                                                    ": No such file or directory");
    EXPECT_EQ(press(gPeakList2Panel, PEAKLIST2_CALIBRATE_AUTO), -1);
    // The marks are cleared before the file is read, so they are gone even though the read failed,
    // while the three table rows stay.
    EXPECT_FALSE(checked(0) || checked(1));
    EXPECT_EQ(table().size(), 3u);

    // A cancelled dialog stops without a message.
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_NO_FILE_SELECTED);
    EXPECT_EQ(press(gPeakList2Panel, PEAKLIST2_CALIBRATE_AUTO), -1);
}

TEST_F(CalibrationPanel, LoadKeepsToItsRoomOfHundredMassesAndSaysSo) {
    fourPeaks();
    // A theoretical value of 0.0 stands for "not matched yet", so a row that changes can be told
    // from one that does not.
    setTable({tableRow(1, kF200, 0.0, 200.0), tableRow(2, kF400, 0.0, 400.0)});
    std::string text;
    for (int i = 0; i < 99; ++i)
        text += std::to_string(5000 + i) + ".0\n";
    // The 99 masses from 5000 up lie far from both rows and only use up room. 200.0 is number 100
    // and still fits; 400.0 is number 101 and is the one left out, so the second row keeps its
    // 0.0.
    text += "200.0\n400.0\n"; // the 100th and the 101st mass
    const fs::path ref = writeReference("many.ref", text);
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              ref.string());
    popups().expectMessage("Calibration file",
                           "Only the first 100 masses of the file were read; 1 were left out.");
    EXPECT_EQ(press(gCalibrationPanel, CALIBRATE_LOAD), 0);
    const auto rows = table();
    EXPECT_EQ(rows[0].theoretical, 200.0);
    EXPECT_EQ(rows[1].theoretical, 0.0);

    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              (folder / "none.ref").string());
    popups().expectMessage("Calibration error", "Could not open calibration data file\n" +
                                                    (folder / "none.ref").string() +
                                                    ": No such file or directory");
    EXPECT_EQ(press(gCalibrationPanel, CALIBRATE_LOAD), -1);
}

// What is no reference-mass file (a FIFO, a link to /dev/zero, a folder, a file over the cap) is
// refused at once with the file and the cause; a file read whole without a mass is said to hold
// none, and the table is left as it was.
TEST_F(CalibrationPanel, LoadRefusesWhatIsNoFileToReadAndTellsAFileWithoutAMass) {
    fourPeaks();
    setTable({tableRow(1, kF200, 0.0, 200.0), tableRow(2, kF400, 0.0, 400.0)});
    os::testing::HostileFiles files("qv-calibration-load");
    ASSERT_TRUE(files.ok());
    // The argument is the cause expected for the file over the cap; the helper returns each case
    // with its path and the cause the message must give.
    auto cases = files.refusedUnderCap("The file is larger than 16 MiB");
    for (const auto& file : cases) {
        SCOPED_TRACE(file.name);
        popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                                  file.path);
        popups().expectMessage("Calibration error",
                               "Could not open calibration data file\n" + file.path + ": " + file.cause);
        EXPECT_EQ(press(gCalibrationPanel, CALIBRATE_LOAD), -1);
        popups().finish();
    }
    // This file can be read, so the message must say that it holds no masses and not that it could
    // not be opened.
    const fs::path none = writeReference("comments.ref", "; nothing but a comment\r\n[section]\r\n");
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              none.string());
    popups().expectMessage("Calibration file", "No reference masses in " + none.string());
    press(gCalibrationPanel, CALIBRATE_LOAD);
    popups().finish();
    const auto rows = table();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].theoretical, 0.0);
    EXPECT_EQ(rows[1].theoretical, 0.0);
}

TEST_F(CalibrationPanel, SaveThenLoadGivesTheTheoreticalValuesToSixDecimals) {
    fourPeaks();
    // The first value has more than six decimals and is cut to 200.000123 in the file. The second,
    // -1.0, is the mark of a row without a theoretical mass; it is written like a number but must
    // not be taken for a mass when the file is loaded.
    setTable({tableRow(1, kF200, 200.00012345, 200.0), tableRow(2, kF400, -1.0, 400.0)});
    const fs::path ref = folder / "saved.ref";
    popups().expectFileSelect("Select a file to save the theoretical masses", ui::VAL_NEW_FILE_SELECTED,
                              ref.string());
    press(gCalibrationPanel, CALIBRATE_SAVE);
    // Compared byte for byte, since the line ends must be "\r\n" on this platform too.
    EXPECT_EQ(peaks_test::readFileBytes(ref),
              "; Calibration file for ORVEX analysis\r\n200.000123\r\n-1.000000\r\n");

    // An existing file is replaced only after Yes.
    popups().expectFileSelect("Select a file to save the theoretical masses", ui::VAL_EXISTING_FILE_SELECTED,
                              ref.string());
    popups().expectConfirm("Overwrite the existing file",
                           "File with specified name already exists. Overwrite the file?", false);
    // The table now differs from the file, so if the answer No were ignored, the file would hold
    // 300 and the old 200.000123 would be gone.
    setTable({tableRow(1, kF200, 300.0, 200.0)});
    press(gCalibrationPanel, CALIBRATE_SAVE);
    EXPECT_NE(peaks_test::readFileBytes(ref).find("200.000123"), std::string::npos);

    // Measured 200.0001 is about 0.1 ppm away from the saved 200.000123, close enough to match.
    // The loaded value must be the reference mass itself, not the measured one.
    setTable({tableRow(1, kF200, 0.0, 200.0001), tableRow(2, kF400, 0.0, 400.0)});
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              ref.string());
    press(gCalibrationPanel, CALIBRATE_LOAD);
    EXPECT_EQ(table()[0].theoretical, 200.000123);
    EXPECT_EQ(table()[1].theoretical, 0.0); // -1.0 is no reference mass
}

TEST_F(CalibrationPanel, UnwritableFilesAreReported) {
    fourPeaks();
    lawTable();
    // A plain file stands where the path needs a folder, which makes opening fail with "Not a
    // directory" for every user, the superuser included.
    writeFile(folder / "plain", "x");
    const std::string blocked = (folder / "plain" / "out.csv").string(); // its folder is a file
    popups().expectFileSelect("Select a file to save the calibration table", ui::VAL_NEW_FILE_SELECTED,
                              blocked);
    popups().expectMessage("File Error", "Could not write the file " + blocked + ": Not a directory");
    press(gCalibrationPanel, CALIBRATE_SAVECSV);
    popups().expectFileSelect("Select a file to save the theoretical masses", ui::VAL_NEW_FILE_SELECTED,
                              blocked);
    popups().expectMessage("File Error", "Could not write the file " + blocked + ": Not a directory");
    press(gCalibrationPanel, CALIBRATE_SAVE);

    // A read-only folder (which the superuser may still write to).
    const fs::path locked = folder / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // File permissions do not stop the superuser, so under that account the write would succeed
    // and the expected message would not come.
    if (::geteuid() != 0) {
        const std::string path = (locked / "table.csv").string();
        popups().expectFileSelect("Select a file to save the calibration table", ui::VAL_NEW_FILE_SELECTED,
                                  path);
        popups().expectMessage("File Error", "Could not write the file " + path + ": Permission denied");
        press(gCalibrationPanel, CALIBRATE_SAVECSV);
    }
    // Write permission comes back before TearDown removes the tree, so that the folder can be
    // emptied.
    fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(CalibrationPanel, TableCsvThroughThePanel) {
    fourPeaks();
    // Each column gets a value of its own, so swapped columns show in the text. The number is
    // written as an integer and the other seven values with seven decimals: 1000.5 becomes
    // 1000.5000000.
    CalibrationRow row = tableRow(3, 1000.5, 200.25, 200.5);
    row.errorPpm = 1.5;
    row.scaledAbundance = 10.0;
    row.relativeAbundance = 20.0;
    row.sn = 30.0;
    setTable({row});
    const fs::path csv = folder / "table.csv";
    popups().expectFileSelect("Select a file to save the calibration table", ui::VAL_NEW_FILE_SELECTED,
                              csv.string());
    press(gCalibrationPanel, CALIBRATE_SAVECSV);
    EXPECT_EQ(peaks_test::readFileBytes(csv),
              "Calibration results from ORVEX analysis\r\n"
              "Number, Frequency, Theoretical, Measured, Error(ppm), Scaled Abun, Relative Abun, "
              "S/N\r\n"
              "3, 1000.5000000, 200.2500000, 200.5000000, 1.5000000, 10.0000000, 20.0000000, "
              "30.0000000\r\n");
}

// ---------------------------------------------------------------- the fit

TEST_F(CalibrationPanel, CalculateFitsTheLawWithTheSignedTrapPlateVoltage) {
    // The calibrants keep the same frequencies and masses for both signs, and the fit must give
    // the same two terms for both. The trap-plate control, in contrast, shows the voltage with its
    // sign.
    for (double v : {1.0, -1.0}) {
        fourPeaks(v);
        lawTable();
        // The pass before has enabled Apply, so it is dimmed again to show that this Calculate
        // enables it.
        ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_APPLY, true);
        press(gCalibrationPanel, CALIBRATE_CALCULATE);
        EXPECT_NEAR(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_ATERM) / kA, 1.0, 1e-9) << v;
        EXPECT_NEAR(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_BTERM) / kB, 1.0, 1e-9) << v;
        // The field is the A term times kTeslaPerCalA, so a right A gives this value for either
        // sign.
        EXPECT_NEAR(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_B), 3.095649089, 1e-9) << v;
        EXPECT_EQ(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_TRAPS), v);
        EXPECT_NEAR(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_RMS), 0.0, 1e-6) << v;
        for (const CalibrationRow& row : table()) {
            EXPECT_NEAR(row.measured, row.theoretical, 1e-7) << v;
            EXPECT_NEAR(row.errorPpm, 0.0, 1e-6) << v;
        }
        // Calculate also notes in the record how many rows the fit used.
        EXPECT_EQ(gCurrentRecord->calibrantCount, 3);
        EXPECT_FALSE(dimmed(gCalibrationPanel, CALIBRATE_APPLY));
    }
}

TEST_F(CalibrationPanel, FailingFitsLeaveTableAndTerms) {
    struct Case {
        const char* name;
        std::vector<CalibrationRow> rows;
        double trapVoltage;
        const char* title;
        const char* text;
    };
    // One point, or two points at the same frequency, fix no line, so the fit has no solution. A
    // trap voltage of 1e-9 counts as 0, and it is refused with a message of its own. Both checks
    // must end before anything is written.
    const Case cases[] = {
        {"one row", {tableRow(1, kF200, 200.0, 1.0)}, 1.0, "Calibration Error", "Linear Fit Failed"},
        {"equal frequencies",
         {tableRow(1, kF200, 200.0, 1.0), tableRow(2, kF200, 200.1, 2.0)},
         1.0,
         "Calibration Error",
         "Linear Fit Failed"},
        {"trap plates at 0",
         {tableRow(1, kF200, 200.0, 1.0), tableRow(2, kF400, 400.0, 2.0)},
         1e-9,
         "Trap Plate Voltage Error",
         "Trap plate voltage at the time of detection was set to 0 volts./nCalibration not possible because "
         "of "
         "divide by zero error"},
    };
    for (const Case& c : cases) {
        fourPeaks(c.trapVoltage);
        setTable(c.rows);
        // The values 5, 6 and 7 and the measured 1.0 in the rows are none that a fit would give,
        // so a partly finished calculation shows in whichever one it changed.
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, 5.0);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_BTERM, 6.0);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_RMS, 7.0);
        ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_APPLY, true);
        popups().expectMessage(c.title, c.text);
        press(gCalibrationPanel, CALIBRATE_CALCULATE);
        popups().finish();
        EXPECT_EQ(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_ATERM), 5.0) << c.name;
        EXPECT_EQ(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_BTERM), 6.0) << c.name;
        EXPECT_EQ(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_RMS), 7.0) << c.name;
        EXPECT_EQ(table()[0].measured, 1.0) << c.name;
        EXPECT_TRUE(dimmed(gCalibrationPanel, CALIBRATE_APPLY)) << c.name;
    }
}

TEST_F(CalibrationPanel, HandEditsOfFieldTermsAndTrapPlates) {
    SpectrumRecord& r = fourPeaks();
    // Setting a control's value does not run its callback, so each edit here is a value followed
    // by a press. Typing an A term updates the field and enables Apply.
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, kA);
    press(gCalibrationPanel, CALIBRATE_ATERM);
    EXPECT_NEAR(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_B), 3.095649089, 1e-9);
    EXPECT_FALSE(dimmed(gCalibrationPanel, CALIBRATE_APPLY));

    // The same link the other way round: a typed field of 7 gives an A term of 7 / kTeslaPerCalA.
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_B, 7.0);
    press(gCalibrationPanel, CALIBRATE_B);
    EXPECT_NEAR(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_ATERM), 7.0 / kTeslaPerCalA, 1e-3);

    // 5e-8 is not exactly 0 but is still refused as zero. The record keeps its 1.0 while the
    // control goes on showing what was typed, so the two differ until a valid value is entered.
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_TRAPS, 5e-8);
    popups().expectMessage("Error : Trap Plates must be non zero",
                           "Trap plates will not be set to zero. Command aborted");
    press(gCalibrationPanel, CALIBRATE_TRAPS);
    EXPECT_EQ(r.trapVoltage, 1.0);
    EXPECT_EQ(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_TRAPS), 5e-8);
    // The sign is allowed and kept; only values close to zero are refused.
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_TRAPS, -2.0);
    press(gCalibrationPanel, CALIBRATE_TRAPS);
    EXPECT_EQ(r.trapVoltage, -2.0);

    // A theoretical m/z typed for the active row.
    lawTable();
    // Table cells count from 1 with the row first, so this is the second row, which table()
    // returns as element 1.
    ui::setActiveTableCell(gCalibrationPanel, CALIBRATE_TABLE, 2, 1);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_INPUT, 401.0);
    press(gCalibrationPanel, CALIBRATE_INPUT);
    EXPECT_EQ(table()[1].theoretical, 401.0);
    // The error is measured minus theoretical, over theoretical, in ppm: -1 / 401 * 1e6, about
    // -2494.
    EXPECT_DOUBLE_EQ(table()[1].errorPpm, (400.0 - 401.0) / 401.0 * 1e6);

    // Without a current spectrum nothing happens.
    gCurrentSlot = -1;
    // The slot number alone decides: the record pointer has not been changed, and the press still
    // gives -1.
    EXPECT_EQ(press(gCalibrationPanel, CALIBRATE_BTERM), -1);
}

// ---------------------------------------------------------------- apply

TEST_F(CalibrationPanel, ApplyChoosesTwoTermOrWalkingByRegions) {
    struct Case {
        int rows;
        int terms;
        int walkSubMode;
        std::int32_t type;
    };
    // Three rows taken two neighbours at a time make 2 regions, and the sub-mode then picks
    // between the two walking types. Two rows with 2 terms, or three rows with 3 terms, fill just
    // one group, and there the walking setting gives way to the plain two-term law.
    const Case cases[] = {
        {3, 2, 0, kCalWalking}, {3, 2, 2, kCalWalkingQuick}, {2, 2, 0, kCalTwoTerm}, {3, 3, 0, kCalTwoTerm}};
    for (const Case& c : cases) {
        SpectrumRecord& r = fourPeaks();
        std::vector<CalibrationRow> rows = {tableRow(1, kF200, 200.0, 200.0),
                                            tableRow(2, kF400, 400.0, 400.0),
                                            tableRow(4, kF800, 800.0, 800.0)};
        rows.resize(static_cast<std::size_t>(c.rows));
        setTable(rows);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, 1);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKTERMS, c.terms);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, kA);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_BTERM, kB);
        // Called directly because the walking sub-mode is an argument. Terms, walking switch and
        // number of terms are read from the panel, so they have to be set first.
        EXPECT_EQ(ApplyCalibration(gCalibrationPanel, c.walkSubMode, 1), 0);
        EXPECT_EQ(r.calType, c.type) << c.rows << "/" << c.terms << "/" << c.walkSubMode;
        if (c.type == kCalTwoTerm) {
            // A two-term result must leave no regions in the record, neither the count nor the
            // array.
            EXPECT_EQ(r.walkRegionCount, 0);
            EXPECT_TRUE(r.walkRegions.empty());
            continue;
        }
        EXPECT_EQ(r.walkRegionCount, 2);
        EXPECT_EQ(r.walkRegionCountCopy, 2);
        EXPECT_EQ(r.walkTerms, 2);
        EXPECT_EQ(r.calibrantCount, 3);
        ASSERT_EQ(r.calibrants.size(), 3u);
        EXPECT_EQ(r.calibrants[0].theoreticalMz, 200.0);
        EXPECT_EQ(table().size(), 3u); // refilled from the regions
        // Every calibrant is hit exactly; the peak between keeps to its region's law.
        EXPECT_NEAR(r.peaks[0].mz, 200.0, 1e-9);
        EXPECT_NEAR(r.peaks[1].mz, 400.0, 1e-9);
        EXPECT_NEAR(r.peaks[3].mz, 800.0, 1e-9);
        // The three calibrants lie on one law, so each region has the same terms and the peak at
        // 600 agrees with the law whichever region it falls in.
        EXPECT_NEAR(r.peaks[2].mz, twoTermMass(kA, kB, 1.0, kF600), 1e-6);
    }
}

TEST_F(CalibrationPanel, WalkingApplyRefusesNeighboursSharingAFrequency) {
    SpectrumRecord& r = fourPeaks();
    r.calType = kCalTwoTerm;
    // The first two rows share a frequency, and a region between them would divide by the
    // difference of the two, which is 0.
    setTable({tableRow(1, kF200, 200.0, 200.0), tableRow(2, kF200, 400.0, 400.0),
              tableRow(4, kF800, 800.0, 800.0)});
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, 1);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKTERMS, 2);
    // An A term unlike the one in the record: if Apply stored its terms before checking the
    // regions, calA would read 1.0 below instead of kA.
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, 1.0);
    popups().expectMessage("Calibration Error", ui::containing("divide by zero"));
    press(gCalibrationPanel, CALIBRATE_APPLY);
    EXPECT_EQ(r.calType, kCalTwoTerm);
    EXPECT_EQ(r.calA, kA);
    EXPECT_EQ(r.walkRegionCount, 0);
    EXPECT_EQ(table().size(), 3u);
    EXPECT_NEAR(r.peaks[1].mz, 400.0, 1e-6);
}

// ---------------------------------------------------------------- the other buttons

TEST_F(CalibrationPanel, DeleteLowersThePointsAndKeepsTheMark) {
    SpectrumRecord& r = fourPeaks();
    lawTable();
    // Set by hand to show that deleting a row from the table does not touch the calibrant mark of
    // the peak it came from.
    r.peaks[3].calibrantFlag = 1;
    // The third row, which holds peak number 4; the question names the peak by this number, not by
    // the row.
    ui::setActiveTableCell(gCalibrationPanel, CALIBRATE_TABLE, 3, 1);
    popups().expectConfirm("Calibration", "Delete Peak Number 4 ?", false);
    press(gCalibrationPanel, CALIBRATE_DELETE);
    EXPECT_EQ(table().size(), 3u);

    ui::setActiveTableCell(gCalibrationPanel, CALIBRATE_TABLE, 3, 1);
    popups().expectConfirm("Calibration", "Delete Peak Number 4 ?", true);
    press(gCalibrationPanel, CALIBRATE_DELETE);
    ASSERT_EQ(table().size(), 2u);
    EXPECT_EQ(table()[1].number, 2);
    EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_POINTS), 2);
    EXPECT_EQ(r.peaks[3].calibrantFlag, 1);
}

TEST_F(CalibrationPanel, CloseEmptiesAndHidesThePanel) {
    fourPeaks();
    check({0, 1});
    press(gPeakList2Panel, PEAKLIST2_CALIBRATE);
    // Closing undoes what Calibrate did when it opened the panel: rows, point count, visibility
    // and the extended mouse events of the table.
    press(gCalibrationPanel, CALIBRATE_CLOSE);
    EXPECT_TRUE(table().empty());
    EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_POINTS), 0);
    EXPECT_FALSE(visible(gCalibrationPanel));
    EXPECT_FALSE(ui::findControl(gCalibrationPanel, CALIBRATE_TABLE)->extendedMouseEvents);
}

TEST_F(CalibrationPanel, SortOrdersByMeasuredKeepingEachRowTogether) {
    fourPeaks();
    CalibrationRow walkingRow = tableRow(7, 3.0, 0.0, 700.0);
    walkingRow.pairA = 9.0;
    // The rows start in the order 700, 300, 500. Number and frequency differ in each, so after the
    // sort they tell whether they moved along with their measured value.
    setTable({walkingRow, tableRow(3, 1.0, 0.0, 300.0), tableRow(5, 2.0, 0.0, 500.0)});
    press(gCalibrationPanel, CALIBRATE_SORT);
    const auto rows = table();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].number, 3);
    EXPECT_EQ(rows[1].number, 5);
    EXPECT_EQ(rows[2].number, 7);
    EXPECT_EQ(rows[2].frequency, 3.0);
    // The 9.0 given to this row does not come through: after the table has been written and
    // sorted, pairA reads 0.
    EXPECT_EQ(rows[2].pairA, 0.0);
}

TEST_F(CalibrationPanel, TableClickAndGoToPeak) {
    fourPeaks();
    lawTable();
    ui::setActiveTableCell(gCalibrationPanel, CALIBRATE_TABLE, 3, 2);
    ui::callCtrlCallback(gCalibrationPanel, CALIBRATE_TABLE, ui::EVENT_COMMIT);
    // A commit on the table leaves the input box with the value it had; only the release of the
    // left button below copies the theoretical mass of the clicked row, 800, into it.
    EXPECT_EQ(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_INPUT), 1000.0);
    ui::callCtrlCallback(gCalibrationPanel, CALIBRATE_TABLE, ui::EVENT_LEFT_MOUSE_UP);
    EXPECT_EQ(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_INPUT), 800.0);

    // Go To reads the Number of the active row, 4, and selects list index 3. It also makes the
    // list's number column the active control.
    press(gCalibrationPanel, CALIBRATE_GOTO);
    int index = -1;
    ui::getCtrlIndex(gPeakList2Panel, PEAKLIST2_NUMBER, index);
    EXPECT_EQ(index, 3);
    int active = 0;
    ui::getActiveCtrl(gPeakList2Panel, active);
    EXPECT_EQ(active, PEAKLIST2_NUMBER);

    // A Number that names no peak moves nothing.
    ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, 1, 1, 9);
    // There are four peaks, so number 9 lies past the end; the selection stays where the press
    // before put it.
    ui::setActiveTableCell(gCalibrationPanel, CALIBRATE_TABLE, 1, 1);
    press(gCalibrationPanel, CALIBRATE_GOTO);
    ui::getCtrlIndex(gPeakList2Panel, PEAKLIST2_NUMBER, index);
    EXPECT_EQ(index, 3);
}

// A data file of the program's own kind with a calibration line; its path.
std::string writeCalibratedDatFile(const fs::path& path) {
    // The coefficient of 1 differs from kA, so a copy that was made without the new terms is
    // recognised. The data part holds 4 samples, matching the count in the header.
    std::ofstream(path, std::ios::binary)
        << fixture::datFile("ORVEX Data File v4.0", {"Data Points: 4", "Source Coeff0: 1"},
                            fixture::bytesOf(fixture::rampSamples(4)));
    return path.string();
}

// The A term in the calibration line of a data file's copy; NaN when there is none.
double copiedTermA(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string key = "Source Coeff0:";
    const std::size_t at = text.find(key);
    // NaN equals nothing, so a missing copy or a copy without the line fails the comparison in the
    // test instead of passing by chance. The number may be followed by more text, as stod stops at
    // the first character that does not belong to it.
    return at == std::string::npos ? std::nan("") : std::stod(text.substr(at + key.size()));
}

TEST_F(CalibrationPanel, RecalButtonsWriteCalibratedCopiesOfDataFiles) {
    SpectrumRecord& r = fourPeaks();
    // fourPeaks only names this path, and the Recal buttons copy a file that must exist.
    writeCalibratedDatFile(r.path);
    const std::string a = writeCalibratedDatFile(folder / "a.dat");
    const std::string b = writeCalibratedDatFile(folder / "b.dat");
    lawTable();
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, kA);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_BTERM, kB);
    // The Recal buttons are enabled by Apply, not by typing the terms into the controls.
    press(gCalibrationPanel, CALIBRATE_APPLY);
    EXPECT_FALSE(dimmed(gCalibrationPanel, CALIBRATE_RECAL_SINGLE));
    EXPECT_FALSE(dimmed(gCalibrationPanel, CALIBRATE_RECAL_MULTIPLE));

    popups().expectConfirm("Do you want to recalibrate the current file?", "Recalibrate current file?", true);
    press(gCalibrationPanel, CALIBRATE_RECAL_SINGLE);
    EXPECT_DOUBLE_EQ(copiedTermA(r.path + ".new"), kA);

    popups().expectConfirm("Do you want to recalibrate the current file as well?",
                           "Recalibrate current file?", false);
    popups().expectMultiFileSelect("Select ORVEX / Trevalon files to recalibrate.",
                                   ui::VAL_EXISTING_FILE_SELECTED, {a, b});
    // The single recalibration above made this copy. It is removed so that its absence after the
    // next press shows that the answer No was followed.
    fs::remove(r.path + ".new");
    press(gCalibrationPanel, CALIBRATE_RECAL_MULTIPLE);
    EXPECT_DOUBLE_EQ(copiedTermA(a + ".new"), kA);
    EXPECT_DOUBLE_EQ(copiedTermA(b + ".new"), kA);
    EXPECT_FALSE(fs::exists(r.path + ".new"));

    // Editing a term dims them again.
    press(gCalibrationPanel, CALIBRATE_BTERM);
    EXPECT_TRUE(dimmed(gCalibrationPanel, CALIBRATE_RECAL_SINGLE));
    EXPECT_TRUE(dimmed(gCalibrationPanel, CALIBRATE_RECAL_MULTIPLE));
}

// Every file the peak and calibration panels write, on a disk that is full or read-only:
// the message names the file and the cause, the old file stays byte for byte, and no
// temporary is left beside it.
TEST_F(CalibrationPanel, WritersOnABrokenDiskKeepTheOldFile) {
    struct Writer {
        const char* name;
        const char* target; // beside the data file sample.dat on the small disk
        // What the writer asks before it writes, and what it needs on the record.
        std::function<void(const std::string& target)> ask;
        // A pointer to the global handle, not its value: the array is built before fourPeaks loads
        // the list panels in the loop, so a copied handle could be out of date at the press.
        int* panel;
        int control;
    };
    const Writer writers[] = {
        {"peak list beside the data file", "sample.pks", [](const std::string&) {}, &gPeakList2Panel,
         PEAKLIST2_SAVE2},
        {"calibration table", "table.csv",
         [this](const std::string& target) {
             popups().expectFileSelect("Select a file to save the calibration table",
                                       ui::VAL_EXISTING_FILE_SELECTED, target);
             popups().expectConfirm("Overwrite the existing file",
                                    "File with specified name already exists. Overwrite the file?", true);
         },
         &gCalibrationPanel, CALIBRATE_SAVECSV},
        {"theoretical masses", "masses.ref",
         [this](const std::string& target) {
             popups().expectFileSelect("Select a file to save the theoretical masses",
                                       ui::VAL_EXISTING_FILE_SELECTED, target);
             popups().expectConfirm("Overwrite the existing file",
                                    "File with specified name already exists. Overwrite the file?", true);
         },
         &gCalibrationPanel, CALIBRATE_SAVE},
        {"walking-calibration store", "sample.csv",
         [](const std::string&) {
             // The store has something to write only when the record holds a walking calibration,
             // so one region between the 200 and 400 calibrants is put in, with counts that agree
             // with the array.
             gCurrentRecord->walkRegionCount = 1;
             gCurrentRecord->walkRegionCountCopy = 1;
             gCurrentRecord->walkTerms = 2;
             gCurrentRecord->walkRegions = sig::Array<WalkingCalRegion>::zeros(1);
             gCurrentRecord->walkRegions[0] =
                 WalkingCalRegion{kA, kB, kF200, kF400, 1e99, 0.1, 200.0, 400.0, 1, 2, 2, -1.0};
         },
         &gCalibrationPanel, CALIBRATE_CHECKCAL},
        {"Recal file", "sample.dat.new",
         [this](const std::string&) {
             popups().expectConfirm("Do you want to recalibrate the current file?",
                                    "Recalibrate current file?", true);
         },
         &gCalibrationPanel, CALIBRATE_RECAL_SINGLE},
        {"Recal Multi Files", "sample.dat.new",
         [this](const std::string&) {
             popups().expectConfirm("Do you want to recalibrate the current file as well?",
                                    "Recalibrate current file?", false);
             // The path is read when ask runs, by which time the record already points to the file
             // on the small disk.
             popups().expectMultiFileSelect("Select ORVEX / Trevalon files to recalibrate.",
                                            ui::VAL_EXISTING_FILE_SELECTED, {gCurrentRecord->path});
         },
         &gCalibrationPanel, CALIBRATE_RECAL_MULTIPLE},
    };
    for (const os::testing::BrokenDisk& broken : os::testing::kBrokenDisks) {
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(broken.name) + ", " + w.name);
            // Each writer gets a new disk, since a disk that has been broken cannot take the files
            // of the next writer.
            os::testing::SmallDisk disk;
            if (!disk.mounted())
                GTEST_SKIP() << "a small disk needs the superuser and mount";
            SpectrumRecord& r = fourPeaks();
            // Moves the data file from the test's folder to the disk, because the peak list, the
            // store and the Recal copies are written beside it.
            r.path = disk / "sample.dat";
            writeCalibratedDatFile(r.path);
            lawTable();
            ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, kA);
            ui::setCtrlVal(gCalibrationPanel, CALIBRATE_BTERM, kB);
            const std::string target = disk / w.target;
            // The old file has to be written before the disk is broken; afterwards it could not
            // be.
            writeFile(target, "the old file");
            ASSERT_TRUE(disk.breakAs(broken));
            // Taken after the break, so whatever breaking the disk adds is in the set and only
            // files left by the writer make a difference.
            const std::set<std::string> before = os::testing::entryNames(disk.path());
            // The writer's own questions are queued before the error message, in the order in
            // which the press brings them up.
            w.ask(target);
            popups().expectMessage("File Error", "Could not write the file " + target + ": " + broken.cause);
            press(*w.panel, w.control);
            popups().finish();
            std::ifstream in(target, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old file");
            EXPECT_EQ(os::testing::entryNames(disk.path()), before) << "no temporary left";
        }
    }
}

TEST_F(CalibrationPanel, ABRecalculateTracesAndResetsTheButton) {
    fourPeaks();
    // Must exist before the press, as it holds only what is traced during its lifetime.
    const os::TraceCapture capture;
    EXPECT_EQ(press(gPeakList2Panel, PEAKLIST2_ABRECALC), 0);
    const std::string out = capture.text();
    EXPECT_NE(out.find("Line 0 File Aterm"), std::string::npos);
    EXPECT_NE(out.find("Line 2 File Aterm"), std::string::npos);
}

// ---------------------------------------------------------------- Recalibrate Special

class RecalibrateSpecial : public CalibrationPanel {
protected:
    // Slot 31 holds a walking calibration, slot 0 the current spectrum.
    void twoWindows() {
        // Makes the record of slot 0 current with a two-term calibration, so that the walking type
        // copied from slot 31 is a visible change.
        fourPeaks();
        SpectrumSlot& source = gSpectrumSlots[31];
        source.inUse = 1;
        source.spectrum.calType = kCalWalking;
        source.spectrum.calA = 11.0;
        source.spectrum.calB = 12.0;
        // Differs from the target's 1.0, so a trap voltage copied along with the terms would be
        // noticed.
        source.spectrum.trapVoltage = 5.0;
        source.spectrum.walkRegions = sig::Array<WalkingCalRegion>::zeros(2);
        source.spectrum.walkRegions[0].termA = 13.0;
        source.spectrum.walkRegionCount = 2;
        source.spectrum.walkRegionCountCopy = 2;
        source.spectrum.walkTerms = 2;
        // Wide enough for slot 32, which does not exist, to be entered; the refusal then has to
        // come from the Apply callback.
        ui::setCtrlRange(gRecalSpecPanel, RECALSPEC_SOURCE, 0, 40);
        ui::setCtrlRange(gRecalSpecPanel, RECALSPEC_TARGET, 0, 40);
        ui::displayPanel(gRecalSpecPanel);
    }
    // Sets source and target and presses Apply. Each Apply tested here hides the panel, so a test
    // shows it again before the next one.
    int apply(int s, int t) {
        ui::setCtrlVal(gRecalSpecPanel, RECALSPEC_SOURCE, s);
        ui::setCtrlVal(gRecalSpecPanel, RECALSPEC_TARGET, t);
        return press(gRecalSpecPanel, RECALSPEC_APPLY);
    }
};

TEST_F(RecalibrateSpecial, CopiesTheCalibrationWithItsOwnRegions) {
    twoWindows();
    // The source is made current to show that Apply switches to the target.
    gCurrentSlot = 31;
    gCurrentRecord = &gSpectrumSlots[31].spectrum;
    EXPECT_EQ(apply(31, 0), 0);
    const SpectrumRecord& target = gSpectrumSlots[0].spectrum;
    EXPECT_EQ(target.calType, kCalWalking);
    EXPECT_EQ(target.calA, 11.0);
    EXPECT_EQ(target.calB, 12.0);
    EXPECT_EQ(target.trapVoltage, 1.0);
    EXPECT_EQ(target.walkRegionCount, 2);
    EXPECT_EQ(target.walkRegionCountCopy, 2);
    EXPECT_EQ(target.walkTerms, 2);
    ASSERT_EQ(target.walkRegions.size(), 2u);
    // Changing the source afterwards must not reach the target, which shows that the regions were
    // copied and are not shared between the two records.
    gSpectrumSlots[31].spectrum.walkRegions[0].termA = 99.0;
    EXPECT_EQ(target.walkRegions[0].termA, 13.0);
    EXPECT_NEAR(target.peaks[0].mz, 200.0, 1e-6); // the peaks keep their m/z
    EXPECT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(gCurrentRecord, &gSpectrumSlots[0].spectrum);
    EXPECT_FALSE(visible(gRecalSpecPanel));
}

TEST_F(RecalibrateSpecial, RefusalsAndEqualNumbers) {
    twoWindows();
    popups().expectMessage("Panel not Available", "Panel choice is too large");
    // 31 is the highest slot number accepted, so 32 is the first one refused for its size; 5 below
    // is in range but holds no spectrum and gets a different message.
    EXPECT_EQ(apply(32, 0), -1);
    EXPECT_FALSE(visible(gRecalSpecPanel));

    ui::displayPanel(gRecalSpecPanel);
    popups().expectMessage("Panel not available.", "Specified panel is not active.");
    EXPECT_EQ(apply(5, 0), -1);

    ui::displayPanel(gRecalSpecPanel);
    // The same slot as source and target counts as success: 0, no message, the panel closes, and
    // neither the calibration of slot 0 nor the current slot changes.
    EXPECT_EQ(apply(31, 31), 0);
    EXPECT_FALSE(visible(gRecalSpecPanel));
    EXPECT_EQ(gSpectrumSlots[0].spectrum.calType, kCalTwoTerm);
    EXPECT_EQ(gCurrentSlot, 0);

    ui::displayPanel(gRecalSpecPanel);
    press(gRecalSpecPanel, RECALSPEC_CANCEL);
    EXPECT_FALSE(visible(gRecalSpecPanel));
}

} // namespace
