#pragma once
// Options of the batch engines: what one run of the processing road (process_road.h) takes,
// by value, so that a batch worker runs on its own copy. Each field says what it means, its
// valid range and where Spectrum > "Process Macro" takes it from; and the options of the batch
// peak pickers and peak-list writers (batch_peaks.h, batch_peak_list.h).
#include <cstdint>
#include <vector>

#include "batch/phase_grid_search_options.h"
#include "formula/formula_search.h"
#include "formula/hit_assignment.h"
#include "formula/kendrick.h"
#include "peaks/peaks_options.h"
#include "transform/transform_options.h"

// ---------------------------------------------------------------- defaults

// Thresholds from the noise: the abundance threshold stands this many standard deviations
// above the mean, the noise threshold this share of it.
inline constexpr double kDefaultRoadThresholdSigmas = 6.0;
inline constexpr double kDefaultRoadNoiseThresholdShare = 0.7;
// Smallest number of members of the series the quick calibration starts from
// (KENDRICK_MINSERIES of a fresh Kendrick panel).
inline constexpr int kDefaultRoadMinSeries = 4;
// Either end of the m/z window of the series search (KENDRICK_LOWMASS, KENDRICK_HIMASS of a
// fresh Kendrick panel): -1, no window.
inline constexpr double kDefaultRoadNoMassWindow = -1.0;
// Mass accuracy of the candidate search and of the ladder match, ppm: 10 on a spectrum that
// carries no applied calibration, 2 on one recalibrated from a filled calibration table.
inline constexpr double kDefaultRoadMassAccuracyPpm = 10.0;
// Caps of user elements 1 and 2 when the chosen candidate is assigned.
inline constexpr int kDefaultRoadUserElementCap = 10000;
// m/z decimals of the Kendrick list whose text the series search reads (ANALYZE_PRECISIONMZ).
inline constexpr int kDefaultRoadMzDecimals = 5;

// ---------------------------------------------------------------- options

// How the noise window is given.
enum class RoadWindowUnit {
    Mz,    // from and to are m/z values of the record's calibration (graph cursors on the m/z axis)
    Point, // from and to are (fractional) data points
};

struct RoadNoiseWindow {
    RoadWindowUnit unit = RoadWindowUnit::Mz;
    // The two ends, in either order. Each is turned into a data point, truncated toward zero
    // and clamped to the samples held; the window must then hold at least two points.
    double from = 0.0;
    double to = 0.0;
};

// The quick calibration from the most abundant CH2 series.
struct RoadQuickCalibrationOptions {
    // Series search over the Kendrick list (the Kendrick panel's Find Abund): runs of at
    // least minSeries members (>= 1); with lowMass > 1 and highMass > lowMass only the members
    // inside [lowMass, highMass] count (KENDRICK_LOWMASS, KENDRICK_HIMASS; -1 for none).
    int minSeries = kDefaultRoadMinSeries;
    double lowMass = kDefaultRoadNoMassWindow;
    double highMass = kDefaultRoadNoMassWindow;
    int mzDecimals = kDefaultRoadMzDecimals; // 0..15, decimals of the list's m/z text
    // Candidate formulas of the series' first member (the single-peak calculator MOLECALUNO
    // as a fresh one shows them, with the element preferences applied).
    FormulaSearchSettings formula = singlePeakCalculatorDefaults();
    // Mass accuracy, ppm (> 0), of the candidate search and of matching the CH2 ladder to the
    // series (MOLECALUNO_MASS_ACCURACY). A value for which the 1 Da question would be asked
    // (formulaToleranceNeedsWarning) is the caller's to ask about before the run.
    double massAccuracyPpm = kDefaultRoadMassAccuracyPpm;
    // Whether the calculator shows its list sorted by error (MOLECALUNO_SORT). The candidate
    // taken is the one the search scores best (bestScoredCandidate) either way.
    bool sortByError = kDefaultCalculatorSort != 0;
    // The ladder stops at min(upMass, the record's pick end m/z) (MOLECALUNO_UPMASS).
    double upMass = kDefaultRecalUpperMass;
    int userCap1 = kDefaultRoadUserElementCap; // caps of user elements 1 and 2 (>= 0)
    int userCap2 = kDefaultRoadUserElementCap;
    // What writing the chosen composition into the Kendrick series takes (the calculators).
    HitAssignmentOptions hitAssignment;
};

// Where a run ends on purpose. The quick calibration asks before it replaces a filled
// calibration table, and a user who keeps the table stops it before anything is assigned;
// walking calibrations are fitted region by region by the calibration panel, not by the road.
enum class RoadEnd {
    Applied,          // every step, the new law applied
    BeforeAssignment, // after the candidate search of step 6: nothing assigned, no table built
    BeforeFit,        // after step 7: the calibration table built, no fit and no new law
};

// Every setting of one run of the processing road.
struct RoadOptions {
    // 1. Transform of a transient (Spectrum > Process with the processing options); a record
    //    that is a spectrum already is left as it is.
    ProcessingOptions processing;
    // 2. The stretch of noise whose mean and standard deviation become the record's S/N
    //    reference (graph cursors 1 and 2 of the spectrum window).
    RoadNoiseWindow noiseWindow;
    // 3. Thresholds: abundance threshold mean + thresholdSigmas × sigma (> 0), noise
    //    threshold mean + noiseThresholdShare × thresholdSigmas × sigma (share 0..1).
    double thresholdSigmas = kDefaultRoadThresholdSigmas;
    double noiseThresholdShare = kDefaultRoadNoiseThresholdShare;
    // 4. The threshold search (Peak Search Options panel and the peak settings): range,
    //    minimum width, relative thresholds, notches. The search is by abundance (bySn is
    //    ignored) with the thresholds of step 3, in single precision as the settings hold them.
    ThresholdSearchOptions peakSearch;
    // 5. Kendrick series of the peaks (PEAKLIST2_KENFIT, _ABUNHI, _ABUNLO of the peak list).
    KendrickSettings kendrick;
    // 6.-8. Quick calibration from the most abundant series, its fit and the new law.
    RoadQuickCalibrationOptions quickCalibration;
    // The last step run (a run that ends there on purpose reports no failed step).
    RoadEnd end = RoadEnd::Applied;
};

// ---------------------------------------------------------------- batch peak picking

// Most peaks one batch pick keeps, over all its windows.
inline constexpr std::int64_t kBatchMaxPeaks = 1000000;
// Decimals of the batch peak-list files (PRECISION of the batch panels).
inline constexpr int kDefaultBatchDecimals = 6;
inline constexpr int kMaxBatchDecimals = 15;
// The pick of the batch panels (BATCH and BATCHQFD) as they start: "Threshold (%)" and "Noise
// Threshold (%)", both percent of each window's maximum while "Relative" (1) is on; and
// BATCH's "Scale Factor" of the scaled abundances.
inline constexpr double kDefaultBatchPeakThreshold = 2.0;
inline constexpr double kDefaultBatchNoiseThreshold = 1.0;
inline constexpr int kDefaultBatchRelative = 1;
inline constexpr double kDefaultBatchScale = 1.0;

// One row of a notch table of a batch panel (INC_TABLE, EXC_TABLE): an m/z span.
struct BatchNotch {
    double start = 0.0; // "Start m/z"
    double end = 0.0;   // "End m/z"
};

// Which windows a batch pick searches.
enum class BatchWindowMode {
    SearchRange, // one window [searchStart, searchEnd]
    Include,     // one window per include row, the last row first
    Exclude,     // the gaps between the exclude rows and the ends panelStart and panelEnd
};

// Everything one batch pick of point data (a magnitude spectrum) takes; the batch panel and
// the run's settings give it (batch/commands).
struct BatchPickOptions {
    BatchWindowMode mode = BatchWindowMode::SearchRange;
    // The search range (FPSTART and FPEND in single precision, as a run takes them), m/z,
    // either order.
    double searchStart = 0.0;
    double searchEnd = 0.0;
    // FPSTART and FPEND of the panel, m/z: the outer ends of the exclude windows.
    double panelStart = 0.0;
    double panelEnd = 0.0;
    // The rows of the include or exclude table in force (rows 1 .. NOTCHNUM), table order.
    std::vector<BatchNotch> includeRows;
    std::vector<BatchNotch> excludeRows;
    // FPTHRESD: the peak threshold (percent of the window maximum when relative, a sample
    // value when absolute, sigmas with the S/N option). No default of its own: a run takes
    // the panel's.
    double peakThreshold = 0.0;
    // FPNOISETHRESD: the threshold a candidate's rise must reach, in
    // the same units; with the S/N option the noise sigmas.
    double noiseThreshold = kDefaultBatchNoiseThreshold;
    bool relative = kDefaultBatchRelative != 0; // FPRELATIVE
    double minWidth = kDefaultPeakMinWidth;     // FPMINWIDTH: points a candidate must span, >= 0
    // NOISEWIDTH: m/z width of the window of each peak's baseline (> 0; a run takes the
    // panel's).
    double noiseWidth = 0.0;
    // SIGNOISE: thresholds from the window's noise level and width, and an S/N per peak.
    bool snOption = false;
    // FINDPEAKSIG: each peak's baseline, the noise level of noiseWidth around it.
    bool baselineOption = false;
    // Most peaks kept over all windows (1 .. kBatchMaxPeaks).
    std::int64_t maxPeaks = kBatchMaxPeaks;
};

// What one batch pick of a mass list (m/z-intensity pairs, domain 5) takes.
struct BatchProfilePickOptions {
    double searchStart = 0.0; // the run's search range (FPSTART, FPEND); either order
    double searchEnd = 0.0;
    double peakThreshold = kDefaultBatchPeakThreshold;   // FPTHRESD, percent when relative
    double noiseThreshold = kDefaultBatchNoiseThreshold; // FPNOISETHRESD, percent when relative
    bool relative = kDefaultBatchRelative != 0;          // FPRELATIVE
    double minWidth = kDefaultPeakMinWidth;              // FPMINWIDTH, points
    std::int64_t maxPeaks = kBatchMaxPeaks;
};

// What a batch peak-list file shows besides the record's peaks.
struct BatchPeakListOptions {
    double searchStart = 0.0; // the run's search range: the first line's range
    double searchEnd = 0.0;
    double noiseThreshold = 0.0;          // the run's FPNOISETHRESD ("Noise threshold:")
    double peakThreshold = 0.0;           // the run's FPTHRESD ("Peak threshold:")
    double maxAbundance = 0.0;            // the 100 % level of the relative abundances (> 0)
    int decimals = kDefaultBatchDecimals; // PRECISION, 0 .. 15: m/z and the optional column
    int scanIndex = 0;                    // Thermo files: the 0-based scan of the list
    int rangeDecimals = 2;                // decimals of the first line's m/z range (2 or 4)
};
