/*
 * Writes the phased and re-phased spectra of a processed record as frequency files beside the
 * source, with optional panel pictures, and can move the source away once that has worked. The
 * output steps derive folders and names from the record's path, run the requested writers one
 * after another and collect failures in one result, whose status decides the move. The zoom and
 * full files come from one routine that copies the source's header, adds the parameters and the
 * data marker, and appends a checked range of samples. Write calls are not tested one by one,
 * because the atomic writer keeps a failure until commit.
 */
#include "spectrum/rephase_output.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/folders.h"
#include "platform/os/paths.h"
#include "spectrum/freq_files.h"
#include "spectrum/header_copy.h"
#include "spectrum/header_text.h"
#include "spectrum/spectrum_record.h"

namespace {

constexpr const char* kFileErrorTitle = "File Error";

// Position of the last occurrence of ext (any case) in name after its first character.
std::size_t lastNoCase(const std::string& name, std::string_view ext) {
    // The name must be longer than ext by at least one character, so a bare .dat is not matched;
    // this also keeps the unsigned subtraction below from wrapping.
    if (name.size() < ext.size() + 1)
        return std::string::npos;
    // Searches backwards and stops before 0. For a1.dat.new and .dat, pos runs from 6 down to 2,
    // and 2 is returned.
    for (std::size_t pos = name.size() - ext.size(); pos >= 1; --pos) {
        if (os::equalsNoCase(std::string_view(name).substr(pos, ext.size()), ext))
            return pos;
    }
    return std::string::npos;
}

std::string cutAtLast(std::string name, std::string_view ext) {
    const std::size_t pos = lastNoCase(name, ext);
    if (pos != std::string::npos)
        name.resize(pos);
    return name;
}

// The part of the record's spectrum a writer puts out, and the section tables' usable length.
struct Block {
    // Points into the record's array without owning it, so the record must outlive the block.
    const float* data = nullptr;
    std::int64_t count = 0;
    // False means the asked range is not in the array; a valid block may still have count 0.
    bool valid = false;
};

// Checks the range before a pointer is formed. Start 100 with count 50 needs 150 values: an array
// of 150 passes, one of 149 gives an invalid block. Negative numbers are refused first, before the
// cast to unsigned.
Block blockOf(const sig::FloatArray& values, std::int64_t start, std::int64_t count) {
    Block b;
    if (start < 0 || count < 0 || static_cast<std::uint64_t>(start + count) > values.size())
        return b;
    b.data = values.data() + start;
    b.count = count;
    b.valid = true;
    return b;
}

// The section tables, their text lines ended by CR LF, and the data marker after them.
void writeSectionTables(os::AtomicFileWriter& out, const RephaseSectionTables& tables) {
    writeRephaseSectionTables(out, tables, "\r\n");
    // The samples follow this marker directly. It uses bare line feeds, unlike the CR LF marker
    // written when there are no tables.
    out.write("\n\nData:\n");
}

// Opens outputPath and copies the source's header into it; false when it cannot be opened.
bool startWithHeader(os::AtomicFileWriter& out, const std::string& outputPath,
                     const std::string& sourcePath) {
    // Only a failed open stops the caller; a source that cannot be opened just leaves the header
    // out.
    if (out.open(outputPath, sourcePath) != 0)
        return false;
    // A failed write of the header fails the writer, and so its commit, with the cause.
    if (hdr::FileHandle source = hdr::openForReading(sourcePath))
        CopyExperimentScript_RP(source.get(), out);
    return true;
}

// Ends a file whose text is already written: an invalid block discards it, so an existing output
// stays, and a block of count 0 commits the text alone. The result of the sample write is not
// tested here because commit reports it.
int finishWith(os::AtomicFileWriter& out, const Block& block) {
    if (!block.valid) {
        out.discard();
        return -1;
    }
    if (block.count > 0)
        out.write(block.data, static_cast<std::size_t>(block.count) * sizeof(float));
    return out.commit() == 0 ? 0 : -1;
}

// Common body of the zoom, full and header-only frequency writers. The text must keep its order
// with the Data: marker last, since the binary samples start right behind it.
int storeQfd(const ProcessData& r, const std::string& outputPath, const std::string& sourcePath, int rephased,
             bool zoom, bool withData = true) {
    // Both the request and the record's own flag are needed; a request for a record that was not
    // re-phased falls back to absorption and writes no Rephased line.
    const bool asRephased = rephased != 0 && r.rephased != 0;
    const sig::FloatArray& spectrum = asRephased ? r.rephasedFull : r.absorption;
    // The zoom window is cut from the full spectrum by its start index. An invalid range is acted
    // on only at the end, in finishWith, which then discards the text already written.
    const Block block =
        zoom ? blockOf(spectrum, r.zoomStart, r.zoomCount) : blockOf(spectrum, 0, r.pointCount);
    os::AtomicFileWriter out;
    if (out.open(outputPath, sourcePath) != 0)
        return -1;
    out.write("Trevalon Frequency Datafile v1.1\r\n\r\n");
    out.write("Begin Original DAT Header Information\r\n\r\n");
    if (hdr::FileHandle source = hdr::openForReading(sourcePath))
        CopyExperimentScript_RP(source.get(), out); // a failed write fails the commit
    out.write("End Original DAT Header Information\r\n\r\n");
    out.write("Phased Data Parameters\r\n\r\n");
    std::string p = "Datatype: FREQUENCY_DOMAIN\r\n";
    p += os::formatC("Truncations: %d\r\n", r.truncations);
    p += os::formatC("Zerofills: %d\r\n", r.zerofills);
    if (zoom) {
        p += os::formatC("Zoomcount: %lld\r\n", static_cast<long long>(r.zoomCount));
        p += os::formatC("Start Index: %d\r\n", r.zoomStart);
    } else {
        p += os::formatC("Datacount: %d\r\n", r.pointCount);
        p += os::formatC("Data Points: %d\r\n", r.pointCount);
    }
    p += os::formatC("Bandwidth: %.6f\r\n", r.bandwidth);
    // The spacing comes from the full pointCount in zoom files too: bandwidth 1000 over 4000
    // points gives 0.250000. A pointCount of 0 gives 0 instead of a division by zero.
    p += os::formatC("hzppt: %.6f\r\n", r.pointCount > 0 ? r.bandwidth / r.pointCount : 0.0);
    p += os::formatC("Aterm: %.6f\r\n", r.calA);
    p += os::formatC("Bterm: %.6f\r\n", r.calB);
    p += os::formatC("Trapvoltage: %.6f\r\n", r.trapVoltage);
    p += os::formatC("OptimizedSecondorder: %.10e\r\n", r.secondOrderPhase);
    p += os::formatC("OptimizedFirstorder: %.10e\r\n", r.firstOrderPhase);
    p += zoom ? os::formatC("Zeroorder: %.10e\r\n", r.zeroOrderPhase)
              : os::formatC("Zeroorder: %.6f\r\n", r.zeroOrderPhase);
    p += os::formatC("ZeroDegrees: %d\r\n", r.zeroDegrees);
    p += os::formatC("Phased: %d\r\n", r.phased);
    out.write(p);
    if (asRephased) {
        out.write("Rephased: 1\r\n");
        // The section arrays may hold fewer entries than rephaseSections says (a short window).
        const RephaseSectionTables tables = rephaseSectionTables(r);
        if (tables.sections > 0) {
            writeSectionTables(out, tables);
        } else {
            out.write("\r\n\r\nData:\r\n");
        }
    } else {
        out.write("\r\n\r\nData:\r\n");
    }
    // The header-only file is committed without looking at the block, so a missing spectrum does
    // not fail it.
    if (!withData)
        return out.commit() == 0 ? 0 : -1;
    return finishWith(out, block);
}

// Each failure is shown through sink, but only the first is kept in result. An empty cause is
// replaced by a text that fits an invalid block, where no write has failed.
void noteFailure(RephaseOutputResult& result, const std::string& path, std::string cause, ReportSink& sink) {
    if (cause.empty())
        cause = "The spectrum to write is missing";
    sink.message(kFileErrorTitle, "Could not write the file " + path + ": " + cause);
    if (result.status == 0) {
        result.status = -1;
        result.failedPath = path;
        result.cause = std::move(cause);
    }
}

// Makes folder/sub and writes the output name there with the zoom or the full writer.
void writeOutput(const ProcessData& record, const std::string& folder, const char* sub,
                 const std::string& base, bool zoom, int rephased, RephaseOutputResult& result,
                 ReportSink& sink) {
    const std::string outFolder = os::joinPath(folder, sub);
    const std::string target = os::joinPath(outFolder, base + ".qfd");
    if (os::makeFolders(outFolder) != 0) {
        noteFailure(result, target, "The folder cannot be written", sink);
        return;
    }
    // Clears the cause of an earlier write, which could otherwise be reported for a failure that
    // sets none of its own.
    os::clearWriteFailureCause();
    const int status = zoom ? StoreQFDZoomFile(record, target, record.path, rephased)
                            : StoreQFDFile_RP(record, target, record.path, rephased);
    if (status != 0)
        noteFailure(result, target, os::lastWriteFailureCause(), sink);
}

// Makes folder/Snapshot and has host save the panel's picture there under name.
void savePicture(RephaseOutputHost& host, int panel, const std::string& folder, const std::string& name,
                 int quality, RephaseOutputResult& result, ReportSink& sink) {
    const std::string outFolder = os::joinPath(folder, "Snapshot");
    const std::string target = os::joinPath(outFolder, name);
    if (os::makeFolders(outFolder) != 0) {
        noteFailure(result, target, "The folder cannot be written", sink);
        return;
    }
    std::string cause;
    if (host.savePanelPicture(panel, target, quality, cause) != 0)
        noteFailure(result, target, cause.empty() ? "The picture of the panel could not be taken" : cause,
                    sink);
}

void moveSource(const std::string& path, const std::string& completed, RephaseOutputResult& result,
                ReportSink& sink) {
    const std::string target = os::joinPath(completed, os::fileNamePart(path));
    if (os::moveFileInto(path, target) != 0)
        noteFailure(result, target, os::lastWriteFailureCause(), sink);
}

} // namespace

void RephaseOutputHost::wait(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Fails every time and gives a cause, so an output step that asks for a picture without a host of
// its own ends with status -1 and does not move the source.
int RephaseOutputHost::savePanelPicture(int /*panel*/, const std::string& /*path*/, int /*quality*/,
                                        std::string& cause) {
    cause = "No picture of a panel can be taken here";
    return -1;
}

std::string rephaseOutputBaseName(const std::string& fileName) {
    return cutAtLast(cutAtLast(fileName, ".dat"), ".new");
}

// Only a failed write counts as an error; any other way the copy ends gives 0.
int CopyExperimentScript_RP(std::FILE* source, std::FILE* out) {
    return copySourceHeader(source, out) == HeaderCopyEnd::WriteFailed ? -1 : 0;
}

int CopyExperimentScript_RP(std::FILE* source, os::AtomicFileWriter& out) {
    return copySourceHeader(source, out) == HeaderCopyEnd::WriteFailed ? -1 : 0;
}

int StoreQFDZoomFile(ProcessData record, const std::string& outputPath, const std::string& sourcePath,
                     int rephased) {
    return storeQfd(record, outputPath, sourcePath, rephased, true);
}

int StoreQFDFile_RP(ProcessData record, const std::string& outputPath, const std::string& sourcePath,
                    int rephased) {
    return storeQfd(record, outputPath, sourcePath, rephased, false);
}

RephaseOutputResult SaveandRenameFilesThreaded(ProcessData record, int zoom, int panel, int savePhased,
                                               int saveRephased, int moveSource_, int snapshot, double delay,
                                               ReportSink& sink, RephaseOutputHost* host) {
    RephaseOutputHost plain;
    RephaseOutputHost& h = host != nullptr ? *host : plain;
    RephaseOutputResult result;
    const std::string folder = os::folderPart(record.path);
    const std::string base = rephaseOutputBaseName(os::fileNamePart(record.path));
    const std::string completed = os::joinPath(folder, "Completed");
    // A failure here does not stop the outputs, but it sets status and so prevents the move at the
    // end.
    if (os::makeFolders(completed) != 0)
        noteFailure(result, completed, "The folder cannot be written", sink);
    if (delay > 1.0)
        h.wait(delay);
    if (savePhased != 0)
        writeOutput(record, folder, "Phased", base, zoom != 0, 0, result, sink);
    if (saveRephased != 0)
        writeOutput(record, folder, "Rephased", base, zoom != 0, 1, result, sink);
    if (snapshot != 0 && panel > 0)
        savePicture(h, panel, folder, base + ".jpg", kSnapshotJpegQuality, result, sink);
    // Runs last, since the writers read the header from the source at record.path. The status also
    // covers folders and the picture, so a failed snapshot keeps the source in place too.
    if (moveSource_ != 0 && result.status == 0)
        moveSource(record.path, completed, result, sink);
    return result;
}

RephaseOutputResult SaveandRenameFilesThreadedSkinny(ProcessData record, int saveRephased, int moveSource_,
                                                     ReportSink& sink, RephaseOutputHost* host) {
    // Fixes zoom on, with no panel, phased file, snapshot or delay. With saveRephased 0 and
    // moveSource_ 1 the source is moved without a spectrum being written.
    return SaveandRenameFilesThreaded(std::move(record), 1, 0, 0, saveRephased, moveSource_, 0, 0.0, sink,
                                      host);
}

int StoreQFDFile_OfPhase(ProcessData record, const std::string& outputPath, const std::string& sourcePath) {
    return storeQfd(record, outputPath, sourcePath, 0, false, false);
}

int StorePhasedQFDasRephasedQFDFile(ProcessData record, const std::string& outputPath,
                                    const std::string& sourcePath, int rephased) {
    const ProcessData& r = record;
    os::AtomicFileWriter out;
    if (!startWithHeader(out, outputPath, sourcePath))
        return -1;
    if (rephased != 0 && r.rephased != 0) {
        out.write("Rephased: 1\r\n");
        const RephaseSectionTables tables = rephaseSectionTables(r);
        // With sections the full re-phased spectrum follows the tables; without them the zoom
        // array is written from its index 0, not offset by zoomStart.
        if (tables.sections > 0) {
            writeSectionTables(out, tables);
            return finishWith(out, blockOf(r.rephasedFull, 0, r.pointCount));
        }
        out.write("\r\n\r\nData:\r\n");
        return finishWith(out, blockOf(r.rephasedZoom, 0, r.zoomCount));
    }
    out.write("\r\n\r\nData:\r\n");
    return finishWith(out, blockOf(r.absorption, 0, r.pointCount));
}

int SaveOrvexFile(ProcessData record, const std::string& outputPath, const std::string& sourcePath) {
    const ProcessData& r = record;
    os::AtomicFileWriter out;
    if (!startWithHeader(out, outputPath, sourcePath))
        return -1;
    std::string p = os::formatC("Truncations: %d\r\n", r.truncations);
    p += os::formatC("Zerofills: %d\r\n", r.zerofills);
    p += os::formatC("Datacount: %d\r\n", r.pointCount);
    p += os::formatC("Data Points: %d\r\n", r.pointCount);
    p += "Storage Type: float\r\n";
    p += "\r\n\r\nData:\r\n";
    out.write(p);
    // The transient must hold at least pointCount values; a shorter one discards the file and
    // gives -1.
    return finishWith(out, blockOf(r.rawTransient, 0, r.pointCount));
}

int StoreQFDFileRephase_RP(ProcessData record, const std::string& outputPath) {
    const ProcessData& r = record;
    // Serves only as a range check, since the whole array is handed over below together with
    // pointCount. The record's rephased flag is not consulted.
    const Block block = blockOf(r.rephasedFull, 0, r.pointCount);
    if (!block.valid)
        return -1;
    SpectrumRecord s;
    s.domain = kDomainFrequency;
    s.collectedOn = r.collectedOn;
    s.projectCode = r.projectCode;
    s.collectedBy = r.collectedBy;
    s.date = r.date;
    s.pointCount = r.pointCount;
    s.bandwidth = r.bandwidth;
    s.calA = r.calA;
    s.calB = r.calB;
    s.trapVoltage = r.trapVoltage;
    s.secondOrderPhase = r.secondOrderPhase;
    s.firstOrderPhase = r.firstOrderPhase;
    s.zeroOrderPhase = r.zeroOrderPhase;
    s.zeroOrderDegrees = r.zeroDegrees;
    s.samples = r.rephasedFull;
    return writeVersion10QfdFile(s, outputPath, 1);
}

RephaseOutputResult SaveandRenameFiles(ProcessData record, int zoom, int panel, int savePhased,
                                       int saveRephased, int moveSource_, int snapshot, ReportSink& sink,
                                       RephaseOutputHost* host) {
    RephaseOutputHost plain;
    RephaseOutputHost& h = host != nullptr ? *host : plain;
    RephaseOutputResult result;
    const std::string folder = os::folderPart(record.path);
    std::string base = os::fileNamePart(record.path);
    // Cuts at the first match in exact case, so run7.DAT keeps its ending and gives run7.DAT.qfd,
    // and a.dat.b.dat gives a.qfd.
    for (const char* ext : {".dat", ".new"}) {
        const std::size_t pos = base.find(ext);
        if (pos != std::string::npos)
            base.resize(pos);
    }
    const std::string completed = os::joinPath(folder, "Completed");
    if (os::makeFolders(completed) != 0)
        noteFailure(result, completed, "The folder cannot be written", sink);
    // Made even when no file is asked for. The results are ignored here because writeOutput makes
    // its folder again and reports a failure.
    for (const char* sub : {"Phased", "Rephased"})
        os::makeFolders(os::joinPath(folder, sub));
    if (savePhased != 0)
        writeOutput(record, folder, "Phased", base, zoom != 0, 0, result, sink);
    if (saveRephased != 0)
        writeOutput(record, folder, "Rephased", base, zoom != 0, 1, result, sink);
    if (snapshot != 0 && panel > 0)
        savePicture(h, panel, folder, base + ".bmp", 0, result, sink);
    if (moveSource_ != 0 && result.status == 0)
        moveSource(record.path, completed, result, sink);
    return result;
}

RephaseOutputResult SaveandRenameQFDFilesThreaded(ProcessData record, int zoom, int panel, ReportSink& sink,
                                                  RephaseOutputHost* host) {
    RephaseOutputHost plain;
    RephaseOutputHost& h = host != nullptr ? *host : plain;
    RephaseOutputResult result;
    const std::string outFolder = os::joinPath(os::folderPart(record.path), "Rephased");
    // The target keeps the source's full name, extension included; no .qfd is added.
    const std::string target = os::joinPath(outFolder, os::fileNamePart(record.path));
    if (os::makeFolders(outFolder) != 0) {
        noteFailure(result, target, "The folder cannot be written", sink);
        return result;
    }
    os::clearWriteFailureCause();
    const int status = zoom != 0 ? StoreQFDZoomFile(record, target, record.path, 1)
                                 : StorePhasedQFDasRephasedQFDFile(record, target, record.path, 1);
    if (status != 0)
        noteFailure(result, target, os::lastWriteFailureCause(), sink);
    // Tried even after a failed spectrum write. The picture folder sits beside the source, not
    // inside Rephased.
    if (panel > 0)
        savePicture(h, panel, os::folderPart(record.path),
                    rephaseOutputBaseName(os::fileNamePart(record.path)) + ".jpg", kSnapshotJpegQuality,
                    result, sink);
    return result;
}
