// The fixture of the screen tests: the program started with the Qt view on the X11 platform
// of a virtual X server with a window manager, whose screen is that of the test program's
// CTest entry (1280x800, 1366x768 or 1600x1000; run_on_x_server.sh beside this file starts
// both), and what the tests measure a window by.
#pragma once

#include "shell/tests/program_test_env.h"

#include "program/program_handles.h"
#include "program/spectrum_slots.h"

#include "platform/qtui/panel_window.h"
#include "platform/qtui/tests/test_application.h"
#include "platform/qtui/view.h"
#include "platform/ui/panels.h"
#include "platform/ui/resource_def.h"
#include "platform/ui/resource_registry.h"
#include "platform/ui/user_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace screen_test {

using program_test::ProgramTest;

struct PanelOfTheHour {
    const char* resource;
    const char* constant;
};

class FirstHourOnScreen : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        qtuitest::application();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "the screen tests run on an X server with a window manager: run_on_x_server.sh";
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

    // Waits, a few seconds at most, until the window manager has framed and shown every
    // window given; false when it has not.
    // Waits, a few seconds at most, until every window given is shown on the screen; false when
    // one is not.
    static bool exposed(const std::vector<QWidget*>& windows) {
        return QTest::qWaitFor(
            [&windows] {
                return std::all_of(windows.begin(), windows.end(), [](QWidget* w) {
                    return w->windowHandle() && w->windowHandle()->isExposed();
                });
            },
            5000);
    }

    static bool framed(const std::vector<QWidget*>& windows) {
        const auto isFramed = [](QWidget* w) {
            return w->windowHandle() && w->windowHandle()->isExposed() && w->frameGeometry() != w->geometry();
        };
        const auto allFramed = [&] { return std::all_of(windows.begin(), windows.end(), isFramed); };
        if (QTest::qWaitFor(allFramed, 2500))
            return true;
        // Now and then the window manager leaves a window that was mapped just before
        // unframed; mapped again, it frames it.
        for (QWidget* w : windows)
            if (!isFramed(w) && w->windowHandle()) {
                w->windowHandle()->setVisible(false);
                settle();
                w->windowHandle()->setVisible(true);
            }
        if (QTest::qWaitFor(allFramed, 2500))
            return true;
        for (QWidget* w : windows)
            std::fprintf(stderr, "not framed: %s exposed %d frame %d,%d %dx%d geometry %d,%d %dx%d\n",
                         w->windowTitle().toStdString().c_str(),
                         w->windowHandle() ? int(w->windowHandle()->isExposed()) : -1, w->frameGeometry().x(),
                         w->frameGeometry().y(), w->frameGeometry().width(), w->frameGeometry().height(),
                         w->geometry().x(), w->geometry().y(), w->geometry().width(), w->geometry().height());
        return false;
    }

    // A click on an empty part of the main window's menu bar: the window manager raises the
    // main window and makes it the active one, as it does for a click, and the program hears
    // the click. False when the main window did not become the active one.
    bool clickMainMenuBar() {
        qtui::PanelWindow* main = view_->panelWindow(gMainPanel);
        if (main == nullptr)
            return false;
        QMenuBar* bar = main->menuBar();
        main->raise();
        main->activateWindow();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
        const bool active = QTest::qWaitForWindowActive(main);
        settle();
        return active;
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

    // The header of a data file of 4096 points whose experiment script has a chirp's
    // excitation, so that it can be phased; extra lines go before its data marker.
    static std::string phasableHeader(const std::string& extra = {}) {
        return "Trevalon Data File v4.00\r\nData Points: 4096\r\nStorage Type: float\r\n"
               "bandwidth: 1000000\r\n" +
               extra +
               "time: 0.002\r\nexcite:\r\nemode: chirp\r\n"
               "lowfreq: 100000\r\nhighfreq: 1000000\r\nsweeprate: 150\r\ntime: 0.0001\r\n"
               "time: 0.0005\r\ndetect:\r\ndbandwidth: 1000000\r\nData:\r\n";
    }

    // 4096 samples of a decaying tone, shifted in phase by the given angle.
    static std::string decayingTone(double phase = 0.0) {
        std::string block;
        for (int i = 0; i < 4096; ++i) {
            const float x = static_cast<float>(std::cos(0.4 * M_PI * i + phase) * std::exp(-i / 2000.0));
            block.append(reinterpret_cast<const char*>(&x), sizeof x);
        }
        return block;
    }

    // Opens count windows: the first on a decaying tone that can be phased, the others on
    // plain transients.
    bool openSpectra(int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(root_ + "/window" + std::to_string(i) + ".dat");
            if (i > 0)
                program_test::writeTransient(paths.back(), 4096);
        }
        program_test::writeText(paths.front(), phasableHeader() + decayingTone());
        for (const std::string& path : paths)
            if (ui::userDropFiles(gMainPanel, {path}) != ui::UIE_OK)
                return false;
        settle();
        return true;
    }

    qtui::View* view_ = nullptr;
};

// The texts of a window that are cut: buttons, and labels whose text is not wrapped, narrower
// than their text in the view's font.
inline std::vector<std::string> cutTexts(QWidget* window) {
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

} // namespace screen_test
