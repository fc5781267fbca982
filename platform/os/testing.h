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
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// Files that are no files to read, in a scratch folder of their own, for the tests of readers
// of a path a user picked: a FIFO, a link to /dev/zero, a 2 GB sparse file (it takes no
// disk) and the folder itself. A reader must refuse each at once, without reading it.
//
// For readers only: never hand these paths to a writer or a save. The link leads to the
// system's own /dev/zero, and a save that went wrong (tests may run as root) would replace
// the device for every program on the machine. The tests of writers use the targets of
// makeWriteTarget below, which stay inside the scratch folder.
//
// A writer of the FIFO waits on a thread of its own and closes as soon as someone opens the
// FIFO, so a reader that opened it blocking would see its end instead of waiting forever.
class HostileFiles {
public:
    struct File {
        const char* name;
        std::string path;
        const char* cause; // what a reader says of it
    };

    explicit HostileFiles(std::string_view prefix = "qv-hostile")
        : folder_(prefix), fifo_(folder_ / "pipe"), zero_(folder_ / "zero"), sparse_(folder_ / "sparse") {
        ok_ = !folder_.path().empty() && ::mkfifo(fifo_.c_str(), 0600) == 0 &&
              ::symlink("/dev/zero", zero_.c_str()) == 0;
        const int fd = ::open(sparse_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ok_ = ok_ && fd >= 0 && ::ftruncate(fd, off_t{2} << 30) == 0;
        if (fd >= 0)
            ::close(fd);
        if (ok_) {
            writer_ = std::thread([path = fifo_] {
                const int w = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
                if (w >= 0)
                    ::close(w);
            });
        }
    }
    ~HostileFiles() {
        if (writer_.joinable()) {
            // A reader held open lets the waiting writer through whenever it gets to its open.
            const int r = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            writer_.join();
            if (r >= 0)
                ::close(r);
        }
    }
    HostileFiles(const HostileFiles&) = delete;
    HostileFiles& operator=(const HostileFiles&) = delete;

    // False when the files could not be made.
    bool ok() const { return ok_; }
    const std::string& folder() const { return folder_.path(); }
    std::string operator/(const std::string& name) const { return folder_ / name; }

    // The FIFO, the link to /dev/zero and the folder: not regular files.
    std::vector<File> notRegular() const {
        return {{"a FIFO", fifo_, "Not a regular file"},
                {"a link to /dev/zero", zero_, "Not a regular file"},
                {"a folder", folder_.path(), "Not a regular file"}};
    }
    // The 2 GB sparse file.
    File oversized() const { return {"a 2 GB sparse file", sparse_, "The file is larger than 1 MiB"}; }
    // The files that are no files to read and the sparse file, as a reader with a size cap of its
    // own refuses them: the sparse file with tooLarge ("The file is larger than 256 MiB").
    std::vector<File> refusedUnderCap(const char* tooLarge) const {
        std::vector<File> files = notRegular();
        files.push_back({"a 2 GB sparse file", sparse_, tooLarge});
        return files;
    }

private:
    ScratchFolder folder_;
    std::string fifo_;
    std::string zero_;
    std::string sparse_;
    bool ok_ = false;
    std::thread writer_;
};

// What a save may find at its target, made in a scratch folder and never a system device (a
// FIFO and a link to a FIFO stand for devices): a save must refuse each, changing nothing.
enum class WriteTargetKind { Fifo, LinkToFifo, Folder, Socket };

struct WriteTarget {
    const char* name;
    WriteTargetKind kind;
};
inline constexpr WriteTarget kRefusedWriteTargets[] = {{"a FIFO", WriteTargetKind::Fifo},
                                                       {"a link to a FIFO", WriteTargetKind::LinkToFifo},
                                                       {"a folder", WriteTargetKind::Folder},
                                                       {"a socket", WriteTargetKind::Socket}};

// Where makeWriteTarget puts the FIFO that a link at path points to, and the file behind
// makeLinkToRegularFile's link: beside path.
inline std::string besideTarget(const std::string& path) {
    return path + ".behind";
}

// Makes kind at path (a link's FIFO at besideTarget(path); a socket bound and closed, so that
// its name stays). True when made.
inline bool makeWriteTarget(WriteTargetKind kind, const std::string& path) {
    switch (kind) {
    case WriteTargetKind::Fifo:
        return ::mkfifo(path.c_str(), 0600) == 0;
    case WriteTargetKind::LinkToFifo:
        return ::mkfifo(besideTarget(path).c_str(), 0600) == 0 &&
               ::symlink(besideTarget(path).c_str(), path.c_str()) == 0;
    case WriteTargetKind::Folder:
        return ::mkdir(path.c_str(), 0700) == 0;
    case WriteTargetKind::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return false;
        path.copy(address.sun_path, path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool bound =
            fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    }
    return false;
}

// True when what makeWriteTarget made at path is there still as it was made: the FIFO, the
// link to the same FIFO, the empty folder, the socket.
inline bool writeTargetKept(WriteTargetKind kind, const std::string& path) {
    struct stat st {};
    switch (kind) {
    case WriteTargetKind::Fifo:
        return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    case WriteTargetKind::LinkToFifo: {
        std::error_code ec;
        return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
               std::filesystem::read_symlink(path, ec) == besideTarget(path) &&
               ::lstat(besideTarget(path).c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    }
    case WriteTargetKind::Folder: {
        std::error_code ec;
        return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && std::filesystem::is_empty(path, ec);
    }
    case WriteTargetKind::Socket:
        return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    }
    return false;
}

// Removes what makeWriteTarget or makeLinkToRegularFile made at path, and what is beside it.
inline void removeWriteTarget(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    std::filesystem::remove(besideTarget(path), ec);
}

// The permissions of the file behind makeLinkToRegularFile's link, which a save through the
// link keeps.
inline constexpr mode_t kLinkedFileMode = 0640;

// A regular file holding text, with the permissions kLinkedFileMode, at besideTarget(path),
// and a symbolic link to it at path. True when made.
inline bool makeLinkToRegularFile(const std::string& path, const std::string& text) {
    const std::string file = besideTarget(path);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return ::chmod(file.c_str(), kLinkedFileMode) == 0 && ::symlink(file.c_str(), path.c_str()) == 0;
}

// True when path is still the link to the file behind it and that file still has the
// permissions kLinkedFileMode; what the file holds is readAll(besideTarget(path)).
inline bool linkAndModeKept(const std::string& path) {
    struct stat st {};
    std::error_code ec;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
           std::filesystem::read_symlink(path, ec) == besideTarget(path) &&
           ::lstat(besideTarget(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & 07777) == kLinkedFileMode;
}

} // namespace os::testing
