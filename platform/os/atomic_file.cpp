#include "platform/os/atomic_file.h"

#include "platform/os/paths.h"
#include "platform/os/regular_file.h"
#include "platform/os/temp_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

// A name for the temporary copy, beside the target and hidden: the program's prefix, this
// process's id, a unique part and the target's name.
std::string temporaryNameFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    static const unsigned long seed = std::random_device{}();
    const unsigned long salt =
        seed ^ static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::string folder = folderPart(target);
    std::string name = ownedTemporaryPrefix(".qv-tmp-");
    name.append(std::to_string(counter.fetch_add(1)));
    name.append("-").append(std::to_string(salt % 1000000u));
    name.append("-").append(fileNamePart(target));
    return folder.empty() ? name : joinPath(folder, name);
}

thread_local std::string tLastWriteFailureCause; // see lastWriteFailureCause()
thread_local int tLastWriteFailureError = 0;     // see lastWriteFailureError()

// The folders this process has saved into. Made when the program starts rather than at the
// first save, so that it outlives every object made later (a background thread that saves
// while the program ends, such as the FFT planner's, still finds it).
std::mutex gClearedMutex;
std::set<std::string> gClearedFolders;

// Clears the leftovers of a folder the first time this process saves into it: a run that
// saves thousands of files into one folder reads the folder once, not once per file.
void removeLeftoverTemporariesOnce(const std::string& folder) {
    {
        std::lock_guard<std::mutex> lock(gClearedMutex);
        if (!gClearedFolders.insert(folder).second)
            return;
    }
    removeLeftoverTemporaries(folder);
}

// Gives the file open as fd, made without a name, the name path: through its /proc entry, or
// where /proc is not there through the descriptor itself. 0, or -1 with errno (EEXIST when a
// file has the name).
int linkUnnamedFile(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int error = errno;
    if (error != EEXIST && linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    errno = error;
    return -1;
}

// Writes into what a symbolic link points at rather than replacing the link.
std::string resolveTarget(const std::string& target) {
    struct stat st {};
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(target.c_str(), resolved))
            return resolved;
    }
    return target;
}

// 0 when a save may put a file at path: nothing is there, a regular file is, or a link that
// leads to one or nowhere (a link that leads nowhere is replaced). Otherwise the error a save
// refuses it with, before anything is written: EISDIR for a folder, EINVAL for a device, a FIFO
// or a socket, there or where a link there points.
int notRegularTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return 0;
    if (S_ISLNK(st.st_mode) && (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)))
        return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

} // namespace

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    if (a.empty() || b.empty() || stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

std::string writeFailureCause(int error, const std::string& target, bool makingTemporary) {
    if (makingTemporary && (error == EACCES || error == EPERM) && access(target.c_str(), W_OK) == 0)
        return "The folder cannot be written";
    if (error == 0)
        error = EIO;
    return std::error_code(error, std::generic_category()).message();
}

const std::string& lastWriteFailureCause() {
    return tLastWriteFailureCause;
}

int lastWriteFailureError() {
    return tLastWriteFailureError;
}

void clearWriteFailureCause() {
    tLastWriteFailureCause.clear();
    tLastWriteFailureError = 0;
}

void AtomicFileWriter::fail(int error, bool makingTemporary) {
    failed_ = true;
    if (cause_.empty()) {
        cause_ = writeFailureCause(error, target_, makingTemporary);
        error_ = error;
    }
    tLastWriteFailureCause = cause_;
    tLastWriteFailureError = error_;
}

bool AtomicFileWriter::refuseIrregularTarget() {
    const int error = notRegularTarget(target_);
    if (error == 0)
        return false;
    // The readers' words for what is no regular file, the same whichever way it is reached.
    if (cause_.empty()) {
        cause_ = textFileRefusal(TextFileStatus::NotRegular);
        error_ = error;
    }
    fail(error);
    return true;
}

int AtomicFileWriter::open(const std::string& target, const std::string& beingRead) {
    discard();
    failed_ = false;
    cause_.clear();
    error_ = 0;
    tLastWriteFailureCause.clear();
    tLastWriteFailureError = 0;
    if (target.empty() || (!beingRead.empty() && sameFile(target, beingRead)))
        return -1;
    target_ = resolveTarget(target);
    // Only a regular file is ever replaced: a folder, a device, a FIFO or a socket at the
    // target, or where a link at it points, is refused before anything anywhere changes.
    if (refuseIrregularTarget())
        return -1;
    // What a process that no longer runs left here while it saved goes first.
    const std::string folder = folderPart(target_);
    removeLeftoverTemporariesOnce(folder.empty() ? std::string(".") : folder);

    // A file without a name where the file system makes one: nothing of it shows in the
    // folder until commit() names it whole, so a killed process leaves nothing behind.
    // Elsewhere a hidden temporary name, which a later save into the folder clears.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed_ = fd >= 0;
    temp_.clear();
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp_ = temporaryNameFor(target_);
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        fail(errno, true);
        temp_.clear();
        return -1;
    }
    // A replaced file keeps its permissions.
    struct stat st {};
    if (stat(target_.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        fail(errno);
        close(fd);
        if (!unnamed_)
            unlink(temp_.c_str());
        temp_.clear();
        unnamed_ = false;
        return -1;
    }
    return 0;
}

const std::string& AtomicFileWriter::temporaryPath() const {
    // A writer that fills the file by name needs one: the unnamed file gets a hidden name.
    if (file_ && unnamed_) {
        const int fd = fileno(file_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            temp_ = temporaryNameFor(target_);
            if (linkUnnamedFile(fd, temp_) == 0) {
                unnamed_ = false;
                break;
            }
            temp_.clear();
            if (errno != EEXIST)
                break;
        }
    }
    return temp_;
}

// Names the unnamed file: the target itself when no file has that name yet, otherwise a
// hidden temporary that commit() renames over the target. 0, or -1 with errno.
//
// A file that replaces another cannot go from having no name to the target's name in one
// step: linkat() refuses a name that exists (EEXIST), with or without AT_EMPTY_PATH, and
// rename() and renameat2() (RENAME_EXCHANGE too) move only names, never a file that has none.
// Unlinking the old file first and then linking would leave the target missing, and a kill in
// between would lose it, which a writer must never do. So the replacement keeps the old file
// whole until the rename and takes a hidden name for the moment between the link and the
// rename; a process killed in that moment leaves a whole copy under the hidden name, which the
// next save into the folder by any process removes (removeLeftoverTemporaries).
int AtomicFileWriter::nameUnnamedFile() {
    const int fd = fileno(file_);
    if (linkUnnamedFile(fd, target_) == 0)
        return 0;
    if (errno != EEXIST)
        return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = temporaryNameFor(target_);
        if (linkUnnamedFile(fd, temp_) == 0)
            return 0;
        temp_.clear();
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

namespace {

std::mutex gDiskSpaceMutex;
std::optional<std::uint64_t> gDiskSpace; // the bytes a full disk of a test still takes

// False, with errno ENOSPC, when a test's full disk has no room for size more bytes.
bool roomOnTestDisk(std::size_t size) {
    std::lock_guard<std::mutex> lock(gDiskSpaceMutex);
    if (!gDiskSpace)
        return true;
    if (size > *gDiskSpace) {
        *gDiskSpace = 0;
        errno = ENOSPC;
        return false;
    }
    *gDiskSpace -= size;
    return true;
}

} // namespace

void setDiskSpaceForTesting(std::optional<std::uint64_t> bytes) {
    std::lock_guard<std::mutex> lock(gDiskSpaceMutex);
    gDiskSpace = bytes;
}

bool AtomicFileWriter::write(const void* data, std::size_t size) {
    if (!file_ || failed_)
        return false;
    if (size > 0 && (!roomOnTestDisk(size) || std::fwrite(data, 1, size, file_) != size))
        fail(errno);
    else if (std::ferror(file_))
        fail(errno);
    return !failed_;
}

int AtomicFileWriter::seal() {
    if (!file_ || failed_)
        return -1;
    if (sealed_)
        return 0;
    if (std::fflush(file_) != 0 || std::ferror(file_) || fsync(fileno(file_)) != 0) {
        fail(errno);
        return -1;
    }
    sealed_ = true;
    return 0;
}

int AtomicFileWriter::commit(FolderSync folderSync) {
    if (!file_) {
        // A failed open() or seal() told on this thread too.
        if (failed_) {
            tLastWriteFailureCause = cause_;
            tLastWriteFailureError = error_;
        }
        return -1;
    }
    bool ok = !failed_;
    if (ok && !sealed_ && seal() != 0)
        ok = false;
    sealed_ = false;
    // What was made at the target while the file was written is not replaced either.
    if (ok && refuseIrregularTarget())
        ok = false;
    if (ok && unnamed_ && nameUnnamedFile() != 0) {
        fail(errno, true);
        ok = false;
    }
    if (std::fclose(file_) != 0 && ok) {
        fail(errno);
        ok = false;
    }
    file_ = nullptr;
    unnamed_ = false;
    if (ok && !temp_.empty() && std::rename(temp_.c_str(), target_.c_str()) != 0) {
        fail(errno, true);
        ok = false;
    }
    if (!ok && !temp_.empty())
        unlink(temp_.c_str());
    temp_.clear();
    if (!ok) {
        tLastWriteFailureCause = cause_;
        tLastWriteFailureError = error_;
        return -1;
    }
    if (folderSync == FolderSync::Later)
        return 0;
    const std::string folder = folderPart(target_);
    if (syncFolder(folder.empty() ? std::string(".") : folder) != 0) {
        fail(errno);
        return -1;
    }
    return 0;
}

void AtomicFileWriter::discard() {
    sealed_ = false;
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    unnamed_ = false;
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

namespace {

// Made when the program starts, for the reason gClearedFolders is.
std::function<void(const std::string&)> gSyncObserver;

std::function<void(const std::string&)>& syncObserver() {
    return gSyncObserver;
}

int syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return -1;
    const bool synced = fsync(fd) == 0;
    close(fd);
    if (syncObserver())
        syncObserver()(path);
    return synced ? 0 : -1;
}

} // namespace

int syncFolder(const std::string& folder) {
    return syncPath(folder.empty() ? std::string(".") : folder, O_DIRECTORY);
}

int syncFile(const std::string& path) {
    return syncPath(path, 0);
}

void setSyncObserverForTesting(std::function<void(const std::string& path)> observer) {
    syncObserver() = std::move(observer);
}

int commitFilledFile(AtomicFileWriter& writer, std::string_view endMark) {
    bool whole = false;
    if (std::FILE* filled = writer.isOpen() ? std::fopen(writer.temporaryPath().c_str(), "rb") : nullptr) {
        char tail[64];
        std::size_t got = 0;
        if (std::fseek(filled, 0, SEEK_END) == 0) {
            const long size = std::ftell(filled);
            if (size >= static_cast<long>(endMark.size()) &&
                std::fseek(filled, std::max(0L, size - static_cast<long>(sizeof tail)), SEEK_SET) == 0)
                got = std::fread(tail, 1, sizeof tail, filled);
        }
        std::fclose(filled);
        whole = std::string_view(tail, got).find(endMark) != std::string_view::npos;
    }
    if (!whole) {
        // The other writer does not say why its bytes did not land: more bytes at the end of
        // the file get the disk's answer (a full disk), the cause the user is told.
        if (std::FILE* stream = writer.stream(); stream && std::fseek(stream, 0, SEEK_END) == 0)
            writer.write(std::string(64 * 1024, ' '));
        writer.discard();
        return -1;
    }
    return writer.commit();
}

int moveFileInto(const std::string& from, const std::string& to) {
    clearWriteFailureCause();
    if (const int error = notRegularTarget(to); error != 0) {
        tLastWriteFailureCause = textFileRefusal(TextFileStatus::NotRegular);
        tLastWriteFailureError = error;
        return -1;
    }
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return 0;
    tLastWriteFailureError = errno;
    tLastWriteFailureCause = writeFailureCause(tLastWriteFailureError, to, false);
    return -1;
}

int writeFileAtomically(const std::string& target, std::string_view bytes, const std::string& beingRead) {
    AtomicFileWriter writer;
    if (writer.open(target, beingRead) != 0)
        return -1;
    if (!writer.write(bytes)) {
        writer.discard();
        return -1;
    }
    return writer.commit();
}

} // namespace os
