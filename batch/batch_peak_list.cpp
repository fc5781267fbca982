/*
 * Turns a record's peaks into the text of a ".pks" list, works out the name the list goes by, and
 * hands the text to the atomic writer. Both text builders follow the same path: bound the number
 * of rows, sum the abundance-weighted m/z, build the header from the sums, then append the rows.
 * They differ in what a peak's position holds: m/z for the plain list, a data point for the
 * auto-calibrated one. Nothing is kept between calls except the writer's failure cause, which
 * belongs to the platform layer.
 */
#include "batch/batch_peak_list.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "spectrum/calibration_law.h"

namespace {

// The path up to the file name's last "." with that "." as "_", or the whole path.
std::string withExtensionUnderscored(const std::string& dataPath) {
    const std::size_t slash = dataPath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = dataPath.find_last_of('.');
    std::string base = dataPath;
    // A "." in a directory name lies before nameStart and is left alone: "/a.d/run" stays as it
    // is, while "/a.d/run.raw" becomes "/a.d/run_raw".
    if (dot != std::string::npos && dot >= nameStart)
        base[dot] = '_';
    return base;
}

// Lines end in CR LF.
void line(std::string& out, const std::string& text = {}) {
    out += text;
    out += "\r\n";
}

// m/z / FWHM + 0.5, truncated; 0 where the width gives no finite value.
int truncatedResolvingPower(double mz, double fwhm) {
    // With m/z 400 and a width of 0.003 the quotient is 133333.33, and adding 0.5 before the cut
    // rounds it to 133333. A zero width divides to infinity or NaN, which the next test catches.
    const double rp = mz / fwhm + 0.5;
    if (!std::isfinite(rp))
        return 0;
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined.
    return static_cast<int>(std::clamp(rp, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Goes through the data point, since the frequency conversion takes a point and not an m/z; both
// steps use the record's own calibration.
double frequencyOfMz(double mz, const SpectrumRecord& record) {
    double point = 0.0;
    double frequency = 0.0;
    Mass_topt(&mz, &point, 1, record);
    Pt_tofreq(&point, &frequency, 1, record);
    return frequency;
}

// Lines 1 to 6 for `count` peaks with the centre of mass given.
std::string header(const SpectrumRecord& record, const BatchPeakListOptions& options, int count,
                   double centre, BatchExtraColumn column) {
    std::string out;
    // A negative precision would make the formatter fall back to six decimals, so it is bounded
    // here first.
    const int rd = std::clamp(options.rangeDecimals, 0, kMaxBatchDecimals);
    line(out, os::formatC("There were %d Peaks found from m/z= %8.*f    to m/z= %8.*f.", count, rd,
                          options.searchStart, rd, options.searchEnd));
    line(out, record.trapVoltage >= 0.0 ? "POSITIVE ION MODE" : "NEGATIVE ION MODE");
    line(out, os::formatC("Noise threshold: %f        Peak threshold: %f", options.noiseThreshold,
                          options.peakThreshold));
    // Without a detection time the line is still written, empty, so the lines after it keep their
    // places.
    line(out, record.detectTime != 0.0 ? os::formatC("Data Detected at (seconds): %f", record.detectTime)
                                       : std::string());
    line(out, " Center of Mass for the Assigned Window is  " + os::formatC(" %9.4f", centre));
    line(out);
    std::string columns =
        " Peak Location    Peak Height           Abundance         Resolving Power      Frequency";
    if (column == BatchExtraColumn::Sn)
        columns += "\t\tSN";
    else if (column == BatchExtraColumn::Baseline)
        columns += "\t\tBaseline";
    line(out, columns);
    line(out);
    return out;
}

// The weighted mean sum(w m) / sum(w); 0 for an empty or weightless list.
double centreOfMass(double weightedSum, double weightSum) {
    // Abundances 1 and 3 at m/z 100 and 200 give 700 / 4 = 175. The test keeps 0 / 0, a NaN, out
    // of the header.
    return weightSum != 0.0 ? weightedSum / weightSum : 0.0;
}

int clampedDecimals(int decimals) {
    return std::clamp(decimals, 0, kMaxBatchDecimals);
}

} // namespace

std::string batchPeakListPath(const std::string& dataPath, int fileType, int scanIndex) {
    if (dataPath.empty())
        return {};
    if (fileType == kFileTypeNative || fileType == kFileTypeOdyssey)
        return withExtensionUnderscored(dataPath) + ".pks";
    // The scan index counts from 0 and the name from 1, so index 11 gives "_0012".
    if (fileType == kFileTypeThermoRaw)
        return withExtensionUnderscored(dataPath) + os::formatC("_%04d", scanIndex + 1) + ".pks";
    return {};
}

std::string autoCalPeakListPath(const std::string& dataPath) {
    return dataPath.empty() ? std::string() : withExtensionUnderscored(dataPath) + ".pks";
}

std::string autoCalDataName(const std::string& dataPath, int fileType, int scanIndex) {
    if (fileType != kFileTypeThermoRaw)
        return dataPath;
    std::string name = batchPeakListPath(dataPath, fileType, scanIndex);
    // An empty data path yields an empty name, and taking 4 from its size would wrap around.
    if (!name.empty())
        name.resize(name.size() - 4); // without ".pks"
    return name;
}

std::string batchPeakListText(const SpectrumRecord& record, const BatchPeakListOptions& options,
                              BatchExtraColumn column) {
    // Rows are bounded by both the stated count and the peaks held, and a negative count gives
    // none, so the loops stay inside the array.
    const int n = std::max(0, std::min<int>(record.peakCount, static_cast<int>(record.peaks.size())));
    const PeakRecord* peaks = record.peaks.data();
    double weighted = 0.0;
    double weights = 0.0;
    for (int k = 0; k < n; ++k) {
        weighted += peaks[k].abundance * peaks[k].position;
        weights += peaks[k].abundance;
    }
    std::string out = header(record, options, record.peakCount, centreOfMass(weighted, weights), column);
    const int d = clampedDecimals(options.decimals);
    // A mass list has fixed five-decimal m/z and a frequency column of 0, so options.decimals and
    // column have no effect on its rows.
    if (record.domain == kDomainMassList) {
        for (int k = 0; k < n; ++k) {
            const PeakRecord& p = peaks[k];
            line(out, os::formatC(" %10.5f       %9.4f       %14.7f              %d         %14.6f",
                                  p.position, 100.0 * p.abundance / options.maxAbundance, p.abundance,
                                  truncatedResolvingPower(p.position, p.fwhm), 0.0));
        }
        return out;
    }
    // Where frequency rises with the point, a pick walks its window from high to low m/z, so
    // reading backwards lists rising m/z.
    for (int k = n - 1; k >= 0; --k) {
        const PeakRecord& p = peaks[k];
        std::string row =
            os::formatC(" %10.*f       %9.4f       %14.7f              %d         %14.6f", d, p.position,
                        100.0 * p.abundance / options.maxAbundance, p.abundance,
                        truncatedResolvingPower(p.position, p.fwhm), frequencyOfMz(p.position, record));
        if (column == BatchExtraColumn::Sn)
            row += os::formatC("     %9.*f", d, p.sn);
        else if (column == BatchExtraColumn::Baseline)
            row += os::formatC("     %9.*f", d, p.baseline);
        line(out, row);
    }
    return out;
}

std::string autoCalPeakListText(const SpectrumRecord& record, const std::vector<double>& apexPositions,
                                const BatchPeakListOptions& options) {
    const int peakCount = std::max(0, std::min<int>(record.peakCount, static_cast<int>(record.peaks.size())));
    const int n = std::min(peakCount, static_cast<int>(apexPositions.size()));
    const PeakRecord* peaks = record.peaks.data();
    std::vector<double> mz(static_cast<std::size_t>(n));
    double weighted = 0.0;
    double weights = 0.0;
    for (int i = 0; i < n; ++i) {
        mz[static_cast<std::size_t>(i)] = SPt_tomass(apexPositions[static_cast<std::size_t>(i)], record);
        // Apexes and peaks run in opposite orders: with n = 3, apex 0 goes with peak 2 and apex 2
        // with peak 0. The row loop below must use the same pairing, or the centre of mass would
        // not match the rows.
        const PeakRecord& p = peaks[n - 1 - i];
        weighted += p.abundance * mz[static_cast<std::size_t>(i)];
        weights += p.abundance;
    }
    std::string out =
        header(record, options, record.peakCount, centreOfMass(weighted, weights), BatchExtraColumn::None);
    for (int i = 0; i < n; ++i) {
        const PeakRecord& p = peaks[n - 1 - i];
        double peakMz = 0.0;
        double frequency = 0.0;
        // The peak's own position, a data point here, supplies the m/z for the resolving power and
        // the frequency; the m/z printed comes from the apex position instead.
        Pt_tomass(&p.position, &peakMz, 1, record);
        Pt_tofreq(&p.position, &frequency, 1, record);
        line(out, os::formatC(" %10.5f       %9.4f       %1.7f              %d         %14.6f",
                              mz[static_cast<std::size_t>(i)], p.abundance / (options.maxAbundance / 100.0),
                              p.abundance, truncatedResolvingPower(peakMz, p.fwhm), frequency));
    }
    return out;
}

int writeBatchPeakList(const std::string& path, std::string_view text, const std::string& dataPath,
                       std::string& cause) {
    // Cleared before the write so that a cause read after a failure does not stem from an earlier
    // file.
    os::clearWriteFailureCause();
    if (os::writeFileAtomically(path, text, dataPath) == 0) {
        cause.clear();
        return 0;
    }
    cause = os::lastWriteFailureCause();
    return -1;
}
