#pragma once
// Spectrum windows: opening and drawing a slot's window (windows/trace_drawing.h), the
// display preferences of a new window (windows/display_preferences.h), and the binding of
// every callback of the windows, their menus, the exact-zoom panel and the right-click menu.
// User-interface thread only.
#include "windows/display_preferences.h"
#include "windows/trace_drawing.h"

// Binds the callbacks of the spectrum windows, their menus, the exact-zoom panel, the
// right-click menu, the panel layout, the text annotations, the preferences panel and the
// panel bitmaps by name. Commands of the window menu that other parts of the program provide
// are registered by those parts; the start-up binds the names nothing registered to
// stand-ins, whose items the windows dim.
void registerSpectrumWindowCallbacks();
