#include "spectrum/sed_set.h"

#include <cstddef>
#include <string>
#include <utility>

namespace {

// Reads lines up to and including the next one holding marker (any case); false at the
// end of the file.
bool skipToMarker(std::FILE* file, std::string_view marker) {
    std::string line;
    while (Get_Next_Line(file, line) > 0)
        if (hdr::containsNoCase(line, marker))
            return true;
    return false;
}

// Reads one further signal into the result. False when the set read stops here (after
// the message of a missing marker or a short block; without one when there is no room).
bool readFurtherSignal(std::FILE* file, SpectrumRecord& first, const SedSetHeader& header,
                       std::string_view marker, int room, SedSetResult& set, ReportSink& sink) {
    if (set.count - 1 >= room) {
        set.outOfRoom = true;
        return false;
    }
    if (!skipToMarker(file, marker)) {
        sink.message(kFileInputErrorTitle, kNoDataMarkerText);
        return false;
    }
    // Further blocks always hold the full point count.
    SpectrumRecord record;
    record.pointCount = first.pointCount;
    if (const char* error = readSampleBlock(file, record, header.storageType, header.voltageScale, 0)) {
        sink.message(kFileInputErrorTitle, error);
        return false;
    }
    // The float64 values belong to the first record.
    if (header.storageType == kStorageFloat64)
        first.data64Second = std::move(record.data64);
    set.furtherSamples[static_cast<std::size_t>(set.count - 1)] = std::move(record.samples);
    ++set.count;
    return true;
}

} // namespace

void prepareSedSetRecord(SpectrumRecord& record, const SpectrumRecord& first) {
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

int readSedSet(hdr::FileHandle file, SpectrumRecord& first, const SedSetHeader& header, int room,
               SedSetResult& result, ReportSink& sink) {
    result = SedSetResult{};
    result.storageType = header.storageType;
    result.triple = header.triple;
    if (room < 0)
        return 0;
    result.count = 1;
    if (readFurtherSignal(file.get(), first, header, header.secondMarker, room, result, sink) &&
        header.triple)
        readFurtherSignal(file.get(), first, header, kThirdBlockMarker, room, result, sink);
    return 0;
}
