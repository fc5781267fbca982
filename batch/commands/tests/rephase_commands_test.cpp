#include "batch/commands/rephase_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/tests/rephase_test_support.h"
#include "panels/panel_resources.h"
#include "platform/os/testing.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/testing.h"
#include "program/batch_state.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "program/stand_ins.h"

#include "panels/batch.h"

namespace {

namespace fs = std::filesystem;
using rephase_test::Transient;

using rephase_test::numbered;

class RephaseRun : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        thr::markUiThread();
        panels::registerPanelResources();
        registerRephaseCallbacks();
        for (const auto& name : panels::panelResourceNames())
            bindStandInCallbacks(name);
        resetProgramState();
        gRephaseQfdPanel = ui::loadPanel(0, "batch.uir", REPHASEQFD);
        gRephaseNewPanel = ui::loadPanel(0, "batch.uir", REPHASENEW);
        SetThreadStaticDataMini(0, 0, 1);
    }
    void TearDown() override {
        resetProgramState();
        ui::clearCallbackRegistry();
        UiTest::TearDown();
    }

    // count good transients in folder, each with its own noise.
    static std::vector<std::string> goodFiles(const std::string& folder, int count) {
        std::vector<std::string> list;
        for (int i = 0; i < count; ++i) {
            Transient t;
            t.seed = 1000u + static_cast<unsigned>(i);
            const std::string path = folder + "/" + numbered("f", i, ".dat");
            rephase_test::writeFile(path, t);
            list.push_back(path);
        }
        return list;
    }
};

TEST_F(RephaseRun, OneAndSixWorkersWriteIdenticalFiles) {
    os::testing::ScratchFolder one("rephase1");
    os::testing::ScratchFolder six("rephase6");
    const std::vector<std::string> a = goodFiles(one.path(), 8);
    const std::vector<std::string> b = goodFiles(six.path(), 8);
    EXPECT_TRUE(runRephaseFiles(a, 8, 1, false, false, true).empty());
    EXPECT_TRUE(runRephaseFiles(b, 8, 6, false, false, true).empty());
    for (int i = 0; i < 8; ++i) {
        const std::string name = numbered("f", i);
        for (const char* sub : {"Phased", "Rephased"}) {
            const std::string x = rephase_test::readAll(one / (std::string(sub) + "/" + name + ".qfd"));
            const std::string y = rephase_test::readAll(six / (std::string(sub) + "/" + name + ".qfd"));
            ASSERT_FALSE(x.empty()) << sub << name;
            EXPECT_EQ(x, y) << sub << name;
        }
        EXPECT_TRUE(fs::exists(six / ("Completed/" + name + ".dat")));
    }
    EXPECT_EQ(gBatchThreadPool, nullptr);
    EXPECT_EQ(gFilesDone4, nullptr);
}

TEST_F(RephaseRun, BadFilesAreReportedOnceAndTheOthersFinish) {
    os::testing::ScratchFolder dir("rephase");
    std::vector<std::string> list = goodFiles(dir.path(), 26);
    Transient t;
    rephase_test::writeFile(dir / "trunc.dat", t, 16384); // declares more than it holds
    std::string junk(3000, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 7919u + 13u) % 251u);
    rephase_test::writeBytes(dir / "junk.dat", junk);
    Transient shortOne;
    shortOne.points = 1000;
    shortOne.bins = {100};
    rephase_test::writeFile(dir / "short.dat", shortOne);
    rephase_test::writeFile(dir / "f3.new", t); // the same outputs as f3.dat
    list.insert(list.begin() + 5, dir / "trunc.dat");
    list.insert(list.begin() + 11, dir / "junk.dat");
    list.insert(list.begin() + 17, dir / "short.dat");
    list.push_back(dir / "f3.new");
    popups().expectMessage("File Input Error", ui::containing(""));
    popups().expectMessage("File Input Error", ui::containing(""));
    popups().expectMessage(kRephaseFailuresTitle, ui::containing("These files were not processed:"));
    const std::vector<RephaseFailure> failed = runRephaseFiles(list, 30, 6, false, false, true);
    ASSERT_EQ(failed.size(), 4u);
    int complete = 0;
    for (int i = 0; i < 26; ++i) {
        const std::string name = numbered("f", i);
        complete += fs::exists(dir / ("Phased/" + name + ".qfd")) &&
                    fs::exists(dir / ("Rephased/" + name + ".qfd")) &&
                    fs::exists(dir / ("Completed/" + name + ".dat"));
    }
    EXPECT_EQ(complete, 26);
    for (const char* name : {"trunc.dat", "junk.dat", "short.dat", "f3.new"})
        EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST_F(RephaseRun, StopEndsTheHandOutBetweenFiles) {
    os::testing::ScratchFolder dir("rephase");
    const std::vector<std::string> list = goodFiles(dir.path(), 3);
    // Runs in the coordinator's first wait, while the first file is in work on the one slot.
    thr::postToUiThread([] { gBatchStop = 1; });
    EXPECT_TRUE(runRephaseFiles(list, 3, 1, false, false, true).empty());
    EXPECT_TRUE(fs::exists(dir / "Completed/f0.dat"));
    EXPECT_TRUE(fs::exists(dir / "f1.dat"));
    EXPECT_TRUE(fs::exists(dir / "f2.dat"));
}

TEST_F(RephaseRun, ProcessNeedsASelectionAndZeroFilesRunNoPass) {
    popups().expectMessage(kRephaseNoSelectionTitle, kRephaseNoSelectionText);
    EXPECT_EQ(ui::callCtrlCallback(gRephaseQfdPanel, REPHASEQFD_OK, ui::EVENT_COMMIT), -1);
    popups().expectMessage(kRephaseNoSelectionTitle, kRephaseNoSelectionText);
    EXPECT_EQ(BatchRePhaseNEW_callback(gRephaseNewPanel, REPHASENEW_OK, ui::EVENT_COMMIT, nullptr, 0, 0), -1);
    EXPECT_TRUE(runRephaseFiles({}, 0, 6, false, false, true).empty());
}

TEST_F(RephaseRun, SelectionThenProcessRunsAndReleasesIt) {
    os::testing::ScratchFolder dir("rephase");
    const std::vector<std::string> list = goodFiles(dir.path(), 2);
    popups().expectMultiFileSelect("Select Files to Rephase", 1, list);
    ui::callCtrlCallback(gRephaseQfdPanel, REPHASEQFD_FILESELECT, ui::EVENT_COMMIT);
    EXPECT_EQ(gRephaseFileCount, 2);
    ui::displayPanel(gRephaseQfdPanel);
    EXPECT_EQ(ui::callCtrlCallback(gRephaseQfdPanel, REPHASEQFD_OK, ui::EVENT_COMMIT), 0);
    EXPECT_EQ(gRephaseFileCount, 0);
    EXPECT_TRUE(gRephaseFileList.empty());
    EXPECT_TRUE(fs::exists(dir / "Rephased/f1.qfd"));
    bool shown = true;
    ui::getPanelVisible(gRephaseQfdPanel, shown);
    EXPECT_FALSE(shown);
}

TEST_F(RephaseRun, InitThreadActiveClearsTheFirstFlagsOnly) {
    for (std::atomic<int>& flag : gThreadActive)
        flag.store(1);
    InitThreadActive(0);
    EXPECT_EQ(gThreadActive[0].load(), 1);
    InitThreadActive(6);
    for (int k = 0; k < kRephaseBusyFlagCount; ++k)
        EXPECT_EQ(gThreadActive[static_cast<std::size_t>(k)].load(), k < 6 ? 0 : 1) << k;
}

TEST_F(RephaseRun, FillRoutineGivesEveryRecordTheSameThresholds) {
    ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_REPHASESN, 7.5);
    ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_SECTIONS, 12);
    ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_ZEROFILLS, 2);
    SetThreadStaticDataMini(0, 0, 1);
    for (int k = 1; k <= kRephaseRecordCount; ++k) {
        const ProcessData& r = gThreadProcessData[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(r.threadSlot, k);
        EXPECT_EQ(r.rephaseSnThreshold, 7.5);
        EXPECT_EQ(r.rephaseSections, 12);
        EXPECT_EQ(r.zerofills, 2);
        EXPECT_EQ(r.baselineScaler, 200.0);
        EXPECT_EQ(r.saveDelay, 0.0);
    }
}

TEST_F(RephaseRun, PrephasePipelineShowsProgressAndWritesRephasedFiles) {
    os::testing::ScratchFolder dir("prephase");
    const std::vector<std::string> list = goodFiles(dir.path(), 7);
    ProcessFileList3(list, 7, 1, 1);
    double progress = 0;
    ui::getCtrlVal(gRephaseQfdPanel, REPHASEQFD_PROGRESS, progress);
    EXPECT_EQ(progress, 7.0);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(fs::exists(dir / numbered("Rephased/f", i, ".qfd")));
    EXPECT_FALSE(fs::exists(dir / "Phased"));
}

} // namespace
