// Background subtraction over the excitation period, and the constant grid of the
// phase-optimisation panel.
#include "transform/commands/phase_commands.h"
#include "transform/commands/phase_constant_search_panel.h"

#include "program/transform_state.h"
#include "transform/tests/script_file.h"
#include "transform/tests/transform_test_support.h"

#include "program/program_state.h"

#include "program/spectrum_state.h"

#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/testing.h"

#include "panels/panel_resources.h"
#include "panels/phase_optimize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using transform_test::ScriptFile;
using transform_test::transientRecord;
using transform_test::valuesOf;

// Checks background subtraction on a pair of windows and the degree-to-radian grid of the
// phase-optimisation panel. For the subtraction, phasingSet fills a data window and a background
// window and points the phasing globals at them, and SubtractFile takes the excitation's length
// from the script of the data window. For the grid, a test writes the degree fields and the count,
// then calls the panel callback and reads back the radian fields, the step and the dimmed buttons.
// Both fixtures reset the program state around each test, since the code works on globals.
constexpr int kPhaseWindow = 1;
constexpr int kBackgroundWindow = 4;

// A script whose excitation event lasts t seconds.
std::vector<std::string> excitationScript(const std::string& t) {
    // The first time line belongs to the excitation event and the second to the event that follows
    // it.
    return {"time: " + t, "excite:", "emode: chirp", "time: 0.0001", "detect:", "Data:"};
}

// Sample i of the phased data, and of the background (a different ramp).
std::vector<float> ramp(std::size_t n, float step) {
    std::vector<float> x(n);
    // The added 1.0 keeps every sample above zero, so a background sample taken off at any index
    // changes the data. With steps of 0.5 and 0.25 the sums and differences are exact in float.
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(i % 97) * step + 1.0f;
    return x;
}

class PhaseCommands : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        resetProgramState();
    }
    void TearDown() override {
        // The slots and phasing globals are cleared before the base class takes the user interface
        // down.
        resetProgramState();
        UiTest::TearDown();
    }

    // A phasing set: data and background of n and m samples at 1 MHz, the data's window with
    // the script's file.
    static void phasingSet(const ScriptFile& file, std::size_t n, std::size_t m) {
        SpectrumRecord& data = gSpectrumSlots[kPhaseWindow].spectrum;
        // The whole record is replaced here, so the path has to be set after it.
        data = transientRecord(ramp(n, 0.5f), 1.0e6);
        data.path = file.path();
        // The smaller step makes the background differ from the data, so a mix-up of the two
        // windows would show.
        gSpectrumSlots[kBackgroundWindow].spectrum = transientRecord(ramp(m, 0.25f), 1.0e6);
        gPhaseSlot = kPhaseWindow;
        gBackgroundSlot = kBackgroundWindow;
    }
    static std::vector<float> data() { return valuesOf(gSpectrumSlots[kPhaseWindow].spectrum); }
};

TEST_F(PhaseCommands, SubtractFileTakesTheBackgroundOffOverTheExcitationOnly) {
    // 1 ms at 1 MHz bandwidth (2 MHz sampling): exactly the first 2000 samples.
    const ScriptFile file(excitationScript("0.001"));
    phasingSet(file, 4096, 4096);
    const std::vector<float> before = data();
    const std::vector<float> background = valuesOf(gSpectrumSlots[kBackgroundWindow].spectrum);
    EXPECT_EQ(SubtractFile(), kSubtractDone);
    const std::vector<float> after = data();
    for (std::size_t k = 0; k < 4096; ++k) {
        // 0.001 s at 2000000 samples per second is 2000 samples, so index 1999 is the last one
        // changed.
        const float expected = k < 2000 ? before[k] - background[k] : before[k];
        ASSERT_EQ(after[k], expected) << k;
    }
    // A successful subtraction uses up the background, so a second call would not take it off
    // again.
    EXPECT_EQ(gBackgroundSlot, -1);
}

TEST_F(PhaseCommands, SubtractFileRefusalsLeaveTheDataAndTheBackground) {
    // The script ends before its detection line and without "Data:".
    std::vector<std::string> noMarker = excitationScript("0.001");
    noMarker.resize(4);
    std::vector<std::string> noExcitation = excitationScript("0.001");
    // Removing the first three lines leaves a valid script with its data marker but no excitation
    // event, which is why that case expects no message.
    noExcitation.erase(noExcitation.begin(), noExcitation.begin() + 3);
    struct Case {
        const char* what;
        std::vector<std::string> script;
        std::size_t dataCount, backgroundCount;
        int result;
        bool message;
    };
    // In the second case the excitation needs 2000 samples and the data has 1024. The counts of
    // the two windows agree there, so the first check passes and the length check decides.
    const Case cases[] = {
        {"point counts differ", excitationScript("0.001"), 4096, 2048, kSubtractCountsDiffer, false},
        {"excitation longer than the data", excitationScript("0.001"), 1024, 1024, kSubtractExcitationTooLong,
         false},
        {"no data marker", noMarker, 4096, 4096, kSubtractNoExcitation, true},
        {"no excitation event", noExcitation, 4096, 4096, kSubtractNoExcitation, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptFile file(c.script);
        phasingSet(file, c.dataCount, c.backgroundCount);
        const std::vector<float> before = data();
        // The expectation has to be set before the call that shows the message.
        if (c.message)
            popups().expectMessage("File Input Error", "No Data Marker Found");
        EXPECT_EQ(SubtractFile(), c.result);
        EXPECT_EQ(data(), before);
        // A refusal keeps the background window selected, unlike a successful subtraction.
        EXPECT_EQ(gBackgroundSlot, kBackgroundWindow);
    }

    // No background window: nothing to subtract.
    gBackgroundSlot = -1;
    // A missing background gives the same result code as windows with different point counts.
    EXPECT_EQ(SubtractFile(), kSubtractCountsDiffer);
}

class PhaseConstantSearchStep : public PhaseCommands {
protected:
    void SetUp() override {
        PhaseCommands::SetUp();
        panels::registerPanelResources();
        registerPhaseConstantSearchCallbacks();
        panel_ = ui::loadPanel(0, "phase_optimize.uir", PHASEOPT);
        ASSERT_GT(panel_, 0);
    }

    double number(int control) const { return ui::ctrlDouble(panel_, control); }
    bool dimmed(int control) const {
        bool value = false;
        ui::getCtrlDimmed(panel_, control, value);
        return value;
    }
    void commit(int control) const {
        // Calls the callback directly, so the test decides which control and event it sees. The
        // fields must be filled beforehand.
        UpdateSinglePhase_Callback(panel_, control, ui::EVENT_COMMIT, nullptr, 0, 0);
    }
    // Fills the input fields without converting them; the radian fields and the step stay as they
    // were until a commit.
    void grid(double startDeg, double endDeg, int count) const {
        ui::setCtrlVal(panel_, PHASEOPT_STARTDEG, startDeg);
        ui::setCtrlVal(panel_, PHASEOPT_ENDDEG, endDeg);
        ui::setCtrlVal(panel_, PHASEOPT_COUNT, count);
    }

    int panel_ = 0;
};

TEST_F(PhaseConstantSearchStep, AZeroStepDimsBothStepDependentButtons) {
    grid(0.0, 0.0, 10);
    commit(PHASEOPT_STARTDEG);
    // The step is the range divided by the count, here 0 / 10.
    EXPECT_EQ(number(PHASEOPT_STEP), 0.0);
    EXPECT_TRUE(dimmed(PHASEOPT_OPTFREQ));
    EXPECT_TRUE(dimmed(PHASEOPT_SPARE_2));
    // This button stays dimmed with a zero step and with a valid one, so the step does not control
    // it.
    EXPECT_TRUE(dimmed(PHASEOPT_SPARE));

    grid(0.0, 90.0, 10);
    commit(PHASEOPT_STARTDEG);
    EXPECT_DOUBLE_EQ(number(PHASEOPT_STARTRAD), 0.0);
    EXPECT_DOUBLE_EQ(number(PHASEOPT_ENDRAD), std::numbers::pi / 2.0);
    // The range is divided by the count and not by the count less one: (pi / 2) / 10 = pi / 20.
    EXPECT_DOUBLE_EQ(number(PHASEOPT_STEP), std::numbers::pi / 20.0);
    EXPECT_FALSE(dimmed(PHASEOPT_OPTFREQ));
    EXPECT_FALSE(dimmed(PHASEOPT_SPARE_2));
    EXPECT_TRUE(dimmed(PHASEOPT_SPARE));
}

TEST_F(PhaseConstantSearchStep, EachControlConvertsFromItsOwnStep) {
    grid(0.0, 90.0, 10);
    commit(PHASEOPT_STARTDEG);
    // ENDDEG leaves the start alone; COUNT only recomputes the step.
    grid(45.0, 180.0, 10);
    commit(PHASEOPT_ENDDEG);
    // STARTDEG now reads 45, but the radian start keeps the 0 from the earlier commit, so the step
    // below is pi / 10.
    EXPECT_DOUBLE_EQ(number(PHASEOPT_STARTRAD), 0.0);
    EXPECT_DOUBLE_EQ(number(PHASEOPT_ENDRAD), std::numbers::pi);
    EXPECT_DOUBLE_EQ(number(PHASEOPT_STEP), std::numbers::pi / 10.0);
    grid(45.0, 0.0, 4);
    commit(PHASEOPT_COUNT);
    // ENDDEG now reads 0, but a commit on the count does not convert it. The stored range of pi
    // divided by the new count of 4 gives the step.
    EXPECT_DOUBLE_EQ(number(PHASEOPT_ENDRAD), std::numbers::pi);
    EXPECT_DOUBLE_EQ(number(PHASEOPT_STEP), std::numbers::pi / 4.0);

    // Other controls and events change nothing.
    grid(0.0, 0.0, 1);
    commit(PHASEOPT_TESTFREQ);
    // The control is one that does convert, so here it is the event that makes the callback ignore
    // the call.
    UpdateSinglePhase_Callback(panel_, PHASEOPT_STARTDEG, ui::EVENT_VAL_CHANGED, nullptr, 0, 0);
    // Had the new fields been converted, the step would be 0 and the button dimmed.
    EXPECT_DOUBLE_EQ(number(PHASEOPT_STEP), std::numbers::pi / 4.0);
    EXPECT_FALSE(dimmed(PHASEOPT_OPTFREQ));
}

} // namespace
