// What a batch run takes when Process is pressed, and what it leaves: the panel's controls
// act on the run's settings (and only on them), the settings are written beside the outputs,
// the run leaves every setting and window of the program as it was, and a transient goes the
// same road as by the menu's Process and by Process Macro.
#include "batch/commands/batch_run.h"
#include "batch/commands/tests/batch_panel_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "batch/batch_file_work.h"
#include "batch/batch_peak_list.h"
#include "batch/batch_peaks.h"
#include "batch/batch_run_settings.h"
#include "batch/commands/batch_panels.h"
#include "batch/process_road.h"
#include "peaks/commands/tests/peaks_ui_test.h"
#include "platform/os/c_locale.h"
#include "platform/rawfile/raw_file.h"
#include "platform/ui/panels.h"
#include "program/batch_state.h"
#include "program/peaks_state.h"
#include "program/program_handles.h"
#include "program/settings_state.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"
#include "spectrum/dat_reader.h"
#include "spectrum/noise_estimate.h"
#include "transform/commands/chain_commands.h"

#include "panels/batch.h"
#include "panels/roroziri.h"

namespace {

constexpr double kLawA = 47536770.867829;
constexpr double kLawB = -3379711463.376564;
constexpr double kBandwidth = 1000000.0;
constexpr int kPoints = 8192;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small version 4 transient: three decaying lines (m/z 500, 700 and 900 under the header's
// law, |V| = 1) over a little deterministic noise.
void writeTinyTransient(const std::string& path, std::uint64_t seed,
                        const std::string& firstLine = "Trevalon Data File v4.00") {
    std::vector<float> y(kPoints);
    std::uint64_t s = seed;
    const double dt = 1.0 / (2.0 * kBandwidth);
    const double lines[][2] = {{500.0, 4.0}, {700.0, 2.0}, {900.0, 3.0}};
    for (const auto& line : lines) {
        const double f = (kLawA + std::sqrt(kLawA * kLawA + 4.0 * line[0] * kLawB)) / (2.0 * line[0]);
        for (int n = 0; n < kPoints; ++n)
            y[static_cast<std::size_t>(n)] +=
                static_cast<float>(line[1] * std::cos(2.0 * M_PI * f * dt * n) * std::exp(-n / 3000.0));
    }
    for (float& v : y) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        v += static_cast<float>(0.05 * (static_cast<double>(s >> 11) / 9007199254740992.0 - 0.5));
    }
    std::string text = firstLine + "\r\nData Parameters:\r\n";
    text += "Data Points: " + std::to_string(kPoints) + "\r\n";
    text += os::formatC("Bandwidth: %.1f\r\n", kBandwidth);
    text += os::formatC("Source Coeff0: %.6f\r\n", kLawA);
    text += os::formatC("Source Coeff1: %.6f\r\n", kLawB);
    text += "Trap Voltage: 1.0\r\nDetect Mode: 0\r\nStorage Type: float\r\nData:\r\n";
    text.append(reinterpret_cast<const char*>(y.data()), y.size() * sizeof(float));
    std::ofstream(path, std::ios::binary) << text;
}

class BatchRunSettingsTest : public peaks_test::PeaksUiTest {
protected:
    void SetUp() override {
        PeaksUiTest::SetUp();
        registerBatchPanelCallbacks();
        registerBatchRunCallbacks();
        folder = ::testing::TempDir() + "batch_run_settings_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                 std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        gBatchWorkerCount = 2;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        PeaksUiTest::TearDown();
    }

    std::string file(const std::string& name) const { return folder + "/" + name; }

    // BATCH as the menu opens it, holding files, picking 400 .. 1000 m/z.
    void openPanel(const std::vector<std::string>& files) {
        ASSERT_GT(batch_test::openBatchPanel(files, 400.0, 1000.0, 5.0, 2.0), 0);
    }
    void runBatch() {
        popups().expectMessage("Batch Finished", ui::containing("Files failed: 0"));
        EXPECT_EQ(StartBatch(gBatchPanel, BATCH_OK, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    }

    std::string folder;
};

// One control of BATCH, a value it is set to, and the setting of the run it must change.
struct ControlCase {
    const char* label;
    int control;
    double value;
    std::function<double(const BatchRunSettings&)> setting;
};

TEST_F(BatchRunSettingsTest, EachControlOfTheBatchPanelChangesTheRunsSettingsAndNoSettingOfTheProgram) {
    writeTinyTransient(file("a.dat"), 1);
    openPanel({file("a.dat")});
    const ProcessingOptions processOptions = currentProcessingOptions();
    const std::vector<ControlCase> cases = {
        {"Truncations", BATCH_TRUNCATE, 2, [](const auto& s) { return s.processing.truncateCount; }},
        {"Zerofills", BATCH_ZEROFILL, 3, [](const auto& s) { return s.processing.zeroFillCount; }},
        {"Apodization", BATCH_APODIZE, 6,
         [](const auto& s) { return chainApodizationValue(s.processing.apodization); }},
        {"Baseline Correct", BATCH_BASELINE, 1.0 - gBaselineOption,
         [](const auto& s) { return s.processing.baselineCorrect ? 1 : 0; }},
        {"Include Noise", BATCH_NOISE, 1, [](const auto& s) { return s.includeNoise ? 1 : 0; }},
        {"Threshold", BATCH_FPTHRESD, 7.5, [](const auto& s) { return s.pick.peakThreshold; }},
        {"Noise Threshold", BATCH_FPNOISETHRESD, 3.5, [](const auto& s) { return s.pick.noiseThreshold; }},
        {"Relative", BATCH_FPRELATIVE, 0, [](const auto& s) { return s.pick.relative ? 1 : 0; }},
        {"Minimum Peak Width", BATCH_FPMINWIDTH, 5, [](const auto& s) { return s.pick.minWidth; }},
        {"Start search", BATCH_FPSTART, 450.0, [](const auto& s) { return s.pick.searchStart; }},
        {"End search", BATCH_FPEND, 950.0, [](const auto& s) { return s.pick.searchEnd; }},
    };
    // The panel starts from Process Options, and so does the run.
    const BatchRunSettings start = readBatchSettings(gBatchPanel);
    EXPECT_EQ(start.processing.truncateCount, processOptions.truncateCount);
    EXPECT_EQ(start.processing.zeroFillCount, processOptions.zeroFillCount);
    EXPECT_EQ(start.processing.apodization, processOptions.apodization);
    EXPECT_EQ(start.processing.baselineCorrect, processOptions.baselineCorrect);
    EXPECT_EQ(processOptions.baselineCorrect, gBaselineOption != 0);
    for (const ControlCase& c : cases) {
        const BatchRunSettings before = readBatchSettings(gBatchPanel);
        ASSERT_NE(c.setting(before), c.value) << c.label;
        if (c.control == BATCH_TRUNCATE || c.control == BATCH_ZEROFILL || c.control == BATCH_FPMINWIDTH ||
            c.control == BATCH_APODIZE || c.control == BATCH_BASELINE || c.control == BATCH_NOISE ||
            c.control == BATCH_FPRELATIVE)
            ui::setCtrlVal(gBatchPanel, c.control, static_cast<int>(c.value));
        else
            ui::setCtrlVal(gBatchPanel, c.control, c.value);
        const BatchRunSettings after = readBatchSettings(gBatchPanel);
        EXPECT_EQ(c.setting(after), c.value) << c.label;
    }
    // Reading them changed nothing of Process Options or the peak settings.
    const ProcessingOptions now = currentProcessingOptions();
    EXPECT_EQ(now.truncateCount, processOptions.truncateCount);
    EXPECT_EQ(now.zeroFillCount, processOptions.zeroFillCount);
    EXPECT_EQ(now.apodization, processOptions.apodization);
    EXPECT_EQ(now.baselineCorrect, processOptions.baselineCorrect);
    EXPECT_EQ(gPeakSearchStart, kDefaultPeakSearchStart);
    EXPECT_EQ(gPeakRelative, kDefaultPeakRelative);
}

// Everything of the program a run could touch: the settings of the peak search and of Process
// Options, what the reads leave, the slot table, and which panels are loaded and shown.
struct ProgramPicture {
    std::vector<double> values;
    std::vector<int> panels; // handle, visible, list items of the user's peak lists
};

ProgramPicture pictureOfProgram(int runPanel) {
    ProgramPicture p;
    p.values = {gPeakSearchStart,
                gPeakSearchEnd,
                gPeakMinWidth,
                gPeakRelThreshold,
                gPeakNoiseThreshold,
                static_cast<double>(gPeakRelative),
                gPeakSnRatioThreshold,
                gShoulderThreshold,
                gPeakSnWidth,
                static_cast<double>(gPeakSnFullWidth),
                static_cast<double>(gPeakSearchBySn),
                gPeakSearchStartTime,
                gPeakSearchEndTime,
                gNoWindowMaxAbundance,
                static_cast<double>(gTruncateCount),
                static_cast<double>(gBaselineOption),
                static_cast<double>(gApodization),
                static_cast<double>(gZeroFillCount),
                static_cast<double>(gTransformType),
                static_cast<double>(gProcessWindowMode),
                static_cast<double>(gPhasingMode),
                static_cast<double>(gCurrentSlot),
                static_cast<double>(gPeakListPanel),
                static_cast<double>(gPeakList2Panel),
                static_cast<double>(gCalibrationPanel),
                gAutoCalMassErrorLimit,
                static_cast<double>(gAutoCalUnits)};
    for (const SpectrumSlot& slot : gSpectrumSlots)
        p.values.push_back(slot.inUse);
    for (int h = 1; h < 400; ++h) {
        // The calibration panel shows the last file calibrated when the run ends.
        if (h == runPanel || h == gCalibrationPanel || ui::findPanel(h) == nullptr)
            continue;
        bool visible = false;
        ui::getPanelVisible(h, visible);
        p.panels.push_back(h);
        p.panels.push_back(visible ? 1 : 0);
    }
    for (int panel : {gPeakListPanel, gPeakList2Panel}) {
        int n = -1;
        if (panel > 0)
            ui::getNumListItems(panel, panel == gPeakListPanel ? PEAKLIST_MZ : PEAKLIST2_NUMBER, n);
        p.panels.push_back(n);
    }
    return p;
}

TEST_F(BatchRunSettingsTest, ARunLeavesEverySettingAndEveryWindowOfTheProgramAsItWas) {
    writeTinyTransient(file("a.dat"), 1);
    writeTinyTransient(file("b.dat"), 2);
    std::ofstream(file("cal.ref"), std::ios::binary) << "500.0\r\n700.0\r\n900.0\r\n";
    // The user's own peak list is open with a peak of an interactive search, and the peak
    // settings differ from the run's.
    loadListPanels();
    ui::displayPanel(gPeakListPanel);
    ui::insertListItem(gPeakListPanel, PEAKLIST_MZ, -1, "612.345", ui::Value(1234.0));
    gPeakSearchStart = 321.0f;
    gPeakSearchEnd = 1234.0f;
    gPeakMinWidth = 7.0f;
    gPeakNoiseThreshold = 0.25f;
    gPeakRelative = 0;
    gNoWindowMaxAbundance = 42.0f;
    gPhasingMode = 1;
    gAutoCalMassErrorLimit = 1.0;
    gAutoCalUnits = 0;
    openPanel({file("a.dat"), file("b.dat")});
    ui::setCtrlVal(gBatchPanel, BATCH_APODIZE, 3);
    ui::setCtrlVal(gBatchPanel, BATCH_AUTOCAL, 1);
    const int runPanel = gBatchPanel;
    const ProgramPicture before = pictureOfProgram(runPanel);
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              file("cal.ref"));
    popups().expectMessage("Batch Finished", ui::containing("Files processed: "));
    EXPECT_EQ(StartBatch(gBatchPanel, BATCH_OK, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    // Both files were calibrated (a row each), in the run's own lists and table.
    const std::string aTerms = readText(file("A_Term.csv"));
    EXPECT_EQ(std::count(aTerms.begin(), aTerms.end(), '\n'), 2) << aTerms;
    const ProgramPicture after = pictureOfProgram(runPanel);
    EXPECT_EQ(after.values, before.values);
    EXPECT_EQ(after.panels, before.panels);
    EXPECT_EQ(gBatchPeakListPanel, 0);
    EXPECT_EQ(gBatchPeakList2Panel, 0);
    // The one window the run leaves changed: the calibration panel, on the last file's terms.
    const std::string key = file("b_dat") + ", ";
    EXPECT_NEAR(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_ATERM),
                std::atof(aTerms.c_str() + aTerms.find(key) + key.size()), 1e-6);
}

TEST_F(BatchRunSettingsTest, TheRunsSettingsAreWrittenBesideItsOutputs) {
    writeTinyTransient(file("a.dat"), 1);
    writeTinyTransient(file("b.dat"), 2);
    openPanel({file("a.dat"), file("b.dat")});
    ui::setCtrlVal(gBatchPanel, BATCH_TRUNCATE, 1);
    ui::setCtrlVal(gBatchPanel, BATCH_APODIZE, 4);
    ui::setCtrlVal(gBatchPanel, BATCH_NOISEWIDTH, 5.0);
    runBatch();
    const std::string expected = "Batch File Processing\r\n"
                                 "Number Of Files: 2\r\n"
                                 "File Type: 0\r\n"
                                 "Truncations: 1\r\n"
                                 "Zerofills: 1\r\n"
                                 "Apodization: Half Hann\r\n"
                                 "Baseline Correct: 1\r\n"
                                 "Transform Type: " +
                                 std::to_string(gTransformType) +
                                 "\r\n"
                                 "Window Mode: " +
                                 std::to_string(gProcessWindowMode) +
                                 "\r\n"
                                 "Find Peaks: 1\r\n"
                                 "Start search from m/z: 400.000000\r\n"
                                 "End search at m/z: 1000.000000\r\n"
                                 "Minimum Peak Width: 3.000000\r\n"
                                 "Threshold: 5.000000\r\n"
                                 "Noise Threshold: 2.000000\r\n"
                                 "Thresholds: Relative\r\n"
                                 "Search Windows: Search Range\r\n"
                                 "Noise WIdth (mz): 5.000000\r\n"
                                 "Include S/N: 0\r\n"
                                 "Find Peaks with Baseline: 0\r\n"
                                 "Scale Factor: 1.000000\r\n"
                                 "Decimal places: 5\r\n"
                                 "Recalibrate: 0\r\n"
                                 "Auto Calibrate: 0\r\n"
                                 "Find Max Peak: 0\r\n"
                                 "Number of Include Notches: 0\r\n"
                                 "Include Stats: 0\r\n"
                                 "Include Noise: 0\r\n"
                                 "Include Frequency: 0\r\n"
                                 "Silent: 0\r\n";
    EXPECT_EQ(readText(file(kBatchSettingsFileName)), expected);
}

TEST_F(BatchRunSettingsTest, ARunWhoseSettingsCannotBeWrittenDoesNotStart) {
    writeTinyTransient(file("a.dat"), 1);
    std::filesystem::create_directory(file(kBatchSettingsFileName));
    openPanel({file("a.dat")});
    popups().expectMessage("File Error", ui::containing(kBatchSettingsFileName));
    EXPECT_EQ(StartBatch(gBatchPanel, BATCH_OK, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    // The panel stays with its list, and no file was touched.
    EXPECT_GT(gBatchPanel, 0);
    EXPECT_EQ(batchFileList(gBatchPanel).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file("a_dat.pks")));
}

// A transient by the three roads: the menu's Process (Process_Data on the record), Process
// Macro's road and a batch run with the same processing options. The spectra are the same
// bit for bit, and the batch picker finds the same peaks in each, which are the peaks of the
// run's peak list. So it is with Process Options' "Baseline Correct" set and cleared, and
// clearing it changes the spectrum on every road (the transient's offset stays in).
TEST_F(BatchRunSettingsTest, OneTransientByTheMenuByProcessMacroAndByABatchRunGivesTheSamePeaks) {
    writeTinyTransient(file("a.dat"), 7);
    std::vector<float> corrected; // the spectrum with Baseline Correct set
    for (const int baselineOption : {1, 0}) {
        SCOPED_TRACE(baselineOption);
        gBaselineOption = baselineOption;
        openPanel({file("a.dat")});
        const BatchRunSettings s = readBatchSettings(gBatchPanel);
        EXPECT_EQ(s.processing.baselineCorrect, baselineOption != 0);

        SpectrumRecord read;
        DataFileExtras extras;
        SilentSink quiet;
        ASSERT_EQ(readOrvexData(file("a.dat"), read, s.reader, extras, quiet), 0);

        SpectrumRecord menu = read;
        Process_Data(&menu);

        SpectrumRecord macro = read;
        RoadOptions road;
        road.processing = currentProcessingOptions();
        road.noiseWindow = {RoadWindowUnit::Point, 10.0, 200.0};
        road.end = RoadEnd::BeforeAssignment;
        RecordingSink roadSink;
        runProcessRoad(macro, road, roadSink);

        BatchFileJob job;
        job.kind = BatchRunKind::Transient;
        job.path = file("a.dat");
        job.record = SpectrumRecord{};
        job.reader = s.reader;
        job.processing = s.processing;
        job.peakMode = s.peakMode;
        job.pick = s.pick;
        job.autoCalibration = true; // keeps the spectrum in the outcome
        const BatchFileOutcome worker = runBatchFileWork(job, nullptr);
        ASSERT_EQ(worker.readStatus, 0);
        ASSERT_TRUE(worker.picked);

        ASSERT_EQ(menu.samples.size(), worker.record.samples.size());
        ASSERT_EQ(macro.samples.size(), worker.record.samples.size());
        const std::size_t bytes = worker.record.samples.size() * sizeof(worker.record.samples[0]);
        EXPECT_EQ(std::memcmp(&menu.samples[0], &worker.record.samples[0], bytes), 0);
        EXPECT_EQ(std::memcmp(&macro.samples[0], &worker.record.samples[0], bytes), 0);
        const std::vector<float> spectrum(menu.samples.begin(), menu.samples.end());
        if (baselineOption != 0) {
            corrected = spectrum;
        } else {
            // The offset of the transient is in the zero-frequency term alone, so the spectra
            // differ there and the line region does not notice.
            ASSERT_EQ(corrected.size(), spectrum.size());
            EXPECT_NE(corrected[0], spectrum[0]);
        }

        const BatchPickResult fromMenu = batchPickPeaks(menu, s.pick, quiet);
        const BatchPickResult fromMacro = batchPickPeaks(macro, s.pick, quiet);
        ASSERT_FALSE(worker.pick.peaks.empty());
        ASSERT_EQ(fromMenu.peaks.size(), worker.pick.peaks.size());
        ASSERT_EQ(fromMacro.peaks.size(), worker.pick.peaks.size());
        for (std::size_t k = 0; k < worker.pick.peaks.size(); ++k) {
            EXPECT_EQ(fromMenu.peaks[k].position, worker.pick.peaks[k].position) << k;
            EXPECT_EQ(fromMenu.peaks[k].height, worker.pick.peaks[k].height) << k;
            EXPECT_EQ(fromMacro.peaks[k].position, worker.pick.peaks[k].position) << k;
            EXPECT_EQ(fromMacro.peaks[k].height, worker.pick.peaks[k].height) << k;
        }

        // The run writes those peaks.
        runBatch();
        SpectrumRecord listed = menu;
        listed.peaks = batchPeakRecords(fromMenu.peaks, false);
        listed.peakCount = static_cast<int>(fromMenu.peaks.size());
        BatchPeakListOptions o;
        o.searchStart = s.pick.searchStart;
        o.searchEnd = s.pick.searchEnd;
        o.noiseThreshold = s.pick.noiseThreshold;
        o.peakThreshold = static_cast<float>(s.pick.peakThreshold);
        o.maxAbundance = static_cast<float>(fromMenu.maximum);
        o.decimals = s.decimals;
        EXPECT_EQ(readText(file("a_dat.pks")), batchPeakListText(listed, o, BatchExtraColumn::None));
    }
}

// BATCH's "Baseline Correct" governs the run's DC removal whatever Process Options hold: the
// run's spectrum is the menu's with the panel's value.
TEST_F(BatchRunSettingsTest, TheBatchPanelsBaselineCorrectActsOnTheRunsSpectrum) {
    writeTinyTransient(file("a.dat"), 3);
    ASSERT_EQ(gBaselineOption, 1);
    openPanel({file("a.dat")});
    ui::setCtrlVal(gBatchPanel, BATCH_BASELINE, 0);
    const BatchRunSettings s = readBatchSettings(gBatchPanel);
    ASSERT_FALSE(s.processing.baselineCorrect);
    BatchFileJob job;
    job.kind = BatchRunKind::Transient;
    job.path = file("a.dat");
    job.reader = s.reader;
    job.processing = s.processing;
    job.peakMode = s.peakMode;
    job.pick = s.pick;
    job.autoCalibration = true; // keeps the spectrum in the outcome
    const BatchFileOutcome worker = runBatchFileWork(job, nullptr);
    ASSERT_EQ(worker.readStatus, 0);

    SpectrumRecord read;
    DataFileExtras extras;
    SilentSink quiet;
    ASSERT_EQ(readOrvexData(file("a.dat"), read, s.reader, extras, quiet), 0);
    for (const int baselineOption : {0, 1}) {
        gBaselineOption = baselineOption;
        SpectrumRecord menu = read;
        Process_Data(&menu);
        ASSERT_EQ(menu.samples.size(), worker.record.samples.size());
        const std::size_t bytes = menu.samples.size() * sizeof(menu.samples[0]);
        EXPECT_EQ(std::memcmp(&menu.samples[0], &worker.record.samples[0], bytes) == 0, baselineOption == 0);
    }
}

// "Include Noise" adds to the maximum-peak table, after each window's S/N, the noise level
// that S/N was taken against: that of the window's histogram over the run's spectrum. Without
// it the table is the table without those columns.
TEST_F(BatchRunSettingsTest, IncludeNoiseAddsEachWindowsNoiseLevelAfterItsSn) {
    writeTinyTransient(file("a.dat"), 5);
    std::string tables[2];
    for (const int noise : {0, 1}) {
        openPanel({file("a.dat")});
        ui::setCtrlVal(gBatchPanel, BATCH_MAX, 1);
        ui::setCtrlVal(gBatchPanel, BATCH_SIGNOISE, 1);
        ui::setCtrlVal(gBatchPanel, BATCH_NOISE, noise);
        ui::setCtrlVal(gBatchPanel, BATCH_USEINCLUDE, 1);
        ui::setCtrlVal(gBatchPanel, BATCH_INC_NOTCHNUM, 2);
        ui::insertTableRows(gBatchPanel, BATCH_INC_TABLE, -1, 2);
        ui::setTableCellVal(gBatchPanel, BATCH_INC_TABLE, 1, 1, 490.0);
        ui::setTableCellVal(gBatchPanel, BATCH_INC_TABLE, 1, 2, 510.0);
        ui::setTableCellVal(gBatchPanel, BATCH_INC_TABLE, 2, 1, 680.0);
        ui::setTableCellVal(gBatchPanel, BATCH_INC_TABLE, 2, 2, 720.0);
        popups().expectFileSelect("Select a file to store the max values for each peaklist",
                                  ui::VAL_NEW_FILE_SELECTED, file("max.csv"));
        runBatch();
        tables[noise] = readText(file("max.csv"));
    }
    // The noise of each window, by the estimate on the menu's spectrum of the file.
    SpectrumRecord menu;
    DataFileExtras extras;
    SilentSink quiet;
    ASSERT_EQ(readOrvexData(file("a.dat"), menu, currentReaderSettings(), extras, quiet), 0);
    Process_Data(&menu);
    double width = 0.0;
    const double level1 = CalculateNoise(menu, 500.0, 20.0, &width);
    const double level2 = CalculateNoise(menu, 700.0, 40.0, &width);
    ASSERT_GT(level1, 0.0);

    auto fields = [](const std::string& line) {
        std::vector<std::string> f;
        std::size_t from = 0;
        for (std::size_t at; (at = line.find(", ", from)) != std::string::npos; from = at + 2)
            f.push_back(line.substr(from, at - from));
        f.push_back(line.substr(from));
        return f;
    };
    const std::size_t eol = tables[1].find('\n');
    ASSERT_NE(eol, std::string::npos);
    EXPECT_EQ(tables[1].substr(0, eol), "Filename, , Max Mass 1, Max Amp 1, S/N 1, Noise 1, , Max Mass 2, "
                                        "Max Amp 2, S/N 2, Noise 2");
    const std::string row = tables[1].substr(eol + 1, tables[1].find('\n', eol + 1) - eol - 1);
    std::vector<std::string> f = fields(row);
    ASSERT_EQ(f.size(), 11u) << row;
    EXPECT_EQ(f[0], file("a.dat"));
    EXPECT_NE(f[3], "-1.000000") << row; // each window holds its line
    EXPECT_NE(f[8], "-1.000000") << row;
    EXPECT_EQ(f[5], os::formatC("%f", level1)) << row;
    EXPECT_EQ(f[10], os::formatC("%f", level2)) << row;

    // Without the noise columns the table is the one the run writes with the box cleared.
    std::string withoutNoise;
    for (std::size_t from = 0; from < tables[1].size();) {
        const std::size_t end = tables[1].find('\n', from);
        std::vector<std::string> g = fields(tables[1].substr(from, end - from));
        ASSERT_EQ(g.size(), 11u);
        g.erase(g.begin() + 10);
        g.erase(g.begin() + 5);
        for (std::size_t k = 0; k < g.size(); ++k)
            withoutNoise += (k ? ", " : "") + g[k];
        withoutNoise += "\n";
        from = end + 1;
    }
    EXPECT_EQ(withoutNoise, tables[0]);
    EXPECT_EQ(std::count(tables[0].begin(), tables[0].end(), '\n'), 2) << tables[0];
}

// An unversioned data file, whose reader asks for the detect mode, and a Zov run, whose
// reader asks with a dialog, read on the user-interface thread and go on on the workers; a
// file whose read fails is named at the end whoever read it.
TEST_F(BatchRunSettingsTest, FilesWhoseReadersAskTheUserGoTheWorkersRoadAndFailedReadsAreNamedAtTheEnd) {
    writeTinyTransient(file("a.dat"), 1);
    writeTinyTransient(file("u.dat"), 2, "ORVEX Data File");
    std::ofstream(file("bad.dat"), std::ios::binary) << "not a data file\r\n";
    openPanel({file("a.dat"), file("bad.dat"), file("u.dat")});
    popups().expectMessage("File Input Error", ui::containing("bad.dat"));
    popups().expectPrompt("", ui::containing("+/-/D? <D>"), "");
    popups().expectMessage("Batch Finished", ui::containing("Files processed: 2\nFiles failed: 1\n"));
    EXPECT_EQ(StartBatch(gBatchPanel, BATCH_OK, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_NE(popups().shown().back().text.find("\nbad.dat: "), std::string::npos);
    EXPECT_EQ(readText(file("u_dat.pks")).rfind("There were ", 0), 0u);
    EXPECT_EQ(readText(file("a_dat.pks")).rfind("There were ", 0), 0u);
    popups().finish();

    std::ofstream(file("z.txt"), std::ios::binary) << "not a Zov file\r\n";
    openPanel({file("z.txt")});
    ui::setCtrlVal(gBatchPanel, BATCH_FILETYPE, 7);
    popups().expectMessage("File Input Error", "Not Valid ORVEX Data File Format\nz.txt");
    popups().expectMessage("Batch Finished", ui::containing("\nz.txt: Not Valid ORVEX Data File Format"));
    EXPECT_EQ(StartBatch(gBatchPanel, BATCH_OK, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
}

// A Thermo RAW file: each scan is read on the user-interface thread and picked by the workers,
// one peak list per scan.
TEST_F(BatchRunSettingsTest, EveryScanOfAThermoFileIsPickedByTheWorkersIntoItsOwnList) {
    auto scan = [](double centre) {
        rawfile::Matrix m{2, 0, {}};
        std::vector<double> mz, intensity;
        for (int k = 0; k < 400; ++k) {
            const double x = centre - 2.0 + 0.01 * k;
            mz.push_back(x);
            intensity.push_back(1.0 + 1000.0 * std::exp(-0.5 * std::pow((x - centre) / 0.03, 2.0)));
        }
        m.columns = static_cast<int>(mz.size());
        m.values = mz;
        m.values.insert(m.values.end(), intensity.begin(), intensity.end());
        return rawfile::MemoryScan{m, rawfile::Matrix{3, 1, {500.0, 2.0, 1.0}}};
    };
    rawfile::MemoryRawFileScope raw({{file("run.raw"), {scan(500.0), scan(700.0)}}});
    std::ofstream(file("run.raw"), std::ios::binary) << "raw";
    openPanel({file("run.raw")});
    ui::setCtrlVal(gBatchPanel, BATCH_FILETYPE, 4);
    runBatch();
    const std::string first = readText(file("run_raw_0001.pks"));
    const std::string second = readText(file("run_raw_0002.pks"));
    EXPECT_EQ(first.rfind("There were 1 Peaks", 0), 0u) << first;
    EXPECT_EQ(second.rfind("There were 1 Peaks", 0), 0u) << second;
    EXPECT_NE(first.find("  500.0"), std::string::npos) << first;
    EXPECT_NE(second.find("  700.0"), std::string::npos) << second;
}

} // namespace
