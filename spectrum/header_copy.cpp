/*
 * Copies data file headers line by line and sample blocks in chunks. Both copySourceHeader
 * overloads run the same copyLines loop, which takes lines from readLineWithin, tests them for the
 * stops and hands them to the writeLine that fits the output. One byte budget runs through the
 * whole loop, so the bound is on the header and not on a single line. The remaining functions
 * serve copies that keep the line ends and split paths.
 */
#include "spectrum/header_copy.h"

#include <algorithm>

#include "platform/os/paths.h"
#include "spectrum/header_text.h"

namespace {

constexpr std::size_t kCopyChunk = 1 << 16;

} // namespace

bool readLineKeepingEnd(std::FILE* file, std::string& line, std::size_t limit) {
    line.clear();
    int c;
    // The limit is tested before a byte is taken, so the rest of a cut line stays in the stream
    // for the next call.
    while (line.size() < limit && (c = std::fgetc(file)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    // A last line without a line end still counts as read; only an empty result gives false.
    return !line.empty();
}

namespace {

// readRawLine within a budget of bytes: the length kept, -1 at the end of the file or on a
// read error, -2 when the budget ran out first.
int readLineWithin(std::FILE* file, std::string& line, std::size_t& budget) {
    line.clear();
    bool any = false;
    for (;;) {
        // Tested before the end of the file can be seen, so a source that uses up the budget
        // exactly gives -2, not -1.
        if (budget == 0)
            return -2;
        const int c = getc_unlocked(file);
        if (c == EOF) {
            if (!any || std::ferror(file))
                return -1;
            break;
        }
        // Charged for line ends and for bytes beyond kMaxLineLength too, so one endless line also
        // runs out of budget.
        --budget;
        any = true;
        if (c == '\n')
            break;
        if (line.size() < hdr::kMaxLineLength)
            line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return static_cast<int>(line.size());
}

// The lines go to a stream or to a writer that keeps the cause of a failed write.
bool writeLine(std::FILE* out, const std::string& line) {
    return std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
           std::fwrite("\r\n", 1, 2, out) == 2;
}
bool writeLine(os::AtomicFileWriter& out, const std::string& line) {
    return out.write(line) && out.write("\r\n");
}

template <class Out> HeaderCopyEnd copyLines(std::FILE* source, Out& out, HeaderCopyStops stops) {
    std::size_t budget = kMaxHeaderCopyBytes;
    std::string line;
    int n = readLineWithin(source, line, budget);
    if (n == -2)
        return HeaderCopyEnd::TooLong;
    if (n < 0)
        return HeaderCopyEnd::EndOfFile;
    // The first line is not tested for the data marker or the stops: it is copied even when it
    // holds "Data:".
    if (!line.empty() && !writeLine(out, line))
        return HeaderCopyEnd::WriteFailed;
    while ((n = readLineWithin(source, line, budget)) >= 0) {
        if (hdr::containsNoCase(line, "Data:"))
            return HeaderCopyEnd::DataMarker;
        // This stop comes before the write and the "Rephased: 1" stop after it, which is what
        // leaves the one line out and keeps the other.
        if (stops.walkingCalibration && hdr::contains(line, "Walking Calibration Parameters"))
            return HeaderCopyEnd::WalkingCalibration;
        if (!writeLine(out, line))
            return HeaderCopyEnd::WriteFailed;
        if (stops.afterRephased && hdr::contains(line, "Rephased: 1"))
            return HeaderCopyEnd::Rephased;
    }
    return n == -2 ? HeaderCopyEnd::TooLong : HeaderCopyEnd::EndOfFile;
}

} // namespace

HeaderCopyEnd copySourceHeader(std::FILE* source, std::FILE* out, HeaderCopyStops stops) {
    const HeaderCopyEnd end = copyLines(source, out, stops);
    // Buffered bytes may fail only when flushed, so a failure here replaces whatever end copyLines
    // reported.
    if (end == HeaderCopyEnd::WriteFailed || std::fflush(out) != 0 || std::ferror(out))
        return HeaderCopyEnd::WriteFailed;
    return end;
}

HeaderCopyEnd copySourceHeader(std::FILE* source, os::AtomicFileWriter& out, HeaderCopyStops stops) {
    return copyLines(source, out, stops);
}

std::string_view withoutEnd(std::string_view line) {
    // Strips a whole run of CR and LF: "abc\r\r\n" gives "abc", and endOf then gives "\r\r\n", so
    // the two parts always add up to the line.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

std::string_view endOf(std::string_view line) {
    return line.substr(withoutEnd(line).size());
}

bool copyBytes(std::FILE* in, os::AtomicFileWriter& out, std::int64_t count) {
    std::string buffer(kCopyChunk, '\0');
    std::int64_t left = count;
    while (count < 0 || left > 0) {
        const std::size_t want =
            count < 0 ? buffer.size() : static_cast<std::size_t>(std::min<std::int64_t>(left, buffer.size()));
        const std::size_t got = std::fread(buffer.data(), 1, want, in);
        if (got > 0 && !out.write(buffer.data(), got))
            return false;
        // A short read is the normal finish when copying everything left, provided it is the end
        // of the file and not an error; with a fixed count it means bytes are missing.
        if (got < want)
            return count < 0 && std::feof(in) != 0;
        left -= static_cast<std::int64_t>(got);
    }
    return true;
}

std::string nameLessContainerSuffix(const std::string& path) {
    const std::string name = os::fileNamePart(path);
    // Cuts two characters without checking that they are ".Z", so the caller must know the path
    // names a container. A name of one or two characters is returned whole.
    return name.size() > 2 ? name.substr(0, name.size() - 2) : name;
}

std::string folderOf(const std::string& path) {
    const std::string folder = os::folderPart(path);
    return folder.empty() ? std::string(".") : folder;
}
