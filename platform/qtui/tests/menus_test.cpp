/*
 * Checks that the menus of the ui model appear as Qt actions, and that triggering such an action
 * reaches the callback of its menu item. All but the last test show the form and take the handle
 * of its menu bar; the last one runs a bar loaded without a panel as a popup menu. Changes go in
 * through ui calls, and the tests look at the resulting QAction and at the shared log of recorded
 * calls. The log is cleared just before the step under test, so that what it holds afterwards
 * comes from that step alone.
 */
#include "view_fixture.h"

#include "panels/plotting.h"
#include "platform/qtui/menu_views.h"
#include "platform/qtui/popup_dialogs.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

using namespace qtuitest;

class Menus : public ViewTest {
protected:
    // The actions of the menu that the action of menu item `menu` opens.
    QList<QAction*> itemsOf(int bar, int menu) {
        // An unknown item, or one that opens no menu, gives an empty list, so a size check fails
        // in the test before any element is read.
        QAction* a = view().menuAction(bar, menu);
        return a && a->menu() ? a->menu()->actions() : QList<QAction*>();
    }
};

TEST_F(Menus, EachItemIsAnActionThatRunsItsMenuCallbackWithItsId) {
    const int form = showForm();
    int bar = 0;
    ui::getPanelMenuBar(form, bar);
    ASSERT_GT(bar, 0);
    QMenuBar* menuBar = view().panelWindow(form)->menuBar();
    ASSERT_EQ(menuBar->actions().size(), 2);
    EXPECT_EQ(menuBar->actions()[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(menuBar->actions()[1]->text(), QStringLiteral("&Help"));

    QAction* open = view().menuAction(bar, BAR_FILE_OPEN);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("&Open\tCtrl+O"));
    EXPECT_TRUE(view().menuAction(bar, BAR_FILE_CHECKED)->isChecked());
    EXPECT_FALSE(view().menuAction(bar, BAR_FILE_DIM)->isEnabled());
    // Qt reads a single & as a mnemonic mark, so a literal ampersand is doubled in the action's
    // text.
    EXPECT_EQ(view().menuAction(bar, BAR_FILE_RECENT_ONE)->text(), QStringLiteral("One && Two"));
    const QList<QAction*> file = itemsOf(bar, BAR_FILE);
    ASSERT_EQ(file.size(), 5);
    EXPECT_TRUE(file[3]->isSeparator());
    EXPECT_EQ(file[4]->menu()->title(), QStringLiteral("Recent"));

    calls().clear();
    open->trigger();
    view().menuAction(bar, BAR_HELP)->trigger(); // a menu without items is a command of the bar
    EXPECT_EQ(calls(), (std::vector<Call>{{bar, BAR_FILE_OPEN, -1, form, 0}, {bar, BAR_HELP, -1, form, 0}}));

    // The check mark is the model's, whatever Qt's own toggle did.
    calls().clear();
    view().menuAction(bar, BAR_FILE_CHECKED)->trigger();
    EXPECT_TRUE(view().menuAction(bar, BAR_FILE_CHECKED)->isChecked());
    ui::setMenuItemChecked(bar, BAR_FILE_CHECKED, false);
    EXPECT_FALSE(view().menuAction(bar, BAR_FILE_CHECKED)->isChecked());
    ui::setMenuItemDimmed(bar, BAR_FILE_OPEN, true);
    EXPECT_FALSE(open->isEnabled());
    // The double underscore marks the mnemonic and becomes Qt's &. The shortcut after the tab is
    // kept although the new text does not mention it.
    ui::setMenuItemText(bar, BAR_FILE_OPEN, "Open __Again");
    EXPECT_EQ(open->text(), QStringLiteral("Open &Again\tCtrl+O"));
}

TEST_F(Menus, OpeningASubmenuRunsNoCommand) {
    // A hover over an item with a submenu opens the submenu; the item's callback (View >
    // "Panel Layout" shows its dialog and closes the menus) must not run then.
    const int form = showForm();
    int bar = 0;
    ui::getPanelMenuBar(form, bar);
    // With a recording callback on the submenu's own item, a command run by the hover would show
    // up in the log.
    ASSERT_EQ(ui::installMenuCallback(bar, BAR_FILE_RECENT, recordMenu, nullptr), 0);
    QMenu* file = view().menuAction(bar, BAR_FILE)->menu();
    QAction* recentAction = view().menuAction(bar, BAR_FILE_RECENT);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(recentAction->menu(), nullptr);
    calls().clear();
    file->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QTest::mouseMove(file, file->actionGeometry(recentAction).center());
    // Qt opens a submenu some time after the hover, so this polls while events run.
    QTRY_VERIFY(recentAction->menu()->isVisible());
    settle();
    EXPECT_TRUE(calls().empty());
    file->close();
}

TEST_F(Menus, ItemsInsertedAndDiscardedAtRunTimeAppearAndGo) {
    const int form = showForm();
    int bar = 0;
    ui::getPanelMenuBar(form, bar);
    const int added = ui::insertMenuItem(bar, BAR_FILE, BAR_FILE_OPEN, "C:\\data\\last.dat", recordMenu);
    ASSERT_GT(added, 0);
    QList<QAction*> file = itemsOf(bar, BAR_FILE);
    ASSERT_EQ(file.size(), 6);
    EXPECT_EQ(file[0], view().menuAction(bar, added));
    EXPECT_EQ(file[0]->text(), QStringLiteral("C:\\data\\last.dat"));
    calls().clear();
    file[0]->trigger();
    EXPECT_EQ(calls(), (std::vector<Call>{{bar, added, -1, form, 0}}));

    ui::discardMenuItem(bar, BAR_FILE_RECENT);
    ui::discardMenuItem(bar, added);
    // The earlier list still holds pointers to the actions of the discarded items, so it is
    // fetched again: 5 items, plus 1 inserted, minus 2 discarded, leaves 4.
    file = itemsOf(bar, BAR_FILE);
    ASSERT_EQ(file.size(), 4);
    EXPECT_EQ(file[0], view().menuAction(bar, BAR_FILE_OPEN));
    EXPECT_EQ(view().menuAction(bar, added), nullptr);
}

TEST_F(Menus, AShortcutRunsItsItem) {
    const int form = showForm();
    int bar = 0;
    ui::getPanelMenuBar(form, bar);
    qtui::PanelWindow* w = view().panelWindow(form);
    w->activateWindow();
    // Qt matches a window's shortcuts only while that window is active, so the key must wait for
    // the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    calls().clear();
    QTest::keyClick(w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(calls(), (std::vector<Call>{{bar, BAR_FILE_OPEN, -1, form, 0}}));
}

TEST_F(Menus, WhileBusyNoMenuItemStarts) {
    const int form = showForm();
    int bar = 0;
    ui::getPanelMenuBar(form, bar);
    calls().clear();
    {
        // The guard's scope covers the trigger and ends before the log is checked.
        ui::BusyGuard busy;
        view().menuAction(bar, BAR_FILE_OPEN)->trigger();
    }
    EXPECT_TRUE(calls().empty());
}

TEST_F(Menus, APanellessMenuBarRunsAsAPopupMenuAndHandsTheChosenItemToItsCallback) {
    const int plot = ui::loadPanel(0, "plotting.uir", PLOTPANEL);
    ui::displayPanel(plot);
    const int floatBar = ui::loadMenuBar(0, "plotting.uir", FLOAT);
    ASSERT_GT(floatBar, 0);
    ui::installMenuCallback(floatBar, FLOAT_MENU_LAST, recordMenu, nullptr);
    settle();

    qtui::QtPopups dialogs(view());
    // The previous backend is kept and put back below, before the local one goes out of scope.
    ui::PopupBackend* scripted = ui::setPopupBackend(&dialogs);
    // The user picks "Zoom Last" from the menu that opens.
    QTimer::singleShot(0, [] {
        // The timer is queued first because runPopupMenu returns only after the choice; this body
        // runs from the event loop while the menu is open.
        auto* menu = dynamic_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Zoom Last"))
                a->trigger();
        // Triggering an action from code does not close its menu as a click would.
        menu->close();
    });
    calls().clear();
    const int chosen = ui::runPopupMenu(floatBar, FLOAT_MENU, plot, 100, 200);
    ui::setPopupBackend(scripted);
    EXPECT_EQ(chosen, FLOAT_MENU_LAST);
    // The bar belongs to no panel, so the callback gets the panel passed to runPopupMenu.
    EXPECT_EQ(calls(), (std::vector<Call>{{floatBar, FLOAT_MENU_LAST, -1, plot, 0}}));
}

} // namespace
