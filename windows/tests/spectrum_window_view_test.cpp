// The spectrum windows as a user meets them in the Qt view (offscreen): the View > "Panel
// Layout" presets chosen from the menu, the frame of a spectrum window, the right-click
// menu of a graph after the focus was elsewhere, and File > Print Graph into a PDF file.
#include "window_test_env.h"

#include "windows/graph_output.h"
#include "windows/panel_layout.h"

#include "platform/os/testing.h"
#include "platform/qtui/print_dialog.h"
#include "platform/qtui/tests/print_file_checks.h"

#include "platform/qtui/graph_widget.h"
#include "platform/qtui/panel_window.h"
#include "platform/qtui/tests/test_application.h"
#include "platform/qtui/view.h"

#include "panels/roroziri.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

#include <optional>

using qtuitest::application;
using window_test::WindowTest;

namespace {

class SpectrumWindowView : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        application();
        ui::testing::registerRecorders();
        ASSERT_TRUE(ui::testing::registerStubCallbacks("roroziri.uir"));
        qtui::ViewOptions options;
        options.dialogs = false;
        view_ = &qtui::attachView(application(), options);
        // The main window with its menu bar, as start-up loads it.
        gPageLayoutPanel = ui::loadPanel(0, "roroziri.uir", PAGELAYOUT);
        parent_ = ui::loadPanel(0, "roroziri.uir", PARENT);
        ASSERT_GT(parent_, 0);
        gMainPanel = parent_;
        ui::getPanelMenuBar(parent_, gMainMenuBar);
        ASSERT_GT(gMainMenuBar, 0);
        ui::setPanelSize(parent_, 800, 1000);
        ui::displayPanel(parent_);
        settle();
    }

    void TearDown() override {
        qtui::setPrintersPresentForTesting(std::nullopt);
        qtui::detachView();
        settle();
        WindowTest::TearDown();
    }

    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    qtui::PanelWindow* window(int panel) const { return view_->panelWindow(panel); }

    qtui::View* view_ = nullptr;
};

struct Geometry {
    int top, left, height, width;
};

Geometry geometryOf(int panel) {
    Geometry g{};
    ui::getPanelTop(panel, g.top);
    ui::getPanelLeft(panel, g.left);
    ui::getPanelHeight(panel, g.height);
    ui::getPanelWidth(panel, g.width);
    return g;
}

TEST_F(SpectrumWindowView, EveryPresetOfThePanelLayoutSubmenuTilesTheWindowsAsItsLabelSays) {
    using PresetFn = void (*)(int, int, void*, int);
    const std::pair<int, PresetFn> presets[] = {
        {PARENTMENU_VIEW_PAGE_1X1, OneByOne_callback},     {PARENTMENU_VIEW_PAGE_1X2, OneByTwo_callback},
        {PARENTMENU_VIEW_PAGE_1X3, OneByThree_callback},   {PARENTMENU_VIEW_PAGE_2X1, TwoByOne_callback},
        {PARENTMENU_VIEW_PAGE_X2, TwoByTwo_callback},      {PARENTMENU_VIEW_PAGE_2X3, TwoByThree_callback},
        {PARENTMENU_VIEW_PAGE_3X1, ThreeByOne_callback},   {PARENTMENU_VIEW_PAGE_3X2, ThreeByTwo_callback},
        {PARENTMENU_VIEW_PAGE_3X3, ThreeByThree_callback}, {PARENTMENU_VIEW_PAGE_4X1, FourByOne_callback},
        {PARENTMENU_VIEW_PAGE_4x2, FourByTwo_callback},    {PARENTMENU_VIEW_PAGE_4X3, FourByThree_callback}};
    for (const auto& [item, fn] : presets)
        ASSERT_EQ(ui::installMenuCallback(gMainMenuBar, item, fn, nullptr), 0);
    // The item that opens the submenu would show the dialog if it ran.
    ASSERT_EQ(ui::installMenuCallback(gMainMenuBar, PARENTMENU_VIEW_PAGE, ui::testing::recordMenu, nullptr),
              0);
    for (int s : {0, 1, 2})
        open(s, window_test::magnitudeSpectrum(2000));
    settle();

    // The user opens View and rests the pointer on "Panel Layout": its submenu opens, no command runs.
    QMenu* viewMenu = view_->menuAction(gMainMenuBar, PARENTMENU_VIEW)->menu();
    QAction* pageItem = view_->menuAction(gMainMenuBar, PARENTMENU_VIEW_PAGE);
    ASSERT_NE(viewMenu, nullptr);
    ASSERT_NE(pageItem, nullptr);
    ASSERT_NE(pageItem->menu(), nullptr);
    ui::testing::calls().clear();
    viewMenu->popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewMenu));
    QTest::mouseMove(viewMenu, viewMenu->actionGeometry(pageItem).center());
    QTRY_VERIFY(pageItem->menu()->isVisible());
    settle();
    EXPECT_TRUE(ui::testing::calls().empty());
    bool dialogShown = true;
    ui::getPanelVisible(gPageLayoutPanel, dialogShown);
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(viewMenu->isVisible());

    const QList<QAction*> items = pageItem->menu()->actions();
    ASSERT_EQ(items.size(), 13); // the twelve presets and "Custom"
    for (const auto& [item, fn] : presets) {
        QAction* action = view_->menuAction(gMainMenuBar, item);
        ASSERT_NE(action, nullptr);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^(\\d) x (\\d)$")).match(action->text());
        ASSERT_TRUE(m.hasMatch()) << action->text().toStdString();
        const int rows = m.captured(1).toInt();
        const int columns = m.captured(2).toInt();
        SCOPED_TRACE(action->text().toStdString());

        // Scatter the windows, then choose the preset.
        for (int s : {0, 1, 2}) {
            ui::setPanelPos(slotAt(s).panel, 60 + 30 * s, 10 + 40 * s);
            ui::setPanelSize(slotAt(s).panel, 300, 400);
        }
        gCurrentSlot = 1;
        TileMeasures measures;
        ASSERT_TRUE(takeTileMeasures(measures));
        std::array<int, 32> inUse{};
        inUse[0] = inUse[1] = inUse[2] = 1;
        const TileLayout layout = computeTileLayout(measures, rows, columns, inUse);
        action->trigger();
        settle();
        ASSERT_EQ(layout.windows.size(), 3u);
        for (const TilePlacement& place : layout.windows) {
            const Geometry g = geometryOf(slotAt(place.slot).panel);
            EXPECT_EQ(g.height, layout.cellHeight) << place.slot;
            EXPECT_EQ(g.width, layout.cellWidth) << place.slot;
            if (place.placed) {
                EXPECT_EQ(g.top, place.top) << place.slot;
                EXPECT_EQ(g.left, place.left) << place.slot;
            }
        }
        EXPECT_EQ(gCurrentSlot, 1);
    }
    viewMenu->close();
    // A 1 x 3 layout puts the windows side by side, a 3 x 1 one above each other.
    OneByThree_callback(gMainMenuBar, PARENTMENU_VIEW_PAGE_1X3, nullptr, parent_);
    EXPECT_LT(geometryOf(slotAt(0).panel).left, geometryOf(slotAt(1).panel).left);
    EXPECT_EQ(geometryOf(slotAt(0).panel).top, geometryOf(slotAt(1).panel).top);
    ThreeByOne_callback(gMainMenuBar, PARENTMENU_VIEW_PAGE_3X1, nullptr, parent_);
    EXPECT_LT(geometryOf(slotAt(0).panel).top, geometryOf(slotAt(1).panel).top);
    EXPECT_EQ(geometryOf(slotAt(0).panel).left, geometryOf(slotAt(1).panel).left);
}

TEST_F(SpectrumWindowView, ASpectrumWindowsFrameHasNoCloseBox) {
    const SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum(2000));
    settle();
    QMdiSubWindow* frame = window(slot.panel)->subWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    const Qt::WindowFlags flags = frame->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    if (QMenu* frameMenu = frame->systemMenu()) {
        for (QAction* action : frameMenu->actions()) {
            if (QString(action->text()).remove(QLatin1Char('&')) == QStringLiteral("Close")) {
                EXPECT_FALSE(action->isVisible());
            }
        }
    }
    // The model's attribute, which the view follows.
    bool closeBox = true;
    ui::getPanelCloseBoxVisible(slot.panel, closeBox);
    EXPECT_FALSE(closeBox);
}

TEST_F(SpectrumWindowView, TheFirstRightClickOnAGraphAfterTheFocusWasElsewhereOpensItsMenu) {
    const SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum(2000));
    settle();
    auto* graph = dynamic_cast<qtui::GraphWidget*>(view_->controlWidget(slot.panel, PLOTPANEL_GRAPH));
    ASSERT_NE(graph, nullptr);
    const QPoint inside = graph->rect().center();

    // A dialog panel takes the focus (the window's graph then hears no mouse releases) and
    // goes; a popup comes and goes. The first right-click on the graph opens its menu.
    ui::displayPanel(gPageLayoutPanel);
    ui::setActivePanel(gPageLayoutPanel);
    settle();
    ui::hidePanel(gPageLayoutPanel);
    popups().expectMessage("Note", "Done");
    ui::messagePopup("Note", "Done");
    settle();
    popups().expectPopupMenu(FLOAT_MENU, 0);
    QTest::mousePress(graph, Qt::RightButton, Qt::NoModifier, inside);
    QTest::mouseRelease(graph, Qt::RightButton, Qt::NoModifier, inside);
    EXPECT_TRUE(popups().done());
    EXPECT_EQ(gCurrentSlot, 0);
}

// File > Print Graph on a machine without a printer asks for the PDF file by name and writes
// it whole; what is no regular file there is refused at once and told with the file and the
// cause, nothing there changes, and the window comes back with its colours.
TEST_F(SpectrumWindowView, PrintGraphWritesAPdfFileAndTellsARefusedOne) {
    qtui::setPrintersPresentForTesting(false);
    const SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum(2000));
    settle();
    ui::setPlotAreaColor(slot.panel, PLOTPANEL_GRAPH, ui::VAL_BLUE);
    os::testing::ScratchFolder folder("qv-print-graph");
    qtuitest::expectPrintsIntoFiles(popups(), folder.path(), [] { printGraph(); });
    bool shown = false;
    ui::getPanelVisible(slot.panel, shown);
    EXPECT_TRUE(shown);
    int plotArea = 0;
    ui::getPlotAreaColor(slot.panel, PLOTPANEL_GRAPH, plotArea);
    EXPECT_EQ(plotArea, ui::VAL_BLUE);
}

} // namespace
