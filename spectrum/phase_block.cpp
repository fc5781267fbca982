/*
 * Reads the stored result of a phase optimisation from header lines into a record, and writes the
 * same keys into a copy of a data file. Reading goes line by line: the caller finds the opening
 * line, then hands over each later line, and the constants build up the record's zero-order phase.
 * Writing streams the source header to an output that replaces its target only at commit, inserts
 * the block on the way, then copies the samples. A container source is unpacked first and the
 * finished copy packed last, so the commit must come before the packing.
 */
#include "spectrum/phase_block.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <numbers>

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/paths.h"
#include "platform/os/regular_file.h"
#include "platform/os/temp_file.h"

#include "spectrum/dat_writer.h"
#include "spectrum/data_file_common.h"
#include "spectrum/file_write_result.h"
#include "spectrum/header_copy.h"
#include "spectrum/header_text.h"
#include "spectrum/scratch_folder.h"
#include "spectrum/zip_container.h"

bool isPhaseBlockStart(std::string_view line) {
    return hdr::containsNoCase(line, "Phase Parameters:");
}

// Radians and whole degrees are stored together so that they can't drift apart; pi/2 gives 90
// degrees. Change the phase through this function, not by writing the field.
void setZeroOrderPhase(SpectrumRecord& record, double radians) {
    record.zeroOrderPhase = radians;
    record.zeroOrderDegrees = hdr::roundToInt(radians * 180.0 / std::numbers::pi);
}

bool readPhaseBlockLine(std::string_view line, SpectrumRecord& record, PhaseBlockReader reader) {
    const bool v4 = reader == PhaseBlockReader::Version4;
    // Shared by the lambdas below: has() stores where the key was found, and real() and integer()
    // parse from there. They are valid only after a has() with the same key returned true.
    std::size_t pos = std::string_view::npos;
    auto has = [&](std::string_view key) {
        pos = hdr::findNoCase(line, key);
        return pos != std::string_view::npos;
    };
    auto real = [&](std::string_view key) { return hdr::parseReal(hdr::behind(line, pos, key)); };
    auto integer = [&](std::string_view key) { return hdr::parseInt(hdr::behind(line, pos, key)); };

    if (has("Optimized Sweep Rate:")) {
        record.sweepRate = real("Optimized Sweep Rate:");
        // The sweep rate is also stored unconverted as the second-order term, just as the delay
        // below doubles as the first-order term.
        record.secondOrderPhase = record.sweepRate;
    } else if (has("Optimized Delay:")) {
        record.phaseDelay = real("Optimized Delay:");
        record.firstOrderPhase = record.phaseDelay;
    } else if (v4 && has("Excite Duration:")) {
        record.exciteDuration = real("Excite Duration:");
    } else if (has("Final Frequency:")) {
        record.finalFrequency = real("Final Frequency:");
    } else if (has("Initial Frequency:")) {
        record.initialFrequency = real("Initial Frequency:");
    } else if (has("Initial Constant:")) {
        record.initialConstant = real("Initial Constant:");
        // Version 4 adds to whatever phase the record already holds, so that must be at its start
        // value before the block is read. From 0, an optimised constant of 1.25 and an initial one
        // of 0.5 give 1.75 in either order; version 3 gives 1.25. A repeated line adds again for
        // version 4.
        if (v4)
            setZeroOrderPhase(record, record.zeroOrderPhase + record.initialConstant);
    } else if (has("Optimized Constant:")) {
        record.optimizedConstant = real("Optimized Constant:");
        setZeroOrderPhase(record,
                          v4 ? record.zeroOrderPhase + record.optimizedConstant : record.optimizedConstant);
    } else if (has("Detection BW:")) {
        record.detectionBw = integer("Detection BW:");
    } else if (has("Use Phase Delay F:")) {
        record.usePhaseDelayF = integer("Use Phase Delay F:");
    } else {
        // No key matched, so the record is unchanged. An "Excite Duration:" line ends here for
        // version 3.
        return false;
    }
    return true;
}

std::string phaseBlockText(const PhaseCoeffValues& v) {
    std::string text = "Phase Parameters:\n";
    text += os::formatC("Optimized Sweep Rate:%.17g\n", v.sweepRate);
    text += os::formatC("Optimized Delay:%.17g\n", v.delay);
    text += os::formatC("Optimized Constant:%.17g\n", v.constant);
    text += os::formatC("Final Frequency:%.17g\n", v.finalFrequency);
    text += os::formatC("Initial Frequency:%.17g\n", v.initialFrequency);
    text += os::formatC("Initial Constant:%.17g\n", v.initialConstant);
    // The bandwidth is a double and is written as a real, while the reader above takes this key
    // with the integer parser.
    text += os::formatC("Detection BW:%.17g\n", v.detectionBandwidth);
    text += os::formatC("Use Phase Delay F:%i\n", v.useDelayFlag);
    text += "\n";
    return text;
}

namespace {

struct HeaderCopy {
    std::int64_t points = 0; // the count of the last "Data Points:" line, shifted
    bool sawCount = false;
};

// Tells the sink and returns the default result, status -1 with an empty path, so a caller can
// refuse in a single return statement.
PhaseCoeffSaveResult refuse(ReportSink& sink, const char* title, const char* text) {
    sink.message(title, text);
    return {};
}

PhaseCoeffSaveResult cannotWriteTo(ReportSink& sink, const std::string& path, const std::string& cause) {
    sink.message(kFileWriteErrorTitle, fileWriteErrorText(path, cause));
    return {};
}

} // namespace

PhaseCoeffSaveResult Save_ORVEX_Phase_Coeff(const std::string& sourcePath, const std::string& destinationPath,
                                            const PhaseCoeffValues& values, int truncationShift,
                                            const ReaderSettings& settings, ReportSink& sink) {
    const bool zipped = settings.zipEnabled != 0 && isContainerName(sourcePath);
    std::string readPath = sourcePath;
    std::string writePath = destinationPath;
    // Both temporaries live to the end of the function because the source is read from one and the
    // packing reads the finished copy from the other. The writer is declared later and so is
    // destroyed before them.
    os::TempFile unpacked;
    ScratchFolder packing;
    if (zipped) {
        // The copy is made under its final name in a folder of its own, so that the entry of
        // the container is named after it and no file beside the source is touched before the
        // container is complete.
        if (unpackToTemporary(sourcePath, settings, unpacked) != 0 ||
            !packing.create(temporaryFolder(settings), "qv-unpacked-"))
            return refuse(sink, kUnzipErrorTitle, kUnzipErrorText);
        readPath = unpacked.path();
        writePath = os::joinPath(packing.path(), nameLessContainerSuffix(sourcePath) + ".new");
    } else if (destinationPath == sourcePath || os::sameFile(sourcePath, destinationPath)) {
        // Equal text is tested first; sameFile also catches one file reached under two different
        // names. A container source needs no such test, since its copy is made in the scratch
        // folder.
        return refuse(sink, kSameFileTitle, kSameFileText);
    }

    hdr::FileHandle in(os::openRegularFile(readPath));
    if (!in)
        return refuse(sink, kFileInputErrorTitle, notValidFormatText(sourcePath, errno).c_str());
    os::AtomicFileWriter out;
    if (out.open(writePath, readPath) != 0)
        return cannotWriteTo(sink, writePath, out.failureCause());

    // Leading empty lines are copied; the first other line must carry the magic.
    std::size_t budget = kMaxPhdHeaderBytes;
    std::string line;
    bool haveLine = readLineKeepingEnd(in.get(), line, budget);
    while (haveLine && withoutEnd(line).empty()) {
        // The budget is unsigned and is also the limit given to the next read, so a line must
        // never be longer than what is left, or the subtraction would wrap.
        budget -= line.size();
        out.write(line);
        haveLine = readLineKeepingEnd(in.get(), line, budget);
    }
    if (!haveLine ||
        !(hdr::containsNoCase(line, "ORVEX Data File") || hdr::containsNoCase(line, "Trevalon Data File") ||
          hdr::containsNoCase(line, "ORVEX SWIFT File")))
        return refuse(sink, kFileInputErrorTitle, kNotValidFormatText);

    const std::string block = phaseBlockText(values);
    // Keeps the shift within what the 64-bit count allows, as a negative shift is undefined. A
    // shift of 1 turns 1048576 points into 524288.
    const int shift = std::clamp(truncationShift, 0, 31);
    HeaderCopy header;
    // The first pass handles the line already read above, the one with the magic.
    for (;;) {
        budget -= line.size();
        const std::string_view text = withoutEnd(line);
        const std::size_t at = hdr::findNoCase(text, "Data Points:");
        if (at != std::string_view::npos) {
            const std::int64_t value = hdr::parseInt(hdr::behind(text, at, "Data Points:"));
            // Shifted as a count: rounded down, also for a (refused) negative value.
            header.points = value >= 0 ? value >> shift : -((-value) >> shift);
            header.sawCount = true;
            // Replaces the whole line but keeps its own line end. The view named text points into
            // the old contents, so it must not be used after this assignment; the marker test
            // below takes a new view.
            line = os::formatC("Data Points: %lld", static_cast<long long>(header.points)) +
                   std::string(endOf(line));
        }
        if (hdr::containsNoCase(line, "Data Parameters:"))
            out.write(block);
        out.write(line);
        // Tested after the write, so the marker line itself is copied and the source then stands
        // at the first sample.
        if (hdr::containsNoCase(withoutEnd(line), "Data:"))
            break;
        // A header that runs on past what any reader takes has no marker the writer can find.
        if (budget == 0 || !readLineKeepingEnd(in.get(), line, budget))
            return refuse(sink, kFileInputErrorTitle, kNoDataMarkerText);
    }

    if (!header.sawCount || header.points <= 0)
        return refuse(sink, kFileInputErrorTitle, kNoDataCountText);
    // The cap applies to the shifted count and comes before the multiplication by 4 that gives the
    // byte count.
    if (header.points > kMaxPointCount)
        return refuse(sink, kFileInputErrorTitle, kCountTooLargeText);
    if (!hdr::holds(in.get(), header.points, 4))
        return refuse(sink, kFileInputErrorTitle, kTruncatedBlockText);
    if (!copyBytes(in.get(), out, header.points * 4)) {
        // A failed copy can come from either side: a cause recorded by the writer means the output
        // failed, otherwise the source ended early.
        if (!out.failureCause().empty())
            return cannotWriteTo(sink, writePath, out.failureCause());
        return refuse(sink, kFileInputErrorTitle, kTruncatedBlockText);
    }
    in.reset();
    if (out.commit() != 0)
        return cannotWriteTo(sink, writePath, out.failureCause());

    if (!zipped)
        return {0, writePath};
    const std::string folder = folderOf(sourcePath);
    // Packs the committed copy into the source's folder: "run.Z" gives the entry "run.new" and the
    // container "run.new.Z" beside it.
    if (zip1(writePath, folder) != 0)
        return refuse(sink, kUnzipErrorTitle, kZipErrorText);
    return {0, containerPathFor(writePath, folder)};
}
