#include "shell/startup.h"

#include "formula/commands/formula_calculator_panels.h"
#include "shell/apply_preferences.h"

#include "shell/dde_server.h"
#include "shell/main_menu.h"

#include "deconv/commands/commands.h"
#include "peaks/commands/calibration_panel.h"
#include "peaks/commands/commands.h"
#include "spectrum/commands/commands.h"
#include "transform/commands/commands.h"

#include "windows/float_menu.h"
#include "windows/graph_events.h"
#include "windows/plot_menu.h"
#include "windows/spectrum_window.h"

#include "program/preference_files.h"
#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/program_settings.h"
#include "program/program_state.h"
#include "program/recent_files.h"
#include "program/screen_data.h"
#include "program/setting_definitions.h"
#include "program/settings_state.h"
#include "program/settings_text.h"
#include "program/shell_state.h"
#include "program/spectrum_slots.h"
#include "program/stand_ins.h"
#include "program/window_state.h"
#include "windows/data_file_reading.h"
#include "windows/vendor_file_reading.h"

#include "program/spectrum_state.h"

#include "spectrum/dat_reader.h"
#include "spectrum/spectrum_record.h"
#include <algorithm>

#include "program/transform_state.h"

#include "program/peaks_state.h"

#include "program/deconv_state.h"

#include "formula/element_table.h"

#include "program/batch_state.h"

#include "platform/os/folders.h"
#include "platform/os/login.h"
#include "platform/os/paths.h"
#include "platform/os/single_instance.h"
#include "platform/os/temp_file.h"
#include "platform/os/trace.h"
#include "platform/signal/inplace_fft.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/NTP.h"
#include "panels/batch.h"
#include "panels/phase.h"
#include "panels/phasefix.h"
#include "panels/phaseseek.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"
#include "panels/text.h"
#include "panels/textlist.h"

#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

// Every resource the start-up loads a panel or menu bar from.
constexpr const char* kStartupResources[] = {"roroziri.uir",
                                             "plotting.uir",
                                             "textlist.uir",
                                             "phase.uir",
                                             "phaseseek.uir",
                                             "batch.uir",
                                             "NTP.uir",
                                             "text.uir",
                                             "petro.uir",
                                             "Formula Calculator.uir",
                                             "Formula Calculator2.uir"};

// A panel event that the main panel answers with 1 and otherwise ignores.
constexpr int kEventIgnoredWithOne = 33;

void bindStandInsForStartupResources() {
    for (const char* resource : kStartupResources)
        bindStandInCallbacks(resource);
}

// Takes the six page handles of the preferences panel's tab control.
void takePreferencePages(int prefTab) {
    int* pages[] = {&gGeneralPrefPage, &gSettingsPrefPage, &gGraphPrefPage,
                    &gPetroUp1Page,    &gPetroUp2Page,     &gPeakPrefPage};
    for (int i = 0; i < 6; ++i)
        ui::getPanelHandleFromTabPage(prefTab, PREFTAB_TAB, i, *pages[i]);
}

// Menu items that are never offered: removed from the main menu bar. An item
// that is already gone is skipped.
void removeMenuItems(std::initializer_list<int> items) {
    for (int item : items)
        if (ui::findMenuNode(gMainMenuBar, item))
            ui::discardMenuItem(gMainMenuBar, item);
}

// The readers of dropped files by gDragDropType.
int readDroppedFile(int dropType, const std::string& path, SpectrumRecord& record, int slotIndex) {
    switch (dropType) {
    case 1:
        return Get_Odyssey_Data(path, record);
    case 2:
        return Get_Bruker_Data(path, record);
    default:
        return Get_Orvex_Data(path, record, 0, slotIndex) < 0 ? -1 : 0;
    }
}

void openDroppedFile(const std::string& path) {
    const int dropType = gDragDropType;
    const std::int32_t fileType = dropType == 2   ? kFileTypeBruker
                                  : dropType == 1 ? kFileTypeOdyssey
                                                  : kFileTypeNative;
    // A Bruker record has no walking calibration.
    if (dropType == 2 && gCalibrationPanel > 0)
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, 0);
    const CurrentWindowBefore before;
    const int index = takeNewSlot(fileType);
    if (index < 0)
        return;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    SpectrumRecord& record = slot.spectrum;
    if (dropType == 1)
        record.dataLoaded = 0;
    if (dropType != 1 && dropType != 2) {
        record.dataLoaded = 1;
        slot.xAxisMode = kAxisTime;
    }
    if (readDroppedFile(dropType, path, record, index) != 0) {
        keepPreviousCurrent(before, index);
        return;
    }
    record.path = path; // the whole path, whatever its length
    // A set of signals has opened its windows while it was read.
    if (slot.inUse == 0 || slot.panel <= 0)
        Initialize_Display(slot, gMainPanel, index);
    Update_Display(slot, index);
    if (dropType == 1 || dropType == 2) {
        SetGraphAttribute(0);
    } else {
        ui::setAxisGrid(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, gGridOn != 0);
        ui::setAxisGrid(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, gGridOn != 0);
        if (record.dataLoaded == 2 || record.dataLoaded == 3)
            record.domain = kDomainFrequencyFile;
        if (record.hzppt <= 0.0 && record.pointCount > 0)
            record.hzppt = record.bandwidth / record.pointCount;
        if (record.domain == kDomainFrequencyFile) {
            slot.xAxisMode = kAxisMz;
            showMzAxis(slot.menuBar);
        } else if (record.domain == kDomainFrequency) {
            slot.xAxisMode = kAxisFrequency;
        }
    }
    updateFileList(path);
}

} // namespace

// ---------------------------------------------------------------- start-up steps

void fitMainPanelToScreen() {
    int top = 0, left = 0, height = 0, width = 0;
    ui::getScreenArea(top, left, height, width);
    if (gMainPanel <= 0 || height < 1 || width < 1)
        return;
    int titleBar = 0, frame = 0, panelHeight = 0, panelWidth = 0;
    ui::getPanelTitleBarThickness(gMainPanel, titleBar);
    ui::getPanelFrameThickness(gMainPanel, frame);
    ui::getPanelHeight(gMainPanel, panelHeight);
    ui::getPanelWidth(gMainPanel, panelWidth);
    // The whole window, its title bar and frame included, within the area windows may use.
    const int fittedHeight = std::min(panelHeight, height - titleBar - frame);
    const int fittedWidth = std::min(panelWidth, width - 2 * frame);
    if (fittedHeight >= 1 && fittedWidth >= 1)
        ui::setPanelSize(gMainPanel, fittedHeight, fittedWidth);
}

int SetFirstPanelSpecs() {
    gTraceStyleReset = kDefaultTraceStyleReset;
    gTraceColor = kDefaultTraceColor;
    gRedrawPlotStyle = kDefaultRedrawPlotStyle;
    gTraceThickness = kDefaultTraceThickness;
    gPlotBgColor = kDefaultPlotBgColor;
    gGridOn = kDefaultGridOn;
    return 0;
}

int SetupAnalysisPanels() {
    bindStandInsForStartupResources();
    gMainPanel = ui::loadPanel(0, "roroziri.uir", PARENT);
    ui::setMainPanel(gMainPanel);
    gProcessPanel = loadSettingPanel(0, "roroziri.uir", PROCESS);
    gPeakSearchPanel = loadSettingPanel(0, "roroziri.uir", ANALYZE);
    bindPeakSearchPanel(gPeakSearchPanel);
    gCalibrationPanel = loadSettingPanel(0, "roroziri.uir", CALIBRATE);
    enableRecalButtons(true);
    if (gPrefTabPanel == 0) {
        gPrefTabPanel = ui::loadPanel(0, "roroziri.uir", PREFTAB);
        takePreferencePages(gPrefTabPanel);
    }
    gCommentPanel = ui::loadPanel(0, "roroziri.uir", COMPANEL);
    gTextListPanel = ui::loadPanel(gMainPanel, "textlist.uir", TEXTLIST);
    gTextList2Panel = ui::loadPanel(gMainPanel, "textlist.uir", TEXTLIST_2);
    gPhasePanel = loadSettingPanel(0, "phase.uir", PHASE2);
    gPhaseOptionsPanel = loadSettingPanel(0, "phase.uir", PHASE);
    gManualPhasePanel = loadSettingPanel(0, "phase.uir", MPHASE);
    gPhaseParamPanel = loadSettingPanel(0, "phase.uir", PHASEMAN);
    gPhaseSeekPanel = loadSettingPanel(0, "phaseseek.uir", PHASESEEK);
    gPhaseFixPanel = loadSettingPanel(0, "phasefix.uir", PHASEFIX);
    gPhaseFix2Panel = ui::loadPanel(0, "phasefix.uir", PHASEFIX2);
    gPhaseOutPanel = ui::loadPanel(0, "phasefix.uir", PHASEOUT);
    gRephaseQfdPanel = loadSettingPanel(0, "batch.uir", REPHASEQFD);
    gRephaseNewPanel = loadSettingPanel(0, "batch.uir", REPHASENEW);
    gStepCalViewPanel = ui::loadPanel(0, "NTP.uir", STEPCALV);
    gPlotTextPanel = ui::loadPanel(0, "text.uir", PLOTTEXT);
    gManualZoomPanel = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
    gRecalSpecPanel = loadSettingPanel(0, "roroziri.uir", RECALSPEC);
    gPageLayoutPanel = ui::loadPanel(0, "roroziri.uir", PAGELAYOUT);
    loadMassDeterminationPanels();

    for (int* handle :
         {&gKendrickPanel, &gPeakListPanel, &gFormulaPanel, &gPetroPanel, &gKendrickTablePage,
          &gMassErrorPlotPanel, &gNumberDensityPlotPanel, &gSnErrorPlotPanel, &gPetroHiddenPanel})
        *handle = kDefaultOnDemandHandle;

    ui::getPanelMenuBar(gMainPanel, gMainMenuBar);
    ui::setCtrlVisible(gCalibrationPanel, CALIBRATE_WALKING, true);
    ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_WALKING, false);
    ui::setCtrlVisible(gCalibrationPanel, CALIBRATE_WALKTERMS, true);
    ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_WALKTERMS, false);
    ui::setCtrlVisible(gCalibrationPanel, CALIBRATE_ABUNDWEIGHT, true);
    gFloatMenuBar = ui::loadMenuBar(0, "plotting.uir", FLOAT);
    removeMenuItems({PARENTMENU_RUN_PETRODAE_2, PARENTMENU_RUN_TTB, PARENTMENU_FILE_BATCH_PETRO});

    // Nothing offers a command that is not there: controls and items bound to stand-ins are dimmed.
    for (int panel : {gProcessPanel, gPeakSearchPanel, gCalibrationPanel, gPrefTabPanel, gCommentPanel,
                      gTextListPanel, gTextList2Panel, gPhasePanel, gPhaseOptionsPanel, gManualPhasePanel,
                      gPhaseParamPanel, gPhaseSeekPanel, gRephaseQfdPanel, gRephaseNewPanel,
                      gStepCalViewPanel, gPlotTextPanel, gManualZoomPanel, gRecalSpecPanel, gPageLayoutPanel})
        dimStandInControls(panel);
    dimUnavailableMainMenuItems(gMainMenuBar);
    return 0;
}

int HideBrokenControlOptions() {
    removeMenuItems({PARENTMENU_FILE_PHASE_PHASEFIX, PARENTMENU_FILE_PHASE_SINGLE,
                     PARENTMENU_FILE_PHASE_SINGLE_2, PARENTMENU_FILE_PHASE_SINGLE_3OM,
                     PARENTMENU_FILE_PHASE_PHASEFIX2, PARENTMENU_FILE_PHASE_PHASEFIXBATCH,
                     PARENTMENU_FILE_PHASE_PHASEFIXBATCH2, PARENTMENU_FILE_PHASE,
                     PARENTMENU_FILE_OPEN_BUTTERFLY2, PARENTMENU_FILE_OPEN_COLORREPHASE,
                     PARENTMENU_FILE_LOAD_SEQ, PARENTMENU_FILE_LOAD_PEAKLIST, PARENTMENU_RUN_BPHASESEEK3,
                     PARENTMENU_RUN_BPHASESEEK, PARENTMENU_RUN_BPHASESEEK2});
    return 0;
}

void Initialize() {
    // The element table is fixed data; it is filled before any command can read it.
    LoadElementValues();
    // Every subsystem's defaults; the panels SetupAnalysisPanels loaded keep their handles.
    applyAllDefaults();
    gPrefFolder = os::preferenceFolder();
    // Transform plans measured in earlier sessions, and the place to keep new ones; new ones
    // are measured by the planner program beside this one.
    sig::useFftMeasureHelper(os::joinPath(os::programFolder(), "qv-fft-plan"));
    sig::useFftWisdomFile(gPrefFolder + "fftw-wisdom");
    HideBrokenControlOptions();
    // Without the service the program works on, but the plot assistant
    // cannot reach it: say so once.
    if (int status = 0; RegisterDdeService({}, &status) != 0)
        ui::messagePopup("DDE Message", DdeServiceUnavailableText(status));
    gSettingsSplashPanel = gTitlePanel;
    ReadINI();
    // Trace lines go to standard output, which no window shows.
    ui::enableDragAndDrop(gMainPanel);
}

int SetupPreferences() {
    gPrefTabPanel = ui::loadPanel(0, "roroziri.uir", PREFTAB);
    dimStandInControls(gPrefTabPanel);
    // A pointer file that could not be read or names no set says nothing of the user's set:
    // the set at its usual place is kept and used, and the pointer file rewritten.
    std::string damage;
    OpenPreferenceINI(gPrefFolder, damage);
    std::error_code ec;
    if (!damage.empty()) {
        RepairPreferenceINI(gPrefFolder, damage);
    } else if (!std::filesystem::exists(gPrefSetPath, ec)) {
        CreatePreferenceFileTXT(gPrefFolder);
        gAutoLoad = 1;
        gAutoSave = 1;
        gDragDropType = kDefaultDragDropType;
        CreatePreferenceINI(gPrefFolder);
    }
    setRecentFilesMenuBar(gMainMenuBar);
    FileList();
    LoadPreferenceFileTXT(gPrefSetPath);
    // The set onto the preference pages; the peak-list decimals also reach the peak-search
    // panel, from which the peak lists and their files take them.
    ApplyPreferences();
    // No calculator is open yet: this copies nothing; the calculators take the page values
    // when they are opened.
    SetElementsPreferences2(gFormulaPanel, gFormulaSinglePanel);
    return 0;
}

void readDeveloperAccounts() {
    gDeveloperAccounts.clear();
    std::vector<std::string> lines;
    if (!settings::readLines(os::joinPath(os::programFolder(), "roroziri.ini"), lines))
        return;
    for (const std::string& line : lines) {
        std::string key;
        std::string value;
        if (!settings::splitLine(line, key, value) || key != "DEVELOPERACCOUNTS")
            continue;
        gDeveloperAccounts.clear();
        std::size_t start = 0;
        while (start <= value.size()) {
            std::size_t end = value.find(',', start);
            if (end == std::string::npos)
                end = value.size();
            const std::string prefix = value.substr(start, end - start);
            if (!prefix.empty())
                gDeveloperAccounts.push_back(prefix);
            start = end + 1;
        }
    }
}

bool isDeveloperAccount(const std::string& login, const std::vector<std::string>& prefixes) {
    for (const std::string& prefix : prefixes)
        if (!prefix.empty() && login.size() >= prefix.size() &&
            os::equalsNoCase(std::string_view(login).substr(0, prefix.size()), prefix))
            return true;
    return false;
}

int startProgram(double splashSeconds) {
    gProjectDir = os::programFolder();
    bindStandInsForStartupResources();
    gTitlePanel = ui::loadPanel(0, "roroziri.uir", TITLE);
    ui::displayPanel(gTitlePanel);
    SetFirstPanelSpecs();
    SetupAnalysisPanels();
    fitMainPanelToScreen();
    ui::displayPanel(gMainPanel);
    Initialize();
    SetupPreferences();
    // What an earlier run that was killed or crashed left while it saved or unpacked.
    os::removeLeftoverTemporaries(gTempFolder.empty() ? os::tempFolder() : gTempFolder);
    os::removeLeftoverTemporaries(gProjectDir);
    ui::setSleepPolicy(3);
    ui::processSystemEvents();
    ui::delay(splashSeconds);
    ui::hidePanel(gTitlePanel);
    ui::processSystemEvents();
    ui::processDrawEvents();
    return 0;
}

int shutDownProgram() {
    ui::disableDragAndDrop(gMainPanel);
    return ShutDown();
}

int ShutDown() {
    ReleaseDdeService();
    gScreenY.reset();
    return 0;
}

int programExitStatus(int /*loopCode*/) {
    return gTempFolderRefused ? kTempFolderRefusedExitStatus : 0;
}

int runQuorvane() {
    readDeveloperAccounts();
    std::optional<os::SingleInstance> instance;
    if (!isDeveloperAccount(os::loginName(), gDeveloperAccounts)) {
        instance.emplace("quorvane");
        if (instance->anotherInstanceRuns()) {
            instance->askOtherToRaise();
            return 0;
        }
        instance->setRaiseHandler([] {
            if (gMainPanel > 0)
                ui::displayPanel(gMainPanel);
        });
    }
    startProgram();
    const int code = ui::runUserInterface();
    shutDownProgram();
    return programExitStatus(code);
}

// ---------------------------------------------------------------- callbacks

int ParentCallback(int /*panel*/, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    switch (event) {
    case ui::EVENT_GOT_FOCUS:
        for (const SpectrumSlot& slot : gSpectrumSlots)
            if (slot.panel > 0)
                ui::enableExtendedMouseEvents(slot.panel, PLOTPANEL_GRAPH, 0.001);
        return 0;
    case ui::EVENT_LOST_FOCUS:
        return 1;
    case ui::EVENT_CLOSE:
        if (ui::confirmPopup("Quit ORVEX Analysis", "Are you sure you want to quit ORVEX Analysis?") == 1)
            ui::quitUserInterface(0);
        return 0;
    case kEventIgnoredWithOne:
        return 1;
    case ui::EVENT_FILESDROPPED:
        openDroppedFiles(ui::getDroppedFiles());
        return 0;
    default:
        return 0;
    }
}

void openDroppedFiles(const std::vector<std::string>& dropped) {
    // A private copy: opening a file processes events, which may drop more.
    const std::vector<std::string> paths = dropped;
    for (const std::string& path : paths) {
        WaitCursorScope wait;
        openDroppedFile(path);
    }
    // A dropped set of signals may have opened a phasing set.
    updatePhasingCommands();
    ui::setWaitCursor(false);
}

int CloseTitle(int /*panel*/, int event, void* /*callbackData*/, int eventData1, int /*eventData2*/) {
    // The panel is hidden, not discarded: Help > About shows it again.
    const bool escape = event == ui::EVENT_KEYPRESS && eventData1 == ui::VAL_ESC_VKEY;
    if (event == ui::EVENT_LEFT_CLICK || event == ui::EVENT_CLOSE || escape)
        ui::hidePanel(gTitlePanel);
    return 0;
}

int CloseAbout(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
               int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        ui::discardPanel(panel);
    return 0;
}

int UpgradePanel_callback(int panel, int event, void* /*callbackData*/, int /*eventData1*/,
                          int /*eventData2*/) {
    // The panel that asks to close is the one discarded: no handle of the program holds it.
    if (event == ui::EVENT_CLOSE)
        ui::discardPanel(panel);
    return 0;
}

int ProjectCode_callback(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/,
                         int /*eventData1*/, int /*eventData2*/) {
    return 0;
}

int Panel_callback(int panel, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    if (event == ui::EVENT_CLOSE)
        ui::hidePanel(panel);
    return 0;
}

int Exit_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                  int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        ui::hidePanel(panel);
    return 0;
}

int GetCursor_callback(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                       int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    const SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot)
        return 0;
    double x1 = 0.0;
    double x2 = 0.0;
    double y = 0.0;
    ui::getGraphCursor(slot->panel, PLOTPANEL_GRAPH, 1, x1, y);
    ui::getGraphCursor(slot->panel, PLOTPANEL_GRAPH, 2, x2, y);
    os::trace("Cursor 1 X axis location is %f.\n", x1);
    os::trace("Cursor 2 X axis location is %f.\n", x2);
    return 0;
}
