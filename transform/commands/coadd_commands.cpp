#include "transform/commands/coadd_commands.h"

#include <cstddef>

#include "transform/coadd.h"

#include "program/file_dialogs.h"
#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"
#include "spectrum/dat_reader.h"
#include "windows/spectrum_window.h"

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
    int handled = 0;
    int added = 0;
    int failed = 0;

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
    if (gCoAddPanel <= 0) {
        gCoAddPanel = 0;
        return;
    }
    ui::setCtrlRange(gCoAddPanel, ADD_FINISHED, 0.0, static_cast<double>(files));
    ui::setPanelClosableWhileBusy(gCoAddPanel, false);
    ui::displayPanel(gCoAddPanel);
}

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
    Set_Default_Parameters(record);
    DataFileExtras extras;
    PopupSink sink;
    return readOrvexData(path, record, currentReaderSettings(), extras, sink, kNoSedSetRoom) == 0;
}

void releaseRecord(SpectrumRecord& record) {
    record.samples.reset();
    record.peaks.reset();
    record.data64.reset();
    record.data64Second.reset();
}

// Marks a slot as taken for the sum or for the file being added.
void claim(int index, std::int32_t phased) {
    SpectrumSlot& slot = slotAt(index);
    slot.inUse = 1;
    slot.initialZoomPending = 1;
    slot.panOffset = 0.0;
    slot.spectrum.parentSlot = -1;
    slot.spectrum.fileType = kFileTypeNative;
    slot.spectrum.phased = phased;
    SetDefaultParametersForNewSpectrum(slot.spectrum);
}

void freeSlot(int index) {
    SpectrumSlot& slot = slotAt(index);
    releaseRecord(slot.spectrum);
    slot.inUse = 0;
}

} // namespace

int coAddTransientFiles(const std::vector<std::string>& files) {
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
    const int b = Get_New_Panel(gSpectrumSlots);
    if (b < 0) {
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
        haveSum = readInto(path, sum);
        if (haveSum)
            progress.good(path);
        else
            progress.bad(path);
        progress.step();
        ui::processSystemEvents();
    }
    double weight = 0.0;
    if (haveSum) {
        weight = scanWeight(sum);
        scaleSamples(sum, static_cast<float>(weight));
        gCoAddStop = 0;
        for (; next < files.size() && gCoAddStop == 0; ++next) {
            const std::string& path = files[next];
            if (readInto(path, file) && canAddToSum(sum, file)) {
                const double s = scanWeight(file);
                weight += s;
                addScaledSamples(sum, file, static_cast<float>(s));
                progress.good(path);
            } else {
                progress.bad(path);
            }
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

    scaleSamples(sum, static_cast<float>(1.0 / weight));
    sum.fileType = kFileTypeNative;
    sum.expcount = progress.added;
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
        if (panel == gCoAddPanel)
            gCoAddPanel = 0;
    } else if (control == ADD_STOP) {
        gCoAddStop = ui::confirmPopup("", kCoAddStopQuestion) == 1 ? 1 : 0;
    }
    return 0;
}

void registerCoAddCallbacks() {
    ui::registerControlCallback("AddProgressCallback", AddProgressCallback);
}
