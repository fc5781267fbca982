#pragma once
// Batch auto-calibration of one picked file against a list of reference masses, and the
// texts of the five summary tables a run appends to.
//
// A file's calibrants are the items of its peak list (apex positions in the order of the
// list) whose vertex m/z lies within the tolerance of a reference mass; their rows are fitted
// to the two-term law with the calibration engine of peaks/ and the file's peak list is
// recomputed with the new terms. Nothing here reads a panel or a global.
#include <string>
#include <vector>

#include "peaks/calibration.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// The summary tables, in the order they are created, in the folder of the list's first file.
inline constexpr const char* kSummaryTotalAbundance = "Total_Abundance.csv";
inline constexpr const char* kSummaryATerm = "A_Term.csv";
inline constexpr const char* kSummaryBTerm = "B_Term.csv";
inline constexpr const char* kSummaryMassAccuracy = "Mass_Accuracy.csv";
inline constexpr const char* kSummaryAbundance = "Abundance.csv";

// The m/z of the vertex of the parabola through the samples k-1, k, k+1 (k the integer part
// of apexPosition), with the record's calibration. False when the parabola does not open
// downward or the samples are not there.
bool batchVertexMz(const SpectrumRecord& record, double apexPosition, double& mz);

// One file's auto-calibration.
struct BatchAutoCalInput {
    std::vector<double> apexPositions; // the peak list's PEAKLIST_MZ values, list order
    std::vector<double> frequencies;   // the peak list's PEAKLIST_FREQUENCY values, list order
    std::vector<double> masses;        // reference masses, file order
    double limit = 1.0;                // matching tolerance (ppm when units != 0, else m/z), > 0
    int units = 1;                     // 1 ppm, 0 m/z
};

enum class BatchAutoCalStatus {
    Calibrated,
    TooFewPeaks, // fewer than two list items matched a reference mass
    FitFailed,   // the two-term fit failed (told to the sink)
};

struct BatchAutoCalResult {
    BatchAutoCalStatus status = BatchAutoCalStatus::TooFewPeaks;
    std::vector<int> checked;         // list indices of the matched items, ascending
    std::vector<CalibrationRow> rows; // one per checked item with a reference mass, list order
    double inputMz = 0.0;             // measured m/z of the first checked item
    double a = 0.0, b = 0.0;          // new terms (Calibrated only)
    double rms = 0.0;                 // RMS of the rows' ppm errors (Calibrated only)
    // How far the file was from calibrating: the reference masses that matched a list item,
    // and the error of the item nearest to any reference mass (ppm, its size; NaN without items).
    int referencesWithinTolerance = 0;
    double nearestErrorPpm = 0.0;
};

// The steps of one file's auto-calibration, each on the record (only read: its own
// calibration gives the measured m/z, its trap voltage enters the fit) and the result so far.
//
// The match: for each reference mass the list item whose vertex m/z lies nearest within the
// tolerance (the first of equal ones) is checked; result.checked (ascending, each once),
// referencesWithinTolerance and nearestErrorPpm. Returns the number of items checked.
int theoToMeasured(const SpectrumRecord& record, const BatchAutoCalInput& input, BatchAutoCalResult& result);
// The calibration table: one row per checked item, list order, with its number, frequency and
// measured m/z under the record's calibration (theoretical 0), and inputMz. 1, or -1 (and
// TooFewPeaks) with fewer than two items checked.
int calTable(const SpectrumRecord& record, const BatchAutoCalInput& input, BatchAutoCalResult& result);
// The theoretical m/z of each row: the reference mass nearest within the tolerance of its
// measured m/z; a row that no reference mass reaches takes no part in the fit and is dropped.
// TooFewPeaks when fewer than two rows are left.
void theorToCalPanel(const BatchAutoCalInput& input, BatchAutoCalResult& result);
// The fitted terms: calibrated m/z and ppm error of every row under A and B, the RMS of the
// errors, and the status Calibrated.
void updateCalibration(const SpectrumRecord& record, BatchAutoCalResult& result, double a, double b);

// Matches, tables and fits one file: the steps above and the two-term fit between them (a
// failed fit is told to sink, FitFailed).
BatchAutoCalResult batchAutoCalibrate(const SpectrumRecord& record, const BatchAutoCalInput& input,
                                      ReportSink& sink);

// The m/z of a list item after the fit: (A + B |V| / f) / f.
double batchCalibratedMz(double a, double b, double trapVoltage, double frequency);
// The apex positions of a calibrated list, list order: each item's m/z after the fit (the
// frequency's batchCalibratedMz with A, B and the record's trap voltage) as a point under the
// record's calibration (the new one).
std::vector<double> batchCalibratedApexPositions(const SpectrumRecord& record,
                                                 const std::vector<double>& frequencies, double a, double b);

// The key of a file in the summary tables: the path with the last "." of its file name made
// "_" (the path unchanged when the name has none).
std::string batchSummaryKey(const std::string& dataPath);

// "%s, %f\n" of key and value (Total_Abundance, Abundance, A_Term and B_Term).
std::string batchSummaryLine(const std::string& key, double value);
// The Mass_Accuracy entry: "%s, m/z, Error (ppm)\n", then ", %s, %f\n" per calibrant with
// its calibrated m/z label and its error.
std::string batchMassAccuracyText(const std::string& key, const std::vector<std::string>& mzLabels,
                                  const std::vector<double>& errorsPpm);
