/*
 * Gives the current window back after a failed open, provided its slot is still in use and is not
 * the failed one.
 */
#include "spectrum/commands/current_window.h"

#include <cstddef>

void keepPreviousCurrent(const CurrentWindowBefore& before, int index) {
    SpectrumRecord* failed = &gSpectrumSlots[static_cast<std::size_t>(index)].spectrum;
    const bool stillOpen = before.slot >= 0 && before.slot < kSpectrumSlotCount && before.slot != index &&
                           gSpectrumSlots[static_cast<std::size_t>(before.slot)].inUse > 0;
    if (stillOpen) {
        gCurrentSlot = before.slot;
        gCurrentRecord = &gSpectrumSlots[static_cast<std::size_t>(before.slot)].spectrum;
    } else {
        gCurrentSlot = -1;
        // A pointer to the failed slot's record is cleared; another earlier record pointer is
        // kept.
        gCurrentRecord = before.record == failed ? nullptr : before.record;
    }
}
