// Scratch folders for test programs and benchmarks.
//
// Include only from tests and benchmarks: the folders go under the system's
// temporary folder, not under the program's own.
#pragma once

#include "platform/os/folders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace os::testing {

// The whole content of the file at path; empty when it cannot be read.
inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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

// The two ways a disk refuses a write that the writers are tried on, with the cause the
// user is told.
struct BrokenDisk {
    const char* name;
    bool readOnly; // mounted again read-only; otherwise filled to the last byte
    const char* cause;
};
inline constexpr BrokenDisk kBrokenDisks[] = {{"full disk", false, "No space left on device"},
                                              {"read-only file system", true, "Read-only file system"}};

// The names in folder, sorted: what a failed write must leave as it found.
inline std::set<std::string> entryNames(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

// A small file system of its own (tmpfs) mounted on a scratch folder, for tests of a disk
// that is full or read-only. Mounting needs the superuser: mounted() is false otherwise and
// the test skips.
class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes = 256 * 1024) : folder_("qv-small-disk") {
        if (folder_.path().empty() || geteuid() != 0)
            return;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& path() const { return folder_.path(); }
    std::string operator/(const std::string& name) const { return folder_ / name; }

    // Takes every free byte with a file of its own. True when the disk is then full.
    bool fill() {
        const int fd = ::open((folder_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        const std::vector<char> block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        const bool full = errno == ENOSPC;
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
        return full;
    }
    // Mounts the disk again read-only: what is there stays readable.
    bool makeReadOnly() {
        return mounted_ &&
               ::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // Breaks the disk as broken says. True when it is then full or read-only.
    bool breakAs(const BrokenDisk& broken) { return broken.readOnly ? makeReadOnly() : fill(); }

private:
    ScratchFolder folder_;
    bool mounted_ = false;
};

} // namespace os::testing
