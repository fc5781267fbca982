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

// Whether a command stands behind a main-menu item: false for the Analyze items
// that the program leaves without a command ("Charge State", "Newmatch...",
// "Thrash...", "Display THRASH Peaklist"), and for the items that show a panel
// while that panel's callbacks are not registered (a program or test that
// registers only some subsystems). Such items are dimmed at start-up
// (dimUnavailableMainMenuItems) and MenuCallback does nothing for them.
bool mainMenuCommandAvailable(int menuItem);

// Dims every item of the main menu bar whose command is not available: the items
// above, and the items bound by name to a command that nothing has registered.
void dimUnavailableMainMenuItems(int menuBar);
