/*
 * Lets callers name a spectrum by its window slot when they want excitation values from its
 * script: the slot is turned into a record pointer and handed, with the output pointers and the
 * sink, to the engine function of the same name ending in From. Some of these calls also pass
 * currentExcitationSource(), read afresh each time, so their result can depend on program settings
 * as well as on the record. missingExcitationLine stands apart and only builds message text from
 * values already read.
 */
#include "transform/commands/excitation_commands.h"

#include "program/transform_state.h"
#include "transform/excitation_script.h"

#include "program/spectrum_state.h"

#include <cstddef>
#include <utility>

namespace {

// The record of a window slot, or null for a slot outside the table.
SpectrumRecord* slotRecord(int slot) {
    if (slot < 0 || slot >= kSpectrumSlotCount)
        return nullptr;
    return &gSpectrumSlots[static_cast<std::size_t>(slot)].spectrum;
}

} // namespace

// A slot outside the table reaches the engine as a null record, not as an index. Callers that need
// only the returned time pass null for the outputs, as halfApodExcitation does.
double GetExciteTime(int slot, double* finalFrequency, double* initialFrequency, double* sweepRate,
                     double* delay, double* detectionBandwidth, int durationFromSweep, int quiet,
                     ReportSink& sink) {
    return GetExciteTimeFrom(slotRecord(slot), finalFrequency, initialFrequency, sweepRate, delay,
                             detectionBandwidth, durationFromSweep, quiet, currentExcitationSource(), sink);
}

double GetExciteTime2(int slot, double* finalFrequency, double* initialFrequency, double* sweepRate,
                      double* delay, double* detectionBandwidth, ReportSink& sink) {
    return GetExciteTime2From(slotRecord(slot), finalFrequency, initialFrequency, sweepRate, delay,
                              detectionBandwidth, currentExcitationSource(), sink);
}

// Takes the record itself, so it also works for one that sits in no window slot.
double GetExciteTime3(SpectrumRecord& record, ReportSink& sink) {
    return GetExciteTime3From(record, currentExcitationSource(), sink);
}

double GetExciteTime4(int slot, double* finalFrequency, double* initialFrequency, double* sweepRate,
                      double* delay, double* detectionBandwidth, int durationFromSweep, ReportSink& sink) {
    return GetExciteTime4From(slotRecord(slot), finalFrequency, initialFrequency, sweepRate, delay,
                              detectionBandwidth, durationFromSweep, sink);
}

int GetExciteMaxMinfromScript(double* largerMz, double* smallerMz, int slot, int useGiven,
                              double lowFrequency, double highFrequency, ReportSink& sink) {
    return GetExciteMaxMinfromScriptFrom(largerMz, smallerMz, slotRecord(slot), useGiven, lowFrequency,
                                         highFrequency, sink);
}

// Exactly 0.0 counts as not found, so a negative value such as -1.0 is not reported. With initial
// frequency and sweep rate 0, the line names "Init Freq (KHz), Sweep Rate (Hz / us)"; with none at
// 0 it is empty. The leading newline lets it be appended to another message unconditionally.
std::string missingExcitationLine(double initialFrequency, double finalFrequency, double sweepRate,
                                  double delay) {
    const std::pair<double, const char*> parameters[] = {{initialFrequency, "Init Freq (KHz)"},
                                                         {finalFrequency, "Final Freq (KHz)"},
                                                         {sweepRate, "Sweep Rate (Hz / us)"},
                                                         {delay, "Delay (ms)"}};
    std::string names;
    for (const auto& [value, label] : parameters)
        if (value == 0.0)
            names += std::string(names.empty() ? "" : ", ") + label;
    return names.empty() ? std::string() : "\nExcitation parameters not found: " + names + ".";
}
