/*
 * Checks window slot numbers and hands the records behind them to the transform engines; a slot
 * out of range ends the call before any record is touched.
 */
#include "transform/commands/phase_model_commands.h"

#include "program/transform_state.h"
#include "transform/phase_model.h"
#include "transform/threaded_phase.h"

#include "program/spectrum_state.h"

#include <cstddef>

namespace {

bool validSlot(int slot) {
    return slot >= 0 && slot < kSpectrumSlotCount;
}

// Callers test the number with validSlot first: nothing is checked here, and a negative slot would
// wrap to a huge index in the cast to std::size_t.
SpectrumRecord& slotRecord(int slot) {
    return gSpectrumSlots[static_cast<std::size_t>(slot)].spectrum;
}

} // namespace

int TryNIAA(const float* data, int dataSlot, const float* excitation, int excitationSlot, int n, double dt) {
    if (!validSlot(dataSlot) || !validSlot(excitationSlot)) {
        return -1;
    }
    return TryNIAAFrom(data, slotRecord(dataSlot), excitation, slotRecord(excitationSlot), n, dt);
}

int FlipPhasedData(int slotA, int slotB) {
    if (!validSlot(slotA) || !validSlot(slotB)) {
        return 0;
    }
    return FlipPhasedDataFrom(slotRecord(slotA), slotRecord(slotB));
}

int Time_topt(int slot, double t) {
    if (!validSlot(slot)) {
        return 0;
    }
    return Time_toptFrom(slotRecord(slot), t);
}

int ThreadedPhase() {
    if (!validSlot(gPhaseSlot))
        return 0;
    threadedPhaseSearch(slotRecord(gPhaseSlot), gWorkerCount, gPhaseSearchWorkspace);
    return 0;
}
