// "Joint Time and Frequency Analysis": the panel's counts for a 16384-point transient, the
// refusal of a blank file name, the segment windows kept and their samples, and the numbered
// segment files.
#include "transform/commands/segmentation_panel.h"

#include "phasing_test_env.h"

#include "program/program_handles.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"

#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/scripted_responder.h"

#include "panels/batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The panel's expected counts follow from this length: with segments of 4096 points stepped by
// 2048, exactly seven fit, since 4096 + 6 * 2048 = 16384.
constexpr int kPoints = 16384;

class SegmentationPanel : public phasing_test::PhasingWindowTest {
protected:
    void SetUp() override {
        PhasingWindowTest::SetUp();
        registerSegmentationCallbacks();
        SpectrumRecord r;
        Set_Default_Parameters(r);
        r.pointCount = kPoints;
        r.domain = kDomainTransient;
        r.bandwidth = 1.0e6;
        r.samples = sig::FloatArray::zeros(kPoints);
        // Each sample holds its own index, so the first value of a segment tells where in the
        // transient it was cut. Floats hold whole numbers of this size exactly, which lets the
        // tests compare with EXPECT_EQ.
        for (int i = 0; i < kPoints; ++i)
            r.samples[static_cast<std::size_t>(i)] = static_cast<float>(i);
        open(0, std::move(r));
        openSegmentationPanel();
        ASSERT_GT(gJtfaPanel, 0);
        panel_ = gJtfaPanel;
    }
    // Selects a list entry by its value and not its position, so the tests don't depend on how a
    // list is ordered. A failed assertion leaves only this helper; the calling test carries on
    // with the old selection.
    void choose(int control, int v) {
        int index = -1;
        ASSERT_EQ(ui::getIndexFromValue(panel_, control, index, ui::Value(v)), 0) << v;
        ui::setCtrlIndex(panel_, control, index);
    }
    // The source transient counts as one, so a result of 1 means that no segment window is open.
    int openWindows() const {
        int n = 0;
        for (const SpectrumSlot& s : gSpectrumSlots)
            n += s.inUse > 0 ? 1 : 0;
        return n;
    }
    int panel_ = 0;
};

TEST_F(SegmentationPanel, CountsForA16384PointTransient) {
    int n = 0;
    ui::getNumListItems(panel_, ZOV_NUMBER, n);
    EXPECT_EQ(n, 31); // 2 ... 32
    int last = 0;
    ui::getValueFromIndex(panel_, ZOV_NUMBER, n - 1, last);
    EXPECT_EQ(last, 32);
    choose(ZOV_PROCESSPTS, 4096);
    choose(ZOV_STEP, 2048);
    choose(ZOV_NUMBER, 7);
    EXPECT_EQ(CheckZovSpecial(), 0);
    EXPECT_EQ(ui::ctrlInt(panel_, ZOV_USED), 16384);
    // An eighth segment would end at 4096 + 7 * 2048 = 18432, past the 16384 points, so the check
    // refuses it and turns the warning on.
    choose(ZOV_NUMBER, 8);
    EXPECT_EQ(CheckZovSpecial(), -1);
    EXPECT_EQ(ui::ctrlInt(panel_, ZOV_WARN), 1);
    // Skipping 1000 points leaves 15384. After the first 4096, the remaining 11288 hold five whole
    // steps of 2048, so the rebuilt list ends at 6.
    ui::setCtrlVal(panel_, ZOV_SKIP, 1000);
    RedoNumberZov();
    ui::getNumListItems(panel_, ZOV_NUMBER, n);
    ui::getValueFromIndex(panel_, ZOV_NUMBER, n - 1, last);
    EXPECT_EQ(last, 6);
    CheckZovSpecial();
    EXPECT_EQ(ui::ctrlInt(panel_, ZOV_AVAIL), 15384);
}

// The Baseline Correct box is handed to Process Options when the segments are processed, so
// it opens showing Process Options' own state: left alone, it changes nothing.
TEST_F(SegmentationPanel, BaselineCorrectOpensWithProcessOptionsState) {
    // Both states are tried, so a box that opened with a fixed value would fail one pass. The
    // handle is read from gJtfaPanel again because the panel is reopened each time.
    for (int state : {1, 0}) {
        gBaselineOption = state;
        openSegmentationPanel();
        ASSERT_GT(gJtfaPanel, 0);
        EXPECT_EQ(ui::ctrlInt(gJtfaPanel, ZOV_BASELINE), state);
    }
}

TEST_F(SegmentationPanel, BlankNameWithSaveRunsNothing) {
    ui::setCtrlVal(panel_, ZOV_SAVE, 1);
    ui::setCtrlVal(panel_, ZOV_NAME, "  ");
    // The expected message is queued before the call that raises it. The name is two spaces, so a
    // test for an empty string alone would not catch it.
    popups().expectMessage(kBlankNameTitle, kBlankNameText);
    EXPECT_EQ(ProcessZovSpecial(), -1);
    EXPECT_EQ(openWindows(), 1);
}

// Show Files with 3 panels and F = 5 keeps segments 0 to 2; each holds S points from K + k D.
TEST_F(SegmentationPanel, KeepsTheWindowsAskedForWithTheirSamples) {
    ui::setCtrlVal(panel_, ZOV_PROCESS, 0);
    choose(ZOV_PROCESSPTS, 4096);
    choose(ZOV_STEP, 2048);
    choose(ZOV_NUMBER, 5);
    // With 100 points skipped, the fifth segment ends at sample 100 + 4 * 2048 + 4095 = 12387, so
    // all five fit and only the panel limit cuts them to three.
    ui::setCtrlVal(panel_, ZOV_SKIP, 100);
    ui::setCtrlVal(panel_, ZOV_ORVEX, 1);
    ui::setCtrlVal(panel_, ZOV_PANELS, 3);
    ASSERT_EQ(ProcessZovSpecial(), 0);
    EXPECT_EQ(openWindows(), 4);
    EXPECT_EQ(gCurrentSlot, 0);
    for (int k = 0; k < 3; ++k) {
        // The source stays in slot 0, so segment k is found in slot k + 1. For k = 2 the samples
        // run from 4196 to 8291.
        const SpectrumRecord& r = gSpectrumSlots[static_cast<std::size_t>(k + 1)].spectrum;
        EXPECT_EQ(r.pointCount, 4096);
        EXPECT_EQ(r.parentSlot, 0);
        EXPECT_EQ(r.samples[0], static_cast<float>(100 + k * 2048));
        EXPECT_EQ(r.samples[4095], static_cast<float>(100 + k * 2048 + 4095));
    }
    EXPECT_EQ(gSegmentStop, 1);
}

TEST_F(SegmentationPanel, SavesNumberedSegmentFiles) {
    const fs::path folder = fs::temp_directory_path() / ("qv-zov-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ui::setCtrlVal(panel_, ZOV_PROCESS, 0);
    choose(ZOV_PROCESSPTS, 1024);
    choose(ZOV_STEP, 1024);
    choose(ZOV_NUMBER, 3);
    ui::setCtrlVal(panel_, ZOV_SAVE, 1);
    // The extension typed here is not kept: the files take the stem "run", a four-digit number
    // from 0000 and ".csv".
    ui::setCtrlVal(panel_, ZOV_NAME, (folder / "run.xy").string());
    ASSERT_EQ(ProcessZovSpecial(), 0);
    for (const char* name : {"run0000.csv", "run0001.csv", "run0002.csv"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    // Sixteen segments of 1024 would fit, so the missing fourth file shows that the chosen number
    // sets the limit.
    EXPECT_FALSE(fs::exists(folder / "run0003.csv"));
    EXPECT_EQ(openWindows(), 1);
    fs::remove_all(folder);
}

} // namespace
