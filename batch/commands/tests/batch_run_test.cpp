#include "batch/commands/batch_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "batch/commands/batch_panels.h"
#include "peaks/commands/tests/peaks_ui_test.h"
#include "platform/os/c_locale.h"
#include "platform/threads/ui_queue.h"
#include "program/batch_state.h"
#include "program/program_settings.h"
#include "spectrum/qfd_simple_writer.h"

#include "panels/batch.h"

namespace {

constexpr double kTrueA = 47536770.867829;
constexpr double kTrueB = -3379711463.376564;
constexpr double kBandwidth = 1000000.0;
constexpr int kTransientPoints = 65536;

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
void writeTransient(const std::string& path, int extra, std::uint64_t seed, double offPpm) {
    std::vector<double> mz = kCalibrants;
    std::uint64_t s = seed;
    auto uniform = [&s]() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return (static_cast<double>(s >> 11) + 0.5) / 9007199254740992.0;
    };
    for (int k = 0; k < extra; ++k)
        mz.push_back(350.0 + 1050.0 * uniform());
    std::vector<float> y(kTransientPoints);
    const double dt = 1.0 / (2.0 * kBandwidth);
    for (std::size_t k = 0; k < mz.size(); ++k) {
        const double f = lawFrequency(mz[k]);
        const double amp = k < kCalibrants.size() ? 4.0 : 0.5 + 2.0 * uniform();
        const double w = 2.0 * M_PI * f * dt;
        for (int n = 0; n < kTransientPoints; ++n)
            y[static_cast<std::size_t>(n)] +=
                static_cast<float>(amp * std::cos(w * n) * std::exp(-n / 40000.0));
    }
    for (float& v : y)
        v += static_cast<float>(0.2 * (uniform() - 0.5));
    std::string text = "Trevalon Data File v4.00\r\nData Parameters:\r\n";
    text += "Data Points: " + std::to_string(kTransientPoints) + "\r\n";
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

    // BATCH holding files, picking 400 .. 1200 m/z above an absolute threshold.
    void openPanel(const std::vector<std::string>& files) {
        gBatchPanel = ui::loadPanel(0, "batch.uir", BATCH);
        ASSERT_GT(gBatchPanel, 0);
        gBatchFileLists[gBatchPanel] = files;
        ui::setCtrlVal(gBatchPanel, BATCH_NUMFILES, static_cast<int>(files.size()));
        ui::setCtrlVal(gBatchPanel, BATCH_FPSTART, 400.0);
        ui::setCtrlVal(gBatchPanel, BATCH_FPEND, 1200.0);
        ui::setCtrlVal(gBatchPanel, BATCH_FPRELATIVE, 1);
        ui::setCtrlVal(gBatchPanel, BATCH_FPTHRESD, 2.0);
        ui::setCtrlVal(gBatchPanel, BATCH_FPNOISETHRESD, 1.0);
        ui::setCtrlVal(gBatchPanel, BATCH_FPMINWIDTH, 3);
        ui::setCtrlVal(gBatchPanel, BATCH_FINDPEAKS, 1);
        ui::setCtrlVal(gBatchPanel, BATCH_PRECISION, 5);
    }
    int process() { return StartBatch(gBatchPanel, BATCH_OK, ui::EVENT_COMMIT, nullptr, 0, 0); }

    std::string folder;
};

TEST_F(BatchRun, OneFileIsPickedIntoItsPeakListAndThePanelGoes) {
    writeTransient(file("one.dat"), 300, 1, 0.0);
    openPanel({file("one.dat")});
    popups().expectMessage("Batch Finished", "Batch File Processing Finished.");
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
    popups().expectMessage("Batch Finished", "Batch File Processing Finished.");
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
    popups().expectMessage("Batch Finished", "Batch File Processing Finished.");
    EXPECT_EQ(process(), 0);
    EXPECT_TRUE(std::filesystem::exists(file("a_dat.pks")));
    EXPECT_FALSE(std::filesystem::exists(file("b_dat.pks")));
    EXPECT_FALSE(std::filesystem::exists(file("c_dat.pks")));
    EXPECT_TRUE(std::filesystem::exists(file("d_dat.pks")));
}

TEST_F(BatchRun, QuietRunCountsFailedFiles) {
    writeTransient(file("a.dat"), 20, 1, 0.0);
    writeTransient(file("b.dat"), 20, 2, 0.0);
    openPanel({file("a.dat"), file("b.dat")});
    ui::setCtrlVal(gBatchPanel, BATCH_SILENT, 1);
    // b's peak list cannot be written: a folder stands in its place.
    std::filesystem::create_directories(file("b_dat.pks"));
    popups().expectMessage("File Error", ui::containing("b_dat.pks"));
    popups().expectMessage("Batch Finished", "Batch File Processing Finished.");
    EXPECT_EQ(process(), 0);
    EXPECT_EQ(gBatchQuiet, 0);
    EXPECT_EQ(gQuietBatchPanel, 0);
    EXPECT_TRUE(std::filesystem::exists(file("a_dat.pks")));
}

TEST_F(BatchRun, AutoCalibrationRecalibratesAndWritesTheFiveTables) {
    writeTransient(file("s_1.dat"), 30, 1, 20.0);
    writeTransient(file("s_2.dat"), 30, 2, 20.0);
    std::string ref = "; reference masses\r\n[section]\r\n";
    for (double m : kCalibrants)
        ref += os::formatC("%.4f\r\n", m);
    std::ofstream(file("cal.ref"), std::ios::binary) << ref;
    gAutoCalMassErrorLimit = 50.0;
    gAutoCalUnits = 1;
    openPanel({file("s_1.dat"), file("s_2.dat")});
    ui::setCtrlVal(gBatchPanel, BATCH_AUTOCAL, 1);
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              file("cal.ref"));
    popups().expectMessage("Batch Finished", "Batch File Processing Finished.");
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

TEST_F(BatchRun, UnreadableReferenceFileStartsNothing) {
    writeTransient(file("a.dat"), 5, 1, 0.0);
    openPanel({file("a.dat")});
    ui::setCtrlVal(gBatchPanel, BATCH_AUTOCAL, 1);
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              file("missing.ref"));
    popups().expectMessage("Calibration error", "Could not open calibration data file");
    EXPECT_EQ(process(), -1);
    EXPECT_GT(gBatchPanel, 0);
    EXPECT_EQ(batchFileList(gBatchPanel).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file("a_dat.pks")));
}

// Runs fn at the pass'th time the run processes its pending events.
void atPass(int pass, std::function<void()> fn) {
    if (pass <= 1) {
        fn();
        return;
    }
    thr::postToUiThread([pass, fn] { atPass(pass - 1, fn); });
}

// Presses Stop (through its callback, answered as scripted) at the pass'th time the run
// processes its pending events; the run does so before each file and after each file.
void pressStopAtPass(int pass) {
    if (pass <= 1) {
        StopBatch_Callback(gBatchPanel, BATCH_STOP, ui::EVENT_COMMIT, nullptr, 0, 0);
        return;
    }
    thr::postToUiThread([pass] { pressStopAtPass(pass - 1); });
}

TEST_F(BatchRun, StopAnsweredYesAfterTheSecondFileEndsWithTheTablesOfTheFirstTwo) {
    for (const char* name : {"a_1.dat", "a_2.dat", "b_1.dat", "run.dat"})
        writeTransient(file(name), 20, 3, 0.0);
    openPanel({file("a_1.dat"), file("a_2.dat"), file("b_1.dat"), file("run.dat")});
    ui::setCtrlVal(gBatchPanel, BATCH_MAX, 1);
    ui::setCtrlVal(gBatchPanel, BATCH_USEINCLUDE, 1);
    ui::setCtrlVal(gBatchPanel, BATCH_INC_NOTCHNUM, 2);
    ui::insertTableRows(gBatchPanel, BATCH_INC_TABLE, -1, 2);
    ui::setTableCellVal(gBatchPanel, BATCH_INC_TABLE, 1, 1, 530.0);
    ui::setTableCellVal(gBatchPanel, BATCH_INC_TABLE, 1, 2, 540.0);
    ui::setTableCellVal(gBatchPanel, BATCH_INC_TABLE, 2, 1, 1300.0);
    ui::setTableCellVal(gBatchPanel, BATCH_INC_TABLE, 2, 2, 1310.0);
    popups().expectFileSelect("Select a file to store the max values for each peaklist",
                              ui::VAL_NEW_FILE_SELECTED, file("max.csv"));
    // No first, then Yes: passes 1-4 are before file 0, after it, before file 1, after it.
    popups().expectConfirm("Are you sure you want to stop batch processing?", "Check yes or no.", false);
    popups().expectConfirm("Are you sure you want to stop batch processing?", "Check yes or no.", true);
    popups().expectMessage("Batch Finished", "Batch File Processing Finished.");
    pressStopAtPass(2);
    thr::postToUiThread([] { pressStopAtPass(4); });
    EXPECT_EQ(process(), 0);
    EXPECT_TRUE(std::filesystem::exists(file("a_1_dat.pks")));
    EXPECT_TRUE(std::filesystem::exists(file("a_2_dat.pks")));
    EXPECT_FALSE(std::filesystem::exists(file("b_1_dat.pks")));
    const std::string table = readText(file("max.csv"));
    // Header and the rows of the two files; window 2 (1300-1310) holds no line.
    ASSERT_EQ(
        table.rfind("Filename, , Max Mass 1, Max Amp 1, Max Mass 2, Max Amp 2\n" + file("a_1.dat") + ", , 53",
                    0),
        0u)
        << table;
    EXPECT_NE(table.find(file("a_2.dat") + ", , 53"), std::string::npos) << table;
    EXPECT_NE(table.find(", 0.000000, -1.000000\n"), std::string::npos) << table;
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
    popups().expectMessage("Batch Finished", "Batch File Processing Finished.");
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
    std::string ref;
    for (double m : kCalibrants)
        ref += os::formatC("%.4f\r\n", m);
    std::ofstream(file("cal.ref"), std::ios::binary) << ref;
    gAutoCalMassErrorLimit = 30.0;
    gAutoCalUnits = 1;
    std::filesystem::create_directories(file("out"));
    openQfdPanel({file("f_1.qfd")});
    ui::setCtrlVal(gBatchQfdPanel, BATCHQFD_AUTOCAL, 1);
    expectOutputFolder(file("out"));
    popups().expectFileSelect("Choose calibration reference file to use", ui::VAL_EXISTING_FILE_SELECTED,
                              file("cal.ref"));
    popups().expectMessage("Batch Finished", "Batch File Processing Finished.");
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

TEST_F(BatchQfdRun, QuietRunWithAFailingFileShowsItsOwnPanelAndEndsWithTheMainWindowShown) {
    gMainPanel = ui::loadPanel(0, "roroziri.uir", PARENT);
    ASSERT_GT(gMainPanel, 0);
    ui::displayPanel(gMainPanel);
    std::ofstream(file("a.qfd"), std::ios::binary) << "not a frequency file";
    writeFrequencyFile(file("b.qfd"), 0.0);
    openQfdPanel({file("a.qfd"), file("b.qfd")});
    ui::setCtrlVal(gBatchQfdPanel, BATCHQFD_SILENT, 1);
    const int panel = gBatchQfdPanel;
    popups().expectConfirm("Option to Save Data to a New Directory", ui::containing("different"), false);
    popups().expectMessage("File Input Error", ui::containing(""));
    // Before file b (the third time the run processes its events) quiet mode has ended and
    // the running panel is on screen.
    bool runningPanelShown = false;
    atPass(3, [&runningPanelShown, panel] { ui::getPanelVisible(panel, runningPanelShown); });
    popups().expectMessage("Batch Finished", "Batch File Processing Finished.");
    EXPECT_EQ(processQfd(), 0);
    EXPECT_TRUE(runningPanelShown);
    bool mainShown = false;
    ui::getPanelVisible(gMainPanel, mainShown);
    EXPECT_TRUE(mainShown);
    EXPECT_EQ(gBatchQuiet, 0);
    EXPECT_EQ(gQuietBatchPanel, 0);
    EXPECT_TRUE(std::filesystem::exists(file("b_qfd.pks")));
}

} // namespace
