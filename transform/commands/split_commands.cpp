#include "transform/commands/split_commands.h"

#include "transform/split_views.h"

#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"
#include "windows/plot_menu.h"
#include "windows/spectrum_window.h"

#include "platform/ui/controls.h"
#include "platform/ui/panels.h"

#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <cstddef>

namespace {

SpectrumSlot& slotAt(int index) {
    return gSpectrumSlots[static_cast<std::size_t>(index)];
}

bool slotInUse(int slot) {
    return slot >= 0 && slot < kSpectrumSlotCount && slotAt(slot).inUse != 0;
}

// The first slot not in use; -1 (after the warning) when all are taken.
int firstFreeSlot(ReportSink& sink) {
    for (int k = 0; k < kSpectrumSlotCount; ++k) {
        if (slotAt(k).inUse == 0) {
            return k;
        }
    }
    sink.message(kSplitWarningTitle, kSplitWarningText);
    return -1;
}

// The window side shared by both commands, once the data step has filled the current slot
// and the free slot `added`: the current window takes its record's new title, the new slot
// gets its window (opened while it is the current slot), and each window in turn, as the
// current slot, shows its whole record (Zoom Full Reset), on the m/z axis when mzAxis is set.
// The new slot stays current.
void openSplitWindows(int current, int added, bool mzAxis) {
    SpectrumSlot& first = slotAt(current);
    SpectrumSlot& second = slotAt(added);
    ui::setPanelTitle(first.panel, first.spectrum.path);

    gCurrentSlot = added;
    Initialize_Display(second, gMainPanel, added);
    gCurrentSlot = current;
    zoomFullReset();
    if (mzAxis)
        showMzAxis(first.menuBar);
    gCurrentSlot = added;
    zoomFullReset();
    if (mzAxis)
        showMzAxis(second.menuBar);
}

// Both commands switch the walking calibration off before they look for a slot.
void switchWalkingCalibrationOff() {
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, 0);
}

} // namespace

int splitQuadratureSpectrum(int current, ReportSink& sink) {
    if (!slotInUse(current)) {
        return -1;
    }
    const int k = firstFreeSlot(sink);
    if (k < 0 || !splitQuadratureRecord(slotAt(current).spectrum, slotAt(k).spectrum)) {
        return -1;
    }
    return k;
}

int splitComplexTransient(int current, ReportSink& sink) {
    if (!slotInUse(current)) {
        return -1;
    }
    if (!isSplittableComplexTransient(slotAt(current).spectrum)) {
        sink.message(kSplitComplexErrorTitle, kSplitComplexErrorText);
        return -1;
    }
    const int k = firstFreeSlot(sink);
    if (k < 0 || !splitComplexRecord(slotAt(current).spectrum, slotAt(k).spectrum)) {
        return -1;
    }
    return k;
}

void Split_Panels() {
    switchWalkingCalibrationOff();
    const int current = gCurrentSlot;
    PopupSink sink;
    const int added = splitQuadratureSpectrum(current, sink);
    if (added < 0) {
        return;
    }
    openSplitWindows(current, added, true);
}

void SplitComplexData(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {
    const int current = gCurrentSlot;
    if (current < 0 || current >= kSpectrumSlotCount || slotAt(current).inUse == 0) {
        return;
    }
    // The walking calibration goes off once the data are known to be splittable, before
    // the slot search (which may still refuse).
    const SpectrumRecord& record = slotAt(current).spectrum;
    if (record.domain == kDomainTransient && record.detectMode == 2) {
        switchWalkingCalibrationOff();
    }
    PopupSink sink;
    const int added = splitComplexTransient(current, sink);
    if (added < 0) {
        return;
    }
    openSplitWindows(current, added, false);
}
