#pragma once
// The FTD file (".ftd"): the program's own file for a float64 SED set, the real and
// imaginary halves of a complex spectrum. It holds the header of the set's source file
// copied in two-trace mode (ending with the five phase lines of CopySEDParameters instead
// of the data marker), the line "Real Data:" and the real half as float64, two line ends,
// the line "Imaginary Data:" and the imaginary half. The transient reader reads it back as
// a dual float64 set.
#include <cstdint>
#include <string>

#include "spectrum/file_write_result.h"
#include "spectrum/spectrum_options.h"
#include "spectrum/spectrum_record.h"

// Marker lines of the two blocks.
inline constexpr const char* kFtdRealMarker = "Real Data:";
inline constexpr const char* kFtdImaginaryMarker = "Imaginary Data:";

// Refusal of a set whose record holds no float64 halves (read from float32 or int16
// storage, or its window closed).
inline constexpr const char* kNoFloat64SetText =
    "Only ORVEX SED data stored as double can be saved as an FTD file.";

// True when the record holds both float64 halves of its pointCount values.
bool holdsFloat64Halves(const SpectrumRecord& record);

// Appends one block of the file: part 0 the line "Real Data:", part 1 two line ends and
// the line "Imaginary Data:" (CR LF line ends), any other part no marker; then count values
// as little-endian float64. 0, or -1 when values holds fewer than count (nothing appended).
int StoreNewDataSED(const double* values, std::int32_t count, std::size_t available, std::string& output,
                    std::int32_t part);

// Writes the FTD file of a set: the header of phaseRecord.path copied in two-trace mode with
// headerCount as its point count, then both float64 halves of phaseRecord (its pointCount
// values each). Refused without writing when the record lacks either half, when the output is
// the source itself or the source's header cannot be copied; outputPath is replaced only when
// the whole file was written.
FileWriteResult writeFtdFile(const SpectrumRecord& phaseRecord, int headerCount,
                             const std::string& outputPath, const ReaderSettings& settings);
