#include "shell/main_menu.h"

#include "shell/file_dialogs.h"
#include "shell/plot_menu.h"
#include "shell/preference_files.h"
#include "shell/program_handles.h"
#include "shell/recent_files.h"
#include "shell/shell_callbacks.h"
#include "shell/spectrum_window.h"

#include "spectrum/calibration_law.h"
#include "spectrum/dat_reader.h"
#include "spectrum/sed_set.h"
#include "spectrum/signal_utils.h"

#include "transform/processing_chain.h"
#include "transform/processing_options.h"
#include "transform/split_commands.h"

#include "peaks/peak_picker.h"
#include "peaks/peak_search_options.h"
#include "peaks/threshold_search.h"

#include "platform/os/launch.h"
#include "platform/ui/backends.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "phase.h"
#include "plotting.h"
#include "roroziri.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFirstMenuItem = PARENTMENU_FILE_OPEN_ORVEX_DAT;  // 7
constexpr int kLastMenuItem = PARENTMENU_HELP_ABOUT;            // 125

constexpr const char* kOperatorError = "Operator Error";
constexpr const char* kNoSpectrumChosen = "No Spectrum Chosen";

// Graph cursors are placed here after a frequency file is opened or a transient processed.
constexpr double kCursor1X = 445.0;
constexpr double kCursor2X = 460.0;
constexpr double kCursorY = 0.1;

SpectrumSlot* currentSlotOrRefuse()
{
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot)
        ui::messagePopup(kOperatorError, kNoSpectrumChosen);
    return slot;
}

// The record the commands work on: gCurrentRecord, or the current slot's own
// record while gCurrentRecord is not set.
SpectrumRecord& commandRecord(SpectrumSlot& slot)
{
    return gCurrentRecord ? *gCurrentRecord : slot.spectrum;
}

void placeCursors(const SpectrumSlot& slot)
{
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 1, kCursor1X, kCursorY);
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 2, kCursor2X, kCursorY);
}

// The axis step after a data-station or frequency read.
void axisStep(SpectrumSlot& slot, void* callbackData, int panel)
{
    if (slot.spectrum.domain == kDomainFrequencyFile)
        PlotMenuCallback(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_MZ, callbackData, panel);
    else if (slot.spectrum.domain == kDomainFrequency)
        PlotMenuCallback(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_FREQUENCY, callbackData, panel);
}

// Reads path into a newly taken slot and opens its window; the frequency-file
// commands leave out the Hz-per-point step. Returns the slot index, or -1.
int openIntoNewWindow(const std::string& path, int readerMode, bool setHzPerPoint, void* callbackData, int panel)
{
    const int index = takeNewSlot(kFileTypeNative);
    if (index < 0)
        return -1;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    SpectrumRecord& record = slot.spectrum;
    if (Get_Orvex_Data(path, record, readerMode, index) != 0) {
        // The reader has told the user; the slot stays free and is not current.
        gCurrentSlot = -1;
        return -1;
    }
    if (setHzPerPoint && record.hzppt <= 0.0 && record.pointCount > 0)
        record.hzppt = record.bandwidth / record.pointCount;
    if (record.domain == kDomainFrequencyFile)
        slot.xAxisMode = 2;
    else if (record.domain == kDomainFrequency)
        slot.xAxisMode = 3;
    record.path = path;
    Initialize_Display(slot, gMainPanel, index);
    Update_Display(slot, index);
    SetGraphAttribute(0);
    axisStep(slot, callbackData, panel);
    return index;
}

// File > Open > Trevalon Time Domain File > DAT file.
void openDataFile(void* callbackData, int panel)
{
    std::string path;
    const int status = FileSelectPopupinThread(path, "Open ORVEX Data File", "*.dat",
                                               "*.dat;*.swf;*.Z;*.new; *.dat.new; *.qfd", ui::VAL_LOAD_BUTTON);
    WaitCursorScope wait;
    if (status != ui::VAL_EXISTING_FILE_SELECTED)
        return;
    if (openIntoNewWindow(path, 0, true, callbackData, panel) >= 0)
        updateFileList(path);
}

// File > Open > Trevalon Frequency Domain File > QFD file / WCD file.
void openFrequencyFile(bool walking, void* callbackData, int panel)
{
    std::string path;
    const int status = walking
        ? FileSelectPopupinThread(path, "Open ORVEX QFD File", "*.wcd",
                                  "*.dat;*.swf;*.Z;*.new; *.dat.new; *.wcd; *.qfd", ui::VAL_LOAD_BUTTON)
        : FileSelectPopupinThread(path, "Open ORVEX QFD File", "*.qfd",
                                  "*.dat;*.swf;*.Z;*.new; *.dat.new; *.qfd; *.wcd", ui::VAL_LOAD_BUTTON);
    WaitCursorScope wait;
    if (status != ui::VAL_EXISTING_FILE_SELECTED)
        return;
    const int index = openIntoNewWindow(path, walking ? 2 : 0, false, callbackData, panel);
    if (index < 0)
        return;
    placeCursors(gSpectrumSlots[static_cast<std::size_t>(index)]);
    updateFileList(path);
}

void releaseClosedRecord(SpectrumRecord& record)
{
    record.xData.reset();
    record.peaks.reset();
    record.samples.reset();
    record.data64.reset();
    record.data64Second.reset();
    record.phasedRe.reset();
    record.phasedIm.reset();
    record.lcmsFiles.reset();
}

// File > Close: closes the current window and makes the highest-numbered
// window still open current.
void closeCurrentWindow()
{
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (!slot)
        return;
    const int closing = gCurrentSlot;
    if (!gCurrentRecord)
        gCurrentRecord = &slot->spectrum;

    // The closed window's own records, whichever record gCurrentRecord names.
    releaseClosedRecord(slot->spectrum);
    releaseClosedRecord(slot->mirror);
    // The phasing set is touched only when the closed window belongs to it.
    const bool inPhasingSet = closing == gPhaseSlot || closing == gPhaseCompanionSlot;
    if (inPhasingSet) {
        if (gPhaseSlot >= 0 && gPhaseSlot < kSpectrumSlotCount)
            gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)].spectrum.phaseCurve.reset();
        if (closing == gPhaseSlot)
            gPhaseSlot = -1;
        if (closing == gPhaseCompanionSlot)
            gPhaseCompanionSlot = -1;
        gPhasingMode = 0;
    }

    if (slot->panel > 0) {
        ui::disableExtendedMouseEvents(slot->panel, PLOTPANEL_GRAPH);
        ui::deleteGraphPlot(slot->panel, PLOTPANEL_GRAPH, -1);
        if (slot->menuBar > 0)
            ui::discardMenuBar(slot->menuBar);
        ui::discardPanel(slot->panel);
    }
    slot->menuBar = 0;
    slot->inUse = 0;
    slot->panel = 0;
    slot->butterfly = 0;
    slot->spectrum.phased = 0;

    gCurrentSlot = -1;
    for (int i = kSpectrumSlotCount - 1; i >= 0; --i) {
        if (gSpectrumSlots[static_cast<std::size_t>(i)].inUse > 0) {
            gCurrentSlot = i;
            break;
        }
    }
    // A record pointer left on the closed window would hand its emptied record
    // to the next command; it follows the window that becomes current.
    if (gCurrentRecord == &slot->spectrum)
        gCurrentRecord = gCurrentSlot >= 0 ? &gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].spectrum : nullptr;
    if (gCurrentSlot >= 0)
        ui::displayPanel(gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].panel);
}

// File > Export to Graphyte.
void exportToGraphyte()
{
    const int yes = ui::confirmPopup(
        "Print",
        "ORVEX analysis use graphyte to export spectrum.Just select Edit | Paste in graphyte and the spectrum will be "
        "transfered.\n\nDo you want to lanch graphyte now?");
    if (yes != 1)
        return;
    if (os::launchProgram({gToolPath}) != 0)
        ui::messagePopup("Print", "Unable to start graphyte (" + gToolPath
                                      + ").\nCheck the Graphyte setting of the preferences.");
}

// File > Print Graph: prints the current window's graph in black on white and
// puts its colours back afterwards. The colours are kept in locals: the
// preference variables stay as they are.
void printGraph()
{
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot) {
        ui::messagePopup("Printing Error", "No file is currently opened.");
        return;
    }
    WaitCursorScope wait;
    const int panel = slot->panel;
    const int graph = PLOTPANEL_GRAPH;
    ui::hidePanel(panel);

    int graphBack = ui::VAL_WHITE;
    ui::getCtrlBackColor(panel, graph, graphBack);
    int cursorColors[4] = {ui::VAL_YELLOW, ui::VAL_YELLOW, ui::VAL_YELLOW, ui::VAL_YELLOW};
    for (int c = 0; c < 4; ++c)
        ui::getCursorColor(panel, graph, c + 1, cursorColors[c]);
    int plotArea = gPlotBgColor;
    int traceColor = gTraceColor;
    int thickness = gTraceThickness;
    ui::getPlotAreaColor(panel, graph, plotArea);
    ui::getPlotColor(panel, graph, slot->plotHandle, traceColor);
    ui::getPlotThickness(panel, graph, slot->plotHandle, thickness);

    if (gGridOn) {
        ui::setAxisGrid(panel, graph, ui::AxisId::X, false);
        ui::setAxisGrid(panel, graph, ui::AxisId::Y, false);
    }
    for (int c = 1; c <= 4; ++c)
        ui::setCursorColor(panel, graph, c, ui::VAL_TRANSPARENT);
    ui::setPlotColor(panel, graph, slot->plotHandle, ui::VAL_BLACK);
    ui::setPlotThickness(panel, graph, slot->plotHandle, thickness);
    ui::setCtrlBackColor(panel, graph, ui::VAL_WHITE);
    ui::setPlotAreaColor(panel, graph, ui::VAL_WHITE);

    ui::printCtrl(panel, graph, "", true);

    ui::setPlotColor(panel, graph, slot->plotHandle, traceColor);
    ui::setPlotAreaColor(panel, graph, plotArea);
    ui::setCtrlBackColor(panel, graph, graphBack);
    ui::setPlotThickness(panel, graph, slot->plotHandle, thickness);
    for (int c = 0; c < 4; ++c)
        ui::setCursorColor(panel, graph, c + 1, cursorColors[c]);
    if (gGridOn) {
        ui::setAxisGrid(panel, graph, ui::AxisId::X, true);
        ui::setAxisGrid(panel, graph, ui::AxisId::Y, true);
    }
    ui::displayPanel(panel);
}

// Spectrum > Process Options...
void processOptions()
{
    SpectrumSlot* slot = currentSpectrumSlot();
    const SpectrumRecord* record = gCurrentRecord ? gCurrentRecord : (slot ? &slot->spectrum : nullptr);
    if (gPhasingMode || (record && record->dataStorageMode != 0)) {
        ui::displayPanel(gPhasePanel);
        return;
    }
    ui::setCtrlVal(gProcessPanel, PROCESS_BASELINE, gBaselineOption);
    ui::setCtrlVal(gProcessPanel, PROCESS_TRUNCATE, gTruncateCount);
    ui::setCtrlIndex(gProcessPanel, PROCESS_APODIZE, gApodization);
    ui::setCtrlVal(gProcessPanel, PROCESS_ZEROFILL, gZeroFillCount);
    ui::setCtrlIndex(gProcessPanel, PROCESS_TRANSFORM, gTransformType);
    ui::setCtrlVal(gProcessPanel, PROCESS_WINDOW, gProcessWindowMode);
    ui::displayPanel(gProcessPanel);
}

// Spectrum > Zero Out: clears the transient between the graph cursors.
void zeroOut()
{
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (!slot)
        return;
    SpectrumRecord& record = commandRecord(*slot);
    if (record.domain != kDomainTransient) {
        ui::messagePopup(kOperatorError, "Zero Out Only Allowed\n for Time Domain Data");
        return;
    }
    if (slot->xAxisMode >= 2) {
        char text[128];
        std::snprintf(text, sizeof text, "Zero Out Only Allowed\n for Data Point / Time Display Data. Current mode = %i",
                      slot->xAxisMode);
        ui::messagePopup(kOperatorError, text);
        return;
    }
    double x1 = 0.0;
    double x2 = 0.0;
    double y = 0.0;
    ui::getGraphCursor(slot->panel, PLOTPANEL_GRAPH, 1, x1, y);
    ui::getGraphCursor(slot->panel, PLOTPANEL_GRAPH, 2, x2, y);
    if (slot->xAxisMode == 1) {
        // Milliseconds to points: the sampling rate is twice the bandwidth.
        x1 = x1 * 2.0 * record.bandwidth / 1000.0;
        x2 = x2 * 2.0 * record.bandwidth / 1000.0;
    }
    WaitCursorScope wait;
    Zeroout(record, x1, x2);
    Update_Display(*slot, gCurrentSlot);
}

// Spectrum > Process.
void processCurrent(void* callbackData, int panel)
{
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (!slot)
        return;
    SpectrumRecord& record = commandRecord(*slot);
    if (record.domain != kDomainTransient) {
        ui::messagePopup(kOperatorError, "Transform of Frequency Domain\n Spectrum Not Allowed");
        return;
    }
    WaitCursorScope wait;
    if (gPhasingMode) {
        // The absorption-mode pipeline of the phasing panel, as its Go button runs it.
        if (const ui::CtrlCallbackFn phasing = ui::findControlCallback("PhasingCallback"); phasing && !isStandIn(phasing))
            phasing(gPhasePanel, PHASE2_GO, ui::EVENT_COMMIT, nullptr, 0, 0);
        return;
    }
    Process_Data(&record);
    if (gTransformType == kTransformFftMagnitude) {
        if (record.detectMode == 2 && record.referenceFrequency == 0.0) {
            Split_Panels();
        } else {
            PlotMenuCallback(slot->menuBar, PLOTMENU_ZOOM_FULL_RESET, callbackData, panel);
            PlotMenuCallback(slot->menuBar,
                             record.fileType == kFileTypeBruker ? PLOTMENU_ATTRIB_XUNITS_FREQUENCY
                                                                : PLOTMENU_ATTRIB_XUNITS_MZ,
                             callbackData, panel);
        }
    } else {
        PlotMenuCallback(slot->menuBar, PLOTMENU_ZOOM_FULL_RESET, callbackData, panel);
    }
    if (SpectrumSlot* shown = currentSpectrumSlot())
        placeCursors(*shown);
}


// x-axis modes of a window that decide what the peak commands do.
constexpr int kAxisFrequency = 3;
constexpr int kAxisPeakList = 5;
constexpr int kAxisXArray = 6;

constexpr const char* kNotMassDomain = "Not in Mass/Frequency Domain\n Peak Finding Not Allowed";

bool peakDomain(std::int32_t domain)
{
    return domain == kDomainFrequency || domain == kDomainFrequencyFile || domain == kDomainMassList;
}

// The m/z of a frequency by the two-term law of the record.
double twoTermMass(double frequency, const SpectrumRecord& record)
{
    return record.calA / frequency + std::fabs(record.trapVoltage) * record.calB / (frequency * frequency);
}

// Lowers the search start to the m/z of the window's stored range end when the
// start lies beyond that end.
// Takes the start of the search range from the peak-search panel, and its end too while
// no end has been chosen: an end of 0 would make every search region empty, so the first
// search after start-up would always fail with "Incorrect Mass Range".
void takeSearchStartFromPanel()
{
    double start = 0.0;
    ui::getCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, start);
    gPeakSearchStart = static_cast<float>(start);
    if (gPeakSearchEnd <= kPeakSearchStartUnset) {
        double end = 0.0;
        ui::getCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, end);
        gPeakSearchEnd = static_cast<float>(end);
    }
}

void limitSearchStart(const SpectrumSlot& slot, const SpectrumRecord& record)
{
    if (std::lround(SMass_toPt(gPeakSearchStart, record)) > slot.setEnd)
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, SPt_tomass(slot.setEnd, record));
}

// Analyze > Find Peak Options...: fills the search range from the spectrum and
// shows the peak-search panel.
void peakSearchOptions()
{
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (!slot)
        return;
    // The peak table of a peak-list window is the job of the peak-list reader,
    // which this program does not have yet.
    if (slot->xAxisMode == kAxisPeakList)
        return;
    SpectrumRecord& record = slot->spectrum;
    if (!peakDomain(record.domain)) {
        ui::messagePopup(kOperatorError, kNotMassDomain);
        return;
    }
    if (slot->xAxisMode == kAxisFrequency) {
        ui::messagePopup("Error Message", "Frequency domain peak finding not available now.");
        return;
    }
    if (record.domain == kDomainMassList) {
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_SCALE, 1.0);
        takeSearchStartFromPanel();
        if (gPeakSearchStart < slot->setStart) {
            gPeakSearchStart = static_cast<float>(slot->setStart);
            ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, slot->setStart);
        }
        if (record.xData && record.xData.size() > 0 && record.xData[0] > gPeakSearchStart)
            ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, record.xData[0]);
        ui::displayPanel(gPeakSearchPanel);
    } else if (record.domain == kDomainFrequencyFile) {
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_SCALE, 1.0);
        double lowMass = 0.0;
        double highMass = 0.0;
        if (record.lowFreq > 0.0 && record.highFreq > 0.0) {
            lowMass = twoTermMass(record.lowFreq, record);
            highMass = twoTermMass(record.highFreq, record);
            record.initialFrequency = std::min(record.lowFreq, record.highFreq);
            record.finalFrequency = std::max(record.lowFreq, record.highFreq);
        } else {
            // The file gave no excitation band (its frequencies hold the "no value" mark):
            // the search range is the spectrum's stored range instead of m/z values
            // computed from the mark, which lie far outside the data.
            lowMass = SPt_tomass(slot->setEnd, record);
            highMass = SPt_tomass(slot->setStart, record);
        }
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, std::min(lowMass, highMass));
        ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, std::max(lowMass, highMass));
        takeSearchStartFromPanel();
        limitSearchStart(*slot, record);
        ui::displayPanel(gPeakSearchPanel);
    }
}

// Analyze > Find Peaks: picks the peaks of the spectrum over the search range
// of the peak-search panel and shows the peak list.
void findPeaks()
{
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (!slot)
        return;
    // Peak-list windows and spectra with their own x array have pickers of
    // their own, which this program does not have yet.
    if (slot->xAxisMode == kAxisPeakList)
        return;
    SpectrumRecord& record = commandRecord(*slot);
    if (!peakDomain(record.domain)) {
        ui::messagePopup(kOperatorError, kNotMassDomain);
        return;
    }
    if (slot->xAxisMode != 2) {
        if (slot->xAxisMode == kAxisFrequency)
            ui::messagePopup("Error Message", "Frequency domain peak finding not available now.");
        return;
    }
    WaitCursorScope wait;
    if (gPeakListPanel > 0) {
        ui::discardPanel(gPeakListPanel);
        ui::discardPanel(gPeakList2Panel);
    }
    if (gPeakSearchStart <= kPeakSearchStartUnset) {
        takeSearchStartFromPanel();
        limitSearchStart(*slot, record);
        NewFindPeaksCallback(gPeakSearchPanel, ANALYZE_NEWFIND, ui::EVENT_COMMIT, nullptr, 0, 0);
    }
    ui::getCtrlVal(gPeakSearchPanel, ANALYZE_FPSTART, record.pickStartMz);
    ui::getCtrlVal(gPeakSearchPanel, ANALYZE_FPEND, record.pickEndMz);
    ui::getCtrlVal(gPeakSearchPanel, ANALYZE_FPRELTHRESD, record.pickPeakThreshold);
    ui::getCtrlVal(gPeakSearchPanel, ANALYZE_FPNOISETHRESD, record.pickNoiseThreshold);
    gPeakListPanel = ui::loadPanel(0, "roroziri.uir", PEAKLIST);
    gPeakList2Panel = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
    record.peakCount = FindPeaksReborn(record, gPeakListPanel, gPeakList2Panel, gCurrentSlot);
    if (record.peakCount > 0) {
        ui::displayPanel(gPeakList2Panel);
    } else {
        ui::messagePopup("Peak Find Results", "No Peaks Found in Search Region");
        ui::discardPanel(gPeakListPanel);
        ui::discardPanel(gPeakList2Panel);
        gPeakListPanel = 0;
        gPeakList2Panel = 0;
    }
    gPeakSearchEndTime = ui::timer();
    char report[160];
    std::snprintf(report, sizeof report, "Traditional Peaklist Analysis revealed %i peaks in %f seconds.",
                  record.peakCount, gPeakSearchEndTime - gPeakSearchStartTime);
    if (gPeakList2Panel > 0)
        ui::setCtrlVal(gPeakList2Panel, PEAKLIST2_PEAKSREPORT, report);
}
} // namespace

// ---------------------------------------------------------------- slots

int Get_New_Panel(const std::array<SpectrumSlot, kSpectrumSlotCount>& slots)
{
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, 0);
    for (int i = 0; i < kSpectrumSlotCount; ++i)
        if (slots[static_cast<std::size_t>(i)].inUse == 0)
            return i;
    return -1;
}

int SetDefaultParametersForNewSpectrum(SpectrumRecord& record)
{
    record.rephased = 0;
    record.rephaseStarts.reset();
    record.rephaseEnds.reset();
    record.rephaseDTerms.reset();
    record.snOverride = 0;
    record.snSigma = 0.0;
    record.snBaseline = 0.0;
    record.kendrickPanelTop = -1;
    record.kendrickPanelLeft = -1;
    return 0;
}

SpectrumSlot Get_Active_Panel(SpectrumSlot& slot)
{
    if (const SpectrumSlot* current = currentSpectrumSlot())
        slot = *current;
    return slot;
}

int takeNewSlot(std::int32_t fileType)
{
    const int index = Get_New_Panel(gSpectrumSlots);
    if (index < 0) {
        gCurrentSlot = -1;
        ui::messagePopup(kTooManyFilesTitle, kTooManyFilesText);
        return -1;
    }
    gCurrentSlot = index;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    slot.initialZoomPending = 1;
    slot.panOffset = 0.0;
    SpectrumRecord& record = slot.spectrum;
    record.phased = 0;
    record.parentSlot = -1;
    record.fileType = fileType;
    record.parentMass = 0.0;
    SetDefaultParametersForNewSpectrum(record);
    return index;
}

int openDataFileInNewWindow(const std::string& path)
{
    return openIntoNewWindow(path, 0, true, nullptr, gMainPanel) >= 0 ? 0 : -1;
}

// ---------------------------------------------------------------- availability

bool mainMenuCommandAvailable(int menuItem)
{
    switch (menuItem) {
    // Readers and writers of other file formats, co-adding, the preferences
    // panel, the text export, the script viewer and the isotope-cluster tools
    // belong to parts of the program not built yet.
    case PARENTMENU_FILE_OPEN_TREVALONDUAL:
    case PARENTMENU_FILE_OPEN_TREVALONTRIPLE:
    case PARENTMENU_FILE_OPEN_ORVEX_LCMS:
    case PARENTMENU_FILE_OPEN_ORVEX_PEAK:
    case PARENTMENU_FILE_OPEN_XCALIBUR:
    case PARENTMENU_FILE_OPEN_BRUKER:
    case PARENTMENU_FILE_ADDSPECT_ORVEX:
    case PARENTMENU_FILE_ADDSPECT_ORVEXSED:
    case PARENTMENU_FILE_ADDSPECT_ORVEXFTD:
    case PARENTMENU_FILE_SAVE_CSV:
    case PARENTMENU_FILE_SAVE_BINARY:
    case PARENTMENU_FILE_SAVE_BINARY2:
    case PARENTMENU_FILE_SAVE_ORVEX_DAT:
    case PARENTMENU_FILE_SAVE_ORVEX_NEW:
    case PARENTMENU_FILE_SAVE_ORVEX_SEDFT:
    case PARENTMENU_FILE_CHANGECAL_ORVEX:
    case PARENTMENU_FILE_PREFERENCE:
    case PARENTMENU_PLOT:
    case PARENTMENU_VIEW_SCRIPT:
    case PARENTMENU_ANALYZE_MASS:
    // No command of the program stands behind these.
    case PARENTMENU_ANALYZE_CHARGE:
    case PARENTMENU_ANALYZE_NEWMATCH:
    case PARENTMENU_ANALYZE_THRASH:
    case PARENTMENU_ANALYZE_SPECPROPS:
    case PARENTMENU_ANALYZE_DISPLAY_PEAKS:
        return false;
    // Items that show a panel are offered once the panel's commands are there.
    case PARENTMENU_VIEW_PAGE:
    case PARENTMENU_VIEW_PAGE_CUSTOM:
        return controlCallbackAvailable("PanelLayout_callback");
    case PARENTMENU_ANALYZE_RECALIBRATE:
        return controlCallbackAvailable("RecalSpecial_callback");
    default:
        return true;
    }
}

void dimUnavailableMainMenuItems(int menuBar)
{
    const ui::MenuBar* bar = ui::findMenuBar(menuBar);
    if (!bar)
        return;
    std::vector<int> dim;
    for (const auto& [id, node] : bar->nodes) {
        if (node.kind == ui::MenuNodeKind::Separator || !node.callback)
            continue;
        if (isStandIn(node.callback) || (node.callback == MenuCallback && !mainMenuCommandAvailable(id)))
            dim.push_back(id);
    }
    for (int id : dim)
        ui::setMenuItemDimmed(menuBar, id, true);
}

// ---------------------------------------------------------------- the dispatcher

void MenuCallback(int /*menuBar*/, int menuItem, void* callbackData, int panel)
{
    if (menuItem < kFirstMenuItem || menuItem > kLastMenuItem)
        return;
    if (!mainMenuCommandAvailable(menuItem))
        return;
    switch (menuItem) {
    case PARENTMENU_FILE_OPEN_ORVEX_DAT:
        openDataFile(callbackData, panel);
        break;
    case PARENTMENU_FILE_OPEN_TREVQFD_TREVQFD1:
        openFrequencyFile(false, callbackData, panel);
        break;
    case PARENTMENU_FILE_OPEN_TREVQFD_TREVWCD:
        openFrequencyFile(true, callbackData, panel);
        break;
    case PARENTMENU_FILE_SAVEASWAVEFILE:
        if (gCurrentSlot < 0)
            ui::messagePopup("Error saving file.", "No file is currently opened.");
        break;
    case PARENTMENU_FILE_CLOSE:
        closeCurrentWindow();
        break;
    case PARENTMENU_FILE_PRINT:
        exportToGraphyte();
        break;
    case PARENTMENU_FILE_PRINT_HIRES:
        printGraph();
        break;
    case PARENTMENU_FILE_EXIT:
        ui::quitUserInterface(0);
        break;
    case PARENTMENU_VIEW_PAGE:
    case PARENTMENU_VIEW_PAGE_CUSTOM:
        ui::displayPanel(gPageLayoutPanel);
        break;
    case PARENTMENU_PROCESS_OPTIONS:
        processOptions();
        break;
    case PARENTMENU_PROCESS_ZEROOUT:
        zeroOut();
        break;
    case PARENTMENU_PROCESS_GO:
        processCurrent(callbackData, panel);
        break;
    case PARENTMENU_ANALYZE_OPTIONS:
        peakSearchOptions();
        break;
    case PARENTMENU_ANALYZE_PEAKS:
        findPeaks();
        break;
    case PARENTMENU_ANALYZE_RECALIBRATE:
        ui::displayPanel(gRecalSpecPanel);
        break;
    case PARENTMENU_HELP_ABOUT:
        ui::displayPanel(gTitlePanel);
        break;
    default:
        break;
    }
}
