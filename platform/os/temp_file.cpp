/*
 * Creates uniquely named files and ties their removal to an object's lifetime; an empty path_
 * means there is nothing to remove. Names carry the process id, written by ownedTemporaryPrefix()
 * and read back by temporaryOwner(), which lets removeLeftoverTemporaries() find files whose maker
 * is gone.
 */
#include "platform/os/temp_file.h"

#include "platform/os/paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace os {

TempFile::~TempFile() {
    remove();
}

// Emptying the source leaves one owner, so the file is not unlinked when the moved-from object
// goes.
TempFile::TempFile(TempFile&& other) noexcept : path_(std::exchange(other.path_, std::string())) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, std::string());
    }
    return *this;
}

TempFile TempFile::create(const std::string& folder, std::string_view prefix, std::string_view suffix) {
    if (folder.empty() || prefix.find('/') != std::string_view::npos ||
        suffix.find('/') != std::string_view::npos)
        return TempFile();
    std::string pattern = joinPath(folder, ownedTemporaryPrefix(prefix));
    pattern += "XXXXXX";
    pattern += suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The suffix length tells mkostemps where the six X's end; it overwrites them in place, hence
    // the writable, null-terminated copy.
    const int fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0)
        return TempFile();
    close(fd);
    return TempFile(std::string(name.data()));
}

void TempFile::remove() {
    if (!path_.empty()) {
        unlink(path_.c_str());
        path_.clear();
    }
}

std::string TempFile::release() {
    return std::exchange(path_, std::string());
}

std::string ownedTemporaryPrefix(std::string_view prefix) {
    std::string start(prefix);
    start += std::to_string(static_cast<long>(getpid()));
    start += '-';
    return start;
}

long temporaryOwner(std::string_view name) {
    for (std::string_view prefix : kTemporaryPrefixes) {
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
            continue;
        std::string_view rest = name.substr(prefix.size());
        long pid = 0;
        std::size_t digits = 0;
        // For ".qv-tmp-4711-abc" the rest is "4711-abc": four digits give 4711, and the "-" after
        // them confirms it. The ten-digit cap keeps pid from overflowing a 64-bit long; an
        // eleventh digit fails the "-" test.
        while (digits < rest.size() && digits < 10 && rest[digits] >= '0' && rest[digits] <= '9')
            pid = pid * 10 + (rest[digits++] - '0');
        if (digits > 0 && digits < rest.size() && rest[digits] == '-' && pid > 0)
            return pid;
    }
    return 0;
}

int removeLeftoverTemporaries(const std::string& folder) {
    // Paths are gathered first, so the folder is not changed while readdir walks it.
    std::vector<std::string> leftovers;
    if (DIR* dir = opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const long pid = temporaryOwner(entry->d_name);
            // Only a process the system reports as gone: a running one (even of another user,
            // EPERM) keeps its temporaries.
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                leftovers.push_back(joinPath(folder, entry->d_name));
        }
        closedir(dir);
    }
    int removed = 0;
    for (const std::string& path : leftovers) {
        std::error_code ec;
        // remove_all returns 0 when the entry has already gone and a huge value on error, so both
        // tests are needed to count real removals.
        if (std::filesystem::remove_all(path, ec) > 0 && !ec)
            ++removed;
    }
    return removed;
}

bool folderWritable(const std::string& folder) {
    TempFile probe = TempFile::create(folder, ".qv-write-probe-");
    return probe.valid();
}

} // namespace os
