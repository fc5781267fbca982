/*
 * Subtracts a background trace from the phased one over the length of the excitation, and keeps
 * the grid of candidate phase constants in step with its panel fields. SubtractFile finds both
 * records through gPhaseSlot and gBackgroundSlot and answers with a status code, changing data
 * only once its tests have passed. recalculatePhaseGrid, reached through
 * UpdateSinglePhase_Callback, derives radians and step from the degree and count fields and dims
 * the controls that need a step.
 */
#include "transform/commands/phase_commands.h"

#include "program/transform_state.h"
#include "transform/commands/excitation_commands.h"

#include "program/popup_sink.h"
#include "program/program_handles.h"

#include "program/spectrum_state.h"

#include "platform/ui/controls.h"
#include "platform/ui/events.h"

#include "panels/phase.h"
#include "panels/phase_optimize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace {

// The slot of a window index, or null when the index names no slot of the table.
SpectrumSlot* slotAt(int index) {
    // This also covers -1, the value SubtractFile leaves in gBackgroundSlot when it is done.
    if (index < 0 || index >= kSpectrumSlotCount)
        return nullptr;
    return &gSpectrumSlots[static_cast<std::size_t>(index)];
}

// For example, 90 degrees give 1.5708.
double radians(double degrees) {
    return degrees / 360.0 * 2.0 * std::numbers::pi;
}

} // namespace

int SubtractFile() {
    SpectrumSlot* phased = slotAt(gPhaseSlot);
    SpectrumSlot* background = slotAt(gBackgroundSlot);
    if (!phased || !background)
        return kSubtractCountsDiffer;

    PopupSink sink;
    // The null pointers skip the sweep details; the duration is all that is needed.
    const double exciteTime =
        GetExciteTime(gPhaseSlot, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, sink);
    SpectrumRecord& data = phased->spectrum;
    const SpectrumRecord& base = background->spectrum;
    // Two samples per hertz of bandwidth and second: 0.001 s at 1000000 Hz gives 2000. Rounding up
    // includes a partly covered last sample.
    const double samples = std::ceil(2.0 * exciteTime * data.bandwidth);

    if (data.pointCount != base.pointCount)
        return kSubtractCountsDiffer;
    // Compared as doubles, before the conversion to an index type further down, so an oversized
    // duration is refused while it can still be represented.
    if (samples > static_cast<double>(data.pointCount))
        return kSubtractExcitationTooLong;
    // No duration (an unreadable script gives -1.0): nothing to subtract, and the background
    // stays for a later attempt.
    if (!(samples > 0.0))
        return kSubtractNoExcitation;

    // The traces may hold fewer samples than pointCount says, so the shorter one limits the loop.
    const std::size_t held = std::min(data.samples.size(), base.samples.size());
    const std::size_t n = std::min(static_cast<std::size_t>(samples), held);
    float* x = data.samples.data();
    const float* b = base.samples.data();
    for (std::size_t k = 0; k < n; ++k)
        x[k] -= b[k];

    // Cleared after success alone. A second call then stops at the slot test and cannot subtract
    // the same background twice.
    gBackgroundSlot = -1;
    // Done with the background: "Subtract Background File" is cleared for the next run.
    if (gPhaseOptionsPanel > 0)
        ui::setCtrlVal(gPhaseOptionsPanel, PHASE_BASEFILE, 0);
    return kSubtractDone;
}

void recalculatePhaseGrid(int panel, int control) {
    if (control != PHASEOPT_STARTDEG && control != PHASEOPT_ENDDEG && control != PHASEOPT_COUNT)
        return;
    if (control == PHASEOPT_STARTDEG)
        ui::setCtrlVal(panel, PHASEOPT_STARTRAD, radians(ui::ctrlDouble(panel, PHASEOPT_STARTDEG)));
    // A changed start converts the end as well, so the span below rests on the degree fields for
    // both.
    if (control == PHASEOPT_STARTDEG || control == PHASEOPT_ENDDEG)
        ui::setCtrlVal(panel, PHASEOPT_ENDRAD, radians(ui::ctrlDouble(panel, PHASEOPT_ENDDEG)));

    // Starts at 0 so that a failed read ends up as a grid without a step.
    int count = 0;
    ui::getCtrlVal(panel, PHASEOPT_COUNT, count);
    // Read back from the radian fields, so the conversions above must come first. From 0 to 360
    // degrees with 100 constants the step is 0.0628, and the last constant lies one step short of
    // the end.
    const double span = ui::ctrlDouble(panel, PHASEOPT_ENDRAD) - ui::ctrlDouble(panel, PHASEOPT_STARTRAD);
    // A grid without constants has no step.
    const double step = count >= 1 ? span / count : 0.0;
    ui::setCtrlVal(panel, PHASEOPT_STEP, step);

    ui::setCtrlDimmed(panel, PHASEOPT_SPARE, true);
    // Equal start and end also give exactly zero, so that grid is dimmed like an empty one.
    const bool noStep = step == 0.0;
    ui::setCtrlDimmed(panel, PHASEOPT_OPTFREQ, noStep);
    ui::setCtrlDimmed(panel, PHASEOPT_SPARE_2, noStep);
}

int UpdateSinglePhase_Callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                               int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        recalculatePhaseGrid(panel, control);
    return 0;
}
