#include "spectrum/commands/commands.h"

#include "spectrum/commands/butterfly_commands.h"
#include "spectrum/commands/calibration_change_commands.h"
#include "spectrum/commands/frequency_file_commands.h"
#include "spectrum/commands/zip_commands.h"
#include "spectrum/commands/zov_commands.h"

#include "program/file_dialogs.h"
#include "program/program_handles.h"
#include "program/recent_files.h"
#include "program/spectrum_slots.h"
#include "windows/data_file_reading.h"
#include "windows/plot_menu.h"
#include "windows/spectrum_window.h"
#include "windows/text_annotations.h"

#include "program/spectrum_state.h"

#include "platform/signal/inplace_fft.h"
#include "platform/signal/work_buffer.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/plotting.h"

namespace {

// The axis step after a data-station or frequency read.
void axisStep(SpectrumSlot& slot) {
    if (slot.spectrum.domain == kDomainFrequencyFile)
        showMzAxis(slot.menuBar);
    else if (slot.spectrum.domain == kDomainFrequency)
        showFrequencyAxis(slot.menuBar);
}

// Opens the window of a slot unless the read opened it already (the first signal of an SED
// set has its window when the read returns).
void openWindowOnce(SpectrumSlot& slot, int index) {
    if (slot.inUse == 0 || slot.panel <= 0)
        Initialize_Display(slot, gMainPanel, index);
}

// Takes a slot and reads path into it (Get_Orvex_Data shows the reader's messages and
// puts the file's comment and stored phase on their panels). Returns the slot index, or
// -1 when no slot was free (nothing is current then) or the read failed (the previous
// current window stays current).
int readIntoNewSlot(const std::string& path, int readerMode) {
    const CurrentWindowBefore before;
    const int index = takeNewSlot(kFileTypeNative);
    if (index < 0)
        return -1;
    SpectrumRecord& record = gSpectrumSlots[static_cast<std::size_t>(index)].spectrum;
    if (Get_Orvex_Data(path, record, readerMode, index) != 0) {
        keepPreviousCurrent(before, index);
        return -1;
    }
    return index;
}

// Reads path into a newly taken slot and opens its window; the frequency-file
// commands leave out the Hz-per-point step. Returns the slot index, or -1.
int openIntoNewWindow(const std::string& path, int readerMode, bool setHzPerPoint) {
    const int index = readIntoNewSlot(path, readerMode);
    if (index < 0)
        return -1;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    SpectrumRecord& record = slot.spectrum;
    if (setHzPerPoint && record.hzppt <= 0.0 && record.pointCount > 0)
        record.hzppt = record.bandwidth / record.pointCount;
    if (record.domain == kDomainFrequencyFile)
        slot.xAxisMode = kAxisMz;
    else if (record.domain == kDomainFrequency)
        slot.xAxisMode = kAxisFrequency;
    record.path = path;
    openWindowOnce(slot, index);
    Update_Display(slot, index);
    SetGraphAttribute(0);
    axisStep(slot);
    return index;
}

// File > Open > Trevalon Time Domain File > DAT file.
void openDataFile() {
    std::string path;
    const int status =
        FileSelectPopupinThread(path, "Open ORVEX Data File", "*.dat",
                                "*.dat;*.swf;*.Z;*.new; *.dat.new; *.qfd", ui::VAL_LOAD_BUTTON);
    WaitCursorScope wait;
    if (status != ui::VAL_EXISTING_FILE_SELECTED)
        return;
    if (openIntoNewWindow(path, 0, true) >= 0)
        updateFileList(path);
}

// File > Open > Trevalon Frequency Domain File > QFD file / WCD file.
void openFrequencyFile(bool walking) {
    std::string path;
    const int status =
        walking
            ? FileSelectPopupinThread(path, "Open ORVEX QFD File", "*.wcd",
                                      "*.dat;*.swf;*.Z;*.new; *.dat.new; *.wcd; *.qfd", ui::VAL_LOAD_BUTTON)
            : FileSelectPopupinThread(path, "Open ORVEX QFD File", "*.qfd",
                                      "*.dat;*.swf;*.Z;*.new; *.dat.new; *.qfd; *.wcd", ui::VAL_LOAD_BUTTON);
    WaitCursorScope wait;
    if (status != ui::VAL_EXISTING_FILE_SELECTED)
        return;
    const int index = openIntoNewWindow(path, walking ? 2 : 0, false);
    if (index < 0)
        return;
    placeDefaultCursors(gSpectrumSlots[static_cast<std::size_t>(index)]);
    updateFileList(path);
}

// The file dialog of the two- and three-signal commands; false when no file was chosen.
bool chooseSetFile(std::string& path) {
    return FileSelectPopupinThread(path, "Open ORVEX Data File", "*.dat", "*.dat;*.swf;*.Z;*.new; *.dat.new",
                                   ui::VAL_LOAD_BUTTON) == ui::VAL_EXISTING_FILE_SELECTED;
}

// Draws the window of a slot after a set read as File > Open draws its window: opened when
// the read did not open it, redrawn, the display preferences applied, the axis step.
void drawOpenedWindow(int index) {
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    openWindowOnce(slot, index);
    Update_Display(slot, index);
    gCurrentSlot = index;
    SetGraphAttribute(0);
    axisStep(slot);
}

bool slotInUse(int index) {
    return index >= 0 && index < kSpectrumSlotCount &&
           gSpectrumSlots[static_cast<std::size_t>(index)].inUse > 0;
}

// File > Open > Dual Trevalon File: reads with the Dual readers and draws the pair of the
// set that the read opened (gPhaseSlot, gPhaseCompanionSlot, each while its window is open).
// A file that held no set has only the taken slot, whose window is opened and drawn.
void openDualFile() {
    std::string path;
    const bool chosen = chooseSetFile(path);
    WaitCursorScope wait;
    if (!chosen)
        return;
    const CurrentWindowBefore before;
    const int index = takeNewSlot(kFileTypeNative);
    if (index < 0)
        return;
    SpectrumRecord& record = gSpectrumSlots[static_cast<std::size_t>(index)].spectrum;
    record.path = path;
    if (Get_Orvex_Data_SED(path, record) != 0) {
        keepPreviousCurrent(before, index);
        return;
    }
    if (gPhaseSlot == index && slotInUse(index)) {
        const int companion = gPhaseCompanionSlot;
        drawOpenedWindow(index);
        if (companion != index && slotInUse(companion))
            drawOpenedWindow(companion);
    } else {
        drawOpenedWindow(index);
    }
    gCurrentSlot = index;
}

// File > Open > Triple Trevalon File: reads with Get_Orvex_Data, whose set read opens the
// windows of every signal, and draws the taken slot's window.
void openTripleFile() {
    std::string path;
    const bool chosen = chooseSetFile(path);
    WaitCursorScope wait;
    if (!chosen)
        return;
    const int index = readIntoNewSlot(path, 0);
    if (index < 0)
        return;
    gSpectrumSlots[static_cast<std::size_t>(index)].spectrum.path = path;
    drawOpenedWindow(index);
}

void releaseClosedRecord(SpectrumRecord& record) {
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
void closeCurrentWindow() {
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (!slot)
        return;
    const int closing = gCurrentSlot;
    if (!gCurrentRecord)
        gCurrentRecord = &slot->spectrum;

    // The closed window's own records, whichever record gCurrentRecord names.
    releaseClosedRecord(slot->spectrum);
    releaseClosedRecord(slot->mirror);
    // The phasing set's slots and phase curve are touched only when the closed window
    // belongs to it; phasing mode ends with every Close.
    const bool inPhasingSet = closing == gPhaseSlot || closing == gPhaseCompanionSlot;
    if (inPhasingSet) {
        if (gPhaseSlot >= 0 && gPhaseSlot < kSpectrumSlotCount)
            gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)].spectrum.phaseCurve.reset();
        if (closing == gPhaseSlot)
            gPhaseSlot = -1;
        if (closing == gPhaseCompanionSlot)
            gPhaseCompanionSlot = -1;
    }
    gPhasingMode = 0;

    // The window's annotations leave the table and the listing with it.
    dropWindowAnnotations(closing);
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
    // Large transform plans and the kept work buffer hold tens of megabytes; the next large
    // Process makes its own again in milliseconds.
    sig::releaseFftPlans(sig::kLargeFftPlanLength);
    sig::releaseKeptWorkBuffer();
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
        gCurrentRecord =
            gCurrentSlot >= 0 ? &gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].spectrum : nullptr;
    if (gCurrentSlot >= 0)
        ui::displayPanel(gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].panel);
}

} // namespace

void openDataFileCommand(void* /*callbackData*/, int /*panel*/) {
    openDataFile();
}

void openFrequencyFileCommand(bool walking, void* /*callbackData*/, int /*panel*/) {
    openFrequencyFile(walking);
}

void openDualFileCommand(void* /*callbackData*/, int /*panel*/) {
    openDualFile();
}

void openTripleFileCommand(void* /*callbackData*/, int /*panel*/) {
    openTripleFile();
}

void closeWindowCommand() {
    closeCurrentWindow();
}

int openDataFileInNewWindow(const std::string& path) {
    return openIntoNewWindow(path, 0, true) >= 0 ? 0 : -1;
}

int openRecentFileInNewWindow(const std::string& path) {
    WaitCursorScope wait;
    const int index = readIntoNewSlot(path, 0);
    if (index < 0)
        return -1;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    slot.spectrum.path = path;
    openWindowOnce(slot, index);
    Update_Display(slot, index);
    SetGraphAttribute(gPhasingMode);
    // A new window starts on the time axis of a transient; a frequency-domain spectrum
    // left there would be drawn against times that mean nothing, so it gets its own axis
    // as File > Open gives it.
    axisStep(slot);
    return 0;
}

void registerSpectrumCommands() {
    registerZipCallbacks();
    registerCalibrationChangeCallbacks();
    registerFrequencyFileCallbacks();
    registerZovCallbacks();
    registerButterflyCallbacks();
}
