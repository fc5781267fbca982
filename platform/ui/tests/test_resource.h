// A small resource, the recording callbacks and a fixture shared by the run-time's tests.
#pragma once

#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

#include <string>
#include <vector>

namespace uitest {

using ui::testing::Call;
using ui::testing::calls;
using ui::testing::recordControl;
using ui::testing::recordMenu;
using ui::testing::recordPanel;
using ui::testing::registerRecorders;

// "test.uir": panels ALPHA (1) and BETA (2, with a menu bar and a tab), menu bar BAR (1).
inline constexpr const char* kTestResource = R"json({
  "panels": [
    {"constant": "BETA", "title": "Beta", "callback": "RecordPanel", "menuBar": "BAR", "controls": [
      {"constant": "NUM", "kind": "numeric", "label": "Number", "dataType": "double", "value": 1.5,
       "min": 0.0, "max": 10.0, "callback": "RecordControl"},
      {"constant": "COUNT", "kind": "numeric", "dataType": "int", "value": 3, "callback": "RecordControl"},
      {"constant": "NAME", "kind": "string", "value": "abc", "maxLength": 5, "callback": "RecordControl"},
      {"constant": "GO", "kind": "command", "label": "__Go", "callback": "RecordControl"},
      {"constant": "BOX", "kind": "checkBox", "label": "Box", "callback": "RecordControl"},
      {"constant": "RING", "kind": "ring", "items": [{"label": "Hann", "value": 3}, {"label": "Hamming", "value": 1}],
       "callback": "RecordControl"},
      {"constant": "LIST", "kind": "listBox", "checkMode": true, "dataType": "string", "callback": "RecordControl"},
      {"constant": "TABLE", "kind": "table", "rows": 2, "columns": [
        {"label": "m/z", "precision": 4}, {"label": "Formula", "type": "string"}]},
      {"constant": "TAB", "kind": "tab", "callback": "RecordControl", "pages": [
        {"constant": "PAGEONE", "title": "One", "controls": [{"constant": "FIELD", "kind": "string"}]},
        {"constant": "PAGETWO", "title": "Two"}]},
      {"constant": "GRAPH", "kind": "graph", "callback": "RecordControl", "xName": "m/z",
       "cursors": [{"mode": "free"}, {"mode": "snap"}], "top": 300, "left": 20, "width": 460, "height": 240},
      {"constant": "TEXT", "kind": "textMessage", "label": "Hello"}
    ]},
    {"constant": "ALPHA", "title": "Alpha", "controls": [
      {"constant": "VALUE", "kind": "numeric", "dataType": "int", "value": 7}
    ]}
  ],
  "menuBars": [
    {"constant": "BAR", "menus": [
      {"constant": "FILE", "text": "__File", "items": [
        {"constant": "OPEN", "text": "__Open", "callback": "RecordMenu", "shortcut": "Ctrl+O"},
        {"constant": "RECENT", "text": "Recent", "submenu": {"items": [
          {"constant": "ONE", "text": "One", "callback": "RecordMenu"}]}},
        {"constant": "SEPARATOR", "separator": true},
        {"constant": "EXIT", "text": "E__xit", "callback": "RecordMenu"}
      ]},
      {"constant": "HELP", "text": "__Help", "callback": "RecordMenu", "items": []}
    ]}
  ]
})json";

// Ids as the numbering gives them (checked by a test against the parsed resource).
inline constexpr int ALPHA = 1;
// Follows the alphabetical order of the panels, not their place in the JSON, where BETA comes
// first.
inline constexpr int BETA = 2;
// Numbered in file order from 2. Adding or moving a control in the JSON shifts the ids after it,
// so these have to be adjusted with it. The field on PAGEONE is left out because a page counts its
// own controls from 2 again.
inline constexpr int BETA_NUM = 2, BETA_COUNT = 3, BETA_NAME = 4, BETA_GO = 5, BETA_BOX = 6, BETA_RING = 7,
                     BETA_LIST = 8, BETA_TABLE = 9, BETA_TAB = 10, BETA_GRAPH = 11, BETA_TEXT = 12;
// Menu bars are counted apart from panels, so BAR and ALPHA can both be 1.
inline constexpr int BAR = 1;
// Depth first: RECENT, its submenu and ONE inside it come before the separator. HELP gets 9
// because the whole of FILE is numbered ahead of it.
inline constexpr int BAR_FILE = 2, BAR_FILE_OPEN = 3, BAR_FILE_RECENT = 4, BAR_FILE_RECENT_SUBMENU = 5,
                     BAR_FILE_RECENT_ONE = 6, BAR_FILE_SEPARATOR = 7, BAR_FILE_EXIT = 8, BAR_HELP = 9;

// Registers the text under the name that loadPanel is given below; the two names have to agree.
inline void addTestResource() {
    ui::addResource("test.uir", kTestResource);
}

// Fixture: the recorders registered, "test.uir" added, BETA loaded (not shown) as
// panel, the log of calls empty.
class BetaTest : public ui::testing::UiTest {
protected:
    // The base fixture is set up first. The resource refers to its callbacks by name, such as
    // RecordControl, and the recorders and the resource are registered before the panel that needs
    // them is loaded.
    void SetUp() override {
        UiTest::SetUp();
        registerRecorders();
        addTestResource();
        calls().clear();
        panel = ui::loadPanel(0, "test.uir", BETA);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a panel
        // that failed to load.
        ASSERT_GT(panel, 0);
    }
    // The handle returned by loadPanel, which tests pass along with a control id such as
    // BETA_TABLE. It is not the constant BETA, which merely selects the panel within the resource.
    int panel = 0;
};

} // namespace uitest
