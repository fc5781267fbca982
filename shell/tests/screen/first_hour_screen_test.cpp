// The windows a user opens in a first hour, shown by the Qt view on a laptop's screen (the
// offscreen platform with the screen of the program's CTest entry: 1280×800, 1366×768 or
// 1600×1000, no window manager): the main window with a spectrum window, the processing,
// peak search, calibration, Kendrick, formula, petroleomics, batch, phasing and mass
// determination panels. Each shown window lies inside the screen's available area, its
// title and its controls' texts fit, and the tool windows stay owned by the main window,
// also after a click on its menu bar.
#include "shell/tests/program_test_env.h"

#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "transform/commands/absorption_phasing_commands.h"
#include "windows/panel_layout.h"

#include "panels/plotting.h"

#include "platform/qtui/panel_window.h"
#include "platform/qtui/tests/test_application.h"
#include "platform/qtui/view.h"
#include "platform/ui/panels.h"
#include "platform/ui/resource_def.h"
#include "platform/ui/resource_registry.h"
#include "platform/ui/ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using program_test::ProgramTest;

struct PanelOfTheHour {
    const char* resource;
    const char* constant;
};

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

class FirstHourOnScreen : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        qtuitest::application();
        qtui::ViewOptions options;
        options.dialogs = false;
        view_ = &qtui::attachView(qtuitest::application(), options);
        start();
        settle();
    }

    void TearDown() override {
        qtui::detachView();
        settle();
        ProgramTest::TearDown();
    }

    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The loaded panel of a resource's constant, loaded and shown when none is.
    static int shownPanel(const PanelOfTheHour& what) {
        int handle = 0;
        for (int h : ui::panelHandles())
            if (const ui::Panel* p = ui::findPanel(h);
                p && p->resource == what.resource && p->constant == what.constant && p->parent == 0)
                handle = h;
        if (handle == 0)
            if (const ui::ResourceDef* def = ui::findResource(what.resource))
                for (const ui::PanelDef& panel : def->panels)
                    if (panel.proto.constant == what.constant)
                        handle = ui::loadPanel(0, what.resource, panel.proto.resourceId);
        if (handle > 0)
            ui::displayPanel(handle);
        return handle;
    }

    // Opens a spectrum window on a transient file, as a drop on the main window does.
    int openSpectrum() {
        const std::string path = root_ + "/first.dat";
        program_test::writeTransient(path, 4096);
        if (ui::userDropFiles(gMainPanel, {path}) != ui::UIE_OK)
            return 0;
        return gSpectrumSlots[0].panel;
    }

    // Opens count windows: the first on a decaying tone whose file carries a chirp's
    // excitation, so that it can be phased, the others on plain transients.
    bool openSpectra(int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(root_ + "/window" + std::to_string(i) + ".dat");
            if (i > 0)
                program_test::writeTransient(paths.back(), 4096);
        }
        std::string text = "Trevalon Data File v4.00\r\nData Points: 4096\r\nStorage Type: float\r\n"
                           "bandwidth: 1000000\r\ntime: 0.002\r\nexcite:\r\nemode: chirp\r\n"
                           "lowfreq: 100000\r\nhighfreq: 1000000\r\nsweeprate: 150\r\ntime: 0.0001\r\n"
                           "time: 0.0005\r\ndetect:\r\ndbandwidth: 1000000\r\nData:\r\n";
        for (int i = 0; i < 4096; ++i) {
            const float x = static_cast<float>(std::cos(0.4 * M_PI * i) * std::exp(-i / 2000.0));
            text.append(reinterpret_cast<const char*>(&x), sizeof x);
        }
        program_test::writeText(paths.front(), text);
        for (const std::string& path : paths)
            if (ui::userDropFiles(gMainPanel, {path}) != ui::UIE_OK)
                return false;
        settle();
        return true;
    }

    qtui::View* view_ = nullptr;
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

// The texts of a window that are cut: buttons, and labels whose text is not wrapped, narrower
// than their text in the view's font.
std::vector<std::string> cutTexts(QWidget* window) {
    std::vector<std::string> cut;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || b->text().isEmpty())
            continue;
        const QString text = QString(b->text()).remove(QLatin1Char('&'));
        const int room = b->width() - (b->icon().isNull() ? 0 : b->iconSize().width()) - 4;
        if (QFontMetrics(b->font()).horizontalAdvance(text) > room)
            cut.push_back("button \"" + text.toStdString() + "\"");
    }
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(window) || l->text().isEmpty() || l->wordWrap())
            continue;
        for (const QString& line : QString(l->text()).remove(QLatin1Char('&')).split(QLatin1Char('\n')))
            if (QFontMetrics(l->font()).horizontalAdvance(line) > l->contentsRect().width())
                cut.push_back("text \"" + line.toStdString() + "\"");
    }
    return cut;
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
    for (int panel : shown) {
        SCOPED_TRACE(nameOf(panel));
        qtui::PanelWindow* w = view_->panelWindow(panel);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        EXPECT_TRUE(area.contains(windowRectOf(panel)))
            << "window " << windowRectOf(panel).x() << "," << windowRectOf(panel).y() << " "
            << windowRectOf(panel).width() << "x" << windowRectOf(panel).height() << " on a screen of "
            << area.width() << "x" << area.height();
        EXPECT_TRUE(area.contains(w->geometry()));
        // A window manager puts the title, often in bold, beside an icon and three buttons of
        // the title bar's height, with some space around them.
        // Without a window manager the model keeps a thin frame: a common title bar's height
        // stands in for it.
        const int titleBar = std::max(ui::findPanel(panel)->titleBarThickness, 22);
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

    // A click on an empty part of the main window's menu bar leaves the tool windows shown and
    // owned by the main window, which the window system keeps them in front of.
    QMenuBar* bar = main->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
    settle();
    for (int panel : tools) {
        SCOPED_TRACE(nameOf(panel));
        qtui::PanelWindow* w = view_->panelWindow(panel);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_EQ(w->windowHandle()->transientParent(), main->windowHandle());
        // The window system keeps only a tool window (or a dialog) in front of its owner.
        EXPECT_TRUE(w->windowType() == Qt::Tool || w->windowType() == Qt::Dialog);
    }
}

} // namespace
