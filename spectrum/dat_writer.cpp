#include "spectrum/dat_writer.h"

#include <algorithm>
#include <cstddef>

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/temp_file.h"
#include "spectrum/data_file_common.h"
#include "spectrum/freq_files.h"
#include "spectrum/header_text.h"
#include "spectrum/zip_container.h"

namespace {

constexpr const char* kEol = "\r\n";

// How one header copy treats the source's lines.
struct CopyRules {
    bool version4 = false;    // the version 4 writer (first line, "expcount: %i")
    bool typedSource = false; // a version 3 or 4 source, whose reader honours "Storage Type:"
    bool twoTrace = false;    // the header of a two-trace file: "Storage Type: double", no marker
    bool writeMarker = true;  // the data marker line ends the copy
};

// A "Collection Mode:" line declaring the two- or three-signal layout.
bool declaresSignalSet(const std::string& line) {
    const std::size_t pos = hdr::find(line, "Collection Mode:");
    return pos != std::string::npos && hdr::contains(hdr::behind(line, pos, "Collection Mode:"), "SED");
}

// Copies the header lines of the source, from its first byte, into output with the rewrites
// of the rules. 0, or -1 when the source has no data marker line.
int copyHeaderLines(std::FILE* source, std::string& output, const SpectrumRecord& record, int pointCount,
                    const CopyRules& rules) {
    std::rewind(source);
    std::string line;
    int skipped = 0;
    bool sawStorageType = false;
    while (Get_Next_LineExt(source, line, skipped) > 0) {
        if (hdr::contains(line, "Data:")) {
            // A copy holds one float32 block: a source that did not say so would be read back
            // as int16.
            if (!rules.twoTrace && rules.typedSource && !sawStorageType) {
                output += "Storage Type: float";
                output += kEol;
            }
            // A two-trace header ends with the set's phase lines; its float64 blocks need
            // the storage type even when the source did not state one.
            if (rules.twoTrace) {
                if (!sawStorageType) {
                    output += "Storage Type: double";
                    output += kEol;
                }
                CopySEDParameters(record, output);
            }
            if (rules.writeMarker && !rules.twoTrace) {
                for (int i = 0; i < skipped; ++i)
                    output += kEol;
                output += line;
                output += kEol;
            }
            return 0;
        }
        bool leftOut = false;
        std::string extra;
        if (hdr::contains(line, "Storage Type:")) {
            line = rules.twoTrace ? "Storage Type: double" : "Storage Type: float";
            sawStorageType = true;
        }
        if (hdr::contains(line, "datacount:"))
            line = os::formatC("datacount:%i", pointCount);
        if (hdr::contains(line, "expcount:"))
            line = os::formatC(rules.version4 ? "expcount: %i" : "expcount:%i", record.expcount);
        if (rules.version4 &&
            (hdr::contains(line, "ORVEX Data File") || hdr::contains(line, "Trevalon Data File")))
            line = "Trevalon Data File v4.00";
        // A sum of scans has no single detection time.
        if (hdr::contains(line, "Data Detected at (seconds):") && record.expcount >= 2)
            leftOut = true;
        if (hdr::contains(line, "Data Points: "))
            line = os::formatC("Data Points: %i", pointCount);
        if (!rules.version4 && hdr::contains(line, "Data Parameters:"))
            extra = os::formatC("Data Storage Mode: %i", record.dataStorageMode);
        // A copy of one signal of a set holds one block: the reader must not look for more.
        if (!rules.twoTrace && declaresSignalSet(line))
            leftOut = true;
        if (!leftOut) {
            for (int i = 0; i < skipped; ++i)
                output += kEol;
            output += line;
            output += kEol;
            if (!extra.empty()) {
                output += extra;
                output += kEol;
            }
        }
    }
    return -1;
}

} // namespace

bool isWalkingSaveMode(int mode) {
    return mode == 2 || mode == 4 || mode == 6;
}

int CopySEDParameters(const SpectrumRecord& record, std::string& output) {
    output += os::formatC("Phased_Zero= %f\n", record.zeroOrderPhase);
    output += os::formatC("Phased_First= %f\n", record.firstOrderPhase);
    output += os::formatC("Phased_Intercept= %i\n", record.phasedIntercept);
    output += os::formatC("DOMAIN= %i\n", record.domain);
    // The reader takes this count as the length of both blocks: a set read without one
    // (0) states its point count, or the file would not read back.
    const std::int32_t count = record.phasedDatacount > 0 ? record.phasedDatacount : record.pointCount;
    output += os::formatC("Phased_Datacount= %i\n", count);
    return 0;
}

int Write_Orvex_Data_v40(std::FILE* source, std::string& output, int twoTrace, const SpectrumRecord& record,
                         int pointCount, int markerFlag) {
    CopyRules rules;
    rules.version4 = true;
    rules.typedSource = true;
    rules.twoTrace = twoTrace != 0;
    rules.writeMarker = markerFlag == 1;
    return copyHeaderLines(source, output, record, pointCount, rules);
}

int Write_Orvex_Data_v30(std::FILE* source, std::string& output, int twoTrace, const SpectrumRecord& record,
                         int pointCount, int markerFlag) {
    std::rewind(source);
    std::string first;
    CopyRules rules;
    // Version 2.0 files are read as float32 whatever they say; version 3 reads the type.
    rules.typedSource = Get_Next_Line(source, first) > 0 && !hdr::contains(first, "ORVEX Data File v2.0");
    rules.twoTrace = twoTrace != 0;
    rules.writeMarker = markerFlag == 1;
    return copyHeaderLines(source, output, record, pointCount, rules);
}

int Write_Orvex_Data_v20(std::FILE* source, std::string& output, int twoTrace, const SpectrumRecord& record,
                         int pointCount, int markerFlag) {
    return Write_Orvex_Data_v30(source, output, twoTrace, record, pointCount, markerFlag);
}

FileWriteResult copyHeaderText(const std::string& sourcePath, const std::string& outputPath, int twoTrace,
                               const SpectrumRecord& record, int pointCount, int markerFlag,
                               const ReaderSettings& settings, std::string& header) {
    header.clear();
    if (sourcePath == outputPath || os::sameFile(sourcePath, outputPath))
        return FileWriteResult::failure(kSameFileTitle, kSameFileText);

    os::TempFile unpacked;
    std::string readPath = sourcePath;
    if (settings.zipEnabled != 0 && isContainerName(sourcePath)) {
        if (unpackToTemporary(sourcePath, settings, unpacked) != 0)
            return FileWriteResult::failure(kUnzipErrorTitle, kUnzipErrorText);
        readPath = unpacked.path();
    }

    hdr::FileHandle source = hdr::openForReading(readPath);
    std::string first;
    if (!source || Get_Next_Line(source.get(), first) <= 0 ||
        !(hdr::containsNoCase(first, "ORVEX Data File") || hdr::containsNoCase(first, "Trevalon Data File")))
        return FileWriteResult::failure();

    int rc = 0;
    if (hdr::contains(first, "ORVEX Data File v2.0")) {
        rc = Write_Orvex_Data_v20(source.get(), header, 0, record, pointCount, markerFlag);
    } else if (hdr::contains(first, "ORVEX Data File v3")) {
        rc = Write_Orvex_Data_v30(source.get(), header, twoTrace, record, pointCount, markerFlag);
    } else if (hdr::contains(first, "ORVEX Data File v4") || hdr::contains(first, "Trevalon Data File v4")) {
        rc = Write_Orvex_Data_v40(source.get(), header, twoTrace, record, pointCount, markerFlag);
    } else {
        return FileWriteResult::failure(kWriteErrorTitle, kUnknownVersionText);
    }
    if (rc != 0) {
        header.clear();
        return FileWriteResult::failure(kWriteErrorTitle, kNoDataMarkerText);
    }
    return {};
}

FileWriteResult writeHeaderCopy(const std::string& sourcePath, const std::string& outputPath, int twoTrace,
                                const SpectrumRecord& record, int pointCount, int markerFlag,
                                const ReaderSettings& settings) {
    std::string header;
    FileWriteResult result =
        copyHeaderText(sourcePath, outputPath, twoTrace, record, pointCount, markerFlag, settings, header);
    if (!result.ok())
        return result;
    if (os::writeFileAtomically(outputPath, header, sourcePath) != 0)
        return cannotWrite(outputPath, os::lastWriteFailureCause());
    return result;
}

FileWriteResult saveTransientAsDat(const SpectrumRecord& record, const std::string& outputPath, int mode,
                                   const ReaderSettings& settings,
                                   const std::function<void(const SpectrumRecord&)>& beforeWalkingBlock) {
    if (record.domain != kDomainTransient)
        return FileWriteResult::failure(kWriteErrorTitle, kNotTimeDomainText);
    if (record.fileType != kFileTypeNative)
        return FileWriteResult::failure(kWriteErrorTitle, kNotOrvexTypeText);

    const bool walking = isWalkingSaveMode(mode);
    std::string header;
    FileWriteResult result = copyHeaderText(record.path, outputPath, 0, record, record.pointCount,
                                            walking ? 0 : 1, settings, header);
    if (!result.ok())
        return result;

    // The samples written are the pointCount the header now states.
    const std::size_t count = static_cast<std::size_t>(std::max(0, record.pointCount));
    if (record.samples.size() < count)
        return cannotWrite(outputPath, {});

    os::AtomicFileWriter out;
    if (out.open(outputPath, record.path) != 0)
        return cannotWrite(outputPath, out.failureCause());
    out.write(header);
    if (walking) {
        if (beforeWalkingBlock)
            beforeWalkingBlock(record);
        bool complete = true;
        out.write(walkingCalibrationBlock(record, complete));
        // The block belongs to the header: the samples follow their own marker, as in the
        // frequency files, so that the reader finds them behind it.
        out.write("\r\n\r\nData:\r\n");
    }
    const bool written = count == 0 || out.write(record.samples.data(), count * sizeof(float));
    if (!written || out.commit() != 0)
        return cannotWrite(outputPath, out.failureCause());
    return result;
}
