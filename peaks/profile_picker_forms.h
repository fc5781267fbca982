#pragma once
// The run-and-parabola picker of profile data (peaks/profile_picker.h) on a spectrum's data
// points: a window given in points, the apex taken to m/z through the record's calibration
// law. Two forms:
//
// - FindProfilePeaks picks the whole window with the thresholds it is given.
// - FindPeaksThread cuts the window into regions half the S/N width wide and hands them to
//   workers (Peak0Thread). Each worker estimates its region's noise from the smoothed
//   100-level cumulative histogram of the region's heights (CalculateThrashNoise_RP), sets
//   its thresholds from it as an S/N search does, and picks the region alone: it writes
//   only its own region record. The regions do not depend on
//   the number of workers, and the merged list does not depend on which worker finishes
//   first.
//
// Both return their peaks by ascending m/z: the scan runs up the points, on which the m/z
// falls, and its list is turned round at the end.
//
// The engines keep nothing between calls: the scratch they need lives in a workspace their
// caller owns and may hand to the next call.
#include <cstdint>
#include <exception>
#include <vector>

#include "peaks/noise.h"
#include "peaks/peaks_options.h"
#include "peaks/profile_picker.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// The fractional index at which the straight line through (i - 1, y[i - 1]) and (i, y[i])
// reaches v: (i - 1) + (y[i - 1] - v) / (y[i - 1] - y[i]). Equal neighbours give i - 1. i >= 1.
double Interp_midpoint_thread(std::int64_t i, double v, const float* y);

// ---------------------------------------------------------------- FindProfilePeaks

// Scratch of a pick on data points. The pickers take the point numbers as their axis
// without an array (pickProfilePeaksOnPoints), so nothing is kept here; the type stays for
// the callers that hand one.
struct PointAxisWorkspace {
    std::vector<double> axis;
};

struct IndexPickResult {
    // By ascending m/z. In each peak, apex, left, right and position are points of the
    // record; mz is SPt_tomass of position; fwhm is the m/z between the half-height samples
    // left and right; sn is the record's snArray at the apex scaled to the vertex height
    // (-1.0 without an S/N array).
    std::vector<ProfilePeak> peaks;
    bool refused = false; // the window holds no three points of the data
};

// Picks record's samples between options.startPoint and options.endPoint (a start below 0
// counts as 0, an end past the data as the last sample). A window that starts past the data,
// ends before it starts or holds fewer than three points is refused with "Operator Error" /
// "Incorrect Mass Range" through sink.
IndexPickResult FindProfilePeaks(const SpectrumRecord& record, const IndexPickOptions& options,
                                 PointAxisWorkspace& workspace, ReportSink& sink);

// ---------------------------------------------------------------- FindPeaksThread

// How a worker found its region.
enum class RegionCheck {
    usable,
    startPastData, // "Startpoint (%i) exceeds datacount (%i)."
    endPastData,   // "Endpoint (%i) exceeds datacount (%i)."
    tooShort,      // "Endpoint (%i) must be 2 datapoints higher than startpoint (%i)."
};

// One region of a threaded pick: what the cut hands the worker, and what the worker leaves.
struct PickRegion {
    int number = 0;         // from 1, in the order of the points ("Module %i")
    std::int64_t start = 0; // first point
    std::int64_t end = 0;   // last point (inclusive)
    RegionCheck check = RegionCheck::usable;
    double noiseLevel = 0.0; // sample units
    double noiseWidth = 0.0;
    std::vector<ProfilePeak> peaks; // in the order of the points, fields as in IndexPickResult
                                    // except sn = (height - noiseLevel) / noiseWidth (-1.0 for
                                    // a width of 0) and fwhm between the interpolated crossings
    std::exception_ptr failure;     // what stopped the worker, rethrown by FindPeaksThread
};

// Scratch of a threaded pick: the regions (one record each, written only by the worker that
// picks it), the order they are handed out in and the workers' noise scratch.
struct ThreadedPickWorkspace {
    std::vector<PickRegion> regions;
    PointAxisWorkspace axis;
    std::vector<std::size_t> order;    // the regions in the order they are handed out
    std::vector<NoiseWorkspace> noise; // one scratch of the noise estimate per worker
};

// The worker of FindPeaksThread: checks region against the data, estimates its noise, sets
// the thresholds (apex: level + snRatio x width; rise: level + shoulderThreshold x width)
// and picks it with the profile picker's rules. The width of each peak is read between the
// half-height crossings, each interpolated (Interp_midpoint_thread) between the samples
// around it when both lie in the region. axis is not read (the pick runs on the point
// numbers without an array); it stays for the callers that hand one. Reads record's samples in the region
// and, as the picker smooths the last points of its window, up to two after it (never past the data); writes
// nothing but region.
void Peak0Thread(const SpectrumRecord& record, const ThreadedPickOptions& options,
                 const std::vector<double>& axis, PickRegion& region);

// The same with the worker's scratch for the noise estimate, kept from region to region.
void Peak0Thread(const SpectrumRecord& record, const ThreadedPickOptions& options,
                 const std::vector<double>& axis, PickRegion& region, NoiseWorkspace& noise);

// Cuts the window into regions half the S/N width wide (m/z by the calibration law; at
// least three points each, a shorter remainder joining the region before it; the last
// region ends at options.endPoint even past the data), picks them on options.workers
// threads and merges their peaks, by ascending m/z. Each worker keeps its loops to itself:
// the noise estimate of a long region does not spread over the program's pool. A region a
// worker finds unusable gives no peaks; each kind of such message is told to sink once,
// after the workers are done, with the title "Operation Error in Module %i" of the first
// region that met it.
std::vector<ProfilePeak> FindPeaksThread(const SpectrumRecord& record, const ThreadedPickOptions& options,
                                         ThreadedPickWorkspace& workspace, ReportSink& sink);
