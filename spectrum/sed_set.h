#pragma once
// The SED set: a data file whose header declares an SED collection mode holds two or
// three signals, each behind its own marker line, read into one spectrum window each.
// The globals name the slots of the set and the phasing state that it starts.
#include <cstdint>

#include "spectrum/header_text.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// Slot of the first signal (the slot being read), -1 when none.
extern int gPhaseSlot;
// Slot of the second signal, -1 when none.
extern int gPhaseCompanionSlot;
// 1 while a phasing set owns the current data: Spectrum > Process then phases the set.
extern int gPhasingMode;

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
