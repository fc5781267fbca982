#pragma once
// A folder with a unique name in the temporary folder, removed with everything in it when
// the object goes: where the external archiver unpacks a container, and where a copy is
// written before it is packed.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os/paths.h"
#include "platform/os/temp_file.h"

class ScratchFolder {
public:
    ScratchFolder() = default;
    ~ScratchFolder() { remove(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Makes <parent>/<prefix><process id>-XXXXXX (mode 0700). False when it cannot be made.
    bool create(const std::string& parent, const std::string& prefix) {
        remove();
        os::removeLeftoverTemporaries(parent);
        std::string pattern = os::joinPath(parent, os::ownedTemporaryPrefix(prefix) + "XXXXXX");
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr)
            return false;
        path_ = buffer.data();
        return true;
    }
    bool valid() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    void remove() {
        if (path_.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        path_.clear();
    }

private:
    std::string path_;
};
