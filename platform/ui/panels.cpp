/*
 * Loads, creates, places, shows, activates and discards the panels kept in the shared model state,
 * and passes events to their callbacks. Calls find a panel by handle, return a status when it is
 * not loaded, and tell observers of most changes through notify after the new state is stored.
 * Loading checks a definition completely before anything is made from it. Placement of top-level
 * panels runs through one screen-area rule, while activation only records the panel and queues a
 * focus update, so the panels hear of it when the user-interface queue runs.
 */
#include "platform/ui/panels.h"

#include "platform/threads/ui_queue.h"
#include "platform/ui/events.h"
#include "platform/ui/menus.h"
#include "platform/ui/model_state.h"
#include "platform/ui/resource_registry.h"
#include "platform/ui/status_codes.h"

#include <algorithm>
#include <functional>

namespace ui {

using detail::notify;
using detail::state;

namespace {

// Every callback name a panel definition needs that is not registered.
void missingCallbacks(const ResourceDef& res, const PanelDef& def, std::vector<std::string>& missing) {
    // Problems are collected instead of stopping at the first, so one failed load can report every
    // unregistered name. Tab pages are panel definitions themselves, hence the recursion under the
    // same resource name.
    const std::string where = res.name + ", panel " + def.proto.constant;
    if (!def.proto.callbackName.empty() && !findPanelCallback(def.proto.callbackName))
        missing.push_back(where + ": panel callback \"" + def.proto.callbackName + "\" is not registered");
    for (const auto& cd : def.controls) {
        if (!cd.proto.callbackName.empty() && !findControlCallback(cd.proto.callbackName))
            missing.push_back(where + ", control " + cd.proto.constant + ": callback \"" +
                              cd.proto.callbackName + "\" is not registered");
        for (const auto& page : cd.pages)
            missingCallbacks(res, page, missing);
    }
}

// Nodes without a callback name are accepted; only a name that cannot be resolved counts as
// missing.
void missingMenuCallbacks(const ResourceDef& res, const MenuBarDef& def, std::vector<std::string>& missing) {
    for (const auto& [id, node] : def.proto.nodes)
        if (!node.callbackName.empty() && !findMenuCallback(node.callbackName))
            missing.push_back(res.name + ", menu item " + node.constant + ": callback \"" +
                              node.callbackName + "\" is not registered");
}

// Makes the panel (and its tab pages) from its definition; callbacks are known
// to exist. The handles made are added to made, parents before children.
int instantiate(const PanelDef& def, int parent, int tabOwner, std::vector<int>& made) {
    // The handle is taken before the tab pages are made, so a page can record it as parent and
    // owner, and a parent's handle is lower than those of its pages. Observers are not told here;
    // loadPanel does that from the handles in made.
    auto& s = state();
    const int handle = s.nextPanel++;
    Panel p = def.proto;
    p.handle = handle;
    p.parent = parent;
    p.tabOwner = tabOwner;
    p.visible = tabOwner != 0; // a tab page shows with its tab control
    p.callback = p.callbackName.empty() ? nullptr : findPanelCallback(p.callbackName);
    // The panel must be in the map before its controls are built, because they are added to the
    // stored entry. After this line p is moved from, so the later code goes by handle.
    s.panels.emplace(handle, std::move(p));
    made.push_back(handle);

    for (const auto& cd : def.controls) {
        Control c = cd.proto;
        c.callback = c.callbackName.empty() ? nullptr : findControlCallback(c.callbackName);
        // Pages are matched to their definitions by index, so the control's prototype must already
        // hold an entry for each of them. The page handles are filled in while the control is
        // still a local copy, and it enters the panel with them set.
        for (std::size_t i = 0; i < cd.pages.size(); ++i)
            c.pages[i].panel = instantiate(cd.pages[i], handle, handle, made);
        state().panels.at(handle).controls.emplace(c.id, std::move(c));
    }
    return handle;
}

// Absolute position of a panel's client area (sum over its parents).
void absolutePosition(int handle, int& top, int& left) {
    // Each position is relative to the parent's client area: a child at top 30 in a panel at top
    // 100 gives 130. The walk ends at parent 0, which is not a handle since handles start at 1. A
    // handle that is not loaded gives 0, 0.
    top = 0;
    left = 0;
    for (const Panel* p = detail::panel(handle); p; p = detail::panel(p->parent)) {
        top += p->top;
        left += p->left;
    }
}

// On failure out is left as the caller had it.
template <class T> int getField(int panel, T Panel::*field, T& out) {
    int status = UIE_OK;
    const Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    out = p->*field;
    return UIE_OK;
}

// Storing an equal value succeeds without a notice, so observers hear only of real changes. The
// setters built on this rely on it for the handle check as well.
template <class T> int setField(int panel, T Panel::*field, T value) {
    int status = UIE_OK;
    Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    if (!(p->*field == value)) {
        p->*field = std::move(value);
        notify(Change::PanelAttribute, panel);
    }
    return UIE_OK;
}

bool isTopLevel(const Panel& p) {
    return p.parent == 0 && p.tabOwner == 0;
}

// One axis of the screen-area rule: the window spans [start - before, start + size + after)
// around its client area's [start, start + size); the area is [areaStart, areaStart + areaSize).
int keptInside(int start, int before, int size, int after, int areaStart, int areaSize) {
    // An unknown area leaves the position alone, and each axis is judged by itself.
    if (areaSize < 1)
        return start;
    // The far edge is applied first and the near edge last, so the near edge wins when the window
    // does not fit. With an area from 0 to 768, 20 before and 5 after, a start of 700 and size 100
    // becomes 663; with size 800 the far edge asks for -37 and the result is 20, which keeps the
    // title bar on the screen.
    start = std::min(start, areaStart + areaSize - after - size);
    return std::max(start, areaStart + before);
}

// Above the client area the window has its title bar, below it the frame. Child panels and tab
// pages are positioned inside their parent, so the screen area does not apply to them.
int keptTop(const Panel& p, int top) {
    const auto& s = state();
    if (!isTopLevel(p))
        return top;
    return keptInside(top, p.titleBarThickness, p.height, p.frameThickness, s.screenTop, s.screenHeight);
}

int keptLeft(const Panel& p, int left) {
    const auto& s = state();
    if (!isTopLevel(p))
        return left;
    return keptInside(left, p.frameThickness, p.width, p.frameThickness, s.screenLeft, s.screenWidth);
}

} // namespace

// Both coordinates are stored before the single notice, so observers do not see a half-finished
// move.
int detail::movePanelAsIs(int panel, int top, int left) {
    int status = UIE_OK;
    Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    if (p->top != top || p->left != left) {
        p->top = top;
        p->left = left;
        notify(Change::PanelAttribute, panel);
    }
    return UIE_OK;
}

// Returns the new panel's handle, which is positive, or a negative status. The panel is made
// hidden; displayPanel shows it.
int loadPanel(int parentPanel, std::string_view resource, int panelId) {
    int status = UIE_OK;
    if (parentPanel != 0 && !detail::panel(parentPanel, &status)) {
        reportError("user interface: loading panel " + std::to_string(panelId) + " of \"" +
                    std::string(resource) + "\": parent panel " + std::to_string(parentPanel) +
                    " is not loaded");
        return status;
    }
    const ResourceDef* res = findResource(resource, &status);
    if (!res)
        return status;
    const PanelDef* def = res->panel(panelId);
    if (!def) {
        reportError("user interface: \"" + res->name + "\" has no panel " + std::to_string(panelId));
        return UIE_NOT_IN_RESOURCE;
    }
    const MenuBarDef* barDef = def->menuBar.empty() ? nullptr : res->menuBar(def->menuBar);

    // Callbacks of the panel, its tab pages and its menu bar are checked before anything is
    // created, so a refused load leaves the model unchanged and uses up no handles.
    std::vector<std::string> missing;
    missingCallbacks(*res, *def, missing);
    if (barDef)
        missingMenuCallbacks(*res, *barDef, missing);
    if (!missing.empty()) {
        for (const auto& m : missing)
            reportError("user interface: " + m);
        return UIE_UNKNOWN_CALLBACK;
    }

    // Holds the panel and its tab pages, parents first, so observers learn of a parent before its
    // pages.
    std::vector<int> made;
    const int handle = instantiate(*def, parentPanel, 0, made);
    // Observers hear of the panels once they are complete.
    for (int h : made)
        notify(Change::PanelLoaded, h);
    if (barDef) {
        // The menu bar needs the panel's handle, so it is loaded last. If that fails the panel is
        // discarded again, and observers that saw it loaded get the matching discard notices.
        const int bar = loadMenuBar(handle, resource, barDef->proto.resourceId);
        if (bar < 0) {
            discardPanel(handle);
            return bar;
        }
    }
    return handle;
}

// The position is stored as given, even for a top-level panel; the screen-area rule takes effect
// when displayPanel shows it. A height or width of 0 is accepted here, while the size setters
// require at least 1.
int newPanel(int parentPanel, std::string_view title, int top, int left, int height, int width) {
    int status = UIE_OK;
    if (parentPanel != 0 && !detail::panel(parentPanel, &status))
        return status;
    if (height < 0 || width < 0)
        return UIE_BAD_VALUE;
    auto& s = state();
    const int handle = s.nextPanel++;
    Panel p;
    p.handle = handle;
    p.parent = parentPanel;
    p.title = std::string(title);
    p.top = top;
    p.left = left;
    p.height = height;
    p.width = width;
    s.panels.emplace(handle, std::move(p));
    notify(Change::PanelLoaded, handle);
    return handle;
}

// Discards the whole tree below the panel, deepest panels first. Handles are collected before any
// discard because the recursion erases from the map being walked.
int discardPanel(int panel) {
    auto& s = state();
    int status = UIE_OK;
    Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    // Children (tab pages included) first.
    std::vector<int> children;
    for (const auto& [h, child] : s.panels)
        if (child.parent == panel)
            children.push_back(h);
    for (int child : children)
        discardPanel(child);
    // Discarding children sends notices, and an observer may change the model meanwhile, so the
    // pointer from before the loop is not reused.
    p = detail::panel(panel);
    if (!p)
        return UIE_OK; // a child's discard took it already
    // The menu bar goes while the panel is still loaded, so its discard can still find the panel.
    if (p->menuBar > 0)
        discardMenuBar(p->menuBar);
    // The entry and the state's references to it are cleared before the notice, so an observer
    // finds neither the panel nor a handle pointing at it. Clearing focusedPanel also means
    // deliverFocus sends no lost-focus event to a panel that is gone.
    s.panels.erase(panel);
    if (s.activePanel == panel)
        s.activePanel = 0;
    if (s.mainPanel == panel)
        s.mainPanel = 0;
    if (s.focusedPanel == panel)
        s.focusedPanel = 0;
    notify(Change::PanelDiscarded, panel);
    return UIE_OK;
}

void resetModel() {
    detail::State& s = detail::state();
    // Top-level panels first; discarding a panel takes its children with it.
    while (!s.panels.empty()) {
        // A panel counts as top-level here when its parent is not loaded, which covers parent 0.
        // Should none qualify, the first panel is taken, so each pass still removes something and
        // the loop ends.
        auto it = std::find_if(s.panels.begin(), s.panels.end(),
                               [&](const auto& e) { return !detail::panel(e.second.parent); });
        discardPanel(it == s.panels.end() ? s.panels.begin()->first : it->first);
    }
    // Bars attached to panels went with them; these are the ones that remain.
    while (!s.menuBars.empty()) {
        const int h = s.menuBars.begin()->first;
        s.menuBars.erase(s.menuBars.begin());
        detail::notify(Change::MenuBarDiscarded, h);
    }
    // A focus update still queued from earlier finds both handles 0 and does nothing, so
    // focusQueued can stay as it is. The handle counters, screen area, observers and backends also
    // survive the reset.
    s.activePanel = 0;
    s.mainPanel = 0;
    s.focusedPanel = 0;
    s.droppedFiles.clear();
    s.mouse = MouseState();
    if (s.waitCursor) {
        s.waitCursor = false;
        detail::notify(Change::WaitCursor, 0);
    }
    s.busy = 0;
    s.quitPending = false;
    s.quitCode = 0;
}

int displayPanel(int panel) {
    int status = UIE_OK;
    Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    if (!p->visible) {
        // The position is corrected while the panel is still hidden, so it appears at its final
        // place. A panel that is already visible is not moved, only activated.
        detail::movePanelAsIs(panel, keptTop(*p, p->top), keptLeft(*p, p->left));
        p->visible = true;
        notify(Change::PanelDisplayed, panel);
    }
    if (p->tabOwner == 0)
        setActivePanel(panel);
    return UIE_OK;
}

// Hiding also ends the modal state, which is why removePopup needs nothing more. No other panel is
// activated in its place: the active panel becomes 0 until someone sets one.
int hidePanel(int panel) {
    auto& s = state();
    int status = UIE_OK;
    Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    if (p->visible) {
        p->visible = false;
        notify(Change::PanelHidden, panel);
    }
    if (p->modal) {
        p->modal = false;
        notify(Change::PanelAttribute, panel);
    }
    if (s.activePanel == panel) {
        s.activePanel = 0;
        notify(Change::ActivePanel, 0);
        detail::queueFocusUpdate();
    }
    return UIE_OK;
}

int installPopup(int panel) {
    int status = UIE_OK;
    Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    // The modal flag is set before displaying, so an observer told of the display already reads
    // the panel as modal.
    if (!p->modal) {
        p->modal = true;
        notify(Change::PanelAttribute, panel);
    }
    return displayPanel(panel);
}

int removePopup(int panel) {
    return hidePanel(panel);
}

int getActivePanel() {
    return state().activePanel;
}

int setActivePanel(int panel) {
    auto& s = state();
    int status = UIE_OK;
    if (!detail::panel(panel, &status))
        return status;
    if (s.activePanel != panel) {
        s.activePanel = panel;
        notify(Change::ActivePanel, panel);
    }
    // Queued even when the panel was active already. This costs little: requests are merged, and
    // deliverFocus does nothing if the focus is where it should be.
    detail::queueFocusUpdate();
    return UIE_OK;
}

// Returns the callback's own result, 0 when none is installed, or a negative status when the panel
// is not loaded.
int callPanelCallback(int panel, int event, int eventData1, int eventData2) {
    int status = UIE_OK;
    const Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    // Function and data are copied out first because the callback may discard its own panel, after
    // which p would point at freed memory.
    const PanelCallbackFn fn = p->callback;
    void* const data = p->callbackData;
    // Lives until the callback has returned, so a popup asked for inside it is tied to this
    // panel's window.
    const detail::CommandScope command(panel);
    return fn ? fn(panel, event, data, eventData1, eventData2) : 0;
}

int installPanelCallback(int panel, PanelCallbackFn fn, void* callbackData) {
    int status = UIE_OK;
    Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    p->callback = fn;
    p->callbackData = callbackData;
    // The name belonged to the callback from the resource and would no longer match the installed
    // function.
    p->callbackName.clear();
    return UIE_OK;
}

int getPanelTitle(int panel, std::string& title) {
    return getField(panel, &Panel::title, title);
}
int setPanelTitle(int panel, std::string_view title) {
    return setField(panel, &Panel::title, std::string(title));
}
int getPanelVisible(int panel, bool& visible) {
    return getField(panel, &Panel::visible, visible);
}
int getPanelTop(int panel, int& top) {
    return getField(panel, &Panel::top, top);
}
// The stored value can differ from the one asked for: with a known area starting at 0 and a title
// bar of 20, a top of 5 becomes 20 for a top-level panel. When the panel is not loaded the raw
// value is passed on and setField returns the error.
int setPanelTop(int panel, int top) {
    const Panel* p = detail::panel(panel);
    return setField(panel, &Panel::top, p ? keptTop(*p, top) : top);
}
int getPanelLeft(int panel, int& left) {
    return getField(panel, &Panel::left, left);
}
int setPanelLeft(int panel, int left) {
    const Panel* p = detail::panel(panel);
    return setField(panel, &Panel::left, p ? keptLeft(*p, left) : left);
}
int getPanelWidth(int panel, int& width) {
    return getField(panel, &Panel::width, width);
}
int getPanelHeight(int panel, int& height) {
    return getField(panel, &Panel::height, height);
}
int getPanelBackColor(int panel, int& color) {
    return getField(panel, &Panel::backColor, color);
}
int setPanelBackColor(int panel, int color) {
    return setField(panel, &Panel::backColor, color);
}
int getPanelCallbackData(int panel, void*& data) {
    return getField(panel, &Panel::callbackData, data);
}
int setPanelCallbackData(int panel, void* data) {
    return setField(panel, &Panel::callbackData, data);
}
int getPanelParent(int panel, int& parent) {
    return getField(panel, &Panel::parent, parent);
}
int getPanelTitleBarThickness(int panel, int& px) {
    return getField(panel, &Panel::titleBarThickness, px);
}
int getPanelFrameThickness(int panel, int& px) {
    return getField(panel, &Panel::frameThickness, px);
}
int getPanelCloseControl(int panel, int& control) {
    return getField(panel, &Panel::closeControl, control);
}
int getActiveCtrl(int panel, int& control) {
    return getField(panel, &Panel::activeControl, control);
}

// Sizes below one pixel are refused, as a window system refuses them.
int setPanelWidth(int panel, int width) {
    return width < 1 ? UIE_BAD_VALUE : setField(panel, &Panel::width, width);
}

int setPanelHeight(int panel, int height) {
    return height < 1 ? UIE_BAD_VALUE : setField(panel, &Panel::height, height);
}

// The coordinates are set one after the other, so a move on both axes sends two notices, unlike
// movePanelAsIs.
int setPanelPos(int panel, int top, int left) {
    const int status = setPanelTop(panel, top);
    return status < 0 ? status : setPanelLeft(panel, left);
}

// Panels already placed stay where they are; the new area counts from the next placement. A height
// or width of 0 switches the rule off for that axis.
int setScreenArea(int top, int left, int height, int width) {
    if (height < 0 || width < 0)
        return UIE_BAD_VALUE;
    auto& s = state();
    s.screenTop = top;
    s.screenLeft = left;
    s.screenHeight = height;
    s.screenWidth = width;
    return UIE_OK;
}

void getScreenArea(int& top, int& left, int& height, int& width) {
    const auto& s = state();
    top = s.screenTop;
    left = s.screenLeft;
    height = s.screenHeight;
    width = s.screenWidth;
}

// Passing 0 clears the main panel. Child panels and tab pages are refused.
int setMainPanel(int panel) {
    auto& s = state();
    if (panel != 0) {
        int status = UIE_OK;
        const Panel* p = detail::panel(panel, &status);
        if (!p)
            return status;
        if (!isTopLevel(*p))
            return UIE_BAD_PANEL;
    }
    if (s.mainPanel == panel)
        return UIE_OK;
    // Both panels change their role, so both get a notice, sent after the new handle is stored.
    const int previous = s.mainPanel;
    s.mainPanel = panel;
    for (int h : {previous, panel})
        if (h != 0)
            notify(Change::PanelAttribute, h);
    return UIE_OK;
}

int getMainPanel() {
    return state().mainPanel;
}

// Moves a top-level panel diagonally until no other visible top-level panel has the same top-left
// position. With a title bar of 20, a panel at 20, 5 that finds the spot taken tries 40, 25 next.
// Overlap is fine; only an identical position counts as taken.
int cascadePanel(int panel) {
    int status = UIE_OK;
    const Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    if (!isTopLevel(*p))
        return UIE_OK;
    // At least 1, since a step of 0 would keep trying the same position when the title bar
    // thickness is 0.
    const int step = std::max(1, p->titleBarThickness);
    // The wanted position keeps growing while the kept one is held inside the area. Once the
    // bottom edge is reached, the candidates therefore go on along it to the right until that edge
    // stops them too.
    int wantedTop = p->top;
    int wantedLeft = p->left;
    int top = keptTop(*p, wantedTop);
    int left = keptLeft(*p, wantedLeft);
    bool restarted = false;
    for (;;) {
        bool taken = false;
        for (const auto& [handle, other] : state().panels)
            taken |= handle != panel && isTopLevel(other) && other.visible && other.top == top &&
                     other.left == left;
        if (!taken)
            break;
        wantedTop += step;
        wantedLeft += step;
        int nextTop = keptTop(*p, wantedTop);
        int nextLeft = keptLeft(*p, wantedLeft);
        // Neither coordinate can advance any more. The restart happens once; if the second run
        // also ends here, the loop stops and the panel shares the corner position. Without a known
        // area nothing holds the steps back, and the loop ends when it has passed the other
        // panels.
        if (nextTop == top && nextLeft == left) {
            // The far corner reached: once more from the area's near corner.
            if (restarted)
                break;
            restarted = true;
            wantedTop = state().screenTop + p->titleBarThickness;
            wantedLeft = state().screenLeft + p->frameThickness;
            nextTop = keptTop(*p, wantedTop);
            nextLeft = keptLeft(*p, wantedLeft);
        }
        top = nextTop;
        left = nextLeft;
    }
    // The position has been through the screen-area rule already, so it is stored directly and
    // with one notice.
    return detail::movePanelAsIs(panel, top, left);
}

int setPanelSize(int panel, int height, int width) {
    // Both sizes are checked before either is stored, so a bad width cannot leave a changed height
    // behind. A panel that is not loaded is reported ahead of a bad size, whereas setPanelWidth
    // and setPanelHeight check the size first.
    if (height < 1 || width < 1)
        return detail::panel(panel) ? UIE_BAD_VALUE : UIE_BAD_PANEL;
    const int status = setPanelHeight(panel, height);
    return status < 0 ? status : setPanelWidth(panel, width);
}

int getPanelMenuBarHeight(int panel, int& pixels) {
    int status = UIE_OK;
    const Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    // The stored height counts only while a menu bar is attached; without one the answer is 0.
    pixels = p->menuBar > 0 ? p->menuBarHeight : 0;
    return UIE_OK;
}

// These measures feed the screen-area rule and the step of cascadePanel. Setting them does not
// move the panel, and the notice is sent even when the values are the same as before.
int setPanelFrameMeasures(int panel, int titleBarThickness, int frameThickness, int menuBarHeight) {
    int status = UIE_OK;
    Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    if (titleBarThickness < 0 || frameThickness < 0 || menuBarHeight < 0)
        return UIE_BAD_VALUE;
    p->titleBarThickness = titleBarThickness;
    p->frameThickness = frameThickness;
    p->menuBarHeight = menuBarHeight;
    notify(Change::PanelAttribute, panel);
    return UIE_OK;
}

int setPanelCloseControl(int panel, int control) {
    int status = UIE_OK;
    Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    // 0 means no close control; any other id must belong to this panel. The change sends no
    // notice.
    if (control != 0 && !p->controls.count(control))
        return UIE_BAD_CONTROL;
    p->closeControl = control;
    return UIE_OK;
}

int setPanelClosableWhileBusy(int panel, bool closable) {
    return setField(panel, &Panel::closableWhileBusy, closable);
}

int setPanelCloseBoxVisible(int panel, bool visible) {
    return setField(panel, &Panel::closeBoxVisible, visible);
}

int getPanelCloseBoxVisible(int panel, bool& visible) {
    return getField(panel, &Panel::closeBoxVisible, visible);
}

int setActiveCtrl(int panel, int control) {
    int status = UIE_OK;
    Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    // Unlike the close control, 0 has no special meaning here: the id must be one of the panel's
    // controls.
    if (!p->controls.count(control))
        return UIE_BAD_CONTROL;
    return setField(panel, &Panel::activeControl, control);
}

int enableDragAndDrop(int panel) {
    return setField(panel, &Panel::acceptsDroppedFiles, true);
}
int disableDragAndDrop(int panel) {
    return setField(panel, &Panel::acceptsDroppedFiles, false);
}

// The reference is to the list in the shared state, which resetModel empties, so a caller that
// needs the names later must copy them.
const std::vector<std::string>& getDroppedFiles() {
    return state().droppedFiles;
}

namespace detail {

// Used by user_input.cpp for the relative mouse position.
void panelAbsolutePosition(int handle, int& top, int& left) {
    absolutePosition(handle, top, left);
}

// However often the active panel changes before the queue runs, only one delivery is posted.
void queueFocusUpdate() {
    State& s = state();
    if (s.focusQueued)
        return;
    s.focusQueued = true;
    thr::postToUiThread([] {
        // Cleared before delivering, so a focus callback that activates another panel can post a
        // new delivery.
        state().focusQueued = false;
        deliverFocus();
    });
}

void deliverFocus() {
    State& s = state();
    // The panels as they are now: several changes since the last delivery
    // make one transition, from the panel that had the focus to the active
    // one. A callback that changes the active panel again queues its own.
    if (s.focusedPanel == s.activePanel)
        return;
    const int lost = s.focusedPanel;
    const int got = s.activePanel;
    // Recorded before any callback runs, so a delivery started from inside a callback compares
    // against the new focus and does not repeat this transition.
    s.focusedPanel = got;
    if (lost > 0 && panel(lost))
        callPanelCallback(lost, EVENT_LOST_FOCUS);
    // The lost-focus callback may have moved the focus on or discarded the new panel, so both are
    // checked again. If focus goes from 3 to 5 and the callback of 3 discards 5, discardPanel sets
    // focusedPanel to 0 and 5 is not called.
    if (got > 0 && s.focusedPanel == got && panel(got))
        callPanelCallback(got, EVENT_GOT_FOCUS);
}

} // namespace detail

} // namespace ui
