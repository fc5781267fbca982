// The phase-parameter calculator of the manual phasing panel and the "Phase Manual" panel:
// their fields, the phase-parameter file and the constant iteration of the phase window.
#include "transform/commands/phase_parameter_panel.h"
#include "transform/commands/transform_callbacks.h"

#include "program/transform_state.h"
#include "transform/tests/script_file.h"

#include "program/stand_ins.h"
#include "windows/tests/window_test_env.h"

#include "panels/phase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using transform_test::ScriptFile;
using window_test::WindowTest;

// Drives the two phasing panels through their callbacks and checks the fields, the phased record
// and the globals they leave behind. Values in "Phase Manual" are calculated, loaded from a file
// or iterated there; Fill copies them to the manual phasing panel, and Apply moves the terms on to
// the knobs and the phased record. The fixture's phaseWindow supplies the spectrum and points
// gPhaseSlot at it, which the bandwidth lookup and the iteration depend on. Popups that a load
// brings up are announced before the callback is pressed.
constexpr int kPhased = 4;
constexpr const char* kLoadTitle = "Select File with Thermo Phase Parameters.";

constexpr int kCompanion = 5;

class PhaseParameterPanel : public WindowTest {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can take both panel ids
    // as valid.
    void SetUp() override {
        WindowTest::SetUp();
        registerTransformCallbacks();
        ASSERT_TRUE(bindStandInCallbacks("phase.uir"));
        gManualPhasePanel = ui::loadPanel(0, "phase.uir", MPHASE);
        gPhaseParamPanel = ui::loadPanel(0, "phase.uir", PHASEMAN);
        ASSERT_GT(gManualPhasePanel, 0);
        ASSERT_GT(gPhaseParamPanel, 0);
        gWorkerCount = 2;
    }

    static void set(int panel, int control, double value) { ui::setCtrlVal(panel, control, value); }
    // Separate from set because the argument type picks the setCtrlVal overload: an int passed
    // through set would arrive as a double.
    static void setInt(int panel, int control, int value) { ui::setCtrlVal(panel, control, value); }
    static int flag(int panel, int control) { return ui::ctrlInt(panel, control); }
    static bool dimmed(int panel, int control) {
        bool d = false;
        ui::getCtrlDimmed(panel, control, d);
        return d;
    }
    // Calls the callback directly with no callback data and zero event data; the event defaults to
    // a commit, the one the buttons act on.
    static int press(ui::CtrlCallbackFn fn, int panel, int control, int event = ui::EVENT_COMMIT) {
        return fn(panel, control, event, nullptr, 0, 0);
    }
    // The controls of "Phase Manual" share one callback, which tells them apart by the control id.
    static int manual(int control) { return press(PhaseManual_callback, gPhaseParamPanel, control); }

    // Every value field of "Phase Manual", the mode and the dimmed fields.
    static std::vector<double> phaseManualState() {
        // The order matters to callers that index the result: the bandwidth is element 5. Flags
        // and dimming are stored as 0 or 1 so that one vector comparison covers the whole panel.
        std::vector<double> out;
        for (const int c :
             {PHASEMAN_INITFREQ, PHASEMAN_FINALFREQ, PHASEMAN_DELAY, PHASEMAN_EXTIME, PHASEMAN_SWEEP,
              PHASEMAN_BANDWIDTH, PHASEMAN_ACALC, PHASEMAN_BCALC, PHASEMAN_CCALC})
            out.push_back(number(gPhaseParamPanel, c));
        out.push_back(flag(gPhaseParamPanel, PHASEMAN_MODE));
        out.push_back(flag(gPhaseParamPanel, PHASEMAN_DELAYF));
        out.push_back(dimmed(gPhaseParamPanel, PHASEMAN_EXTIME) ? 1 : 0);
        out.push_back(dimmed(gPhaseParamPanel, PHASEMAN_SWEEP) ? 1 : 0);
        return out;
    }

    // Fills "Phase Manual" with values none of which a load or a calculation gives.
    static void fillPhaseManual() {
        set(gPhaseParamPanel, PHASEMAN_INITFREQ, 11.0);
        set(gPhaseParamPanel, PHASEMAN_FINALFREQ, 22.0);
        set(gPhaseParamPanel, PHASEMAN_DELAY, 0.33);
        set(gPhaseParamPanel, PHASEMAN_EXTIME, 4.4);
        set(gPhaseParamPanel, PHASEMAN_SWEEP, 55.0);
        set(gPhaseParamPanel, PHASEMAN_BANDWIDTH, 66.0);
        set(gPhaseParamPanel, PHASEMAN_CCALC, 0.77);
        setInt(gPhaseParamPanel, PHASEMAN_MODE, 1);
        // Setting the value is followed by the mode callback so that the dimming agrees with mode
        // 1 before a snapshot is taken.
        manual(PHASEMAN_MODE);
    }

    // The phase window: a 1024-point spectrum at 1 MHz whose phased halves give the largest
    // absorption at 60 degrees for the phase curve of 100 .. 300 kHz at 150 Hz/us, delay 0.2 ms
    // and no time correction.
    SpectrumSlot& phaseWindow(bool halves = true) {
        // Pass halves = false for a spectrum without phasedRe and phasedIm. Calling this also
        // resets gPhaseSlot, so a test that wants no phase window must clear it afterwards.
        constexpr int kN = 1024;
        SpectrumRecord r = window_test::magnitudeSpectrum(kN);
        r.relativeX = -1.0;
        if (halves) {
            r.phasedRe = sig::FloatArray::zeros(kN);
            r.phasedIm = sig::FloatArray::zeros(kN);
            const double h = r.bandwidth / kN;
            for (int i = 0; i < kN; ++i) {
                // Points are 1.0e6 / 1024 = 976.5625 Hz apart.
                const double f = i * h;
                // The rate of 150 Hz/us is 150.0e6 Hz/s here, and the delay is in seconds. The
                // quadratic term is centred on the final frequency, 300 kHz, and the closing pi /
                // 3 is the constant that the iteration has to find.
                const double phase = std::numbers::pi / 150.0e6 * (f - 300.0e3) * (f - 300.0e3) -
                                     2.0 * std::numbers::pi * 0.2e-3 * f + std::numbers::pi / 3.0;
                r.phasedRe[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(phase));
                // With the minus sign the pair is exp(-i * phase). Turning it forward by the same
                // phase gives (1, 0) at every point, so the absorption peaks when the constant is
                // pi / 3.
                r.phasedIm[static_cast<std::size_t>(i)] = static_cast<float>(-std::sin(phase));
            }
        }
        SpectrumSlot& slot = open(kPhased, r);
        slot.inUse = 1;
        gPhaseSlot = kPhased;
        return slot;
    }

    static void iterationInputs() {
        set(gPhaseParamPanel, PHASEMAN_INITFREQ, 100.0);
        set(gPhaseParamPanel, PHASEMAN_FINALFREQ, 300.0);
        set(gPhaseParamPanel, PHASEMAN_DELAY, 0.2);
        set(gPhaseParamPanel, PHASEMAN_SWEEP, 150.0);
        set(gPhaseParamPanel, PHASEMAN_BANDWIDTH, 1000.0);
        setInt(gPhaseParamPanel, PHASEMAN_DELAYF, 0);
        setInt(gPhaseParamPanel, PHASEMAN_MODE, 1);
    }
};

// Both buttons must reach the same three terms, one starting from the sweep rate and the other
// from the excitation time.
TEST_F(PhaseParameterPanel, CalculatorDerivesTimeOrRateAndTheTerms) {
    const int p = gManualPhasePanel;
    set(p, MPHASE_INITFREQ, 700.0);
    set(p, MPHASE_FINALFREQ, 100.0);
    set(p, MPHASE_SWEEP, -150.0);
    set(p, MPHASE_DELAY, 0.5);
    set(p, MPHASE_BANDWIDTH, 1000.0);
    setInt(p, MPHASE_DELAYF, 1);

    press(UseSweepTime_callback, p, MPHASE_USESWEEP, ui::EVENT_VAL_CHANGED);
    EXPECT_EQ(number(p, MPHASE_EXTIME), 0.0) << "only a commit acts";

    press(UseSweepTime_callback, p, MPHASE_USESWEEP);
    // The signs cancel: (100 - 700) kHz / -150 Hz/us = 4 ms.
    EXPECT_NEAR(number(p, MPHASE_EXTIME), 4.0, 1e-12);
    EXPECT_DOUBLE_EQ(number(p, MPHASE_ACALC), std::numbers::pi / -1.5e8);
    // With the delay flag set, 1 us comes off the 0.5 ms delay before it enters the first-order
    // term.
    EXPECT_DOUBLE_EQ(number(p, MPHASE_BCALC), 2.0 * std::numbers::pi * (0.5e-3 - 1.0e-6));
    EXPECT_NEAR(number(p, MPHASE_CCALC), -1.343904, 1e-6);

    set(p, MPHASE_SWEEP, 0.0);
    set(p, MPHASE_EXTIME, 4.0);
    // The rate was zeroed above, so it has to be rebuilt from the time: -600 kHz / 4 ms = -150
    // Hz/us. This panel keeps the sign of a downward sweep.
    press(UseExciteTime_callback, p, MPHASE_USEEXTIME);
    EXPECT_NEAR(number(p, MPHASE_SWEEP), -150.0, 1e-9);
    EXPECT_DOUBLE_EQ(number(p, MPHASE_ACALC), std::numbers::pi / -1.5e8);
    EXPECT_NEAR(number(p, MPHASE_CCALC), -1.343904, 1e-6);
}

// The two buttons differ only in the zero-order knob: the first overwrites 0.75 with the
// calculated -1.25, the second leaves 0.75 alone.
TEST_F(PhaseParameterPanel, ApplyPutsTheTermsIntoTheKnobsApply2KeepsTheZeroOrder) {
    struct Case {
        ui::CtrlCallbackFn button;
        double zero;
    };
    // A phasing set ready for the recalculation that Apply runs.
    const SpectrumSlot& phased = phaseWindow();
    open(kCompanion, window_test::magnitudeSpectrum(1024));
    gPhaseCompanionSlot = kCompanion;
    for (const Case c : {Case{ApplyPhase_callback, -1.25}, Case{ApplyPhase2_callback, 0.75}}) {
        const int p = gManualPhasePanel;
        set(p, MPHASE_ACALC, 1.5);
        set(p, MPHASE_BCALC, 2.5);
        set(p, MPHASE_CCALC, -1.25);
        set(p, MPHASE_ZERO, 0.75);
        // Cleared on both passes, otherwise the digits left by the first button would satisfy the
        // checks for the second.
        setInt(p, MPHASE_SINTEGER, 0);
        setInt(p, MPHASE_STENTHS, 0);
        press(c.button, p, MPHASE_APPLYPHASE);
        EXPECT_EQ(number(p, MPHASE_SECOND), 1.5);
        EXPECT_EQ(number(p, MPHASE_A), 1.5);
        EXPECT_EQ(number(p, MPHASE_FIRST), 2.5);
        EXPECT_EQ(number(p, MPHASE_ZERO), c.zero);
        // Recalculated as for a move of the second-order knob: the terms go to the phased
        // record and only that knob's digit fields show its new value.
        EXPECT_EQ(phased.spectrum.secondOrderPhase, 1.5);
        EXPECT_EQ(phased.spectrum.firstOrderPhase, 2.5);
        EXPECT_EQ(phased.spectrum.zeroOrderPhase, c.zero);
        // The knob value 1.5 splits into integer digit 1 and tenths digit 5.
        EXPECT_EQ(flag(p, MPHASE_SINTEGER), 1);
        EXPECT_EQ(flag(p, MPHASE_STENTHS), 5);
        // The first-order knob now holds 2.5, yet its integer digit stays 0 because the refresh
        // covers the second-order digits alone.
        EXPECT_EQ(flag(p, MPHASE_FINTEGER), 0);
    }
}

TEST_F(PhaseParameterPanel, FillCopiesPhaseManualAndTheWindowsBandwidth) {
    phaseWindow();
    const int from = gPhaseParamPanel;
    const int to = gManualPhasePanel;
    const std::pair<int, int> fields[] = {
        {PHASEMAN_INITFREQ, MPHASE_INITFREQ}, {PHASEMAN_FINALFREQ, MPHASE_FINALFREQ},
        {PHASEMAN_DELAY, MPHASE_DELAY},       {PHASEMAN_EXTIME, MPHASE_EXTIME},
        {PHASEMAN_SWEEP, MPHASE_SWEEP},       {PHASEMAN_ACALC, MPHASE_ACALC},
        {PHASEMAN_BCALC, MPHASE_BCALC},       {PHASEMAN_CCALC, MPHASE_CCALC}};
    // The increment comes before the value is used, so the fields get 2 to 9. Distinct values
    // expose a pair of fields copied crosswise.
    double v = 1.0;
    for (const auto& [source, target] : fields)
        set(from, source, v += 1.0);
    set(from, PHASEMAN_BANDWIDTH, 5.0);
    setInt(from, PHASEMAN_DELAYF, 1);

    press(FillPanel_callback, to, MPHASE_FILL);

    for (const auto& [source, target] : fields)
        EXPECT_EQ(number(to, target), number(from, source)) << target;
    EXPECT_EQ(flag(to, MPHASE_DELAYF), 1);
    // The source panel holds 5.0, so 1000 can only come from the phase window: 1.0e6 Hz shown in
    // kHz.
    EXPECT_EQ(number(to, MPHASE_BANDWIDTH), 1000.0) << "the window's bandwidth in kHz";
}

// Mode 0 derives the rate from the time, mode 1 the time from the rate. The derived field starts
// at 0 and the constant at 9, so leftovers cannot pass for results.
TEST_F(PhaseParameterPanel, ModeDimsTheDerivedFieldAndCalculateFillsIt) {
    phaseWindow();
    struct Case {
        int mode;
        int derived;
        int entered;
        double enteredValue;
        double expected;
    };
    // 700 -> 100 kHz: 600 kHz in 4 ms is 150 Hz/us.
    const Case cases[] = {{0, PHASEMAN_SWEEP, PHASEMAN_EXTIME, 4.0, 150.0},
                          {1, PHASEMAN_EXTIME, PHASEMAN_SWEEP, 150.0, 4.0}};
    for (const Case& c : cases) {
        const int p = gPhaseParamPanel;
        set(p, PHASEMAN_INITFREQ, 700.0);
        set(p, PHASEMAN_FINALFREQ, 100.0);
        set(p, PHASEMAN_DELAY, 0.5);
        set(p, PHASEMAN_CCALC, 9.0);
        set(p, c.derived, 0.0);
        set(p, c.entered, c.enteredValue);
        setInt(p, PHASEMAN_MODE, c.mode);
        manual(PHASEMAN_MODE);
        EXPECT_TRUE(dimmed(p, c.derived)) << c.mode;
        EXPECT_FALSE(dimmed(p, c.entered)) << c.mode;

        manual(PHASEMAN_CALCULATE);
        EXPECT_NEAR(number(p, c.derived), c.expected, 1e-9) << c.mode;
        EXPECT_EQ(number(p, c.entered), c.enteredValue);
        // The sweep runs downward, but this panel works with a positive rate, so the second-order
        // term is positive, unlike in the other calculator.
        EXPECT_DOUBLE_EQ(number(p, PHASEMAN_ACALC), std::numbers::pi / 1.5e8);
        EXPECT_DOUBLE_EQ(number(p, PHASEMAN_BCALC), 2.0 * std::numbers::pi * 0.5e-3);
        // Calculate resets the constant to 0; finding it is left to the iteration.
        EXPECT_EQ(number(p, PHASEMAN_CCALC), 0.0);
        EXPECT_EQ(number(p, PHASEMAN_BANDWIDTH), 1000.0);
    }
}

TEST_F(PhaseParameterPanel, LoadReadsTheFileIntoThePanel) {
    phaseWindow();
    fillPhaseManual();
    // A key may follow other text on its line, and its value may stand on the next line, as the
    // delay of 0.5 does here.
    const ScriptFile file({"Thermo parameters", "FTWFHIF = 700.5", "FTWFLOF = 100.25", "x FTDDelay = ", "0.5",
                           "ftexwflength[ftcmodemsr] = 2.5"},
                          "thermo");
    popups().expectFileSelect(kLoadTitle, ui::VAL_EXISTING_FILE_SELECTED, file.path());
    manual(PHASEMAN_LOAD);

    const int p = gPhaseParamPanel;
    EXPECT_EQ(number(p, PHASEMAN_INITFREQ), 700.5);
    EXPECT_EQ(number(p, PHASEMAN_FINALFREQ), 100.25);
    EXPECT_EQ(number(p, PHASEMAN_DELAY), 0.5);
    EXPECT_EQ(number(p, PHASEMAN_EXTIME), 2.5);
    // The panel was in mode 1 before; loading an excitation time switches it to mode 0 and dims
    // the rate.
    EXPECT_EQ(flag(p, PHASEMAN_MODE), 0) << "Use Time";
    EXPECT_TRUE(dimmed(p, PHASEMAN_SWEEP));
    EXPECT_FALSE(dimmed(p, PHASEMAN_EXTIME));
    EXPECT_EQ(number(p, PHASEMAN_BANDWIDTH), 1000.0);
    // A load does not derive the rate: the old 55.0 stays in the field.
    EXPECT_EQ(number(p, PHASEMAN_SWEEP), 55.0);
}

TEST_F(PhaseParameterPanel, LoadWithoutAUsableFile) {
    phaseWindow();
    // The key without spaces around its equals sign is not taken up, so the delay keeps its 0.33.
    const ScriptFile noKeys({"Thermo parameters", "FTDDelay=3"}, "thermo");
    struct Case {
        const char* name;
        int status;
        std::string path;
        bool bandwidthSet;
        std::string message; // told in a "File Error" box; none when empty
    };
    // A file that cannot be opened (gone since it was picked, or not to be read) is told.
    const std::string missing = noKeys.path() + ".missing";
    const Case cases[] = {
        {"cancelled", ui::VAL_NO_FILE_SELECTED, "", false, ""},
        {"missing file", ui::VAL_EXISTING_FILE_SELECTED, missing, false,
         "Could not read the file " + missing + ": No such file or directory"},
        {"no keys", ui::VAL_EXISTING_FILE_SELECTED, noKeys.path(), true, ""},
    };
    for (const Case& c : cases) {
        fillPhaseManual();
        std::vector<double> expected = phaseManualState();
        // A file that opens but yields no keys still gets the window's bandwidth filled in; a
        // cancelled or failed load changes nothing, the mode included.
        if (c.bandwidthSet)
            expected[5] = 1000.0;
        popups().expectFileSelect(kLoadTitle, c.status, c.path);
        if (!c.message.empty())
            popups().expectMessage("File Error", c.message);
        manual(PHASEMAN_LOAD);
        EXPECT_EQ(phaseManualState(), expected) << c.name;
    }
}

TEST_F(PhaseParameterPanel, IterateFindsTheConstantAndLeavesTheTrace) {
    SpectrumSlot& slot = phaseWindow();
    // Cleared so that the later check proves the iteration itself makes the phase window current.
    gCurrentSlot = -1;
    iterationInputs();
    // Copied before the run, since the iteration works on the same record whose samples must come
    // back unchanged.
    const std::vector<float> trace(slot.spectrum.samples.begin(), slot.spectrum.samples.end());

    manual(PHASEMAN_OPTIMIZE);

    const SpectrumRecord& r = slot.spectrum;
    EXPECT_NEAR(number(gPhaseParamPanel, PHASEMAN_CCALC), std::numbers::pi / 3.0, 1e-12);
    EXPECT_EQ(std::vector<float>(r.samples.begin(), r.samples.end()), trace);
    EXPECT_EQ(r.phased, 1);
    EXPECT_EQ(r.phasedDatacount, 1024);
    EXPECT_EQ(r.sweepRate, 150.0);
    // The panel's 0.2 ms is stored in seconds, while the sweep rate above stays in Hz/us.
    EXPECT_EQ(r.phaseDelay, 0.2e-3);
    // The band is widened outward to whole points: 100 kHz / 976.5625 Hz = 102.4 gives 102, and
    // 300 kHz gives 307.2 and so 308.
    EXPECT_EQ(r.bandStartIndex, 102);
    EXPECT_EQ(r.bandEndIndex, 308);
    // The phase curve is not kept in the record once the search ends.
    EXPECT_EQ(r.phaseCurve.size(), 0U);
    EXPECT_EQ(gCurrentSlot, kPhased);

    // Fill and Apply carry the constant to the zero-order knob.
    press(FillPanel_callback, gManualPhasePanel, MPHASE_FILL);
    press(ApplyPhase_callback, gManualPhasePanel, MPHASE_APPLYPHASE);
    EXPECT_NEAR(number(gManualPhasePanel, MPHASE_ZERO), std::numbers::pi / 3.0, 1e-12);
}

TEST_F(PhaseParameterPanel, IterateNeedsAPhasingSetWithPhasedHalves) {
    // Each pass leaves out one precondition: first the phased halves, then the phase window while
    // the halves are present.
    for (const bool halves : {false, true}) {
        SpectrumSlot& slot = phaseWindow(halves);
        if (halves)
            gPhaseSlot = -1;
        iterationInputs();
        set(gPhaseParamPanel, PHASEMAN_CCALC, 0.77);
        // A marker value: the iteration would store 150 here, so 12 surviving shows that it
        // stopped before touching the record.
        slot.spectrum.sweepRate = 12.0;

        manual(PHASEMAN_OPTIMIZE);

        EXPECT_EQ(number(gPhaseParamPanel, PHASEMAN_CCALC), 0.77) << halves;
        EXPECT_EQ(slot.spectrum.phased, 0) << halves;
        EXPECT_EQ(slot.spectrum.sweepRate, 12.0) << halves;
    }
}

TEST_F(PhaseParameterPanel, CloseHidesThePanel) {
    ui::displayPanel(gPhaseParamPanel);
    manual(PHASEMAN_CLOSE);
    // Starts as true, so the check fails if the query leaves it unwritten.
    bool on = true;
    ui::getPanelVisible(gPhaseParamPanel, on);
    EXPECT_FALSE(on);
}

} // namespace
