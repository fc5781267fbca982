/*
 * Checks menu bars: reading items, inserting and discarding them, running their callbacks, popup
 * menus and the busy state. The fixture looks up the bar that came with the test panel, and the
 * tests address items by bar handle and item id. Callbacks append to a shared call log, which is
 * compared with the exact list of expected calls. Calls that act for the user respect dimming and
 * the busy state, while a direct callback call from code goes past dimming.
 */
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

#include "test_resource.h"

#include <gtest/gtest.h>

namespace {

using uitest::Call;
using uitest::calls;

class Menus : public uitest::BetaTest {
protected:
    // Runs the base set-up first, because the panel has to exist before its bar can be looked up.
    void SetUp() override {
        BetaTest::SetUp();
        // A fatal assertion in the base only returns from the base function, so it has to be
        // checked here before the panel is used.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(ui::getPanelMenuBar(panel, bar), ui::UIE_OK);
        // Zero means that the panel has no bar, so a successful status alone is not enough.
        ASSERT_GT(bar, 0);
    }
    int bar = 0;
};

TEST_F(Menus, ItemsCarryTheResourceTextsShortcutsAndCallbacks) {
    std::string text;
    // The text comes back as stored, with the double underscore still in it.
    EXPECT_EQ(ui::getMenuItemText(bar, uitest::BAR_FILE_EXIT, text), ui::UIE_OK);
    EXPECT_EQ(text, "E__xit");
    EXPECT_EQ(ui::getMenuItemShortcut(bar, uitest::BAR_FILE_OPEN, text), ui::UIE_OK);
    EXPECT_EQ(text, "Ctrl+O");
    EXPECT_EQ(ui::callMenuCallback(bar, uitest::BAR_FILE_OPEN), ui::UIE_OK);
    // The last argument is handed to the callback as its panel. Without it, as in the call above,
    // the callback gets the panel that owns the bar.
    EXPECT_EQ(ui::callMenuCallback(bar, uitest::BAR_HELP, 77),
              ui::UIE_OK); // a menu with a callback of its own
    // Menu callbacks have no event, so the log holds -1 in the place where panel and control
    // records have theirs.
    EXPECT_EQ(calls(), (std::vector<Call>{{bar, uitest::BAR_FILE_OPEN, -1, panel, 0},
                                          {bar, uitest::BAR_HELP, -1, 77, 0}}));
}

TEST_F(Menus, DiscardingAnItemTwiceIsHarmless) {
    EXPECT_EQ(ui::discardMenuItem(bar, uitest::BAR_FILE_RECENT), ui::UIE_OK);
    // Its submenu went with it.
    EXPECT_EQ(ui::findMenuNode(bar, uitest::BAR_FILE_RECENT_SUBMENU), nullptr);
    EXPECT_EQ(ui::findMenuNode(bar, uitest::BAR_FILE_RECENT_ONE), nullptr);
    // This is a copy, so it stays as it was and can show that the refused second discard changed
    // nothing.
    const std::vector<int> before = ui::findMenuNode(bar, uitest::BAR_FILE)->children;
    EXPECT_EQ(ui::discardMenuItem(bar, uitest::BAR_FILE_RECENT), ui::UIE_BAD_MENU_ITEM);
    EXPECT_EQ(ui::findMenuNode(bar, uitest::BAR_FILE)->children, before);
    EXPECT_EQ(before,
              (std::vector<int>{uitest::BAR_FILE_OPEN, uitest::BAR_FILE_SEPARATOR, uitest::BAR_FILE_EXIT}));
}

TEST_F(Menus, AnInsertedItemGetsAFreshIdAndRunsItsCallback) {
    int data = 0;
    // The third argument names the item to insert before. The three insertions all name
    // BAR_FILE_EXIT, so they end up in the order of the calls, just ahead of it.
    const int first = ui::insertMenuItem(bar, uitest::BAR_FILE, uitest::BAR_FILE_EXIT, "__1 C:\\a.dat",
                                         uitest::recordMenu, &data);
    const int second =
        ui::insertMenuItem(bar, uitest::BAR_FILE, uitest::BAR_FILE_EXIT, "__2 C:\\b.dat", uitest::recordMenu);
    // A separator gets an id and a place among the children just as an item does.
    const int separator = ui::insertSeparator(bar, uitest::BAR_FILE, uitest::BAR_FILE_EXIT);
    for (int id : {first, second, separator}) {
        EXPECT_GT(id, uitest::BAR_HELP); // above every id of the resource
        EXPECT_EQ(ui::findMenuNode(bar, id)->parent, uitest::BAR_FILE);
    }
    EXPECT_NE(first, second);
    EXPECT_EQ(ui::findMenuNode(bar, uitest::BAR_FILE)->children,
              (std::vector<int>{uitest::BAR_FILE_OPEN, uitest::BAR_FILE_RECENT, uitest::BAR_FILE_SEPARATOR,
                                first, second, separator, uitest::BAR_FILE_EXIT}));
    EXPECT_EQ(ui::userSelectMenuItem(bar, first), ui::UIE_OK);
    EXPECT_EQ(calls(), (std::vector<Call>{{bar, first, -1, panel, 0}}));
    void* stored = nullptr;
    EXPECT_EQ(ui::getMenuItemCallbackData(bar, first, stored), ui::UIE_OK);
    // The address comes back unchanged, so whoever inserts an item must keep the data alive as
    // long as the callback may use it.
    EXPECT_EQ(stored, &data);
    // Removed ids are not given out again.
    ui::discardMenuItem(bar, second);
    // The new id must exceed that of the separator, the last one given out, so the gap left by the
    // discarded item is not filled.
    EXPECT_GT(ui::insertMenuItem(bar, uitest::BAR_FILE, -1, "x", nullptr), separator);
    // There is no item 9999 to insert before, and in the next line the parent is an item and not a
    // menu. Both are refused with an error in place of an id.
    EXPECT_EQ(ui::insertMenuItem(bar, uitest::BAR_FILE, 9999, "x", nullptr), ui::UIE_BAD_MENU_ITEM);
    EXPECT_EQ(ui::insertMenuItem(bar, uitest::BAR_FILE_OPEN, -1, "x", nullptr), ui::UIE_BAD_MENU_ITEM);
}

TEST_F(Menus, APopupMenuRunsTheChosenItemsCallback) {
    // Parent 0 loads the bar without a panel, so the panel that the callback sees has to come from
    // runPopupMenu.
    const int floating = ui::loadMenuBar(0, "test.uir", uitest::BAR);
    ASSERT_GT(floating, 0);
    // The script answers two popup menus in turn: the first with the exit item, the second with 0
    // for nothing chosen.
    popups().expectPopupMenu(uitest::BAR_FILE, uitest::BAR_FILE_EXIT).expectPopupMenu(uitest::BAR_FILE, 0);
    EXPECT_EQ(ui::runPopupMenu(floating, uitest::BAR_FILE, panel, 10, 20), uitest::BAR_FILE_EXIT);
    EXPECT_EQ(ui::runPopupMenu(floating, uitest::BAR_FILE, panel, 10, 20), 0);
    // One record for two popup menus: choosing nothing returns 0 and runs no callback.
    EXPECT_EQ(calls(), (std::vector<Call>{{floating, uitest::BAR_FILE_EXIT, -1, panel, 0}}));
}

TEST_F(Menus, CheckMarksAndDimmingAreAttributesOfTheItem) {
    EXPECT_EQ(ui::setMenuItemChecked(bar, uitest::BAR_FILE_OPEN, true), ui::UIE_OK);
    bool checked = false;
    EXPECT_EQ(ui::getMenuItemChecked(bar, uitest::BAR_FILE_OPEN, checked), ui::UIE_OK);
    EXPECT_TRUE(checked);
    EXPECT_EQ(ui::setMenuItemDimmed(bar, uitest::BAR_FILE_OPEN, true), ui::UIE_OK);
    EXPECT_EQ(ui::userSelectMenuItem(bar, uitest::BAR_FILE_OPEN),
              ui::UIE_FAILED);                                               // the user cannot choose it
    EXPECT_EQ(ui::callMenuCallback(bar, uitest::BAR_FILE_OPEN), ui::UIE_OK); // code still can
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(Menus, WhileBusyTheUserCannotChooseItemsCloseOrDrop) {
    // The panel is made to accept drops first, so that the refusal below comes from the busy
    // state.
    ui::enableDragAndDrop(panel);
    {
        // The guard holds the busy state for this block and gives it up when it is destroyed at
        // the closing brace.
        ui::BusyGuard busy;
        EXPECT_TRUE(ui::isBusy());
        EXPECT_EQ(ui::userSelectMenuItem(bar, uitest::BAR_FILE_EXIT), ui::UIE_BUSY);
        EXPECT_EQ(ui::userClosePanel(panel), ui::UIE_BUSY);
        EXPECT_EQ(ui::userDropFiles(panel, {"/tmp/a.dat"}), ui::UIE_BUSY);
        // The refused actions are dropped and leave no record in the log.
        EXPECT_TRUE(calls().empty());
    }
    EXPECT_FALSE(ui::isBusy());
    EXPECT_EQ(ui::userDropFiles(panel, {"/tmp/a.dat", "/tmp/b.dat"}), ui::UIE_OK);
    // Two files make one event, and the event carries no paths; the handler fetches them with
    // getDroppedFiles.
    EXPECT_EQ(calls(), (std::vector<Call>{{panel, 0, ui::EVENT_FILESDROPPED, 0, 0}}));
    EXPECT_EQ(ui::getDroppedFiles(), (std::vector<std::string>{"/tmp/a.dat", "/tmp/b.dat"}));
}

TEST_F(Menus, APanelWithoutItsBarAndABarWithoutItsPanel) {
    EXPECT_EQ(ui::discardMenuBar(bar), ui::UIE_OK);
    int now = -1;
    EXPECT_EQ(ui::getPanelMenuBar(panel, now), ui::UIE_OK);
    // The panel forgets the discarded bar and reports 0, not a dead handle, and its bar height
    // falls to 0 as well.
    EXPECT_EQ(now, 0);
    int height = -1;
    EXPECT_EQ(ui::getPanelMenuBarHeight(panel, height), ui::UIE_OK);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(ui::setMenuItemChecked(bar, uitest::BAR_FILE_OPEN, true), ui::UIE_BAD_MENU_BAR);
}

} // namespace
