/*
 * Opens regular files for reading and reads text from them under caps on size and line length.
 * Both readers go through openCappedFile, which checks the type and size of the opened descriptor;
 * they then count the bytes themselves, since a file can grow after that check. readCappedTextFile
 * returns the whole text or none, while CappedLineReader hands out lines from a buffer and
 * remembers the status that stopped it. The functions at the end turn a status or errno into
 * messages, so errno has to survive from the failed call to them.
 */
#include "platform/os/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::FILE* openRegularFile(const std::string& path) {
    // Non-blocking, so that opening a FIFO without a writer returns at once; the type is
    // then checked on what was opened, not on a name that may change in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // st starts zeroed, so a failed fstat also ends up as EINVAL.
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        // Set after close, which may change errno itself.
        errno = error;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    // Non-blocking mode was wanted for the open alone; the stream gets a descriptor in the usual
    // mode.
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    // A failed fdopen does not take over the descriptor; after success, fclose on the stream
    // closes it.
    if (!file)
        close(fd);
    return file;
}

namespace {

// A regular file of at most maxBytes opened for reading; null otherwise, nothing of it read,
// with status (and errno after CannotOpen).
std::FILE* openCappedFile(const std::string& path, std::size_t maxBytes, TextFileStatus& status) {
    std::FILE* file = openRegularFile(path);
    if (!file) {
        // These two errno values are how openRegularFile reports a wrong type, so nothing that may
        // change errno can come between the two calls.
        status = errno == EINVAL || errno == EISDIR ? TextFileStatus::NotRegular : TextFileStatus::CannotOpen;
        return nullptr;
    }
    struct stat st {};
    // Refuses by size before reading. If fstat fails the file is still accepted, as the readers
    // enforce maxBytes on what they read.
    if (fstat(fileno(file), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        std::fclose(file);
        status = TextFileStatus::TooLarge;
        return nullptr;
    }
    status = TextFileStatus::Read;
    return file;
}

// "1 MiB", "64 KiB", or the bytes.
std::string sizeText(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024;
    constexpr std::size_t kMiB = kKiB * kKiB;
    // Units are used only where they divide evenly: 65536 gives "64 KiB", but 1536 gives "1536
    // bytes".
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0)
        return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

TextFileStatus readCappedTextFile(const std::string& path, std::string& text, std::size_t maxBytes,
                                  std::size_t maxLine) {
    text.clear();
    TextFileStatus status = TextFileStatus::Read;
    // The stream closes itself on each return below; for a null pointer the deleter is not called.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openCappedFile(path, maxBytes, status),
                                                         &std::fclose);
    if (!file)
        return status; // nothing of it read
    char buffer[1 << 15];
    std::size_t got = 0;
    std::size_t lineLength = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        // Tested before the append, so text never grows beyond maxBytes.
        if (text.size() + got > maxBytes) {
            text.clear();
            return TextFileStatus::TooLarge;
        }
        for (std::size_t i = 0; i < got; ++i) {
            // lineLength lives outside the read loop, so a line that spans two buffers is counted
            // as one. Either end character resets it, and the pair CR LF simply does so twice.
            lineLength = buffer[i] == '\n' || buffer[i] == '\r' ? 0 : lineLength + 1;
            if (lineLength > maxLine) {
                text.clear();
                return TextFileStatus::LineTooLong;
            }
        }
        text.append(buffer, got);
    }
    if (std::ferror(file.get())) {
        const int error = errno;
        text.clear();
        // Closing here rather than at the return lets errno be restored afterwards; fclose could
        // overwrite it.
        file.reset();
        errno = error;
        return TextFileStatus::CannotOpen;
    }
    return TextFileStatus::Read;
}

std::string textFileRefusal(TextFileStatus status, int error, std::size_t maxBytes, std::size_t maxLine) {
    switch (status) {
    case TextFileStatus::Read:
        return {};
    case TextFileStatus::NotRegular:
        return "Not a regular file";
    case TextFileStatus::TooLarge:
        return "The file is larger than " + sizeText(maxBytes);
    case TextFileStatus::LineTooLong:
        return "A line is longer than " + sizeText(maxLine);
    case TextFileStatus::CannotOpen:
        break;
    }
    // An error of 0 would be worded as success, so it is replaced by a general input/output error.
    return std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
}

CappedLineReader::CappedLineReader(const std::string& path, std::size_t maxBytes, std::size_t maxLine,
                                   LineEnds ends)
    : maxBytes_(maxBytes), maxLine_(maxLine), ends_(ends) {
    file_ = openCappedFile(path, maxBytes, status_);
    if (!file_)
        error_ = errno;
}

CappedLineReader::~CappedLineReader() {
    if (file_)
        std::fclose(file_);
}

// Returns false so that fill and readLine can record the reason and give up in one statement.
bool CappedLineReader::stop(TextFileStatus status, int error) {
    status_ = status;
    error_ = error;
    return false;
}

bool CappedLineReader::fill() {
    // Called once the buffer is used up, so starting again at 0 loses nothing. False means either
    // the end of the file or a stop; status_ tells them apart.
    at_ = 0;
    held_ = std::fread(buffer_, 1, sizeof buffer_, file_);
    if (held_ == 0) {
        if (std::ferror(file_))
            stop(TextFileStatus::CannotOpen, errno);
        return false;
    }
    total_ += held_;
    // The whole chunk is counted before a line of it is handed out, so the chunk that crosses the
    // cap yields none.
    if (total_ > maxBytes_)
        return stop(TextFileStatus::TooLarge);
    return true;
}

bool CappedLineReader::readLine(std::string& line) {
    line.clear();
    if (!file_ || status_ != TextFileStatus::Read)
        return false;
    const bool crEnds = ends_ == LineEnds::AnyOfCrLf;
    bool any = false;
    for (;;) {
        if (at_ == held_ && !fill()) {
            if (status_ != TextFileStatus::Read)
                return false;
            break; // the end of the file
        }
        // The LF of a CR LF pair is skipped on the call after the line was returned, which also
        // works when the pair is split between two buffers. In a file ending "a\r\n" the skip
        // leads to the end of the file with any still false, so no empty line is added.
        if (afterCr_) {
            afterCr_ = false;
            if (buffer_[at_] == '\n') {
                ++at_;
                continue;
            }
        }
        const char* start = buffer_ + at_;
        const std::size_t left = held_ - at_;
        // The first LF, and a CR before it where a CR ends a line too: each byte is looked at
        // once.
        const char* end = static_cast<const char*>(std::memchr(start, '\n', left));
        // The search for a CR stops at the LF already found, so the earlier of the two ends the
        // line.
        if (crEnds)
            if (const void* cr = std::memchr(start, '\r', end ? static_cast<std::size_t>(end - start) : left))
                end = static_cast<const char*>(cr);
        const std::size_t n = end ? static_cast<std::size_t>(end - start) : left;
        // Set even when n is 0: an empty line is a line, unlike the end of the file.
        any = true;
        // Where only LF ends a line, one more byte is let in for a CR that may be dropped below.
        // With maxLine_ 4, "abcd\r" is held as 5 bytes and trimmed to 4, while "abcde" is also
        // held but refused by the last check.
        if (line.size() + n > maxLine_ + (crEnds ? 0 : 1))
            return stop(TextFileStatus::LineTooLong);
        line.append(start, n);
        at_ += n;
        if (end) {
            afterCr_ = crEnds && *end == '\r';
            ++at_;
            break;
        }
    }
    // Done after the loop because the CR and its LF may arrive in different buffers.
    if (!crEnds && !line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > maxLine_)
        return stop(TextFileStatus::LineTooLong);
    return any;
}

std::string openFailureCause(int error) {
    if (error == EINVAL || error == EISDIR)
        return textFileRefusal(TextFileStatus::NotRegular);
    return textFileRefusal(TextFileStatus::CannotOpen, error);
}

std::string fileRefusalText(const std::string& path, const std::string& cause) {
    return "Could not read the file " + path + ": " + cause;
}

std::string openRefusalText(const std::string& path, int error, const std::string& missingText) {
    // ENOENT alone gets the caller's words; other errors name the path and the cause.
    return error == ENOENT ? missingText : fileRefusalText(path, openFailureCause(error));
}

} // namespace os
