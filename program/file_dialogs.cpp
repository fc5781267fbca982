/*
 * Wraps the library's single and multiple file selection popups so that at most one is open at a
 * time, whichever thread asks. Each call empties its outputs, tries to take a DialogClaim, and
 * returns kFileDialogBusy at once if another call holds it. Otherwise it builds the options, runs
 * the popup and gives the claim back on return.
 */
#include "program/file_dialogs.h"

#include "spectrum/file_write_result.h"

#include <atomic>
#include <climits>

namespace {

// True while a file dialog is open anywhere in the program.
std::atomic<bool> gFileDialogOpen{false};

// Holds the one-dialog-at-a-time claim for the life of a call.
class DialogClaim {
public:
    // The exchange sets the flag and yields its old value in one step: the first caller gets false
    // and owns the claim, a second gets true and does not.
    DialogClaim() : owned_(!gFileDialogOpen.exchange(true, std::memory_order_acq_rel)) {}
    ~DialogClaim() {
        // A refused call must leave the flag alone, or it would release the claim of the dialog
        // still open.
        if (owned_)
            gFileDialogOpen.store(false, std::memory_order_release);
    }
    DialogClaim(const DialogClaim&) = delete;
    DialogClaim& operator=(const DialogClaim&) = delete;
    bool owned() const { return owned_; }

private:
    bool owned_;
};

ui::FileSelectOptions dialogOptions(std::string_view title, std::string_view defaultFileSpec,
                                    std::string_view fileTypeList, int buttonLabel) {
    ui::FileSelectOptions options;
    options.defaultDirectory.clear();
    options.defaultFileSpec = std::string(defaultFileSpec);
    options.fileTypeList = std::string(fileTypeList);
    options.title = std::string(title);
    options.buttonLabel = buttonLabel;
    options.restrictDirectory = false;
    options.restrictExtension = false;
    return options;
}

} // namespace

int FileSelectPopupinThread(std::string& path, std::string_view title, std::string_view defaultFileSpec,
                            std::string_view fileTypeList, int buttonLabel) {
    // Cleared before title and the other views are read, so none of them may point into path.
    path.clear();
    DialogClaim claim;
    if (!claim.owned())
        return kFileDialogBusy;
    return ui::fileSelectPopup(dialogOptions(title, defaultFileSpec, fileTypeList, buttonLabel), path);
}

// The unnamed parameters are ignored, and title comes fourth here but second in
// FileSelectPopupinThread.
int MultiFileSelectPopupinThread(std::string_view /*defaultDirectory*/, std::string_view defaultFileSpec,
                                 std::string_view fileTypeList, std::string_view title,
                                 int /*restrictDirectory*/, int /*restrictExtension*/,
                                 int /*allowOtherDirectories*/, int& count, std::vector<std::string>& list) {
    count = 0;
    list.clear();
    DialogClaim claim;
    if (!claim.owned())
        return kFileDialogBusy;
    std::vector<std::string> paths;
    const int status = ui::multiFileSelectPopup(
        dialogOptions(title, defaultFileSpec, fileTypeList, ui::VAL_OK_BUTTON), paths);
    // The size check keeps the cast to int from overflowing. The status goes back unchanged either
    // way, so count tells whether list was filled.
    if (status >= 1 && !paths.empty() && paths.size() <= static_cast<std::size_t>(INT_MAX)) {
        count = static_cast<int>(paths.size());
        list = std::move(paths);
    }
    return status;
}

// Takes no claim, so an open file dialog does not suppress the message.
void showFileWriteError(const std::string& path, const std::string& cause) {
    ui::messagePopup(kFileWriteErrorTitle, fileWriteErrorText(path, cause));
}
