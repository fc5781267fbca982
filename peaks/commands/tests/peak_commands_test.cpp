#include "peaks/commands/commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "peaks/commands/peak_picker_commands.h"
#include "peaks_ui_test.h"
#include "platform/ui/event_loop.h"

#include "panels/plotting.h"

namespace {

using peaks_test::syntheticSpectrum;

constexpr int kPoints = 524288;

// A rectangle on the screen.
struct Rect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

class PeakCommands : public peaks_test::PeaksUiTest {
protected:
    void SetUp() override {
        PeaksUiTest::SetUp();
        gMainPanel = ui::loadPanel(0, "roroziri.uir", PARENT);
        ASSERT_GT(gMainPanel, 0);
        window = ui::loadPanel(gMainPanel, "plotting.uir", PLOTPANEL);
        ASSERT_GT(window, 0);
        ui::setPanelPos(window, 50, 4); // where the first spectrum window opens
    }

    // Lines at 400 and 600 in the current slot, shown on the m/z axis in window.
    SpectrumRecord& twoLines() {
        SpectrumRecord& r = makeCurrent(
            syntheticSpectrum(kPoints, 10.0, 1.0, {{400.0, 5.0, 300.0, false}, {600.0, 5.0, 150.0, false}}),
            310.0f);
        SpectrumSlot& slot = gSpectrumSlots[0];
        slot.panel = window;
        slot.setStart = 1.0;
        slot.setEnd = kPoints - 2.0;
        return r;
    }

    // The client area of a panel on the screen, or with its frame and title bar.
    static Rect client(int panel) {
        Rect r;
        int width = 0, height = 0, parent = 0;
        ui::getPanelTop(panel, r.top);
        ui::getPanelLeft(panel, r.left);
        ui::getPanelWidth(panel, width);
        ui::getPanelHeight(panel, height);
        ui::getPanelParent(panel, parent);
        if (parent > 0) {
            const Rect p = client(parent);
            r.top += p.top;
            r.left += p.left;
        }
        r.bottom = r.top + height;
        r.right = r.left + width;
        return r;
    }
    static Rect outer(int panel) {
        Rect r = client(panel);
        int titleBar = 0, frame = 0;
        ui::getPanelTitleBarThickness(panel, titleBar);
        ui::getPanelFrameThickness(panel, frame);
        return {r.top - titleBar, r.left - frame, r.bottom + frame, r.right + frame};
    }
    static void expectInside(const Rect& inner, const Rect& area) {
        EXPECT_GE(inner.top, area.top);
        EXPECT_GE(inner.left, area.left);
        EXPECT_LE(inner.bottom, area.bottom);
        EXPECT_LE(inner.right, area.right);
    }
    static bool overlap(const Rect& a, const Rect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }

    int window = 0;
};

TEST_F(PeakCommands, FindPeaksReportsTheTimeOfItsOwnSearch) {
    SpectrumRecord& r = twoLines();
    gPeakSearchStart = 300.0f;
    gPeakSearchEnd = 700.0f;
    gPeakSearchRangeChosen = 1;
    gPeakRelThreshold = 100.0f;
    gPeakNoiseThreshold = 25.0f;
    // The options panel's search button was pressed an hour ago.
    gPeakSearchStartTime = ui::timer() - 3600.0;
    const double before = ui::timer();
    findPeaksCommand();
    const double after = ui::timer();

    ASSERT_EQ(r.peakCount, 2);
    ASSERT_GT(gPeakList2Panel, 0);
    std::string report;
    ui::getCtrlVal(gPeakList2Panel, PEAKLIST2_PEAKSREPORT, report);
    int peaks = -1;
    double seconds = -1.0;
    ASSERT_EQ(std::sscanf(report.c_str(), "Traditional Peaklist Analysis revealed %i peaks in %lf seconds.",
                          &peaks, &seconds),
              2)
        << report;
    EXPECT_EQ(peaks, 2);
    EXPECT_GE(seconds, 0.0);
    EXPECT_LE(seconds, after - before);
}

TEST_F(PeakCommands, OptionsOpenBesideTheSpectrumAndThePeakListBelowBoth) {
    SpectrumRecord& r = twoLines();
    ui::setPanelSize(gMainPanel, 1100, 1240); // a taller main window
    ui::setPanelPos(window, 90, 36);          // where the third spectrum window opens
    // A frequency file: Find Peak Options fills the range from its band and shows the panel.
    r.domain = kDomainFrequencyFile;
    r.lowFreq = twoTermFrequency(r, 700.0);
    r.highFreq = twoTermFrequency(r, 300.0);
    peakSearchOptionsCommand();
    bool shown = false;
    ui::getPanelVisible(gPeakSearchPanel, shown);
    ASSERT_TRUE(shown);

    const Rect main = client(gMainPanel);
    const Rect spectrum = outer(window);
    const Rect options = outer(gPeakSearchPanel);
    EXPECT_GE(options.left, spectrum.right);                     // right of the spectrum window
    EXPECT_EQ(client(gPeakSearchPanel).top, client(window).top); // level with it
    expectInside(options, main);

    // The peak list opens below both, inside the main window.
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPRELTHRESD, 100.0);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPNOISETHRESD, 25.0);
    ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_NEWFIND, ui::EVENT_COMMIT);
    ASSERT_EQ(r.peakCount, 2);
    const Rect list = outer(gPeakList2Panel);
    EXPECT_FALSE(overlap(list, spectrum));
    EXPECT_FALSE(overlap(list, options));
    EXPECT_EQ(client(gPeakList2Panel).left, client(window).left);
    expectInside(list, main);

    // Shown with its notch table, the wider panel stays inside the main window.
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_USEEXCLUDE, 1);
    ui::callCtrlCallback(gPeakSearchPanel, ANALYZE_USEEXCLUDE, ui::EVENT_COMMIT);
    expectInside(outer(gPeakSearchPanel), main);

    // A panel already shown stays where the user put it.
    ui::setPanelPos(gPeakSearchPanel, 200, 300);
    peakSearchOptionsCommand();
    EXPECT_EQ(client(gPeakSearchPanel).top, 200);
    EXPECT_EQ(client(gPeakSearchPanel).left, 300);
}

TEST_F(PeakCommands, PanelsBesideAWindowNearTheEdgeStayInsideTheMainWindow) {
    SpectrumRecord& r = twoLines();
    r.domain = kDomainFrequencyFile;
    r.lowFreq = twoTermFrequency(r, 700.0);
    r.highFreq = twoTermFrequency(r, 300.0);
    ui::setPanelSize(gMainPanel, 880, 1100); // a narrower main window
    ui::setPanelPos(window, 400, 300);       // a window moved far to the right and down
    peakSearchOptionsCommand();
    const Rect main = client(gMainPanel);
    expectInside(outer(gPeakSearchPanel), main);
    ASSERT_EQ(reloadPeakListPanels(), 0);
    expectInside(outer(gPeakList2Panel), main);
}

} // namespace
