#pragma once
// The excitation readers as the commands call them: by window slot, with the manual excitation
// of the phase constant search (gManualExcitation, gManualExcitationValues) in place of the script
// where it applies. Each is its engine (transform/excitation_script.h, the same name with
// "From") on the slot's record; a slot outside the table gives no record, which reads as a file
// that cannot be opened. Everything runs on the user-interface thread.
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

#include <string>

// GetExciteTimeFrom on the slot's record with the program's manual excitation.
double GetExciteTime(int slot, double* finalFrequency, double* initialFrequency, double* sweepRate,
                     double* delay, double* detectionBandwidth, int durationFromSweep, int quiet,
                     ReportSink& sink);

// GetExciteTime2From on the slot's record with the program's manual excitation.
double GetExciteTime2(int slot, double* finalFrequency, double* initialFrequency, double* sweepRate,
                      double* delay, double* detectionBandwidth, ReportSink& sink);

// GetExciteTime3From with the program's manual excitation.
double GetExciteTime3(SpectrumRecord& record, ReportSink& sink);

// GetExciteTime4From on the slot's record (it never takes the manual excitation).
double GetExciteTime4(int slot, double* finalFrequency, double* initialFrequency, double* sweepRate,
                      double* delay, double* detectionBandwidth, int durationFromSweep, ReportSink& sink);

// GetExciteMaxMinfromScriptFrom on the slot's record.
int GetExciteMaxMinfromScript(double* largerMz, double* smallerMz, int slot, int useGiven,
                              double lowFrequency, double highFrequency, ReportSink& sink);

// The line a refusal to phase adds after its text: the excitation parameters that were not
// found (zero), by the labels of the phasing panels that take them, or "" when none is missing.
std::string missingExcitationLine(double initialFrequency, double finalFrequency, double sweepRate,
                                  double delay);
