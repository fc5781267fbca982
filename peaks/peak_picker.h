#pragma once
// The New PeakPick: peaks of a spectrum between two m/z values, found on the
// three-point-smoothed magnitude spectrum, each apex fitted with a three-point parabola,
// with S/N from the noise of 3-m/z windows and the full width at half height.
//
// These steps work on a SpectrumRecord and their arguments alone (pickPeaks and the steps
// it is made of), so a batch worker may run them on its own record. The New PeakPick
// commands (peaks/commands/peak_picker_commands.h) read their settings from the Peak
// Search Options panel and show the result in the peak-list panels.
#include <cstdint>
#include <vector>

#include "peaks/exclude_notches.h"
#include "peaks/peaks_options.h"
#include "spectrum/spectrum_record.h"

// Apex indexes found in each search region, in ascending order.
using PeakIndexLists = std::vector<std::vector<std::int64_t>>;

// One 3-m/z window of the S/N step.
struct SnWindow {
    std::int64_t firstPoint = 0; // point of the high m/z
    std::int64_t lastPoint = -1; // point of the low m/z
    double lowMz = 0.0;
    double highMz = 0.0;
    std::int64_t count = 0;     // samples in the window
    std::vector<float> samples; // copy of the window's samples
    double noiseLevel = 0.0;
    double noiseWidth = 0.0;
};

// The settings of one pick: PeakPickOptions (peaks/peaks_options.h).

// The whole pick on a record: search range (stored in the record's pick fields), regions
// around the notches, apexes, parabola fit, relative abundance, S/N, width and resolving
// power. Replaces the record's peak list. Returns the number of peaks. A long region's
// candidate scan and the noise of the S/N windows run on the program's pool (as many threads
// as thr::loopThreads() allows); the peaks do not depend on the number of threads.
int pickPeaks(SpectrumRecord& record, const PeakPickOptions& options);

// Smoothed-rise finder on the region [firstPoint, lastPoint] with peak threshold tp, noise
// threshold tn and minimum candidate width minWidth (points; the commands pass
// gPeakMinWidth): appends the accepted apexes to lists[region] (the table grows to hold
// it) and returns their number, also stored through countOut.
std::int64_t FindTrevPeakIndexesOldAndNew(const SpectrumRecord& record, std::int64_t firstPoint,
                                          std::int64_t lastPoint, std::int64_t* countOut,
                                          PeakIndexLists& lists, double tp, double tn, int region,
                                          double minWidth);

// The same smoothed-rise finder one apex at a time: scans the region [regionStart,
// regionEnd] from scanPosition with thresholds tp and tn and minimum width minWidth until
// a candidate is accepted, returns its apex and leaves scanPosition where the scan goes on.
// Returns -1 when the region holds no further apex (scanPosition then stays at the region's
// end, so that further calls return -1 at once). Calling it until it returns -1 gives the
// apexes of FindTrevPeakIndexesOldAndNew, in the same order.
std::int64_t FindPeakIndexScaledAbundance(const SpectrumRecord& record, std::int64_t& scanPosition,
                                          std::int64_t regionStart, std::int64_t regionEnd, double tp,
                                          double tn, double minWidth);

// FindTrevPeakIndexesOldAndNew made of FindPeakIndexScaledAbundance calls: the same
// arguments, the same apexes.
std::int64_t FindTrevPeakIndexes2(const SpectrumRecord& record, std::int64_t firstPoint,
                                  std::int64_t lastPoint, std::int64_t* countOut, PeakIndexLists& lists,
                                  double tp, double tn, int region, double minWidth);

// Simple finder: every point of the region (ends excluded) above tp whose neighbours lie
// above tn and below it.
std::int64_t FindTrevPeakIndexes(const SpectrumRecord& record, std::int64_t firstPoint,
                                 std::int64_t lastPoint, std::int64_t* countOut, PeakIndexLists& lists,
                                 double tp, double tn, int region);

// Builds the record's peak list from count apex indexes in ascending order: records run by
// ascending m/z. Returns 0.
int AssignAllPeaks(SpectrumRecord& record, std::int64_t count, const std::vector<std::int64_t>& indexes);

// relAbundance of every peak of the record: 100 x abundance / the largest abundance of the
// list (0 for every peak when the largest is 0). Returns 0.
int CalculateRelativeAbundance(SpectrumRecord& record);

// S/N of every peak of the record: given by snOverride, or from the noise of the 3-m/z
// window that holds the peak. Returns 0.
int CalculateSignalToNoiseThrashStyle(SpectrumRecord& record);

// Gives window windowNumber of windows its points and a copy of its samples (the windows'
// m/z limits are set). Returns the number of samples.
std::int64_t FillInEachSnRange(const SpectrumRecord& record, std::vector<SnWindow>& windows,
                               int windowNumber);

// Full width at half height (m/z, through the record's calibration) and resolving power of
// the first count peaks. Returns 0.
int CalculateRP(SpectrumRecord& record, int count);
