#pragma once
// The processing road a user runs by hand with Spectrum > "Process Macro", as one headless
// call that the macro and the batch runs share:
//   1. a transient is transformed (processing_chain.h); a spectrum is taken as it is;
//   2. the mean and standard deviation of the noise window become the record's S/N
//      reference (snOverride 1, snBaseline, snSigma);
//   3. the abundance and noise thresholds follow from them;
//   4. the threshold search picks the peaks (threshold_search.h);
//   5. the Kendrick analysis sorts them into CH2 series (kendrick.h);
//   6. the most abundant series (Find Abund over the Kendrick list) is taken, and the
//      candidate formulas of its first member are searched; the chosen one is written into
//      the series (assign_single_hit) and gives the base of a CH2 ladder;
//   7. the series members matched to the ladder within the mass accuracy are the
//      calibrants, fitted by the two-term law (peaks/calibration.h);
//   8. the new law is applied: calibration terms of the record and m/z of its peaks.
// The run stops at the first step that fails: that step's message goes to the sink (the
// title and text the macro's popup shows) and the result names it. What was done stays in
// the record. A run told to end early (RoadOptions::end) stops there with no failed step.
#include <cstddef>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "formula/formula_search.h"
#include "formula/kendrick.h"
#include "peaks/calibration.h"
#include "peaks/threshold_search.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// What the road says when the noise window holds fewer than two points of the data, and when
// the Kendrick analysis gives no series to calibrate from.
inline constexpr const char* kNoiseWindowTitle = "Operator Error";
inline constexpr const char* kNoiseWindowText =
    "Place graph cursors 1 and 2 on a stretch of noise of at least two data points of the spectrum.";
inline constexpr const char* kNoSeriesTitle = "Process Macro";
inline constexpr const char* kNoSeriesText = "No Kendrick series found to calibrate from.";
// The peak search found nothing in its range.
inline constexpr const char* kNoPeaksTitle = "Peak Find Results";
inline constexpr const char* kNoPeaksText = "No Peaks Found in Search Region";
// Fewer than two series members to put in the calibration table.
inline constexpr const char* kTooFewCalibrantsTitle = "Operator Error";
inline constexpr const char* kTooFewCalibrantsText = "Must check at least 2 \n peaks for calibration";

// The step a run stopped at.
enum class RoadStep {
    None,             // every step done, the new law applied
    Transform,        // the record is still a transient (no memory for the transform)
    NoiseWindow,      // the window holds fewer than two points, or an end is not a number
    PeakSearch,       // no peak found (or the sink asked to stop)
    Kendrick,         // the analysis could not allocate its blocks
    Series,           // no series of at least minSeries members
    QuickCalibration, // no candidate formula, or fewer than two series members in the table
    Fit,              // the fit failed (trap voltage, too few distinct points)
};

struct RoadResult {
    RoadStep failedStep = RoadStep::None; // None also for a run that ended where it was told
    std::string failureTitle;             // the message sent to the sink for failedStep (empty when none was)
    std::string failureText;

    bool transformed = false; // step 1 turned a transient into a spectrum

    // Steps 2 and 3: first and last data point of the noise window, its statistics, and the
    // thresholds (as the Peak Search Options panel shows them).
    std::size_t noiseFirst = 0;
    std::size_t noiseLast = 0;
    double noiseMean = 0.0;
    double noiseSigma = 0.0;
    double peakThreshold = 0.0;
    double noiseThreshold = 0.0;

    // Step 4: the search options used and the peaks, by ascending m/z (also the record's).
    ThresholdSearchOptions searchOptions;
    ThresholdSearchResult peaks;

    // Step 5: the Kendrick list's lines (odd block, asterisks, even block), the rows the
    // series search reads from them, and the series of the analysis.
    std::vector<KendrickListLine> kendrickLines;
    std::vector<KendrickSearchRow> kendrickRows;
    // The series tables and counts of the analysis (the blocks themselves are the record's).
    KendrickSeries kendrickSeries;

    // Step 6: the series found, the rows of it that are checked, its members' peak indexes
    // (list order), the list row the candidates were searched for and its m/z, the candidates
    // (enumeration order), the position taken and the theoretical m/z of the chosen one.
    KendrickAbundResult series;
    std::vector<std::int32_t> seriesRows;
    std::vector<int> seriesPeaks;
    std::int32_t candidateRow = 0;
    double candidateMz = 0.0;
    std::vector<FormulaCandidate> candidates;
    int candidatePosition = -1;
    double theoreticalBase = -1.0;

    // Step 7: the CH2 ladder, the calibration table (rows with a theoretical m/z, in peak
    // order; after the fit with the measured m/z and errors of the new law), the terms and
    // the RMS of the errors, ppm.
    std::vector<double> ladder;
    std::vector<CalibrationRow> calibrants;
    double calA = 0.0;
    double calB = 0.0;
    double rms = 0.0;

    // Step 8: the law is in the record.
    bool applied = false;
};

// Runs the road on record (in place). Messages go to sink, in the order the steps meet them.
RoadResult runProcessRoad(SpectrumRecord& record, const RoadOptions& options, ReportSink& sink);

// Continues a run that ended at RoadEnd::BeforeAssignment (record as that run left it, result
// as it returned it) from the assignment of the chosen candidate up to options.end; the
// caller asks its questions in between. Messages go to sink.
void resumeProcessRoad(SpectrumRecord& record, const RoadOptions& options, RoadResult& result,
                       ReportSink& sink);

// Step 2 alone: the first and last data point of the window on record, or false when it holds
// fewer than two points of the samples held (or an end is not a number).
bool roadNoiseWindowPoints(const SpectrumRecord& record, const RoadNoiseWindow& window, std::size_t& first,
                           std::size_t& last);
