/*
 * Turns phase terms set on the panel into two redrawn traces. A control event reaches
 * recalculateManualPhase, either straight from ManualPhase_Callback or by way of digitsChanged,
 * which first rebuilds the knob value from its digit fields. The recalculation reads its settings
 * back from the panel, stores the terms in the phased record, has manualPhaseTraces fill both
 * traces and then redraws the two windows. The slots come from gPhaseSlot and gPhaseCompanionSlot
 * and are looked up again on each call, so phasingSetReady has to succeed before either record is
 * touched.
 */
#include "transform/commands/manual_phase_panel.h"

#include "platform/os/trace.h"

#include "transform/commands/phasing_set.h"
#include "transform/manual_phasing.h"

#include "program/program_handles.h"
#include "windows/data_file_reading.h"
#include "windows/graph_events.h"
#include "windows/spectrum_window.h"

#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"

#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/phase.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The four digit fields of one knob.
struct DigitFields {
    // The control digitsChanged writes the joined value to; showDigits leaves it alone.
    int knob;
    int integer;
    int tenths;
    int hundredths;
    int thousandths;
};

// Each table serves both directions: showDigits writes its digit fields, digitsChanged reads them
// and sets its knob. The initialisers are positional, so the ids must keep the order of the
// members.
constexpr DigitFields kSecondOrderDigits{MPHASE_SECOND, MPHASE_SINTEGER, MPHASE_STENTHS, MPHASE_SHUNDREDTHS,
                                         MPHASE_STHOUSANDTHS};
constexpr DigitFields kFirstOrderDigits{MPHASE_FIRST, MPHASE_FINTEGER, MPHASE_FTENTHS, MPHASE_FHUNDREDTHS,
                                        MPHASE_FTHOUSANDTHS};
constexpr DigitFields kZeroOrderDigits{MPHASE_ZERO, MPHASE_ZINTEGER, MPHASE_ZTENTHS, MPHASE_ZHUNDREDTHS,
                                       MPHASE_ZTHOUSANDTHS};

// Writes the digit fields and nothing else: no recalculation starts here, which lets
// recalculateManualPhase call it through the UpdateIntegersValues functions without looping.
void showDigits(int panel, const DigitFields& fields, double value) {
    const PhaseDigits digits = splitPhaseDigits(value);
    ui::setCtrlVal(panel, fields.integer, digits.integer);
    ui::setCtrlVal(panel, fields.tenths, digits.tenths);
    ui::setCtrlVal(panel, fields.hundredths, digits.hundredths);
    ui::setCtrlVal(panel, fields.thousandths, digits.thousandths);
}

// All four fields are read whichever one changed, since the knob value is made of all of them: 3,
// 1, 4 and 2 give 3.142.
int digitsChanged(int panel, int event, const DigitFields& fields) {
    if (event != ui::EVENT_VAL_CHANGED)
        return 0;
    const PhaseDigits digits{ui::ctrlInt(panel, fields.integer), ui::ctrlInt(panel, fields.tenths),
                             ui::ctrlInt(panel, fields.hundredths), ui::ctrlInt(panel, fields.thousandths)};
    // The knob must be set before the recalculation, which takes the value from the panel and gets
    // just the control id as its argument.
    ui::setCtrlVal(panel, fields.knob, joinPhaseDigits(digits));
    recalculateManualPhase(panel, fields.knob);
    return 0;
}

// The window being phased and its companion, when both are open and hold what a
// recalculation needs: phased halves of the phased record's length.
bool phasingSetReady(SpectrumSlot*& phased, SpectrumSlot*& companion) {
    // Both pointers are assigned before the tests, so after a false return they may be null or
    // name a slot that is not ready; callers use them only after true.
    phased = openSlotAt(gPhaseSlot);
    companion = openSlotAt(gPhaseCompanionSlot);
    // One slot in both roles is refused because the two result traces would land in the same
    // samples.
    if (!phased || !companion || phased == companion)
        return false;
    const SpectrumRecord& record = phased->spectrum;
    // A negative count becomes 0 before the conversion to an unsigned type, where -1 would turn
    // into a huge length and the comparison with the halves would mean nothing.
    const std::size_t count = record.pointCount > 0 ? static_cast<std::size_t>(record.pointCount) : 0;
    return count > 0 && record.phasedRe.size() >= count && record.phasedIm.size() >= count;
}

} // namespace

void recalculateManualPhase(int panel, int control) {
    SpectrumSlot* phased = nullptr;
    SpectrumSlot* companion = nullptr;
    if (!phasingSetReady(phased, companion))
        return;
    // Set after the readiness test, so the early return cannot leave the wait cursor on.
    ui::setWaitCursor(true);
    const double constant = ui::ctrlDouble(panel, MPHASE_ZERO);
    const double firstMantissa = ui::ctrlDouble(panel, MPHASE_FIRST);
    const double secondMantissa = ui::ctrlDouble(panel, MPHASE_SECOND);
    const int firstExponent = ui::ctrlInt(panel, MPHASE_EXP);
    const int secondExponent = ui::ctrlInt(panel, MPHASE_EXP_2);
    ManualPhaseSettings settings;
    settings.intercept = ui::ctrlInt(panel, MPHASE_ZEROVAL);
    const bool flip = ui::ctrlInt(panel, MPHASE_FLIP) != 0;
    settings.delayFlag = ui::ctrlInt(panel, MPHASE_DELAYF) != 0 ? 1 : 0;
    // The panel value is scaled by 1000: an entry of 450.5 is passed on as 450500.0.
    settings.finalFrequency = ui::ctrlDouble(panel, MPHASE_FINALFREQ) * 1000.0;
    settings.limit = ui::ctrlInt(panel, MPHASE_LIMIT) != 0;
    settings.mode = ui::ctrlInt(panel, MPHASE_MODE);
    settings.processStart = ui::ctrlInt(panel, MPHASE_PROCESS1);
    settings.processEnd = ui::ctrlInt(panel, MPHASE_PROCESS2);
    // Refreshes the digits of the knob that moved; the other two groups keep what they show.
    if (control == MPHASE_FIRST)
        UpdateIntegersValuesFirstOrder(panel, firstMantissa);
    else if (control == MPHASE_ZERO)
        UpdateIntegersValuesZeroOrder(panel, constant);
    else if (control == MPHASE_SECOND)
        UpdateIntegersValuesSecondOrder(panel, secondMantissa);

    SpectrumRecord& record = phased->spectrum;
    record.zeroOrderPhase = constant;
    // Whole degrees for the record, rounded to nearest: a constant of 1.0 radian is 57.296 degrees
    // and is stored as 57. The unrounded radians are what the calculation uses.
    record.zeroOrderDegrees = static_cast<std::int32_t>(std::lround(constant * 180.0 / kPi));
    // The knobs hold mantissas and the exponent controls a power of ten: 2.5 with exponent -3
    // gives 0.0025.
    record.firstOrderPhase = firstMantissa * std::pow(10.0, firstExponent);
    record.secondOrderPhase = secondMantissa * std::pow(10.0, secondExponent);
    // MPHASE_A must be written before settings.secondOrder is read from it below; in the other
    // order the traces would be computed with the term of the previous recalculation.
    ui::setCtrlVal(panel, MPHASE_A, record.secondOrderPhase);
    record.phasedIntercept = settings.intercept;
    settings.secondOrder = ui::ctrlDouble(panel, MPHASE_A);
    settings.firstOrder = firstMantissa * std::pow(10.0, firstExponent);
    settings.constant = constant;

    // phasingSetReady has already established that the count is positive and that both halves hold
    // that many points, so neither the conversion nor the division below meets zero.
    const std::size_t count = static_cast<std::size_t>(record.pointCount);
    const double hzPerPoint = record.bandwidth / static_cast<double>(count);
    os::trace("3. Aterm = %e, Bterm = %e, Cterm = %e, datcount = %i, hzppt = %f\n", settings.secondOrder,
              settings.firstOrder, settings.constant, record.pointCount, hzPerPoint);

    // Traces are written in place unless another holder shares them (a copied record).
    if (record.samples.size() != count || record.samples.useCount() > 1)
        record.samples = sig::FloatArray::uninitialized(count);
    SpectrumRecord& other = companion->spectrum;
    // Cloned, where the phased trace above gets a fresh array, because points of the companion
    // past otherCount are not written here and have to keep their values.
    if (other.samples.useCount() > 1)
        other.samples = other.samples.clone();
    // The companion receives as many points as its trace holds.
    const std::size_t otherCount = std::min(count, other.samples.size());
    // The input is the phased halves and not the displayed trace, so a new knob position replaces
    // the earlier result instead of adding to it.
    manualPhaseTraces(settings, record.bandwidth, record.phasedRe.data(), record.phasedIm.data(), count,
                      record.samples.data(), other.samples.data(), otherCount);
    // The sign is turned in the finished traces; the terms stored in the record stay as the knobs
    // gave them.
    if (flip) {
        negateTrace(record.samples.data(), count);
        negateTrace(other.samples.data(), otherCount);
    }
    Update_Display(*phased, gPhaseSlot);
    Update_Display(*companion, gPhaseCompanionSlot);
    ui::setWaitCursor(false);
}

namespace {

// "Do Not Phase Data" with Recalculate: only the shift of the current trace.
void shiftCurrentTrace(int panel) {
    // The shift works on the samples in place, so it accumulates: two presses with a shift value
    // of 5 raise the trace by 10.
    ui::setWaitCursor(true);
    const SpectrumSlot* phased = openSlotAt(gPhaseSlot);
    SpectrumSlot* current = openSlotAt(gCurrentSlot);
    if (ui::ctrlInt(panel, MPHASE_SHIFT) != 0 && phased && current) {
        // The phased window supplies nothing but a length here. With 1000 points there and 1200
        // samples in the current trace, the first 1000 are shifted and the rest stay as they are.
        const std::size_t count = std::min(static_cast<std::size_t>(std::max(phased->spectrum.pointCount, 0)),
                                           current->spectrum.samples.size());
        // A reference, so that assigning the clone replaces the array held by the record and other
        // holders keep the unshifted data.
        sig::FloatArray& samples = current->spectrum.samples;
        if (samples.useCount() > 1)
            samples = samples.clone();
        shiftTrace(samples.data(), count, ui::ctrlDouble(panel, MPHASE_BLSHIFT));
        Update_Display(*current, gCurrentSlot);
    }
    ui::setWaitCursor(false);
}

} // namespace

int ManualPhase_Callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                         int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT) {
        switch (control) {
        case MPHASE_CLOSE_B:
        case MPHASE_OPTIMIZE:
            ui::hidePanel(panel);
            break;
        // MPHASE_NOPHASE is tested before the readiness of the phasing set because the shift needs
        // no phased halves; testing readiness first would block it with the message.
        case MPHASE_RECAL: {
            SpectrumSlot* phased = nullptr;
            SpectrumSlot* companion = nullptr;
            if (ui::ctrlInt(panel, MPHASE_NOPHASE) != 0)
                shiftCurrentTrace(panel);
            else if (!phasingSetReady(phased, companion))
                // The button would otherwise do nothing at all.
                ui::messagePopup(kNoPhasedTransformTitle, kNoPhasedTransformText);
            else
                recalculateManualPhase(panel, control);
            break;
        }
        case MPHASE_FIRST:
            recalculateManualPhase(panel, control);
            break;
        default:
            break;
        }
        return 0;
    }
    // Commits have returned above, so a single event on MPHASE_FIRST cannot recalculate twice.
    if (event == ui::EVENT_VAL_CHANGED && (control == MPHASE_SECOND || control == MPHASE_FIRST ||
                                           control == MPHASE_ZERO || control == MPHASE_EXP))
        recalculateManualPhase(panel, control);
    return 0;
}

// Hiding keeps the panel handle usable, which PhasePanelCallback depends on to display the panel
// again.
int ManPhase_callback(int panel, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    if (event == ui::EVENT_CLOSE)
        ui::hidePanel(panel);
    return 0;
}

int UpdateIntegersValuesSecondOrder(int panel, double value) {
    showDigits(panel, kSecondOrderDigits, value);
    return 0;
}

int UpdateIntegersValuesFirstOrder(int panel, double value) {
    showDigits(panel, kFirstOrderDigits, value);
    return 0;
}

int UpdateIntegersValuesZeroOrder(int panel, double value) {
    showDigits(panel, kZeroOrderDigits, value);
    return 0;
}

// The control id is ignored because digitsChanged reads the whole group; the table passed is what
// ties this callback to its knob.
int Base2Update_Callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                         int /*eventData2*/) {
    return digitsChanged(panel, event, kSecondOrderDigits);
}

int BaseUpdate_Callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                        int /*eventData2*/) {
    return digitsChanged(panel, event, kFirstOrderDigits);
}

int RadsUpdate_Callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                        int /*eventData2*/) {
    return digitsChanged(panel, event, kZeroOrderDigits);
}

int GetZeroTerm_Callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                         int /*eventData2*/) {
    // Without this slot test a closed window would overwrite MPHASE_ZEROVAL with the 0 that
    // GetCrossPosition returns for it.
    if (event != ui::EVENT_COMMIT || !openSlotAt(gPhaseSlot))
        return 0;
    ui::setCtrlVal(panel, MPHASE_ZEROVAL, GetCrossPosition(gPhaseSlot));
    return 0;
}

// The result 0 is ambiguous: it is the first point as well as the answer for a missing window or
// another view.
int GetCrossPosition(int slot) {
    const SpectrumSlot* window = openSlotAt(slot);
    if (!window)
        return 0;
    double x = 0.0;
    double y = 0.0;
    ui::getGraphCursor(window->panel, PLOTPANEL_GRAPH, kCrossCursor, x, y);
    switch (window->xAxisMode) {
    case kAxisPoint:
        break;
    case kAxisFrequency: {
        // The cursor gives kHz and the conversion takes Hz, so 250.5 goes in as 250500.0. The
        // input has its own variable because x receives the resulting point.
        const double frequency = x * 1000.0;
        Freq_topt(&frequency, &x, 1, window->spectrum);
        break;
    }
    case kAxisMz:
        x = One_mass_topt(x, window->spectrum);
        break;
    default:
        return 0;
    }
    // Conversions give fractional points; 1203.6 becomes 1204.
    return static_cast<int>(std::lround(x));
}

void PhasePanelCallback(int /*menuBar*/, int menuItem, void* /*callbackData*/, int /*panel*/) {
    if (menuItem == PARENTMENU_VIEW_PHASE)
        ui::displayPanel(gManualPhasePanel);
}

// The strings are lookup keys and must match the panel resources exactly, including their uneven
// capitals.
void registerManualPhaseCallbacks() {
    ui::registerControlCallback(kManualPhaseCallback, ManualPhase_Callback);
    ui::registerPanelCallback("ManPhase_callback", ManPhase_callback);
    ui::registerControlCallback("Base2Update_Callback", Base2Update_Callback);
    ui::registerControlCallback("BaseUpdate_Callback", BaseUpdate_Callback);
    ui::registerControlCallback("RadsUpdate_Callback", RadsUpdate_Callback);
    ui::registerControlCallback("GetZeroTerm_Callback", GetZeroTerm_Callback);
    ui::registerMenuCallback("PhasePanelCallback", PhasePanelCallback);
}
