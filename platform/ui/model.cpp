/*
 * Holds the one model state and the lookups that lead into it. The detail lookups turn handles and
 * ids into pointers to the stored objects, or into nullptr with an optional status, and the public
 * find functions offer the same objects as const. Code that changes the model calls notify, which
 * passes the change on to the registered observers.
 */
#include "platform/ui/model.h"

#include "platform/ui/model_state.h"
#include "platform/ui/status_codes.h"

#include <algorithm>

namespace ui {

namespace detail {

State& state() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static State instance;
    return instance;
}

// Just the outermost scope records and later clears the panel. If a command on panel 3 triggers
// one on panel 5, commandPanel stays 3 until the outer scope ends. A scope opened with panel 0
// records nothing, so one nested in it counts as outermost.
CommandScope::CommandScope(int panel) : outermost_(state().commandPanel == 0) {
    if (outermost_)
        state().commandPanel = panel;
}

CommandScope::~CommandScope() {
    if (outermost_)
        state().commandPanel = 0;
}

// Writes status on failure alone, so callers set it to UIE_OK beforehand; a null status is
// allowed.
Panel* panel(int handle, int* status) {
    auto& panels = state().panels;
    auto it = panels.find(handle);
    if (it == panels.end()) {
        if (status)
            *status = UIE_BAD_PANEL;
        return nullptr;
    }
    return &it->second;
}

Control* control(int panelHandle, int id, int* status) {
    // The panel lookup fills in the status itself, so a caller can tell a missing panel from a
    // missing control.
    Panel* p = panel(panelHandle, status);
    if (!p)
        return nullptr;
    auto it = p->controls.find(id);
    if (it == p->controls.end()) {
        if (status)
            *status = UIE_BAD_CONTROL;
        return nullptr;
    }
    return &it->second;
}

MenuBar* menuBar(int handle, int* status) {
    auto& bars = state().menuBars;
    auto it = bars.find(handle);
    if (it == bars.end()) {
        if (status)
            *status = UIE_BAD_MENU_BAR;
        return nullptr;
    }
    return &it->second;
}

MenuNode* menuNode(int barHandle, int id, int* status) {
    MenuBar* bar = menuBar(barHandle, status);
    if (!bar)
        return nullptr;
    // Searches the whole bar by id, so menus, submenus, items and separators are all found, at
    // whatever depth.
    auto it = bar->nodes.find(id);
    if (it == bar->nodes.end()) {
        if (status)
            *status = UIE_BAD_MENU_ITEM;
        return nullptr;
    }
    return &it->second;
}

void notify(Change what, int handle, int id) {
    // A copy: an observer may add or remove observers while it is told.
    const std::vector<ModelObserver*> observers = state().observers;
    const ChangeNotice notice{what, handle, id};
    // An observer removed during this round is still called from the copy, so it must outlive the
    // round; one added during it hears from the next notice on.
    for (ModelObserver* o : observers)
        o->modelChanged(notice);
}

} // namespace detail

const Panel* findPanel(int panel) {
    return detail::panel(panel);
}
const Control* findControl(int panel, int control) {
    return detail::control(panel, control);
}
const MenuBar* findMenuBar(int menuBar) {
    return detail::menuBar(menuBar);
}
const MenuNode* findMenuNode(int menuBar, int id) {
    return detail::menuNode(menuBar, id);
}

// Returns a copy of the handles, so a caller may discard panels while walking the list.
std::vector<int> panelHandles() {
    std::vector<int> out;
    for (const auto& [h, p] : detail::state().panels)
        out.push_back(h);
    return out;
}

std::vector<int> menuBarHandles() {
    std::vector<int> out;
    for (const auto& [h, b] : detail::state().menuBars)
        out.push_back(h);
    return out;
}

void addObserver(ModelObserver* observer) {
    auto& list = detail::state().observers;
    // Null and repeated registrations are ignored, so an observer is told once per change and one
    // removal is enough.
    if (observer && std::find(list.begin(), list.end(), observer) == list.end())
        list.push_back(observer);
}

void removeObserver(ModelObserver* observer) {
    auto& list = detail::state().observers;
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

const char* statusText(int status) {
    switch (status) {
    case UIE_OK:
        return "no error";
    case UIE_RESOURCE_NOT_FOUND:
        return "resource not found";
    case UIE_BAD_RESOURCE:
        return "invalid resource";
    case UIE_NOT_IN_RESOURCE:
        return "panel or menu bar not in the resource";
    case UIE_UNKNOWN_CALLBACK:
        return "callback name not registered";
    case UIE_BAD_PANEL:
        return "panel not loaded";
    case UIE_BAD_CONTROL:
        return "no such control";
    case UIE_BAD_MENU_BAR:
        return "menu bar not loaded";
    case UIE_BAD_MENU_ITEM:
        return "no such menu item";
    case UIE_BAD_INDEX:
        return "index out of range";
    case UIE_WRONG_KIND:
        return "operation not valid for this kind of control";
    case UIE_TYPE_MISMATCH:
        return "value of the wrong type";
    case UIE_BAD_PLOT:
        return "no such plot";
    case UIE_BAD_VALUE:
        return "invalid value";
    case UIE_CANCELLED:
        return "cancelled";
    case UIE_NO_DISPLAY:
        return "no display attached";
    case UIE_FAILED:
        return "refused or failed";
    case UIE_BUSY:
        return "refused while busy";
    default:
        // Calls such as loadMenuBar return a handle or a status in the same int, so a positive
        // value passed here is named as a handle.
        return status > 0 ? "handle" : "unknown status";
    }
}

} // namespace ui
