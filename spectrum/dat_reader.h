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

#include "spectrum/header_text.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// Message titles and texts of the readers.
inline constexpr const char* kFileInputErrorTitle = "File Input Error";
inline constexpr const char* kNotValidFormatText = "Not Valid ORVEX Data File Format";
inline constexpr const char* kNoDataMarkerText = "No Data Marker Found";
inline constexpr const char* kNoDataCountText = "No Data Count Specified";
inline constexpr const char* kTruncatedBlockText = "Data Block Shorter Than Data Count";
inline constexpr const char* kBadBlockCountText = "Header Block Count Not Valid";
inline constexpr const char* kCountTooLargeText = "Data Count Too Large";
inline constexpr const char* kUnzipErrorTitle = "Error";
inline constexpr const char* kUnzipErrorText = "Cannot unzip file!";
// The text for a kUnzip code of unpacking archivePath into the temporary folder: a
// container too large to be a data file and a temporary folder without room for it are
// named as such; other failures are kUnzipErrorText.
std::string unzipErrorText(int code, const std::string& archivePath);
inline constexpr const char* kVoltageScaleTitle = "error";
inline constexpr const char* kVoltageScaleText =
    "Experiment script error voltage scale was set to zero. Reset to 1.0.";

// Largest point count a file may declare (512 MiB of float32 samples).
inline constexpr std::int32_t kMaxPointCount = 1 << 27;

// Storage types of the sample blocks ("Storage Type:").
inline constexpr int kStorageFloat32 = 0;
inline constexpr int kStorageInt16 = 1;
inline constexpr int kStorageFloat64 = 2;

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

// The slots of an SED set (a file holding two or three signals) as the read left them.
struct SedSetResult {
    // The slots whose records hold a signal, in file order; the first is the slot the
    // caller claimed. -1 past count.
    std::array<int, 3> slots{-1, -1, -1};
    int count = 0;
    int storageType = kStorageFloat32; // of every block of the set
    bool triple = false;               // the header declared three signals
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
    // The unpacked copy of a ".Z" container that held an SED set: kept while the set's
    // windows are prepared, which read the excitation band from the file.
    std::shared_ptr<os::TempFile> unpackedCopy;
};

// Reads lines until one is not empty; returns its length (> 0), or hdr::kEndOfFile /
// hdr::kReadError. Accepts LF and CR LF line ends.
int Get_Next_Line(std::FILE* file, std::string& line);
// As Get_Next_Line, and stores the number of empty lines skipped.
int Get_Next_LineExt(std::FILE* file, std::string& line, int& skipped);

// Reads the data file at path into the record of a slot the caller has claimed and reset:
// unpacks a ".Z" container (while gZipEnabled is set) into a temporary copy that goes when
// the read ends, recognises the first line and reads the file with the reader of its
// format. Messages go to the sink. An unversioned file does not state its detect mode and
// reference frequency; the caller asks the user for them. 0 on success, -1 after a message.
int readOrvexData(const std::string& path, SpectrumRecord& record, DataFileExtras& extras, ReportSink& sink);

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
// the record, gPhasingMode 0, ".Z" unpacked, first line recognised) but with the Dual
// readers; the record's re-phase arrays are left alone. A file without a version hands its
// block to the unversioned reader behind unversionedMarker: "SED Data:" or "SED Data2:".
// A SWIFT file is read by the plain version 3 reader. 0, or -1 after a message.
int readOrvexDataSed(const std::string& path, SpectrumRecord& record, std::string_view unversionedMarker,
                     DataFileExtras& extras, ReportSink& sink);

// One Dual reader, given the file positioned after its first line: resets the record, reads
// header and blocks, closes the file. 0, or -1 after a message.
int readOrvexDataSedAs(hdr::FileHandle file, SpectrumRecord& record, DualReader reader,
                       DataFileExtras& extras, ReportSink& sink);

// The reader of one format, given the file positioned after its first line: resets the
// record, reads header and samples, and closes the file on every path. format is one of
// the readable formats (Version20 to Frequency) and is stored in extras. 0, or -1 after a
// message.
int readOrvexDataAs(hdr::FileHandle file, SpectrumRecord& record, DataFileFormat format,
                    DataFileExtras& extras, ReportSink& sink);

// Applies a "Data Points:" (or "Datacount:") value with the large-count rule: 32000000
// gives 33554432 points of which 32000000 are stored, 16000000 gives 16777216 with
// 16000000; any other value is the point count with all points stored.
void setPointCountWithLargeRule(SpectrumRecord& record, std::int32_t value);

// Reads the sample block at the file position into the record: record.pointCount values
// of the storage type (int16 multiplied by voltageScale), or, when acquiredCount is
// greater than 0 and smaller than the point count, that many values into the start of a
// zero-filled array (not for float64). Float64 values go into data64 and, converted,
// into samples. The record's arrays change only when the whole block was read.
// Returns nullptr on success, or the text of the reader's message.
const char* readSampleBlock(std::FILE* file, SpectrumRecord& record, int storageType, float voltageScale,
                            std::int32_t acquiredCount);
