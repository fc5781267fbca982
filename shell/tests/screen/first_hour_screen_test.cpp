// The windows a user opens in a first hour, shown by the Qt view on a laptop's screen: the
// X11 platform on a virtual X server with a window manager, whose screen is that of the
// program's CTest entry (1280×800, 1366×768 or 1600×1000; run_on_x_server.sh beside this
// file starts both). The main window with a spectrum window, the processing, peak search,
// calibration, Kendrick, formula, petroleomics, batch, phasing and mass determination
// panels: each shown window lies, with the frame the window manager gives it, inside the
// screen's available area, its title and its controls' texts fit, and the tool windows stay
// in front of the main window, also after a click on its menu bar. Tiled spectrum windows
// lie inside the main window's area for them, which then shows no scroll bar; a spectrum
// phased into absorption mode, by the panel's command or by Spectrum > Process on a dual
// data file, shows every read-out whole.
#include "shell/tests/screen/screen_fixture.h"

#include "program/spectrum_state.h"
#include "transform/commands/absorption_phasing_commands.h"
#include "windows/panel_layout.h"

#include "panels/plotting.h"
#include "panels/roroziri.h"

#include "platform/ui/ui.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>

namespace {

using screen_test::cutTexts;
using screen_test::FirstHourOnScreen;
using screen_test::PanelOfTheHour;

// The panels, by resource and constant, in the order a first hour opens them.
const std::vector<PanelOfTheHour> kFirstHour = {
    {"roroziri.uir", "PROCESS"},
    {"roroziri.uir", "ANALYZE"},
    {"roroziri.uir", "PEAKLIST2"},
    {"roroziri.uir", "CALIBRATE"},
    {"roroziri.uir", "KENDRICK"},
    {"Formula Calculator.uir", "MOLECAL"},
    {"petro.uir", "PETRO"},
    {"batch.uir", "BATCH"},
    {"phase.uir", "PHASE2"},
    {"phase.uir", "PHASE"},
    {"phase.uir", "MPHASE"},
    {"phaseseek.uir", "PHASESEEK"},
    {"plotting.uir", "MANUALZOOM"},
    {"deconv.uir", "MAIN"},
    {"deconv.uir", "OPTIONS"},
    {"deconv.uir", "VIEWCLUSTER"},
    {"roroziri.uir", "RECALSPEC"},
    {"roroziri.uir", "CHANGECAL2"},
    {"batchphaseseek.uir", "BATCHPHASESEEK"},
};

std::string nameOf(int panel) {
    const ui::Panel* p = ui::findPanel(panel);
    return p ? p->resource + "/" + p->constant : std::to_string(panel);
}

// The window of a top-level panel, its title bar and frame as the model keeps them.
QRect windowRectOf(int panel) {
    const ui::Panel* p = ui::findPanel(panel);
    return QRect(p->left - p->frameThickness, p->top - p->titleBarThickness, p->width + 2 * p->frameThickness,
                 p->height + p->titleBarThickness + p->frameThickness);
}

// The shown read-outs of a spectrum window that lie outside it, over its graph or over each
// other, or whose text is cut.
std::vector<std::string> misplacedReadouts(qtui::View& view, int panel) {
    std::vector<std::string> faults;
    QWidget* window = view.panelWindow(panel);
    QWidget* graph = view.controlWidget(panel, PLOTPANEL_GRAPH);
    const QRect graphRect(graph->mapTo(window, QPoint(0, 0)), graph->size());
    struct Shown {
        std::string name;
        QRect rect;
    };
    std::vector<Shown> shown;
    for (const auto& [id, c] : ui::findPanel(panel)->controls) {
        QWidget* w = view.controlWidget(panel, c.id);
        if (c.id == PLOTPANEL_GRAPH || c.id == PLOTPANEL_NUMBER || c.id == PLOTPANEL_DECORATION || !w ||
            !w->isVisibleTo(window))
            continue;
        const QRect rect(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!window->rect().contains(rect))
            faults.push_back(c.constant + " runs out of the window");
        if (rect.intersects(graphRect))
            faults.push_back(c.constant + " lies on the graph");
        for (const Shown& other : shown)
            if (rect.intersects(other.rect))
                faults.push_back(c.constant + " lies on " + other.name);
        shown.push_back({c.constant, rect});
    }
    for (const std::string& text : cutTexts(window))
        faults.push_back(text + " is cut");
    return faults;
}

TEST_F(FirstHourOnScreen, TiledAndPhasedSpectrumWindowsShowEveryReadOut) {
    ASSERT_GT(gMainPanel, 0);
    ASSERT_TRUE(openSpectra(4));
    const int phased = gSpectrumSlots[0].panel;
    ASSERT_EQ(NewPhasing2(0, 1, 1, 1, 1, 1, 0, 1.0, 0, 0, 0, 0.0), 0);
    settle();
    {
        SCOPED_TRACE("phased window as opened");
        for (const std::string& fault : misplacedReadouts(*view_, phased))
            ADD_FAILURE() << fault;
    }
    SetPanelLayout(2, 2);
    settle();
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE("tiled window " + std::to_string(slot));
        const int panel = gSpectrumSlots[static_cast<std::size_t>(slot)].panel;
        for (const std::string& fault : misplacedReadouts(*view_, panel))
            ADD_FAILURE() << fault;
    }

    // The tiled windows, frames included, lie inside the part of the main window's area that
    // it shows, so that it needs no scroll bar.
    QMdiArea* area = view_->panelWindow(gMainPanel)->mdiArea();
    std::vector<QWidget*> tiled;
    for (int slot = 0; slot < 4; ++slot)
        tiled.push_back(view_->panelFrame(gSpectrumSlots[static_cast<std::size_t>(slot)].panel));
    const auto inside = [&] {
        return std::all_of(tiled.begin(), tiled.end(),
                           [&](QWidget* w) { return area->viewport()->rect().contains(w->geometry()); });
    };
    const auto noScrollBar = [&] {
        return !area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible();
    };
    // The area shows its scroll bars after the windows moved: the check waits for them.
    const bool settled = QTest::qWaitFor([&] { return inside() && noScrollBar(); }, 1000);
    EXPECT_TRUE(settled);
    for (std::size_t i = 0; i < tiled.size(); ++i) {
        const QRect r = tiled[i]->geometry();
        const QRect shown = area->viewport()->rect();
        EXPECT_TRUE(shown.contains(r))
            << "tiled window " << i << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
            << r.height() << " in an area of " << shown.width() << "x" << shown.height();
    }
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
}

// The road a user takes to an absorption-mode spectrum: a data file of two signals opens as a
// phasing set, and Spectrum > Process then phases it in the window of the first signal.
TEST_F(FirstHourOnScreen, ADualFileProcessedFromTheMenuShowsItsAbsorptionSpectrumWithEveryReadOut) {
    ASSERT_GT(gMainPanel, 0);
    const std::string path = root_ + "/dual.dat";
    program_test::writeText(path, phasableHeader("Collection Mode: SED\r\n") + decayingTone() +
                                      "\r\nSED Data:\r\n" + decayingTone(M_PI / 2));
    ASSERT_EQ(ui::userDropFiles(gMainPanel, {path}), ui::UIE_OK);
    settle();
    ASSERT_EQ(gPhasingMode, 1);
    ASSERT_GE(gPhaseSlot, 0);
    const SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)];
    ASSERT_EQ(ui::userSelectMenuItem(gMainMenuBar, PARENTMENU_PROCESS_GO), ui::UIE_OK);
    settle();
    EXPECT_EQ(slot.spectrum.phased, 1);
    bool scoreShown = false;
    ui::getCtrlVisible(slot.panel, PLOTPANEL_SCORE, scoreShown);
    EXPECT_TRUE(scoreShown);
    for (const std::string& fault : misplacedReadouts(*view_, slot.panel))
        ADD_FAILURE() << fault;
}

TEST_F(FirstHourOnScreen, EveryWindowLiesInsideTheScreenFitsItsTextsAndStaysInFrontOfTheMainWindow) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(gMainPanel, 0);
    ASSERT_GT(openSpectrum(), 0);
    std::vector<int> tools;
    for (const PanelOfTheHour& what : kFirstHour) {
        const int panel = shownPanel(what);
        ASSERT_GT(panel, 0) << what.resource << "/" << what.constant;
        tools.push_back(panel);
    }
    settle();

    qtui::PanelWindow* main = view_->panelWindow(gMainPanel);
    ASSERT_NE(main, nullptr);
    std::vector<int> shown = tools;
    shown.push_back(gMainPanel);
    std::vector<QWidget*> windows;
    for (int panel : shown)
        windows.push_back(view_->panelWindow(panel));
    ASSERT_TRUE(std::find(windows.begin(), windows.end(), nullptr) == windows.end());
    EXPECT_TRUE(framed(windows)) << "no window manager framed the windows";
    settle();
    for (int panel : shown) {
        SCOPED_TRACE(nameOf(panel));
        qtui::PanelWindow* w = view_->panelWindow(panel);
        ASSERT_TRUE(w->isVisible());
        EXPECT_TRUE(area.contains(windowRectOf(panel)))
            << "window " << windowRectOf(panel).x() << "," << windowRectOf(panel).y() << " "
            << windowRectOf(panel).width() << "x" << windowRectOf(panel).height() << " on a screen of "
            << area.width() << "x" << area.height();
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << "framed window " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height() << " on a screen of " << area.width() << "x" << area.height();
        // A window manager puts the title, often in bold, beside an icon and three buttons of
        // the title bar's height, with some space around them.
        const int titleBar = std::max(w->geometry().top() - frame.top(), 22);
        const int titleRoom = w->width() - 5 * titleBar;
        QFont titleFont = QApplication::font();
        titleFont.setBold(true);
        EXPECT_LE(QFontMetrics(titleFont).horizontalAdvance(w->windowTitle()), titleRoom)
            << "title \"" << w->windowTitle().toStdString() << "\"";
        for (const std::string& text : cutTexts(w))
            ADD_FAILURE() << text << " is cut";
    }
    // The spectrum window lies inside the main window's area for its children.
    const int spectrum = gSpectrumSlots[0].panel;
    ASSERT_NE(view_->panelFrame(spectrum), nullptr);
    EXPECT_TRUE(main->mdiArea()->rect().contains(view_->panelFrame(spectrum)->geometry()));
    for (const std::string& text : cutTexts(view_->panelWindow(spectrum)))
        ADD_FAILURE() << "spectrum window: " << text << " is cut";

    // After a click on the main window's menu bar, which makes it the active window, the tool
    // windows stay shown, owned by the main window and in front of it: at a point of each tool
    // window over the main window the X server finds the tool window (or another tool window),
    // not the main window.
    EXPECT_TRUE(clickMainMenuBar());
    for (int panel : tools) {
        SCOPED_TRACE(nameOf(panel));
        qtui::PanelWindow* w = view_->panelWindow(panel);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_EQ(w->windowHandle()->transientParent(), main->windowHandle());
        // The window system keeps only a tool window (or a dialog) in front of its owner.
        EXPECT_TRUE(w->windowType() == Qt::Tool || w->windowType() == Qt::Dialog);
        const QRect over = w->geometry() & main->geometry();
        if (over.isEmpty())
            continue;
        EXPECT_NE(QGuiApplication::topLevelAt(over.center()), main->windowHandle())
            << "the main window covers the tool window at " << over.center().x() << "," << over.center().y();
    }
}

} // namespace
