/*
 * Opens the batch panels through the menu callback with scripted file dialogs, commits changes to
 * their controls, and reads back what the callbacks did to dimming, visibility, widths, labels and
 * table rows. A menu command leaves its panel's handle in a global (gBatchPanel or gBatchQfdPanel)
 * and the chosen files in gBatchFileLists, and the tests look there for the outcome. A popup has
 * to be scripted before the call that raises it. The handles, lists and flags are program-wide, so
 * the fixture resets them before and after each test.
 */
#include "batch/commands/batch_panels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/panel_resources.h"
#include "peaks/commands/peaks_callbacks.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/testing.h"
#include "platform/ui/user_input.h"
#include "program/batch_state.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "program/stand_ins.h"

#include "panels/batch.h"
#include "panels/roroziri.h"

namespace {

// Chosen so that the two orders differ: a comparison by character code would put "B.dat" before
// "a.dat", while one that ignores case gives a, B, c.
const std::vector<std::string> kChosen = {"/runs/c.dat", "/runs/B.dat", "/runs/a.dat"};
const std::vector<std::string> kSorted = {"/runs/a.dat", "/runs/B.dat", "/runs/c.dat"};

// The compiled-in panels with the batch and peak callbacks, the commands of later parts
// bound to the program's stand-ins (as at start-up), and the program's state reset.
class BatchPanels : public ui::testing::UiTest {
protected:
    // The panel resources have to be registered before any panel can be loaded from them. The
    // reset comes before the load so that the REPHASEQFD handle is stored into the fresh state
    // instead of being set and then reset.
    void SetUp() override {
        UiTest::SetUp();
        panels::registerPanelResources();
        registerPeaksCallbacks();
        registerBatchPanelCallbacks();
        for (const auto& name : panels::panelResourceNames())
            bindStandInCallbacks(name);
        resetProgramState();
        gRephaseQfdPanel = ui::loadPanel(0, "batch.uir", REPHASEQFD);
    }
    // Clears the program's state and the callback names while the user interface still exists; the
    // base class takes that down last.
    void TearDown() override {
        resetProgramState();
        ui::clearCallbackRegistry();
        UiTest::TearDown();
    }

    // Calls the callback directly with the item's number, so no menu bar has to be loaded.
    void menu(int item) { MenuBatchCallback(1, item, nullptr, 0); }
    // Scripts a selection of kChosen, runs the command and returns the handle it left in the
    // global, since the callback's own result is not looked at.
    int openDat() {
        popups().expectMultiFileSelect("Open Multiple ORVEX Files", 1, kChosen);
        menu(PARENTMENU_FILE_BATCH_ORVEX);
        return gBatchPanel;
    }
    // Both commands ask under the same dialog title; only the menu item and the global that
    // receives the handle tell the QFD variant apart.
    int openQfd() {
        popups().expectMultiFileSelect("Open Multiple ORVEX Files", 1, kChosen);
        menu(PARENTMENU_FILE_BATCH_TREVALONQFD);
        return gBatchQfdPanel;
    }
    // The value is stored before the event is raised, because the callback reads the control to
    // learn its new state.
    static void commit(int panel, int control, int value) {
        ui::setCtrlVal(panel, control, value);
        ui::callCtrlCallback(panel, control, ui::EVENT_COMMIT);
    }
    // Starts from false, so a query that fails to answer counts as not dimmed.
    static bool dimmed(int panel, int control) {
        bool d = false;
        ui::getCtrlDimmed(panel, control, d);
        return d;
    }
    static bool visible(int panel, int control) {
        bool v = false;
        ui::getCtrlVisible(panel, control, v);
        return v;
    }
    static int width(int panel) {
        int w = 0;
        ui::getPanelWidth(panel, w);
        return w;
    }
    static std::string label(int panel, int control) {
        std::string l;
        ui::getCtrlLabel(panel, control, l);
        return l;
    }
    // T has to fit the control's value type (int, double or std::string here); T{} gives a defined
    // 0 or empty text if nothing is read.
    template <typename T> static T value(int panel, int control) {
        T v{};
        ui::getCtrlVal(panel, control, v);
        return v;
    }
};

TEST_F(BatchPanels, SortByNameIgnoresCase) {
    std::vector<std::string> files = kChosen;
    sortFileListByName(files);
    EXPECT_EQ(files, kSorted);
    EXPECT_LT(SortByName("a.dat", "B.dat"), 0);
    EXPECT_EQ(SortByName("RUN.dat", "run.DAT"), 0);
    // Only the sign counts. The names part at the fifth character, where '0' (0x30) meets '.'
    // (0x2E), so run10.dat comes after run1.dat.
    EXPECT_GT(SortByName("run10.dat", "run1.dat"), 0);
}

// The second argument 0 plays the user cancelling the dialog. The command must then leave neither
// a handle nor an entry in the file lists.
TEST_F(BatchPanels, CancellingTheFileDialogOpensNoPanel) {
    popups().expectMultiFileSelect("Open Multiple ORVEX Files", 0);
    menu(PARENTMENU_FILE_BATCH_ORVEX);
    EXPECT_EQ(gBatchPanel, 0);
    EXPECT_TRUE(gBatchFileLists.empty());
    // The PeakPick items have no action: no popup, no panel.
    menu(PARENTMENU_FILE_BATCH_TREVALONPEAK);
    menu(PARENTMENU_FILE_BATCH_TREVQFDPEAK);
    EXPECT_EQ(gBatchPanel, 0);
    EXPECT_EQ(gBatchQfdPanel, 0);
}

TEST_F(BatchPanels, ASelectionOpensTheBatchPanelWithTheSortedList) {
    struct Case {
        const char* name;
        int item;
        // A pointer, because the global gets its value only when the menu command runs inside the
        // loop, after this table has been built.
        int* handle;
        int finished, numFiles, fileType, ok;
    };
    for (const Case& c : {Case{"BATCH", PARENTMENU_FILE_BATCH_ORVEX, &gBatchPanel, BATCH_FINISHED,
                               BATCH_NUMFILES, BATCH_FILETYPE, BATCH_OK},
                          Case{"BATCHQFD", PARENTMENU_FILE_BATCH_TREVALONQFD, &gBatchQfdPanel,
                               BATCHQFD_FINISHED, BATCHQFD_NUMFILES, BATCHQFD_FILETYPE, BATCHQFD_OK}}) {
        SCOPED_TRACE(c.name);
        popups().expectMultiFileSelect("Open Multiple ORVEX Files", 1, kChosen);
        menu(c.item);
        const int panel = *c.handle;
        ASSERT_GT(panel, 0);
        bool shown = false;
        ui::getPanelVisible(panel, shown);
        EXPECT_TRUE(shown);
        EXPECT_EQ(batchFileList(panel), kSorted);
        double min = 0.0, max = 0.0;
        ui::getCtrlRange(panel, c.finished, min, max);
        // The upper end of the progress control is the number of files: three chosen, so 3.0 means
        // finished.
        EXPECT_EQ(max, 3.0);
        EXPECT_EQ(value<int>(panel, c.numFiles), 3);
        EXPECT_EQ(value<int>(panel, c.fileType), 0);
        // 420 is the width without a region table; switching on include or exclude regions widens
        // the panel to 700.
        EXPECT_EQ(width(panel), 420);
        // The run is not part of the program yet: Process stays dimmed.
        EXPECT_TRUE(dimmed(panel, c.ok));
    }
    EXPECT_EQ(value<double>(gBatchPanel, BATCH_SCALE), 1.0);
    EXPECT_FALSE(popups().failures().size());
}

// The handle is kept in a local because Cancel sets the global to 0, and the old number is still
// needed to show that the panel and its list are gone.
TEST_F(BatchPanels, CancelReleasesTheListAndDiscardsThePanel) {
    const int panel = openDat();
    ASSERT_GT(panel, 0);
    ui::callCtrlCallback(panel, BATCH_CANCEL, ui::EVENT_COMMIT);
    EXPECT_EQ(ui::findPanel(panel), nullptr);
    EXPECT_EQ(gBatchPanel, 0);
    EXPECT_TRUE(batchFileList(panel).empty());
    EXPECT_FALSE(ui::getWaitCursor());
    // The window's close box is the panel's Cancel.
    const int qfd = openQfd();
    ui::userClosePanel(qfd);
    EXPECT_EQ(ui::findPanel(qfd), nullptr);
    // The whole map is empty, so both panels' entries were erased and not just left with empty
    // lists.
    EXPECT_TRUE(gBatchFileLists.empty());
}

TEST_F(BatchPanels, RelativeThresholdsShowOneDecimalAndAbsoluteSix) {
    // The braced list is evaluated left to right before the loop starts, so both panels are open
    // at once and gBatchQfdPanel is already set when the first pass compares against it.
    for (const int panel : {openDat(), openQfd()}) {
        const bool qfd = panel == gBatchQfdPanel;
        const int relative = qfd ? BATCHQFD_FPRELATIVE : BATCH_FPRELATIVE;
        // Pairs of switch value and expected decimals. Absolute (0) is committed first, so the
        // step to relative (1) has to change the precision from 6 back to 1.
        for (const auto& [switchValue, digits] : {std::pair{0, 6}, std::pair{1, 1}}) {
            commit(panel, relative, switchValue);
            for (const int control : {qfd ? BATCHQFD_FPTHRESD : BATCH_FPTHRESD,
                                      qfd ? BATCHQFD_FPNOISETHRESD : BATCH_FPNOISETHRESD}) {
                // No valid precision is -1, so a query that fails cannot pass for a match.
                int precision = -1;
                ui::getCtrlPrecision(panel, control, precision);
                EXPECT_EQ(precision, digits) << qfd << " " << switchValue;
            }
        }
    }
}

// The control rules of the batch panels, one row per action and control.
TEST_F(BatchPanels, ControlRulesOnBothPanels) {
    // One row commits value to toggle and then looks at one control. {"thrash on", 0,
    // BATCH_THRASH, 1, BATCH_FPNOISETHRESD, true} sets THRASH to 1 on BATCH and expects the noise
    // threshold dimmed. An action that affects several controls takes several rows.
    struct Rule {
        const char* action;
        int panelKind; // 0 BATCH, 1 BATCHQFD
        int toggle;
        int value;
        int control;
        bool wantDimmed;
    };
    const std::vector<Rule> rules = {
        // Peak finding off dims the picking controls and offers THRASH; on, the other way.
        {"find peaks off", 0, BATCH_FINDPEAKS, 0, BATCH_FPSTART, true},
        {"find peaks off", 0, BATCH_FINDPEAKS, 0, BATCH_NOISEWIDTH, true},
        {"find peaks off", 0, BATCH_FINDPEAKS, 0, BATCH_PRECISION, true},
        {"find peaks off", 0, BATCH_FINDPEAKS, 0, BATCH_USEINCLUDE, true},
        {"find peaks off", 0, BATCH_FINDPEAKS, 0, BATCH_THRASH, false},
        {"find peaks on", 0, BATCH_FINDPEAKS, 1, BATCH_FPTHRESD, false},
        {"find peaks on", 0, BATCH_FINDPEAKS, 1, BATCH_THRASH, true},
        {"baseline form off", 0, BATCH_FINDPEAKSIG, 0, BATCH_SILENT, true},
        {"baseline form on", 0, BATCH_FINDPEAKSIG, 1, BATCH_SILENT, false},
        {"QFD find peaks off", 1, BATCHQFD_FINDPEAKS, 0, BATCHQFD_FPNOISETHRESD, true},
        {"QFD find peaks off", 1, BATCHQFD_FINDPEAKS, 0, BATCHQFD_THRASH, false},
        {"QFD find peaks on", 1, BATCHQFD_FINDPEAKS, 1, BATCHQFD_USEEXCLUDE, false},
        // THRASH: the picking range dimmed when off, the noise controls in both states.
        {"thrash on", 0, BATCH_THRASH, 1, BATCH_FPSTART, false},
        {"thrash on", 0, BATCH_THRASH, 1, BATCH_FPNOISETHRESD, true},
        {"thrash on", 0, BATCH_THRASH, 1, BATCH_FINDPEAKS, true},
        {"thrash off", 0, BATCH_THRASH, 0, BATCH_FPSTART, true},
        {"thrash off", 0, BATCH_THRASH, 0, BATCH_FPRELATIVE, true},
        {"thrash off", 0, BATCH_THRASH, 0, BATCH_FINDPEAKS, false},
        // Include and exclude regions.
        {"include on", 0, BATCH_USEINCLUDE, 1, BATCH_FPSTART, true},
        {"include on", 0, BATCH_USEINCLUDE, 1, BATCH_MAX, false},
        {"include on", 0, BATCH_USEINCLUDE, 1, BATCH_SIGNOISE, true},
        {"include off", 0, BATCH_USEINCLUDE, 0, BATCH_FPEND, false},
        {"include off", 0, BATCH_USEINCLUDE, 0, BATCH_MAX, true},
        {"exclude on", 0, BATCH_USEEXCLUDE, 1, BATCH_MAX, true},
        {"exclude on", 0, BATCH_USEEXCLUDE, 1, BATCH_FPSTART, false},
        {"QFD include on", 1, BATCHQFD_USEINCLUDE, 1, BATCHQFD_FPEND, true},
        {"QFD include on", 1, BATCHQFD_USEINCLUDE, 1, BATCHQFD_MAX, false},
        {"QFD exclude on", 1, BATCHQFD_USEEXCLUDE, 1, BATCHQFD_MAX, true},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(std::string(r.action) + " control " + std::to_string(r.control));
        // Each rule gets a newly opened panel, so the result depends on this one toggle and the
        // opening state, not on what earlier rows committed. Rows can therefore be added or
        // reordered freely.
        const int panel = r.panelKind == 0 ? openDat() : openQfd();
        commit(panel, r.toggle, r.value);
        EXPECT_EQ(dimmed(panel, r.control), r.wantDimmed);
        // Discards the panel so that the next row starts over; the two panels have different
        // Cancel controls.
        ui::callCtrlCallback(panel, r.panelKind == 0 ? BATCH_CANCEL : BATCHQFD_CANCEL, ui::EVENT_COMMIT);
    }
}

// The same cycle runs for include and exclude on both panels: hidden table, toggle on, set the
// count, toggle off. The THRASH labels are checked afterwards on a separate panel.
TEST_F(BatchPanels, RegionTablesWidenThePanelAndThrashRenamesTheThresholds) {
    struct Case {
        int panelKind;
        int toggle, table, count;
    };
    for (const Case& c : {Case{0, BATCH_USEINCLUDE, BATCH_INC_TABLE, BATCH_INC_NOTCHNUM},
                          Case{0, BATCH_USEEXCLUDE, BATCH_EXC_TABLE, BATCH_EXC_NOTCHNUM},
                          Case{1, BATCHQFD_USEINCLUDE, BATCHQFD_INC_TABLE, BATCHQFD_INC_NOTCHNUM},
                          Case{1, BATCHQFD_USEEXCLUDE, BATCHQFD_EXC_TABLE, BATCHQFD_EXC_NOTCHNUM}}) {
        const int panel = c.panelKind == 0 ? openDat() : openQfd();
        EXPECT_FALSE(visible(panel, c.table));
        commit(panel, c.toggle, 1);
        EXPECT_EQ(width(panel), 700);
        EXPECT_TRUE(visible(panel, c.table));
        EXPECT_TRUE(visible(panel, c.count));
        // The count control sets the number of table rows: committing 2 gives two rows to fill in.
        commit(panel, c.count, 2);
        int rows = 0;
        ui::getNumTableRows(panel, c.table, rows);
        EXPECT_EQ(rows, 2);
        commit(panel, c.toggle, 0);
        EXPECT_EQ(width(panel), 420);
        EXPECT_FALSE(visible(panel, c.table));
        ui::getNumTableRows(panel, c.table, rows);
        // Switching the regions off also empties the table, so limits entered earlier do not come
        // back when it is switched on again.
        EXPECT_EQ(rows, 0);
        ui::callCtrlCallback(panel, c.panelKind == 0 ? BATCH_CANCEL : BATCHQFD_CANCEL, ui::EVENT_COMMIT);
    }
    const int panel = openDat();
    // THRASH has no threshold fields of its own here: it reuses the width and threshold controls
    // under other labels, so their numbers mean something else while it is on.
    commit(panel, BATCH_THRASH, 1);
    EXPECT_EQ(label(panel, BATCH_FPMINWIDTH), "Minimum Signal to Noise");
    EXPECT_EQ(label(panel, BATCH_FPTHRESD), "Fit Threshold:");
    // THRASH has dimmed this control by now, but commit calls its callback directly, so the switch
    // back to peak finding still takes effect and restores the labels.
    commit(panel, BATCH_FINDPEAKS, 1);
    EXPECT_EQ(label(panel, BATCH_FPMINWIDTH), "Minimum Peak Width");
    EXPECT_EQ(label(panel, BATCH_FPTHRESD), "Threshold (%):");
}

// The flag follows the latest answer and is not merely raised: Yes gives 1, and a later No takes
// it back to 0. Answering in this order makes the return to 0 visible.
TEST_F(BatchPanels, StopKeepsTheAnswer) {
    const int panel = openDat();
    popups().expectConfirm("Are you sure you want to stop batch processing?", "Check yes or no.", true);
    ui::callCtrlCallback(panel, BATCH_STOP, ui::EVENT_COMMIT);
    EXPECT_EQ(gBatchStop, 1);
    popups().expectConfirm("Are you sure you want to stop batch processing?", "Check yes or no.", false);
    ui::callCtrlCallback(panel, BATCH_STOP, ui::EVENT_COMMIT);
    EXPECT_EQ(gBatchStop, 0);
    // Other events ask nothing.
    ui::callCtrlCallback(panel, BATCH_STOP, ui::EVENT_LEFT_CLICK);
    EXPECT_EQ(gBatchStop, 0);
}

// Builds the state of a silent run by hand, without starting one: SILENT on, the batch panel
// hidden, gBatchQuiet set and the quiet panel loaded. Cancel has to undo all four.
TEST_F(BatchPanels, TheQuietPanelsCancelShowsTheBatchPanelAgain) {
    const int panel = openDat();
    ui::setCtrlVal(panel, BATCH_SILENT, 1);
    ui::hidePanel(panel);
    gBatchQuiet = 1;
    gQuietBatchPanel = ui::loadPanel(0, "batch.uir", QUIETBATCH);
    ASSERT_GT(gQuietBatchPanel, 0);
    std::string text;
    ui::getCtrlVal(gQuietBatchPanel, QUIETBATCH_TEXTBOX, text);
    // rfind with start position 0 can match only at the beginning, so this tests for a prefix and
    // leaves the rest of the text open.
    EXPECT_EQ(text.rfind("Trevalon Analysis is batch processing files in silent mode.  It will exit", 0), 0u);
    // Keeps the handle for the lookup after Cancel, whatever the callback does to the global.
    const int quiet = gQuietBatchPanel;
    ui::callCtrlCallback(quiet, QUIETBATCH_CANCEL, ui::EVENT_COMMIT);
    EXPECT_EQ(gBatchQuiet, 0);
    EXPECT_EQ(ui::findPanel(quiet), nullptr);
    bool shown = false;
    ui::getPanelVisible(panel, shown);
    EXPECT_TRUE(shown);
    // SILENT has to go back to 0 as well, or the panel shown again would still say that the run is
    // silent.
    EXPECT_EQ(value<int>(panel, BATCH_SILENT), 0);
}

TEST_F(BatchPanels, SaveFilesAsQfdPreparesTheRephasePanel) {
    // Leftovers of an earlier run are planted first; without them the checks for 0.0 and empty
    // text could pass on an untouched panel.
    ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_PROGRESS, 1.0);
    ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_UPDATE, "old");
    menu(PARENTMENU_FILE_BATCH_REPHASE_SAVEASQFD);
    EXPECT_EQ(value<double>(gRephaseQfdPanel, REPHASEQFD_PROGRESS), 0.0);
    EXPECT_EQ(value<std::string>(gRephaseQfdPanel, REPHASEQFD_UPDATE), "");
    bool shown = false;
    ui::getPanelVisible(gRephaseQfdPanel, shown);
    EXPECT_TRUE(shown);
}

} // namespace
