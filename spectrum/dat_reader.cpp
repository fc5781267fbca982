#include "spectrum/dat_reader.h"

#include "platform/os/memory.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string_view>
#include <utility>

#include "platform/os/temp_file.h"
#include "spectrum/freq_files.h"
#include "spectrum/phase_block.h"
#include "spectrum/sed_set.h"
#include "spectrum/spectrum_state.h"
#include "spectrum/zip_container.h"

namespace {

// What the header declared about the blocks that follow it.
struct BlockLayout {
    int storageType = kStorageFloat32;
    float voltageScale = 1.0f;
    int sedMode = 0; // 0 ordinary, 1 two signals ("SED"), 2 three signals ("SED2")
};

// What a transient reader works with while it reads one file.
struct TransientRead {
    SpectrumRecord& record;
    DataFileFormat version; // Version20, Version30, Version40 or Unversioned
    DataFileExtras& extras;
    ReportSink& sink;
    BlockLayout layout;
};

int fail(ReportSink& sink, const char* text) {
    sink.message(kFileInputErrorTitle, text);
    return -1;
}

// Reads the comment block after its "Comment :" line: the following lines up to the one
// holding "End of Comment", joined. False at the end of the file.
bool readCommentBlock(std::FILE* file, DataFileExtras& extras) {
    std::string text;
    std::string line;
    for (;;) {
        if (Get_Next_Line(file, line) < 0)
            return false;
        if (hdr::containsNoCase(line, "End of Comment"))
            break;
        if (text.size() < kMaxCommentLength)
            text += line.substr(0, kMaxCommentLength - text.size());
    }
    extras.comment = std::move(text);
    return true;
}

// The header keys of the transient readers. A line is tested against the keys of its
// reader's version in this order and the first key found takes it. Returns nullptr, or
// the text of the message that ends the read.
const char* readHeaderLine(std::FILE* file, std::string_view line, TransientRead& read) {
    SpectrumRecord& record = read.record;
    BlockLayout& layout = read.layout;
    const bool v2 = read.version == DataFileFormat::Version20;
    const bool v3 = read.version == DataFileFormat::Version30;
    const bool v4 = read.version == DataFileFormat::Version40;
    const bool versioned = read.version != DataFileFormat::Unversioned;
    const bool v34 = v3 || v4;

    std::size_t pos = std::string_view::npos;
    std::string_view key;
    auto has = [&](std::string_view k, bool exact = false) {
        pos = exact ? hdr::find(line, k) : hdr::findNoCase(line, k);
        key = k;
        return pos != std::string_view::npos;
    };
    auto value = [&] { return hdr::behind(line, pos, key); };
    auto real = [&] { return hdr::parseReal(value()); };
    auto integer = [&] { return hdr::parseInt(value()); };

    if (v4 && has("Data Collected on ")) {
        record.collectedOn = hdr::cutToField(value(), kCollectedOnSize);
    } else if (v4 && has("Project Code = ")) {
        record.projectCode = hdr::cutToField(value(), kProjectCodeSize);
    } else if (v4 && has("Data Collected by ")) {
        record.collectedBy = hdr::cutToField(value(), kCollectedBySize);
    } else if (v4 && has("Date: ")) {
        record.date = integer();
    } else if (versioned && has("expcount:")) {
        record.expcount = integer();
    } else if (versioned && has("Data Detected at (seconds):")) {
        record.detectTime = real();
        if (v34)
            record.expcount = 1;
    } else if (v34 && isPhaseBlockStart(line)) {
        record.hasPhaseParameters = 1;
    } else if (versioned && has("Data Storage Mode:")) {
        record.dataStorageMode = integer();
    } else if (v34 && record.hasPhaseParameters != 0 &&
               readPhaseBlockLine(line, record,
                                  v4 ? PhaseBlockReader::Version4 : PhaseBlockReader::Version3)) {
        // taken by the phase block
    } else if (has("Data Points:")) {
        if (v34) {
            setPointCountWithLargeRule(record, integer());
        } else {
            record.pointCount = integer();
        }
    } else if (v34 && has("Storage Type:")) {
        const std::string_view rest = value();
        layout.storageType = hdr::contains(rest, "int")      ? kStorageInt16
                             : hdr::contains(rest, "double") ? kStorageFloat64
                                                             : kStorageFloat32;
    } else if (v34 && has("Collection Mode:")) {
        const std::string_view rest = value();
        if (v4 && hdr::contains(rest, "SED2")) {
            layout.sedMode = 2;
            gPhasingMode = 0;
            record.phased = 0;
        } else if (hdr::contains(rest, "SED")) {
            layout.sedMode = 1;
            gPhasingMode = 1;
            record.phased = 1;
        } else {
            layout.sedMode = 0;
            gPhasingMode = 0;
            record.phased = 0;
        }
    } else if (v34 && has("Voltage Scale:")) {
        const double scale = real();
        if (scale == 0.0) {
            read.sink.message(kVoltageScaleTitle, kVoltageScaleText);
            layout.voltageScale = 1.0f;
        } else {
            layout.voltageScale = static_cast<float>(scale);
        }
    } else if (has("dbandwidth:")) {
        if (const double v = real(); v > 1.0)
            record.bandwidth = v;
    } else if (has("Bandwidth:", v4)) {
        if (const double v = real(); v > 1.0)
            record.bandwidth = v;
    } else if (v4 && has("RelativeX:", true)) {
        if (const double v = real(); v > 0.0)
            record.relativeX = v;
    } else if (v4 && (has("lowfreq:", true) || has("Initial Frequency:", true))) {
        if (const double v = real(); v > 0.0) {
            record.initialFrequency = v;
            record.lowFreq = v;
        }
    } else if (v4 && (has("highfreq:", true) || has("hifreq:", true))) {
        if (const double v = real(); v > 0.0) {
            record.finalFrequency = v;
            record.highFreq = v;
        }
    } else if (v4 && has("Final Frequency:", true)) {
        if (const double v = real(); v > 0.0)
            record.finalFrequency = v;
    } else if (v4 && (has("sweeprate:", true) || has("Optimized Sweep Rate:", true))) {
        if (const double v = real(); v > 0.0)
            record.sweepRate = v;
    } else if (has("Calibration Type:")) {
        record.calType = kCalTwoTerm;
    } else if (has("Source Coeff0:")) {
        record.calA = real();
    } else if (has("Source Coeff1:")) {
        record.calB = real();
    } else if (!v2 && has("Phased_Zero=")) {
        setZeroOrderPhase(record, real());
        read.extras.phasedZero = record.zeroOrderPhase;
    } else if (!v2 && has("Phased_First=")) {
        record.firstOrderPhase = real();
        read.extras.phasedFirst = record.firstOrderPhase;
    } else if (!v2 && has("Phased_Intercept=")) {
        record.phasedIntercept = integer();
        read.extras.phasedIntercept = record.phasedIntercept;
    } else if (!v2 && has("DOMAIN=")) {
        record.domain = integer();
    } else if (!v2 && has("Phased_Datacount=")) {
        record.phasedDatacount = integer();
        record.pointCount = record.phasedDatacount;
    } else if (versioned && has("Detect Mode:")) {
        const std::int32_t mode = integer();
        record.detectMode = (v3 || mode == 1 || mode == 2) ? mode : 0;
    } else if (v34 && has("Number of Bits:")) {
        // not used
    } else if (versioned && has("Trap Voltage:")) {
        record.trapVoltage = real();
    } else if (versioned && has("Reference Frequency:")) {
        record.referenceFrequency = real();
    } else if (v34 && has("Parent Mass:")) {
        record.parentMass = real();
    } else if (v4 && has("Walking Calibration Number of Terms =")) {
        record.walkTerms = integer();
    } else if (v4 && has("Walking Calibration Regions =")) {
        return readWalkingRegions(file, record, integer());
    } else if (v34 && has("Comment :")) {
        if (!readCommentBlock(file, read.extras))
            return kNoDataMarkerText;
    }
    return nullptr;
}

bool isDataMarker(std::string_view line, DataFileFormat version) {
    return version == DataFileFormat::Version40 ? hdr::startsWithNoCase(line, "Data:")
                                                : hdr::containsNoCase(line, "Data:");
}

// The header loop of every transient reader: resets the record, reads key lines up to the
// data marker and checks the point count. 0 with the file at the sample block, or -1
// after the message.
int readHeader(std::FILE* file, TransientRead& read) {
    SpectrumRecord& record = read.record;
    Set_Default_Parameters(record);
    record.magnitudeData = 1;
    const bool v34 = read.version == DataFileFormat::Version30 || read.version == DataFileFormat::Version40;
    read.layout = BlockLayout{};
    read.layout.storageType = v34 ? kStorageInt16 : kStorageFloat32;
    std::string line;
    for (;;) {
        if (Get_Next_Line(file, line) < 0)
            return fail(read.sink, kNoDataMarkerText);
        if (const char* error = readHeaderLine(file, line, read))
            return fail(read.sink, error);
        if (isDataMarker(line, read.version))
            break;
    }
    if (record.pointCount <= 0)
        return fail(read.sink, kNoDataCountText);
    if (read.version == DataFileFormat::Version40)
        setCalibrantMassesFromRegionLaw(record);
    return 0;
}

// Versions 3 and 4 share everything after the header.
int readVersion3or4(hdr::FileHandle file, TransientRead& read) {
    SpectrumRecord& record = read.record;
    // A header that declared a set may have started the phasing state; a failed read
    // leaves none.
    if (readHeader(file.get(), read) != 0) {
        gPhasingMode = 0;
        return -1;
    }
    const BlockLayout& layout = read.layout;
    const bool v4 = read.version == DataFileFormat::Version40;
    if (const char* error = readSampleBlock(file.get(), record, layout.storageType, layout.voltageScale,
                                            record.acquiredCount)) {
        gPhasingMode = 0;
        return fail(read.sink, error);
    }
    if (layout.sedMode != 0) {
        SedSetHeader set;
        set.version = v4 ? 4 : 3;
        set.storageType = layout.storageType;
        set.voltageScale = layout.voltageScale;
        set.triple = layout.sedMode == 2;
        return readSedSet(std::move(file), record, set, read.sink);
    }
    if (layout.storageType == kStorageInt16 || v4)
        record.dataLoaded = 1;
    return 0;
}

// Versions 2.0 and the unversioned files: float32 samples after the header.
int readFloat32Transient(hdr::FileHandle file, TransientRead& read) {
    if (readHeader(file.get(), read) != 0)
        return -1;
    if (const char* error = readSampleBlock(file.get(), read.record, kStorageFloat32, 1.0f, 0))
        return fail(read.sink, error);
    if (read.version == DataFileFormat::Unversioned)
        read.record.dataLoaded = 1;
    return 0;
}

} // namespace

int Get_Next_Line(std::FILE* file, std::string& line) {
    int skipped = 0;
    return Get_Next_LineExt(file, line, skipped);
}

int Get_Next_LineExt(std::FILE* file, std::string& line, int& skipped) {
    skipped = 0;
    for (;;) {
        const int n = hdr::readRawLine(file, line);
        if (n != 0)
            return n;
        ++skipped;
    }
}

void setPointCountWithLargeRule(SpectrumRecord& record, std::int32_t value) {
    if (value == 32000000) {
        record.pointCount = 33554432;
        record.acquiredCount = 32000000;
    } else if (value == 16000000) {
        record.pointCount = 16777216;
        record.acquiredCount = 16000000;
    } else {
        record.pointCount = value;
        record.acquiredCount = 0;
    }
}

const char* readSampleBlock(std::FILE* file, SpectrumRecord& record, int storageType, float voltageScale,
                            std::int32_t acquiredCount) try {
    const std::int32_t count = record.pointCount;
    if (count <= 0)
        return kNoDataCountText;
    if (count > kMaxPointCount)
        return kCountTooLargeText;
    if (storageType == kStorageFloat64) {
        if (!hdr::holds(file, count, 8))
            return kTruncatedBlockText;
        sig::DoubleArray values = sig::DoubleArray::uninitialized(static_cast<std::size_t>(count));
        os::prepareForWrite(values.data(), values.size() * sizeof(double));
        if (!hdr::readFloat64(file, values.data(), count))
            return kTruncatedBlockText;
        sig::FloatArray samples = sig::FloatArray::uninitialized(static_cast<std::size_t>(count));
        os::prepareForWrite(samples.data(), samples.size() * sizeof(float));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(values[i]);
        record.data64 = std::move(values);
        record.samples = std::move(samples);
        return nullptr;
    }
    // Only the acquired values are stored when fewer than the point count.
    const std::int32_t stored = (acquiredCount > 0 && acquiredCount < count) ? acquiredCount : count;
    const std::int64_t size = storageType == kStorageInt16 ? 2 : 4;
    if (!hdr::holds(file, stored, size))
        return kTruncatedBlockText;
    sig::FloatArray samples = stored < count
                                  ? sig::FloatArray::tryZeros(static_cast<std::size_t>(count))
                                  : sig::FloatArray::uninitialized(static_cast<std::size_t>(count));
    if (samples.empty())
        return kCountTooLargeText;
    if (stored == count)
        os::prepareForWrite(samples.data(), samples.size() * sizeof(float));
    const bool read = storageType == kStorageInt16
                          ? hdr::readInt16Scaled(file, samples.data(), stored, voltageScale)
                          : hdr::readFloat32(file, samples.data(), stored);
    if (!read)
        return kTruncatedBlockText;
    record.samples = std::move(samples);
    return nullptr;
} catch (const std::bad_alloc&) {
    return kCountTooLargeText;
}

int readOrvexDataAs(hdr::FileHandle file, SpectrumRecord& record, DataFileFormat format,
                    DataFileExtras& extras, ReportSink& sink) {
    extras.format = format;
    switch (format) {
    case DataFileFormat::Frequency:
        return readFrequencyData(std::move(file), record, sink);
    case DataFileFormat::Version30:
    case DataFileFormat::Version40: {
        TransientRead read{record, format, extras, sink, {}};
        return readVersion3or4(std::move(file), read);
    }
    case DataFileFormat::Version20:
    case DataFileFormat::Unversioned: {
        TransientRead read{record, format, extras, sink, {}};
        return readFloat32Transient(std::move(file), read);
    }
    case DataFileFormat::None:
    case DataFileFormat::NotDataFile:
        break;
    }
    return fail(sink, kNotValidFormatText);
}

int readOrvexData(const std::string& path, SpectrumRecord& record, DataFileExtras& extras, ReportSink& sink) {
    extras = DataFileExtras{};
    record.path = path;
    gPhasingMode = 0;
    InitializeRephase(record);

    // A container is unpacked into a temporary file that goes when this read ends.
    os::TempFile unpacked;
    std::string readPath = path;
    if (gZipEnabled != 0 && isContainerName(path)) {
        if (unpackToTemporary(path, unpacked) != 0) {
            sink.message(kUnzipErrorTitle, kUnzipErrorText);
            return -1;
        }
        readPath = unpacked.path();
    }

    hdr::FileHandle file = hdr::openForReading(readPath);
    std::string first;
    const bool haveLine = file && Get_Next_Line(file.get(), first) > 0;
    const bool dataMagic = haveLine && (hdr::containsNoCase(first, "ORVEX Data File") ||
                                        hdr::containsNoCase(first, "Trevalon Data File") ||
                                        hdr::containsNoCase(first, "Trevalon Frequency Datafile"));
    DataFileFormat format = DataFileFormat::NotDataFile;
    if (haveLine && !dataMagic && hdr::containsNoCase(first, "ORVEX SWIFT File")) {
        format = DataFileFormat::Version30;
    } else if (!dataMagic) {
        file.reset();
        extras.format = DataFileFormat::NotDataFile;
        return fail(sink, kNotValidFormatText);
    } else if (hdr::contains(first, "ORVEX Data File v2.0")) {
        format = DataFileFormat::Version20;
    } else if (hdr::contains(first, "ORVEX Data File v3")) {
        format = DataFileFormat::Version30;
    } else if (hdr::contains(first, "ORVEX Data File v4") || hdr::contains(first, "Trevalon Data File v4")) {
        format = DataFileFormat::Version40;
    } else if (hdr::contains(first, "Trevalon Frequency Datafile v1")) {
        format = DataFileFormat::Frequency;
    } else {
        format = DataFileFormat::Unversioned;
    }
    return readOrvexDataAs(std::move(file), record, format, extras, sink);
}
