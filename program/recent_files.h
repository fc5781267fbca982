// The recent-files list: the last five files opened into spectrum windows.
//
// The list lives in orvex.ini in the program folder when the program runs from a
// build tree (os::isBuildTree) whose folder can be written, otherwise (an installed
// program, for every user) in the preference folder; the choice is made once, when
// the list is first loaded. Six lines:
//   NUMFILE=<entries in use, 0 to 5>
//   FILE1=<path> ... FILE5=<path>   most recent first; unused entries empty
// and is shown at the foot of the File menu of the main menu bar as numbered
// entries above Exit, followed by a separator. Choosing an entry opens its
// file again without a file dialog. User-interface thread only.
#pragma once

#include "panels/roroziri.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr int kRecentFileCount = 5;

// File > Exit on the main menu bar (item 80); the entries go before it.
inline constexpr int kRecentFilesBeforeItem = PARENTMENU_FILE_EXIT;

// The entries now in the menu: empty at start-up. Written by FileList, loadFileList and
// updateFileList; read by openFileList and when the entries are built again.
extern std::array<std::int32_t, kRecentFileCount>
    gRecentItemIds; // ids of the entries in the menu, in entry order
extern std::array<std::string, kRecentFileCount> gRecentPaths; // full path of each entry
extern std::int32_t gRecentItemCount;                          // entries now in the menu
extern std::int32_t gRecentSeparatorId;                        // separator below the entries, 0 none

// The main menu bar that carries the entries; the start-up sets it before
// FileList. While it is not set (0 or negative) the list file is still kept
// but no menu entries are made.
void setRecentFilesMenuBar(int menuBar);
int recentFilesMenuBar();

// Opening a file into a spectrum window belongs to the commands, above program/, so the
// commands give the entries their opener: it opens path into a new spectrum window as
// File > Open > DAT file does, without a file dialog: takes a free slot (warning when none is
// free), reads the file and shows its window. It returns 0 when the window was opened,
// anything else when not (the reader or the slot rule has told the user). The shell sets it
// when it registers its callbacks, before start-up builds the entries; until it is set an
// entry reports the fault and opens nothing. resetRecentFiles() leaves it.
using RecentFileOpener = int (*)(const std::string& path);
void setRecentFileOpener(RecentFileOpener opener);

// Forgets the entries, the menu bar and the list file chosen: the state before start-up. The menu items of
// the entries are left to their menu bar.
void resetRecentFiles();

// The path of orvex.ini: the one chosen at load, or chosen now when none is yet.
std::string recentFilesPath();

// Start-up: chooses where orvex.ini lives (beside the program in a writable build tree,
// else in the preference folder), creates it with no entries when it does not
// exist there, otherwise builds the menu entries from it.
void FileList();

// Reads orvex.ini and inserts its entries and a separator into the File menu.
void loadFileList();

// Puts path at the head of the list, rewrites orvex.ini and rebuilds the entries.
void updateFileList(const std::string& path);

// Callback of every entry: opens the entry's file again.
void openFileList(int menuBar, int menuItem, void* callbackData, int panel);

// The menu text of a path: long paths keep the drive, the last two folder
// levels and the file name, or only the file name when that alone is long.
std::string shortenRecentPath(const std::string& path);
