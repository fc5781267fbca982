// The phasing panels' commands: absorption-mode phasing from the Go buttons, the front ends
// that open a phasing set, the panel callback that ends it, and the buttons that zero a cursor
// range or flip the traces.
#include "transform/commands/absorption_phasing_commands.h"
#include "transform/commands/commands.h"
#include "transform/commands/phasing_set.h"
#include "transform/commands/transform_callbacks.h"

#include "program/transform_state.h"
#include "transform/tests/script_file.h"

#include "program/stand_ins.h"
#include "transform/commands/tests/phasing_test_env.h"
#include "windows/tests/window_test_env.h"

#include "platform/os/testing.h"
#include "platform/ui/user_input.h"

#include "panels/phase.h"
#include "panels/roroziri.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using transform_test::ScriptFile;
using window_test::WindowTest;

using phasing_test::kCompanion;
using phasing_test::kPhased;

class PhasingCommands : public phasing_test::PhasingWindowTest {
protected:
    void SetUp() override {
        PhasingWindowTest::SetUp();
        gPhasePanel = ui::loadPanel(0, "phase.uir", PHASE2);
        gPhaseOptionsPanel = ui::loadPanel(0, "phase.uir", PHASE);
        ASSERT_GT(gPhasePanel, 0);
        ASSERT_GT(gPhaseOptionsPanel, 0);
    }

    // The window being phased (a 4096-point transient whose file is the script) and, when
    // asked, a companion of the same length.
    SpectrumSlot& phasingSet(const ScriptFile& script, bool companion = true) {
        SpectrumRecord r = window_test::transient(4096);
        r.path = script.path();
        SpectrumSlot& slot = open(kPhased, r);
        gPhaseSlot = kPhased;
        if (companion) {
            open(kCompanion, window_test::magnitudeSpectrum(4096));
            gPhaseCompanionSlot = kCompanion;
        }
        gPhasingMode = 1;
        return slot;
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
    static int index(int panel, int control) {
        int i = -1;
        ui::getCtrlIndex(panel, control, i);
        return i;
    }
    static int intValue(int panel, int control) {
        int v = -1;
        ui::getCtrlVal(panel, control, v);
        return v;
    }
    static bool processDimmed() {
        bool dimmed = false;
        ui::getMenuItemDimmed(gMainMenuBar, PARENTMENU_PROCESS_GO, dimmed);
        return dimmed;
    }
};

// A chirp of 100 kHz to 1 MHz with no time between the excitation and the detection event.
std::vector<std::string> scriptWithoutDelay() {
    return {"time: 0.002",     "excite:",           "emode: chirp",
            "lowfreq: 100000", "highfreq: 1000000", "sweeprate: 150",
            "time: 0.0005",    "detect:",           "Data:"};
}

TEST_F(PhasingCommands, AnalyticalConstantShowsOnTheWindow) {
    struct Case {
        int method;
        double harmonic;
        int polarity;
        int degrees;
        const char* label;
    };
    for (const Case& c : {Case{1, 1.0, 0, 45, "C Term 45"}, Case{1, 3.0, 1, -135, "C Term -135"},
                          Case{2, 1.0, 0, -45, "C Term -45"}}) {
        SCOPED_TRACE(c.label);
        const ScriptFile script(transform_test::chirpScript());
        SpectrumSlot& slot = phasingSet(script, false);
        ASSERT_EQ(NewPhasing2(0, 1, c.method, 1, 1, 1, 0, c.harmonic, kPhased, c.polarity, 0, 0.0), 0);
        EXPECT_EQ(text(slot.panel, PLOTPANEL_CTERM), c.label);
        bool shown = false;
        ui::getCtrlVisible(slot.panel, PLOTPANEL_CTERM, shown);
        EXPECT_TRUE(shown);
        EXPECT_EQ(text(slot.panel, PLOTPANEL_A), "A 150.000000");
        EXPECT_EQ(text(slot.panel, PLOTPANEL_B), "B 0.000100");
        EXPECT_EQ(slot.spectrum.domain, kDomainFrequency);
        EXPECT_EQ(slot.spectrum.pointCount, 4096); // one zero fill, then half the transform
        EXPECT_EQ(slot.spectrum.zeroOrderDegrees, c.degrees);
        EXPECT_EQ(gPhasingMode, 1);
        EXPECT_EQ(gCurrentSlot, kPhased);
        ui::discardPanel(slot.panel);
        slot = emptySpectrumSlot();
    }
}

TEST_F(PhasingCommands, MissingExcitationIsRefusedBeforeAnythingChanges) {
    const ScriptFile script(scriptWithoutDelay());
    phasingSet(script);
    const std::vector<float> data = samples(kPhased);
    const std::vector<float> companion = samples(kCompanion);
    updatePhasingCommands();
    EXPECT_FALSE(processDimmed()) << "Process runs the absorption-mode pipeline on an open set";

    // The box names what the script lacks after its text.
    popups().expectMessage("Insufficient information to phase data.",
                           "Phasing can not continue with current information.Exiting.\n"
                           "Excitation parameters not found: Delay (ms).");
    EXPECT_EQ(NewPhasing2(1, 1, 0, 1, 1, 1, 0, 1.0, kPhased, 0, 0, 0.0), kPhasingInsufficientInformation);
    EXPECT_EQ(gPhasingMode, 0);
    EXPECT_FALSE(processDimmed());
    for (const int i : {kPhased, kCompanion})
        EXPECT_EQ(slotAt(i).inUse, 1) << i;
    EXPECT_EQ(samples(kPhased), data);
    EXPECT_EQ(samples(kCompanion), companion);
    EXPECT_EQ(slotAt(kPhased).spectrum.domain, kDomainTransient);
    EXPECT_EQ(slotAt(kPhased).spectrum.pointCount, 4096);
}

TEST_F(PhasingCommands, GoButtonsReadTheirOwnPanels) {
    struct Case {
        int go;
        const char* label;
    };
    for (const Case& c : {Case{PHASE2_GO, "C Term -45"}, Case{PHASE_GO, "C Term -135"}}) {
        SCOPED_TRACE(c.label);
        const ScriptFile script(transform_test::chirpScript());
        SpectrumSlot& slot = phasingSet(script, false);
        showPhasingPanels();
        ui::setCtrlIndex(gPhasePanel, PHASE2_ANALYTICAL, 2);
        ui::setCtrlVal(gPhasePanel, PHASE2_TRUNC, 3);
        ui::setCtrlVal(gPhaseOptionsPanel, PHASE_ANALYTICAL, 1);
        ui::setCtrlVal(gPhaseOptionsPanel, PHASE_3OMEGA, 1);
        ui::setCtrlVal(gPhaseOptionsPanel, PHASE_TRUNC, 4);
        // Go of "Phasing the Data" reads its own panel whatever panel the call names.
        if (c.go == PHASE2_GO)
            NewPhasingCallback3(gPhasePanel, c.go, ui::EVENT_COMMIT, nullptr, 0, 0);
        else
            NewPhasingCallback2(gPhasePanel, c.go, ui::EVENT_COMMIT, nullptr, 0, 0);
        EXPECT_EQ(text(slot.panel, PLOTPANEL_CTERM), c.label);
        EXPECT_EQ(slot.spectrum.truncations, c.go == PHASE2_GO ? 3 : 4);
        EXPECT_FALSE(visible(gPhasePanel));
        EXPECT_FALSE(visible(gPhaseOptionsPanel));
        ui::discardPanel(slot.panel);
        slot = emptySpectrumSlot();
    }
}

TEST_F(PhasingCommands, SedWithBothDialogsCancelledShowsThePanelPresetForComplexDivision) {
    popups().expectFileSelect("Open ORVEX Data File", 0);
    popups().expectFileSelect("Open ORVEX Blank File", 0);
    EXPECT_EQ(PhaseORVEXDouble(), 1);
    EXPECT_EQ(index(gPhaseOptionsPanel, PHASE_PROCESS), 3);
    EXPECT_EQ(intValue(gPhaseOptionsPanel, PHASE_CLOSE), 0);
    EXPECT_TRUE(visible(gPhasePanel));
    EXPECT_TRUE(visible(gPhaseOptionsPanel));
    EXPECT_EQ(gPhasingMode, 1);
    EXPECT_EQ(gPhaseSlot, -1);
    EXPECT_EQ(gPhaseCompanionSlot, -1);
    for (const SpectrumSlot& s : gSpectrumSlots)
        EXPECT_EQ(s.inUse, 0);
    EXPECT_FALSE(processDimmed());
}

TEST_F(PhasingCommands, SingleWithDispersionOpensTheFileTwice) {
    const os::testing::ScratchFolder folder("qv-phasing-test");
    const std::string path = (std::filesystem::path(folder.path()) / "run.dat").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "ORVEX Data File v3\nData Points: 4\nStorage Type: float\nbandwidth: 500000\nData:\n";
        const float block[4] = {1.0f, -2.0f, 3.0f, -4.0f};
        out.write(reinterpret_cast<const char*>(block), sizeof block);
    }
    EXPECT_EQ(PhaseORVEXSingle(path, 0, 1, 1, 0), 1);
    ASSERT_GE(gPhaseSlot, 0);
    ASSERT_GE(gPhaseCompanionSlot, 0);
    EXPECT_NE(gPhaseSlot, gPhaseCompanionSlot);
    EXPECT_EQ(slotAt(gPhaseSlot).spectrum.path, path);
    EXPECT_EQ(slotAt(gPhaseCompanionSlot).spectrum.path, "Dispersion Data");
    EXPECT_EQ(samples(gPhaseCompanionSlot), samples(gPhaseSlot));
    EXPECT_EQ(slotAt(gPhaseCompanionSlot).inUse, 1);
    EXPECT_EQ(intValue(gPhaseOptionsPanel, PHASE_DISPERSION), 1);
    EXPECT_EQ(index(gPhaseOptionsPanel, PHASE_PROCESS), 2);
    EXPECT_EQ(intValue(gPhaseOptionsPanel, PHASE_CLOSE), 1);
    EXPECT_EQ(intValue(gPhaseOptionsPanel, PHASE_3OMEGA), 0);
    EXPECT_TRUE(visible(gPhaseOptionsPanel));
    EXPECT_EQ(gPhasingMode, 1);
}

TEST_F(PhasingCommands, ZeroingClearsTheCursorRangeHeldToTheRecord) {
    struct Case {
        double x1, x2;
        int first, last; // cleared points, first > last for none
    };
    for (const Case& c :
         {Case{250.7, 100.2, 100, 250}, Case{100.0, 100.0, 1, 0}, Case{-50.0, 1.0e9, 0, 4095}}) {
        SCOPED_TRACE(c.x1);
        const ScriptFile script(transform_test::chirpScript());
        phasingSet(script);
        const std::vector<float> before = samples(kPhased);
        const std::vector<float> companion = samples(kCompanion);
        setCursors(slotAt(kPhased), c.x1, c.x2);
        ZeroSpectrum_callback(gPhaseOptionsPanel, PHASE_ZEROSPEC, ui::EVENT_COMMIT, nullptr, 0, 0);
        const std::vector<float> after = samples(kPhased);
        for (int i = 0; i < 4096; ++i) {
            const bool cleared = i >= c.first && i <= c.last;
            ASSERT_EQ(after[static_cast<std::size_t>(i)],
                      cleared ? 0.0f : before[static_cast<std::size_t>(i)])
                << i;
        }
        EXPECT_EQ(samples(kCompanion), companion);
        for (const int i : {kPhased, kCompanion}) {
            ui::discardPanel(slotAt(i).panel);
            slotAt(i) = emptySpectrumSlot();
        }
    }
}

TEST_F(PhasingCommands, TwoFlipsRestoreBothTraces) {
    const ScriptFile script(transform_test::chirpScript());
    phasingSet(script);
    const std::vector<float> data = samples(kPhased);
    const std::vector<float> companion = samples(kCompanion);
    FlipData_callback(gPhaseOptionsPanel, PHASE_FLIPDATA, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(samples(kPhased)[7], -data[7]);
    EXPECT_EQ(samples(kCompanion)[7], -companion[7]);
    FlipData_callback(gManualPhasePanel, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(samples(kPhased), data);
    EXPECT_EQ(samples(kCompanion), companion);
}

TEST_F(PhasingCommands, SlotsOfTheSetThatNoLongerHoldAWindowAreLeftAlone) {
    gPhaseSlot = 3;
    gPhaseCompanionSlot = 4;
    setCursors(open(1, window_test::transient(64)), 1.0, 10.0);
    const std::vector<float> other = samples(1);
    ZeroSpectrum_callback(gPhaseOptionsPanel, PHASE_ZEROSPEC, ui::EVENT_COMMIT, nullptr, 0, 0);
    ZeroExcite_callback(gPhaseOptionsPanel, PHASE_ZEROEXCITE, ui::EVENT_COMMIT, nullptr, 0, 0);
    FlipData_callback(gPhaseOptionsPanel, PHASE_FLIPDATA, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(NewPhasing2(1, 1, 0, 1, 1, 1, 0, 1.0, 3, 0, 0, 0.0), kPhasingNoTransient);
    EXPECT_EQ(samples(1), other);
}

TEST_F(PhasingCommands, ClosingEitherPanelEndsThePhasingSet) {
    for (const int which : {0, 1}) {
        const int panel = which == 0 ? gPhasePanel : gPhaseOptionsPanel;
        SCOPED_TRACE(panel);
        gPhasingMode = 1;
        gPhaseSlot = 2;
        gPhaseCompanionSlot = 3;
        gBackgroundSlot = 4;
        updatePhasingCommands();
        showPhasingPanels();
        EXPECT_FALSE(processDimmed());
        ui::userClosePanel(panel);
        EXPECT_EQ(gPhasingMode, 0);
        EXPECT_EQ(gPhaseSlot, -1);
        EXPECT_EQ(gPhaseCompanionSlot, -1);
        EXPECT_EQ(gBackgroundSlot, -1);
        EXPECT_FALSE(visible(gPhasePanel));
        EXPECT_FALSE(visible(gPhaseOptionsPanel));
        EXPECT_FALSE(processDimmed());
    }
}

TEST_F(PhasingCommands, DoDivision2DividesTheSecondByTheFirst) {
    PhaseComplexArrays a{sig::DoubleArray::zeros(2), sig::DoubleArray::zeros(2),
                         sig::Array<std::complex<float>>::zeros(2)};
    PhaseComplexArrays b{sig::DoubleArray::zeros(2), sig::DoubleArray::zeros(2),
                         sig::Array<std::complex<float>>::zeros(2)};
    a.interleaved[0] = {1.0f, 1.0f};
    a.interleaved[1] = {2.0f, 0.0f};
    b.interleaved[0] = {2.0f, 0.0f};
    b.interleaved[1] = {4.0f, 6.0f};
    EXPECT_EQ(DoDivision2(&a, &b, 2), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(a.re[0]), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(a.im[0]), -1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(a.re[1]), 2.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(a.im[1]), 3.0f);
}

} // namespace
