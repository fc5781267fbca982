// Status codes returned by the user-interface run-time.
//
// Every call returns 0 (UIE_OK) on success or one of the negative codes below;
// loading calls return a positive handle on success. Nothing throws.
#pragma once

namespace ui {

inline constexpr int UIE_OK = 0;
inline constexpr int UIE_RESOURCE_NOT_FOUND = -1; // no resource of that name is registered
inline constexpr int UIE_BAD_RESOURCE = -2;       // the resource text is not a valid resource
inline constexpr int UIE_NOT_IN_RESOURCE = -3;    // the panel or menu-bar id is not in the resource
inline constexpr int UIE_UNKNOWN_CALLBACK = -4;   // a callback name of the resource is not registered
inline constexpr int UIE_BAD_PANEL = -5;          // the panel handle is not loaded
inline constexpr int UIE_BAD_CONTROL = -6;        // the control id is not on the panel
inline constexpr int UIE_BAD_MENU_BAR = -7;       // the menu-bar handle is not loaded
inline constexpr int UIE_BAD_MENU_ITEM = -8;      // no such menu, item or separator on the menu bar
inline constexpr int UIE_BAD_INDEX = -9;          // an item, row, column, page or cursor index out of range
inline constexpr int UIE_WRONG_KIND = -10;        // the operation does not apply to this kind of control
inline constexpr int UIE_TYPE_MISMATCH = -11;     // a value of the wrong type (text for a number, ...)
inline constexpr int UIE_BAD_PLOT = -12;          // the plot handle is not on the graph
inline constexpr int UIE_BAD_VALUE = -13;         // no item with that value, or an invalid attribute value
inline constexpr int UIE_CANCELLED = -14;         // the user cancelled a prompt
inline constexpr int UIE_NO_DISPLAY = -15;        // the operation needs a display and none is attached
inline constexpr int UIE_FAILED = -16; // refused (input to a dimmed control, ...) or failed in the view
inline constexpr int UIE_BUSY = -17;   // refused while the program is busy (busy.h)

// Short English description of a status code, for diagnostics.
const char* statusText(int status);

} // namespace ui
