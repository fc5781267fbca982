/*
 * Runs the batch peak commands on synthetic spectra and mass lists and checks the picked peaks,
 * the rows of the peak list panel and the .pks files written from them. The pickers take their
 * range, notches and scale from panels and fill both the record and the list columns; the tests
 * then place the record in gBatchRecord before they call a save command. The same data also goes
 * through runBatchFileWork, the path of a batch run, and both ways must give equal peaks. The
 * interactive search keeps its settings in globals, which the fixture sets to values that would
 * spoil a pick if one were to use them.
 */
#include "batch/commands/batch_peak_commands.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_file_work.h"
#include "batch/commands/batch_panels.h"
#include "peaks/commands/tests/peaks_ui_test.h"
#include "platform/os/c_locale.h"
#include "program/batch_state.h"

#include "panels/batch.h"

namespace {

using peaks_test::Line;

// Gives each test the list panels, a BATCH panel with a known pick and an empty folder of its own
// for output files.
class BatchPeakCommands : public peaks_test::PeaksUiTest {
protected:
    void SetUp() override {
        PeaksUiTest::SetUp();
        registerBatchPanelCallbacks();
        loadListPanels();
        gBatchPanel = ui::loadPanel(0, "batch.uir", BATCH);
        // A fatal failure here keeps the test body from running, so the tests can rely on a valid
        // handle.
        ASSERT_GT(gBatchPanel, 0);
        // The pick a run takes from its panel: 350 .. 950 m/z, absolute thresholds, noise 40.
        ui::setCtrlVal(gBatchPanel, BATCH_FPSTART, 350.0);
        ui::setCtrlVal(gBatchPanel, BATCH_FPEND, 950.0);
        ui::setCtrlVal(gBatchPanel, BATCH_FPNOISETHRESD, 40.0);
        ui::setCtrlVal(gBatchPanel, BATCH_FPRELATIVE, 0);
        ui::setCtrlVal(gBatchPanel, BATCH_FPMINWIDTH, 3);
        // The interactive peak search's settings, which no batch step reads: a pick with them
        // would find nothing.
        gPeakSearchStart = 600.0f;
        gPeakSearchEnd = 700.0f;
        gPeakNoiseThreshold = 1.0e6f;
        gPeakRelative = 1;
        gPeakMinWidth = 1000.0f;
        // The test's name and the process id make the folder unique, so tests running in parallel
        // processes do not touch each other's files.
        folder = ::testing::TempDir() + "batch_peak_commands_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                 std::to_string(::getpid());
        // A process id can come round again; clearing first keeps files of an earlier run from
        // being read as this test's output.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        PeaksUiTest::TearDown();
    }

    // Lines at 405, 500 and 800 m/z, all inside the fixture's range of 350 to 950. The comparison
    // of the two pick paths calls this once for each and expects identical peaks, so equal
    // arguments have to give equal data.
    static SpectrumRecord spectrum() {
        return peaks_test::syntheticSpectrum(
            65536, 10.0, 1.0, {{405.0, 6.0, 300.0}, {500.0, 6.0, 200.0}, {800.0, 8.0, 400.0}}, 9);
    }
    // A mass list of 4000 points from 500 m/z in steps of 0.01 with one line at 520 m/z.
    static SpectrumRecord massList() { return peaks_test::massListSpectrum({{520.0, 0.02, 100.0}}); }
    // Exclude notches [400, 410] and [700, 710] between 300 and 900.
    void excludeNotches() {
        // With the notches out, 300 .. 400, 410 .. 700 and 710 .. 900 are left to search. The line
        // at 405 falls in the first notch, 500 in the second window and 800 in the third.
        ui::setCtrlVal(gBatchPanel, BATCH_FPSTART, 300.0);
        ui::setCtrlVal(gBatchPanel, BATCH_FPEND, 900.0);
        ui::setCtrlVal(gBatchPanel, BATCH_USEEXCLUDE, 1);
        ui::callCtrlCallback(gBatchPanel, BATCH_USEEXCLUDE, ui::EVENT_COMMIT);
        // The order matters: the regions are switched on, then the count is committed, which
        // creates the rows, and only then can the cells be written. Cells are addressed by row and
        // column from 1, with the lower limit in column 1 and the upper in column 2.
        ui::setCtrlVal(gBatchPanel, BATCH_EXC_NOTCHNUM, 2);
        ui::callCtrlCallback(gBatchPanel, BATCH_EXC_NOTCHNUM, ui::EVENT_COMMIT);
        ui::setTableCellVal(gBatchPanel, BATCH_EXC_TABLE, 1, 1, 400.0);
        ui::setTableCellVal(gBatchPanel, BATCH_EXC_TABLE, 1, 2, 410.0);
        ui::setTableCellVal(gBatchPanel, BATCH_EXC_TABLE, 2, 1, 700.0);
        ui::setTableCellVal(gBatchPanel, BATCH_EXC_TABLE, 2, 2, 710.0);
    }
    // A pick must not write the interactive search's range either. Both values are whole numbers
    // that a float holds exactly, so plain equality is right.
    void expectSearchRangeKept() {
        EXPECT_EQ(gPeakSearchStart, 600.0f);
        EXPECT_EQ(gPeakSearchEnd, 700.0f);
    }

    std::string folder;
};

TEST_F(BatchPeakCommands, ExcludeWindowsFillThePeakListInTheOrderFound) {
    excludeNotches();
    // A scale other than 1 makes the scaled column differ from the plain one, so a mix-up of the
    // two shows.
    ui::setCtrlVal(gBatchPanel, BATCH_SCALE, 2.0);
    SpectrumRecord r = spectrum();
    float maximum = 0.0f;
    const int n = BatchFindPeaks(r, &maximum, gPeakListPanel, 0, 0, 0, 60.0f);
    // 405 lies in a notch; [710, 900] is searched first.
    ASSERT_EQ(n, 2);
    ASSERT_EQ(r.peaks.size(), 2u);
    EXPECT_NEAR(r.peaks[0].position, 800.0, 0.02);
    EXPECT_NEAR(r.peaks[1].position, 500.0, 0.02);
    // The last window's maximum: the 300 .. 400 gap holds no line, only noise of mean 10.
    EXPECT_GT(maximum, 10.0f);
    EXPECT_LT(maximum, 20.0f);
    EXPECT_EQ(listCount(gPeakListPanel, PEAKLIST_MZ), 2);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_NUMBER, 0), "1");
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_NUMBER, 1), "2");
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_MZ, 0), os::formatC("%f", r.peaks[0].position));
    // A row carries two things: its label is the m/z as text, while its value is the peak's place
    // in the data in points, near the point of 800 m/z.
    EXPECT_NEAR(listValue(gPeakListPanel, PEAKLIST_MZ, 0), peaks_test::pointOfMz(r, 800.0), 0.2);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_SCALED_ABUNDANCE, 1),
              os::formatC("%f", 2.0 * r.peaks[1].abundance));
    // The stored abundance stays unscaled; the factor 2.0 goes only into the label of the scaled
    // column.
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_ABUNDANCE, 1), r.peaks[1].abundance);
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_RP, 0), r.peaks[0].fwhm);
    expectSearchRangeKept();
}

// BatchFindPeaks is a run's pick of one file: the options a Process takes from the panel and
// the peaks the run's work on the file gives, mass lists (Thermo scans) alike.
TEST_F(BatchPeakCommands, TheNamedPickersPickAsTheRunsWorkOnAFile) {
    excludeNotches();
    // The run takes its threshold from the panel, whereas BatchFindPeaks gets it as an argument,
    // so the 60 has to be given in both places for the results to agree.
    ui::setCtrlVal(gBatchPanel, BATCH_FPTHRESD, 60.0);
    // Does a run's work on one file without a file: the record is handed over as already read. The
    // pick options are taken from the panel at each call, so panel changes have to be made before
    // it.
    auto work = [](SpectrumRecord record, bool autoCalibration) {
        BatchFileJob job;
        job.record = std::move(record);
        job.readDone = true;
        job.peakMode = 1;
        job.pick = batchRunPickOptions(gBatchPanel, false);
        job.autoCalibration = autoCalibration;
        return runBatchFileWork(std::move(job), nullptr);
    };
    // Compares exactly, without a tolerance, because both paths are meant to do the same
    // arithmetic. The size assertion leaves only this lambda; it keeps the loop from indexing past
    // the shorter list.
    auto expectSamePeaks = [](const SpectrumRecord& got, const SpectrumRecord& want) {
        ASSERT_EQ(got.peaks.size(), want.peaks.size());
        for (std::size_t k = 0; k < got.peaks.size(); ++k) {
            EXPECT_EQ(got.peaks[k].position, want.peaks[k].position) << k;
            EXPECT_EQ(got.peaks[k].abundance, want.peaks[k].abundance) << k;
            EXPECT_EQ(got.peaks[k].fwhm, want.peaks[k].fwhm) << k;
            EXPECT_EQ(got.peaks[k].theoreticalMz, want.peaks[k].theoreticalMz) << k;
            EXPECT_EQ(got.peaks[k].calibrantNumber, want.peaks[k].calibrantNumber) << k;
        }
    };
    for (const bool autoCalibration : {false, true}) {
        SCOPED_TRACE(autoCalibration ? "auto-calibration" : "plain");
        const BatchFileOutcome run = work(spectrum(), autoCalibration);
        ASSERT_TRUE(run.picked);
        SpectrumRecord r = spectrum();
        float maximum = 0.0f;
        ASSERT_EQ(BatchFindPeaks(r, &maximum, gPeakListPanel, 0, 0, autoCalibration ? 1 : 0, 60.0f),
                  run.record.peakCount);
        // The run's maximum is narrowed to float first, since BatchFindPeaks reports a float and
        // the wider value need not compare equal.
        EXPECT_EQ(maximum, static_cast<float>(run.pick.maximum));
        expectSamePeaks(r, run.record);
        // Empties the list before the auto-calibration pass fills it again.
        ui::clearListCtrl(gPeakListPanel, PEAKLIST_MZ);
    }

    // A mass list read from a Thermo scan.
    SpectrumRecord list = massList();
    list.fileType = kFileTypeThermoRaw;
    // The notches set at the top are still on and the range is still 300 .. 900; both are replaced
    // so that the mass list is searched as one window from 501 to 530.
    ui::setCtrlVal(gBatchPanel, BATCH_USEEXCLUDE, 0);
    ui::setCtrlVal(gBatchPanel, BATCH_FPSTART, 501.0);
    ui::setCtrlVal(gBatchPanel, BATCH_FPEND, 530.0);
    ui::setCtrlVal(gBatchPanel, BATCH_FPTHRESD, 50.0);
    const BatchFileOutcome run = work(list, true);
    SpectrumRecord r = list;
    float maximum = 0.0f;
    ASSERT_EQ(BatchFindPeaksProfile(r, &maximum, gPeakListPanel, 50.0f, 1), 1);
    ASSERT_EQ(run.record.peakCount, 1);
    EXPECT_EQ(maximum, static_cast<float>(run.pick.maximum));
    expectSamePeaks(r, run.record);
    EXPECT_EQ(r.peaks[0].theoreticalMz, -1.0);
    // The position is in m/z here although auto-calibration is on. As a point it would be near
    // 2000, from (520 - 500) / 0.01.
    EXPECT_NEAR(r.peaks[0].position, 520.0, 1e-3);
}

// Auto-calibration changes what a position means: the records hold data points instead of m/z, and
// no calibrant is assigned yet, which -1 marks in both calibrant fields.
TEST_F(BatchPeakCommands, AutoCalibrationReversesTheListsAndKeepsApexPositions) {
    excludeNotches();
    SpectrumRecord r = spectrum();
    float maximum = 0.0f;
    ASSERT_EQ(BatchFindPeaks(r, &maximum, gPeakListPanel, 0, 0, 1, 60.0f), 2);
    // The records keep the order found and hold points; the lists come last found first.
    EXPECT_NEAR(r.peaks[0].position, peaks_test::pointOfMz(r, 800.0), 0.2);
    EXPECT_EQ(r.peaks[0].theoreticalMz, -1.0);
    EXPECT_EQ(r.peaks[0].calibrantNumber, -1);
    // Row 0 shows the second peak found (500 m/z) and row 1 the first (800 m/z), while the number
    // column still counts 1, 2 from the top. A row index is therefore not an index into r.peaks.
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_MZ, 0), r.peaks[1].position);
    EXPECT_EQ(listValue(gPeakListPanel, PEAKLIST_MZ, 1), r.peaks[0].position);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_NUMBER, 0), "1");
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_NUMBER, 1), "2");
    expectSearchRangeKept();

    // The calibrated list pairs them again and renames the caller's path (a run's lists are
    // its own hidden ones).
    gBatchPeakListPanel = gPeakListPanel;
    gBatchRecord = r;
    // The picker hands the count back as its result, and the test stores it in the record itself
    // before saving.
    gBatchRecord.peakCount = 2;
    std::string path = folder + "/run.1.dat";
    EXPECT_EQ(SaveAutoCalPeakList(path, maximum, 60.0f), 0);
    // Only the last dot becomes an underscore before ".pks" is added: run.1.dat gives
    // run.1_dat.pks, and the dot inside the name stays. The caller's string now names the written
    // file.
    EXPECT_EQ(path, folder + "/run.1_dat.pks");
    const std::string text = peaks_test::readFileBytes(path);
    EXPECT_EQ(text.rfind("There were 2 Peaks found from m/z=   300.00    to m/z=   900.00.\r\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("  500.0"), std::string::npos) << text;
    // The file follows the order of the lists, last found first, so 500 stands before 800.
    EXPECT_LT(text.find("  500.0"), text.find("  800.0"));
}

TEST_F(BatchPeakCommands, ARefusedWindowIsToldAndGivesNoPeak) {
    // Include mode with a row too narrow to hold three points.
    ui::setCtrlVal(gBatchPanel, BATCH_USEINCLUDE, 1);
    ui::setCtrlVal(gBatchPanel, BATCH_INC_NOTCHNUM, 2);
    ui::callCtrlCallback(gBatchPanel, BATCH_INC_NOTCHNUM, ui::EVENT_COMMIT);
    // The first row is a good window around the line at 500 m/z; the second, 800 to 800.0001, is
    // the one refused.
    ui::setTableCellVal(gBatchPanel, BATCH_INC_TABLE, 1, 1, 450.0);
    ui::setTableCellVal(gBatchPanel, BATCH_INC_TABLE, 1, 2, 550.0);
    ui::setTableCellVal(gBatchPanel, BATCH_INC_TABLE, 2, 1, 800.0);
    ui::setTableCellVal(gBatchPanel, BATCH_INC_TABLE, 2, 2, 800.0001);
    SpectrumRecord r = spectrum();
    float maximum = -1.0f;
    popups().expectMessage("Operator Error", "Incorrect Mass Range");
    // One refused window voids the whole pick: the 450 .. 550 row holds a line, yet the result is
    // 0 and neither the record nor the list keeps a peak.
    EXPECT_EQ(BatchFindPeaks(r, &maximum, gPeakListPanel, 0, 0, 0, 60.0f), 0);
    EXPECT_EQ(r.peaks.size(), 0u);
    EXPECT_EQ(listCount(gPeakListPanel, PEAKLIST_MZ), 0);
    expectSearchRangeKept();
}

TEST_F(BatchPeakCommands, PeakListFilesGoBesideTheDataOrTellWhyNot) {
    SpectrumRecord r = spectrum();
    float maximum = 0.0f;
    // No notches are set here, so all three lines lie within 350 .. 950 and are found, 405
    // included.
    r.peakCount = BatchFindPeaks(r, &maximum, gPeakListPanel, 0, 1, 0, 60.0f);
    ASSERT_EQ(r.peakCount, 3);
    gBatchRecord = r;
    const std::string data = folder + "/run_1.dat";
    EXPECT_EQ(SavePeakList(data, maximum, 0, 3, 1, 60.0f), 0);
    const std::string plain = peaks_test::readFileBytes(folder + "/run_1_dat.pks");
    EXPECT_EQ(plain.rfind("There were 3 Peaks found from m/z=   350.00    to m/z=   950.00.\r\n", 0), 0u);
    EXPECT_NE(plain.find("Frequency\t\tSN\r\n"), std::string::npos);
    // Writes to the same name as SavePeakList and replaces its file, which is why the first text
    // is read before this call. The column heading tells the two forms apart.
    EXPECT_EQ(SavePeakListBaseline(data, maximum, 0, 3, 1, 60.0f), 0);
    const std::string baseline = peaks_test::readFileBytes(folder + "/run_1_dat.pks");
    EXPECT_NE(baseline.find("Frequency\t\tBaseline\r\n"), std::string::npos);

    // A folder that is not there: the message names the file, the failure is returned.
    const std::string missing = folder + "/gone/run_2.dat";
    popups().expectMessage("File Error",
                           ui::containing("Could not write the file " + folder + "/gone/run_2_dat.pks"));
    EXPECT_EQ(SavePeakList(missing, maximum, 0, 6, 0, 60.0f), -1);
    // SaveAutoCalPeakList may rewrite the path it is given, so it gets a copy it can change.
    std::string autoCal = missing;
    popups().expectMessage("File Error", ui::containing(folder + "/gone/run_2_dat.pks"));
    EXPECT_EQ(SaveAutoCalPeakList(autoCal, maximum, 60.0f), -1);
}

TEST_F(BatchPeakCommands, MassListsAreShownWithTheSearchPanelsScale) {
    SpectrumRecord r = massList();
    ui::setCtrlVal(gBatchPanel, BATCH_FPSTART, 501.0);
    ui::setCtrlVal(gBatchPanel, BATCH_FPEND, 530.0);
    // The scale for mass lists comes from the interactive search panel and not from BATCH_SCALE,
    // which this test leaves alone; the scaled label must therefore be 3.0 times the abundance.
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_SCALE, 3.0);
    float maximum = 0.0f;
    ASSERT_EQ(BatchFindPeaksProfile(r, &maximum, gPeakListPanel, 50.0f, 0), 1);
    EXPECT_NEAR(r.peaks[0].position, 520.0, 1e-3);
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_SCALED_ABUNDANCE, 0),
              os::formatC("%f", 3.0 * r.peaks[0].abundance));
    // A mass list peak is shown with frequency zero, printed with the six decimals of "%f".
    EXPECT_EQ(listLabel(gPeakListPanel, PEAKLIST_FREQUENCY, 0), "0.000000");
    bool shown = false;
    ui::getPanelVisible(gPeakListPanel, shown);
    EXPECT_TRUE(shown);
}

} // namespace
