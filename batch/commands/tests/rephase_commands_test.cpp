/*
 * Runs the rephase batch on generated transients in scratch folders and checks which files end up
 * in Phased, Rephased, Completed and Snapshot. The test thread plays the user-interface thread:
 * the coordinator runs posted calls while it waits, and tests use this to raise the stop flag or
 * finish a worker at a chosen moment. Worker settings travel from the panel controls through
 * SetThreadStaticDataMini into one record per slot, so a changed control needs a new fill before
 * the run. The batch state is global, and the fixture therefore resets it around each test.
 */
#include "batch/commands/rephase_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "batch/tests/rephase_test_support.h"
#include "panels/panel_resources.h"
#include "platform/os/testing.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/backends.h"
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
        // Comes before the panel handles and records are filled, so the reset cannot undo them.
        resetProgramState();
        gRephaseQfdPanel = ui::loadPanel(0, "batch.uir", REPHASEQFD);
        gRephaseNewPanel = ui::loadPanel(0, "batch.uir", REPHASENEW);
        // Fills the slot records from the controls as loaded, for the tests that start a run
        // without changing a setting.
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
            // The seed depends only on the index: f2.dat has the same noise in any folder, yet
            // differs from f1.dat, so results swapped between workers would show.
            t.seed = 1000u + static_cast<unsigned>(i);
            const std::string path = folder + "/" + numbered("f", i, ".dat");
            rephase_test::writeFile(path, t);
            list.push_back(path);
        }
        return list;
    }
};

// Each run gets its own folder because a run moves its sources to Completed. Equal seeds make the
// two input sets the same, so any difference in the output bytes comes from the number of workers.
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
            // Two empty strings would pass the comparison below, so one side must hold data.
            ASSERT_FALSE(x.empty()) << sub << name;
            EXPECT_EQ(x, y) << sub << name;
        }
        EXPECT_TRUE(fs::exists(six / ("Completed/" + name + ".dat")));
    }
    // The pool and the counter exist only during a run; both pointers are null again once it
    // returns.
    EXPECT_EQ(gBatchThreadPool, nullptr);
    EXPECT_EQ(gFilesDone4, nullptr);
}

TEST_F(RephaseRun, BadFilesAreReportedOnceAndTheOthersFinish) {
    os::testing::ScratchFolder dir("rephase");
    std::vector<std::string> list = goodFiles(dir.path(), 26);
    Transient t;
    rephase_test::writeFile(dir / "trunc.dat", t, 16384); // declares more than it holds
    // Bytes from a fixed formula, the first two being 13 and 151, so the file has no readable
    // header and is the same on each run.
    std::string junk(3000, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 7919u + 13u) % 251u);
    rephase_test::writeBytes(dir / "junk.dat", junk);
    Transient shortOne;
    shortOne.points = 1000;
    shortOne.bins = {100};
    rephase_test::writeFile(dir / "short.dat", shortOne);
    // It stands last in the list, so f3.dat has been handed out by the time this one comes up and
    // the later file is the one refused.
    rephase_test::writeFile(dir / "f3.new", t); // the same outputs as f3.dat
    // Inserting in rising order makes 5, 11 and 17 the final positions, with good files between
    // the bad ones. The list then holds 26 + 3 + 1 = 30 entries, the count passed to the run.
    list.insert(list.begin() + 5, dir / "trunc.dat");
    list.insert(list.begin() + 11, dir / "junk.dat");
    list.insert(list.begin() + 17, dir / "short.dat");
    list.push_back(dir / "f3.new");
    // Four files fail but only two raise a message of their own; the closing report covers all
    // four.
    popups().expectMessage("File Input Error", ui::containing(""));
    popups().expectMessage("File Input Error", ui::containing(""));
    popups().expectMessage(kRephaseFailuresTitle, ui::containing("These files were not processed:"));
    const std::vector<RephaseFailure> failed = runRephaseFiles(list, 30, 6, false, false, true);
    ASSERT_EQ(failed.size(), 4u);
    int complete = 0;
    for (int i = 0; i < 26; ++i) {
        const std::string name = numbered("f", i);
        // A file adds 1 only if both outputs exist and its source has been moved.
        complete += fs::exists(dir / ("Phased/" + name + ".qfd")) &&
                    fs::exists(dir / ("Rephased/" + name + ".qfd")) &&
                    fs::exists(dir / ("Completed/" + name + ".dat"));
    }
    EXPECT_EQ(complete, 26);
    for (const char* name : {"trunc.dat", "junk.dat", "short.dat", "f3.new"})
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    // One report at the end names each failed file once.
    ASSERT_FALSE(popups().shown().empty());
    const std::string report = popups().shown().back().text;
    for (const char* name : {"trunc.dat", "junk.dat", "short.dat", "f3.new"}) {
        // The line break before the full path and the colon after it tie the match to a whole
        // report entry, not to a name inside another text.
        std::string line(1, '\n');
        line += dir / name;
        line += ": ";
        const std::size_t at = report.find(line);
        EXPECT_NE(at, std::string::npos) << name;
        // Searching again from one past the first hit proves the entry is unique. Had the first
        // search failed, at + 1 would wrap to 0 and the search would simply fail again.
        EXPECT_EQ(report.find(line, at + 1), std::string::npos) << name;
    }
    EXPECT_EQ(report.find("f0.dat"), std::string::npos);
}

TEST_F(RephaseRun, StopEndsTheHandOutBetweenFiles) {
    os::testing::ScratchFolder dir("rephase");
    const std::vector<std::string> list = goodFiles(dir.path(), 3);
    // Runs in the coordinator's first wait, while the first file is in work on the one slot.
    thr::postToUiThread([] { gBatchStop = 1; });
    // The file in work is still completed, and files that were never handed out stay in place
    // without counting as failures.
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
    // No popup is expected here: an empty list is not an error at this level, unlike pressing OK
    // without a selection.
    EXPECT_TRUE(runRephaseFiles({}, 0, 6, false, false, true).empty());
}

TEST_F(RephaseRun, SelectionThenProcessRunsAndReleasesIt) {
    os::testing::ScratchFolder dir("rephase");
    const std::vector<std::string> list = goodFiles(dir.path(), 2);
    popups().expectMultiFileSelect("Select Files to Rephase", 1, list);
    ui::callCtrlCallback(gRephaseQfdPanel, REPHASEQFD_FILESELECT, ui::EVENT_COMMIT);
    EXPECT_EQ(gRephaseFileCount, 2);
    // The panel is shown first so that finding it hidden at the end proves the OK callback closed
    // it.
    ui::displayPanel(gRephaseQfdPanel);
    EXPECT_EQ(ui::callCtrlCallback(gRephaseQfdPanel, REPHASEQFD_OK, ui::EVENT_COMMIT), 0);
    EXPECT_EQ(gRephaseFileCount, 0);
    EXPECT_TRUE(gRephaseFileList.empty());
    EXPECT_TRUE(fs::exists(dir / "Rephased/f1.qfd"));
    // Starts true, so a read that writes nothing would fail the check below.
    bool shown = true;
    ui::getPanelVisible(gRephaseQfdPanel, shown);
    EXPECT_FALSE(shown);
}

TEST_F(RephaseRun, InitThreadActiveClearsTheFirstFlagsOnly) {
    for (std::atomic<int>& flag : gThreadActive)
        flag.store(1);
    // A count of 0 must leave even the first flag alone.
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
    // SetUp has already filled the records from the old control values, so they must be filled
    // again.
    SetThreadStaticDataMini(0, 0, 1);
    for (int k = 1; k <= kRephaseRecordCount; ++k) {
        // Records are stored from index 0 but number themselves from 1: record 4 is at index 3.
        const ProcessData& r = gThreadProcessData[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(r.threadSlot, k);
        EXPECT_EQ(r.rephaseSnThreshold, 7.5);
        EXPECT_EQ(r.rephaseSections, 12);
        EXPECT_EQ(r.zerofills, 2);
        EXPECT_EQ(r.baselineScaler, 200.0);
        EXPECT_EQ(r.saveDelay, 0.0);
    }
}

// This path counts finished files on the progress control, 7 for 7 files, and writes no Phased
// folder.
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

// A pool the test drives: it keeps each scheduled worker until the test finishes it, on the
// user-interface thread, one per wait of the coordinator.
class ScriptedPool final : public RephaseWorkerPool {
public:
    // Values copied at the moment of the hand-out, because a later file on the same slot reuses
    // the record.
    struct HandOut {
        int slot;
        std::string path;
        double rephaseSn;
        int sections;
    };
    std::vector<HandOut> handOuts;
    // Keyed by slot in rising order, so begin() is the lowest slot that still has work.
    std::map<int, std::function<void()>> waiting;

    // Stores the work and returns at once, so the slot stays busy until a posted call finishes it.
    // The slot counts from 0 and indexes the records directly.
    void schedule(int slot, std::function<void()> work) override {
        const ProcessData& r = gThreadProcessData[static_cast<std::size_t>(slot)];
        handOuts.push_back({slot, r.path, r.rephaseSnThreshold, r.rephaseSections});
        waiting[slot] = std::move(work);
    }

    // Posts a call that finishes the workers of `first` in this order, then the others, lowest
    // slot first: one in each of the coordinator's waits, and only once the coordinator has
    // handed out a file since the last one (or handed out all `total`).
    void finishInWaits(std::vector<int> first, std::size_t total) {
        // The call posts itself again until all is done, so the pool must outlive the run. The
        // total must be the number of files the run really hands out; with a larger one the call
        // would never stop posting.
        thr::postToUiThread([this, first, total]() mutable {
            // With seven files, slot 3 is finished after six hand-outs. The count is still 6 until
            // the seventh file goes out, so no second slot can come free before it and slot 3 is
            // the only choice. At 7 of 7 the rest may finish without further hand-outs.
            const bool handedOut = handOuts.size() != handOutsAtLastFinish_ || handOuts.size() == total;
            if (handedOut && !waiting.empty()) {
                int slot = waiting.begin()->first;
                if (!first.empty()) {
                    slot = first.front();
                    first.erase(first.begin());
                }
                // A slot named in first must have work waiting, since at() throws otherwise. The
                // entry is removed before the work runs, leaving the slot free for the next
                // schedule.
                std::function<void()> work = std::move(waiting.at(slot));
                waiting.erase(slot);
                handOutsAtLastFinish_ = handOuts.size();
                work();
            }
            if (!waiting.empty() || handOuts.size() < total)
                finishInWaits(first, total);
        });
    }

private:
    std::size_t handOutsAtLastFinish_ = 0;
};

TEST_F(RephaseRun, OneFileUsesOneSlot) {
    os::testing::ScratchFolder dir("rephase");
    const std::vector<std::string> list = goodFiles(dir.path(), 3);
    ScriptedPool pool;
    pool.finishInWaits({}, 1);
    // The count, not the length of the list, limits the run: two of the three files are left
    // untouched although more slots are free.
    EXPECT_TRUE(runRephaseFiles(list, 1, kRephaseWorkerSlots, false, false, true, &pool).empty());
    ASSERT_EQ(pool.handOuts.size(), 1u);
    EXPECT_EQ(pool.handOuts[0].slot, 0);
    EXPECT_EQ(pool.handOuts[0].path, list[0]);
    EXPECT_TRUE(fs::exists(dir / "Completed/f0.dat"));
    EXPECT_TRUE(fs::exists(dir / "f1.dat"));
    EXPECT_EQ(gFilesDone4, nullptr);
}

TEST_F(RephaseRun, TheSeventhFileGoesToTheFirstFreedSlotWithTheSameThresholds) {
    os::testing::ScratchFolder dir("rephase");
    const std::vector<std::string> list = goodFiles(dir.path(), 7);
    ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_REPHASESN, 7.5);
    ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_SECTIONS, 12);
    // Copies the two changed settings into the records, from which the scripted pool reads them at
    // each hand-out.
    SetThreadStaticDataMini(7, 0, 1);
    ScriptedPool pool;
    pool.finishInWaits({3}, 7); // slot 3 (record 4) finishes first
    EXPECT_TRUE(runRephaseFiles(list, 7, kRephaseWorkerSlots, false, false, true, &pool).empty());
    ASSERT_EQ(pool.handOuts.size(), 7u);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        const ScriptedPool::HandOut& h = pool.handOuts[static_cast<std::size_t>(k)];
        EXPECT_EQ(h.path, list[static_cast<std::size_t>(k)]); // list order
        EXPECT_EQ(h.slot, k < 6 ? k : 3);                     // lowest free slot
        EXPECT_EQ(h.rephaseSn, 7.5);
        EXPECT_EQ(h.sections, 12);
        EXPECT_TRUE(fs::exists(dir / numbered("Completed/f", k, ".dat")));
    }
    // Each worker has to clear its busy flag, including slot 3, which was used twice.
    for (const std::atomic<int>& flag : gThreadActive)
        EXPECT_EQ(flag.load(), 0);
}

TEST_F(RephaseRun, ACountOfZeroRunsNoPass) {
    os::testing::ScratchFolder dir("prephase");
    const std::vector<std::string> list = goodFiles(dir.path(), 2);
    ScriptedPool pool;
    EXPECT_TRUE(runRephaseFiles(list, 0, kRephaseWorkerSlots, false, true, true, &pool).empty());
    EXPECT_TRUE(pool.handOuts.empty());
    ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_PROGRESS, 1);
    ProcessFileList3(list, 0, 1, 1);
    // Both start at -1, so the check for 0 passes only if the range was really read. The upper
    // limit follows the file count, here 0.
    double low = -1;
    double high = -1;
    ui::getCtrlRange(gRephaseQfdPanel, REPHASEQFD_PROGRESS, low, high);
    EXPECT_EQ(high, 0.0);
    EXPECT_FALSE(fs::exists(dir / "Rephased"));
    EXPECT_TRUE(fs::exists(dir / "f0.dat"));
    EXPECT_EQ(gBatchThreadPool, nullptr);
}

// A display that records the pictures it is asked for and the thread that asks.
class RecordingDisplay final : public ui::RenderBackend {
public:
    struct Picture {
        int panel;
        std::string path;
        int quality;
        bool onUiThread;
    };
    std::vector<Picture> pictures;
    // Refuses, as printCtrl does, so only the JPEG call can deliver a picture.
    int savePanelDisplayToFile(int, const std::string&) override { return ui::UIE_FAILED; }
    int savePanelDisplayToJpegFile(int panel, const std::string& path, int quality) override {
        // The thread is noted inside the call itself, which is what shows where the grab took
        // place.
        pictures.push_back({panel, path, quality, thr::onUiThread()});
        rephase_test::writeBytes(path, "\xff\xd8\xff");
        return ui::UIE_OK;
    }
    int printCtrl(int, int, const std::string&, bool, std::string&) override { return ui::UIE_FAILED; }
};

TEST_F(RephaseRun, AWorkersSnapshotIsGrabbedOnTheUserInterfaceThread) {
    os::testing::ScratchFolder dir("rephase");
    RecordingDisplay display;
    ui::RenderBackend* previous = ui::setRenderBackend(&display);
    struct Case {
        const char* name;
        int panel;
        bool taken;
    };
    // A loaded panel gives a picture, panel 0 asks for none and still succeeds, and 9999 is no
    // loaded panel, so its save fails with -1.
    const Case cases[] = {{"a1.dat", gRephaseQfdPanel, true}, {"a2.dat", 0, false}, {"a3.dat", 9999, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = dir / c.name;
        rephase_test::writeBytes(src, "Data:\n");
        ProcessData r;
        r.path = src;
        r.pointCount = 8;
        r.zoomCount = 2;
        r.absorption = sig::FloatArray::zeros(8);
        UiThreadOutputHost host;
        RecordingSink sink;
        std::atomic<bool> finished{false};
        RephaseOutputResult result;
        std::thread worker([&] {
            // The result is written before the release store, which pairs with the acquire load in
            // the loop below.
            result = SaveandRenameFilesThreaded(r, 1, c.panel, 1, 0, 1, 1, 0.0, sink, &host);
            finished.store(true, std::memory_order_release);
        });
        // This thread must keep running posted calls while the worker is busy; joining at once
        // would leave a worker that waits for its snapshot waiting forever. The timeout lets the
        // loop look at the flag again when nothing is posted.
        while (!finished.load(std::memory_order_acquire))
            if (thr::waitForPostedCalls(0.05))
                thr::runPostedCalls();
        worker.join();
        EXPECT_EQ(result.status, c.panel == 9999 ? -1 : 0);
        EXPECT_EQ(fs::exists(src), c.panel == 9999); // a picture that fails keeps the source
    }
    // The display is a local object, so the earlier backend is put back before it goes out of
    // scope.
    ui::setRenderBackend(previous);
    // One picture for three cases: the unknown panel is turned down before the display is asked.
    ASSERT_EQ(display.pictures.size(), 1u);
    EXPECT_EQ(display.pictures[0].panel, gRephaseQfdPanel);
    EXPECT_EQ(display.pictures[0].path, dir / "Snapshot/a1.jpg");
    EXPECT_EQ(display.pictures[0].quality, 80);
    EXPECT_TRUE(display.pictures[0].onUiThread);
    EXPECT_TRUE(fs::exists(dir / "Snapshot/a1.jpg"));
    EXPECT_FALSE(fs::exists(dir / "Snapshot/a2.jpg"));
}

} // namespace
