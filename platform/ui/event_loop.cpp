/*
 * Runs the user-interface loop and the event processing that callbacks and waiting code share.
 * With a loop backend attached the backend's loop runs; otherwise a headless loop alternates
 * waiting for posted calls with processSystemEvents. Quit requests, loop depth and the backend
 * pointer live in the shared state, while queued commits sit in a queue of their own. Processing
 * events away from the user-interface thread does nothing.
 */
#include "platform/ui/event_loop.h"

#include "platform/threads/ui_queue.h"
#include "platform/ui/backends.h"
#include "platform/ui/model_state.h"

#include <chrono>
#include <deque>
#include <thread>
#include <utility>

#include "platform/ui/user_input.h"

namespace ui {

using detail::notify;
using detail::state;

namespace {

// "Process events" of the thread library means the run-time's event processing.
void installPump() {
    thr::setEventPump([] { processSystemEvents(); });
}

const bool kPumpInstalled = (installPump(), true);

// The queued user commits (panel, control), oldest first; user-interface thread only.
std::deque<std::pair<int, int>>& queuedCommits() {
    static std::deque<std::pair<int, int>> commits;
    return commits;
}

// Raises the commits queued before this call; one queued meanwhile waits for the next round.
void raiseQueuedCommits() {
    std::deque<std::pair<int, int>> due;
    // Emptying the queue first lets callbacks queue more without disturbing this iteration.
    // Commits already moved to due are out of reach of takeQueuedCommit.
    due.swap(queuedCommits());
    for (const auto& [panel, control] : due)
        userPressButton(panel, control);
}

} // namespace

int runUserInterface() {
    (void)kPumpInstalled;
    installPump();
    auto& s = state();
    if (!s.quitPending) {
        ++s.loopDepth;
        if (s.loop) {
            s.loop->runLoop();
        } else {
            while (!state().quitPending) {
                thr::waitForPostedCalls(0.05);
                processSystemEvents();
            }
        }
        --state().loopDepth;
    }
    // Clearing the request means one quit ends one loop: with two nested headless loops, the inner
    // returns and the outer carries on.
    state().quitPending = false;
    return state().quitCode;
}

void quitUserInterface(int code) {
    auto& s = state();
    s.quitPending = true;
    s.quitCode = code;
    if (s.loop && s.loopDepth > 0)
        s.loop->quitLoop(code);
}

void processSystemEvents() {
    if (!thr::onUiThread())
        return;
    // Posted calls go first, so a commit they queue is raised in this same pass; one queued by the
    // backend below waits for the next.
    thr::runPostedCalls();
    raiseQueuedCommits();
    if (LoopBackend* loop = state().loop)
        loop->processEvents();
}

void queueUserCommit(int panel, int control) {
    queuedCommits().emplace_back(panel, control);
}

bool takeQueuedCommit(int panel, int control) {
    auto& commits = queuedCommits();
    // Only the oldest commit can match: with (1, 5) and (1, 7) queued, asking for (1, 7) returns
    // false and removes nothing.
    if (commits.empty() || commits.front() != std::make_pair(panel, control))
        return false;
    commits.pop_front();
    return true;
}

void processDrawEvents() {
    if (!thr::onUiThread())
        return;
    if (LoopBackend* loop = state().loop)
        loop->processDrawEvents();
}

void delay(double seconds) {
    if (seconds > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double timer() {
    // The first call fixes the zero point, so it returns nearly 0.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void setWaitCursor(bool on) {
    auto& s = state();
    if (s.waitCursor != on) {
        s.waitCursor = on;
        notify(Change::WaitCursor, 0);
    }
}

bool getWaitCursor() {
    return state().waitCursor;
}

void setSleepPolicy(int policy) {
    state().sleepPolicy = policy;
}

int getSleepPolicy() {
    return state().sleepPolicy;
}

// ---------------------------------------------------------------- the loop backend

LoopBackend* setLoopBackend(LoopBackend* backend) {
    installPump();
    LoopBackend* old = state().loop;
    state().loop = backend;
    return old;
}

} // namespace ui
