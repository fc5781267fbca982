/*
 * Copies a data file while replacing its calibration terms, once for files with a text header and
 * once for Odyssey files. Both paths first settle where to read and write, unpacking a container
 * into a temporary place, then check the format, write the copy atomically and pack it again if
 * the source was packed. The text form is streamed: header lines pass through one at a time and
 * the data follow in bulk. The Odyssey form is read whole, patched in memory at offsets found from
 * its layout, and then stored. The temporary objects must outlive the copying, because the paths
 * in use point into them.
 */
#include "spectrum/calibration_copy.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/os/atomic_file.h"
#include "platform/os/launch.h"
#include "platform/os/paths.h"
#include "platform/os/regular_file.h"
#include "platform/os/temp_file.h"

#include "spectrum/data_file_common.h"
#include "spectrum/file_write_result.h"
#include "spectrum/header_copy.h"
#include "spectrum/header_text.h"
#include "spectrum/odyssey_file.h"
#include "spectrum/scratch_folder.h"
#include "spectrum/zip_container.h"

namespace {

constexpr std::size_t kCopyChunk = 1 << 16;

// The caller must make sure that offset + width lies within the bytes. The value 1 with width 4 is
// stored as 00 00 00 01.
void putBigEndian(std::string& bytes, std::int64_t offset, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[static_cast<std::size_t>(offset + i)] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

// A copy that could not be written: the program's write-failure message with the path and
// the cause (none for a copy refused because it would replace its own source).
void reportWriteFailure(ReportSink& sink, const std::string& path, const std::string& cause) {
    sink.message(kFileWriteErrorTitle, fileWriteErrorText(path, cause));
}

// Gives the bit pattern, not a converted number, so that putBigEndian can store a double: 1.0 is
// 3FF0000000000000 in hex.
std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

// One term is enough: A = 1e8 with a negative B passes. NaN fails both comparisons.
bool calibrationTermsGiven(double a, double b) {
    return a >= kMinimumCalibrationTerm || b >= kMinimumCalibrationTerm;
}

std::string shortestDecimal(double value) {
    char buffer[64];
    // to_chars ignores the locale and writes no terminating zero, so the string ends at
    // result.ptr. The shortest form of a double fits easily in 64 characters. 0.1 gives "0.1" and
    // 100000000.0 gives "1e+08".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

int changeOrvexCalibration(const std::string& source, const std::string& output, double a, double b,
                           const ReaderSettings& settings, ReportSink& sink) {
    const bool container = settings.zipEnabled != 0 && isContainerName(source);
    std::string readPath = source;
    std::string writePath = output;
    // Declared outside the block below because the unpacked source and the folder for the copy are
    // needed until the packing at the end.
    os::TempFile unpacked;
    ScratchFolder packing;
    if (container) {
        if (unpackToTemporary(source, settings, unpacked) != 0 ||
            !packing.create(temporaryFolder(settings), "qv-calibration-")) {
            sink.message(kUnzipErrorTitle, kUnzipErrorText);
            return -1;
        }
        readPath = unpacked.path();
        // For "run.dat.Z" the copy is first made as "run.dat.new" in the scratch folder; zip1
        // later packs it into the source's folder.
        writePath = os::joinPath(packing.path(), nameLessContainerSuffix(source) + ".new");
    }

    hdr::FileHandle in = hdr::openForReading(readPath);
    if (!in) {
        // errno must be read right after the failed open, before another call can change it. The
        // message names the source, not the temporary copy.
        sink.message(kFileInputErrorTitle, notValidFormatText(source, errno));
        return -1;
    }
    os::AtomicFileWriter out;
    // The writer also gets the path being read, so that it can refuse to replace its own source.
    if (out.open(writePath, readPath) != 0) {
        reportWriteFailure(sink, writePath, out.failureCause());
        return -1;
    }

    // The header is read in lines of at most kMaxHeaderLineBytes (a longer one in pieces) and
    // at most kMaxHeaderCopyBytes in all, so that a file without line ends or without a data
    // marker is refused after that much.
    std::size_t budget = kMaxHeaderCopyBytes;
    std::string line;
    auto nextLine = [&] {
        // The limit shrinks with the budget, so a line is never longer than what is left and the
        // subtraction below cannot wrap. A spent budget looks like the end of the file.
        if (budget == 0 || !readLineKeepingEnd(in.get(), line, std::min(kMaxHeaderLineBytes, budget)))
            return false;
        budget -= line.size();
        return true;
    };
    bool haveLine = nextLine();
    // Blank lines before the title are copied too, which keeps the header complete.
    while (haveLine && withoutEnd(line).empty()) {
        out.write(line);
        haveLine = nextLine();
    }
    if (!haveLine ||
        !(hdr::containsNoCase(line, "ORVEX Data File") || hdr::containsNoCase(line, "Trevalon Data File") ||
          hdr::containsNoCase(line, "ORVEX SWIFT File"))) {
        sink.message(kFileInputErrorTitle, kNotValidFormatText);
        return -1;
    }

    std::int32_t points = 0;
    bool keepRest = false; // the data are not "Data Points:" float32 values
    for (;;) {
        // A view into the line, valid only until the line is rewritten or the next one is read.
        const std::string_view text = withoutEnd(line);
        auto valueOf = [&text](std::string_view key) -> std::optional<std::string_view> {
            const std::size_t at = hdr::findNoCase(text, key);
            if (at == std::string_view::npos)
                return std::nullopt;
            return hdr::behind(text, at, key);
        };
        if (auto value = valueOf("Data Points:")) {
            points = hdr::parseInt(*value);
            // Every test keeps a flag that is already set, so the order of the header lines does
            // not matter and no later line can clear it.
            keepRest = keepRest || points == 16000000 || points == 32000000;
        }
        if (auto value = valueOf("Storage Type:"))
            keepRest = keepRest || hdr::contains(*value, "int") || hdr::contains(*value, "double");
        if (auto value = valueOf("expcount:"))
            keepRest = keepRest || hdr::parseInt(*value) > 1;
        if (auto value = valueOf("Collection Mode:"))
            keepRest = keepRest || hdr::containsNoCase(*value, "SED");

        // Decided on the source line, before a rewrite replaces the text it views.
        const bool marker = hdr::containsNoCase(text, "Data:");
        // The whole line is replaced but its own line end is kept: "Source Coeff0: 5" with CR LF
        // becomes "Source Coeff0:1e+08" with CR LF for A = 1e8. A header without these lines gets
        // none added.
        if (hdr::containsNoCase(text, "Source Coeff0:"))
            line = "Source Coeff0:" + shortestDecimal(a) + std::string(endOf(line));
        else if (hdr::containsNoCase(text, "Source Coeff1:"))
            line = "Source Coeff1:" + shortestDecimal(b) + std::string(endOf(line));
        out.write(line);
        // The marker line has been written by now, and the input stands at the first data byte.
        if (marker)
            break;
        if (!nextLine()) {
            sink.message(kFileInputErrorTitle, kNoDataMarkerText);
            return -1;
        }
    }
    if (points <= 0) {
        sink.message(kFileInputErrorTitle, kNoDataCountText);
        return -1;
    }
    // 1000 points copy 4000 bytes, while -1 copies up to the end of the file. The count is widened
    // first, since four times more than 536870911 points would overflow 32 bits.
    if (!copyBytes(in.get(), out, keepRest ? -1 : std::int64_t{points} * 4)) {
        // A write that failed is the output's fault, not a short input.
        if (!out.failureCause().empty())
            reportWriteFailure(sink, writePath, out.failureCause());
        else
            sink.message(kFileInputErrorTitle, kTruncatedBlockText);
        return -1;
    }
    in.reset();
    // The copy appears under its final name only here, so zip1 must come after the commit.
    if (out.commit() != 0) {
        reportWriteFailure(sink, writePath, out.failureCause());
        return -1;
    }
    if (container && zip1(writePath, folderOf(source)) != 0) {
        sink.message(kUnzipErrorTitle, kZipErrorText);
        return -1;
    }
    return 0;
}

int changeOdysseyCalibration(const std::string& source, const std::string& output, double a, double b,
                             const ReaderSettings& settings, ReportSink& sink) {
    const bool container = settings.zipEnabled != 0 && isContainerName(source);
    std::string readPath = source;
    std::string writePath = output;
    // The archiver gets a folder to unpack into, and the file is then expected under the
    // container's name less its suffix: "scan.odyssey" for "scan.odyssey.Z".
    ScratchFolder unpackFolder;
    if (container) {
        if (!unpackFolder.create(temporaryFolder(settings), "qv-odyssey-") ||
            unzipWithArchiver(source, unpackFolder.path(), settings) != 0) {
            sink.message(kUnzipErrorTitle, kUnzipErrorText);
            return -1;
        }
        readPath = os::joinPath(unpackFolder.path(), nameLessContainerSuffix(source));
        writePath = os::joinPath(folderOf(source), nameLessContainerSuffix(source) + ".new");
    }

    hdr::FileHandle in = hdr::openForReading(readPath);
    if (!in) {
        sink.message(kOdysseyNotFoundTitle, os::openRefusalText(source, errno, kOdysseyNotFoundText));
        return -1;
    }
    // The layout is checked on the file before the file is read whole, so that what is no
    // Odyssey file (a huge file of anything) is refused without reading it.
    OdysseyLayout layout;
    bool patched = odyssey::readLayout(in.get(), hdr::bytesLeft(in.get()), layout);
    std::string bytes;
    if (patched) {
        // Reading the layout moved the file position, and the buffer must hold the file from byte
        // 0 for the entry offsets to fit.
        std::rewind(in.get());
        std::string buffer(kCopyChunk, '\0');
        std::size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0)
            bytes.append(buffer.data(), got);
    }
    const auto fileSize = static_cast<std::int64_t>(bytes.size());
    // Read again with the number of bytes actually held, so that the layout is checked against the
    // buffer to be patched and not against the earlier size.
    patched = patched && odyssey::readLayout(in.get(), fileSize, layout);
    if (patched) {
        patched = odyssey::forEachEntry(in.get(), fileSize, layout, [&](const OdysseyEntry& entry) {
            // Name and type must both match, because the type decides how the entry is patched: an
            // int32 sits in the entry itself, 8 bytes in, while a data block lies elsewhere.
            if (entry.name == "Calib_Type" && entry.typeCode == kOdysseyInt32) {
                putBigEndian(bytes, entry.entryOffset + 8, 1, 4);
            } else if (entry.name == "Calib_Coefficient_Table" && entry.typeCode == kOdysseyDataBlock) {
                const std::int64_t at = odyssey::calibrationBlockOffset(layout, entry);
                // Checked before any of the five values is written, as putBigEndian has no bounds
                // check of its own.
                if (at + odyssey::kCalibrationBlockSize > fileSize)
                    return false;
                const double values[5] = {a, b, 0.0, 0.0, 0.0};
                // Each value takes 8 bytes, so A goes to at, B to at + 8 and the last zero to at +
                // 32.
                for (int i = 0; i < 5; ++i)
                    putBigEndian(bytes, at + 8 * i, bitsOf(values[i]), 8);
            }
            return true;
        });
    }
    in.reset();
    if (!patched) {
        sink.message(kOdysseyErrorTitle, kNotOdysseyText);
        return -1;
    }
    // Nothing was written to disk before this point; all changes were made in the buffer.
    if (os::writeFileAtomically(writePath, bytes, readPath) != 0) {
        reportWriteFailure(sink, writePath, os::lastWriteFailureCause());
        return -1;
    }
    if (container) {
        int status = 0;
        // Two results must be zero: that of starting the program and the exit status it left.
        // "scan.odyssey.new" is packed as "scan.odyssey.new.Z" beside the source.
        if (os::runProgram({settings.zipToolPath, "-min", "-a", writePath + ".Z", writePath}, status) != 0 ||
            status != 0) {
            sink.message(kUnzipErrorTitle, kZipErrorText);
            return -1;
        }
        // The unpacked copy is removed only once the archiver has succeeded, since until then it
        // is the only result.
        std::remove(writePath.c_str());
    }
    return 0;
}
