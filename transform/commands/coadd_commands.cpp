/*
 * Adds the signals of many files into the record of one window slot, either as single transients
 * (coAddFiles) or as pairs of main and companion signal (coAddSetFiles). Both first search the
 * list for a readable file, whose own record becomes the sum, then add each further file that
 * canAddToSum accepts, and finally scale, label and display the result. The loops share
 * gCoAddPanel and gCoAddStop with AddProgressCallback, which gets its turn while
 * processSystemEvents runs between files. Slots are claimed before a read and must be freed or
 * closed on each way out that does not keep them.
 */
#include "transform/commands/coadd_commands.h"

#include <cstddef>

#include "transform/coadd.h"

#include "program/file_dialogs.h"
#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"
#include "spectrum/commands/commands.h"
#include "spectrum/dat_reader.h"
#include "windows/data_file_reading.h"
#include "windows/spectrum_window.h"
#include "windows/vendor_file_reading.h"

#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/batch.h"

namespace {

SpectrumSlot& slotAt(int index) {
    return gSpectrumSlots[static_cast<std::size_t>(index)];
}

// The progress panel's list boxes and slide; updates of a panel the user closed are dropped
// (gCoAddPanel is 0 then).
struct Progress {
    // handled counts good and bad files alike, so it follows the slide, whose range ends at the
    // number of files. With five files of which two fail, it ends at 5, added at 3 and failed at
    // 2.
    int handled = 0;
    int added = 0;
    int failed = 0;

    // The count rises even when the panel is gone, because added later serves as the divisor of
    // the mean and as expcount. The new item's value is its number within its own list, starting
    // at 1.
    void addTo(int list, int& count, const std::string& path) {
        ++count;
        if (gCoAddPanel > 0)
            ui::insertListItem(gCoAddPanel, list, -1, path, ui::Value(count));
    }
    void good(const std::string& path) { addTo(ADD_GOODFILES, added, path); }
    void bad(const std::string& path) { addTo(ADD_BADFILES, failed, path); }
    void step() {
        ++handled;
        if (gCoAddPanel > 0)
            ui::setCtrlVal(gCoAddPanel, ADD_FINISHED, static_cast<double>(handled));
    }
};

void showProgressPanel(std::size_t files) {
    gCoAddPanel = ui::loadPanel(0, "batch.uir", ADD);
    // A failed load is stored as 0, the same value as a closed panel, so the co-add simply runs on
    // without showing progress.
    if (gCoAddPanel <= 0) {
        gCoAddPanel = 0;
        return;
    }
    ui::setCtrlRange(gCoAddPanel, ADD_FINISHED, 0.0, static_cast<double>(files));
    ui::setPanelClosableWhileBusy(gCoAddPanel, false);
    ui::displayPanel(gCoAddPanel);
}

// Both co-adds come through here on each return after showProgressPanel. It may be called when the
// user has already closed the panel, since the handle is 0 then and only the assignment remains.
void discardProgressPanel() {
    if (gCoAddPanel > 0) {
        ui::setCtrlDimmed(gCoAddPanel, ADD_STOP, true);
        ui::setCtrlDimmed(gCoAddPanel, ADD_CLOSE, false);
        ui::discardPanel(gCoAddPanel);
    }
    gCoAddPanel = 0;
}

// Reads one file into the record of a slot as a single transient (the further signals of a
// set are not placed); the reader's messages are shown. True on success.
bool readInto(const std::string& path, SpectrumRecord& record) {
    // Called before each read because the same record may take one file after another, including
    // after a failed read.
    Set_Default_Parameters(record);
    DataFileExtras extras;
    PopupSink sink;
    return readOrvexData(path, record, currentReaderSettings(), extras, sink, kNoSedSetRoom) == 0;
}

// Reads an Odyssey file into the record (the reader shows its messages). True on success.
bool readOdysseyInto(const std::string& path, SpectrumRecord& record) {
    Set_Default_Parameters(record);
    return Get_Odyssey_Data(path, record) == 0;
}

// Drops only the data buffers; path, comment and the other plain fields stay as they were until
// the next claim or read sets them.
void releaseRecord(SpectrumRecord& record) {
    record.samples.reset();
    record.peaks.reset();
    record.data64.reset();
    record.data64Second.reset();
}

// Marks a slot as taken for the sum or for the file being added.
void claim(int index, std::int32_t phased) {
    // Leaves slot.panel alone, so a claimed slot has no window until a reader or
    // Initialize_Display gives it one. phased is 1 for the slots of set files and 0 for single
    // transients.
    SpectrumSlot& slot = slotAt(index);
    slot.inUse = 1;
    slot.initialZoomPending = 1;
    slot.panOffset = 0.0;
    slot.spectrum.parentSlot = -1;
    slot.spectrum.fileType = kFileTypeNative;
    slot.spectrum.phased = phased;
    SetDefaultParametersForNewSpectrum(slot.spectrum);
}

// Does not touch a window, so it is meant for slots that have none. coAddFiles can use it for both
// of its slots because it opens its window only at the very end.
void freeSlot(int index) {
    SpectrumSlot& slot = slotAt(index);
    releaseRecord(slot.spectrum);
    slot.inUse = 0;
}

// Lets go of a slot a set read filled: its window is closed as File > Close closes it, a
// slot without a window is freed.
void discardReadSlot(int index) {
    if (index < 0 || index >= kSpectrumSlotCount)
        return;
    SpectrumSlot& slot = slotAt(index);
    // closeWindowCommand takes no argument, so the current slot and record are pointed at this
    // window first. They keep pointing there afterwards, and the caller has to set them again, as
    // coAddSetFiles does after its loop.
    if (slot.panel > 0 && slot.inUse > 0) {
        gCurrentSlot = index;
        gCurrentRecord = &slot.spectrum;
        closeWindowCommand();
    } else {
        freeSlot(index);
    }
}

// Reads an SED file into the slot as the current window, so that the reader makes it the
// phase window and opens its companion. The companion's slot, or -1 when the file could not
// be read or held no set (whatever the read opened is let go then).
int readSetInto(const std::string& path, int index) {
    gCurrentSlot = index;
    SpectrumRecord& record = slotAt(index).spectrum;
    gCurrentRecord = &record;
    record.path = path;
    // A failed read may or may not have opened a window by then, and each case needs its own way
    // of letting the slot go. The slot is no longer claimed afterwards, so the caller must claim
    // it again before another try.
    if (Get_Orvex_Data(path, record) != 0) {
        if (slotAt(index).panel <= 0)
            freeSlot(index);
        else
            discardReadSlot(index);
        return -1;
    }
    // The phasing globals tell whether the file held a set. Reading into slot 4 and finding
    // gPhaseSlot 4 with companion 5 returns 5; if gPhaseSlot still names slot 2 from an earlier
    // set, this file made none and its slot is discarded. A companion equal to the slot itself or
    // outside the table is refused too.
    const int companion = gPhaseCompanionSlot;
    if (gPhaseSlot != index || companion == index || companion < 0 || companion >= kSpectrumSlotCount) {
        discardReadSlot(index);
        return -1;
    }
    // The companion was placed but may have no window yet.
    slotAt(companion).inUse = 1;
    return companion;
}

} // namespace

int coAddSetFiles(const std::vector<std::string>& files, bool frequencyFiles) {
    if (files.empty())
        return -1;
    const ui::BusyGuard busy;
    showProgressPanel(files.size());
    const int a = Get_New_Panel(gSpectrumSlots);
    if (a < 0) {
        ui::messagePopup(kTooManyFilesTitle, kTooManyFilesText);
        discardProgressPanel();
        return -1;
    }

    Progress progress;
    std::size_t next = 0;
    int c1 = -1;
    while (next < files.size() && c1 < 0) {
        const std::string& path = files[next++];
        // Claimed anew for each try, since readSetInto lets the slot go when a file fails.
        claim(a, 1);
        c1 = readSetInto(path, a);
        if (c1 >= 0)
            progress.good(path);
        else
            progress.bad(path);
        progress.step();
        ui::processSystemEvents();
    }
    if (c1 < 0) {
        discardProgressPanel();
        return -1;
    }
    SpectrumRecord& sum = slotAt(a).spectrum;
    SpectrumRecord& companionSum = slotAt(c1).spectrum;

    gCoAddStop = 0;
    for (; next < files.size() && gCoAddStop == 0; ++next) {
        const std::string& path = files[next];
        // Each further file needs a free slot for its main signal besides the one its reader takes
        // for the companion. Both are released before the next file, so the number of open windows
        // does not grow with the list.
        const int b = Get_New_Panel(gSpectrumSlots);
        if (b < 0) {
            ui::messagePopup(kTooManyFilesTitle, kTooManyFilesText);
            break;
        }
        claim(b, 1);
        const int ck = readSetInto(path, b);
        bool added = false;
        if (ck >= 0) {
            const SpectrumRecord& file = slotAt(b).spectrum;
            const SpectrumRecord& companion = slotAt(ck).spectrum;
            // Both signals are checked before either is added. Otherwise a set with a matching
            // main signal but a different companion would leave the two sums made from different
            // files.
            if (canAddToSum(sum, file) && canAddToSum(companionSum, companion)) {
                addScaledSamples(sum, file, 1.0f);
                addScaledSamples(companionSum, companion, 1.0f);
                added = true;
            }
            discardReadSlot(b);
            discardReadSlot(ck);
        }
        if (added)
            progress.good(path);
        else
            progress.bad(path);
        progress.step();
        ui::processSystemEvents();
    }

    // The set recorded after the first file is the result, whatever the reads of the
    // further files left in the phasing state.
    gPhaseSlot = a;
    gPhaseCompanionSlot = c1;
    gCurrentSlot = a;
    gCurrentRecord = &sum;
    // added is at least 1 here, because the first loop ended with a readable set. With four files
    // of which one failed, the main sum is multiplied by 1/3, while companionSum is left unscaled.
    scaleSamples(sum, static_cast<float>(1.0 / progress.added));
    sum.fileType = kFileTypeNative;
    sum.expcount = progress.added;
    sum.comment = coAddComment(progress.added);
    if (!frequencyFiles)
        gPhasingMode = 1;
    // A window the reader already opened is kept and only redrawn; Initialize_Display runs just
    // for a slot without one.
    for (int index : {c1, a}) {
        SpectrumSlot& slot = slotAt(index);
        if (slot.panel <= 0)
            Initialize_Display(slot, gMainPanel, index);
        Update_Display(slot, index);
    }
    gCurrentSlot = a;
    gCurrentRecord = &sum;
    // The phase window, not its companion, is the one in front.
    ui::displayPanel(slotAt(a).panel);
    SetGraphAttribute(1);
    discardProgressPanel();
    if (frequencyFiles && gManualPhasePanel > 0)
        ui::displayPanel(gManualPhasePanel);
    return a;
}

void CoAddOrvexSED() {
    int count = 0;
    std::vector<std::string> files;
    if (MultiFileSelectPopupinThread("", "*.dat", "*.dat;*.Z", kCoAddDialogTitle, 0, 0, 1, count, files) !=
            1 ||
        files.empty())
        return;
    coAddSetFiles(files, false);
}

void CoAddOrvexSEDFTD() {
    int count = 0;
    std::vector<std::string> files;
    if (MultiFileSelectPopupinThread("", "*.ftd", "*.dat;*.Z; *ftd", kCoAddDialogTitle, 0, 0, 1, count,
                                     files) != 1 ||
        files.empty())
        return;
    coAddSetFiles(files, true);
}

int coAddTransientFiles(const std::vector<std::string>& files) {
    return coAddFiles(files, false);
}

int coAddFiles(const std::vector<std::string>& files, bool odyssey) {
    if (files.empty())
        return -1;
    const ui::BusyGuard busy;
    showProgressPanel(files.size());
    const int a = Get_New_Panel(gSpectrumSlots);
    if (a < 0) {
        ui::messagePopup(kTooManyFilesTitle, kTooManyFilesText);
        discardProgressPanel();
        return -1;
    }
    claim(a, 0);
    // Slot a is claimed before this second search, so it is already marked as taken when a slot
    // for the further files is sought.
    const int b = Get_New_Panel(gSpectrumSlots);
    if (b < 0) {
        // Clearing the mark is enough here, as nothing has been read into the slot yet.
        slotAt(a).inUse = 0;
        ui::messagePopup(kTooManyFilesTitle, kTooManyFilesText);
        discardProgressPanel();
        return -1;
    }
    claim(b, 0);
    SpectrumRecord& sum = slotAt(a).spectrum;
    SpectrumRecord& file = slotAt(b).spectrum;

    Progress progress;
    std::size_t next = 0;
    bool haveSum = false;
    while (next < files.size() && !haveSum) {
        const std::string& path = files[next++];
        haveSum = odyssey ? readOdysseyInto(path, sum) : readInto(path, sum);
        if (haveSum)
            progress.good(path);
        else
            progress.bad(path);
        progress.step();
        ui::processSystemEvents();
    }
    double weight = 0.0;
    if (haveSum) {
        // The first file is weighted in place so that it counts like the later ones. Scan weights
        // 10 and 30 give 10 times the first plus 30 times the second, with weight 40 to divide by
        // at the end.
        weight = odyssey ? 1.0 : scanWeight(sum);
        scaleSamples(sum, static_cast<float>(weight));
        gCoAddStop = 0;
        // The stop flag is tested only between files, so a file in progress is finished and
        // listed, and what has been added up to then becomes the result.
        for (; next < files.size() && gCoAddStop == 0; ++next) {
            const std::string& path = files[next];
            const bool read = odyssey ? readOdysseyInto(path, file) : readInto(path, file);
            if (read && canAddToSum(sum, file)) {
                // The Odyssey co-add keeps the plain sum.
                const double s = odyssey ? 1.0 : scanWeight(file);
                weight += s;
                addScaledSamples(sum, file, static_cast<float>(s));
                progress.good(path);
            } else {
                progress.bad(path);
            }
            // Slot b serves all further files, so its buffers are dropped after each one, whether
            // it was added or refused.
            releaseRecord(file);
            progress.step();
            ui::processSystemEvents();
        }
    }
    freeSlot(b);
    if (!haveSum) {
        freeSlot(a);
        discardProgressPanel();
        return -1;
    }

    // Dividing by the summed weights rather than by the file count turns the weighted sum into a
    // mean per scan; rejected files have not entered weight.
    if (!odyssey)
        scaleSamples(sum, static_cast<float>(1.0 / weight));
    sum.expcount = progress.added;
    sum.fileType = odyssey ? kFileTypeOdyssey : kFileTypeNative;
    sum.comment = coAddComment(progress.added);
    discardProgressPanel();
    gCurrentSlot = a;
    gCurrentRecord = &sum;
    SpectrumSlot& slot = slotAt(a);
    Initialize_Display(slot, gMainPanel, a);
    Update_Display(slot, a);
    SetGraphAttribute(0);
    return a;
}

void CoAddSpectra() {
    int count = 0;
    std::vector<std::string> files;
    if (MultiFileSelectPopupinThread("", "*.z", "", "Open Multiple Files", 0, 0, 1, count, files) != 1 ||
        files.empty())
        return;
    coAddFiles(files, true);
}

void CoAddOrvex() {
    int count = 0;
    std::vector<std::string> files;
    if (MultiFileSelectPopupinThread("", "*.dat", "*.dat;*.Z", kCoAddDialogTitle, 0, 0, 1, count, files) !=
            1 ||
        files.empty())
        return;
    coAddTransientFiles(files);
}

int AddProgressCallback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                        int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    if (control == ADD_CLOSE) {
        ui::discardPanel(panel);
        // The handle is cleared only if this is the panel of the running co-add. Progress then
        // skips its updates instead of using a discarded panel.
        if (panel == gCoAddPanel)
            gCoAddPanel = 0;
    } else if (control == ADD_STOP) {
        // The answer overwrites the flag, so a later no takes back an earlier yes if the loop has
        // not tested it yet.
        gCoAddStop = ui::confirmPopup("", kCoAddStopQuestion) == 1 ? 1 : 0;
    }
    return 0;
}

void registerCoAddCallbacks() {
    ui::registerControlCallback("AddProgressCallback", AddProgressCallback);
}
