/*
 * Turns reference masses and calibration-table rows into matches, calibration terms, calibrants
 * and export texts. Text from memory or from a file passes through the same line reader, so both
 * sources follow the same rules for what counts as a mass. The masses are paired with peaks by
 * distance. Rows with a frequency and a theoretical m/z feed the two-term fit, whose A and B are
 * then applied to rows to give measured values and ppm errors. Nothing is kept between calls: the
 * rows and the record belong to the caller, who must check that the fit succeeded before applying
 * its terms.
 */
#include "peaks/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/analysis/fit.h"
#include "platform/analysis/sorting.h"
#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/regular_file.h"
#include "spectrum/calibration_law.h"

namespace {

constexpr const char* kLineEnd = "\r\n";

// Collects the lines of a reference-mass file as its bytes arrive, keeping at most the
// first kReferenceLineLimit characters of each, and turns every finished line into a mass.
// Lines end in LF, CR LF or CR; a CR LF split between two pieces still ends one line.
class ReferenceLineReader {
public:
    // room is the number of masses to store; accepted masses past it are only counted.
    explicit ReferenceLineReader(int room) : room_(room) {}

    // All state lives in members, so the bytes may be cut anywhere. With "500.1\r" and then
    // "\n600.2", the CR ends the first line, the LF opening the second piece is skipped, and 600.2
    // waits for its line end or finish().
    void feed(std::string_view bytes) {
        for (const char c : bytes) {
            if (afterCr_) {
                // The flag covers just the one character after a CR, so "\r\r" still ends two
                // lines.
                afterCr_ = false;
                if (c == '\n')
                    continue;
            }
            if (c == '\r' || c == '\n') {
                endLine();
                afterCr_ = c == '\r';
            } else {
                // Set for characters past the limit too: they are dropped, but the line runs on to
                // its real end, so the tail of a long line is never taken for a new mass.
                open_ = true;
                if (line_.size() < static_cast<std::size_t>(kReferenceLineLimit))
                    line_.push_back(c);
            }
        }
    }

    // Ends a last line that has no line end.
    ReferenceMasses finish() {
        if (open_)
            endLine();
        // Moves the collected masses out, so the reader must not be used after this.
        return std::move(result_);
    }

private:
    void endLine() {
        acceptLine();
        line_.clear();
        open_ = false;
    }

    void acceptLine() {
        // The length test comes first, which makes line_[0] valid for an empty line. It also drops
        // short numbers: "50" is ignored while "50.0" is accepted.
        if (line_.size() < 3 || line_[0] == ';' || line_[0] == '[')
            return;
        // line_ may hold a NUL byte (a binary file); the number is read up to it.
        const char* start = line_.c_str();
        char* end = nullptr;
        const double mass = os::strtodC(start, &end);
        // Written as !(mass > 0.0) so that NaN is refused along with zero and negative numbers.
        // Whatever follows the number on the line is not looked at.
        if (end == start || !(mass > 0.0) || !std::isfinite(mass))
            return;
        // The size is compared as a signed number, so a room of zero or less stores nothing and
        // counts each accepted mass in leftOut.
        if (static_cast<int>(result_.masses.size()) < room_)
            result_.masses.push_back(mass);
        else
            ++result_.leftOut;
    }

    int room_;
    std::string line_;
    bool open_ = false;
    bool afterCr_ = false;
    ReferenceMasses result_;
};

} // namespace

// Positive when the calibrated value is too high: 500.001 against 500 gives 2 ppm. The theoretical
// value must not be 0, as it is the divisor.
double ppmError(double calibrated, double theoretical) {
    return (calibrated - theoretical) / theoretical * 1000000.0;
}

// ---------------------------------------------------------------- reference-mass files

ReferenceMasses parseReferenceMasses(std::string_view text, int room) {
    ReferenceLineReader reader(room);
    reader.feed(text);
    return reader.finish();
}

int readReferenceMassFile(const std::string& path, int room, ReferenceMasses& out) {
    // Clears what an earlier call left, so a refused file returns no old masses.
    out = ReferenceMasses{};
    // Only a regular file under the caps is read: what else was picked (a FIFO, a device, a
    // folder, a file larger than the cap) is refused before a byte of it is read, and a line
    // longer than the line cap refuses the file. A read error part way counts as the end of
    // the file and what was read is kept.
    os::CappedLineReader file(path, kReferenceFileLimit, os::kTextLineLimit,
                              os::CappedLineReader::LineEnds::AnyOfCrLf);
    ReferenceLineReader reader(room);
    std::string line;
    // Records that at least one line arrived, which is what separates a read error part way from a
    // file that gave nothing.
    bool any = false;
    while (file.readLine(line)) {
        any = true;
        reader.feed(line);
        // Ends the line for the reader, which would otherwise join it to the next one.
        reader.feed("\n");
    }
    // CannotOpen on a file that is open and has already given lines means that reading broke off
    // later, and those lines are kept. An error before the first line is a refusal.
    const bool readErrorAfterLines = file.isOpen() && file.status() == os::TextFileStatus::CannotOpen && any;
    if (file.status() != os::TextFileStatus::Read && !readErrorAfterLines) {
        out.refusal = file.refusal();
        return -1;
    }
    out = reader.finish();
    return 0;
}

std::string referenceFileRefusalText(const std::string& path, const std::string& cause) {
    return std::string(kReferenceFileRefusedText) + "\n" + path + ": " + cause;
}

std::string noReferenceMassesText(const std::string& path) {
    return "No reference masses in " + path;
}

// The header starts with ";", so the parser here skips it when the file is read back. Values come
// back rounded to 6 decimals, and rows without an assigned mass, written as 0 or -1, are ignored
// on reading.
std::string referenceFileText(const std::vector<double>& theoreticals) {
    std::string text(kReferenceFileHeader);
    text += kLineEnd;
    for (const double value : theoreticals) {
        text += os::formatC("%f", value);
        text += kLineEnd;
    }
    return text;
}

int writeReferenceMassFile(const std::string& path, const std::vector<double>& theoreticals) {
    return writeCalibrationText(path, referenceFileText(theoreticals));
}

// ---------------------------------------------------------------- matching

double matchTolerance(double mass, double limit, int units) {
    // In ppm the window grows with the mass: a limit of 5 gives 0.005 at mass 1000 and 0.0025 at
    // mass 500.
    return units != 0 ? mass * limit * 1e-06 : limit;
}

// The result has one entry per mass, so its positions line up with masses. Each mass searches on
// its own, so two close masses may both name the same candidate. The candidates need not be
// sorted.
std::vector<int> matchReferenceMasses(const std::vector<double>& masses,
                                      const std::vector<double>& candidateMz, double limit, int units) {
    std::vector<int> found;
    found.reserve(masses.size());
    for (const double mass : masses) {
        const double tolerance = matchTolerance(mass, limit, units);
        int best = -1;
        double bestDistance = 0.0;
        for (std::size_t j = 0; j < candidateMz.size(); ++j) {
            const double distance = std::fabs(candidateMz[j] - mass);
            // best < 0 admits the first candidate within the tolerance; after that the strict
            // comparison keeps the earlier of two equally near ones.
            if (distance < tolerance && (best < 0 || distance < bestDistance)) {
                best = static_cast<int>(j);
                bestDistance = distance;
            }
        }
        found.push_back(best);
    }
    return found;
}

// current is a copy that moves with each mass taken, so later masses must beat the best so far.
// With measured 500.003, current 0, a tolerance of 0.01 and masses 500.000 and 500.002, the first
// is taken at distance 0.003, then the second at 0.001, and 1 is returned. If current already
// equals the nearest mass, the result is -1.
int nearestReferenceMass(double measured, double current, const std::vector<double>& masses, double limit,
                         int units) {
    int taken = -1;
    for (std::size_t j = 0; j < masses.size(); ++j) {
        const double distance = std::fabs(measured - masses[j]);
        if (distance < matchTolerance(masses[j], limit, units) && distance < std::fabs(measured - current)) {
            current = masses[j];
            taken = static_cast<int>(j);
        }
    }
    return taken;
}

std::string autoCalibrationShortText(std::string_view referenceFile, int massCount, double limit, int units,
                                     int matchedPeaks) {
    // Noun and verb change together: "1 peak lies", but "3 peaks lie".
    const std::string peaks = matchedPeaks <= 0
                                  ? std::string("No peak lies")
                                  : os::formatC("Only %d peak%s lie%s", matchedPeaks,
                                                matchedPeaks == 1 ? "" : "s", matchedPeaks == 1 ? "s" : "");
    const std::string masses = massCount <= 0   ? std::string("no masses")
                               : massCount == 1 ? std::string("1 mass")
                                                : os::formatC("%d masses", massCount);
    return peaks + os::formatC(" within %g %s of a reference mass of\n", limit, units != 0 ? "ppm" : "Da") +
           std::string(referenceFile) + " (" + masses +
           os::formatC(").\nAt least %d peaks must match for calibration.", kAutoCalibrationMinimumPeaks);
}

// ---------------------------------------------------------------- two-term fit

int fitTwoTermCalibration(const std::vector<CalibrationRow>& rows, double trapVoltage, ReportSink& sink,
                          double& a, double& b) {
    // The sign of the voltage plays no part. The test below must come before the division by v
    // further down.
    const double v = std::fabs(trapVoltage);
    if (v < kFitMinimumTrapVoltage) {
        sink.message("Trap Plate Voltage Error", "Trap plate voltage at the time of detection was set to 0 "
                                                 "volts./nCalibration not possible because of divide by zero "
                                                 "error");
        return -1;
    }
    std::vector<double> x;
    std::vector<double> y;
    x.reserve(rows.size());
    y.reserve(rows.size());
    for (const CalibrationRow& row : rows) {
        // Multiplying the law by f turns it into a straight line in 1/f. A row with frequency
        // 200000 and m/z 500 gives the point x = 0.000005, y = 100000000.
        x.push_back(1.0 / row.frequency);
        y.push_back(row.theoretical * row.frequency);
    }
    double slope = 0.0;
    double intercept = 0.0;
    const int status =
        ana::LinFit(x.data(), y.data(), static_cast<int>(rows.size()), nullptr, &slope, &intercept, nullptr);
    // The slope is B times |V|. Dividing before the status is tested does no harm, since slope
    // starts at 0 and v is not near 0 here.
    const double fittedB = slope / v;
    if (status < 0 || !std::isfinite(intercept) || !std::isfinite(fittedB)) {
        sink.message("Calibration Error", "Linear Fit Failed");
        return -1;
    }
    // Assigned after the last check, so a failed fit leaves the caller's earlier terms in place.
    a = intercept;
    b = fittedB;
    return 0;
}

double applyTwoTermToRows(std::vector<CalibrationRow>& rows, double a, double b, double trapVoltage) {
    // Without rows the mean below would divide by zero.
    if (rows.empty())
        return 0.0;
    double sumSquares = 0.0;
    for (CalibrationRow& row : rows) {
        row.measured = twoTermMass(a, b, trapVoltage, row.frequency);
        // Uses the measured value set just above, so the two lines must stay in this order.
        row.errorPpm = ppmError(row.measured, row.theoretical);
        sumSquares += row.errorPpm * row.errorPpm;
    }
    // Squaring keeps errors of opposite sign from cancelling: 3 and -4 ppm give sqrt(25 / 2),
    // about 3.54.
    return std::sqrt(sumSquares / static_cast<double>(rows.size()));
}

// ---------------------------------------------------------------- calibrants

int CompareCalibrants(const void* a, const void* b) {
    const double x = static_cast<const CalibrantRecord*>(a)->theoreticalMz;
    const double y = static_cast<const CalibrantRecord*>(b)->theoreticalMz;
    // Returns a sign, not the difference: a difference of 0.4 cast to int would become 0 and make
    // two distinct masses look equal.
    return x < y ? -1 : (x > y ? 1 : 0);
}

int MassIndexSort(const void* a, const void* b) {
    const double x = static_cast<const MassIndexPair*>(a)->value;
    const double y = static_cast<const MassIndexPair*>(b)->value;
    return x < y ? -1 : (x > y ? 1 : 0);
}

void SortCalibrants(SpectrumRecord& record) {
    const auto held = static_cast<std::int64_t>(record.calibrants.size());
    // The record's count is held to what the vector really contains: a count of 5 with 3
    // calibrants sorts 3, and a negative count sorts none. Calibrants past the count keep their
    // places.
    const std::int64_t count = std::clamp<std::int64_t>(record.calibrantCount, 0, held);
    ana::HeapSort(record.calibrants.data(), static_cast<int>(count), CompareCalibrants);
}

std::vector<CalibrantRecord> calibrantsFromRows(const std::vector<CalibrationRow>& rows, int count) {
    // Negative counts are raised to 0 before the cast; -1 cast directly would become a huge number
    // and select all rows.
    const std::size_t n = std::min(rows.size(), static_cast<std::size_t>(std::max(count, 0)));
    std::vector<CalibrantRecord> calibrants(n);
    for (std::size_t i = 0; i < n; ++i) {
        calibrants[i].peakIndex = rows[i].number;
        calibrants[i].frequency = rows[i].frequency;
        calibrants[i].theoreticalMz = rows[i].theoretical;
    }
    return calibrants;
}

// ---------------------------------------------------------------- texts

std::string calibrationTableCsv(const std::vector<CalibrationRow>& rows, bool walking,
                                const SpectrumRecord& record) {
    std::string text = "Calibration results from ORVEX analysis";
    text += kLineEnd;
    // The column titles must keep the order and number of the values in the matching format below:
    // 13 with walking, 8 without.
    text += walking
                ? "Number, Frequency, Theoretical, Measured, Error(ppm), Scaled Abun, Relative Abun, S/N, "
                  "Calibrated mz1, Calibrated mz2, ppq Difference, recalculated Aterm, recalculated BTerm"
                : "Number, Frequency, Theoretical, Measured, Error(ppm), Scaled Abun, Relative Abun, S/N";
    text += kLineEnd;
    for (const CalibrationRow& r : rows) {
        if (walking) {
            // The two calibrated m/z values carry 16 decimals because the step between them is
            // given in parts per 10^15: at m/z 500 one such part is 5e-13, which 7 decimals would
            // not show.
            text += os::formatC(
                "%i, %.7f, %.7f, %.7f, %.7f, %.7f, %.7f, %.7f, %.16f,%.16f, %.7f, %.16f, %.16f,", r.number,
                r.frequency, r.theoretical, r.measured, r.errorPpm, r.scaledAbundance, r.relativeAbundance,
                r.sn, r.calibratedMz1, r.calibratedMz2, r.ppqDifference, r.pairA, r.pairB);
        } else {
            text += os::formatC("%i, %.7f, %.7f, %.7f, %.7f, %.7f, %.7f, %.7f", r.number, r.frequency,
                                r.theoretical, r.measured, r.errorPpm, r.scaledAbundance, r.relativeAbundance,
                                r.sn);
        }
        text += kLineEnd;
    }
    // Signed, so that n - 1 and the limits below cannot wrap around.
    const auto n = static_cast<std::int64_t>(rows.size());
    if (walking && record.walkTerms > 0 && n > 1) {
        // The smallest of three limits applies, so no region outside the vector is read: 5 rows, a
        // stated count of 3 and 4 regions held give 3 lines. A negative stated count gives none.
        const std::int64_t lines =
            std::max<std::int64_t>(0, std::min({n - 1, static_cast<std::int64_t>(record.walkRegionCount),
                                                static_cast<std::int64_t>(record.walkRegions.size())}));
        for (std::int64_t i = 0; i < lines; ++i) {
            const WalkingCalRegion& region = record.walkRegions[static_cast<std::size_t>(i)];
            text += os::formatC("%i. StartFreq = %.12f. Walking A = %.12f, EndFreq = %.12f. Walking B %.12f",
                                static_cast<int>(i), region.freq1, region.termA, region.freq2, region.termB);
            text += kLineEnd;
        }
    }
    return text;
}

int writeCalibrationText(const std::string& path, const std::string& text) {
    if (path.empty())
        return -1;
    // Whatever nonzero status the write returns, the caller sees -1.
    return os::writeFileAtomically(path, text) == 0 ? 0 : -1;
}
