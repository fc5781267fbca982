// GoogleTest support for code that uses the user-interface run-time.
//
// Include only from test programs (it needs gtest).
//
//   class MyTest : public ui::testing::UiTest {};
//   TEST_F(MyTest, Warns) {
//       popups().expectMessage("Warning", ui::containing("Too many files"));
//       ... code under test ...
//   }   // popups never shown fail the test here
//
// UiTest marks the test's thread as the user-interface thread, starts from an
// empty model, answers popups with a scripted responder whose failures fail
// the running test (unexpected or mismatched popups with their title and
// text, and at the end the popups expected but never shown), and fails the
// test on every error the run-time reports (an unregistered callback name, an
// unknown resource, a popup without a responder).
#pragma once

#include "platform/threads/ui_queue.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/resource_registry.h"
#include "platform/ui/scripted_responder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ui::testing {

// Installs a scripted responder for its lifetime; failures fail the running test.
class ScriptedPopups : public ScriptedResponder {
public:
    ScriptedPopups() {
        setFailureSink([](const std::string& text) { ADD_FAILURE() << text; });
        previous_ = setPopupBackend(this);
    }
    ~ScriptedPopups() override {
        finish();
        setPopupBackend(previous_);
    }
    // Fails the running test for every expected popup not yet shown, and forgets them.
    void finish() {
        for (const auto& text : leftovers())
            ADD_FAILURE() << text;
        clear();
    }
    ScriptedPopups(const ScriptedPopups&) = delete;
    ScriptedPopups& operator=(const ScriptedPopups&) = delete;

private:
    PopupBackend* previous_ = nullptr;
};

// Turns the run-time's error reports into test failures for its lifetime.
class ReportedErrorsFail {
public:
    ReportedErrorsFail() {
        setErrorReporter([](const std::string& text) { ADD_FAILURE() << text; });
    }
    ~ReportedErrorsFail() { setErrorReporter({}); }
    ReportedErrorsFail(const ReportedErrorsFail&) = delete;
    ReportedErrorsFail& operator=(const ReportedErrorsFail&) = delete;
};

namespace detail {
inline int stubControl(int, int, int, void*, int, int) {
    return 0;
}
inline int stubPanel(int, int, void*, int, int) {
    return 0;
}
inline void stubMenu(int, int, void*, int) {}
} // namespace detail

// Registers do-nothing callbacks for every name the resource uses that is not
// registered yet, so that a test can load panels whose callbacks belong to
// other parts of the program. Returns false when the resource is unknown.
inline bool registerStubCallbacks(std::string_view resource) {
    const ResourceDef* def = findResource(resource);
    if (!def)
        return false;
    for (const auto& name : def->controlCallbacks)
        if (!findControlCallback(name))
            registerControlCallback(name, detail::stubControl);
    for (const auto& name : def->panelCallbacks)
        if (!findPanelCallback(name))
            registerPanelCallback(name, detail::stubPanel);
    for (const auto& name : def->menuCallbacks)
        if (!findMenuCallback(name))
            registerMenuCallback(name, detail::stubMenu);
    return true;
}

// Recording callbacks for the tests of the run-time and of its views: every call
// lands in calls(), in order. Resources name them RecordControl, RecordPanel and
// RecordMenu (registerRecorders()).
struct Call {
    int handle; // panel or menu bar
    int id;     // control or menu item (0 for panel callbacks)
    int event;  // -1 for menu callbacks
    int data1;  // the panel for menu callbacks
    int data2;
    bool operator==(const Call&) const = default;
};

inline std::vector<Call>& calls() {
    static std::vector<Call> log;
    return log;
}

inline int recordControl(int panel, int control, int event, void*, int d1, int d2) {
    calls().push_back({panel, control, event, d1, d2});
    return 0;
}

inline int recordPanel(int panel, int event, void*, int d1, int d2) {
    calls().push_back({panel, 0, event, d1, d2});
    return 0;
}

inline void recordMenu(int menuBar, int item, void*, int panel) {
    calls().push_back({menuBar, item, -1, panel, 0});
}

inline void registerRecorders() {
    registerControlCallback("RecordControl", recordControl);
    registerPanelCallback("RecordPanel", recordPanel);
    registerMenuCallback("RecordMenu", recordMenu);
}

// Fixture: the user-interface thread, an empty model, scripted popups, errors fail.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        thr::markUiThread();
        thr::runPostedCalls(); // nothing left over from an earlier test
        resetModel();
    }
    void TearDown() override {
        popups_.finish();
        resetModel();
        thr::runPostedCalls();
    }
    ScriptedPopups& popups() { return popups_; }

private:
    ReportedErrorsFail errors_;
    ScriptedPopups popups_;
};

} // namespace ui::testing
