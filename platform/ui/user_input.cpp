/*
 * Carries the user's actions into the ui model and on to the callbacks. A control action first
 * passes reachable(), then changes the model directly or through setters such as setCtrlIndex(),
 * and last raises its events. Where an action does both, the model changes before the event, so a
 * callback reads the new state. Callbacks run inside these calls and may discard the panel, so a
 * pointer found before a callback must not be used after it. Panel, menu and file-drop actions
 * look up their own target, and some of them are refused while the program is busy.
 */
#include "platform/ui/user_input.h"

#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/model_state.h"
#include "platform/ui/panels.h"
#include "platform/ui/status_codes.h"

namespace ui {

using detail::notify;
using detail::state;

namespace {

// A control the user can act on: loaded, on a visible panel, enabled.
int reachable(int panel, int control, Control*& out, bool allowIndicator = false) {
    // A wrong panel or control handle is reported before any question of state. out is set only on
    // success, so callers must test the status before they use the pointer.
    int status = UIE_OK;
    Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    auto it = p->controls.find(control);
    if (it == p->controls.end())
        return UIE_BAD_CONTROL;
    Control& c = it->second;
    // Indicators are refused unless the caller opts in, which it does for actions that leave the
    // control's value to the program, such as changing the tab page.
    if (!p->visible || !c.visible || c.dimmed || (c.indicator && !allowIndicator))
        return UIE_FAILED;
    out = &c;
    return UIE_OK;
}

// Raises the value-changed event, then the commit, as the window system does.
int changedThenCommit(int panel, int control, int eventData1 = 0, int eventData2 = 0) {
    // Both events carry the same event data. The control is looked up again by its handles between
    // them, because a Control pointer from before the first callback could dangle.
    callCtrlCallback(panel, control, EVENT_VAL_CHANGED, eventData1, eventData2);
    // The first callback may have discarded the panel.
    if (detail::control(panel, control))
        callCtrlCallback(panel, control, EVENT_COMMIT, eventData1, eventData2);
    return UIE_OK;
}

// These kinds keep their state as an int in Control::value, which userPressButton() flips between
// 0 and 1.
bool isOnOff(ControlKind k) {
    return k == ControlKind::ToggleButton || k == ControlKind::CheckBox || k == ControlKind::RadioButton ||
           k == ControlKind::BinarySwitch || k == ControlKind::Led;
}

} // namespace

int userSetCtrlVal(int panel, int control, const Value& value) {
    Control* c = nullptr;
    int status = reachable(panel, control, c);
    if (status < 0)
        return status;
    // A value that assignValue() rejects ends the action here, with no notification and no event.
    status = detail::assignValue(*c, value);
    if (status < 0)
        return status;
    // The notification comes before the callbacks, while the control is still certain to exist.
    notify(Change::ControlValue, panel, control);
    return changedThenCommit(panel, control);
}

int userPressButton(int panel, int control) {
    Control* c = nullptr;
    const int status = reachable(panel, control, c);
    if (status < 0)
        return status;
    if (isOnOff(c->kind)) {
        // Any nonzero value counts as on and becomes 0, and 0 becomes 1. std::get throws if the
        // value does not hold an int, so the kinds in isOnOff() must be kept to int values.
        c->value = std::get<int>(c->value) ? 0 : 1;
        notify(Change::ControlValue, panel, control);
        return changedThenCommit(panel, control);
    }
    if (c->kind != ControlKind::CommandButton && c->kind != ControlKind::PictureButton)
        return UIE_WRONG_KIND;
    // A plain button has no value to change, so it raises the commit alone.
    callCtrlCallback(panel, control, EVENT_COMMIT);
    return UIE_OK;
}

int userSelectListItem(int panel, int control, int index) {
    Control* c = nullptr;
    int status = reachable(panel, control, c);
    if (status < 0)
        return status;
    // c serves only the reachability test here; setCtrlIndex() works from the handles and its
    // error is passed back before any event.
    status = setCtrlIndex(panel, control, index);
    if (status < 0)
        return status;
    return changedThenCommit(panel, control);
}

int userCheckListItem(int panel, int control, int index, bool checked) {
    Control* c = nullptr;
    int status = reachable(panel, control, c);
    if (status < 0)
        return status;
    status = checkListItem(panel, control, index, checked);
    if (status < 0)
        return status;
    // A check mark raises this single event and no commit, since it marks a row and does not
    // choose it.
    callCtrlCallback(panel, control, EVENT_MARK_STATE_CHANGE, checked ? 1 : 0, index);
    return UIE_OK;
}

// The variant's type picks the setTableCellVal() overload, so an int stays an int and is not
// widened to double. The last branch takes whatever is neither string nor int to be a double.
int userSetTableCellVal(int panel, int control, int row, int column, const Value& value) {
    Control* c = nullptr;
    int status = reachable(panel, control, c);
    if (status < 0)
        return status;
    if (std::holds_alternative<std::string>(value))
        status = setTableCellVal(panel, control, row, column, std::get<std::string>(value));
    else if (std::holds_alternative<int>(value))
        status = setTableCellVal(panel, control, row, column, std::get<int>(value));
    else
        status = setTableCellVal(panel, control, row, column, std::get<double>(value));
    if (status < 0)
        return status;
    // Row and column travel with both events, so a callback can tell which cell was edited.
    return changedThenCommit(panel, control, row, column);
}

int userSetActiveTableCell(int panel, int control, int row, int column) {
    Control* c = nullptr;
    // Passing true lets the user move through the cells of an indicator table, which
    // userSetTableCellVal() would not let them edit.
    int status = reachable(panel, control, c, true);
    if (status < 0)
        return status;
    status = setActiveTableCell(panel, control, row, column);
    if (status < 0)
        return status;
    callCtrlCallback(panel, control, EVENT_ACTIVE_CELL_CHANGE, row, column);
    return UIE_OK;
}

int userSetActiveTabPage(int panel, int control, int pageIndex) {
    Control* c = nullptr;
    int status = reachable(panel, control, c, true);
    if (status < 0)
        return status;
    if (c->kind != ControlKind::Tab)
        return UIE_WRONG_KIND;
    // The range test must come before the cast and the access below, as a negative index would
    // turn into a huge unsigned one.
    if (pageIndex < 0 || pageIndex >= static_cast<int>(c->pages.size()))
        return UIE_BAD_INDEX;
    const TabPage& page = c->pages[static_cast<std::size_t>(pageIndex)];
    if (!page.visible || page.dimmed)
        return UIE_FAILED;
    // Read before the switch, because the event reports the page being left as well as the new
    // one.
    const int old = c->activePage;
    status = setActiveTabPage(panel, control, pageIndex);
    if (status < 0)
        return status;
    callCtrlCallback(panel, control, EVENT_ACTIVE_TAB_CHANGE, old, pageIndex);
    return UIE_OK;
}

int userMoveGraphCursor(int panel, int control, int cursor, double x, double y, bool released) {
    Control* c = nullptr;
    int status = reachable(panel, control, c, true);
    if (status < 0)
        return status;
    status = setGraphCursor(panel, control, cursor, x, y);
    if (status < 0)
        return status;
    // Event data 1 names the cursor, so one callback can serve several cursors on a graph. The
    // commit below needs the control to have survived this callback.
    callCtrlCallback(panel, control, EVENT_VAL_CHANGED, cursor, 0);
    if (released && detail::control(panel, control))
        callCtrlCallback(panel, control, EVENT_COMMIT, cursor, 0);
    return UIE_OK;
}

// Changes the axis only and raises no event from here; the result is that of setAxisScalingMode().
int userZoomGraph(int panel, int control, AxisId axis, double min, double max) {
    Control* c = nullptr;
    const int status = reachable(panel, control, c, true);
    if (status < 0)
        return status;
    return setAxisScalingMode(panel, control, axis, ScaleMode::Manual, min, max);
}

int userControlEvent(int panel, int control, int event, int eventData1, int eventData2) {
    Control* c = nullptr;
    const int status = reachable(panel, control, c, true);
    if (status < 0)
        return status;
    // These events are refused unless the control asked for them. Other event codes go through to
    // the callback without a check of their value.
    const bool extended =
        event == EVENT_LEFT_MOUSE_UP || event == EVENT_RIGHT_MOUSE_UP || event == EVENT_MOUSE_MOVE;
    if (extended && !c->extendedMouseEvents)
        return UIE_FAILED;
    callCtrlCallback(panel, control, event, eventData1, eventData2);
    return UIE_OK;
}

int userPanelEvent(int panel, int event, int eventData1, int eventData2) {
    int status = UIE_OK;
    const Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    // The range test relies on the click events having consecutive codes between these two
    // constants.
    const bool click = event >= EVENT_LEFT_CLICK && event <= EVENT_RIGHT_DOUBLE_CLICK;
    if (!click && event != EVENT_KEYPRESS)
        return UIE_BAD_VALUE;
    if (!p->visible)
        return UIE_FAILED;
    callPanelCallback(panel, event, eventData1, eventData2);
    return UIE_OK;
}

int userClosePanel(int panel) {
    int status = UIE_OK;
    const Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    // The busy test comes before either route, so neither the close control nor the panel callback
    // hears of a refused close.
    if (isBusy() && !p->closableWhileBusy)
        return UIE_BUSY;
    // A closeControl of 0 means none is set. The commit goes straight to that control without
    // reachable(), so a dimmed or hidden one still gets it. This function does not discard the
    // panel itself.
    if (p->closeControl != 0)
        callCtrlCallback(panel, p->closeControl, EVENT_COMMIT);
    else
        callPanelCallback(panel, EVENT_CLOSE);
    return UIE_OK;
}

int userActivatePanel(int panel) {
    auto& s = state();
    int status = UIE_OK;
    if (!detail::panel(panel, &status))
        return status;
    // Observers hear only of a real change, but focus is delivered even when the panel was already
    // active.
    if (s.activePanel != panel) {
        s.activePanel = panel;
        notify(Change::ActivePanel, panel);
    }
    detail::deliverFocus();
    return UIE_OK;
}

int userMovePanel(int panel, int top, int left) {
    const int status = detail::movePanelAsIs(panel, top, left);
    if (status < 0)
        return status;
    // Raised after the geometry is stored, so the callback can read the new position.
    callPanelCallback(panel, EVENT_PANEL_MOVE);
    return UIE_OK;
}

int userResizePanel(int panel, int height, int width) {
    const int status = setPanelSize(panel, height, width);
    if (status < 0)
        return status;
    callPanelCallback(panel, EVENT_PANEL_SIZE);
    return UIE_OK;
}

int userSelectMenuItem(int menuBar, int item) {
    int status = UIE_OK;
    const MenuNode* node = detail::menuNode(menuBar, item, &status);
    if (!node)
        return status;
    // Tested after the lookup, so a bad menu handle gives its own error even while the program is
    // busy.
    if (isBusy())
        return UIE_BUSY;
    if (node->kind == MenuNodeKind::Separator || node->dimmed)
        return UIE_FAILED;
    return callMenuCallback(menuBar, item, 0);
}

int userDropFiles(int panel, std::vector<std::string> paths) {
    int status = UIE_OK;
    const Panel* p = detail::panel(panel, &status);
    if (!p)
        return status;
    if (isBusy())
        return UIE_BUSY;
    if (!p->acceptsDroppedFiles)
        return UIE_FAILED;
    // Stored before the event so the callback can fetch the paths. Each drop replaces the list of
    // the one before.
    state().droppedFiles = std::move(paths);
    callPanelCallback(panel, EVENT_FILESDROPPED);
    return UIE_OK;
}

void setGlobalMouseState(const MouseState& mouse) {
    state().mouse = mouse;
}

MouseState getGlobalMouseState() {
    return state().mouse;
}

// Goes from the mouse's own panel to absolute coordinates and from there to the target panel. With
// the mouse at x 10 on a panel whose left is 100, and a target whose left is 80, x becomes 10 +
// 100 - 80 = 30. On an error x and y are left as they were.
int getRelativeMouseState(int panel, int& x, int& y) {
    int status = UIE_OK;
    if (!detail::panel(panel, &status))
        return status;
    const MouseState& m = state().mouse;
    int fromTop = 0;
    int fromLeft = 0;
    int toTop = 0;
    int toLeft = 0;
    // If the mouse's panel does not exist, both offsets stay 0 and the stored position counts as
    // absolute.
    if (detail::panel(m.panel))
        detail::panelAbsolutePosition(m.panel, fromTop, fromLeft);
    detail::panelAbsolutePosition(panel, toTop, toLeft);
    x = m.x + fromLeft - toLeft;
    y = m.y + fromTop - toTop;
    return UIE_OK;
}

} // namespace ui
