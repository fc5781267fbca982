// Callback signatures and the registry that binds callbacks by name.
//
// Panel resources name their callbacks; loading a panel or menu bar looks
// each name up here and stores the function. Every system folder registers its
// callbacks in its own registration function (registerShellCallbacks() and so
// on), which main() calls before the first panel is loaded. A name that is not
// registered makes the load fail (see panels.h) and is reported through the
// error reporter (errors go to standard error unless a test installs its own).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Control callback: (panel, control, event, callbackData, eventData1, eventData2).
using CtrlCallbackFn = int (*)(int panel, int control, int event, void* callbackData, int eventData1,
                               int eventData2);
// Panel callback: (panel, event, callbackData, eventData1, eventData2).
using PanelCallbackFn = int (*)(int panel, int event, void* callbackData, int eventData1, int eventData2);
// Menu callback: (menuBar, menuItem, callbackData, panel).
using MenuCallbackFn = void (*)(int menuBar, int menuItem, void* callbackData, int panel);

// Registers fn under name; a later registration of the same name replaces it.
void registerControlCallback(std::string_view name, CtrlCallbackFn fn);
void registerPanelCallback(std::string_view name, PanelCallbackFn fn);
void registerMenuCallback(std::string_view name, MenuCallbackFn fn);

// The function registered under name, or nullptr.
CtrlCallbackFn findControlCallback(std::string_view name);
PanelCallbackFn findPanelCallback(std::string_view name);
MenuCallbackFn findMenuCallback(std::string_view name);

// Forgets every registered callback (tests).
void clearCallbackRegistry();

// Where the run-time reports load failures and other faults of the program
// (unknown callback names, unknown resources). The default writes the text
// and a line break to standard error. An empty function restores the default.
void setErrorReporter(std::function<void(const std::string&)> reporter);
void reportError(const std::string& text);

} // namespace ui
