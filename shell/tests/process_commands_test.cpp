// The commands that reach the processing chain from the program's windows: the Processing
// Options panel, Spectrum > Process Options, the split of a quadrature spectrum after
// Process, and the spectrum window's "Split Complex Data".
#include "program_test_env.h"

#include "program/transform_state.h"
#include "transform/commands/process_panel.h"
#include "transform/commands/split_commands.h"

#include "program/program_handles.h"
#include "shell/main_menu.h"

#include "platform/ui/ui.h"

#include "panels/phase.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <string>
#include <vector>

namespace {

using program_test::ProgramTest;
using program_test::writeTransient;

// Drives the commands as a user would, through panel controls and menu items, then checks the
// outcome in the option globals, the slot records and the state of the panels.
class ProcessCommands : public ProgramTest {
protected:
    // The base set-up comes first and start() after it, so a test body can already use the menu
    // bar and panels.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
    }

    // The index must be that of a real slot. The cast would turn the -1 that gCurrentSlot holds
    // without a window into a huge index.
    static SpectrumSlot& slot(int index) { return gSpectrumSlots[static_cast<std::size_t>(index)]; }

    // A transient of count samples 1, 2, ..., count opened into a new window, made current.
    int openTransient(int count) {
        // The name depends on count alone, so a test that calls this twice with one count rewrites
        // the same file and opens it in a second window.
        const std::string path = root_ + "/run" + std::to_string(count) + ".dat";
        writeTransient(path, count);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A failed open
        // is recorded and the helper still returns.
        EXPECT_EQ(openDataFileInNewWindow(path), 0);
        // Set directly, so that the commands under test need not wait for the window's focus event
        // to be processed.
        gCurrentRecord = &slot(gCurrentSlot).spectrum;
        return gCurrentSlot;
    }

    // Copies the samples into a plain vector, so that EXPECT_EQ can compare them with ramp()
    // element by element.
    static std::vector<float> values(const SpectrumRecord& r) {
        return std::vector<float>(r.samples.begin(), r.samples.end());
    }

    // Element i is first + step * i, so ramp(9, -1, 8) is 9, 8, ..., 2. The tests use small whole
    // numbers, which a float holds exactly, so comparing for equality is sound.
    static std::vector<float> ramp(float first, float step, int count) {
        std::vector<float> v;
        for (int i = 0; i < count; ++i)
            v.push_back(first + step * static_cast<float>(i));
        return v;
    }

    static bool visible(int panel) {
        bool shown = false;
        ui::getPanelVisible(panel, shown);
        return shown;
    }

    static std::string title(int panel) {
        std::string t;
        ui::getPanelTitle(panel, t);
        return t;
    }

    // The start value -1 is one that no test expects, so a read that leaves v untouched shows up
    // as a mismatch.
    static int intVal(int control) {
        int v = -1;
        ui::getCtrlVal(gProcessPanel, control, v);
        return v;
    }

    // Gives the position in the list, not the item's value. Comparing it with the kApodize and
    // kTransform constants holds as long as the lists keep the order of those constants.
    static int indexOf(int control) {
        int i = -1;
        ui::getCtrlIndex(gProcessPanel, control, i);
        return i;
    }

    // Item 0 tells which set of labels the list carries: "None" with the window switch off,
    // "BoxCar" with it on.
    static std::string firstApodizeLabel() {
        std::string label;
        ui::getLabelFromIndex(gProcessPanel, PROCESS_APODIZE, 0, label);
        return label;
    }

    static bool truncateDimmed() {
        bool dimmed = false;
        ui::getCtrlDimmed(gProcessPanel, PROCESS_TRUNCATE, dimmed);
        return dimmed;
    }

    static int walking() {
        int on = -1;
        ui::getCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, on);
        return on;
    }

    // A failing ASSERT leaves this helper but not the test that called it, so the checks after the
    // call still run.
    static void processOptionsFromMenu() {
        ASSERT_EQ(ui::userSelectMenuItem(gMainMenuBar, PARENTMENU_PROCESS_OPTIONS), ui::UIE_OK);
    }

    // Every free slot held without a window, so that none is left.
    static void fillOtherSlots() {
        // Slots already in use are left alone, so a window opened before this call keeps its slot.
        // Call it after openTransient, which needs a free one.
        for (SpectrumSlot& s : gSpectrumSlots)
            if (s.inUse == 0)
                s.inUse = 1;
    }
};

// ---------------------------------------------------------------- the panel

TEST_F(ProcessCommands, ProcessOptionsFillsThePanelFromTheOptionsAndShowsIt) {
    // Starts as true, so the check passes only if the query really writes false.
    bool dimmed = true;
    ui::getMenuItemDimmed(gMainMenuBar, PARENTMENU_PROCESS_OPTIONS, dimmed);
    EXPECT_FALSE(dimmed);

    // The options are changed before the menu command because the panel is filled when it opens.
    // Truncation 3, Kaiser, 4 zero fills and window mode 1 differ from the starting 0, Hann, 1 and
    // 0, so a panel left unfilled would fail.
    gBaselineOption = 0;
    gTruncateCount = 3;
    gApodization = kApodizeKaiser;
    gZeroFillCount = 4;
    gTransformType = kTransformLomb;
    gProcessWindowMode = 1;
    processOptionsFromMenu();

    EXPECT_TRUE(visible(gProcessPanel));
    EXPECT_FALSE(visible(gPhasePanel));
    EXPECT_EQ(intVal(PROCESS_BASELINE), 0);
    EXPECT_EQ(intVal(PROCESS_TRUNCATE), 3);
    EXPECT_EQ(indexOf(PROCESS_APODIZE), kApodizeKaiser);
    EXPECT_EQ(intVal(PROCESS_ZEROFILL), 4);
    EXPECT_EQ(indexOf(PROCESS_TRANSFORM), kTransformLomb);
    EXPECT_EQ(intVal(PROCESS_WINDOW), 1);
}

TEST_F(ProcessCommands, ProcessOptionsShowsThePhasingPanelForPhasedData) {
    struct Case {
        int phasingMode;
        int storageMode;
    };
    // Either condition is enough alone: a phasing mode of 1 with storage mode 0, or storage mode 2
    // with no phasing mode.
    for (const Case c : {Case{1, 0}, Case{0, 2}}) {
        const int s = openTransient(64);
        gPhasingMode = c.phasingMode;
        slot(s).spectrum.dataStorageMode = c.storageMode;
        processOptionsFromMenu();
        EXPECT_TRUE(visible(gPhasePanel)) << c.phasingMode << " " << c.storageMode;
        EXPECT_FALSE(visible(gProcessPanel)) << c.phasingMode << " " << c.storageMode;
        // Hiding the panel and clearing the mode keep the first case out of the second, which
        // would otherwise pass on a panel still showing or on the old phasing mode.
        ui::hidePanel(gPhasePanel);
        gPhasingMode = 0;
    }
}

TEST_F(ProcessCommands, OkStoresTheSixOptionsAndHides) {
    processOptionsFromMenu();
    // The userSet and userSelect calls act as the operator does and raise the control's events,
    // unlike ui::setCtrlVal.
    ASSERT_EQ(ui::userSetCtrlVal(gProcessPanel, PROCESS_BASELINE, 0), ui::UIE_OK);
    ASSERT_EQ(ui::userSetCtrlVal(gProcessPanel, PROCESS_TRUNCATE, 2), ui::UIE_OK);
    ASSERT_EQ(ui::userSelectListItem(gProcessPanel, PROCESS_APODIZE, kApodizeHalfHamming), ui::UIE_OK);
    ASSERT_EQ(ui::userSetCtrlVal(gProcessPanel, PROCESS_ZEROFILL, 3), ui::UIE_OK);
    ASSERT_EQ(ui::userSelectListItem(gProcessPanel, PROCESS_TRANSFORM, kTransformNone), ui::UIE_OK);
    // Set from code (no event), so that only OK can have stored it.
    ui::setCtrlVal(gProcessPanel, PROCESS_WINDOW, 1);
    // The window switch stores its mode at once when the operator uses it, so this confirms that
    // the mode is still 0 before OK is pressed.
    EXPECT_EQ(gProcessWindowMode, 0);

    ASSERT_EQ(ui::userPressButton(gProcessPanel, PROCESS_OK), ui::UIE_OK);
    EXPECT_EQ(gBaselineOption, 0);
    EXPECT_EQ(gTruncateCount, 2);
    EXPECT_EQ(gApodization, kApodizeHalfHamming);
    EXPECT_EQ(gZeroFillCount, 3);
    EXPECT_EQ(gTransformType, kTransformNone);
    EXPECT_EQ(gProcessWindowMode, 1);
    EXPECT_FALSE(visible(gProcessPanel));
}

TEST_F(ProcessCommands, OkWithAutoProcessRunsProcessOnTheCurrentWindow) {
    const int s = openTransient(256);
    processOptionsFromMenu();
    // Hamming and 2 differ from the starting Hann and 1. Finding them in the record below shows
    // that OK stores the options before it runs Process.
    ASSERT_EQ(ui::userSelectListItem(gProcessPanel, PROCESS_APODIZE, kApodizeHamming), ui::UIE_OK);
    ASSERT_EQ(ui::userSetCtrlVal(gProcessPanel, PROCESS_ZEROFILL, 2), ui::UIE_OK);
    ASSERT_EQ(ui::userSetCtrlVal(gProcessPanel, PROCESS_AUTO_PROCESS, 1), ui::UIE_OK);
    ASSERT_EQ(ui::userPressButton(gProcessPanel, PROCESS_OK), ui::UIE_OK);

    const SpectrumRecord& r = slot(s).spectrum;
    EXPECT_NE(r.domain, kDomainTransient);
    EXPECT_EQ(r.apodization, kApodizeHamming);
    EXPECT_EQ(r.zerofills, 2);
    EXPECT_EQ(r.pointCount, 256 * 4 / 2); // two doublings, then half the real FFT
    EXPECT_EQ(slot(s).xAxisMode, 2);
    EXPECT_FALSE(ui::getWaitCursor());

    // Without a window the Process command refuses as it does from the menu.
    MenuCallback(gMainMenuBar, PARENTMENU_FILE_CLOSE, nullptr, gMainPanel);
    ASSERT_EQ(gCurrentSlot, -1);
    // The first OK hid the panel, so it is opened again. PROCESS_AUTO_PROCESS is not set a second
    // time: the message below relies on its tick having stayed.
    processOptionsFromMenu();
    // The expected popup is announced before the press, because it comes up while the press is
    // being handled.
    popups().expectMessage("Operator Error", "No Spectrum Chosen");
    ASSERT_EQ(ui::userPressButton(gProcessPanel, PROCESS_OK), ui::UIE_OK);
}

TEST_F(ProcessCommands, CancelStoresNothing) {
    processOptionsFromMenu();
    // The three entries 5, None and 0 all differ from the stored 0, Hann and 1, so a Cancel that
    // stored one of them would be noticed.
    ASSERT_EQ(ui::userSetCtrlVal(gProcessPanel, PROCESS_TRUNCATE, 5), ui::UIE_OK);
    ASSERT_EQ(ui::userSelectListItem(gProcessPanel, PROCESS_APODIZE, kApodizeNone), ui::UIE_OK);
    ASSERT_EQ(ui::userSetCtrlVal(gProcessPanel, PROCESS_ZEROFILL, 0), ui::UIE_OK);
    ASSERT_EQ(ui::userPressButton(gProcessPanel, PROCESS_CANCEL), ui::UIE_OK);
    EXPECT_FALSE(visible(gProcessPanel));
    EXPECT_EQ(gTruncateCount, 0);
    EXPECT_EQ(gApodization, kApodizeHann);
    EXPECT_EQ(gZeroFillCount, 1);
    // Opening the panel again shows the stored options, not the cancelled ones.
    processOptionsFromMenu();
    // Filling the panel from the globals at each opening is what discards the cancelled entries.
    // Cancel itself need not reset the controls.
    EXPECT_EQ(intVal(PROCESS_TRUNCATE), 0);
    EXPECT_EQ(indexOf(PROCESS_APODIZE), kApodizeHann);
}

TEST_F(ProcessCommands, WindowSwitchActsAtOnceAndSurvivesCancel) {
    processOptionsFromMenu();
    ASSERT_EQ(firstApodizeLabel(), "None");

    // Unlike the other options, this switch takes effect on its own commit: it stores the mode,
    // relabels the apodization list and dims the truncation control without waiting for OK.
    ASSERT_EQ(ui::userSetCtrlVal(gProcessPanel, PROCESS_WINDOW, 1), ui::UIE_OK);
    EXPECT_EQ(gProcessWindowMode, 1);
    EXPECT_EQ(firstApodizeLabel(), "BoxCar");
    EXPECT_TRUE(truncateDimmed());
    // A dimmed control refuses operator input, which the simulated entry reports as UIE_FAILED.
    EXPECT_EQ(ui::userSetCtrlVal(gProcessPanel, PROCESS_TRUNCATE, 3), ui::UIE_FAILED);
    int value = -1;
    // Only the label changes to "BoxCar". The item's value is still kApodizeNone, so the meaning
    // of a stored apodization does not depend on the switch.
    ui::getValueFromIndex(gProcessPanel, PROCESS_APODIZE, 0, value);
    EXPECT_EQ(value, kApodizeNone);

    ASSERT_EQ(ui::userPressButton(gProcessPanel, PROCESS_CANCEL), ui::UIE_OK);
    // Cancel does not undo the switch, since the mode was stored before the button was pressed.
    EXPECT_EQ(gProcessWindowMode, 1);

    // The labels stay as the switch left them when the panel opens again.
    processOptionsFromMenu();
    EXPECT_EQ(intVal(PROCESS_WINDOW), 1);
    EXPECT_EQ(firstApodizeLabel(), "BoxCar");

    ASSERT_EQ(ui::userSetCtrlVal(gProcessPanel, PROCESS_WINDOW, 0), ui::UIE_OK);
    EXPECT_EQ(gProcessWindowMode, 0);
    EXPECT_EQ(firstApodizeLabel(), "None");
    EXPECT_FALSE(truncateDimmed());
}

TEST_F(ProcessCommands, OnlyCommitEventsAct) {
    processOptionsFromMenu();
    // Both controls now differ from the stored 0 and 0, so a callback that acted on the wrong
    // event would change a global or the labels.
    ui::setCtrlVal(gProcessPanel, PROCESS_TRUNCATE, 4);
    ui::setCtrlVal(gProcessPanel, PROCESS_WINDOW, 1);
    for (int control : {PROCESS_OK, PROCESS_CANCEL, PROCESS_WINDOW})
        EXPECT_EQ(ProcessCallback(gProcessPanel, control, ui::EVENT_VAL_CHANGED, nullptr, 0, 0), 0);
    // Still visible, so neither OK nor Cancel acted on the value-changed event, as both of them
    // hide the panel.
    EXPECT_TRUE(visible(gProcessPanel));
    EXPECT_EQ(gTruncateCount, 0);
    EXPECT_EQ(gProcessWindowMode, 0);
    EXPECT_EQ(firstApodizeLabel(), "None");
}

// ---------------------------------------------------------------- Split_Panels

TEST_F(ProcessCommands, SplitPanelsMakesOneWindowPerHalf) {
    // A centred magnitude spectrum of 16 values: zero frequency at 8.
    const int c = openTransient(16);
    SpectrumRecord& r = slot(c).spectrum;
    // The transient is turned into a spectrum by hand. Its samples stay 1 to 16, so index i holds
    // i + 1 and each value in a half tells where it came from.
    r.domain = kDomainFrequency;
    r.detectMode = 2;
    r.calA = 1.0e8;
    // Copied before the split, which rewrites the path in this same record.
    const std::string path = r.path;
    slot(1).inUse = 1; // held elsewhere: the first free slot is 2
    // Switched on first, so that the 0 read at the end shows the split turned it off.
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, 1);

    Split_Panels();

    ASSERT_EQ(gCurrentSlot, 2);
    const SpectrumSlot& pos = slot(c);
    const SpectrumSlot& neg = slot(2);
    // The positive half runs down from the centre, indices 8 to 1, giving 9, 8, ..., 2. The
    // negative half runs up, indices 8 to 15, giving 9, 10, ..., 16. The centre value is in both
    // halves and index 0 in neither.
    EXPECT_EQ(values(pos.spectrum), ramp(9.0f, -1.0f, 8));
    EXPECT_EQ(values(neg.spectrum), ramp(9.0f, 1.0f, 8));
    EXPECT_EQ(pos.spectrum.path, path + "--Positive Ions");
    EXPECT_EQ(neg.spectrum.path, path + "--Negative Ions");
    EXPECT_EQ(title(pos.panel), path + "--Positive Ions");
    EXPECT_EQ(title(neg.panel), path + "--Negative Ions");
    EXPECT_EQ(neg.inUse, 1);
    EXPECT_GT(neg.panel, 0);
    EXPECT_NE(neg.panel, pos.panel);
    EXPECT_EQ(neg.spectrum.calA, 1.0e8);
    for (const SpectrumSlot* s : {&pos, &neg}) {
        EXPECT_EQ(s->spectrum.pointCount, 8);
        EXPECT_EQ(s->spectrum.bandwidth, 500000.0);
        EXPECT_EQ(s->spectrum.detectMode, 0);
        EXPECT_EQ(s->xAxisMode, 2) << "both windows are reset and shown on the m/z axis";
        // The last index of 8 points, so the view reaches the end of the half.
        EXPECT_EQ(s->prevEnd, 7.0);
    }
    EXPECT_EQ(walking(), 0);
}

TEST_F(ProcessCommands, SplitPanelsWarnsWhenNoSlotIsFree) {
    const int c = openTransient(16);
    SpectrumRecord& r = slot(c).spectrum;
    r.domain = kDomainFrequency;
    r.detectMode = 2;
    // This copy shares the buffer of r. Equal data() addresses afterwards show that the record
    // still holds the same buffer, though they would not reveal values changed in place.
    const auto before = r.samples;
    const std::string path = r.path;
    fillOtherSlots();
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, 1);

    popups().expectMessage("Warning", "Too many files open, close some files and reload.");
    Split_Panels();
    EXPECT_EQ(gCurrentSlot, c);
    EXPECT_EQ(r.samples.data(), before.data());
    EXPECT_EQ(r.pointCount, 16);
    EXPECT_EQ(r.path, path);
    EXPECT_EQ(title(slot(c).panel), path);
    // The walking calibration is off even though nothing was split, so it is cleared before the
    // search for a free slot gives up.
    EXPECT_EQ(walking(), 0);
}

TEST_F(ProcessCommands, ProcessSplitsQuadratureDataIntoTwoWindows) {
    const int c = openTransient(64);
    // Detect mode 2 marks the samples as complex pairs, which is what makes Process split its
    // result.
    slot(c).spectrum.detectMode = 2;
    slot(c).spectrum.referenceFrequency = 0.0;
    const std::string path = slot(c).spectrum.path;

    // containing() matches part of the text, so the rest of the message may vary.
    popups().expectMessage("Message", ui::containing("the gain ratio between the two channels"));
    MenuCallback(gMainMenuBar, PARENTMENU_PROCESS_GO, nullptr, gMainPanel);

    // 64 values, one zero fill: 64 complex pairs, 64 magnitudes, two halves of 32.
    ASSERT_EQ(gCurrentSlot, 1);
    EXPECT_EQ(slot(c).spectrum.path, path + "--Positive Ions");
    EXPECT_EQ(slot(1).spectrum.path, path + "--Negative Ions");
    for (int s : {c, 1}) {
        EXPECT_EQ(slot(s).spectrum.pointCount, 32);
        EXPECT_EQ(slot(s).xAxisMode, 2);
    }
    double x = 0.0, y = 0.0;
    // Reads cursor 1 of the new window, to check that the split places cursors there too.
    ui::getGraphCursor(slot(1).panel, PLOTPANEL_GRAPH, 1, x, y);
    EXPECT_DOUBLE_EQ(x, 445.0);
    EXPECT_FALSE(ui::getWaitCursor());

    // The new window's focus makes its record the current one.
    ui::processSystemEvents();
    EXPECT_EQ(gCurrentSlot, 1);
    EXPECT_EQ(gCurrentRecord, &slot(1).spectrum);
}

// ---------------------------------------------------------------- SplitComplexData

TEST_F(ProcessCommands, SplitComplexDataSeparatesTheChannels) {
    // The zero reference must end as detect mode 0 and the non-zero one as 1. The windows of the
    // first pass stay open during the second.
    for (double reference : {0.0, 125000.0}) {
        const int c = openTransient(16);
        SpectrumRecord& r = slot(c).spectrum;
        r.detectMode = 2;
        r.referenceFrequency = reference;
        r.calA = 2.5e8;
        const std::string path = r.path;
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, 1);

        bool dimmed = true;
        ui::getMenuItemDimmed(slot(c).menuBar, PLOTMENU_SPECTRUM_SPLIT, dimmed);
        EXPECT_FALSE(dimmed);
        ASSERT_EQ(ui::userSelectMenuItem(slot(c).menuBar, PLOTMENU_SPECTRUM_SPLIT), ui::UIE_OK);

        // Slots fill upwards and none is closed here, so the new window lands right after c.
        const int k = c + 1;
        ASSERT_EQ(gCurrentSlot, k);
        const SpectrumSlot& real = slot(c);
        const SpectrumSlot& imaginary = slot(k);
        // Real and imaginary values alternate in the record: 1, 3, ..., 15 go to the first window
        // and 2, 4, ..., 16 to the second.
        EXPECT_EQ(values(real.spectrum), ramp(1.0f, 2.0f, 8));
        EXPECT_EQ(values(imaginary.spectrum), ramp(2.0f, 2.0f, 8));
        EXPECT_EQ(title(real.panel), path + "--real part");
        EXPECT_EQ(title(imaginary.panel), path + "--imaginary part");
        EXPECT_EQ(imaginary.spectrum.referenceFrequency, reference);
        EXPECT_EQ(imaginary.spectrum.calA, 2.5e8);
        for (const SpectrumSlot* s : {&real, &imaginary}) {
            EXPECT_EQ(s->spectrum.domain, kDomainTransient);
            EXPECT_EQ(s->spectrum.pointCount, 8);
            EXPECT_EQ(s->spectrum.bandwidth, 500000.0);
            EXPECT_EQ(s->spectrum.detectMode, reference != 0.0 ? 1 : 0);
            // Reset: the whole record, from point 0 for a heterodyne transient.
            EXPECT_EQ(s->prevEnd, 7.0);
            EXPECT_EQ(s->viewStart, reference != 0.0 ? 0.0 : 1.0);
            EXPECT_EQ(s->xAxisMode, 1) << "a split transient keeps the time axis";
        }
        EXPECT_EQ(walking(), 0);
    }
}

TEST_F(ProcessCommands, SplitComplexDataRefusesOtherData) {
    struct Case {
        int domain;
        int detectMode;
    };
    const int c = openTransient(16);
    SpectrumRecord& r = slot(c).spectrum;
    const auto before = r.samples;
    // Each case breaks one condition: a spectrum with complex detection, then transients with
    // detect modes 0 and 1. Both the domain and the detect mode must be right.
    for (const Case k : {Case{kDomainFrequency, 2}, Case{kDomainTransient, 0}, Case{kDomainTransient, 1}}) {
        r.domain = k.domain;
        r.detectMode = k.detectMode;
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, 1);
        popups().expectMessage("Error", "You can only split time domain complex data.");
        // The callback is called directly, so the refusal is tested whatever the state of the menu
        // item.
        SplitComplexData(slot(c).menuBar, PLOTMENU_SPECTRUM_SPLIT, nullptr, slot(c).panel);
        EXPECT_EQ(walking(), 1) << "refused before the walking calibration is touched";
    }
    EXPECT_EQ(gCurrentSlot, c);
    EXPECT_EQ(r.samples.data(), before.data());
    EXPECT_EQ(r.pointCount, 16);
    EXPECT_EQ(slot(c + 1).inUse, 0);

    // The data now qualifies, so the missing free slot is the one reason left to refuse.
    r.domain = kDomainTransient;
    r.detectMode = 2;
    fillOtherSlots();
    popups().expectMessage("Warning", "Too many files open, close some files and reload.");
    SplitComplexData(slot(c).menuBar, PLOTMENU_SPECTRUM_SPLIT, nullptr, slot(c).panel);
    EXPECT_EQ(r.samples.data(), before.data());
    EXPECT_EQ(r.pointCount, 16);
    // The loop left this at 1. Once the data is accepted the calibration is cleared, even when no
    // slot is found, as in Split_Panels.
    EXPECT_EQ(walking(), 0);
}

} // namespace
