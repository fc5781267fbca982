#pragma once
// Automatic deisotoping (THRASH): a walk over the m/z axis in windows of one m/z unit that
// finds isotope clusters standing above the local noise, determines their charge, fits the
// averagine pattern, reports the reliable ones with their fragment assignments and subtracts
// them from a working copy of the spectrum (the residual), so that overlapping clusters are
// found next.
#include <array>
#include <cstdint>
#include <memory>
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

// The assignment texts of one row of a cluster's report.
struct ThrashSequenceMatch {
    std::string assignment;            // "Assignment: ..."
    std::string theoreticalMassText;   // "Theoretical mass: ...", empty without a theoretical mass
    std::string theoreticalMassNumber; // the theoretical mass alone, "N/A" without one
    std::string massErrorText;         // "Mass error: ... ppm" or "Mass error: N/A"
    double theoreticalMass = 0.0;      // 0 without one
};

// The fragment assignments of the cluster (monoMz, charge) on the loaded sequence (assign_thrash,
// with the polarity of trapVoltage) as report texts: one row per assignment, " *" after each
// text when there are several; one row "Assignment: None" when there is none. assignments gets
// the number of assignments.
std::vector<ThrashSequenceMatch> assign_thrash_sequence_matches(double monoMz, int charge, int& assignments,
                                                                double trapVoltage,
                                                                const FragmentTables& sequence,
                                                                const AssignmentOptions& options);

// The report of one cluster: its rows appended to rows (one per assignment text, the texts of
// assign_thrash_sequence_matches when sequence is loaded, else one "Assignment: N/A" row), the
// first of them raising clusters by 1 and every row numbered with it. The pattern is fitted again
// on the record's residual over the baseline noiseLevel; returns its fitted (m/z, abundance)
// pairs, which the subtraction of the cluster lowers the residual by.
std::vector<std::pair<double, double>>
ReportThrashPeak(double monoMz, int charge, double monoMass, double noiseLevel, const AveragineTable& table,
                 double mostAbundantMass, double mostAbundantMz, int k, double reliability, int& clusters,
                 const SpectrumRecord& record, const IsotopeModelOptions& iso, const FragmentTables* sequence,
                 const AssignmentOptions& assignment, std::vector<ThrashRow>& rows);

// The work of one walk that its windows share, owned by the caller for the length of the walk:
// the record walked (its samples and its residual, thrashResidual, which the walk lowers), the
// averagine table, the options, the sequence that reported clusters are assigned against (null:
// none), the noise of the window being examined and the fits' work arrays and caches. The
// referenced values must outlive it.
class ThrashWalk {
public:
    ThrashWalk(SpectrumRecord& record, const AveragineTable& table, const IsotopeModelOptions& iso,
               const ThrashOptions& options, const FragmentTables* sequence,
               const AssignmentOptions& assignment);
    ~ThrashWalk();
    ThrashWalk(const ThrashWalk&) = delete;
    ThrashWalk& operator=(const ThrashWalk&) = delete;

    // The noise that CalculateThrashNoise keeps for the walk.
    ThrashNoise& noise();

    struct State; // defined in thrash.cpp
    State& state() { return *state_; }

private:
    std::unique_ptr<State> state_;
};

// One window of the walk: nothing happens when windowSignalToNoise is below the minimum S/N.
// Otherwise it examines the cluster at the window's tallest residual point (peak, of height
// height; the points windowHigh..windowLow of the window starting at m, higher m/z having the
// lower point), re-centred on the window's upper half when the peak lies there: its charge, the
// fit of the averagine pattern and its reliability. A reliable cluster is reported
// (ReportThrashPeak, rows and clusters) and subtracted from the residual, and the window start m
// steps back 3 m/z (not below the first window); otherwise m moves on by one window.
void ThrashPeakFind(double windowSignalToNoise, long long peak, double& m, double height, int& clusters,
                    long long windowHigh, long long windowLow, ThrashWalk& walk,
                    std::vector<ThrashRow>& rows);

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
