#pragma once
// The current window around an open command: what was current before the command took its
// slot, and how a failed read gives the current window back. Every open command shares it.
#include "program/spectrum_state.h"

// The current window (gCurrentSlot, gCurrentRecord) as an open command finds it before it
// takes its slot.
struct CurrentWindowBefore {
    int slot = gCurrentSlot;
    SpectrumRecord* record = gCurrentRecord;
};

// After a read into the slot taken at index failed: that slot stays free, and the window
// that was current before stays current with gCurrentRecord on its record, so the
// spectrum on screen keeps answering the commands. When that window has gone meanwhile,
// nothing is current.
void keepPreviousCurrent(const CurrentWindowBefore& before, int index);
