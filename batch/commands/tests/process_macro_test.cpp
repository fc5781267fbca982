#include "batch/commands/process_macro.h"

#include <gtest/gtest.h>

#include <string>

#include "peaks/commands/commands.h"
#include "peaks/commands/tests/peaks_ui_test.h"
#include "platform/signal/vector_stats.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/graph.h"
#include "program/spectrum_slots.h"
#include "spectrum/calibration_law.h"

#include "panels/plotting.h"

namespace {

using peaks_test::syntheticSpectrum;

constexpr int kPoints = 65536;

// The main menu's two peak items as the shell dispatches them; the other items do nothing.
void mainMenu(int, int item, void*, int) {
    if (item == PARENTMENU_ANALYZE_OPTIONS)
        peakSearchOptionsCommand();
    else if (item == PARENTMENU_ANALYZE_PEAKS)
        findPeaksCommand();
}

class ProcessMacro : public peaks_test::PeaksUiTest {
protected:
    void SetUp() override {
        PeaksUiTest::SetUp();
        ui::registerMenuCallback("MenuCallback", mainMenu);
        gMainPanel = ui::loadPanel(0, "roroziri.uir", PARENT);
        ASSERT_GT(gMainPanel, 0);
        ui::setPanelPos(gMainPanel, 30, 20);
        window = ui::loadPanel(gMainPanel, "plotting.uir", PLOTPANEL);
        ASSERT_GT(window, 0);
    }

    // Noise of mean 10 and deviation 1 (and the lines) in the current slot, shown in window
    // on the m/z axis, with the search range over the whole spectrum.
    SpectrumRecord& spectrum(const std::vector<peaks_test::Line>& lines = {}) {
        SpectrumRecord& r = makeCurrent(syntheticSpectrum(kPoints, 10.0, 1.0, lines), 310.0f);
        SpectrumSlot& slot = gSpectrumSlots[0];
        slot.panel = window;
        slot.setStart = 1.0;
        slot.setEnd = kPoints - 2.0;
        const double low = SPt_tomass(slot.setEnd, r);
        const double high = SPt_tomass(slot.setStart, r);
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, low);
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, high);
        gPeakSearchStart = static_cast<float>(low);
        gPeakSearchEnd = static_cast<float>(high);
        return r;
    }

    // Graph cursors 1 and 2 on the m/z of two (fractional) data points.
    void cursorsAtPoints(double first, double second) {
        const SpectrumRecord& r = gSpectrumSlots[0].spectrum;
        ui::setGraphCursor(window, PLOTPANEL_GRAPH, 1, SPt_tomass(first, r), 0.0);
        ui::setGraphCursor(window, PLOTPANEL_GRAPH, 2, SPt_tomass(second, r), 0.0);
    }

    void run() { ProcessMacroCallback(gMainMenuBar, PARENTMENU_PROCESS_PROCESSTOLV, nullptr, gMainPanel); }

    static double control(int control) {
        double v = 0.0;
        ui::getCtrlVal(gPeakSearchPanel, control, v);
        return v;
    }

    int window = 0;
};

TEST_F(ProcessMacro, RefusesWithoutACurrentSpectrumOrItsWindow) {
    popups().expectMessage(kOperatorError, kNoSpectrumChosen);
    run();
    popups().finish();

    spectrum().domain = kDomainTransient;
    gSpectrumSlots[0].panel = 0;
    popups().expectMessage(kOperatorError, kNoSpectrumChosen);
    run();
    popups().finish();
    EXPECT_FALSE(ui::isBusy());
    EXPECT_EQ(gSpectrumSlots[0].spectrum.snOverride, 0);
}

// Cursors whose window, clamped to the data, holds fewer than two points: nothing is
// written and the program stays usable.
TEST_F(ProcessMacro, StopsOnANoiseWindowOfFewerThanTwoPoints) {
    struct Case {
        const char* what;
        double first;
        double second;
    };
    const Case cases[] = {
        {"both beyond the last point", kPoints + 10.5, kPoints + 400.5},
        {"both before the first point", 0.2, 0.7},
        {"both on one point", 300.1, 300.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpectrumRecord& r = spectrum();
        const double relBefore = control(ANALYZE_FPRELTHRESD);
        cursorsAtPoints(c.first, c.second);
        popups().expectMessage(kNoiseWindowTitle, kNoiseWindowText);
        run();
        popups().finish();
        EXPECT_EQ(r.snOverride, 0);
        EXPECT_EQ(control(ANALYZE_FPRELTHRESD), relBefore);
        EXPECT_FALSE(ui::isBusy());
        EXPECT_LE(gPeakList2Panel, 0);
    }
}

// The noise of the window between the cursors, in either order, becomes the S/N reference
// and the thresholds; pure noise then gives a search without peaks, where the run stops.
TEST_F(ProcessMacro, NoiseWindowGivesTheThresholdsAndAnEmptySearchStops) {
    struct Case {
        const char* what;
        double first;
        double second;
        std::size_t lo;
        std::size_t hi;
    };
    const Case cases[] = {
        {"left to right", 1000.4, 3000.6, 1000, 3000},
        {"right to left", 3000.6, 1000.4, 1000, 3000},
        {"running past the last point", kPoints - 100.5, kPoints + 50.5, kPoints - 101, kPoints - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpectrumRecord& r = spectrum();
        cursorsAtPoints(c.first, c.second);
        const float* noise = r.samples.data() + c.lo;
        const std::size_t n = c.hi - c.lo + 1;
        const double m = sig::mean(noise, n);
        const double s = sig::stdDev(noise, n);
        popups().expectMessage("Peak Find Results", "No Peaks Found in Search Region");
        run();
        popups().finish();
        EXPECT_EQ(r.snOverride, 1);
        EXPECT_DOUBLE_EQ(r.snBaseline, m);
        EXPECT_DOUBLE_EQ(r.snSigma, s);
        EXPECT_NEAR(s, 1.0, 0.2);
        EXPECT_FLOAT_EQ(static_cast<float>(control(ANALYZE_FPRELTHRESD)), static_cast<float>(m + 6.0 * s));
        EXPECT_FLOAT_EQ(static_cast<float>(control(ANALYZE_FPNOISETHRESD)), static_cast<float>(m + 4.2 * s));
        EXPECT_EQ(r.peakCount, 0);
        EXPECT_LE(gPeakList2Panel, 0);
        EXPECT_EQ(gKendrickPanel, -1);
        EXPECT_FALSE(ui::isBusy());
    }
}

// With peaks found, the peak list stands 50 pixels right of the main window and the
// calibration panel 50 pixels below it: no screen area is known headless, so nothing moves them
// onto a screen. Two peaks are no Kendrick series: the run ends there with its message.
TEST_F(ProcessMacro, PlacesThePeakListRightAndTheCalibrationPanelBelowTheMainWindow) {
    SpectrumRecord& r = spectrum({{400.0, 5.0, 300.0, false}, {600.0, 5.0, 150.0, false}});
    cursorsAtPoints(kPoints - 3000.5, kPoints - 1000.5);
    popups().expectMessage(kNoSeriesTitle, kNoSeriesText);
    run();
    popups().finish();
    ASSERT_GT(r.peakCount, 0);
    ASSERT_GT(gPeakList2Panel, 0);
    int top = 0, left = 0, width = 0, height = 0;
    ui::getPanelTop(gMainPanel, top);
    ui::getPanelLeft(gMainPanel, left);
    ui::getPanelWidth(gMainPanel, width);
    ui::getPanelHeight(gMainPanel, height);
    int listTop = 0, listLeft = 0, calTop = 0, calLeft = 0;
    ui::getPanelTop(gPeakList2Panel, listTop);
    ui::getPanelLeft(gPeakList2Panel, listLeft);
    ui::getPanelTop(gCalibrationPanel, calTop);
    ui::getPanelLeft(gCalibrationPanel, calLeft);
    EXPECT_EQ(listTop, top);
    EXPECT_EQ(listLeft, left + width + 50);
    EXPECT_EQ(calTop, top + height + 50);
    EXPECT_EQ(calLeft, left);
    EXPECT_FALSE(ui::isBusy());
}

} // namespace
