#pragma once
// The threshold peak search of Find Peaks on a spectrum shown against m/z.
//
// The search range is cut into regions around the exclude notches and searched from high
// m/z to low with the smoothed-rise candidates, with abundance thresholds (absolute, or
// relative to the region's largest sample) or with S/N thresholds from a noise estimate
// that follows the scan. The peaks go into the record's peak list by ascending m/z; the
// search also returns what the peak-list panels show of each peak.
//
// The search touches only the record and its arguments, so a batch worker may run it on
// its own record; FindPeaksReborn (peaks/commands/) runs it for the Find Peaks command.
#include <cstdint>
#include <vector>

#include "peaks/peaks_options.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// One peak of the search as the peak-list columns show it.
struct ThresholdPeak {
    double height = 0.0;     // parabola vertex height
    double position = 0.0;   // fractional point
    double mz = 0.0;         // SPt_tomass of the position
    double tableWidth = 0.0; // m/z width at half the apex sample, 0 when it could not be measured
    double frequency = 0.0;  // Pt_tofreq of the position
    double sn = 0.0;
};

struct ThresholdSearchResult {
    std::vector<ThresholdPeak> peaks; // by ascending m/z, as the record's peak list
    // The peak (apex) and noise (rise) thresholds the search used, in sample units: those set
    // at the start of the first region (the highest m/z), or, in an S/N search whose noise
    // follows the scan, those of its first noise estimate. So an abundance search with
    // absolute thresholds gives the options' own; with relative ones their percentages of
    // the first region's maximum; with the noise of the whole region (or the record's own
    // noise) the levels derived from it. Both 0 while none was set (an S/N search that met
    // no candidate).
    double peakThreshold = 0.0;
    double noiseThreshold = 0.0;
    // The record gave its own noise (snOverride): it stood for one estimate over every
    // region, as with ThresholdSearchOptions::snFullWidth, for this search only.
    bool givenNoise = false;
    bool cancelled = false; // the sink asked to stop; the record's peak list is emptied
};

// Searches record with options. The notches are taken in order of their start m/z (the
// Peak Search Options panel checks them before a search: checkNotches); each one's span is
// left out. The record's peak list becomes the peaks found (CalculateRP widths, abundances
// relative to the largest) and peakCount their number. No peaks are kept, and the list is
// emptied, when a region has fewer than three points or lies past the data (reported to
// sink as "Incorrect Mass Range"), and when the noise of a whole region lies above the
// abundance threshold. Each noise estimate that follows the scan is reported to
// sink.progress (in points of the regions), after which the search stops if
// sink.cancelled().
ThresholdSearchResult searchPeaksByThresholds(SpectrumRecord& record, const ThresholdSearchOptions& options,
                                              ReportSink& sink);

// m/z where the straight line through samples i-1 and i reaches level h: SPt_tomass of
// (i-1) + (h - y[i-1]) / (y[i] - y[i-1]). i is kept within 1 .. the last sample.
// (Interp_midmass, peaks/commands/threshold_search_command.h, is this for a slot's record.)
double interpolatedMidMass(std::int64_t i, double h, const SpectrumRecord& record);
