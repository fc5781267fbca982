#include "spectrum/sed_set.h"

#include <cstddef>
#include <string>
#include <utility>

#include "spectrum/spectrum_state.h"

namespace {

SpectrumSlot& slotAt(int index) {
    return gSpectrumSlots[static_cast<std::size_t>(index)];
}

// The slot whose record is `record`: the current slot first, as every caller claims and
// makes current the slot it reads into; -1 for a record outside the slot table.
int slotOfRecord(const SpectrumRecord& record) {
    if (gCurrentSlot >= 0 && gCurrentSlot < kSpectrumSlotCount && &slotAt(gCurrentSlot).spectrum == &record)
        return gCurrentSlot;
    for (int i = 0; i < kSpectrumSlotCount; ++i)
        if (&slotAt(i).spectrum == &record)
            return i;
    return -1;
}

// The first slot not in use that holds no signal of this set yet (the set's windows are
// opened only after the read, so its slots are not marked in use while it runs); -1 when
// none.
int claimSlot(const SedSetResult& set) {
    for (int i = 0; i < kSpectrumSlotCount; ++i) {
        if (slotAt(i).inUse != 0)
            continue;
        bool taken = false;
        for (int j = 0; j < set.count; ++j)
            taken = taken || set.slots[static_cast<std::size_t>(j)] == i;
        if (!taken)
            return i;
    }
    return -1;
}

// Reads lines up to and including the next one holding marker (any case); false at the
// end of the file.
bool skipToMarker(std::FILE* file, std::string_view marker) {
    std::string line;
    while (Get_Next_Line(file, line) > 0)
        if (hdr::containsNoCase(line, marker))
            return true;
    return false;
}

// Claims, prepares and fills the slot of one further signal. Returns the slot, or -1 after
// the message that stops the set read (the claimed slot is left free).
int readFurtherSignal(std::FILE* file, SpectrumRecord& first, const SedSetHeader& header,
                      std::string_view marker, SedSetResult& set, ReportSink& sink) {
    const int index = claimSlot(set);
    if (index < 0) {
        sink.message(kTooManyFilesTitle, kTooManyFilesText);
        return -1;
    }
    SpectrumSlot& slot = slotAt(index);
    prepareSedSetSlot(slot, first);
    SpectrumRecord& record = slot.spectrum;
    if (!skipToMarker(file, marker)) {
        sink.message(kFileInputErrorTitle, kNoDataMarkerText);
        return -1;
    }
    // Further blocks always hold the full point count.
    if (const char* error = readSampleBlock(file, record, header.storageType, header.voltageScale, 0)) {
        sink.message(kFileInputErrorTitle, error);
        return -1;
    }
    // A float64 block keeps its float32 copy in its own window; the float64 values belong
    // to the first record.
    if (header.storageType == kStorageFloat64)
        first.data64Second = std::move(record.data64);
    record.data64.reset();
    set.slots[static_cast<std::size_t>(set.count++)] = index;
    return index;
}

} // namespace

void prepareSedSetSlot(SpectrumSlot& slot, const SpectrumRecord& first) {
    slot.initialZoomPending = 1;
    slot.panOffset = 0.0;
    SpectrumRecord& record = slot.spectrum;
    record.parentSlot = -1;
    record.fileType = kFileTypeNative;
    record.phased = 1;
    record.zeroOrderPhase = 0.0;
    record.zeroOrderDegrees = 0;
    record.firstOrderPhase = 0.0;
    record.phasedIntercept = 0;
    record.data64.reset();
    record.data64Second.reset();
    clearNewSpectrumFields(record);
    TransferParametersfromSpectrum(first, record);
}

int readSedSet(hdr::FileHandle file, SpectrumRecord& first, const SedSetHeader& header, SedSetResult& result,
               ReportSink& sink) {
    result = SedSetResult{};
    result.storageType = header.storageType;
    result.triple = header.triple;
    const int firstSlot = slotOfRecord(first);
    if (firstSlot < 0)
        return 0;
    result.slots[0] = firstSlot;
    result.count = 1;
    gPhaseSlot = firstSlot;

    const int second = readFurtherSignal(file.get(), first, header, header.secondMarker, result, sink);
    gPhaseCompanionSlot = second;
    if (second >= 0 && header.triple)
        readFurtherSignal(file.get(), first, header, kThirdBlockMarker, result, sink);
    gCurrentSlot = firstSlot;
    return 0;
}
