// Shows the Qt view of the user-interface run-time with the program's own
// panels: the main window with its menu, one spectrum window holding a
// synthetic trace (Lorentzian peaks on noise) and the zoom-range panel.
//
// The cursors can be dragged, a right-button click opens the graph's popup
// menu, the zoom panel zooms the spectrum. With QV_DEMO_SCREENSHOT=path the
// program saves a picture of the screen to path after QV_DEMO_DELAY_MS
// milliseconds (default 1500) and quits.
#include "panels/panel_resources.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"
#include "platform/qtui/view.h"
#include "platform/signal/array.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Handles that main fills in as the panels and the popup's menu bar load. They are shared because
// a callback may have to act on a panel other than its own: the popup menu reads the plot's
// cursors and fills in the zoom panel.
int gMainPanel = 0;
int gPlotPanel = 0;
int gZoomPanel = 0;
int gFloatBar = 0;

// Takes two values whatever the pattern needs: printf ignores surplus arguments, so callers with a
// single conversion pass 0.0 as the second. Text beyond 127 characters is cut off.
std::string format(const char* pattern, double a, double b) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The read-outs under the graph follow the cursors.
void showCursors() {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0, x3 = 0.0, y3 = 0.0;
    ui::getGraphCursor(gPlotPanel, PLOTPANEL_GRAPH, 1, x1, y1);
    ui::getGraphCursor(gPlotPanel, PLOTPANEL_GRAPH, 2, x2, y2);
    ui::getGraphCursor(gPlotPanel, PLOTPANEL_GRAPH, 3, x3, y3);
    // Cursors 1 and 2 can be dragged past each other, so the ends are put in ascending order and
    // the difference does not turn negative.
    const double a = std::min(x1, x2);
    const double b = std::max(x1, x2);
    ui::setCtrlVal(gPlotPanel, PLOTPANEL_ZOOM, format("%.3f - %.3f", a, b));
    ui::setCtrlVal(gPlotPanel, PLOTPANEL_ZOOM_DIFFERENCE, format("%.3f", b - a, 0.0));
    ui::setCtrlVal(gPlotPanel, PLOTPANEL_CROSS, format("%.3f , %.3f", x3, y3));
    // The middle of the range over its width: cursors at 620 and 860 give 740 / 240 = 3.08, shown
    // as "RP 3". With both cursors on the same m/z the division is skipped and the read-out keeps
    // its earlier text.
    if (b > a)
        ui::setCtrlVal(gPlotPanel, PLOTPANEL_RP, format("RP %.0f", (a + b) / 2.0 / (b - a), 0.0));
}

// Takes the ends in either order. When they are equal the axis stays as it is instead of getting a
// range of zero width.
void zoomTo(double a, double b) {
    if (a > b)
        std::swap(a, b);
    if (b > a)
        ui::setAxisScalingMode(gPlotPanel, PLOTPANEL_GRAPH, ui::AxisId::X, ui::ScaleMode::Manual, a, b);
}

int parentCallback(int, int event, void*, int, int) {
    if (event == ui::EVENT_CLOSE)
        ui::quitUserInterface(0);
    return 0;
}

// A value change and a commit both refresh the read-outs, which are read back from the graph, so
// no cursor position is kept here. A right click passes the event's data1 and data2 straight on to
// the popup menu.
int graphCallback(int panel, int control, int event, void*, int data1, int data2) {
    switch (event) {
    case ui::EVENT_VAL_CHANGED:
    case ui::EVENT_COMMIT:
        showCursors();
        break;
    case ui::EVENT_RIGHT_CLICK: {
        (void)control;
        ui::runPopupMenu(gFloatBar, FLOAT_MENU, panel, data1, data2);
        break;
    }
    default:
        break;
    }
    return 0;
}

void floatMenuCallback(int, int item, void*, int) {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    ui::getGraphCursor(gPlotPanel, PLOTPANEL_GRAPH, 1, x1, y1);
    ui::getGraphCursor(gPlotPanel, PLOTPANEL_GRAPH, 2, x2, y2);
    switch (item) {
    case FLOAT_MENU_IN:
        zoomTo(x1, x2);
        break;
    case FLOAT_MENU_ZOOMFULLDISPLAY:
        ui::setAxisScalingMode(gPlotPanel, PLOTPANEL_GRAPH, ui::AxisId::X, ui::ScaleMode::Auto);
        break;
    case FLOAT_MENU_EXACT:
        // This choice only prepares the zoom panel, with the smaller m/z in the left field; the
        // axis does not change until manualZoomCallback receives a commit.
        ui::setCtrlVal(gZoomPanel, MANUALZOOM_LEFT_CURSOR, std::min(x1, x2));
        ui::setCtrlVal(gZoomPanel, MANUALZOOM_RIGHT_CURSOR, std::max(x1, x2));
        ui::displayPanel(gZoomPanel);
        break;
    default:
        break;
    }
}

// OK zooms and hides the panel, Zoom zooms and leaves it open, Cancel only hides it. A commit of
// one of the number fields matches neither test, so typing a limit does not move the axis by
// itself.
int manualZoomCallback(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    double a = 0.0;
    double b = 0.0;
    ui::getCtrlVal(panel, MANUALZOOM_LEFT_CURSOR, a);
    ui::getCtrlVal(panel, MANUALZOOM_RIGHT_CURSOR, b);
    if (control == MANUALZOOM_OK || control == MANUALZOOM_ZOOM)
        zoomTo(a, b);
    if (control == MANUALZOOM_OK || control == MANUALZOOM_CANCEL)
        ui::hidePanel(panel);
    return 0;
}

// Both choices act on gPlotPanel and share zoomTo with the popup and the zoom panel, so crossed or
// coinciding cursors are handled alike in all three.
void plotMenuCallback(int, int item, void*, int) {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    ui::getGraphCursor(gPlotPanel, PLOTPANEL_GRAPH, 1, x1, y1);
    ui::getGraphCursor(gPlotPanel, PLOTPANEL_GRAPH, 2, x2, y2);
    if (item == PLOTMENU_ZOOM_IN)
        zoomTo(x1, x2);
    else if (item == PLOTMENU_ZOOM_FULL_DISPLAY)
        ui::setAxisScalingMode(gPlotPanel, PLOTPANEL_GRAPH, ui::AxisId::X, ui::ScaleMode::Auto);
}

void menuCallback(int, int item, void*, int) {
    if (item == PARENTMENU_FILE_EXIT)
        ui::quitUserInterface(0);
}

// A mass spectrum: Lorentzian peaks on a noisy baseline.
void plotSyntheticTrace() {
    constexpr std::size_t n = 4000;
    // The arrays start with undefined contents: the loop has to write all n elements of both
    // before plotXY gets them.
    auto x = sig::DoubleArray::uninitialized(n);
    auto y = sig::FloatArray::uninitialized(n);
    struct Peak {
        double mz, height, width;
    };
    const Peak peaks[] = {{502.27, 100.0, 0.9}, {503.27, 31.0, 0.9},  {651.33, 64.0, 0.7},
                          {652.33, 26.0, 0.7},  {653.33, 7.0, 0.7},   {804.41, 82.0, 1.1},
                          {805.41, 38.0, 1.1},  {1012.50, 45.0, 1.6}, {1013.50, 24.0, 1.6}};
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        // Dividing by n - 1 puts the last point on the upper end: i = 0 gives 400 and i = 3999
        // gives 1200. The points lie about 0.2 m/z apart, so even a peak 0.7 wide covers at least
        // three of them.
        const double mz = 400.0 + 800.0 * static_cast<double>(i) / (n - 1);
        double v = 2.0;
        for (const auto& p : peaks) {
            // The distance in half widths, which makes width the full width at half height: the
            // 502.27 peak, 0.9 wide, adds 100 at its centre and 50 at 502.72, where d is 1.
            const double d = (mz - p.mz) / (p.width / 2.0);
            v += p.height / (1.0 + d * d);
        }
        // Unsigned overflow wraps by definition, and the fixed start value makes the noise the
        // same in each run.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits over 2^24 lie in [0, 1), so the noise lies in [-0.75, 0.75) and the
        // trace stays above zero on its baseline of 2.
        v += 1.5 * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
        x[i] = mz;
        y[i] = static_cast<float>(v);
    }
    ui::deleteGraphPlot(gPlotPanel, PLOTPANEL_GRAPH, -1);
    const int plot = ui::plotXY(gPlotPanel, PLOTPANEL_GRAPH, x, y, n, ui::VAL_THIN_LINE, ui::VAL_NO_POINT,
                                ui::VAL_SOLID, ui::VAL_RED);
    ui::setPlotThickness(gPlotPanel, PLOTPANEL_GRAPH, plot, 1);
    ui::setAxisName(gPlotPanel, PLOTPANEL_GRAPH, ui::AxisId::X, "m/z");
    ui::setAxisName(gPlotPanel, PLOTPANEL_GRAPH, ui::AxisId::Y, "Abundance");
    // The tallest peak reaches about 108 with its neighbour's tail, the baseline and the noise, so
    // it fits under the fixed limit.
    ui::setAxisScalingMode(gPlotPanel, PLOTPANEL_GRAPH, ui::AxisId::Y, ui::ScaleMode::Manual, 0.0, 110.0);
    ui::setAxisGrid(gPlotPanel, PLOTPANEL_GRAPH, ui::AxisId::X, true);
    ui::setAxisGrid(gPlotPanel, PLOTPANEL_GRAPH, ui::AxisId::Y, true);
    ui::setGridColor(gPlotPanel, PLOTPANEL_GRAPH, ui::VAL_LT_GRAY);
    // Cursors 1 and 2 frame the same range that main enters in the zoom panel; cursor 3 stands at
    // the 804.41 peak.
    ui::setGraphCursor(gPlotPanel, PLOTPANEL_GRAPH, 1, 620.0, 50.0);
    ui::setGraphCursor(gPlotPanel, PLOTPANEL_GRAPH, 2, 860.0, 50.0);
    ui::setGraphCursor(gPlotPanel, PLOTPANEL_GRAPH, 3, 804.41, 80.0);
    ui::setCtrlVal(gPlotPanel, PLOTPANEL_DPS, "4000");
    ui::setCtrlVal(gPlotPanel, PLOTPANEL_NUMBER, "0");
    showCursors();
}

int doNothingControl(int, int, int, void*, int, int) {
    return 0;
}
int doNothingPanel(int, int, void*, int, int) {
    return 0;
}
void doNothingMenu(int, int, void*, int) {}

// Callbacks of the resource that this program does not serve do nothing.
void registerTheRest(const char* resource) {
    const ui::ResourceDef* def = ui::findResource(resource);
    // An unknown resource is passed over without a message.
    if (!def)
        return;
    // A name that already has a callback keeps it, so the program's own callbacks must be
    // registered before this runs; otherwise the empty ones would take their names first.
    for (const auto& name : def->controlCallbacks)
        if (!ui::findControlCallback(name))
            ui::registerControlCallback(name, doNothingControl);
    for (const auto& name : def->panelCallbacks)
        if (!ui::findPanelCallback(name))
            ui::registerPanelCallback(name, doNothingPanel);
    for (const auto& name : def->menuCallbacks)
        if (!ui::findMenuCallback(name))
            ui::registerMenuCallback(name, doNothingMenu);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    thr::markUiThread();
    // The resources have to be registered before registerTheRest looks them up by name.
    panels::registerPanelResources();
    ui::registerPanelCallback("ParentCallback", parentCallback);
    ui::registerControlCallback("GraphCallback", graphCallback);
    ui::registerControlCallback("ManualZoomCallback", manualZoomCallback);
    ui::registerMenuCallback("FloatMenuCallback", floatMenuCallback);
    ui::registerMenuCallback("PlotMenuCallback", plotMenuCallback);
    ui::registerMenuCallback("MenuCallback", menuCallback);
    // The rest of the program's callbacks do nothing here.
    registerTheRest("roroziri.uir");
    registerTheRest("plotting.uir");

    qtui::attachView(app);

    gMainPanel = ui::loadPanel(0, "roroziri.uir", PARENT);
    gZoomPanel = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
    gFloatBar = ui::loadMenuBar(0, "plotting.uir", FLOAT);
    // A negative handle means that loading failed; the plot panel is loaded only after this test
    // because it needs gMainPanel as its parent.
    if (gMainPanel < 0 || gZoomPanel < 0 || gFloatBar < 0) {
        std::fprintf(stderr, "qtui_demo: the panel resources did not load\n");
        return 1;
    }
    ui::enableDragAndDrop(gMainPanel);
    ui::displayPanel(gMainPanel);

    gPlotPanel = ui::loadPanel(gMainPanel, "plotting.uir", PLOTPANEL);
    ui::setPanelPos(gPlotPanel, 50, 4);
    ui::loadMenuBar(gPlotPanel, "plotting.uir", PLOTMENU);
    ui::setPanelTitle(gPlotPanel, "synthetic.dat");
    ui::enableExtendedMouseEvents(gPlotPanel, PLOTPANEL_GRAPH, 0.1);
    ui::displayPanel(gPlotPanel);
    plotSyntheticTrace();

    ui::setCtrlVal(gZoomPanel, MANUALZOOM_LEFT_CURSOR, 620.0);
    ui::setCtrlVal(gZoomPanel, MANUALZOOM_RIGHT_CURSOR, 860.0);
    ui::setPanelPos(gZoomPanel, 620, 840);
    ui::displayPanel(gZoomPanel);
    ui::displayPanel(gPlotPanel);

    if (const char* shot = std::getenv("QV_DEMO_SCREENSHOT")) {
        const char* delayText = std::getenv("QV_DEMO_DELAY_MS");
        // Without the variable the delay is 1500 ms; text that does not start with a number gives
        // 0, a picture as soon as the event loop runs.
        const int delay = delayText ? std::atoi(delayText) : 1500;
        // The lambda runs after this block has ended, so it captures its own copy of the path.
        const std::string path = shot;
        QTimer::singleShot(delay, [path] {
            // Without a screen no picture is saved, but the program still quits, so an unattended
            // run does not hang here.
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QString::fromStdString(path));
            ui::quitUserInterface(0);
        });
    }
    const int code = ui::runUserInterface();
    // The view is detached before the model is reset, while the QApplication still exists.
    qtui::detachView();
    ui::resetModel();
    return code;
}
