/*
 * Serves two panels whose controls are the working state: the calculator on the manual phasing
 * panel (MPHASE_ controls) and the phase-parameter panel (PHASEMAN_ controls). Each command reads
 * its fields afresh, converts them for the transform functions and writes the results back in the
 * units of the labels. Values travel from the parameter panel to the calculator with
 * FillPanel_callback, and from the calculator to the phasing knobs with applyTerms, which then has
 * the phase recalculated. The search and the bandwidth display also need the record that
 * gPhaseSlot selects, and do nothing without it.
 */
#include "transform/commands/phase_parameter_panel.h"

#include "program/transform_state.h"
#include "transform/commands/manual_phase_panel.h"
#include "transform/phase_parameters.h"

#include "program/file_dialogs.h"
#include "program/program_handles.h"
#include "windows/spectrum_window.h"

#include "program/spectrum_state.h"

#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/phase.h"
#include "platform/os/regular_file.h"

#include <cerrno>
#include <cstddef>
#include <fstream>

namespace {

// The phase window's record, or null when no phasing set is open.
SpectrumRecord* phaseRecord() {
    // The range is tested before the slot is indexed, because gPhaseSlot may hold a number that is
    // no slot at all.
    if (gPhaseSlot < 0 || gPhaseSlot >= kSpectrumSlotCount)
        return nullptr;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)];
    // A number in range is not enough: a slot that is not in use gives null too, so callers test
    // only the pointer.
    return slot.inUse != 0 ? &slot.spectrum : nullptr;
}

// ---------------------------------------------------------------- the calculator

struct CalculatorValues {
    // The calculator's fields in Hz, s and Hz/s, whatever units the panel shows; code that writes
    // one back to the panel must convert it again.
    double initialHz = 0.0;
    double finalHz = 0.0;
    double exciteTimeS = 0.0;
    double rateHzPerS = 0.0;
    double delayS = 0.0;
    int useDelayF = 0;
    double bandwidthHz = 0.0;
};

CalculatorValues readCalculator(int panel) {
    CalculatorValues v;
    v.initialHz = ui::ctrlDouble(panel, MPHASE_INITFREQ) * 1000.0;
    v.finalHz = ui::ctrlDouble(panel, MPHASE_FINALFREQ) * 1000.0;
    v.exciteTimeS = ui::ctrlDouble(panel, MPHASE_EXTIME) / 1000.0;
    // Hz/us times 1e6 gives Hz/s, so a field of 150 becomes 1.5e8 Hz/s.
    v.rateHzPerS = ui::ctrlDouble(panel, MPHASE_SWEEP) * 1.0e6;
    v.delayS = ui::ctrlDouble(panel, MPHASE_DELAY) / 1000.0;
    v.useDelayF = ui::ctrlInt(panel, MPHASE_DELAYF) != 0 ? 1 : 0;
    v.bandwidthHz = ui::ctrlDouble(panel, MPHASE_BANDWIDTH) * 1000.0;
    return v;
}

// Computes the terms from the rate, the delay, the delay flag and the bandwidth only. The
// excitation time and the band limits do not enter, so a caller that derives the rate has to store
// it in v before calling this.
void showCalculatorTerms(int panel, const CalculatorValues& v) {
    const PhaseTerms terms = calculatorPhaseTerms(v.rateHzPerS, v.delayS, v.useDelayF, v.bandwidthHz);
    ui::setCtrlVal(panel, MPHASE_ACALC, terms.a);
    ui::setCtrlVal(panel, MPHASE_BCALC, terms.b);
    ui::setCtrlVal(panel, MPHASE_CCALC, terms.c);
}

// Takes the terms from the result fields, not from a new calculation, so values typed over or
// copied in by FillPanel_callback are applied as they stand. A goes into two controls, MPHASE_A
// and MPHASE_SECOND. Without the constant, MPHASE_ZERO keeps the value already set there.
int applyTerms(int panel, bool withConstant) {
    const double a = ui::ctrlDouble(panel, MPHASE_ACALC);
    ui::setCtrlVal(panel, MPHASE_A, a);
    ui::setCtrlVal(panel, MPHASE_SECOND, a);
    ui::setCtrlVal(panel, MPHASE_FIRST, ui::ctrlDouble(panel, MPHASE_BCALC));
    if (withConstant)
        ui::setCtrlVal(panel, MPHASE_ZERO, ui::ctrlDouble(panel, MPHASE_CCALC));
    // The manual phasing panel recalculates the phase from its knobs.
    recalculateManualPhase(panel, MPHASE_SECOND);
    // The knobs have to be set before the recalculation above, which works from them.
    return 0;
}

// ---------------------------------------------------------------- the phase-parameter panel

// Dims the field the switch derives: the sweep rate in Use Time, the excitation time in Use
// Sweeprate.
void applyMode(int panel) {
    // Exactly one of the two fields is dimmed at a time, and it is the one that calculate
    // overwrites in the same mode.
    const bool sweepEntered = ui::ctrlInt(panel, PHASEMAN_MODE) == kPhaseParamUseSweepRate;
    ui::setCtrlDimmed(panel, PHASEMAN_EXTIME, sweepEntered);
    ui::setCtrlDimmed(panel, PHASEMAN_SWEEP, !sweepEntered);
}

void showRecordBandwidth(int panel) {
    // The record holds Hz and the field shows kHz: 500000 Hz is shown as 500. Without a phase
    // window the field keeps its value.
    if (const SpectrumRecord* record = phaseRecord())
        ui::setCtrlVal(panel, PHASEMAN_BANDWIDTH, record->bandwidth / 1000.0);
}

// Derives the missing one of excitation time and sweep rate, then A and B. The rate stays in Hz/us
// here, as the field shows it, and becomes Hz/s only for calculatorPhaseTerms.
void calculate(int panel) {
    const int mode = ui::ctrlInt(panel, PHASEMAN_MODE);
    double exciteTimeMs = ui::ctrlDouble(panel, PHASEMAN_EXTIME);
    double rateHzPerUs = ui::ctrlDouble(panel, PHASEMAN_SWEEP);
    const double delayS = ui::ctrlDouble(panel, PHASEMAN_DELAY) / 1000.0;
    const double initialHz = ui::ctrlDouble(panel, PHASEMAN_INITFREQ) * 1000.0;
    const double finalHz = ui::ctrlDouble(panel, PHASEMAN_FINALFREQ) * 1000.0;
    showRecordBandwidth(panel);
    // The derived value is put into the same local variable the field was read into, so the terms
    // below use a matching pair of time and rate in either mode.
    if (mode == kPhaseParamUseSweepRate) {
        // The time comes back in seconds and is shown in ms: 0.02 s becomes 20.
        exciteTimeMs = bandSweepTime(initialHz, finalHz, rateHzPerUs) * 1000.0;
        ui::setCtrlVal(panel, PHASEMAN_EXTIME, exciteTimeMs);
    } else {
        rateHzPerUs = bandSweepRate(initialHz, finalHz, exciteTimeMs / 1000.0);
        ui::setCtrlVal(panel, PHASEMAN_SWEEP, rateHzPerUs);
    }
    // The delay flag and the bandwidth are passed as 0, so neither control of the panel influences
    // A and B here; iterate does read both.
    const PhaseTerms terms = calculatorPhaseTerms(rateHzPerUs * 1.0e6, delayS, 0, 0.0);
    ui::setCtrlVal(panel, PHASEMAN_ACALC, terms.a);
    ui::setCtrlVal(panel, PHASEMAN_BCALC, terms.b);
    // No constant is calculated here, so one found by an earlier iterate is cleared rather than
    // left beside terms it was not searched with.
    ui::setCtrlVal(panel, PHASEMAN_CCALC, 0.0);
}

// Searches the constant for the parameters now on the panel, shows it, and redraws the phase
// window. It ends without a message when there is no phase window or its phased halves are too
// short.
void iterate(int panel) {
    SpectrumRecord* record = phaseRecord();
    if (record == nullptr)
        return;
    // The search reads both phased halves over the band.
    const auto n = static_cast<std::size_t>(record->pointCount > 0 ? record->pointCount : 0);
    // Both halves must reach pointCount. A negative pointCount was taken as 0 above, since the
    // cast would otherwise turn it into a huge length.
    if (n == 0 || record->phasedRe.size() < n || record->phasedIm.size() < n)
        return;

    PhaseParameterInputs inputs;
    inputs.mode = ui::ctrlInt(panel, PHASEMAN_MODE);
    inputs.initialHz = ui::ctrlDouble(panel, PHASEMAN_INITFREQ) * 1000.0;
    inputs.finalHz = ui::ctrlDouble(panel, PHASEMAN_FINALFREQ) * 1000.0;
    inputs.delayS = ui::ctrlDouble(panel, PHASEMAN_DELAY) / 1000.0;
    inputs.exciteTimeS = ui::ctrlDouble(panel, PHASEMAN_EXTIME) / 1000.0;
    inputs.useDelayF = ui::ctrlInt(panel, PHASEMAN_DELAYF) != 0 ? 1 : 0;
    inputs.bandwidthHz = ui::ctrlDouble(panel, PHASEMAN_BANDWIDTH) * 1000.0;
    // Unlike the rate in CalculatorValues, this one is handed over in Hz/us, unconverted.
    inputs.sweepRateHzPerUs = ui::ctrlDouble(panel, PHASEMAN_SWEEP);

    const PhaseSearchResult found =
        iteratePhaseParameters(*record, inputs, gWorkerCount, gPhaseSearchWorkspace);
    ui::setCtrlVal(panel, PHASEMAN_CCALC, found.constant);

    // The phase window is made the current one before it is redrawn, so the current slot and the
    // current record always change together here.
    const int index = gPhaseSlot;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    gCurrentSlot = index;
    gCurrentRecord = &slot.spectrum;
    // Only a slot that has a panel is redrawn; the search result stands in the constant field
    // either way.
    if (slot.panel > 0)
        Update_Display(slot, index);
}

// Each value is optional: one that the file did not give leaves its field as it was, so a file
// with only a delay changes the delay and, with a phase window open, the bandwidth.
void loadThermoValues(int panel, const ThermoPhaseParameters& values) {
    if (values.delayMs)
        ui::setCtrlVal(panel, PHASEMAN_DELAY, *values.delayMs);
    if (values.initialKHz)
        ui::setCtrlVal(panel, PHASEMAN_INITFREQ, *values.initialKHz);
    if (values.finalKHz)
        ui::setCtrlVal(panel, PHASEMAN_FINALFREQ, *values.finalKHz);
    // A time from the file counts as the entered value, so the mode goes to Use Time and the next
    // calculate derives the rate from it instead of overwriting it.
    if (values.exciteTimeMs) {
        ui::setCtrlVal(panel, PHASEMAN_EXTIME, *values.exciteTimeMs);
        ui::setCtrlVal(panel, PHASEMAN_MODE, kPhaseParamUseTime);
    }
    showRecordBandwidth(panel);
}

} // namespace

int UseSweepTime_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                          int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    CalculatorValues v = readCalculator(panel);
    // The derived time is for display only; the terms depend on the rate, which was read from the
    // panel and is unchanged.
    v.exciteTimeS = sweepTimeFromRate(v.initialHz, v.finalHz, v.rateHzPerS);
    ui::setCtrlVal(panel, MPHASE_EXTIME, v.exciteTimeS * 1000.0);
    showCalculatorTerms(panel, v);
    return 0;
}

int UseExciteTime_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                           int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    CalculatorValues v = readCalculator(panel);
    // The new rate has to be in v before showCalculatorTerms runs, as A, B and C are computed from
    // it.
    v.rateHzPerS = sweepRateFromTime(v.initialHz, v.finalHz, v.exciteTimeS);
    ui::setCtrlVal(panel, MPHASE_SWEEP, v.rateHzPerS / 1.0e6);
    showCalculatorTerms(panel, v);
    return 0;
}

int ApplyPhase_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                        int /*eventData2*/) {
    return event == ui::EVENT_COMMIT ? applyTerms(panel, true) : 0;
}

int ApplyPhase2_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                         int /*eventData2*/) {
    return event == ui::EVENT_COMMIT ? applyTerms(panel, false) : 0;
}

int FillPanel_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                       int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // The values come from the parameter panel, while panel is the one holding the button and
    // receives them.
    const int from = gPhaseParamPanel;
    struct Pair {
        int source;
        int target;
    };
    // Source and target fields share their units, so the numbers are copied without conversion. A
    // pair added here must be of double controls, because the loop reads them with ctrlDouble.
    static constexpr Pair kFields[] = {
        {PHASEMAN_INITFREQ, MPHASE_INITFREQ}, {PHASEMAN_FINALFREQ, MPHASE_FINALFREQ},
        {PHASEMAN_DELAY, MPHASE_DELAY},       {PHASEMAN_EXTIME, MPHASE_EXTIME},
        {PHASEMAN_SWEEP, MPHASE_SWEEP},       {PHASEMAN_ACALC, MPHASE_ACALC},
        {PHASEMAN_BCALC, MPHASE_BCALC},       {PHASEMAN_CCALC, MPHASE_CCALC},
    };
    for (const Pair& p : kFields)
        ui::setCtrlVal(panel, p.target, ui::ctrlDouble(from, p.source));
    // The delay flag is an integer control and therefore stands outside the table.
    ui::setCtrlVal(panel, MPHASE_DELAYF, ui::ctrlInt(from, PHASEMAN_DELAYF));
    // The bandwidth is taken from the record, not from the parameter panel's field, which may be
    // out of date or typed over.
    if (const SpectrumRecord* record = phaseRecord())
        ui::setCtrlVal(panel, MPHASE_BANDWIDTH, record->bandwidth / 1000.0);
    return 0;
}

namespace {

// Asks for a file of Thermo phase parameters and loads its values into the panel; a file that
// cannot be read is refused with the reason and the panel keeps its values.
void loadThermoParameterFile(int panel) {
    std::string path;
    const int status = FileSelectPopupinThread(path, "Select File with Thermo Phase Parameters.", "*.txt",
                                               "*.*", ui::VAL_LOAD_BUTTON);
    // Every status other than 1 leaves the panel untouched.
    if (status != 1)
        return;
    // Only a regular file of at most 1 MiB with lines of at most 64 KiB is read; what else
    // was picked, or a file that may not be read, is refused with the reason, and the panel
    // keeps its values.
    std::string text;
    const os::TextFileStatus read = os::readCappedTextFile(path, text);
    if (read != os::TextFileStatus::Read) {
        // errno belongs to the read just made, so it is used at once, before another call can
        // change it.
        ui::messagePopup("File Error", os::fileRefusalText(path, os::textFileRefusal(read, errno)));
        return;
    }
    loadThermoValues(panel, parseThermoPhaseParameters(text));
}

} // namespace

int ThermoLoad2_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                         int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        loadThermoParameterFile(panel);
    return 0;
}

int PhaseManual_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                         int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    switch (control) {
    case PHASEMAN_CLOSE:
        ui::hidePanel(panel);
        break;
    case PHASEMAN_CALCULATE:
        calculate(panel);
        break;
    case PHASEMAN_LOAD:
        loadThermoParameterFile(panel);
        // Loading may have switched the mode to Use Time, so the dimming is set again from the
        // switch; after a cancelled load this just repeats the present state.
        applyMode(panel);
        break;
    case PHASEMAN_MODE:
        applyMode(panel);
        break;
    case PHASEMAN_OPTIMIZE:
        iterate(panel);
        break;
    // Commits of the plain value fields end here: their contents are read only when a command such
    // as Calculate or Iterate runs.
    default:
        break;
    }
    return 0;
}

void registerPhaseParameterCallbacks() {
    ui::registerControlCallback("UseSweepTime_callback", UseSweepTime_callback);
    ui::registerControlCallback("UseExciteTime_callback", UseExciteTime_callback);
    ui::registerControlCallback("ApplyPhase_callback", ApplyPhase_callback);
    ui::registerControlCallback("ApplyPhase2_callback", ApplyPhase2_callback);
    ui::registerControlCallback("FillPanel_callback", FillPanel_callback);
    ui::registerControlCallback("PhaseManual_callback", PhaseManual_callback);
}
