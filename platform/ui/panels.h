// Panels: loading, showing, hiding, discarding, attributes and focus.
//
// Handles are positive integers; 0 and -1 mean "not loaded". A resource may be
// loaded many times; each load makes a new panel with fresh values from the
// resource. Loading binds the callbacks of the panel and its controls by name
// (callbacks.h); a name that is not registered fails the load with
// UIE_UNKNOWN_CALLBACK and is reported. Loading a panel whose resource names
// a menu bar loads that menu bar with it.
//
// Panels are read and written from code whether they are shown or not. No call
// of this header raises an event, with one exception: a change of the active
// panel (by setActivePanel or displayPanel) is told to the panels' callbacks
// as EVENT_LOST_FOCUS / EVENT_GOT_FOCUS the next time events are processed
// (processSystemEvents, the event loop), as the window system would.
//
// All calls: user-interface thread only (model.h).
#pragma once

#include "platform/ui/callbacks.h"

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Loads panel panelId of resource as a child of parentPanel (0: top level).
// Returns the new handle, or a negative status.
int loadPanel(int parentPanel, std::string_view resource, int panelId);

// Makes an empty panel (no resource, no callbacks, hidden) as a child of parentPanel (0: top
// level). Returns the new handle, or a negative status.
int newPanel(int parentPanel, std::string_view title, int top, int left, int height, int width);

// Discards a panel with its child panels, tab pages and menu bar.
int discardPanel(int panel);

// Discards every panel and menu bar and resets the run-time's state (the wait
// cursor, the busy count, a pending quit request, the active panel, the mouse
// state). Registered callbacks and resources stay. For tests and for shutdown.
void resetModel();

// Shows the panel and makes it the active panel. A child panel is shown inside
// its parent; showing it does not show the parent.
int displayPanel(int panel);
int hidePanel(int panel);

// Shows the panel as a modal popup: while it is installed the view accepts
// input only for it. removePopup hides it and ends the modal state.
int installPopup(int panel);
int removePopup(int panel);

// The active panel (0 when none) and making a panel active.
int getActivePanel();
int setActivePanel(int panel);

// Calls the panel's callback with event and its callback data; returns the
// callback's result, 0 when the panel has no callback.
int callPanelCallback(int panel, int event, int eventData1 = 0, int eventData2 = 0);

// Binds a callback by address, replacing the resource's (nullptr removes it).
int installPanelCallback(int panel, PanelCallbackFn fn, void* callbackData);

// Attributes. Geometry is in pixels: top and left within the parent's client
// area (the screen for top-level panels), width and height of the client
// area, menu bar included.
//
// A top-level panel that the program places (setPanelPos, setPanelTop,
// setPanelLeft, cascadePanel) or shows (displayPanel, installPopup of a hidden
// panel) is kept with its window, title bar and frame included, inside the
// screen area: a position that fits holds; a window that would run past the
// right or bottom edge moves left or up just as far as needed, but never above
// or left of the area's top left corner, so a window larger than the area
// stands at that corner. setPanelTop keeps only the height inside, setPanelLeft
// only the width. Moves the user makes (user_input.h) are taken as they are.
int getPanelTitle(int panel, std::string& title);
int setPanelTitle(int panel, std::string_view title);
int getPanelVisible(int panel, bool& visible);
int getPanelTop(int panel, int& top);
int setPanelTop(int panel, int top);
int getPanelLeft(int panel, int& left);
int setPanelLeft(int panel, int left);
int getPanelWidth(int panel, int& width);
int setPanelWidth(int panel, int width);
int getPanelHeight(int panel, int& height);
int setPanelHeight(int panel, int height);
int setPanelPos(int panel, int top, int left);
int setPanelSize(int panel, int height, int width);

// The screen area the top-level panels are kept inside: the part of the screen
// that windows may use (task bars left out), in screen pixels. The attached view
// sets it from its screen; tests and the headless run-time set their own. An
// area without width or height (the start-up state) is unknown: panels then
// stand where they are put. setScreenArea refuses negative sizes.
int setScreenArea(int top, int left, int height, int width);
void getScreenArea(int& top, int& left, int& height, int& width);

// The program's main window: the other top-level panels are its tool windows, which a
// view keeps in front of it (owned by it), as a window system keeps a tool window in front
// of the window it belongs to. Only a top-level panel can be the main window; 0 (the
// start-up state, and after its panel is discarded): none.
int setMainPanel(int panel);
int getMainPanel();

// Opens a top-level panel away from the shown top-level panels: while another
// one's client area stands where this one's does, it moves down and right by
// its title bar's height, kept inside the screen area at each step. Where a step
// no longer moves it (the area's far corner reached) it goes on once from the
// area's near corner, and stops where that is stuck too.
int cascadePanel(int panel);
int getPanelBackColor(int panel, int& color);
int setPanelBackColor(int panel, int color);
int getPanelCallbackData(int panel, void*& callbackData);
int setPanelCallbackData(int panel, void* callbackData);
int getPanelParent(int panel, int& parent);
// Measures of the drawn window (title bar, frame, menu bar). Headless they
// are fixed; an attached view keeps them current with setPanelFrameMeasures.
int getPanelTitleBarThickness(int panel, int& pixels);
int getPanelFrameThickness(int panel, int& pixels);
int getPanelMenuBarHeight(int panel, int& pixels); // 0 without a menu bar
int setPanelFrameMeasures(int panel, int titleBarThickness, int frameThickness, int menuBarHeight);
// A control that stands for the close box: closing the panel calls that
// control's callback with EVENT_COMMIT instead of the panel's with EVENT_CLOSE
// (0: none).
int getPanelCloseControl(int panel, int& control);
int setPanelCloseControl(int panel, int control);
// A panel whose close box still works while the program is busy (busy.h):
// a dialog that a busy command waits on and that closing ends. Off by default.
int setPanelClosableWhileBusy(int panel, bool closable);
// Whether the panel's frame shows a close box; a panel without one still closes from
// its menus. On by default.
int setPanelCloseBoxVisible(int panel, bool visible);
int getPanelCloseBoxVisible(int panel, bool& visible);
int getActiveCtrl(int panel, int& control);
int setActiveCtrl(int panel, int control);

// Files dropped from the desktop: a panel accepts them only while enabled;
// they arrive as EVENT_FILESDROPPED, whose callback reads the paths here.
int enableDragAndDrop(int panel);
int disableDragAndDrop(int panel);
const std::vector<std::string>& getDroppedFiles();

} // namespace ui
