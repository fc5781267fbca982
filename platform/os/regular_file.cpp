#include "platform/os/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = error;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}

TextFileStatus readCappedTextFile(const std::string& path, std::string& text, std::size_t maxBytes,
                                  std::size_t maxLine) {
    text.clear();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openRegularFile(path), &std::fclose);
    if (!file)
        return errno == EINVAL || errno == EISDIR ? TextFileStatus::NotRegular : TextFileStatus::CannotOpen;
    struct stat st {};
    if (fstat(fileno(file.get()), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return TextFileStatus::TooLarge; // nothing of it read
    char buffer[1 << 15];
    std::size_t got = 0;
    std::size_t lineLength = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (text.size() + got > maxBytes) {
            text.clear();
            return TextFileStatus::TooLarge;
        }
        for (std::size_t i = 0; i < got; ++i) {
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
        file.reset();
        errno = error;
        return TextFileStatus::CannotOpen;
    }
    return TextFileStatus::Read;
}

std::string textFileRefusal(TextFileStatus status, int error) {
    switch (status) {
    case TextFileStatus::Read:
        return {};
    case TextFileStatus::NotRegular:
        return "Not a regular file";
    case TextFileStatus::TooLarge:
        return "The file is larger than 1 MiB";
    case TextFileStatus::LineTooLong:
        return "A line is longer than 64 KiB";
    case TextFileStatus::CannotOpen:
        break;
    }
    return std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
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
    return error == ENOENT ? missingText : fileRefusalText(path, openFailureCause(error));
}

} // namespace os
