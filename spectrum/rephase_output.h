#pragma once
// The output step of the batch re-phasing workers: the phased and the re-phased spectrum of a
// ProcessData record as frequency files in folders beside the source ("Phased", "Rephased"),
// and the source moved into "Completed". Runs on a worker's pool thread; each call works on its
// own copy of the record and its own files.
//
// Output names: the source's file name with its last ".dat" (any case, found after the first
// character) removed, then likewise its last ".new", plus ".qfd". Files are written through the
// atomic writer, so a failed write leaves no half file and an older output as it was.
#include <string>

#include "spectrum/process_data.h"

namespace os {
class AtomicFileWriter;
}
#include "spectrum/report_sink.h"

// The output base name of a source file name: "a1.dat" and "a1.dat.new" give "a1",
// "run7.DAT" gives "run7", "x" gives "x".
std::string rephaseOutputBaseName(const std::string& fileName);

// Copies the source's first line (unless empty) and every following line up to, not
// including, the first line that holds "Data:" (any case) into out, each ended by CR LF
// (the shared copySourceHeader). Returns 0, or -1 when a write to out failed.
int CopyExperimentScript_RP(std::FILE* source, std::FILE* out);
// The same into a writer, which keeps the cause of a failed write and fails its commit.
int CopyExperimentScript_RP(std::FILE* source, os::AtomicFileWriter& out);

// The zoom-window frequency file: the copied header between "Begin Original DAT Header
// Information" and "End Original DAT Header Information", the parameter block with
// "Zoomcount: " and "Start Index: ", and the zoomCount values from zoomStart of absorption
// (rephased 0) or of rephasedFull (rephased 1 and the record's rephased set, with the section
// tables). 0 when every value was written; -1 otherwise (nothing replaced).
int StoreQFDZoomFile(ProcessData record, const std::string& outputPath, const std::string& sourcePath,
                     int rephased);
// The same with "Datacount: " and "Data Points: " and all pointCount values.
int StoreQFDFile_RP(ProcessData record, const std::string& outputPath, const std::string& sourcePath,
                    int rephased);

// ---- Writers and output steps that no command calls

// The full writer's header and data marker, without any data. 0 or -1.
int StoreQFDFile_OfPhase(ProcessData record, const std::string& outputPath, const std::string& sourcePath);
// The copied header followed directly by the re-phase part and the data: rephased 0 writes the
// pointCount values of absorption; rephased 1 (and the record re-phased) "Rephased: 1", the
// section tables (as many as the arrays hold, at most rephaseSections) and the pointCount
// values of rephasedFull, or, without sections, the zoomCount values of rephasedZoom. 0 or -1.
int StorePhasedQFDasRephasedQFDFile(ProcessData record, const std::string& outputPath,
                                    const std::string& sourcePath, int rephased);
// A transient file: the copied header, "Truncations: ", "Zerofills: ", "Datacount: ", "Data
// Points: " (pointCount) and "Storage Type: float" (the block is float32 whatever the source's
// storage was, and a later key line wins in the readers), then "Data:" and the pointCount values
// of rawTransient. 0 or -1.
int SaveOrvexFile(ProcessData record, const std::string& outputPath, const std::string& sourcePath);
// The version 1.0 frequency file (writeVersion10QfdFile) of the record's header values with
// the pointCount values of rephasedFull ("Phased: 1"). 0 or -1.
int StoreQFDFileRephase_RP(ProcessData record, const std::string& outputPath);

// What an output step asks of its caller besides messages: the pause before the writes and the
// picture of a panel. The engine knows no panel: the caller decides how a picture is taken (the
// batch commands have it taken on the user-interface thread). This default pauses the calling
// thread and has no picture to give.
class RephaseOutputHost {
public:
    virtual ~RephaseOutputHost() = default;
    // Pauses for seconds (the step asks only for delays above 1.0 s).
    virtual void wait(double seconds);
    // Saves a picture of the whole of panel at path: a JPEG file of the quality (1 .. 100), or a
    // BMP file when quality is 0. 0 when written; otherwise -1 with why in cause.
    virtual int savePanelPicture(int panel, const std::string& path, int quality, std::string& cause);
};

// The quality of the JPEG pictures of the output steps.
inline constexpr int kSnapshotJpegQuality = 80;

// What the output step did, for the worker's report.
struct RephaseOutputResult {
    int status = 0;         // 0: every requested file written (and the source moved when asked)
    std::string failedPath; // the first output or move that failed
    std::string cause;      // why, in the system's words
};

// The output step: makes "Completed"; waits delay seconds (through host) when above 1.0; writes
// the phased ("Phased", rephased 0) and the re-phased ("Rephased", rephased 1) file when asked,
// with the zoom writer (zoom 1) or the full one (zoom 0); with snapshot and a panel above 0,
// makes "Snapshot" and has host save the panel's picture there as <output name>.jpg, JPEG
// quality 80 (panel 0, which the workers pass, takes no picture); then, only when every
// requested write succeeded, moves the source into "Completed" under its own name. A failure is
// told through sink as "File Error" / "Could not write the file <path>: <cause>" and leaves the
// source where it was. host null: the default host (a plain pause, no pictures).
RephaseOutputResult SaveandRenameFilesThreaded(ProcessData record, int zoom, int panel, int savePhased,
                                               int saveRephased, int moveSource, int snapshot, double delay,
                                               ReportSink& sink, RephaseOutputHost* host = nullptr);

// The earlier output step: makes "Completed", "Phased" and "Rephased", cuts the name at the
// first ".dat" and then the first ".new" (exact case), writes as SaveandRenameFilesThreaded
// (no delay), saves the panel's picture as Snapshot/<name>.bmp with snapshot and a panel above
// 0, and moves the source when asked and every write succeeded.
RephaseOutputResult SaveandRenameFiles(ProcessData record, int zoom, int panel, int savePhased,
                                       int saveRephased, int moveSource, int snapshot, ReportSink& sink,
                                       RephaseOutputHost* host = nullptr);
// Writes only the re-phased file, under the source's own file name in "Rephased", with
// StoreQFDZoomFile (zoom 1) or StorePhasedQFDasRephasedQFDFile, and the panel's picture (a
// panel above 0) as Snapshot/<output name>.jpg; moves nothing.
RephaseOutputResult SaveandRenameQFDFilesThreaded(ProcessData record, int zoom, int panel, ReportSink& sink,
                                                  RephaseOutputHost* host = nullptr);

// The prephase pipeline's output step: the re-phased zoom file into "Rephased" when
// saveRephased, then the move into "Completed" when moveSource (only after a successful write).
RephaseOutputResult SaveandRenameFilesThreadedSkinny(ProcessData record, int saveRephased, int moveSource,
                                                     ReportSink& sink, RephaseOutputHost* host = nullptr);
