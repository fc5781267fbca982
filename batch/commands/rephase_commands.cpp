#include "batch/commands/rephase_commands.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <string_view>
#include <thread>

#include "platform/threads/thread_pool.h"
#include "platform/threads/ui_queue.h"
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
        thr::postToUiThread([t = std::string(title), x = std::string(text)] { ui::messagePopup(t, x); });
    }
};

// Runs pending events and posted calls for up to kPassWaitSeconds, returning early once the
// done counter has moved past seen.
void waitForWorkers(RephaseDoneCounter& done, int seen) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPassWaitSeconds);
    for (;;) {
        ui::processSystemEvents();
        thr::runPostedCalls();
        if (done.get() > seen || std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

RephaseOptions panelOptions() {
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

std::vector<RephaseFailure> runRephaseFiles(const std::vector<std::string>& list, int n, int slots,
                                            bool prephase, bool showProgress, bool report) {
    n = std::clamp(n, 0, static_cast<int>(list.size()));
    slots = std::clamp(slots, 1, kRephaseBusyFlagCount);
    std::unique_ptr<RephaseDoneCounter>& doneVar = prephase ? gFilesDone : gFilesDone4;
    doneVar = std::make_unique<RephaseDoneCounter>();
    RephaseDoneCounter& counter = *doneVar;
    gBatchThreadPool = std::make_unique<thr::ThreadPool>(slots);
    InitThreadActive(slots);
    gRephaseRunActive = true;
    gBatchStop = 0;
    PostingSink sink;
    thr::ThreadSafe<std::vector<RephaseFailure>> failures;
    const std::vector<std::string> files(list.begin(), list.begin() + n);
    const std::vector<int> clashList = rephaseOutputClashes(files);
    const std::set<int> clashes(clashList.begin(), clashList.end());

    int total = n;
    int done = 0;
    int next = 0;
    while (done < total) {
        if (showProgress)
            ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_PROGRESS, done);
        if (next < total && gBatchStop != 0) {
            total = next; // the Stop button: no further file is handed out
            continue;
        }
        if (next < total) {
            if (clashes.count(next) != 0) {
                failures.with([&](std::vector<RephaseFailure>& f) {
                    f.push_back({files[next], kRephaseClashReason});
                });
                counter.increment();
                ++next;
                continue;
            }
            int slot = -1;
            for (int k = 0; k < slots; ++k) {
                if (gThreadActive[k].load(std::memory_order_acquire) == 0) {
                    slot = k;
                    break;
                }
            }
            if (slot >= 0) {
                gThreadActive[slot].store(1, std::memory_order_relaxed);
                ProcessData* record = &gThreadProcessData[slot];
                record->path = files[next];
                const RephaseWorkerLinks links{&counter, &gThreadActive[slot], &failures, &sink};
                if (prephase)
                    gBatchThreadPool->schedule([record, links] { ProcessFile2Threaded(record, links); });
                else
                    gBatchThreadPool->schedule([record, links] { ProcessFile4Threaded(record, links); });
                ++next;
                continue;
            }
            done = std::max(done, counter.get());
            waitForWorkers(counter, done);
            continue;
        }
        const int value = counter.get();
        if (value > done) {
            done = value;
            continue;
        }
        waitForWorkers(counter, done);
    }
    // Every handed-out worker has counted its file; the pool ends with nothing left to run.
    gBatchThreadPool.reset();
    doneVar.reset();
    thr::runPostedCalls();
    if (showProgress)
        ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_PROGRESS, done);
    gRephaseRunActive = false;
    std::vector<RephaseFailure> result = failures.get();
    if (report)
        reportFailures(result);
    return result;
}

int InitThreadActive(int n) {
    return InitThreadActive(gThreadActive.data(), kRephaseBusyFlagCount, n);
}

int SetThreadStaticDataMini(int /*count*/, int harmonic, int /*ignored*/) {
    const RephaseOptions options = panelOptions();
    for (int k = 1; k <= kRephaseRecordCount; ++k)
        setRephaseRecordOptions(gThreadProcessData[k - 1], options, k, harmonic);
    return 0;
}

int SetThreadStaticData(int count, int harmonic, int ignored) {
    return SetThreadStaticDataMini(count, harmonic, ignored);
}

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
    ui::setCtrlRange(gRephaseQfdPanel, REPHASEQFD_PROGRESS, 0.0, std::max(count, 0));
    SetThreadStaticData3(baselineOption, zeroFills);
    runRephaseFiles(list, count, kRephaseWorkerSlots, true, true, true);
    return 0;
}

int ProcessFileList3Omega(const std::vector<std::string>& list, int count) {
    SetThreadStaticData3(0, 1);
    runRephaseFiles(list, count, kRephaseWorkerSlots, true, false, true);
    return 0;
}

int BatchRePhaseQFDFileSelect_callback(int /*panel*/, int /*control*/, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT || gRephaseRunActive)
        return 0;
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
