// The event loop, event processing, delays, the timer, the wait cursor and busy commands
// (the busy mark itself is in busy.h, included here: a busy command processes events).
//
// One user-interface thread runs the loop. Calls posted by other threads
// (thr::postToUiThread) run there, from the loop and from every
// processSystemEvents(); so do the focus events of panels made active from
// code. Headless (no view attached), the loop waits for posted calls and runs
// them until quitUserInterface; with a view, the view's loop runs instead.
#pragma once

#include "platform/ui/busy.h"

namespace ui {

// Runs the loop until quitUserInterface and returns the code given there. A
// quit requested before the loop starts makes it return at once.
int runUserInterface();
// Asks the running loop (or the next one) to end with code.
void quitUserInterface(int code);

// Runs posted calls and pending focus events and lets an attached view handle
// its pending input and drawing. Callbacks can run inside it.
void processSystemEvents();
// Lets an attached view draw what changed; runs no callbacks.
void processDrawEvents();

// User commits waiting for event processing. A view that takes a button press while a
// command runs may queue it here instead of raising it at once; processSystemEvents raises
// the queued commits in order (as userPressButton does). A running command may first take
// the next one for itself: takeQueuedCommit removes it when it is a commit on (panel,
// control), and its callback then never sees it.
void queueUserCommit(int panel, int control);
bool takeQueuedCommit(int panel, int control);

// Waits without processing events.
void delay(double seconds);
// Seconds since an arbitrary fixed point, with sub-millisecond resolution.
double timer();

// The busy ("wait") cursor over the program's windows.
void setWaitCursor(bool on);
bool getWaitCursor();

// The run-time's sleep policy while idle (kept for the view; no headless effect).
void setSleepPolicy(int policy);
int getSleepPolicy();

} // namespace ui
