/*
 * Runs batches of data files through worker threads and reports the failures when a run ends. The
 * callbacks collect file lists, the SetThreadStaticData functions copy panel settings into the
 * shared gThreadProcessData records, and runRephaseFiles then lends those records, the busy flags
 * and a done counter to handOutRephaseFiles. The settings must therefore be in the records before
 * a run starts. The calling thread stays inside the run and, through CoordinatorHost, keeps
 * processing events and posted calls while it waits. Since those events can reach the callbacks
 * again, gRephaseRunActive turns them away until the run is over.
 */
#include "batch/commands/rephase_commands.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/os/atomic_file.h"
#include "platform/threads/thread_pool.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/backends.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "program/batch_state.h"
#include "program/file_dialogs.h"
#include "program/program_handles.h"

#include "panels/batch.h"

namespace {

// The coordinators' longest wait between two passes, s.
constexpr double kPassWaitSeconds = 1.0;

// The workers' sink: each message becomes a message popup on the user-interface thread.
class PostingSink final : public ReportSink {
public:
    void message(std::string_view title, std::string_view text) override {
        // The views are copied into strings because the posted call runs later, when the worker's
        // own text may be gone.
        thr::postToUiThread([t = std::string(title), x = std::string(text)] { ui::messagePopup(t, x); });
    }
};

// Runs pending events and posted calls for up to kPassWaitSeconds, returning early once the
// done counter has moved past seen.
void waitForWorkers(RephaseDoneCounter& done, int seen) {
    // With seen at 3, the wait ends once the counter reads 4, or after about one second if no file
    // finishes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPassWaitSeconds);
    for (;;) {
        ui::processSystemEvents();
        // The user-interface thread is held by the run, so popups posted by PostingSink depend on
        // this call to appear while workers are busy.
        thr::runPostedCalls();
        // Tested after the event processing, so one round of events runs even when the counter has
        // already moved on.
        if (done.get() > seen || std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The coordinators' side of the hand-out: PROGRESS of REPHASEQFD, the batch Stop and the waits.
class CoordinatorHost final : public RephaseRunHost {
public:
    explicit CoordinatorHost(bool showProgress) : showProgress_(showProgress) {}
    void passStarted(int done, int /*total*/) override {
        if (showProgress_)
            ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_PROGRESS, done);
    }
    bool stopRequested() override { return gBatchStop != 0; }
    // The leading :: selects the free function; without it this member would call itself without
    // end.
    void waitForWorkers(RephaseDoneCounter& done, int seen) override { ::waitForWorkers(done, seen); }

private:
    bool showProgress_;
};

// The run's own thread pool as the hand-out's pool.
class ThreadPoolWorkers final : public RephaseWorkerPool {
public:
    explicit ThreadPoolWorkers(thr::ThreadPool& pool) : pool_(pool) {}
    // The slot does not pin the work to a thread: the pool gets the work alone.
    void schedule(int /*slot*/, std::function<void()> work) override { pool_.schedule(std::move(work)); }

private:
    thr::ThreadPool& pool_;
};

RephaseOptions panelOptions() {
    // The settings come from gRephaseQfdPanel, whichever panel the command was started from.
    RephaseOptions o;
    const int p = gRephaseQfdPanel;
    ui::getCtrlVal(p, REPHASEQFD_PHASESN, o.phaseSnThreshold);
    ui::getCtrlVal(p, REPHASEQFD_SECTIONS, o.rephaseSections);
    ui::getCtrlVal(p, REPHASEQFD_REPHASESN, o.rephaseSnThreshold);
    ui::getCtrlVal(p, REPHASEQFD_BASELINE, o.baselineOption);
    ui::getCtrlVal(p, REPHASEQFD_ZEROFILLS, o.zerofills);
    ui::getCtrlVal(p, REPHASEQFD_BLINESCALER, o.baselineScaler);
    return o;
}

void reportFailures(const std::vector<RephaseFailure>& failures) {
    if (failures.empty())
        return;
    std::string text = "These files were not processed:";
    for (const RephaseFailure& f : failures)
        text += "\n" + f.path + ": " + f.reason;
    ui::messagePopup(kRephaseFailuresTitle, text);
}

// List and count are cleared together, because noSelection looks at the count alone.
void releaseSelection() {
    gRephaseFileList.clear();
    gRephaseFileCount = 0;
}

bool noSelection() {
    if (gRephaseFileCount >= 1)
        return false;
    ui::messagePopup(kRephaseNoSelectionTitle, kRephaseNoSelectionText);
    return true;
}

} // namespace

// Callable from a worker: the picture is taken on the user-interface thread and the worker gets
// its status back. A quality above 0 writes a JPEG, 0 or less uses the other picture writer. cause
// is set only when -1 is returned.
int UiThreadOutputHost::savePanelPicture(int panel, const std::string& path, int quality,
                                         std::string& cause) {
    std::string why;
    const int status = thr::callOnUiThread([&] {
        // Cleared first, so that a cause read after a failure belongs to this write and not to an
        // earlier one.
        os::clearWriteFailureCause();
        const int s = quality > 0 ? ui::savePanelDisplayToJpegFile(panel, path, quality)
                                  : ui::savePanelDisplayToFile(panel, path);
        if (s == ui::UIE_BAD_PANEL)
            why = "The panel is not loaded";
        else if (s == ui::UIE_NO_DISPLAY)
            why = "No display is attached to picture the panel";
        else if (s != ui::UIE_OK)
            why = os::lastWriteFailureCause().empty() ? "The picture could not be written"
                                                      : os::lastWriteFailureCause();
        return s;
    });
    if (status == ui::UIE_OK)
        return 0;
    cause = why;
    return -1;
}

std::vector<RephaseFailure> runRephaseFiles(const std::vector<std::string>& list, int n, int slots,
                                            bool prephase, bool showProgress, bool report,
                                            RephaseWorkerPool* pool) {
    // A count beyond the list is cut to its size and a negative one becomes 0: with 3 files, n = 5
    // gives 3 and n = -1 gives 0.
    n = std::clamp(n, 0, static_cast<int>(list.size()));
    // Each slot needs its own busy flag, so the flag count is the upper limit.
    slots = std::clamp(slots, 1, kRephaseBusyFlagCount);
    // A reference to the global counter of this kind of run, so creating and resetting it below
    // acts on the global itself.
    std::unique_ptr<RephaseDoneCounter>& doneVar = prephase ? gFilesDone : gFilesDone4;
    doneVar = std::make_unique<RephaseDoneCounter>();
    std::optional<ThreadPoolWorkers> ownPool;
    // A pool passed in is used as it is; otherwise one with a thread per slot is made for this run
    // only.
    if (pool == nullptr) {
        gBatchThreadPool = std::make_unique<thr::ThreadPool>(slots);
        pool = &ownPool.emplace(*gBatchThreadPool);
    }
    InitThreadActive(slots);
    gRephaseRunActive = true;
    // A Stop left over from an earlier run would otherwise end this one.
    gBatchStop = 0;
    PostingSink sink;
    UiThreadOutputHost output;
    CoordinatorHost host(showProgress);
    RephaseRun run;
    run.slots = slots;
    run.prephase = prephase;
    run.records = gThreadProcessData.data();
    run.busyFlags = gThreadActive.data();
    run.filesDone = doneVar.get();
    run.sink = &sink;
    run.output = &output;
    const std::vector<std::string> files(list.begin(), list.begin() + n);
    // Blocks until the run is over. The sink, output and host are locals of this function, so no
    // worker may use them after this returns.
    std::vector<RephaseFailure> result = handOutRephaseFiles(files, run, *pool, host);
    // Every handed-out worker has counted its file; the pool ends with nothing left to run.
    ownPool.reset();
    // The adapter goes first, since it holds a reference to this pool.
    gBatchThreadPool.reset();
    // Read before the counter is destroyed, for the final progress value.
    const int done = doneVar->get();
    doneVar.reset();
    // Shows messages that workers posted after the last wait, ahead of the failure list.
    thr::runPostedCalls();
    if (showProgress)
        ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_PROGRESS, done);
    gRephaseRunActive = false;
    if (report)
        reportFailures(result);
    return result;
}

int InitThreadActive(int n) {
    return InitThreadActive(gThreadActive.data(), kRephaseBusyFlagCount, n);
}

int SetThreadStaticDataMini(int /*count*/, int harmonic, int /*ignored*/) {
    // The panel is read once, so all records get the same settings; they differ only in their
    // 1-based number k, kept at index k - 1.
    const RephaseOptions options = panelOptions();
    for (int k = 1; k <= kRephaseRecordCount; ++k)
        setRephaseRecordOptions(gThreadProcessData[k - 1], options, k, harmonic);
    return 0;
}

int SetThreadStaticData(int count, int harmonic, int ignored) {
    return SetThreadStaticDataMini(count, harmonic, ignored);
}

// Sets only the records of the worker slots. The two arguments replace the panel's values, and
// each record keeps the harmonic it already had.
int SetThreadStaticData3(int baselineOption, int zeroFills) {
    RephaseOptions options = panelOptions();
    options.baselineOption = baselineOption;
    options.zerofills = zeroFills;
    for (int k = 1; k <= kRephaseWorkerSlots; ++k)
        setRephaseRecordOptions(gThreadProcessData[k - 1], options, k, gThreadProcessData[k - 1].harmonic);
    return 0;
}

int ProcessFileList4_RP(const std::vector<std::string>& list, int n, int /*ignored*/, int selector) {
    if (selector != 0)
        SetThreadStaticDataMini(n, 0, 1);
    else
        SetThreadStaticData(n, 0, 1);
    runRephaseFiles(list, n, kRephaseWorkerSlots, false, false, true);
    return 0;
}

int ProcessFileList3(const std::vector<std::string>& list, int count, int baselineOption, int zeroFills) {
    // The range ends at the file count, so the bar is full when the done counter reaches it.
    ui::setCtrlRange(gRephaseQfdPanel, REPHASEQFD_PROGRESS, 0.0, std::max(count, 0));
    SetThreadStaticData3(baselineOption, zeroFills);
    runRephaseFiles(list, count, kRephaseWorkerSlots, true, true, true);
    return 0;
}

int ProcessFileList3Omega(const std::vector<std::string>& list, int count) {
    // Baseline option 0 and one zero fill are fixed here; the other settings still come from the
    // panel.
    SetThreadStaticData3(0, 1);
    runRephaseFiles(list, count, kRephaseWorkerSlots, true, false, true);
    return 0;
}

int BatchRePhaseQFDFileSelect_callback(int /*panel*/, int /*control*/, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT || gRephaseRunActive)
        return 0;
    // The old selection is dropped before the dialog opens, so cancelling leaves nothing selected.
    releaseSelection();
    int count = 0;
    std::vector<std::string> files;
    if (MultiFileSelectPopupinThread("", "*.dat", "*.*", "Select Files to Rephase", 0, 0, 1, count, files) ==
            1 &&
        !files.empty()) {
        gRephaseFileList = std::move(files);
        gRephaseFileCount = static_cast<int>(gRephaseFileList.size());
    }
    return 0;
}

int BatchRePhaseQFD_callback(int panel, int /*control*/, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT || gRephaseRunActive)
        return 0;
    if (noSelection())
        return -1;
    ui::setWaitCursor(true);
    // A copy, so the run does not depend on the global list while events are processed.
    const std::vector<std::string> list = gRephaseFileList;
    ProcessFileList4_RP(list, gRephaseFileCount, 0, 1);
    releaseSelection();
    ui::hidePanel(panel);
    ui::setWaitCursor(false);
    return 0;
}

int BatchRePhaseNEW_callback(int panel, int /*control*/, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT || gRephaseRunActive)
        return 0;
    if (noSelection())
        return -1;
    releaseSelection();
    ui::hidePanel(panel);
    return 0;
}

int GoThreadedSkinny_callback(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT || gRephaseRunActive)
        return 0;
    // gRephaseRunActive is set only once the run starts, so dimming is what blocks a second click
    // while the file dialog is open.
    ui::setCtrlDimmed(panel, control, true);
    int baseline = 0;
    int zeroFills = 0;
    ui::getCtrlVal(gRephaseQfdPanel, REPHASEQFD_BASELINE, baseline);
    ui::getCtrlVal(gRephaseQfdPanel, REPHASEQFD_ZEROFILLS, zeroFills);
    int count = 0;
    std::vector<std::string> files;
    if (MultiFileSelectPopupinThread("", "*.dat", "", "Files", 0, 0, 1, count, files) != 1 || files.empty())
        return 1;
    ProcessFileList3(files, static_cast<int>(files.size()), baseline, zeroFills);
    ui::setCtrlDimmed(panel, control, false);
    return 0;
}

void registerRephaseCallbacks() {
    ui::registerControlCallback("BatchRePhaseQFDFileSelect_callback", BatchRePhaseQFDFileSelect_callback);
    ui::registerControlCallback("BatchRePhaseQFD_callback", BatchRePhaseQFD_callback);
    ui::registerControlCallback("BatchRePhaseNEW_callback", BatchRePhaseNEW_callback);
    ui::registerControlCallback("GoThreadedSkinny_callback", GoThreadedSkinny_callback);
}
