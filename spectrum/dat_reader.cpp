#include "spectrum/dat_reader.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/os/temp_file.h"
#include "spectrum/freq_files.h"
#include "spectrum/ftd_file.h"
#include "spectrum/phase_block.h"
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
    // The Dual reader this read stands for; none for the plain readers.
    std::optional<DualReader> dual;
    // Further signals of an SED set the caller can take (readSedSet).
    int sedSetRoom = kNoSedSetRoom;
    // The header ended at the "Real Data:" line of an FTD file: its second block follows
    // "Imaginary Data:".
    bool ftdMarkers = false;

    // The version 4 Dual readers leave out a few keys of their plain twin.
    bool dualVersion4() const {
        return dual == DualReader::Version40 || dual == DualReader::Version40SedData ||
               dual == DualReader::Version40SedData2;
    }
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

// One header line of a transient reader against the keys of its reader's version: the version
// tests, and the key found with the value behind it.
class HeaderKeys {
public:
    HeaderKeys(std::string_view line, TransientRead& read)
        : line(line), read(read), record(read.record), layout(read.layout),
          v2(read.version == DataFileFormat::Version20), v3(read.version == DataFileFormat::Version30),
          v4(read.version == DataFileFormat::Version40),
          versioned(read.version != DataFileFormat::Unversioned), v34(v3 || v4),
          v4Only(v4 && !read.dualVersion4()) {}

    // Whether the line holds k (in any case unless exact); the value is then the text behind it.
    bool has(std::string_view k, bool exact = false) {
        pos_ = exact ? hdr::find(line, k) : hdr::findNoCase(line, k);
        key_ = k;
        return pos_ != std::string_view::npos;
    }
    std::string_view value() const { return hdr::behind(line, pos_, key_); }
    double real() const { return hdr::parseReal(value()); }
    std::int32_t integer() const { return hdr::parseInt(value()); }

    const std::string_view line;
    TransientRead& read;
    SpectrumRecord& record;
    BlockLayout& layout;
    const bool v2;
    const bool v3;
    const bool v4;
    const bool versioned;
    const bool v34;
    // Keys of the plain version 4 reader that its Dual twins do not read.
    const bool v4Only;

private:
    std::size_t pos_ = std::string_view::npos;
    std::string_view key_;
};

// The keys of the collection (who, when, the scan count and detection time, the storage mode)
// and the phase block's lines. Whether one took the line.
bool readCollectionKeys(HeaderKeys& h) {
    SpectrumRecord& record = h.record;
    const TransientRead& read = h.read;
    if (h.v4 && h.has("Data Collected on ")) {
        record.collectedOn = hdr::cutToField(h.value(), kCollectedOnSize);
    } else if (h.v4 && h.has("Project Code = ")) {
        record.projectCode = hdr::cutToField(h.value(), kProjectCodeSize);
    } else if (h.v4 && h.has("Data Collected by ")) {
        record.collectedBy = hdr::cutToField(h.value(), kCollectedBySize);
    } else if (h.v4 && h.has("Date: ")) {
        record.date = h.integer();
    } else if (h.versioned && h.has("expcount:")) {
        record.expcount = h.integer();
    } else if (h.versioned && h.has("Data Detected at (seconds):")) {
        record.detectTime = h.real();
        if (h.v34)
            record.expcount = 1;
    } else if (read.dualVersion4() && hdr::containsNoCase(h.line, "Excite Duration:")) {
        // not read
    } else if (h.v34 && isPhaseBlockStart(h.line)) {
        record.hasPhaseParameters = 1;
    } else if (h.versioned && h.has("Data Storage Mode:")) {
        record.dataStorageMode = h.integer();
    } else if (h.v34 && record.hasPhaseParameters != 0 &&
               readPhaseBlockLine(h.line, record,
                                  h.v4 ? PhaseBlockReader::Version4 : PhaseBlockReader::Version3)) {
        // Taken by the phase block; two Dual readers read one value again as a whole number.
        if (read.dual == DualReader::Version30 && h.has("Optimized Constant:")) {
            record.optimizedConstant = h.integer();
        } else if (read.dual == DualReader::Version40SedData && h.has("Optimized Delay:")) {
            record.phaseDelay = h.integer();
            record.firstOrderPhase = record.phaseDelay;
        }
    } else {
        return false;
    }
    return true;
}

// The keys of the blocks' layout: the point count, the storage type, the collection mode (the
// signals of a set) and the voltage scale.
bool readLayoutKeys(HeaderKeys& h) {
    SpectrumRecord& record = h.record;
    TransientRead& read = h.read;
    BlockLayout& layout = h.layout;
    if (h.has("Data Points:")) {
        if (h.v34) {
            setPointCountWithLargeRule(record, h.integer());
        } else {
            record.pointCount = h.integer();
        }
    } else if (h.v34 && h.has("Storage Type:")) {
        const std::string_view rest = h.value();
        layout.storageType = hdr::contains(rest, "int")      ? kStorageInt16
                             : hdr::contains(rest, "double") ? kStorageFloat64
                                                             : kStorageFloat32;
    } else if (h.v34 && h.has("Collection Mode:")) {
        const std::string_view rest = h.value();
        const bool neverASet =
            read.dual == DualReader::Version40SedData || read.dual == DualReader::Version40SedData2;
        if (neverASet) {
            layout.sedMode = 0;
            read.extras.phasingMode = 0;
            record.phased = 0;
        } else if (h.v4 && !read.dual && hdr::contains(rest, "SED2")) {
            layout.sedMode = 2;
            read.extras.phasingMode = 0;
            record.phased = 0;
        } else if (hdr::contains(rest, "SED")) {
            layout.sedMode = 1;
            read.extras.phasingMode = 1;
            record.phased = 1;
        } else {
            layout.sedMode = 0;
            read.extras.phasingMode = 0;
            record.phased = 0;
        }
    } else if (h.v34 && h.has("Voltage Scale:")) {
        const double scale = h.real();
        if (scale == 0.0) {
            read.sink.message(kVoltageScaleTitle, kVoltageScaleText);
            layout.voltageScale = 1.0f;
        } else {
            layout.voltageScale = static_cast<float>(scale);
        }
    } else {
        return false;
    }
    return true;
}

// The keys of the frequencies: the bandwidth, the relative x, the excitation band and the sweep
// rate (each taken only above its least value).
bool readFrequencyKeys(HeaderKeys& h) {
    SpectrumRecord& record = h.record;
    if (h.has("dbandwidth:")) {
        if (const double v = h.real(); v > 1.0)
            record.bandwidth = v;
    } else if (h.has("Bandwidth:", h.v4)) {
        if (const double v = h.real(); v > 1.0)
            record.bandwidth = v;
    } else if (h.v4 && h.has("RelativeX:", true)) {
        if (const double v = h.real(); v > 0.0)
            record.relativeX = v;
    } else if ((h.v4Only && h.has("lowfreq:", true)) || (h.v4 && h.has("Initial Frequency:", true))) {
        if (const double v = h.real(); v > 0.0) {
            record.initialFrequency = v;
            record.lowFreq = v;
        }
    } else if (h.v4Only && (h.has("highfreq:", true) || h.has("hifreq:", true))) {
        if (const double v = h.real(); v > 0.0) {
            record.finalFrequency = v;
            record.highFreq = v;
        }
    } else if (h.v4 && h.has("Final Frequency:", true)) {
        if (const double v = h.real(); v > 0.0)
            record.finalFrequency = v;
    } else if ((h.v4Only && h.has("sweeprate:", true)) || (h.v4 && h.has("Optimized Sweep Rate:", true))) {
        if (const double v = h.real(); v > 0.0)
            record.sweepRate = v;
    } else {
        return false;
    }
    return true;
}

// The keys of the calibration, the phase lines of a two-trace header, the detection and the
// trap.
bool readCalibrationKeys(HeaderKeys& h) {
    SpectrumRecord& record = h.record;
    DataFileExtras& extras = h.read.extras;
    if (h.has("Calibration Type:")) {
        record.calType = kCalTwoTerm;
    } else if (h.has("Source Coeff0:")) {
        record.calA = h.real();
    } else if (h.has("Source Coeff1:")) {
        record.calB = h.real();
    } else if (!h.v2 && h.has("Phased_Zero=")) {
        setZeroOrderPhase(record, h.real());
        extras.phasedZero = record.zeroOrderPhase;
    } else if (!h.v2 && h.has("Phased_First=")) {
        record.firstOrderPhase = h.real();
        extras.phasedFirst = record.firstOrderPhase;
    } else if (!h.v2 && h.has("Phased_Intercept=")) {
        record.phasedIntercept = h.integer();
        extras.phasedIntercept = record.phasedIntercept;
    } else if (!h.v2 && h.has("DOMAIN=")) {
        record.domain = h.integer();
    } else if (!h.v2 && h.has("Phased_Datacount=")) {
        record.phasedDatacount = h.integer();
        record.pointCount = record.phasedDatacount;
    } else if (h.versioned && h.has("Detect Mode:")) {
        const std::int32_t mode = h.integer();
        record.detectMode = (h.v3 || mode == 1 || mode == 2) ? mode : 0;
    } else if (h.v34 && h.has("Number of Bits:")) {
        // not used
    } else if (h.versioned && h.has("Trap Voltage:")) {
        record.trapVoltage = h.real();
    } else if (h.versioned && h.has("Reference Frequency:")) {
        record.referenceFrequency = h.real();
    } else if (h.v34 && h.has("Parent Mass:")) {
        record.parentMass = h.real();
    } else {
        return false;
    }
    return true;
}

// The header keys of the transient readers. A line is tested against the keys of its
// reader's version in this order and the first key found takes it. Returns nullptr, or
// the text of the message that ends the read.
const char* readHeaderLine(std::FILE* file, std::string_view line, TransientRead& read) {
    HeaderKeys h(line, read);
    if (readCollectionKeys(h) || readLayoutKeys(h) || readFrequencyKeys(h) || readCalibrationKeys(h))
        return nullptr;
    SpectrumRecord& record = read.record;
    if (h.v4Only && h.has("Walking Calibration Number of Terms =")) {
        record.walkTerms = h.integer();
    } else if (h.v4Only && h.has("Walking Calibration Regions =")) {
        return readWalkingRegions(file, record, h.integer());
    } else if (h.v34 && h.has("Comment :")) {
        if (!readCommentBlock(file, read.extras))
            return kNoDataMarkerText;
    }
    return nullptr;
}

// The line that ends the header: "Data:" for the plain readers (version 4: at the start of
// the line), the first signal's marker for the Dual readers.
bool isDataMarker(std::string_view line, const TransientRead& read) {
    // An FTD file copied from a version 4 header ends it at "Real Data:".
    if (!read.dual)
        return read.version == DataFileFormat::Version40
                   ? hdr::startsWithNoCase(line, "Data:") || hdr::startsWithNoCase(line, kFtdRealMarker)
                   : hdr::containsNoCase(line, "Data:");
    switch (*read.dual) {
    case DualReader::Version40:
        return hdr::startsWithNoCase(line, "SED:");
    case DualReader::Version40SedData:
        return hdr::startsWithNoCase(line, "SED Data:");
    case DualReader::Version40SedData2:
        return hdr::startsWithNoCase(line, "SED Data2:");
    case DualReader::Unversioned:
        return hdr::containsNoCase(line, "SED Data:");
    case DualReader::UnversionedData2:
        return hdr::containsNoCase(line, "SED Data2:");
    case DualReader::Version20:
    case DualReader::Version30:
    case DualReader::Frequency:
        break;
    }
    return hdr::containsNoCase(line, "SED:");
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
        if (isDataMarker(line, read)) {
            read.ftdMarkers = !read.dual && hdr::startsWithNoCase(line, kFtdRealMarker);
            break;
        }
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
        read.extras.phasingMode = 0;
        return -1;
    }
    const BlockLayout& layout = read.layout;
    const bool v4 = read.version == DataFileFormat::Version40;
    if (const char* error = readSampleBlock(file.get(), record, layout.storageType, layout.voltageScale,
                                            record.acquiredCount)) {
        read.extras.phasingMode = 0;
        return fail(read.sink, error);
    }
    if (layout.sedMode != 0) {
        SedSetHeader set;
        set.storageType = layout.storageType;
        set.voltageScale = layout.voltageScale;
        set.triple = layout.sedMode == 2;
        // The plain version 4 reader finds its second block behind "SED Data:", the others
        // behind the next line holding "Data:"; an FTD file's behind "Imaginary Data:".
        set.secondMarker = read.ftdMarkers ? kFtdImaginaryMarker : v4 && !read.dual ? "SED Data:" : "Data:";
        SedSetResult& result = read.extras.sedSet.emplace();
        return readSedSet(std::move(file), record, set, read.sedSetRoom, result, read.sink);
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

int readOrvexDataAs(hdr::FileHandle file, SpectrumRecord& record, DataFileFormat format,
                    DataFileExtras& extras, ReportSink& sink, int sedSetRoom) {
    extras.format = format;
    switch (format) {
    case DataFileFormat::Frequency:
        extras.phasingMode = 0;
        return readFrequencyData(std::move(file), record, sink);
    case DataFileFormat::Version30:
    case DataFileFormat::Version40: {
        TransientRead read{record, format, extras, sink, {}, std::nullopt, sedSetRoom};
        return readVersion3or4(std::move(file), read);
    }
    case DataFileFormat::Version20:
    case DataFileFormat::Unversioned: {
        TransientRead read{record, format, extras, sink, {}, std::nullopt, sedSetRoom};
        return readFloat32Transient(std::move(file), read);
    }
    case DataFileFormat::None:
    case DataFileFormat::NotDataFile:
        break;
    }
    return fail(sink, kNotValidFormatText);
}

std::string unzipErrorText(int code, const std::string& archivePath, const ReaderSettings& settings) {
    if (code == kUnzipTooLarge)
        return "Cannot unzip " + archivePath +
               ": it unpacks to more than the largest data file the program reads.";
    if (code == kUnzipNoSpace)
        return "Cannot unzip " + archivePath + ": not enough free space in the TEMP folder " +
               temporaryFolder(settings) + ".";
    return kUnzipErrorText;
}

namespace {

// A data file opened for reading, positioned after its first line.
struct OpenedDataFile {
    hdr::FileHandle file;
    DataFileFormat format = DataFileFormat::NotDataFile;
    bool swift = false;    // "ORVEX SWIFT File": read by the plain version 3 reader
    os::TempFile unpacked; // the unpacked copy of a ".Z" container, gone with the read
};

// Unpacks a container (while the settings' zipEnabled is set), opens the file and
// recognises its first line. 0, or -1 after the message ("Cannot unzip file!"; a file that
// cannot be opened or names no known format: "Not Valid ORVEX Data File Format", with
// extras.format NotDataFile).
int openDataFile(const std::string& path, const ReaderSettings& settings, OpenedDataFile& opened,
                 DataFileExtras& extras, ReportSink& sink) {
    std::string readPath = path;
    if (settings.zipEnabled != 0 && isContainerName(path)) {
        if (const int rc = unpackToTemporary(path, settings, opened.unpacked); rc != 0) {
            sink.message(kUnzipErrorTitle, unzipErrorText(rc, path, settings));
            return -1;
        }
        readPath = opened.unpacked.path();
    }

    opened.file = hdr::openForReading(readPath);
    const int openError = opened.file ? 0 : errno;
    std::string first;
    const bool haveLine = opened.file && Get_Next_Line(opened.file.get(), first) > 0;
    const bool dataMagic = haveLine && (hdr::containsNoCase(first, "ORVEX Data File") ||
                                        hdr::containsNoCase(first, "Trevalon Data File") ||
                                        hdr::containsNoCase(first, "Trevalon Frequency Datafile"));
    if (haveLine && !dataMagic && hdr::containsNoCase(first, "ORVEX SWIFT File")) {
        opened.format = DataFileFormat::Version30;
        opened.swift = true;
    } else if (!dataMagic) {
        opened.file.reset();
        extras.format = DataFileFormat::NotDataFile;
        // A file that is there but is no file to read, or may not be read, says so.
        if (openError != 0)
            return fail(sink, notValidFormatText(path, openError).c_str());
        return fail(sink, kNotValidFormatText);
    } else if (hdr::contains(first, "ORVEX Data File v2.0")) {
        opened.format = DataFileFormat::Version20;
    } else if (hdr::contains(first, "ORVEX Data File v3")) {
        opened.format = DataFileFormat::Version30;
    } else if (hdr::contains(first, "ORVEX Data File v4") || hdr::contains(first, "Trevalon Data File v4")) {
        opened.format = DataFileFormat::Version40;
    } else if (hdr::contains(first, "Trevalon Frequency Datafile v1")) {
        opened.format = DataFileFormat::Frequency;
    } else {
        opened.format = DataFileFormat::Unversioned;
    }
    return 0;
}

// A set read from an unpacked copy keeps the copy for its windows.
int keepCopyOfSet(int rc, OpenedDataFile& opened, DataFileExtras& extras) {
    if (extras.sedSet && opened.unpacked.valid())
        extras.unpackedCopy = std::make_shared<os::TempFile>(std::move(opened.unpacked));
    return rc;
}

} // namespace

int readOrvexData(const std::string& path, SpectrumRecord& record, const ReaderSettings& settings,
                  DataFileExtras& extras, ReportSink& sink, int sedSetRoom) {
    extras = DataFileExtras{};
    record.path = path;
    extras.phasingMode = 0;
    InitializeRephase(record);
    OpenedDataFile opened;
    if (openDataFile(path, settings, opened, extras, sink) != 0)
        return -1;
    const int rc = readOrvexDataAs(std::move(opened.file), record, opened.format, extras, sink, sedSetRoom);
    return keepCopyOfSet(rc, opened, extras);
}

int readOrvexDataSedAs(hdr::FileHandle file, SpectrumRecord& record, DualReader reader,
                       DataFileExtras& extras, ReportSink& sink, int sedSetRoom) {
    DataFileFormat format = DataFileFormat::Version40;
    switch (reader) {
    case DualReader::Frequency:
        extras.format = DataFileFormat::Frequency;
        extras.phasingMode = 0;
        return readFrequencyDataDual(std::move(file), record, sink);
    case DualReader::Version20:
        format = DataFileFormat::Version20;
        break;
    case DualReader::Version30:
        format = DataFileFormat::Version30;
        break;
    case DualReader::Version40:
    case DualReader::Version40SedData:
    case DualReader::Version40SedData2:
        break;
    case DualReader::Unversioned:
    case DualReader::UnversionedData2:
        format = DataFileFormat::Unversioned;
        break;
    }
    extras.format = format;
    TransientRead read{record, format, extras, sink, {}, reader, sedSetRoom};
    if (format == DataFileFormat::Version30 || format == DataFileFormat::Version40)
        return readVersion3or4(std::move(file), read);
    return readFloat32Transient(std::move(file), read);
}

int readOrvexDataSed(const std::string& path, SpectrumRecord& record, std::string_view unversionedMarker,
                     const ReaderSettings& settings, DataFileExtras& extras, ReportSink& sink,
                     int sedSetRoom) {
    extras = DataFileExtras{};
    record.path = path;
    extras.phasingMode = 0;
    OpenedDataFile opened;
    if (openDataFile(path, settings, opened, extras, sink) != 0)
        return -1;
    if (opened.swift) {
        const int rc = readOrvexDataAs(std::move(opened.file), record, DataFileFormat::Version30, extras,
                                       sink, sedSetRoom);
        return keepCopyOfSet(rc, opened, extras);
    }
    DualReader reader = DualReader::Version40;
    switch (opened.format) {
    case DataFileFormat::Version20:
        reader = DualReader::Version20;
        break;
    case DataFileFormat::Version30:
        reader = DualReader::Version30;
        break;
    case DataFileFormat::Frequency:
        reader = DualReader::Frequency;
        break;
    case DataFileFormat::Unversioned:
        reader = hdr::startsWithNoCase(unversionedMarker, "SED Data2:") ? DualReader::UnversionedData2
                                                                        : DualReader::Unversioned;
        break;
    default:
        break;
    }
    const int rc = readOrvexDataSedAs(std::move(opened.file), record, reader, extras, sink, sedSetRoom);
    return keepCopyOfSet(rc, opened, extras);
}
