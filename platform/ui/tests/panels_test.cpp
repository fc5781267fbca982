/*
 * Checks panels and the controls on them: loading from resources, values and their conversion,
 * tabs, lists, tables, focus events, change observers and discarding. Most tests start from the
 * panel that the fixture loads and load further copies where they need them. Callbacks write to a
 * shared call log, which shows both which events ran and that none ran. Focus events are queued
 * until system events are processed, so tests about them pump events before they read the log.
 * Loads that are meant to fail also report a test failure, which is caught and matched by its
 * text.
 */
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

#include "test_resource.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using uitest::Call;
using uitest::calls;

// Adds nothing to the base fixture; it gives these tests their suite name and is the base of the
// parameterised value tests below.
class Panels : public uitest::BetaTest {};

TEST_F(Panels, ABoundCallbackRunsOnADirectCallWithASyntheticEvent) {
    EXPECT_EQ(ui::callCtrlCallback(panel, uitest::BETA_GO, ui::EVENT_COMMIT, 4, 5), 0);
    // A panel callback has no control, so its record holds 0 there, and the data arguments left
    // out arrive as 0.
    EXPECT_EQ(ui::callPanelCallback(panel, ui::EVENT_CLOSE), 0);
    const std::vector<Call> expected{{panel, uitest::BETA_GO, ui::EVENT_COMMIT, 4, 5},
                                     {panel, 0, ui::EVENT_CLOSE, 0, 0}};
    EXPECT_EQ(calls(), expected);
    // The bound function is the registered one: it can be called directly as well.
    EXPECT_EQ(ui::findControl(panel, uitest::BETA_GO)->callback, &uitest::recordControl);
}

TEST_F(Panels, SettingValuesAndAttributesFromCodeRaisesNoEvent) {
    EXPECT_EQ(ui::setCtrlVal(panel, uitest::BETA_NUM, 2.5), ui::UIE_OK);
    EXPECT_EQ(ui::setCtrlVal(panel, uitest::BETA_NAME, "xyz"), ui::UIE_OK);
    EXPECT_EQ(ui::setCtrlIndex(panel, uitest::BETA_RING, 1), ui::UIE_OK);
    EXPECT_EQ(ui::setCtrlDimmed(panel, uitest::BETA_GO, true), ui::UIE_OK);
    EXPECT_EQ(ui::setActiveTabPage(panel, uitest::BETA_TAB, 1), ui::UIE_OK);
    EXPECT_EQ(ui::setGraphCursor(panel, uitest::BETA_GRAPH, 1, 3.0, 4.0), ui::UIE_OK);
    EXPECT_EQ(ui::setPanelSize(panel, 300, 400), ui::UIE_OK);
    // Events that were merely queued would run here, so the empty log rules out late events as
    // well as immediate ones.
    ui::processSystemEvents();
    EXPECT_TRUE(calls().empty());
}

TEST_F(Panels, ControlsOfAHiddenPanelAreReadAndWritten) {
    // Starts as true, so that a false afterwards must have been written by the call.
    bool visible = true;
    ASSERT_EQ(ui::getPanelVisible(panel, visible), ui::UIE_OK);
    EXPECT_FALSE(visible);
    double num = 0;
    EXPECT_EQ(ui::getCtrlVal(panel, uitest::BETA_NUM, num), ui::UIE_OK);
    EXPECT_EQ(num, 1.5);
    EXPECT_EQ(ui::setCtrlVal(panel, uitest::BETA_COUNT, 9), ui::UIE_OK);
    int count = 0;
    EXPECT_EQ(ui::getCtrlVal(panel, uitest::BETA_COUNT, count), ui::UIE_OK);
    EXPECT_EQ(count, 9);
    // Each load is a fresh copy with the resource's values.
    const int second = ui::loadPanel(0, "test.uir", uitest::BETA);
    // Handles grow with each load, so the second copy has a larger one than the fixture's panel.
    ASSERT_GT(second, panel);
    EXPECT_EQ(ui::getCtrlVal(second, uitest::BETA_COUNT, count), ui::UIE_OK);
    // The first copy was set to 9 above; the new one has the resource's 3, so the copies share no
    // values.
    EXPECT_EQ(count, 3);
}

TEST_F(Panels, TheMainWindowIsATopLevelPanelUntilItsPanelGoes) {
    // Zero stands for no main panel.
    EXPECT_EQ(ui::getMainPanel(), 0);
    const int child = ui::loadPanel(panel, "test.uir", uitest::BETA);
    ASSERT_GT(child, 0);
    // A child panel has no top-level window of its own, so it cannot be the main window. The
    // refusal leaves the earlier setting as it was.
    EXPECT_EQ(ui::setMainPanel(child), ui::UIE_BAD_PANEL);
    EXPECT_EQ(ui::setMainPanel(-1), ui::UIE_BAD_PANEL);
    EXPECT_EQ(ui::getMainPanel(), 0);
    ASSERT_EQ(ui::setMainPanel(panel), ui::UIE_OK);
    EXPECT_EQ(ui::getMainPanel(), panel);
    ASSERT_EQ(ui::discardPanel(panel), ui::UIE_OK);
    // Discarding the main panel clears the setting, so no dead handle is left in it.
    EXPECT_EQ(ui::getMainPanel(), 0);
}

// One row of the value table: what is written to which control, the status expected and the value
// read back afterwards.
struct SetCase {
    const char* name;
    int control;
    ui::Value in;
    int status;
    // Compared only when the status is UIE_OK. The refused rows put 0 here as a filler.
    ui::Value out;
};

// Joins the panel fixture with gtest's parameter interface, so that each row runs as a test of its
// own on a freshly set-up fixture.
class Values : public Panels, public ::testing::WithParamInterface<SetCase> {};

TEST_P(Values, ConvertClampCutOrRefuse) {
    const SetCase& c = GetParam();
    // Kept so that a refused write can be shown to leave the old value in place.
    ui::Value before;
    ASSERT_EQ(ui::getCtrlValue(panel, c.control, before), ui::UIE_OK);
    EXPECT_EQ(ui::setCtrlValue(panel, c.control, c.in), c.status);
    ui::Value after;
    ASSERT_EQ(ui::getCtrlValue(panel, c.control, after), ui::UIE_OK);
    // A successful write must give the row's value, which may differ from the input after
    // conversion; a refused one must give what was there before.
    EXPECT_EQ(after, c.status == ui::UIE_OK ? c.out : before);
}

// Numbers out of range are clamped and still succeed: 99 becomes 10 and -1 becomes 0. Going into
// an integer control 2.6 rounds to 3, but NaN has no integer and is refused. Text and numbers
// never convert into each other here, so "5" does not become 5. Long text is cut, "abcdefgh" to
// "abcde", and a check box turns 7 into 1. A ring takes only a value that one of its items has, so
// 2 is refused and not clamped. The last argument names each test after its row, so row names must
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Values,
    ::testing::Values(
        SetCase{"double_in_range", uitest::BETA_NUM, 2.25, ui::UIE_OK, 2.25},
        SetCase{"int_into_double", uitest::BETA_NUM, 4, ui::UIE_OK, 4.0},
        SetCase{"above_range", uitest::BETA_NUM, 99.0, ui::UIE_OK, 10.0},
        SetCase{"below_range", uitest::BETA_NUM, -1.0, ui::UIE_OK, 0.0},
        SetCase{"double_into_int_rounds", uitest::BETA_COUNT, 2.6, ui::UIE_OK, 3},
        SetCase{"nan_into_int", uitest::BETA_COUNT, std::nan(""), ui::UIE_BAD_VALUE, 0},
        SetCase{"text_into_number", uitest::BETA_COUNT, std::string("5"), ui::UIE_TYPE_MISMATCH, 0},
        SetCase{"number_into_text", uitest::BETA_NAME, 5, ui::UIE_TYPE_MISMATCH, 0},
        SetCase{"text_cut_to_max_length", uitest::BETA_NAME, std::string("abcdefgh"), ui::UIE_OK,
                std::string("abcde")},
        SetCase{"check_box_nonzero", uitest::BETA_BOX, 7, ui::UIE_OK, 1},
        SetCase{"ring_by_value", uitest::BETA_RING, 1, ui::UIE_OK, 1},
        SetCase{"ring_unknown_value", uitest::BETA_RING, 2, ui::UIE_BAD_VALUE, 0},
        SetCase{"text_message", uitest::BETA_TEXT, std::string("Hi"), ui::UIE_OK, std::string("Hi")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Panels, ValuesOfKindsWithoutOneAreRefused) {
    int v = 0;
    // The errors go from the inside out: a control that exists but has no value, a control id not
    // on the panel, and a panel handle that does not exist.
    EXPECT_EQ(ui::getCtrlVal(panel, uitest::BETA_GO, v), ui::UIE_WRONG_KIND);
    EXPECT_EQ(ui::setCtrlVal(panel, uitest::BETA_GRAPH, 1), ui::UIE_WRONG_KIND);
    EXPECT_EQ(ui::getCtrlVal(panel, 99, v), ui::UIE_BAD_CONTROL);
    EXPECT_EQ(ui::getCtrlVal(panel + 1000, uitest::BETA_NUM, v), ui::UIE_BAD_PANEL);
}

TEST_F(Panels, AnUnregisteredCallbackNameFailsTheLoadLoudly) {
    // Registers a small resource under a file name, so that the load below can find it without a
    // file on disk. Its only panel is number 1.
    ui::addResource("orphan.uir", R"({"panels": [{"constant": "P", "controls": [
        {"constant": "B", "kind": "command", "callback": "NobodyRegisteredThis"}]}]})");
    // Taken before the load, to compare with the handles that exist after it fails.
    const std::vector<int> before = ui::panelHandles();
    int handle = 0;
    // The macro expects exactly one nonfatal failure containing this text and swallows it. It runs
    // the statement in place, so the status can still be stored in a local variable.
    EXPECT_NONFATAL_FAILURE(handle = ui::loadPanel(0, "orphan.uir", 1), "NobodyRegisteredThis");
    EXPECT_EQ(handle, ui::UIE_UNKNOWN_CALLBACK);
    EXPECT_EQ(ui::panelHandles(), before); // nothing half-made stays behind
}

TEST_F(Panels, ResourcesAreFoundWithoutRegardToCaseOrFolder) {
    // The name was registered as "test.uir"; the folder is dropped and the case ignored before the
    // lookup.
    EXPECT_GT(ui::loadPanel(0, "C:\\Program\\TEST.UIR", uitest::ALPHA), 0);
    int status = 0;
    EXPECT_NONFATAL_FAILURE(status = ui::loadPanel(0, "missing.uir", 1), "missing.uir");
    EXPECT_EQ(status, ui::UIE_RESOURCE_NOT_FOUND);
    // An unknown file and an unknown panel number in a known file give different statuses, so a
    // caller can tell them apart.
    EXPECT_NONFATAL_FAILURE(status = ui::loadPanel(0, "test.uir", 42), "no panel 42");
    EXPECT_EQ(status, ui::UIE_NOT_IN_RESOURCE);
}

TEST_F(Panels, DiscardingAPanelTakesItsChildrenPagesAndMenuBar) {
    // The handles of the child, the page and the bar are collected first, because the panel can no
    // longer be asked for them once it is discarded.
    const int child = ui::loadPanel(panel, "test.uir", uitest::ALPHA);
    int page = 0;
    ASSERT_EQ(ui::getPanelHandleFromTabPage(panel, uitest::BETA_TAB, 0, page), ui::UIE_OK);
    int bar = 0;
    ASSERT_EQ(ui::getPanelMenuBar(panel, bar), ui::UIE_OK);
    ASSERT_GT(bar, 0);
    EXPECT_EQ(ui::discardPanel(panel), ui::UIE_OK);
    EXPECT_EQ(ui::findPanel(child), nullptr);
    EXPECT_EQ(ui::findPanel(page), nullptr);
    EXPECT_EQ(ui::findMenuBar(bar), nullptr);
    EXPECT_EQ(ui::discardPanel(panel), ui::UIE_BAD_PANEL);
}

TEST_F(Panels, TabPagesArePanelsWithTheirOwnControls) {
    int count = 0;
    ASSERT_EQ(ui::getNumTabPages(panel, uitest::BETA_TAB, count), ui::UIE_OK);
    EXPECT_EQ(count, 2);
    int page = 0;
    ASSERT_EQ(ui::getPanelHandleFromTabPage(panel, uitest::BETA_TAB, 0, page), ui::UIE_OK);
    // The page has a handle of its own, and its controls are reached through that and not through
    // the panel that holds the tab.
    EXPECT_EQ(ui::setCtrlVal(page, 2, "field"), ui::UIE_OK);
    std::string title;
    EXPECT_EQ(ui::getTabPageTitle(panel, uitest::BETA_TAB, 1, title), ui::UIE_OK);
    EXPECT_EQ(title, "Two");
    // Hiding the page shown brings the first visible page forward; hiding another page does not.
    int active = -1;
    EXPECT_EQ(ui::setTabPageVisible(panel, uitest::BETA_TAB, 1, false), ui::UIE_OK);
    ui::getActiveTabPage(panel, uitest::BETA_TAB, active);
    EXPECT_EQ(active, 0);
    // Page 1 has to be visible again before page 0 is hidden, or there would be no page left to
    // bring forward.
    EXPECT_EQ(ui::setTabPageVisible(panel, uitest::BETA_TAB, 1, true), ui::UIE_OK);
    EXPECT_EQ(ui::setTabPageVisible(panel, uitest::BETA_TAB, 0, false), ui::UIE_OK);
    ui::getActiveTabPage(panel, uitest::BETA_TAB, active);
    EXPECT_EQ(active, 1);
    // Pages count from 0, so with two pages index 2 is the first one out of range.
    EXPECT_EQ(ui::getPanelHandleFromTabPage(panel, uitest::BETA_TAB, 2, page), ui::UIE_BAD_INDEX);
}

TEST_F(Panels, ListItemsKeepTheCurrentItemAndTheirCheckMarks) {
    const int list = uitest::BETA_LIST;
    // Position -1 appends, while 0 further down puts the item in front of the others.
    ASSERT_EQ(ui::insertListItem(panel, list, -1, "b", "b"), ui::UIE_OK);
    ASSERT_EQ(ui::insertListItem(panel, list, -1, "c", "c"), ui::UIE_OK);
    ASSERT_EQ(ui::setCtrlIndex(panel, list, 1), ui::UIE_OK);
    // The list goes from b, c to a, b, c. The current item c moves from index 1 to 2, so the index
    // must be adjusted along with the insertion.
    ASSERT_EQ(ui::insertListItem(panel, list, 0, "a", "a"), ui::UIE_OK);
    std::string value;
    EXPECT_EQ(ui::getCtrlVal(panel, list, value), ui::UIE_OK);
    EXPECT_EQ(value, "c"); // still the same item
    // The items of this list hold text values, so a numeric one is refused.
    EXPECT_EQ(ui::insertListItem(panel, list, -1, "n", 5), ui::UIE_TYPE_MISMATCH);
    EXPECT_EQ(ui::checkListItem(panel, list, 0, true), ui::UIE_OK);
    EXPECT_EQ(ui::checkListItem(panel, list, 2, true), ui::UIE_OK);
    int checked = 0;
    EXPECT_EQ(ui::getNumCheckedItems(panel, list, checked), ui::UIE_OK);
    EXPECT_EQ(checked, 2);
    // Deletes from index 1 to the end, since a count of -1 means all the rest. The current item c
    // goes too, and the selection falls back to a at index 0.
    EXPECT_EQ(ui::deleteListItem(panel, list, 1, -1), ui::UIE_OK); // b and c go
    int count = 0;
    EXPECT_EQ(ui::getNumListItems(panel, list, count), ui::UIE_OK);
    EXPECT_EQ(count, 1);
    int index = 0;
    EXPECT_EQ(ui::getCtrlIndex(panel, list, index), ui::UIE_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(ui::deleteListItem(panel, list, 0, 1), ui::UIE_OK);
    EXPECT_EQ(ui::getCtrlIndex(panel, list, index), ui::UIE_OK);
    // An empty list has no current item: its index is -1, and asking for the value is an error and
    // not an empty text.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(ui::getCtrlVal(panel, list, value), ui::UIE_BAD_INDEX);
    // Check marks belong to list boxes that carry them.
    EXPECT_EQ(ui::checkListItem(panel, uitest::BETA_RING, 0, true), ui::UIE_WRONG_KIND);
}

TEST(ListColumns, CodesSplitIntoFields) {
    // A column code is an escape character, the letter p, the pixel position and an alignment
    // letter. That letter ends the number, so the text "1" after "20c" is not read as part of the
    // position.
    const std::string label = ui::listColumnCode(20, 'c') + "1" + ui::listColumnCode(115, 'l') + "Up Arrow";
    EXPECT_EQ(label, "\033p20c1\033p115lUp Arrow");
    const auto fields = ui::splitListColumns(label);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].pixel, 20);
    EXPECT_EQ(fields[0].align, 'c');
    EXPECT_EQ(fields[0].text, "1");
    EXPECT_EQ(fields[1].pixel, 115);
    EXPECT_EQ(fields[1].text, "Up Arrow");
    // A label without any code still gives one field, so callers need no special case for plain
    // text.
    EXPECT_EQ(ui::splitListColumns("plain").at(0).text, "plain");
}

TEST_F(Panels, TableCellsCountFromOneAndKeepTheirTypes) {
    const int t = uitest::BETA_TABLE;
    // The resource's table already has two rows, so two appended ones make four.
    ASSERT_EQ(ui::insertTableRows(panel, t, -1, 2), ui::UIE_OK);
    int rows = 0;
    ASSERT_EQ(ui::getNumTableRows(panel, t, rows), ui::UIE_OK);
    EXPECT_EQ(rows, 4);
    // The row comes before the column in these calls. Column 1 holds numbers and column 2 text.
    EXPECT_EQ(ui::setTableCellVal(panel, t, 4, 1, 1234.5678), ui::UIE_OK);
    EXPECT_EQ(ui::setTableCellVal(panel, t, 4, 2, "C20H40"), ui::UIE_OK);
    EXPECT_EQ(ui::setTableCellVal(panel, t, 4, 2, 1.0), ui::UIE_TYPE_MISMATCH);
    // Row 5 is one past the last row, and column 0 in the next line is one before the first.
    EXPECT_EQ(ui::setTableCellVal(panel, t, 5, 1, 1.0), ui::UIE_BAD_INDEX);
    EXPECT_EQ(ui::setTableCellVal(panel, t, 1, 0, 1.0), ui::UIE_BAD_INDEX);
    // Rows 1 and 2 go, so the old row 4 becomes row 2, which is where its value is looked for
    // below.
    EXPECT_EQ(ui::deleteTableRows(panel, t, 1, 2), ui::UIE_OK);
    double mz = 0;
    EXPECT_EQ(ui::getTableCellVal(panel, t, 2, 1, mz), ui::UIE_OK);
    EXPECT_EQ(mz, 1234.5678);
    int digits = 0;
    EXPECT_EQ(ui::getTableCellPrecision(panel, t, 2, 1, digits), ui::UIE_OK);
    EXPECT_EQ(digits, 4);
    EXPECT_EQ(ui::deleteTableRows(panel, t, 1, -1), ui::UIE_OK);
    EXPECT_EQ(ui::getNumTableRows(panel, t, rows), ui::UIE_OK);
    EXPECT_EQ(rows, 0);
}

TEST_F(Panels, FocusEventsFollowTheActivePanelWhenEventsAreProcessed) {
    const int alpha = ui::loadPanel(0, "test.uir", uitest::ALPHA);
    // Puts alpha's events into the same log, so that the order between the two panels can be
    // checked.
    ui::installPanelCallback(alpha, uitest::recordPanel, nullptr);
    ui::displayPanel(panel);
    EXPECT_TRUE(calls().empty()); // not inside the call that changed it
    ui::processSystemEvents();
    // No panel was active before, so there is no lost-focus event to go with it.
    EXPECT_EQ(calls(), (std::vector<Call>{{panel, 0, ui::EVENT_GOT_FOCUS, 0, 0}}));
    // The log keeps growing until it is cleared, so it is emptied before each new comparison.
    calls().clear();
    // Several changes before events are processed make one transition.
    ui::displayPanel(alpha);
    // The active panel goes from alpha to panel and back to alpha before events are processed.
    // Only the net change from panel to alpha is reported, with the loss ahead of the gain.
    ui::setActivePanel(panel);
    ui::setActivePanel(alpha);
    ui::processSystemEvents();
    EXPECT_EQ(calls(), (std::vector<Call>{{panel, 0, ui::EVENT_LOST_FOCUS, 0, 0},
                                          {alpha, 0, ui::EVENT_GOT_FOCUS, 0, 0}}));
    calls().clear();
    // A discarded panel is told nothing.
    ui::discardPanel(alpha);
    ui::setActivePanel(panel);
    ui::processSystemEvents();
    // Alpha had the focus when it was discarded, yet there is no lost-focus record for it, only
    // the gain of the other panel.
    EXPECT_EQ(calls(), (std::vector<Call>{{panel, 0, ui::EVENT_GOT_FOCUS, 0, 0}}));
}

} // namespace

namespace {

TEST_F(Panels, ObserversHearOfCompletePanelsAndOfEachChange) {
    // Keeps a copy of each notice and, for a loaded panel, the number of controls it has at that
    // very moment.
    struct Recorder : ui::ModelObserver {
        std::vector<ui::ChangeNotice> seen;
        std::vector<std::size_t> controlsAtLoad;
        void modelChanged(const ui::ChangeNotice& n) override {
            seen.push_back(n);
            // The panel is looked up during the notice, which works only if it is registered and
            // filled in before observers are told.
            if (n.what == ui::Change::PanelLoaded)
                controlsAtLoad.push_back(ui::findPanel(n.handle)->controls.size());
        }
    } recorder;
    ui::addObserver(&recorder);
    const int second = ui::loadPanel(0, "test.uir", uitest::BETA);
    ui::setCtrlVal(second, uitest::BETA_NUM, 3.0);
    ui::discardPanel(second);
    // The observer is a local object known to the library by its address, so it is removed before
    // any assertion can leave the function early.
    ui::removeObserver(&recorder);

    // Guards the indexed access below; a fatal assertion ends the test here.
    ASSERT_GE(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen[0].what, ui::Change::PanelLoaded);
    EXPECT_EQ(recorder.seen[0].handle, second); // the panel before its tab pages
    EXPECT_EQ(recorder.controlsAtLoad.at(0), 11u);
    // Searched for and not indexed, because loading the tab pages may put further notices between
    // the load and the change of value.
    const auto value =
        std::find_if(recorder.seen.begin(), recorder.seen.end(),
                     [](const ui::ChangeNotice& n) { return n.what == ui::Change::ControlValue; });
    ASSERT_NE(value, recorder.seen.end());
    EXPECT_EQ(value->handle, second);
    EXPECT_EQ(value->id, uitest::BETA_NUM);
    // The panel's own notice closes the sequence, so whatever goes along with it has been reported
    // by then.
    EXPECT_EQ(recorder.seen.back().what, ui::Change::PanelDiscarded);
    EXPECT_EQ(recorder.seen.back().handle, second);
}

} // namespace
