/*
 * Finds the spectrum slot a command works on and hands out free ones. The lookups share the index
 * gCurrentSlot, which takeNewSlot() moves to the first free slot. It does not set inUse itself:
 * until that is set, the next search finds the same slot.
 */
#include "program/spectrum_slots.h"

#include "program/program_handles.h"

#include "program/spectrum_state.h"

#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/popups.h"

#include "panels/roroziri.h"

SpectrumSlot* currentSpectrumSlot() {
    if (gCurrentSlot < 0 || gCurrentSlot >= kSpectrumSlotCount)
        return nullptr;
    return &gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)];
}

// Also null when the index is valid but its slot is not in use, which currentSpectrumSlot() does
// not check.
SpectrumRecord* currentOpenRecord() {
    SpectrumSlot* slot = currentSpectrumSlot();
    return slot != nullptr && slot->inUse != 0 ? &slot->spectrum : nullptr;
}

SpectrumSlot* currentSlotOrRefuse() {
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot)
        ui::messagePopup(kOperatorError, kNoSpectrumChosen);
    return slot;
}

// A set gCurrentRecord wins, so the result may lie outside the slot passed in.
SpectrumRecord& commandRecord(SpectrumSlot& slot) {
    return gCurrentRecord ? *gCurrentRecord : slot.spectrum;
}

int Get_New_Panel(const std::array<SpectrumSlot, kSpectrumSlotCount>& slots) {
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_WALKING, 0);
    for (int i = 0; i < kSpectrumSlotCount; ++i)
        if (slots[static_cast<std::size_t>(i)].inUse == 0)
            return i;
    return -1;
}

int SetDefaultParametersForNewSpectrum(SpectrumRecord& record) {
    clearNewSpectrumFields(record);
    return 0;
}

// Overwrites the caller's slot and returns a further copy; without a current slot, the argument
// stays unchanged.
SpectrumSlot Get_Active_Panel(SpectrumSlot& slot) {
    if (const SpectrumSlot* current = currentSpectrumSlot())
        slot = *current;
    return slot;
}

int takeNewSlot(std::int32_t fileType) {
    const int index = Get_New_Panel(gSpectrumSlots);
    if (index < 0) {
        // The earlier selection is dropped, so currentSpectrumSlot() then returns null.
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

WaitCursorScope::WaitCursorScope() : previous_(ui::getWaitCursor()) {
    ui::setWaitCursor(true);
}

// Restores the earlier state, not false, so an inner scope leaves an outer one's wait cursor on.
WaitCursorScope::~WaitCursorScope() {
    ui::setWaitCursor(previous_);
}
