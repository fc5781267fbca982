// Scratch folders for test programs and benchmarks.
//
// Include only from tests and benchmarks: the folders go under the system's
// temporary folder, not under the program's own.
#pragma once

#include "platform/os/folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace os::testing {

// Makes a fresh private folder <temporary folder>/<prefix>-XXXXXX. Returns its
// path, or an empty string when it cannot be made.
inline std::string makeScratchFolder(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        return {};
    return name.data();
}

// Marks folder as a build's output folder, as the build marks the folder of its programs,
// so a program folder pointed there keeps its files beside the programs. True when the
// marker is there afterwards.
inline bool markBuildTree(const std::string& folder) {
    std::ofstream(std::filesystem::path(folder) / kBuildTreeMarker) << "build tree\n";
    return isBuildTree(folder);
}

// A fresh folder for one test, removed with everything in it afterwards. The
// path is empty when the folder could not be made.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view prefix) : path_(makeScratchFolder(prefix)) {}
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace os::testing
