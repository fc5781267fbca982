// Simple phasing of the phase window: the spectrum it leaves, the frequency view zoomed to the
// excitation band, and the five result texts on the window.
#include "transform/commands/simple_phase.h"

#include "windows/tests/window_test_env.h"

#include "program/scriptview_state.h"

#include "platform/ui/event_loop.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using window_test::WindowTest;

constexpr int kPhased = 2;

class SimplePhaseCommand : public WindowTest {
protected:
    // An 8192-point transient with an upward chirp of 100 to 400 kHz, cut to 4096 points by
    // one truncation of the script's 8192 and filled to 8192.
    SpectrumSlot& phaseWindow() {
        SpectrumRecord r = window_test::transient(8192);
        r.initialFrequency = 100000.0;
        r.finalFrequency = 400000.0;
        r.sweepRate = 150.0;
        r.phaseDelay = 0.0001;
        r.exciteDuration = 0.002;
        r.truncations = 1;
        r.zerofills = 1;
        gAcquiredPoints = 8192;
        SpectrumSlot& slot = open(kPhased, r);
        gCurrentSlot = 0; // another window is current
        gCurrentRecord = nullptr;
        return slot;
    }
    static bool shown(int panel, int control) {
        bool on = false;
        ui::getCtrlVisible(panel, control, on);
        return on;
    }
};

TEST_F(SimplePhaseCommand, WindowShowsTheAbsorptionSpectrumAndTheResults) {
    struct Case {
        int alternative;
        int iterate;
        const char* cTerm;
        const char* delay;
    };
    for (const Case& c : {Case{0, 0, "C Term 361", "Total_delay 0.000100"},
                          Case{1, 0, "C Term 361", "Total_delay 0.002100"}}) {
        SCOPED_TRACE(c.delay);
        SpectrumSlot& slot = phaseWindow();
        ui::setWaitCursor(true);
        simple_phase(&slot.spectrum, 1, c.alternative, c.iterate);

        EXPECT_EQ(slot.spectrum.pointCount, 4096);
        EXPECT_EQ(slot.spectrum.samples.size(), 4096u);
        EXPECT_EQ(slot.spectrum.domain, kDomainFrequency);
        EXPECT_EQ(slot.spectrum.phased, 1);
        EXPECT_TRUE(slot.spectrum.phasedRe.empty());
        EXPECT_EQ(gAcquiredPoints, 8192); // read, never written
        EXPECT_EQ(gPhasingMode, 1);
        EXPECT_EQ(gCurrentSlot, kPhased);
        EXPECT_EQ(slot.xAxisMode, kAxisFrequency);
        EXPECT_FALSE(ui::getWaitCursor());

        // Zoomed to the band in kHz, and that range stored.
        double lo = 0.0;
        double hi = 0.0;
        xRange(slot, lo, hi);
        EXPECT_NEAR(lo, 100.0, 0.5);
        EXPECT_NEAR(hi, 400.0, 0.5);
        EXPECT_DOUBLE_EQ(slot.setStart, slot.viewStart);
        EXPECT_DOUBLE_EQ(slot.setEnd, slot.viewEnd);

        const int panel = slot.panel;
        EXPECT_EQ(text(panel, PLOTPANEL_SCORE), "PhaseScore 0.000000");
        EXPECT_EQ(text(panel, PLOTPANEL_CTERM), c.cTerm);
        // No search ran, so there is no score to set the drop against.
        EXPECT_EQ(text(panel, PLOTPANEL_DROP), "Drop 0.000000");
        EXPECT_EQ(text(panel, PLOTPANEL_A), "Sweeprate 150.000000");
        EXPECT_EQ(text(panel, PLOTPANEL_B), c.delay);
        for (int control : {PLOTPANEL_SCORE, PLOTPANEL_CTERM, PLOTPANEL_DROP, PLOTPANEL_A, PLOTPANEL_B})
            EXPECT_TRUE(shown(panel, control)) << control;
        ui::discardPanel(slot.panel);
        slot = emptySpectrumSlot();
    }
}

TEST_F(SimplePhaseCommand, IterateCShowsTheWinningTrial) {
    SpectrumSlot& slot = phaseWindow();
    std::swap(slot.spectrum.initialFrequency, slot.spectrum.finalFrequency); // a downward sweep
    simple_phase(&slot.spectrum, 0, 0, 1);
    const std::string cTerm = text(slot.panel, PLOTPANEL_CTERM);
    const std::string score = text(slot.panel, PLOTPANEL_SCORE);
    ASSERT_EQ(cTerm.rfind("C Term ", 0), 0u);
    const int degrees = std::stoi(cTerm.substr(7));
    EXPECT_GE(degrees, -180);
    EXPECT_LE(degrees, 179);
    EXPECT_NE(score, "PhaseScore 0.000000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_A), "Sweeprate -150.000000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_DROP).rfind("Drop -", 0), 0u);
    double lo = 0.0;
    double hi = 0.0;
    xRange(slot, lo, hi);
    EXPECT_NEAR(lo, 100.0, 0.5);
    EXPECT_NEAR(hi, 400.0, 0.5);
}

} // namespace
