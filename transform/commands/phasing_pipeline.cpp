#include "transform/commands/phasing_pipeline.h"

#include "platform/os/trace.h"
#include "platform/signal/inplace_fft.h"

#include "program/transform_state.h"
#include "transform/absorption_pipeline.h"
#include "transform/commands/apodization_commands.h"
#include "transform/commands/excitation_commands.h"
#include "transform/commands/leading_number.h"
#include "transform/commands/phase_commands.h"
#include "transform/commands/phase_model_commands.h"
#include "transform/commands/phasing_set.h"
#include "transform/commands/simple_phase.h"
#include "transform/phase_model.h"

#include "program/file_dialogs.h"
#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "spectrum/commands/commands.h"
#include "windows/data_file_reading.h"
#include "windows/graph_events.h"
#include "windows/lcms_scans.h"
#include "windows/pan_zoom.h"
#include "windows/plot_menu.h"
#include "windows/spectrum_window.h"
#include "windows/window_actions.h"

#include "scriptview/frequency_mass.h"

#include "program/spectrum_state.h"

#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/phase.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Shows a phased window's x axis in m/z, or in data points where the spectrum has no m/z.
void showAxis(int panel, bool mzAxis) {
    const int bar = windowMenuBar(panel);
    if (mzAxis)
        showMzAxis(bar);
    else
        showDataPointAxis(bar);
}

constexpr const char* kInsufficientTitle = "Insufficient information to phase data.";
const std::string kInsufficientText = "Phasing can not continue with current information. Exiting.";
constexpr const char* kPromptTitle = "Please provide the necessary phasing parameters";
constexpr int kPromptLength = 64;
constexpr const char* kNoDivisorText = "Complex Division Needs\n a Blank Spectrum Window";

// The fixed m/z pair that a Bruker set is zoomed to, on the data-point axis.
constexpr double kBrukerZoomHigh = 1500000.0;
constexpr double kBrukerZoomLow = 900000.0;

PipelineOptions readOptions(int panel) {
    PipelineOptions o;
    o.subtractBackground = ui::ctrlInt(panel, PHASE_BASEFILE);
    o.removeDc = ui::ctrlInt(panel, PHASE_BASELINE);
    o.apodization = apodizationFromHalfValue(ui::ctrlInt(panel, PHASE_APOD));
    o.processMode = ui::ctrlInt(panel, PHASE_PROCESS);
    o.truncations = ui::ctrlInt(panel, PHASE_TRUNC);
    o.zeroFills = ui::ctrlInt(panel, PHASE_FILLS);
    o.excludeExcite = ui::ctrlInt(panel, PHASE_ESWITCH);
    o.autoZeroData = ui::ctrlInt(panel, PHASE_AUTOZERO_DET);
    o.autoZeroExcite = ui::ctrlInt(panel, PHASE_AUTOZERO_EX);
    o.analyticalOnly = ui::ctrlInt(panel, PHASE_ANALYTICAL);
    o.rollCorrect = ui::ctrlInt(panel, PHASE_ROLLCORRECT);
    o.zoomToExcitation = ui::ctrlInt(panel, PHASE_PROCESSEXCITE);
    o.closePanel = ui::ctrlInt(panel, PHASE_CLOSE);
    o.thirdHarmonic = ui::ctrlInt(panel, PHASE_3OMEGA);
    o.dispersion = ui::ctrlInt(panel, PHASE_DISPERSION);
    o.apodizeFirst = ui::ctrlInt(panel, PHASE_APODFIRST);
    o.extraDataMs = ui::ctrlDouble(panel, PHASE_XTRA_DATA);
    o.extraExciteMs = ui::ctrlDouble(panel, PHASE_XTRA_EXCITE);
    o.batch = ui::ctrlInt(panel, PHASE_BATCH);
    o.manual = ui::ctrlInt(panel, PHASE_MANUAL);
    o.tarsksPolarity = ui::ctrlInt(panel, PHASE_TARSKSCTERM);
    o.tarsksWay = ui::ctrlInt(panel, PHASE_TARSKSWAY);
    o.inverse = ui::ctrlInt(panel, PHASE_INVERSE);
    o.special = ui::ctrlInt(panel, PHASE_SPECIAL);
    o.debug = ui::ctrlInt(panel, PHASE_DEBUG);
    o.alwaysAsk = ui::ctrlInt(panel, PHASE_TEST_2);
    o.simple = ui::ctrlInt(panel, PHASE_SIMPLE);
    o.test = ui::ctrlInt(panel, PHASE_TEST);
    o.scoreHigh = ui::ctrlDouble(panel, PHASE_SCORE_HI);
    o.scoreLow = ui::ctrlDouble(panel, PHASE_SCORE_LO);
    o.skipPoints = ui::ctrlInt(panel, PHASE_SKIPPOINTS);
    o.iterateC = ui::ctrlInt(panel, PHASE_ITERATEC);
    o.showPhase = ui::ctrlInt(panel, PHASE_SHOWPHASE);
    o.timeFft = gFftSpeed != 0;
    return o;
}

void makeCurrent(int index) {
    gCurrentSlot = index;
    gCurrentRecord = index >= 0 ? &gSpectrumSlots[static_cast<std::size_t>(index)].spectrum : nullptr;
}

void showLabel(int panel, int control, const char* text) {
    ui::setCtrlVal(panel, control, text);
    ui::setCtrlVisible(panel, control, true);
}

void showManualPhasingPanels() {
    for (const int panel : {gManualPhasePanel, gPhaseParamPanel})
        if (panel > 0)
            ui::displayPanel(panel);
}

using prompt_answers::leadingNumber;

// One prompt of the phase parameters: false when cancelled; an answer that is no number
// leaves value as it was.
template <class T> bool ask(const char* text, T& value) {
    std::string answer;
    if (ui::promptPopup(kPromptTitle, text, answer, kPromptLength) != 0)
        return false;
    leadingNumber(answer, value);
    return true;
}

// The five prompts; false as soon as one is cancelled.
bool askForPhaseParameters(PhaseParameters& p) {
    double kHz = p.initialFrequency / 1000.0;
    if (!ask("Start frequency (KHz)", kHz))
        return false;
    p.initialFrequency = kHz * 1000.0;
    kHz = p.finalFrequency / 1000.0;
    if (!ask("End frequency (KHz)", kHz))
        return false;
    p.finalFrequency = kHz * 1000.0;
    if (!ask("Chrip rate (Hz/us)", p.sweepRate))
        return false;
    double ms = p.delay * 1000.0;
    if (!ask("Delay (ms)", ms))
        return false;
    p.delay = ms / 1000.0;
    return ask("Extra Point (T/F)", p.extraPoint);
}

// Where the absorption run's phase parameters come from: the record, or the script of the
// window being phased and, where the switches say so, the user. False when the run cannot be
// phased (insufficient values, or a prompt cancelled).
bool settlePhaseParameters(int slot, const SpectrumRecord& record, const PipelineOptions& o,
                           PhaseParameters& p, ReportSink& sink) {
    if (phaseParametersFromRecord(record, o, p))
        return true;
    double detectionBandwidth = 0.0;
    const double duration = GetExciteTime(slot, &p.finalFrequency, &p.initialFrequency, &p.sweepRate,
                                          &p.delay, &detectionBandwidth, 1, 1, sink);
    // A script without a data marker gives -1.0: no duration.
    p.exciteTime = duration > 0.0 ? duration : 0.0;
    p.jobSweepRate = p.sweepRate;
    p.jobDelay = p.delay;
    p.kind = PhaseRunKind::Search;
    p.initialConstant = 0.0;
    if (o.alwaysAsk && !askForPhaseParameters(p))
        return false;
    if (phaseParametersSufficient(p))
        return true;
    if (o.test)
        return o.manual || askForPhaseParameters(p);
    return o.manual != 0;
}

// The texts of the phased window and the Show Phase output.
void showAbsorptionResults(const SpectrumSlot& window, const AbsorptionOutcome& r, const PhaseParameters& p,
                           const PipelineOptions& o) {
    if (o.showPhase && r.bandEnd > r.bandStart) {
        std::vector<double> phase(static_cast<std::size_t>(r.bandEnd - r.bandStart));
        for (std::size_t j = 0; j < phase.size(); ++j)
            phase[j] = r.curve.at(static_cast<std::size_t>(r.bandStart) + j);
        os::trace(
            "\nInit phase value = %lf. Final Phase value = %lf, difference phase = %lf. Number of points = "
            "%i\n\n",
            phase.front(), phase.back(), std::fabs(phase.back() - phase.front()),
            r.bandEnd - r.bandStart - 1);
        ui::yGraphPopup("phase", phase);
    }
    char text[128];
    const int panel = window.panel;
    std::snprintf(text, sizeof text, "PhaseScore %f", r.score);
    showLabel(panel, PLOTPANEL_SCORE, text);
    std::snprintf(text, sizeof text, r.shift ? "C Shift %i" : "C Term %i", r.degrees);
    showLabel(panel, PLOTPANEL_CTERM, text);
    // A band where nothing passes the threshold has no ratio to show: 0.
    std::snprintf(text, sizeof text, "Drop %f", r.score != 0.0 ? r.negScore / r.score : 0.0);
    showLabel(panel, PLOTPANEL_DROP, text);
    std::snprintf(text, sizeof text, "A %f", r.sweepRate);
    showLabel(panel, PLOTPANEL_A, text);
    std::snprintf(text, sizeof text, "B %f", p.delay);
    showLabel(panel, PLOTPANEL_B, text);
    // The read-outs shown take their places below the graph.
    layoutSpectrumWindow(panel);
}

// The zoom of the finished run, by the first case that applies.
void zoomAfterRun(SpectrumSlot& phased, SpectrumSlot* companion, const PipelineOptions& o,
                  const PhaseParameters& p) {
    const SpectrumRecord& record = phased.spectrum;
    if (o.test) {
        const double frequencies[2] = {p.initialFrequency, p.finalFrequency};
        double mz[2] = {0.0, 0.0};
        Freq_tomass(frequencies, mz, 2, record);
        if (const SpectrumSlot* current = currentSpectrumSlot())
            showMzAxis(windowMenuBar(current->panel));
        makeCurrent(gPhaseSlot);
        Zoomexact(std::max(mz[0], mz[1]), std::min(mz[0], mz[1]), gPhaseSlot, gPhaseSlot);
        return;
    }
    if (!o.zoomToExcitation) {
        makeCurrent(gPhaseSlot);
        zoomFullReset();
        if (companion) {
            makeCurrent(gPhaseCompanionSlot);
            zoomFullReset();
        }
        return;
    }
    double high = 0.0;
    double low = 0.0;
    bool mzAxis = true;
    if (record.fileType == kFileTypeNative) {
        PopupSink sink;
        if (GetExciteMaxMinfromScript(&high, &low, gPhaseSlot, p.fromRecord ? 1 : 0, p.initialFrequency,
                                      p.finalFrequency, sink) != 0)
            return;
    } else if (record.fileType == kFileTypeBruker) {
        high = kBrukerZoomHigh;
        low = kBrukerZoomLow;
        mzAxis = false;
    } else {
        return;
    }
    makeCurrent(gPhaseSlot);
    showAxis(phased.panel, mzAxis);
    Zoomexact(high, low, gPhaseSlot, gPhaseSlot);
    if (companion) {
        makeCurrent(gPhaseCompanionSlot);
        showAxis(companion->panel, mzAxis);
        Zoomexact(high, low, gPhaseCompanionSlot, gPhaseCompanionSlot);
        Update_Display(phased, gPhaseSlot);
    }
}

// The steps every completed run ends with.
int finishRun(SpectrumSlot& phased, SpectrumSlot* companion, const PipelineOptions& o,
              const PhaseParameters& p) {
    gPhasingMode = 1;
    updatePhasingCommands();
    phased.spectrum.phased = 1;
    if (companion)
        companion->spectrum.phased = 1;
    zoomAfterRun(phased, companion, o, p);
    phased.spectrum.phasedDatacount = phased.spectrum.pointCount;
    if (companion) {
        makeCurrent(gPhaseCompanionSlot);
        companion->spectrum.phasedDatacount = companion->spectrum.pointCount;
        Update_Display(*companion, gPhaseCompanionSlot);
    }
    makeCurrent(gPhaseSlot);
    Update_Display(phased, gPhaseSlot);
    makeWindowCurrent(phased.panel);
    if (!o.closePanel)
        showPhasingPanels();
    ui::setWaitCursor(false);
    if (gPhaseOptionsPanel > 0)
        ui::setCtrlDimmed(gPhaseOptionsPanel, PHASE_FLIPDATA, false);
    ui::setActivePanel(phased.panel);
    // The phase-optimisation panel, which the program never loads, stays as it is; the other two
    // appear.
    if (o.manual)
        showManualPhasingPanels();
    return kPipelineDone;
}

int endEarly(int result) {
    ui::setWaitCursor(false);
    return result;
}

// "Subtract Background File": checked, the background transient is loaded; unchecked, its
// window is closed through File > Close.
int backgroundBox() {
    if (ui::ctrlInt(gPhaseOptionsPanel, PHASE_BASEFILE) != 0) {
        if (OpenSubtractFile() > 0)
            return 0;
        gBackgroundSlot = -1;
        ui::setCtrlVal(gPhaseOptionsPanel, PHASE_BASEFILE, 0);
        return 0;
    }
    const int previous = gCurrentSlot;
    makeCurrent(gBackgroundSlot);
    closeWindowCommand();
    makeCurrent(openSlotAt(previous) ? previous : -1);
    // The window is gone: the subtraction must not use its slot any more.
    gBackgroundSlot = -1;
    return 0;
}

// The absorption mode after the preparation: returns the run's result, or -1 to go on with
// the finishing steps.
int absorptionMode(SpectrumSlot& phased, SpectrumSlot* companion, const PipelineOptions& o,
                   PhaseParameters& params) {
    SpectrumRecord& data = phased.spectrum;
    SpectrumRecord* dispersion = companion ? &companion->spectrum : nullptr;
    makeCurrent(gPhaseSlot);
    // The traces are written whole by the output, except where a run keeps them empty.
    const bool keepsZeros = o.batch || o.manual;
    phasedTransformPair(data, dispersion, o.inverse, keepsZeros, o.timeFft, phasedTransformZeroFills(o));
    if (o.batch)
        return endEarly(kPipelineBatchStop);
    if (o.inverse) {
        prePhaseToTimeDomain(data, params, o);
        Update_Display(phased, gPhaseSlot);
        showTimeAxis(windowMenuBar(phased.panel));
        ui::setWaitCursor(false);
        ui::setCtrlVal(gPhaseOptionsPanel, PHASE_INVERSE, 0);
        return kPipelineDone;
    }
    const AbsorptionOutcome outcome =
        phaseAbsorption(data, dispersion, params, o, gWorkerCount, gPhaseSearchWorkspace);
    if (outcome.manualOnly) {
        showManualPhasingPanels();
        return endEarly(kPipelineDone);
    }
    showAbsorptionResults(phased, outcome, params, o);
    correctPipelineRoll(data, o.rollCorrect != 0 && o.manual == 0);
    return -1;
}

} // namespace

int OpenSubtractFile() {
    std::string path;
    const int status = FileSelectPopupinThread(path, "Open ORVEX Background File", "*.dat",
                                               "*.dat;*.swf;*.Z;*.dat.new", ui::VAL_LOAD_BUTTON);
    ui::setWaitCursor(true);
    if (status <= 0 || path.empty()) {
        ui::setWaitCursor(false);
        return 1;
    }
    const int before = gCurrentSlot;
    const int index = takeNewSlot(kFileTypeNative);
    if (index < 0) {
        ui::setWaitCursor(false);
        return -2;
    }
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    slot.spectrum.domain = kDomainFrequency;
    if (Get_Orvex_Data(path, slot.spectrum, 0, index) != 0) {
        makeCurrent(openSlotAt(before) ? before : -1);
        ui::setWaitCursor(false);
        return -1;
    }
    makeCurrent(index);
    slot.spectrum.path = path;
    Initialize_Display(slot, gMainPanel, index);
    Update_Display(slot, index);
    SetGraphAttribute(1);
    gBackgroundSlot = index;
    ui::setWaitCursor(false);
    return 1;
}

int PhasingCallback(int /*panel*/, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                    int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    if (control == PHASE_BASEFILE)
        return backgroundBox();
    if (control != PHASE_GO && control != PHASE_GO2)
        return 0;
    return runPhasingPipeline(control);
}

int runPhasingPipeline(int button) {
    // The options live on "Phasing the Data", whatever panel the call names.
    const PipelineOptions o = readOptions(gPhaseOptionsPanel);
    SpectrumSlot* phased = openSlotAt(gPhaseSlot);
    if (!phased)
        return 0;
    SpectrumSlot* companion = o.dispersion ? openSlotAt(gPhaseCompanionSlot) : nullptr;
    if (companion == phased)
        companion = nullptr;
    SpectrumRecord& data = phased->spectrum;
    SpectrumRecord* other = companion ? &companion->spectrum : nullptr;

    // Division by a companion that does not take part would divide by a zero spectrum.
    const bool divides =
        o.processMode == kPipelineComplexDivision || o.processMode == kPipelineTransferFunction;
    if (!o.simple && divides && !companion) {
        ui::messagePopup(kOperatorError, kNoDivisorText);
        return 0;
    }

    hidePhasingPanels();
    ui::setWaitCursor(true);
    data.truncations = o.truncations;
    data.zerofills = o.zeroFills;
    data.skipPoints = o.skipPoints;
    PopupSink sink;

    if (o.simple) {
        GetExciteTime3(data, sink);
        simple_phase(&data, o.rollCorrect, o.tarsksWay, o.iterateC);
        gPhasingMode = 1;
        updatePhasingCommands();
        return kPipelineDone;
    }
    if (o.skipPoints > 0 && !skipCountFits(o.skipPoints, data.pointCount))
        return endEarly(kPipelineSkipTooLarge);

    // The phase parameters are settled before the transients change, so that a run that
    // cannot be phased leaves both windows as they were.
    PhaseParameters params;
    params.extraPoint = button == PHASE_GO ? 1 : 0;
    const bool absorption = o.processMode == kPipelineAbsorption;
    if (absorption && !o.batch && !settlePhaseParameters(gPhaseSlot, data, o, params, sink)) {
        ui::messagePopup(kInsufficientTitle,
                         kInsufficientText + missingExcitationLine(params.initialFrequency,
                                                                   params.finalFrequency, params.sweepRate,
                                                                   params.delay));
        gPhasingMode = 0;
        updatePhasingCommands();
        return endEarly(kPipelineInsufficient);
    }

    // Time-domain preparation.
    skipTransientPoints(data, o.skipPoints);
    if (o.subtractBackground && gBackgroundSlot >= 0)
        SubtractFile();
    if (o.autoZeroData || o.autoZeroExcite) {
        const double duration = GetExciteTime2(gPhaseSlot, nullptr, nullptr, nullptr, nullptr, nullptr, sink);
        zeroAroundExcitation(data, other,
                             excitationZeroing(duration, data.bandwidth, o.extraDataMs, o.extraExciteMs), o);
        // The record's parameters carry no duration: the one found here serves the curve.
        if (params.fromRecord || params.kind != PhaseRunKind::Search)
            params.exciteTime = std::max(duration, 0.0);
    }
    // The phased transform's plan is made on a thread of its own while the transient is
    // prepared.
    const std::size_t transformLength = absorption ? phasedTransformLength(data, o) : 0;
    const sig::FftPlanAhead planning(transformLength / 2, sig::fftThreadsFor(transformLength));
    // In the absorption mode the companion only receives the dispersion: its transient is
    // replaced whole by the phased transform, so it is not windowed or filled first.
    SpectrumRecord* windowedCompanion = absorption ? nullptr : other;
    HalfWindowExcitation excitation;
    if (o.apodizeFirst && !o.inverse) {
        // The script is read once for each transient that is windowed, as the window of each
        // looks up the excitation it leaves alone.
        excitation = halfApodExcitation(halfApodizationValue(o.apodization), o.excludeExcite, sink);
        if (windowedCompanion)
            halfApodExcitation(halfApodizationValue(o.apodization), o.excludeExcite, sink);
    }
    // In the absorption mode the phased transform reads the data as zero filled, so that the
    // filled transient is never made.
    PipelineOptions prepared = o;
    if (absorption)
        prepared.zeroFills = 0;
    preparePipelineTransients(data, windowedCompanion, prepared, excitation);

    switch (o.processMode) {
    case kPipelineMagnitude:
        magnitudeTransforms(data, other, o.timeFft);
        phased->xAxisMode = kAxisFrequency;
        if (companion)
            companion->xAxisMode = kAxisFrequency;
        break;
    case kPipelineAbsorption:
        if (const int result = absorptionMode(*phased, companion, o, params); result >= 0)
            return result;
        break;
    case kPipelineComplexDivision:
        divideByCompanion(data, *other, o);
        break;
    case kPipelineTransferFunction: {
        // Over the samples both transients hold, so that neither is read past its end.
        const auto held = [](const SpectrumRecord& r) {
            return std::min<std::size_t>(static_cast<std::size_t>(std::max(r.pointCount, 0)),
                                         r.samples.size());
        };
        const int n = static_cast<int>(std::min(held(data), held(*other)));
        TryNIAA(data.samples.data(), gPhaseSlot, other->samples.data(), gPhaseCompanionSlot, n,
                1.0 / data.bandwidth);
        data.domain = kDomainFrequency;
        break;
    }
    default:
        break;
    }
    return finishRun(*phased, companion, o, params);
}
