#pragma once
// Stand-ins for callbacks that a panel resource names but nothing registers.
//
// A resource may name callbacks that no code of the program registers: the
// callbacks of controls and menu items the program leaves without a command,
// and, in a test or tool that registers only some subsystems, the callbacks of
// the others. Loading a panel needs every name bound, so the start-up binds those names to
// stand-ins: a stand-in control or menu callback does nothing, and the controls
// and menu items bound to one are dimmed so that nothing offers a command that
// is not there; a stand-in panel callback hides its panel when it is closed.
#include "platform/ui/callbacks.h"

#include <string_view>

// Binds every callback name of the resource that nothing has registered to a
// stand-in. False when the resource is unknown.
bool bindStandInCallbacks(std::string_view resource);

// Whether a callback is a stand-in.
bool isStandIn(ui::CtrlCallbackFn fn);
bool isStandIn(ui::PanelCallbackFn fn);
bool isStandIn(ui::MenuCallbackFn fn);

// Whether the callback registered under name is a real one (registered and not a stand-in).
bool controlCallbackAvailable(std::string_view name);
bool menuCallbackAvailable(std::string_view name);

// Dims the controls of a panel (and of its tab pages) whose callback is a stand-in.
void dimStandInControls(int panel);
