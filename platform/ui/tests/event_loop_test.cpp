/*
 * Checks how posted calls, the loop, observers, the timer and simulated user input behave. The
 * EventLoop tests start from an empty model; the UserInput tests add a displayed panel and read
 * the callbacks' log in calls(). Most of them compare the whole log with an exact list, so an
 * extra, lost or reordered event fails too.
 */
#include "platform/threads/ui_queue.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

#include "test_resource.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using uitest::Call;
using uitest::calls;

class EventLoop : public ui::testing::UiTest {};

TEST_F(EventLoop, ACallPostedFromAWorkerRunsOnTheUserInterfaceThreadWhenEventsAreProcessed) {
    const auto uiThread = std::this_thread::get_id();
    // A default thread id belongs to no running thread, so the later comparison holds only if the
    // posted call really ran.
    std::thread::id ranOn;
    int runs = 0;
    std::thread worker([&] {
        thr::postToUiThread([&] {
            ranOn = std::this_thread::get_id();
            ++runs;
        });
    });
    // Joining first makes sure the call has been posted before runs is read, so the zero means the
    // call is waiting and not that the worker is late.
    worker.join();
    EXPECT_EQ(runs, 0); // posting never runs the call at once
    ui::processSystemEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, uiThread);
    // The thread library's "process events" is the run-time's.
    thr::postToUiThread([&] { ++runs; });
    thr::pumpEvents();
    EXPECT_EQ(runs, 2);
}

TEST_F(EventLoop, TheLoopRunsPostedCallsUntilAQuitAndReturnsItsCode) {
    // The worker may post before or after the loop starts; the loop must return 7 in both cases.
    // The join comes after the loop, which is what runs the posted call.
    std::thread worker([] { thr::postToUiThread([] { ui::quitUserInterface(7); }); });
    EXPECT_EQ(ui::runUserInterface(), 7);
    worker.join();
}

TEST_F(EventLoop, AQuitRequestedBeforeTheLoopEndsItAtOnce) {
    // The quit must be remembered until the loop starts, otherwise runUserInterface would wait
    // with nothing to end it.
    ui::quitUserInterface(-1);
    EXPECT_EQ(ui::runUserInterface(), -1);
}

TEST_F(EventLoop, TheWaitCursorAndTheBusyStateAreToldToObservers) {
    struct Recorder : ui::ModelObserver {
        std::vector<ui::Change> seen;
        void modelChanged(const ui::ChangeNotice& n) override { seen.push_back(n.what); }
    } recorder;
    ui::addObserver(&recorder);
    ui::setWaitCursor(true);
    EXPECT_TRUE(ui::getWaitCursor());
    ui::setWaitCursor(true); // no change, no notice
    {
        // Two nested guards make four begin and end steps, but the list below holds only two Busy
        // notices: nesting must not add its own.
        ui::BusyGuard outer;
        ui::BusyGuard inner;
    }
    ui::setWaitCursor(false);
    // The recorder is a local object, so it has to be removed before it goes out of scope and the
    // fixture's tear-down resets the model.
    ui::removeObserver(&recorder);
    EXPECT_EQ(recorder.seen, (std::vector<ui::Change>{ui::Change::WaitCursor, ui::Change::Busy,
                                                      ui::Change::Busy, ui::Change::WaitCursor}));
}

TEST_F(EventLoop, TheTimerRisesAndADelayWaits) {
    const double start = ui::timer();
    ui::delay(0.01);
    // Only the lower bound is checked, because a loaded machine can make the delay longer.
    EXPECT_GE(ui::timer() - start, 0.01);
}

class UserInput : public uitest::BetaTest {
protected:
    void SetUp() override {
        BetaTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // tested here before the panel is used.
        if (HasFatalFailure())
            return;
        // Input to a hidden panel is refused, so the panel is displayed first. Pending events are
        // then run and the log emptied, so that each test sees only the events it causes.
        ui::displayPanel(panel);
        ui::processSystemEvents();
        calls().clear();
    }
};

TEST_F(UserInput, AValueFromTheUserIsStoredBeforeItsEventsRun) {
    // Static, so the lambda can write to it without a capture.
    static double seen = 0;
    ui::installCtrlCallback(
        panel, uitest::BETA_NUM,
        [](int p, int c, int event, void* data, int d1, int d2) {
            // Reads the control from inside the callback, so seen shows what was stored at the
            // time of the event, not after the call returned.
            ui::getCtrlVal(p, c, seen);
            return uitest::recordControl(p, c, event, data, d1, d2);
        },
        nullptr);
    EXPECT_EQ(ui::userSetCtrlVal(panel, uitest::BETA_NUM, 6.5), ui::UIE_OK);
    EXPECT_EQ(seen, 6.5);
    EXPECT_EQ(calls(), (std::vector<Call>{{panel, uitest::BETA_NUM, ui::EVENT_VAL_CHANGED, 0, 0},
                                          {panel, uitest::BETA_NUM, ui::EVENT_COMMIT, 0, 0}}));
}

TEST_F(UserInput, ButtonsTogglesAndListsRaiseTheirEvents) {
    EXPECT_EQ(ui::userPressButton(panel, uitest::BETA_GO), ui::UIE_OK);
    EXPECT_EQ(ui::userPressButton(panel, uitest::BETA_BOX), ui::UIE_OK);
    int box = 0;
    ui::getCtrlVal(panel, uitest::BETA_BOX, box);
    EXPECT_EQ(box, 1);
    // Inserting a row from code must leave no entry in the log; only the user's check mark does.
    ui::insertListItem(panel, uitest::BETA_LIST, -1, "row", "row");
    EXPECT_EQ(ui::userCheckListItem(panel, uitest::BETA_LIST, 0, true), ui::UIE_OK);
    // The button gives a commit alone, while the check box gives a value change and then a commit.
    // Checking row 0 arrives with data 1 and 0.
    EXPECT_EQ(calls(), (std::vector<Call>{{panel, uitest::BETA_GO, ui::EVENT_COMMIT, 0, 0},
                                          {panel, uitest::BETA_BOX, ui::EVENT_VAL_CHANGED, 0, 0},
                                          {panel, uitest::BETA_BOX, ui::EVENT_COMMIT, 0, 0},
                                          {panel, uitest::BETA_LIST, ui::EVENT_MARK_STATE_CHANGE, 1, 0}}));
}

TEST_F(UserInput, QueuedCommitsRunAtEventProcessingUnlessTheRunningCommandTakesTheNextOne) {
    // BOX is queued ahead of GO, so asking for GO fails although it is in the queue, and the
    // failed request must leave both commits in place.
    ui::queueUserCommit(panel, uitest::BETA_BOX);
    ui::queueUserCommit(panel, uitest::BETA_GO);
    // Only the next commit can be taken, and only when it is the one asked for.
    EXPECT_FALSE(ui::takeQueuedCommit(panel, uitest::BETA_GO));
    EXPECT_TRUE(calls().empty());
    ui::processSystemEvents();
    EXPECT_EQ(calls(), (std::vector<Call>{{panel, uitest::BETA_BOX, ui::EVENT_VAL_CHANGED, 0, 0},
                                          {panel, uitest::BETA_BOX, ui::EVENT_COMMIT, 0, 0},
                                          {panel, uitest::BETA_GO, ui::EVENT_COMMIT, 0, 0}}));
    calls().clear();
    ui::queueUserCommit(panel, uitest::BETA_GO);
    // Taking the commit removes it: a second request finds nothing, and event processing has no
    // callback left to run.
    EXPECT_TRUE(ui::takeQueuedCommit(panel, uitest::BETA_GO));
    EXPECT_FALSE(ui::takeQueuedCommit(panel, uitest::BETA_GO));
    ui::processSystemEvents();
    EXPECT_TRUE(calls().empty());
}

TEST_F(UserInput, DimmedControlsAndHiddenPanelsTakeNoInput) {
    ui::setCtrlDimmed(panel, uitest::BETA_GO, true);
    EXPECT_EQ(ui::userPressButton(panel, uitest::BETA_GO), ui::UIE_FAILED);
    // NUM is not dimmed here, so its refusal comes from the hidden panel, as the refusal of GO
    // came from dimming.
    ui::hidePanel(panel);
    EXPECT_EQ(ui::userSetCtrlVal(panel, uitest::BETA_NUM, 1.0), ui::UIE_FAILED);
    EXPECT_TRUE(calls().empty());
}

TEST_F(UserInput, ExtendedMouseEventsPassOnlyWhileEnabled) {
    // The refused event must also stay out of the log, which ends with just the two events sent
    // after enabling.
    EXPECT_EQ(ui::userControlEvent(panel, uitest::BETA_GRAPH, ui::EVENT_RIGHT_MOUSE_UP, 10, 20),
              ui::UIE_FAILED);
    ui::enableExtendedMouseEvents(panel, uitest::BETA_GRAPH, 0.1);
    EXPECT_EQ(ui::userControlEvent(panel, uitest::BETA_GRAPH, ui::EVENT_RIGHT_MOUSE_UP, 10, 20), ui::UIE_OK);
    EXPECT_EQ(ui::userControlEvent(panel, uitest::BETA_GRAPH, ui::EVENT_RIGHT_CLICK, 10, 20), ui::UIE_OK);
    EXPECT_EQ(calls(), (std::vector<Call>{{panel, uitest::BETA_GRAPH, ui::EVENT_RIGHT_MOUSE_UP, 10, 20},
                                          {panel, uitest::BETA_GRAPH, ui::EVENT_RIGHT_CLICK, 10, 20}}));
}

TEST_F(UserInput, ClicksAndKeysOnThePanelItselfReachThePanelsCallback) {
    EXPECT_EQ(ui::userPanelEvent(panel, ui::EVENT_LEFT_CLICK, 30, 40), ui::UIE_OK);
    EXPECT_EQ(ui::userPanelEvent(panel, ui::EVENT_KEYPRESS, ui::VAL_ESC_VKEY, 0), ui::UIE_OK);
    // Closing has its own call, which asks a close control first.
    EXPECT_EQ(ui::userPanelEvent(panel, ui::EVENT_CLOSE, 0, 0), ui::UIE_BAD_VALUE);
    ui::hidePanel(panel);
    EXPECT_EQ(ui::userPanelEvent(panel, ui::EVENT_LEFT_CLICK, 30, 40), ui::UIE_FAILED);
    // An unknown handle has its own code, distinct from the UIE_FAILED of a loaded but hidden
    // panel.
    EXPECT_EQ(ui::userPanelEvent(panel + 100, ui::EVENT_LEFT_CLICK, 30, 40), ui::UIE_BAD_PANEL);
    // Of the five events sent, only the two accepted ones are logged; control id 0 marks a call to
    // the panel's own callback.
    EXPECT_EQ(calls(), (std::vector<Call>{{panel, 0, ui::EVENT_LEFT_CLICK, 30, 40},
                                          {panel, 0, ui::EVENT_KEYPRESS, ui::VAL_ESC_VKEY, 0}}));
}

TEST_F(UserInput, ClosingUsesTheCloseControlWhenThePanelHasOne) {
    EXPECT_EQ(ui::userClosePanel(panel), ui::UIE_OK);
    ui::setPanelCloseControl(panel, uitest::BETA_GO);
    EXPECT_EQ(ui::userClosePanel(panel), ui::UIE_OK);
    // The first close reaches the panel as EVENT_CLOSE. Once GO is the close control, the second
    // arrives as a commit of GO and the panel gets no further EVENT_CLOSE.
    EXPECT_EQ(calls(), (std::vector<Call>{{panel, 0, ui::EVENT_CLOSE, 0, 0},
                                          {panel, uitest::BETA_GO, ui::EVENT_COMMIT, 0, 0}}));
}

TEST_F(UserInput, AResizeStoresTheSizeThenTellsThePanel) {
    // Height comes before width; the two differ so that a swap would show.
    EXPECT_EQ(ui::userResizePanel(panel, 300, 500), ui::UIE_OK);
    int h = 0, w = 0;
    ui::getPanelHeight(panel, h);
    ui::getPanelWidth(panel, w);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(w, 500);
    // The event carries no size in its data, so a callback has to read the new size from the
    // panel.
    EXPECT_EQ(calls(), (std::vector<Call>{{panel, 0, ui::EVENT_PANEL_SIZE, 0, 0}}));
}

} // namespace
