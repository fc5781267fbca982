// Spectrum > Process on an open phasing set: the absorption-mode pipeline with the options of
// "Phasing the Data", its refusals, the finishing of a run, and the background transient.
#include "transform/absorption_pipeline.h"
#include "transform/commands/commands.h"
#include "transform/commands/phasing_pipeline.h"
#include "transform/commands/phasing_set.h"
#include "transform/commands/transform_callbacks.h"

#include "program/transform_state.h"
#include "transform/tests/script_file.h"

#include "program/stand_ins.h"
#include "transform/commands/tests/phasing_test_env.h"
#include "windows/tests/window_test_env.h"

#include "platform/ui/event_loop.h"

#include "panels/phase.h"
#include "panels/roroziri.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using transform_test::ScriptFile;
using window_test::WindowTest;

using phasing_test::kCompanion;
using phasing_test::kPhased;
constexpr const char* kInsufficientTitle = "Insufficient information to phase data.";
// Neither script gives a delay: the box names it after its text.
constexpr const char* kInsufficientText = "Phasing can not continue with current information. Exiting.\n"
                                          "Excitation parameters not found: Delay (ms).";
constexpr const char* kPromptTitle = "Please provide the necessary phasing parameters";

class PhasingPipeline : public phasing_test::PhasingWindowTest {
protected:
    void SetUp() override {
        PhasingWindowTest::SetUp();
        gPhasePanel = ui::loadPanel(0, "phase.uir", PHASE2);
        gPhaseOptionsPanel = ui::loadPanel(0, "phase.uir", PHASE);
        gManualPhasePanel = ui::loadPanel(0, "phase.uir", MPHASE);
        gPhaseParamPanel = ui::loadPanel(0, "phase.uir", PHASEMAN);
        ASSERT_GT(gPhaseOptionsPanel, 0);
        gWorkerCount = 2;
    }

    // The window being phased (a 4096-point transient at 1 MHz whose file is the script) and,
    // when asked, a companion of the same length; the phased window is current.
    SpectrumSlot& phasingSet(const ScriptFile& script, bool companion = true) {
        if (companion) {
            open(kCompanion, window_test::transient(4096));
            gPhaseCompanionSlot = kCompanion;
        }
        SpectrumRecord r = window_test::transient(4096);
        r.path = script.path();
        SpectrumSlot& slot = open(kPhased, r);
        gPhaseSlot = kPhased;
        gPhasingMode = 1;
        updatePhasingCommands();
        return slot;
    }

    static void set(int control, int value) { ui::setCtrlVal(gPhaseOptionsPanel, control, value); }
    static void set(int control, double value) { ui::setCtrlVal(gPhaseOptionsPanel, control, value); }
    static int go(int control = PHASE_GO) {
        return PhasingCallback(gPhaseOptionsPanel, control, ui::EVENT_COMMIT, nullptr, 0, 0);
    }
    static std::vector<float> samples(int index) {
        const SpectrumRecord& r = slotAt(index).spectrum;
        return std::vector<float>(r.samples.begin(), r.samples.end());
    }
    static bool visible(int panel) {
        bool on = false;
        ui::getPanelVisible(panel, on);
        return on;
    }
    static bool processDimmed() {
        bool dimmed = false;
        ui::getMenuItemDimmed(gMainMenuBar, PARENTMENU_PROCESS_GO, dimmed);
        return dimmed;
    }

    // Both windows hold what they held before the call.
    void expectUnchanged(const std::vector<float>& data, const std::vector<float>& companion) {
        EXPECT_EQ(samples(kPhased), data);
        EXPECT_EQ(samples(kCompanion), companion);
        for (const int i : {kPhased, kCompanion}) {
            EXPECT_EQ(slotAt(i).inUse, 1) << i;
            EXPECT_EQ(slotAt(i).spectrum.domain, kDomainTransient) << i;
            EXPECT_EQ(slotAt(i).spectrum.pointCount, 4096) << i;
        }
    }
};

// A script whose excitation is no chirp, and one without the time between excitation and
// detection.
std::vector<std::string> burstScript() {
    return transform_test::chirpScript("burst");
}
std::vector<std::string> scriptWithoutDelay() {
    return {"time: 0.002",     "excite:",           "emode: chirp",
            "lowfreq: 100000", "highfreq: 1000000", "sweeprate: 150",
            "time: 0.0005",    "detect:",           "Data:"};
}

TEST_F(PhasingPipeline, ProcessRunsThePipelineOnAnOpenSetAndRefusesASecondRun) {
    const ScriptFile script(transform_test::chirpScript());
    SpectrumSlot& slot = phasingSet(script);
    EXPECT_FALSE(processDimmed());
    showPhasingPanels();

    processCommand(nullptr, 0);

    const SpectrumRecord& r = slot.spectrum;
    // Frequency domain, shown on the m/z axis of the excitation band.
    EXPECT_NE(r.domain, kDomainTransient);
    EXPECT_EQ(slot.xAxisMode, kAxisMz);
    EXPECT_EQ(r.pointCount, 4096); // one zero fill, then half the transform
    EXPECT_EQ(r.phased, 1);
    EXPECT_EQ(r.phasedDatacount, 4096);
    EXPECT_EQ(slotAt(kCompanion).spectrum.pointCount, 4096);
    EXPECT_NE(slotAt(kCompanion).spectrum.domain, kDomainTransient);
    EXPECT_EQ(text(slot.panel, PLOTPANEL_A), "A 150.000000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_B), "B 0.000100");
    int degrees = 0;
    ASSERT_EQ(std::sscanf(text(slot.panel, PLOTPANEL_CTERM).c_str(), "C Term %d", &degrees), 1);
    EXPECT_EQ(r.zeroOrderDegrees, degrees + 45);
    EXPECT_EQ(gPhasingMode, 1);
    EXPECT_EQ(gCurrentSlot, kPhased);
    EXPECT_FALSE(visible(gPhaseOptionsPanel)) << "\"Close Panel ?\" is on";
    EXPECT_FALSE(ui::getWaitCursor());

    popups().expectMessage("Operator Error", "Transform of Frequency Domain\n Spectrum Not Allowed");
    processCommand(nullptr, 0);
    EXPECT_EQ(r.pointCount, 4096);
}

TEST_F(PhasingPipeline, RunsThatCannotBePhasedLeaveBothWindowsAsTheyWere) {
    struct Case {
        const char* name;
        std::vector<std::string> script;
        int test;
    };
    for (const Case& c :
         {Case{"no chirp", burstScript(), 0}, Case{"prompt cancelled", scriptWithoutDelay(), 1}}) {
        SCOPED_TRACE(c.name);
        const ScriptFile script(c.script);
        phasingSet(script);
        set(PHASE_TEST, c.test);
        set(PHASE_AUTOZERO_DET, 1);
        set(PHASE_SKIPPOINTS, 10);
        const std::vector<float> data = samples(kPhased);
        const std::vector<float> companion = samples(kCompanion);
        if (c.test)
            popups().expectPromptCancelled(kPromptTitle, "Start frequency (KHz)");
        popups().expectMessage(kInsufficientTitle, kInsufficientText);
        EXPECT_EQ(go(), kPipelineInsufficient);
        expectUnchanged(data, companion);
        EXPECT_EQ(gPhasingMode, 0);
        EXPECT_FALSE(ui::getWaitCursor());
        for (const int i : {kPhased, kCompanion}) {
            ui::discardPanel(slotAt(i).panel);
            slotAt(i) = emptySpectrumSlot();
        }
    }
}

TEST_F(PhasingPipeline, PromptsReplaceTheScriptValuesExceptWhereTheAnswerIsNoNumber) {
    const ScriptFile script(transform_test::chirpScript());
    SpectrumSlot& slot = phasingSet(script, false);
    set(PHASE_TEST_2, 1);
    popups()
        .expectPrompt(kPromptTitle, "Start frequency (KHz)", "200")
        .expectPrompt(kPromptTitle, "End frequency (KHz)", "800")
        .expectPrompt(kPromptTitle, "Chrip rate (Hz/us)", "fast")
        .expectPrompt(kPromptTitle, "Delay (ms)", "0.25")
        .expectPrompt(kPromptTitle, "Extra Point (T/F)", "T");
    EXPECT_EQ(go(), kPipelineDone);
    EXPECT_EQ(text(slot.panel, PLOTPANEL_A), "A 150.000000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_B), "B 0.000250");
}

TEST_F(PhasingPipeline, SkipCountAboveHalfTheTransientChangesNothing) {
    const ScriptFile script(transform_test::chirpScript());
    phasingSet(script);
    set(PHASE_SKIPPOINTS, 2049);
    const std::vector<float> data = samples(kPhased);
    const std::vector<float> companion = samples(kCompanion);
    EXPECT_EQ(go(), kPipelineSkipTooLarge);
    expectUnchanged(data, companion);
    EXPECT_EQ(slotAt(kPhased).spectrum.skipPoints, 2049);
}

TEST_F(PhasingPipeline, ComplexDivisionWithoutACompanionIsRefused) {
    const ScriptFile script(transform_test::chirpScript());
    phasingSet(script);
    set(PHASE_DISPERSION, 0);
    ui::setCtrlIndex(gPhaseOptionsPanel, PHASE_PROCESS, 3);
    showPhasingPanels();
    const std::vector<float> data = samples(kPhased);
    const std::vector<float> companion = samples(kCompanion);
    popups().expectMessage("Operator Error", "Complex Division Needs\n a Blank Spectrum Window");
    EXPECT_EQ(go(), kPipelineDone);
    expectUnchanged(data, companion);
    EXPECT_TRUE(visible(gPhaseOptionsPanel));
}

TEST_F(PhasingPipeline, NothingAboveTheThresholdShowsDropZero) {
    const ScriptFile script(transform_test::chirpScript());
    SpectrumSlot& slot = phasingSet(script, false);
    slot.spectrum.samples = sig::FloatArray::zeros(4096);
    EXPECT_EQ(go(), kPipelineDone);
    EXPECT_EQ(text(slot.panel, PLOTPANEL_SCORE), "PhaseScore 0.000000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_DROP), "Drop 0.000000");
}

TEST_F(PhasingPipeline, FinishingFollowsZoomClosePanelAndManual) {
    struct Case {
        const char* name;
        int zoom;
        int close;
        int manual;
    };
    for (const Case& c : {Case{"whole spectrum, panel shown", 0, 0, 0}, Case{"manual panels", 0, 1, 1}}) {
        SCOPED_TRACE(c.name);
        const ScriptFile script(transform_test::chirpScript());
        phasingSet(script);
        set(PHASE_PROCESSEXCITE, c.zoom);
        set(PHASE_CLOSE, c.close);
        set(PHASE_MANUAL, c.manual);
        EXPECT_EQ(go(), kPipelineDone);
        // Each window shows what the full reset of its zoom shows.
        for (const int i : {kPhased, kCompanion}) {
            SpectrumSlot& s = slotAt(i);
            const double start = s.viewStart;
            const double end = s.viewEnd;
            gCurrentSlot = i;
            gCurrentRecord = &s.spectrum;
            zoomFullReset();
            Update_Display(s, i);
            EXPECT_EQ(start, s.viewStart) << i;
            EXPECT_EQ(end, s.viewEnd) << i;
            EXPECT_GT(end - start, 4000.0) << i;
        }
        EXPECT_EQ(visible(gPhaseOptionsPanel), c.close == 0);
        EXPECT_EQ(visible(gManualPhasePanel), c.manual == 1);
        EXPECT_EQ(visible(gPhaseParamPanel), c.manual == 1);
        hidePhasingPanels();
        for (const int i : {kPhased, kCompanion}) {
            ui::discardPanel(slotAt(i).panel);
            slotAt(i) = emptySpectrumSlot();
        }
    }
}

TEST_F(PhasingPipeline, SimpleRunsTheSimplePhasingWithTheScriptInTheRecord) {
    const ScriptFile script(transform_test::chirpScript());
    SpectrumSlot& slot = phasingSet(script, false);
    set(PHASE_SIMPLE, 1);
    set(PHASE_TRUNC, 2);
    set(PHASE_SKIPPOINTS, 5000); // stored only: the simple phasing skips nothing
    gPhasingMode = 0;
    EXPECT_EQ(go(), kPipelineDone);
    EXPECT_EQ(slot.spectrum.initialFrequency, 100000.0);
    EXPECT_EQ(slot.spectrum.finalFrequency, 1000000.0);
    EXPECT_EQ(slot.spectrum.truncations, 2);
    EXPECT_EQ(slot.spectrum.skipPoints, 5000);
    EXPECT_EQ(gPhasingMode, 1);
    EXPECT_FALSE(ui::getWaitCursor());
}

TEST_F(PhasingPipeline, PrePhasingReturnsATransientAndSwitchesIOff) {
    const ScriptFile script(transform_test::chirpScript());
    SpectrumSlot& slot = phasingSet(script, false);
    set(PHASE_INVERSE, 1);
    set(PHASE_TRUNC, 2);
    EXPECT_EQ(go(), kPipelineDone);
    // No truncation, window or zero fill: 4096 samples, 2048 spectrum points, 4096 again.
    EXPECT_EQ(slot.spectrum.pointCount, 4096);
    EXPECT_EQ(slot.spectrum.domain, kDomainTransient);
    EXPECT_EQ(slot.spectrum.dataStorageMode, 1);
    EXPECT_EQ(slot.xAxisMode, kAxisTime);
    int inverse = -1;
    ui::getCtrlVal(gPhaseOptionsPanel, PHASE_INVERSE, inverse);
    EXPECT_EQ(inverse, 0);
}

TEST_F(PhasingPipeline, TransferFunctionModeGivesMagnitudeAndPhase) {
    const ScriptFile script(transform_test::chirpScript());
    SpectrumSlot& slot = phasingSet(script);
    // The mode has no item of its own on the ring; the model is given one for the test.
    ui::insertListItem(gPhaseOptionsPanel, PHASE_PROCESS, -1, "Transfer Function", 4);
    ui::setCtrlVal(gPhaseOptionsPanel, PHASE_PROCESS, 4);
    set(PHASE_PROCESSEXCITE, 0);
    EXPECT_EQ(go(), kPipelineDone);
    // 4096 samples, one zero fill: 8192, and half of them as magnitudes and phases.
    EXPECT_EQ(slot.spectrum.pointCount, 4096);
    EXPECT_EQ(slotAt(kCompanion).spectrum.pointCount, 4096);
    EXPECT_EQ(slot.spectrum.domain, kDomainFrequency);
    EXPECT_EQ(slot.spectrum.phased, 1);
}

TEST_F(PhasingPipeline, UncheckingTheBackgroundClosesItsWindowAndLetsItGo) {
    const ScriptFile script(transform_test::chirpScript());
    phasingSet(script);
    open(7, window_test::transient(4096));
    gBackgroundSlot = 7;
    gCurrentSlot = kPhased;
    gCurrentRecord = &slotAt(kPhased).spectrum;
    set(PHASE_BASEFILE, 0);
    EXPECT_EQ(PhasingCallback(gPhaseOptionsPanel, PHASE_BASEFILE, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(slotAt(7).inUse, 0); // the background's window is closed
    EXPECT_EQ(gBackgroundSlot, -1);
    EXPECT_EQ(gCurrentSlot, kPhased);
}

TEST_F(PhasingPipeline, ABackgroundTakenOffClearsTheBoxAndLetsTheWindowGo) {
    const ScriptFile script(transform_test::chirpScript());
    SpectrumSlot& slot = phasingSet(script, false);
    open(7, window_test::transient(4096));
    gBackgroundSlot = 7;
    gCurrentSlot = kPhased;
    gCurrentRecord = &slot.spectrum;
    set(PHASE_BASEFILE, 1);
    EXPECT_EQ(go(), kPipelineDone);
    EXPECT_EQ(gBackgroundSlot, -1);
    int box = -1;
    ui::getCtrlVal(gPhaseOptionsPanel, PHASE_BASEFILE, box);
    EXPECT_EQ(box, 0);
    EXPECT_NE(slot.spectrum.domain, kDomainTransient);
}

TEST_F(PhasingPipeline, CheckingTheBackgroundWithTheDialogCancelledLoadsNothing) {
    popups().expectFileSelect("Open ORVEX Background File", 0);
    set(PHASE_BASEFILE, 1);
    EXPECT_EQ(PhasingCallback(gPhaseOptionsPanel, PHASE_BASEFILE, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(gBackgroundSlot, -1);
    for (const SpectrumSlot& s : gSpectrumSlots)
        EXPECT_EQ(s.inUse, 0);
}

} // namespace
