#pragma once
// The main menu bar PARENTMENU: MenuCallback dispatches every item that is bound
// to it to the command of its subsystem.
//
// Other code reuses a command by calling the menu item through the run-time
// (ui::callMenuCallback with the item id): 7 (open a data file), 72 (close the
// current window), 104 (process), 107 (peak-search options) and 108 (find
// peaks). Everything here runs on the user-interface thread.

// Menu callback of the main menu's items. Ids outside 7..125 are ignored.
void MenuCallback(int menuBar, int menuItem, void* callbackData, int panel);

// Whether the command of a main-menu item is part of this program. Items whose
// command belongs to parts of the program that are not built yet are dimmed at
// start-up (dimUnavailableMainMenuItems) and MenuCallback does nothing for them.
bool mainMenuCommandAvailable(int menuItem);

// Dims every item of the main menu bar whose command is not available: the items
// above, and the items bound by name to a command that nothing has registered.
void dimUnavailableMainMenuItems(int menuBar);
