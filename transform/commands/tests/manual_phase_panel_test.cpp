// "Manual Phasing Control": recalculation from the knobs, the digit fields, the zero term
// from the cross cursor, the flip and shift options, and View > "Phase Panel".
#include "transform/commands/manual_phase_panel.h"
#include "transform/commands/transform_callbacks.h"

#include "transform/manual_phasing.h"

#include "program/stand_ins.h"
#include "transform/commands/tests/phasing_test_env.h"
#include "windows/graph_events.h"
#include "windows/tests/window_test_env.h"

#include "platform/ui/user_input.h"

#include "panels/phase.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using window_test::WindowTest;

using phasing_test::kCompanion;
using phasing_test::kPhased;
// Drives the manual phasing panel as a user would and checks what reaches the two traces and the
// phased record. The fixture loads the panel, and phasingSet fills a phased window and a companion
// and points the phasing globals at them. A test then stores terms with set, triggers the work
// with move or press, and compares the copies that trace returns. The phased window shows the
// absorption, and the companion shows the phase difference between neighbouring points.
constexpr int kPoints = 1024;

class ManualPhasePanel : public phasing_test::PhasingWindowTest {
protected:
    void SetUp() override {
        PhasingWindowTest::SetUp();
        gManualPhasePanel = ui::loadPanel(0, "phase.uir", MPHASE);
        ASSERT_GT(gManualPhasePanel, 0);
        ui::displayPanel(gManualPhasePanel);
    }

    // The phased window, holding both halves of a transform, and its companion.
    SpectrumRecord& phasingSet(int points = kPoints, bool halves = true) {
        // Without the two halves the record is a plain magnitude spectrum, which the
        // incomplete-set test needs.
        SpectrumRecord r = window_test::magnitudeSpectrum(points);
        if (halves) {
            r.phasedRe = sig::FloatArray::uninitialized(static_cast<std::size_t>(points));
            r.phasedIm = sig::FloatArray::uninitialized(static_cast<std::size_t>(points));
            for (int i = 0; i < points; ++i) {
                // The two halves repeat with different periods, 101 and 89 points, so they do not
                // run in step and a swap of the two would show.
                r.phasedRe[static_cast<std::size_t>(i)] = static_cast<float>((i * 37) % 101) - 50.0f;
                r.phasedIm[static_cast<std::size_t>(i)] = static_cast<float>((i * 29) % 89) - 44.0f;
            }
        }
        SpectrumSlot& phased = open(kPhased, std::move(r));
        open(kCompanion, window_test::magnitudeSpectrum(points));
        // Set again on each call, so a test that has cleared one of these globals can build a
        // complete set once more.
        gPhaseSlot = kPhased;
        gPhaseCompanionSlot = kCompanion;
        gPhasingMode = 1;
        return phased.spectrum;
    }

    // Stores a value without acting as the user. The tests rely on this to prepare several terms
    // before one recalculation, while move and press go through simulated user input and so
    // trigger the panel's response.
    static void set(int control, double value) { ui::setCtrlVal(gManualPhasePanel, control, value); }
    static void set(int control, int value) { ui::setCtrlVal(gManualPhasePanel, control, value); }
    static void move(int control, double value) { ui::userSetCtrlVal(gManualPhasePanel, control, value); }
    static void move(int control, int value) { ui::userSetCtrlVal(gManualPhasePanel, control, value); }
    static void press(int control) { ui::userPressButton(gManualPhasePanel, control); }
    static double value(int control) {
        double v = 0.0;
        ui::getCtrlVal(gManualPhasePanel, control, v);
        return v;
    }
    static int digit(int control) {
        int v = 0;
        ui::getCtrlVal(gManualPhasePanel, control, v);
        return v;
    }
    static bool visible() {
        bool on = false;
        ui::getPanelVisible(gManualPhasePanel, on);
        return on;
    }
    // Returns a copy, so a trace taken before a recalculation can still be compared after it.
    static std::vector<float> trace(int index) {
        const sig::FloatArray& s = slotAt(index).spectrum.samples;
        return std::vector<float>(s.begin(), s.end());
    }

    // The panel's terms for the quadratic model: A = 1.5e-9, B = 2e-3, f0 = 250 kHz, mode 3.
    static void modelTerms() {
        set(MPHASE_SECOND, 1.5);
        set(MPHASE_EXP_2, -9);
        set(MPHASE_FIRST, 2.0);
        set(MPHASE_EXP, -3);
        set(MPHASE_FINALFREQ, 250.0);
        set(MPHASE_MODE, 3);
    }
};

TEST_F(ManualPhasePanel, KnobMoveWritesTheModelAndStoresTheTerms) {
    const SpectrumRecord& record = phasingSet();
    modelTerms();
    move(MPHASE_ZERO, 0.5);

    EXPECT_DOUBLE_EQ(record.zeroOrderPhase, 0.5);
    // 0.5 rad is 28.65 degrees, which the record keeps as the whole number 29.
    EXPECT_EQ(record.zeroOrderDegrees, 29);
    EXPECT_DOUBLE_EQ(record.firstOrderPhase, 2.0e-3);
    EXPECT_DOUBLE_EQ(record.secondOrderPhase, 1.5e-9);
    EXPECT_DOUBLE_EQ(value(MPHASE_A), 1.5e-9);
    EXPECT_EQ(record.phasedIntercept, 0);
    EXPECT_EQ(digit(MPHASE_ZINTEGER), 0);
    EXPECT_EQ(digit(MPHASE_ZTENTHS), 5);

    const double h = record.bandwidth / kPoints;
    // The panel holds a mantissa and an exponent for the two higher terms and the frequency in
    // kHz, so 1.5 with -9 becomes 1.5e-9 and 250 becomes 250.0e3 Hz. The first-order term enters
    // with a minus sign.
    const auto model = [&](int i) {
        const double f = i * h;
        return 1.5e-9 * (f - 250.0e3) * (f - 250.0e3) - 2.0e-3 * f + 0.5;
    };
    const std::vector<float> absorption = trace(kPhased);
    const std::vector<float> difference = trace(kCompanion);
    ASSERT_EQ(absorption.size(), static_cast<std::size_t>(kPoints));
    for (int i = 0; i < kPoints; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // This is the real part of the complex point after it has been turned by the model's
        // phase.
        const double a = record.phasedRe[k] * std::cos(model(i)) - record.phasedIm[k] * std::sin(model(i));
        ASSERT_NEAR(absorption[k], a, 1e-4) << i;
        // Points 0 to 1021 hold the phase at i minus the phase at i + 1, while the last two, 1022
        // and 1023, hold the phase itself.
        const double d = i < kPoints - 2 ? model(i) - model(i + 1) : model(i);
        // The traces are stored as floats, so the tolerance grows with the size of the value.
        ASSERT_NEAR(difference[k], d, 1e-5 * (1.0 + std::fabs(d))) << i;
    }
}

TEST_F(ManualPhasePanel, SecondExponentWaitsForTheNextRecalculation) {
    const SpectrumRecord& record = phasingSet();
    modelTerms();
    // The knob already stands at 2.0, yet the move still recalculates, which gives a valid trace
    // to compare with.
    move(MPHASE_FIRST, 2.0);
    const std::vector<float> before = trace(kPhased);

    move(MPHASE_EXP_2, -8);
    // Commit events on the knobs must not recalculate either, so the comparison below covers the
    // exponent change and both commits together.
    ui::userControlEvent(gManualPhasePanel, MPHASE_SECOND, ui::EVENT_COMMIT, 0, 0);
    ui::userControlEvent(gManualPhasePanel, MPHASE_ZERO, ui::EVENT_COMMIT, 0, 0);
    EXPECT_EQ(trace(kPhased), before);
    EXPECT_DOUBLE_EQ(record.secondOrderPhase, 1.5e-9);

    // The readers of double-precision data press Recalculate by name.
    const ui::CtrlCallbackFn recalculate = ui::findControlCallback("ManualPhase_Callback");
    ASSERT_NE(recalculate, nullptr);
    recalculate(gManualPhasePanel, MPHASE_RECAL, ui::EVENT_COMMIT, nullptr, 0, 0);
    // The mantissa 1.5 now meets the exponent -8 that was waiting on the panel.
    EXPECT_DOUBLE_EQ(record.secondOrderPhase, 1.5e-8);
    EXPECT_NE(trace(kPhased), before);
}

TEST_F(ManualPhasePanel, LimitLeavesTheRestAtZero) {
    phasingSet();
    modelTerms();
    set(MPHASE_LIMIT, 1);
    set(MPHASE_PROCESS1, 100);
    set(MPHASE_PROCESS2, 200);
    press(MPHASE_RECAL);

    // The settings take the combined values in plain units, with the exponents already applied and
    // the frequency in Hz.
    ManualPhaseSettings s;
    s.secondOrder = 1.5e-9;
    s.firstOrder = 2.0e-3;
    s.mode = 3;
    s.finalFrequency = 250.0e3;
    const std::vector<float> absorption = trace(kPhased);
    const std::vector<float> difference = trace(kCompanion);
    for (int i = 0; i < kPoints; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // The limits form a half-open range: points 100 to 199 are phased, and point 200 is
        // already zero.
        if (i < 100 || i >= 200) {
            ASSERT_EQ(absorption[k], 0.0f) << i;
            ASSERT_EQ(difference[k], 0.0f) << i;
        } else {
            ASSERT_NE(absorption[k], 0.0f) << i;
        }
    }
    // Point 199 is the last one inside the limits, and it holds the phase itself, not a difference
    // from point 200.
    EXPECT_FLOAT_EQ(difference[199],
                    static_cast<float>(manualPhaseAt(s, window_test::kBandwidth, kPoints, 199)));
}

TEST_F(ManualPhasePanel, DigitFieldsFollowAndSetTheKnob) {
    const SpectrumRecord& record = phasingSet();
    modelTerms();
    // The value is rounded to three decimals, -1.235, before it is split, which is why the
    // thousandths show -5 and not -4. Each non-zero digit carries the sign.
    move(MPHASE_SECOND, -1.2346);
    EXPECT_EQ(digit(MPHASE_SINTEGER), -1);
    EXPECT_EQ(digit(MPHASE_STENTHS), -2);
    EXPECT_EQ(digit(MPHASE_SHUNDREDTHS), -3);
    EXPECT_EQ(digit(MPHASE_STHOUSANDTHS), -5);

    // The field already shows -5, but moving it rebuilds the knob from its digits: -1 - 0.2 - 0.03
    // - 0.005 = -1.235. The fourth decimal is lost.
    move(MPHASE_STHOUSANDTHS, -5);
    EXPECT_NEAR(value(MPHASE_SECOND), -1.235, 1e-12);
    EXPECT_NEAR(record.secondOrderPhase, -1.235e-9, 1e-21);

    // A digit field turns its own knob and recalculates.
    move(MPHASE_FIRST, 2.0);
    move(MPHASE_FTENTHS, 7);
    EXPECT_NEAR(value(MPHASE_FIRST), 2.7, 1e-12);
    EXPECT_NEAR(record.firstOrderPhase, 2.7e-3, 1e-15);
    move(MPHASE_ZERO, -10.0);
    EXPECT_EQ(digit(MPHASE_ZINTEGER), -10);
    // The tenths field is still 0 after this move, so the knob goes to -9.0 first, and -3 tenths
    // then bring it to -9.3.
    move(MPHASE_ZINTEGER, -9);
    move(MPHASE_ZTENTHS, -3);
    EXPECT_NEAR(record.zeroOrderPhase, -9.3, 1e-12);
}

TEST_F(ManualPhasePanel, CrossCursorSetsTheZeroTerm) {
    struct Case {
        int points;
        int axis;
        double x;
        int expected;
    };
    // A million points over the 1 MHz bandwidth lie 1 Hz apart, so a cursor at 500 kHz is point
    // 500000. On the point axis the cursor position is the index itself, and the time axis gives
    // 0.
    for (const Case& c : {Case{1000000, kAxisFrequency, 500.0, 500000}, Case{kPoints, kAxisPoint, 123.0, 123},
                          Case{kPoints, kAxisTime, 0.2, 0}}) {
        SpectrumRecord& record = phasingSet(c.points);
        record.detectMode = 0;
        slotAt(kPhased).xAxisMode = c.axis;
        // The graph is redrawn in the new axis mode before the cursor is placed, since the
        // cursor's x is in that axis's units.
        Update_Display(slotAt(kPhased), kPhased);
        const std::vector<float> before = trace(kPhased);
        ui::setGraphCursor(slotAt(kPhased).panel, PLOTPANEL_GRAPH, kCrossCursor, c.x, 0.0);
        set(MPHASE_ZEROVAL, -1);
        // The field was set to -1 beforehand, so the 0 expected on the time axis has to come from
        // this press.
        press(MPHASE_GETLOCK);
        EXPECT_EQ(digit(MPHASE_ZEROVAL), c.expected) << c.axis;
        EXPECT_EQ(trace(kPhased), before) << "no recalculation";
    }
}

TEST_F(ManualPhasePanel, ForceFlipNegatesBothTraces) {
    phasingSet();
    modelTerms();
    press(MPHASE_RECAL);
    const std::vector<float> absorption = trace(kPhased);
    const std::vector<float> difference = trace(kCompanion);
    set(MPHASE_FLIP, 1);
    press(MPHASE_RECAL);
    for (std::size_t i = 0; i < absorption.size(); ++i) {
        // Changing the sign of a float is exact, so the comparison needs no tolerance.
        ASSERT_EQ(trace(kPhased)[i], -absorption[i]) << i;
        ASSERT_EQ(trace(kCompanion)[i], -difference[i]) << i;
    }
}

TEST_F(ManualPhasePanel, DoNotPhaseDataOnlyShiftsTheCurrentTrace) {
    SpectrumRecord& record = phasingSet();
    // These terms differ from those modelTerms puts on the panel, so any write to the record would
    // show below.
    record.zeroOrderPhase = 1.25;
    record.firstOrderPhase = 3.0e-4;
    record.secondOrderPhase = 6.0e-10;
    record.phasedIntercept = 17;
    // The shift acts on the current window, so the phased window is made current here.
    gCurrentSlot = kPhased;
    const std::vector<float> before = trace(kPhased);
    const std::vector<float> companion = trace(kCompanion);
    modelTerms();
    set(MPHASE_NOPHASE, 1);
    set(MPHASE_BLSHIFT, 5.0);
    press(MPHASE_RECAL); // Shift data clear: nothing
    EXPECT_EQ(trace(kPhased), before);

    set(MPHASE_SHIFT, 1);
    press(MPHASE_RECAL);
    const std::vector<float> after = trace(kPhased);
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(after[i], before[i] + 5.0f) << i;
    // The companion is not the current window and keeps its trace.
    EXPECT_EQ(trace(kCompanion), companion);
    EXPECT_EQ(record.zeroOrderPhase, 1.25);
    EXPECT_EQ(record.firstOrderPhase, 3.0e-4);
    EXPECT_EQ(record.secondOrderPhase, 6.0e-10);
    EXPECT_EQ(record.phasedIntercept, 17);
}

TEST_F(ManualPhasePanel, WithoutACompletePhasingSetNothingChanges) {
    enum class Missing { Set, Companion, Halves };
    for (const Missing missing : {Missing::Set, Missing::Companion, Missing::Halves}) {
        // The set is rebuilt on each pass, so one missing part does not carry over to the next
        // case.
        SpectrumRecord& record = phasingSet(kPoints, missing != Missing::Halves);
        if (missing == Missing::Set)
            gPhaseSlot = -1;
        if (missing == Missing::Companion)
            gPhaseCompanionSlot = -1;
        record.zeroOrderPhase = 0.25;
        const std::vector<float> phased = trace(kPhased);
        const std::vector<float> companion = trace(kCompanion);
        modelTerms();
        // A knob move on an incomplete set does nothing and shows no message; the message is
        // expected just for the button press that follows.
        move(MPHASE_ZERO, 1.0);
        // Recalculate says why it does nothing.
        popups().expectMessage(kNoPhasedTransformTitle, kNoPhasedTransformText);
        press(MPHASE_RECAL);
        EXPECT_EQ(trace(kPhased), phased);
        EXPECT_EQ(trace(kCompanion), companion);
        // Neither the move to 1.0 nor the press has stored a new zero term.
        EXPECT_EQ(record.zeroOrderPhase, 0.25);
        if (missing == Missing::Set) {
            set(MPHASE_ZEROVAL, 42);
            // With no phased window there is no cursor to read, so the field keeps its 42.
            press(MPHASE_GETLOCK);
            EXPECT_EQ(digit(MPHASE_ZEROVAL), 42);
        }
    }
}

TEST_F(ManualPhasePanel, ViewMenuShowsThePanelAndItsButtonsHideIt) {
    EXPECT_TRUE(menuCallbackAvailable("PhasePanelCallback"));
    // SetUp leaves the panel displayed, so it is hidden first to let the menu item prove that it
    // shows it.
    ui::hidePanel(gManualPhasePanel);
    // The value -1 stands for closing the panel from its own frame, not with one of its buttons.
    for (const int close : {MPHASE_CLOSE_B, MPHASE_OPTIMIZE, -1}) {
        ui::userSelectMenuItem(gMainMenuBar, PARENTMENU_VIEW_PHASE);
        EXPECT_TRUE(visible());
        if (close < 0)
            ui::userClosePanel(gManualPhasePanel);
        else
            press(close);
        EXPECT_FALSE(visible()) << close;
    }
}

} // namespace
