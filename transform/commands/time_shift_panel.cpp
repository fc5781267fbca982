/*
 * Drops leading samples from the current transient in memory, redraws it and offers to save it.
 * The time control's handler converts the entry to a sample count and leaves it in the points
 * control; Start reads the count from there, so the panel carries the state between the two. Both
 * look up the current slot on each event, so they act on whichever window is current at that
 * moment.
 */
#include "transform/commands/time_shift_panel.h"

#include <cstddef>
#include <string>

#include "spectrum/commands/save_commands.h"
#include "spectrum/dat_writer.h"

#include "windows/spectrum_window.h"

#include "program/file_dialogs.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"

#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "spectrum/header_text.h"

#include "panels/phase.h"

// At a bandwidth of 500 Hz, 1.4 ms gives 0.0014 x 2 x 500 = 1.4, hence 1 point.
int timeShiftPoints(double seconds, double bandwidth) {
    return hdr::roundToInt(seconds * 2.0 * bandwidth);
}

void shiftTransient(SpectrumRecord& record, int s) {
    record.timeShiftPoints = s;
    const int n = std::min(record.pointCount, static_cast<int>(record.samples.size()));
    // An empty record also ends here, since with n = 0 every s is either <= 0 or >= n. The
    // requested count is already stored by then.
    if (s <= 0 || s >= n)
        return;
    float* x = record.samples.data();
    // Ascending order lets the move run in place: each source lies s ahead of its target and is
    // read before it is overwritten. With s = 2, a b c d e becomes c d e d e.
    for (int i = 0; i < n - s; ++i)
        x[i] = x[i + s];
}

void TrevalonTimeShift_callback(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot || slot->inUse == 0 || commandRecord(*slot).domain != kDomainTransient)
        return;
    // A load that yields no positive handle is tried again at the next opening.
    if (gTimeShiftPanel <= 0)
        gTimeShiftPanel = ui::loadPanel(0, "phase.uir", TIMESHIFT);
    if (gTimeShiftPanel > 0)
        ui::displayPanel(gTimeShiftPanel);
}

int TimeVal_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                     int /*eventData2*/) {
    if (event != ui::EVENT_VAL_CHANGED && event != ui::EVENT_COMMIT)
        return 0;
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot || slot->inUse == 0)
        return 0;
    const double bandwidth = commandRecord(*slot).bandwidth;
    // Without a sampling rate no time is a whole number of samples.
    const double seconds = bandwidth > 0.0 ? ui::ctrlDouble(panel, control) / 1000.0 : 0.0;
    const int points = timeShiftPoints(seconds, bandwidth);
    ui::setCtrlVal(panel, TIMESHIFT_POINTS, points);
    // Computed from the rounded count, so both controls agree: at 500 Hz an entry of 1.4 ms
    // becomes 1 / 1000 x 1000 = 1 ms.
    ui::setCtrlVal(panel, control, bandwidth > 0.0 ? points / (2.0 * bandwidth) * 1000.0 : 0.0);
    ui::setCtrlDimmed(panel, TIMESHIFT_START, false);
    return 0;
}

int GoTimeShift_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                         int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot || slot->inUse == 0) {
        ui::hidePanel(panel);
        return 0;
    }
    const int slotIndex = gCurrentSlot;
    // The record is shifted before the file dialog opens, so cancelling that dialog skips only the
    // file. Another Start moves the already shifted samples again.
    shiftTransient(commandRecord(*slot), ui::ctrlInt(panel, TIMESHIFT_POINTS));
    Update_Display(*slot, slotIndex);
    std::string path;
    if (FileSelectPopupinThread(path, kSaveDatDialogTitle, "*.dat", "*.dat", ui::VAL_SAVE_BUTTON) > 0 &&
        !path.empty())
        SaveasORVEX(1, path, commandRecord(*slot), slotIndex, kSaveDatWithMarker);
    ui::hidePanel(panel);
    return 0;
}

int CancelTimeShift_callback(int panel, int /*control*/, int event, void* /*callbackData*/,
                             int /*eventData1*/, int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        ui::hidePanel(panel);
    return 0;
}

int StoreShiftedFile() {
    return 0;
}

void registerTimeShiftCallbacks() {
    ui::registerMenuCallback("TrevalonTimeShift_callback", TrevalonTimeShift_callback);
    ui::registerControlCallback("TimeVal_callback", TimeVal_callback);
    ui::registerControlCallback("GoTimeShift_callback", GoTimeShift_callback);
    ui::registerControlCallback("CancelTimeShift_callback", CancelTimeShift_callback);
}
