#include "transform/commands/apodization_commands.h"

#include "transform/apodization.h"
#include "transform/commands/excitation_commands.h"

#include "program/spectrum_state.h"

#include <cstddef>

namespace {

bool isHalfWindow(int kind) {
    return kind == kHalfHann || kind == kHalfHamming || kind == kHalfBlackmanHarris;
}

} // namespace

HalfWindowExcitation halfApodExcitation(int kind, int flag, ReportSink& sink) {
    HalfWindowExcitation excitation;
    // Half Hann ignores the flag; the others read the excitation only while a set is phased.
    if (flag && isHalfWindow(kind) && kind != kHalfHann && gPhaseSlot >= 0 &&
        gPhaseSlot < kSpectrumSlotCount) {
        excitation.exciteTime =
            GetExciteTime(gPhaseSlot, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, sink);
        excitation.bandwidth = gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)].spectrum.bandwidth;
    }
    return excitation;
}

int HalfApod(SpectrumRecord* record, int kind, int flag, ReportSink& sink) {
    if (!isHalfWindow(kind)) {
        return -1;
    }
    const HalfWindowExcitation excitation = halfApodExcitation(kind, flag, sink);
    // A failed read gives -1.0, which HalfApodFrom turns into the first sample.
    return HalfApodFrom(record, kind, excitation.exciteTime, excitation.bandwidth);
}
