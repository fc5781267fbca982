/*
 * Builds a peak list as one string in memory and saves it. The header and rows are put together
 * with plain LF line ends, a last pass turns these into CR LF, and only then does the finished
 * text go to the atomic file writer. The row layout is built at run time from the requested
 * decimals, so it acts as a second printf format whose arguments must match it. The functions
 * share no state and take the record as const.
 */
#include "peaks/peak_list_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/paths.h"
#include "spectrum/calibration_law.h"

namespace {

// Keeps each precision at one or two digits, so the format built in rowFormat fits its buffer.
constexpr int kMaxDecimals = 15;

// A negative value would put a minus sign into the row format and spoil it, so it becomes 0.
int clampDecimals(int decimals) {
    return std::clamp(decimals, 0, kMaxDecimals);
}

// A resolving power written as an integer: truncated toward zero, limited to the int range.
int truncatedResolvingPower(double rp) {
    // Tested first because std::clamp would let a NaN through, and converting that to int is
    // undefined.
    if (std::isnan(rp))
        return 0;
    constexpr double kMax = static_cast<double>(std::numeric_limits<int>::max());
    constexpr double kMin = static_cast<double>(std::numeric_limits<int>::min());
    // The limits are applied while the value is still a double, since converting one out of range
    // is undefined: 1234.9 gives 1234, and infinity gives the largest int.
    return static_cast<int>(std::clamp(std::trunc(rp), kMin, kMax));
}

// The row format of the file: "%%" stands for a percent sign and each "%i" takes, in this
// order, the m/z, abundance, abundance and frequency decimals.
std::string rowFormat(bool withSn, int mz, int abundance, int frequency) {
    const char* tmpl =
        withSn
            ? " %%10.%if         %%9.%if        %%14.%if              %%10d         %%16.%if      %%10.3f\n"
            : " %%10.%if         %%9.%if         %%14.%if               %%10d         %%14.%if\n";
    char buffer[256];
    // With 4 m/z decimals, "%%10.%if" becomes "%10.4f", ready for the second formatting pass.
    std::snprintf(buffer, sizeof buffer, tmpl, mz, abundance, abundance, frequency);
    return buffer;
}

// Expects bare LF line ends; a CR already before an LF would be doubled.
std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char ch : text) {
        if (ch == '\n')
            out += '\r';
        out += ch;
    }
    return out;
}

} // namespace

std::string peakListFileText(const SpectrumRecord& record, bool withSn, const PeakListFileFormat& format) {
    // Limits the count to the peaks the array really holds, so a larger or negative peakCount
    // can't index outside it.
    const int n = std::clamp<int>(record.peakCount, 0, static_cast<int>(record.peaks.size()));
    const bool thermo = record.fileType == kFileTypeThermoRaw;
    auto listedMz = [&format, &record](int i) {
        const auto k = static_cast<std::size_t>(i);
        return k < format.listedMz.size() ? format.listedMz[k] : record.peaks[k].mz;
    };

    std::string text = "Trevalon Analysis Peaklist V2.0 - ";
    text += os::formatC("There were %d Peaks found from m/z= %8.2f    to m/z= %8.2f.\n", record.peakCount,
                        format.searchStart, format.searchEnd);
    // A trap voltage of exactly 0 counts as positive.
    text += record.trapVoltage < 0.0 ? "NEGATIVE ION MODE\n" : "POSITIVE ION MODE\n";
    text +=
        os::formatC("Peak threshold: %f      Noise threshold: %f    Baseline for SN: %f   Sigma for SN: %f\n",
                    record.pickPeakThreshold, record.pickNoiseThreshold, record.snBaseline, record.snSigma);
    // Without a time the line stays blank, so later header lines keep their place.
    text += record.detectTime != 0.0 ? os::formatC("Data Detected at (seconds): %f\n", record.detectTime)
                                     : std::string("\n");

    // Centre of mass: the abundance-weighted mean m/z, each m/z from the record's calibration.
    double weighted = 0.0;
    double total = 0.0;
    std::vector<double> positions(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        positions[static_cast<std::size_t>(i)] = record.peaks[static_cast<std::size_t>(i)].position;
    std::vector<double> masses(static_cast<std::size_t>(n));
    // Masses are worked out afresh from the peak positions, whereas the rows below print the
    // stored m/z. Vendor RAW records skip this step and leave the array at zero, because their sum
    // uses the listed m/z.
    if (!thermo && n > 0) {
        if (record.calType == kCalWalking)
            Pt_tomass_walking(positions.data(), masses.data(), n, record);
        else
            Pt_tomass(positions.data(), masses.data(), n, record);
    }
    for (int i = 0; i < n; ++i) {
        const PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        const double mz = thermo ? listedMz(i) : masses[static_cast<std::size_t>(i)];
        weighted += p.abundance * mz;
        total += p.abundance;
    }
    // An empty list has no centre: it is written as 0.
    const double centre = n > 0 ? weighted / total : 0.0;
    text += "Center of Mass for the Assigned Window is  ";
    text += os::formatC("%9.4f\n\n ", centre);

    text += withSn
                ? "Peak Location      Peak Height            Abundance             Resolving Power        "
                  "Frequency               S/N\n\n"
                : "Peak Location          Peak Height            Abundance             Resolving Power      "
                  "Frequency\n\n";

    const std::string rows =
        rowFormat(withSn, clampDecimals(format.mzDecimals), clampDecimals(format.abundanceDecimals),
                  clampDecimals(format.frequencyDecimals));
    // The arguments must follow the order and types set in rowFormat, with S/N passed only when
    // its column exists.
    for (int i = 0; i < n; ++i) {
        const PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        double mz = p.mz;
        double height = p.relAbundance;
        double abundance = p.abundance;
        int resolvingPower = truncatedResolvingPower(p.resolvingPower);
        double frequency = p.frequency;
        double sn = p.sn;
        if (thermo) {
            mz = listedMz(i);
            // With a reference maximum of 2000, an abundance of 500 gives 500 / 20 = 25 percent.
            // The caller must set a nonzero maximum, as the field defaults to 0.
            height = p.abundance / (format.referenceMaximum / 100.0);
            abundance = format.scaleFactor * p.abundance;
            resolvingPower = 10000;
            frequency = 10000.0;
            sn = 5.0;
        }
        // Numbers in the "C" locale, whatever the user's.
        text += withSn ? os::formatC(rows.c_str(), mz, height, abundance, resolvingPower, frequency, sn)
                       : os::formatC(rows.c_str(), mz, height, abundance, resolvingPower, frequency);
    }
    return withCrLf(text);
}

int writePeakListFile(const std::string& path, const SpectrumRecord& record, bool withSn,
                      const PeakListFileFormat& format) {
    if (path.empty())
        return -1;
    // Never over the data file the list was picked from.
    return os::writeFileAtomically(path, peakListFileText(record, withSn, format), record.path);
}

std::string peakListPathBesideData(const std::string& dataPath) {
    // A path without a file name part also gives an empty result, which writePeakListFile answers
    // with -1.
    if (dataPath.empty() || os::fileNamePart(dataPath).empty())
        return {};
    return os::replaceExtension(dataPath, ".pks");
}
