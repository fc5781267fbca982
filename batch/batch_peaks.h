#pragma once
// The batch peak pickers: one processed record into its peaks, window by window.
//
// batchPickPeaks works on point data (a magnitude spectrum in the record's samples, point
// index growing with frequency); batchPickProfilePeaks on a mass list (the record's x array
// holds ascending m/z, the samples the intensities). Both scan with the 1-2-1 smoothed curve
// sm(j) = 0.25 y[j] + 0.5 y[j+1] + 0.25 y[j+2]: a candidate rises from i while sm(j) exceeds
// the raw y[j] (0 at j = i), falls while sm keeps falling, and ends at the valley e; one
// narrower than the minimum width or whose top stays below the noise threshold is dropped
// unless it ends within three points of the window end; otherwise its largest sample is the
// apex, a peak when it exceeds the peak threshold, lies on neither window end and carries a
// downward parabola through it and its two neighbours.
//
// They read only their arguments and report through the sink.
#include <cstdint>
#include <vector>

#include "batch/batch_options.h"
#include "spectrum/peak_record.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// Title and text of the message of a window the picker cannot search.
inline constexpr const char* kBatchRangeTitle = "Operator Error";
inline constexpr const char* kBatchRangeText = "Incorrect Mass Range";

// One peak of a batch pick.
struct BatchPeak {
    double position = 0.0;      // fractional index of the parabola's vertex
    double mz = 0.0;            // m/z of the vertex
    double height = 0.0;        // the vertex value
    double fwhm = 0.0;          // m/z between the half-height points of the apex sample
    double listFrequency = 0.0; // frequency of the vertex by the detect mode (0 for mass lists)
    double frequency = 0.0;     // position x bandwidth / point count (0 for mass lists)
    double sn = 0.0;            // (height - noise level) / noise width; 0 without the S/N option
    double noiseLevel = 0.0;    // the noise level of that S/N (its window's); 0 without the S/N option
    double baseline = 0.0;      // noise level around the peak; 0 without the baseline option
    double windowMaximum = 0.0; // largest sample of the peak's window (its 100 % level)
};

struct BatchPickResult {
    std::vector<BatchPeak> peaks; // in the order found
    double maximum = 0.0;         // largest sample of the last window searched, >= 0
    bool rangeRejected = false;   // a window could not be searched: no peaks at all
};

// The m/z windows a pick searches, in the order searched, each with start <= end (held in
// single precision, as the search range is).
std::vector<BatchNotch> batchSearchWindows(const BatchPickOptions& options);

// Peak threshold and noise threshold of one window.
struct BatchThresholds {
    double peak = 0.0;
    double noise = 0.0;
};
// The thresholds of a window of maximum `maximum`, and, with the S/N option, noise level
// `level` and width `width`: sigma = the peak threshold when 2 <= it <= 10, else 10; noise
// sigma = the noise threshold when 1 <= it <= sigma, else half the peak threshold.
BatchThresholds batchThresholds(const BatchPickOptions& options, double maximum, double level, double width);

// The peaks of the record's samples in the windows of the options. A window whose data
// points do not hold more than two points (or that starts past the samples) is told to the
// sink as "Operator Error" / "Incorrect Mass Range" and the pick gives no peak at all.
BatchPickResult batchPickPeaks(const SpectrumRecord& record, const BatchPickOptions& options,
                               ReportSink& sink);

// The peaks of a mass list (the record's xData against its samples) between the search
// bounds cut to whole m/z.
BatchPickResult batchPickProfilePeaks(const SpectrumRecord& record, const BatchProfilePickOptions& options);

// The record's peak array for the peaks picked: abundance = height, position = m/z, the
// record frequency, FWHM, S/N and baseline; with auto-calibration position = the vertex
// index and the calibrant fields empty (theoretical m/z -1, flag 0, number -1).
sig::Array<PeakRecord> batchPeakRecords(const std::vector<BatchPeak>& peaks, bool autoCalibration);
