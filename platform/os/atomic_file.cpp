#include "platform/os/atomic_file.h"

#include "platform/os/paths.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

// A name for the temporary copy, beside the target and hidden.
std::string temporaryNameFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    static const unsigned long seed = std::random_device{}();
    const unsigned long salt =
        seed ^ static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::string folder = folderPart(target);
    std::string name = ".";
    name += fileNamePart(target);
    name.append(".tmp-").append(std::to_string(getpid()));
    name.append("-").append(std::to_string(counter.fetch_add(1)));
    name.append("-").append(std::to_string(salt % 1000000u));
    return folder.empty() ? name : joinPath(folder, name);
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

int AtomicFileWriter::open(const std::string& target, const std::string& beingRead) {
    discard();
    if (target.empty() || (!beingRead.empty() && sameFile(target, beingRead)))
        return -1;
    target_ = resolveTarget(target);

    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp_ = temporaryNameFor(target_);
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        temp_.clear();
        return -1;
    }
    // A replaced file keeps its permissions.
    struct stat st {};
    if (stat(target_.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        close(fd);
        unlink(temp_.c_str());
        temp_.clear();
        return -1;
    }
    return 0;
}

bool AtomicFileWriter::write(const void* data, std::size_t size) {
    if (!file_)
        return false;
    if (size > 0 && std::fwrite(data, 1, size, file_) != size)
        return false;
    return !std::ferror(file_);
}

int AtomicFileWriter::commit() {
    if (!file_)
        return -1;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = ok && fsync(fileno(file_)) == 0;
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok)
        unlink(temp_.c_str());
    temp_.clear();
    return ok ? 0 : -1;
}

void AtomicFileWriter::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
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
