/*
 * Opens two data files as one mirrored window, the first in a slot's spectrum record and the
 * second in its mirror record. The menu callbacks lead to openMirroredWindow, which runs both
 * dialogs, takes and prepares a slot, and passes its index to one of the two public openers; both
 * end in openPair, which reads, completes the records and draws. The current window must be
 * captured before the slot is taken, because a failed read hands it back through
 * keepPreviousCurrent. The multi-colour command shares only the slot taking and the axis choice.
 */
#include "spectrum/commands/butterfly_commands.h"

#include "spectrum/commands/current_window.h"

#include "program/file_dialogs.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "windows/data_file_reading.h"
#include "windows/plot_menu.h"
#include "windows/spectrum_window.h"

#include "program/spectrum_state.h"

#include "platform/ui/callbacks.h"
#include "platform/ui/events.h"
#include "platform/ui/menus.h"
#include "platform/ui/model.h"
#include "platform/ui/popups.h"

#include "panels/plotting.h"
#include "panels/roroziri.h"

namespace {

// The two answers of a pair of file dialogs.
struct FilePair {
    int firstStatus = 0;
    int secondStatus = 0;
    std::string first;
    std::string second;
};

// The status fields start at 0, the value openMirroredWindow treats as a cancelled dialog. Both
// dialogs run before either answer is judged, so the caller can tell a cancel in one from an
// unusable name in the other.
FilePair askTwoFiles(const char* title, const char* fileSpec) {
    FilePair pair;
    pair.firstStatus = FileSelectPopupinThread(pair.first, title, fileSpec, "", ui::VAL_SELECT_BUTTON);
    pair.secondStatus = FileSelectPopupinThread(pair.second, title, fileSpec, "", ui::VAL_SELECT_BUTTON);
    return pair;
}

// The fields a mirrored window's slot and both its records get before the reads.
void prepareSlot(SpectrumSlot& slot) {
    slot.initialZoomPending = 1;
    slot.panOffset = 0.0;
    for (SpectrumRecord* record : {&slot.spectrum, &slot.mirror}) {
        record->parentSlot = -1;
        record->fileType = kFileTypeNative;
        record->parentMass = 0.0;
        record->phased = 0;
    }
}

// Frequency-file data goes on the m/z axis and frequency data on the frequency axis. For other
// domains the caller's fallback comes back; callers pass the slot's present mode, so such data
// leaves the axis unchanged.
std::int32_t axisOfDomain(std::int32_t domain, std::int32_t otherwise) {
    if (domain == kDomainFrequencyFile)
        return kAxisMz;
    if (domain == kDomainFrequency)
        return kAxisFrequency;
    return otherwise;
}

// After a read: the Hz-per-point value when the file gave none, the axis and the path.
void completeRecord(SpectrumRecord& record, SpectrumSlot& slot, const std::string& path) {
    // A positive value from the file is kept. Otherwise a bandwidth of 1000.0 over 500 points
    // gives 2.0 Hz per point; the point-count test prevents a division by zero for an empty
    // record.
    if (record.hzppt <= 0.0 && record.pointCount > 0)
        record.hzppt = record.bandwidth / record.pointCount;
    slot.xAxisMode = axisOfDomain(record.domain, slot.xAxisMode);
    record.path = path;
}

// The plot menu's unit item for the first record's domain (m/z or frequency), if any.
void selectAxisItem(SpectrumSlot& slot) {
    // The mirror record has no say here. Any other domain leaves both the axis mode and the menu
    // as they are.
    if (slot.spectrum.domain == kDomainFrequencyFile) {
        slot.xAxisMode = kAxisMz;
        showMzAxis(slot.menuBar);
    } else if (slot.spectrum.domain == kDomainFrequency) {
        slot.xAxisMode = kAxisFrequency;
        showFrequencyAxis(slot.menuBar);
    }
}

// Reads both files into the slot (workingCopies: the Hz-per-point value and the path on
// copies), opens and draws the window. 0, or -1 after a failed read.
int openPair(const std::string& first, const std::string& second, int index, bool workingCopies) {
    WaitCursorScope wait;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    // The mark is set before the reads and must be taken back on failure, since it is what makes
    // the window draw the mirror record.
    slot.butterfly = 1;
    SetDefaultParametersForNewSpectrum(slot.spectrum);
    SetDefaultParametersForNewSpectrum(slot.mirror);
    const auto read = [&](const std::string& path, SpectrumRecord& record) {
        if (Get_Orvex_Data(path, record) != 0)
            return false;
        // The copy is dropped after completeRecord, so its path and Hz-per-point value are lost.
        // The axis mode still changes, because the slot itself is passed by reference.
        if (workingCopies) {
            SpectrumRecord copy = record;
            completeRecord(copy, slot, path);
        } else {
            completeRecord(record, slot, path);
        }
        return true;
    };
    // The second file is not read when the first fails. When both succeed, the second file's
    // domain is applied last to the axis mode, until selectAxisItem below goes by the first
    // record.
    if (!read(first, slot.spectrum) || !read(second, slot.mirror)) {
        slot.butterfly = 0;
        return -1;
    }
    Initialize_Display(slot, gMainPanel, index);
    Update_Display(slot, index);
    SetGraphAttribute(0);
    selectAxisItem(slot);
    return 0;
}

// Butterfly QFD and its peak-list twin after the dialogs.
int openMirroredWindow(const char* title, const char* fileSpec, bool peakLists) {
    const FilePair pair = askTwoFiles(title, fileSpec);
    // A cancel outranks an unusable name: one cancelled dialog gives -1 whatever the other
    // returned, while two answers of which one is no existing file give 0.
    if (pair.firstStatus == 0 || pair.secondStatus == 0)
        return -1;
    if (pair.firstStatus != ui::VAL_EXISTING_FILE_SELECTED ||
        pair.secondStatus != ui::VAL_EXISTING_FILE_SELECTED)
        return 0;
    WaitCursorScope wait;
    const CurrentWindowBefore before;
    const int index = takeNewSlot(kFileTypeNative);
    if (index < 0)
        return 0;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    prepareSlot(slot);
    const int read = peakLists ? OpenTwoTrevalonPeakListFilesForButterFlyPlot(pair.first, pair.second, index)
                               : OpenTwoTrevalonQFDFilesForButterFlyPlot(pair.first, pair.second, index);
    // The failure is not passed on: 0 is returned, and the window that was current before becomes
    // current again.
    if (read != 0) {
        keepPreviousCurrent(before, index);
        return 0;
    }
    // Goes back to the first file's domain, since the mirror's read may have set the axis mode
    // last.
    slot.xAxisMode = axisOfDomain(slot.spectrum.domain, slot.xAxisMode);
    // The peak-list opener stored the paths only on copies, so the records get them here; for the
    // QFD pair this repeats the same values.
    slot.spectrum.path = pair.first;
    slot.mirror.path = pair.second;
    SetGraphAttribute(0);
    selectAxisItem(slot);
    return 0;
}

} // namespace

int OpenTrevalonQFDButterfly() {
    return openMirroredWindow("Select QFD File", "*.qfd", false);
}

int OpenTwoTrevalonQFDFilesForButterFlyPlot(const std::string& first, const std::string& second, int slot) {
    // The index is cast to an unsigned type for the array access, so a negative one has to be
    // refused before openPair.
    if (slot < 0 || slot >= kSpectrumSlotCount)
        return -1;
    return openPair(first, second, slot, false);
}

int OpenTwoTrevalonDATFilesForButterFlyPlot(const std::string& first, const std::string& second,
                                            int /*panel*/, int event) {
    // Events other than a commit return 0 before a slot is taken, so 0 does not by itself mean
    // that a window was opened.
    if (event != ui::EVENT_COMMIT)
        return 0;
    const CurrentWindowBefore before;
    const int index = takeNewSlot(kFileTypeNative);
    if (index < 0)
        return -1;
    prepareSlot(gSpectrumSlots[static_cast<std::size_t>(index)]);
    // Unlike the dialog commands, this one reports a failed read to its caller as -1, after giving
    // the previous window back.
    if (openPair(first, second, index, false) != 0) {
        keepPreviousCurrent(before, index);
        return -1;
    }
    return 0;
}

int OpenTrevalonPeakListButterfly() {
    return openMirroredWindow("Select PKS File", "*.pks", true);
}

int OpenTwoTrevalonPeakListFilesForButterFlyPlot(const std::string& first, const std::string& second,
                                                 int slot) {
    if (slot < 0 || slot >= kSpectrumSlotCount)
        return -1;
    return openPair(first, second, slot, true);
}

int OpenMultiColoredRephaseSpectrum() {
    std::string path;
    // One test covers a cancel and a name that is no existing file; both return -1 before a slot
    // is taken.
    if (FileSelectPopupinThread(path, "Select QFD File", "*.qfd", "", ui::VAL_SELECT_BUTTON) !=
        ui::VAL_EXISTING_FILE_SELECTED)
        return -1;
    const int index = takeNewSlot(kFileTypeNative);
    if (index < 0)
        return -1;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    slot.initialZoomPending = 1;
    slot.panOffset = 0.0;
    slot.spectrum.path = path;
    slot.xAxisMode = axisOfDomain(slot.spectrum.domain, slot.xAxisMode);
    return 0;
}

void RemoveButterFly() {
    if (gMainMenuBar <= 0)
        return;
    // Each item is looked up first, so a second call, or a menu without these items, discards
    // nothing.
    for (int item : {PARENTMENU_FILE_OPEN_BUTTERFLY, PARENTMENU_FILE_OPEN_BUTTERFLY2})
        if (ui::findMenuNode(gMainMenuBar, item))
            ui::discardMenuItem(gMainMenuBar, item);
}

void ButterFly_callback(int /*menuBar*/, int menuItem, void* /*callbackData*/, int /*panel*/) {
    if (menuItem == PARENTMENU_FILE_OPEN_BUTTERFLY)
        OpenTrevalonQFDButterfly();
    else if (menuItem == PARENTMENU_FILE_OPEN_BUTTERFLY2)
        OpenTrevalonPeakListButterfly();
}

void FancyColorRephaseData(int /*menuBar*/, int menuItem, void* /*callbackData*/, int /*panel*/) {
    if (menuItem == PARENTMENU_FILE_OPEN_COLORREPHASE)
        OpenMultiColoredRephaseSpectrum();
}

void registerButterflyCallbacks() {
    ui::registerMenuCallback("ButterFly_callback", ButterFly_callback);
    ui::registerMenuCallback("FancyColorRephaseData", FancyColorRephaseData);
}
