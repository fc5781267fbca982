#pragma once
// The main menu bar PARENTMENU: MenuCallback dispatches every item that is bound
// to it, and the rule by which a command takes a free spectrum slot.
//
// MenuCallback is also called by other code with an item id to reuse a command:
// 7 (open a data file), 72 (close the current window), 104 (process), 107
// (peak-search options) and 108 (find peaks). Everything here runs on the
// user-interface thread.
#include "spectrum/spectrum_record.h"

#include <array>
#include <cstdint>
#include <string>

// Menu callback of the main menu's items. Ids outside 7..125 are ignored.
void MenuCallback(int menuBar, int menuItem, void* callbackData, int panel);

// Switches off the calibration panel's Walking Calibration option and returns the
// index of the first slot not in use, -1 when all are. Leaves gCurrentSlot alone.
int Get_New_Panel(const std::array<SpectrumSlot, kSpectrumSlotCount>& slots);

// Clears the re-phasing, S/N-override and Kendrick-panel fields of a record. Returns 0.
int SetDefaultParametersForNewSpectrum(SpectrumRecord& record);

// Copies the current slot into slot and returns it (an empty slot when none is current).
SpectrumSlot Get_Active_Panel(SpectrumSlot& slot);

// Taking a slot for a command that opens data: the first free slot becomes current
// and is reset for a record of fileType. Returns its index; when every slot is in
// use, gCurrentSlot becomes -1, "Warning" / "Too many files open, close some files
// and reload." is shown and -1 is returned.
int takeNewSlot(std::int32_t fileType);

// The text of that refusal.
inline constexpr const char* kTooManyFilesTitle = "Warning";
inline constexpr const char* kTooManyFilesText = "Too many files open, close some files and reload.";

// Opens path into a new window as File > Open > DAT file does after its dialog
// (taking a slot, reading, drawing, the axis step), without the recent-files
// entry. Returns 0 when the window was opened, -1 when not (the reader or the
// slot rule has told the user).
int openDataFileInNewWindow(const std::string& path);

// Whether the command of a main-menu item is part of this program. Items whose
// command belongs to parts of the program that are not built yet are dimmed at
// start-up (dimUnavailableMainMenuItems) and MenuCallback does nothing for them.
bool mainMenuCommandAvailable(int menuItem);

// Dims every item of the main menu bar whose command is not available: the items
// above, and the items bound by name to a command that nothing has registered.
void dimUnavailableMainMenuItems(int menuBar);
