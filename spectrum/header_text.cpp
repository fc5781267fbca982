/*
 * Reads text lines, numbers and binary sample blocks from data files. Header code takes a line
 * with readRawLine, finds a key in it, cuts out the text after the key with behind or fromColumn,
 * and passes that to parseInt or parseReal, which turn bad text into 0 instead of failing. The
 * binary readers ask holds whether the file has enough bytes before they read. They all work from
 * the current file position, so the header must be consumed up to the block first.
 */
#include "spectrum/header_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/os/c_locale.h"
#include "platform/os/regular_file.h"

static_assert(std::endian::native == std::endian::little,
              "the binary blocks of the data files are little-endian and are read as they lie");

namespace hdr {
namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view skipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.substr(i);
}

template <typename T> bool readRaw(std::FILE* file, T* out, std::int64_t count) {
    // A count larger than the rest of the file is refused here, before out is touched or the
    // position moves.
    if (count < 0 || !holds(file, count, static_cast<std::int64_t>(sizeof(T))))
        return false;
    if (count == 0)
        return true;
    const auto n = static_cast<std::size_t>(count);
    return std::fread(out, sizeof(T), n, file) == n;
}

} // namespace

FileHandle openForReading(const std::string& path) {
    // A device, a FIFO or a folder is refused at once, as a file that cannot be opened.
    return FileHandle(os::openRegularFile(path));
}

int readRawLine(std::FILE* file, std::string& line) {
    line.clear();
    bool any = false;
    for (std::size_t read = 0;; ++read) {
        // Bounds the bytes consumed, while kMaxLineLength bounds the bytes kept: a long line is
        // cut but read to its end, and one beyond this limit is an error.
        if (read > kMaxRawLineBytes)
            return kReadError;
        const int c = getc_unlocked(file);
        if (c == EOF) {
            if (std::ferror(file))
                return kReadError;
            // Only an end of file with no byte before it is kEndOfFile; a last line without a line
            // end is returned as a line.
            if (!any)
                return kEndOfFile;
            break;
        }
        any = true;
        if (c == '\n')
            break;
        if (line.size() < kMaxLineLength)
            line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return static_cast<int>(line.size());
}

std::int64_t bytesLeft(std::FILE* file) {
    struct stat info {};
    // Only a regular file has a size to compare with, so anything else gives -1 and holds then
    // refuses it.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    const off_t position = ftello(file);
    if (position < 0)
        return -1;
    // A position beyond the end of the file counts as 0 bytes left.
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(info.st_size) - position);
}

bool holds(std::FILE* file, std::int64_t count, std::int64_t elementSize) {
    if (count < 0 || elementSize <= 0)
        return false;
    const std::int64_t left = bytesLeft(file);
    if (left < 0)
        return false;
    // Dividing avoids the overflow that count * elementSize could cause. With 10 bytes left and
    // 4-byte elements the quotient is 2, so a count of 2 passes and 3 does not.
    return count <= left / elementSize;
}

std::size_t find(std::string_view line, std::string_view key) {
    return line.find(key);
}

std::size_t findNoCase(std::string_view line, std::string_view key) {
    if (key.empty())
        return 0;
    if (key.size() > line.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + key.size() <= line.size(); ++i) {
        std::size_t k = 0;
        while (k < key.size() && lowerAscii(line[i + k]) == lowerAscii(key[k]))
            ++k;
        if (k == key.size())
            return i;
    }
    return std::string_view::npos;
}

bool startsWithNoCase(std::string_view line, std::string_view key) {
    // The line is cut to the key's length first, so a match further along cannot count and the
    // search stays short.
    return line.size() >= key.size() && findNoCase(line.substr(0, key.size()), key) == 0;
}

std::string_view behind(std::string_view line, std::size_t pos, std::string_view key) {
    // npos is tested first because adding the key size to it would wrap round to a small number
    // and pass the second test.
    if (pos == std::string_view::npos || pos + key.size() > line.size())
        return {};
    return line.substr(pos + key.size());
}

std::string_view fromColumn(std::string_view line, std::string_view key) {
    // Goes by the key's length alone and does not check that the key is there: the caller must
    // already have matched it at the start of the line.
    if (key.size() >= line.size())
        return {};
    return line.substr(key.size());
}

std::int32_t parseInt(std::string_view text) {
    text = skipBlanks(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    // One above the int32 maximum, so that -2147483648 can still be reached after the sign is
    // applied. Capping at each digit keeps value * 10 far inside int64; "99999999999" ends as
    // 2147483647.
    constexpr std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = std::min(limit, value * 10 + (text[i] - '0'));
    }
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

double parseReal(std::string_view text) {
    text = skipBlanks(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    // Text without a digit, such as "inf", "nan" or ".", gives 0 and never reaches the conversion.
    if (digits == 0)
        return 0.0;
    // The exponent is taken only when a digit follows it, so "1.5e+" is read as 1.5.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    // The conversion needs a terminated string, which a view into a line is not. The copy ends at
    // the last accepted character, so "0x10" is converted as "0".
    const std::string number(text.substr(0, i));
    const double value = os::strtodC(number.c_str(), nullptr);
    // A number too large for a double, such as "1e999", comes back infinite and is turned into 0.
    return std::isfinite(value) ? value : 0.0;
}

std::int32_t roundToInt(double value) {
    if (std::isnan(value))
        return 0;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return truncateToInt(std::round(value));
}

std::int32_t truncateToInt(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // Clamped before the cast, since casting a double outside the int32 range is undefined. 3e9
    // and infinity both give 2147483647.
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), lo, hi));
}

std::string cutToField(std::string_view text, std::size_t fieldSize) {
    // One place of the field is kept for a terminator: a field of 8 holds 7 characters, and a
    // field of 0 gives an empty string.
    const std::size_t keep = fieldSize > 0 ? fieldSize - 1 : 0;
    return std::string(text.substr(0, std::min(keep, text.size())));
}

bool readFloat32(std::FILE* file, float* out, std::int64_t count) {
    return readRaw(file, out, count);
}

bool readFloat64(std::FILE* file, double* out, std::int64_t count) {
    return readRaw(file, out, count);
}

bool readInt32(std::FILE* file, std::int32_t* out, std::int64_t count) {
    return readRaw(file, out, count);
}

bool readInt16Scaled(std::FILE* file, float* out, std::int64_t count, float scale) {
    if (count < 0 || !holds(file, count, 2))
        return false;
    constexpr std::size_t kChunk = 1 << 16;
    // Bounds the extra memory to 65536 values however long the block is. A count of 100000 takes
    // two passes, of 65536 and 34464 values.
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(count, kChunk)));
    std::int64_t done = 0;
    while (done < count) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count - done, kChunk));
        // After a failure here, out may already hold the values of earlier passes, so a false
        // result means its contents must not be used.
        if (std::fread(buffer.data(), sizeof(std::int16_t), n, file) != n)
            return false;
        float* dest = out + done;
        for (std::size_t k = 0; k < n; ++k)
            dest[k] = static_cast<float>(buffer[k]) * scale;
        done += static_cast<std::int64_t>(n);
    }
    return true;
}

} // namespace hdr
