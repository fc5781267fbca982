// The main menu dispatcher and the rule by which commands take a slot.
#include "program_test_env.h"

#include "spectrum/calibration_law.h"
#include "windows/spectrum_window.h"

#include "program/deconv_state.h"
#include "program/transform_state.h"

#include "program/peaks_state.h"

#include "platform/ui/backends.h"
#include "platform/ui/ui.h"

#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

using program_test::ProgramTest;
using program_test::writeTransient;

namespace {

// Each test runs against a started program: it sends an item id to the menu callback, as a choice
// in the menu would, and then checks the globals that the command changed. The shared state is the
// slot table, the current slot index, the current record pointer and the phasing variables, and
// tests also write to it directly to set up a case. A popup that a command will raise has to be
// announced first, because the command runs to its end inside the call. Helpers that open a file
// leave its slot current, so the next command acts on it.
class MainMenuTest : public ProgramTest {
protected:
    // The base fixture comes first, then start(), so that test bodies can use the main menu bar
    // and the program's panels from their first line.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
    }

    // Goes straight to the dispatcher and not through the menu bar, so a test can also send ids
    // that belong to no item or to a dimmed one.
    void menu(int item) { MenuCallback(gMainMenuBar, item, nullptr, gMainPanel); }

    // A 4096-point transient of one cosine at 125 kHz (no excitation band), opened into
    // slot 0 and processed, so that its window shows the m/z axis.
    void openProcessedTone(const std::string& name) {
        const std::string path = root_ + "/" + name + ".dat";
        const int n = 4096;
        // The reader takes its layout from this text header, and the samples follow directly after
        // the "Data:" line. The bandwidth of 1000000 goes with the 2000000 samples per second used
        // in the cosine below, twice the bandwidth.
        std::string text = "Trevalon Data File v4.00\r\nData Points: " + std::to_string(n) +
                           "\r\nStorage Type: float\r\nbandwidth: 1000000\r\nData:\r\n";
        std::vector<float> samples(n);
        // 125000 / 2000000 is 1/16 of a period per sample, so 4096 points hold exactly 256 whole
        // periods.
        for (int i = 0; i < n; ++i)
            samples[static_cast<std::size_t>(i)] =
                static_cast<float>(100.0 * std::cos(2.0 * 3.14159265358979 * 125000.0 * i / 2000000.0));
        // The floats go in as raw bytes, 4096 * 4 = 16384 of them. The explicit length matters,
        // since the bytes may contain zeros that would end a C string.
        text.append(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
        program_test::writeText(path, text);
        // A failed ASSERT in a helper leaves the helper and not the test, which is why the callers
        // check the axis mode again before they go on.
        ASSERT_EQ(openDataFileInNewWindow(path), 0);
        makeCurrent(0);
        menu(PARENTMENU_PROCESS_GO);
    }

    // File > Open > DAT file on path, answering its file dialog.
    void openThroughMenu(const std::string& path) {
        // The answer has to be queued before the command, because the dialog opens while menu() is
        // still running.
        popups().expectFileSelect("Open ORVEX Data File", ui::VAL_EXISTING_FILE_SELECTED, path);
        menu(PARENTMENU_FILE_OPEN_ORVEX_DAT);
    }

    // A transient opened into its window in slot index, made current.
    void openInSlot(int index, int count = 4096) {
        // Opening takes the first free slot, so the lower ones are blocked for a moment. For index
        // 7 with a window already in slot 3, slots 0 to 2 and 4 to 6 get the mark 2, while slot 3
        // keeps its own value.
        for (int i = 0; i < index; ++i)
            if (!gSpectrumSlots[static_cast<std::size_t>(i)].inUse)
                gSpectrumSlots[static_cast<std::size_t>(i)].inUse = 2; // held, no window
        const std::string path = root_ + "/slot" + std::to_string(index) + ".dat";
        writeTransient(path, count);
        ASSERT_EQ(openDataFileInNewWindow(path), 0);
        // Frees just the slots marked 2 above. Windows opened earlier have another value here and
        // stay open.
        for (SpectrumSlot& slot : gSpectrumSlots)
            if (slot.inUse == 2)
                slot.inUse = 0;
        // Checks the slot that the open itself chose, before makeCurrent() sets the same index and
        // would hide a wrong one.
        ASSERT_EQ(gCurrentSlot, index);
        makeCurrent(index);
    }

    // Index and record pointer are two separate globals that commands read, so they are set
    // together. The pointer refers to the record inside the slot, not to a copy. The index must be
    // a real slot: -1 would turn into a huge unsigned subscript.
    static void makeCurrent(int index) {
        gCurrentSlot = index;
        gCurrentRecord = &gSpectrumSlots[static_cast<std::size_t>(index)].spectrum;
    }

    // Returns a reference into the global table, so a test can change a slot's state as well as
    // read it.
    static SpectrumSlot& slot(int index) { return gSpectrumSlots[static_cast<std::size_t>(index)]; }
};

TEST_F(MainMenuTest, IdsOutsideTheMenuRangeAreIgnored) {
    // Without a current window, a command in range refuses with a popup...
    popups().expectMessage("Operator Error", "No Spectrum Chosen");
    // This refusal shows that a command in range does reach its handler in this state, which gives
    // the silence of the ids below its meaning. 6 and 126 are the nearest ids on either side of
    // the range.
    menu(PARENTMENU_FILE_CLOSE);
    // ...while ids outside 7..125 do nothing at all (no popup is expected).
    for (int item : {-1, 0, 1, 6, 126, 127, 500})
        menu(item);
    EXPECT_EQ(gCurrentSlot, -1);
}

TEST_F(MainMenuTest, OpensIntoTheFirstFreeSlot) {
    // Slots 0 and 2 are marked as taken without having windows, which leaves slot 1 as the first
    // gap. A search that took the slot after the last used one would give 3.
    slot(0).inUse = 1;
    slot(2).inUse = 1;
    const std::string path = root_ + "/first.dat";
    writeTransient(path, 256);
    openThroughMenu(path);
    EXPECT_EQ(gCurrentSlot, 1);
    EXPECT_EQ(slot(1).inUse, 1);
    EXPECT_GT(slot(1).panel, 0);
    EXPECT_EQ(slot(1).spectrum.path, path);
    EXPECT_EQ(slot(1).spectrum.pointCount, 256);
    EXPECT_EQ(slot(1).spectrum.parentSlot, -1);
    EXPECT_EQ(slot(1).spectrum.kendrickPanelTop, -1);
    // 1000000 / 256 = 3906.25, so the value follows from the bandwidth and the number of points
    // actually read.
    EXPECT_DOUBLE_EQ(slot(1).spectrum.hzppt, 1000000.0 / 256);
    EXPECT_EQ(gRecentItemCount, 1);
    // A successful open also enters the path at the front of the recent files.
    EXPECT_EQ(gRecentPaths[0], path);
    EXPECT_FALSE(ui::getWaitCursor());
}

TEST_F(MainMenuTest, TakingASlotSwitchesTheWalkingCalibrationOff) {
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, 1);
    // Get_New_Panel() is more than a query: besides returning the index it resets the walking
    // switch, so calling it just to look for a free slot has a side effect.
    EXPECT_EQ(Get_New_Panel(gSpectrumSlots), 0);
    // Starts at 1 so that a read which leaves the variable alone fails the check.
    int walking = 1;
    ui::getCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, walking);
    EXPECT_EQ(walking, 0);
    EXPECT_EQ(gCurrentSlot, -1) << "finding a free slot does not make it current";
}

TEST_F(MainMenuTest, RefusesToOpenWhenAllSlotsAreInUse) {
    for (SpectrumSlot& s : gSpectrumSlots)
        s.inUse = 1;
    // Slot 4 is made current beforehand so that the -1 checked below must come from the refused
    // open and not from start-up.
    gCurrentSlot = 4;
    const std::string path = root_ + "/x.dat";
    writeTransient(path, 16);
    // The file is valid and the dialog still appears with a full table; the refusal concerns the
    // slots and not the file.
    popups().expectFileSelect("Open ORVEX Data File", ui::VAL_EXISTING_FILE_SELECTED, path);
    popups().expectMessage("Warning", "Too many files open, close some files and reload.");
    menu(PARENTMENU_FILE_OPEN_ORVEX_DAT);
    EXPECT_EQ(gCurrentSlot, -1);
    EXPECT_EQ(gRecentItemCount, 0);
    // -1 is the answer for a full table, so callers have to test for it before using the result as
    // an index.
    EXPECT_EQ(Get_New_Panel(gSpectrumSlots), -1);
}

TEST_F(MainMenuTest, ACancelledDialogOpensNothing) {
    popups().expectFileSelect("Open ORVEX Data File", ui::VAL_NO_FILE_SELECTED);
    menu(PARENTMENU_FILE_OPEN_ORVEX_DAT);
    EXPECT_EQ(slot(0).inUse, 0);
    // The cancelled path must leave the wait cursor off too, or the program would go on looking
    // busy.
    EXPECT_FALSE(ui::getWaitCursor());
}

TEST_F(MainMenuTest, AFailedReadLeavesTheSlotFreeAndThePreviousWindowCurrent) {
    openInSlot(0);
    // The count is taken after the good open, which may itself have added an entry, so that the
    // check below sees just the effect of the failed one.
    const int recent = gRecentItemCount;
    const std::string path = root_ + "/broken.dat";
    program_test::writeText(path, "something else\r\n");
    popups().expectFileSelect("Open ORVEX Data File", ui::VAL_EXISTING_FILE_SELECTED, path);
    popups().expectMessage("File Input Error", ui::containing("Not Valid"));
    menu(PARENTMENU_FILE_OPEN_ORVEX_DAT);
    EXPECT_EQ(slot(1).inUse, 0);
    EXPECT_EQ(gCurrentSlot, 0) << "the spectrum on screen stays current";
    // Index and pointer are both checked, since a failed open that put back one of them would
    // leave commands acting on two different spectra.
    EXPECT_EQ(gCurrentRecord, &slot(0).spectrum);
    EXPECT_EQ(gRecentItemCount, recent);
    // It answers the commands at once, without a click on its window.
    menu(PARENTMENU_PROCESS_GO);
    // The transform went through, so slot 0 was usable as it stood, with no makeCurrent() in
    // between.
    EXPECT_NE(slot(0).spectrum.domain, kDomainTransient);
}

TEST_F(MainMenuTest, RecentFileEntriesReopenTheirFile) {
    const std::string path = root_ + "/again.dat";
    writeTransient(path, 32);
    openThroughMenu(path);
    ASSERT_EQ(gRecentItemCount, 1);
    // Goes through the menu item itself and not through menu(), so the callback installed for the
    // recent entry is tested as well. No file dialog is announced, as the path comes from the
    // entry.
    ui::userSelectMenuItem(gMainMenuBar, gRecentItemIds[0]);
    EXPECT_EQ(slot(1).inUse, 1);
    EXPECT_EQ(slot(1).spectrum.path, path);
    // Opening the same path again gives a second window but no second entry in the list.
    EXPECT_EQ(gRecentItemCount, 1);
}

TEST_F(MainMenuTest, CloseMakesTheHighestOpenWindowCurrent) {
    openInSlot(3);
    openInSlot(7);
    // The handle is kept here because Close sets the slot's panel to 0, and the test still has to
    // ask whether that panel is gone.
    const int closedPanel = slot(7).panel;
    menu(PARENTMENU_FILE_CLOSE);
    EXPECT_EQ(slot(7).inUse, 0);
    EXPECT_EQ(slot(7).panel, 0);
    EXPECT_EQ(ui::findPanel(closedPanel), nullptr);
    // With 7 closed, slot 3 is the highest one still open. Index, record pointer and active panel
    // all have to move to it together.
    EXPECT_EQ(gCurrentSlot, 3);
    EXPECT_EQ(gCurrentRecord, &slot(3).spectrum);
    EXPECT_EQ(ui::getActivePanel(), slot(3).panel);

    menu(PARENTMENU_FILE_CLOSE);
    // Closing the last window leaves no current slot: the index is -1 and the pointer null, the
    // state in which commands refuse with "No Spectrum Chosen".
    EXPECT_EQ(gCurrentSlot, -1);
    EXPECT_EQ(gCurrentRecord, nullptr);
    EXPECT_EQ(gPhasingMode, 0);
}

TEST_F(MainMenuTest, CloseReleasesOnlyTheClosedWindowsRecords) {
    openInSlot(3);
    openInSlot(7);
    // The mirror record gets data by hand so that its release can be seen. It belongs to the slot
    // and has to go with it.
    slot(7).mirror.samples = sig::FloatArray::zeros(8);
    // gCurrentRecord still names the other window, as it can until a focus event.
    gCurrentRecord = &slot(3).spectrum;
    // Phasing is set on slot 3, not on the window about to close, so its curve and slot number
    // should survive.
    gPhaseSlot = 3;
    gPhasingMode = 1;
    slot(3).spectrum.phaseCurve = sig::DoubleArray::zeros(8);

    menu(PARENTMENU_FILE_CLOSE);

    // Close has to go by the slot index, 7, and not by gCurrentRecord. Following the pointer would
    // free the data of slot 3 and leave that of slot 7.
    EXPECT_FALSE(slot(7).spectrum.samples);
    EXPECT_FALSE(slot(7).mirror.samples);
    ASSERT_TRUE(slot(3).spectrum.samples) << "the other window keeps its data";
    EXPECT_EQ(slot(3).spectrum.samples.size(), 4096u);
    EXPECT_EQ(gPhasingMode, 0) << "every Close ends phasing mode";
    EXPECT_TRUE(slot(3).spectrum.phaseCurve);
    EXPECT_EQ(gPhaseSlot, 3);
}

TEST_F(MainMenuTest, ClosingAWindowOfThePhasingSetEndsPhasingMode) {
    openInSlot(2);
    gPhaseSlot = 2;
    // Slot 5 is a companion without a window. Closing slot 2 resets the phase slot alone, and the
    // companion number stays at 5.
    gPhaseCompanionSlot = 5;
    gPhasingMode = 1;
    slot(2).spectrum.phaseCurve = sig::DoubleArray::zeros(8);
    menu(PARENTMENU_FILE_CLOSE);
    EXPECT_EQ(gPhasingMode, 0);
    EXPECT_FALSE(slot(2).spectrum.phaseCurve);
    EXPECT_EQ(gPhaseSlot, -1);
    EXPECT_EQ(gPhaseCompanionSlot, 5);
}

TEST_F(MainMenuTest, RefusalsWithoutASpectrum) {
    struct Case {
        int item;
        const char* title;
        const char* text;
    };
    // Titles and texts differ between the commands, so each row states both in full. The print and
    // save commands word their refusals differently from the close and process commands.
    const Case cases[] = {
        {PARENTMENU_FILE_CLOSE, "Operator Error", "No Spectrum Chosen"},
        {PARENTMENU_PROCESS_GO, "Operator Error", "No Spectrum Chosen"},
        {PARENTMENU_PROCESS_ZEROOUT, "Operator Error", "No Spectrum Chosen"},
        {PARENTMENU_FILE_PRINT_HIRES, "Printing Error", "No file is currently opened."},
        {PARENTMENU_FILE_SAVEASWAVEFILE, "Error saving file.", "No file is currently opened."},
    };
    for (const Case& c : cases) {
        popups().expectMessage(c.title, c.text);
        menu(c.item);
    }
}

TEST_F(MainMenuTest, ProcessRefusesAFrequencyDomainSpectrum) {
    openInSlot(0);
    // Set by hand without a transform, so the samples are still the ones read from the file.
    slot(0).spectrum.domain = kDomainFrequency;
    const auto before = slot(0).spectrum.samples;
    popups().expectMessage("Operator Error", "Transform of Frequency Domain\n Spectrum Not Allowed");
    menu(PARENTMENU_PROCESS_GO);
    // Compares addresses and not values, so a transform that wrote its result into a new buffer
    // would fail here even if the numbers matched.
    EXPECT_EQ(slot(0).spectrum.samples.data(), before.data());
    EXPECT_EQ(slot(0).spectrum.domain, kDomainFrequency);
}

TEST_F(MainMenuTest, ProcessTransformsTheTransientAndPlacesTheCursors) {
    openInSlot(0, 1024);
    menu(PARENTMENU_PROCESS_GO);
    EXPECT_NE(slot(0).spectrum.domain, kDomainTransient);
    EXPECT_EQ(slot(0).xAxisMode, 2) << "a processed spectrum is shown on the m/z axis";
    double x = 0.0;
    double y = 0.0;
    // Processing puts the two cursors at fixed m/z positions, 445 and 460, whatever the spectrum
    // holds. This makes sense only with the m/z axis checked above.
    ui::getGraphCursor(slot(0).panel, PLOTPANEL_GRAPH, 1, x, y);
    EXPECT_DOUBLE_EQ(x, 445.0);
    EXPECT_DOUBLE_EQ(y, 0.1);
    ui::getGraphCursor(slot(0).panel, PLOTPANEL_GRAPH, 2, x, y);
    EXPECT_DOUBLE_EQ(x, 460.0);
    EXPECT_FALSE(ui::getWaitCursor());
}

TEST_F(MainMenuTest, ZeroOutClearsThePointsBetweenTheCursorsInTimeDisplay) {
    openInSlot(0, 4096);
    slot(0).xAxisMode = 1;
    // In this display one axis unit covers 2000 points, so 0.5 is point 1000 and 1.0 is point
    // 2000.
    ui::setGraphCursor(slot(0).panel, PLOTPANEL_GRAPH, 1, 0.5, 0.0);
    ui::setGraphCursor(slot(0).panel, PLOTPANEL_GRAPH, 2, 1.0, 0.0);
    menu(PARENTMENU_PROCESS_ZEROOUT);
    const auto& s = slot(0).spectrum.samples;
    // The cleared range includes its first point and excludes its last, 1000 to 1999. The
    // neighbours 999 and 2000 show that it is not off by one at either end.
    EXPECT_NE(s[999], 0.0f);
    EXPECT_EQ(s[1000], 0.0f);
    EXPECT_EQ(s[1999], 0.0f);
    EXPECT_NE(s[2000], 0.0f);
}

TEST_F(MainMenuTest, ZeroOutOnlyOnTransientsShownByPointOrTime) {
    openInSlot(0);
    slot(0).xAxisMode = 2;
    popups().expectMessage("Operator Error",
                           "Zero Out Only Allowed\n for Data Point / Time Display Data. Current mode = 2");
    menu(PARENTMENU_PROCESS_ZEROOUT);
    // The axis mode is still 2, so both reasons to refuse now hold. The domain message is the one
    // expected, which means the domain is tested before the axis mode.
    slot(0).spectrum.domain = kDomainFrequency;
    popups().expectMessage("Operator Error", "Zero Out Only Allowed\n for Time Domain Data");
    menu(PARENTMENU_PROCESS_ZEROOUT);
}

TEST_F(MainMenuTest, ProcessOptionsShowTheOptionsOfTheChain) {
    // The chain's variables are set before the panel is shown, since it is the showing that copies
    // them into the controls.
    gApodization = kApodizeHamming;
    gZeroFillCount = 2;
    menu(PARENTMENU_PROCESS_OPTIONS);
    // The command may be unavailable, and then the panel must stay hidden. shown starts as true so
    // that the false has to come from the query.
    if (!mainMenuCommandAvailable(PARENTMENU_PROCESS_OPTIONS)) {
        bool shown = true;
        ui::getPanelVisible(gProcessPanel, shown);
        EXPECT_FALSE(shown) << "an item without its panel's commands does nothing";
        return;
    }
    int index = -1;
    int fills = 0;
    // The apodization is read as a list index and compared with the constant, so the order of the
    // list entries has to match the constants' values. The zero fill count is read as a plain
    // value.
    ui::getCtrlIndex(gProcessPanel, PROCESS_APODIZE, index);
    ui::getCtrlVal(gProcessPanel, PROCESS_ZEROFILL, fills);
    EXPECT_EQ(index, kApodizeHamming);
    EXPECT_EQ(fills, 2);
}

TEST_F(MainMenuTest, ExportToGraphyteAsksAndReportsAFailedStart) {
    // Three rounds: declined, accepted with a program that does not exist, and accepted with one
    // that starts. Declining ends the command with no further popup.
    popups().expectConfirm("Print", ui::containing("Do you want to lanch graphyte now?"), false);
    menu(PARENTMENU_FILE_PRINT);

    gToolPath = root_ + "/no-such-graphyte";
    popups().expectConfirm("Print", ui::containing("Do you want to lanch graphyte now?"), true);
    popups().expectMessage("Print", ui::containing(gToolPath));
    menu(PARENTMENU_FILE_PRINT);

    // /bin/true starts and exits at once, so no failure message is announced for this round. It
    // needs a Unix-like system.
    gToolPath = "/bin/true";
    popups().expectConfirm("Print", ui::containing("Do you want to lanch graphyte now?"), true);
    menu(PARENTMENU_FILE_PRINT);
}

TEST_F(MainMenuTest, PrintingAGraphKeepsThePreferencesAndTheWindowsColours) {
    openInSlot(0);
    const int panel = slot(0).panel;
    // The window's colours are chosen to differ from the preferences below. A print that put the
    // window back from the preferences instead of from its own earlier colours would fail.
    ui::setPlotColor(panel, PLOTPANEL_GRAPH, slot(0).plotHandle, ui::VAL_GREEN);
    ui::setPlotAreaColor(panel, PLOTPANEL_GRAPH, ui::VAL_BLUE);
    ui::setCursorColor(panel, PLOTPANEL_GRAPH, 2, ui::VAL_RED);
    gTraceColor = 0x123456;
    gPlotBgColor = 0x654321;
    gTraceThickness = 3;

    menu(PARENTMENU_FILE_PRINT_HIRES);

    // The three preferences have to come out of the print unchanged, because windows opened later
    // take their look from them.
    EXPECT_EQ(gTraceColor, 0x123456);
    EXPECT_EQ(gPlotBgColor, 0x654321);
    EXPECT_EQ(gTraceThickness, 3);
    int color = 0;
    ui::getPlotColor(panel, PLOTPANEL_GRAPH, slot(0).plotHandle, color);
    EXPECT_EQ(color, ui::VAL_GREEN);
    ui::getPlotAreaColor(panel, PLOTPANEL_GRAPH, color);
    EXPECT_EQ(color, ui::VAL_BLUE);
    ui::getCursorColor(panel, PLOTPANEL_GRAPH, 2, color);
    EXPECT_EQ(color, ui::VAL_RED);
    bool shown = false;
    // The window must also be visible again once the print is done.
    ui::getPanelVisible(panel, shown);
    EXPECT_TRUE(shown);
}

// A display whose print goes to the file and with the status a case gives.
class PrintOutcome : public ui::RenderBackend {
public:
    // Takes the status and file name that each later print will report; nothing is printed.
    PrintOutcome(int status, std::string file) : status_(status), file_(std::move(file)) {}
    int savePanelDisplayToFile(int, const std::string&) override { return ui::UIE_FAILED; }
    // Fills in the file name before returning, whatever the status, so the caller can name the
    // file in its message even when the print failed.
    int printCtrl(int, int, const std::string&, bool, std::string& outputFile) override {
        outputFile = file_;
        return status_;
    }

private:
    int status_;
    std::string file_;
};

TEST_F(MainMenuTest, APrintToAFileThatFailedSaysSoWithItsPath) {
    openInSlot(0);
    const struct {
        int status;
        std::string file;
        bool told;
    } cases[] = {
        {ui::UIE_FAILED, "/full/graph.pdf", true}, // the PDF could not be written
        {ui::UIE_OK, "/full/graph.pdf", false},
        {ui::UIE_CANCELLED, "/full/graph.pdf", false},
        {ui::UIE_FAILED, "", false}, // a printer: no file to name
    };
    // A message is announced just for the rows marked told. Success and a cancelled print stay
    // silent although they name the same file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        PrintOutcome outcome(c.status, c.file);
        // outcome lives on the stack of this pass, so the previous backend has to be put back
        // before the pass ends, or the program would keep a pointer to a dead object.
        ui::RenderBackend* previous = ui::setRenderBackend(&outcome);
        if (c.told)
            popups().expectMessage("File Error", "Could not write the file " + c.file);
        menu(PARENTMENU_FILE_PRINT_HIRES);
        ui::setRenderBackend(previous);
        // Checked after every outcome, because a failed or cancelled print must bring the window
        // back just as a good one does.
        bool shown = false;
        ui::getPanelVisible(slot(0).panel, shown);
        EXPECT_TRUE(shown);
    }
}

TEST_F(MainMenuTest, PeakCommandsRefuseSpectraTheyCannotPick) {
    openInSlot(0);
    // A transient is refused by both commands with the same text, so opening the options is no way
    // round the check.
    popups().expectMessage("Operator Error", "Not in Mass/Frequency Domain\n Peak Finding Not Allowed");
    menu(PARENTMENU_ANALYZE_OPTIONS);
    popups().expectMessage("Operator Error", "Not in Mass/Frequency Domain\n Peak Finding Not Allowed");
    menu(PARENTMENU_ANALYZE_PEAKS);

    // In the frequency domain the axis mode decides: mode 3 gets this other refusal, while the
    // tests below pick peaks in mode 2.
    slot(0).spectrum.domain = kDomainFrequency;
    slot(0).xAxisMode = 3;
    popups().expectMessage("Error Message", "Frequency domain peak finding not available now.");
    menu(PARENTMENU_ANALYZE_OPTIONS);
    popups().expectMessage("Error Message", "Frequency domain peak finding not available now.");
    menu(PARENTMENU_ANALYZE_PEAKS);
}

TEST_F(MainMenuTest, FindPeaksPicksTheSpectrumAndReportsTheCount) {
    // A transient of one cosine at 125 kHz, processed and shown on the m/z axis.
    openProcessedTone("tone");
    ASSERT_EQ(slot(0).xAxisMode, 2);

    // The range is held twice, in the panel's controls and in the variables. Writing the controls
    // does not press the search buttons, so the variables and the chosen flag are set by hand.
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, 300.0);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, 1000.0);
    gPeakSearchStart = 300.0f; // as the panel's search buttons set them
    gPeakSearchEnd = 1000.0f;
    gPeakSearchRangeChosen = 1;
    menu(PARENTMENU_ANALYZE_PEAKS);
    // The range used is kept in the record, so it stays with the spectrum when the panel's values
    // change later.
    EXPECT_DOUBLE_EQ(slot(0).spectrum.pickStartMz, 300.0);
    EXPECT_DOUBLE_EQ(slot(0).spectrum.pickEndMz, 1000.0);
    ASSERT_GT(slot(0).spectrum.peakCount, 0);
    ASSERT_GT(gPeakList2Panel, 0);
    bool shown = false;
    ui::getPanelVisible(gPeakList2Panel, shown);
    EXPECT_TRUE(shown);
    std::string report;
    ui::getCtrlVal(gPeakList2Panel, PEAKLIST2_PEAKSREPORT, report);
    EXPECT_NE(report.find("Traditional Peaklist Analysis revealed"), std::string::npos) << report;
}

TEST_F(MainMenuTest, PeakOptionsWithoutAnExcitationBandOfferTheStoredRange) {
    // A processed transient whose file gave no excitation band: the search range is the
    // m/z range of the spectrum shown, not masses computed from the band's "no value" mark.
    openProcessedTone("noband");
    ASSERT_EQ(slot(0).xAxisMode, 2);
    const SpectrumRecord& record = slot(0).spectrum;
    // Confirms the precondition: with a real excitation band the range could come from the band,
    // and the checks below would prove nothing.
    ASSERT_LE(record.lowFreq, 0.0);

    menu(PARENTMENU_ANALYZE_OPTIONS);
    double start = 0.0, end = 0.0;
    ui::getCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, start);
    ui::getCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, end);
    EXPECT_GT(start, 0.0);
    EXPECT_LT(start, end);
    // m/z falls as frequency rises, so the ends swap: the end of the shown set gives the lowest
    // m/z and its start the highest. The tolerance is one millionth of the value.
    EXPECT_NEAR(start, SPt_tomass(slot(0).setEnd, record), 1e-6 * start);
    EXPECT_NEAR(end, SPt_tomass(slot(0).setStart, record), 1e-6 * end);
}

TEST_F(MainMenuTest, FindPeaksStraightAfterProcessingSearchesTheOptionsRange) {
    // No search range chosen yet: Find Peaks takes the options panel's range.
    openProcessedTone("direct");
    ASSERT_EQ(slot(0).xAxisMode, 2);
    ASSERT_EQ(gPeakSearchRangeChosen, 0); // nothing chosen since start-up
    double end = 0.0;
    // Read before the command, so that it is the range as the panel held it and not one the search
    // may write back.
    ui::getCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, end);

    menu(PARENTMENU_ANALYZE_PEAKS);
    EXPECT_FALSE(ui::isBusy());
    // The variable is a float and the control a double, so the expected value is narrowed the same
    // way before the exact comparison.
    EXPECT_EQ(gPeakSearchEnd, static_cast<float>(end));
    EXPECT_GT(slot(0).spectrum.peakCount, 0);
    ASSERT_GT(gPeakList2Panel, 0);
    std::string report;
    ui::getCtrlVal(gPeakList2Panel, PEAKLIST2_PEAKSREPORT, report);
    EXPECT_NE(report.find("Traditional Peaklist Analysis revealed"), std::string::npos) << report;
}

TEST_F(MainMenuTest, CommandsNotPartOfTheProgramDoNothing) {
    // A dimmed item reached from code shows nothing and changes nothing.
    for (int item : {PARENTMENU_ANALYZE_CHARGE, PARENTMENU_ANALYZE_THRASH})
        menu(item);
    // No popup is announced, so these ids must not even complain about the missing spectrum, as
    // available commands do.
    EXPECT_EQ(gCurrentSlot, -1);
}

TEST_F(MainMenuTest, MassDeterminationWantsAWindowAndSpectrumPropertiesShowsItsPanel) {
    // The two commands differ in what they need: mass determination refuses without a spectrum,
    // while the properties panel opens with none.
    popups().expectMessage("Operator Error", "No Spectrum Chosen");
    menu(PARENTMENU_ANALYZE_MASS);
    menu(PARENTMENU_ANALYZE_SPECPROPS);
    ASSERT_GT(gSpecPropsPanel, 0);
    bool shown = false;
    ui::getPanelVisible(gSpecPropsPanel, shown);
    EXPECT_TRUE(shown);
}

TEST_F(MainMenuTest, PhasePanelItemShowsTheManualPhasingPanel) {
    menu(PARENTMENU_VIEW_PHASE);
    // Starts as false, so the check passes only if the query reports the panel as visible.
    bool shown = false;
    ui::getPanelVisible(gManualPhasePanel, shown);
    EXPECT_TRUE(shown);
}

TEST_F(MainMenuTest, AboutShowsTheTitlePanel) {
    menu(PARENTMENU_HELP_ABOUT);
    bool shown = false;
    ui::getPanelVisible(gTitlePanel, shown);
    EXPECT_TRUE(shown);
}

} // namespace
