#pragma once
// The SED set: a data file whose header declares an SED collection mode holds two or
// three signals, each behind its own marker line. The first signal goes into the record of
// the slot the caller claimed, each further one into a free slot of gSpectrumSlots that
// the read claims and prepares as a new window. The read fills the records only; the
// windows of the set are opened by the caller (Get_Orvex_Data in windows/).
// The phasing state the set starts is in spectrum_state.h (gPhaseSlot,
// gPhaseCompanionSlot, gPhasingMode).
#include <string_view>

#include "spectrum/dat_reader.h"
#include "spectrum/header_text.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// Marker line of the third block of a triple set.
inline constexpr std::string_view kThirdBlockMarker = "SED Data2:";

// What the header of an SED file declared.
struct SedSetHeader {
    int storageType = kStorageInt16; // 0 float32, 1 int16, 2 float64
    float voltageScale = 1.0f;       // scale of int16 samples
    bool triple = false;             // "SED2": three signals
    // The second block follows the next line holding this text (any case).
    std::string_view secondMarker = "Data:";
};

// Continues the read of an SED data file after its first block was read into `first`, the
// record of the slot the caller claimed (gCurrentSlot): gPhaseSlot becomes that slot;
// each further signal gets a free slot of its own (gPhaseCompanionSlot is the second's,
// -1 when none was free), prepared as a new window and given the header fields of the
// first record, and its block behind its marker line. Float64 blocks also go into the
// first record's data64Second (the last block read wins). The read stops at the first
// signal that finds no free slot ("Warning" / "Too many files open, ..."), no marker line
// ("File Input Error" / "No Data Marker Found") or a short block (the block reader's
// message); what was read so far stays, and a slot claimed for the missing signal stays
// free. When `first` belongs to no slot, only the first signal is kept. gCurrentSlot is
// the first signal's slot afterwards. Closes the file. Returns 0.
int readSedSet(hdr::FileHandle file, SpectrumRecord& first, const SedSetHeader& header, SedSetResult& result,
               ReportSink& sink);

// Prepares a slot for a further signal of a set, as a new window whose record starts
// with the header fields of `first` (TransferParametersfromSpectrum) and no phase.
void prepareSedSetSlot(SpectrumSlot& slot, const SpectrumRecord& first);
