// Start-up, shutdown and the main panel.
#include "program_test_env.h"

#include "program/screen_data.h"
#include "program/window_state.h"
#include "shell/dde_server.h"
#include "windows/graph_events.h"
#include "windows/spectrum_window.h"

#include "program/transform_state.h"

#include "peaks/commands/calibration_panel.h"
#include "program/peaks_state.h"

#include "program/deconv_state.h"

#include "program/formula_state.h"

#include "program/batch_state.h"
#include "program/phase_grid_search_state.h"
#include "program/program_settings.h"

#include "platform/dde/dde_codes.h"
#include "platform/os/regular_file.h"
#include "platform/os/single_instance.h"
#include "platform/threads/thread_pool.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/ui.h"

#include "panels/roroziri.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string_view>

using program_test::ProgramTest;
using program_test::writeTransient;

namespace {

// Runs the program's start-up and shutdown against prepared globals, settings and files, then
// checks the state, panels, menus and popups that result. What start-up reads or tells, such as
// settings, pointer files, held locks and expected popups, has to be in place before start() is
// called. After it, the tests act as a user through the ui functions and read the outcome from the
// program's globals. Parameterised cases cover the damaged preference pointer files, and the last
// tests cover shutdown and single callbacks.
class StartupTest : public ProgramTest {
protected:
    static bool visible(int panel) {
        bool shown = false;
        ui::getPanelVisible(panel, shown);
        return shown;
    }

    // The check on the return code matters because the flag starts as false: a menu item that no
    // longer exists would otherwise pass for one that is offered.
    static bool dimmedItem(int item) {
        bool dimmed = false;
        EXPECT_EQ(ui::getMenuItemDimmed(gMainMenuBar, item, dimmed), ui::UIE_OK) << item;
        return dimmed;
    }
};

TEST_F(StartupTest, LeavesTheDefaultsOfTheStartupTable) {
    // Values a previous state could have left, which start-up must replace.
    gTraceStyleReset = 0;
    // The seeds differ from the values expected below, so a match shows that start-up wrote the
    // variable. For example gZeroFillCount goes in as 4 and must come out as 1.
    gRedrawPlotStyle = 5;
    gTraceThickness = 9;
    gFftSpeed = 1;
    gNoWindowMaxAbundance = 3.0f;
    gQuickZoom = 0;
    gApodization = 0;
    gTransformType = 2;
    gZeroFillCount = 4;
    gTruncateCount = 2;
    gProcessWindowMode = 1;
    gBaselineOption = 0;
    gCurrentSlot = 5;
    gBatchQuiet = 1;
    gAutoCalMassErrorLimit = 7.0;
    gAutoCalUnits = 0;
    gPeakRelThreshold = gPeakNoiseThreshold = gPeakMinWidth = gShoulderThreshold = gPeakSnWidth = 0.0f;
    gPeakSearchBySn = 1;
    gFormulaSinglePanelTop = gFormulaSinglePanelLeft = 7;
    gThrashResultCount = 3;
    gThrashStop = 1;
    gRightDragPending = 1;
    gWorkerCount = 0;
    gPhaseOptFreqLow = gPhaseOptFreqHigh = 0;
    gPhaseSeekRegionCount = 4;
    gRephaseFileCount = 2;
    // The list and its count are separate variables, so both are seeded here and both are checked
    // after start-up.
    gRephaseFileList = {"a", "b"};
    // Slot 4 stands for a slot somewhere in the middle of the array. The loop at the end of the
    // test finds these flags if start-up resets only the first slots.
    gSpectrumSlots[4].butterfly = 1;
    gSpectrumSlots[4].spectrum.rephased = 1;
    gSpectrumSlots[4].mirror.rephaseSections = 6;
    gScreenCount = 40;

    start();

    // Values of different types share one table as doubles. The int and float values convert
    // exactly, so they can be compared for equality without a tolerance.
    struct Expected {
        const char* name;
        double actual;
        double expected;
    };
    // The rows copy the globals when the array is built, so the table must come after start().
    // Built earlier it would hold the seeds.
    const Expected table[] = {
        {"gTraceStyleReset", double(gTraceStyleReset), 1},
        {"gRedrawPlotStyle", double(gRedrawPlotStyle), 0},
        {"gTraceThickness", double(gTraceThickness), 1},
        {"gPlotBgColor", double(gPlotBgColor), 0xFFFFFF},
        {"gTraceColor", double(gTraceColor), 0xFF0000},
        {"gGridOn", double(gGridOn), 0},
        {"gFftSpeed", double(gFftSpeed), 0},
        {"gWalkCalPanel", double(gWalkCalPanel), -1},
        {"gNoWindowMaxAbundance", double(gNoWindowMaxAbundance), -1.0},
        {"gQuickZoom", double(gQuickZoom), 1},
        {"gDragDropType", double(gDragDropType), 0},
        {"gFormulaSinglePanel", double(gFormulaSinglePanel), -1},
        {"gFormulaPanel", double(gFormulaPanel), -1},
        {"gFormulaSinglePanelTop", double(gFormulaSinglePanelTop), 60},
        {"gFormulaSinglePanelLeft", double(gFormulaSinglePanelLeft), 100},
        {"gBaselineOption", double(gBaselineOption), 1},
        {"gTransformType", double(gTransformType), 1},
        {"gApodization", double(gApodization), 3},
        {"gZeroFillCount", double(gZeroFillCount), 1},
        {"gTruncateCount", double(gTruncateCount), 0},
        {"gProcessWindowMode", double(gProcessWindowMode), 0},
        {"gCurrentSlot", double(gCurrentSlot), -1},
        {"gBatchQuiet", double(gBatchQuiet), 0},
        {"gAutoCalMassErrorLimit", gAutoCalMassErrorLimit, 1.0},
        {"gAutoCalUnits", double(gAutoCalUnits), 1},
        {"gPeakRelThreshold", double(gPeakRelThreshold), double(kDefaultPeakRelThreshold)},
        {"gPeakNoiseThreshold", double(gPeakNoiseThreshold), double(kDefaultPeakNoiseThreshold)},
        {"gPeakMinWidth", double(gPeakMinWidth), double(kDefaultPeakMinWidth)},
        {"gScreenCount", double(gScreenCount), 2},
        {"gThrashResultCount", double(gThrashResultCount), 0},
        {"gThrashStop", double(gThrashStop), 0},
        {"gRightDragPending", double(gRightDragPending), 0},
        {"gShoulderThreshold", double(gShoulderThreshold), double(kDefaultShoulderThreshold)},
        {"gPeakSearchBySn", double(gPeakSearchBySn), 0},
        {"gPeakSnWidth", double(gPeakSnWidth), double(kDefaultPeakSnWidth)},
        {"gPhaseOptFreqLow", double(gPhaseOptFreqLow), 300000},
        {"gPhaseOptFreqHigh", double(gPhaseOptFreqHigh), 1800000},
        {"gWorkerCount", double(gWorkerCount), double(std::min(2 * thr::processorCount(), 4))},
        {"gPhaseSeekRegionCount", double(gPhaseSeekRegionCount), 0},
        {"gRephaseFileCount", double(gRephaseFileCount), 0},
        {"gRephaseFileList size", double(gRephaseFileList.size()), 0},
        {"gPreferenceReloadPending", double(gPreferenceReloadPending), 1},
        // The default preference set, written and loaded at first start, gives the decimals.
        {"gDecimalsMz", double(gDecimalsMz), 7},
        {"gDecimalsFreq", double(gDecimalsFreq), 6},
    };
    // The name is printed on a mismatch, since the line number is the same for every row.
    for (const Expected& e : table)
        EXPECT_EQ(e.actual, e.expected) << e.name;

    // gPrefFolder ends in a slash while gProjectDir and gTempFolder do not. The file names below
    // are therefore appended to gPrefFolder directly.
    EXPECT_EQ(gProjectDir, programDir_);
    EXPECT_EQ(gPrefFolder, dataHome_ + "/Trevalon Analysis/");
    EXPECT_EQ(gToolPath, programDir_ + "/graphyte");
    EXPECT_TRUE(std::filesystem::exists(gPrefFolder + "preference.ini"));
    EXPECT_TRUE(std::filesystem::exists(gPrefFolder + "default.txt"));
    EXPECT_TRUE(std::filesystem::exists(programDir_ + "/orvex.ini"));
    EXPECT_EQ(gTempFolder, tempDir_);
    EXPECT_EQ(gDdeReplyBuffer.size(), kDdeReplyBufferSize);

    for (const SpectrumSlot& slot : gSpectrumSlots) {
        EXPECT_EQ(slot.panel, -1);
        EXPECT_EQ(slot.butterfly, 0);
        EXPECT_EQ(slot.spectrum.rephased, 0);
        EXPECT_EQ(slot.mirror.rephaseSections, 0);
    }
}

TEST_F(StartupTest, LoadsTheLongLivedPanelsShowsTheMainPanelAndHidesTheSplash) {
    // The calibration commands, so that their buttons are offered.
    ui::registerControlCallback("Calibration_Callback", [](int, int, int, void*, int, int) { return 0; });
    start();
    // A positive handle means that the panel or menu bar was loaded. It need not be visible: the
    // title panel is in this list and is checked as hidden below.
    for (int handle :
         {gMainPanel,        gProcessPanel,     gPeakSearchPanel, gCalibrationPanel, gPrefTabPanel,
          gGeneralPrefPage,  gSettingsPrefPage, gGraphPrefPage,   gPetroUp1Page,     gPetroUp2Page,
          gPeakPrefPage,     gCommentPanel,     gTextListPanel,   gTextList2Panel,   gPhasePanel,
          gManualPhasePanel, gPhaseParamPanel,  gPhaseSeekPanel,  gRephaseQfdPanel,  gRephaseNewPanel,
          gStepCalViewPanel, gPlotTextPanel,    gManualZoomPanel, gRecalSpecPanel,   gPageLayoutPanel,
          gTitlePanel,       gMainMenuBar,      gFloatMenuBar,    gSpecPropsPanel,   gClusterResultPanel})
        EXPECT_GT(handle, 0);
    // These panels are not loaded by start-up, and -1 is the value that says so.
    for (int handle : {gKendrickPanel, gPeakListPanel, gPetroPanel, gKendrickTablePage, gMassErrorPlotPanel,
                       gNumberDensityPlotPanel, gSnErrorPlotPanel, gPetroHiddenPanel})
        EXPECT_EQ(handle, -1);

    int parent = 0;
    ui::getPanelParent(gTextListPanel, parent);
    EXPECT_EQ(parent, gMainPanel);
    std::string title;
    ui::getPanelTitle(gMainPanel, title);
    EXPECT_EQ(title, "Trevalon Analysis");
    EXPECT_TRUE(visible(gMainPanel));
    EXPECT_FALSE(visible(gTitlePanel));
    EXPECT_TRUE(ui::findPanel(gMainPanel)->acceptsDroppedFiles);

    // The calibration panel's options that the resource keeps hidden or dimmed.
    for (int control :
         {CALIBRATE_RECAL_SINGLE, CALIBRATE_RECAL_MULTIPLE, CALIBRATE_WALKING, CALIBRATE_WALKTERMS}) {
        // The flag starts at the value that fails, so a query that leaves it untouched cannot pass
        // the check.
        bool dimmed = true;
        ui::getCtrlDimmed(gCalibrationPanel, control, dimmed);
        EXPECT_FALSE(dimmed) << control;
    }
    for (int control : {CALIBRATE_WALKING, CALIBRATE_WALKTERMS, CALIBRATE_ABUNDWEIGHT}) {
        // As above, the start value is the failing one.
        bool shown = false;
        ui::getCtrlVisible(gCalibrationPanel, control, shown);
        EXPECT_TRUE(shown) << control;
    }
}

TEST_F(StartupTest, RemovesTheItemsNeverOfferedAndLeavesTheRunMenuEmpty) {
    start();
    for (int item :
         {PARENTMENU_RUN_PETRODAE_2, PARENTMENU_RUN_TTB, PARENTMENU_FILE_BATCH_PETRO,
          PARENTMENU_FILE_PHASE_PHASEFIX, PARENTMENU_FILE_PHASE_SINGLE, PARENTMENU_FILE_PHASE_SINGLE_2,
          PARENTMENU_FILE_PHASE_SINGLE_3OM, PARENTMENU_FILE_PHASE_PHASEFIX2,
          PARENTMENU_FILE_PHASE_PHASEFIXBATCH, PARENTMENU_FILE_PHASE_PHASEFIXBATCH2, PARENTMENU_FILE_PHASE,
          PARENTMENU_FILE_PHASE_DOUBLE, PARENTMENU_FILE_OPEN_BUTTERFLY2, PARENTMENU_FILE_OPEN_COLORREPHASE,
          PARENTMENU_FILE_LOAD_SEQ, PARENTMENU_FILE_LOAD_PEAKLIST, PARENTMENU_RUN_BPHASESEEK,
          PARENTMENU_RUN_BPHASESEEK2, PARENTMENU_RUN_BPHASESEEK3})
        EXPECT_EQ(ui::findMenuNode(gMainMenuBar, item), nullptr) << item;
    // Only the entries below Run are removed. The menu node itself must stay, with an empty list
    // of children.
    const ui::MenuNode* run = ui::findMenuNode(gMainMenuBar, PARENTMENU_RUN);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->children.empty());
    // The neighbour of the removed BUTTERFLY2 item must survive, which shows that removal goes by
    // the exact item.
    EXPECT_NE(ui::findMenuNode(gMainMenuBar, PARENTMENU_FILE_OPEN_BUTTERFLY), nullptr);
    // Removing again changes nothing.
    EXPECT_EQ(HideBrokenControlOptions(), 0);
}

// Here the items stay in the menu and the dimmed state tells whether a command is behind them.
// That differs from the test above, where items are taken out of the menu altogether. An item that
// gains or loses its command has to change lists here.
TEST_F(StartupTest, OffersOnlyCommandsThatArePartOfTheProgram) {
    start();
    // The Recal buttons are offered: the calibration copies of data files stand behind them.
    bool dimmed = true;
    ui::getCtrlDimmed(gCalibrationPanel, CALIBRATE_RECAL_SINGLE, dimmed);
    EXPECT_FALSE(dimmed);
    for (int item : {PARENTMENU_FILE_OPEN_ORVEX_DAT,
                     PARENTMENU_FILE_OPEN_TREVQFD_TREVQFD1,
                     PARENTMENU_FILE_CLOSE,
                     PARENTMENU_ANALYZE_PEAKS,
                     PARENTMENU_FILE_PRINT,
                     PARENTMENU_FILE_EXIT,
                     PARENTMENU_PROCESS_GO,
                     PARENTMENU_HELP_ABOUT,
                     PARENTMENU_FILE_SAVE_PREPHASED_PREPHASED1,
                     PARENTMENU_FILE_SAVE_PREPHASED_PREPHASED2,
                     PARENTMENU_FILE_ZIP_ZIPUPORVEX,
                     PARENTMENU_VIEW_PHASE,
                     PARENTMENU_FILE_PREFERENCE,
                     PARENTMENU_VIEW_PAGE,
                     PARENTMENU_VIEW_PAGE_X2,
                     PARENTMENU_VIEW_PAGE_CUSTOM,
                     PARENTMENU_HELP_PRINTSAVE,
                     PARENTMENU_VIEW_SCRIPT,
                     PARENTMENU_FILE_OPEN_ORVEX_LCMS,
                     PARENTMENU_FILE_OPEN_ORVEX_PEAK,
                     PARENTMENU_FILE_OPEN_BUTTERFLY})
        EXPECT_FALSE(dimmedItem(item)) << item;
    // File > "Batch File Processing": the file selection and the batch panels.
    for (int item : {PARENTMENU_FILE_BATCH_ORVEX, PARENTMENU_FILE_BATCH_TREVALONQFD})
        EXPECT_FALSE(dimmedItem(item)) << item;
    // File > Save As > "Trevalon SED File": the FTD file of a float64 set.
    EXPECT_FALSE(dimmedItem(PARENTMENU_FILE_SAVE_ORVEX_SEDFT));
    // Items the program leaves without a command, bound in the dispatcher or by name.
    // The automatic deisotoping, its table and the molecular match are reached by no menu item.
    for (int item : {PARENTMENU_FILE_BATCH_TREVALONPEAK, PARENTMENU_ANALYZE_CHARGE, PARENTMENU_ANALYZE_THRASH,
                     PARENTMENU_ANALYZE_DISPLAY_PEAKS, PARENTMENU_ANALYZE_NEWMATCH})
        EXPECT_TRUE(dimmedItem(item)) << item;
    // Mass determination and its options.
    for (int item : {PARENTMENU_ANALYZE_MASS, PARENTMENU_ANALYZE_SPECPROPS})
        EXPECT_FALSE(dimmedItem(item)) << item;
    // Calc Std Dev: the statistics of the current window.
    EXPECT_FALSE(dimmedItem(PARENTMENU_CALSTDDEV));
}

TEST_F(StartupTest, ClosingTheMainPanelAsksFirst) {
    start();
    // The last argument is the answer given to the question, here a refusal.
    popups().expectConfirm("Quit ORVEX Analysis", "Are you sure you want to quit ORVEX Analysis?", false);
    ui::userClosePanel(gMainPanel);
    // No quit is pending: the loop runs until this later request.
    thr::postToUiThread([] { ui::quitUserInterface(7); });
    EXPECT_EQ(ui::runUserInterface(), 7);

    // The same question answered with yes ends the loop with status 0, which programExitStatus
    // passes on unchanged.
    popups().expectConfirm("Quit ORVEX Analysis", "Are you sure you want to quit ORVEX Analysis?", true);
    ui::userClosePanel(gMainPanel);
    EXPECT_EQ(ui::runUserInterface(), 0);
    EXPECT_EQ(programExitStatus(0), 0);
}

// The menu command goes straight to the quit request, so no confirmation is set up here, unlike
// for the close box above.
TEST_F(StartupTest, FileExitEndsTheLoopWithoutAsking) {
    start();
    ui::userSelectMenuItem(gMainMenuBar, PARENTMENU_FILE_EXIT);
    EXPECT_EQ(ui::runUserInterface(), 0);
}

TEST_F(StartupTest, ARefusedTempFolderEndsTheRunWithAFailureStatus) {
    // The folder is never created, and the settings file naming it is written before start(),
    // which is when it is read.
    const std::string missing = root_ + "/no-such-temp";
    writeSettings("TEMP=" + missing);
    popups().expectConfirm("Error in roroziri.INI file", ui::containing("Do you want to create this folder"),
                           false);
    start();
    // Start-up ran to its end; the loop returns at once.
    EXPECT_GT(gMainPanel, 0);
    // The quit is requested while start-up is still running, before any loop exists. The request
    // must therefore be kept until the loop begins, which then returns -1.
    EXPECT_EQ(ui::runUserInterface(), -1);
    // The loop's -1 is an internal result. programExitStatus turns it into the status the process
    // ends with, and the next check makes sure that this is not 0, which a shell would take for
    // success.
    EXPECT_EQ(programExitStatus(-1), kTempFolderRefusedExitStatus);
    EXPECT_NE(kTempFolderRefusedExitStatus, 0);
}

TEST_F(StartupTest, AServiceThatCannotStartIsToldOnceAndTheProgramRunsOn) {
    // Something that is not a socket holds the service's name: it is never replaced.
    program_test::writeText(runtimeDir_ + "/" + kDdeServiceName + ".dde", "not a socket");
    popups().expectMessage("DDE Message", ui::containing("the plot assistant cannot connect"));
    start();
    // Checked right after start(), so the message must have come during start-up and not at some
    // later step.
    EXPECT_TRUE(popups().done());
    EXPECT_GT(gMainPanel, 0);
    // A runtime folder open to others is named in the message.
    EXPECT_NE(DdeServiceUnavailableText(dde::DDE_ERR_NO_RUNTIME_FOLDER).find("The runtime folder /"),
              std::string::npos);
}

TEST_F(StartupTest, ASecondInstanceEndsAtOnceWithZero) {
    // The lock is held for as long as this object lives, so it has to stay in scope across the
    // call below.
    os::SingleInstance first("quorvane");
    ASSERT_TRUE(first.holdsLock());
    // The whole program is run here instead of start(). It finds the lock taken and returns 0, as
    // a second start is not an error.
    EXPECT_EQ(runQuorvane(), 0);
    EXPECT_EQ(gMainPanel, 0) << "nothing may be shown";
}

TEST_F(StartupTest, DeveloperAccountsSkipTheSingleInstanceRule) {
    writeSettings("DEVELOPERACCOUNTS=lab,Dev");
    readDeveloperAccounts();
    // The entries are split at the comma and keep the case they were written in. Differences in
    // case are dealt with when a login is compared.
    EXPECT_EQ(gDeveloperAccounts, (std::vector<std::string>{"lab", "Dev"}));

    struct Case {
        const char* login;
        bool developer;
    };
    // An entry matches as a prefix without regard to case: "Dev" matches "devAlice" and "lab"
    // matches "LABUSER". The login "de" is shorter than "Dev" and so does not match, and neither
    // does an empty login.
    for (const Case& c : {Case{"devAlice", true}, Case{"LABUSER", true}, Case{"alice", false},
                          Case{"de", false}, Case{"", false}})
        EXPECT_EQ(isDeveloperAccount(c.login, gDeveloperAccounts), c.developer) << c.login;
    // With no entries configured nobody counts as a developer.
    EXPECT_FALSE(isDeveloperAccount("anyone", {}));
}

TEST_F(StartupTest, WorkerCountIsTwiceTheProcessorsAtMostFour) {
    // One processor gives 2 * 1 = 2 workers and two give 4. Sixteen would give 32 and are held at
    // 4, while a count of 0 is treated like one processor, so there are always workers.
    EXPECT_EQ(phaseWorkerCountFor(1), 2);
    EXPECT_EQ(phaseWorkerCountFor(2), 4);
    EXPECT_EQ(phaseWorkerCountFor(16), 4);
    EXPECT_EQ(phaseWorkerCountFor(0), 2);
}

TEST_F(StartupTest, DroppedFilesOpenInWindowsAndJoinTheRecentList) {
    start();
    std::vector<std::string> paths;
    for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
        paths.push_back(root_ + "/" + name);
        writeTransient(paths.back(), 64);
    }
    // All three files arrive in one drop. They are opened in the order given, each taking the next
    // free slot.
    ASSERT_EQ(ui::userDropFiles(gMainPanel, paths), ui::UIE_OK);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gSpectrumSlots[static_cast<std::size_t>(i)].inUse, 1) << i;
        EXPECT_EQ(gSpectrumSlots[static_cast<std::size_t>(i)].spectrum.path,
                  paths[static_cast<std::size_t>(i)]);
        EXPECT_GT(gSpectrumSlots[static_cast<std::size_t>(i)].panel, 0);
    }
    // The file opened last becomes the current one, so three files in slots 0 to 2 leave slot 2
    // current.
    EXPECT_EQ(gCurrentSlot, 2);
    EXPECT_EQ(gRecentItemCount, 3);
    // The recent list runs from newest to oldest: the last file dropped is at index 0 and the
    // first at index 2.
    EXPECT_EQ(gRecentPaths[0], paths[2]);
    EXPECT_EQ(gRecentPaths[2], paths[0]);
    // Opening files may switch the wait cursor on, and it must be off again once the drop is done.
    EXPECT_FALSE(ui::getWaitCursor());
}

TEST_F(StartupTest, ADropWithEverySlotInUseWarnsAndChangesNothing) {
    start();
    // Setting the flag is enough to make the slots count as taken. No windows are opened for them,
    // which is why the current slot is still -1 at the end.
    for (SpectrumSlot& slot : gSpectrumSlots)
        slot.inUse = 1;
    const std::string path = root_ + "/a.dat";
    writeTransient(path, 16);
    popups().expectMessage("Warning", "Too many files open, close some files and reload.");
    ui::userDropFiles(gMainPanel, {path});
    EXPECT_EQ(gCurrentSlot, -1);
    // A file that was refused must not enter the recent list.
    EXPECT_EQ(gRecentItemCount, 0);
}

TEST_F(StartupTest, DroppedPathsAreKeptWhole) {
    start();
    std::string folder = root_;
    // Each round adds 26 characters, so the folder ends up at 320 or more and the file name adds
    // another 13. A path cut to a shorter fixed length anywhere on the way would fail the
    // comparison below.
    while (folder.size() < 320)
        folder += "/a-rather-long-folder-name";
    // The long folder is a chain of nested ones, so the whole chain has to be created before the
    // file can be written.
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/spectrum.dat";
    writeTransient(path, 16);
    ui::userDropFiles(gMainPanel, {path});
    ASSERT_EQ(gSpectrumSlots[0].inUse, 1);
    EXPECT_EQ(gSpectrumSlots[0].spectrum.path, path);
}

TEST_F(StartupTest, AFailedDropLeavesTheSlotFreeAndNoCurrentSlot) {
    start();
    const std::string path = root_ + "/broken.dat";
    program_test::writeText(path, "not a data file\r\n");
    // The file exists but has no valid header, so the failure comes from reading it and not from
    // finding it.
    popups().expectMessage("File Input Error", ui::containing("Not Valid"));
    ui::userDropFiles(gMainPanel, {path});
    // The slot has to be given back after the failure, or each broken file would use one up until
    // none are left.
    EXPECT_EQ(gSpectrumSlots[0].inUse, 0);
    EXPECT_EQ(gCurrentSlot, -1);
}

TEST_F(StartupTest, ThePreferenceDecimalsReachThePeakSearchPanel) {
    start();
    int mzDecimals = 0;
    ui::getCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONMZ, mzDecimals);
    // The control is compared with the global first and the global with the number afterwards.
    // This separates a value that was not passed to the panel from a changed default set.
    EXPECT_EQ(mzDecimals, gDecimalsMz);
    EXPECT_EQ(gDecimalsMz, 7); // the shipped default set
}

TEST_F(StartupTest, AFailedDropKeepsTheWindowOnScreenCurrent) {
    start();
    const std::string good = root_ + "/good.dat";
    program_test::writeTransient(good, 64);
    // The good file takes slot 0, so the broken one is tried in slot 1. With a window already
    // open, a failed drop has to go back to that window rather than to no window.
    ASSERT_EQ(openDataFileInNewWindow(good), 0);
    ASSERT_EQ(gCurrentSlot, 0);
    const std::string path = root_ + "/broken.dat";
    program_test::writeText(path, "not a data file\r\n");
    popups().expectMessage("File Input Error", ui::containing("Not Valid"));
    ui::userDropFiles(gMainPanel, {path});
    EXPECT_EQ(gSpectrumSlots[1].inUse, 0);
    EXPECT_EQ(gCurrentSlot, 0);
    // The slot index and the record pointer are separate globals for the same spectrum. Both must
    // point at slot 0 again, otherwise commands could act on the record of the freed slot.
    EXPECT_EQ(gCurrentRecord, &gSpectrumSlots[0].spectrum);
}

// A user's preference set at its usual place, with a trace colour of its own.
const char* const kUsersSet =
    "[Trevalon Analysis User Preferences File]\r\n[mine]\r\nCOLOR=255\r\nLINETHICK=3\r\n"
    "DECIMALSMZ=4\r\n";

// A pointer file that says nothing of the user's set, and what start-up tells of it.
struct DamagedPointerFile {
    // The name becomes part of the test's name, and damageTold compares it with "unreadable".
    // Renaming that row without changing the comparison would skip the branch meant for it.
    const char* name;
    // Makes the damaged preference.ini at path (set: the usual set's path).
    bool (*make)(const std::string& path, const std::string& set);
    // For the unreadable row null means only that the cause depends on the account running the
    // test, so damageTold works it out.
    const char* damage; // the cause told; null: the file cannot be rewritten either
};

// Returning a bool lets the table rows chain a further step with &&, such as changing the size or
// the mode.
bool writePointer(const std::string& path, const std::string& text) {
    program_test::writeText(path, text);
    return std::filesystem::exists(path);
}

const DamagedPointerFile kDamagedPointerFiles[] = {
    {"empty", [](const std::string& path, const std::string&) { return writePointer(path, ""); },
     kPointerFileNamesNoSet},
    {"garbage",
     [](const std::string& path, const std::string&) {
         static constexpr char kBytes[] = "\x89PNG\r\n\x1a\n\0\0\xff=\xfe\nFIL\nE=x";
         // The bytes include zeros, so the length is passed explicitly: a string built from the
         // pointer alone would end at the first zero. The 1 taken off is the terminator that
         // sizeof counts.
         return writePointer(path, std::string(kBytes, sizeof kBytes - 1));
     },
     kPointerFileNamesNoSet},
    {"too large",
     [](const std::string& path, const std::string& set) {
         // The file starts with a valid FILE line and is then extended to 2 MiB, that is 2,097,152
         // bytes. Its content would be accepted, so only the size can be the reason for refusing
         // it.
         return writePointer(path, "FILE=" + set + "\r\n") && truncate(path.c_str(), off_t{2} << 20) == 0;
     },
     "The file is larger than 1 MiB"},
    {"without its FILE line",
     [](const std::string& path, const std::string&) {
         return writePointer(path,
                             "[Trevalon Preference File]\r\nAUTOLOAD=1\r\nAUTOSAVE=1\r\nTOOL=/opt/g\r\n");
     },
     kPointerFileNamesNoSet},
    {"a FIFO", [](const std::string& path, const std::string&) { return mkfifo(path.c_str(), 0600) == 0; },
     nullptr},
    // Its owner may not read it (a process of root's still may, and finds it names no set).
    {"unreadable",
     [](const std::string& path, const std::string&) {
         // The mode is cleared after writing, as the file could not be opened for writing
         // afterwards by an ordinary account.
         return writePointer(path, "") && chmod(path.c_str(), 0) == 0;
     },
     nullptr},
};

// What start-up tells of a pointer file that is damaged; for one its owner may not read, what
// reading it gives this process.
std::string damageTold(const DamagedPointerFile& c, const std::string& path) {
    // Rows with a cause return it as it stands. The FIFO row returns an empty string, which the
    // test takes to mean that the file cannot be rewritten. Only the unreadable row goes on to the
    // reading below.
    if (c.damage != nullptr || std::string_view(c.name) != "unreadable")
        return c.damage != nullptr ? c.damage : "";
    std::string text;
    // errno belongs to this call, so nothing that could change it may come between the read and
    // the refusal text. Run as root, the read succeeds on the empty file and the cause is that it
    // names no set.
    const os::TextFileStatus status = os::readCappedTextFile(path, text);
    return status == os::TextFileStatus::Read ? std::string(kPointerFileNamesNoSet)
                                              : os::textFileRefusal(status, errno);
}

// GoogleTest finds this overload through the parameter's namespace and uses it in its messages.
// Without it the struct would be printed as raw bytes.
void PrintTo(const DamagedPointerFile& c, std::ostream* out) {
    *out << c.name;
}

// Deriving from StartupTest keeps its environment and helpers, while the interface adds GetParam()
// for the table row.
class DamagedPointerFileAtStartup : public StartupTest,
                                    public ::testing::WithParamInterface<DamagedPointerFile> {};

// A pointer file that cannot be read or names no set loses no preference set: the set at its
// usual place is kept byte for byte and used, the pointer file rewritten to name it (where it
// is a file that can be written), and the user told once.
TEST_P(DamagedPointerFileAtStartup, KeepsTheUsersSetAndTellsOnce) {
    const DamagedPointerFile& c = GetParam();
    const std::string folder = dataHome_ + "/Trevalon Analysis/";
    std::filesystem::create_directories(folder);
    const std::string set = folder + "default.txt";
    const std::string pointer = folder + "preference.ini";
    program_test::writeText(set, kUsersSet);
    // The set is written before the pointer file is damaged, and the test stops here if the damage
    // could not be made, since the checks below would then say nothing.
    ASSERT_TRUE(c.make(pointer, set));
    // This must run before start(), which rewrites the pointer file. Afterwards the unreadable
    // file could be read and its cause would be lost.
    const std::string damage = damageTold(c, pointer);
    // A known cause means that the file can be repaired, and the message names the pointer file,
    // the cause and the set. An empty one means that writing fails, which gives a different
    // message.
    if (!damage.empty())
        popups().expectMessage(kPointerFileRepairedTitle, pointerFileRepairedText(pointer, damage, set));
    else
        popups().expectMessage("File Error", "Could not write the file " + pointer + ": Not a regular file");
    start();
    EXPECT_TRUE(popups().done());
    EXPECT_EQ(os::testing::readAll(set), kUsersSet);
    // The colour 255 and the 4 decimals come from the user's set. The default set would give
    // 0xFF0000 and 7, so these values show which of the two was loaded.
    EXPECT_EQ(gTraceColor, 255);
    EXPECT_EQ(gDecimalsMz, 4);
    EXPECT_EQ(gPrefSetPath, set);
    if (!damage.empty()) {
        // The next start reads the rewritten file and says nothing.
        EXPECT_NE(os::testing::readAll(pointer).find("\r\nFILE=" + set + "\r\n"), std::string::npos);
        struct stat st {};
        // Owner read and write must both be set. This matters for the row whose mode was 0: a
        // rewrite that kept the old mode would leave the file unreadable at the next start.
        EXPECT_TRUE(stat(pointer.c_str(), &st) == 0 && (st.st_mode & 0600) == 0600);
        std::string damageAgain;
        OpenPreferenceINI(folder, damageAgain);
        EXPECT_EQ(damageAgain, "");
    } else {
        struct stat st {};
        // lstat looks at the entry itself, so a link put in its place would not pass. The FIFO
        // must still be there, neither replaced by a regular file nor removed.
        EXPECT_TRUE(lstat(pointer.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    }
}

INSTANTIATE_TEST_SUITE_P(, DamagedPointerFileAtStartup, ::testing::ValuesIn(kDamagedPointerFiles),
                         [](const ::testing::TestParamInfo<DamagedPointerFile>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name. "without its FILE line" therefore becomes
                             // "without_its_FILE_line", and the names must stay distinct after
                             // this change.
                             std::string name = info.param.name;
                             // The cast to unsigned char is needed because isalnum is undefined
                             // for negative values, which a plain char can have.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A pointer file naming a set that is gone leaves the set at the usual place as it is: it is
// what the rewritten pointer file names, and nothing is told.
TEST_F(StartupTest, APointerFileNamingAMissingSetKeepsTheSetAtItsUsualPlace) {
    const std::string folder = dataHome_ + "/Trevalon Analysis/";
    std::filesystem::create_directories(folder);
    const std::string set = folder + "default.txt";
    program_test::writeText(set, kUsersSet);
    // The pointer file is well formed and only its target is absent, as gone.txt is never created.
    // That is why no message is expected here, unlike for the damaged files above.
    program_test::writeText(folder + "preference.ini",
                            "[Trevalon Preference File]\r\nFILE=" + folder + "gone.txt\r\n");
    start();
    EXPECT_EQ(os::testing::readAll(set), kUsersSet);
    // The path in use must have moved from the missing file to the usual one, and the colour below
    // shows that its content was loaded too.
    EXPECT_EQ(gPrefSetPath, set);
    EXPECT_EQ(gTraceColor, 255);
}

TEST_F(StartupTest, ShutdownReleasesTheServiceAndItsBuffers) {
    start();
    // Both buffers are checked as filled first, so that finding them empty after the shutdown
    // means something.
    EXPECT_EQ(gDdeReplyBuffer.size(), kDdeReplyBufferSize);
    EXPECT_FALSE(gScreenY.empty());
    // ShutDown alone leaves file dropping on.
    EXPECT_EQ(ShutDown(), 0);
    EXPECT_TRUE(gDdeReplyBuffer.empty());
    EXPECT_TRUE(gScreenY.empty());
    EXPECT_TRUE(ui::findPanel(gMainPanel)->acceptsDroppedFiles);
    // The service name is free again.
    EXPECT_EQ(RegisterDdeService(), 0);

    // This runs after ShutDown has already emptied the buffers, so it must cope with that and
    // still return 0. Unlike ShutDown, it also turns file dropping off.
    EXPECT_EQ(shutDownProgram(), 0);
    EXPECT_TRUE(gDdeReplyBuffer.empty());
    EXPECT_FALSE(ui::findPanel(gMainPanel)->acceptsDroppedFiles);
    EXPECT_EQ(RegisterDdeService(), 0);
    // The check above registered the service once more, so it is released here to leave nothing
    // registered behind the test.
    ReleaseDdeService();
}

TEST_F(StartupTest, SmallPanelCallbacksHideTheirPanels) {
    start();
    ui::displayPanel(gRephaseQfdPanel);
    // This callback is reached through the panel, as for a real close event, while Exit_callback
    // below is called directly with a commit event.
    ui::callPanelCallback(gRephaseQfdPanel, ui::EVENT_CLOSE);
    bool shown = true;
    ui::getPanelVisible(gRephaseQfdPanel, shown);
    EXPECT_FALSE(shown);

    ui::displayPanel(gRephaseNewPanel);
    Exit_callback(gRephaseNewPanel, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ui::getPanelVisible(gRephaseNewPanel, shown);
    EXPECT_FALSE(shown);
}

TEST_F(StartupTest, TheAboutBoxGoesOnAClickOnEscapeAndOnItsCloseBoxAndComesBack) {
    start();
    static constexpr int kEscape = ui::VAL_ESC_VKEY;
    struct Case {
        const char* input;
        // The panel handle is read when the function is called, so the lambdas need no capture and
        // fit a plain function pointer.
        int (*act)();
        bool hides;
    };
    const Case cases[] = {
        {"left click", [] { return ui::userPanelEvent(gTitlePanel, ui::EVENT_LEFT_CLICK, 150, 200); }, true},
        {"Escape", [] { return ui::userPanelEvent(gTitlePanel, ui::EVENT_KEYPRESS, kEscape, 0); }, true},
        {"close box", [] { return ui::userClosePanel(gTitlePanel); }, true},
        {"right click", [] { return ui::userPanelEvent(gTitlePanel, ui::EVENT_RIGHT_CLICK, 15, 20); }, false},
        {"another key", [] { return ui::userPanelEvent(gTitlePanel, ui::EVENT_KEYPRESS, 'a', 0); }, false},
    };
    for (const Case& c : cases) {
        // Opening the box from the menu in every round also shows that it comes back after each
        // way of closing it.
        ui::userSelectMenuItem(gMainMenuBar, PARENTMENU_HELP_ABOUT);
        ASSERT_TRUE(visible(gTitlePanel)) << c.input;
        // Events the box ignores are still delivered without an error, so only the visibility
        // tells the cases apart.
        EXPECT_EQ(c.act(), ui::UIE_OK) << c.input;
        EXPECT_EQ(visible(gTitlePanel), !c.hides) << c.input;
        // The ignored inputs leave the box open. It is hidden here so that the next round's
        // visibility check depends on the menu command and not on what the last round left.
        ui::hidePanel(gTitlePanel);
    }
}

TEST_F(StartupTest, CallbacksNoCommandCallsAreBoundByNameAndActOnTheirOwnPanel) {
    start();
    // The names are looked up in the callback registry and compared with the functions' addresses,
    // so a name bound to another function fails as well as a missing one.
    EXPECT_EQ(ui::findControlCallback("CloseAbout"), &CloseAbout);
    EXPECT_EQ(ui::findPanelCallback("UpgradePanel_callback"), &UpgradePanel_callback);
    EXPECT_EQ(ui::findControlCallback("ProjectCode_callback"), &ProjectCode_callback);

    // Each discards the panel that raised its event, and only on that event.
    const int about = ui::loadPanel(0, "roroziri.uir", TITLE);
    EXPECT_EQ(CloseAbout(about, 0, ui::EVENT_LEFT_CLICK, nullptr, 0, 0), 0);
    EXPECT_NE(ui::findPanel(about), nullptr);
    EXPECT_EQ(CloseAbout(about, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(ui::findPanel(about), nullptr);

    // The callback works on the handle it is passed, so the title panel's resource can serve here
    // too. It reacts to the close event, where CloseAbout reacts to the commit event.
    const int upgrade = ui::loadPanel(0, "roroziri.uir", TITLE);
    EXPECT_EQ(UpgradePanel_callback(upgrade, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_NE(ui::findPanel(upgrade), nullptr);
    EXPECT_EQ(UpgradePanel_callback(upgrade, ui::EVENT_CLOSE, nullptr, 0, 0), 0);
    EXPECT_EQ(ui::findPanel(upgrade), nullptr);
    EXPECT_NE(ui::findPanel(gTitlePanel), nullptr);

    // This one is called with the main panel, and only its return value of 0 is checked.
    EXPECT_EQ(ProjectCode_callback(gMainPanel, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
}

} // namespace
