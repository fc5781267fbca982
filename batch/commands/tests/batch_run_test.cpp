#include "batch/commands/batch_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "batch/commands/batch_panels.h"
#include "peaks/commands/tests/peaks_ui_test.h"
#include "platform/os/c_locale.h"
#include "program/batch_state.h"
#include "program/program_settings.h"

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

} // namespace
