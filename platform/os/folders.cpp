/*
 * Finds the program's folders from the environment, the account database and /proc, and creates
 * those that may be missing. Lookups ask the system afresh on each call; the state kept between
 * calls is two overrides behind one mutex, which programFolder and freeSpace consult first.
 * ensurePreferenceFolder takes its path from preferenceFolder and creates it through makeFolders,
 * while runtimeFolder makes its own fallback and checks its owner and mode.
 */
#include "platform/os/folders.h"

#include "platform/os/paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

// Guards both overrides below; it is held just long enough to copy or set one, not during the
// system calls.
std::mutex gOverrideMutex;
std::string gProgramFolderOverride;
std::optional<std::uint64_t> gFreeSpaceOverride;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeFolder() {
    std::string home = environment("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The strings of entry point into buffer, so the folder must be copied into the returned
    // string before buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string withoutTrailingSeparators(std::string path) {
    // The size test keeps the root: "/tmp//" becomes "/tmp", but "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string programFolder() {
    {
        std::lock_guard lock(gOverrideMutex);
        if (!gProgramFolderOverride.empty())
            return gProgramFolderOverride;
    }
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink neither terminates the text nor reports that it cut it, so a completely filled
        // buffer counts as cut and the call is repeated with twice the room, 4096 and then 8192
        // bytes.
        if (static_cast<std::size_t>(n) < buffer.size())
            return folderPart(std::string(buffer.data(), static_cast<std::size_t>(n)));
        buffer.resize(buffer.size() * 2);
    }
}

void overrideProgramFolder(const std::string& folder) {
    std::lock_guard lock(gOverrideMutex);
    gProgramFolderOverride = folder.empty() ? folder : withoutTrailingSeparators(folder);
}

bool isBuildTree(const std::string& folder) {
    struct stat st {};
    return !folder.empty() && stat(joinPath(folder, kBuildTreeMarker).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

std::string preferenceFolder() {
    // Only an absolute XDG_DATA_HOME counts; a relative or empty one is ignored.
    std::string base = environment("XDG_DATA_HOME");
    if (base.empty() || base.front() != '/')
        base = joinPath(homeFolder(), ".local/share");
    return joinPath(withoutTrailingSeparators(base), "Trevalon Analysis") + "/";
}

int ensurePreferenceFolder(std::string& folder) {
    folder = preferenceFolder();
    return makeFolders(folder);
}

std::string tempFolder() {
    const std::string tmp = environment("TMPDIR");
    if (!tmp.empty())
        return withoutTrailingSeparators(tmp);
    return "/tmp";
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int makeFolders(const std::string& folder) {
    if (folder.empty())
        return -1;
    if (isFolder(folder))
        return 0;
    // Walk down from the root, creating each missing component.
    std::size_t pos = 0;
    for (;;) {
        // Searching from pos + 1 steps over the leading separator: "/a/b" yields "/a" and then,
        // with pos at npos, the whole "/a/b".
        pos = folder.find('/', pos + 1);
        const std::string part = folder.substr(0, pos);
        // EEXIST also covers a component that another process made meanwhile. It may be a plain
        // file too, which the closing isFolder test catches.
        if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return -1;
        if (pos == std::string::npos)
            break;
    }
    return isFolder(folder) ? 0 : -1;
}

int runtimeFolder(std::string& folder) {
    const std::string xdg = environment("XDG_RUNTIME_DIR");
    if (!xdg.empty() && xdg.front() == '/' && isFolder(xdg)) {
        folder = withoutTrailingSeparators(xdg);
        return 0;
    }
    folder = "/tmp/quorvane-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    // /tmp is shared: use the folder only when nobody else made it or can enter it.
    struct stat st {};
    // lstat does not follow a symbolic link, so a link under this name fails the folder test. The
    // mask looks at group and other bits: mode 0700 passes, 0750 leaves 050 and is refused.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return -1;
    return 0;
}

std::optional<std::uint64_t> freeSpace(const std::string& folder) {
    {
        std::lock_guard<std::mutex> lock(gOverrideMutex);
        // The optional tells "not set" from an override of 0 bytes, which is a valid answer for a
        // full disk.
        if (gFreeSpaceOverride)
            return gFreeSpaceOverride;
    }
    std::error_code ec;
    const std::filesystem::space_info info = std::filesystem::space(folder, ec);
    if (ec || info.available == static_cast<std::uintmax_t>(-1))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.available);
}

void overrideFreeSpace(std::optional<std::uint64_t> bytes) {
    std::lock_guard<std::mutex> lock(gOverrideMutex);
    gFreeSpaceOverride = bytes;
}

} // namespace os
