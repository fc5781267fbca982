/*
 * Turns one file's peak list and a list of reference masses into the two terms of a calibration,
 * and formats the entries of the summary tables. batchAutoCalibrate runs the steps in a fixed
 * order over one shared result: theoToMeasured picks list items, calTable makes rows of them,
 * theorToCalPanel gives the rows their reference masses, and updateCalibration stores the fitted
 * terms. Each step relies on what the one before left in the result. The record is only read, so
 * the caller has to put the new terms into it before asking for calibrated apex positions.
 */
#include "batch/batch_autocal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/os/c_locale.h"
#include "spectrum/calibration_law.h"

bool batchVertexMz(const SpectrumRecord& record, double apexPosition, double& mz) {
    // A position below 1 has no sample to its left, and NaN or infinity must not reach the
    // conversion to an index.
    if (!std::isfinite(apexPosition) || apexPosition < 1.0)
        return false;
    const auto k = static_cast<std::size_t>(apexPosition);
    if (k + 1 >= record.samples.size())
        return false;
    const double ym = record.samples[k - 1];
    const double y0 = record.samples[k];
    const double yp = record.samples[k + 1];
    // y = c0 + c1 x + c2 x^2 through x = -1, 0, 1.
    const double c1 = 0.5 * (yp - ym);
    const double c2 = 0.5 * (yp + ym) - y0;
    // Written as a negation so that NaN samples are refused along with flat and upward parabolas.
    if (!(c2 < 0.0))
        return false;
    // The vertex lies at -c1 / (2 c2) from k: samples 2, 10, 6 give c1 = 2 and c2 = -6, so k +
    // 0.167.
    mz = SPt_tomass(static_cast<double>(k) - c1 / (2.0 * c2), record);
    return std::isfinite(mz);
}

// The sign of the trap voltage does not matter. With a = 1000, b = 20, V = -2 and f = 10 the
// result is (1000 + 4) / 10 = 100.4.
double batchCalibratedMz(double a, double b, double trapVoltage, double frequency) {
    return (a + b * std::fabs(trapVoltage) / frequency) / frequency;
}

std::vector<double> batchCalibratedApexPositions(const SpectrumRecord& record,
                                                 const std::vector<double>& frequencies, double a, double b) {
    std::vector<double> positions;
    positions.reserve(frequencies.size());
    for (double f : frequencies)
        positions.push_back(SMass_toPt(batchCalibratedMz(a, b, record.trapVoltage, f), record));
    return positions;
}

int theoToMeasured(const SpectrumRecord& record, const BatchAutoCalInput& input, BatchAutoCalResult& result) {
    const std::size_t n = std::min(input.apexPositions.size(), input.frequencies.size());
    // Candidate m/z of every item; an item without a downward parabola matches nothing.
    std::vector<double> candidates(n, std::nan(""));
    for (std::size_t j = 0; j < n; ++j) {
        double mz = 0.0;
        if (batchVertexMz(record, input.apexPositions[j], mz))
            candidates[j] = mz;
    }
    result.checked.clear();
    result.referencesWithinTolerance = 0;
    for (int j : matchReferenceMasses(input.masses, candidates, input.limit, input.units))
        if (j >= 0) {
            result.checked.push_back(j);
            ++result.referencesWithinTolerance;
        }
    result.nearestErrorPpm = std::nan("");
    for (double m : input.masses)
        for (double c : candidates)
            if (std::isfinite(c) && m > 0.0) {
                const double ppm = std::fabs(c - m) / m * 1e6;
                // The negated test is also true while the nearest error is still NaN, so the first
                // usable pair is taken. Tolerance and units play no part here: 500.001 against 500
                // counts as 2 ppm.
                if (!(ppm >= result.nearestErrorPpm))
                    result.nearestErrorPpm = ppm;
            }
    // Two references may pick the same item: matches 4, 1, 4 count three references but leave 1
    // and 4 checked, and 2 is returned.
    std::sort(result.checked.begin(), result.checked.end());
    result.checked.erase(std::unique(result.checked.begin(), result.checked.end()), result.checked.end());
    return static_cast<int>(result.checked.size());
}

int calTable(const SpectrumRecord& record, const BatchAutoCalInput& input, BatchAutoCalResult& result) {
    result.rows.clear();
    result.inputMz = 0.0;
    if (result.checked.size() < 2) {
        result.status = BatchAutoCalStatus::TooFewPeaks;
        return -1;
    }
    for (int j : result.checked) {
        CalibrationRow row;
        // The row number counts from 1, the list index from 0.
        row.number = j + 1;
        row.frequency = input.frequencies[static_cast<std::size_t>(j)];
        const double position = input.apexPositions[static_cast<std::size_t>(j)];
        Pt_tomass(&position, &row.measured, 1, record);
        result.rows.push_back(row);
    }
    result.inputMz = result.rows.front().measured;
    return 1;
}

void theorToCalPanel(const BatchAutoCalInput& input, BatchAutoCalResult& result) {
    std::vector<CalibrationRow> kept;
    for (CalibrationRow row : result.rows) {
        // This search goes from row to reference, the reverse of theoToMeasured, and uses the m/z
        // of the listed position, not of the vertex, so a checked item can still be dropped.
        const int taken = nearestReferenceMass(row.measured, 0.0, input.masses, input.limit, input.units);
        if (taken < 0)
            continue; // no reference mass reaches the row: it takes no part in the fit
        row.theoretical = input.masses[static_cast<std::size_t>(taken)];
        kept.push_back(row);
    }
    result.rows = std::move(kept);
    // The first row may have been dropped, so inputMz is taken again.
    result.inputMz = result.rows.empty() ? 0.0 : result.rows.front().measured;
    if (result.rows.size() < 2)
        result.status = BatchAutoCalStatus::TooFewPeaks;
}

void updateCalibration(const SpectrumRecord& record, BatchAutoCalResult& result, double a, double b) {
    result.a = a;
    result.b = b;
    result.rms = applyTwoTermToRows(result.rows, a, b, record.trapVoltage);
    result.status = BatchAutoCalStatus::Calibrated;
}

BatchAutoCalResult batchAutoCalibrate(const SpectrumRecord& record, const BatchAutoCalInput& input,
                                      ReportSink& sink) {
    BatchAutoCalResult result;
    theoToMeasured(record, input, result);
    if (calTable(record, input, result) != 1)
        return result;
    theorToCalPanel(input, result);
    // Two terms need at least two rows, and rows may have been lost since calTable counted them.
    if (result.rows.size() < 2) {
        result.status = BatchAutoCalStatus::TooFewPeaks;
        return result;
    }
    double a = 0.0, b = 0.0;
    if (fitTwoTermCalibration(result.rows, record.trapVoltage, sink, a, b) != 0) {
        result.status = BatchAutoCalStatus::FitFailed;
        return result;
    }
    updateCalibration(record, result, a, b);
    return result;
}

std::string batchSummaryKey(const std::string& dataPath) {
    const std::size_t slash = dataPath.find_last_of("/\\");
    const std::size_t dot = dataPath.find_last_of('.');
    // A dot before the last separator belongs to a folder: "run.d/scan" stays unchanged, while
    // "run.d/a.b.dat" becomes "run.d/a.b_dat".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return dataPath;
    std::string key = dataPath;
    key[dot] = '_';
    return key;
}

std::string batchSummaryLine(const std::string& key, double value) {
    return key + os::formatC(", %f\n", value);
}

std::string batchMassAccuracyText(const std::string& key, const std::vector<std::string>& mzLabels,
                                  const std::vector<double>& errorsPpm) {
    std::string text = key + ", m/z, Error (ppm)\n";
    // Surplus labels or errors in the longer list are left out.
    const std::size_t n = std::min(mzLabels.size(), errorsPpm.size());
    for (std::size_t k = 0; k < n; ++k)
        text += ", " + mzLabels[k] + os::formatC(", %f\n", errorsPpm[k]);
    return text;
}
