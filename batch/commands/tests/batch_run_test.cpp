#include "batch/commands/batch_run.h"
#include "batch/commands/tests/batch_panel_fixture.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_run_settings.h"
#include "batch/commands/batch_panels.h"
#include "peaks/commands/calibration_table.h"
#include "peaks/commands/tests/peaks_ui_test.h"
#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/testing.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/event_loop.h"
#include "program/batch_state.h"
#include "program/settings_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/qfd_simple_writer.h"

#include "panels/batch.h"

namespace {

constexpr double kTrueA = 47536770.867829;
constexpr double kTrueB = -3379711463.376564;
constexpr double kBandwidth = 1000000.0;
constexpr int kTransientPoints = 65536;

// The closing message's first line and the start of its counts.
constexpr const char* kFinishedCounts = "Batch File Processing Finished.\n\nFiles processed: ";

// The closing message's counts of a run without failures.
std::string finishedWithout(int processed, int notReached = 0) {
    return "Batch File Processing Finished.\n\nFiles processed: " + std::to_string(processed) +
           "\nFiles failed: 0\nFiles not reached: " + std::to_string(notReached);
}

// The reference masses of the transients (and of the reference file).
const std::vector<double> kCalibrants = {412.2, 533.35, 688.4, 801.55, 950.7, 1122.9};

double lawFrequency(double mz) {
    // m = A/f + B|V|/f^2 with |V| = 1: m f^2 - A f - B = 0.
    return (kTrueA + std::sqrt(kTrueA * kTrueA + 4.0 * mz * kTrueB)) / (2.0 * mz);
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A version 4 transient sampled at twice the bandwidth: the calibrants and `extra` further
// lines (pseudo-random m/z between 350 and 1400) as decaying cosines over noise. The header's
// calibration reads every m/z offPpm high.
void writeTransient(const std::string& path, int extra, std::uint64_t seed, double offPpm,
                    int points = kTransientPoints) {
    std::vector<double> mz = kCalibrants;
    std::uint64_t s = seed;
    auto uniform = [&s]() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return (static_cast<double>(s >> 11) + 0.5) / 9007199254740992.0;
    };
    for (int k = 0; k < extra; ++k)
        mz.push_back(350.0 + 1050.0 * uniform());
    std::vector<float> y(static_cast<std::size_t>(points));
    const double dt = 1.0 / (2.0 * kBandwidth);
    for (std::size_t k = 0; k < mz.size(); ++k) {
        const double f = lawFrequency(mz[k]);
        const double amp = k < kCalibrants.size() ? 4.0 : 0.5 + 2.0 * uniform();
        const double w = 2.0 * M_PI * f * dt;
        for (int n = 0; n < points; ++n)
            y[static_cast<std::size_t>(n)] +=
                static_cast<float>(amp * std::cos(w * n) * std::exp(-n / 40000.0));
    }
    for (float& v : y)
        v += static_cast<float>(0.2 * (uniform() - 0.5));
    std::string text = "Trevalon Data File v4.00\r\nData Parameters:\r\n";
    text += "Data Points: " + std::to_string(points) + "\r\n";
    text += os::formatC("Bandwidth: %.1f\r\n", kBandwidth);
    text += os::formatC("Source Coeff0: %.6f\r\n", kTrueA * (1.0 + offPpm * 1e-6));
    text += os::formatC("Source Coeff1: %.6f\r\n", kTrueB * (1.0 + offPpm * 1e-6));
    text += "Trap Voltage: 1.0\r\nDetect Mode: 0\r\nStorage Type: float\r\nData:\r\n";
    text.append(reinterpret_cast<const char*>(y.data()), y.size() * sizeof(float));
    std::ofstream(path, std::ios::binary) << text;
}

class BatchRun : public peaks_test::PeaksUiTest {
protected:
    void SetUp() override {
        PeaksUiTest::SetUp();
        registerBatchPanelCallbacks();
        registerBatchRunCallbacks();
        folder = ::testing::TempDir() + "batch_run_" + std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        PeaksUiTest::TearDown();
    }

    std::string file(const std::string& name) const { return folder + "/" + name; }

    // cal.ref with the calibrants after heading, and auto-calibration's tolerance in ppm.
    void writeReferences(double tolerancePpm, const std::string& heading = "") {
        std::string ref = heading;
        for (double m : kCalibrants)
            ref += os::formatC("%.4f\r\n", m);
        std::ofstream(file("cal.ref"), std::ios::binary) << ref;
        gAutoCalMassErrorLimit = tolerancePpm;
        gAutoCalUnits = 1;
    }

    // BATCH holding files, picking 400 .. 1200 m/z above an absolute threshold.
    void openPanel(const std::vector<std::string>& files) {
        ASSERT_GT(batch_test::openBatchPanel(files, 400.0, 1200.0, 2.0, 1.0), 0);
    }
    int process() { return StartBatch(gBatchPanel, BATCH_OK, ui::EVENT_COMMIT, nullptr, 0, 0); }

    std::string folder;
};

TEST_F(BatchRun, OneFileIsPickedIntoItsPeakListAndThePanelGoes) {
    writeTransient(file("one.dat"), 300, 1, 0.0);
    openPanel({file("one.dat")});
    popups().expectMessage("Batch Finished", finishedWithout(1));
    EXPECT_EQ(process(), 0);
    const std::string list = readText(file("one_dat.pks"));
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.rfind("There were ", 0), 0u);
    // Every calibrant appears within a few ppm (the header's law is the true one).
    for (double m : kCalibrants)
        EXPECT_NE(list.find(os::formatC(" %.1f", m).substr(0, 5)), std::string::npos) << m;
    EXPECT_EQ(gBatchPanel, 0);
    EXPECT_TRUE(gBatchFileLists.empty());
    EXPECT_EQ(gBatchQuiet, 0);
}

TEST_F(BatchRun, PeakModeZeroWritesNothing) {
    writeTransient(file("one.dat"), 10, 1, 0.0);
    openPanel({file("one.dat")});
    ui::setCtrlVal(gBatchPanel, BATCH_FINDPEAKS, 0);
    popups().expectMessage("Batch Finished", finishedWithout(1));
    EXPECT_EQ(process(), 0);
    EXPECT_FALSE(std::filesystem::exists(file("one_dat.pks")));
}

TEST_F(BatchRun, BadFilesAreToldOnceAndTheRunGoesOnCountingThemAsFailed) {
    writeTransient(file("a.dat"), 50, 1, 0.0);
    std::ofstream(file("b.dat"), std::ios::binary) << "\x13\x88random bytes\x01\x02";
    std::ofstream(file("c.dat"), std::ios::binary) << "";
    writeTransient(file("d.dat"), 50, 2, 0.0);
    openPanel({file("a.dat"), file("b.dat"), file("c.dat"), file("d.dat")});
    popups().expectMessage("File Input Error", ui::containing(""));
    popups().expectMessage("File Input Error", ui::containing(""));
    popups().expectMessage("Batch Finished", ui::containing(kFinishedCounts));
    EXPECT_EQ(process(), 0);
    EXPECT_TRUE(std::filesystem::exists(file("a_dat.pks")));
    EXPECT_FALSE(std::filesystem::exists(file("b_dat.pks")));
    EXPECT_FALSE(std::filesystem::exists(file("c_dat.pks")));
    EXPECT_TRUE(std::filesystem::exists(file("d_dat.pks")));
}

TEST_F(BatchRun, QuietRunCountsFailedFilesAndNamesThemAtTheEnd) {
    writeTransient(file("a.dat"), 20, 1, 0.0);
    writeTransient(file("b.dat"), 20, 2, 0.0);
    openPanel({file("a.dat"), file("b.dat")});
    ui::setCtrlVal(gBatchPanel, BATCH_SILENT, 1);
    // b's peak list cannot be written: a folder stands in its place. A quiet run shows no box
    // for it; the closing message names it.
    std::filesystem::create_directories(file("b_dat.pks"));
    popups().expectMessage("Batch Finished",
                           "Batch File Processing Finished.\n\nFiles processed: 1\nFiles "
                           "failed: 1\nFiles not reached: 0\n\nb.dat: b_dat.pks could not be "
                           "written: Not a regular file");
    EXPECT_EQ(process(), 0);
    EXPECT_EQ(gBatchQuiet, 0);
    EXPECT_EQ(gQuietBatchPanel, 0);
    EXPECT_TRUE(std::filesystem::exists(file("a_dat.pks")));
}

TEST_F(BatchRun, AutoCalibrationRecalibratesAndWritesTheFiveTables) {
    writeTransient(file("s_1.dat"), 30, 1, 20.0);
    writeTransient(file("s_2.dat"), 30, 2, 20.0);
    writeReferences(50.0, "; reference masses\r\n[section]\r\n");
    openPanel({file("s_1.dat"), file("s_2.dat")});
    ui::setCtrlVal(gBatchPanel, BATCH_AUTOCAL, 1);
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              file("cal.ref"));
    popups().expectMessage("Batch Finished", ui::containing(kFinishedCounts));
    EXPECT_EQ(process(), 0);
    for (const char* name :
         {"Total_Abundance.csv", "A_Term.csv", "B_Term.csv", "Mass_Accuracy.csv", "Abundance.csv"})
        EXPECT_TRUE(std::filesystem::exists(file(name))) << name;
    const std::string a = readText(file("A_Term.csv"));
    const std::string key1 = file("s_1_dat") + ", ";
    ASSERT_EQ(a.rfind(key1, 0), 0u) << a;
    // The fit takes the 20 ppm out of A: the new term lies within the few ppm that the
    // vertices of a 65536-point transient's magnitude spectrum allow.
    const double a1 = std::atof(a.substr(key1.size()).c_str());
    EXPECT_NEAR(a1 / kTrueA - 1.0, 0.0, 4.0e-6);
    const std::string accuracy = readText(file("Mass_Accuracy.csv"));
    EXPECT_EQ(accuracy.rfind(file("s_1_dat") + ", m/z, Error (ppm)\n", 0), 0u);
    // A key line and one line per calibrant for each file.
    EXPECT_EQ(std::count(accuracy.begin(), accuracy.end(), '\n'),
              2 * (1 + static_cast<long>(kCalibrants.size())))
        << accuracy << readText(file("A_Term.csv"));
    EXPECT_TRUE(std::filesystem::exists(file("s_1_dat.pks")));
}

TEST_F(BatchRun, TheCalibrationPanelShowsTheLastFileCalibratedWhenTheRunEnds) {
    // Two files whose headers read every m/z 20 and 35 ppm high, then one 200 ppm high that
    // the 50 ppm tolerance cannot calibrate. The user's own table holds two rows before.
    writeTransient(file("s_1.dat"), 30, 1, 20.0);
    writeTransient(file("s_2.dat"), 30, 2, 35.0);
    writeTransient(file("s_3.dat"), 0, 3, 200.0);
    writeReferences(50.0);
    CalibrationRow mine;
    mine.number = 1;
    mine.frequency = 250000.0;
    mine.theoretical = 190.0;
    writeCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE, {mine, mine});
    openPanel({file("s_1.dat"), file("s_2.dat"), file("s_3.dat")});
    ui::setCtrlVal(gBatchPanel, BATCH_AUTOCAL, 1);
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              file("cal.ref"));
    popups().expectMessage("Operator Error", ui::containing("s_3.dat"));
    popups().expectMessage("Batch Finished", ui::containing("Files processed: 2\nFiles failed: 1"));
    EXPECT_EQ(process(), 0);

    // s_2's calibration: its six calibrants with the reference masses, the terms of the true
    // law and its m/z within the few ppm a 65536-point magnitude spectrum allows, the errors and the
    // A-term its summary rows give.
    const std::vector<CalibrationRow> rows = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
    ASSERT_EQ(rows.size(), kCalibrants.size());
    const std::string accuracy = readText(file("Mass_Accuracy.csv"));
    const std::string s2 = accuracy.substr(accuracy.find(file("s_2_dat") + ", m/z"));
    std::vector<double> errors;
    for (std::size_t at = s2.find("\n, "); at != std::string::npos && errors.size() < rows.size();
         at = s2.find("\n, ", at + 1))
        errors.push_back(std::atof(s2.c_str() + s2.find(", ", at + 3) + 2));
    ASSERT_EQ(errors.size(), rows.size()) << accuracy;
    double squares = 0.0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].theoretical, kCalibrants[k]);
        EXPECT_NEAR(rows[k].measured, kCalibrants[k], kCalibrants[k] * 10e-6);
        EXPECT_NEAR(rows[k].errorPpm, errors[k], 1e-6);
        squares += rows[k].errorPpm * rows[k].errorPpm;
    }
    const double a = ui::ctrlDouble(gCalibrationPanel, CALIBRATE_ATERM);
    const std::string aTerms = readText(file("A_Term.csv"));
    const std::string key2 = file("s_2_dat") + ", ";
    EXPECT_NEAR(a, std::atof(aTerms.c_str() + aTerms.find(key2) + key2.size()), 1e-6);
    EXPECT_NEAR(a / kTrueA - 1.0, 0.0, 4.0e-6);
    EXPECT_NEAR(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_BTERM) / kTrueB - 1.0, 0.0, 1e-3);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_B), a * kTeslaPerCalA);
    EXPECT_EQ(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_TRAPS), 1.0);
    EXPECT_NEAR(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_RMS),
                std::sqrt(squares / static_cast<double>(rows.size())), 1e-9);
    EXPECT_EQ(ui::ctrlInt(gCalibrationPanel, CALIBRATE_POINTS), static_cast<int>(rows.size()));
    // The first calibrant as s_2's own header measured it, 35 ppm high (s_1 read 20 ppm high).
    EXPECT_NEAR(ui::ctrlDouble(gCalibrationPanel, CALIBRATE_INPUT) / kCalibrants[0] - 1.0, 35e-6, 4e-6);
    bool shown = false;
    ui::getPanelVisible(gCalibrationPanel, shown);
    EXPECT_TRUE(shown);
}

TEST_F(BatchRun, UnreadableReferenceFileStartsNothing) {
    writeTransient(file("a.dat"), 5, 1, 0.0);
    openPanel({file("a.dat")});
    ui::setCtrlVal(gBatchPanel, BATCH_AUTOCAL, 1);
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              file("missing.ref"));
    popups().expectMessage("Calibration error", "Could not open calibration data file\n" +
                                                    file("missing.ref") + ": No such file or directory");
    EXPECT_EQ(process(), -1);
    EXPECT_GT(gBatchPanel, 0);
    EXPECT_EQ(batchFileList(gBatchPanel).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file("a_dat.pks")));
}

// A summary table that is no regular file (a FIFO standing for a device) is refused with the
// file and the cause, the run does not start and nothing changes; a table reached through a
// link to a file is written into that file, the link and the file's permissions kept.
TEST_F(BatchRun, SummaryTablesAreWrittenOnlyIntoRegularFilesAndThroughALinkToOne) {
    writeTransient(file("s_1.dat"), 30, 1, 20.0);
    writeReferences(50.0);
    const std::string table = file("Total_Abundance.csv");
    for (const os::testing::WriteTarget& target : os::testing::kRefusedWriteTargets) {
        SCOPED_TRACE(target.name);
        ASSERT_TRUE(os::testing::makeWriteTarget(target.kind, table));
        const auto before = os::testing::entryNames(folder);
        openPanel({file("s_1.dat")});
        ui::setCtrlVal(gBatchPanel, BATCH_AUTOCAL, 1);
        popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                                  file("cal.ref"));
        popups().expectMessage("File Error", "Could not write the file " + table + ": Not a regular file");
        EXPECT_EQ(process(), 0);
        popups().finish();
        EXPECT_TRUE(os::testing::writeTargetKept(target.kind, table));
        EXPECT_EQ(os::testing::entryNames(folder), before);
        os::testing::removeWriteTarget(table);
    }
    ASSERT_TRUE(os::testing::makeLinkToRegularFile(table, "old table"));
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              file("cal.ref"));
    popups().expectMessage("Batch Finished", finishedWithout(1));
    EXPECT_EQ(process(), 0);
    EXPECT_TRUE(os::testing::linkAndModeKept(table));
    EXPECT_EQ(readText(os::testing::besideTarget(table)).rfind(file("s_1_dat"), 0), 0u);
}

// Runs fn once, the first time the run processes its pending events after the running
// panel's `finished` slide has reached n (a run does so right after each file it ends);
// nothing once the panel is gone.
void whenFinished(int panel, int finished, int n, std::function<void()> fn) {
    if (ui::findPanel(panel) == nullptr)
        return;
    int value = 0;
    ui::getCtrlVal(panel, finished, value);
    if (value >= n) {
        fn();
        return;
    }
    thr::postToUiThread([=] { whenFinished(panel, finished, n, fn); });
}

void pressStop() {
    StopBatch_Callback(gBatchPanel, BATCH_STOP, ui::EVENT_COMMIT, nullptr, 0, 0);
}

// The maximum-peak table over two include windows, the second (1300-1310) without a line.
void askForMaxTable(int panel) {
    ui::setCtrlVal(panel, BATCH_MAX, 1);
    ui::setCtrlVal(panel, BATCH_USEINCLUDE, 1);
    ui::setCtrlVal(panel, BATCH_INC_NOTCHNUM, 2);
    ui::insertTableRows(panel, BATCH_INC_TABLE, -1, 2);
    ui::setTableCellVal(panel, BATCH_INC_TABLE, 1, 1, 530.0);
    ui::setTableCellVal(panel, BATCH_INC_TABLE, 1, 2, 540.0);
    ui::setTableCellVal(panel, BATCH_INC_TABLE, 2, 1, 1300.0);
    ui::setTableCellVal(panel, BATCH_INC_TABLE, 2, 2, 1310.0);
}

// Checks the outputs of a run stopped after the second of a_1, a_2, b_1, run.dat: the lists
// and the table rows of the first two files and nothing of the others.
void expectTablesOfTheFirstTwo(const std::string& folder) {
    const auto file = [&folder](const char* name) { return folder + "/" + name; };
    EXPECT_TRUE(std::filesystem::exists(file("a_1_dat.pks")));
    EXPECT_TRUE(std::filesystem::exists(file("a_2_dat.pks")));
    EXPECT_FALSE(std::filesystem::exists(file("b_1_dat.pks")));
    EXPECT_FALSE(std::filesystem::exists(file("run_dat.pks")));
    const std::string table = readText(file("max.csv"));
    ASSERT_EQ(
        table.rfind("Filename, , Max Mass 1, Max Amp 1, Max Mass 2, Max Amp 2\n" + file("a_1.dat") + ", , 53",
                    0),
        0u)
        << table;
    EXPECT_NE(table.find(file("a_2.dat") + ", , 53"), std::string::npos) << table;
    EXPECT_NE(table.find(", 0.000000, -1.000000\n"), std::string::npos) << table;
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3) << table;
}

TEST_F(BatchRun, StopAnsweredYesAfterTheSecondFileEndsWithTheTablesOfTheFirstTwo) {
    // Eight workers: files 2 and 3 may be read and picked already; they are dropped.
    gBatchWorkerCount = 8;
    for (const char* name : {"a_1.dat", "a_2.dat", "b_1.dat", "run.dat"})
        writeTransient(file(name), 20, 3, 0.0);
    openPanel({file("a_1.dat"), file("a_2.dat"), file("b_1.dat"), file("run.dat")});
    askForMaxTable(gBatchPanel);
    popups().expectFileSelect("Select a file to store the max values for each peaklist",
                              ui::VAL_NEW_FILE_SELECTED, file("max.csv"));
    // No after the first file, Yes after the second.
    popups().expectConfirm("Are you sure you want to stop batch processing?", "Check yes or no.", false);
    popups().expectConfirm("Are you sure you want to stop batch processing?", "Check yes or no.", true);
    popups().expectMessage("Batch Finished", finishedWithout(2, 2));
    whenFinished(gBatchPanel, BATCH_FINISHED, 1, [] {
        pressStop();
        whenFinished(gBatchPanel, BATCH_FINISHED, 2, pressStop);
    });
    EXPECT_EQ(process(), 0);
    expectTablesOfTheFirstTwo(folder);
}

// Popups answered by the fixture's script; a "File Error" (the second file's list) also stands
// for a Stop pressed meanwhile, which waits in the event queue.
class StopPressedDuringFileError final : public ui::PopupBackend {
public:
    explicit StopPressedDuringFileError(ui::PopupBackend* script) : script_(script) {}
    ui::PopupAnswer answer(const ui::PopupRequest& request) override {
        if (request.title == "File Error")
            ui::queueUserCommit(gBatchPanel, BATCH_STOP);
        return script_->answer(request);
    }

private:
    ui::PopupBackend* script_;
};

TEST_F(BatchRun, StopWaitingInTheQueueAfterTheSecondFileIsAskedAboutOnce) {
    gBatchWorkerCount = 8;
    for (const char* name : {"a_1.dat", "a_2.dat", "b_1.dat", "run.dat"})
        writeTransient(file(name), 20, 3, 0.0);
    openPanel({file("a_1.dat"), file("a_2.dat"), file("b_1.dat"), file("run.dat")});
    askForMaxTable(gBatchPanel);
    std::filesystem::create_directories(file("a_2_dat.pks"));
    popups().expectFileSelect("Select a file to store the max values for each peaklist",
                              ui::VAL_NEW_FILE_SELECTED, file("max.csv"));
    popups().expectMessage("File Error", ui::containing("a_2_dat.pks"));
    // The run takes the press itself: its own question, and the Stop button's never comes.
    popups().expectConfirm("", "Are you sure you want to stop the process?", true);
    popups().expectMessage("Batch Finished", ui::containing(kFinishedCounts));
    StopPressedDuringFileError backend(&popups());
    ui::PopupBackend* previous = ui::setPopupBackend(&backend);
    EXPECT_EQ(process(), 0);
    ui::setPopupBackend(previous);
    EXPECT_FALSE(ui::takeQueuedCommit(gBatchPanel, BATCH_STOP));
    EXPECT_TRUE(std::filesystem::exists(file("a_1_dat.pks")));
    EXPECT_FALSE(std::filesystem::exists(file("b_1_dat.pks")));
    const std::string table = readText(file("max.csv"));
    EXPECT_NE(table.find(file("a_2.dat") + ", , 53"), std::string::npos) << table;
    EXPECT_EQ(table.find(file("b_1.dat")), std::string::npos) << table;
}

// A frequency file of the calibrants over noise whose terms read every m/z offPpm high.
void writeFrequencyFile(const std::string& path, double offPpm) {
    std::vector<peaks_test::Line> lines;
    for (double m : kCalibrants)
        lines.push_back({m, 6.0, 400.0});
    const SpectrumRecord r = peaks_test::syntheticSpectrum(262144, 10.0, 1.0, lines, 5);
    ASSERT_EQ(StoreQFDFileSimple("", path, r.pointCount, r.bandwidth, r.calA * (1.0 + offPpm * 1e-6), r.calB,
                                 r.trapVoltage, r.samples.data(), 0),
              0);
}

class BatchQfdRun : public BatchRun {
protected:
    void openQfdPanel(const std::vector<std::string>& files) {
        gBatchQfdPanel = ui::loadPanel(0, "batch.uir", BATCHQFD);
        ASSERT_GT(gBatchQfdPanel, 0);
        gBatchFileLists[gBatchQfdPanel] = files;
        ui::setCtrlVal(gBatchQfdPanel, BATCHQFD_NUMFILES, static_cast<int>(files.size()));
        ui::setCtrlRange(gBatchQfdPanel, BATCHQFD_FINISHED, 0, static_cast<int>(files.size()));
        ui::setCtrlVal(gBatchQfdPanel, BATCHQFD_FPSTART, 400.0);
        ui::setCtrlVal(gBatchQfdPanel, BATCHQFD_FPEND, 1200.0);
        ui::setCtrlVal(gBatchQfdPanel, BATCHQFD_FPRELATIVE, 0);
        ui::setCtrlVal(gBatchQfdPanel, BATCHQFD_FPTHRESD, 100.0);
        ui::setCtrlVal(gBatchQfdPanel, BATCHQFD_FPNOISETHRESD, 40.0);
        ui::setCtrlVal(gBatchQfdPanel, BATCHQFD_FPMINWIDTH, 3);
        ui::setCtrlVal(gBatchQfdPanel, BATCHQFD_FINDPEAKS, 1);
    }
    int processQfd() { return StartBatchQFD(gBatchQfdPanel, BATCHQFD_OK, ui::EVENT_COMMIT, nullptr, 0, 0); }
    void expectOutputFolder(const std::string& out) {
        popups().expectConfirm("Option to Save Data to a New Directory", ui::containing("different"), true);
        popups().expectDirSelect("Select Directory", ui::VAL_EXISTING_FILE_SELECTED, out);
    }
};

TEST_F(BatchQfdRun, PlainListsGoToTheOutputFolder) {
    writeFrequencyFile(file("f_1.qfd"), 0.0);
    std::filesystem::create_directories(file("out"));
    openQfdPanel({file("f_1.qfd")});
    expectOutputFolder(file("out"));
    popups().expectMessage("Batch Finished", ui::containing(kFinishedCounts));
    EXPECT_EQ(processQfd(), 0);
    const std::string list = readText(file("out/f_1_qfd.pks"));
    EXPECT_EQ(list.rfind("There were 6 Peaks found from m/z=   400.00    to m/z=  1200.00.\r\n", 0), 0u)
        << list;
    EXPECT_NE(list.find("Noise threshold: 40.000000        Peak threshold: 100.000000"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file("f_1_qfd.pks")));
    EXPECT_EQ(gBatchQfdPanel, 0);
}

TEST_F(BatchQfdRun, AutoCalibrationWritesCalibratedListsBesideTheSourceAndTotalsToTheOutputFolder) {
    writeFrequencyFile(file("f_1.qfd"), 20.0);
    writeReferences(30.0);
    std::filesystem::create_directories(file("out"));
    openQfdPanel({file("f_1.qfd")});
    ui::setCtrlVal(gBatchQfdPanel, BATCHQFD_AUTOCAL, 1);
    expectOutputFolder(file("out"));
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              file("cal.ref"));
    popups().expectMessage("Batch Finished", ui::containing(kFinishedCounts));
    EXPECT_EQ(processQfd(), 0);
    EXPECT_TRUE(std::filesystem::exists(file("out/Total_Abundance.csv")));
    EXPECT_FALSE(std::filesystem::exists(file("Total_Abundance.csv")));
    for (const char* name : {"A_Term.csv", "B_Term.csv", "Mass_Accuracy.csv", "Abundance.csv"})
        EXPECT_TRUE(std::filesystem::exists(file(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(file("out/f_1_qfd.pks")));
    const std::string list = readText(file("f_1_qfd.pks"));
    EXPECT_EQ(list.rfind("There were 6 Peaks found from m/z= 400.0000    to m/z= 1200.0000.\r\n", 0), 0u)
        << list;
    // Six calibrants: the 20 ppm come out of A.
    const std::string a = readText(file("A_Term.csv"));
    const double newA = std::atof(a.substr(a.find(", ") + 2).c_str());
    EXPECT_NEAR(newA / kTrueA - 1.0, 0.0, 2e-6) << a;
    const std::string accuracy = readText(file("Mass_Accuracy.csv"));
    EXPECT_EQ(std::count(accuracy.begin(), accuracy.end(), '\n'), 7) << accuracy;
}

TEST_F(BatchRun, ReferenceFileRulesAndACancelledChoice) {
    std::ofstream(file("r.ref"), std::ios::binary)
        << "; comment\r\n[masses]\r\n12\r\n120\r\n0.0\r\n-5.0\r\n256.1234 and text\r\n";
    int count = -1;
    std::vector<double> masses;
    EXPECT_EQ(openCalFile(count, masses, file("r.ref")), 1);
    EXPECT_EQ(masses, (std::vector<double>{120.0, 256.1234}));
    EXPECT_EQ(count, 2);
    popups().expectFileSelect("Choose calibration reference file to use", 0);
    EXPECT_EQ(openCalFile(count, masses, {}), 1);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(masses.empty());
}

TEST_F(BatchQfdRun, QuietRunWithAFailingFileStaysQuietAndEndsWithTheMainWindowShown) {
    gMainPanel = ui::loadPanel(0, "roroziri.uir", PARENT);
    ASSERT_GT(gMainPanel, 0);
    ui::displayPanel(gMainPanel);
    std::ofstream(file("a.qfd"), std::ios::binary) << "not a frequency file";
    writeFrequencyFile(file("b.qfd"), 0.0);
    openQfdPanel({file("a.qfd"), file("b.qfd")});
    ui::setCtrlVal(gBatchQfdPanel, BATCHQFD_SILENT, 1);
    const int panel = gBatchQfdPanel;
    popups().expectConfirm("Option to Save Data to a New Directory", ui::containing("different"), false);
    // After file a the run is still quiet: its panel stays hidden and the failure waits for the end.
    bool runningPanelShown = true;
    bool quietAfterA = false;
    whenFinished(panel, BATCHQFD_FINISHED, 1, [&runningPanelShown, &quietAfterA, panel] {
        ui::getPanelVisible(panel, runningPanelShown);
        quietAfterA = gBatchQuiet != 0 && gQuietBatchPanel > 0;
    });
    popups().expectMessage(
        "Batch Finished", "Batch File Processing Finished.\n\nFiles processed: 1\nFiles failed: 1\nFiles not "
                          "reached: 0\n\na.qfd: Not Valid ORVEX Data File Format");
    EXPECT_EQ(processQfd(), 0);
    EXPECT_FALSE(runningPanelShown);
    EXPECT_TRUE(quietAfterA);
    bool mainShown = false;
    ui::getPanelVisible(gMainPanel, mainShown);
    EXPECT_TRUE(mainShown);
    EXPECT_EQ(gBatchQuiet, 0);
    EXPECT_EQ(gQuietBatchPanel, 0);
    EXPECT_TRUE(std::filesystem::exists(file("b_qfd.pks")));
}

} // namespace

namespace {

// Every file of a folder but the inputs named, with its bytes.
std::map<std::string, std::string> outputsOf(const std::string& folder, const std::set<std::string>& inputs) {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (inputs.count(name) == 0)
            out[name] = readText(entry.path().string());
    }
    return out;
}

std::string describeShown(const std::vector<ui::PopupRequest>& shown) {
    std::string text;
    for (const ui::PopupRequest& r : shown)
        text += r.title + " / " + r.text + "\n";
    return text;
}

TEST_F(BatchRun, EightWorkersWriteWhatOneWorkerWritesAndShowTheSamePopups) {
    // Peak lists with S/N and the maximum-peak table with group statistics; then
    // auto-calibration with its five tables. A bad file sits in the list.
    const std::vector<std::string> names = {"a_1.dat", "a_2.dat", "bad.dat", "b_1.dat",
                                            "b_2.dat", "c.dat",   "d_1.dat", "d_2.dat"};
    std::set<std::string> inputs(names.begin(), names.end());
    inputs.insert("cal.ref");
    std::uint64_t seed = 11;
    for (const std::string& n : names)
        if (n != "bad.dat")
            writeTransient(file(n), 40, seed++, 20.0, 32768);
    std::ofstream(file("bad.dat"), std::ios::binary) << "no data here";
    writeReferences(50.0);
    std::vector<std::string> paths;
    for (const std::string& n : names)
        paths.push_back(file(n));

    for (const bool autoCalibration : {false, true}) {
        std::map<std::string, std::string> written[2];
        std::string shown[2];
        for (int pass = 0; pass < 2; ++pass) {
            gBatchWorkerCount = pass == 0 ? 1 : 8;
            for (const auto& [name, bytes] : outputsOf(folder, inputs))
                std::filesystem::remove_all(file(name));
            openPanel(paths);
            if (autoCalibration) {
                ui::setCtrlVal(gBatchPanel, BATCH_AUTOCAL, 1);
                popups().expectFileSelect("Choose calibration reference file to use",
                                          ui::VAL_EXISTING_FILE_SELECTED, file("cal.ref"));
            } else {
                ui::setCtrlVal(gBatchPanel, BATCH_SIGNOISE, 1);
                ui::setCtrlVal(gBatchPanel, BATCH_FPTHRESD, 3.0);
                ui::setCtrlVal(gBatchPanel, BATCH_STATS, 1);
                askForMaxTable(gBatchPanel);
                popups().expectFileSelect("Select a file to store the max values for each peaklist",
                                          ui::VAL_NEW_FILE_SELECTED, file("max.csv"));
            }
            popups().expectMessage("File Input Error", ui::containing(""));
            popups().expectMessage("Batch Finished", ui::containing(kFinishedCounts));
            const std::size_t before = popups().shown().size();
            EXPECT_EQ(process(), 0);
            shown[pass] = describeShown(std::vector<ui::PopupRequest>(
                popups().shown().begin() + static_cast<long>(before), popups().shown().end()));
            written[pass] = outputsOf(folder, inputs);
        }
        // The peak lists (and tables) and the run's settings.
        EXPECT_EQ(written[0].size(), autoCalibration ? 13u : 9u);
        EXPECT_EQ(written[0], written[1]) << "auto-calibration " << autoCalibration;
        EXPECT_EQ(shown[0], shown[1]);
    }
}

// A small transient's peak list is whole: its first line's count of rows, then those rows.
void expectWholePeakList(const std::string& path) {
    const std::string list = readText(path);
    int peaks = -1;
    ASSERT_EQ(std::sscanf(list.c_str(), "There were %d Peaks", &peaks), 1) << path;
    // Eight header lines (two of them empty), then one line per peak, each ending in CR LF.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 8 + peaks) << path;
    EXPECT_EQ(list.substr(list.size() - 2), "\r\n") << path;
}

class BatchRunOfForty : public BatchRun {
protected:
    // Forty files: random bytes at 15, a truncated transient at 20, an empty file at 25.
    std::vector<std::string> writeForty() {
        writeTransient(file("source.dat"), 10, 5, 0.0, 16384);
        std::vector<std::string> paths;
        for (int i = 0; i < 40; ++i) {
            const std::string path = file(os::formatC("f_%02d.dat", i));
            if (i == 15) {
                std::ofstream(path, std::ios::binary) << "\x13\x88random bytes\x01\x02\xff\xfe";
            } else if (i == 25) {
                std::ofstream(path, std::ios::binary) << "";
            } else if (i == 20) {
                const std::string whole = readText(file("source.dat"));
                std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() - 1000);
            } else {
                std::filesystem::copy_file(file("source.dat"), path);
            }
            paths.push_back(path);
        }
        std::filesystem::remove(file("source.dat"));
        return paths;
    }
    void expectEachFailureOnce() {
        popups().expectMessage("File Input Error", ui::containing(""));
        popups().expectMessage(ui::containing(""), ui::containing(""));
        popups().expectMessage("File Input Error", ui::containing(""));
    }
};

TEST_F(BatchRunOfForty, EachFailureIsToldOnceAndEveryOtherFileIsWrittenWhole) {
    gBatchWorkerCount = 8;
    const std::vector<std::string> paths = writeForty();
    openPanel(paths);
    askForMaxTable(gBatchPanel);
    popups().expectFileSelect("Select a file to store the max values for each peaklist",
                              ui::VAL_NEW_FILE_SELECTED, file("max.csv"));
    expectEachFailureOnce();
    popups().expectMessage("Batch Finished", ui::containing(kFinishedCounts));
    EXPECT_EQ(process(), 0);
    int lists = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string list = file(os::formatC("f_%02d_dat.pks", i));
        const bool bad = i == 15 || i == 20 || i == 25;
        EXPECT_EQ(std::filesystem::exists(list), !bad) << i;
        if (!bad) {
            expectWholePeakList(list);
            ++lists;
        }
    }
    EXPECT_EQ(lists, 37);
    // A row for every file in list order, the failed ones with the no-peak row.
    const std::string table = readText(file("max.csv"));
    std::size_t at = table.find('\n') + 1;
    for (int i = 0; i < 40; ++i) {
        const std::string row = file(os::formatC("f_%02d.dat", i)) + ", , ";
        ASSERT_EQ(table.compare(at, row.size(), row), 0) << i << "\n" << table;
        const std::size_t end = table.find('\n', at);
        const bool bad = i == 15 || i == 20 || i == 25;
        EXPECT_EQ(table.substr(at, end - at) == row + "0.000000, -1.000000, 0.000000, -1.000000", bad) << i;
        at = end + 1;
    }
    EXPECT_EQ(at, table.size());
    // Nothing else was left in the folder (no temporary files of the writers): the files, their
    // lists, the table and the run's settings.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 40 + 37 + 1 + 1);
}

// What the quiet panel shows while the closing message is up.
class QuietTalliesAtTheEnd final : public ui::PopupBackend {
public:
    explicit QuietTalliesAtTheEnd(ui::PopupBackend* next) : next_(next) { ui::setPopupBackend(this); }
    ~QuietTalliesAtTheEnd() override { ui::setPopupBackend(next_); }
    ui::PopupAnswer answer(const ui::PopupRequest& request) override {
        if (request.title == "Batch Finished" && gQuietBatchPanel > 0) {
            ui::getCtrlVal(gQuietBatchPanel, QUIETBATCH_PASSED, passed);
            ui::getCtrlVal(gQuietBatchPanel, QUIETBATCH_FAILED, failed);
        }
        return next_->answer(request);
    }
    int passed = -1, failed = -1;

private:
    ui::PopupBackend* next_;
};

// Each peak list is whole on the disk before it is named, and the folder is synced after the
// last list is named, before the run ends; on many workers the folder is synced for several
// lists at once, never for more than sixteen.
TEST_F(BatchRunOfForty, EveryNamedListReachesTheDiskWithItsFolderBeforeTheRunEnds) {
    const std::vector<std::string> paths = writeForty();
    for (int workers : {1, 8}) {
        gBatchWorkerCount = workers;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".pks")
                std::filesystem::remove(entry.path());
        std::vector<int> listsAtEachSync;
        os::setSyncObserverForTesting([&](const std::string& path) {
            std::error_code error;
            if (!std::filesystem::equivalent(path, folder, error))
                return;
            int lists = 0;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                lists += entry.path().extension() == ".pks" ? 1 : 0;
            listsAtEachSync.push_back(lists);
        });
        openPanel(paths);
        expectEachFailureOnce();
        popups().expectMessage("Batch Finished", ui::containing("Files processed: 37\n"));
        EXPECT_EQ(process(), 0);
        os::setSyncObserverForTesting({});
        ASSERT_FALSE(listsAtEachSync.empty()) << workers;
        EXPECT_EQ(listsAtEachSync.back(), 37) << workers;
        for (std::size_t k = 1; k < listsAtEachSync.size(); ++k)
            EXPECT_LE(listsAtEachSync[k] - listsAtEachSync[k - 1], 16) << workers << " sync " << k;
    }
}

TEST_F(BatchRunOfForty, QuietRunKeepsItsTalliesAndNamesEachFailureAtTheEnd) {
    gBatchWorkerCount = 8;
    const std::vector<std::string> paths = writeForty();
    openPanel(paths);
    ui::setCtrlVal(gBatchPanel, BATCH_SILENT, 1);
    std::filesystem::create_directories(file("f_03_dat.pks"));
    popups().expectMessage(
        "Batch Finished",
        "Batch File Processing Finished.\n\nFiles processed: 36\nFiles failed: 4\nFiles not "
        "reached: 0\n\n"
        "f_03.dat: f_03_dat.pks could not be written: Not a regular file\n"
        "f_15.dat: Not Valid ORVEX Data File Format\n"
        "f_20.dat: Data Block Shorter Than Data Count\n"
        "f_25.dat: Not Valid ORVEX Data File Format");
    int passed = -1, failed = -1;
    bool quietAfter16 = false;
    whenFinished(gBatchPanel, BATCH_FINISHED, 16, [&] {
        quietAfter16 = gBatchQuiet != 0 && gQuietBatchPanel > 0;
        ui::getCtrlVal(gQuietBatchPanel, QUIETBATCH_PASSED, passed);
        ui::getCtrlVal(gQuietBatchPanel, QUIETBATCH_FAILED, failed);
    });
    QuietTalliesAtTheEnd atTheEnd(&popups());
    EXPECT_EQ(process(), 0);
    EXPECT_TRUE(quietAfter16);
    EXPECT_EQ(passed, 14);
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(atTheEnd.passed, 36);
    EXPECT_EQ(atTheEnd.failed, 4);
    EXPECT_EQ(gQuietBatchPanel, 0);
    EXPECT_EQ(gBatchQuiet, 0);
    EXPECT_TRUE(std::filesystem::exists(file("f_39_dat.pks")));
}

} // namespace

namespace {

// The text of the last popup shown with the title.
std::string lastShown(const std::vector<ui::PopupRequest>& shown, const std::string& title) {
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (it->title == title)
            return it->text;
    return {};
}

// The counts that the closing popup's text starts with; false when it does not start so.
struct ClosingCounts {
    int processed = -1;
    int failed = -1;
    int notReached = -1;
};
bool readClosingCounts(const std::string& closing, ClosingCounts& counts) {
    return std::sscanf(closing.c_str(),
                       "Batch File Processing Finished.\n\nFiles processed: %d\nFiles failed: %d\nFiles not "
                       "reached: %d",
                       &counts.processed, &counts.failed, &counts.notReached) == 3;
}
TEST_F(BatchRun, EveryKindOfBadFileIsNamedWithItsCauseInItsBoxAndAtTheEnd) {
    gBatchWorkerCount = 4;
    writeTransient(file("a_good.dat"), 20, 1, 0.0, 16384);
    writeTransient(file("z_good.dat"), 20, 2, 0.0, 16384);
    const std::string whole = readText(file("a_good.dat"));
    std::ofstream(file("b_truncated.dat"), std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::ofstream(file("c_empty.dat"), std::ios::binary) << "";
    std::filesystem::create_directories(file("d_folder.dat"));
    ASSERT_EQ(mkfifo(file("e_fifo.dat").c_str(), 0600), 0);
    std::string noise(4096, '\0');
    std::uint64_t s = 99;
    for (char& c : noise) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        c = static_cast<char>(s >> 56);
    }
    std::ofstream(file("f_random.dat"), std::ios::binary) << noise;
    std::string huge = whole;
    const std::size_t at = huge.find("Data Points: 16384");
    ASSERT_NE(at, std::string::npos);
    huge.replace(at, 18, "Data Points: 2147483648");
    std::ofstream(file("g_huge.dat"), std::ios::binary) << huge;
    const std::vector<std::string> bad = {"b_truncated.dat", "c_empty.dat",  "d_folder.dat",
                                          "e_fifo.dat",      "f_random.dat", "g_huge.dat"};
    std::vector<std::string> paths = {file("a_good.dat")};
    for (const std::string& n : bad)
        paths.push_back(file(n));
    paths.push_back(file("z_good.dat"));
    openPanel(paths);
    // Each bad file's own box names it under the reader's text.
    for (const std::string& n : bad)
        popups().expectMessage(ui::containing(""), ui::containing("\n" + n));
    popups().expectMessage(
        "Batch Finished",
        ui::containing("Batch File Processing Finished.\n\nFiles processed: 2\nFiles failed: "
                       "6\nFiles not reached: 0\n\n"));
    EXPECT_EQ(process(), 0);
    EXPECT_EQ(
        lastShown(popups().shown(), "Batch Finished"),
        "Batch File Processing Finished.\n\nFiles processed: 2\nFiles failed: 6\nFiles not reached: 0\n\n"
        "b_truncated.dat: Data Block Shorter Than Data Count\n"
        "c_empty.dat: Not Valid ORVEX Data File Format\n"
        "d_folder.dat: Not Valid ORVEX Data File Format " +
            file("d_folder.dat") +
            ": Not a regular file\n"
            "e_fifo.dat: Not Valid ORVEX Data File Format " +
            file("e_fifo.dat") +
            ": Not a regular file\n"
            "f_random.dat: Not Valid ORVEX Data File Format\n"
            "g_huge.dat: Data Count Too Large");
    EXPECT_TRUE(std::filesystem::exists(file("a_good_dat.pks")));
    EXPECT_TRUE(std::filesystem::exists(file("z_good_dat.pks")));
}

// A reader that runs on the interface thread (here the Zov reader) names the file in its box
// and in the closing text, as the workers' readers do; a quiet run shows no box.
TEST_F(BatchRun, AFailedReadOnTheInterfaceThreadNamesItsFile) {
    for (const int quiet : {0, 1}) {
        SCOPED_TRACE(quiet);
        std::ofstream(file("short.zov"), std::ios::binary) << "abc";
        openPanel({file("short.zov")});
        ui::setCtrlVal(gBatchPanel, BATCH_FILETYPE, 7);
        ui::setCtrlVal(gBatchPanel, BATCH_SILENT, quiet);
        if (quiet == 0)
            popups().expectMessage("File Input Error", "Not Valid ORVEX Data File Format\nshort.zov");
        popups().expectMessage("Batch Finished",
                               ui::containing("short.zov: Not Valid ORVEX Data File Format"));
        EXPECT_EQ(process(), 0);
    }
}

TEST_F(BatchRun, AFileThatCannotBeCalibratedSaysHowFarTheReferencesWere) {
    // The header's law reads every m/z 200 ppm high; the tolerance is 5 ppm.
    writeTransient(file("off.dat"), 0, 1, 200.0);
    writeReferences(5.0);
    openPanel({file("off.dat")});
    ui::setCtrlVal(gBatchPanel, BATCH_AUTOCAL, 1);
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              file("cal.ref"));
    popups().expectMessage("Operator Error",
                           ui::containing("Must check at least 2 \n peaks for calibration\noff.dat\n0 of 6 "
                                          "reference masses within the tolerance, the nearest "));
    popups().expectMessage(
        "Batch Finished",
        ui::containing("Files processed: 0\nFiles failed: 1\nFiles not reached: 0\n\noff.dat: "
                       "Must check at least 2 peaks for calibration (0 of 6 reference masses "
                       "within the tolerance, the nearest "));
    EXPECT_EQ(process(), 0);
    const std::string box = popups().shown()[1].text;
    double ppm = 0.0;
    ASSERT_EQ(std::sscanf(box.c_str() + box.find("the nearest ") + 12, "%lf ppm off", &ppm), 1) << box;
    EXPECT_NEAR(ppm, 200.0, 30.0);
    // No summary row for it: the tables stay empty.
    EXPECT_EQ(readText(file("A_Term.csv")), "");
}

// A disk with room for a few files' outputs.
class SmallDisk {
public:
    explicit SmallDisk(std::uint64_t bytes) { os::setDiskSpaceForTesting(bytes); }
    ~SmallDisk() { os::setDiskSpaceForTesting(std::nullopt); }
};

int rowsOf(const std::string& text, const std::string& key) {
    int n = 0;
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
        ++n;
    return n;
}

TEST_F(BatchRun, AFullDiskStopsTheRunOnceAndTheClosingMessageCountsWhatWasNotReached) {
    gBatchWorkerCount = 4;
    writeReferences(50.0);
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        paths.push_back(file(os::formatC("s_%d.dat", i)));
        writeTransient(paths.back(), 30, static_cast<std::uint64_t>(i + 1), 20.0, 32768);
    }
    openPanel(paths);
    ui::setCtrlVal(gBatchPanel, BATCH_AUTOCAL, 1);
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              file("cal.ref"));
    popups().expectMessage("File Error", "The run stopped: the folder " + folder +
                                             "/ cannot take the outputs: No space left on device");
    popups().expectMessage("Batch Finished", ui::containing("\nFiles failed: 1\n"));
    {
        SmallDisk disk(12000);
        EXPECT_EQ(process(), 0);
    }
    const std::string closing = lastShown(popups().shown(), "Batch Finished");
    ClosingCounts counts;
    ASSERT_TRUE(readClosingCounts(closing, counts)) << closing;
    const int processed = counts.processed;
    EXPECT_GE(processed, 1);
    EXPECT_EQ(counts.processed + counts.failed + counts.notReached, 10);
    EXPECT_NE(closing.find(os::formatC("\ns_%d.dat: ", processed)), std::string::npos) << closing;
    EXPECT_NE(closing.find("No space left on device"), std::string::npos);
    // The files done keep their outputs; every table holds a whole row for each of them only.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(std::filesystem::exists(file(os::formatC("s_%d_dat.pks", i))), i < processed) << i;
    for (const char* name :
         {"Total_Abundance.csv", "A_Term.csv", "B_Term.csv", "Mass_Accuracy.csv", "Abundance.csv"}) {
        const std::string table = readText(file(name));
        EXPECT_EQ(rowsOf(table, folder + "/s_"), processed) << name << "\n" << table;
        EXPECT_TRUE(table.empty() || table.back() == '\n') << name;
    }
}

// Without auto-calibration the workers write the lists ahead of the run's order; the first
// list in that order that finds the disk full stops the run once, and no list after it is
// named, whichever of them a worker had written already.
TEST_F(BatchRun, AFullDiskStopsARunOfWorkersOnceAndNoListPastTheFailureIsNamed) {
    gBatchWorkerCount = 4;
    std::vector<std::string> paths;
    std::set<std::string> inputs;
    for (int i = 0; i < 10; ++i) {
        paths.push_back(file(os::formatC("p_%d.dat", i)));
        inputs.insert(os::formatC("p_%d.dat", i));
        writeTransient(paths.back(), 20, static_cast<std::uint64_t>(i + 1), 0.0, 16384);
    }
    openPanel(paths);
    popups().expectMessage("File Error", "The run stopped: the folder " + folder +
                                             "/ cannot take the outputs: No space left on device");
    popups().expectMessage("Batch Finished", ui::containing("\nFiles failed: 1\n"));
    {
        SmallDisk disk(8000); // the settings and a few lists
        EXPECT_EQ(process(), 0);
    }
    const std::string closing = lastShown(popups().shown(), "Batch Finished");
    ClosingCounts counts;
    ASSERT_TRUE(readClosingCounts(closing, counts)) << closing;
    const int processed = counts.processed;
    EXPECT_EQ(counts.processed + counts.failed + counts.notReached, 10);
    EXPECT_NE(
        closing.find(os::formatC("\np_%d.dat: p_%d_dat.pks could not be written: No space left on device",
                                 processed, processed)),
        std::string::npos)
        << closing;
    const std::map<std::string, std::string> left = outputsOf(folder, inputs);
    for (const auto& [name, bytes] : left)
        EXPECT_EQ(name.find(".qv-"), std::string::npos) << name;
    for (int i = 0; i < 10; ++i) {
        const std::string list = os::formatC("p_%d_dat.pks", i);
        EXPECT_EQ(left.count(list), i < processed ? 1u : 0u) << list;
        if (i < processed)
            expectWholePeakList(file(list));
    }
}

// Files of very different lengths: every third one long, so that on many workers the short
// files after it are done long before it.
std::vector<std::string> writeFilesOfVaryingCost(const std::string& folder, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(folder + "/" + os::formatC("v_%02d.dat", i));
        writeTransient(paths.back(), 10, static_cast<std::uint64_t>(i + 1), 0.0, i % 3 == 0 ? 131072 : 16384);
    }
    return paths;
}

// The peak lists given their names in the folder, in the order the names came, from the events
// of an inotify watch on it (a list replacing an earlier one arrives by a rename).
class NamesArriving {
public:
    explicit NamesArriving(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~NamesArriving() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    std::vector<std::string> lists() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                const std::string name = event->len > 0 ? event->name : "";
                if (name.size() > 8 && name.front() != '.' && name.substr(name.size() - 8) == "_dat.pks")
                    names.push_back(name);
                p += sizeof(inotify_event) + event->len;
            }
        return names;
    }

private:
    int fd_;
};

// The keys of a summary table's rows (or the paths of the maximum-peak table's), in the table's
// order: each line's text up to its first ", ", the Mass_Accuracy table's calibrant lines left out.
std::vector<std::string> rowKeys(const std::string& table, bool skipHeader) {
    std::vector<std::string> keys;
    std::size_t at = skipHeader ? table.find('\n') + 1 : 0;
    for (std::size_t end; at < table.size(); at = end + 1) {
        end = table.find('\n', at);
        if (end == std::string::npos)
            end = table.size();
        if (table.compare(at, 2, ", ") != 0)
            keys.push_back(table.substr(at, table.find(", ", at) - at));
    }
    return keys;
}

// The five summary tables of an auto-calibrating run.
const char* const kSummaryTables[] = {"Total_Abundance.csv", "A_Term.csv", "B_Term.csv", "Mass_Accuracy.csv",
                                      "Abundance.csv"};

// The value after key's ", " in a summary table.
double summaryValue(const std::string& table, const std::string& key) {
    const std::size_t at = table.find(key + ", ");
    return at == std::string::npos ? std::nan("") : std::atof(table.c_str() + at + key.size() + 2);
}

// A calibrated list holds the law the summary tables give its file: each row's m/z is
// (A + B |V| / f) / f of the row's own frequency (|V| = 1), to the list's five decimals, so
// each row pairs a peak's calibrated m/z with that peak's own values; one row per peak.
void expectCalibratedList(const std::string& list, double a, double b) {
    std::vector<double> rows;
    std::size_t at = 0;
    for (int line = 0; line < 8 && at != std::string::npos; ++line)
        at = list.find("\r\n", at) + 2;
    for (std::size_t end; at < list.size(); at = end + 2) {
        end = list.find("\r\n", at);
        double mz = 0.0, relative = 0.0, height = 0.0, f = 0.0;
        int rp = 0;
        ASSERT_EQ(std::sscanf(list.c_str() + at, "%lf %lf %lf %d %lf", &mz, &relative, &height, &rp, &f), 5)
            << list.substr(at, end - at);
        EXPECT_NEAR(mz, (a + b / f) / f, 1e-5) << list.substr(at, end - at);
        rows.push_back(mz);
    }
    int count = -1;
    ASSERT_EQ(std::sscanf(list.c_str(), "There were %d Peaks", &count), 1);
    EXPECT_EQ(static_cast<int>(rows.size()), count);
}

// BATCH set for auto-calibration against cal.ref (the reference file chosen when the run starts).
void turnOnAutoCalibration(ui::testing::ScriptedPopups& popups, const std::string& references) {
    ui::setCtrlVal(gBatchPanel, BATCH_AUTOCAL, 1);
    popups.expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                            references);
}

TEST_F(BatchRun, ListsAppearInListOrderAndTableRowsFollowItWhicheverWorkerEndsFirst) {
    gBatchWorkerCount = 8;
    const std::vector<std::string> paths = writeFilesOfVaryingCost(folder, 24);
    writeReferences(50.0);
    std::vector<std::string> lists, keys;
    for (const std::string& p : paths) {
        lists.push_back(std::filesystem::path(p).stem().string() + "_dat.pks");
        keys.push_back(p.substr(0, p.size() - 4) + "_dat");
    }
    // The plain lists, then the calibrated ones: a first run names new lists, a second replaces
    // them.
    for (const bool autoCalibration : {false, true})
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(std::to_string(autoCalibration) + " pass " + std::to_string(pass));
            openPanel(paths);
            // The rows that follow the lists: the maximum-peak table's, or the summary tables'.
            if (autoCalibration) {
                turnOnAutoCalibration(popups(), file("cal.ref"));
            } else {
                std::filesystem::remove(file("max.csv"));
                askForMaxTable(gBatchPanel);
                popups().expectFileSelect("Select a file to store the max values for each peaklist",
                                          ui::VAL_NEW_FILE_SELECTED, file("max.csv"));
            }
            popups().expectMessage("Batch Finished", finishedWithout(24));
            NamesArriving arriving(folder);
            ASSERT_TRUE(arriving.watching());
            EXPECT_EQ(process(), 0);
            EXPECT_EQ(arriving.lists(), lists);
            if (autoCalibration) {
                for (const char* table : kSummaryTables)
                    EXPECT_EQ(rowKeys(readText(file(table)), false), keys) << table;
                const std::string aTerms = readText(file("A_Term.csv"));
                const std::string bTerms = readText(file("B_Term.csv"));
                for (std::size_t k = 0; k < lists.size(); ++k)
                    expectCalibratedList(readText(file(lists[k])), summaryValue(aTerms, keys[k]),
                                         summaryValue(bTerms, keys[k]));
            } else {
                EXPECT_EQ(rowKeys(readText(file("max.csv")), true), paths);
            }
            for (const std::string& l : lists)
                expectWholePeakList(file(l));
        }
}

// Lists that cannot be written (a folder stands in the place of each) fail on the workers, the
// later, short file's first; each is told in its own box in list order, and the closing message
// names them in list order. A calibrated list fails alike, and its file's summary rows follow.
TEST_F(BatchRun, ListsThatFailOnTheWorkersAreToldInListOrder) {
    gBatchWorkerCount = 8;
    const std::vector<std::string> paths = writeFilesOfVaryingCost(folder, 12);
    writeReferences(50.0);
    std::filesystem::create_directories(file("v_03_dat.pks"));
    std::filesystem::create_directories(file("v_05_dat.pks"));
    for (const bool autoCalibration : {false, true}) {
        SCOPED_TRACE(autoCalibration);
        openPanel(paths);
        if (autoCalibration)
            turnOnAutoCalibration(popups(), file("cal.ref"));
        popups().expectMessage("File Error", ui::containing("v_03_dat.pks"));
        popups().expectMessage("File Error", ui::containing("v_05_dat.pks"));
        popups().expectMessage(
            "Batch Finished",
            "Batch File Processing Finished.\n\nFiles processed: 10\nFiles failed: 2\nFiles not "
            "reached: 0\n\n"
            "v_03.dat: v_03_dat.pks could not be written: Not a regular file\n"
            "v_05.dat: v_05_dat.pks could not be written: Not a regular file");
        EXPECT_EQ(process(), 0);
        for (int i = 0; i < 12; ++i)
            if (i != 3 && i != 5)
                expectWholePeakList(file(os::formatC("v_%02d_dat.pks", i)));
        if (autoCalibration) {
            for (const char* table : kSummaryTables)
                EXPECT_EQ(rowKeys(readText(file(table)), false).size(), 12u) << table;
        }
    }
}

// Every popup of a child's run answered at once.
class AnswerEveryPopup final : public ui::PopupBackend {
public:
    ui::PopupAnswer answer(const ui::PopupRequest&) override { return {}; }
};

TEST_F(BatchRun, ARunKilledAtAnyMomentLeavesOnlyWholePeakListsBehind) {
    std::vector<std::string> paths;
    std::set<std::string> inputs;
    for (int i = 0; i < 12; ++i) {
        paths.push_back(file(os::formatC("k_%02d.dat", i)));
        inputs.insert(os::formatC("k_%02d.dat", i));
        writeTransient(paths.back(), 20, static_cast<std::uint64_t>(i + 1), 0.0, 16384);
    }
    std::uint64_t s = 12345;
    int killedMidway = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        for (const auto& [name, bytes] : outputsOf(folder, inputs))
            std::filesystem::remove_all(file(name));
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const useconds_t delay = static_cast<useconds_t>((s >> 33) % 120000); // up to 0.12 s
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AnswerEveryPopup answers;
            ui::setPopupBackend(&answers);
            gBatchWorkerCount = 4;
            openPanel(paths);
            process();
            _exit(0);
        }
        usleep(delay);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Only whole peak lists of the files: no temporary, no part of a list.
        const std::map<std::string, std::string> left = outputsOf(folder, inputs);
        if (!left.empty() && left.size() < paths.size())
            ++killedMidway;
        for (const auto& [name, bytes] : left) {
            ASSERT_EQ(name.find(".qv-"), std::string::npos) << "attempt " << attempt << ": " << name;
            if (name == kBatchSettingsFileName)
                continue; // written whole before the first file
            ASSERT_EQ(name.substr(name.size() - 8), "_dat.pks") << name;
            expectWholePeakList(file(name));
        }
    }
    // Some kills came after some lists and before the last.
    EXPECT_GT(killedMidway, 0);
}

} // namespace
