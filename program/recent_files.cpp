#include "program/recent_files.h"

#include "program/preference_state.h"
#include "program/settings_text.h"

#include "platform/os/folders.h"
#include "platform/os/paths.h"
#include "platform/os/temp_file.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/menus.h"
#include "platform/ui/model.h"
#include "platform/ui/popups.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

std::array<std::int32_t, kRecentFileCount> gRecentItemIds{};
std::array<std::string, kRecentFileCount> gRecentPaths{};
std::int32_t gRecentItemCount = 0;
std::int32_t gRecentSeparatorId = 0;

namespace {

int gMenuBar = 0;
// The list file chosen at load; empty until chosen.
std::string gListPath;
RecentFileOpener gOpener = nullptr;

// Beside the program when it runs from a build tree whose folder can be written (probed
// without touching any file there); an installed program, whoever runs it, keeps the list
// in the preference folder, which is created when missing.
std::string chooseListPath() {
    const std::string programFolder = os::programFolder();
    if (os::isBuildTree(programFolder) && os::folderWritable(programFolder))
        return os::joinPath(programFolder, "orvex.ini");
    const std::string prefFolder = gPrefFolder.empty() ? os::preferenceFolder() : gPrefFolder;
    os::makeFolders(prefFolder);
    return os::joinPath(prefFolder, "orvex.ini");
}

std::string fileKey(int k) {
    return "FILE" + std::to_string(k);
}

// Rewrites the list file whole: the count, then the five entries.
void writeList(int count, const std::array<std::string, kRecentFileCount>& entries) {
    std::vector<std::string> lines;
    lines.push_back("NUMFILE=" + std::to_string(count));
    for (int k = 1; k <= kRecentFileCount; ++k)
        lines.push_back(fileKey(k) + "=" + entries[k - 1]);
    // The list is a convenience: a file that cannot be written is left as it
    // was, without troubling the user at every open.
    settings::writeLinesCrLf(recentFilesPath(), lines);
}

// The File menu: the menu that holds Exit. 0 when the bar or Exit is missing.
int fileMenu() {
    if (gMenuBar <= 0)
        return 0;
    const ui::MenuNode* exitItem = ui::findMenuNode(gMenuBar, kRecentFilesBeforeItem);
    return exitItem ? exitItem->parent : 0;
}

void makeEntry(int k, const std::string& path) {
    gRecentPaths[k - 1] = path;
    const int menu = fileMenu();
    if (menu > 0) {
        const std::string text = "__" + std::to_string(k) + " " + shortenRecentPath(path);
        const int id = ui::insertMenuItem(gMenuBar, menu, kRecentFilesBeforeItem, text, openFileList);
        gRecentItemIds[k - 1] = id > 0 ? id : 0;
    }
    gRecentItemCount = k;
}

void removeEntries() {
    for (int i = 0; i < gRecentItemCount && i < kRecentFileCount; ++i) {
        if (gMenuBar > 0 && gRecentItemIds[i] > 0)
            ui::discardMenuItem(gMenuBar, gRecentItemIds[i]);
    }
    if (gRecentSeparatorId != 0 && gMenuBar > 0)
        ui::discardMenuItem(gMenuBar, gRecentSeparatorId);
    gRecentItemIds.fill(0);
    for (std::string& p : gRecentPaths)
        p.clear();
    gRecentItemCount = 0;
    gRecentSeparatorId = 0;
}

} // namespace

void setRecentFilesMenuBar(int menuBar) {
    gMenuBar = menuBar;
}

void setRecentFileOpener(RecentFileOpener opener) {
    gOpener = opener;
}

int recentFilesMenuBar() {
    return gMenuBar;
}

void resetRecentFiles() {
    gRecentItemIds.fill(0);
    for (std::string& p : gRecentPaths)
        p.clear();
    gRecentItemCount = 0;
    gRecentSeparatorId = 0;
    gMenuBar = 0;
    gListPath.clear();
}

std::string recentFilesPath() {
    if (gListPath.empty())
        gListPath = chooseListPath();
    return gListPath;
}

std::string shortenRecentPath(const std::string& path) {
    // Linux paths carry no drive; the directory runs to the last separator.
    const std::size_t lastSep = path.rfind('/');
    const std::string directory = lastSep == std::string::npos ? std::string() : path.substr(0, lastSep + 1);
    const std::string name = lastSep == std::string::npos ? path : path.substr(lastSep + 1);

    int levels = 0;
    for (std::size_t i = 1; i < directory.size(); ++i)
        if (directory[i] == '/')
            ++levels;
    if (levels < 2)
        return path;
    if (name.size() >= 31)
        return "/.../" + name;
    if (path.size() >= 31) {
        // Keep the last two directory levels.
        std::string tail = directory;
        int met = 0;
        for (std::size_t i = directory.size() - 2; i >= 1; --i) {
            if (directory[i] == '/' && ++met == 2) {
                tail = directory.substr(i);
                break;
            }
        }
        return "/..." + tail + name;
    }
    return path;
}

void FileList() {
    // Start-up chooses the list's folder once; later reads and writes keep to it.
    gListPath = chooseListPath();
    std::error_code ec;
    if (!std::filesystem::exists(recentFilesPath(), ec)) {
        writeList(0, {});
        return;
    }
    loadFileList();
}

void loadFileList() {
    std::vector<std::string> lines;
    if (!settings::readLines(recentFilesPath(), lines))
        return;
    int n = 0;
    std::size_t i = 0;
    while (i < lines.size()) {
        std::string key;
        std::string value;
        const std::string& line = lines[i++];
        if (line.empty() || !settings::splitAtEquals(line, key, value))
            continue;
        if (key == "NUMFILE") {
            n = settings::leadingInt(value);
            if (n > kRecentFileCount)
                n = kRecentFileCount;
        }
        if (n < 1 || n > kRecentFileCount)
            continue;
        // The entries follow in order; a line that is not the expected
        // entry skips that entry.
        for (int k = 1; k <= n && i < lines.size(); ++k) {
            if (settings::splitAtEquals(lines[i++], key, value) && key == fileKey(k))
                makeEntry(k, value);
        }
        const int menu = fileMenu();
        if (menu > 0) {
            const int id = ui::insertSeparator(gMenuBar, menu, kRecentFilesBeforeItem);
            gRecentSeparatorId = id > 0 ? id : 0;
        }
        // The lines of the entries not in use.
        i += static_cast<std::size_t>(kRecentFileCount - n);
        n = 0;
    }
}

void updateFileList(const std::string& path) {
    std::array<std::string, kRecentFileCount> entries{};
    int n = 0;
    std::vector<std::string> lines;
    if (!settings::readLines(recentFilesPath(), lines)) {
        // An unreadable list is rewritten empty; this open is not remembered.
        writeList(0, entries);
    } else {
        for (std::size_t j = 0; j < lines.size(); ++j) {
            std::string key;
            std::string value;
            if (!settings::splitAtEquals(lines[j], key, value) || key != "NUMFILE")
                continue;
            n = settings::leadingInt(value);
            for (int k = 1; k <= kRecentFileCount && j + k < lines.size(); ++k) {
                if (settings::splitAtEquals(lines[j + k], key, value) && key == fileKey(k))
                    entries[k - 1] = value;
            }
            break;
        }
        // The count cannot exceed the entries the file actually holds: a damaged or
        // hand-edited NUMFILE (up to the largest integer) is bounded before it is raised.
        int present = 0;
        for (const std::string& entry : entries)
            if (!entry.empty())
                ++present;
        n = std::clamp(n, 0, present);
        int found = -1;
        for (int k = 0; k < kRecentFileCount; ++k) {
            if (entries[k] == path) {
                found = k;
                break;
            }
        }
        if (found < 0) {
            for (int k = kRecentFileCount - 1; k > 0; --k)
                entries[k] = std::move(entries[k - 1]);
            ++n;
        } else {
            for (int k = found; k > 0; --k)
                entries[k] = std::move(entries[k - 1]);
        }
        entries[0] = path;
        if (n > kRecentFileCount)
            n = kRecentFileCount;
        if (n < 0)
            n = 0;
        writeList(n, entries);
    }
    removeEntries();
    loadFileList();
}

void openFileList(int /*menuBar*/, int menuItem, void* /*callbackData*/, int /*panel*/) {
    std::string path;
    for (int i = 0; i < kRecentFileCount; ++i) {
        if (gRecentItemIds[i] > 0 && gRecentItemIds[i] == menuItem) {
            path = gRecentPaths[i];
            break;
        }
    }
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) {
        ui::messagePopup("File Not Found", "File could not be found. Please check the file and try again.");
        return;
    }
    if (gOpener == nullptr) {
        ui::reportError("openFileList: no opener of recent files is set");
        return;
    }
    if (gOpener(path) == 0)
        updateFileList(path);
}
