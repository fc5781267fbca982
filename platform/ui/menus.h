// Menu bars: loading, item attributes, inserting and discarding items, popups.
//
// A menu bar is loaded with a panel (it becomes the panel's menu bar) or
// without one (panel 0), for example to run one of its menus as a popup menu.
// Ids of the resource's menus, items, separators and submenus are those of
// the generated header; items inserted at run time get ids above every id of
// the resource, unique on their menu bar, never reused.
//
// All calls: user-interface thread only (model.h).
#pragma once

#include "platform/ui/callbacks.h"

#include <string>
#include <string_view>

namespace ui {

// Loads menu bar menuBarId of resource; returns the new handle or a negative
// status. With a panel, the bar replaces (and discards) the panel's menu bar.
int loadMenuBar(int panel, std::string_view resource, int menuBarId);
int discardMenuBar(int menuBar);

int getPanelMenuBar(int panel, int& menuBar); // 0: the panel has none
int setPanelMenuBar(int panel, int menuBar);  // 0 removes it (without discarding it)

// Removes an item or separator (with the submenu an item opens) or a menu.
// An id that is no longer there changes nothing and gives UIE_BAD_MENU_ITEM.
int discardMenuItem(int menuBar, int item);

// Inserts an item into menu before beforeItem (-1: at the end); returns its id.
int insertMenuItem(int menuBar, int menu, int beforeItem, std::string_view text, MenuCallbackFn fn,
                   void* callbackData = nullptr, std::string_view shortcut = {});
// Inserts a separator; returns its id.
int insertSeparator(int menuBar, int menu, int beforeItem);

int getMenuItemText(int menuBar, int item, std::string& text);
int setMenuItemText(int menuBar, int item, std::string_view text);
int getMenuItemChecked(int menuBar, int item, bool& checked);
int setMenuItemChecked(int menuBar, int item, bool checked);
int getMenuItemDimmed(int menuBar, int item, bool& dimmed);
int setMenuItemDimmed(int menuBar, int item, bool dimmed);
int getMenuItemShortcut(int menuBar, int item, std::string& shortcut);
int getMenuItemCallbackData(int menuBar, int item, void*& callbackData);
int setMenuItemCallbackData(int menuBar, int item, void* callbackData);
// Binds a callback by address, replacing the resource's (nullptr removes it).
int installMenuCallback(int menuBar, int item, MenuCallbackFn fn, void* callbackData);

// Calls the callback of a menu or item with its callback data and panel (the
// bar's panel when panel is 0). A node without a callback does nothing.
int callMenuCallback(int menuBar, int item, int panel = 0);

// Runs a menu of the bar as a popup menu at (top, left) of panel. The view
// (or, headless, the popup backend) supplies the user's choice; the chosen
// item's callback runs with panel, and its id is returned (0: none chosen).
int runPopupMenu(int menuBar, int menu, int panel, int top, int left);

} // namespace ui
