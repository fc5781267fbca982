#pragma once
// Keyed text headers of the data files: reading raw lines, finding keys, reading the
// numbers behind them (always in the "C" locale), and reading the little-endian binary
// blocks that follow some key lines, with every count checked against the file first.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace hdr {

// Longest part of a line that is kept; the rest of a longer line is read and dropped.
inline constexpr std::size_t kMaxLineLength = 4096;

// Longest line that is read at all: a header line of more bytes (a file of zeros, a sample
// block without the header's line ends) is no header line, and reading stops there.
inline constexpr std::size_t kMaxRawLineBytes = std::size_t{16} << 20;

// Results of readRawLine (and of Get_Next_Line, which passes them on).
inline constexpr int kReadError = -1;
inline constexpr int kEndOfFile = -2;

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
// An open file that is closed when its handle goes, on every path.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens path for binary reading; empty when it cannot be opened.
FileHandle openForReading(const std::string& path);

// Reads one line up to and including its line feed; the line feed and a carriage return
// before it are not stored. Returns the length stored (0 for an empty line), kEndOfFile
// when nothing was left, or kReadError (also for a line of more than kMaxRawLineBytes, of
// which no more is read).
int readRawLine(std::FILE* file, std::string& line);

// Bytes from the current position to the end of the file; -1 when unknown.
std::int64_t bytesLeft(std::FILE* file);

// Key search: the position of key in line, or npos. NoCase compares ASCII letters
// without regard to case.
std::size_t find(std::string_view line, std::string_view key);
std::size_t findNoCase(std::string_view line, std::string_view key);
inline bool contains(std::string_view line, std::string_view key) {
    return find(line, key) != std::string_view::npos;
}
inline bool containsNoCase(std::string_view line, std::string_view key) {
    return findNoCase(line, key) != std::string_view::npos;
}
bool startsWithNoCase(std::string_view line, std::string_view key);

// The text right behind the key found at pos; empty when the line is shorter.
std::string_view behind(std::string_view line, std::size_t pos, std::string_view key);
// The text from the column equal to the key's length (keys expected at the line start).
std::string_view fromColumn(std::string_view line, std::string_view key);

// A decimal integer with an optional sign after leading blanks; text after the digits
// is ignored; a text that does not start with a number reads as 0; values beyond the
// int32 range are held at its ends.
std::int32_t parseInt(std::string_view text);
// A decimal real (optional sign, digits, fraction, exponent) after leading blanks;
// text after it is ignored; a text that does not start with a number, and a value
// too large to hold, read as 0.
double parseReal(std::string_view text);

// Nearest integer, held within the int32 range; 0 for a value that is not a number.
std::int32_t roundToInt(double value);
// Whole-number part, held within the int32 range; 0 for a value that is not a number.
std::int32_t truncateToInt(double value);

// A header text cut to a fixed field of fieldSize characters (fieldSize - 1 kept).
std::string cutToField(std::string_view text, std::size_t fieldSize);

// Reads count little-endian values into out. False (and out unspecified) when the file
// holds fewer than count values from here on or a read fails; count must be >= 0.
bool readFloat32(std::FILE* file, float* out, std::int64_t count);
bool readFloat64(std::FILE* file, double* out, std::int64_t count);
bool readInt32(std::FILE* file, std::int32_t* out, std::int64_t count);
// int16 values, each converted to float and multiplied by scale.
bool readInt16Scaled(std::FILE* file, float* out, std::int64_t count, float scale);
// True when the file holds at least count values of elementSize bytes from here on.
bool holds(std::FILE* file, std::int64_t count, std::int64_t elementSize);

} // namespace hdr
