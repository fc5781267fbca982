// The busy mark of commands that process events while they run (batches, co-adding,
// zipping, long searches). The user entry points (user_input.h) and the view read it; the
// event loop's commands (event_loop.h) are what such a command calls meanwhile.
//
// User-interface thread only (model.h).
#pragma once

namespace ui {

// Marks the program busy for the life of the guard. While busy the view (and
// the model's user entry points) refuse closing panels, choosing menu items
// and dropping files, so that nothing started from the event processing of a
// running command can free what it uses. Guards nest. A panel made closable while
// busy (setPanelClosableWhileBusy, panels.h) keeps its close box.
class BusyGuard {
public:
    BusyGuard();
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};
bool isBusy();

} // namespace ui
