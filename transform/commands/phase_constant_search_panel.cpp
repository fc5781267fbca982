/*
 * Turns the commits of the phase-optimisation and manual-excitation panels into searches, an Apply
 * and a CSV export. A search leaves its phase curve in the phase window's record; Apply then
 * combines that curve with the phased halves into absorption and dispersion, can send them through
 * a second transform, corrects the roll and redraws both windows. The searches and Apply share the
 * phasing set's slots and the flag gPhaseOptRunning, which turns away commands arriving from
 * events processed meanwhile. The manual-excitation callbacks swap the two panels and keep
 * gManualExcitation in step with the box.
 */
#include "transform/commands/phase_constant_search_panel.h"
#include "transform/commands/phase_constant_search_runs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <string>

#include "transform/apodization.h"
#include "transform/commands/apodization_commands.h"
#include "transform/commands/phase_builder_commands.h"
#include "transform/commands/phase_commands.h"
#include "transform/commands/phase_model_commands.h"
#include "transform/commands/phasing_set.h"
#include "transform/fourier_transform.h"
#include "transform/phase_constant_search.h"
#include "transform/phase_model.h"

#include "windows/plot_menu.h"
#include "windows/spectrum_window.h"

#include "program/file_dialogs.h"
#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "spectrum/calibration_law.h"
#include "spectrum/signal_utils.h"

#include "panels/phase.h"
#include "panels/phase_optimize.h"
#include "panels/plotting.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool checked(int panel, int control) {
    return ui::ctrlInt(panel, control) != 0;
}

// Marks a search or Apply as running for its lifetime, so that the commands reached from the
// events it processes are ignored.
class RunningGuard {
public:
    // The flag is a plain 0 or 1 and not a depth count, so guards must not nest: the end of an
    // inner one would clear the flag while the outer command still runs.
    RunningGuard() { gPhaseOptRunning = 1; }
    ~RunningGuard() { gPhaseOptRunning = 0; }
    // A copy would clear the flag at its own end, before the command that set it is over.
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
};

// The whole point below a converted m/z, held to what an index can name; a conversion that is
// not a number (as for m/z 0) names no point.
int floorPoint(double point) {
    // Converting a NaN to int is undefined behaviour, and std::clamp would pass it through, so it
    // is taken out first.
    if (std::isnan(point))
        return -1;
    // The upper bound 2.0e9 still fits a 32-bit int, so the cast is defined even for an infinite
    // point. For example 1234.7 gives 1234, and -5.2 floors to -6 and is held at -1.
    return static_cast<int>(std::clamp(std::floor(point), -1.0, 2.0e9));
}

// Slot number and record pointer are set together because other code reads either one; a negative
// index means no current spectrum and gives a null record.
void makeCurrent(int index) {
    gCurrentSlot = index;
    gCurrentRecord = index >= 0 ? &gSpectrumSlots[static_cast<std::size_t>(index)].spectrum : nullptr;
}

// Refine is dimmed because it narrows around the last best constant; the next window search
// enables it again. The panel is hidden and stays loaded, so its field values survive.
void closePanel(int panel) {
    ui::setCtrlVisible(panel, PHASEOPT_PROGRESS, false);
    ui::setCtrlDimmed(panel, PHASEOPT_REFINE, true);
    ui::setCtrlVal(panel, PHASEOPT_CLOSED, 1);
    ui::hidePanel(panel);
}

int optimize(int panel) {
    if (!phaseConstantSearchSetReady())
        return -1;
    // The box is read here and again after the search, because the user can change it through
    // events processed meanwhile; being set at either moment is enough to apply.
    const bool autoApply = checked(panel, PHASEOPT_AUTOAPPLY);
    ui::setCtrlDimmed(panel, PHASEOPT_APPLY, true);

    makeCurrent(gPhaseSlot);
    SpectrumSlot& phased = gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)];
    ui::setActivePanel(phased.panel);
    zoomIn();
    zoomLast();

    SpectrumRecord& record = phased.spectrum;
    const int n = record.pointCount;
    // The old curve is dropped before the search, so a point the search does not reach has phase 0
    // and no value left from an earlier run.
    record.phaseCurve = sig::DoubleArray::zeros(static_cast<std::size_t>(n));
    {
        // The block ends the guard before the automatic Apply below, which sets up a guard of its
        // own.
        RunningGuard running;
        BatchCalculatePhaseOptimization(panel, n, &record);
    }
    if (record.phaseCurve.size() > 0)
        os::trace("panels[phased_data].spectrum.phase = %f\n", record.phaseCurve[0]);

    ui::setCtrlDimmed(panel, PHASEOPT_APPLY, false);
    if (autoApply || checked(panel, PHASEOPT_AUTOAPPLY))
        applyPhaseConstantSearch(panel);
    return 0;
}

// The second transform of Apply with the options of "Phasing the Data" (gPhaseOptionsPanel).
void transformAgain(SpectrumSlot& phasedSlot, SpectrumSlot& companionSlot, int n) {
    // The parameter n is the point count from before this transform. Zero filling may change
    // p.pointCount, so the steps after it take their lengths from the record or the arrays.
    SpectrumRecord& p = phasedSlot.spectrum;
    SpectrumRecord& q = companionSlot.spectrum;
    const int options = gPhaseOptionsPanel;
    const bool timeFft = gFftSpeed != 0;
    // The preview leaves out point 0: the span starts at sample 1 and holds n - 1 values, hence
    // the need for at least two points and an array of n.
    if (n > 1 && p.samples.size() >= static_cast<std::size_t>(n))
        ui::yGraphPopup("Check Phasing",
                        std::span<const float>(p.samples.data() + 1, static_cast<std::size_t>(n - 1)));

    const int removeDc = ui::ctrlInt(options, PHASE_BASELINE);
    const int apodization = ui::ctrlInt(options, PHASE_APOD);
    const int process = ui::ctrlInt(options, PHASE_PROCESS);
    const int fills = ui::ctrlInt(options, PHASE_FILLS);
    const int excludeExcite = ui::ctrlInt(options, PHASE_ESWITCH);

    // The phase window's data goes back to the time domain first, because the apodization and zero
    // filling below act on a transient; the chosen process then transforms forward again.
    InvFourier_Transform_Phased(&p, timeFft);
    ui::yGraphPopup("Time 2?", std::span<const float>(p.samples.data(), p.samples.size()));

    PopupSink sink;
    switch (apodization) {
    case kHalfNone:
        os::trace("No Apod\n");
        break;
    case kHalfHann:
        // The half window serves absorption, complex division and any run with the baseline
        // option. The remaining processes take the Hann window of applyApodization, whose length
        // is held to the smaller of array size and point count so that it stays inside the array.
        if (process == kPipelineAbsorption || process == kPipelineComplexDivision || removeDc != 0) {
            HalfApod(&p, kHalfHann, excludeExcite, sink);
            HalfApod(&q, kHalfHann, excludeExcite, sink);
        } else {
            applyApodization(p.samples.data(),
                             std::min(p.samples.size(), static_cast<std::size_t>(p.pointCount)),
                             Apodization::Hann);
        }
        break;
    case kHalfHamming:
        os::trace("Half Hamming Apod\n");
        HalfApod(&p, kHalfHamming, excludeExcite, sink);
        HalfApod(&q, kHalfHamming, excludeExcite, sink);
        break;
    case kHalfBlackmanHarris:
        os::trace("Half Blackman-Harris\n");
        HalfApod(&p, kHalfBlackmanHarris, excludeExcite, sink);
        HalfApod(&q, kHalfBlackmanHarris, excludeExcite, sink);
        break;
    default:
        break;
    }
    // Filling has to come before the forward transforms, and both windows get the same number of
    // fills so that their lengths stay comparable for the processes that combine them.
    if (fills > 0) {
        Zerofill(p, fills);
        Zerofill(q, fills);
    }

    switch (process) {
    case kPipelineMagnitude:
        Fourier_Transform(&p, timeFft);
        Fourier_Transform(&q, timeFft);
        p.domain = kDomainFrequency;
        q.domain = kDomainFrequency;
        phasedSlot.xAxisMode = 3;
        companionSlot.xAxisMode = 3;
        break;
    case kPipelineAbsorption: {
        os::trace("entering Fourier_transform_phased1\n");
        os::trace("Numpoints23 = %i\n", n);
        Fourier_Transform_Phased(&p, 0, timeFft);
        // One transform serves both windows here: its real half becomes the phase window's samples
        // and its imaginary half the companion's, replacing what the companion held. The companion
        // takes over the point count because filling may have changed it.
        p.samples = sig::FloatArray::copyOf(p.phasedRe.data(), p.phasedRe.size());
        q.samples = sig::FloatArray::copyOf(p.phasedIm.data(), p.phasedIm.size());
        q.pointCount = p.pointCount;
        p.domain = kDomainFrequency;
        q.domain = kDomainFrequency;
        break;
    }
    case kPipelineComplexDivision: {
        Fourier_Transform_Phased(&p, 0, timeFft);
        Fourier_Transform_Phased(&q, 0, timeFft);
        // The shortest of the four halves sets the length, so the loop reads none of them past its
        // end: sizes 1024, 1024, 512 and 512 give m = 512.
        const std::size_t m =
            std::min({p.phasedRe.size(), p.phasedIm.size(), q.phasedRe.size(), q.phasedIm.size()});
        sig::DoubleArray re = sig::DoubleArray::zeros(m), im = sig::DoubleArray::zeros(m);
        sig::DoubleArray qre = sig::DoubleArray::zeros(m), qim = sig::DoubleArray::zeros(m);
        for (std::size_t i = 0; i < m; ++i) {
            re[i] = p.phasedRe[i];
            im[i] = p.phasedIm[i];
            qre[i] = q.phasedRe[i];
            qim[i] = q.phasedIm[i];
        }
        // The division works on double copies and leaves its quotient in re and im, which are read
        // back below: the real part goes to the phase window, the imaginary part to the companion.
        DoDivision(re.data(), im.data(), qre.data(), qim.data(), static_cast<int>(m));
        p.samples = sig::FloatArray::zeros(m);
        q.samples = sig::FloatArray::zeros(m);
        for (std::size_t i = 0; i < m; ++i) {
            p.samples[i] = static_cast<float>(re[i]);
            q.samples[i] = static_cast<float>(im[i]);
        }
        // The quotient is also kept in double precision, since the samples hold it rounded to
        // float.
        p.data64 = re;
        p.data64Second = im;
        p.pointCount = static_cast<int>(m);
        q.pointCount = static_cast<int>(m);
        p.domain = kDomainFrequency;
        q.domain = kDomainFrequency;
        break;
    }
    case kPipelineTransferFunction:
        TryNIAA(p.samples.data(), gPhaseSlot, q.samples.data(), gPhaseCompanionSlot, p.pointCount,
                1.0 / p.bandwidth);
        p.domain = kDomainFrequency;
        break;
    default:
        break;
    }
}

} // namespace

bool phaseConstantSearchSetReady() {
    // Both windows must be open and different, because Apply writes absorption into one and
    // dispersion into the other; with a single slot the second would overwrite the first.
    SpectrumSlot* phased = openSlotAt(gPhaseSlot);
    if (!phased || !openSlotAt(gPhaseCompanionSlot) || gPhaseSlot == gPhaseCompanionSlot)
        return false;
    const SpectrumRecord& r = phased->spectrum;
    // A negative point count is raised to 0 before the cast, as it would otherwise become a huge
    // unsigned number. The arrays may be longer than n but not shorter.
    const auto n = static_cast<std::size_t>(std::max(r.pointCount, 0));
    return n > 0 && r.phasedRe.size() >= n && r.phasedIm.size() >= n && r.phaseCurve.size() >= n;
}

int RefinePhaseOptimization(int panel) {
    ui::setCtrlDimmed(panel, PHASEOPT_SPARE, true);
    ui::setCtrlVisible(panel, PHASEOPT_PROGRESS, false);
    // The width must be read before the grid is recalculated, because that overwrites both radian
    // fields. The absolute value lets a range entered backwards work too.
    const double r =
        std::fabs(ui::ctrlDouble(panel, PHASEOPT_ENDRAD) - ui::ctrlDouble(panel, PHASEOPT_STARTRAD));
    const double c = ui::ctrlDouble(panel, PHASEOPT_BESTCONST);
    // With a range of 0 to 6.283 and a best constant of 2.0, r / 20 is 0.314, so the new range is
    // 1.686 to 2.314, or about 96.6 to 132.6 degrees: 36 degrees in place of 360.
    ui::setCtrlVal(panel, PHASEOPT_ENDDEG, (c + r / 20.0) * 360.0 / kTwoPi);
    ui::setCtrlVal(panel, PHASEOPT_STARTDEG, (c - r / 20.0) * 360.0 / kTwoPi);
    // Both degree fields must be in place by now: starting at STARTDEG, the recalculation runs on
    // through ENDDEG and COUNT and so renews both radian fields and the step in one call.
    recalculatePhaseGrid(panel, PHASEOPT_STARTDEG);
    ui::setCtrlDimmed(panel, PHASEOPT_BESTCONST, true);
    ui::setCtrlDimmed(panel, PHASEOPT_BESTSCORE, true);
    CalculatePhaseOptimizationFreq(panel, 0, 0.0);
    return 0;
}

int applyPhaseConstantSearch(int panel) {
    if (!phaseConstantSearchSetReady())
        return -1;
    RunningGuard running;
    ui::setWaitCursor(true);
    SpectrumSlot& phasedSlot = gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)];
    SpectrumSlot& companionSlot = gSpectrumSlots[static_cast<std::size_t>(gPhaseCompanionSlot)];
    SpectrumRecord& p = phasedSlot.spectrum;
    SpectrumRecord& q = companionSlot.spectrum;
    const int n = p.pointCount;
    const double h = p.bandwidth / n;
    os::trace("phased_data = %i\n", gPhaseSlot);

    // Absorption into the phase window, dispersion into the companion, as new arrays of N points.
    sig::FloatArray absorption = sig::FloatArray::zeros(static_cast<std::size_t>(n));
    sig::FloatArray dispersion = sig::FloatArray::zeros(static_cast<std::size_t>(n));
    applyPhaseCurve(p, absorption.data(), dispersion.data(), n);
    p.samples = absorption;
    q.samples = dispersion;
    q.pointCount = n;

    // A handle of 0 or below means the options panel is not loaded, and then no control of it may
    // be read; the second transform is left out in that case.
    if (gPhaseOptionsPanel > 0 && ui::ctrlInt(gPhaseOptionsPanel, PHASE_APODFIRST) == 0)
        transformAgain(phasedSlot, companionSlot, n);

    int lo = 0;
    int hi = -1;
    if (checked(panel, PHASEOPT_MANUALEXC)) {
        lo = gPhaseOptFreqLow;
        hi = gPhaseOptFreqHigh;
    } else {
        // Frequency falls as m/z rises, so the low m/z gives the upper point and the high m/z the
        // lower one. The conversion comes after the second transform so that it uses the record's
        // present point count.
        hi = floorPoint(One_mass_topt(ui::ctrlInt(panel, PHASEOPT_LOWMZ), p));
        lo = floorPoint(One_mass_topt(ui::ctrlInt(panel, PHASEOPT_HIGHMZ), p));
    }
    // The correction may touch no more points than the record both counts and stores; a negative
    // count is taken as 0.
    const int held =
        static_cast<int>(std::min(p.samples.size(), static_cast<std::size_t>(std::max(p.pointCount, 0))));
    // An empty result means there is no window to correct, and the samples stay as they are.
    if (const auto roll = phaseConstantSearchRollOptions(h, lo, hi, held))
        correctBaselineRoll(p.samples.data(), held, *roll);

    Update_Display(phasedSlot, gPhaseSlot);
    Update_Display(companionSlot, gPhaseCompanionSlot);
    ui::setWaitCursor(false);
    if (checked(panel, PHASEOPT_AUTOAPPLY))
        ui::hidePanel(panel);
    return 0;
}

int OptimizePhaseSingle_Callback(int panel, int control, int event, void* /*callbackData*/,
                                 int /*eventData1*/, int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // Close is served ahead of the busy check, so the panel can be put away during a search or
    // without a phasing set.
    if (control == PHASEOPT_CLOSE) {
        closePanel(panel);
        return 0;
    }
    // A search in progress processes events; a second command from them waits for it to end.
    if (gPhaseOptRunning != 0 || !phaseConstantSearchSetReady())
        return 0;
    switch (control) {
    case PHASEOPT_APPLY:
        applyPhaseConstantSearch(panel);
        break;
    case PHASEOPT_REFINE:
        // Dimmed at once, so that the button cannot be pressed again from events processed while
        // the narrower search runs.
        ui::setCtrlDimmed(panel, PHASEOPT_REFINE, true);
        RefinePhaseOptimization(panel);
        break;
    case PHASEOPT_OPTIMIZE:
        optimize(panel);
        break;
    case PHASEOPT_OPTFREQ:
        CalculatePhaseOptimizationFreq(panel, 0, 0.0);
        break;
    default:
        break;
    }
    return 0;
}

int PhaseOptCallback(int panel, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    // The close event hides the panel but leaves the progress bar, the Refine button and
    // PHASEOPT_CLOSED alone, unlike the Close button.
    if (event == ui::EVENT_CLOSE)
        ui::hidePanel(panel);
    return 0;
}

int SavePhaseSingle_Callback(int panel, int /*control*/, int event, void* /*callbackData*/,
                             int /*eventData1*/, int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    const int handle = ui::ctrlInt(panel, PHASEOPT_PLOTHANDLE);
    const ui::Control* graph = ui::findControl(panel, PHASEOPT_DISPGRAPH);
    if (!graph)
        return 0;
    const ui::Plot* plot = nullptr;
    for (const ui::Plot& candidate : graph->graph.plots)
        if (candidate.handle == handle && candidate.kind == ui::PlotKind::Xy)
            plot = &candidate;
    // Without the results plot there is nothing to save.
    if (!plot)
        return 0;
    // The text is complete before the file dialog opens, so the pointer to the plot is not used
    // after a dialog during which the graph might change. A point (1.5, 2) becomes the line
    // "1.500000, 2.000000 ".
    std::string text;
    for (std::size_t i = 0; i < plot->count; ++i)
        text += os::formatC("%.6f, %.6f \n", plot->xAt(i), plot->yAt(i));

    std::string path;
    const int status = FileSelectPopupinThread(path, "Save data as Comma Separated Values (.csv)", "*.csv",
                                               "*.csv", ui::VAL_SAVE_BUTTON);
    // A cancelled dialog or an empty name ends the command without writing and without a message.
    if (status <= 0 || path.empty())
        return 0;
    if (os::writeFileAtomically(path, text) != 0)
        showFileWriteError(path, os::lastWriteFailureCause());
    return 0;
}

int ManExcite_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                       int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // Clearing the box ends the manual excitation at once. Setting it opens the other panel, and
    // box and flag both stay 0 until Done sets them, so a half-typed excitation never counts as
    // active.
    if (ui::ctrlInt(panel, control) == 0) {
        gManualExcitation = 0;
        return 0;
    }
    ui::hidePanel(panel);
    ui::setCtrlVal(panel, control, 0);
    gManualExcitation = 0;
    if (gManualExcitePanel > 0)
        ui::displayPanel(gManualExcitePanel);
    return 0;
}

int MEDone_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                    int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    ui::hidePanel(panel);
    // The values are gathered in a local record and stored in one assignment before the flag goes
    // up, so whoever sees gManualExcitation at 1 finds the complete set. Hiding the panel first
    // does no harm, as its controls can still be read.
    ManualExcitationValues v;
    v.splitPoint = ui::ctrlInt(panel, MANEXC_SPLITPOINT);
    v.delayMs = ui::ctrlDouble(panel, MANEXC_DELAY);
    v.sweepRate = ui::ctrlDouble(panel, MANEXC_SWEEPRATE);
    v.highFrequency = ui::ctrlDouble(panel, MANEXC_HIGHFREQ);
    v.lowFrequency = ui::ctrlDouble(panel, MANEXC_LOWFREQ);
    v.detectionBandwidth = ui::ctrlDouble(panel, MANEXC_DETBW);
    gManualExcitationValues = v;
    gManualExcitation = 1;
    if (gPhaseOptimizePanel > 0) {
        ui::setCtrlVal(gPhaseOptimizePanel, PHASEOPT_MANUALEXC, 1);
        ui::displayPanel(gPhaseOptimizePanel);
    }
    return 0;
}

int MECancel_callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                      int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    ui::hidePanel(panel);
    // The values stored by an earlier Done stay in gManualExcitationValues; clearing the flag and
    // the box is what takes them out of use.
    gManualExcitation = 0;
    if (gPhaseOptimizePanel > 0) {
        ui::setCtrlVal(gPhaseOptimizePanel, PHASEOPT_MANUALEXC, 0);
        ui::displayPanel(gPhaseOptimizePanel);
    }
    return 0;
}

void registerPhaseConstantSearchCallbacks() {
    // The strings are the names under which the callbacks are looked up, so they must stay exactly
    // as they are. The last one, for the grid fields, is declared in phase_commands.h.
    ui::registerControlCallback("OptimizePhaseSingle_Callback", OptimizePhaseSingle_Callback);
    ui::registerPanelCallback("PhaseOptCallback", PhaseOptCallback);
    ui::registerControlCallback("SavePhaseSingle_Callback", SavePhaseSingle_Callback);
    ui::registerControlCallback("ManExcite_callback", ManExcite_callback);
    ui::registerControlCallback("MEDone_callback", MEDone_callback);
    ui::registerControlCallback("MECancel_callback", MECancel_callback);
    ui::registerControlCallback("UpdateSinglePhase_Callback", UpdateSinglePhase_Callback);
}
