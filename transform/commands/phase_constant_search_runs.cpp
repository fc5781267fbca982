// The searches of the phase-optimisation panel: the Optimise driver, the window search and its
// step loop, the anchored search, the search at one point, the unwrapped per-peak plot and the
// excitation band of a data file.
#include "transform/commands/phase_constant_search_runs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "transform/commands/excitation_commands.h"
#include "transform/commands/phase_builder_commands.h"
#include "transform/commands/phasing_set.h"
#include "transform/excitation_script.h"
#include "transform/phase_constant_search.h"

#include "program/file_dialogs.h"
#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"

#include "platform/os/regular_file.h"
#include "platform/os/trace.h"
#include "platform/ui/backends.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "spectrum/calibration_law.h"
#include "spectrum/data_file_common.h"
#include "spectrum/header_text.h"

#include "panels/phase_optimize.h"
#include "panels/roroziri.h"

namespace {

constexpr int kDarkGreen = 0x008000;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool checked(int panel, int control) {
    return ui::ctrlInt(panel, control) != 0;
}

// The phase window's record while the phasing set's phase window is open and holds phased
// halves of its point count; nullptr otherwise.
SpectrumRecord* phasedRecordWithHalves() {
    // Neither the companion window nor a phase curve is asked for, so a search can run in cases
    // where Apply would refuse. The pointer leads into the slot and holds only while that slot
    // stays open.
    SpectrumSlot* slot = openSlotAt(gPhaseSlot);
    if (!slot)
        return nullptr;
    SpectrumRecord& r = slot->spectrum;
    const auto n = static_cast<std::size_t>(std::max(r.pointCount, 0));
    if (n == 0 || r.phasedRe.size() < n || r.phasedIm.size() < n)
        return nullptr;
    return &r;
}

sig::DoubleArray copyOf(const double* values, int n) {
    // Traces are drawn from copies because the work arrays are overwritten at the next step.
    return sig::DoubleArray::copyOf(values, static_cast<std::size_t>(std::max(n, 0)));
}

// What the step loop draws and stores, and the handles of the best traces it keeps.
struct StepDrawing {
    int panel = 0;
    // The defaults suit the window search, where the show box is read live and storing follows
    // stepsPanel alone. MaximizebySteps turns both choices round: a fixed display argument and a
    // live store box.
    bool showStepsFromPanel = true; // read PHASEOPT_SHOWSTEPS at every step, else use display
    bool display = false;
    bool storeFromPanel = false; // read PHASEOPT_STOREBMP at every step, else store while stepsPanel
    // This handle is also the switch for storing: it is set once both a file name and a loaded
    // panel are there.
    int stepsPanel = 0;          // OPTSTEPS, 0 when nothing is stored
    std::string base;            // bitmap base path
    sig::DoubleArray mz;         // x of the OPTSTEPS traces
    // Handles of 0 mean that no best trace is drawn yet. The step loop replaces them, and its
    // caller deletes the last ones after the final pass.
    int bestPlot = 0;            // best absorption on PHASEOPT_BESTGRAPH
    int bestStepsPlot = 0;       // best absorption on OPTSTEPS_BEST
};

// The window's points as the step loop scores them.
struct StepWindow {
    // The pointers are borrowed: the caller's arrays must hold n values each and outlive the loop.
    // The first three are input; absorption and dispersion are rewritten at every step.
    int n = 0;
    const double* re = nullptr;
    const double* im = nullptr;
    const double* theta = nullptr;
    // The threshold fraction times the largest magnitude in the window: a threshold of 0.1 and a
    // largest magnitude of 2000 give 200.
    double floor = 0.0; // t M
    double* absorption = nullptr;
    double* dispersion = nullptr;
};

// Steps k = 0 .. count-1 over the given constants: progress, pending events, the score, the
// running best, the step traces and the bitmap of each step.
void runSteps(StepDrawing& d, const StepWindow& w, const double* constants, int count, double* scores,
              PhaseSearchBest& best) {
    const int panel = d.panel;
    // A negative point count is taken as 0 before it becomes an unsigned length.
    const std::size_t n = static_cast<std::size_t>(std::max(w.n, 0));
    for (int k = 0; k < count; ++k) {
        ui::setCtrlVal(panel, PHASEOPT_PROGRESS, k);
        // Events are processed before the boxes are read, so a click on "show steps" or "store
        // bitmaps" already takes effect in this step.
        ui::processSystemEvents();
        const bool show = d.showStepsFromPanel ? checked(panel, PHASEOPT_SHOWSTEPS) : d.display;
        const bool store = d.stepsPanel > 0 && (!d.storeFromPanel || checked(panel, PHASEOPT_STOREBMP));

        const double c = constants[k];
        // Besides returning the score, the call fills absorption and dispersion for this constant;
        // the traces below draw those arrays, so it has to come first.
        const double score =
            scorePhaseConstant(w.re, w.im, w.theta, w.n, c, w.floor, w.absorption, w.dispersion);
        scores[k] = score;
        // The running best is shared by all steps and, in a two-pass search, by both passes, so
        // "improved" means better than everything offered so far.
        const bool improved = best.offer(c, score, k);

        int absPlot = 0;
        int dispPlot = 0;
        if (show) {
            absPlot = ui::plotY(panel, PHASEOPT_ABSGRAPH, copyOf(w.absorption, w.n), n, ui::VAL_THIN_LINE,
                                ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_RED);
            dispPlot = ui::plotY(panel, PHASEOPT_DISPGRAPH, copyOf(w.dispersion, w.n), n, ui::VAL_THIN_LINE,
                                 ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_BLUE);
            if (improved) {
                // The graph keeps one best trace: an improvement deletes the old one and draws the
                // new one in red, and a later step that does not improve turns it green.
                if (d.bestPlot > 0)
                    ui::deleteGraphPlot(panel, PHASEOPT_BESTGRAPH, d.bestPlot);
                d.bestPlot = ui::plotY(panel, PHASEOPT_BESTGRAPH, copyOf(w.absorption, w.n), n,
                                       ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_RED);
            } else if (best.score > 0.0 && d.bestPlot > 0) {
                ui::setPlotColor(panel, PHASEOPT_BESTGRAPH, d.bestPlot, ui::VAL_GREEN);
            }
        }
        if (store) {
            if (improved) {
                // The steps panel follows the same scheme with its own handle, drawn over m/z
                // instead of point numbers.
                if (d.bestStepsPlot > 0)
                    ui::deleteGraphPlot(d.stepsPanel, OPTSTEPS_BEST, d.bestStepsPlot);
                d.bestStepsPlot =
                    ui::plotXY(d.stepsPanel, OPTSTEPS_BEST, d.mz, copyOf(w.absorption, w.n), n,
                               ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_BLUE);
            } else if (best.score > 0.0 && d.bestStepsPlot > 0) {
                ui::setPlotColor(d.stepsPanel, OPTSTEPS_BEST, d.bestStepsPlot, kDarkGreen);
            }
            // The order matters: the trace must be on the panel when the bitmap is taken, and it
            // is removed afterwards so that the next bitmap does not show two steps.
            const int stepPlot = ui::plotXY(d.stepsPanel, OPTSTEPS_STEP, d.mz, copyOf(w.absorption, w.n), n,
                                            ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_BLUE);
            // A bitmap that cannot be written is not reported: the search goes on.
            ui::savePanelDisplayToFile(d.stepsPanel, phaseStepBitmapName(d.base, k));
            if (stepPlot > 0)
                ui::deleteGraphPlot(d.stepsPanel, OPTSTEPS_STEP, stepPlot);
        }
        // The traces of this step go at its end, so the two graphs do not fill up over a long
        // search. A handle of 0 means nothing was drawn.
        if (absPlot > 0)
            ui::deleteGraphPlot(panel, PHASEOPT_ABSGRAPH, absPlot);
        if (dispPlot > 0)
            ui::deleteGraphPlot(panel, PHASEOPT_DISPGRAPH, dispPlot);
    }
}

std::vector<double> gridOf(double start, double step, int count) {
    // The end of the range is not a grid point: start 0, step 0.5 and count 4 give 0, 0.5, 1.0 and
    // 1.5. Over a full turn this avoids trying the same phase twice. Each value is computed from
    // k, so rounding errors do not add up, and a count below 1 gives an empty grid.
    std::vector<double> c(static_cast<std::size_t>(std::max(count, 0)));
    for (int k = 0; k < count; ++k)
        c[static_cast<std::size_t>(k)] = start + k * step;
    return c;
}

// What the window search found and where.
struct WindowSearchResult {
    double best = 0.0;
    double score = 0.0;
    PointWindow window;
    // Tells a search that ended at the best constant 0 from one that never started, as both leave
    // 0 in best.
    bool ran = false;
};

// The window a batch search scores and the reference frequency of its phase model: in a batch
// run of a transient file the points of lowMz .. highMz around their centre, of a frequency file
// the excitation band (with the manual excitation's split point); else no window, and the test
// frequency.
PointWindow searchWindow(const SpectrumRecord& p, int batch, double lowMz, double highMz,
                         double testFrequency, bool manual, double& fref) {
    const int points = p.pointCount;
    const double h = p.bandwidth / points;
    PointWindow w;
    // The test frequency stands unless one of the two batch cases below replaces it, so the
    // reference is set on every path.
    fref = testFrequency;
    if (batch != 0 && p.fileType == 0) {
        // The low m/z gives the end point and the high m/z the start point, because frequency
        // falls as m/z rises. The clamp then holds both to the points of the record.
        const int e0 = hdr::roundToInt(SMass_toPt(lowMz, p));
        const int s0 = hdr::roundToInt(SMass_toPt(highMz, p));
        w = clampPointWindow(s0, e0, points);
        os::trace("endpoint = %i, startpoint = %i, numpoints = %i\n", w.end, w.start, w.size());
        // The reference is the frequency at the middle of the window: points 1000 and 3000 at 0.5
        // Hz per point give 4000 * 0.5 / 2 = 1000 Hz.
        fref = (w.start + w.end) * h / 2.0;
    } else if (batch != 0 && p.fileType == 2) {
        // Despite their names the two globals hold point numbers, not frequencies, and go into the
        // clamp unconverted.
        w = clampPointWindow(gPhaseOptFreqLow, gPhaseOptFreqHigh, points);
        // A manual split point is a point number as well: 5000 at 0.5 Hz per point puts the
        // reference at 2500 Hz instead of the middle of the band.
        fref = manual ? gManualExcitationValues.splitPoint * h : (w.start + w.end) * h / 2.0;
    }
    return w;
}

// The window's phased halves as doubles, and the largest magnitude over them.
struct WindowHalves {
    std::vector<double> re;
    std::vector<double> im;
    double largest = 0.0;
};

WindowHalves windowHalves(const SpectrumRecord& p, const PointWindow& w, int batch) {
    const int n = w.size();
    WindowHalves halves;
    halves.re.resize(static_cast<std::size_t>(n));
    halves.im.resize(static_cast<std::size_t>(n));
    // The search for the largest point compares squared magnitudes and takes one root at the end:
    // halves of 3 and 4 give 25 and then 5. An empty or all-zero window leaves the result at 0,
    // which also makes the score floor 0.
    float largestPower = 0.0f;
    int largestIndex = 0;
    for (int i = 0; i < n; ++i) {
        const float r = p.phasedRe[static_cast<std::size_t>(w.start + i)];
        const float m = p.phasedIm[static_cast<std::size_t>(w.start + i)];
        const float power = r * r + m * m;
        if (power > largestPower) {
            largestPower = power;
            // The index counts from the start of the window, not of the spectrum. With equal
            // maxima the first one stays, because the comparison is strict.
            largestIndex = i;
        }
        halves.re[static_cast<std::size_t>(i)] = r;
        halves.im[static_cast<std::size_t>(i)] = m;
    }
    if (p.fileType == 2 && batch != 0)
        os::trace("max_index = %i\n", largestIndex);
    halves.largest = std::sqrt(static_cast<double>(largestPower));
    return halves;
}

// With "store bitmaps": the file the steps are stored under (asked for) and the steps panel,
// whose traces are drawn over the window's m/z.
void openStepsPanel(const SpectrumRecord& p, const PointWindow& w, StepDrawing& drawing) {
    std::string path;
    FileSelectPopupinThread(path, "Store each phase iteration to file", "*.*", "*.*", ui::VAL_SAVE_BUTTON);
    const int stepsPanel = ui::loadPanel(0, "phase_optimize.uir", OPTSTEPS);
    if (stepsPanel > 0)
        ui::displayPanel(stepsPanel);
    // Without a file name or a loaded panel drawing.stepsPanel stays 0, and the search runs
    // without storing anything.
    if (path.empty() || stepsPanel <= 0)
        return;
    const int n = w.size();
    const double h = p.bandwidth / p.pointCount;
    drawing.stepsPanel = stepsPanel;
    drawing.base = path;
    drawing.mz = sig::DoubleArray::zeros(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The point's frequency gives its m/z by the calibration law A / f + B |V| / f^2. With A =
        // 1.0e8, B = 0 and f = 1.0e5 this is 1000, and the values fall as the index grows.
        const double f = (w.start + i) * h;
        drawing.mz[static_cast<std::size_t>(i)] = p.calA / f + p.calB * std::fabs(p.trapVoltage) / (f * f);
    }
}

// The final traces in green: the absorption and dispersion at the best constant and the phase
// written out.
void showFinalPhase(int panel, const StepWindow& sw, const PointWindow& w, double constant,
                    const double* out) {
    const int n = sw.n;
    // The work arrays still hold the last constant tried, which need not be the best one, so they
    // are filled once more before they are drawn.
    scorePhaseConstant(sw.re, sw.im, sw.theta, n, constant, sw.floor, sw.absorption, sw.dispersion);
    ui::plotY(panel, PHASEOPT_ABSGRAPH, copyOf(sw.absorption, n), static_cast<std::size_t>(n),
              ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_GREEN);
    ui::plotY(panel, PHASEOPT_DISPGRAPH, copyOf(sw.dispersion, n), static_cast<std::size_t>(n),
              ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_GREEN);
    // The array out is indexed by point of the whole spectrum, so the window's part begins at
    // w.start.
    if (out)
        ui::plotY(panel, PHASEOPT_BESTGRAPH, copyOf(out + w.start, n), static_cast<std::size_t>(n),
                  ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_GREEN);
}

// The first pass over the plan's constants and, with a fine pass, the second around the best of
// the first; the progress ends at the last pass's count.
void runSearchPasses(StepDrawing& drawing, const StepWindow& sw, const PhaseSearchPlan& plan,
                     sig::DoubleArray& scores, PhaseSearchBest& best) {
    const int panel = drawing.panel;
    const std::vector<double> first = gridOf(plan.firstStart, plan.firstStep, plan.firstCount);
    // The scores of this pass go into the caller's array, which needs room for plan.firstCount
    // values; those of a fine pass stay local to it.
    runSteps(drawing, sw, first.data(), plan.firstCount, scores.data(), best);
    int lastCount = plan.firstCount;
    if (plan.fineCount > 0) {
        // The start is taken from the best constant of the first pass and so must be worked out
        // before the second pass offers new ones. The second pass goes on with the same best, so a
        // fine step replaces the coarse result only by beating it.
        const double fineStart = fineSearchStart(best.constant, plan.fineCount, plan.fineStep);
        os::trace("initrads = %f\n", fineStart);
        os::trace("begin anew\n");
        std::vector<double> fineScores(static_cast<std::size_t>(plan.fineCount), 0.0);
        // Both graphs are emptied before the fine pass, so its traces are not mixed with
        // leftovers.
        ui::deleteGraphPlot(panel, PHASEOPT_ABSGRAPH, -1);
        ui::deleteGraphPlot(panel, PHASEOPT_DISPGRAPH, -1);
        // The progress bar gets the range of the second pass before its value goes back to 0, as
        // the two passes may differ in length.
        ui::setCtrlRange(panel, PHASEOPT_PROGRESS, 0, plan.fineCount);
        ui::setCtrlVal(panel, PHASEOPT_PROGRESS, 0);
        const std::vector<double> fine = gridOf(fineStart, plan.fineStep, plan.fineCount);
        runSteps(drawing, sw, fine.data(), plan.fineCount, fineScores.data(), best);
        lastCount = plan.fineCount;
    }
    // The step loop shows k before doing step k and so ends one short: after 36 steps it stands at
    // 35, and this line takes it to 36.
    ui::setCtrlVal(panel, PHASEOPT_PROGRESS, lastCount);
}

WindowSearchResult windowSearch(int panel, int batch, double lowMz, double highMz, double* out) {
    WindowSearchResult result;
    SpectrumRecord* record = phasedRecordWithHalves();
    // Absorption and dispersion need the phased halves: without them the search stops here.
    if (!record)
        return result;
    const SpectrumRecord& p = *record;
    // The program stays marked busy until the function returns, since the steps process events and
    // commands could otherwise come in between them.
    ui::BusyGuard busy;
    ui::processSystemEvents();
    ui::setCtrlDimmed(panel, PHASEOPT_SPARE, true);
    // The grid and threshold are read once, after the pending events, so later edits in the panel
    // do not alter a search under way. The boxes for showing steps and the final trace are read
    // live.
    const double start = ui::ctrlDouble(panel, PHASEOPT_STARTRAD);
    const double end = ui::ctrlDouble(panel, PHASEOPT_ENDRAD);
    const double step = ui::ctrlDouble(panel, PHASEOPT_STEP);
    const int count = ui::ctrlInt(panel, PHASEOPT_COUNT);
    const double testFrequency = ui::ctrlDouble(panel, PHASEOPT_TESTFREQ);
    const double threshold = ui::ctrlDouble(panel, PHASEOPT_THRESHOLD);
    const bool storeBitmaps = checked(panel, PHASEOPT_STOREBMP);
    const bool manual = checked(panel, PHASEOPT_MANUALEXC);
    const bool coarseFine = checked(panel, PHASEOPT_COARSEFINE);
    os::trace("method1 = %i", 1);
    os::trace("batchmode = %i\n", batch);

    double fref = 0.0;
    // Outside a batch run the window is empty. The rest copes with n = 0: theta is not computed,
    // nothing is written to out and no final trace is drawn.
    const PointWindow w = searchWindow(p, batch, lowMz, highMz, testFrequency, manual, fref);
    const int n = w.size();
    WindowHalves halves = windowHalves(p, w, batch);

    const PhaseSearchPlan plan = planPhaseSearch(start, end, step, count, coarseFine);
    if (plan.fineCount > 0)
        os::trace("use alternate method\n");

    // Theta is the part of the phase that varies over the window and stays the same for every
    // step; the search varies just the constant added to it. That is why it is computed once,
    // before the passes.
    std::vector<double> theta(static_cast<std::size_t>(n), 0.0);
    double splitValue = 0.0;
    if (n > 0)
        splitValue = CalculateFirstOrderDelayAlt(p, fref, w.start, w.end, theta.data(), panel);
    os::trace("phaseorder has been calculated.\n");

    // Display set-up: the scores of the first pass, the progress over its steps.
    sig::DoubleArray scores = sig::DoubleArray::zeros(static_cast<std::size_t>(plan.firstCount));
    ui::plotY(panel, PHASEOPT_BESTGRAPH, scores, scores.size(), ui::VAL_THIN_LINE, ui::VAL_NO_POINT,
              ui::VAL_SOLID, ui::VAL_BLUE);
    // The range is set before the bar becomes visible, so it does not appear with the range of an
    // earlier run.
    ui::setCtrlRange(panel, PHASEOPT_PROGRESS, 0, plan.firstCount);
    ui::setCtrlVisible(panel, PHASEOPT_PROGRESS, true);

    StepDrawing drawing;
    drawing.panel = panel;
    // The file is asked for before the first step, because the step loop needs the base name and
    // the steps panel from step 0 on.
    if (storeBitmaps)
        openStepsPanel(p, w, drawing);

    std::vector<double> absorption(static_cast<std::size_t>(n)), dispersion(static_cast<std::size_t>(n));
    // The vectors behind these pointers live to the end of the function and must not be resized
    // from here on.
    StepWindow sw{n,
                  halves.re.data(),
                  halves.im.data(),
                  theta.data(),
                  threshold * halves.largest,
                  absorption.data(),
                  dispersion.data()};
    PhaseSearchBest best;
    runSearchPasses(drawing, sw, plan, scores, best);

    // The best trace was a running display. It is removed here so that the final trace, if wanted,
    // does not lie on top of it.
    if (drawing.bestPlot > 0)
        ui::deleteGraphPlot(panel, PHASEOPT_BESTGRAPH, drawing.bestPlot);
    if (drawing.bestStepsPlot > 0)
        ui::deleteGraphPlot(drawing.stepsPanel, OPTSTEPS_BEST, drawing.bestStepsPlot);
    // The array must reach to the end of the window within the whole spectrum, and entries outside
    // the window are left as they were. A theta of 12.5 with a best constant of 0.7 is stored as
    // 13.2.
    if (out)
        for (int i = 0; i < n; ++i)
            out[w.start + i] = theta[static_cast<std::size_t>(i)] + best.constant;
    if (checked(panel, PHASEOPT_SHOWFINAL) && n > 0)
        showFinalPhase(panel, sw, w, best.constant, out);
    // The steps panel was loaded by this search, so it is also discarded here, after its last
    // trace has been deleted.
    if (drawing.stepsPanel > 0)
        ui::discardPanel(drawing.stepsPanel);

    // Refine and the result fields become usable now that there is a best constant to narrow
    // around.
    ui::setCtrlDimmed(panel, PHASEOPT_REFINE, false);
    ui::setCtrlDimmed(panel, PHASEOPT_BESTCONST, false);
    ui::setCtrlDimmed(panel, PHASEOPT_BESTSCORE, false);
    ui::setCtrlDimmed(panel, PHASEOPT_SPLITPHASE, false);
    ui::setCtrlVal(panel, PHASEOPT_BESTCONST, best.constant);
    ui::setCtrlVal(panel, PHASEOPT_BESTSCORE, best.score);
    // The value returned with theta is in cycles and is shown in radians through the factor 2 pi.
    ui::setCtrlVal(panel, PHASEOPT_SPLITPHASE, kTwoPi * splitValue);
    os::trace("leaving CalculatePhaseOptimizationMZ routine.\n");
    result.best = best.constant;
    result.score = best.score;
    result.window = w;
    result.ran = true;
    return result;
}

// The frequencies of the active peak list (PEAKLIST_FREQUENCY of gPeakListPanel) in its order.
std::vector<double> activePeakFrequencies() {
    std::vector<double> f;
    int count = 0;
    // No peak list panel and a failed count both give an empty list, which the batch driver
    // reports as a missing peak list.
    if (gPeakListPanel <= 0 || ui::getNumListItems(gPeakListPanel, PEAKLIST_FREQUENCY, count) < 0)
        return f;
    for (int i = 0; i < count; ++i) {
        double value = 0.0;
        ui::getValueFromIndex(gPeakListPanel, PEAKLIST_FREQUENCY, i, value);
        f.push_back(value);
    }
    return f;
}

int storePlot(int panel, int plot) {
    // The stored handle tells the Save button which plot to export. A plot that could not be drawn
    // leaves the previous handle in place; the return value passes through either way.
    if (plot > 0)
        ui::setCtrlVal(panel, PHASEOPT_PLOTHANDLE, plot);
    return plot;
}

} // namespace

double CalculatePhaseOptimizationMZalt(int panel, int batch, double lowMz, double highMz, double* out) {
    return windowSearch(panel, batch, lowMz, highMz, out).best;
}

double MaximizebySteps(int display, int count, int panel, int n, double* /*work*/, const double* constants,
                       const double* phaseOrder, double* absorption, double* dispersion, const double* re,
                       const double* im, int* bestIndex, const double* mz, int stepsPanel, double threshold,
                       double largest, double* scores, const std::string& basePath, double* bestScore) {
    // The grid, the phase order and the work arrays all come from the caller: constants and scores
    // need count entries, the point arrays n. The unnamed work parameter is not read.
    StepDrawing drawing;
    drawing.panel = panel;
    drawing.showStepsFromPanel = false;
    drawing.display = display != 0;
    drawing.storeFromPanel = true;
    // Storing needs the x values too, so without mz nothing is stored even if the steps panel is
    // open.
    if (stepsPanel > 0 && mz) {
        drawing.stepsPanel = stepsPanel;
        drawing.base = basePath;
        drawing.mz = copyOf(mz, n);
    }
    StepWindow w{std::max(n, 0), re, im, phaseOrder, threshold * largest, absorption, dispersion};
    PhaseSearchBest best;
    // This is what the caller gets back when no constant is accepted, for example with a count of
    // 0.
    best.constant = -1.0;
    ui::BusyGuard busy;
    runSteps(drawing, w, constants, std::max(count, 0), scores, best);
    if (drawing.bestPlot > 0)
        ui::deleteGraphPlot(panel, PHASEOPT_BESTGRAPH, drawing.bestPlot);
    // The trace goes but the panel stays open, because the caller loaded it; the window search, in
    // contrast, discards its own.
    if (drawing.bestStepsPlot > 0)
        ui::deleteGraphPlot(stepsPanel, OPTSTEPS_BEST, drawing.bestStepsPlot);
    if (bestIndex)
        *bestIndex = best.index;
    if (bestScore)
        *bestScore = best.score;
    return best.constant;
}

double CalculatePhaseOptimizationMZ(int panel, int batch, double lowMz, double width, int* offset3,
                                    int* offset5, int* offset7) {
    const SpectrumRecord* record = phasedRecordWithHalves();
    if (!record)
        return 0.0;
    const SpectrumRecord& p = *record;
    ui::BusyGuard busy;
    ui::processSystemEvents();
    ui::setCtrlDimmed(panel, PHASEOPT_SPARE, true);
    const double start = ui::ctrlDouble(panel, PHASEOPT_STARTRAD);
    const double step = ui::ctrlDouble(panel, PHASEOPT_STEP);
    // A negative count is taken as 0, since it sizes the score array below.
    const int count = std::max(ui::ctrlInt(panel, PHASEOPT_COUNT), 0);
    const double threshold = ui::ctrlDouble(panel, PHASEOPT_THRESHOLD);
    const double h = p.bandwidth / p.pointCount;

    PointWindow w;
    double fref = ui::ctrlDouble(panel, PHASEOPT_TESTFREQ);
    // Outside a batch run the window stays empty and the reference remains the test frequency.
    if (batch != 0) {
        const int e0 = hdr::roundToInt(SMass_toPt(lowMz, p));
        // The upper m/z limit is lowMz + width and gives the lower point number, so it becomes the
        // start of the window.
        const int s0 = hdr::roundToInt(SMass_toPt(lowMz + width, p));
        w = clampPointWindow(s0, e0, p.pointCount);
    }
    const int n = w.size();
    std::vector<double> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n));
    float largestPower = 0.0f;
    int anchor = 0;
    for (int i = 0; i < n; ++i) {
        const float r = p.phasedRe[static_cast<std::size_t>(w.start + i)];
        re[static_cast<std::size_t>(i)] = r;
        im[static_cast<std::size_t>(i)] = p.phasedIm[static_cast<std::size_t>(w.start + i)];
        // The anchor is the point with the largest real value by amount; the imaginary half plays
        // no part here, unlike in windowHalves. It counts from the window's start.
        if (r * r > largestPower) {
            largestPower = r * r;
            anchor = i;
        }
    }
    const double largest = std::sqrt(static_cast<double>(largestPower));
    // The anchor peak replaces the test frequency as reference: start 1000, anchor 20 and 0.5 Hz
    // per point give 510 Hz.
    if (n > 0)
        fref = (w.start + anchor) * h;

    // Starting from NaN makes a value that the script does not supply show up in the delay, where
    // the check for a finite number catches it.
    double high = std::numeric_limits<double>::quiet_NaN();
    double low = high;
    double sweepRate = high;
    double totalDelay = high;
    PopupSink sink;
    GetExciteTime(gCurrentSlot, &high, &low, &sweepRate, &totalDelay, nullptr, 0, 0, sink);
    // Without a sweep in the script the ramp has no delay term.
    double delay = -((high - fref) / sweepRate * 1.0e-6 + totalDelay);
    // With high 300000, fref 100000, rate 200 and a total delay of 0.002 the delay is -(1000 *
    // 1.0e-6 + 0.002) = -0.003. A sweep rate of 0 or a missing value gives no finite number and
    // falls back to 0, which leaves a flat ramp.
    if (!std::isfinite(delay))
        delay = 0.0;

    std::vector<double> phi(static_cast<std::size_t>(n)), absorption(static_cast<std::size_t>(n));
    std::vector<double> scores(static_cast<std::size_t>(count), 0.0);
    PhaseSearchBest best;
    const bool show = checked(panel, PHASEOPT_SHOWSTEPS);
    for (int k = 0; k < count; ++k) {
        ui::processSystemEvents();
        const double c = start + k * step;
        // The ramp is rebuilt for each constant and already contains c, so the score below is
        // asked for with an extra constant of 0.0; passing c again would count it twice.
        // Dispersion is not needed and gets no array.
        anchoredPhaseRamp(c, anchor, n, h, delay, phi.data());
        const double score = scorePhaseConstant(re.data(), im.data(), phi.data(), n, 0.0, threshold * largest,
                                                absorption.data(), nullptr);
        scores[static_cast<std::size_t>(k)] = score;
        best.offer(c, score, k);
        // The box was read once before the loop, so it holds for the whole search. The traces are
        // not deleted between steps and lie over one another.
        if (show && n > 0) {
            ui::plotY(panel, PHASEOPT_ABSGRAPH, copyOf(absorption.data(), n), absorption.size(),
                      ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_BLUE);
            ui::plotY(panel, PHASEOPT_BESTGRAPH, copyOf(absorption.data(), n), absorption.size(),
                      ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_BLUE);
        }
    }
    // The index is below 0 when no step was accepted; the offsets are then taken around step 0.
    const int bestIndex = std::max(best.index, 0);
    // Each offset is optional, and a null pointer leaves it out.
    if (offset3)
        *offset3 = circularPeakOffset(scores, bestIndex, 3);
    if (offset5)
        *offset5 = circularPeakOffset(scores, bestIndex, 5);
    if (offset7)
        *offset7 = circularPeakOffset(scores, bestIndex, 7);

    os::trace(" m equals %i should be 1.\n", 1);
    ui::setCtrlDimmed(panel, PHASEOPT_REFINE, false);
    ui::setCtrlDimmed(panel, PHASEOPT_BESTCONST, false);
    ui::setCtrlDimmed(panel, PHASEOPT_BESTSCORE, false);
    ui::setCtrlDimmed(panel, PHASEOPT_SPLITPHASE, false);
    ui::setCtrlVal(panel, PHASEOPT_BESTCONST, best.constant);
    ui::setCtrlVal(panel, PHASEOPT_BESTSCORE, best.score);
    // Two pi times the delay is the slope of the phase in radians per Hz: a delay of -0.003 shows
    // as about -0.0188.
    ui::setCtrlVal(panel, PHASEOPT_SPLITPHASE, kTwoPi * delay);
    os::trace("leaving CalculatePhaseOptimizationMZ routine.\n");
    return best.constant;
}

double CalculatePhaseOptimizationPoint(int panel, int point, int noDisplay, double start, double step,
                                       int count) {
    const SpectrumRecord* p = phasedRecordWithHalves();
    // The parabola needs both neighbours of the point.
    if (!p || point < 1 || point + 1 >= p->pointCount)
        return -1.0;
    // The point itself sits in the middle at index 1: point 500 takes the values at 499, 500 and
    // 501.
    float re[3];
    float im[3];
    for (int j = 0; j < 3; ++j) {
        re[j] = p->phasedRe[static_cast<std::size_t>(point - 1 + j)];
        im[j] = p->phasedIm[static_cast<std::size_t>(point - 1 + j)];
    }
    // No window, threshold or excitation script enters here; the grid comes from the arguments,
    // not from the panel's fields.
    const PointConstantResult r = searchConstantAtPoint(re, im, start, step, count);
    // With noDisplay set the panel stays untouched and the caller gets just the returned constant.
    if (noDisplay == 0) {
        if (!r.constants.empty())
            ui::plotXYCopy(panel, PHASEOPT_ABSGRAPH, r.constants, r.scores, ui::VAL_THIN_LINE,
                           ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_RED);
        ui::setCtrlVal(panel, PHASEOPT_BESTCONST, r.bestConstant);
        ui::setCtrlVal(panel, PHASEOPT_BESTSCORE, r.bestScore);
    }
    return r.bestConstant;
}

int UnWrapPhase(int panel, double* constants, double* frequencies, int count) {
    const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
    // The unwrapping works on a copy, so the caller's constants keep their wrapped values.
    const std::vector<double> u = unwrapPeakConstants(std::vector<double>(constants, constants + n));
    std::vector<double> f(n);
    for (std::size_t j = 0; j < n; ++j)
        f[j] = frequencies[n - 1 - j];
    if (n > 0)
        storePlot(panel, ui::plotXYCopy(panel, PHASEOPT_DISPGRAPH, f, u, ui::VAL_THIN_LINE, ui::VAL_NO_POINT,
                                        ui::VAL_SOLID, ui::VAL_BLUE));
    return 0;
}

int GetExciteConditions(int* first, int* last, double* hzPerPoint, SpectrumSlot* slot) {
    // On both failures, a null slot and a file without a readable band, the three outputs keep
    // what the caller put there.
    if (!slot)
        return -1;
    const SpectrumRecord& record = slot->spectrum;
    int openError = 0;
    const ExciteBand band = readExciteBand(record.path, openError);
    if (!band.marker) {
        // The box names the file whose excitation band was looked for: a missing file or one
        // without the marker after the program's words, one that is there but is no file to
        // read with the cause.
        const std::string noMarker = std::string(kNoDataMarkerText) + "\n" + record.path;
        ui::messagePopup(kFileInputErrorTitle,
                         openError != 0 ? os::openRefusalText(record.path, openError, noMarker) : noMarker);
        return -1;
    }
    const double frequencies[2] = {band.low, band.high};
    double points[2] = {0.0, 0.0};
    Freq_topt(frequencies, points, 2, record);
    // The order of the two points is settled here and not assumed from the order of the
    // frequencies, so first never exceeds last.
    if (points[0] > points[1])
        std::swap(points[0], points[1]);
    if (hzPerPoint)
        *hzPerPoint = record.bandwidth / record.pointCount;
    // Rounding goes outwards so that the whole band is covered: 100.3 to 200.2 becomes points 100
    // to 201. The results are not held to the record's point count.
    if (last)
        *last = static_cast<int>(std::ceil(points[1]));
    if (first)
        *first = static_cast<int>(std::floor(points[0]));
    return 0;
}

int BatchCalculatePhaseOptimization(int panel, int pointCount, SpectrumRecord* record) {
    ui::setCtrlDimmed(panel, PHASEOPT_SPARE, true);
    const bool byMz = checked(panel, PHASEOPT_BYMZ);
    const int lowMz = ui::ctrlInt(panel, PHASEOPT_LOWMZ);
    const int highMz = ui::ctrlInt(panel, PHASEOPT_HIGHMZ);
    const bool noPlot = checked(panel, PHASEOPT_NOPLOT);

    if (!byMz) {
        // In this branch each peak gets a constant of its own from a separate search at its
        // frequency, and the outcome is a plot of constant against frequency. The record passed in
        // is not used.
        std::vector<double> f = activePeakFrequencies();
        const int n = static_cast<int>(f.size());
        if (n < 1) {
            ui::messagePopup("Peaklist Error",
                             "There must be an active peaklist inorder to do batch processing. Exiting.");
            return -1;
        }
        ui::setCtrlRange(panel, PHASEOPT_PROGRESS, 0, n);
        ui::setCtrlVisible(panel, PHASEOPT_PROGRESS, true);
        std::vector<double> c(f.size());
        for (int i = 0; i < n; ++i) {
            c[static_cast<std::size_t>(i)] =
                CalculatePhaseOptimizationFreq(panel, 1, f[static_cast<std::size_t>(i)]);
            ui::setCtrlVal(panel, PHASEOPT_PROGRESS, i + 1);
        }
        // Unwrapping draws its own plot, so the "no plot" box has a say just for the plain one.
        if (checked(panel, PHASEOPT_UNWRAP))
            UnWrapPhase(panel, c.data(), f.data(), n);
        else if (!noPlot)
            storePlot(panel, ui::plotXYCopy(panel, PHASEOPT_DISPGRAPH, f, c, ui::VAL_THIN_LINE,
                                            ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_BLUE));
    } else if (record) {
        // The excitation band; s = -1 marks a band that could not be read.
        int s = -1;
        int e = -1;
        // For file type 0 the band is read from the data file, which can bring up a message box;
        // other types use the stored point numbers.
        if (record->fileType != 0) {
            s = gPhaseOptFreqLow;
            e = gPhaseOptFreqHigh;
        } else {
            double h = 0.0;
            if (GetExciteConditions(&s, &e, &h, openSlotAt(gPhaseSlot)) != 0)
                s = -1;
        }
        ui::setCtrlVisible(panel, PHASEOPT_PROGRESS, true);
        ui::setCtrlDimmed(panel, PHASEOPT_SPARE, true);
        const int n = std::max(pointCount, 0);
        // The search writes up to the end of its window, so pointCount must cover the record's
        // points. Points outside the window keep phase 0.
        record->phaseCurve = sig::DoubleArray::zeros(static_cast<std::size_t>(n));
        os::trace("Starting Phasing by m/z\n");
        // The search picks its record through gPhaseSlot, so the record passed in has to be the
        // phase window's for curve and halves to belong together.
        const WindowSearchResult found = windowSearch(panel, 1, lowMz, highMz, record->phaseCurve.data());
        ui::setCtrlDimmed(panel, PHASEOPT_REFINE, false);
        ui::setCtrlDimmed(panel, PHASEOPT_BESTCONST, false);
        ui::setCtrlDimmed(panel, PHASEOPT_BESTSCORE, false);
        const PointWindow w = found.window;
        if (!noPlot && w.size() > 0) {
            const double h = record->bandwidth / record->pointCount;
            std::vector<double> x(static_cast<std::size_t>(w.size())), y(x.size());
            for (int i = 0; i < w.size(); ++i) {
                // The x axis is in kHz: point 200000 at 0.5 Hz per point lies at 100. Points count
                // from the window's start, the curve from the start of the spectrum.
                x[static_cast<std::size_t>(i)] = (w.start + i) * h / 1000.0;
                y[static_cast<std::size_t>(i)] = record->phaseCurve[static_cast<std::size_t>(w.start + i)];
            }
            storePlot(panel, ui::plotXYCopy(panel, PHASEOPT_DISPGRAPH, x, y, ui::VAL_THIN_LINE,
                                            ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_BLUE));
        }
        // When the band starts at point 0, that point takes the phase of its neighbour, which
        // needs a second point to copy from. A band that could not be read has s = -1 and leaves
        // the curve alone.
        if (s == 0 && n > 1)
            record->phaseCurve[0] = record->phaseCurve[1];
    }
    ui::setCtrlDimmed(panel, PHASEOPT_SPARE, false);
    // Apply becomes available once the batch has run to its end; the early return without peaks
    // does not get here.
    ui::setCtrlDimmed(panel, PHASEOPT_APPLY, false);
    return 0;
}
