// The phase-fix panels and front ends: the standard phasing button on a window whose file holds
// a chirp script, its prompts and their refusals, data-storage mode 1, the follow-on step of
// other controls, the section runs with their table, graphs and refusals, the small callbacks,
// the batch loops over files in a scratch folder (pauses injected), ResetBatchPanel and a
// picture of the panel after a section run with the Qt view on the offscreen platform.
#include "transform/commands/phase_fix_front_ends.h"
#include "transform/commands/phase_fix_panel.h"

#include "phasing_test_env.h"

#include "program/program_handles.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"
#include "transform/phase_fix.h"
#include "transform/tests/script_file.h"

#include "platform/os/testing.h"
#include "platform/os/trace.h"
#include "platform/qtui/tests/test_application.h"
#include "platform/qtui/view.h"
#include "platform/ui/backends.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"

#include "panels/phasefix.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using phasing_test::kPhased;
using transform_test::ScriptFile;

constexpr const char* kPromptTitle = "Please provide the necessary phasing parameters";
// The phased spectrum has as many points as the transient has samples, 2048 over the 1 MHz
// bandwidth, so one point is 1000000 / 2048 = 488.28125 Hz. The band points expected below follow
// from this value and kBandwidth.
constexpr int kPoints = 2048;
constexpr double kBandwidth = 1.0e6;

// Damped tones between 150 and 450 kHz (after the zero fill: spectrum points of 488.28 Hz).
std::vector<float> tones() {
    std::vector<float> x(kPoints);
    for (int j = 0; j < kPoints; ++j) {
        // Sampling runs at twice the bandwidth, 2 MHz, so the tones, which end at 150 + 25 * 11 =
        // 425 kHz, stay below the 1 MHz limit.
        const double t = j / (2.0 * kBandwidth);
        double v = 0.0;
        for (int k = 0; k < 12; ++k) {
            const double f = 150000.0 + 25000.0 * k;
            // The phase grows with the square of k (0, 0.7, 2.8, 6.3 rad and so on), so no single
            // constant phase suits the tones together. The decay leaves about a tenth of the
            // amplitude at the last sample, exp(-2047 / 900) = 0.10.
            v += std::exp(-j / 900.0) * std::cos(2 * std::numbers::pi * f * t + 0.7 * k * k);
        }
        x[static_cast<std::size_t>(j)] = static_cast<float>(100.0 * v);
    }
    return x;
}

// A version 4 data file of the tones whose header holds the chirp script of 100 kHz to 1 MHz.
void writeDataFile(const std::string& path) {
    std::string text = "Trevalon Data File v4.00\n";
    for (const std::string& line :
         {std::string("Data Points: ") + std::to_string(kPoints), std::string("Bandwidth: 1000000")})
        text += line + "\n";
    std::vector<std::string> script = transform_test::chirpScript();
    script.pop_back(); // "Data:" comes below
    for (const std::string& line : script)
        text += line + "\n";
    // The marker has to be the last header line, because the raw samples follow directly after its
    // newline.
    text += "Data:\n";
    const std::vector<float> x = tones();
    // The samples go in as their bytes in memory, 2048 * 4 = 8192 of them. The explicit length
    // matters because the data contains zero bytes, which would end a plain C string.
    text.append(reinterpret_cast<const char*>(x.data()), x.size() * sizeof(float));
    // Binary mode keeps newline translation from altering sample bytes that happen to equal a line
    // feed.
    std::ofstream(path, std::ios::binary) << text;
}

// The windows in use.
int openWindows() {
    // Counts slots by their inUse flag. The batch tests take this number before and after a run to
    // show that no window stays open or goes missing.
    return static_cast<int>(std::count_if(gSpectrumSlots.begin(), gSpectrumSlots.end(),
                                          [](const SpectrumSlot& s) { return s.inUse != 0; }));
}

// Fixture for the phase-fix callbacks. It loads the panels into the program's global handles,
// which the batch front ends use without being passed a panel, and opens a window of tones in the
// slot that gPhaseSlot names. The tests then call the callbacks directly and read the results back
// from controls, records and globals.
class PhaseFixPanel : public phasing_test::PhasingWindowTest {
protected:
    void SetUp() override {
        PhasingWindowTest::SetUp();
        gPhaseFixPanel = ui::loadPanel(0, "phasefix.uir", PHASEFIX);
        gPhaseFix2Panel = ui::loadPanel(0, "phasefix.uir", PHASEFIX2);
        gPhaseOutPanel = ui::loadPanel(0, "phasefix.uir", PHASEOUT);
        ASSERT_GT(gPhaseFixPanel, 0);
        ASSERT_GT(gPhaseOutPanel, 0);
        gWorkerCount = 2;
        // Keeps the batch loops from really pausing. PhaseFix3 asks for at least 60 per file, so
        // the tests check the lengths noted in gPhaseFixPausesTaken instead of sitting through
        // them.
        gPhaseFixPausesWait = 0;
    }

    // The window being phased: the tones as a transient whose file is the script.
    SpectrumSlot& phasingWindow(const std::string& scriptPath, int storageMode = 0) {
        // Starts from the common transient record and replaces its samples with the tones. The
        // path is that of the script, since the excitation values are read from the record's file
        // and not from the record.
        SpectrumRecord r = window_test::transient(kPoints);
        const std::vector<float> x = tones();
        r.samples = sig::FloatArray::copyOf(x.data(), x.size());
        r.path = scriptPath;
        r.dataStorageMode = storageMode;
        SpectrumSlot& slot = open(kPhased, r);
        // The callbacks get no slot argument, so this global has to name the window before any of
        // them is called.
        gPhaseSlot = kPhased;
        return slot;
    }

    static int fix() { return gPhaseFixPanel; }
    // Calls the standard phasing callback itself with a commit event. The control passed decides
    // what happens: PHASEFIX_STANDARD transforms and phases, while another control such as
    // PHASEFIX_SAVEFREQ only runs the follow-on step.
    static int commit(int control) {
        return StandardPhaseSingle_Callback(fix(), control, ui::EVENT_COMMIT, nullptr, 0, 0);
    }
    static bool visible(int panel, int control) {
        bool on = false;
        ui::getCtrlVisible(panel, control, on);
        return on;
    }
    static bool dimmed(int panel, int control) {
        bool on = false;
        ui::getCtrlDimmed(panel, control, on);
        return on;
    }
    static int plots(int panel, int control) {
        int n = 0;
        ui::getNumPlots(panel, control, n);
        return n;
    }
    static int rows(int panel) {
        int n = 0;
        ui::getNumTableRows(panel, PHASEFIX_TABLE, n);
        return n;
    }
};

// Runs the whole standard phasing once and checks it in three places: the record, the band fields
// of the panel and the labels of the plot window. A second press then has to leave the spectrum as
// it is.
TEST_F(PhaseFixPanel, StandardPhasingFillsTheBandFieldsAndTheWindowsResults) {
    const ScriptFile script(transform_test::chirpScript());
    SpectrumSlot& slot = phasingWindow(script.path());
    ui::setCtrlVal(fix(), PHASEFIX_DTERM, 1.0); // not used: Use D is off
    EXPECT_EQ(commit(PHASEFIX_STANDARD), 0);
    const SpectrumRecord& r = slot.spectrum;
    EXPECT_EQ(r.domain, kDomainFrequency);
    EXPECT_EQ(r.pointCount, kPoints);
    EXPECT_EQ(slot.xAxisMode, kAxisFrequency);
    EXPECT_EQ(gPhasingMode, 1);
    EXPECT_EQ(gCurrentSlot, kPhased);
    // Band of 100 kHz .. 1 MHz at 488.28125 Hz per point: 204 .. 2048 (cut at N).
    EXPECT_DOUBLE_EQ(number(fix(), PHASEFIX_LOWFREQ), 100.0);
    EXPECT_DOUBLE_EQ(number(fix(), PHASEFIX_HIGHFREQ), 1000.0);
    // The lower edge is cut down, not rounded: 100000 / 488.28125 = 204.8 gives point 204. The
    // upper edge, 1000000 / 488.28125, is exactly 2048.
    EXPECT_EQ(ui::ctrlInt(fix(), PHASEFIX_FIRSTPOINT), 204);
    EXPECT_EQ(ui::ctrlInt(fix(), PHASEFIX_ENDPOINT), 2048);
    // The count is the end point minus the first point, 2048 - 204 = 1844, so the end point itself
    // is not included.
    EXPECT_EQ(ui::ctrlInt(fix(), PHASEFIX_NUMPOINTS), 1844);
    // The A label carries the direction of the sweep in its sign: positive for this upward sweep,
    // and -150 in the prompt test, where the sweep runs from 900 down to 200 kHz.
    EXPECT_EQ(text(slot.panel, PLOTPANEL_A), "A 150.000000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_B), "B 0.000100");
    // The label shows the zero-order phase less 45 degrees, so the expected text is built from the
    // record and not from a fixed number.
    EXPECT_EQ(text(slot.panel, PLOTPANEL_CTERM), "C Term " + std::to_string(r.zeroOrderDegrees - 45));
    EXPECT_TRUE(visible(slot.panel, PLOTPANEL_SCORE));
    // Searching backwards from position 0 can only match at the start, so this checks the prefix
    // and leaves the score itself open.
    EXPECT_EQ(text(slot.panel, PLOTPANEL_SCORE).rfind("PhaseScore ", 0), 0u);
    // The threshold for the section passes stays with the first worker record.
    EXPECT_GT(r.phaseScoreThreshold, 0.0);
    // Section runs take their threshold from here, which is why the tests press the standard
    // button before they start a section run.
    EXPECT_DOUBLE_EQ(gPhaseSearchWorkspace.workerData[0].threshold, r.phaseScoreThreshold);
    EXPECT_TRUE(visible(fix(), PHASEFIX_RUN));
    EXPECT_FALSE(dimmed(fix(), PHASEFIX_RUN));
    EXPECT_TRUE(visible(fix(), PHASEFIX_PROGRESS));
    EXPECT_FALSE(ui::getWaitCursor());

    // A second press leaves the spectrum as it is rather than transforming it again.
    const std::vector<float> spectrum(r.samples.begin(), r.samples.end());
    // The record is already in the frequency domain at this point. The comparison below is exact,
    // so even a repeated phase rotation of the same data would show.
    EXPECT_EQ(commit(PHASEFIX_STANDARD), 0);
    EXPECT_EQ(std::vector<float>(r.samples.begin(), r.samples.end()), spectrum);
    EXPECT_EQ(r.pointCount, kPoints);
}

// Separates the three paths through the callback. An event other than a commit only sets
// gPhasingMode, a commit from another control also shows the run and progress controls, and
// neither touches the transient. The focus event comes first because the commit makes the run
// button visible for good.
TEST_F(PhaseFixPanel, OtherControlsAndEventsOnlyFinishOrSetTheFlag) {
    const ScriptFile script(transform_test::chirpScript());
    SpectrumSlot& slot = phasingWindow(script.path());
    EXPECT_EQ(StandardPhaseSingle_Callback(fix(), PHASEFIX_STANDARD, ui::EVENT_GOT_FOCUS, nullptr, 0, 0), 0);
    EXPECT_EQ(gPhasingMode, 1);
    EXPECT_FALSE(visible(fix(), PHASEFIX_RUN));
    EXPECT_EQ(commit(PHASEFIX_SAVEFREQ), 0);
    EXPECT_EQ(slot.spectrum.domain, kDomainTransient);
    EXPECT_TRUE(visible(fix(), PHASEFIX_RUN));
    EXPECT_TRUE(visible(fix(), PHASEFIX_PROGRESS));
}

TEST_F(PhaseFixPanel, PromptsThatGiveNothingLeaveTheRecordAlone) {
    // No time between excitation and detection: the script's delay is 0, so the values are asked.
    std::vector<std::string> lines = transform_test::chirpScript();
    // Removes the line by its position, so this depends on the order of the lines in
    // chirpScript().
    lines.erase(lines.begin() + 6);
    const ScriptFile script(lines);
    SpectrumSlot& slot = phasingWindow(script.path());
    // Takes a copy, because slot refers to the live record and would show any change on both sides
    // of the comparison.
    const std::vector<float> before(slot.spectrum.samples.begin(), slot.spectrum.samples.end());

    // Each press needs its popups announced beforehand. The three refusals are a cancelled first
    // prompt, text that is no number, and a sweep rate of 0.
    popups().expectPromptCancelled(kPromptTitle, "Start frequency (KHz)");
    commit(PHASEFIX_STANDARD);
    popups().expectPrompt(kPromptTitle, "Start frequency (KHz)", "abc");
    commit(PHASEFIX_STANDARD);
    popups().expectPrompt(kPromptTitle, "Start frequency (KHz)", "100");
    popups().expectPrompt(kPromptTitle, "End frequency (KHz)", "1000");
    // No delay prompt is announced after this one: a rate of 0 ends the questions before the delay
    // is asked for.
    popups().expectPrompt(kPromptTitle, "Chrip rate (Hz/us)", "0");
    commit(PHASEFIX_STANDARD);
    EXPECT_EQ(std::vector<float>(slot.spectrum.samples.begin(), slot.spectrum.samples.end()), before);
    EXPECT_EQ(slot.spectrum.domain, kDomainTransient);

    // Answered in full, a downward sweep with the extra point off.
    popups().expectPrompt(kPromptTitle, "Start frequency (KHz)", "900");
    popups().expectPrompt(kPromptTitle, "End frequency (KHz)", "200");
    popups().expectPrompt(kPromptTitle, "Chrip rate (Hz/us)", "150");
    popups().expectPrompt(kPromptTitle, "Delay (ms)", "0.1");
    popups().expectPrompt(kPromptTitle, "Extra Point (T/F)", "0");
    commit(PHASEFIX_STANDARD);
    EXPECT_EQ(slot.spectrum.domain, kDomainFrequency);
    // The start lies above the end, so the rate typed as 150 becomes -150, while the band fields
    // below still show the lower frequency, 200, as the low edge.
    EXPECT_EQ(text(slot.panel, PLOTPANEL_A), "A -150.000000");
    EXPECT_DOUBLE_EQ(number(fix(), PHASEFIX_LOWFREQ), 200.0);
    EXPECT_DOUBLE_EQ(number(fix(), PHASEFIX_HIGHFREQ), 900.0);
}

// The script holds no excitation at all and no prompt is announced, so mode 1 must get by on its
// own values: A = 1, B = 0 and a band that covers the whole spectrum.
TEST_F(PhaseFixPanel, StorageModeOneAsksNothing) {
    const ScriptFile script(std::vector<std::string>{"Data:"});
    SpectrumSlot& slot = phasingWindow(script.path(), 1);
    os::TraceCapture capture;
    commit(PHASEFIX_STANDARD);
    EXPECT_NE(capture.text().find("datacollection mode = 1\n"), std::string::npos);
    // The field is in kHz, so -0.001 stands for -1 Hz, which is no real band edge. The points
    // below therefore run from 0 to the full 2048.
    EXPECT_DOUBLE_EQ(number(fix(), PHASEFIX_LOWFREQ), -0.001);
    EXPECT_DOUBLE_EQ(number(fix(), PHASEFIX_HIGHFREQ), -0.001);
    EXPECT_EQ(ui::ctrlInt(fix(), PHASEFIX_FIRSTPOINT), 0);
    EXPECT_EQ(ui::ctrlInt(fix(), PHASEFIX_ENDPOINT), kPoints);
    EXPECT_EQ(text(slot.panel, PLOTPANEL_A), "A 1.000000");
    EXPECT_EQ(text(slot.panel, PLOTPANEL_B), "B 0.000000");
}

TEST_F(PhaseFixPanel, SectionRunsFillTheTableAndGraphsOrAreRefused) {
    const ScriptFile script(transform_test::chirpScript());
    phasingWindow(script.path());
    commit(PHASEFIX_STANDARD);
    // Set after the standard press, which writes its own band of 204 to 2048 into these two
    // fields. Set earlier, the values would be lost.
    ui::setCtrlVal(fix(), PHASEFIX_FIRSTPOINT, 600);
    ui::setCtrlVal(fix(), PHASEFIX_ENDPOINT, 1000);
    ui::setCtrlVal(fix(), PHASEFIX_EQUALDIV, 1);
    ui::setCtrlVal(fix(), PHASEFIX_SECTIONS, 8);
    ui::setCtrlVal(fix(), PHASEFIX_DTERM, 1e-4);
    ui::setCtrlVal(fix(), PHASEFIX_PREVIEWBEFORE, 1);
    ui::setCtrlVal(fix(), PHASEFIX_PREVIEWAFTER, 1);
    os::TraceCapture capture;
    EXPECT_EQ(PhaseFixBatch_Callback(fix(), PHASEFIX_RUN, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    // Eight equal sections over 600 to 1000 are 400 / 8 = 50 points wide, so the first runs from
    // 600 to 650 and has its centre at 625.
    EXPECT_NE(capture.text().find("Run thread with data from index 600 to 650.\n"), std::string::npos);
    EXPECT_EQ(ui::ctrlInt(fix(), PHASEFIX_WIDTH), 50);
    EXPECT_EQ(ui::ctrlInt(fix(), PHASEFIX_PROGRESS), 8);
    ASSERT_EQ(rows(fix()), 8);
    int centre = 0;
    // Table rows and columns count from 1. Column 1 holds the centre point, column 2 its frequency
    // and column 3 the constant found for the section.
    ui::getTableCellVal(fix(), PHASEFIX_TABLE, 1, 1, centre);
    EXPECT_EQ(centre, 625);
    EXPECT_EQ(plots(fix(), PHASEFIX_CONSTGRAPH), 2);
    EXPECT_EQ(plots(fix(), PHASEFIX_SECTGRAPH), 2); // the last section's before and after
    EXPECT_FALSE(dimmed(fix(), PHASEFIX_RUN));
    // The run empties its shared working arrays when it ends, so the next run cannot pick up
    // constants or data from this one.
    EXPECT_TRUE(gSectionConstants.empty());
    EXPECT_TRUE(gPhaseSearchWorkspace.workerData[0].reData.empty());

    // A step of 399 / 40 = 9.98 points, and no sections, are refused with the run button dimmed.
    ui::setCtrlVal(fix(), PHASEFIX_ENDPOINT, 999);
    ui::setCtrlVal(fix(), PHASEFIX_SECTIONS, 40);
    EXPECT_EQ(PhaseFixBatch_Callback(fix(), PHASEFIX_RUN, ui::EVENT_COMMIT, nullptr, 0, 0), -1);
    EXPECT_TRUE(dimmed(fix(), PHASEFIX_RUN));
    ui::setCtrlVal(fix(), PHASEFIX_SECTIONS, 0);
    EXPECT_EQ(PhaseFixBatch_Callback(fix(), PHASEFIX_RUN, ui::EVENT_COMMIT, nullptr, 0, 0), -1);
    EXPECT_EQ(rows(fix()), 8); // the last run's table stays

    // With a detect mode other than 0 no point has a frequency: every centre is at -1.0.
    slotAt(kPhased).spectrum.detectMode = 1;
    ui::setCtrlVal(fix(), PHASEFIX_ENDPOINT, 1000);
    ui::setCtrlVal(fix(), PHASEFIX_SECTIONS, 4);
    // The refusals left the run button dimmed, but a direct call of the callback does not depend
    // on the button.
    EXPECT_EQ(PhaseFixBatch_Callback(fix(), PHASEFIX_RUN, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    ASSERT_EQ(rows(fix()), 4);
    for (int k = 1; k <= 4; ++k) {
        double f = 0.0;
        ui::getTableCellVal(fix(), PHASEFIX_TABLE, k, 2, f);
        EXPECT_DOUBLE_EQ(f, -1.0) << k;
    }
}

// Each callback reads the control that was just set, so the value has to be stored before the
// call. The width follows the number of sections only while equal division is on.
TEST_F(PhaseFixPanel, SmallCallbacksDimAndSize) {
    ui::setCtrlVal(fix(), PHASEFIX_EQUALDIV, 0);
    Divide_callback(fix(), PHASEFIX_EQUALDIV, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_FALSE(dimmed(fix(), PHASEFIX_WIDTH));
    ui::setCtrlVal(fix(), PHASEFIX_NUMPOINTS, 1000);
    ui::setCtrlVal(fix(), PHASEFIX_SECTIONS, 3);
    ui::setCtrlVal(fix(), PHASEFIX_WIDTH, 7);
    SectionNum_callback(fix(), PHASEFIX_SECTIONS, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(ui::ctrlInt(fix(), PHASEFIX_WIDTH), 7); // equal division off: nothing
    ui::setCtrlVal(fix(), PHASEFIX_EQUALDIV, 1);
    Divide_callback(fix(), PHASEFIX_EQUALDIV, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(dimmed(fix(), PHASEFIX_WIDTH));
    SectionNum_callback(fix(), PHASEFIX_SECTIONS, ui::EVENT_COMMIT, nullptr, 0, 0);
    // The width is the whole part of points over sections: 1000 / 3 = 333.33 gives 333, which
    // leaves one point over.
    EXPECT_EQ(ui::ctrlInt(fix(), PHASEFIX_WIDTH), 333);
    ui::setCtrlVal(fix(), PHASEFIX_MIDTHIRD, 1);
    MidThird_callback(fix(), PHASEFIX_MIDTHIRD, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(dimmed(fix(), PHASEFIX_THRESHOLD));
    ui::setCtrlVal(fix(), PHASEFIX_USED, 1);
    UseD_callback(fix(), PHASEFIX_USED, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_FALSE(dimmed(fix(), PHASEFIX_DTERM));
    ui::displayPanel(fix());
    PhaseFix_callback(fix(), ui::EVENT_CLOSE, nullptr, 0, 0);
    // Starts at true so that the check below passes only if the query really reports the panel as
    // hidden.
    bool shown = true;
    ui::getPanelVisible(fix(), shown);
    EXPECT_FALSE(shown);
}

// Adds real data files to the panel fixture for the front ends that take paths. The folder is a
// member, so each test gets its own and starts without output from another.
class PhaseFixFiles : public PhaseFixPanel {
protected:
    os::testing::ScratchFolder folder{"qv-phasefix"};
    std::vector<std::string> files(int n) {
        std::vector<std::string> paths;
        for (int i = 0; i < n; ++i) {
            // File names count from 1: files(2) gives run1.dat and run2.dat.
            paths.push_back(folder / ("run" + std::to_string(i + 1) + ".dat"));
            writeDataFile(paths.back());
        }
        return paths;
    }
};

// Checks where each file ends up: the result goes to Rephased with the extension .qfd, and the
// source is moved, not copied, to Completed.
TEST_F(PhaseFixFiles, PhaseFix4RephasesIntoRephasedAndMovesSourcesToCompleted) {
    const std::vector<std::string> paths = files(2);
    const int windowsBefore = openWindows();
    EXPECT_EQ(PhaseFix4(paths, 2), 0);
    for (const char* name : {"run1", "run2"}) {
        EXPECT_TRUE(fs::is_regular_file(folder / (std::string("Rephased/") + name + ".qfd"))) << name;
        EXPECT_TRUE(fs::is_regular_file(folder / (std::string("Completed/") + name + ".dat"))) << name;
        EXPECT_FALSE(fs::exists(folder / (std::string(name) + ".dat"))) << name;
    }
    EXPECT_EQ(openWindows(), windowsBefore); // each file's window is closed after its run
    // One pause per section and one more after the last, 50 sections per file.
    EXPECT_EQ(gPhaseFixPausesTaken.size(), 2u * 51u);
    EXPECT_EQ(ui::ctrlInt(gPhaseFixPanel, PHASEFIX_SECTIONS), 50);
    EXPECT_DOUBLE_EQ(number(gPhaseFixPanel, PHASEFIX_THRESHOLD), 0.2);
}

TEST_F(PhaseFixFiles, PhaseFix3PausesAndStopsAtAnUnreadableFile) {
    std::vector<std::string> paths = files(3);
    EXPECT_EQ(PhaseFix3({paths[0]}, 1), 0);
    EXPECT_TRUE(fs::is_regular_file(folder / "run1.qfd"));
    ASSERT_EQ(gPhaseFixPausesTaken.size(), 1u);
    EXPECT_GE(gPhaseFixPausesTaken[0], 60.0);
    EXPECT_LE(gPhaseFixPausesTaken[0], 85.0);
    // The pause is a fixed 60 plus a pseudo-random draw, so the bounds of 60 and 85 above
    // correspond to draws from 0 to 25.
    EXPECT_DOUBLE_EQ(gPhaseFixPausesTaken[0], 60.0 + phaseFixPauseDraws(1)[0]);
    EXPECT_EQ(ui::ctrlInt(gPhaseFixPanel, PHASEFIX_USED), 1);
    EXPECT_DOUBLE_EQ(number(gPhaseFixPanel, PHASEFIX_DTERM), 4e-06);

    // Removes the first call's result, so that finding run1.qfd again proves the second call wrote
    // it.
    fs::remove(folder / "run1.qfd");
    // Overwrites the second of three files. The loop must finish run1, fail at run2 with a message
    // and -1, and never reach run3.
    std::ofstream(paths[1], std::ios::trunc) << "not a data file\n";
    popups().expectMessage(ui::containing(""), ui::containing(""));
    EXPECT_EQ(PhaseFix3(paths, 3), -1);
    EXPECT_TRUE(fs::is_regular_file(folder / "run1.qfd"));
    EXPECT_FALSE(fs::exists(folder / "run3.qfd"));
    // The draws start from the same seed on every call.
    EXPECT_DOUBLE_EQ(gPhaseFixPausesTaken[1], gPhaseFixPausesTaken[0]);
}

TEST_F(PhaseFixFiles, EmptyListsOnlySetThePhasingFlagAndBandsIgnoreTheirOrder) {
    // Cleared first so that the 1 checked after the call can only come from PhaseFix4.
    gPhasingMode = 0;
    const int windowsBefore = openWindows();
    EXPECT_EQ(PhaseFix4({}, 0), 0);
    EXPECT_EQ(gPhasingMode, 1);
    // No window was opened or closed (a Close without a window would refuse with a popup).
    EXPECT_EQ(openWindows(), windowsBefore);

    const std::vector<std::string> paths = files(1);
    // PhaseFix opens one file and fills in the band, but leaves the run button hidden.
    EXPECT_EQ(PhaseFix(paths[0]), 0);
    EXPECT_DOUBLE_EQ(number(fix(), PHASEFIX_LOWFREQ), 100.0);
    EXPECT_DOUBLE_EQ(number(fix(), PHASEFIX_HIGHFREQ), 1000.0);
    // h = 2 x bandwidth / points = 976.5625 Hz per data point.
    EXPECT_EQ(ui::ctrlInt(fix(), PHASEFIX_FIRSTPOINT), 102);
    // The data points are twice as wide as the 488.28 Hz spectrum points of the standard press, so
    // the same band gives half the numbers: 100000 / 976.5625 = 102.4, cut to 102, and 1000000 /
    // 976.5625 = 1024.
    EXPECT_EQ(ui::ctrlInt(fix(), PHASEFIX_ENDPOINT), 1024);
    EXPECT_EQ(ui::ctrlInt(fix(), PHASEFIX_NUMPOINTS), 922);
    EXPECT_FALSE(visible(fix(), PHASEFIX_RUN));
}

TEST_F(PhaseFixFiles, PhaseFix5ReadsIntoOneWindowAndResetBatchPanelEmptiesIt) {
    const std::vector<std::string> paths = files(2);
    os::TraceCapture capture;
    EXPECT_EQ(PhaseFix5(paths, 2), 0);
    EXPECT_NE(capture.text().find("File Number 2 out of 2 complete.\n"), std::string::npos);
    const SpectrumSlot& slot = slotAt(gPhaseSlot);
    EXPECT_EQ(slot.inUse, 1);
    // The slot carries the path of the second file, which shows that both files went through one
    // window. The slot stays in use afterwards while its samples are gone and the phasing flag is
    // cleared.
    EXPECT_EQ(slot.spectrum.path, paths[1]);
    EXPECT_EQ(slot.spectrum.pointCount, 0);
    EXPECT_TRUE(slot.spectrum.samples.empty());
    EXPECT_EQ(gPhasingMode, 0);
    // A redraw of the emptied window draws nothing and reads nothing.
    EXPECT_EQ(Update_Display(slotAt(gPhaseSlot), gPhaseSlot), 0);
}

// A section run on the offscreen platform, its panel saved as phase_fix_sections.bmp in the
// test's working folder: the table, both graphs and the drift line.
TEST_F(PhaseFixPanel, PictureAfterASectionRun) {
    QApplication& app = qtuitest::application();
    qtui::ViewOptions options;
    options.dialogs = false;
    qtui::attachView(app, options);
    const ScriptFile script(transform_test::chirpScript());
    phasingWindow(script.path());
    ui::displayPanel(fix());
    commit(PHASEFIX_STANDARD);
    // The range follows the standard press because that press fills these fields itself. Twelve
    // sections over 700 points give a step of 58.33, so the section limits do not fall on whole
    // points.
    ui::setCtrlVal(fix(), PHASEFIX_FIRSTPOINT, 300);
    ui::setCtrlVal(fix(), PHASEFIX_ENDPOINT, 1000);
    ui::setCtrlVal(fix(), PHASEFIX_SECTIONS, 12);
    ui::setCtrlVal(fix(), PHASEFIX_DTERM, 2e-5);
    ui::setCtrlVal(fix(), PHASEFIX_PREVIEWBEFORE, 1);
    ui::setCtrlVal(fix(), PHASEFIX_PREVIEWAFTER, 1);
    EXPECT_EQ(PhaseFixBatch_Callback(fix(), PHASEFIX_RUN, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    // Lets pending drawing finish first, so that the saved picture shows the table and graphs of
    // this run.
    ui::processDrawEvents();
    const std::string picture = (fs::current_path() / "phase_fix_sections.bmp").string();
    EXPECT_EQ(ui::savePanelDisplayToFile(fix(), picture), 0);
    EXPECT_GT(fs::file_size(picture), 1000u);
    qtui::detachView();
}

} // namespace

namespace {

// Compares the second variant with the first: a focus event leaves gPhasingMode alone here, a
// second-order phase already in the record survives, and the axis mode stays at time although the
// data is now a spectrum.
TEST_F(PhaseFixPanel, TheSecondVariantTracesItsValuesAndKeepsTheModelTerms) {
    const ScriptFile script(transform_test::chirpScript());
    SpectrumSlot& slot = phasingWindow(script.path());
    slot.spectrum.secondOrderPhase = 5.0;
    gPhasingMode = 0;
    EXPECT_EQ(StandardPhaseSingle_Callback2(fix(), PHASEFIX_STANDARD, ui::EVENT_GOT_FOCUS, nullptr, 0, 0), 0);
    EXPECT_EQ(gPhasingMode, 0);
    os::TraceCapture capture;
    EXPECT_EQ(StandardPhaseSingle_Callback2(fix(), PHASEFIX_STANDARD, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    // The three target frequencies lie at 30, 50 and 70 percent of the 100 kHz to 1 MHz band; for
    // the first, 100 + 0.3 * 900 = 370 kHz.
    for (const char* line :
         {"targetfreq1 = 370000.000000.\n", "targetfreq2 = 550000.000000.\n",
          "targetfreq3 = 730000.000000.\n", "correctroll for phased data1.\n", " Initfreq = "})
        EXPECT_NE(capture.text().find(line), std::string::npos) << line;
    EXPECT_EQ(gPhasingMode, 1);
    EXPECT_DOUBLE_EQ(slot.spectrum.secondOrderPhase, 5.0);
    EXPECT_EQ(slot.xAxisMode, kAxisTime);
    EXPECT_EQ(slot.spectrum.domain, kDomainFrequency);
}

// Calls the section pass directly, without the run callback, to check what it records in the
// spectrum. Sections start every 100 points from 400 and are 120 wide, so neighbours overlap by 20
// points.
TEST_F(PhaseFixPanel, TheRecordingPassKeepsItsSectionsAndPausesQuietly) {
    const ScriptFile script(transform_test::chirpScript());
    SpectrumSlot& slot = phasingWindow(script.path());
    commit(PHASEFIX_STANDARD);
    // The pass writes its results into existing rows, so the three rows have to be made here
    // first.
    ui::insertTableRows(fix(), PHASEFIX_TABLE, 1, 3);
    os::TraceCapture capture;
    EXPECT_EQ(ThreadedPhaseSections2(&slot.spectrum, 3, fix(), 400, 700, 100.0, 120, 2, 1), 0);
    EXPECT_EQ(capture.text().find("Run thread"), std::string::npos);
    // Three sections give four pauses of 2: one for each section and one more after the last.
    EXPECT_EQ(gPhaseFixPausesTaken, (std::vector<double>{2, 2, 2, 2}));
    const SpectrumRecord& r = slot.spectrum;
    ASSERT_EQ(r.rephaseSections, 3);
    EXPECT_EQ(r.rephased, 1);
    EXPECT_EQ(r.rephaseStarts[2], 600);
    EXPECT_EQ(r.rephaseEnds[0], 520);
    // The last section would reach 600 + 120 = 720 and is cut at the end of the range, 700. The
    // first keeps its full width and ends at 520.
    EXPECT_EQ(r.rephaseEnds[2], 700);
    for (int k = 0; k < 3; ++k) {
        double c = 0.0;
        ui::getTableCellVal(fix(), PHASEFIX_TABLE, k + 1, 3, c);
        // The record keeps the table's constant after it has passed through usableSectionConstant,
        // so the raw cell value cannot be compared directly.
        EXPECT_DOUBLE_EQ(r.rephaseDTerms[static_cast<std::size_t>(k)], usableSectionConstant(c)) << k;
    }
}

// The batch run with its slides on the offscreen platform: the picture of run1.dat's slides is
// run1.dat.bmp beside it.
TEST_F(PhaseFixPanel, TheBatchRunSavesItsSlidesBesideTheData) {
    QApplication& app = qtuitest::application();
    qtui::ViewOptions options;
    options.dialogs = false;
    qtui::attachView(app, options);
    os::testing::ScratchFolder folder("qv-phasefix-slides");
    const std::string data = folder / "run1.dat";
    const ScriptFile script(transform_test::chirpScript());
    SpectrumSlot& slot = phasingWindow(script.path());
    commit(PHASEFIX_STANDARD);
    // The path changes only after the standard press, which needed the script for its excitation
    // values. No run1.dat is written here; the name serves to place the picture.
    slot.spectrum.path = data;
    ui::setCtrlVal(fix(), PHASEFIX_FIRSTPOINT, 400);
    ui::setCtrlVal(fix(), PHASEFIX_ENDPOINT, 900);
    // Kept in step with the two limits by hand, 900 - 400 = 500, since setting the fields does not
    // run the callbacks. Five sections then take 100 points each.
    ui::setCtrlVal(fix(), PHASEFIX_NUMPOINTS, 500);
    ui::setCtrlVal(fix(), PHASEFIX_SECTIONS, 5);
    EXPECT_EQ(PhaseFixBatch_Callback_22(fix(), PHASEFIX_RUN, ui::EVENT_COMMIT, nullptr, 0, 0, 0, 1,
                                        gPhaseOutPanel, PHASEOUT_GRAPHA, PHASEOUT_GRAPHB),
              0);
    EXPECT_TRUE(fs::is_regular_file(data + ".bmp"));
    EXPECT_EQ(text(gPhaseOutPanel, PHASEOUT_STEPS), "Number of Steps = 5");
    EXPECT_EQ(text(gPhaseOutPanel, PHASEOUT_RELABUN), "Rel Abun Criteria = 5.000000 %");
    EXPECT_EQ(plots(gPhaseOutPanel, PHASEOUT_GRAPHA), 2);
    EXPECT_EQ(plots(gPhaseOutPanel, PHASEOUT_GRAPHB), 2);
    EXPECT_EQ(slot.spectrum.rephaseSections, 5);
    // Keeps a copy outside the scratch folder for viewing. Overwriting is needed because copy_file
    // otherwise fails when an earlier run has left the same picture there.
    fs::copy_file(data + ".bmp", fs::current_path() / "phase_fix_slides.bmp",
                  fs::copy_options::overwrite_existing);
    qtui::detachView();
}

} // namespace
