/*
 * Reads frequency-spectrum files into a SpectrumRecord and writes records back as such files, with
 * or without a walking calibration block. A reader sets defaults, takes the header line by line up
 * to "Data:", and then loads float32 samples; the full reader also undoes truncations and zero
 * fills in the count and settles the zoom window. Header lines can be followed directly by binary
 * values, so the file position left by each step matters to the next. The writers derive count and
 * window lines that the full reader can turn back into the same spectrum, and write through an
 * AtomicFileWriter that must be committed. Helpers at the end build output names from the source
 * name.
 */
#include "spectrum/freq_files.h"
#include "spectrum/calibration_law.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/paths.h"
#include "platform/os/regular_file.h"
#include "platform/os/temp_file.h"
#include "spectrum/data_file_common.h"
#include "spectrum/header_copy.h"
#include "spectrum/zip_container.h"

namespace {

// Header lines are searched in their first 600 characters (the walking keys in the whole line).
constexpr std::size_t kKeySearchLength = 600;

// The constant -1 lets a reader report its message and leave in one statement.
int fail(ReportSink& sink, const char* text) {
    sink.message(kFileInputErrorTitle, text);
    return -1;
}

// The point count after the file's zero fills (doubling for each step above 1) and
// truncations (halving); -1 when it does not fit a point count.
std::int32_t scalePointCount(std::int32_t count, std::int32_t truncations, std::int32_t zerofills) {
    // Counts of 0 or less come back unchanged, so a caller can tell "no count" from the -1 that
    // means "too large".
    if (count <= 0)
        return count;
    // Zero fills of 0 and 1 both mean no doubling. A count of 1000 with 3 zero fills and 1
    // truncation is doubled twice to 4000 and halved once to 2000.
    const std::int32_t doublings = std::max<std::int32_t>(zerofills, 1) - 1;
    // With at most 31 doublings a 32-bit count stays below 2^62, so the shift cannot overflow the
    // 64-bit value.
    if (doublings > 31)
        return -1;
    std::int64_t n = static_cast<std::int64_t>(count) << doublings;
    // The loop stops once n reaches 0, so a huge truncation count from a file costs no time. Each
    // halving rounds down: 5 becomes 2.
    for (std::int32_t i = 0; i < truncations && n > 0; ++i)
        n /= 2;
    // The limit is tested after the halvings, so a count that passes it for a moment is accepted:
    // 2^27 with 2 zero fills and 1 truncation goes to 2^28 and back to 2^27.
    return n > kMaxPointCount ? -1 : static_cast<std::int32_t>(n);
}

// Reads count values of a binary header block into a new array; nullptr or the message.
template <typename T>
const char* readHeaderBlock(std::FILE* file, std::int32_t count, sig::Array<T>& out) try {
    // The count comes from the file, so it is checked against what the file holds before an array
    // of that size is allocated.
    if (count < 0 || !hdr::holds(file, count, static_cast<std::int64_t>(sizeof(T))))
        return kBadBlockCountText;
    sig::Array<T> values = sig::Array<T>::zeros(static_cast<std::size_t>(count));
    bool ok = true;
    // The element type picks the read at compile time: double is read as float64, and any other T
    // as int32.
    if constexpr (std::is_same_v<T, double>) {
        ok = hdr::readFloat64(file, values.data(), count);
    } else {
        ok = hdr::readInt32(file, values.data(), count);
    }
    if (!ok)
        return kBadBlockCountText;
    // The target array is replaced after a complete read, so a short block leaves the old one in
    // place.
    out = std::move(values);
    return nullptr;
} catch (const std::bad_alloc&) {
    return kCountTooLargeText;
}

// One header line of a frequency file. Sets marker when the line ends the header.
const char* readFrequencyHeaderLine(std::FILE* file, std::string_view fullLine, SpectrumRecord& record,
                                    bool& marker) {
    const std::string_view line = fullLine.substr(0, std::min(fullLine.size(), kKeySearchLength));
    std::size_t pos = std::string_view::npos;
    std::string_view key;
    // A hit leaves its position and key in pos and key, which behind() and column() use
    // afterwards. In a condition with several keys the || stops at the first hit, so both still
    // describe the key that matched.
    auto has = [&](std::string_view k, bool exact = false) {
        pos = exact ? hdr::find(line, k) : hdr::findNoCase(line, k);
        key = k;
        return pos != std::string_view::npos;
    };
    // behind() works from the place where the key was found, while column() is given no position
    // and works from the line and key alone. The two are therefore not interchangeable in the
    // branches below.
    auto behind = [&] { return hdr::behind(line, pos, key); };
    auto column = [&] { return hdr::fromColumn(line, key); };

    // The first branch that matches takes the line, so the order of the tests is part of the
    // format. Most keys are found anywhere in the line and in any letter case; a line without a
    // known key is passed over without an error.
    if (has("Data Collected on ")) {
        record.collectedOn = hdr::cutToField(behind(), kCollectedOnSize);
    } else if (has("Project Code = ")) {
        record.projectCode = hdr::cutToField(behind(), kProjectCodeSize);
    } else if (has("Data Collected by ")) {
        record.collectedBy = hdr::cutToField(behind(), kCollectedBySize);
    } else if (has("Datatype: ")) {
        // Another data type is not refused here; the domain simply keeps its value.
        if (hdr::contains(column(), "FREQUENCY_DOMAIN"))
            record.domain = kDomainFrequency;
    } else if (has("Date: ")) {
        record.date = hdr::parseInt(behind());
    } else if (has("lowfreq:") || has("startfreq:")) {
        record.initialFrequency = hdr::parseReal(behind());
        record.lowFreq = record.initialFrequency;
    } else if ((has("hifreq:") && !hdr::containsNoCase(line, "ecal hifreq:")) || has("highfreq:") ||
               has("endfreq:")) {
        // A line with "ecal hifreq:" also contains "hifreq:", and the extra test keeps it from
        // being taken as the end of the band.
        record.finalFrequency = hdr::parseReal(behind());
        record.highFreq = record.finalFrequency;
    } else if (has("Datacount:")) {
        // This is the count before truncations and zero fills; readFrequencyData scales it once
        // the whole header is known, since those lines may come later.
        setPointCountWithLargeRule(record, hdr::parseInt(column()));
    } else if (has("Truncations: ")) {
        // A later line wins, also with 0, so that the file's own line overrides the
        // line of an earlier frequency file nested in its copied header.
        record.fileTruncations = std::max<std::int32_t>(0, hdr::parseInt(behind()));
    } else if (has("Zerofills: ")) {
        // A negative value is ignored and the earlier one stays; 0 is stored and scales like 1.
        if (const std::int32_t v = hdr::parseInt(behind()); v >= 0)
            record.fileZerofills = v;
    } else if (has("Zoomcount: ")) {
        // Unlike "Truncations:", a value of 0 or less does not override an earlier line. A
        // positive count makes readFrequencySamples read a window instead of the whole spectrum.
        if (const std::int32_t v = hdr::parseInt(behind()); v > 0)
            record.zoomCount = v;
    } else if (has("Start Index: ")) {
        // A start above 0 marks the window as given by the file. With 0 or less zoomValid stays 0,
        // and readFrequencyData then works the window out from the band frequencies.
        const std::int32_t v = hdr::parseInt(behind());
        record.startIndex = std::max<std::int32_t>(0, v);
        record.zoomValid = v > 0 ? 1 : 0;
    } else if (has("dbandwidth:") || has("Bandwidth:")) {
        // Values of 1.0 or less, and NaN, leave the bandwidth as it was.
        if (const double v = hdr::parseReal(behind()); v > 1.0)
            record.bandwidth = v;
    } else if (has("hzppt:")) {
        if (const double v = hdr::parseReal(behind()); v > 0.0)
            record.hzppt = v;
    } else if (has("Aterm:")) {
        record.calA = hdr::parseReal(column());
    } else if (has("Bterm: ")) {
        record.calB = hdr::parseReal(column());
    } else if (has("Trapvoltage: ")) {
        record.trapVoltage = hdr::parseReal(column());
    } else if (has("OptimizedSecondorder: ")) {
        record.secondOrderPhase = hdr::parseReal(column());
    } else if (has("OptimizedFirstorder: ")) {
        record.firstOrderPhase = hdr::parseReal(column());
    } else if (has("Zeroorder: ")) {
        record.zeroOrderPhase = hdr::parseReal(column());
    } else if (has("ZeroDegrees: ")) {
        record.zeroOrderDegrees = hdr::parseInt(column());
    } else if (has("Phased: ", true)) {
        // The line can set the flag but not clear it. The exact-case search matters: "Rephased: "
        // has a small "p" and so does not match here.
        if (hdr::parseInt(column()) != 0)
            record.phased = 1;
    } else if (has("Rephased: ", true)) {
        record.rephased = hdr::parseInt(column());
    } else if (has("Rephase Sections: ", true)) {
        // This count sets how many values the three section blocks below hold, so its line must
        // come before them.
        record.rephaseSections = hdr::parseInt(column());
    } else if (has("Rephase Section Initial Indexes as Int32:", true)) {
        // The binary values start right behind this line. Reading them here also moves the file to
        // the next header text; skipping them would make the line reader take binary bytes for
        // lines.
        return readHeaderBlock(file, record.rephaseSections, record.rephaseStarts);
    } else if (has("Rephase Section Final Indexes as Int32:", true)) {
        return readHeaderBlock(file, record.rephaseSections, record.rephaseEnds);
    } else if (has("Rephase D Terms as Real64:", true)) {
        return readHeaderBlock(file, record.rephaseSections, record.rephaseDTerms);
    } else if (has("ScoreArray DataPoints as Int32:", true)) {
        // As with the sections, this count must be known before the score, A and B blocks are
        // read.
        record.scoreCount = hdr::parseInt(column());
    } else if (has("Score for each A B Combo as Real64:", true)) {
        return readHeaderBlock(file, record.scoreCount, record.scores);
    } else if (has("A Array as Real64:", true)) {
        return readHeaderBlock(file, record.scoreCount, record.scoreA);
    } else if (has("B Array as Real64:", true)) {
        return readHeaderBlock(file, record.scoreCount, record.scoreB);
    } else if (const std::size_t at = hdr::findNoCase(fullLine, "Walking Calibration Number of Terms =");
               at != std::string_view::npos) {
        // The walking keys are searched in fullLine, so they are found beyond the first 600
        // characters too.
        record.walkTerms = hdr::parseInt(hdr::behind(fullLine, at, "Walking Calibration Number of Terms ="));
    } else if (const std::size_t at = hdr::findNoCase(fullLine, "Walking Calibration Regions =");
               at != std::string_view::npos) {
        // readWalkingRegions also consumes the 32 bytes per region that follow the line.
        return readWalkingRegions(file, record,
                                  hdr::parseInt(hdr::behind(fullLine, at, "Walking Calibration Regions =")));
    } else if (hdr::startsWithNoCase(line, "Data:")) {
        // The marker must stand at the start of the line, so that the word inside another line
        // does not end the header. The file is now at the first sample.
        marker = true;
    }
    return nullptr;
}

// The samples of a frequency file: the zoom window placed into a zeroed array of the
// full point count, or the acquired values, or all values.
const char* readFrequencySamples(std::FILE* file, SpectrumRecord& record) try {
    // The count must already be the scaled one, because it sets the length of the array and the
    // place of the window in it.
    const std::int32_t count = record.pointCount;
    if (record.zoomCount > 0) {
        // The file must hold the whole declared window at 4 bytes a sample, even if part of it
        // will not fit the spectrum.
        if (!hdr::holds(file, record.zoomCount, 4))
            return kTruncatedBlockText;
        // The caller has made sure that count is above 0, so an empty array here means that the
        // memory was not available.
        sig::FloatArray samples = sig::FloatArray::tryZeros(static_cast<std::size_t>(count));
        if (samples.empty())
            return kCountTooLargeText;
        const std::int64_t start = record.startIndex;
        // The read is cut at the last point: with 1000 points, a start of 900 and a window of 200,
        // 100 samples are read. A start at or beyond the count reads none and leaves the spectrum
        // all zero. The 64-bit type keeps the sums from overflowing.
        const std::int64_t fit = start < count ? std::min<std::int64_t>(record.zoomCount, count - start) : 0;
        if (fit > 0 && !hdr::readFloat32(file, samples.data() + start, fit))
            return kTruncatedBlockText;
        record.samples = std::move(samples);
        return nullptr;
    }
    return readSampleBlock(file, record, kStorageFloat32, 1.0f, record.acquiredCount);
} catch (const std::bad_alloc&) {
    return kCountTooLargeText;
}

// The negated comparisons make NaN count as unknown along with negative frequencies; a plain "< 0"
// would let NaN through.
bool bandUnknown(const SpectrumRecord& record) {
    return !(record.initialFrequency >= 0.0) || !(record.finalFrequency >= 0.0);
}

// Setting zoomValid also keeps writeQfdFile from calculating the window again.
void wholeSpectrumWindow(SpectrumRecord& record) {
    record.startIndex = 0;
    record.zoomCount = std::max<std::int32_t>(0, record.pointCount);
    record.zoomValid = 1;
}

// A window read from a header always lies within the spectrum (startIndex + zoomCount <=
// pointCount, at least one point), so that it can be shown and written back: a window
// running past the last point ends there, one without a count (the file held every point)
// runs to the last point, and one that begins beyond the last point is the whole spectrum.
void keepWindowWithinSpectrum(SpectrumRecord& record) {
    const std::int32_t n = std::max<std::int32_t>(0, record.pointCount);
    if (record.startIndex < 0 || record.startIndex >= n) {
        wholeSpectrumWindow(record);
        return;
    }
    // With 1000 points and a start of 900, 100 points are left: a window of 200 is cut to 100, and
    // a window of 0 becomes 100. A start of 1000 has already been turned into the whole spectrum
    // above.
    const std::int32_t left = n - record.startIndex;
    record.zoomCount = record.zoomCount > 0 ? std::min(record.zoomCount, left) : left;
}

// "Datacount:", "Truncations:" and "Zerofills:" values that a reader turns back into the
// record's point count. The count written is the transient's (the spectrum's count with
// the truncations and zero fills undone); when no count does that exactly, the lines
// say 0 truncations and 1 zero fill and give the spectrum's count itself.
struct CountLines {
    std::int32_t datacount = 0;
    std::int32_t truncations = 0;
    // 1 stands for no doubling, as scalePointCount counts it.
    std::int32_t zerofills = 1;
};

// Runs scalePointCount backwards: truncations are undone by doubling and zero fills by dividing.
// 2000 points with 1 truncation and 3 zero fills give 4000 / 4 = 1000, which reads back as 4000 /
// 2 = 2000.
CountLines countLinesFor(const SpectrumRecord& record) {
    const std::int32_t t = std::max<std::int32_t>(0, record.truncations);
    const std::int32_t z = std::max<std::int32_t>(0, record.zerofills);
    const std::int32_t doublings = std::max<std::int32_t>(z, 1) - 1;
    // Shifts of up to 31 keep both 64-bit values in range; larger settings go straight to the
    // plain count.
    if (record.pointCount > 0 && t <= 31 && doublings <= 31) {
        const std::int64_t scaled = static_cast<std::int64_t>(record.pointCount) << t;
        const std::int64_t divisor = std::int64_t{1} << doublings;
        // An inexact division cannot be undone by a reader: 1001 points with 2 zero fills would
        // need 500.5, so the plain count is used.
        if (scaled % divisor == 0 && scaled / divisor <= std::numeric_limits<std::int32_t>::max()) {
            const auto d = static_cast<std::int32_t>(scaled / divisor);
            // The result is run through the reader's own calculation because of the large-count
            // rule. 64000000 points with 2 zero fills give 32000000, which would be read as
            // 33554432 and doubled to 67108864, so this form is rejected.
            if (frequencyFilePointCount(d, t, z) == record.pointCount)
                return {d, t, z};
        }
    }
    return {record.pointCount, 0, 1};
}

// The lines both frequency-file layouts write from bandwidth to the zero-order phase.
std::string calibrationAndPhaseLines(const SpectrumRecord& record) {
    std::string p = os::formatC("Bandwidth: %.15f\r\n", record.bandwidth);
    // The step is worked out anew from the bandwidth and the point count instead of taken from
    // record.hzppt. The 0 written for an empty spectrum is ignored by the header reader, which
    // takes values above 0.
    p += os::formatC("hzppt: %.16f\r\n", record.pointCount > 0 ? record.bandwidth / record.pointCount : 0.0);
    p += os::formatC("Aterm: %.6f\r\n", record.calA);
    p += os::formatC("Bterm: %.6f\r\n", record.calB);
    p += os::formatC("Trapvoltage: %.6f\r\n", record.trapVoltage);
    p += os::formatC("OptimizedSecondorder: %.6e\r\n", record.secondOrderPhase);
    p += os::formatC("OptimizedFirstorder: %.6e\r\n", record.firstOrderPhase);
    p += os::formatC("Zeroorder: %.6f\r\n", record.zeroOrderPhase);
    p += os::formatC("ZeroDegrees: %d\r\n", record.zeroOrderDegrees);
    return p;
}

// The text must end with the regions line and its single line end, as readWalkingRegions expects
// the values directly behind it. The number is passed in so that it agrees with the values really
// written.
std::string walkingBlockText(const SpectrumRecord& record, std::int32_t regions) {
    std::string text = "\n\nPeakPick Parameters\n";
    text += os::formatC("PeakPick Startmz = %f\n", record.pickStartMz);
    text += os::formatC("PeakPick Endmz = %f\n", record.pickEndMz);
    text += os::formatC("PeakPick PeakThreshold = %f\n", record.pickPeakThreshold);
    text += os::formatC("PeakPick NoiseThreshold = %f\n", record.pickNoiseThreshold);
    text += os::formatC("SigmaForSNCalc = %f\n", record.snSigma);
    text += os::formatC("BaselineForSNCalc = %f\n", record.snBaseline);
    text += "\n\nWalking Calibration Parameters\n";
    text += os::formatC("Walking Calibration Number of Terms = %d\n", record.walkTerms);
    text += os::formatC("Walking Calibration Regions = %d\n", regions);
    return text;
}

// The region values in file order: A, start frequency, B, end frequency per region.
std::vector<double> walkingBlockValues(const SpectrumRecord& record, std::int32_t regions) {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(regions) * 4);
    for (std::int32_t i = 0; i < regions; ++i) {
        const WalkingCalRegion& region = record.walkRegions[static_cast<std::size_t>(i)];
        // The order must stay the same as the v[0] to v[3] assignments in readWalkingRegions.
        values.insert(values.end(), {region.termA, region.freq1, region.termB, region.freq2});
    }
    return values;
}

// Limits the declared count to the regions the array holds, so the loops over walkRegions stay
// inside it: 5 declared with 3 held gives 3, and a negative count gives 0.
std::int32_t writableRegionCount(const SpectrumRecord& record) {
    return std::clamp<std::int32_t>(
        record.walkRegionCount, 0,
        static_cast<std::int32_t>(
            std::min<std::size_t>(record.walkRegions.size(), std::numeric_limits<std::int32_t>::max())));
}

// Takes off known extensions one at a time from the end, in any letter case: "run.dat.Z" becomes
// "run.dat" and then "run". The first unknown one ends the loop, so "run.1.dat" becomes "run.1".
std::string stripExtensions(std::string name, std::initializer_list<std::string_view> extensions) {
    for (;;) {
        const std::string ext = os::extensionOf(name);
        // A name that is nothing but an extension is kept, since removing it would leave an empty
        // file name.
        if (ext.empty() || ext.size() == name.size())
            return name;
        const bool known = std::any_of(extensions.begin(), extensions.end(),
                                       [&](std::string_view e) { return os::equalsNoCase(ext, e); });
        if (!known)
            return name;
        name.resize(name.size() - ext.size());
    }
}

// Builds the path alone; the folder is not created here.
std::string inSubfolder(const std::string& sourcePath, std::string_view subfolder, const std::string& name) {
    return os::joinPath(os::joinPath(os::folderPart(sourcePath), subfolder), name);
}

} // namespace

// Uses a throwaway record to apply the same large-count rule as the header reader, so
// countLinesFor can test what a written count will be read as. The result is -1 when the spectrum
// would exceed the limit.
std::int32_t frequencyFilePointCount(std::int32_t datacount, std::int32_t truncations,
                                     std::int32_t zerofills) {
    SpectrumRecord probe;
    setPointCountWithLargeRule(probe, datacount);
    return scalePointCount(probe.pointCount, truncations, zerofills);
}

const char* readWalkingRegions(std::FILE* file, SpectrumRecord& record, std::int32_t regionCount) try {
    // The region count is widened before the multiplication so that a large value from the file
    // cannot overflow. Each region takes four float64 values, 32 bytes.
    if (regionCount < 0 || !hdr::holds(file, static_cast<std::int64_t>(regionCount) * 4, 8))
        return kBadBlockCountText;
    // The values are read into a local buffer first, so a short block returns before the record's
    // regions are touched.
    std::vector<double> values(static_cast<std::size_t>(regionCount) * 4);
    if (!hdr::readFloat64(file, values.data(), static_cast<std::int64_t>(values.size())))
        return kBadBlockCountText;
    sig::Array<WalkingCalRegion> regions =
        sig::Array<WalkingCalRegion>::zeros(static_cast<std::size_t>(regionCount));
    record.walkRegions = regions;
    for (std::int32_t i = 0; i < regionCount; ++i) {
        // The defaults are set before the four values of the file, so that the file's values have
        // the last word.
        SetDefaultWalkingCalVals(record, i);
        WalkingCalRegion& region = regions[static_cast<std::size_t>(i)];
        const double* v = values.data() + static_cast<std::size_t>(i) * 4;
        region.termA = v[0];
        region.freq1 = v[1];
        region.termB = v[2];
        region.freq2 = v[3];
    }
    // Both counts change together and after the regions are filled; a block that could not be read
    // leaves them as they were.
    record.walkRegionCount = regionCount;
    record.walkRegionCountCopy = regionCount;
    record.dataLoaded = 3;
    return nullptr;
} catch (const std::bad_alloc&) {
    return kCountTooLargeText;
}

// The file holds terms and frequencies but no masses, so mz1 and mz2 are derived here for each
// region. The terms, and the record values the law uses, must be in place first.
void setCalibrantMassesFromRegionLaw(SpectrumRecord& record) {
    auto law = [&record](const WalkingCalRegion& region, double f) {
        const double mz = walkingRegionMass(record, region, f);
        // A frequency that is not above 0, or a mass that is not finite, gives 1.0, so the fields
        // hold a finite number in every case.
        return (f > 0.0 && std::isfinite(mz)) ? mz : 1.0;
    };
    for (WalkingCalRegion& region : record.walkRegions) {
        region.mz1 = law(region, region.freq1);
        region.mz2 = law(region, region.freq2);
    }
}

// Owns the file handle, which is closed on every return. The record is reset at once and filled
// while the header is read, so after a failure it holds defaults mixed with the values read so
// far, not its former content.
int readFrequencyData(hdr::FileHandle file, SpectrumRecord& record, ReportSink& sink) {
    Set_Default_Parameters(record);
    record.domain = kDomainFrequency;
    record.dataLoaded = 0;
    // The window fields start empty because the tests after the header take a set zoomValid or
    // zoomCount as the file's own statement.
    record.zoomValid = 0;
    record.startIndex = 0;
    record.zoomCount = 0;
    record.magnitudeData = 0;

    std::string line;
    for (bool marker = false; !marker;) {
        // The end of the file and a read error are both negative and give the same message.
        if (Get_Next_Line(file.get(), line) < 0)
            return fail(sink, kNoDataMarkerText);
        if (const char* error = readFrequencyHeaderLine(file.get(), line, record, marker))
            return fail(sink, error);
    }
    if (record.pointCount <= 0)
        return fail(sink, kNoDataCountText);
    // Scaling waits until the marker so that the last "Datacount:", "Truncations:" and
    // "Zerofills:" lines count, whatever their order.
    const std::int32_t count =
        scalePointCount(record.pointCount, record.fileTruncations, record.fileZerofills);
    // Truncations can use up a positive count: 3 points halved twice become 1 and then 0.
    if (count == 0)
        return fail(sink, kNoDataCountText);
    if (count < 0 || count > kMaxPointCount)
        return fail(sink, kCountTooLargeText);
    // Must be stored before the samples are read, since readFrequencySamples sizes its array from
    // it.
    record.pointCount = count;
    if (const char* error = readFrequencySamples(file.get(), record))
        return fail(sink, error);

    record.domain = kDomainFrequencyFile;
    // Without a start index from the file, the window comes from the band frequencies and samples
    // outside it are cleared. With one, the window is just trimmed to the spectrum.
    if (record.zoomValid != 1)
        ConvertFullQFDtoReducedQFD(record);
    else
        keepWindowWithinSpectrum(record);
    setCalibrantMassesFromRegionLaw(record);
    return 0;
}

namespace {

// The keys the Dual frequency reader takes; each is read as readFrequencyData reads it.
bool dualFrequencyKey(std::string_view line) {
    // Truncation, zero-fill and window lines are not in the list, so the Dual reader takes the
    // count of "Datacount:" without scaling.
    for (const std::string_view key :
         {"Data Collected on ", "Project Code = ", "Data Collected by ",
          "Datatype: ", "Date: ", "Datacount:", "dbandwidth:", "Bandwidth:", "Aterm:", "Bterm: ",
          "Trapvoltage: ", "OptimizedSecondorder: ", "OptimizedFirstorder: ", "Zeroorder: ", "ZeroDegrees: "})
        if (hdr::containsNoCase(line, key))
            return true;
    // Searched with exact case, so that a "Rephased: " line is not let through as a "Phased: "
    // line.
    return hdr::contains(line, "Phased: ");
}

} // namespace

// A shorter path than readFrequencyData: selected keys, no scaling of the count, no zoom window
// and no calibrant masses. It too closes the file on return and leaves a partly filled record
// after a failure.
int readFrequencyDataDual(hdr::FileHandle file, SpectrumRecord& record, ReportSink& sink) {
    Set_Default_Parameters(record);
    record.calType = kCalTwoTerm;
    record.domain = kDomainFrequency;

    std::string line;
    for (;;) {
        if (Get_Next_Line(file.get(), line) < 0)
            return fail(sink, kNoDataMarkerText);
        const std::string_view head =
            std::string_view(line).substr(0, std::min(line.size(), kKeySearchLength));
        // The marker is tested before the key filter, which does not know "Data:" and would skip
        // it.
        if (hdr::startsWithNoCase(head, "Data:"))
            break;
        if (!dualFrequencyKey(head))
            continue;
        bool marker = false;
        if (const char* error = readFrequencyHeaderLine(file.get(), line, record, marker))
            return fail(sink, error);
    }
    if (record.pointCount <= 0)
        return fail(sink, kNoDataCountText);
    if (const char* error = readSampleBlock(file.get(), record, kStorageFloat32, 1.0f, record.acquiredCount))
        return fail(sink, error);
    record.domain = kDomainFrequencyFile;
    return 0;
}

// Finds the window that covers the band between the two frequencies, in either order, and leaves
// the samples alone. With 1000 points, a bandwidth of 1000 and a band from 100.4 to 200.2, the
// step is 1, the indexes run from 100 to 201, and zoomCount is 102.
int CalculateZoomDataParameters(SpectrumRecord& record) {
    const std::int32_t n = record.pointCount;
    const double h = n > 0 ? record.bandwidth / n : 0.0;
    record.hzppt = h;
    // Without a usable step or band there is nothing to divide, so the window is the whole
    // spectrum and still counts as valid.
    if (n <= 0 || !(h > 0.0) || !std::isfinite(h) || bandUnknown(record)) {
        wholeSpectrumWindow(record);
        return 0;
    }
    const double fi = record.initialFrequency;
    const double ff = record.finalFrequency;
    // The lower edge is rounded down and the upper edge up, so the points on both sides of the
    // band are included.
    const double low = ff > fi ? std::floor(fi / h) : std::floor(ff / h);
    const double high = ff > fi ? std::ceil(ff / h) : std::ceil(fi / h);
    // The limits are applied while the values are still double, so the later casts to a 32-bit
    // index cannot overflow.
    const double start = std::max(low, 0.0);
    const double end = std::min(high, static_cast<double>(n - 1));
    if (!(end >= start)) {
        // The band lies wholly outside the spectrum: keep all of it.
        wholeSpectrumWindow(record);
        return 0;
    }
    record.startIndex = static_cast<std::int32_t>(start);
    record.zoomCount = static_cast<std::int32_t>(end - start) + 1;
    record.zoomValid = 1;
    return 0;
}

// Unlike CalculateZoomDataParameters, this uses the stored step when it is valid, rounds both
// edges to an index, and clears the samples outside the window. With a step of 1, a band from
// 100.4 to 200.2 gives 100 to 200, 101 points.
int ConvertFullQFDtoReducedQFD(SpectrumRecord& record) {
    const std::int32_t n = record.pointCount;
    double h = record.hzppt;
    if (!(h > 0.0) || !std::isfinite(h))
        h = n > 0 ? record.bandwidth / n : 0.0;
    std::int64_t lo = 0;
    std::int64_t hi = static_cast<std::int64_t>(n) - 1;
    if (n > 0 && h > 0.0 && std::isfinite(h) && !bandUnknown(record)) {
        const std::int64_t a = hdr::roundToInt(record.initialFrequency / h);
        const std::int64_t b = hdr::roundToInt(record.finalFrequency / h);
        // A band with no point in common with the spectrum leaves lo and hi at the whole range, so
        // no sample is cleared.
        if (std::max(a, b) >= 0 && std::min(a, b) <= hi) {
            lo = std::max<std::int64_t>(0, std::min(a, b));
            hi = std::min(hi, std::max(a, b));
        }
    }
    record.bandStartIndex = static_cast<std::int32_t>(lo);
    record.bandEndIndex = static_cast<std::int32_t>(hi);
    record.startIndex = static_cast<std::int32_t>(lo);
    // For an empty spectrum hi is -1 and the count becomes 0.
    record.zoomCount = static_cast<std::int32_t>(std::max<std::int64_t>(0, hi - lo + 1));
    const std::size_t size = record.samples.size();
    for (std::size_t i = 0; i < size; ++i) {
        const auto index = static_cast<std::int64_t>(i);
        if (index < lo || index > hi)
            record.samples[i] = 0.0f;
    }
    record.zoomValid = 1;
    return 0;
}

// Moves the source past a walking calibration block. The -1 means that a block was found and
// skipped, not that something failed; 0 means that the flag was set, and the file not moved, or
// that no regions line was found.
int DealWithWalkingCal(std::FILE* source, int flag) {
    if (flag != 0)
        return 0;
    static constexpr std::string_view kKey = "Walking Calibration Regions =";
    std::string line;
    for (;;) {
        if (hdr::readRawLine(source, line) < 0)
            return 0;
        if (hdr::containsNoCase(line, kKey))
            break;
    }
    const std::int64_t regions = hdr::parseInt(hdr::fromColumn(line, kKey));
    // Four float64 values make 32 bytes per region, so 3 regions skip 96 bytes. A negative count
    // skips nothing.
    const std::int64_t skip = std::max<std::int64_t>(0, regions) * 32;
    const std::int64_t left = hdr::bytesLeft(source);
    // The skip is cut at the end of the file when the remaining size is known; a negative size
    // means that it is not, and the full skip is used.
    fseeko(source, static_cast<off_t>(left >= 0 ? std::min(skip, left) : skip), SEEK_CUR);
    return -1;
}

namespace {

// Serves both output types through one body. When the copy stops at the walking calibration, the
// source is moved behind its values and nothing more is copied; of the possible ends, just a
// failed write gives -1.
template <class Out> int copyExperimentScript(std::FILE* source, Out& output) {
    HeaderCopyStops stops;
    stops.walkingCalibration = true;
    stops.afterRephased = true;
    const HeaderCopyEnd end = copySourceHeader(source, output, stops);
    if (end == HeaderCopyEnd::WalkingCalibration)
        DealWithWalkingCal(source, 0);
    return end == HeaderCopyEnd::WriteFailed ? -1 : 0;
}

} // namespace

// The flag has no effect in either overload.
int CopyExperimentScript(std::FILE* source, std::FILE* output, int /*flag*/) {
    return copyExperimentScript(source, output);
}

int CopyExperimentScript(std::FILE* source, os::AtomicFileWriter& output, int /*flag*/) {
    return copyExperimentScript(source, output);
}

// Returns the text and, directly behind it, the raw bytes of the region values. complete becomes
// false when the record declares a count other than the one it could supply; the block is still
// consistent in itself.
std::string walkingCalibrationBlock(const SpectrumRecord& record, bool& complete) {
    const std::int32_t regions = writableRegionCount(record);
    const std::vector<double> values = walkingBlockValues(record, regions);
    std::string bytes = walkingBlockText(record, regions);
    const std::size_t textSize = bytes.size();
    bytes.resize(textSize + values.size() * sizeof(double));
    if (!values.empty())
        std::memcpy(bytes.data() + textSize, values.data(), values.size() * sizeof(double));
    complete = regions == record.walkRegionCount;
    return bytes;
}

int appendWalkingCalibration(const SpectrumRecord& record, const std::string& path) {
    // The file with its block is written whole under a temporary name and renamed over the
    // old one, so a failed write (a full disk) leaves the file as it was.
    // A missing file is made, holding the block alone.
    hdr::FileHandle old(os::openRegularFile(path));
    // errno is looked at right after the open, before another call can change it. Any cause other
    // than a missing file stops here, so an existing file that cannot be read is not replaced by
    // the block alone.
    if (!old && errno != ENOENT)
        return -1;
    os::AtomicFileWriter out;
    if (out.open(path) != 0)
        return -1;
    std::vector<char> buffer(1 << 16);
    bool copied = true;
    for (std::size_t n; old && copied && (n = std::fread(buffer.data(), 1, buffer.size(), old.get())) > 0;)
        copied = out.write(buffer.data(), n);
    // fread returns 0 both at the end and on an error, so ferror decides whether the whole old
    // file was copied.
    copied = copied && (!old || std::ferror(old.get()) == 0);
    bool complete = false;
    if (!copied || !out.write(walkingCalibrationBlock(record, complete))) {
        out.discard();
        return -1;
    }
    if (out.commit() != 0)
        return -1;
    // The file has been replaced by now; -1 here says that its block holds fewer regions than the
    // record declares.
    return complete ? 0 : -1;
}

// textLineEnd applies to the first two lines; the later separators are fixed. Each table must hold
// as many values as there are sections. The blank lines after binary values put the next key at
// the start of a line of its own.
void writeRephaseSectionTables(os::AtomicFileWriter& out, const RephaseSectionTables& tables,
                               const char* textLineEnd) {
    const auto n = static_cast<std::size_t>(std::max(0, tables.sections));
    out.write(os::formatC("Rephase Sections: %d", tables.sections) + textLineEnd);
    out.write(std::string("Rephase Section Initial Indexes as Int32:") + textLineEnd);
    out.write(tables.starts, n * sizeof(std::int32_t));
    out.write("\n\nRephase Section Final Indexes as Int32:\n");
    out.write(tables.ends, n * sizeof(std::int32_t));
    out.write("\n\nRephase D Terms as Real64:\n");
    out.write(tables.dTerms, n * sizeof(double));
}

// Works on its own copy of the record, so the window fields adjusted here do not change in the
// caller's. Returns -2 for a record that is not a spectrum, -1 when the file could not be written
// and 0 on success.
int writeQfdFile(SpectrumRecord record, const std::string& outputPath, const std::string& sourcePath,
                 int withWalking, const ReaderSettings& settings, int phasingMode,
                 const std::function<void(const SpectrumRecord&)>& beforeWalkingBlock) {
    if (record.domain != kDomainFrequency && record.domain != kDomainFrequencyFile)
        return -2;
    if (record.zoomValid == 0)
        CalculateZoomDataParameters(record);
    // The window written must lie within the samples the record holds.
    const std::int64_t held = std::min<std::int64_t>(static_cast<std::int64_t>(record.samples.size()),
                                                     std::max(0, record.pointCount));
    // With 1000 samples held, a start of 900 and a count of 200, 100 samples are written. The
    // header lines below use these limited values, so they match the block.
    const std::int64_t start = std::clamp<std::int64_t>(record.startIndex, 0, held);
    const std::int64_t count = std::clamp<std::int64_t>(record.zoomCount, 0, held - start);
    record.startIndex = static_cast<std::int32_t>(start);
    record.zoomCount = static_cast<std::int32_t>(count);
    const CountLines counts = countLinesFor(record);

    os::AtomicFileWriter out;
    if (out.open(outputPath, sourcePath) != 0)
        return -1;
    out.write("Trevalon Frequency Datafile v1.1\r\n\r\n");
    out.write("Begin Previous Header Information\r\n\r\n");
    {
        // The header of a source in a ".Z" container is read from an unpacked copy.
        os::TempFile unpacked;
        // The unpacked copy must outlive the reading, hence the enclosing block. If unpacking
        // fails, the source itself is tried; if that cannot be opened, the previous-header section
        // stays empty and the rest is still written.
        std::string readPath = sourcePath;
        if (settings.zipEnabled != 0 && isContainerName(sourcePath) &&
            unpackToTemporary(sourcePath, settings, unpacked) == 0) {
            readPath = unpacked.path();
        }
        // A failed write of the header fails the writer, and so its commit, with the cause.
        if (hdr::FileHandle source = hdr::openForReading(readPath))
            CopyExperimentScript(source.get(), out, 0);
    }
    out.write("End Previous Header Information\r\n\r\n");
    out.write("Phased Data Parameters\r\n\r\n");

    std::string p = "Datatype: FREQUENCY_DOMAIN\r\n";
    // These lines follow the copied header on purpose: the reader lets a later count line win, so
    // the new values override those of the source.
    p += os::formatC("Datacount: %d\r\n", counts.datacount);
    p += os::formatC("Truncations: %d\r\n", counts.truncations);
    p += os::formatC("Zerofills: %d\r\n", counts.zerofills);
    p += os::formatC("Zoomcount: %d\r\n", record.zoomCount);
    p += os::formatC("Start Index: %d\r\n", record.startIndex);
    p += calibrationAndPhaseLines(record);
    // Rephased data is marked as phased whatever mode the caller passes.
    p += os::formatC("Phased: %d\r\n", record.rephased != 0 ? 1 : phasingMode);
    out.write(p);

    if (record.rephased != 0) {
        out.write("Rephased: 1\r\n");
        const RephaseSectionTables tables = rephaseSectionTables(record);
        if (tables.sections > 0)
            writeRephaseSectionTables(out, tables, "\n");
    }
    if (withWalking != 0) {
        // The callback runs after the other parameters are written and before the regions are
        // collected.
        if (beforeWalkingBlock)
            beforeWalkingBlock(record);
        const std::int32_t regions = writableRegionCount(record);
        out.write(walkingBlockText(record, regions));
        const std::vector<double> values = walkingBlockValues(record, regions);
        if (!values.empty())
            out.write(values.data(), values.size() * sizeof(double));
    }
    // The line ends in front finish any binary region values, so that "Data:" begins a line, where
    // the reader looks for it.
    out.write("\r\n\r\nData:\r\n");
    // The block holds the window alone; the reader puts it back at "Start Index:" in a zeroed
    // spectrum.
    const bool written = count == 0 || out.write(record.samples.data() + start,
                                                 static_cast<std::size_t>(count) * sizeof(float));
    if (out.commit() != 0)
        return -1;
    return written ? 0 : -1;
}

// Writes the full spectrum without truncation, zero-fill or window lines, so "Datacount:" is the
// number of points itself. Return values are as for writeQfdFile.
int writeVersion10QfdFile(const SpectrumRecord& record, const std::string& outputPath, int phasingMode) {
    if (record.domain != kDomainFrequency && record.domain != kDomainFrequencyFile)
        return -2;
    const std::int32_t count = std::max(0, record.pointCount);
    std::string p = "Trevalon Frequency Datafile v1.0\r\nGlobalParameters\r\n";
    p += "Data Collected at " + record.collectedOn + "\r\n";
    p += "Project Code = " + record.projectCode + "\r\n";
    p += "Data Collected by " + record.collectedBy + "\r\n";
    p += os::formatC("Date: %d\r\n", record.date);
    p += "Datatype: FREQUENCY_DOMAIN\r\n";
    p += os::formatC("Datacount: %d\r\n", count);
    p += calibrationAndPhaseLines(record);
    p += os::formatC("Phased: %d\r\n", phasingMode);
    p += "\r\n\r\nData:\r\n";

    os::AtomicFileWriter out;
    if (out.open(outputPath) != 0)
        return -1;
    out.write(p);
    // Samples the record does not hold are written as 0, so the block is as long as
    // "Datacount:" says.
    const std::size_t held = std::min(record.samples.size(), static_cast<std::size_t>(count));
    bool written = held == 0 || out.write(record.samples.data(), held * sizeof(float));
    const std::vector<float> zeros(4096, 0.0f);
    // Fills up in pieces of at most 4096 zeros: 10000 points with 4000 held need 6000 zeros,
    // written as 4096 and 1904.
    for (std::size_t left = static_cast<std::size_t>(count) - held; left > 0 && written;) {
        const std::size_t n = std::min(left, zeros.size());
        written = out.write(zeros.data(), n * sizeof(float));
        left -= n;
    }
    if (out.commit() != 0)
        return -1;
    return written ? 0 : -1;
}

// The file goes beside its source: "run.dat.Z" becomes "run.qfd" in the same folder.
std::string qfdFileName(const std::string& sourcePath) {
    const std::string name = stripExtensions(os::fileNamePart(sourcePath), {".dat", ".new", ".z"}) + ".qfd";
    return os::joinPath(os::folderPart(sourcePath), name);
}

// Here ".qfd" is removed as well, so "run.qfd" and "run.dat" both lead to "run.wcd" in the
// subfolder.
std::string wcdFileName(const std::string& sourcePath) {
    const std::string name =
        stripExtensions(os::fileNamePart(sourcePath), {".dat", ".new", ".qfd", ".z"}) + ".wcd";
    return inSubfolder(sourcePath, "Walking Calibrated QFD", name);
}

// Takes the name from qfdFileName but not its folder: "data/run.dat" leads to "run.qfd" in the
// "Rephased" folder under "data".
std::string rephasedQfdFileName(const std::string& sourcePath) {
    return inSubfolder(sourcePath, "Rephased", os::fileNamePart(qfdFileName(sourcePath)));
}

std::string phasedQfdFileName(const std::string& sourcePath) {
    return inSubfolder(sourcePath, "Phased", os::fileNamePart(qfdFileName(sourcePath)));
}
