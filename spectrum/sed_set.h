#pragma once
// The SED set: a data file whose header declares an SED collection mode holds two or
// three signals, each behind its own marker line, read into one spectrum window each.
// The slots of the set and the phasing state that it starts are in spectrum_state.h
// (gPhaseSlot, gPhaseCompanionSlot, gPhasingMode).
#include "spectrum/header_text.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// What the header of an SED file declared.
struct SedSetHeader {
    int version = 4;           // 3 or 4: which marker line precedes the second block
    int storageType = 1;       // 0 float32, 1 int16, 2 float64
    float voltageScale = 1.0f; // scale of int16 samples
    bool triple = false;       // "SED2": three signals
};

// Continues the read of an SED data file after its first block was read into `first`:
// reads the further signals into the records of the set. Closes the file.
// 0 on success, -1 after a message to the sink.
int readSedSet(hdr::FileHandle file, SpectrumRecord& first, const SedSetHeader& header, ReportSink& sink);
