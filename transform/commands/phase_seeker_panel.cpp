/*
 * Searches a grid of delays and sweep rates for the best phasing of a window of points in the
 * spectrum being phased, and shows, previews and saves the optimum. A run reads the options,
 * checks the window against the phased halves, copies them and gives them to runPhaseSeek, which
 * reports back through PanelObserver. Stopping works through two global flags that the observer
 * passes on to the search. The optimum is kept only in the panel's result controls, so displaying
 * and saving read it back from there.
 */
#include "transform/commands/phase_seeker_panel.h"

#include <cstddef>
#include <numeric>
#include <vector>

#include "transform/phase_builders.h"
#include "transform/phase_model.h"
#include "transform/phase_seeker.h"

#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"

#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "spectrum/phase_block.h"

#include "panels/phaseseek.h"

namespace {

double msToSeconds(double ms) {
    return ms / 1000.0;
}

// Only the two delays change unit, from ms to s. The sweep rates and frequencies are passed on as
// the panel shows them, and the starting constant stays in degrees.
PhaseSeekOptions readOptions(int panel) {
    PhaseSeekOptions o;
    o.lowerDelay = msToSeconds(ui::ctrlDouble(panel, PHASESEEK_LOWERDELAY));
    o.upperDelay = msToSeconds(ui::ctrlDouble(panel, PHASESEEK_UPPERDELAY));
    o.delayPoints = ui::ctrlInt(panel, PHASESEEK_DELAYPTS);
    o.lowerSweep = ui::ctrlDouble(panel, PHASESEEK_LOWERSWEEP);
    o.upperSweep = ui::ctrlDouble(panel, PHASESEEK_UPPERSWEEP);
    o.sweepPoints = ui::ctrlInt(panel, PHASESEEK_SWEEPPTS);
    o.centrePoint = ui::ctrlInt(panel, PHASESEEK_CENTERPOINT);
    o.lowerSpread = ui::ctrlInt(panel, PHASESEEK_LOWER);
    o.upperSpread = ui::ctrlInt(panel, PHASESEEK_UPPER);
    o.fit = ui::ctrlDouble(panel, PHASESEEK_FIT);
    o.initialFrequency = ui::ctrlDouble(panel, PHASESEEK_INITFREQ);
    o.finalFrequency = ui::ctrlDouble(panel, PHASESEEK_FINALFREQ);
    o.initialConstantDeg = ui::ctrlDouble(panel, PHASESEEK_INIT_C);
    o.iterateConstant = ui::ctrlInt(panel, PHASESEEK_ITERATE_C) != 0;
    return o;
}

// The record of the window being phased, or null when none is open.
const SpectrumRecord* phasedRecord() {
    if (gPhaseSlot < 0 || gPhaseSlot >= kSpectrumSlotCount)
        return nullptr;
    // The pointer leads into the global slot array, so it must not be relied on across event
    // processing; go copies the samples for that reason.
    const SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)];
    return slot.inUse != 0 ? &slot.spectrum : nullptr;
}

// The points of the phased halves that the window may use.
int heldPoints(const SpectrumRecord& record) {
    // The smallest of the two lengths and pointCount counts: halves of 1000 and 800 points with a
    // pointCount of 1000 give 800. A negative pointCount gives 0.
    const std::size_t held = std::min(record.phasedRe.size(), record.phasedIm.size());
    return static_cast<int>(
        std::min<std::size_t>(held, static_cast<std::size_t>(std::max(0, record.pointCount))));
}

// The phased record when the window of the options lies inside it; otherwise tells the user and
// gives null.
const SpectrumRecord* phasedRecordForWindow(const PhaseSeekOptions& options) {
    const SpectrumRecord* record = phasedRecord();
    if (!record) {
        ui::messagePopup(kOperatorError, kNoSpectrumChosen);
        return nullptr;
    }
    // Once this test has passed, callers index both halves over the window without checking again,
    // so it must stay ahead of every such access.
    if (!phaseSeekWindowInside(options, heldPoints(*record))) {
        ui::messagePopup(kPhaseSeekTitle, kPhaseSeekWindowText);
        return nullptr;
    }
    return record;
}

// The x values are point numbers of the whole spectrum, not offsets into the window: a window of 3
// points starting at 500 gives 500, 501, 502. A negative count gives an empty vector instead of a
// huge size.
std::vector<double> windowPoints(const PhaseSeekOptions& options) {
    const PhaseSeekWindow w = phaseSeekWindow(options);
    std::vector<double> x(static_cast<std::size_t>(std::max(0, w.count())));
    std::iota(x.begin(), x.end(), static_cast<double>(w.first));
    return x;
}

// The panel's displays and curves as the search goes.
class PanelObserver final : public PhaseSeekObserver {
public:
    // The visualize box is read once, so switching it during a search has no effect until the next
    // one. The x values are also built once, as the window is fixed for the run.
    PanelObserver(int panel, const PhaseSeekOptions& options)
        : panel_(panel), iterate_(options.iterateConstant),
          visualize_(ui::ctrlInt(panel, PHASESEEK_VISUALIZE) != 0), x_(windowPoints(options)) {}

    // The search works with delays in seconds and the panel shows ms, so 0.004 is shown as 4.
    void gridPointStarted(double delay, double sweepRate) override {
        ui::setCtrlVal(panel_, PHASESEEK_CURRDELAY, delay * 1000.0);
        ui::setCtrlVal(panel_, PHASESEEK_CURRSWEEP, sweepRate);
    }
    // Tells the search whether the curves are wanted at all; evaluated draws nothing when they are
    // not.
    bool wantsAbsorption() const override { return visualize_; }
    void evaluated(const std::vector<float>& absorption, double constant, double score,
                   bool newOptimum) override {
        (void)constant;
        (void)score;
        if (!visualize_)
            return;
        // The red curve follows every evaluation. The blue one keeps the best curve so far, and is
        // drawn only when the constant is iterated.
        red_ = replace(red_, absorption, ui::VAL_RED);
        if (iterate_ && newOptimum)
            blue_ = replace(blue_, absorption, ui::VAL_BLUE);
    }
    void optimumChanged(const PhaseSeekOptimum& optimum) override {
        ui::setCtrlVal(panel_, PHASESEEK_OPTSWEEP, optimum.sweepRate);
        ui::setCtrlVal(panel_, PHASESEEK_OPTDELAY, optimum.delay * 1000.0);
        // This field is what displayOptimum and saveToModified read back as the constant. The
        // value in degrees next to it is for the user only, and stays at 0 when the constant is
        // not iterated.
        ui::setCtrlVal(panel_, PHASESEEK_OPTCTERM, optimum.constant);
        if (iterate_)
            ui::setCtrlVal(panel_, PHASESEEK_OPTCTERM_2, optimum.constantDegrees);
        ui::setCtrlVal(panel_, PHASESEEK_MAXSCORE, optimum.maxScore);
    }
    void gridPointScored(double score) override { ui::setCtrlVal(panel_, PHASESEEK_CURRSCORE, score); }
    void constantPassesDone(double lastScore) override {
        ui::setCtrlVal(panel_, PHASESEEK_CURRSCORE, lastScore);
        // Events are processed before the red curve is deleted, so that the last trial is still
        // painted; the other way round it would vanish unseen.
        ui::processSystemEvents();
        if (red_ > 0)
            ui::deleteGraphPlot(panel_, PHASESEEK_GRAPH, red_);
        // The handle is cleared with its plot. Otherwise replace would delete a plot that no
        // longer exists when the next grid point draws.
        red_ = 0;
    }
    void gridPointDone(std::int64_t done, std::int64_t total) override {
        (void)total;
        // The count fits the control directly, because go has set its range to the grid size.
        ui::setCtrlVal(panel_, PHASESEEK_PROGRESS, static_cast<double>(done));
        ui::processSystemEvents();
    }
    // One raised flag is enough to end the search; halt and cancel raise both.
    bool halted() const override { return gPhaseSeekHalt != 0 || gPhaseSeekHalt2 != 0; }

private:
    // Removes the old curve, if there is one, and draws the new one in its place. The caller must
    // store the returned handle, or the next call cannot remove this curve and the graph fills up.
    int replace(int handle, const std::vector<float>& y, int color) {
        if (handle > 0)
            ui::deleteGraphPlot(panel_, PHASESEEK_GRAPH, handle);
        return ui::plotXYCopy(panel_, PHASESEEK_GRAPH, x_, y, ui::VAL_THIN_LINE, ui::VAL_NO_POINT,
                              ui::VAL_SOLID, color);
    }

    int panel_;
    bool iterate_;
    bool visualize_;
    std::vector<double> x_;
    // Plot handles, 0 while the curve has not been drawn. The blue curve is not removed at the end
    // of a search, so the best result stays in view.
    int red_ = 0;
    int blue_ = 0;
};

// Compare Phase Only: the quadratic model (red) and the integrated delay (blue, shifted to start
// one above the red) for the smallest delay and rate.
void comparePhaseModels(int panel, const PhaseSeekOptions& options, double hzPerPoint) {
    // The limits may be entered in either order, so the smaller of each pair is picked here
    // instead of trusting the lower field.
    const double delay = std::min(options.lowerDelay, options.upperDelay);
    const double rate = std::min(options.lowerSweep, options.upperSweep);
    std::vector<double> quadratic;
    buildSeekerPhase(options, hzPerPoint, rate, delay, quadratic);
    const std::vector<double> x = windowPoints(options);
    // The handle -1 removes all plots of the graph, so the two models are compared on an empty
    // one.
    ui::deleteGraphPlot(panel, PHASESEEK_GRAPH, -1);
    ui::plotXYCopy(panel, PHASESEEK_GRAPH, x, quadratic, ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID,
                   ui::VAL_RED);

    SpectrumRecord current;
    if (SpectrumSlot* slot = currentSpectrumSlot())
        current = commandRecord(*slot);
    const PhaseSeekWindow w = phaseSeekWindow(options);
    const double currentHz = current.bandwidth / current.pointCount;
    std::vector<double> integrated(quadratic.size(), 0.0);
    CalculateFirstOrderDelayAlt3(current, options.centrePoint * currentHz, w.first, w.end, integrated.data(),
                                 rate, delay, options.finalFrequency, options.initialFrequency,
                                 options.centrePoint);
    // Both curves are tested because front() needs an element. With a quadratic start of 5.0 and
    // an integrated start of 2.0 the shift is 4.0, so the integrated curve starts at 6.0. Adding
    // one value to all points keeps its shape, which is what is compared.
    if (!integrated.empty() && !quadratic.empty()) {
        const double shift = quadratic.front() + 1.0 - integrated.front();
        for (double& v : integrated)
            v += shift;
    }
    ui::plotXYCopy(panel, PHASESEEK_GRAPH, x, integrated, ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID,
                   ui::VAL_BLUE);
}

// Runs one search from start to end on the calling thread. The options and the window are checked
// before any control or flag is changed, so a refused start leaves the earlier results on the
// panel.
void go(int panel) {
    // The observer processes events in the middle of a search, so this function could be entered
    // again; the flag turns such a call away.
    if (gPhaseSeekRunning != 0)
        return;
    const PhaseSeekOptions options = readOptions(panel);
    const SpectrumRecord* phased = phasedRecordForWindow(options);
    if (!phased)
        return;

    const ui::BusyGuard busy;
    WaitCursorScope wait;
    // Both flags stay raised after halt or cancel. Without this reset, the observer would report a
    // stop as soon as the new search asked.
    gPhaseSeekHalt = 0;
    gPhaseSeekHalt2 = 0;
    ui::deleteGraphPlot(panel, PHASESEEK_GRAPH, -1);
    // Display and Save would act on a half-finished optimum, so they are dimmed while Stop is made
    // available.
    ui::setCtrlDimmed(panel, PHASESEEK_SAVE, true);
    ui::setCtrlDimmed(panel, PHASESEEK_DISPLAY, true);
    ui::setCtrlDimmed(panel, PHASESEEK_STOP, false);
    ui::setCtrlVal(panel, PHASESEEK_OPTDELAY, 0.0);
    ui::setCtrlVal(panel, PHASESEEK_OPTSWEEP, 0.0);
    ui::setCtrlVal(panel, PHASESEEK_OPTCTERM, 0.0);
    ui::setCtrlVal(panel, PHASESEEK_OPTCTERM_2, 0);
    ui::setCtrlVal(panel, PHASESEEK_MAXSCORE, -1.0);

    // The spacing of the points in Hz: a bandwidth of 1000000 Hz over 500000 points gives 2 Hz per
    // point.
    const double hzPerPoint = phased->bandwidth / phased->pointCount;
    os::trace("hzppt=%f\n", hzPerPoint);
    const std::int64_t total = phaseSeekGridSize(options);
    ui::setCtrlVal(panel, PHASESEEK_PROGRESS, 0.0);
    // The upper end is at least 1, so that an empty grid does not give a range of zero length.
    ui::setCtrlRange(panel, PHASESEEK_PROGRESS, 0.0, static_cast<double>(std::max<std::int64_t>(total, 1)));

    if (ui::ctrlInt(panel, PHASESEEK_PLOTPHASE) != 0) {
        comparePhaseModels(panel, options, hzPerPoint);
        return;
    }

    // The search works on its own copy of the halves: nothing the nested event processing does
    // to the window can change them under it.
    const std::vector<float> re(phased->phasedRe.data(), phased->phasedRe.data() + heldPoints(*phased));
    const std::vector<float> im(phased->phasedIm.data(), phased->phasedIm.data() + heldPoints(*phased));
    PhaseSeekWorkspace workspace;
    PanelObserver observer(panel, options);
    // The flag encloses the engine call alone, so the early returns above never leave it set.
    gPhaseSeekRunning = 1;
    runPhaseSeek(options, re.data(), im.data(), hzPerPoint, workspace, observer);
    gPhaseSeekRunning = 0;

    ui::setCtrlDimmed(panel, PHASESEEK_STOP, true);
    // Save is still dimmed at this point; displayOptimum enables it once the optimum has been
    // drawn.
    ui::setCtrlDimmed(panel, PHASESEEK_DISPLAY, false);
}

// Rebuilds the phase from the result fields and draws the absorption it gives. The window and the
// frequencies are read from the panel as they are now, so after a change the old optimum is shown
// over the new window.
void displayOptimum(int panel) {
    PhaseSeekOptions options = readOptions(panel);
    const SpectrumRecord* phased = phasedRecordForWindow(options);
    if (!phased)
        return;
    const double sweepRate = ui::ctrlDouble(panel, PHASESEEK_OPTSWEEP);
    const double delay = msToSeconds(ui::ctrlDouble(panel, PHASESEEK_OPTDELAY));
    const double constant = ui::ctrlDouble(panel, PHASESEEK_OPTCTERM);
    ui::setCtrlVal(panel, PHASESEEK_PROGRESS, 0.0);

    const double hzPerPoint = phased->bandwidth / phased->pointCount;
    std::vector<double> phase;
    buildSeekerPhase(options, hzPerPoint, sweepRate, delay, phase);
    os::trace("hzppt=%f\n", hzPerPoint);
    // The index counts from the start of the window, not of the spectrum. The bound on
    // phase.size() makes a shorter window trace fewer of these ten values, or none.
    for (std::size_t i = 100001; i <= 100010 && i < phase.size(); ++i)
        os::trace("%f\n", phase[i]);
    os::trace("opt_sweep=%f\n", sweepRate);
    os::trace("opt_delay=%f\n", delay);
    os::trace("1.finalfreq=%f\n", options.finalFrequency);
    os::trace("1.initfreq=%f\n", options.initialFrequency);
    os::trace("testfr=%f\n", options.centrePoint * hzPerPoint);
    os::trace("startpoint=%i\n", options.centrePoint - options.lowerSpread);

    const PhaseSeekWindow w = phaseSeekWindow(options);
    std::vector<float> absorption;
    // Both halves are advanced to the first window point, because element 0 of the phase belongs
    // to that point; unshifted halves would be paired with the wrong phase.
    seekerAbsorption(phased->phasedRe.data() + w.first, phased->phasedIm.data() + w.first, phase, constant,
                     absorption);
    ui::deleteGraphPlot(panel, PHASESEEK_GRAPH, -1);
    ui::plotXYCopy(panel, PHASESEEK_GRAPH, windowPoints(options), absorption, ui::VAL_THIN_LINE,
                   ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_RED);
    ui::setCtrlDimmed(panel, PHASESEEK_SAVE, false);
}

// Writes the terms now in the result fields to a coefficient file. Only an open phased window is
// required, not a valid search window, since no samples are indexed here.
void saveToModified(int panel) {
    const SpectrumRecord* phased = phasedRecord();
    if (!phased) {
        ui::messagePopup(kOperatorError, kNoSpectrumChosen);
        return;
    }
    WaitCursorScope wait;
    // Save is dimmed as soon as it is used; drawing the optimum again enables it for another file.
    ui::setCtrlDimmed(panel, PHASESEEK_SAVE, true);
    PhaseCoeffValues values;
    values.sweepRate = ui::ctrlDouble(panel, PHASESEEK_OPTSWEEP);
    values.delay = msToSeconds(ui::ctrlDouble(panel, PHASESEEK_OPTDELAY));
    values.constant = ui::ctrlDouble(panel, PHASESEEK_OPTCTERM);
    values.finalFrequency = ui::ctrlDouble(panel, PHASESEEK_FINALFREQ);
    values.initialFrequency = ui::ctrlDouble(panel, PHASESEEK_INITFREQ);
    // The constant applied is the optimised one alone, so that is the file's zero-order phase.
    values.initialConstant = 0.0;
    values.useDelayFlag = 0;
    if (SpectrumSlot* current = currentSpectrumSlot())
        values.detectionBandwidth = commandRecord(*current).bandwidth;
    PopupSink sink;
    // The ending is appended to the whole path and replaces nothing: a spectrum "run.dat" gives
    // "run.dat.phd".
    Save_ORVEX_Phase_Coeff(phased->path, phased->path + ".phd", values, 0, currentReaderSettings(), sink);
}

// Only raises the flags; the search itself ends when it next asks the observer. Display is enabled
// at once, so the best result so far can be looked at.
void halt(int panel) {
    gPhaseSeekHalt = 1;
    gPhaseSeekHalt2 = 1;
    ui::setCtrlDimmed(panel, PHASESEEK_DISPLAY, false);
    const SpectrumRecord* phased = phasedRecord();
    // After a stop, Save is enabled without a display first, but only for a spectrum of the native
    // file type.
    if (phased && phased->fileType == kFileTypeNative)
        ui::setCtrlDimmed(panel, PHASESEEK_SAVE, false);
}

// Hides the panel and also ends a search still under way, which would otherwise go on behind the
// hidden panel. Save is dimmed here, whatever the file type.
void cancel(int panel) {
    ui::hidePanel(panel);
    ui::setCtrlDimmed(panel, PHASESEEK_SAVE, true);
    gPhaseSeekHalt = 1;
    gPhaseSeekHalt2 = 1;
    ui::setCtrlDimmed(panel, PHASESEEK_DISPLAY, false);
}

} // namespace

int PhaseSeek_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                       int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    switch (control) {
    case PHASESEEK_GO:
        go(panel);
        break;
    case PHASESEEK_STOP:
        halt(panel);
        break;
    case PHASESEEK_CANCEL:
        cancel(panel);
        break;
    case PHASESEEK_DISPLAY:
        displayOptimum(panel);
        break;
    case PHASESEEK_SAVE:
        saveToModified(panel);
        break;
    // Commits of the option fields need no action, because readOptions collects them when a
    // command runs.
    default:
        break;
    }
    return 0;
}

int PhaseSeekGo_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                         int /*eventData2*/) {
    // The control works as a switch: only turning it on opens the seeker, while a commit with the
    // value 0 is ignored.
    if (event != ui::EVENT_COMMIT || ui::ctrlInt(panel, control) == 0)
        return 0;
    if (gPhaseOptimizePanel > 0)
        ui::hidePanel(gPhaseOptimizePanel);
    // The switch is set back to 0, so that the next click turns it on again and is not taken for
    // switching off.
    ui::setCtrlVal(panel, control, 0);
    const int seeker = gPhaseSeekPanel;
    // Results of an earlier search are cleared before the panel is shown; the search options keep
    // what was last entered.
    ui::setCtrlVal(seeker, PHASESEEK_PROGRESS, 0.0);
    ui::setCtrlVal(seeker, PHASESEEK_OPTDELAY, 0.0);
    ui::setCtrlVal(seeker, PHASESEEK_OPTSWEEP, 0.0);
    ui::setCtrlVal(seeker, PHASESEEK_MAXSCORE, 0.0);
    ui::setCtrlVal(seeker, PHASESEEK_OPTCTERM, 0.0);
    ui::setCtrlVal(seeker, PHASESEEK_OPTCTERM_2, 0);
    ui::displayPanel(seeker);
    return 0;
}

void registerPhaseSeekerCallbacks() {
    ui::registerControlCallback("PhaseSeek_callback", PhaseSeek_callback);
    ui::registerControlCallback("PhaseSeekGo_callback", PhaseSeekGo_callback);
}
