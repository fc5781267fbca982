#pragma once
// The numeric part of one file of a batch run over transient or frequency files: the file is
// read into its own record, taken through the processing chain, peak-picked and, when the run
// asks for it, auto-calibrated, with nothing shown, and its peak list (plain or calibrated)
// written and synced without a name. A batch worker runs it for each file of the list; the
// lists are named in list order on the workers (batch_list_namer.h), and the run commits the
// files on the user-interface thread in list order, showing what each step told and appending
// the rows that follow the run's order (summary and maximum-peak tables), so that the run looks
// and writes exactly as one that did every file there.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_autocal.h"
#include "batch/batch_options.h"
#include "batch/batch_peak_list.h"
#include "batch/batch_peaks.h"
#include "platform/os/atomic_file.h"
#include "spectrum/dat_reader.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_options.h"
#include "spectrum/spectrum_record.h"
#include "transform/periodogram.h"
#include "transform/transform_options.h"

// The run a file belongs to.
enum class BatchRunKind {
    Transient, // the run over transient files (BATCH): types 0 and 1
    Frequency, // the run over the program's frequency files (BATCHQFD)
};

// The peak list of a picked file, written by the work itself when the run asks for it: the
// plain list, or with auto-calibration the calibrated list of a file that calibrated. The
// file's own output, independent of every other file's.
struct BatchListWrite {
    bool wanted = false;
    // The run's list options; the relative abundances' 100 % level is the pick's maximum.
    BatchPeakListOptions options;
    // The extra column the run asks for (batchListColumn); a mass list (a Thermo scan) and a
    // calibrated list have none.
    BatchExtraColumn column = BatchExtraColumn::None;
    // The list's file; empty: beside the data file, named after it (batchPeakListPath with the
    // record's file type and options.scanIndex; a calibrated list autoCalPeakListPath of
    // autoCalDataName).
    std::string path;
};

// Everything the work on one file takes, copied when the file is handed to a worker.
struct BatchFileJob {
    BatchRunKind kind = BatchRunKind::Transient;
    std::string path;
    // The record to read into, with the defaults of a new spectrum already applied.
    SpectrumRecord record;
    // 0 the program's own data files (Get_Orvex_Data), 1 Odyssey files, 4 Thermo RAW scans,
    // 7 Zov transients; the frequency run reads type 0 only.
    int fileType = 0;
    // The record was read already, on the user-interface thread, by a reader that asks the
    // user (a Zov transient, a Thermo scan, an unversioned data file): the work starts with
    // the recalibration and goes on with the processing and the pick.
    bool readDone = false;
    ReaderSettings reader;        // the readers' settings at Process
    ProcessingOptions processing; // Spectrum > Process Options at Process
    bool recalibrate = false;     // RECAL: the terms below replace the file's before picking
    double presetA = 0.0;         // the panel's "A" term
    double presetB = 0.0;         // the panel's "B" term
    int peakMode = 0;             // 0 no picking; else the pick below runs
    BatchPickOptions pick;        // windows, thresholds and options of the pick (a Thermo scan,
                                  // a mass list, takes the range, thresholds and width alone)
    bool autoCalibration = false; // the peaks keep their vertex index for the calibration
    // With autoCalibration: the run's reference masses, tolerance and units; the items are the
    // file's own list, which the work fills in.
    BatchAutoCalInput calibration;
    BatchListWrite list; // the peak list, when the work writes it
};

// Where a written list stands: written and synced without a name; named in the folder, whole;
// failed (the writer's open, write, sync or naming; cause and error say why); or left without
// a name, and so gone, because the run stopped before the file's turn.
enum class BatchListState { Sealed, Named, Failed, Unnamed };

// A peak list the work wrote and synced, still without its name: the run's list namer names it
// (AtomicFileWriter::commit) when the file's turn comes, or drops it, leaving nothing, when
// the run stopped before. A failed open or write is kept in the writer for that commit to
// report.
struct BatchWrittenList {
    std::string path; // the list's file
    std::unique_ptr<os::AtomicFileWriter> writer;
    // A list written only when its turn comes, just before it is named (a calibrated list,
    // which takes its room on the disk after the summary rows of the files before it, as in a
    // run that writes every output in the files' order): its text until then, and the data
    // file it is never written over.
    std::optional<std::string> pendingText;
    std::string dataPath;
    BatchListState state = BatchListState::Sealed;
    std::string cause; // Failed: why, as the system says it
    int error = 0;     // Failed: the system's error number (0: none)
};

// Writes and syncs text as list.path (never over the data file dataPath) into a new writer,
// leaving it without its name; a failed open or write stays in the writer for the naming to
// report.
void writeBatchList(BatchWrittenList& list, const std::string& dataPath, std::string_view text);

// Which step a message of the work came from: the commit shows each where that step's status
// text stands.
enum class BatchWorkStep { Read, Process, Pick, Calibrate };

struct BatchWorkMessage {
    BatchWorkStep step = BatchWorkStep::Read;
    std::string title;
    std::string text;
};

// What the work on one file left for its commit.
struct BatchFileOutcome {
    // The read: 0, or -1 after a message. extras as the reader filled them.
    int readStatus = -1;
    DataFileExtras extras;
    // An unversioned data file: its detect mode is asked of the user before it can be
    // processed, so the file is read again on the user-interface thread and its record handed
    // back to the work with readDone.
    bool needsUserThread = false;
    // The processing chain ran (a record of a domain the run processes).
    bool processed = false;
    // The periodogram of transform 2, for the commit to show.
    std::optional<Periodogram> periodogram;
    // The pick ran (peak mode set and the record a spectrum afterwards).
    bool picked = false;
    BatchPickResult pick;
    // Messages of the steps, in the order told.
    std::vector<BatchWorkMessage> messages;
    // The record as the work left it: the spectrum and, after a pick, its peak array (the
    // count in peakCount).
    SpectrumRecord record;
    // The job's auto-calibration flag: the order the peak lists are filled in.
    bool autoCalibration = false;
    // The work was abandoned because the run stopped (nothing else here counts).
    bool abandoned = false;
    // With auto-calibration, for a file read whole whose record is of a domain above 0: its
    // auto-calibration against the items of its list (the pick's peaks in the order of the run's
    // lists, none when it was not picked or its range was refused), with the fit's messages as
    // the Calibrate step's. When it calibrated the record holds the new terms.
    std::optional<BatchAutoCalResult> calibration;
    // The peak list, written and synced, when the job asked for it and the file was picked (with
    // auto-calibration: calibrated); empty otherwise (also when the list has no name for the
    // file's type).
    std::optional<BatchWrittenList> list;
};

// A sink a worker hands the steps: it keeps each message with the step it came from and
// asks whoever owns the run whether it stopped.
class BatchWorkSink final : public ReportSink {
public:
    BatchWorkSink(std::vector<BatchWorkMessage>& messages, const ReportSink* stopSource)
        : messages_(messages), stopSource_(stopSource) {}
    void setStep(BatchWorkStep step) { step_ = step; }
    void message(std::string_view title, std::string_view text) override {
        messages_.push_back({step_, std::string(title), std::string(text)});
    }
    bool cancelled() const override { return stopSource_ != nullptr && stopSource_->cancelled(); }

private:
    std::vector<BatchWorkMessage>& messages_;
    const ReportSink* stopSource_;
    BatchWorkStep step_ = BatchWorkStep::Read;
};

// The options a run's pick options give its other steps, each made here alone: the profile
// pick of a mass list (a Thermo scan) with the range, thresholds and width of the pick; and
// the peak-list options of a file: the pick's range and thresholds (the peak threshold in
// single precision, as the lists print it), the list's 100 % level, its scan (Thermo files)
// and its decimals.
BatchProfilePickOptions batchProfilePickOptions(const BatchPickOptions& pick);
BatchPeakListOptions batchPeakListOptions(const BatchPickOptions& pick, float maxAbundance, int scanIndex,
                                          int decimals);

// The pick step of one file of a run: the record's peaks with the run's pick options, set as
// the record's peak array in the order found (peakCount is the caller's to set).
// pickBatchPoints: point data (a magnitude spectrum); a refused window (told to the sink)
// leaves the record no peak; with auto-calibration each peak keeps its vertex index and empty
// calibrant fields (batchPeakRecords). pickBatchMassList: a mass list, whose peaks keep
// their m/z, with auto-calibration only the calibrant fields emptied.
BatchPickResult pickBatchPoints(SpectrumRecord& record, const BatchPickOptions& pick, bool autoCalibration,
                                ReportSink& sink);
BatchPickResult pickBatchMassList(SpectrumRecord& record, const BatchPickOptions& pick, bool autoCalibration);

// Whether a run's lists hold a file's peaks from the last found to the first: with
// auto-calibration, except for a mass list (a Thermo scan) of the transient run.
bool batchListsReversed(BatchRunKind kind, bool autoCalibration, int fileType);

// Whether the processing step of a run takes a record of this domain: the transient run
// processes transients, frequency spectra and mass lists; the frequency run everything but a
// transient (a domain above 1 becomes 1 first).
bool batchProcessesDomain(BatchRunKind kind, int domain);

// Reads, processes and picks one file on the calling thread, with its transforms held to one
// thread: the one road of every file of a batch run, whatever its type. stopSource (may be null) says when
// the run has stopped; the work then ends at the next step with `abandoned` set.
BatchFileOutcome runBatchFileWork(BatchFileJob job, const ReportSink* stopSource);
