// The run-time's own state behind the model, shared by its implementation files.
// Not for use outside platform/ui.
#pragma once

#include "platform/ui/model.h"
#include "platform/ui/observer.h"

#include <map>
#include <string>
#include <vector>

namespace ui {

// The backends the state points at (backends.h, popups.h) and the popup request and answer
// (popups.h); the files that call through them include those headers.
class LoopBackend;
class PopupBackend;
class RenderBackend;
struct PopupAnswer;
struct PopupRequest;

} // namespace ui

namespace ui::detail {

struct State {
    std::map<int, Panel> panels; // by handle; handles rise, so this is loading order
    std::map<int, MenuBar> menuBars;
    int nextPanel = 1; // handles are never reused, not even after resetModel
    int nextMenuBar = 1;
    int nextPlot = 1;

    int activePanel = 0;  // the model's active panel
    int mainPanel = 0;    // the program's main window (panels.h), 0 none
    int focusedPanel = 0; // the panel last told EVENT_GOT_FOCUS
    int commandPanel = 0; // the panel whose callback runs outermost (CommandScope), 0 none
    bool focusQueued = false;

    std::vector<std::string> droppedFiles;
    MouseState mouse;

    // The screen area top-level panels are kept inside (panels.h); empty: unknown.
    int screenTop = 0;
    int screenLeft = 0;
    int screenHeight = 0;
    int screenWidth = 0;

    bool waitCursor = false;
    int busy = 0;
    int sleepPolicy = 0;
    bool quitPending = false;
    int quitCode = 0;
    int loopDepth = 0;

    std::vector<ModelObserver*> observers;
    PopupBackend* popups = nullptr;
    LoopBackend* loop = nullptr;
    RenderBackend* render = nullptr;
};

State& state();

// Lookups for changing the model; nullptr when not loaded, with status set.
Panel* panel(int handle, int* status = nullptr);
Control* control(int panel, int control, int* status = nullptr);
MenuBar* menuBar(int handle, int* status = nullptr);
MenuNode* menuNode(int menuBar, int id, int* status = nullptr);

void notify(Change what, int handle, int id = 0);

// The active panel changed from code: tell the panels when events are next processed.
void queueFocusUpdate();
// Tells the panels of the change of the active panel, if any, now.
void deliverFocus();

// The control's value assigned as setCtrlValue does (conversions, range, length).
int assignValue(Control& c, const Value& value);

// Moves a panel to where the user put it, without the screen-area rule of the
// program's placements; notifies when it moved.
int movePanelAsIs(int panel, int top, int left);

// Position of a panel's client area on the screen (its parents' positions added).
void panelAbsolutePosition(int handle, int& top, int& left);

// While a callback runs: the panel it was called for, when no callback runs around it. A
// popup asked meanwhile belongs to that panel's window (popups.h).
class CommandScope {
public:
    explicit CommandScope(int panel);
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    bool outermost_ = false;
};

// Runs a popup through the installed backend on the user-interface thread
// (from another thread the caller waits); reports and cancels without one.
PopupAnswer askPopup(const PopupRequest& request);

// Recomputes a graph's plot area from the control's size (headless measure).
void fitPlotArea(Control& c);

} // namespace ui::detail
