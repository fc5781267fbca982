// Event numbers of the user-interface run-time.
//
// Callbacks receive one of these as their `event` argument. The numbers that
// the system's own code tests (commit 1, left click 3, got focus 8, lost
// focus 9, close 11, files dropped 1005) are fixed; the rest are this
// run-time's own. Number 33 is left unassigned: the run-time never raises it.
#pragma once

namespace ui {

// Control events.
inline constexpr int EVENT_COMMIT = 1;             // the user finished a change or pressed a button
inline constexpr int EVENT_VAL_CHANGED = 2;        // a value changed by the user (raised before the commit)
inline constexpr int EVENT_LEFT_CLICK = 3;         // eventData1 = y, eventData2 = x (panel pixels)
inline constexpr int EVENT_LEFT_DOUBLE_CLICK = 4;  // eventData1 = y, eventData2 = x
inline constexpr int EVENT_RIGHT_CLICK = 5;        // eventData1 = y, eventData2 = x
inline constexpr int EVENT_RIGHT_DOUBLE_CLICK = 6; // eventData1 = y, eventData2 = x
inline constexpr int EVENT_KEYPRESS = 7;           // eventData1 = key code
inline constexpr int EVENT_GOT_FOCUS = 8;          // panel or control received the keyboard focus
inline constexpr int EVENT_LOST_FOCUS = 9;         // panel or control lost the keyboard focus

// Panel events.
inline constexpr int EVENT_CLOSE = 11;      // the user asked to close the panel (close box)
inline constexpr int EVENT_PANEL_SIZE = 12; // the panel was resized
inline constexpr int EVENT_PANEL_MOVE = 13; // the panel was moved

// Further control events.
inline constexpr int EVENT_ACTIVE_TAB_CHANGE =
    14; // tab control: eventData1 = old page, eventData2 = new page
inline constexpr int EVENT_ACTIVE_CELL_CHANGE = 15; // table: eventData1 = row, eventData2 = column
inline constexpr int EVENT_MARK_STATE_CHANGE =
    16; // list box check mark: eventData1 = 1 checked / 0, eventData2 = row

// Extended mouse events of graphs (only while extended mouse events are
// enabled on the control); eventData1 = y, eventData2 = x (panel pixels).
inline constexpr int EVENT_LEFT_MOUSE_UP = 1001;
inline constexpr int EVENT_RIGHT_MOUSE_UP = 1002;
inline constexpr int EVENT_MOUSE_MOVE = 1003;

// Files dropped on a panel that accepts them; the paths are read with
// ui::getDroppedFiles() while the callback runs.
inline constexpr int EVENT_FILESDROPPED = 1005;

// Key codes of EVENT_KEYPRESS (eventData1), numbers of the run-time's own. The view
// passes the keys named here that no control took.
inline constexpr int VAL_ESC_VKEY = 0x1B; // Escape

} // namespace ui
