#pragma once
// The data station's arbitrary-waveform memory as the script viewer checks it: the number
// of points of an event's excitation waveform, and the placement of every waveform of the
// script in 16 pages of 64K points.
#include "scriptview/script_records.h"
#include "spectrum/report_sink.h"

inline constexpr int kArbPages = 16;
inline constexpr int kArbPagePoints = 65536;
inline constexpr const char* kArbMemoryErrorTitle = "Arb Memory Error!";

// Points of the event's excitation waveform: a chirp round(|high - low| x clock rate /
// (sweep rate x 1e6)), a SWIFT its point count (0 without a SWIFT record), a single frequency
// the whole part of clock rate x length, MS/MS its data count; -1 without an excitation.
int Check_Wave_Size(const ScriptEvent& event);

struct ArbMemoryCheck {
    bool pageZero = false;     // a waveform of two or more pages was placed at page 0
    bool memoryError = false;  // some waveform could not be placed
    int available = kArbPages; // pages left ("Waveforms Available"), -1 when the check failed
};

// Walks every event of every table of every major loop, warns of adjacent excitations and
// places each waveform (the excitation's arbPage is set); warnings and errors go to the sink.
ArbMemoryCheck Check_Total_Mem_Use(ScriptRecord& script, ReportSink& sink);
