/*
 * Both commands pass a slot number through one lookup and hand the record to the recomputation, so
 * a failed lookup changes nothing yet also returns 0.
 */
#include "windows/chromatograms.h"

#include "program/spectrum_state.h"
#include "spectrum/peak_list_reader.h"

namespace {

// The record of slot when it holds an open chromatogram, else nullptr.
SpectrumRecord* openChromatogram(int slot) {
    if (slot < 0 || slot >= kSpectrumSlotCount)
        return nullptr;
    // The range check comes first because the cast would turn -1 into a huge index.
    SpectrumSlot& s = gSpectrumSlots[static_cast<std::size_t>(slot)];
    if (s.inUse == 0 || s.spectrum.domain != kDomainChromatogram)
        return nullptr;
    return &s.spectrum;
}

} // namespace

int Calculate_SIC(int slot, double x1, double x2) {
    if (SpectrumRecord* record = openChromatogram(slot))
        chromatogramSic(*record, x1, x2);
    return 0;
}

int Calculate_TIC(int slot) {
    if (SpectrumRecord* record = openChromatogram(slot))
        chromatogramTic(*record);
    return 0;
}
