/*
 * Builds phase curves from the excitation sweep of the current window and scores candidate phase
 * constants at one frequency. The three Alt builders share integratedDelayFromScript, which
 * fetches the sweep, fills a GroupDelayModel, lets fillIntegratedDelayPhase write the curve and
 * then sets the split point itself. CalculatePhaseOptimizationFreq works apart from the sweep: it
 * takes three neighbouring points of the phased halves and shows the scores on the panel. Both
 * paths depend on the slot globals, and the caller owns the phase array.
 */
#include "transform/commands/phase_builder_commands.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "transform/commands/excitation_commands.h"
#include "transform/phase_builders.h"

#include "program/file_dialogs.h"
#include "program/popup_sink.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"

#include "platform/os/atomic_file.h"
#include "platform/os/paths.h"
#include "platform/os/trace.h"
#include "platform/ui/controls.h"
#include "platform/ui/graph.h"

#include "spectrum/header_text.h"
#include "spectrum/zip_container.h"

#include "panels/phase_optimize.h"

namespace {

// The sweep of the current window's script; valid is false when it gives none.
struct ScriptSweep {
    // NaN marks a value that was not delivered, which leaves zero distinguishable from missing.
    // The test needs isnan, since NaN compares unequal even to itself.
    double highFrequency = std::numeric_limits<double>::quiet_NaN();
    double lowFrequency = std::numeric_limits<double>::quiet_NaN();
    double sweepRate = std::numeric_limits<double>::quiet_NaN();
    double totalDelay = std::numeric_limits<double>::quiet_NaN();
    bool valid() const {
        return !std::isnan(highFrequency) && !std::isnan(lowFrequency) && !std::isnan(sweepRate) &&
               !std::isnan(totalDelay);
    }
};

// The excitation time returned by GetExciteTime is dropped; callers judge the outcome by valid().
// The detection bandwidth is not wanted, hence the null pointer.
ScriptSweep currentScriptSweep(bool quiet) {
    ScriptSweep sweep;
    PopupSink sink;
    GetExciteTime(gCurrentSlot, &sweep.highFrequency, &sweep.lowFrequency, &sweep.sweepRate,
                  &sweep.totalDelay, nullptr, 0, quiet ? 1 : 0, sink);
    return sweep;
}

// A control that cannot be read counts as cleared.
bool checked(int panel, int control) {
    int value = 0;
    return ui::getCtrlVal(panel, control, value) >= 0 && value != 0;
}

enum class AltVariant { Alt, Alt2, Alt4 };

// The variants differ in four places: Alt2 ignores the manual split point, uses the OwnPoint step
// rule and writes the CSV file, while Alt4 puts 0 at the split point and returns the result of the
// check. The array is indexed from a, so it must hold b - a values.
double integratedDelayFromScript(const SpectrumRecord& record, double testFrequency, int a, int b,
                                 double* phase, int panel, AltVariant variant) {
    const bool manual = variant != AltVariant::Alt2 && checked(panel, PHASEOPT_MANUALEXC);
    const ScriptSweep sweep = currentScriptSweep(false);
    os::trace("Total Delay = %f\n", sweep.totalDelay);
    os::trace("sweeprate = %f\n", sweep.sweepRate);
    os::trace("Hi Freq = %f\n", sweep.highFrequency);
    const bool perPoint = checked(panel, PHASEOPT_PERPOINT);

    GroupDelayModel model;
    model.hzPerPoint = record.bandwidth / record.pointCount;
    // With a bandwidth of 1000000 and 1000 points a step is 1000 Hz, and a test frequency of
    // 250400 gives k = 250.
    int k = hdr::roundToInt(testFrequency / model.hzPerPoint);
    // The manual split point replaces k, and the frequency has to follow it, or splitPointPhase
    // would be evaluated away from the point where its value is stored.
    if (manual) {
        k = gManualExcitationValues.splitPoint;
        testFrequency = k * model.hzPerPoint;
    }
    // Moves the frequency onto the grid, 250400 to 250000 in the example above. Alt and Alt2 keep
    // the frequency as given unless the split point is manual.
    if (variant == AltVariant::Alt4)
        testFrequency = k * model.hzPerPoint;
    // The reciprocal of the bandwidth, taken off the total delay below: 1000000 gives 0.000001, so
    // a delay of 0.002 becomes 0.001999.
    const double shift = 1.0 / record.bandwidth;
    model.referenceFrequency = sweep.highFrequency;
    model.sweepRate = sweep.sweepRate;
    model.delay = sweep.totalDelay - shift;
    // A missing frequency makes this comparison false and yields 1.0, which has no effect because
    // valid() rejects the sweep before the model is used.
    model.direction = sweep.highFrequency < sweep.lowFrequency ? -1.0 : 1.0;
    os::trace("Splitpoint = %i and Test freq = %f\n", k, testFrequency);
    os::trace("shift = %.9f\n", shift);
    // Without a sweep, or with the split point outside the window, there is no curve to build.
    if (!sweep.valid() || !phase || k < a || k >= b)
        return 0.0;

    const bool rounds = variant != AltVariant::Alt2;
    if (rounds)
        os::trace("start round 1\n");
    std::string csv;
    // The text is collected for Alt2 alone; the other variants pass null and csv stays empty.
    fillIntegratedDelayPhase(model, a, b, k, perPoint,
                             variant == AltVariant::Alt2 ? DelayStepRule::OwnPoint : DelayStepRule::SplitSide,
                             phase, variant == AltVariant::Alt2 ? &csv : nullptr);
    if (rounds) {
        os::trace("finished round 1\n");
        os::trace("finished round 2\n");
    }
    const double splitValue = variant == AltVariant::Alt4 ? 0.0 : splitPointPhase(model, testFrequency);
    // Written after the fill so that this value is the one that stands at the split point. The
    // range test above keeps the index inside the array: a = 100 and k = 250 address element 150.
    phase[k - a] = splitValue;
    os::trace("Splitpoint = %i and Test freq = %f\n", k - a, testFrequency);

    if (variant == AltVariant::Alt2) {
        const std::string path = os::joinPath(temporaryFolder(currentReaderSettings()), kPhaseDiffFileName);
        // A failed write is reported and nothing more; the curve is complete by now and the split
        // value is still returned.
        if (os::writeFileAtomically(path, csv) != 0)
            showFileWriteError(path, os::lastWriteFailureCause());
    }
    if (variant == AltVariant::Alt4)
        return checkIntegratedDelayPhase(model, a, b, k, phase);
    return splitValue;
}

} // namespace

double CalculateFirstOrderDelayAlt(SpectrumRecord record, double testFrequency, int a, int b, double* phase,
                                   int panel) {
    return integratedDelayFromScript(record, testFrequency, a, b, phase, panel, AltVariant::Alt);
}

double CalculateFirstOrderDelayAlt2(SpectrumRecord record, double testFrequency, int a, int b, double* phase,
                                    int panel) {
    return integratedDelayFromScript(record, testFrequency, a, b, phase, panel, AltVariant::Alt2);
}

double CalculateFirstOrderDelayAlt4(SpectrumRecord record, double testFrequency, int a, int b, double* phase,
                                    int panel) {
    return integratedDelayFromScript(record, testFrequency, a, b, phase, panel, AltVariant::Alt4);
}

double CalculateFirstOrderDelay(double frequency) {
    const ScriptSweep sweep = currentScriptSweep(false);
    if (!sweep.valid())
        return 0.0;
    // Calls the overload that takes the sweep explicitly. The total delay goes in whole here,
    // without the reciprocal bandwidth that the builders subtract.
    return CalculateFirstOrderDelay(frequency, sweep.highFrequency, sweep.sweepRate, sweep.totalDelay);
}

double CalculatePhaseOptimizationFreq(int panel, int useGivenFrequency, double frequency) {
    // Done before the tests below, so the control stays dimmed even when the function returns
    // early.
    ui::setCtrlDimmed(panel, PHASEOPT_SPARE, true);
    const double start = ui::ctrlDouble(panel, PHASEOPT_STARTRAD);
    const double step = ui::ctrlDouble(panel, PHASEOPT_STEP);
    const int count = ui::ctrlInt(panel, PHASEOPT_COUNT);
    const double f = useGivenFrequency != 0 ? frequency : ui::ctrlDouble(panel, PHASEOPT_TESTFREQ);

    SpectrumSlot* current = currentSpectrumSlot();
    if (!current || gPhaseSlot < 0 || gPhaseSlot >= kSpectrumSlotCount)
        return 0.0;
    const SpectrumRecord& record = commandRecord(*current);
    const SpectrumRecord& phased = gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)].spectrum;
    // The step comes from the current record while the points come from the phased one, so p
    // addresses the intended frequency when both have the same bandwidth and point count.
    const double h = record.bandwidth / record.pointCount;
    const int p = hdr::roundToInt(f / h);
    // The number of points present in both halves. The last index read is p + 1, so with 1000
    // points held and counted p may run from 1 to 998.
    const auto held = static_cast<int>(std::min(phased.phasedRe.size(), phased.phasedIm.size()));
    // The parabola needs both neighbours of the point inside the spectrum.
    if (!(h > 0.0) || p < 1 || p + 1 >= std::min(held, phased.pointCount))
        return 0.0;
    float re[3];
    float im[3];
    // Element 1 is the point itself and 0 and 2 are its neighbours: p = 250 copies points 249, 250
    // and 251.
    for (int i = 0; i < 3; ++i) {
        re[i] = phased.phasedRe[static_cast<std::size_t>(p - 1 + i)];
        im[i] = phased.phasedIm[static_cast<std::size_t>(p - 1 + i)];
    }
    const FrequencyConstantScores scores = scoreConstantsAtPoint(re, im, start, step, count);

    // Without candidates the plot is skipped, but the controls below are still enabled and receive
    // the best values from the result.
    if (!scores.constants.empty())
        ui::plotXYCopy(panel, PHASEOPT_ABSGRAPH, scores.constants, scores.scores, ui::VAL_THIN_LINE,
                       ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_RED);
    ui::setCtrlDimmed(panel, PHASEOPT_REFINE, false);
    ui::setCtrlDimmed(panel, PHASEOPT_BESTCONST, false);
    ui::setCtrlDimmed(panel, PHASEOPT_BESTSCORE, false);
    ui::setCtrlVal(panel, PHASEOPT_BESTCONST, scores.bestConstant);
    ui::setCtrlVal(panel, PHASEOPT_BESTSCORE, scores.bestScore);
    return scores.bestConstant;
}
