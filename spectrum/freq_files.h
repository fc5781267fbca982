#pragma once
// The program's own frequency files: QFD (".qfd") holds a processed frequency-domain
// spectrum: the header of the file it came from, the parameters of its frequency axis and
// phase, and the samples of its zoom window (the excitation band) as float32, which the
// reader expands to the full point count again. WCD (".wcd") is a QFD file that also
// carries the walking-calibration block; the same block follows the header of the
// program's own transient files.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "spectrum/header_text.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_options.h"
#include "spectrum/spectrum_record.h"

namespace os {
class AtomicFileWriter;
}

namespace os {
class AtomicFileWriter;
}

// Reads a QFD or WCD file, positioned after its first line, into the record. Closes the
// file. 0, or -1 after a message to the sink. A frequency file leaves phasing mode 0 (the
// caller's DataFileExtras say so).
int readFrequencyData(hdr::FileHandle file, SpectrumRecord& record, ReportSink& sink);

// The frequency-file reader of the Dual command: as readFrequencyData, calibration type 0; only the
// keys of the collection, the point count, bandwidth, calibration, trap voltage, phase and
// "Phased: " lines are read; a line beginning with "Data:" ends the header; then one
// float32 block of the point count (or the acquired count). No zoom window, truncation,
// zero-fill, re-phase, walking or score sections. Closes the file. 0, or -1 after a message.
int readFrequencyDataDual(hdr::FileHandle file, SpectrumRecord& record, ReportSink& sink);

// Writes a QFD file from a private copy of a record (with the walking block when
// withWalking is set), replacing outputPath only when the whole file was written. The
// header of the source file is copied first (a ".Z" source unpacked as the settings say);
// "Phased:" is 1 for a re-phased record and phasingMode (the program's phasing mode, 0 or
// 1) otherwise. beforeWalkingBlock, when given, is called with the copy just before its
// walking block is written. -2 when the record is not a frequency-domain spectrum (nothing
// written), 0 when the data block was written completely, -1 otherwise.
int writeQfdFile(SpectrumRecord record, const std::string& outputPath, const std::string& sourcePath,
                 int withWalking, const ReaderSettings& settings, int phasingMode,
                 const std::function<void(const SpectrumRecord&)>& beforeWalkingBlock = {});

// Writes the older frequency-file layout (version 1.0) from a record: the header texts,
// the axis and phase parameters ("Phased:" is phasingMode, 0 or 1) and all pointCount
// samples, replacing outputPath only when the whole file was written. The two optimized
// phase terms are written in exponent form so that their small values survive. -2 when
// the record is not a frequency-domain spectrum (nothing written), 0 when every sample was
// written, -1 otherwise. StoreQFDFileRephase (spectrum/commands) writes it with the
// program's phasing mode.
int writeVersion10QfdFile(const SpectrumRecord& record, const std::string& outputPath, int phasingMode);

// The re-phasing section tables a frequency file carries: their count (the record's
// rephaseSections, at most the length of each of the three arrays, which a short window may
// leave shorter) and the arrays.
struct RephaseSectionTables {
    std::int32_t sections = 0;
    const std::int32_t* starts = nullptr;
    const std::int32_t* ends = nullptr;
    const double* dTerms = nullptr;
};
template <class Record> RephaseSectionTables rephaseSectionTables(const Record& r) {
    RephaseSectionTables t;
    t.sections = static_cast<std::int32_t>(std::min<std::int64_t>(
        {std::max(0, r.rephaseSections), static_cast<std::int64_t>(r.rephaseStarts.size()),
         static_cast<std::int64_t>(r.rephaseEnds.size()),
         static_cast<std::int64_t>(r.rephaseDTerms.size())}));
    t.starts = r.rephaseStarts.data();
    t.ends = r.rephaseEnds.data();
    t.dTerms = r.rephaseDTerms.data();
    return t;
}

// Writes the section tables: "Rephase Sections: " n and "Rephase Section Initial Indexes as
// Int32:", each ended by textLineEnd, then as raw bytes the n int32 starts, two LF, "Rephase
// Section Final Indexes as Int32:", LF, the n int32 ends, two LF, "Rephase D Terms as Real64:",
// LF and the n float64 terms.
void writeRephaseSectionTables(os::AtomicFileWriter& out, const RephaseSectionTables& tables,
                               const char* textLineEnd);

// The walking-calibration block of the record as it is written into a file: the text,
// then the region values as little-endian float64. complete is false when the record
// declares more regions than it holds (only those held are in the block).
std::string walkingCalibrationBlock(const SpectrumRecord& record, bool& complete);

// Appends the walking-calibration block of the record to the file: the file with the
// block is written under a temporary name and renamed over it, so the file is unchanged
// unless all of it was written. 0, or -1 when not every region value was written.
int appendWalkingCalibration(const SpectrumRecord& record, const std::string& path);

// Copies the header lines of an open source into an open output (lines end in CR LF):
// up to, not including, the first line holding "Data:"; up to a walking block, which is
// skipped in the source; or up to and including a line holding "Rephased: 1" (the shared
// copySourceHeader, so at most kMaxHeaderCopyBytes are read). Returns 0, or -1 when a write
// to output failed.
int CopyExperimentScript(std::FILE* source, std::FILE* output, int flag);
// The same into a writer, which keeps the cause of a failed write and fails its commit.
int CopyExperimentScript(std::FILE* source, os::AtomicFileWriter& output, int flag);

// Moves the source past a walking block: reads up to the line holding
// "Walking Calibration Regions =" and skips its region values. -1 when it skipped a
// block, 0 otherwise (also at once for a non-zero flag).
int DealWithWalkingCal(std::FILE* source, int flag);

// The zoom window from the excitation band (startIndex, zoomCount, hzppt, zoomValid).
// Without a usable band (no excitation frequencies, or a band wholly outside the
// spectrum) the window is the whole spectrum. Returns 0.
int CalculateZoomDataParameters(SpectrumRecord& record);

// Clears the samples outside the excitation band and makes the band the zoom window;
// without a usable band the whole spectrum stays and is the window. Returns 0.
int ConvertFullQFDtoReducedQFD(SpectrumRecord& record);

// Output names derived from a source path (the file name's own extensions ".dat", ".new"
// and a container's ".Z" are dropped, in any case).
std::string qfdFileName(const std::string& sourcePath);
std::string wcdFileName(const std::string& sourcePath);
std::string rephasedQfdFileName(const std::string& sourcePath);
// The QFD file in the folder "Phased" beside the source.
std::string phasedQfdFileName(const std::string& sourcePath);

// The point count a frequency-file reader derives from a "Datacount:" value and the file's
// truncation and zero-fill counts: the count (after the large-count rule) doubled once for
// each zero fill above 1 and halved once per truncation. -1 when it would not fit a point
// count.
std::int32_t frequencyFilePointCount(std::int32_t datacount, std::int32_t truncations,
                                     std::int32_t zerofills);

// Reads the region values of a walking block (regionCount regions of four float64 values:
// A, start frequency, B, end frequency) from the file position into the record.
// nullptr on success, or the text of the reader's message.
const char* readWalkingRegions(std::FILE* file, SpectrumRecord& record, std::int32_t regionCount);
// Gives the regions of a walking table read from a file the m/z of their two calibrants,
// from each region's own law at its frequencies and the record's trap voltage.
void setCalibrantMassesFromRegionLaw(SpectrumRecord& record);
