// File > Add Spectra > "Trevalon Files...": the new window holds the scan-weighted mean,
// failed files are listed and left out, the progress panel's Stop asks first, and a
// selection with no readable file opens nothing.
#include "transform/commands/coadd_commands.h"

#include "phasing_test_env.h"

#include "program/spectrum_state.h"
#include "program/transform_state.h"

#include "platform/threads/ui_queue.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/scripted_responder.h"

#include "panels/batch.h"
#include "spectrum/tests/vendor_file_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kPoints = 64;

class CoAddCommand : public phasing_test::PhasingWindowTest {
protected:
    void SetUp() override {
        PhasingWindowTest::SetUp();
        registerCoAddCallbacks();
        folder_ = fs::temp_directory_path() / ("qv-coadd-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        PhasingWindowTest::TearDown();
        fs::remove_all(folder_);
    }
    // A version 4 transient of n points valued a * i + b, holding the given scans.
    std::string transient(const std::string& name, int scans, float a, float b, int n = kPoints) {
        const std::string path = (folder_ / name).string();
        std::ofstream out(path, std::ios::binary);
        out << "Trevalon Data File v4.00\r\nexpcount: " << scans << "\r\nData Points: " << n
            << "\r\nStorage Type: float\r\nbandwidth: 1000000\r\nData:\r\n";
        for (int i = 0; i < n; ++i) {
            const float v = a * static_cast<float>(i) + b;
            out.write(reinterpret_cast<const char*>(&v), sizeof v);
        }
        return path;
    }
    std::string garbage(const std::string& name) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << "\x01\x7f random bytes \xff\xfe";
        return path;
    }
    // The result of a co-add whose only files added are a (1 x i) and b (3 x i + 2), one scan each.
    static void expectMeanOfAAndB(int slot) {
        ASSERT_GE(slot, 0);
        const SpectrumRecord& sum = slotAt(slot).spectrum;
        EXPECT_EQ(sum.expcount, 2);
        EXPECT_EQ(sum.comment, "Sum of 2 Files");
        EXPECT_NEAR(sum.samples[10], (10.0 + 32.0) / 2.0, 1e-5);
    }
    fs::path folder_;
};

// Two files of 10 and 30 scans: (10 x1 + 30 x2) / 40, expcount 2, "Sum of 2 Files"; no
// slot besides the sum's stays taken and the progress panel is gone.
TEST_F(CoAddCommand, WeightsTheFilesByTheirScans) {
    const std::vector<std::string> files = {transient("a.dat", 10, 0.25f, -1.0f),
                                            transient("b.dat", 30, 2.0f, 0.5f)};
    const int slot = coAddTransientFiles(files);
    ASSERT_GE(slot, 0);
    const SpectrumRecord& sum = slotAt(slot).spectrum;
    EXPECT_EQ(sum.expcount, 2);
    EXPECT_EQ(sum.comment, "Sum of 2 Files");
    EXPECT_EQ(sum.fileType, kFileTypeNative);
    EXPECT_EQ(sum.pointCount, kPoints);
    EXPECT_NEAR(sum.samples[3], 4.8125, 1e-5);
    EXPECT_NEAR(sum.samples[15], 23.5625, 1e-5);
    EXPECT_EQ(gCurrentSlot, slot);
    EXPECT_GT(slotAt(slot).panel, 0);
    int inUse = 0;
    for (const SpectrumSlot& s : gSpectrumSlots)
        inUse += s.inUse > 0 ? 1 : 0;
    EXPECT_EQ(inUse, 1);
    EXPECT_EQ(gCoAddPanel, 0);
}

// Unreadable first file, a shorter file and random bytes go to the failed list; the mean is
// over the files added.
TEST_F(CoAddCommand, FailedFilesAreLeftOut) {
    popups().expectMessage(ui::containing(""), ui::containing(""));
    popups().expectMessage(ui::containing(""), ui::containing(""));
    const std::vector<std::string> files = {garbage("bad.dat"), transient("a.dat", 1, 1.0f, 0.0f),
                                            transient("short.dat", 1, 5.0f, 5.0f, kPoints / 2),
                                            transient("b.dat", 1, 3.0f, 2.0f), garbage("worse.dat")};
    expectMeanOfAAndB(coAddTransientFiles(files));
}

// Stop pressed (and confirmed) while the second of five files is added: the run ends there and
// the result is the mean of the first two.
TEST_F(CoAddCommand, StopAfterTheSecondOfFiveAveragesTheFirstTwo) {
    const std::vector<std::string> files = {
        transient("f1.dat", 1, 1.0f, 0.0f), transient("f2.dat", 1, 3.0f, 2.0f),
        transient("f3.dat", 1, 50.0f, 7.0f), transient("f4.dat", 1, 60.0f, 8.0f),
        transient("f5.dat", 1, 70.0f, 9.0f)};
    popups().expectConfirm("", kCoAddStopQuestion, true);
    // The run lets events through after each file: the first round (after the first file) only
    // queues the press, which the round after the second file makes.
    thr::postToUiThread(
        [] { thr::postToUiThread([] { ui::callCtrlCallback(gCoAddPanel, ADD_STOP, ui::EVENT_COMMIT); }); });
    expectMeanOfAAndB(coAddTransientFiles(files));
}

// No readable file: no window, no slot taken.
TEST_F(CoAddCommand, NothingReadableOpensNothing) {
    popups().expectMessage(ui::containing(""), ui::containing(""));
    EXPECT_EQ(coAddTransientFiles({garbage("bad.dat")}), -1);
    for (const SpectrumSlot& s : gSpectrumSlots)
        EXPECT_EQ(s.inUse, 0);
    EXPECT_EQ(gCoAddPanel, 0);
}

// Stop asks first and sets the request by the answer; Close discards the panel.
TEST_F(CoAddCommand, StopAsksAndCloseDiscards) {
    gCoAddPanel = ui::loadPanel(0, "batch.uir", ADD);
    ASSERT_GT(gCoAddPanel, 0);
    popups().expectConfirm("", kCoAddStopQuestion, false);
    ui::callCtrlCallback(gCoAddPanel, ADD_STOP, ui::EVENT_COMMIT);
    EXPECT_EQ(gCoAddStop, 0);
    popups().expectConfirm("", kCoAddStopQuestion, true);
    ui::callCtrlCallback(gCoAddPanel, ADD_STOP, ui::EVENT_COMMIT);
    EXPECT_EQ(gCoAddStop, 1);
    ui::callCtrlCallback(gCoAddPanel, ADD_CLOSE, ui::EVENT_COMMIT);
    EXPECT_EQ(gCoAddPanel, 0);
}

} // namespace

namespace {

// A dual float32 SED file of kPoints per signal: main a * i + b, companion 2 (a * i + b).
std::string sedFile(const fs::path& folder, const std::string& name, float a, float b) {
    const std::string path = (folder / name).string();
    std::ofstream out(path, std::ios::binary);
    out << "Trevalon Data File v4.00\r\nData Points: " << kPoints
        << "\r\nStorage Type: float\r\nCollection Mode: SED\r\nbandwidth: 1000000\r\nData:\r\n";
    for (int k = 1; k <= 2; ++k) {
        if (k == 2)
            out << "\r\nSED Data:\r\n";
        for (int i = 0; i < kPoints; ++i) {
            const float v = static_cast<float>(k) * (a * static_cast<float>(i) + b);
            out.write(reinterpret_cast<const char*>(&v), sizeof v);
        }
    }
    return path;
}

// Three SED files: the phase window holds the mean main signal, the companion three times
// the mean companion; the further files' windows are closed and phasing mode is on.
TEST_F(CoAddCommand, SedFilesGiveMeanMainAndSummedCompanion) {
    const std::vector<std::string> files = {sedFile(folder_, "a.dat", 1.0f, 0.0f),
                                            sedFile(folder_, "b.dat", 2.0f, 1.0f),
                                            sedFile(folder_, "c.dat", 3.0f, 2.0f)};
    const int a = coAddSetFiles(files, false);
    ASSERT_GE(a, 0);
    EXPECT_EQ(gPhaseSlot, a);
    ASSERT_GE(gPhaseCompanionSlot, 0);
    EXPECT_EQ(gPhasingMode, 1);
    const SpectrumRecord& main = slotAt(a).spectrum;
    const SpectrumRecord& companion = slotAt(gPhaseCompanionSlot).spectrum;
    // Point 10: mains 10, 21, 32 (mean 21); companions 20, 42, 64 (sum 126 = 3 x mean 42).
    EXPECT_NEAR(main.samples[10], 21.0, 1e-4);
    EXPECT_NEAR(companion.samples[10], 126.0, 1e-4);
    EXPECT_EQ(main.expcount, 3);
    EXPECT_EQ(main.comment, "Sum of 3 Files");
    int open = 0;
    for (const SpectrumSlot& s : gSpectrumSlots)
        open += s.inUse > 0 ? 1 : 0;
    EXPECT_EQ(open, 2);
    EXPECT_EQ(gCurrentSlot, a);
}

} // namespace

namespace {

// An FTD file of kPoints per half: real a * i + b, imaginary -(a * i + b).
std::string ftdFile(const fs::path& folder, const std::string& name, double a, double b) {
    const std::string path = (folder / name).string();
    std::ofstream out(path, std::ios::binary);
    out << "ORVEX Data File v3\r\nData Points: " << kPoints
        << "\r\nStorage Type: double\r\nCollection Mode: SED\r\nbandwidth: 1000000\r\n"
        << "Phased_Zero= 0.000000\nPhased_First= 0.000000\nPhased_Intercept= 0\nDOMAIN= 1\nPhased_Datacount= "
        << kPoints << "\nReal Data:\r\n";
    for (int k = 0; k < 2; ++k) {
        if (k == 1)
            out << "\r\n\r\nImaginary Data:\r\n";
        for (int i = 0; i < kPoints; ++i) {
            const double v = (k == 0 ? 1.0 : -1.0) * (a * i + b);
            out.write(reinterpret_cast<const char*>(&v), sizeof v);
        }
    }
    return path;
}

// Two FTD files and a transient: the transient is of another kind and fails; the set holds
// the mean real half and the summed imaginary half.
TEST_F(CoAddCommand, FtdFilesAddIntoTheFirstSet) {
    const std::vector<std::string> files = {ftdFile(folder_, "a.ftd", 1.0, 0.0),
                                            transient("t.dat", 1, 1.0f, 0.0f),
                                            ftdFile(folder_, "b.ftd", 3.0, 2.0)};
    const int a = coAddSetFiles(files, true);
    ASSERT_GE(a, 0);
    EXPECT_EQ(gPhaseSlot, a);
    ASSERT_GE(gPhaseCompanionSlot, 0);
    EXPECT_NEAR(slotAt(a).spectrum.samples[10], (10.0 + 32.0) / 2.0, 1e-4);
    EXPECT_NEAR(slotAt(gPhaseCompanionSlot).spectrum.samples[10], -42.0, 1e-4);
    EXPECT_EQ(slotAt(a).spectrum.comment, "Sum of 2 Files");
    int open = 0;
    for (const SpectrumSlot& s : gSpectrumSlots)
        open += s.inUse > 0 ? 1 : 0;
    EXPECT_EQ(open, 2);
}

} // namespace

namespace {

// The Odyssey co-add keeps the plain sum, without scan weighting, as an Odyssey record.
TEST_F(CoAddCommand, OdysseyFilesGiveThePlainSum) {
    std::vector<std::string> files;
    for (float scale : {1.0f, 2.0f}) {
        fixture::OdysseyFile file;
        file.data = fixture::OdysseyFile::samples({1.0f * scale, -2.5f * scale, 3.25f * scale});
        const std::string path = (folder_ / (files.empty() ? "o0.z" : "o1.z")).string();
        std::ofstream(path, std::ios::binary) << file.build();
        files.push_back(path);
    }
    const int slot = coAddFiles(files, true);
    ASSERT_GE(slot, 0);
    const SpectrumRecord& sum = slotAt(slot).spectrum;
    EXPECT_EQ(sum.fileType, kFileTypeOdyssey);
    EXPECT_FLOAT_EQ(sum.samples[1], -7.5f);
    EXPECT_EQ(sum.comment, "Sum of 2 Files");
}

} // namespace
