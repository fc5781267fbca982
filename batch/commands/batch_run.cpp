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

#include "batch/batch_file_work.h"
#include "batch/batch_max_table.h"
#include "batch/batch_peak_list.h"
#include "batch/batch_run_summary.h"
#include "batch/commands/batch_panels.h"
#include "batch/commands/batch_peak_commands.h"
#include "peaks/commands/calibration_table.h"
#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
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
#include "program/program_settings.h"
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
        const std::string why = os::lastWriteFailureCause();
        fail(fileNameOf(target) + " could not be written: " + (why.empty() ? "write failed" : why));
        if (stopped() || !batchWriteStopsRun(os::lastWriteFailureError()))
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

// Whether a failed write of the run shows its own "File Error": not in a quiet run, and not
// for the write that stops the run (which says so once).
bool showsWriteError() {
    return gBatchRunning == 0 || (gBatchQuiet == 0 && !batchWriteStopsRun(os::lastWriteFailureError()));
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

// Options read once when Process is pressed.
struct RunOptions {
    int peakMode = 0;
    int snOption = 0;
    int baselineOption = 0;
    int decimals = kDefaultBatchDecimals;
    float peakThreshold = 0.0F;
    double noiseThreshold = 0.0;
    bool recalibrate = false;
    double presetA = 0.0, presetB = 0.0;
    bool autoCalibration = false;
    bool maxTable = false;
    bool stats = false;
    bool frequency = false;
    bool quiet = false;
    int fileType = 0;
    float searchStart = 0.0F, searchEnd = 0.0F;
    bool outputFolderFlag = false;
    std::string outputFolder;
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

// Sums of step 11 over the PEAKLIST_SCALED_ABUNDANCE labels: all items and the checked ones.
void abundanceSums(const std::vector<int>& checked, double& total, double& calibrants) {
    total = 0.0;
    calibrants = 0.0;
    int n = 0;
    if (!loaded(gPeakListPanel) ||
        ui::getNumListItems(gPeakListPanel, PEAKLIST_SCALED_ABUNDANCE, n) != ui::UIE_OK)
        return;
    for (int i = 0; i < n; ++i) {
        std::string label;
        ui::getLabelFromIndex(gPeakListPanel, PEAKLIST_SCALED_ABUNDANCE, i, label);
        const double v = std::atof(label.c_str());
        total += v;
        if (std::binary_search(checked.begin(), checked.end(), i))
            calibrants += v;
    }
}

// Steps 10-12 of a calibrated file: the calibrated peak list and the summary rows (none when
// the list stopped the run, so that the tables keep whole rows of the files done).
void writeCalibratedOutputs(const RunPanel& rp, const std::string& path, const BatchAutoCalResult& cal,
                            float maxAbundance, float peakThreshold, SummaryTables& tables, RunTally& tally) {
    status(rp.panel, rp.message, "Saving Calibrated Peaklist ... ...");
    std::string listName = path;
    os::clearWriteFailureCause();
    if (rp.qfd ? SaveAutoCalPeakListQFD(listName, maxAbundance) != 0
               : SaveAutoCalPeakList(listName, maxAbundance, peakThreshold) != 0) {
        tally.writeFailed(folderOf(path), listName);
        if (tally.stopped())
            return;
    }
    double total = 0.0, calibrants = 0.0;
    abundanceSums(cal.checked, total, calibrants);
    status(rp.panel, rp.message, "Output Results ... ...");
    const std::string key = batchSummaryKey(path);
    std::vector<std::string> labels;
    std::vector<double> errors;
    for (std::size_t k = 0; k < cal.rows.size(); ++k) {
        std::string label;
        if (loaded(gPeakListPanel))
            ui::getLabelFromIndex(gPeakListPanel, PEAKLIST_MZ, cal.rows[k].number - 1, label);
        labels.push_back(label);
        errors.push_back(cal.rows[k].errorPpm);
    }
    const std::string lines[] = {batchSummaryLine(key, total), batchSummaryLine(key, cal.a),
                                 batchSummaryLine(key, cal.b), batchMassAccuracyText(key, labels, errors),
                                 batchSummaryLine(key, calibrants)};
    for (std::size_t k = 0; k < tables.files.size(); ++k)
        tables.files[k].append(lines[k], tally);
}

// The sink of the steps of a file in work: each message is a failure of that file.
class FileFailureSink final : public ReportSink {
public:
    explicit FileFailureSink(RunTally& tally) : tally_(tally) {}
    void message(std::string_view title, std::string_view text) override {
        tally_.tell(std::string(title), std::string(text));
    }

private:
    RunTally& tally_;
};

// Steps 3-13 of the auto-calibration of one picked file.
void autoCalibrateFile(const RunPanel& rp, SpectrumRecord& record, const std::string& path,
                       const std::vector<double>& masses, float maxAbundance, float peakThreshold,
                       SummaryTables& tables, RunTally& tally) {
    if (!loaded(gPeakList2Panel))
        gPeakList2Panel = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
    status(rp.panel, rp.message, "Auto Calibration ... ...");
    FileFailureSink sink(tally);
    const BatchAutoCalResult cal = autoCalibrateBatchRecord(record, masses, sink);
    if (cal.status == BatchAutoCalStatus::Calibrated) {
        status(rp.panel, rp.message, "Apply Calibration ... ...");
        updatePeaklist2(maxAbundance);
        writeCalibratedOutputs(rp, path, cal, maxAbundance, peakThreshold, tables, tally);
    } else if (cal.status == BatchAutoCalStatus::TooFewPeaks) {
        const std::string miss = batchCalibrationMissText(
            cal.referencesWithinTolerance, static_cast<int>(masses.size()), cal.nearestErrorPpm);
        // The frequency run's table tells nothing here; the closing message still does.
        if (rp.qfd)
            tally.fail("Fewer than 2 peaks matched a reference mass (" + miss + ")");
        else
            tally.tell("Operator Error", "Must check at least 2 \n peaks for calibration", miss);
    } else {
        gBatchFileFailed = 1; // the fit told its failure
    }
    if (loaded(gPeakList2Panel))
        ui::discardPanel(gPeakList2Panel);
    gPeakList2Panel = 0;
}

void discardPeakList() {
    if (loaded(gPeakListPanel))
        ui::discardPanel(gPeakListPanel);
    gPeakListPanel = -1;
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

int readByType(int fileType, const std::string& path, SpectrumRecord& record) {
    switch (fileType) {
    case 0:
        record.fileType = 0;
        return Get_Orvex_Data(path, record);
    case 7:
        record.fileType = 0;
        return Get_Zov_Data(path, record);
    case 1:
        record.fileType = 1;
        return Get_Odyssey_Data(path, record);
    default:
        return -1;
    }
}

void loadPeakListPanels(bool autoCalibration) {
    discardPeakList();
    gPeakListPanel = ui::loadPanel(0, "roroziri.uir", PEAKLIST);
    if (autoCalibration) {
        if (loaded(gPeakList2Panel))
            ui::discardPanel(gPeakList2Panel);
        gPeakList2Panel = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
    }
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
// picks its file into the file's own outcome, then posts to the user-interface thread that
// the file is done; the run commits the files there in list order. At most `ahead` files are
// handed out beyond the one the run commits next, so memory stays bounded by that many
// records. Leaving the run stops the workers' remaining steps and waits for them; outcomes
// not yet committed are dropped.
class RunWorkers {
public:
    RunWorkers(int workers, int ahead) : ahead_(std::max(ahead, 1)) {
        if (workers > 0)
            pool_ = std::make_unique<thr::ThreadPool>(workers);
    }
    ~RunWorkers() { finish(); }
    RunWorkers(const RunWorkers&) = delete;
    RunWorkers& operator=(const RunWorkers&) = delete;

    bool active() const { return pool_ != nullptr; }

    // Stops the workers' remaining steps and waits for them; what they leave is dropped.
    void finish() {
        stop_->stop();
        pool_.reset();
        files_.clear();
    }

    // Hands out files up to the bound past `committing`; makeJob(index) builds a file's job on
    // this (the user-interface) thread.
    template <class MakeJob> void handOut(int committing, int count, MakeJob makeJob) {
        if (!pool_)
            return;
        while (next_ < count && next_ < committing + ahead_) {
            auto file = std::make_shared<File>();
            auto job = std::make_shared<BatchFileJob>(makeJob(next_));
            std::shared_ptr<RunStopSource> stop = stop_;
            pool_->schedule([file, job, stop] {
                file->outcome = runBatchFileWork(std::move(*job), stop.get());
                // The post publishes the outcome to the user-interface thread.
                thr::postToUiThread([file] { file->done = true; });
            });
            files_[next_] = std::move(file);
            ++next_;
        }
    }

    // Waits, processing events, until file index is done; empty when a Stop ended the wait
    // (gBatchStop) or the file was never handed out.
    std::optional<BatchFileOutcome> take(int index) {
        const auto it = files_.find(index);
        if (it == files_.end())
            return std::nullopt;
        const std::shared_ptr<File> file = it->second;
        while (!file->done) {
            thr::waitForPostedCalls(kWorkerWaitSeconds);
            ui::processSystemEvents();
            if (gBatchStop != 0)
                return std::nullopt;
        }
        files_.erase(it);
        return std::move(file->outcome);
    }

private:
    // The longest wait for a worker before events are processed again, s.
    static constexpr double kWorkerWaitSeconds = 0.05;

    struct File {
        BatchFileOutcome outcome; // written by the worker before it posts
        bool done = false;        // user-interface thread only
    };
    int ahead_;
    int next_ = 0;
    std::map<int, std::shared_ptr<File>> files_;
    std::shared_ptr<RunStopSource> stop_ = std::make_shared<RunStopSource>();
    std::unique_ptr<thr::ThreadPool> pool_;
};

// Where a run names the file it waits for: its panel and the file-name and message controls.
struct AwaitedFileControls {
    int panel;
    int fileName;
    int message;
};

// Hands out the files ahead of file i, then waits for file i's worker while the panel names
// the file. False when a Stop ended the wait. `work` stays empty when the file is done on this
// thread: the run has no workers, or the file is unversioned and its reader asks for the
// detect mode.
template <class MakeJob>
bool awaitFileWork(RunWorkers& pool, int i, int count, MakeJob makeJob, const std::string& path,
                   AwaitedFileControls controls, std::optional<BatchFileOutcome>& work) {
    pool.handOut(i, count, makeJob);
    work.reset();
    if (!pool.active())
        return true;
    if (loaded(controls.panel))
        ui::setCtrlVal(controls.panel, controls.fileName, fileNameOf(path));
    status(controls.panel, controls.message, "Get Data ... ...");
    work = pool.take(i);
    if (!work)
        return false;
    if (work->needsUserThread)
        work.reset();
    return true;
}

// A file's job with what both runs hand their workers: the reader and processing settings of
// the moment and the run's recalibration terms and peak mode.
BatchFileJob runFileJob(BatchRunKind kind, const std::string& path, int fileType, const RunOptions& o) {
    BatchFileJob job;
    job.kind = kind;
    job.path = path;
    job.fileType = fileType;
    job.reader = currentReaderSettings();
    job.processing = currentProcessingOptions();
    job.recalibrate = o.recalibrate;
    job.presetA = o.presetA;
    job.presetB = o.presetB;
    job.peakMode = o.peakMode;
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
// range was refused, is the file's failure.
void showStepMessages(const BatchFileOutcome& w, BatchWorkStep step, RunTally& tally) {
    const bool failedStep = (step == BatchWorkStep::Read && w.readStatus != 0) ||
                            (step == BatchWorkStep::Pick && w.pick.rangeRejected);
    for (const BatchWorkMessage& m : w.messages) {
        if (m.step != step)
            continue;
        if (failedStep)
            tally.tell(m.title, m.text);
        else if (!RunTally::quiet())
            ui::messagePopup(m.title, m.text + "\n" + tally.fileName);
    }
    if (failedStep && tally.cause.empty())
        tally.fail(step == BatchWorkStep::Read ? "The file could not be read" : "Incorrect Mass Range");
}

// The read of a worker's file as Get_Orvex_Data (type 0) or Get_Odyssey_Data (type 1) would
// have ended it: its messages, the phasing mode it decided, the header values shown, and for
// a file that is no data file the end of quiet mode. The read's result.
// A quiet run stays quiet: the failure goes to the closing message, not to a box the reader
// would end quiet mode for.
int commitRead(const BatchFileOutcome& w, int fileType, RunTally& tally) {
    const bool quiet = RunTally::quiet();
    showStepMessages(w, BatchWorkStep::Read, tally);
    if (fileType != kFileTypeOdyssey) {
        if (w.extras.phasingMode)
            gPhasingMode = *w.extras.phasingMode;
        showDataFileExtras(w.extras, w.readStatus == 0);
        if (w.extras.format == DataFileFormat::NotDataFile && !quiet)
            endQuietBatch();
    }
    return w.readStatus;
}

// F12: a Stop press still waiting in the event queue is taken here and asked about once.
bool queuedStopConfirmed(const RunPanel& rp) {
    if (!ui::takeQueuedCommit(rp.panel, rp.stop))
        return false;
    return ui::confirmPopup("", "Are you sure you want to stop the process?") == 1;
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
    ReferenceMasses read;
    if (readReferenceMassFile(chosen, INT_MAX, read) != 0) {
        ui::messagePopup("Calibration error", "Could not open calibration data file");
        return -1;
    }
    masses = std::move(read.masses);
    count = static_cast<int>(masses.size());
    return 1;
}

BatchAutoCalResult autoCalibrateBatchRecord(SpectrumRecord& record, const std::vector<double>& masses,
                                            ReportSink& sink) {
    BatchAutoCalInput input;
    input.apexPositions = peakListApexPositions();
    input.frequencies = peakListColumn(gPeakListPanel, PEAKLIST_FREQUENCY);
    input.masses = masses;
    input.limit = gAutoCalMassErrorLimit;
    input.units = gAutoCalUnits;
    BatchAutoCalResult cal = batchAutoCalibrate(record, input, sink);
    // The matched items are checked in the peak list.
    if (loaded(gPeakListPanel))
        for (int j : cal.checked)
            ui::checkListItem(gPeakListPanel, PEAKLIST_NUMBER, j, true);
    if (cal.status == BatchAutoCalStatus::TooFewPeaks)
        return cal;
    if (gCalibrationPanel > 0 && loaded(gCalibrationPanel)) {
        writeCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE, cal.rows);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_INPUT, cal.inputMz);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_TRAPS, record.trapVoltage);
    }
    if (cal.status != BatchAutoCalStatus::Calibrated)
        return cal;
    if (gCalibrationPanel > 0 && loaded(gCalibrationPanel)) {
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, cal.a);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_BTERM, cal.b);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_B, cal.a * kTeslaPerCalA);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_RMS, cal.rms);
    }
    record.calType = 0;
    record.calA = cal.a;
    record.calB = cal.b;
    updatePeaklist(gPeakListPanel, record, cal.a, cal.b);
    return cal;
}

void updatePeaklist(int peakListPanel, const SpectrumRecord& record, double a, double b) {
    if (!loaded(peakListPanel))
        return;
    const std::vector<double> frequencies = peakListColumn(peakListPanel, PEAKLIST_FREQUENCY);
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        const double m = batchCalibratedMz(a, b, record.trapVoltage, frequencies[i]);
        const int index = static_cast<int>(i);
        ui::replaceListItem(peakListPanel, PEAKLIST_MZ, index, os::formatC("%f", m),
                            ui::Value(SMass_toPt(m, record)));
    }
}

void updatePeaklist2(float maxAbundance) {
    gNoWindowMaxAbundance = maxAbundance;
    if (!loaded(gPeakList2Panel) || !loaded(gPeakListPanel))
        return;
    ui::clearListCtrl(gPeakList2Panel, PEAKLIST2_NUMBER);
    int n = 0;
    ui::getNumListItems(gPeakListPanel, PEAKLIST_MZ, n);
    for (int i = 0; i < n; ++i) {
        std::string mz;
        ui::getLabelFromIndex(gPeakListPanel, PEAKLIST_MZ, i, mz);
        bool checked = false;
        ui::isListItemChecked(gPeakListPanel, PEAKLIST_NUMBER, i, checked);
        ui::insertListItem(gPeakList2Panel, PEAKLIST2_NUMBER, -1, std::to_string(i + 1) + "  " + mz,
                           ui::Value(i + 1));
        if (checked)
            ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, i, true);
    }
}

// ---------------------------------------------------------------- per file

void ProcessDataBatch(int panel, const std::string& pathIn, int scanIndex, int decimals, int peakMode,
                      int snOption, int baselineOption, int autoCalibration, float peakThreshold,
                      float* maxAbundance) {
    const std::string path = pathIn;
    SpectrumRecord& record = gBatchRecord;
    if (record.domain != kDomainTransient && record.domain != kDomainFrequency &&
        record.domain != kDomainMassList)
        return;
    status(panel, BATCH_MESSAGE, "Processing Data ... ...");
    Process_Data(&record);
    if (peakMode == 0)
        return;
    status(panel, BATCH_MESSAGE, "Finding Peaks ... ...");
    if (record.domain <= 0)
        return;
    float maximum = 0.0F;
    if (record.fileType == kFileTypeThermoRaw) {
        record.peakCount =
            BatchFindPeaksProfile(record, &maximum, gPeakListPanel, peakThreshold, autoCalibration);
        if (maxAbundance != nullptr)
            *maxAbundance = maximum;
        if (autoCalibration != 0)
            return;
        status(panel, BATCH_MESSAGE, "Saving Peaklist ... ...");
        if (SavePeakList(path, maximum, scanIndex, decimals, 0, peakThreshold) != 0)
            gBatchFileFailed = 1;
        return;
    }
    record.peakCount = BatchFindPeaks(record, &maximum, gPeakListPanel, snOption, baselineOption,
                                      autoCalibration, peakThreshold);
    if (maxAbundance != nullptr)
        *maxAbundance = maximum;
    if (autoCalibration != 0)
        return;
    status(panel, BATCH_MESSAGE, "Saving Peaklist ... ...");
    const int written = baselineOption == 0
                            ? SavePeakList(path, maximum, 0, decimals, snOption, peakThreshold)
                            : SavePeakListBaseline(path, maximum, 0, decimals, baselineOption, peakThreshold);
    if (written != 0)
        gBatchFileFailed = 1;
}

void ProcessQFDData(int /*autoCalibration*/, const std::string& pathIn, int scanIndex, int decimals,
                    int pickFlag, int /*spare*/, int /*ignored*/, int autoCalibration2, int slot,
                    int outputFolderFlag, const std::string& outputFolder, float* maxAbundance) {
    const std::string path = pathIn;
    SpectrumRecord& record = gBatchQfdRecord;
    const int panel = gBatchQfdPanel;
    if (record.domain == kDomainTransient)
        return;
    if (record.domain > kDomainFrequency)
        record.domain = kDomainFrequency;
    status(panel, BATCHQFD_MESSAGE, "Processing Data ... ...");
    Process_Data(&record);
    if (pickFlag == 0)
        return;
    status(panel, BATCHQFD_MESSAGE, "Finding Peaks ... ...");
    if (record.fileType == kFileTypeThermoRaw)
        return;
    float maximum = 0.0F;
    record.peakCount = BatchFindPeaksQFD(record, &maximum, gPeakListPanel, 0, slot);
    if (maxAbundance != nullptr)
        *maxAbundance = maximum;
    if (autoCalibration2 != 0)
        return;
    status(panel, BATCHQFD_MESSAGE, "Saving Peaklist ... ...");
    if (SaveQFDPeakList(path, maximum, scanIndex, decimals, 0, slot, outputFolderFlag, outputFolder) != 0)
        gBatchFileFailed = 1;
}

namespace {

// The process and pick steps of a file a worker did, alike in both runs: the status texts,
// the steps' messages, the periodogram, the file's maximum (also into maxAbundance) and the peak
// lists (scaled by scale, in reversed order for auto-calibration). The maximum when the file
// was picked: processed, the pick asked for, the record fit for it and the pick done.
std::optional<float> commitProcessAndPick(int panel, int messageControl, const BatchFileOutcome& w,
                                          bool pickAsked, bool recordPickable, double scale,
                                          bool reversedLists, float* maxAbundance, RunTally& tally) {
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
    const float maximum = static_cast<float>(w.pick.maximum);
    if (maxAbundance != nullptr)
        *maxAbundance = maximum;
    if (!w.pick.rangeRejected)
        fillBatchPeakLists(gPeakListPanel, w.pick.peaks, scale, reversedLists);
    return maximum;
}

// ProcessDataBatch for a file a worker processed and picked: the same status texts, messages,
// lists and peak list, in the same order, from the worker's outcome (the record is
// gBatchRecord, moved there from the outcome).
void commitProcessDataBatch(int panel, const std::string& path, int decimals, int peakMode, int snOption,
                            int baselineOption, int autoCalibration, float peakThreshold,
                            const BatchFileOutcome& w, float* maxAbundance, RunTally& tally) {
    const SpectrumRecord& record = gBatchRecord;
    const std::optional<float> picked =
        commitProcessAndPick(panel, BATCH_MESSAGE, w, peakMode != 0, record.domain > 0, batchPanelScale(),
                             autoCalibration != 0, maxAbundance, tally);
    if (!picked || autoCalibration != 0)
        return;
    const float maximum = *picked;
    status(panel, BATCH_MESSAGE, "Saving Peaklist ... ...");
    os::clearWriteFailureCause();
    const int written = baselineOption == 0
                            ? SavePeakList(path, maximum, 0, decimals, snOption, peakThreshold)
                            : SavePeakListBaseline(path, maximum, 0, decimals, baselineOption, peakThreshold);
    if (written != 0)
        tally.writeFailed(folderOf(path), batchPeakListPath(path, record.fileType, 0));
}

// ProcessQFDData for a file a worker processed and picked (the record is gBatchQfdRecord).
void commitProcessQFDData(const std::string& path, int decimals, int pickFlag, int autoCalibration,
                          int outputFolderFlag, const std::string& outputFolder, const BatchFileOutcome& w,
                          float* maxAbundance, RunTally& tally) {
    const int panel = gBatchQfdPanel;
    const std::optional<float> picked = commitProcessAndPick(panel, BATCHQFD_MESSAGE, w, pickFlag != 0, true,
                                                             1.0, w.autoCalibration, maxAbundance, tally);
    if (!picked || autoCalibration != 0)
        return;
    const float maximum = *picked;
    status(panel, BATCHQFD_MESSAGE, "Saving Peaklist ... ...");
    os::clearWriteFailureCause();
    if (SaveQFDPeakList(path, maximum, 0, decimals, 0, 0, outputFolderFlag, outputFolder) != 0)
        tally.writeFailed(outputFolderFlag != 0 ? outputFolder : folderOf(path),
                          fileNameOf(path) + " peak list");
}

} // namespace

// ---------------------------------------------------------------- the runs

namespace {

RunOptions readDatOptions(int panel) {
    RunOptions o;
    gPeakSearchStart = static_cast<float>(doubleOf(panel, BATCH_FPSTART));
    gPeakSearchEnd = static_cast<float>(doubleOf(panel, BATCH_FPEND));
    gPeakMinWidth = static_cast<float>(intOf(panel, BATCH_FPMINWIDTH));
    o.peakThreshold = static_cast<float>(doubleOf(panel, BATCH_FPTHRESD));
    gPeakNoiseThreshold = static_cast<float>(doubleOf(panel, BATCH_FPNOISETHRESD));
    gPeakRelative = intOf(panel, BATCH_FPRELATIVE);
    o.decimals = intOf(panel, BATCH_PRECISION);
    const int findPeaks = intOf(panel, BATCH_FINDPEAKS);
    const int findPeaksSig = intOf(panel, BATCH_FINDPEAKSIG);
    o.peakMode = findPeaks + findPeaksSig;
    o.baselineOption = findPeaksSig;
    o.snOption = findPeaksSig != 0 ? 0 : intOf(panel, BATCH_SIGNOISE);
    o.recalibrate = intOf(panel, BATCH_RECAL) != 0;
    o.presetA = doubleOf(panel, BATCH_NUMERIC);
    o.presetB = doubleOf(panel, BATCH_NUMERIC_2);
    o.autoCalibration = intOf(panel, BATCH_AUTOCAL) != 0;
    o.maxTable = intOf(panel, BATCH_MAX) != 0;
    o.stats = intOf(panel, BATCH_STATS) != 0;
    o.frequency = intOf(panel, BATCH_FREQ) != 0;
    o.quiet = intOf(panel, BATCH_SILENT) != 0;
    o.fileType = intOf(panel, BATCH_FILETYPE);
    return o;
}

} // namespace

int StartBatch(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
               int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT || gBatchRunning != 0)
        return 0;
    const RunPanel rp = RunPanel::of(panel, false);
    gBatchStop = 0;
    ui::setWaitCursor(true);
    const RunOptions o = readDatOptions(panel);
    const std::vector<std::string> files = batchFileList(panel);
    const int count = static_cast<int>(files.size());

    // Maximum-peak table: a cancelled dialog runs without it.
    TableFile maxTable;
    BatchMaxTableOptions maxOptions;
    maxOptions.windows = std::max(1, intOf(panel, BATCH_INC_NOTCHNUM));
    maxOptions.sn = o.snOption != 0;
    maxOptions.frequency = maxOptions.sn && o.frequency;
    if (o.maxTable) {
        std::string path;
        const int st =
            FileSelectPopupinThread(path, "Select a file to store the max values for each peaklist", "*.csv",
                                    "*.csv", ui::VAL_SAVE_BUTTON);
        if (st > 0 && !path.empty()) {
            maxTable.path = path;
            if (maxTable.append(maxTableHeader(maxOptions)) != 0)
                maxTable.path.clear();
        }
    }
    const bool maxOn = o.maxTable && !maxTable.path.empty();

    std::vector<double> masses;
    SummaryTables tables;
    if (o.autoCalibration) {
        int n = 0;
        if (openCalFile(n, masses, {}) != 1) {
            ui::setWaitCursor(false);
            return -1;
        }
        const std::string folder = count > 0 ? folderOf(files.front()) : std::string();
        if (!tables.create(folder, folder)) {
            ui::setWaitCursor(false);
            return 0;
        }
    }

    gBatchRunning = 1;
    ui::BusyGuard busy;
    RunControlsDimmed dimmed(rp);
    QuietCounters counters;
    RunTally tally;
    tally.count = count;
    if (o.quiet)
        enterQuietMode(rp, count);
    std::vector<FileGroupStats> groups;
    if (o.stats)
        groups = batchFileGroups(files);

    // Own and Odyssey files are read, processed and picked by the workers; the readers of
    // Thermo and Zov files ask the user, so those runs do every file here.
    const bool onWorkers = o.fileType == kFileTypeNative || o.fileType == kFileTypeOdyssey;
    const int workers = onWorkers ? runWorkerCount(count) : 0;
    RunWorkers pool(workers, runFilesAhead(workers));
    auto makeJob = [&](int index) {
        BatchFileJob job =
            runFileJob(BatchRunKind::Transient, files[static_cast<std::size_t>(index)], o.fileType, o);
        newBatchRecord(job.record);
        job.record.fileType = o.fileType;
        job.pick = batchPanelPickOptions(o.snOption, o.fileType == kFileTypeOdyssey ? 0 : o.baselineOption,
                                         o.peakThreshold);
        job.autoCalibration = o.autoCalibration;
        return job;
    };

    for (int i = 0; i < count; ++i) {
        ui::processSystemEvents();
        if (gBatchStop != 0)
            break;
        const std::string& path = files[static_cast<std::size_t>(i)];
        std::optional<BatchFileOutcome> work;
        if (!awaitFileWork(pool, i, count, makeJob, path, {panel, BATCH_FILENAME, BATCH_MESSAGE}, work))
            break;
        SpectrumRecord& record = gBatchRecord;
        if (work)
            record = std::move(work->record);
        else
            newBatchRecord(record);
        tally.fileName = fileNameOf(path);
        if (loaded(panel))
            ui::setCtrlVal(panel, BATCH_FILENAME, fileNameOf(path));
        status(panel, BATCH_MESSAGE, "Get Data ... ...");
        record.fileType = work ? record.fileType : o.fileType;
        const std::vector<BatchNotch> windows = maxOn ? includeWindows(panel) : std::vector<BatchNotch>{};
        const bool wasQuiet = gBatchQuiet != 0;
        std::vector<MaxPeakWindow> maxima;
        bool readOk = false;
        if (o.fileType == kFileTypeThermoRaw) {
            const int scans = GetNumberFilesinRaw(path);
            readOk = scans > 0;
            if (!readOk)
                afterFailedRead(rp, wasQuiet, tally);
            for (int k = 0; k < scans; ++k) {
                ui::setCtrlVisible(panel, BATCH_SCANS, true);
                ui::setCtrlRange(panel, BATCH_SCANS, 0, scans);
                ui::processSystemEvents();
                if (gBatchStop != 0)
                    continue;
                if (Get_Xcalibur_Data(path, record, k + 1) != 0) {
                    tally.fail(os::formatC("Scan %d could not be read", k + 1));
                    continue;
                }
                loadPeakListPanels(o.autoCalibration);
                if (o.recalibrate) {
                    record.calA = o.presetA;
                    record.calB = o.presetB;
                }
                float maximum = 0.0F;
                os::clearWriteFailureCause();
                ProcessDataBatch(panel, path, k, o.decimals, o.peakMode, o.snOption, 0,
                                 o.autoCalibration ? 1 : 0, o.peakThreshold, &maximum);
                if (!os::lastWriteFailureCause().empty())
                    tally.writeFailed(folderOf(path), batchPeakListPath(path, kFileTypeThermoRaw, k));
                if (o.autoCalibration && record.domain > 0) {
                    // Each scan's calibrated list carries the scan in its name.
                    std::string scanPath = batchPeakListPath(path, kFileTypeThermoRaw, k);
                    scanPath.resize(scanPath.size() - 4); // without ".pks"
                    autoCalibrateFile(rp, record, scanPath, masses, maximum, o.peakThreshold, tables, tally);
                }
                ui::setCtrlVal(panel, BATCH_SCANS, k + 1);
                discardPeakList();
                if (tally.stopped())
                    break;
            }
            ui::setCtrlVisible(panel, BATCH_SCANS, false);
        } else if ((work ? commitRead(*work, o.fileType, tally) : readByType(o.fileType, path, record)) !=
                   0) {
            afterFailedRead(rp, wasQuiet, tally);
            keepRunPanelInFront(rp);
        } else {
            keepRunPanelInFront(rp);
            readOk = true;
            loadPeakListPanels(o.autoCalibration);
            float maximum = 0.0F;
            const int baselineOption = o.fileType == kFileTypeOdyssey ? 0 : o.baselineOption;
            if (work) {
                // The worker applied RECAL before its pick.
                commitProcessDataBatch(panel, path, o.decimals, o.peakMode, o.snOption, baselineOption,
                                       o.autoCalibration ? 1 : 0, o.peakThreshold, *work, &maximum, tally);
            } else {
                if (o.recalibrate) {
                    record.calA = o.presetA;
                    record.calB = o.presetB;
                }
                os::clearWriteFailureCause();
                ProcessDataBatch(panel, path, 0, o.decimals, o.peakMode, o.snOption, baselineOption,
                                 o.autoCalibration ? 1 : 0, o.peakThreshold, &maximum);
                if (!os::lastWriteFailureCause().empty())
                    tally.writeFailed(folderOf(path), batchPeakListPath(path, record.fileType, 0));
            }
            if (o.autoCalibration && record.domain > 0 && !tally.stopped())
                autoCalibrateFile(rp, record, path, masses, maximum, o.peakThreshold, tables, tally);
            if ((o.fileType == 0 || o.fileType == 7) && maxOn) {
                const int g = o.stats ? batchFileGroupIndex(groups, path) : -1;
                record.batchGroup = g;
                std::vector<PeakRecord> peaks;
                for (std::size_t k = 0; k < record.peaks.size(); ++k)
                    peaks.push_back(record.peaks[k]);
                maxima = batchWindowMaxima(peaks, peakMz(record, o.autoCalibration), windows);
                if (g >= 0)
                    groups[static_cast<std::size_t>(g)].values.push_back(maxima);
            }
            discardPeakList();
        }
        if (maxOn) {
            // A failed file writes its no-peak row and stays out of the statistics.
            if (!readOk || maxima.empty())
                maxima = batchWindowMaxima({}, {}, windows);
            maxTable.append(maxTableRow(path, maxima, maxOptions), tally);
        }
        countQuietFile(counters, tally.endFile(), i, count);
        if (loaded(panel))
            ui::setCtrlVal(panel, BATCH_FINISHED, i + 1);
        record = SpectrumRecord{};
        if (tally.stopped() || queuedStopConfirmed(rp) || stopRequested(rp))
            break;
    }
    pool.finish();
    gBatchRecord = SpectrumRecord{};
    gBatchRunning = 0;
    finishRun(rp, maxOn ? &maxTable : nullptr, o.stats ? &groups : nullptr, maxOptions, tally);
    return 0;
}

int StartBatchQFD(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                  int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT || gBatchRunning != 0)
        return 0;
    const RunPanel rp = RunPanel::of(panel, true);
    const int slot = gCurrentSlot;
    RunOptions o;
    if (ui::confirmPopup(
            "Option to Save Data to a New Directory",
            "Select if output files are to be saved to a directory different than the source direcotry") ==
        1) {
        std::string folder;
        if (ui::dirSelectPopup("", "Select Directory", true, true, folder) > 0 && !folder.empty()) {
            o.outputFolderFlag = true;
            o.outputFolder = folder;
        }
    }
    gBatchStop = 0;
    ui::setWaitCursor(true);
    o.recalibrate = intOf(panel, BATCHQFD_RECAL) != 0;
    o.presetA = doubleOf(panel, BATCHQFD_NUMERIC);
    o.presetB = doubleOf(panel, BATCHQFD_NUMERIC_2);
    o.peakMode = intOf(panel, BATCHQFD_FINDPEAKS) != 0 ? 1 : 0;
    o.searchStart = static_cast<float>(doubleOf(panel, BATCHQFD_FPSTART));
    o.searchEnd = static_cast<float>(doubleOf(panel, BATCHQFD_FPEND));
    gPeakMinWidth = static_cast<float>(intOf(panel, BATCHQFD_FPMINWIDTH));
    o.peakThreshold = static_cast<float>(doubleOf(panel, BATCHQFD_FPTHRESD));
    o.noiseThreshold = doubleOf(panel, BATCHQFD_FPNOISETHRESD);
    gPeakRelative = intOf(panel, BATCHQFD_FPRELATIVE);
    o.quiet = intOf(panel, BATCHQFD_SILENT) != 0;
    o.decimals = intOf(panel, BATCHQFD_PRECISION);
    o.autoCalibration = intOf(panel, BATCHQFD_AUTOCAL) != 0;
    const std::vector<std::string> files = batchFileList(panel);
    const int count = static_cast<int>(files.size());

    std::vector<double> masses;
    SummaryTables tables;
    if (o.autoCalibration) {
        int n = 0;
        if (openCalFile(n, masses, {}) != 1) {
            ui::setWaitCursor(false);
            return -1;
        }
        const std::string folder = count > 0 ? folderOf(files.front()) : std::string();
        if (!tables.create(folder, o.outputFolderFlag ? o.outputFolder : folder)) {
            ui::setWaitCursor(false);
            return 0;
        }
    }

    gBatchRunning = 1;
    ui::BusyGuard busy;
    RunControlsDimmed dimmed(rp);
    QuietCounters counters;
    RunTally tally;
    tally.count = count;
    if (o.quiet)
        enterQuietMode(rp, count);
    const int workers = runWorkerCount(count);
    RunWorkers pool(workers, runFilesAhead(workers));
    auto makeJob = [&](int index) {
        BatchFileJob job =
            runFileJob(BatchRunKind::Frequency, files[static_cast<std::size_t>(index)], kFileTypeNative, o);
        float threshold = 0.0F;
        job.pick = qfdPanelPickOptions(&threshold);
        job.autoCalibration = qfdPanelAutoCalibration();
        return job;
    };
    for (int i = 0; i < count; ++i) {
        ui::processSystemEvents();
        if (gBatchStop != 0)
            break;
        const std::string& path = files[static_cast<std::size_t>(i)];
        std::optional<BatchFileOutcome> work;
        if (!awaitFileWork(pool, i, count, makeJob, path, {panel, BATCHQFD_FILENAME, BATCHQFD_MESSAGE}, work))
            break;
        SpectrumRecord& record = gBatchQfdRecord;
        record = work ? std::move(work->record) : SpectrumRecord{};
        gBatchQfdNoiseThreshold = o.noiseThreshold;
        gBatchQfdPeakThreshold = o.peakThreshold;
        tally.fileName = fileNameOf(path);
        if (loaded(panel))
            ui::setCtrlVal(panel, BATCHQFD_FILENAME, fileNameOf(path));
        status(panel, BATCHQFD_MESSAGE, "Get Data ... ...");
        const bool wasQuiet = gBatchQuiet != 0;
        if (!work)
            record.fileType = 0;
        if ((work ? commitRead(*work, kFileTypeNative, tally) : Get_Orvex_Data(path, record)) != 0) {
            afterFailedRead(rp, wasQuiet, tally);
            keepRunPanelInFront(rp);
        } else {
            keepRunPanelInFront(rp);
            loadPeakListPanels(o.autoCalibration);
            float maximum = 0.0F;
            if (work) {
                // The worker applied RECAL before its pick.
                commitProcessQFDData(path, o.decimals, o.peakMode, o.autoCalibration ? 1 : 0,
                                     o.outputFolderFlag ? 1 : 0, o.outputFolder, *work, &maximum, tally);
            } else {
                if (o.recalibrate) {
                    record.calA = o.presetA;
                    record.calB = o.presetB;
                }
                os::clearWriteFailureCause();
                ProcessQFDData(o.autoCalibration ? 1 : 0, path, 0, o.decimals, o.peakMode, 0, 0,
                               o.autoCalibration ? 1 : 0, slot, o.outputFolderFlag ? 1 : 0, o.outputFolder,
                               &maximum);
                if (!os::lastWriteFailureCause().empty())
                    tally.writeFailed(o.outputFolderFlag ? o.outputFolder : folderOf(path),
                                      fileNameOf(path) + " peak list");
            }
            if (o.autoCalibration && record.domain > 0 && !tally.stopped())
                autoCalibrateFile(rp, record, path, masses, maximum, o.peakThreshold, tables, tally);
            discardPeakList();
        }
        countQuietFile(counters, tally.endFile(), i, count);
        if (loaded(panel))
            ui::setCtrlVal(panel, BATCHQFD_FINISHED, i + 1);
        record = SpectrumRecord{};
        if (tally.stopped() || queuedStopConfirmed(rp) || stopRequested(rp))
            break;
    }
    pool.finish();
    gBatchQfdRecord = SpectrumRecord{};
    gBatchRunning = 0;
    if (loaded(panel)) {
        ui::setCtrlVal(panel, BATCHQFD_FPSTART, static_cast<double>(o.searchStart));
        ui::setCtrlVal(panel, BATCHQFD_FPEND, static_cast<double>(o.searchEnd));
    }
    finishRun(rp, nullptr, nullptr, BatchMaxTableOptions{}, tally);
    return 0;
}

void registerBatchRunCallbacks() {
    ui::registerControlCallback("StartBatch", StartBatch);
    ui::registerControlCallback("StartBatchQFD", StartBatchQFD);
}
