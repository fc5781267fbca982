// The experiment-script viewer on a data file of two major loops: the pages kept for the
// digitizer, navigation, the display units, closing, the data button and the comment panel.
#include "scriptview/commands/commands.h"
#include "scriptview/commands/script_viewer.h"

#include "program/scriptview_state.h"
#include "scriptview/tests/script_fixture.h"

#include "windows/tests/window_test_env.h"

#include "platform/os/testing.h"

#include "panels/ftmsacq.h"
#include "panels/roroziri.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using window_test::WindowTest;

// Fixture for tests that run the viewer on real files: openFile writes a script header into a
// scratch folder and opens a spectrum whose record points to it, and ViewScript then finds the
// file through that record. Tests drive the controls by sending events and read the results back
// from the panels.
class ScriptViewerTest : public WindowTest {
protected:
    void SetUp() override {
        registerScriptviewCommands();
        WindowTest::SetUp();
        ASSERT_TRUE(ui::testing::registerStubCallbacks("roroziri.uir"));
        // With an empty folder path, openFile would build "/run.dat" and write to the root of the
        // file system, so the test stops here instead.
        ASSERT_FALSE(folder.path().empty());
    }
    // The viewer is closed before the base class tears down, because closing shows the spectrum
    // windows and the main window again. This also runs after a failed ASSERT and in tests that
    // opened no viewer.
    void TearDown() override {
        closeScriptViewer();
        WindowTest::TearDown();
    }

    // Opens a window in slot index whose record's path is a data file holding the lines.
    SpectrumSlot& openFile(int index, const std::vector<std::string>& header,
                           const std::string& name = "run.dat") {
        // Calls that keep the default name share one path, so a test that needs several files at
        // once must pass different names.
        const std::string path = folder.path() + "/" + name;
        script_fixture::writeText(path, script_fixture::joined(header));
        SpectrumRecord r = window_test::magnitudeSpectrum();
        r.path = path;
        return open(index, r);
    }
    static bool pageVisible(int page) {
        bool visible = false;
        ui::getTabPageVisible(gInstrumentPanel, INSTRUMENT_TAB, page, visible);
        return visible;
    }
    static bool visible(int panel) {
        bool on = false;
        ui::getPanelVisible(panel, on);
        return on;
    }
    static std::string label(int panel, int control) {
        std::string text;
        ui::getCtrlLabel(panel, control, text);
        return text;
    }
    // Stands in for a user's choice in a ring: the index is set first, because the callback run by
    // the commit has to find the new selection. The event list is driven by EVENT_VAL_CHANGED
    // instead, so tests do not use this helper for it.
    static void commitIndex(int panel, int control, int index) {
        ui::setCtrlIndex(panel, control, index);
        ui::callCtrlCallback(panel, control, ui::EVENT_COMMIT);
    }

    os::testing::ScratchFolder folder{"qv-viewer-test"};
};

TEST_F(ScriptViewerTest, KeepsTheDetectionPageOfTheDigitizer) {
    struct Case {
        const char* first;
        const char* digitizer;
        int kept; // tab page index: 0 DETECT_HP, 1 DETECTION, 2 DETECT_TEK, 3 DETECT_NI
    };
    // The version line matters as well as the digitizer: NI_DIGITIZER keeps page 3 in a v4.00 file
    // but page 1 in a v3 file. With NONE, a v4.00 file keeps the Tek page, 2, so one detection
    // page remains even then.
    for (const Case& c :
         {Case{"Trevalon Data File v4.00", "NI_DIGITIZER", 3}, Case{"ORVEX Data File v3", "NI_DIGITIZER", 1},
          Case{"Trevalon Data File v4.00", "HP_DIGITIZER", 0},
          Case{"Trevalon Data File v4.00", "TEK_DIGITIZER", 2},
          Case{"Trevalon Data File v4.00", "NONE", 2}}) {
        SCOPED_TRACE(std::string(c.first) + " " + c.digitizer);
        std::vector<std::string> header = script_fixture::twoLoopHeader(c.digitizer);
        header[0] = c.first;
        ViewScript(openFile(0, header).spectrum);
        ASSERT_GT(gAcqPanel, 0);
        for (int page = 0; page < 4; ++page)
            EXPECT_EQ(pageVisible(page), page == c.kept) << page;
        // Pages 4 to 6 do not depend on the digitizer and must stay visible in every case.
        for (int page = 4; page < 7; ++page)
            EXPECT_TRUE(pageVisible(page)) << page;
        int handle = 0;
        // Detection controls are addressed through gDetectPage, so it must hold the handle of the
        // page that was kept, not of a hidden one.
        ui::getPanelHandleFromTabPage(gInstrumentPanel, INSTRUMENT_TAB, c.kept, handle);
        EXPECT_EQ(gDetectPage, handle);
        EXPECT_TRUE(visible(gInstrumentPanel));
        closeScriptViewer();
    }
}

TEST_F(ScriptViewerTest, ShowsTheScriptAndMovesThroughIt) {
    // The name has 41 characters, so the title has to cut it to its first 25,
    // "a_rather_long_data_file_n".
    const std::string name = "a_rather_long_data_file_name_of_a_run.dat";
    ViewScript(openFile(0, script_fixture::twoLoopHeader(), name).spectrum);
    std::string title;
    ui::getPanelTitle(gAcqPanel, title);
    EXPECT_EQ(title, "ORVEX:  " + name.substr(0, 25));
    EXPECT_EQ(ui::ctrlInt(gAcqPanel, ACQ_EXPCOUNT), 3);
    int loops = 0;
    ui::getNumListItems(gAcqPanel, ACQ_LOOP, loops);
    EXPECT_EQ(loops, 2);
    EXPECT_EQ(ui::ctrlInt(gAcqPanel, ACQ_LOOPCOUNT), 2);
    EXPECT_EQ(ui::ctrlInt(gDetectPage, DETECT_NI_DATACOUNT), 262144);
    EXPECT_EQ(label(gVoltagePage, VOLTAGE_VOLT_1), "Plate 1");
    EXPECT_EQ(label(gVoltagePage, VOLTAGE_VOLT_9), "Voltage 9");
    EXPECT_EQ(label(gTriggerPage, TRIGGER_TRIG_16), "Line 16");
    EXPECT_EQ(ui::ctrlInt(gVoltagePage, VOLTAGE_TRAP), 1);
    // Event 0 of the first table: its set marks are dimmed, its voltage and trigger shown.
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gVoltagePage, VOLTAGE_VOLT_1), 5.0);
    EXPECT_EQ(ui::ctrlInt(gTriggerPage, TRIGGER_TRIG_2), 1);
    bool dimmed = false;
    ui::getCtrlDimmed(gVoltagePage, VOLTAGE_SET_1, dimmed);
    EXPECT_TRUE(dimmed);

    // Major loop 2, its first table, the excitation event.
    commitIndex(gAcqPanel, ACQ_LOOP, 1);
    // Committing the loop is enough to bring up its first table and that table's events; no table
    // commit is sent before the next checks.
    EXPECT_EQ(ui::ctrlInt(gAcqPanel, ACQ_LOOPCOUNT), 5);
    EXPECT_EQ(ui::ctrlInt(gAcqPanel, ACQ_TABLECOUNT), 1);
    int events = 0;
    ui::getNumListItems(gAcqPanel, ACQ_EVENTS, events);
    EXPECT_EQ(events, 2);
    ui::setCtrlIndex(gAcqPanel, ACQ_EVENTS, 1);
    ui::callCtrlCallback(gAcqPanel, ACQ_EVENTS, ui::EVENT_VAL_CHANGED);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gAcqPanel, ACQ_START), 0.002);
    EXPECT_EQ(ui::ctrlInt(gAcqPanel, ACQ_EXCITATION), 1);
    EXPECT_EQ(ui::ctrlInt(gExcitePage, EXCITATION_WAVESIZE), 12500);
    EXPECT_EQ(ui::ctrlInt(gExcitePage, EXCITATION_AVAILABLE), 15);
    // m/z with the current spectrum's calibration, then Hz.
    const double low = 100000.0;
    // With the calibration constants 1e8 and -1e9, 100000 Hz gives 1000 - 0.1 = 999.9 m/z.
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gExcitePage, EXCITATION_START),
                     window_test::kCalA / low + window_test::kCalB / (low * low));
    EXPECT_EQ(label(gExcitePage, EXCITATION_START), "Start m/z");
    // The menu item has to show the event again as well: applyDisplayUnits alone changes labels
    // and check marks but would leave the m/z value in the field.
    ui::callMenuCallback(gAcqMenuBar, ACQMENU_EDIT_UNITS_FREQUENCY, gAcqPanel);
    EXPECT_EQ(gDisplayUnits, 0);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gExcitePage, EXCITATION_START), low);
    EXPECT_EQ(label(gExcitePage, EXCITATION_END), "End Frequency");
    bool checked = true;
    ui::getMenuItemChecked(gAcqMenuBar, ACQMENU_EDIT_UNITS_MZ, checked);
    EXPECT_FALSE(checked);
    // The second table: "Window" > "Detection" makes the detection page active.
    commitIndex(gAcqPanel, ACQ_TABLE, 1);
    EXPECT_EQ(ui::ctrlInt(gAcqPanel, ACQ_TABLECOUNT), 4);
    // Unlike the selection above, no list event follows the index, so the values checked below
    // must be in place once the menu command returns.
    ui::setCtrlIndex(gAcqPanel, ACQ_EVENTS, 1);
    ui::callMenuCallback(gAcqMenuBar, ACQMENU_WINDOW_DETECTION, gAcqPanel);
    int active = -1;
    ui::getActiveTabPage(gInstrumentPanel, INSTRUMENT_TAB, active);
    EXPECT_EQ(active, 3);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gAcqPanel, ACQ_START), 0.1);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gDetectPage, DETECT_NI_REFERENCE), 150000.0);
    // In mode 2 the NI page resets the bandwidth to 2 x 64 MHz / 2^(code + 1), code 1.
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gDetectPage, DETECT_NI_BANDWIDTH), 32000000.0);
    // The reset reaches gScript as well as the control: 128 MHz / 4 = 32 MHz. After an event has
    // been shown, the script in memory may therefore differ from what the file holds.
    EXPECT_DOUBLE_EQ(gScript->loops[1].tables[1].events[1].detection->bandwidth, 32000000.0);
}

TEST_F(ScriptViewerTest, BandwidthListInFrequencyAndMass) {
    std::vector<std::string> header = script_fixture::twoLoopHeader();
    // A v3 first line with the fixture's default digitizer keeps the DETECTION page, the one that
    // carries the HP and Tek bandwidth controls used below.
    header[0] = "ORVEX Data File v3";
    ViewScript(openFile(0, header).spectrum);
    ASSERT_EQ(gDetectPage > 0, true);
    ui::callMenuCallback(gAcqMenuBar, ACQMENU_EDIT_UNITS_FREQUENCY, gAcqPanel);
    std::string text;
    // These entries equal 10.24 MHz / 2^index and cover the three unit suffixes: index 4 gives
    // 10.24 / 16 = 0.64 MHz, shown as 640.00 KHz, and index 12 gives 10.24 MHz / 4096 = 2500 Hz,
    // which stays in Hz.
    for (auto [index, expected] : {std::pair{0, "10.24 MHz"}, {4, "640.00 KHz"}, {12, "2500.00 Hz"}}) {
        ui::getLabelFromIndex(gDetectPage, DETECTION_HPBANDWIDTH, index, text);
        EXPECT_EQ(text, expected) << index;
    }
    EXPECT_EQ(label(gDetectPage, DETECTION_HPBANDWIDTH), "lbandwidth for HP");
    ui::callMenuCallback(gAcqMenuBar, ACQMENU_EDIT_UNITS_MZ, gAcqPanel);
    // The label says "Low" because m/z falls as frequency rises: the upper frequency limit becomes
    // the lower mass limit.
    EXPECT_EQ(label(gDetectPage, DETECTION_TEKBANDWIDTH), "Low m/z for Tek");
    // 10.24 MHz is m/z 1e8 / 1.024e7 - 1e9 / 1.024e7^2 = 9.756...; 20 Hz lies beyond 10000.
    ui::getLabelFromIndex(gDetectPage, DETECTION_HPBANDWIDTH, 0, text);
    EXPECT_EQ(text, "10 m/z");
    // 1e8 / 20 - 1e9 / 400 is 2.5 million, far over the limit. The entry keeps its place with
    // another text, so list indexes mean the same in both units.
    ui::getLabelFromIndex(gDetectPage, DETECTION_HPBANDWIDTH, 24, text);
    EXPECT_EQ(text, "Not Used");
}

TEST_F(ScriptViewerTest, ExitRestoresEverySpectrumWindow) {
    const std::vector<std::string> header = script_fixture::twoLoopHeader();
    openFile(0, header, "a.dat");
    openFile(2, header, "b.dat");
    // The viewed slot lies between the other two, so hiding must work on both sides of it.
    SpectrumSlot& current = openFile(1, header, "c.dat");
    ViewScript(current.spectrum);
    EXPECT_FALSE(visible(slotAt(0).panel));
    EXPECT_FALSE(visible(slotAt(2).panel));
    EXPECT_TRUE(visible(current.panel));
    ui::callMenuCallback(gAcqMenuBar, ACQMENU_FILE_EXIT, gAcqPanel);
    EXPECT_EQ(gAcqPanel, -1);
    EXPECT_EQ(gInstrumentPanel, -1);
    for (int i : {0, 1, 2})
        EXPECT_TRUE(visible(slotAt(i).panel)) << i;
    // The script stays in memory until the next opening.
    EXPECT_NE(gScript, nullptr);
    // The close box of ACQ does the same; opening again while open closes the first viewer.
    ViewScript(current.spectrum);
    const int first = gAcqPanel;
    ViewScript(current.spectrum);
    // The second opening discards the first panel before loading its own, so the new panel may
    // receive the same handle number. Either outcome is accepted.
    EXPECT_TRUE(ui::findPanel(first) == nullptr || first == gAcqPanel);
    // Closing the first viewer shows every spectrum window, so the second opening has to hide the
    // others again.
    EXPECT_FALSE(visible(slotAt(0).panel));
    ui::callPanelCallback(gAcqPanel, ui::EVENT_CLOSE);
    EXPECT_EQ(gAcqPanel, -1);
    EXPECT_TRUE(visible(slotAt(0).panel));
}

TEST_F(ScriptViewerTest, FailedReadLeavesTheAcquisitionPanelEmpty) {
    std::vector<std::string> header = script_fixture::twoLoopHeader();
    // Index 3 is the fourth header line. Both messages are announced before ViewScript because
    // they appear during that call.
    header.erase(header.begin() + 3); // "experiment:demo"
    popups().expectMessage("File Input Error", "Invalid Experiment Loops");
    popups().expectMessage("Experiment Input Error", "Error reading sequence");
    ViewScript(openFile(0, header).spectrum);
    EXPECT_GT(gAcqPanel, 0);
    EXPECT_TRUE(visible(gAcqPanel));
    EXPECT_FALSE(visible(gInstrumentPanel));
    // Starting at -1 shows that the 0 checked below came from the query and not from the initial
    // value.
    int loops = -1;
    ui::getNumListItems(gAcqPanel, ACQ_LOOP, loops);
    EXPECT_EQ(loops, 0);
}

TEST_F(ScriptViewerTest, DataButtonBringsOnlySlotsInUse) {
    const std::vector<std::string> header = script_fixture::twoLoopHeader();
    SpectrumSlot& second = openFile(1, header);
    ViewScript(second.spectrum);
    // Slot 0 holds no window; the handle it kept now names another, hidden panel.
    slotAt(0).inUse = 0;
    // A handle left in a free slot can come to name an unrelated panel. Showing panels by handle
    // without looking at inUse would bring up the manual zoom panel here.
    slotAt(0).panel = gManualZoomPanel;
    ASSERT_FALSE(visible(gManualZoomPanel));
    ui::callCtrlCallback(gAcqPanel, ACQ_DATABUTTON, ui::EVENT_COMMIT);
    EXPECT_TRUE(visible(second.panel));
    EXPECT_FALSE(visible(gManualZoomPanel));
}

TEST_F(ScriptViewerTest, ViewRefusesWithoutACurrentSpectrum) {
    popups().expectMessage(
        "No current spectrum chosen",
        "Please open and choose the spectrum which you want to view the experimental script");
    // No slot has been opened, so the command must give its message and return before any viewer
    // panel is loaded.
    viewScriptCommand();
    EXPECT_EQ(gAcqPanel, -1);
}

TEST_F(ScriptViewerTest, CommentPanelShowsAndHides) {
    // The comment handlers work on gCommentPanel, so the panel has to be loaded before any of them
    // runs.
    gCommentPanel = ui::loadPanel(0, "roroziri.uir", COMPANEL);
    ASSERT_GT(gCommentPanel, 0);
    // This goes through the menu resource and so checks the binding by name as well; the direct
    // call further down checks the handler alone.
    ui::callMenuCallback(ui::loadMenuBar(0, "roroziri.uir", PARENTMENU), PARENTMENU_VIEW_COMMENT, 0);
    EXPECT_TRUE(visible(gCommentPanel));
    ui::callCtrlCallback(gCommentPanel, COMPANEL_CANCEL, ui::EVENT_COMMIT);
    EXPECT_FALSE(visible(gCommentPanel));
    CommentMenuCallback(0, PARENTMENU_VIEW_COMMENT, nullptr, 0);
    EXPECT_TRUE(visible(gCommentPanel));
    // The close box hides the panel without discarding it, so gCommentPanel remains a usable
    // handle for the next showing.
    ui::callPanelCallback(gCommentPanel, ui::EVENT_CLOSE);
    EXPECT_FALSE(visible(gCommentPanel));
}

} // namespace
