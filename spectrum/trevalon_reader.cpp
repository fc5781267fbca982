/*
 * Reads a DAT file's text header and the samples behind it into a ProcessData record. The three
 * public functions only choose a KeySet and call readTrevalon, which passes the header to
 * applyLine line by line until that reports the data marker. It then checks the point count and
 * storage type, and lets readSampleBlock read on from where the header ended. HeaderState carries
 * the two header values needed only for decoding the samples. Header values are written into the
 * record as they are found, so they remain there when a later step fails.
 */
#include "spectrum/trevalon_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/os/regular_file.h"
#include "spectrum/data_file_common.h"
#include "spectrum/header_text.h"
#include "spectrum/spectrum_record.h"

namespace {

constexpr const char* kErrorTitle = "error";
constexpr const char* kZeroVoltageScaleText =
    "Experiment script error voltage scale was set to zero. Reset to 1.0.";

// Which of the three readers' key lists is in force.
enum class KeySet { Dat, Skinny, Qfd };

// The text behind key when line holds it (exact case or any case); false otherwise.
bool keyed(std::string_view line, std::string_view key, bool exactCase, std::string_view& rest) {
    // The key may stand anywhere in the line, not only at its start. On a miss rest stays as it
    // was; on a match it is a view, so its value must be taken before the line is read anew.
    const std::size_t pos = exactCase ? hdr::find(line, key) : hdr::findNoCase(line, key);
    if (pos == std::string_view::npos)
        return false;
    rest = hdr::behind(line, pos, key);
    return true;
}

// These defaults apply when the header names no storage type or voltage scale.
struct HeaderState {
    int storageType = kStorageInt16;
    float voltageScale = 1.0F;
};

// The floor itself does not count as above, and NaN fails the comparison too; in both cases the
// field keeps the value it had before.
void takeIfAbove(double value, double floor, double& field) {
    if (value > floor)
        field = value;
}

// Applies the first key the line holds. True when the line is the data marker.
bool applyLine(std::string_view line, KeySet keys, ProcessData& r, HeaderState& h, ReportSink& sink) {
    // Set by whichever keyed call matches. As keys are found anywhere in a line, the order of the
    // tests below decides which one wins when a line holds several.
    std::string_view v;
    if (keyed(line, "Data Collected on ", false, v)) {
        r.collectedOn = hdr::cutToField(v, 100);
    } else if (keyed(line, "Project Code = ", false, v)) {
        r.projectCode = hdr::cutToField(v, 10);
    } else if (keyed(line, "Data Collected by ", false, v)) {
        r.collectedBy = hdr::cutToField(v, 102);
    } else if (keyed(line, "Data Storage Mode:", false, v)) {
        r.dataStorageMode = hdr::parseInt(v);
    } else if (keyed(line, "Date: ", false, v)) {
        r.date = hdr::parseInt(v);
    } else if (keyed(line, "Data Points:", false, v)) {
        const std::int32_t value = hdr::parseInt(v);
        // These two counts are raised to the next power of two, 2^25 and 2^24, while acquiredCount
        // keeps the number of samples really stored. For 32000000 points the array ends with
        // 33554432 - 32000000 = 1554432 zeros.
        if (value == 32000000) {
            r.pointCount = 33554432;
            r.acquiredCount = 32000000;
        } else if (value == 16000000) {
            r.pointCount = 16777216;
            r.acquiredCount = 16000000;
        } else {
            r.pointCount = value;
        }
    } else if (keyed(line, "Storage Type:", false, v)) {
        // "int" is looked for first and in exact case, then "double" in any case; every other
        // text, an unknown word included, means float32.
        h.storageType = hdr::contains(v, "int")            ? kStorageInt16
                        : hdr::containsNoCase(v, "double") ? kStorageFloat64
                                                           : kStorageFloat32;
    } else if (keyed(line, "Collection Mode:", false, v)) {
        // Two-trace files are read as single-trace files.
    } else if (keyed(line, "Voltage Scale:", false, v)) {
        h.voltageScale = static_cast<float>(hdr::parseReal(v));
        // Tested after the conversion to float, so a value too small for a float is also treated
        // as zero.
        if (h.voltageScale == 0.0F) {
            sink.message(kErrorTitle, kZeroVoltageScaleText);
            h.voltageScale = 1.0F;
        }
    } else if (keyed(line, "dbandwidth:", false, v) || keyed(line, "Bandwidth:", true, v)) {
        // The floor here is 1.0, not 0 as for the values below: a bandwidth of exactly 1.0 is
        // passed over.
        takeIfAbove(hdr::parseReal(v), 1.0, r.bandwidth);
    } else if (keyed(line, "PretriggerDelay:", true, v)) {
        takeIfAbove(hdr::parseReal(v), 0.0, r.pretriggerDelay);
    } else if (keyed(line, "RelativeX:", true, v)) {
        takeIfAbove(hdr::parseReal(v), 0.0, r.relativeX);
    } else if (keyed(line, "lowfreq:", false, v) ||
               (keys != KeySet::Qfd && keyed(line, "Initial Frequency:", true, v)) ||
               (keys == KeySet::Qfd && keyed(line, "InitialExciteFrequency:", true, v))) {
        takeIfAbove(hdr::parseReal(v), 0.0, r.lowFreq);
    } else if (keyed(line, "highfreq:", false, v) ||
               (keys == KeySet::Skinny && keyed(line, "hifreq:", false, v)) ||
               (keys != KeySet::Qfd && keyed(line, "Final Frequency:", true, v))) {
        takeIfAbove(hdr::parseReal(v), 0.0, r.highFreq);
    } else if (keyed(line, "sweeprate:", false, v) ||
               (keys != KeySet::Qfd && keyed(line, "Optimized Sweep Rate:", true, v))) {
        takeIfAbove(hdr::parseReal(v), 0.0, r.sweepRate);
    } else if (keys == KeySet::Qfd && keyed(line, "OptimizedSecondorder:", true, v)) {
        // The phases have no floor, so zero and negative values are stored as well.
        r.secondOrderPhase = hdr::parseReal(v);
    } else if (keys == KeySet::Qfd && keyed(line, "OptimizedFirstorder:", true, v)) {
        r.firstOrderPhase = hdr::parseReal(v);
    } else if (keys == KeySet::Qfd && keyed(line, "Zeroorder:", true, v)) {
        r.zeroOrderPhase = hdr::parseReal(v);
    } else if (hdr::containsNoCase(line, "Calibration Type:") || hdr::containsNoCase(line, "Detect Mode:") ||
               hdr::containsNoCase(line, "Reference Frequency:") ||
               hdr::containsNoCase(line, "Data Detected at (seconds):") ||
               hdr::containsNoCase(line, "Parent Mass:") || hdr::containsNoCase(line, "Comment :")) {
        // Lines the chain does not need.
    } else if (keyed(line, "Source Coeff0:", false, v)) {
        // Stored without a lower limit, unlike the frequencies, so a coefficient of 0 or below
        // replaces the old value.
        r.calA = hdr::parseReal(v);
    } else if (keyed(line, "Source Coeff1:", false, v)) {
        r.calB = hdr::parseReal(v);
    } else if (keyed(line, "Trap Voltage:", false, v)) {
        r.trapVoltage = hdr::parseReal(v);
    } else if (hdr::startsWithNoCase(line, "Data:")) {
        // The marker counts only at the start of a line. The samples follow this line directly, so
        // no further line may be read after it.
        return true;
    }
    return false;
}

// Returns -1 so that a caller can report and leave in one statement.
int fail(ReportSink& sink, const char* text) {
    sink.message(kFileInputErrorTitle, text);
    return -1;
}

int readTrevalon(const std::string& path, ProcessData& r, KeySet keys, ReportSink& sink) {
    // applyLine sets this only for two special point counts, so a value left from an earlier read
    // of the same record would otherwise limit the samples read now.
    r.acquiredCount = 0;
    r.path = path;
    hdr::FileHandle file = hdr::openForReading(path);
    // A missing file keeps the program's words; one that is there but is no file to read (a
    // FIFO, a device, a folder) is named with the cause.
    if (!file) {
        // errno still belongs to the failed open here; a call placed in between could overwrite
        // it.
        sink.message(kFileInputErrorTitle, os::openRefusalText(path, errno, kNoDataMarkerText));
        return -1;
    }
    HeaderState h;
    std::string line;
    for (;;) {
        // A negative result means that the lines ran out before the marker appeared.
        if (Get_Next_Line(file.get(), line) < 0)
            return fail(sink, kNoDataMarkerText);
        if (applyLine(line, keys, r, h, sink))
            break;
    }
    if (r.pointCount == 0)
        return fail(sink, kNoDataCountText);
    if (h.storageType == kStorageFloat64)
        return fail(sink, kStorageNotSupportedText);
    // The samples go into a local record first, and r.rawTransient is assigned only once the whole
    // block has been read. The move then hands the array over without copying it.
    SpectrumRecord block;
    block.pointCount = r.pointCount;
    // A null result means success; otherwise it is the text of the message to show.
    if (const char* refusal =
            readSampleBlock(file.get(), block, h.storageType, h.voltageScale, r.acquiredCount))
        return fail(sink, refusal);
    r.rawTransient = std::move(block.samples);
    // fabs lets the sweep run in either direction, and the test on sweepRate prevents a division
    // by zero. From 100000 to 1100000 at a rate of 200 this gives 1000000 / 200 / 1000000 = 0.005.
    r.exciteDuration = r.sweepRate > 0.0 ? std::fabs(r.lowFreq - r.highFreq) / r.sweepRate / 1000000.0 : 0.0;
    return 0;
}

} // namespace

int OpenTrevalonFile(const std::string& path, ProcessData& record, int /*flag*/, ReportSink& sink) {
    return readTrevalon(path, record, KeySet::Dat, sink);
}

int OpenTrevalonFileSkinny(const std::string& path, ProcessData& record, ReportSink& sink) {
    return readTrevalon(path, record, KeySet::Skinny, sink);
}

int OpenTrevalonQFD(const std::string& path, ProcessData& record, int /*flag*/, ReportSink& sink) {
    // With this key set only "sweeprate:" can supply the rate from which exciteDuration is
    // computed.
    return readTrevalon(path, record, KeySet::Qfd, sink);
}
