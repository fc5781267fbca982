#include "platform/os/temp_file.h"

#include "platform/os/paths.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace os {

TempFile::~TempFile() {
    remove();
}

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
    std::string pattern = joinPath(folder, prefix);
    pattern += "XXXXXX";
    pattern += suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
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

bool folderWritable(const std::string& folder) {
    TempFile probe = TempFile::create(folder, ".qv-write-probe-");
    return probe.valid();
}

} // namespace os
