// The fixture of the view's tests: a QApplication on the offscreen platform,
// the model's test fixture (popups scripted, errors fail), the view attached
// without its dialogs, the program's panel resources, a small resource of
// every control kind, and recording callbacks.
#pragma once

#include "panels/panel_resources.h"
#include "platform/qtui/panel_window.h"
#include "platform/qtui/tests/test_application.h"
#include "platform/qtui/view.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qtuitest {

// The recording callbacks of the run-time's test support: menu callbacks record
// event -1 and the panel in data1.
using ui::testing::Call;
using ui::testing::calls;
using ui::testing::recordControl;
using ui::testing::recordMenu;
using ui::testing::recordPanel;

// The events recorded for one control, in order.
inline std::vector<int> eventsOf(int handle, int id) {
    std::vector<int> out;
    // The log is shared by every panel and menu bar, so both the handle and the id must match; ids
    // repeat between panels. It holds what was recorded since the last clear, and the other data
    // of each call is dropped.
    for (const auto& c : calls())
        if (c.handle == handle && c.id == id)
            out.push_back(c.event);
    return out;
}

// "qtview.uir": panel FORM (1) with one control of most kinds and menu bar BAR (1).
inline constexpr const char* kResource = R"json({
  "panels": [
    {"constant": "FORM", "title": "Form", "callback": "RecordPanel", "menuBar": "BAR",
     "top": 40, "left": 40, "width": 640, "height": 560, "controls": [
      {"constant": "NUM", "id": 2, "kind": "numeric", "label": "Number", "dataType": "double", "value": 1.5,
       "min": 0.0, "max": 10.0, "precision": 3, "callback": "RecordControl", "top": 50, "left": 20, "width": 100, "height": 20},
      {"constant": "NAME", "id": 3, "kind": "string", "label": "Name", "value": "abc", "maxLength": 8,
       "callback": "RecordControl", "top": 50, "left": 140, "width": 120, "height": 20},
      {"constant": "GO", "id": 4, "kind": "command", "label": "__Go", "callback": "RecordControl",
       "top": 80, "left": 20, "width": 80, "height": 24},
      {"constant": "BOX", "id": 5, "kind": "checkBox", "label": "Box", "callback": "RecordControl",
       "top": 80, "left": 140, "width": 120, "height": 20},
      {"constant": "RING", "id": 6, "kind": "ring", "label": "Window", "callback": "RecordControl",
       "items": [{"label": "Hann", "value": 3}, {"label": "Hamming", "value": 1}],
       "top": 130, "left": 20, "width": 120, "height": 22},
      {"constant": "LIST", "id": 7, "kind": "listBox", "label": "List", "checkMode": true, "dataType": "string",
       "callback": "RecordControl", "top": 180, "left": 20, "width": 240, "height": 100},
      {"constant": "TABLE", "id": 8, "kind": "table", "label": "Table", "rows": 2, "callback": "RecordControl",
       "columns": [{"label": "m/z", "precision": 4}, {"label": "Formula", "type": "string"}],
       "top": 300, "left": 20, "width": 240, "height": 100},
      {"constant": "TAB", "id": 9, "kind": "tab", "callback": "RecordControl",
       "top": 50, "left": 300, "width": 300, "height": 120,
       "pages": [{"constant": "PAGEONE", "title": "One", "controls": [
                    {"constant": "FIELD", "kind": "string", "top": 20, "left": 10, "width": 100, "height": 20}]},
                 {"constant": "PAGETWO", "title": "Two"}]},
      {"constant": "TEXT", "id": 10, "kind": "textMessage", "value": "Hello", "callback": "RecordControl",
       "top": 420, "left": 20, "width": 120, "height": 16},
      {"constant": "GRAPH", "id": 11, "kind": "graph", "callback": "RecordControl", "xName": "m/z", "yName": "Abundance",
       "xScaling": "manual", "xMin": 0.0, "xMax": 100.0, "yScaling": "manual", "yMin": 0.0, "yMax": 10.0,
       "plotAreaColor": "#FFFFFF",
       "cursors": [{"color": "#FF0000", "mode": "free"}, {"color": "#00FF00", "mode": "free"}],
       "top": 190, "left": 290, "width": 330, "height": 240}
    ]}
  ],
  "menuBars": [
    {"constant": "BAR", "id": 1, "menus": [
      {"constant": "FILE", "id": 2, "text": "__File", "items": [
        {"constant": "OPEN", "id": 3, "text": "__Open", "callback": "RecordMenu", "shortcut": "Ctrl+O"},
        {"constant": "CHECKED", "id": 4, "text": "Checked", "callback": "RecordMenu", "checked": true},
        {"constant": "DIM", "id": 5, "text": "Dim", "callback": "RecordMenu", "dimmed": true},
        {"constant": "SEPARATOR", "id": 6, "separator": true},
        {"constant": "RECENT", "id": 7, "text": "Recent", "submenu": {"id": 8, "items": [
          {"constant": "ONE", "id": 9, "text": "One & Two", "callback": "RecordMenu"}]}}
      ]},
      {"constant": "HELP", "id": 10, "text": "__Help", "callback": "RecordMenu", "items": []}
    ]}
  ]
})json";

// Resource ids, kept by hand in step with the text above. FORM is what loadPanel takes; lookups in
// the view take the handle that loadPanel returns.
inline constexpr int FORM = 1;
// These repeat the "id" values of kResource, so a control renumbered there must be renumbered here
// too.
inline constexpr int FORM_NUM = 2, FORM_NAME = 3, FORM_GO = 4, FORM_BOX = 5, FORM_RING = 6, FORM_LIST = 7,
                     FORM_TABLE = 8, FORM_TAB = 9, FORM_TEXT = 10, FORM_GRAPH = 11;
inline constexpr int BAR = 1;
// Items and submenus share one numbering within the bar: the Recent item is 7, the submenu it
// opens is 8 and the entry inside that is 9. Id 6 is the separator, which has no constant.
inline constexpr int BAR_FILE = 2, BAR_FILE_OPEN = 3, BAR_FILE_CHECKED = 4, BAR_FILE_DIM = 5,
                     BAR_FILE_RECENT = 7, BAR_FILE_RECENT_SUBMENU = 8, BAR_FILE_RECENT_ONE = 9, BAR_HELP = 10;

class ViewTest : public ui::testing::UiTest {
protected:
    // The model's fixture, the application and the resources come before the view, whose
    // constructor reads the model and connects to the application.
    void SetUp() override {
        UiTest::SetUp();
        application();
        panels::registerPanelResources();
        ui::addResource("qtview.uir", kResource);
        ui::testing::registerRecorders();
        ui::testing::registerStubCallbacks("plotting.uir");
        ui::testing::registerStubCallbacks("roroziri.uir");
        // Cleared before the view is attached, so a callback raised by attaching would be seen by
        // the test.
        calls().clear();
        qtui::ViewOptions options;
        // Without this the view would install its own popup backend in place of the scripted one,
        // and a popup would wait for a user.
        options.dialogs = false;
        // attachView returns a view that is already attached and ignores the options given, so
        // each test depends on the TearDown before it having detached.
        view_ = &qtui::attachView(application(), options);
    }

    void TearDown() override {
        // Goes before the base TearDown: the view's destructor puts back the model's earlier
        // backends and screen area and removes itself as observer.
        qtui::detachView();
        view_ = nullptr;
        // Menu bar views discarded during the test wait for deferred deletion and are not deleted
        // by the view's destructor; they go here. A posted-call wake-up still queued also runs
        // now, which works without the view because it holds only the shared flag.
        settle();
        UiTest::TearDown();
        calls().clear();
    }

    // Lets Qt deliver what is queued (deferred deletions included).
    static void settle() {
        QCoreApplication::processEvents();
        // processEvents() leaves deferred deletions alone when called outside an event loop, so
        // they are sent explicitly. They come second to catch objects that the events above passed
        // to deleteLater(). Widget pointers of a discarded panel dangle after this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    qtui::View& view() { return *view_; }

    // Gives nullptr when the panel has no window, the control has no widget, or the widget is not
    // a W, so check the result before using it.
    template <class W> W* widget(int panel, int control) {
        return dynamic_cast<W*>(view_->controlWidget(panel, control));
    }

    // Loads and shows FORM.
    int showForm() {
        const int panel = ui::loadPanel(0, "qtview.uir", FORM);
        // An ASSERT needs a function returning void, so a failed load is reported here and the
        // test runs on with the bad handle.
        EXPECT_GT(panel, 0);
        ui::displayPanel(panel);
        // Showing a window queues further events; delivering them here lets tests start from a
        // window that has handled them.
        settle();
        return panel;
    }

private:
    // Borrowed: view.cpp owns the view, and this is set only between SetUp and TearDown.
    qtui::View* view_ = nullptr;
};

} // namespace qtuitest
