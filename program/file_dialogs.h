// The two ways every command asks the user for files: one file, or several.
//
// Each shows the run-time's file-selection popup as a modal dialog on the
// user-interface thread (a worker thread may call them too: the popup then
// runs on the user-interface thread while the worker waits). The chosen
// paths come back whole, whatever their length or number.
//
// Only one file dialog is open at a time: a dialog asked for while another is
// open (from event processing nested in it, or from another thread) is
// refused with kFileDialogBusy and shows nothing.
#pragma once

#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"

#include <string>
#include <string_view>
#include <vector>

// Status returned when a file dialog is already open.
inline constexpr int kFileDialogBusy = ui::UIE_FAILED;

// Asks for one file. The popup opens with an empty default directory and
// neither the directory nor the extension restricted; buttonLabel is the
// confirm button (ui::VAL_OK_BUTTON, VAL_SAVE_BUTTON, VAL_LOAD_BUTTON).
// Returns the popup status: 0 nothing chosen, 1 an existing file, 2 a new
// file name, negative a popup error (kFileDialogBusy when a dialog is open).
// path receives the chosen path, and is emptied when none was chosen.
int FileSelectPopupinThread(std::string& path, std::string_view title, std::string_view defaultFileSpec,
                            std::string_view fileTypeList, int buttonLabel);

// Asks for several files. The default directory and the three flags are
// accepted and not used: the popup opens with an empty default directory and
// without restrictions. Returns the popup status (1 when files were chosen,
// 0 none, negative a popup error). On status 1 with at least one file, count
// and list receive the chosen paths in the popup's order; otherwise count is
// 0 and list is empty. The list belongs to the caller.
int MultiFileSelectPopupinThread(std::string_view defaultDirectory, std::string_view defaultFileSpec,
                                 std::string_view fileTypeList, std::string_view title, int restrictDirectory,
                                 int restrictExtension, int allowOtherDirectories, int& count,
                                 std::vector<std::string>& list);

// Tells the user that a file could not be written: "File Error" / "Could not write the file
// <path>: <cause>", the cause as the system gave it (os::lastWriteFailureCause() right after a
// failed write; none when empty).
void showFileWriteError(const std::string& path, const std::string& cause);
