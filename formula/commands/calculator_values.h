#pragma once
// What the hit assignment reads from the two formula calculators (MOLECAL, MOLECALUNO): the
// user elements' masses and symbols and "Ignore Overlimit", and the sink of its trace lines.
//
// Everything runs on the user-interface thread.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formula/hit_assignment.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// The sink of the assignment's trace lines: a message with an empty title is a trace line,
// written as it stands (os::trace); any other message is shown as a popup.
class TraceSink final : public ReportSink {
public:
    void message(std::string_view title, std::string_view text) override;
};

// The user-element masses of MOLECAL while it is loaded, else of MOLECALUNO (zeros when
// neither is loaded), and over-limit reporting: on unless "Ignore Overlimit" is on in MOLECAL
// (when it is loaded and can be read), else in MOLECALUNO; on when neither can be read.
HitAssignmentOptions hitAssignmentOptionsFromPanels();
// The six user-element symbols of MOLECAL; an empty one (or MOLECAL not loaded) gives "??".
std::array<std::string, kFormulaUserElementCount> seriesCalculatorUserSymbols();

// CalculateTheorMass with the user masses of the calculators.
double CalculateTheorMass(KendrickRecord& record, std::int32_t positive);
// The element masses, MOLECALUNO_USER_MASS_1 to _6 (zeros when the single-peak calculator is
// not loaded) and the electron mass. Returns 0.
int FillInMasslist2(FormulaMassTable& table);
