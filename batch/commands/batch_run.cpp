#include "batch/commands/batch_run.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "batch/batch_autocal.h"
#include "batch/batch_file_work.h"
#include "batch/batch_list_namer.h"
#include "batch/batch_max_table.h"
#include "batch/batch_peak_list.h"
#include "batch/batch_peaks.h"
#include "batch/batch_run_settings.h"
#include "batch/batch_run_summary.h"
#include "batch/commands/batch_panels.h"
#include "batch/commands/batch_peak_commands.h"
#include "peaks/commands/calibration_table.h"
#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/signal/kept_arrays.h"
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
#include "program/peaks_state.h"
#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/settings_state.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/commands/zov_commands.h"
#include "spectrum/file_write_result.h"
#include "spectrum/xcalibur_reader.h"
#include "transform/commands/chain_commands.h"
#include "windows/data_file_reading.h"
#include "windows/vendor_file_reading.h"

#include "panels/batch.h"
#include "panels/roroziri.h"

namespace {

bool loaded(int panel) {
    return panel > 0 && ui::findPanel(panel) != nullptr;
}

int intOf(int panel, int control) {
    int v = 0;
    ui::getCtrlVal(panel, control, v);
    return v;
}

double doubleOf(int panel, int control) {
    double v = 0.0;
    ui::getCtrlVal(panel, control, v);
    return v;
}

// The status text of the running panel, drawn at once.
void status(int panel, int control, const char* text) {
    if (!loaded(panel))
        return;
    ui::setCtrlVal(panel, control, text);
    ui::processDrawEvents();
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

// What the run did so far, for its closing message, and how it tells a file's failure: a
// visible run shows each failure's message with the file's name under it; a quiet run, left
// alone, keeps them for the closing message and goes on.
struct RunTally {
    int count = 0;     // files in the list
    int processed = 0; // files done without a failure
    std::vector<BatchFileFailure> failures;
    std::string fileName;   // the file in work
    std::string cause;      // its first failure
    std::string stopReason; // a write that the disk refused: the run ends after this file

    bool stopped() const { return !stopReason.empty(); }
    static bool quiet() { return gBatchQuiet != 0; }

    // The file in work failed for cause.
    void fail(const std::string& why) {
        gBatchFileFailed = 1;
        if (cause.empty())
            cause = why;
    }
    // A failure told as title / text, with detail (may be empty) after the file's name.
    void tell(const std::string& title, const std::string& text, const std::string& detail = {}) {
        if (!quiet())
            ui::messagePopup(title, text + "\n" + fileName + (detail.empty() ? "" : "\n" + detail));
        fail(detail.empty() ? text : text + " (" + detail + ")");
    }
    // A write into folder failed (its cause and error just reported by the writer). A full or
    // read-only disk, or a folder the user may not write, stops the run with one message.
    void writeFailed(const std::string& folder, const std::string& target) {
        writeFailed(folder, target, os::lastWriteFailureCause(), os::lastWriteFailureError());
    }
    void writeFailed(const std::string& folder, const std::string& target, const std::string& why,
                     int error) {
        fail(fileNameOf(target) + " could not be written: " + (why.empty() ? "write failed" : why));
        stopForWrite(folder, why, error);
    }
    // A write into folder failed with error: a full or read-only disk stops the run (once).
    void stopForWrite(const std::string& folder, const std::string& why, int error) {
        if (stopped() || !batchWriteStopsRun(error))
            return;
        stopReason = "The run stopped: the folder " + folder + " cannot take the outputs: " + why;
        ui::messagePopup(kFileWriteErrorTitle, stopReason);
    }
    // Ends the file in work; true when it failed.
    bool endFile() {
        const bool failed = gBatchFileFailed != 0 || !cause.empty();
        if (failed)
            failures.push_back(
                {fileName, cause.empty() ? std::string("The file could not be processed") : cause});
        else
            ++processed;
        cause.clear();
        gBatchFileFailed = 0;
        return failed;
    }
};

// Whether a failed write of the run (with the system's error number) shows its own "File
// Error": not in a quiet run, and not for the write that stops the run (which says so once).
bool showsWriteError(int error) {
    return gBatchRunning == 0 || (gBatchQuiet == 0 && !batchWriteStopsRun(error));
}

// The same for the last write on this thread that failed.
bool showsWriteError() {
    return showsWriteError(os::lastWriteFailureError());
}

// A table file of the run: its text so far, written whole through the atomic writer after
// every change, so that the file on disk always holds whole rows.
struct TableFile {
    std::string path;
    std::string text;

    // 0, or -1 after "File Error".
    int flush() const {
        os::clearWriteFailureCause();
        if (os::writeFileAtomically(path, text) == 0)
            return 0;
        if (showsWriteError())
            showFileWriteError(path, os::lastWriteFailureCause());
        return -1;
    }
    int append(const std::string& more) {
        text += more;
        return flush();
    }
    // append in a run: a failure is the file's, and a full disk stops the run.
    int append(const std::string& more, RunTally& tally) {
        if (tally.stopped())
            return -1;
        if (append(more) == 0)
            return 0;
        tally.writeFailed(folderOf(path), path);
        return -1;
    }
};

// The five summary tables, in the order they are created.
struct SummaryTables {
    std::array<TableFile, 5> files; // Total_Abundance, A_Term, B_Term, Mass_Accuracy, Abundance

    // Creates (truncates) the five files; false after a message naming the one that failed
    // (the ones already created stay empty).
    bool create(const std::string& folder, const std::string& totalAbundanceFolder) {
        const char* names[] = {kSummaryTotalAbundance, kSummaryATerm, kSummaryBTerm, kSummaryMassAccuracy,
                               kSummaryAbundance};
        for (std::size_t k = 0; k < files.size(); ++k) {
            files[k].path = joinPath(k == 0 ? totalAbundanceFolder : folder, names[k]);
            files[k].text.clear();
            if (files[k].flush() != 0)
                return false;
        }
        return true;
    }
};

// The controls a run reads, by panel kind.
struct RunPanel {
    int panel;
    bool qfd;
    int ok, cancel, stop, filename, message, finished, scans;

    static RunPanel of(int panel, bool qfd) {
        if (qfd)
            return {panel,
                    true,
                    BATCHQFD_OK,
                    BATCHQFD_CANCEL,
                    BATCHQFD_STOP,
                    BATCHQFD_FILENAME,
                    BATCHQFD_MESSAGE,
                    BATCHQFD_FINISHED,
                    BATCHQFD_SCANS};
        return {panel,          false,         BATCH_OK,       BATCH_CANCEL, BATCH_STOP,
                BATCH_FILENAME, BATCH_MESSAGE, BATCH_FINISHED, BATCH_SCANS};
    }
};

// Quiet mode: the progress panel in place of the batch panel and the main window.
struct QuietCounters {
    int passed = 0;
    int failed = 0;
};

void enterQuietMode(const RunPanel& rp, int count) {
    gBatchQuiet = 1;
    gBatchFileFailed = 0;
    if (loaded(rp.panel))
        ui::hidePanel(rp.panel);
    if (loaded(gMainPanel))
        ui::hidePanel(gMainPanel);
    gQuietBatchPanel = ui::loadPanel(0, "batch.uir", QUIETBATCH);
    if (gQuietBatchPanel <= 0) {
        gBatchQuiet = 0;
        ui::displayPanel(rp.panel);
        return;
    }
    ui::setCtrlVal(gQuietBatchPanel, QUIETBATCH_TOTAL, count);
    ui::setCtrlVal(gQuietBatchPanel, QUIETBATCH_LEFT, count);
    ui::setCtrlRange(gQuietBatchPanel, QUIETBATCH_PROGRESS, 0, count);
    ui::displayPanel(gQuietBatchPanel);
}

void countQuietFile(QuietCounters& c, bool failed, int index, int count) {
    if (gBatchQuiet == 0 || !loaded(gQuietBatchPanel))
        return;
    if (failed)
        ++c.failed;
    else
        ++c.passed;
    ui::setCtrlVal(gQuietBatchPanel, QUIETBATCH_PASSED, c.passed);
    ui::setCtrlVal(gQuietBatchPanel, QUIETBATCH_FAILED, c.failed);
    ui::setCtrlVal(gQuietBatchPanel, QUIETBATCH_PROGRESS, index + 1);
    ui::setCtrlVal(gQuietBatchPanel, QUIETBATCH_LEFT, count - index - 1);
    ui::processSystemEvents();
}

void leaveQuietMode() {
    if (loaded(gQuietBatchPanel))
        ui::discardPanel(gQuietBatchPanel);
    gQuietBatchPanel = 0;
    gBatchQuiet = 0;
}

// A quiet run whose reader ended quiet mode shows the running panel (the reader shows
// BATCH, which the frequency run does not use).
void afterFailedRead(const RunPanel& rp, bool wasQuiet, RunTally& tally) {
    tally.fail("The file could not be read");
    if (wasQuiet && gBatchQuiet == 0 && loaded(rp.panel))
        ui::displayPanel(rp.panel);
}

// Step 4 of the maximum-peak table: the include windows of the panel.
std::vector<BatchNotch> includeWindows(int panel) {
    std::vector<BatchNotch> windows;
    const int count = intOf(panel, BATCH_INC_NOTCHNUM);
    int rows = 0;
    if (ui::getNumTableRows(panel, BATCH_INC_TABLE, rows) != ui::UIE_OK)
        rows = 0;
    for (int r = 1; r <= std::min(count, rows); ++r) {
        BatchNotch n;
        ui::getTableCellVal(panel, BATCH_INC_TABLE, r, 1, n.start);
        ui::getTableCellVal(panel, BATCH_INC_TABLE, r, 2, n.end);
        windows.push_back(n);
    }
    return windows;
}

// The m/z of each of the record's peaks: the position itself, or with auto-calibration the
// vertex index under the record's (new) calibration.
std::vector<double> peakMz(const SpectrumRecord& record, bool autoCalibration) {
    std::vector<double> mz;
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(record.peakCount, 0)), record.peaks.size());
    for (std::size_t i = 0; i < n; ++i)
        mz.push_back(autoCalibration ? SPt_tomass(record.peaks[i].position, record)
                                     : record.peaks[i].position);
    return mz;
}

// The end of a run (step 8): tables finished, list released, message, quiet mode left,
// panel discarded, main window shown.
// The closing message counts the files processed, failed and not reached and names each
// failure; the quiet panel's tallies stay on screen until it is closed.
void finishRun(const RunPanel& rp, TableFile* maxTable, const std::vector<FileGroupStats>* groups,
               const BatchMaxTableOptions& maxOptions, RunTally& tally) {
    if (maxTable != nullptr && !maxTable->path.empty() && groups != nullptr && !tally.stopped())
        maxTable->append(maxTableStatistics(*groups, maxOptions));
    releaseBatchFileList(rp.panel);
    ui::setWaitCursor(false);
    const int done = tally.processed + static_cast<int>(tally.failures.size());
    ui::messagePopup("Batch Finished",
                     batchRunSummaryText("Batch File Processing Finished.", tally.processed,
                                         std::max(tally.count - done, 0), tally.failures, tally.stopReason));
    leaveQuietMode();
    if (loaded(gMainPanel))
        ui::displayPanel(gMainPanel);
    if (loaded(rp.panel))
        ui::discardPanel(rp.panel);
    if (rp.panel == gBatchPanel)
        gBatchPanel = 0;
    if (rp.panel == gBatchQfdPanel)
        gBatchQfdPanel = 0;
}

// The readers make the main window active after a read; a visible run keeps its panel (and
// its Stop button) in front.
void keepRunPanelInFront(const RunPanel& rp) {
    if (gBatchQuiet == 0 && loaded(rp.panel))
        ui::displayPanel(rp.panel);
}

// F12: a Stop pressed while the file ran, handled by its own callback, ends the loop.
bool stopRequested(const RunPanel& rp) {
    keepRunPanelInFront(rp);
    ui::processSystemEvents();
    return gBatchStop != 0;
}

// The record of a new file of the transient run.
void newBatchRecord(SpectrumRecord& record) {
    record = SpectrumRecord{};
    SetDefaultParametersForNewSpectrum(record);
}

// The run's own hidden peak lists for the file in work (never the user's).
void discardPeakList() {
    if (loaded(gBatchPeakListPanel))
        ui::discardPanel(gBatchPeakListPanel);
    gBatchPeakListPanel = 0;
    if (loaded(gBatchPeakList2Panel))
        ui::discardPanel(gBatchPeakList2Panel);
    gBatchPeakList2Panel = 0;
}

void loadPeakListPanels(bool autoCalibration) {
    discardPeakList();
    gBatchPeakListPanel = ui::loadPanel(0, "roroziri.uir", PEAKLIST);
    if (autoCalibration)
        gBatchPeakList2Panel = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
}

// The run's Start and Cancel are dimmed while it runs.
struct RunControlsDimmed {
    const RunPanel& rp;
    explicit RunControlsDimmed(const RunPanel& p) : rp(p) { set(true); }
    ~RunControlsDimmed() { set(false); }
    void set(bool dimmed) const {
        if (!loaded(rp.panel))
            return;
        ui::setCtrlDimmed(rp.panel, rp.ok, dimmed);
        ui::setCtrlDimmed(rp.panel, rp.cancel, dimmed);
    }
    RunControlsDimmed(const RunControlsDimmed&) = delete;
    RunControlsDimmed& operator=(const RunControlsDimmed&) = delete;
};

// ---------------------------------------------------------------- the run's workers

// What the run's workers share with it: whether the run has stopped, asked through the sink
// interface the steps already consult.
class RunStopSource final : public ReportSink {
public:
    void message(std::string_view, std::string_view) override {}
    bool cancelled() const override { return stopped_.load(std::memory_order_acquire); }
    void stop() { stopped_.store(true, std::memory_order_release); }

private:
    std::atomic<bool> stopped_{false};
};

// The files a run has handed to its workers, by list index. A worker reads, processes and
// picks its file into the file's own outcome and writes its plain peak list; the list is named
// when the run comes to the file (the namer), and then the user-interface thread is told that
// the file is done; the run commits the files there in list order. At most `ahead` files are
// handed out beyond the one the run commits next, so memory stays bounded by that many
// records. Leaving the run stops the workers' remaining steps and waits for them; outcomes
// not yet committed are dropped, and their lists never named.
class RunWorkers {
public:
    RunWorkers(int workers, int ahead)
        : ahead_(std::max(ahead, 1)), pool_(std::make_unique<thr::ThreadPool>(std::max(workers, 1))) {}
    ~RunWorkers() { finish(); }
    RunWorkers(const RunWorkers&) = delete;
    RunWorkers& operator=(const RunWorkers&) = delete;

    // Stops the workers' remaining steps and waits for them; what they leave is dropped.
    void finish() {
        stop_->stop();
        namer_.stop();
        pool_.reset();
        files_.clear();
    }

    // No list is named any more; waits until the folders of the lists named are synced. The
    // syncs that failed and were not told yet.
    std::vector<BatchFolderSyncFailure> finishNaming() { return namer_.finish(); }

    // The folder syncs that failed since the last call.
    std::vector<BatchFolderSyncFailure> namingFailures() { return namer_.takeFailures(); }

    // Hands out files up to the bound past `committing`; makeJob(index) builds a file's job on
    // this (the user-interface) thread.
    template <class MakeJob> void handOut(int committing, int count, MakeJob makeJob) {
        while (next_ < count && next_ < committing + ahead_) {
            auto file = std::make_shared<File>();
            schedule(file, std::make_shared<BatchFileJob>(makeJob(next_)), next_);
            files_[next_] = std::move(file);
            ++next_;
        }
        if (next_ >= count)
            queue_->allHandedOut.store(true, std::memory_order_release);
    }

    // Waits, processing events, until file index is done; empty when a Stop ended the wait
    // (gBatchStop) or the file was never handed out.
    std::optional<BatchFileOutcome> take(int index) {
        // The run comes to this file: its list may be named.
        taken_ = index;
        namer_.release(index);
        const auto it = files_.find(index);
        if (it == files_.end())
            return std::nullopt;
        const std::shared_ptr<File> file = it->second;
        files_.erase(it);
        return wait(*file);
    }

    // Hands one job to the workers at once (a file whose reader asked the user on this thread)
    // and waits for it as take does. Its place in the run's order: the file taken last when it
    // is that file read again here, else (a road of files read here) the next place.
    std::optional<BatchFileOutcome> runOne(BatchFileJob job) {
        const int seq = next_ > 0 ? taken_ : readHereSteps_++;
        auto file = std::make_shared<File>();
        schedule(file, std::make_shared<BatchFileJob>(std::move(job)), seq);
        namer_.release(seq);
        return wait(*file);
    }

private:
    // The longest wait for a worker before events are processed again, s.
    static constexpr double kWorkerWaitSeconds = 0.05;

    struct File {
        BatchFileOutcome outcome;        // written by the worker (its list's state by the namer)
        bool done = false;               // user-interface thread only
        std::atomic<bool> worked{false}; // set once the outcome is written and its list settled
    };

    // The jobs handed to the pool that no worker has started yet, and whether the run has
    // handed out its last file.
    struct Queue {
        std::atomic<int> waiting{0};
        std::atomic<bool> allHandedOut{false};
    };

    void schedule(const std::shared_ptr<File>& file, const std::shared_ptr<BatchFileJob>& job, int seq) {
        std::shared_ptr<RunStopSource> stop = stop_;
        std::shared_ptr<Queue> queue = queue_;
        BatchListNamer* namer = &namer_;
        queue->waiting.fetch_add(1, std::memory_order_acq_rel);
        pool_->schedule([file, job, stop, queue, namer, seq] {
            queue->waiting.fetch_sub(1, std::memory_order_acq_rel);
            file->outcome = runBatchFileWork(std::move(*job), stop.get());
            // A worker left without a file of the run gives its kept memory back now, beside
            // the workers still busy, rather than all of them one after the other when the
            // run ends.
            if (queue->allHandedOut.load(std::memory_order_acquire) &&
                queue->waiting.load(std::memory_order_acquire) == 0)
                sig::releaseKeptArrays();
            // The list is named here when the run has come to the file, else when it does; the
            // post then publishes the outcome to the user-interface thread.
            BatchWrittenList* list = file->outcome.list ? &*file->outcome.list : nullptr;
            namer->offer(seq, list, [file] {
                file->worked.store(true, std::memory_order_release);
                thr::postToUiThread([file] { file->done = true; });
            });
        });
    }

    // Waits for the file, processing events. A Stop ends the wait: no list is named any more,
    // and the file is dropped unless its list was named already, which makes it the run's last.
    std::optional<BatchFileOutcome> wait(File& file) {
        while (!file.done) {
            thr::waitForPostedCalls(kWorkerWaitSeconds);
            ui::processSystemEvents();
            if (gBatchStop != 0) {
                namer_.stop();
                const bool named = file.worked.load(std::memory_order_acquire) && file.outcome.list &&
                                   file.outcome.list->state == BatchListState::Named;
                if (!named)
                    return std::nullopt;
                break;
            }
        }
        return std::move(file.outcome);
    }
    int ahead_;
    int next_ = 0;
    int taken_ = 0;         // the index of the file taken last
    int readHereSteps_ = 0; // places given to the jobs of a road of files read here
    std::map<int, std::shared_ptr<File>> files_;
    std::shared_ptr<RunStopSource> stop_ = std::make_shared<RunStopSource>();
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    // Before the pool, whose workers hand it their lists: it goes after them.
    BatchListNamer namer_;
    std::unique_ptr<thr::ThreadPool> pool_;
};

// Where a run names the file it waits for: its panel and the file-name and message controls.
struct AwaitedFileControls {
    int panel;
    int fileName;
    int message;
};

// Hands out the files ahead of file i, then waits for file i's worker while the panel names
// the file. False when a Stop ended the wait.
template <class MakeJob>
bool awaitFileWork(RunWorkers& pool, int i, int count, MakeJob makeJob, const std::string& path,
                   AwaitedFileControls controls, std::optional<BatchFileOutcome>& work) {
    pool.handOut(i, count, makeJob);
    if (loaded(controls.panel))
        ui::setCtrlVal(controls.panel, controls.fileName, fileNameOf(path));
    status(controls.panel, controls.message, "Get Data ... ...");
    work = pool.take(i);
    return work.has_value();
}

// A file's job from the run's settings (and with auto-calibration its reference masses).
BatchFileJob runFileJob(const BatchRunSettings& s, const std::vector<double>& masses,
                        const std::string& path) {
    BatchFileJob job;
    job.kind = s.frequencyRun ? BatchRunKind::Frequency : BatchRunKind::Transient;
    job.path = path;
    job.fileType = s.frequencyRun ? kFileTypeNative : s.fileType;
    if (!s.frequencyRun)
        newBatchRecord(job.record);
    job.record.fileType = s.fileType == kFileTypeOdyssey || s.fileType == kFileTypeThermoRaw ? s.fileType : 0;
    job.reader = s.reader;
    job.processing = s.processing;
    job.recalibrate = s.recalibrate;
    job.presetA = s.presetA;
    job.presetB = s.presetB;
    job.peakMode = s.peakMode;
    job.pick = s.pick;
    if (s.fileType == kFileTypeOdyssey)
        job.pick.baselineOption = false;
    job.autoCalibration = s.autoCalibration;
    if (s.autoCalibration) {
        job.calibration.masses = masses;
        job.calibration.limit = s.autoCalLimit;
        job.calibration.units = s.autoCalUnits;
    }
    // The peak list, plain or calibrated, is the file's own: its worker writes it. A calibrated
    // list goes beside its data file, in either run.
    if (s.autoCalibration && s.peakMode != 0) {
        job.list.wanted = true;
        job.list.options = batchAutoCalListOptions(s.pick, 0.0F, s.frequencyRun);
    } else if (s.peakMode != 0) {
        job.list.wanted = true;
        job.list.options = batchPeakListOptions(s.pick, 0.0F, 0, s.decimals);
        if (s.frequencyRun) {
            job.list.path = qfdPeakListPath(path, s.outputFolder.empty() ? 0 : 1, s.outputFolder);
            if (job.list.path.empty())
                job.list.wanted = false;
        } else {
            job.list.column = batchListColumn(false, s.fileType == kFileTypeOdyssey, s.pick.baselineOption,
                                              s.pick.snOption);
        }
    }
    return job;
}

// Workers of a run of count files: gBatchWorkerCount, or one per processor; never more than
// the files.
int runWorkerCount(int count) {
    const int wanted = gBatchWorkerCount > 0 ? std::min(gBatchWorkerCount, 64) : thr::processorCount();
    return std::clamp(std::min(wanted, count), 0, 64);
}

// Files handed out beyond the one committed next.
int runFilesAhead(int workers) {
    return 2 * std::max(workers, 1);
}

// The messages a worker's step told, as the popups the step would have shown, each naming
// the file (a quiet run shows none). The first message of a failed read, or of a pick whose
// range was refused, is the file's failure, and so is every message of the calibration's fit.
void showStepMessages(const BatchFileOutcome& w, BatchWorkStep step, RunTally& tally) {
    const bool refused = (step == BatchWorkStep::Read && w.readStatus != 0) ||
                         (step == BatchWorkStep::Pick && w.pick.rangeRejected);
    const bool failedStep = refused || step == BatchWorkStep::Calibrate;
    for (const BatchWorkMessage& m : w.messages) {
        if (m.step != step)
            continue;
        if (failedStep)
            tally.tell(m.title, m.text);
        else if (!RunTally::quiet())
            ui::messagePopup(m.title, m.text + "\n" + tally.fileName);
    }
    if (refused && tally.cause.empty())
        tally.fail(step == BatchWorkStep::Read ? "The file could not be read" : "Incorrect Mass Range");
}

// The read of a worker's file as the run tells it: its messages, and for a file that is no
// data file the end of quiet mode. The read's result. What an interactive read also leaves
// for the program (the phasing mode, the header's comment and phase values in their panels)
// belongs to the user's windows and settings, which a run leaves alone.
// A quiet run stays quiet: the failure goes to the closing message, not to a box the reader
// would end quiet mode for.
int commitRead(const BatchFileOutcome& w, int fileType, RunTally& tally) {
    const bool quiet = RunTally::quiet();
    showStepMessages(w, BatchWorkStep::Read, tally);
    if (fileType != kFileTypeOdyssey && w.extras.format == DataFileFormat::NotDataFile && !quiet)
        endQuietBatch();
    return w.readStatus;
}

// F12: a Stop press still waiting in the event queue is taken here and asked about once.
bool queuedStopConfirmed(const RunPanel& rp) {
    if (!ui::takeQueuedCommit(rp.panel, rp.stop))
        return false;
    return ui::confirmPopup("", "Are you sure you want to stop the process?") == 1;
}

// Sums of step 11 over the PEAKLIST_SCALED_ABUNDANCE labels of the run's list: all items and
// the checked ones.
void abundanceSums(const std::vector<int>& checked, double& total, double& calibrants) {
    total = 0.0;
    calibrants = 0.0;
    int n = 0;
    if (!loaded(gBatchPeakListPanel) ||
        ui::getNumListItems(gBatchPeakListPanel, PEAKLIST_SCALED_ABUNDANCE, n) != ui::UIE_OK)
        return;
    for (int i = 0; i < n; ++i) {
        std::string label;
        ui::getLabelFromIndex(gBatchPeakListPanel, PEAKLIST_SCALED_ABUNDANCE, i, label);
        const double v = std::atof(label.c_str());
        total += v;
        if (std::binary_search(checked.begin(), checked.end(), i))
            calibrants += v;
    }
}

// Everything one run holds: its panel, its settings, its files and what it writes.
struct RunContext {
    RunPanel rp;
    BatchRunSettings s;
    std::vector<std::string> files;
    std::vector<double> masses;
    SummaryTables tables;
    TableFile maxTable;
    bool maxOn = false;
    BatchMaxTableOptions maxOptions;
    std::vector<BatchNotch> windows; // the include windows of the maximum-peak table
    std::vector<FileGroupStats> groups;
    RunTally tally;
    QuietCounters counters;
    // The last file the auto-calibration calibrated: its result and its trap-plate voltage,
    // which the calibration panel shows when the run ends.
    std::optional<std::pair<BatchAutoCalResult, double>> lastCalibration;

    explicit RunContext(const RunPanel& panel) : rp(panel) {}
    SpectrumRecord& record() const { return rp.qfd ? gBatchQfdRecord : gBatchRecord; }
};

// What became of the peak list (plain or calibrated) a worker wrote for the file in work,
// which the workers named when the run came to the file: nothing to tell when it was named;
// otherwise the writer's failure is told (its own "File Error" where the run shows one) as the
// file's failure to write target into folder, and a full disk stops the run.
void tellWrittenList(RunContext& c, const BatchWrittenList& list, const std::string& folder,
                     const std::string& target) {
    if (list.state == BatchListState::Named)
        return;
    const std::string cause = list.state == BatchListState::Failed
                                  ? list.cause
                                  : std::string("The run stopped before it was named");
    if (showsWriteError(list.error))
        showFileWriteError(list.path, cause);
    c.tally.writeFailed(folder, target, cause, list.error);
}

// Steps 10-12 of a calibrated file: what became of its calibrated peak list, which its worker
// wrote, and the summary rows (none when the list stopped the run, so that the tables keep
// whole rows of the files done).
void writeCalibratedOutputs(RunContext& c, const std::string& path, const BatchAutoCalResult& cal,
                            const BatchFileOutcome& w) {
    status(c.rp.panel, c.rp.message, "Saving Calibrated Peaklist ... ...");
    if (w.list) {
        tellWrittenList(c, *w.list, folderOf(path), w.list->path);
        if (c.tally.stopped())
            return;
    }
    double total = 0.0, calibrants = 0.0;
    abundanceSums(cal.checked, total, calibrants);
    status(c.rp.panel, c.rp.message, "Output Results ... ...");
    const std::string key = batchSummaryKey(path);
    std::vector<std::string> labels;
    std::vector<double> errors;
    for (std::size_t k = 0; k < cal.rows.size(); ++k) {
        std::string label;
        if (loaded(gBatchPeakListPanel))
            ui::getLabelFromIndex(gBatchPeakListPanel, PEAKLIST_MZ, cal.rows[k].number - 1, label);
        labels.push_back(label);
        errors.push_back(cal.rows[k].errorPpm);
    }
    const std::string lines[] = {batchSummaryLine(key, total), batchSummaryLine(key, cal.a),
                                 batchSummaryLine(key, cal.b), batchMassAccuracyText(key, labels, errors),
                                 batchSummaryLine(key, calibrants)};
    for (std::size_t k = 0; k < c.tables.files.size(); ++k)
        c.tables.files[k].append(lines[k], c.tally);
}

// Checks the matched items of the run's peak list.
void checkCalibrants(const BatchAutoCalResult& cal) {
    if (loaded(gBatchPeakListPanel))
        for (int j : cal.checked)
            ui::checkListItem(gBatchPeakListPanel, PEAKLIST_NUMBER, j, true);
}

// Steps 3-13 of the auto-calibration of one file, from what its worker found (w.calibration):
// the run's lists take the match and the new m/z, the fit's messages are told, the calibrated
// list's fate is told and the summary rows are appended. The calibration table is the run's
// own: the user's calibration panel keeps what it holds.
void autoCalibrateFile(RunContext& c, const std::string& path, const BatchFileOutcome& w,
                       float maxAbundance) {
    const SpectrumRecord& record = c.record();
    status(c.rp.panel, c.rp.message, "Auto Calibration ... ...");
    const BatchAutoCalResult& cal = *w.calibration;
    checkCalibrants(cal);
    showStepMessages(w, BatchWorkStep::Calibrate, c.tally);
    if (cal.status == BatchAutoCalStatus::Calibrated) {
        c.lastCalibration.emplace(cal, record.trapVoltage);
        // The worker gave the record the new terms (type 0).
        status(c.rp.panel, c.rp.message, "Apply Calibration ... ...");
        if (c.rp.qfd) {
            updatePeaklistQFD(gBatchPeakListPanel, cal.a, cal.b);
            updatePeaklist2QFD(maxAbundance);
        } else {
            updatePeaklist(gBatchPeakListPanel, record, cal.a, cal.b);
            updatePeaklist2(maxAbundance);
        }
        writeCalibratedOutputs(c, path, cal, w);
    } else if (cal.status == BatchAutoCalStatus::FitFailed) {
        gBatchFileFailed = 1; // the fit told its failure
    } else {
        const std::string miss = batchCalibrationMissText(
            cal.referencesWithinTolerance, static_cast<int>(c.masses.size()), cal.nearestErrorPpm);
        // The frequency run's table tells nothing here; the closing message still does.
        if (c.rp.qfd)
            c.tally.fail("Fewer than 2 peaks matched a reference mass (" + miss + ")");
        else
            c.tally.tell("Operator Error", "Must check at least 2 \n peaks for calibration", miss);
    }
    if (loaded(gBatchPeakList2Panel))
        ui::discardPanel(gBatchPeakList2Panel);
    gBatchPeakList2Panel = 0;
}

// The process and pick steps of a file the workers did, alike in both runs: the status texts,
// the steps' messages, the periodogram, and the run's peak lists (scaled by scale, in reversed
// order for auto-calibration). The file's maximum when it was picked: processed, the pick
// asked for, the record fit for it and the pick done.
std::optional<float> commitProcessAndPick(int panel, int messageControl, const BatchFileOutcome& w,
                                          bool pickAsked, bool recordPickable, double scale,
                                          bool reversedLists, RunTally& tally) {
    if (!w.processed)
        return std::nullopt;
    status(panel, messageControl, "Processing Data ... ...");
    showStepMessages(w, BatchWorkStep::Process, tally);
    if (w.periodogram)
        showPeriodogram(*w.periodogram);
    if (!pickAsked)
        return std::nullopt;
    status(panel, messageControl, "Finding Peaks ... ...");
    if (!recordPickable || !w.picked)
        return std::nullopt;
    showStepMessages(w, BatchWorkStep::Pick, tally);
    if (!w.pick.rangeRejected)
        fillBatchPeakLists(gBatchPeakListPanel, w.pick.peaks, scale, reversedLists);
    return static_cast<float>(w.pick.maximum);
}

// The per-file processing and peak-list step of the transient run, for a file (or a Thermo
// scan, scanIndex) the workers read or took, processed and picked: the status texts,
// messages, lists and plain peak list from the worker's outcome (the record is gBatchRecord).
// maxAbundance receives the picker's window maximum.
void ProcessDataBatch(RunContext& c, const std::string& path, int scanIndex, const BatchFileOutcome& w,
                      float* maxAbundance) {
    const SpectrumRecord& record = gBatchRecord;
    const bool thermo = record.fileType == kFileTypeThermoRaw;
    const bool autoCalibration = c.s.autoCalibration;
    const std::optional<float> picked = commitProcessAndPick(
        c.rp.panel, BATCH_MESSAGE, w, c.s.peakMode != 0, record.domain > 0, c.s.scale,
        batchListsReversed(BatchRunKind::Transient, autoCalibration, record.fileType), c.tally);
    if (!picked)
        return;
    if (thermo && loaded(gBatchPeakListPanel))
        ui::displayPanel(gBatchPeakListPanel);
    *maxAbundance = *picked;
    if (autoCalibration)
        return;
    status(c.rp.panel, BATCH_MESSAGE, "Saving Peaklist ... ...");
    if (w.list) {
        tellWrittenList(c, *w.list, folderOf(path), w.list->path);
        return;
    }
    const BatchExtraColumn column =
        batchListColumn(thermo, c.s.fileType == kFileTypeOdyssey, c.s.pick.baselineOption, c.s.pick.snOption);
    os::clearWriteFailureCause();
    if (saveBatchPeakList(record, path, batchPeakListOptions(c.s.pick, *picked, scanIndex, c.s.decimals),
                          column) != 0)
        c.tally.writeFailed(folderOf(path), batchPeakListPath(path, record.fileType, scanIndex));
}

// The per-file step of the frequency run (the record is gBatchQfdRecord).
void ProcessQFDData(RunContext& c, const std::string& path, const BatchFileOutcome& w, float* maxAbundance) {
    const std::optional<float> picked = commitProcessAndPick(
        c.rp.panel, BATCHQFD_MESSAGE, w, c.s.peakMode != 0, true, 1.0,
        batchListsReversed(BatchRunKind::Frequency, w.autoCalibration, kFileTypeNative), c.tally);
    if (!picked)
        return;
    *maxAbundance = *picked;
    if (c.s.autoCalibration)
        return;
    status(c.rp.panel, BATCHQFD_MESSAGE, "Saving Peaklist ... ...");
    const int outputFolderFlag = c.s.outputFolder.empty() ? 0 : 1;
    if (w.list) {
        tellWrittenList(c, *w.list, outputFolderFlag != 0 ? c.s.outputFolder : folderOf(path),
                        fileNameOf(path) + " peak list");
        return;
    }
    os::clearWriteFailureCause();
    if (saveBatchQfdPeakList(gBatchQfdRecord, path, batchPeakListOptions(c.s.pick, *picked, 0, c.s.decimals),
                             outputFolderFlag, c.s.outputFolder) != 0)
        c.tally.writeFailed(outputFolderFlag != 0 ? c.s.outputFolder : folderOf(path),
                            fileNameOf(path) + " peak list");
}

// Commits one file (or Thermo scan) the workers did: its read, its processing and pick, its
// peak list or auto-calibration, and for the transient run the maximum-peak table's values.
// The record of the run holds the outcome's record. False when the read failed.
bool commitFile(RunContext& c, const std::string& path, int scanIndex, BatchFileOutcome& w,
                std::vector<MaxPeakWindow>& maxima) {
    SpectrumRecord& record = c.record();
    const bool wasQuiet = gBatchQuiet != 0;
    const int readType = c.rp.qfd ? kFileTypeNative : c.s.fileType;
    if (commitRead(w, readType, c.tally) != 0) {
        afterFailedRead(c.rp, wasQuiet, c.tally);
        keepRunPanelInFront(c.rp);
        return false;
    }
    keepRunPanelInFront(c.rp);
    // The run's hidden lists are read by auto-calibration alone, and a Thermo scan's list is
    // shown; for any other file they would be filled here and thrown away unread.
    if (c.s.autoCalibration || record.fileType == kFileTypeThermoRaw)
        loadPeakListPanels(c.s.autoCalibration);
    float maximum = 0.0F;
    if (c.rp.qfd)
        ProcessQFDData(c, path, w, &maximum);
    else
        ProcessDataBatch(c, path, scanIndex, w, &maximum);
    // Each Thermo scan's calibrated list and summary rows carry the scan in their name.
    if (c.s.autoCalibration && record.domain > 0 && w.calibration && !c.tally.stopped())
        autoCalibrateFile(c, autoCalDataName(path, record.fileType, scanIndex), w, maximum);
    if (!c.rp.qfd && c.maxOn && (c.s.fileType == 0 || c.s.fileType == 7)) {
        const int g = c.s.stats ? batchFileGroupIndex(c.groups, path) : -1;
        record.batchGroup = g;
        std::vector<PeakRecord> peaks;
        for (std::size_t k = 0; k < record.peaks.size(); ++k)
            peaks.push_back(record.peaks[k]);
        // The record's peaks are the pick's, in its order.
        std::vector<double> noise;
        for (const BatchPeak& p : w.pick.peaks)
            noise.push_back(p.noiseLevel);
        maxima = batchWindowMaxima(peaks, peakMz(record, c.s.autoCalibration), c.windows, noise);
        if (g >= 0)
            c.groups[static_cast<std::size_t>(g)].values.push_back(maxima);
    }
    discardPeakList();
    return true;
}

// The messages of a reader that ran here (a reader that asks the user), told as a worker's
// read messages are: each naming the file (and detail, a scan, when given), the first of a
// failed read the file's failure.
void tellReadMessages(const RecordingSink& sink, int readStatus, RunTally& tally,
                      const std::string& detail = {}) {
    for (const RecordingSink::Message& m : sink.messages) {
        if (readStatus != 0)
            tally.tell(m.title, m.text, detail);
        else if (!RunTally::quiet())
            ui::messagePopup(m.title, m.text + "\n" + tally.fileName + (detail.empty() ? "" : "\n" + detail));
    }
}

// A reader that asks the user runs here, on the user-interface thread; the record it read
// then goes the workers' road like every other file. What the reader told (sink) is told
// with the file's name. Returns the outcome of the work, or empty when a Stop ended the wait.
std::optional<BatchFileOutcome> workOnRead(RunWorkers& pool, BatchFileJob job, int readStatus,
                                           const RecordingSink& sink, RunTally& tally) {
    tellReadMessages(sink, readStatus, tally);
    if (readStatus != 0) {
        BatchFileOutcome failed;
        failed.readStatus = readStatus;
        failed.record = std::move(job.record);
        return failed;
    }
    job.readDone = true;
    return pool.runOne(std::move(job));
}

// An unversioned data file, read again here so that its reader asks for the detect mode.
// The phasing mode an interactive read decides stays the user's.
int readUnversioned(const std::string& path, SpectrumRecord& record, ReportSink& sink) {
    const int phasingMode = gPhasingMode;
    record.fileType = 0;
    const int rc = Get_Orvex_Data(path, record, sink);
    gPhasingMode = phasingMode;
    return rc;
}

// The folders of the lists the workers named are synced beside them, so that the names survive
// a crash (each list was whole on the disk before it was named). A folder that could not be
// synced is a failed write of the file in work: a full or read-only disk stops the run.
void tellFolderSyncFailures(RunContext& c, const std::vector<BatchFolderSyncFailure>& failures) {
    for (const BatchFolderSyncFailure& f : failures) {
        if (gBatchQuiet == 0 && !batchWriteStopsRun(f.error))
            showFileWriteError(f.lastList, f.cause);
        c.tally.writeFailed(f.folder, f.lastList, f.cause, f.error);
    }
}

// The run over the files of one panel: steps F1-F12 for every file in list order, each file
// read, processed and picked by the workers (a reader that asks the user reads on this
// thread first), then committed here in order. Ends with step 8.
void runFiles(RunContext& c) {
    const int count = static_cast<int>(c.files.size());
    const BatchRunSettings& s = c.s;
    // Thermo and Zov files are read here, one at a time; every other file is read ahead by
    // the workers.
    const bool readHere = !s.frequencyRun && (s.fileType == kFileTypeThermoRaw || s.fileType == 7);
    const int workers = readHere ? 1 : runWorkerCount(count);
    RunWorkers pool(workers, runFilesAhead(workers));
    auto makeJob = [&](int index) {
        return runFileJob(s, c.masses, c.files[static_cast<std::size_t>(index)]);
    };
    const int fileNameControl = c.rp.filename;
    for (int i = 0; i < count; ++i) {
        ui::processSystemEvents();
        if (gBatchStop != 0)
            break;
        const std::string& path = c.files[static_cast<std::size_t>(i)];
        c.tally.fileName = fileNameOf(path);
        std::vector<MaxPeakWindow> maxima;
        bool readOk = false;
        if (s.fileType == kFileTypeThermoRaw && !s.frequencyRun) {
            if (loaded(c.rp.panel))
                ui::setCtrlVal(c.rp.panel, fileNameControl, fileNameOf(path));
            status(c.rp.panel, c.rp.message, "Get Data ... ...");
            const int scans = GetNumberFilesinRaw(path);
            readOk = scans > 0;
            if (!readOk)
                afterFailedRead(c.rp, gBatchQuiet != 0, c.tally);
            for (int k = 0; k < scans; ++k) {
                ui::setCtrlVisible(c.rp.panel, c.rp.scans, true);
                ui::setCtrlRange(c.rp.panel, c.rp.scans, 0, scans);
                ui::processSystemEvents();
                if (gBatchStop != 0)
                    continue;
                BatchFileJob job = makeJob(i);
                job.list.options.scanIndex = k;
                RecordingSink readSink;
                const int rc = Get_Xcalibur_Data(path, job.record, k + 1, readSink);
                const std::string scan = os::formatC("Scan %d", k + 1);
                if (rc != 0) {
                    tellReadMessages(readSink, rc, c.tally, scan);
                    c.tally.fail(scan + " could not be read");
                    continue;
                }
                tellReadMessages(readSink, rc, c.tally, scan);
                std::optional<BatchFileOutcome> work = workOnRead(pool, std::move(job), 0, {}, c.tally);
                if (!work)
                    break;
                gBatchRecord = std::move(work->record);
                commitFile(c, path, k, *work, maxima);
                ui::setCtrlVal(c.rp.panel, c.rp.scans, k + 1);
                gBatchRecord = SpectrumRecord{};
                if (c.tally.stopped())
                    break;
            }
            ui::setCtrlVisible(c.rp.panel, c.rp.scans, false);
        } else {
            std::optional<BatchFileOutcome> work;
            if (readHere) {
                if (loaded(c.rp.panel))
                    ui::setCtrlVal(c.rp.panel, fileNameControl, fileNameOf(path));
                status(c.rp.panel, c.rp.message, "Get Data ... ...");
                BatchFileJob job = makeJob(i);
                job.record.fileType = 0;
                RecordingSink readSink;
                const int rc = Get_Zov_Data(path, job.record, readSink);
                work = workOnRead(pool, std::move(job), rc, readSink, c.tally);
            } else if (awaitFileWork(pool, i, count, makeJob, path, {c.rp.panel, c.rp.filename, c.rp.message},
                                     work) &&
                       work->needsUserThread) {
                BatchFileJob job = makeJob(i);
                RecordingSink readSink;
                const int rc = readUnversioned(path, job.record, readSink);
                work = workOnRead(pool, std::move(job), rc, readSink, c.tally);
            }
            if (!work)
                break;
            c.record() = std::move(work->record);
            if (loaded(c.rp.panel))
                ui::setCtrlVal(c.rp.panel, fileNameControl, fileNameOf(path));
            status(c.rp.panel, c.rp.message, "Get Data ... ...");
            readOk = commitFile(c, path, 0, *work, maxima);
        }
        if (c.maxOn) {
            // A failed file writes its no-peak row and stays out of the statistics.
            if (!readOk || maxima.empty())
                maxima = batchWindowMaxima({}, {}, c.windows);
            c.maxTable.append(maxTableRow(path, maxima, c.maxOptions), c.tally);
        }
        tellFolderSyncFailures(c, pool.namingFailures());
        countQuietFile(c.counters, c.tally.endFile(), i, count);
        if (loaded(c.rp.panel))
            ui::setCtrlVal(c.rp.panel, c.rp.finished, i + 1);
        c.record() = SpectrumRecord{};
        if (c.tally.stopped() || queuedStopConfirmed(c.rp) || stopRequested(c.rp))
            break;
    }
    tellFolderSyncFailures(c, pool.finishNaming());
    pool.finish();
    c.record() = SpectrumRecord{};
    discardPeakList();
}

// Where the run writes its settings and (with auto-calibration) its summary tables: the
// folder of the list's first file; the frequency run's chosen output folder for the settings
// and "Total_Abundance.csv".
std::string summaryFolder(const RunContext& c) {
    return c.files.empty() ? std::string() : folderOf(c.files.front());
}

// Start step 4 and the settings file: the reference masses and summary tables of the
// auto-calibration, then the settings beside them. 1 to run, 0 or -1 (the run's result)
// when the run does not start: a settings file that cannot be written is told ("File
// Error") and the run does not start, as for a summary table.
int prepareOutputs(RunContext& c) {
    const std::string folder = summaryFolder(c);
    const std::string chosen = c.s.outputFolder.empty() ? folder : c.s.outputFolder;
    if (c.s.autoCalibration) {
        int n = 0;
        if (openCalFile(n, c.masses, {}) != 1)
            return -1;
        if (!c.tables.create(folder, chosen))
            return 0;
    }
    if (c.files.empty())
        return 1;
    TableFile settings;
    settings.path = joinPath(chosen, kBatchSettingsFileName);
    settings.text = batchRunSettingsText(c.s);
    if (settings.flush() != 0)
        return 0;
    return 1;
}

// The end of an auto-calibrating run: the calibration panel shows the last file calibrated,
// as the run's own table held it (the user's table took no part in the run).
void showLastCalibration(const RunContext& c) {
    if (!c.lastCalibration || !loaded(gCalibrationPanel))
        return;
    const auto& [cal, trapVoltage] = *c.lastCalibration;
    showCalibrationResult(cal.rows, cal.inputMz, cal.a, cal.b, trapVoltage, cal.rms);
}

// Runs a prepared run: busy, quiet mode, the files, step 8.
void runPrepared(RunContext& c) {
    gBatchRunning = 1;
    ui::BusyGuard busy;
    RunControlsDimmed dimmed(c.rp);
    c.tally.count = static_cast<int>(c.files.size());
    if (c.s.quiet)
        enterQuietMode(c.rp, c.tally.count);
    if (!c.rp.qfd && c.s.stats)
        c.groups = batchFileGroups(c.files);
    runFiles(c);
    gBatchRunning = 0;
}

} // namespace

// ---------------------------------------------------------------- auto-calibration steps

int openCalFile(int& count, std::vector<double>& masses, const std::string& path) {
    std::string chosen = path;
    count = 0;
    masses.clear();
    if (chosen.empty()) {
        const int st = FileSelectPopupinThread(chosen, "Choose calibration reference file to use", "*.ref",
                                               "*.*", ui::VAL_LOAD_BUTTON);
        if (st != ui::VAL_EXISTING_FILE_SELECTED || chosen.empty())
            return 1;
    }
    if (readReferenceMassesTold(chosen, INT_MAX, masses) != 0)
        return -1;
    count = static_cast<int>(masses.size());
    return 1;
}

void updatePeaklist(int peakListPanel, const SpectrumRecord& record, double a, double b) {
    if (!loaded(peakListPanel))
        return;
    const std::vector<double> frequencies = peakListColumn(peakListPanel, PEAKLIST_FREQUENCY);
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        const double m = batchCalibratedMz(a, b, record.trapVoltage, frequencies[i]);
        ui::replaceListItem(peakListPanel, PEAKLIST_MZ, static_cast<int>(i), os::formatC("%f", m),
                            ui::Value(SMass_toPt(m, record)));
    }
}

void updatePeaklistQFD(int peakListPanel, double a, double b) {
    updatePeaklist(peakListPanel, gBatchQfdRecord, a, b);
}

void updatePeaklist2(float /*maxAbundance*/) {
    if (!loaded(gBatchPeakList2Panel) || !loaded(gBatchPeakListPanel))
        return;
    ui::clearListCtrl(gBatchPeakList2Panel, PEAKLIST2_NUMBER);
    int n = 0;
    ui::getNumListItems(gBatchPeakListPanel, PEAKLIST_MZ, n);
    for (int i = 0; i < n; ++i) {
        std::string mz;
        ui::getLabelFromIndex(gBatchPeakListPanel, PEAKLIST_MZ, i, mz);
        bool checked = false;
        ui::isListItemChecked(gBatchPeakListPanel, PEAKLIST_NUMBER, i, checked);
        ui::insertListItem(gBatchPeakList2Panel, PEAKLIST2_NUMBER, -1, std::to_string(i + 1) + "  " + mz,
                           ui::Value(i + 1));
        if (checked)
            ui::checkListItem(gBatchPeakList2Panel, PEAKLIST2_NUMBER, i, true);
    }
}

void updatePeaklist2QFD(float maxAbundance) {
    updatePeaklist2(maxAbundance);
}

// ---------------------------------------------------------------- the runs

// The settings of a run over transient files, read from BATCH when Process is pressed: the
// panel's values, and Spectrum > Process Options with the panel's processing controls in
// place of that panel's.
BatchRunSettings readBatchSettings(int panel) {
    BatchRunSettings s;
    s.frequencyRun = false;
    s.fileType = intOf(panel, BATCH_FILETYPE);
    s.fileCount = static_cast<int>(batchFileList(panel).size());
    s.reader = currentReaderSettings();
    s.processing = currentProcessingOptions();
    s.processing.truncateCount = intOf(panel, BATCH_TRUNCATE);
    s.processing.zeroFillCount = intOf(panel, BATCH_ZEROFILL);
    s.processing.apodization = apodizationFromChainValue(intOf(panel, BATCH_APODIZE));
    s.processing.baselineCorrect = intOf(panel, BATCH_BASELINE) != 0;
    s.pick = batchRunPickOptions(panel, false);
    s.scale = batchRunScale(panel, s.fileType);
    s.peakMode = intOf(panel, BATCH_FINDPEAKS) + intOf(panel, BATCH_FINDPEAKSIG);
    s.decimals = intOf(panel, BATCH_PRECISION);
    s.recalibrate = intOf(panel, BATCH_RECAL) != 0;
    s.presetA = doubleOf(panel, BATCH_NUMERIC);
    s.presetB = doubleOf(panel, BATCH_NUMERIC_2);
    s.autoCalibration = intOf(panel, BATCH_AUTOCAL) != 0;
    s.autoCalLimit = gAutoCalMassErrorLimit;
    s.autoCalUnits = gAutoCalUnits;
    s.maxTable = intOf(panel, BATCH_MAX) != 0;
    s.includeWindows = intOf(panel, BATCH_INC_NOTCHNUM);
    s.stats = intOf(panel, BATCH_STATS) != 0;
    s.includeNoise = intOf(panel, BATCH_NOISE) != 0;
    s.includeFrequency = intOf(panel, BATCH_FREQ) != 0;
    s.quiet = intOf(panel, BATCH_SILENT) != 0;
    return s;
}

// The settings of a run over frequency files, read from BATCHQFD when Process is pressed;
// outputFolder as chosen before.
BatchRunSettings readBatchQfdSettings(int panel, const std::string& outputFolder) {
    BatchRunSettings s;
    s.frequencyRun = true;
    s.fileCount = static_cast<int>(batchFileList(panel).size());
    s.reader = currentReaderSettings();
    s.processing = currentProcessingOptions();
    s.pick = batchRunPickOptions(panel, true);
    s.peakMode = intOf(panel, BATCHQFD_FINDPEAKS) != 0 ? 1 : 0;
    s.decimals = intOf(panel, BATCHQFD_PRECISION);
    s.recalibrate = intOf(panel, BATCHQFD_RECAL) != 0;
    s.presetA = doubleOf(panel, BATCHQFD_NUMERIC);
    s.presetB = doubleOf(panel, BATCHQFD_NUMERIC_2);
    s.autoCalibration = intOf(panel, BATCHQFD_AUTOCAL) != 0;
    s.autoCalLimit = gAutoCalMassErrorLimit;
    s.autoCalUnits = gAutoCalUnits;
    s.quiet = intOf(panel, BATCHQFD_SILENT) != 0;
    s.outputFolder = outputFolder;
    return s;
}

int StartBatch(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
               int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT || gBatchRunning != 0)
        return 0;
    RunContext c(RunPanel::of(panel, false));
    gBatchStop = 0;
    ui::setWaitCursor(true);
    c.s = readBatchSettings(panel);
    c.files = batchFileList(panel);

    // Maximum-peak table: a cancelled dialog runs without it.
    c.maxOptions.windows = std::max(1, c.s.includeWindows);
    c.maxOptions.sn = c.s.pick.snOption;
    c.maxOptions.frequency = c.maxOptions.sn && c.s.includeFrequency;
    c.maxOptions.noise = c.maxOptions.sn && c.s.includeNoise;
    if (c.s.maxTable) {
        std::string path;
        const int st =
            FileSelectPopupinThread(path, "Select a file to store the max values for each peaklist", "*.csv",
                                    "*.csv", ui::VAL_SAVE_BUTTON);
        if (st > 0 && !path.empty()) {
            c.maxTable.path = path;
            if (c.maxTable.append(maxTableHeader(c.maxOptions)) != 0)
                c.maxTable.path.clear();
        }
    }
    c.maxOn = c.s.maxTable && !c.maxTable.path.empty();
    if (c.maxOn)
        c.windows = includeWindows(panel);

    const int prepared = prepareOutputs(c);
    if (prepared != 1) {
        ui::setWaitCursor(false);
        return prepared;
    }
    runPrepared(c);
    finishRun(c.rp, c.maxOn ? &c.maxTable : nullptr, c.s.stats ? &c.groups : nullptr, c.maxOptions, c.tally);
    showLastCalibration(c);
    return 0;
}

int StartBatchQFD(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                  int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT || gBatchRunning != 0)
        return 0;
    RunContext c(RunPanel::of(panel, true));
    std::string outputFolder;
    if (ui::confirmPopup(
            "Option to Save Data to a New Directory",
            "Select if output files are to be saved to a directory different than the source direcotry") ==
        1) {
        std::string folder;
        if (ui::dirSelectPopup("", "Select Directory", true, true, folder) > 0 && !folder.empty())
            outputFolder = folder;
    }
    gBatchStop = 0;
    ui::setWaitCursor(true);
    c.s = readBatchQfdSettings(panel, outputFolder);
    c.files = batchFileList(panel);

    const int prepared = prepareOutputs(c);
    if (prepared != 1) {
        ui::setWaitCursor(false);
        return prepared;
    }
    runPrepared(c);
    if (loaded(panel)) {
        ui::setCtrlVal(panel, BATCHQFD_FPSTART, c.s.pick.searchStart);
        ui::setCtrlVal(panel, BATCHQFD_FPEND, c.s.pick.searchEnd);
    }
    finishRun(c.rp, nullptr, nullptr, BatchMaxTableOptions{}, c.tally);
    showLastCalibration(c);
    return 0;
}

void registerBatchRunCallbacks() {
    ui::registerControlCallback("StartBatch", StartBatch);
    ui::registerControlCallback("StartBatchQFD", StartBatchQFD);
}
