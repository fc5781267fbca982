// The text of the Kendrick report: a header describing the search and the calibration,
// then one comma-separated row per Kendrick record, odd block first.
#include <algorithm>
#include <cmath>
#include <limits>

#include "formula/kendrick.h"
#include "platform/os/c_locale.h"
#include "spectrum/calibration_law.h"

// Rounds a Kendrick mass up to a whole number, so 300.01 gives 301 and -1.5 gives -1. NaN gives 0.
// Values beyond 9.2e18 either way, the infinities included, are held at that bound, because
// converting a double outside the int64 range is undefined in C++.
std::int64_t kendrickReportNominal(double kendrickMass) {
    if (std::isnan(kendrickMass)) {
        return 0;
    }
    const double c = std::ceil(kendrickMass);
    constexpr double kMax = 9.2e18; // inside the int64 range
    if (c >= kMax) {
        return static_cast<std::int64_t>(kMax);
    }
    if (c <= -kMax) {
        return -static_cast<std::int64_t>(kMax);
    }
    return static_cast<std::int64_t>(c);
}

namespace {

// Abundance-weighted mean m/z of the peak list, each m/z computed from the peak's position
// with the record's calibration; 0 when the abundances sum to 0.
double centreOfMass(const SpectrumRecord& record) {
    // A negative peakCount counts as 0 and one larger than the array is cut to its size, so both
    // loops stay inside the peaks.
    const std::size_t n =
        std::min<std::size_t>(record.peaks.size(), static_cast<std::size_t>(std::max(record.peakCount, 0)));
    if (n == 0) {
        return 0.0;
    }
    std::vector<double> points(n);
    std::vector<double> mz(n);
    for (std::size_t i = 0; i < n; ++i) {
        points[i] = record.peaks.data()[i].position;
    }
    // The positions are gathered first because the conversion works on whole arrays; mz[i] belongs
    // to peak i.
    Pt_tomass(points.data(), mz.data(), static_cast<int>(n), record);
    double weighted = 0.0;
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = record.peaks.data()[i].abundance;
        weighted += a * mz[i];
        total += a;
    }
    // With m/z 200 and 400 and abundances 3 and 1 this is (600 + 400) / 4 = 250.
    return total != 0.0 ? weighted / total : 0.0;
}

// Divides m/z by the width listed for the record's peak: m/z 400 with a width of 0.002 gives
// 200000. With no widths, or a peakIndex (counted from 0) outside the list, the record's own
// resolvingPower is used.
double reportResolvingPower(const KendrickRecord& r, const KendrickReportInputs& inputs) {
    if (inputs.peakWidths.empty()) {
        return r.resolvingPower;
    }
    if (r.peakIndex < 0 || static_cast<std::size_t>(r.peakIndex) >= inputs.peakWidths.size()) {
        return r.resolvingPower;
    }
    return r.mz / inputs.peakWidths[static_cast<std::size_t>(r.peakIndex)];
}

// Every line feed written as carriage return and line feed.
std::string withCrLf(const std::string& text) {
    std::string out;
    // Room for one extra character per 16; a text with shorter lines only makes the string grow.
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        // The input must use bare line feeds: a "\r\n" already in it would come out with two
        // carriage returns.
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

} // namespace

std::string kendrickReportText(const SpectrumRecord& record, int layout, const KendrickReportInputs& inputs) {
    // Serves as the precision of the m/z column. A negative precision would make the formatter
    // fall back to six decimals.
    const int d = std::clamp(inputs.mzDecimals, 0, 15);
    std::string text;
    text += os::formatC("There were %d Peaks found from m/z= %8.2f    to m/z= %8.2f.\n", record.peakCount,
                        inputs.searchStart, inputs.searchEnd);
    // Only the sign of the trap voltage picks the mode; 0 counts as positive.
    text += record.trapVoltage < 0.0 ? "NEGATIVE ION MODE\n" : "POSITIVE ION MODE\n";
    text += os::formatC("Noise threshold: %f        Peak threshold: %f\n", inputs.noiseThreshold,
                        inputs.relThreshold);
    // Without a detection time an empty line takes its place, so the lines that follow keep their
    // positions.
    text +=
        record.detectTime != 0.0 ? os::formatC("Data Detected at (seconds): %f\n", record.detectTime) : "\n";
    text += os::formatC("Calibration parameters: A = %f , B = %f and Trap Plate Voltage = %f\n", record.calA,
                        record.calB, record.trapVoltage);
    text += "Center of Mass for the Assigned Window is  ";
    // The space after the blank line ends up in front of "There were ,".
    text += os::formatC("%9.4f\n\n ", centreOfMass(record));
    text += os::formatC("There were ,%i odd peaks, and ,%i even peaks\n\n", record.kendrickOddCount,
                        record.kendrickEvenCount);
    // The row branch in writeBlock makes the same choice: a layout that is neither absolute nor
    // relative gets the long header here and the long rows there. Change both together.
    switch (layout) {
    case kKendrickReportAbsolute:
        text += "Peak Number,Mass,Abs. Abundance,RP,Kendrick Mass,Nom. Mass,Odd/Even,Nom. Z,KMD,Series "
                "Fit,DBE,Group,,Molecular Formula\n";
        break;
    case kKendrickReportRelative:
        text += "Peak Number,Mass,Rel. Abundance,RP,Kendrick Mass,Nom. Mass,Odd/Even,Nom. Z,KMD,Series "
                "Fit,DBE,Group,,Molecular Formula\n";
        break;
    default:
        text += "Peak Number, Calibrant, Mass,Abs. Abundance, Frequency, SN, Theor Mass, Error, RP, Kendrick "
                "Mass, "
                "Nom. Mass, Odd/Even, Nom. Z, KMD,Series Fit, DBE,Group, , Molecular Formula\n";
        break;
    }

    // Walking-calibration regions, matched in order against the rows' peak numbers.
    const std::size_t regionCount = std::min<std::size_t>(
        record.walkRegions.size(), static_cast<std::size_t>(std::max(record.walkRegionCount, 0)));
    // Declared outside writeBlock so that the position carries over from the odd block to the even
    // one.
    std::size_t region = 0;

    // Appends one row per record and restarts the peak number at 1 for each block; oddEven fills
    // the Odd/Even column.
    const auto writeBlock = [&](const sig::Array<KendrickRecord>& array, std::int32_t count, int oddEven) {
        const std::size_t n =
            std::min<std::size_t>(array.size(), static_cast<std::size_t>(std::max(count, 0)));
        for (std::size_t i = 0; i < n; ++i) {
            const KendrickRecord& r = array.data()[i];
            const int number = static_cast<int>(i) + 1;
            const double km = kendrickMass(r.mz);
            const long long nominal = static_cast<long long>(kendrickReportNominal(km));
            const double rp = reportResolvingPower(r, inputs);
            if (layout == kKendrickReportAbsolute || layout == kKendrickReportRelative) {
                const double abundance = layout == kKendrickReportAbsolute ? r.abundance : r.relAbundance;
                // The asterisk in %11.*f reads its precision from the arguments, so d must stand
                // directly before r.mz. The field widths are minimums: a longer formula or label
                // is written whole.
                text += os::formatC("%8d,%11.*f,%8.4f,%11.2f,%10.4f,%5lld,%4d,%4d,%4d,%4d,%4.6f,%50s,%100s\n",
                                    number, d, r.mz, abundance, rp, km, nominal, oddEven, r.zStar, r.kmdMilli,
                                    r.series, r.dbe, r.formula.c_str(), r.label.c_str());
            } else {
                int calibrant = 0;
                // calIndex1 counts from 1, so peakIndex 41 matches region value 42. The cursor
                // moves only on a match, so each region waits until the one before it has been
                // met. Widening before the + 1 avoids overflow in a narrower index.
                if (region < regionCount &&
                    static_cast<long long>(r.peakIndex) + 1 == record.walkRegions.data()[region].calIndex1) {
                    calibrant = 1;
                    ++region;
                }
                text += os::formatC("%8d,%8d,%15.*f,%10.5f,%15.6f,%11.4f,%17.8f,%11.4f,%11.2f,%10.4f,%5lld,%"
                                    "4d,%4d,%4d,%4d,%4.6f,%50s,"
                                    "%100s\n",
                                    number, calibrant, d, r.mz, r.abundance, r.frequency, r.sn,
                                    r.theoreticalMz, r.ppmError, rp, km, nominal, oddEven, r.zStar,
                                    r.kmdMilli, r.series, r.dbe, r.formula.c_str(), r.label.c_str());
            }
        }
        return n;
    };
    // The odd block must go first, since the region cursor advances in the order the rows are
    // written.
    writeBlock(record.kendrickOdd, record.kendrickOddCount, 1);
    const std::size_t evenRows = std::min<std::size_t>(
        record.kendrickEven.size(), static_cast<std::size_t>(std::max(record.kendrickEvenCount, 0)));
    // Uses the same limit as writeBlock, so the two star lines appear exactly when even rows
    // follow.
    if (evenRows > 0) {
        const std::string separator = "     " + std::string(116, '*') + "\n";
        text += separator;
        text += separator;
    }
    writeBlock(record.kendrickEven, record.kendrickEvenCount, 0);
    // Converted once at the end, so that everything above can be built with plain line feeds.
    return withCrLf(text);
}
