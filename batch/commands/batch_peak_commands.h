#pragma once
// The batch run's peak picking and peak-list files, on the user-interface thread: the
// pickers read the batch panel (or the peak-search panel), run the batch engine and fill the
// hidden peak-list panel; the writers put the working record's peaks into ".pks" files
// beside the data and tell a file that cannot be written.
#include <string>
#include <vector>

#include "batch/batch_peak_list.h"
#include "batch/batch_peaks.h"
#include "spectrum/spectrum_record.h"

// Picks the peaks of a processed record (a magnitude spectrum) in the windows of gBatchPanel
// (include or exclude notches, else the search range gPeakSearchStart .. gPeakSearchEnd) with
// the run's thresholds: peakThreshold (FPTHRESD) and gPeakNoiseThreshold, relative when
// gPeakRelative is set, sigmas of the window's noise with snOption. Sets the record's peak
// array, fills the lists of peakListPanel (PEAKLIST) in the order found, reversed with
// autoCalibration, and gives the last window's maximum through maxAbundance. Returns the
// number of peaks (0 after "Operator Error" / "Incorrect Mass Range"). The search range
// globals keep their values.
int BatchFindPeaks(SpectrumRecord& record, float* maxAbundance, int peakListPanel, int snOption,
                   int baselineOption, int autoCalibration, float peakThreshold);

// The parts of BatchFindPeaks, for a pick made elsewhere (a batch worker): the options it
// picks with (read from the batch panel and the search settings), the scale of its scaled
// abundances (BATCH's SCALE; 1 without the panel), and the filling of the PEAKLIST lists with
// the peaks in the order found (reversed with auto-calibration), numbered from 1.
BatchPickOptions batchPanelPickOptions(int snOption, int baselineOption, float peakThreshold);
double batchPanelScale();
void fillBatchPeakLists(int panel, const std::vector<BatchPeak>& peaks, double scale, bool reversed);

// The pick a run takes from its panel when Process is pressed (BATCH, or BATCHQFD with qfd):
// range, minimum width and thresholds as the run keeps them (the range, the width and BATCH's
// thresholds in single precision), relative or absolute, the include or exclude windows,
// and BATCH's NOISEWIDTH, SIGNOISE and FINDPEAKSIG (SIGNOISE off when FINDPEAKSIG is on).
BatchPickOptions batchRunPickOptions(int panel, bool qfd);

// The peak-list files of a run, from the run's own options: the plain list of record beside
// its data file path (a Thermo scan's name carries options.scanIndex), the auto-calibrated
// list (path becomes its name) from the PEAKLIST_MZ items of peakListPanel, and the
// frequency run's plain list, in outputFolder when outputFolderFlag is set. Each returns 0,
// or -1 after "File Error" (none in a quiet run); SavePeakList and the others below are
// these writers with the options of the peak settings.
int saveBatchPeakList(const SpectrumRecord& record, const std::string& path,
                      const BatchPeakListOptions& options, BatchExtraColumn column);
int saveBatchAutoCalPeakList(const SpectrumRecord& record, std::string& path,
                             const BatchPeakListOptions& options, int peakListPanel);
int saveBatchQfdPeakList(const SpectrumRecord& record, const std::string& path,
                         const BatchPeakListOptions& options, int outputFolderFlag,
                         const std::string& outputFolder);

// Picks the peaks of a mass list (domain 5) between the search bounds with the run's
// thresholds; the scaled abundances take ANALYZE_SCALE. Sets the record's peak array, fills
// and shows peakListPanel, and returns the number of peaks.
int BatchFindPeaksProfile(SpectrumRecord& record, float* maxAbundance, int peakListPanel, float peakThreshold,
                          int autoCalibration);

// The peak list of gBatchRecord beside its data file (path): "There were ..." with the search
// range, the thresholds (gPeakNoiseThreshold and peakThreshold), relative abundances against
// maxAbundance, m/z with `decimals` places and, with snColumn, the S/N column
// (SavePeakListBaseline: the Baseline column). Returns 0, or -1 after "File Error" when the
// file cannot be written; a file type without a peak-list name writes nothing and returns 0.
int SavePeakList(std::string path, float maxAbundance, int scanIndex, int decimals, int snColumn,
                 float peakThreshold);
int SavePeakListBaseline(std::string path, float maxAbundance, int scanIndex, int decimals,
                         int baselineColumn, float peakThreshold);
// The auto-calibrated peak list of gBatchRecord: the m/z of the PEAKLIST_MZ items of
// gPeakListPanel with the record's calibration. path becomes the list's name (its last "."
// as "_", then ".pks"). Returns 0, or -1 after "File Error".
int SaveAutoCalPeakList(std::string& path, float maxAbundance, float peakThreshold);

// The values of a list of a peak-list panel, in list order (empty when it is not loaded).
std::vector<double> peakListColumn(int panel, int control);
// The PEAKLIST_MZ values of the run's peak list gBatchPeakListPanel.
std::vector<double> peakListApexPositions();

// The pick of the frequency-file run: as BatchFindPeaks, with the windows, range and
// thresholds of gBatchQfdPanel, no S/N, scaled abundance = height. The search globals keep
// their values.
int BatchFindPeaksQFD(SpectrumRecord& record, float* maxAbundance, int peakListPanel, int sigmaMode,
                      int slot);
// The options of BatchFindPeaksQFD (BATCHQFD's range, thresholds and windows, no S/N; the
// threshold also through peakThreshold) and whether its lists take the auto-calibration form
// (BATCHQFD's AUTOCAL).
BatchPickOptions qfdPanelPickOptions(float* peakThreshold);
bool qfdPanelAutoCalibration();
// Where the frequency run's plain list of path goes: beside it, or with outputFolderFlag in
// outputFolder under the list's own name.
std::string qfdPeakListPath(const std::string& path, int outputFolderFlag, const std::string& outputFolder);
// The plain peak list of gBatchQfdRecord (thresholds from the record, no S/N column).
// Returns 0, or -1 after "File Error".
int SaveQFDPeakList(const std::string& path, float maxAbundance, int scanIndex, int decimals, int snColumn,
                    int slot, int outputFolderFlag, const std::string& outputFolder);
// The calibrated peak list of gBatchQfdRecord beside its source (range with four decimals).
int SaveAutoCalPeakListQFD(std::string& path, float maxAbundance);
