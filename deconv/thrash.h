#pragma once
// Automatic deisotoping (THRASH): a walk over the m/z axis in windows of one m/z unit that
// finds isotope clusters standing above the local noise, determines their charge, fits the
// averagine pattern, reports the reliable ones with their fragment assignments and subtracts
// them from a working copy of the spectrum (the residual), so that overlapping clusters are
// found next.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "deconv/averagine.h"
#include "deconv/deconv_options.h"
#include "deconv/fragment_tables.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

inline constexpr int kThrashPatternPairs = 100;
// Widths of the texts a result keeps (characters, without the terminator).
inline constexpr std::size_t kThrashAssignmentWidth = 57;
inline constexpr std::size_t kThrashMassErrorWidth = 55;
inline constexpr std::size_t kThrashReliabilityWidth = 35;

// One reported row of the deisotoping result list.
struct ThrashResult {
    std::int32_t charge = 0;
    double monoMz = 0.0;
    std::int32_t mostAbundant = 0; // k: index of the most abundant isotope
    double reliability = 0.0;      // 0 to 1
    std::string assignment;        // empty without a loaded sequence
    double theoreticalMass = 0.0;  // of the row's assignment, 0 without one
    std::string massError;         // empty without a loaded sequence
    std::array<std::pair<double, double>, kThrashPatternPairs> pattern{}; // fitted (m/z, abundance)
    std::int32_t patternSize = 0;
    std::string reliabilityText;
};

// The result texts of one row of a cluster's report.
struct ThrashReportText {
    std::string assignment;
    std::string theoreticalMassText;
    std::string theoreticalMassNumber;
    std::string massErrorText;
    std::string chargeText;
    std::string monoMzText;
    std::string mostAbundantMzText;
    std::string monoMassText;
    std::string mostAbundantMassText;
    std::string reliabilityText;
};

// One row of the deisotoping table with its stored result.
struct ThrashRow {
    ThrashResult result;
    ThrashReportText texts;
    int clusterNumber = 0;      // column 1: 1 for the first cluster of the run
    bool firstOfCluster = true; // columns 2 to 6 are filled only on the first row
    double monoMass = 0.0;
    double mostAbundantMass = 0.0;
    double mostAbundantMz = 0.0;
    // Columns 7 to 9: the assignment and mass-error texts without their labels, the
    // theoretical mass ("N/A" without an assignment).
    std::string assignmentCell;
    std::string massErrorCell;
    std::string theoreticalCell;
};

struct ThrashRunResult {
    std::vector<ThrashRow> rows;
    int clusters = 0;
    bool limitReached = false;     // the run ended at the maximum cluster count
    bool stopped = false;          // the sink asked the walk to stop
    SpectrumRecord residualRecord; // the record with the residual the run left
};

// The noise of a run at window start m.
struct ThrashNoise {
    double level = 0.0;
    double width = 0.0;
    double nextMz = 0.0; // the noise is recomputed once the window start reaches it
};

// Noise level and width over m/z m - 10 to m + 40 (CalculateThrashNoise): the median and
// standard deviation of the residual (the samples when useResidual is false or there is none)
// and the histogram of the samples below levels around the median. Recomputes only when
// m >= noise.nextMz, then sets nextMz to m + 20; recomputed tells whether it did.
void CalculateThrashNoise(double m, const SpectrumRecord& record, bool useResidual, ThrashNoise& noise,
                          bool& recomputed);

// "RL value: " and 100 x the fraction followed by "%", or "RL value: 99%+" above 99 %.
std::string reliabilityValueText(double percent);

// Lowers the residual of record by the fitted peaks of the cluster (monoMz, charge)
// (SubtractMatchedPeaks); pattern the fitted (m/z, abundance) pairs of the report.
void SubtractMatchedPeaks(SpectrumRecord& record, double monoMz, int charge,
                          const std::vector<std::pair<double, double>>& pattern, const AveragineTable& table,
                          const IsotopeModelOptions& iso, double noiseLevel, double minSignalToNoise,
                          double noiseWidth);

// The fit of the walk: the figure-of-merit array that match gives in mode 0 with an averagine
// distribution (the record's residual when it has one, else its samples), computed so that
// candidates scoring 0 cost little. out[0..n) holds match's figures of merit; out[n + i] its
// amplitude scale wherever out[i] is above 0 (the walk reads neither elsewhere).
void thrashMatch(double baseline, double noise, double threshold, int charge, double startMz, double endMz,
                 int n, const IsotopeDistribution& distribution, const SpectrumRecord& record, double* out,
                 double trapVoltage);

// The whole run over record (its samples; the run works on its own residual). sequence, when
// not null and loaded, assigns fragments to every reported cluster. The sink gets the cluster
// count as progress (of options.maxClusters) between windows and is asked whether to stop.
ThrashRunResult runThrash(const SpectrumRecord& record, const AveragineTable& table,
                          const IsotopeModelOptions& iso, const ThrashOptions& options,
                          const FragmentTables* sequence, const AssignmentOptions& assignment,
                          ReportSink& sink);

// The walk over every scan of an LC-MS run: one scan per worker of the program's pool (the
// calling thread among them), each scan walked as runThrash walks it alone, the results in scan
// order. Each result keeps its rows and counts; the residual of a scan is released when its
// walk ends (residualRecord keeps no thrashResidual), so a run of thousands of scans holds only
// the residuals being worked on. The sink is used on the calling thread only: it gets the
// number of scans walked (of the scan count) as progress and is asked whether to stop between
// windows of the calling thread's walk and between its scans; a stop ends every walk under way
// (stopped) and leaves the scans not yet started with empty, stopped results.
std::vector<ThrashRunResult> runThrashScans(const std::vector<SpectrumRecord>& scans,
                                            const AveragineTable& table, const IsotopeModelOptions& iso,
                                            const ThrashOptions& options, const FragmentTables* sequence,
                                            const AssignmentOptions& assignment, ReportSink& sink);

// Sets every value below noise x factor to 0 (single precision).
void ProfileThrashData(float noise, float factor, float* data, int count);

// In-place moving mean: for width/2 <= i < n - width, entry i becomes the mean of the width
// entries from i - width/2 (of the unsmoothed data); the other entries keep their values.
void smooth(double* data, int n, int width);
