#pragma once
// What the readers of the DAT files and of the frequency files share: the line reader, the
// message texts and limits of a read, the large-count rule of the point count and the
// reader of a block of samples.
#include <cstdint>
#include <cstdio>
#include <string>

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

// The message of a data file that could not be opened with the system's error number:
// kNotValidFormatText, and where the file is there but is no file to read (a FIFO, a device, a
// folder) or may not be read, the file and the true cause on a line after it
// ("Not Valid ORVEX Data File Format\n<path>: Not a regular file").
std::string notValidFormatText(const std::string& path, int error);

// Largest point count a file may declare (512 MiB of float32 samples).
inline constexpr std::int32_t kMaxPointCount = 1 << 27;

// Storage types of the sample blocks ("Storage Type:").
inline constexpr int kStorageFloat32 = 0;
inline constexpr int kStorageInt16 = 1;
inline constexpr int kStorageFloat64 = 2;

// Reads lines until one is not empty; returns its length (> 0), or hdr::kEndOfFile /
// hdr::kReadError. Accepts LF and CR LF line ends.
int Get_Next_Line(std::FILE* file, std::string& line);
// As Get_Next_Line, and stores the number of empty lines skipped.
int Get_Next_LineExt(std::FILE* file, std::string& line, int& skipped);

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
