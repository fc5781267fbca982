#include "spectrum/commands/zip_commands.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "program/file_dialogs.h"
#include "program/spectrum_state.h"
#include "spectrum/zip_container.h"

#include "platform/os/paths.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/roroziri.h"

namespace {

constexpr const char* kZipResource = "roroziri.uir";

// The progress panel ZIP for one command: the paths to pack in FILELIST, the count done in
// FINISHED, and the Stop button.
struct ZipPanel {
    int handle = 0;

    explicit ZipPanel(const std::vector<std::string>& paths) {
        handle = ui::loadPanel(0, kZipResource, ZIP);
        if (handle <= 0)
            return;
        for (std::size_t i = 0; i < paths.size(); ++i)
            ui::insertListItem(handle, ZIP_FILELIST, -1, paths[i], static_cast<int>(i + 1));
        ui::setCtrlRange(handle, ZIP_FINISHED, 0.0, static_cast<double>(paths.size()));
        ui::displayPanel(handle);
    }
    ~ZipPanel() {
        if (handle > 0)
            ui::discardPanel(handle);
    }
    ZipPanel(const ZipPanel&) = delete;
    ZipPanel& operator=(const ZipPanel&) = delete;

    // The list follows the file being packed, so that it stays in view.
    void showPacking(std::size_t index) {
        if (handle > 0)
            ui::setCtrlIndex(handle, ZIP_FILELIST, static_cast<int>(index));
    }

    void markDone(std::size_t index) {
        if (handle <= 0)
            return;
        ui::checkListItem(handle, ZIP_FILELIST, static_cast<int>(index), true);
        ui::setCtrlVal(handle, ZIP_FINISHED, static_cast<int>(index + 1));
    }
};

// Packs each file beside itself and deletes the original once its archive has been
// read back and matches it. Runs with the program marked busy, so nothing started from
// the event processing between files can touch the files or the panel.
void compressFiles(const std::vector<std::string>& paths) {
    ui::BusyGuard busy;
    ZipPanel panel(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        panel.showPacking(i);
        // Packing blocks until the file is done: draw the panel first, so the user sees
        // which file is being packed (and the panel at all before the first one ends).
        ui::processDrawEvents();
        if (packBeside(paths[i]) != 0) {
            ui::messagePopup("Error", "Cannot zip file!");
            return;
        }
        panel.markDone(i);
        if (i + 1 < paths.size())
            panel.showPacking(i + 1);
        ui::delay(0.1);
        ui::processSystemEvents();
        if (gZipStopFlag != 0) {
            ui::messagePopup("Panic", "Alright, I will stop it");
            return;
        }
    }
    ui::messagePopup("Complete", "File Compressed.");
}

bool isDatName(const std::filesystem::path& file) {
    return os::hasExtension(file.filename().string(), ".dat");
}

// The folder and every folder below it, breadth first; links to folders are not followed.
std::vector<std::string> folderTree(const std::string& top) {
    std::vector<std::string> folders;
    std::deque<std::string> pending{top};
    while (!pending.empty()) {
        std::string folder = pending.front();
        pending.pop_front();
        std::vector<std::string> children;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (it->symlink_status(typeError).type() == std::filesystem::file_type::directory) {
                children.push_back(os::joinPath(folder, it->path().filename().string()));
            }
        }
        std::sort(children.begin(), children.end());
        pending.insert(pending.end(), children.begin(), children.end());
        folders.push_back(std::move(folder));
    }
    return folders;
}

std::vector<std::string> datFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->symlink_status(typeError).type() == std::filesystem::file_type::regular &&
            isDatName(it->path())) {
            files.push_back(os::joinPath(folder, it->path().filename().string()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

void ZipUpCallback(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {
    gZipStopFlag = 0;
    int count = 0;
    std::vector<std::string> paths;
    const int status = MultiFileSelectPopupinThread("", "*.dat", "*.dat", "Open Multiple ORVEX Files", 0, 0,
                                                    1, count, paths);
    if (status != ui::VAL_EXISTING_FILE_SELECTED || count <= 0)
        return;
    compressFiles(paths);
}

void ZipUpDirCallback(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {
    gZipStopFlag = 0;
    std::string top;
    if (ui::dirSelectPopup("", "Select Directory", true, true, top) != ui::VAL_EXISTING_FILE_SELECTED)
        return;
    std::vector<std::string> files;
    for (const std::string& folder : folderTree(top)) {
        std::vector<std::string> found = datFilesIn(folder);
        files.insert(files.end(), found.begin(), found.end());
    }
    compressFiles(files);
}

int StopZip(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
            int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        gZipStopFlag = 1;
    return 0;
}

void registerZipCallbacks() {
    ui::registerMenuCallback("ZipUpCallback", ZipUpCallback);
    ui::registerMenuCallback("ZipUpDirCallback", ZipUpDirCallback);
    ui::registerControlCallback("StopZip", StopZip);
}
