/*
 * Checks the Qt view from both of its ends: the ui:: calls change the model and the real widgets
 * are read back, then input is sent to the widgets and the model and the recorded calls are read
 * back. The recording callbacks append to one shared log, calls(), so a test clears it just before
 * the step it measures; loading, showing and activating windows can leave entries of their own.
 * settle() stands between a change and a check where window events have to run first, while a
 * check without it demands that the effect happened inside the call. Model calls take top before
 * left and height before width and count table rows and columns from 1, whereas Qt takes x before
 * y and counts from 0, so expected values often look swapped or off by one.
 */
#include "view_fixture.h"

#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace qtuitest;
using qtui::PanelWindow;

// Adds nothing to ViewTest; it gives the tests their suite name, and googletest wants one and the
// same fixture class for all the tests of a suite.
class Panels : public ViewTest {};

// Follows one small panel from loading to display, comparing the window, a numeric field, a button
// and a label with fixed pixels and texts, then changes attributes while the panel is on show.
TEST_F(Panels, APanelFromAResourceShowsAWidgetForEachControlWhereTheModelPlacesIt) {
    const int zoom = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
    ASSERT_GT(zoom, 0);
    PanelWindow* w = view().panelWindow(zoom);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible()); // loaded, not yet displayed
    ui::displayPanel(zoom);
    settle();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zoom Range"));
    // QRect is x, y, width, height: the window stands 300 from the left and 200 from the top, and
    // is 300 wide and 130 high.
    EXPECT_EQ(w->geometry(), QRect(300, 200, 300, 130));

    auto* left = widget<QAbstractSpinBox>(zoom, MANUALZOOM_LEFT_CURSOR);
    ASSERT_NE(left, nullptr);
    // The text is compared, not the number, so the four decimals of the control's format are
    // checked along with the value.
    EXPECT_EQ(left->text(), QStringLiteral("1234.0000"));
    EXPECT_EQ(left->geometry(), QRect(20, 30, 120, 20));
    auto* ok = widget<QPushButton>(zoom, MANUALZOOM_OK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok->geometry(), QRect(20, 80, 60, 26));
    // The label is a separate QLabel without a control id, so it is looked up by its text. The
    // field starts at y 30, and QRect::bottom() is the last row inside the rectangle: a label that
    // ends flush with the field has bottom 29 and passes, one that reaches a pixel into it has 30
    // and fails.
    bool labelAbove = false;
    for (QLabel* l : w->findChildren<QLabel*>())
        labelAbove |=
            l->text() == QStringLiteral("Left Cursor") && l->isVisible() && l->geometry().bottom() < 30;
    EXPECT_TRUE(labelAbove);

    // Attributes set from code follow.
    ui::setCtrlVisible(zoom, MANUALZOOM_CANCEL, false);
    ui::setCtrlDimmed(zoom, MANUALZOOM_ZOOM, true);
    ui::setCtrlLeft(zoom, MANUALZOOM_OK, 30);
    // Read with no settle() in between, so hiding, dimming and moving must have reached the
    // widgets by the time the calls return.
    EXPECT_FALSE(view().controlWidget(zoom, MANUALZOOM_CANCEL)->isVisible());
    EXPECT_FALSE(view().controlWidget(zoom, MANUALZOOM_ZOOM)->isEnabled());
    EXPECT_EQ(ok->x(), 30);
}

// Covers a child panel's whole life in the main window: its frame in the MDI area, its own menu
// bar, the measures it reports, moves and sizes set from code, and its removal.
TEST_F(Panels, TheMainPanelIsAMainWindowWhoseChildPanelsAreSubWindowsWithTheirOwnMenuBars) {
    const int parent = ui::loadPanel(0, "roroziri.uir", PARENT);
    ui::displayPanel(parent);
    const int plot = ui::loadPanel(parent, "plotting.uir", PLOTPANEL);
    ASSERT_GT(plot, 0);
    // Placed and given its menu bar before it is displayed, so the first showing must already
    // honour both.
    ui::setPanelPos(plot, 50, 4);
    ASSERT_GT(ui::loadMenuBar(plot, "plotting.uir", PLOTMENU), 0);
    ui::displayPanel(plot);
    settle();

    auto* main = dynamic_cast<QMainWindow*>(view().panelWindow(parent));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Trevalon Analysis"));
    ASSERT_FALSE(main->menuBar()->actions().isEmpty());
    EXPECT_EQ(main->menuBar()->actions().front()->text(), QStringLiteral("&File"));
    auto* mdi = dynamic_cast<QMdiArea*>(main->centralWidget());
    ASSERT_NE(mdi, nullptr);
    auto* sub = dynamic_cast<QMdiSubWindow*>(view().panelFrame(plot));
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(mdi->subWindowList().contains(sub));
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Spectrum"));
    // The frame's menu takes no key from the program's menus (Ctrl+W closes through them).
    ASSERT_NE(sub->systemMenu(), nullptr);
    // A sub-window's system menu normally brings its own close shortcut. Two actions with the same
    // key make it ambiguous in Qt, and then neither runs, so the program's Ctrl+W would stop
    // working.
    for (QAction* action : sub->systemMenu()->actions())
        EXPECT_TRUE(action->shortcuts().isEmpty()) << action->text().toStdString();

    // The child's client area sits where the model says, in the parent's coordinates.
    PanelWindow* window = view().panelWindow(plot);
    // setPanelPos(plot, 50, 4) means top 50, left 4, hence QPoint(4, 50). mapTo is needed because
    // the window sits inside its sub-window, so its own pos() would be relative to the frame.
    EXPECT_EQ(window->mapTo(main, QPoint(0, 0)), QPoint(4, 50));
    EXPECT_EQ(window->size(), QSize(760, 440));
    // The menu bar takes its 21 pixels out of the panel's 440 and does not add to them. The graph,
    // at top 23, therefore starts 2 pixels below it; a taller bar would soon cover the graph's
    // upper edge.
    EXPECT_EQ(window->menuBar()->height(), 21);
    EXPECT_EQ(window->menuBar()->actions().front()->text(), QStringLiteral("&Zoom"));
    EXPECT_EQ(view().controlWidget(plot, PLOTPANEL_GRAPH)->geometry(), QRect(0, 23, 760, 364));

    // The window's measures reach the model.
    int titleBar = 0;
    int frame = 0;
    ui::getPanelTitleBarThickness(plot, titleBar);
    ui::getPanelFrameThickness(plot, frame);
    // The title bar and frame measures have to equal the sub-window's real margins, as code that
    // places a panel by its client area uses them to work out where the outer frame ends.
    EXPECT_EQ(titleBar, sub->contentsMargins().top());
    EXPECT_EQ(frame, sub->contentsMargins().left());

    // Moving and resizing from code move the sub-window, raising no event.
    calls().clear();
    ui::setPanelPos(plot, 110, 52);
    // Height comes first here: 300, 500 reads back as QSize(500, 300).
    ui::setPanelSize(plot, 300, 500);
    settle();
    EXPECT_EQ(window->mapTo(main, QPoint(0, 0)), QPoint(52, 110));
    EXPECT_EQ(window->size(), QSize(500, 300));
    EXPECT_TRUE(calls().empty());

    ui::discardPanel(plot);
    settle();
    // Discarding the panel must take its frame along; a sub-window left in the area would be an
    // empty frame with no panel behind it.
    EXPECT_TRUE(mdi->subWindowList().isEmpty());
}

// Sends activation, resizing and closing through the sub-window, as the user's mouse would, and
// checks that the model follows and the callbacks hear of it in the right order.
TEST_F(Panels, AChildWindowTheUserActivatesOrResizesTellsItsPanel) {
    const int parent = ui::loadPanel(0, "roroziri.uir", PARENT);
    ui::displayPanel(parent);
    int plots[2] = {};
    for (int i = 0; i < 2; ++i) {
        plots[i] = ui::loadPanel(parent, "plotting.uir", PLOTPANEL);
        ui::installPanelCallback(plots[i], recordPanel, nullptr);
        // The second window is staggered: the first stands at top 50, left 4, the second at top
        // 70, left 20.
        ui::setPanelPos(plots[i], 50 + 20 * i, 4 + 16 * i);
        ui::displayPanel(plots[i]);
    }
    auto* main = view().panelWindow(parent);
    main->activateWindow();
    // Waiting here keeps the main window's own activation, which may arrive late, from mixing
    // focus events into the calls measured below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    settle();
    // The panel shown last has to be the active one; otherwise activating plots[0] below would be
    // no change and would raise nothing.
    ASSERT_EQ(ui::getActivePanel(), plots[1]);
    calls().clear();

    auto* mdi = dynamic_cast<QMdiArea*>(main->centralWidget());
    mdi->setActiveSubWindow(dynamic_cast<QMdiSubWindow*>(view().panelFrame(plots[0])));
    settle();
    EXPECT_EQ(ui::getActivePanel(), plots[0]);
    // The whole log is compared, so the order counts too: the old panel loses the focus before the
    // new one gets it.
    EXPECT_EQ(calls(), (std::vector<Call>{{plots[1], 0, ui::EVENT_LOST_FOCUS, 0, 0},
                                          {plots[0], 0, ui::EVENT_GOT_FOCUS, 0, 0}}));

    // The user drags the sub-window's frame: the panel's size and position follow.
    calls().clear();
    QWidget* frame = view().panelFrame(plots[0]);
    // Moves the left edge 10 pixels to the right and the bottom edge 40 up, with the right and top
    // edges fixed. The width goes from 760 to 750, the height from 440 to 400 and the left
    // position from 4 to 14, so this one step both moves and sizes the panel.
    frame->setGeometry(frame->geometry().adjusted(10, 0, 0, -40));
    settle();
    int width = 0;
    int height = 0;
    int left = 0;
    ui::getPanelWidth(plots[0], width);
    ui::getPanelHeight(plots[0], height);
    ui::getPanelLeft(plots[0], left);
    EXPECT_EQ(width, 750);
    EXPECT_EQ(height, 400);
    EXPECT_EQ(left, 14);
    EXPECT_EQ(eventsOf(plots[0], 0), (std::vector<int>{ui::EVENT_PANEL_MOVE, ui::EVENT_PANEL_SIZE}));

    // Its close box asks its callback, which keeps it.
    calls().clear();
    frame->close();
    // Checked straight after close(), because the callback has to run inside it: the window must
    // know the answer before it accepts or ignores the close event.
    EXPECT_EQ(calls(), (std::vector<Call>{{plots[0], 0, ui::EVENT_CLOSE, 0, 0}}));
    EXPECT_TRUE(frame->isVisible());
}

// A child given a place where only part of its frame sticks out of the area is drawn fully inside,
// while a place chosen by dragging is left alone. The two differ in the model as well: the first
// keeps the given position, the second takes the new one.
TEST_F(Panels, AChildPlacedPastItsParentsAreaByPartOfItsFrameShowsInsideIt) {
    const int parent = ui::loadPanel(0, "roroziri.uir", PARENT);
    ui::displayPanel(parent);
    const int plot = ui::loadPanel(parent, "plotting.uir", PLOTPANEL);
    ui::setPanelSize(plot, 300, 400);
    ui::displayPanel(plot);
    settle();
    QMdiArea* mdi = view().panelWindow(parent)->mdiArea();
    QWidget* frame = view().panelFrame(plot);
    const QMargins m = frame->contentsMargins();
    // The cases below work with half a frame in whole pixels. From a margin of 2 on, both the half
    // inside and the half outside are at least 1 pixel.
    ASSERT_GT(m.left(), 1);
    // The size the viewport has without scroll bars, so the bounds do not shrink if a scroll bar
    // should appear.
    const QRect shown(QPoint(0, 0), mdi->maximumViewportSize());
    // Model positions count from the parent window's corner but frames are placed in the MDI area;
    // this offset between the two is part of each conversion below.
    const QPoint areaInParent = mdi->viewport()->mapTo(view().panelWindow(parent), QPoint(0, 0));

    // Half a frame past the left edge, then past the right and the bottom edge: the window
    // keeps its size and moves in by as much; the model keeps the place it was given.
    struct Case {
        int top, left;
        // The expected corner of the frame in the area's coordinates, whereas top and left give
        // the client area's corner in the parent's.
        QPoint frameAt;
    };
    // Puts the client area's right edge half a margin inside the area, so the rest of the margin
    // sticks out. With an area 1000 wide and a right margin of 4, left is 598 from the area's
    // edge, the client area ends at 998 and the frame at 1002; the view has to pull it in by 2.
    const int right = areaInParent.x() + shown.width() - 400 - m.right() / 2;
    const int bottom = areaInParent.y() + shown.height() - 300 - m.bottom() / 2;
    // Sets the frame's top edge 10 pixels down the area, so in the first case the left edge alone
    // is out of bounds and y must stay 10.
    const int top = areaInParent.y() + m.top() + 10;
    for (const Case& c :
         {Case{top, areaInParent.x() + m.left() / 2, QPoint(0, 10)},
          Case{bottom, right, QPoint(shown.width() - frame->width(), shown.height() - frame->height())}}) {
        ui::setPanelPos(plot, c.top, c.left);
        settle();
        EXPECT_EQ(frame->geometry().topLeft(), c.frameAt);
        // Guards against making the window fit by shrinking it; it may only be shifted.
        EXPECT_EQ(view().panelWindow(plot)->size(), QSize(400, 300));
        EXPECT_TRUE(shown.contains(frame->geometry()));
        EXPECT_FALSE(mdi->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(mdi->verticalScrollBar()->isVisible());
        int left = 0;
        ui::getPanelLeft(plot, left);
        EXPECT_EQ(left, c.left);
    }

    // A place the user drags the window to stays, past the edge as well.
    frame->move(-30, 40);
    settle();
    // Dragged to -30, the frame is mostly still in view, and pulling it back would fight the
    // user's hand.
    EXPECT_EQ(frame->pos(), QPoint(-30, 40));
    int left = 0;
    ui::getPanelLeft(plot, left);
    // The client area starts one left margin to the right of the frame: with a margin of 4, a
    // frame at -30 puts the panel's left at -26 from the area's edge.
    EXPECT_EQ(left, areaInParent.x() - 30 + m.left());
}

TEST_F(Panels, PressingAButtonRunsItsCallbackWithTheCommitEvent) {
    const int zoom = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
    ui::installCtrlCallback(zoom, MANUALZOOM_OK, recordControl, nullptr);
    ui::displayPanel(zoom);
    settle();
    auto* ok = widget<QPushButton>(zoom, MANUALZOOM_OK);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    // An assertion that stops the test, because front() on an empty log below would be undefined.
    ASSERT_EQ(eventsOf(zoom, MANUALZOOM_OK), (std::vector<int>{ui::EVENT_LEFT_CLICK, ui::EVENT_COMMIT}));
    // The click carries the panel position: event data 1 is y, event data 2 is x.
    const QPoint centre = ok->geometry().center();
    // mouseClick without a point hits the widget's centre, and geometry() is in panel coordinates.
    // For the button at 20, 80 with size 60 by 26 the centre is x 49, y 92, so the event carries
    // 92 and then 49.
    EXPECT_EQ(calls().front(), (Call{zoom, MANUALZOOM_OK, ui::EVENT_LEFT_CLICK, centre.y(), centre.x()}));
}

// A panel callback that records and hides its panel on a left click, Escape and close.
int recordAndHide(int panel, int event, void* data, int d1, int d2) {
    // Recorded before the panel is hidden, so the event that caused it stays first in the log even
    // if hiding raises further ones.
    recordPanel(panel, event, data, d1, d2);
    if (event == ui::EVENT_LEFT_CLICK || event == ui::EVENT_CLOSE ||
        (event == ui::EVENT_KEYPRESS && d1 == ui::VAL_ESC_VKEY))
        ui::hidePanel(panel);
    return 0;
}

// Runs five ways of dismissing a splash-like panel through one loop. Clicks on the picture and on
// the text message have to count as clicks on the panel, with id 0 and panel coordinates.
TEST_F(Panels, AClickOnThePanelItselfEscapeAndTheCloseBoxReachThePanelsCallback) {
    const int title = ui::loadPanel(0, "roroziri.uir", TITLE);
    ui::installPanelCallback(title, recordAndHide, nullptr);
    PanelWindow* w = view().panelWindow(title);
    QWidget* picture = view().controlWidget(title, TITLE_PICTURE);
    QWidget* name = view().controlWidget(title, TITLE_NAME);
    ASSERT_TRUE(w && picture && name);
    // Where no control is, on the picture and on a text message: panel pixels, y first.
    const QPoint bare(4, 210);
    // Guards the chosen point: if a control came to lie over it, the first case would no longer
    // stand for the bare surface.
    ASSERT_EQ(w->childAt(bare), nullptr);
    // The clicks are sent in each widget's own coordinates but reported in the panel's, so the
    // widget's position is added for the expected value.
    const QPoint onPicture = picture->pos() + QPoint(30, 150);
    const QPoint onName = name->pos() + QPoint(10, 10);

    // One input, as a closure so that clicks, keys and closing share a loop, with the single call
    // it must lead to; input names the case in failure messages.
    struct Case {
        const char* input;
        std::function<void()> act;
        Call expected;
    };
    const Case cases[] = {
        {"bare surface",
         [&] { QTest::mouseClick(w, Qt::LeftButton, {}, bare); },
         {title, 0, ui::EVENT_LEFT_CLICK, bare.y(), bare.x()}},
        {"picture",
         [&] { QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(30, 150)); },
         {title, 0, ui::EVENT_LEFT_CLICK, onPicture.y(), onPicture.x()}},
        {"text message",
         [&] { QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(10, 10)); },
         {title, 0, ui::EVENT_LEFT_CLICK, onName.y(), onName.x()}},
        {"Escape",
         [&] { QTest::keyClick(w, Qt::Key_Escape); },
         {title, 0, ui::EVENT_KEYPRESS, ui::VAL_ESC_VKEY, 0}},
        {"close box", [&] { w->close(); }, {title, 0, ui::EVENT_CLOSE, 0, 0}},
    };
    // The callback hides the panel in each case, so it has to be displayed again before the next.
    // The log is cleared after that showing, and comparing the whole log also catches an input
    // that is reported twice.
    for (const Case& c : cases) {
        ui::displayPanel(title);
        settle();
        ASSERT_TRUE(w->isVisible()) << c.input;
        calls().clear();
        c.act();
        EXPECT_EQ(calls(), (std::vector<Call>{c.expected})) << c.input;
        settle();
        EXPECT_FALSE(w->isVisible()) << c.input;
    }

    // Other keys are the controls' or nobody's.
    ui::displayPanel(title);
    settle();
    calls().clear();
    QTest::keyClick(w, Qt::Key_A);
    // The callback records whatever it is given, so an empty log means that the letter key was not
    // passed to the panel at all.
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(w->isVisible());
}

// Qt passes a mouse event that a widget ignores on to its parent widget, so a click on a nested
// panel could be reported for the outer one too. Three nestings are checked: a child window, a tab
// page, and the main window's free surface.
TEST_F(Panels, AClickOnAChildPanelOrATabPageIsThatPanelsNotItsParents) {
    const int parent = ui::loadPanel(0, "roroziri.uir", PARENT);
    ui::installPanelCallback(parent, recordPanel, nullptr);
    ui::displayPanel(parent);
    const int plot = ui::loadPanel(parent, "plotting.uir", PLOTPANEL);
    ui::installPanelCallback(plot, recordPanel, nullptr);
    ui::setPanelPos(plot, 50, 4);
    ui::displayPanel(plot);
    settle();
    // Picks out the left clicks on the panel itself, those with id 0. The filter is needed because
    // a click may also move the focus, which the same callbacks record.
    auto clicks = [](int panel) {
        std::vector<Call> out;
        for (const Call& c : calls())
            if (c.handle == panel && c.id == 0 && c.event == ui::EVENT_LEFT_CLICK)
                out.push_back(c);
        return out;
    };

    calls().clear();
    QWidget* message = view().controlWidget(plot, PLOTPANEL_TEXTMSG);
    QTest::mouseClick(message, Qt::LeftButton, {}, QPoint(5, 5));
    const QPoint inPlot = message->pos() + QPoint(5, 5);
    EXPECT_EQ(clicks(plot), (std::vector<Call>{{plot, 0, ui::EVENT_LEFT_CLICK, inPlot.y(), inPlot.x()}}));
    EXPECT_TRUE(clicks(parent).empty());

    // A tab page's surface is the page's, not its panel's.
    const int form = showForm();
    int page = 0;
    ui::getPanelHandleFromTabPage(form, FORM_TAB, 0, page);
    ui::installPanelCallback(page, recordPanel, nullptr);
    settle();
    PanelWindow* pageWindow = view().panelWindow(page);
    const QPoint onPage(150, 60);
    // Makes sure no control of the page lies under the point, so the click is on the page's own
    // surface.
    ASSERT_EQ(pageWindow->childAt(onPage), nullptr);
    calls().clear();
    QTest::mouseClick(pageWindow, Qt::LeftButton, {}, onPage);
    // The data are relative to the page, not to the panel that holds the tabs: x 150, y 60 are
    // reported as 60, 150.
    EXPECT_EQ(clicks(page), (std::vector<Call>{{page, 0, ui::EVENT_LEFT_CLICK, onPage.y(), onPage.x()}}));
    EXPECT_TRUE(clicks(form).empty());

    // The main panel's own surface around its child panels is the main panel's.
    PanelWindow* main = view().panelWindow(parent);
    auto* mdi = dynamic_cast<QMdiArea*>(main->centralWidget());
    ASSERT_NE(mdi, nullptr);
    // Ten pixels in from the bottom right corner, far from the child at the top left; the next
    // line stops the test if something other than the area's background is there.
    const QPoint free(main->width() - 10, main->height() - 10);
    ASSERT_EQ(main->childAt(free), mdi->viewport());
    calls().clear();
    // The click goes to the area's viewport, so the point is converted into its coordinates, while
    // the expected call keeps the main panel's.
    QTest::mouseClick(mdi->viewport(), Qt::LeftButton, {}, mdi->viewport()->mapFrom(main, free));
    EXPECT_EQ(clicks(parent), (std::vector<Call>{{parent, 0, ui::EVENT_LEFT_CLICK, free.y(), free.x()}}));
    EXPECT_TRUE(clicks(plot).empty());
}

// Setting a widget's value normally fires its change signal, so the view has to keep changes that
// come from the model from returning as user events. A wide mix of controls is changed at once,
// and the log must stay empty.
TEST_F(Panels, ValuesAndItemsSetFromCodeShowWithoutRaisingAnEvent) {
    const int form = showForm();
    calls().clear();
    ui::setCtrlVal(form, FORM_NUM, 2.25);
    ui::setCtrlVal(form, FORM_NAME, "xyz");
    ui::setCtrlVal(form, FORM_BOX, 1);
    ui::setCtrlIndex(form, FORM_RING, 1);
    // Position -1 appends, so "first" gets index 0 and "second" index 1, the one that is checked
    // below.
    ui::insertListItem(form, FORM_LIST, -1, "first", ui::Value(std::string("a")));
    ui::insertListItem(form, FORM_LIST, -1, "second", ui::Value(std::string("b")));
    ui::checkListItem(form, FORM_LIST, 1, true);
    // Cell row 1, column 1 is index(0, 0) in the Qt model, and four decimals round 123.45678 to
    // 123.4568.
    ui::setTableCellVal(form, FORM_TABLE, 1, 1, 123.45678);
    ui::setTableCellVal(form, FORM_TABLE, 2, 2, "C6H12O6");
    ui::setActiveTabPage(form, FORM_TAB, 1);
    int page = 0;
    ui::getPanelHandleFromTabPage(form, FORM_TAB, 0, page);
    // Set while the other tab page is in front: a hidden page has to follow the model too, not
    // just the page on show.
    ui::setCtrlVal(page, 2, "on the page");
    ui::setCtrlVal(form, FORM_TEXT, "Bye");
    settle();

    EXPECT_EQ(widget<QAbstractSpinBox>(form, FORM_NUM)->text(), QStringLiteral("2.250"));
    EXPECT_EQ(widget<QLineEdit>(form, FORM_NAME)->text(), QStringLiteral("xyz"));
    EXPECT_TRUE(widget<QCheckBox>(form, FORM_BOX)->isChecked());
    EXPECT_EQ(widget<QComboBox>(form, FORM_RING)->currentText(), QStringLiteral("Hamming"));
    const QAbstractItemModel* list = widget<QListView>(form, FORM_LIST)->model();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->index(0, 0).data().toString(), QStringLiteral("first"));
    EXPECT_EQ(list->index(1, 0).data(Qt::CheckStateRole), QVariant(Qt::Checked));
    const QAbstractItemModel* table = widget<QTableView>(form, FORM_TABLE)->model();
    EXPECT_EQ(table->index(0, 0).data().toString(), QStringLiteral("123.4568"));
    EXPECT_EQ(table->index(1, 1).data().toString(), QStringLiteral("C6H12O6"));
    EXPECT_EQ(table->headerData(0, Qt::Horizontal).toString(), QStringLiteral("m/z"));
    auto* tabs = widget<QTabWidget>(form, FORM_TAB);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(tabs->widget(0), view().panelWindow(page));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("One"));
    EXPECT_EQ(widget<QLineEdit>(page, 2)->text(), QStringLiteral("on the page"));
    EXPECT_EQ(widget<QLabel>(form, FORM_TEXT)->text(), QStringLiteral("Bye"));
    // The message part runs only when the expectation fails, so front() is never called on an
    // empty log.
    EXPECT_TRUE(calls().empty()) << "first event: " << calls().front().event;
}

// Works through the controls one after another, each with a cleared log, and checks both the value
// that reaches the model and the exact events.
TEST_F(Panels, TheUsersInputReachesTheModelAsItsEvents) {
    const int form = showForm();
    ui::insertListItem(form, FORM_LIST, -1, "first", ui::Value(std::string("a")));
    ui::insertListItem(form, FORM_LIST, -1, "second", ui::Value(std::string("b")));
    settle();
    calls().clear();

    // A number typed and entered; one out of range is brought into it.
    auto* num = widget<QAbstractSpinBox>(form, FORM_NUM);
    // Focus and selectAll() come first so that the typed digits replace the old number instead of
    // being inserted into it.
    num->setFocus();
    num->selectAll();
    QTest::keyClicks(num, "7.5");
    QTest::keyClick(num, Qt::Key_Return);
    double d = 0.0;
    ui::getCtrlVal(form, FORM_NUM, d);
    EXPECT_DOUBLE_EQ(d, 7.5);
    // Three keys were typed but there is one change event: the value counts as changed when Return
    // enters it, not while the text is still incomplete.
    EXPECT_EQ(eventsOf(form, FORM_NUM), (std::vector<int>{ui::EVENT_VAL_CHANGED, ui::EVENT_COMMIT}));
    num->selectAll();
    QTest::keyClicks(num, "12");
    QTest::keyClick(num, Qt::Key_Return);
    ui::getCtrlVal(form, FORM_NUM, d);
    // The entry 12 ends as 10, the upper end of the control's range, in the model and in the
    // displayed text alike.
    EXPECT_DOUBLE_EQ(d, 10.0);
    EXPECT_EQ(num->text(), QStringLiteral("10.000"));

    // A check box clicked.
    calls().clear();
    // Aims at the indicator near the left edge. A QCheckBox reacts only where its indicator and
    // label are, and the centre of a wide one can lie beyond them.
    QTest::mouseClick(widget<QCheckBox>(form, FORM_BOX), Qt::LeftButton, Qt::NoModifier, QPoint(6, 10));
    int on = 0;
    ui::getCtrlVal(form, FORM_BOX, on);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(eventsOf(form, FORM_BOX),
              (std::vector<int>{ui::EVENT_LEFT_CLICK, ui::EVENT_VAL_CHANGED, ui::EVENT_COMMIT}));

    // A ring item chosen with the keyboard.
    calls().clear();
    // Down on a closed combo box picks the next item directly. No mouse is involved, so no click
    // event comes before the change.
    QTest::keyClick(widget<QComboBox>(form, FORM_RING), Qt::Key_Down);
    int value = 0;
    ui::getCtrlVal(form, FORM_RING, value);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(eventsOf(form, FORM_RING), (std::vector<int>{ui::EVENT_VAL_CHANGED, ui::EVENT_COMMIT}));

    // A list row's check mark.
    calls().clear();
    QAbstractItemModel* listModel = widget<QListView>(form, FORM_LIST)->model();
    listModel->setData(listModel->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(calls(), (std::vector<Call>{{form, FORM_LIST, ui::EVENT_MARK_STATE_CHANGE, 1, 1}}));
    bool checked = false;
    ui::isListItemChecked(form, FORM_LIST, 1, checked);
    EXPECT_TRUE(checked);

    // A table cell edited: event data are the row and the column.
    calls().clear();
    QAbstractItemModel* tableModel = widget<QTableView>(form, FORM_TABLE)->model();
    // Writes text through the Qt model, as a cell editor does; the model side has to turn it into
    // the number 5.5 for cell row 1, column 1.
    tableModel->setData(tableModel->index(0, 0), QStringLiteral("5.5"));
    ui::getTableCellVal(form, FORM_TABLE, 1, 1, d);
    EXPECT_DOUBLE_EQ(d, 5.5);
    ASSERT_FALSE(calls().empty());
    // Only the last call is compared, since the edit may raise other events before the commit; the
    // assertion above keeps back() off an empty log.
    EXPECT_EQ(calls().back(), (Call{form, FORM_TABLE, ui::EVENT_COMMIT, 1, 1}));

    // A tab page chosen.
    calls().clear();
    widget<QTabWidget>(form, FORM_TAB)->setCurrentIndex(1);
    EXPECT_EQ(calls(), (std::vector<Call>{{form, FORM_TAB, ui::EVENT_ACTIVE_TAB_CHANGE, 0, 1}}));

    // A text entered.
    calls().clear();
    auto* name = widget<QLineEdit>(form, FORM_NAME);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "spectrum");
    QTest::keyClick(name, Qt::Key_Return);
    std::string text;
    ui::getCtrlVal(form, FORM_NAME, text);
    EXPECT_EQ(text, "spectrum");
    EXPECT_EQ(eventsOf(form, FORM_NAME), (std::vector<int>{ui::EVENT_VAL_CHANGED, ui::EVENT_COMMIT}));

    // A double click on a text message.
    calls().clear();
    QTest::mouseDClick(widget<QLabel>(form, FORM_TEXT), Qt::LeftButton);
    const auto events = eventsOf(form, FORM_TEXT);
    // QTest sends a full press and release before the double click itself, so other events may
    // surround it and only its presence is checked.
    EXPECT_NE(std::find(events.begin(), events.end(), ui::EVENT_LEFT_DOUBLE_CLICK), events.end());
}

// Colours, bold type and row heights are read through the Qt model's roles and the row header,
// then once as a painted pixel, and must move along when a row is inserted above.
TEST_F(Panels, ATablesCellDecorationAndRowHeightsAreShown) {
    const int form = showForm();
    ASSERT_EQ(ui::insertTableRows(form, FORM_TABLE, -1, 1), ui::UIE_OK); // three rows
    // Blackens row 2 from column 1 on, with -1 reaching to the last column. Cell (2, 2) is then
    // expected black, and cell (1, 2), just above, untouched.
    ui::setTableRangeBackColor(form, FORM_TABLE, ui::TableRange{2, 1, 1, -1}, ui::VAL_BLACK);
    ui::setTableCellTextColor(form, FORM_TABLE, 3, 2, ui::VAL_RED);
    ui::setTableCellBold(form, FORM_TABLE, 3, 1, true);
    ui::setTableRowHeight(form, FORM_TABLE, 2, 25);
    ui::setTableRowHeight(form, FORM_TABLE, 3, 55);
    settle();

    auto* table = widget<QTableView>(form, FORM_TABLE);
    const QAbstractItemModel* m = table->model();
    EXPECT_EQ(m->index(1, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::black));
    EXPECT_FALSE(m->index(0, 1).data(Qt::BackgroundRole).isValid()); // the view's own look
    EXPECT_EQ(m->index(2, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_TRUE(m->index(2, 0).data(Qt::FontRole).value<QFont>().bold());
    // Bold was set for cell (3, 1) alone; its neighbour must return no font, or it would override
    // the view's own.
    EXPECT_FALSE(m->index(2, 1).data(Qt::FontRole).isValid());
    QHeaderView* rows = table->verticalHeader();
    // Header sections count from 0, so row 2 is section 1 and row 3 is section 2.
    EXPECT_EQ(rows->sectionSize(1), 25);
    EXPECT_EQ(rows->sectionSize(2), 55);
    // The black divider is painted.
    const QRect divider = table->visualRect(m->index(1, 1));
    // The pixel is 3 in from the left edge at half height, away from the grid line. The viewport
    // is grabbed, not the table, because visualRect() gives viewport coordinates.
    EXPECT_EQ(table->viewport()->grab().toImage().pixelColor(divider.left() + 3, divider.center().y()),
              QColor(Qt::black));

    // A row inserted above moves the heights down with their rows; a height of 0 is the default again.
    ui::insertTableRows(form, FORM_TABLE, 1, 1);
    // The new first row pushes the rows of height 25 and 55 down to 3 and 4. Setting row 3 to 0
    // resets the 25, while the 55 must still be there in section 3.
    ui::setTableRowHeight(form, FORM_TABLE, 3, 0);
    settle();
    EXPECT_EQ(rows->sectionSize(2), rows->defaultSectionSize());
    EXPECT_EQ(rows->sectionSize(3), 55);
    // The bold cell (3, 1) has become (4, 1), which is index(3, 0): decoration travels with its
    // row just as the height does.
    EXPECT_EQ(m->index(3, 0).data(Qt::FontRole).value<QFont>().bold(), true);
}

// Fills a list and a table with 100000 rows each and checks the far ends, so a view that creates
// an object per row, or works through all rows for each single change, shows up here.
TEST_F(Panels, ListsAndTablesOfAHundredThousandRowsAreModelViews) {
    const int form = showForm();
    constexpr int n = 100000;
    for (int i = 0; i < n; ++i)
        ui::insertListItem(form, FORM_LIST, -1, ui::listColumnCode(18, 'c') + std::to_string(i),
                           ui::Value(std::to_string(i)));
    // Appended to the 2 rows the table already has, which gives n + 2; the numbers below therefore
    // start at row 3.
    ui::insertTableRows(form, FORM_TABLE, -1, n);
    std::vector<double> mz(n);
    for (int i = 0; i < n; ++i)
        mz[static_cast<std::size_t>(i)] = 100.0 + i;
    ASSERT_EQ(ui::setTableColumnVals(form, FORM_TABLE, 3, 1, std::span<const double>(mz)), ui::UIE_OK);
    // Every tenth row taller, as dividers are.
    for (int r = 10; r <= n + 2; r += 10)
        ui::setTableRowHeight(form, FORM_TABLE, r, 35);
    ui::setCtrlIndex(form, FORM_LIST, n - 1);
    settle();

    auto* list = widget<QListView>(form, FORM_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(qobject_cast<QListWidget*>(list), nullptr); // no widget item per row
    ASSERT_EQ(list->model()->rowCount(), n);
    // Each item was inserted with a column code before its number, and the displayed text must be
    // free of it.
    EXPECT_EQ(list->model()->index(n - 1, 0).data().toString(), QStringLiteral("99999"));
    EXPECT_EQ(list->currentIndex().row(), n - 1);
    auto* table = widget<QTableView>(form, FORM_TABLE);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(qobject_cast<QTableWidget*>(table), nullptr);
    ASSERT_EQ(table->model()->rowCount(), n + 2);
    // Index n + 1 is the last row and holds the last number: 100.0 + 99999, with four decimals.
    EXPECT_EQ(table->model()->index(n + 1, 0).data().toString(), QStringLiteral("100099.0000"));
    // The rows stand where their heights put them.
    const QHeaderView* heights = table->verticalHeader();
    // 100002 / 10 gives 10000 tall rows in whole numbers; the last of them is row 100000, so the
    // final two rows have the default height.
    const int tall = (n + 2) / 10;
    EXPECT_EQ(heights->sectionSize(9), 35);
    EXPECT_EQ(heights->sectionSize(10), heights->defaultSectionSize());
    // The last section starts after n + 1 = 100001 rows: 10000 of them at 35 pixels and 90001 at
    // the default. The total length below counts one default row more.
    EXPECT_EQ(heights->sectionPosition(n + 1), (n + 1 - tall) * heights->defaultSectionSize() + tall * 35);
    EXPECT_EQ(heights->length(), (n + 2 - tall) * heights->defaultSectionSize() + tall * 35);

    // Emptied again.
    ui::clearListCtrl(form, FORM_LIST);
    // Row 1 with a count of -1 deletes through to the end.
    ui::deleteTableRows(form, FORM_TABLE, 1, -1);
    settle();
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(table->model()->rowCount(), 0);
}

TEST_F(Panels, ALeftReleaseOverATableRaisesItsEventOnlyWithExtendedMouseEvents) {
    const int form = showForm();
    settle();
    auto* table = widget<QTableView>(form, FORM_TABLE);
    const QRect cell = table->visualRect(table->model()->index(1, 0));
    // Clears the log first, so each count below covers a single click. The click goes to the
    // viewport, which is where an item view receives its mouse input and what visualRect() refers
    // to.
    auto click = [&] {
        calls().clear();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        settle();
    };

    auto releases = [&] {
        const auto events = eventsOf(form, FORM_TABLE);
        return std::count(events.begin(), events.end(), ui::EVENT_LEFT_MOUSE_UP);
    };
    click();
    // A table reports no releases by default; this is the baseline for the two switches that
    // follow.
    EXPECT_EQ(releases(), 0);

    ui::enableExtendedMouseEvents(form, FORM_TABLE, 0.1);
    click();
    EXPECT_EQ(releases(), 1);
    // The press made the clicked cell the active one before the release is reported.
    int row = 0;
    int column = 0;
    // A handler of the release may ask which cell was clicked, so the active cell has to be up to
    // date by then: index(1, 0) reads back as row 2, column 1.
    ui::getActiveTableCell(form, FORM_TABLE, row, column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);

    ui::disableExtendedMouseEvents(form, FORM_TABLE);
    click();
    EXPECT_EQ(releases(), 0);
}

// The same three events as for child windows, now for a top-level panel, whose moves, focus and
// closing come from the window system instead of the MDI area.
TEST_F(Panels, CloseFocusAndResizeOfAWindowRaiseThePanelsEvents) {
    const int form = showForm();
    PanelWindow* w = view().panelWindow(form);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    settle();
    calls().clear();

    // The close box asks the callback, which here keeps the panel.
    w->close();
    EXPECT_EQ(calls(), (std::vector<Call>{{form, 0, ui::EVENT_CLOSE, 0, 0}}));
    EXPECT_TRUE(w->isVisible());

    // A resize by the window system.
    calls().clear();
    w->resize(700, 600);
    settle();
    int width = 0;
    int height = 0;
    ui::getPanelWidth(form, width);
    ui::getPanelHeight(form, height);
    EXPECT_EQ(width, 700);
    EXPECT_EQ(height, 600);
    // One resize must give exactly one size event and no move event, even though the model's new
    // size is itself passed on to the view.
    EXPECT_EQ(eventsOf(form, 0), (std::vector<int>{ui::EVENT_PANEL_SIZE}));

    // Another window takes the focus.
    const int other = ui::loadPanel(0, "qtview.uir", FORM);
    ui::setPanelPos(other, 60, 700);
    ui::displayPanel(other);
    settle();
    // Showing the second window took the focus and raised events; they are dropped here so that
    // only the return of the focus is measured.
    calls().clear();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    settle();
    EXPECT_EQ(calls(), (std::vector<Call>{{other, 0, ui::EVENT_LOST_FOCUS, 0, 0},
                                          {form, 0, ui::EVENT_GOT_FOCUS, 0, 0}}));
    EXPECT_EQ(ui::getActivePanel(), form);
}

// The model keeps top-level panels inside the primary screen's available area, which the view
// gives it; a panel placed past its far corner shows inside, its window where the model says.
TEST_F(Panels, TopLevelPanelsStayInsideTheScreensAvailableArea) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    int top = 0, left = 0, height = 0, width = 0;
    ui::getScreenArea(top, left, height, width);
    // getScreenArea() fills top, left, height, width; they are reordered here for QRect.
    EXPECT_EQ(QRect(left, top, width, height), area);

    const int form = ui::loadPanel(0, "qtview.uir", FORM);
    ASSERT_GT(form, 0);
    // The window's measures as the model knew them when it placed the panel.
    int titleBar = 0, frame = 0;
    ui::getPanelTitleBarThickness(form, titleBar);
    ui::getPanelFrameThickness(form, frame);
    ui::setPanelPos(form, area.bottom() + 100, area.right() + 100);
    ui::displayPanel(form);
    settle();
    ui::getPanelTop(form, top);
    ui::getPanelLeft(form, left);
    // FORM (640 x 560) fits the screen: its window's far edges stand on the area's.
    EXPECT_EQ(top, std::max(area.top() + titleBar, area.top() + area.height() - frame - 560));
    // On an area 800 wide starting at 0 with a frame of 4, left is 800 - 4 - 640 = 156. The max()
    // is for an area too small for the panel: then the near edge wins, and the frame's left side
    // stays in view.
    EXPECT_EQ(left, std::max(area.left() + frame, area.left() + area.width() - frame - 640));
    // geometry() leaves out the window's frame, so it matches the model's position, which is that
    // of the client area.
    EXPECT_EQ(view().panelWindow(form)->geometry().topLeft(), QPoint(left, top));
}

// Ownership keeps the tool windows above the main window. It has to be set for a panel shown
// before the main panel was named and for one shown after, and withdrawn when there is no main
// panel any more.
TEST_F(Panels, TheOtherTopLevelPanelsAreToolWindowsOwnedByTheMainWindow) {
    const int tool = ui::loadPanel(0, "qtview.uir", FORM);
    ui::displayPanel(tool);
    const int parent = ui::loadPanel(0, "roroziri.uir", PARENT);
    ui::displayPanel(parent);
    settle();
    // No main window yet: nobody owns the panel.
    ASSERT_NE(view().panelWindow(tool)->windowHandle(), nullptr);
    EXPECT_EQ(view().panelWindow(tool)->windowHandle()->transientParent(), nullptr);

    ASSERT_EQ(ui::setMainPanel(parent), ui::UIE_OK);
    const int later = ui::loadPanel(0, "qtview.uir", FORM);
    ui::displayPanel(later);
    settle();
    QWindow* main = view().panelWindow(parent)->windowHandle();
    ASSERT_NE(main, nullptr);
    // The main window itself stays an ordinary, ownerless window; as its own owner it would form a
    // loop.
    EXPECT_EQ(main->transientParent(), nullptr);
    EXPECT_EQ(view().panelWindow(parent)->windowType(), Qt::Window);
    for (int panel : {tool, later}) {
        EXPECT_EQ(view().panelWindow(panel)->windowHandle()->transientParent(), main) << panel;
        EXPECT_EQ(view().panelWindow(panel)->windowType(), Qt::Tool) << panel;
        // Qt hides a widget when its window flags change, so the view has to show the panel again
        // after turning it into a tool window.
        EXPECT_TRUE(view().panelWindow(panel)->isVisible()) << panel;
    }
    // Shown again after a change of modality, the window keeps its owner.
    ui::installPopup(later);
    settle();
    // A popup becomes a dialog but keeps its owner; without one it could end up behind the main
    // window while blocking it.
    EXPECT_EQ(view().panelWindow(later)->windowHandle()->transientParent(), main);
    EXPECT_EQ(view().panelWindow(later)->windowType(), Qt::Dialog);
    ui::removePopup(later);
    settle();
    EXPECT_EQ(view().panelWindow(later)->windowType(), Qt::Tool);

    ASSERT_EQ(ui::setMainPanel(0), ui::UIE_OK);
    // Checked without settle(): ownership, window type and visibility must all be back when
    // setMainPanel(0) returns.
    EXPECT_EQ(view().panelWindow(tool)->windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(view().panelWindow(tool)->windowType(), Qt::Window);
    EXPECT_TRUE(view().panelWindow(tool)->isVisible());
}

// While a command runs, input to other panels is dropped, except for panels opened meanwhile, so
// that a progress window's Cancel button still works.
TEST_F(Panels, WhileBusyOnlyThePanelOfTheRunningCommandAndPanelsShownSinceTakeInput) {
    const int zoom = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
    ui::installCtrlCallback(zoom, MANUALZOOM_OK, recordControl, nullptr);
    ui::displayPanel(zoom);
    const int form = showForm(); // the active panel
    calls().clear();
    {
        // The busy state lasts as long as this object, so the closing brace ends it; the checks
        // after the block rely on that.
        ui::BusyGuard busy;
        QTest::mouseClick(widget<QPushButton>(zoom, MANUALZOOM_OK), Qt::LeftButton);
        view().panelWindow(zoom)->close();
        // The active form still takes button clicks while busy, but it may not be closed under the
        // running command. The empty log covers this and the two inputs to the other panel above.
        view().panelWindow(form)->close();
        EXPECT_TRUE(calls().empty());
        QTest::mouseClick(widget<QPushButton>(form, FORM_GO), Qt::LeftButton);
        EXPECT_EQ(eventsOf(form, FORM_GO), (std::vector<int>{ui::EVENT_LEFT_CLICK, ui::EVENT_COMMIT}));

        // A second copy of the same panel resource with its own handle. It takes input because it
        // appeared after the busy state began, although the first copy is still blocked.
        const int progress = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
        ui::installCtrlCallback(progress, MANUALZOOM_CANCEL, recordControl, nullptr);
        ui::displayPanel(progress);
        settle();
        QTest::mouseClick(widget<QPushButton>(progress, MANUALZOOM_CANCEL), Qt::LeftButton);
        EXPECT_EQ(eventsOf(progress, MANUALZOOM_CANCEL),
                  (std::vector<int>{ui::EVENT_LEFT_CLICK, ui::EVENT_COMMIT}));
    }
    calls().clear();
    QTest::mouseClick(widget<QPushButton>(zoom, MANUALZOOM_OK), Qt::LeftButton);
    // The first copy answers again once the guard is gone, and the log holds just this click: what
    // was dropped while busy is not delivered later.
    EXPECT_EQ(eventsOf(zoom, MANUALZOOM_OK), (std::vector<int>{ui::EVENT_LEFT_CLICK, ui::EVENT_COMMIT}));
}

TEST_F(Panels, FilesDroppedOnTheMainWindowArriveAsOneEventWithTheirPaths) {
    const int parent = ui::loadPanel(0, "roroziri.uir", PARENT);
    ui::installPanelCallback(parent, recordPanel, nullptr);
    ui::displayPanel(parent);
    settle();
    QMainWindow* main = view().panelWindow(parent);
    // Sends a drag enter and then a drop, the order in which a window sees a real drag. Both
    // events merely point to the mime data; that is fine because sendEvent() returns only after
    // they have been handled.
    auto drop = [&] {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/data/one.dat")),
                      QUrl::fromLocalFile(QStringLiteral("/data/two.dat"))});
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(main, &enter);
        QDropEvent event(QPointF(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(main, &event);
    };
    calls().clear();
    drop(); // not enabled yet
    EXPECT_TRUE(calls().empty());

    ui::enableDragAndDrop(parent);
    EXPECT_TRUE(main->acceptDrops());
    drop();
    // Two files give one event; the paths do not travel in the event data but are fetched with
    // getDroppedFiles(), in the order they were dropped.
    EXPECT_EQ(eventsOf(parent, 0), (std::vector<int>{ui::EVENT_FILESDROPPED}));
    EXPECT_EQ(ui::getDroppedFiles(), (std::vector<std::string>{"/data/one.dat", "/data/two.dat"}));
}

TEST_F(Panels, TheWaitCursorShowsOverTheProgramsWindows) {
    ui::setWaitCursor(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui::setWaitCursor(false);
    // Qt keeps override cursors on a stack, so null here shows that as many were taken off as were
    // put on.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Panels, APanelInstalledAsPopupIsAModalDialogUntilRemoved) {
    const int zoom = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
    // Installing the popup also displays the panel, so no displayPanel() call comes first.
    ui::installPopup(zoom);
    settle();
    PanelWindow* w = view().panelWindow(zoom);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    ui::removePopup(zoom);
    settle();
    EXPECT_FALSE(w->isVisible());
    // The modality must be reset along with the hiding; a panel displayed normally afterwards
    // would otherwise still block all other windows.
    EXPECT_EQ(w->windowModality(), Qt::NonModal);
}

} // namespace

// Standing outside the unnamed namespace, this test still sees Panels, since the names of an
// unnamed namespace are visible in the rest of the same source file.
TEST_F(Panels, ADimmedButtonIsShownDisabledAndUndimmingEnablesIt) {
    const int zoom = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
    ASSERT_GT(zoom, 0);
    // Dimmed before the panel is first displayed, so the state must survive the showing; undimming
    // later happens with the window already open.
    ui::setCtrlDimmed(zoom, MANUALZOOM_OK, true);
    ui::displayPanel(zoom);
    settle();
    auto* ok = widget<QPushButton>(zoom, MANUALZOOM_OK);
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->isEnabled());
    ui::setCtrlDimmed(zoom, MANUALZOOM_OK, false);
    settle();
    EXPECT_TRUE(ok->isEnabled());

    // A button that its resource dims is disabled from the first showing.
    const int list = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
    ASSERT_GT(list, 0);
    ui::displayPanel(list);
    settle();
    auto* kendrick = widget<QPushButton>(list, PEAKLIST2_KENDRICK);
    ASSERT_NE(kendrick, nullptr);
    EXPECT_FALSE(kendrick->isEnabled());
}

namespace {

// The General page of the preferences panel: every check box and radio button shows its
// whole label (indicator, spacing and text) within its control's width, in the view's font,
// and so does the page's caption.
TEST_F(Panels, TheGeneralPreferencePageShowsItsLabelsWhole) {
    const int pref = ui::loadPanel(0, "roroziri.uir", PREFTAB);
    ASSERT_GT(pref, 0);
    int page = 0;
    // The controls belong to the page, which has its own panel handle, so they are looked up
    // through page and not through pref.
    ASSERT_EQ(ui::getPanelHandleFromTabPage(pref, PREFTAB_TAB, 0, page), ui::UIE_OK);
    ui::displayPanel(pref);
    settle();
    for (const int control : {PREFERENCE_ORVEX, PREFERENCE_ODYSSEY, PREFERENCE_BRUKER, PREFERENCE_DIS_ZOOM,
                              PREFERENCE_THRASHWINDOW, PREFERENCE_FFTSPEED, PREFERENCE_ADDCURSOR,
                              PREFERENCE_PROCESSORVEX, PREFERENCE_MASSRANGE}) {
        auto* box = widget<QAbstractButton>(page, control);
        ASSERT_NE(box, nullptr) << control;
        std::string label;
        ui::getCtrlLabel(page, control, label);
        int width = 0;
        ui::getCtrlWidth(page, control, width);
        // A style may draw radio buttons and check boxes with different indicator sizes and
        // spacings, so the metrics are chosen by the widget's real class; what is not a QCheckBox
        // is measured as a radio button.
        const QStyle::PixelMetric indicator = qobject_cast<QCheckBox*>(box) != nullptr
                                                  ? QStyle::PM_IndicatorWidth
                                                  : QStyle::PM_ExclusiveIndicatorWidth;
        const QStyle::PixelMetric spacing = qobject_cast<QCheckBox*>(box) != nullptr
                                                ? QStyle::PM_CheckBoxLabelSpacing
                                                : QStyle::PM_RadioButtonLabelSpacing;
        const int textWidth = QFontMetrics(box->font()).horizontalAdvance(QString::fromStdString(label));
        // With an indicator of 16, a spacing of 6 and a text of 90 pixels, the control needs 112;
        // a width of 110 would cut off the label's end.
        const int needed = box->style()->pixelMetric(indicator, nullptr, box) +
                           box->style()->pixelMetric(spacing, nullptr, box) + textWidth;
        EXPECT_EQ(box->text().toStdString(), label);
        EXPECT_LE(needed, width) << label;
        // Ties the model's width to the widget's, as the comparison above used the model's and
        // would say nothing about the screen if the two differed.
        EXPECT_EQ(box->width(), width) << label;
    }
    auto* caption = widget<QLabel>(page, PREFERENCE_DROPCAPTION);
    ASSERT_NE(caption, nullptr);
    // A caption has no indicator, so its text alone has to fit the label's width.
    EXPECT_LE(QFontMetrics(caption->font()).horizontalAdvance(caption->text()), caption->width());
}

} // namespace
