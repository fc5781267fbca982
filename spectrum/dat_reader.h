#pragma once
// The DAT file (the data station's transient file and the program's own copies of it):
// a header of keyed text lines, a data marker line, and a little-endian block of samples.
// readOrvexData reads any supported file into a record: it unpacks ".Z" containers,
// recognises the first line and hands the open file to the reader of its version (or to
// the frequency-file reader). Every count read from a file is checked against what the
// file holds before anything is allocated or read. The readers know no panel: messages
// go to the caller's sink, and what is meant for the user's eyes comes back in
// DataFileExtras (Get_Orvex_Data in windows/data_file_reading.h shows both).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/temp_file.h"

#include "spectrum/data_file_common.h"
#include "spectrum/header_text.h"
#include "spectrum/report_sink.h"
#include "spectrum/sed_set.h"
#include "spectrum/spectrum_options.h"
#include "spectrum/spectrum_record.h"

// The text for a kUnzip code of unpacking archivePath into the temporary folder of the
// settings: a container too large to be a data file and a temporary folder without room
// for it are named as such; other failures are kUnzipErrorText.
std::string unzipErrorText(int code, const std::string& archivePath, const ReaderSettings& settings);

// The message of a version 3 or 4 header whose voltage scale is zero.
inline constexpr const char* kVoltageScaleTitle = "error";
inline constexpr const char* kVoltageScaleText =
    "Experiment script error voltage scale was set to zero. Reset to 1.0.";

// What a data file's first line declared it to be.
enum class DataFileFormat {
    None,        // no first line was looked at: the ".Z" container could not be unpacked
    NotDataFile, // the file cannot be opened, is empty, or its first line names no known format
    Version20,   // "ORVEX Data File v2.0"
    Version30,   // "ORVEX Data File v3", and "ORVEX SWIFT File"
    Version40,   // "ORVEX Data File v4", "Trevalon Data File v4"
    Unversioned, // the DAT magic without a known version
    Frequency,   // "Trevalon Frequency Datafile v1" (QFD, WCD)
};

// Longest comment text a reader keeps.
inline constexpr std::size_t kMaxCommentLength = 1023;

// What a reader takes from a file beside the record: which format the file had, and the
// header values that are shown to the user rather than kept in the record. A value is
// present when the header had its line (the last such line counts), also when the read
// failed later on.
struct DataFileExtras {
    DataFileFormat format = DataFileFormat::None;
    // The comment block (after "Comment :", up to "End of Comment"), lines joined, at most
    // kMaxCommentLength characters; absent when the header had none or it had no end.
    std::optional<std::string> comment;
    // "Phased_Zero=" (the zero-order phase in radians as the record took it),
    // "Phased_First=" and "Phased_Intercept=".
    std::optional<double> phasedZero;
    std::optional<double> phasedFirst;
    std::optional<std::int32_t> phasedIntercept;
    // Present when the header declared an SED set and the first signal was read.
    std::optional<SedSetResult> sedSet;
    // The phasing mode the read leaves for the program (gPhasingMode of the commands): 1
    // while a set read in dual mode owns the data, 0 otherwise. Every read that starts
    // from a path decides it, and so do a header's collection mode, a failed version 3 or
    // 4 read and a frequency file; absent when the read left it as it was.
    std::optional<int> phasingMode;
    // The unpacked copy of a ".Z" container that held an SED set: kept while the set's
    // windows are prepared, which read the excitation band from the file.
    std::shared_ptr<os::TempFile> unpackedCopy;
};

// Reads the data file at path into the record (of a slot the caller has claimed and
// reset): unpacks a ".Z" container (while the settings' zipEnabled is set) into a temporary
// copy that goes when the read ends, recognises the first line and reads the file with the
// reader of its format. Messages go to the sink. An unversioned file does not state its
// detect mode and reference frequency; the caller asks the user for them. sedSetRoom is
// the number of further signals of an SED set the caller can place (see readSedSet).
// 0 on success, -1 after a message.
int readOrvexData(const std::string& path, SpectrumRecord& record, const ReaderSettings& settings,
                  DataFileExtras& extras, ReportSink& sink, int sedSetRoom = kNoSedSetRoom);

// The readers of File > Open > "Dual Trevalon File...", which expect the first signal of a
// set behind a line holding "SED:" (the header keys and differences of each are in
// dat_reader.cpp).
enum class DualReader {
    Version20,         // "SED:" ends the header; one float32 block, never a set
    Version30,         // "SED:" ends the header; the second block follows a line holding "Data:"
    Version40,         // a line beginning with "SED:" ends the header; as Version30 after it
    Version40SedData,  // a line beginning with "SED Data:" ends the header; never a set
    Version40SedData2, // a line beginning with "SED Data2:" ends the header; never a set
    Frequency,         // a frequency file read with a short list of keys; never a set
    Unversioned,       // the unversioned reader with its block behind a line holding "SED Data:"
    UnversionedData2,  // the same behind a line holding "SED Data2:"
};

// Reads the data file at path as the Dual dispatcher does: as readOrvexData (path into
// the record, phasing mode 0, ".Z" unpacked, first line recognised) but with the Dual
// readers; the record's re-phase arrays are left alone. A file without a version hands its
// block to the unversioned reader behind unversionedMarker: "SED Data:" or "SED Data2:".
// A SWIFT file is read by the plain version 3 reader. 0, or -1 after a message.
int readOrvexDataSed(const std::string& path, SpectrumRecord& record, std::string_view unversionedMarker,
                     const ReaderSettings& settings, DataFileExtras& extras, ReportSink& sink,
                     int sedSetRoom = kNoSedSetRoom);

// One Dual reader, given the file positioned after its first line: resets the record, reads
// header and blocks, closes the file. 0, or -1 after a message.
int readOrvexDataSedAs(hdr::FileHandle file, SpectrumRecord& record, DualReader reader,
                       DataFileExtras& extras, ReportSink& sink, int sedSetRoom = kNoSedSetRoom);

// The reader of one format, given the file positioned after its first line: resets the
// record, reads header and samples, and closes the file on every path. format is one of
// the readable formats (Version20 to Frequency) and is stored in extras. 0, or -1 after a
// message.
int readOrvexDataAs(hdr::FileHandle file, SpectrumRecord& record, DataFileFormat format,
                    DataFileExtras& extras, ReportSink& sink, int sedSetRoom = kNoSedSetRoom);
