/*
 * Turns the state of a batch panel into pick options, fills the hidden peak-list panel from a
 * pick, and writes the peaks of a record to list files. The panel readers feed one options
 * structure, which both the pickers and the text writers consume, so a list states the range and
 * thresholds its panel gives. A pick must come before a save: plain lists are built from the
 * record, calibrated ones from the values held in the panel's m/z list. The named entry points
 * read the global panels and records afresh on each call, while a run passes its own stored
 * options to the lower-level writers.
 */
#include "batch/commands/batch_peak_commands.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <variant>
#include <vector>

#include "batch/batch_file_work.h"
#include "batch/batch_peak_list.h"
#include "batch/batch_peaks.h"
#include "batch/batch_run_summary.h"
#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/ui/controls.h"
#include "platform/ui/panels.h"
#include "program/batch_state.h"
#include "program/file_dialogs.h"
#include "program/popup_sink.h"
#include "program/program_handles.h"

#include "panels/batch.h"
#include "panels/roroziri.h"

namespace {

// A handle of 0 or below counts as not loaded, which covers the panel globals that are reset to 0
// when their panel is discarded.
bool loaded(int panel) {
    return panel > 0 && ui::findPanel(panel) != nullptr;
}

// The status is ignored on purpose of the default: a read that stores nothing leaves 0, which the
// callers take as "off" or "no rows".
int intControl(int panel, int control) {
    int v = 0;
    ui::getCtrlVal(panel, control, v);
    return v;
}

// Returns fallback for every status other than UIE_OK, even if the call had already changed v.
double doubleControl(int panel, int control, double fallback) {
    double v = fallback;
    if (ui::getCtrlVal(panel, control, v) != ui::UIE_OK)
        return fallback;
    return v;
}

// Rows 1 .. count of a notch table (as many as the table holds).
std::vector<BatchNotch> notchRows(int panel, int table, int count) {
    // The count control and the table are separate, so the smaller of the two limits the loop: a
    // count of 5 on a table of 3 rows gives 3 notches, and a count of 0 or less gives none. A
    // failed row query also gives none.
    int rows = 0;
    if (ui::getNumTableRows(panel, table, rows) != ui::UIE_OK)
        rows = 0;
    std::vector<BatchNotch> notches;
    for (int r = 1; r <= std::min(count, rows); ++r) {
        BatchNotch n;
        // Rows and columns are numbered from 1 here: column 1 holds the start of a notch and
        // column 2 its end.
        ui::getTableCellVal(panel, table, r, 1, n.start);
        ui::getTableCellVal(panel, table, r, 2, n.end);
        notches.push_back(n);
    }
    return notches;
}

// The controls of one notch window of a picking panel: its on/off box, its table and its count.
struct NotchControls {
    int use;
    int table;
    int count;
};

// The search window a picking panel chooses: the exclude notches when that box is on, else the
// include notches when that box is on, else the plain search range.
void readNotchWindows(BatchPickOptions& o, int panel, NotchControls exclude, NotchControls include) {
    // The order decides when both boxes are on: exclude wins and the include table is not read.
    // With neither on, the mode keeps the default that BatchPickOptions gives it.
    if (intControl(panel, exclude.use) != 0) {
        o.mode = BatchWindowMode::Exclude;
        o.excludeRows = notchRows(panel, exclude.table, intControl(panel, exclude.count));
    } else if (intControl(panel, include.use) != 0) {
        o.mode = BatchWindowMode::Include;
        o.includeRows = notchRows(panel, include.table, intControl(panel, include.count));
    }
}

} // namespace

BatchPickOptions batchRunPickOptions(int panel, bool qfd) {
    BatchPickOptions o;
    if (!loaded(panel))
        return o;
    if (qfd) {
        // The bounds are rounded to single precision first and then copied, so panelStart and
        // panelEnd hold the rounded values. A typed 400.1 becomes about 400.100006 in all of them.
        o.searchStart = static_cast<float>(doubleControl(panel, BATCHQFD_FPSTART, 0.0));
        o.searchEnd = static_cast<float>(doubleControl(panel, BATCHQFD_FPEND, 0.0));
        o.panelStart = o.searchStart;
        o.panelEnd = o.searchEnd;
        o.minWidth = static_cast<float>(intControl(panel, BATCHQFD_FPMINWIDTH));
        // Both thresholds are passed on here without the cast to float that the BATCH branch
        // applies.
        o.peakThreshold = doubleControl(panel, BATCHQFD_FPTHRESD, 0.0);
        o.noiseThreshold = doubleControl(panel, BATCHQFD_FPNOISETHRESD, 0.0);
        o.relative = intControl(panel, BATCHQFD_FPRELATIVE) != 0;
        readNotchWindows(o, panel, {BATCHQFD_USEEXCLUDE, BATCHQFD_EXC_TABLE, BATCHQFD_EXC_NOTCHNUM},
                         {BATCHQFD_USEINCLUDE, BATCHQFD_INC_TABLE, BATCHQFD_INC_NOTCHNUM});
        return o;
    }
    o.searchStart = static_cast<float>(doubleControl(panel, BATCH_FPSTART, 0.0));
    o.searchEnd = static_cast<float>(doubleControl(panel, BATCH_FPEND, 0.0));
    // Unlike the frequency branch, these are read again from the controls and assigned without the
    // cast, so they do not take over the rounding of searchStart and searchEnd.
    o.panelStart = doubleControl(panel, BATCH_FPSTART, 0.0);
    o.panelEnd = doubleControl(panel, BATCH_FPEND, 0.0);
    o.minWidth = static_cast<float>(intControl(panel, BATCH_FPMINWIDTH));
    o.peakThreshold = static_cast<float>(doubleControl(panel, BATCH_FPTHRESD, 0.0));
    o.noiseThreshold = static_cast<float>(doubleControl(panel, BATCH_FPNOISETHRESD, 0.0));
    o.relative = intControl(panel, BATCH_FPRELATIVE) != 0;
    o.noiseWidth = doubleControl(panel, BATCH_NOISEWIDTH, 0.0);
    o.baselineOption = intControl(panel, BATCH_FINDPEAKSIG) != 0;
    // Depends on baselineOption being set just above: with FINDPEAKSIG and SIGNOISE both on, the
    // result is baseline on and S/N off, so a list gets one extra column at most.
    o.snOption = !o.baselineOption && intControl(panel, BATCH_SIGNOISE) != 0;
    readNotchWindows(o, panel, {BATCH_USEEXCLUDE, BATCH_EXC_TABLE, BATCH_EXC_NOTCHNUM},
                     {BATCH_USEINCLUDE, BATCH_INC_TABLE, BATCH_INC_NOTCHNUM});
    return o;
}

// The fallback differs by type: a Thermo file without the peak-search panel gets 1.0, and other
// types without their batch panel get kDefaultBatchScale.
double batchRunScale(int panel, int fileType) {
    if (fileType == kFileTypeThermoRaw)
        return loaded(gPeakSearchPanel) ? doubleControl(gPeakSearchPanel, ANALYZE_SCALE, 1.0) : 1.0;
    return loaded(panel) ? doubleControl(panel, BATCH_SCALE, kDefaultBatchScale) : kDefaultBatchScale;
}

BatchPeakListOptions batchAutoCalListOptions(const BatchPickOptions& pick, float maxAbundance, bool qfd) {
    // Scan index 0 and the default decimals are fixed here, so the panel's precision setting does
    // not reach a calibrated list.
    BatchPeakListOptions o = batchPeakListOptions(pick, maxAbundance, 0, kDefaultBatchDecimals);
    if (qfd)
        o.rangeDecimals = 4;
    return o;
}

namespace {

// "%f" of a value, as printf writes it in the "C" locale (to_chars needs no locale switch, which
// counts with six labels for each of many thousands of peaks).
std::string fixed6(double v) {
    // Large enough for the longest result: the greatest double has 309 digits before the point,
    // which with sign, point and six decimals makes 317 characters.
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
    if (written.ec != std::errc())
        return os::formatC("%f", v);
    // to_chars writes no terminating zero, so the end of the text must come from written.ptr.
    return std::string(text, written.ptr);
}

// The value is stored as a double even when the caller passes an int such as the row number;
// peakListColumn looks for exactly that alternative.
void addItem(int panel, int control, const std::string& label, double value) {
    ui::insertListItem(panel, control, -1, label, ui::Value(value));
}

} // namespace

// Adds one item per peak to each of six lists, so the same index means the same peak in all of
// them; updatePeaklist relies on this when it pairs frequencies with m/z items. Nothing is cleared
// first, so a second call adds to the rows already there. A run loads a new panel for each file
// that needs one.
void fillBatchPeakLists(int panel, const std::vector<BatchPeak>& peaks, double scale, bool reversed) {
    if (!loaded(panel))
        return;
    const int n = static_cast<int>(peaks.size());
    for (int k = 0; k < n; ++k) {
        // With three peaks and reversed set, k = 0 takes peaks[2] and still gets the number 1: the
        // numbering follows the list, not the pick.
        const BatchPeak& p = peaks[static_cast<std::size_t>(reversed ? n - 1 - k : k)];
        addItem(panel, PEAKLIST_NUMBER, std::to_string(k + 1), k + 1);
        // Label and value differ: the label is a percentage of the peak's own window maximum, the
        // value is the raw height. A height of 50 in a window with maximum 200 shows 25.000000 and
        // stores 50.
        addItem(panel, PEAKLIST_ABUNDANCE, fixed6(100.0 * p.height / p.windowMaximum), p.height);
        addItem(panel, PEAKLIST_SCALED_ABUNDANCE, fixed6(scale * p.height), p.height);
        // The label shows the m/z while the value keeps the peak's position. Code that reads
        // values, such as peakListColumn, therefore gets positions.
        addItem(panel, PEAKLIST_MZ, fixed6(p.mz), p.position);
        addItem(panel, PEAKLIST_RP, fixed6(p.mz / p.fwhm), p.fwhm);
        addItem(panel, PEAKLIST_FREQUENCY, fixed6(p.listFrequency), p.listFrequency);
    }
}

namespace {

// Returns 0 or -1 and leaves the bookkeeping of the failure to the caller. With no run active, a
// failure is shown at once.
int writeList(const std::string& listPath, const std::string& text, const std::string& dataPath) {
    std::string cause;
    if (writeBatchPeakList(listPath, text, dataPath, cause) == 0)
        return 0;
    // A quiet run keeps the failure for its closing message, and the write that stops a run
    // because the disk refused it is told once by the run.
    if (gBatchRunning == 0 || (gBatchQuiet == 0 && !batchWriteStopsRun(os::lastWriteFailureError())))
        showFileWriteError(listPath, cause);
    return -1;
}

bool qfdPanelAutoCalibration() {
    return loaded(gBatchQfdPanel) && intControl(gBatchQfdPanel, BATCHQFD_AUTOCAL) != 0;
}

// A run's pick of the record with pick (the work of a file, pickBatchPoints), then its lists
// as the run's commit fills them: scaled by scale, reversed with auto-calibration.
int pickPointsIntoLists(SpectrumRecord& record, float* maxAbundance, int peakListPanel,
                        const BatchPickOptions& pick, bool autoCalibration, double scale) {
    PopupSink sink;
    const BatchPickResult result = pickBatchPoints(record, pick, autoCalibration, sink);
    // Stored before the range check, so the caller receives the result's maximum even when the
    // range was rejected and the lists stay untouched.
    if (maxAbundance != nullptr)
        *maxAbundance = static_cast<float>(result.maximum);
    if (result.rangeRejected)
        return 0;
    fillBatchPeakLists(peakListPanel, result.peaks, scale, autoCalibration);
    return static_cast<int>(result.peaks.size());
}

// The pick options of the batch panel as a run takes them, with the peak threshold given.
BatchPickOptions batchPanelPick(float peakThreshold) {
    // The panel is read at each call, so a control changed between a pick and the save that
    // follows changes the options of the save. Only the peak threshold is fixed by the caller.
    BatchPickOptions pick = batchRunPickOptions(gBatchPanel, false);
    pick.peakThreshold = peakThreshold;
    return pick;
}

} // namespace

int saveBatchPeakList(const SpectrumRecord& record, const std::string& path,
                      const BatchPeakListOptions& options, BatchExtraColumn column) {
    const std::string listPath = batchPeakListPath(path, record.fileType, options.scanIndex);
    // An empty name means this file type has no peak list; that counts as success, not as a failed
    // write.
    if (listPath.empty())
        return 0;
    return writeList(listPath, batchPeakListText(record, options, column), path);
}

int saveBatchAutoCalPeakList(const SpectrumRecord& record, std::string& path,
                             const BatchPeakListOptions& options, int peakListPanel) {
    // path is both input and output. The data file's name must be copied before it is overwritten,
    // because writeList still needs it. Afterwards path holds the list's name even when the write
    // fails, and is empty when there is no name.
    const std::string dataPath = path;
    path = autoCalPeakListPath(dataPath);
    if (path.empty())
        return 0;
    // The rows come from the panel's item values at this moment, so the lists must be filled, and
    // updated to the new calibration, before this call. An unloaded panel supplies no values.
    return writeList(path, autoCalPeakListText(record, peakListColumn(peakListPanel, PEAKLIST_MZ), options),
                     dataPath);
}

int saveBatchQfdPeakList(const SpectrumRecord& record, const std::string& path,
                         const BatchPeakListOptions& options, int outputFolderFlag,
                         const std::string& outputFolder) {
    const std::string listPath = qfdPeakListPath(path, outputFolderFlag, outputFolder);
    if (listPath.empty())
        return 0;
    return writeList(listPath, batchPeakListText(record, options, BatchExtraColumn::None), path);
}

std::vector<double> peakListColumn(int panel, int control) {
    std::vector<double> values;
    if (!loaded(panel))
        return values;
    int n = 0;
    ui::getNumListItems(panel, control, n);
    for (int i = 0; i < n; ++i) {
        ui::Value v;
        ui::getValueFromIndex(panel, control, i, v);
        const double* d = std::get_if<double>(&v);
        // An item of another type becomes 0.0 instead of being skipped, so that index i of the
        // result still matches row i of the list.
        values.push_back(d != nullptr ? *d : 0.0);
    }
    return values;
}

std::vector<double> peakListApexPositions() {
    return peakListColumn(gBatchPeakListPanel, PEAKLIST_MZ);
}

int BatchFindPeaks(SpectrumRecord& record, float* maxAbundance, int peakListPanel, int snOption,
                   int baselineOption, int autoCalibration, float peakThreshold) {
    BatchPickOptions pick = batchPanelPick(peakThreshold);
    // Both options replace the panel's values as given; the rule that baseline turns S/N off is
    // not applied again.
    pick.snOption = snOption != 0;
    pick.baselineOption = baselineOption != 0;
    return pickPointsIntoLists(record, maxAbundance, peakListPanel, pick, autoCalibration != 0,
                               batchRunScale(gBatchPanel, kFileTypeNative));
}

int BatchFindPeaksProfile(SpectrumRecord& record, float* maxAbundance, int peakListPanel, float peakThreshold,
                          int autoCalibration) {
    const BatchPickResult result =
        pickBatchMassList(record, batchPanelPick(peakThreshold), autoCalibration != 0);
    if (maxAbundance != nullptr)
        *maxAbundance = static_cast<float>(result.maximum);
    fillBatchPeakLists(peakListPanel, result.peaks, batchRunScale(gBatchPanel, kFileTypeThermoRaw), false);
    if (loaded(peakListPanel))
        ui::displayPanel(peakListPanel);
    return static_cast<int>(result.peaks.size());
}

int SavePeakList(std::string path, float maxAbundance, int scanIndex, int decimals, int snColumn,
                 float peakThreshold) {
    // Writes gBatchRecord whatever record was picked before, so the pick must have been made on
    // that record.
    return saveBatchPeakList(
        gBatchRecord, path,
        batchPeakListOptions(batchPanelPick(peakThreshold), maxAbundance, scanIndex, decimals),
        snColumn != 0 ? BatchExtraColumn::Sn : BatchExtraColumn::None);
}

int SavePeakListBaseline(std::string path, float maxAbundance, int scanIndex, int decimals,
                         int baselineColumn, float peakThreshold) {
    return saveBatchPeakList(
        gBatchRecord, path,
        batchPeakListOptions(batchPanelPick(peakThreshold), maxAbundance, scanIndex, decimals),
        baselineColumn != 0 ? BatchExtraColumn::Baseline : BatchExtraColumn::None);
}

int SaveAutoCalPeakList(std::string& path, float maxAbundance, float peakThreshold) {
    return saveBatchAutoCalPeakList(
        gBatchRecord, path, batchAutoCalListOptions(batchPanelPick(peakThreshold), maxAbundance, false),
        gBatchPeakListPanel);
}

// The last two arguments are ignored, and auto-calibration is taken from the panel's AUTOCAL box
// instead of from the caller.
int BatchFindPeaksQFD(SpectrumRecord& record, float* maxAbundance, int peakListPanel, int /*sigmaMode*/,
                      int /*slot*/) {
    // The scaled abundance is the height itself.
    return pickPointsIntoLists(record, maxAbundance, peakListPanel, batchRunPickOptions(gBatchQfdPanel, true),
                               qfdPanelAutoCalibration(), 1.0);
}

std::string qfdPeakListPath(const std::string& path, int outputFolderFlag, const std::string& outputFolder) {
    std::string listPath = batchPeakListPath(path, kFileTypeNative, 0);
    // Without the flag, or with an empty folder, the list stays beside its source. An empty list
    // name is passed through so that the caller writes nothing.
    if (outputFolderFlag == 0 || outputFolder.empty() || listPath.empty())
        return listPath;
    const std::size_t slash = listPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? listPath : listPath.substr(slash + 1);
    // Adds the slash only when it is lacking: "/data/a.pks" goes to "/out/a.pks" for both "/out"
    // and "/out/". The test above guarantees that back() has a character to read.
    return outputFolder + (outputFolder.back() == '/' ? "" : "/") + name;
}

int SaveQFDPeakList(const std::string& path, float maxAbundance, int scanIndex, int decimals,
                    int /*snColumn*/, int /*slot*/, int outputFolderFlag, const std::string& outputFolder) {
    return saveBatchQfdPeakList(
        gBatchQfdRecord, path,
        batchPeakListOptions(batchRunPickOptions(gBatchQfdPanel, true), maxAbundance, scanIndex, decimals),
        outputFolderFlag, outputFolder);
}

// Reads the same gBatchPeakListPanel as the transient version, so that panel must hold the peaks
// of gBatchQfdRecord when this is called.
int SaveAutoCalPeakListQFD(std::string& path, float maxAbundance) {
    return saveBatchAutoCalPeakList(
        gBatchQfdRecord, path,
        batchAutoCalListOptions(batchRunPickOptions(gBatchQfdPanel, true), maxAbundance, true),
        gBatchPeakListPanel);
}
