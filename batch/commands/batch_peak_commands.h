#pragma once
// The batch run's peak picking and peak-list files, on the user-interface thread: the pick a
// run takes from its panel when Process is pressed, the hidden peak-list panel filled from a
// pick, and the writers that put the working record's peaks into ".pks" files beside the data
// and tell a file that cannot be written.
//
// The named pickers and writers (BatchFindPeaks, SavePeakList, ...) are a run's own steps on
// the batch panel as it stands: the options a Process would take from it (batchRunPickOptions),
// the pick a worker makes of a file (pickBatchPoints, pickBatchMassList) and the lists and
// files the run's commit makes of it.
#include <string>
#include <vector>

#include "batch/batch_peak_list.h"
#include "batch/batch_peaks.h"
#include "spectrum/spectrum_record.h"

// The pick a run takes from its panel when Process is pressed (BATCH, or BATCHQFD with qfd):
// range, minimum width and thresholds as the run keeps them (the range, the width and BATCH's
// thresholds in single precision), relative or absolute, the include or exclude windows,
// and BATCH's NOISEWIDTH, SIGNOISE and FINDPEAKSIG (SIGNOISE off when FINDPEAKSIG is on). The
// one place a run's pick options are made; a panel that is not loaded gives the defaults.
BatchPickOptions batchRunPickOptions(int panel, bool qfd);
// The factor of the scaled abundances of a run over transient files of fileType: BATCH's
// SCALE, or, for Thermo scans (mass lists), the peak-search panel's ANALYZE_SCALE; 1 without
// the panel.
double batchRunScale(int panel, int fileType);
// The options of a calibrated peak list: the pick's range and thresholds, the batch decimals,
// the range with four decimals for the frequency run (qfd).
BatchPeakListOptions batchAutoCalListOptions(const BatchPickOptions& pick, float maxAbundance, bool qfd);

// The PEAKLIST lists of panel for the peaks of a pick, in the order found (reversed with
// auto-calibration), numbered from 1, the scaled abundances scale x height.
void fillBatchPeakLists(int panel, const std::vector<BatchPeak>& peaks, double scale, bool reversed);

// Picks the peaks of a processed record (a magnitude spectrum) as a run over transient files
// picks each file, with the options gBatchPanel gives a run (batchRunPickOptions: its range,
// width, thresholds and windows) and the S/N option, baseline option and peak threshold given.
// Sets the record's peak array, fills the lists of peakListPanel (PEAKLIST) in the order found,
// reversed with autoCalibration, scaled by BATCH's SCALE, and gives the last window's maximum
// through maxAbundance. Returns the number of peaks (0 after "Operator Error" / "Incorrect
// Mass Range"). No setting changes.
int BatchFindPeaks(SpectrumRecord& record, float* maxAbundance, int peakListPanel, int snOption,
                   int baselineOption, int autoCalibration, float peakThreshold);

// The peak-list files of a run, from the run's own options: the plain list of record beside
// its data file path (a Thermo scan's name carries options.scanIndex), the auto-calibrated
// list (path becomes its name) from the PEAKLIST_MZ items of peakListPanel, and the
// frequency run's plain list, in outputFolder when outputFolderFlag is set. Each returns 0,
// or -1 after "File Error" (none in a quiet run); SavePeakList and the others below are
// these writers with the options of the batch panels.
int saveBatchPeakList(const SpectrumRecord& record, const std::string& path,
                      const BatchPeakListOptions& options, BatchExtraColumn column);
int saveBatchAutoCalPeakList(const SpectrumRecord& record, std::string& path,
                             const BatchPeakListOptions& options, int peakListPanel);
int saveBatchQfdPeakList(const SpectrumRecord& record, const std::string& path,
                         const BatchPeakListOptions& options, int outputFolderFlag,
                         const std::string& outputFolder);

// Picks the peaks of a mass list (domain 5, a Thermo scan) as a run picks a scan: between the
// search bounds gBatchPanel gives a run, with its width and thresholds and the peak threshold
// given; the scaled abundances take ANALYZE_SCALE. Sets the record's peak array, fills and
// shows peakListPanel, and returns the number of peaks.
int BatchFindPeaksProfile(SpectrumRecord& record, float* maxAbundance, int peakListPanel, float peakThreshold,
                          int autoCalibration);

// The peak list of gBatchRecord beside its data file (path), as a run writes it: "There were
// ..." with the search range and the noise threshold gBatchPanel gives a run and peakThreshold,
// relative abundances against maxAbundance, m/z with `decimals` places and, with snColumn, the
// S/N column (SavePeakListBaseline: the Baseline column). Returns 0, or -1 after "File Error"
// when the file cannot be written; a file type without a peak-list name writes nothing and
// returns 0.
int SavePeakList(std::string path, float maxAbundance, int scanIndex, int decimals, int snColumn,
                 float peakThreshold);
int SavePeakListBaseline(std::string path, float maxAbundance, int scanIndex, int decimals,
                         int baselineColumn, float peakThreshold);
// The auto-calibrated peak list of gBatchRecord: the m/z of the PEAKLIST_MZ items of
// gBatchPeakListPanel with the record's calibration. path becomes the list's name (its last
// "." as "_", then ".pks"). Returns 0, or -1 after "File Error".
int SaveAutoCalPeakList(std::string& path, float maxAbundance, float peakThreshold);

// The values of a list of a peak-list panel, in list order (empty when it is not loaded).
std::vector<double> peakListColumn(int panel, int control);
// The PEAKLIST_MZ values of the run's peak list gBatchPeakListPanel.
std::vector<double> peakListApexPositions();

// The pick of the frequency-file run: as BatchFindPeaks, with the options gBatchQfdPanel gives
// a run (its windows, range and thresholds, no S/N) and its AUTOCAL, scaled abundance =
// height.
int BatchFindPeaksQFD(SpectrumRecord& record, float* maxAbundance, int peakListPanel, int sigmaMode,
                      int slot);
// Where the frequency run's plain list of path goes: beside it, or with outputFolderFlag in
// outputFolder under the list's own name.
std::string qfdPeakListPath(const std::string& path, int outputFolderFlag, const std::string& outputFolder);
// The plain peak list of gBatchQfdRecord with the range and thresholds gBatchQfdPanel gives a
// run (no S/N column). Returns 0, or -1 after "File Error".
int SaveQFDPeakList(const std::string& path, float maxAbundance, int scanIndex, int decimals, int snColumn,
                    int slot, int outputFolderFlag, const std::string& outputFolder);
// The calibrated peak list of gBatchQfdRecord beside its source (range with four decimals).
int SaveAutoCalPeakListQFD(std::string& path, float maxAbundance);
