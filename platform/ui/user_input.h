// Entry points through which a view turns the user's actions into model changes and events.
//
// Each call first changes the model as the action does, then raises the
// events a callback sees, in the order the window system would: a value typed
// or chosen raises EVENT_VAL_CHANGED and then EVENT_COMMIT. Input to a dimmed
// or indicator control, or to a hidden panel, is refused (UIE_FAILED). While
// the program is busy (busy.h), closing panels (but those made closable while
// busy, panels.h), choosing menu items and dropping files are refused with UIE_BUSY
// (status_codes.h). Tests use the same calls to act
// as the user.
#pragma once

#include "platform/ui/model.h"

#include <string>
#include <vector>

namespace ui {

// A value typed or chosen (numeric, string, text box, toggles, colour).
int userSetCtrlVal(int panel, int control, const Value& value);
// A command or picture button pressed (toggles flip their value first).
int userPressButton(int panel, int control);
// A ring or list item chosen.
int userSelectListItem(int panel, int control, int index);
// A list box row's check mark clicked: EVENT_MARK_STATE_CHANGE with
// eventData1 = the new state (1 checked) and eventData2 = the row.
int userCheckListItem(int panel, int control, int index, bool checked);
// A table cell edited; eventData1 = row, eventData2 = column.
int userSetTableCellVal(int panel, int control, int row, int column, const Value& value);
// A table cell made active (EVENT_ACTIVE_CELL_CHANGE).
int userSetActiveTableCell(int panel, int control, int row, int column);
// A tab page chosen (EVENT_ACTIVE_TAB_CHANGE with the old and new page).
int userSetActiveTabPage(int panel, int control, int pageIndex);
// A graph cursor dragged to (x, y): EVENT_VAL_CHANGED while dragging, and
// EVENT_COMMIT when released (released true).
int userMoveGraphCursor(int panel, int control, int cursor, double x, double y, bool released);
// The graph's own zoom or pan: the axis gets manual scaling over [min, max].
int userZoomGraph(int panel, int control, AxisId axis, double min, double max);
// Any other control event (clicks, key presses, extended mouse events) with its event data.
// Extended mouse events are passed only while enabled on the control.
int userControlEvent(int panel, int control, int event, int eventData1, int eventData2);

// A click or key press on the panel itself, where no control took it: the panel's
// callback with the event. Clicks (EVENT_LEFT_CLICK .. EVENT_RIGHT_DOUBLE_CLICK) carry
// eventData1 = y and eventData2 = x in panel pixels, EVENT_KEYPRESS the key code in
// eventData1 (events.h). Other events are refused (UIE_BAD_VALUE): closing, moving,
// focus and dropped files have their own calls here.
int userPanelEvent(int panel, int event, int eventData1, int eventData2);

// The panel's close box: the close control's commit, or EVENT_CLOSE.
int userClosePanel(int panel);
// The window system activated a panel: focus events now.
int userActivatePanel(int panel);
// The user moved or resized a panel: the geometry, then EVENT_PANEL_MOVE / EVENT_PANEL_SIZE.
// A move is taken as the user made it, also partly off the screen (panels.h keeps only the
// program's own placements inside the screen area).
int userMovePanel(int panel, int top, int left);
int userResizePanel(int panel, int height, int width);
// A menu item chosen from the panel's menu bar (or a bar without panel).
int userSelectMenuItem(int menuBar, int item);
// Files dropped on a panel that accepts them: EVENT_FILESDROPPED.
int userDropFiles(int panel, std::vector<std::string> paths);

// The mouse as the view last saw it (MouseState, model.h).
void setGlobalMouseState(const MouseState& state);
MouseState getGlobalMouseState();
// The mouse position relative to panel (converted through the panels' positions).
int getRelativeMouseState(int panel, int& x, int& y);

} // namespace ui
