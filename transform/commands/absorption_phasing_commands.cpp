/*
 * Runs the phasing of one spectrum window from the Go buttons of two option panels. Each callback
 * copies its panel's controls into a GoOptions, and runGo derives the harmonic, polarity and D
 * term from it and calls NewPhasing2 for gPhaseSlot. NewPhasing2 checks the transient and its
 * excitation before it changes anything in the window, then phases the record, writes the
 * read-outs and redraws. The slot worked on is also published through gCurrentSlot and
 * gCurrentRecord, and gPhasingMode ends at 1 after a run, or 0 when the excitation is incomplete.
 */
#include "transform/commands/absorption_phasing_commands.h"

#include "platform/os/trace.h"

#include "program/transform_state.h"
#include "transform/absorption_phasing.h"
#include "transform/commands/excitation_commands.h"
#include "transform/commands/phasing_set.h"
#include "transform/phase_search.h"

#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "windows/graph_events.h"
#include "windows/pan_zoom.h"
#include "windows/plot_menu.h"
#include "windows/spectrum_window.h"
#include "windows/window_actions.h"

#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"

#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/phase.h"
#include "panels/plotting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kInsufficientTitle = "Insufficient information to phase data.";
const std::string kInsufficientText = "Phasing can not continue with current information.Exiting.";

// The D term field is in ns; anything smaller than this counts as no D term.
constexpr double kNoDTerm = 1e-20;

void showLabel(int panel, int control, const char* text) {
    ui::setCtrlVal(panel, control, text);
    ui::setCtrlVisible(panel, control, true);
}

// The options of a Go button, read from the panel of the controls given.
struct GoOptions {
    int removeDc = 0;
    int apodization = 0; // the "Apodization" ring's value, as NewPhasing2 takes it
    int method = 0;
    int zeroFills = 0;
    int truncations = 0;
    int rollCorrect = 0;
    int zoomToExcitation = 0;
    int thirdHarmonic = 0;
    // Read from PHASE only; a Go from PHASE2 leaves it 0.
    int useStoredDelay = 0;
    // Read from PHASE2 only, so a Go from PHASE runs without a D term.
    double dTermNs = 0.0;
};

// Steps common to both Go buttons: hide the panels, store the counts in the record being
// phased, derive the harmonic, polarity and D term, and phase.
void runGo(const GoOptions& o) {
    // The options were copied into o before this call, so hiding the panels cannot affect them.
    hidePhasingPanels();
    WaitCursorScope wait;
    // A slot that is not open is passed over here, and NewPhasing2 then returns
    // kPhasingNoTransient for it.
    if (SpectrumSlot* slot = openSlotAt(gPhaseSlot)) {
        // The truncation count is only recorded: this route truncates nothing.
        slot->spectrum.truncations = o.truncations;
        slot->spectrum.zerofills = o.zeroFills;
    }
    // The absolute value lets a negative D term count. A field of 250 gives useDTerm 1 and dTerm
    // 2.5e-7 s; a field of 0 gives 0 and 0.0.
    const int useDTerm = std::fabs(o.dTermNs) > kNoDTerm ? 1 : 0;
    const double dTerm = useDTerm ? o.dTermNs * 1e-9 : 0.0;
    const double harmonic = o.thirdHarmonic ? 3.0 : 1.0;
    // Polarity is reversed only for the third harmonic, and not when the constant search is the
    // method: that combination runs with harmonic 3.0 and polarity 0.
    const int polarity = o.thirdHarmonic && o.method != kPhaseByConstantSearch ? 1 : 0;
    // The return code is dropped; a frequency-domain record or an incomplete excitation has
    // already been reported by a popup inside the call.
    NewPhasing2(o.zoomToExcitation, o.rollCorrect, o.method, o.zeroFills, o.apodization, o.removeDc,
                o.useStoredDelay, harmonic, gPhaseSlot, polarity, useDTerm, dTerm);
}

// Sets index and record pointer together so that they name the same slot. The index is not checked
// here: callers pass one that openSlotAt has accepted.
void makeCurrent(int index) {
    gCurrentSlot = index;
    gCurrentRecord = &gSpectrumSlots[static_cast<std::size_t>(index)].spectrum;
}

} // namespace

// Returns 0 once the data are phased and shown, kPhasingNoTransient for a slot that is not open or
// a record that is not a transient, and kPhasingInsufficientInformation when the excitation is
// incomplete. The current slot and the read-outs change only after these checks.
int NewPhasing2(int zoomToExcitation, int rollInterpolation, int method, int zeroFills, int apodization,
                int removeDc, int useStoredDelay, double harmonic, int slot, int reversePolarity,
                int useDTerm, double dTerm) {
    SpectrumSlot* window = openSlotAt(slot);
    if (!window)
        return kPhasingNoTransient;
    SpectrumRecord& record = window->spectrum;
    if (record.domain != kDomainTransient) {
        ui::messagePopup(kOperatorError, "Transform of Frequency Domain\n Spectrum Not Allowed");
        return kPhasingNoTransient;
    }

    // The excitation first: a refusal leaves the transient and both windows as they are.
    PopupSink sink;
    PhasingExcitation excitation;
    double detectionBandwidth = 0.0;
    // The call returns the excitation time and fills the sweep limits, rate and delay through the
    // pointers; excitationComplete then judges the whole set.
    excitation.exciteTime =
        GetExciteTime(slot, &excitation.highFrequency, &excitation.lowFrequency, &excitation.sweepRate,
                      &excitation.delay, &detectionBandwidth, 1, 1, sink);
    if (!excitationComplete(excitation)) {
        ui::messagePopup(kInsufficientTitle,
                         kInsufficientText + missingExcitationLine(excitation.lowFrequency,
                                                                   excitation.highFrequency,
                                                                   excitation.sweepRate, excitation.delay));
        gPhasingMode = 0;
        updatePhasingCommands();
        return kPhasingInsufficientInformation;
    }

    AbsorptionPhasingOptions options;
    options.removeDc = removeDc != 0;
    options.apodization = apodizationFromHalfValue(apodization);
    options.zeroFills = zeroFills;
    options.method = method;
    options.harmonic = harmonic;
    options.reversePolarity = reversePolarity != 0;
    options.rollInterpolation = rollInterpolation != 0;
    // Without this option storedDelayCorrection keeps the default of AbsorptionPhasingOptions.
    if (useStoredDelay) {
        os::trace("findme later./n");
        options.storedDelayCorrection = record.relativeX;
    }
    options.useDTerm = useDTerm != 0;
    options.dTerm = dTerm;
    options.workerCount = gWorkerCount;
    options.timeFft = gFftSpeed != 0;

    makeCurrent(slot);
    const AbsorptionPhasingResult result =
        phaseTransientToAbsorption(record, excitation, options, gPhaseSearchWorkspace, sink);

    // One buffer serves each read-out in turn. %f of a very large double can run to over 300
    // characters, which snprintf cuts to 95 and a terminator.
    char text[96];
    const int panel = window->panel;
    std::snprintf(text, sizeof text, "PhaseScore %.8e", result.score);
    showLabel(panel, PLOTPANEL_SCORE, text);
    // The cast supplies the int that %i requires.
    std::snprintf(text, sizeof text, "C Term %i", static_cast<int>(result.degrees));
    showLabel(panel, PLOTPANEL_CTERM, text);
    // A score of 0 shows a drop of 0 instead of dividing by it. A negative score of 5 against a
    // score of 20 shows "Drop 0.250000".
    std::snprintf(text, sizeof text, "Drop %f",
                  result.score != 0.0 ? result.negativeScore / result.score : 0.0);
    showLabel(panel, PLOTPANEL_DROP, text);
    std::snprintf(text, sizeof text, "A %f", result.band.signedSweepRate);
    showLabel(panel, PLOTPANEL_A, text);
    std::snprintf(text, sizeof text, "B %f", excitation.delay);
    showLabel(panel, PLOTPANEL_B, text);
    // The read-outs shown take their places below the graph.
    layoutSpectrumWindow(panel);

    gPhasingMode = 1;
    updatePhasingCommands();

    // Three outcomes: without the option the view goes back to full range, with it a native file
    // zooms to the excited band, and with it another file type gets no zoom call.
    if (!zoomToExcitation) {
        zoomFullReset();
    } else if (record.fileType == kFileTypeNative) {
        const double m1 = SPt_tomass(result.band.start, record);
        const double m2 = SPt_tomass(result.band.end, record);
        // Repeated here and before the display, so that both steps run with this slot current
        // whatever the calls in between have set.
        makeCurrent(slot);
        showMzAxis(windowMenuBar(panel));
        // Mass falls as frequency rises, so the band's start may be its higher mass; max and min
        // fix the order. Ends at 200 and 2000 give Zoomexact(2000, 200), whichever came first.
        Zoomexact(std::max(m1, m2), std::min(m1, m2), slot, slot);
    }

    // Taken after the phasing, so it records the point count the record has now, not that of the
    // transient passed in.
    record.phasedDatacount = record.pointCount;
    makeCurrent(slot);
    Update_Display(*window, slot);
    makeWindowCurrent(panel);
    // The flip button of "Phasing the Data" acts on the phased data from now on.
    if (gPhaseOptionsPanel > 0)
        ui::setCtrlDimmed(gPhaseOptionsPanel, PHASE_FLIPDATA, false);
    ui::setActivePanel(panel);
    return 0;
}

// Acts only on a commit of PHASE2_GO; other events and controls return 0 with nothing read.
int NewPhasingCallback3(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                        int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT || control != PHASE2_GO)
        return 0;
    GoOptions o;
    o.removeDc = ui::ctrlInt(panel, PHASE2_BASELINE);
    o.apodization = ui::ctrlInt(panel, PHASE2_APOD);
    o.method = ui::ctrlInt(panel, PHASE2_ANALYTICAL);
    o.zeroFills = ui::ctrlInt(panel, PHASE2_FILLS);
    o.truncations = ui::ctrlInt(panel, PHASE2_TRUNC);
    o.rollCorrect = ui::ctrlInt(panel, PHASE2_ROLLCORRECT);
    o.zoomToExcitation = ui::ctrlInt(panel, PHASE2_PROCESSEXCITE);
    o.thirdHarmonic = ui::ctrlInt(panel, PHASE2_3OMEGA);
    o.dTermNs = ui::ctrlDouble(panel, PHASE2_DTERM);
    runGo(o);
    return 0;
}

int NewPhasingCallback2(int /*panel*/, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                        int /*eventData2*/) {
    // Both Go buttons of PHASE lead to the same run with the same options; which one was pressed
    // is not passed on.
    if (event != ui::EVENT_COMMIT || (control != PHASE_GO && control != PHASE_GO_3))
        return 0;
    // PHASE's options are read where they live, whatever panel the call names.
    const int panel = gPhaseOptionsPanel;
    GoOptions o;
    o.removeDc = ui::ctrlInt(panel, PHASE_BASELINE);
    o.apodization = ui::ctrlInt(panel, PHASE_APOD);
    o.method = ui::ctrlInt(panel, PHASE_ANALYTICAL);
    o.zeroFills = ui::ctrlInt(panel, PHASE_FILLS);
    o.truncations = ui::ctrlInt(panel, PHASE_TRUNC);
    o.rollCorrect = ui::ctrlInt(panel, PHASE_ROLLCORRECT);
    o.zoomToExcitation = ui::ctrlInt(panel, PHASE_PROCESSEXCITE);
    o.thirdHarmonic = ui::ctrlInt(panel, PHASE_3OMEGA);
    o.useStoredDelay = ui::ctrlInt(panel, PHASE_SPECIAL);
    runGo(o);
    return 0;
}
