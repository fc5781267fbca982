/*
 * Searches for the sweep rate, delay and constant term that score best for phasing a spectrum, on
 * one loaded record or over a queue of files. For each file the queue loads it, runs the phasing
 * pipeline, sets the point window, runs a row search, redraws the optimum and saves it. The
 * panel's controls carry the state between these steps, so their order matters. Stop reaches a
 * search through two halt flags and the queue through STOPREQUEST, and is noticed because both
 * process events as they go. The region panels fill the global centre and pair lists that row
 * searches read.
 */
#include "batch/commands/phase_grid_search_panels.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "batch/phase_grid_search.h"
#include "batch/phase_grid_search_inputs.h"
#include "peaks/calibration.h"
#include "transform/commands/phasing_pipeline.h"
#include "transform/commands/phasing_set.h"

#include "program/file_dialogs.h"
#include "program/phase_grid_search_state.h"
#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/setting_definitions.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"
#include "spectrum/commands/commands.h"

#include "platform/os/regular_file.h"
#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "spectrum/phase_block.h"

#include "panels/batchphaseseek.h"
#include "panels/phase.h"
#include "panels/phaseseek.h"
#include "panels/roroziri.h"

// The three grid-search panels share their controls' ids: the common controls come first, in one
// order, and the control of one variant alone (SCOREMODE, USEPAIRRANGES) last.
#define QV_SAME_ID(name)                                                                                     \
    static_assert(BATCHPHASESEEK_##name == BATCHPHASESEEK2_##name &&                                         \
                  BATCHPHASESEEK_##name == BATCHPHASESEEK3_##name)
QV_SAME_ID(UPPERSWEEP);
QV_SAME_ID(PSGRAPH);
QV_SAME_ID(CLOSE);
QV_SAME_ID(FILEQUEUE);
QV_SAME_ID(PROGRESS);
QV_SAME_ID(THERMOLOAD);
// The queue reads this toggle through the BATCHPHASESEEK2 id for variants 2 and 3 alike, and the
// Done callbacks write it through that id to whichever of the two panels owns the regions.
static_assert(BATCHPHASESEEK2_USEPAIRRANGES == BATCHPHASESEEK3_USEPAIRRANGES);
// The queue reads MZHALFWIDTH from either centre panel through the BATCHPSSAVERANGE id, so the ids
// of the two panels must stay equal.
static_assert(BATCHPSSAVERANGE_MZTABLE == BATCHPSSAVERANGE2_MZTABLE &&
              BATCHPSSAVERANGE_REGIONCOUNT == BATCHPSSAVERANGE2_REGIONCOUNT &&
              BATCHPSSAVERANGE_MZHALFWIDTH == BATCHPSSAVERANGE2_MZHALFWIDTH);
#undef QV_SAME_ID

namespace {

constexpr const char* kResource = "batchphaseseek.uir";
// Colour of the plot drawn when a row search has ended, distinct from the red and blue plots shown
// while it runs.
constexpr int kMagenta = 0xFF00FF;

int ctrlI(int panel, int control) {
    return ui::ctrlInt(panel, control);
}
double ctrlD(int panel, int control) {
    return ui::ctrlDouble(panel, control);
}

// Variant 1 holds Hz, variants 2 and 3 kHz.
double frequencyScale(int variant) {
    // Example: 1000 in FINALFREQ is 1000 * 1000 = 1000000 Hz for variants 2 and 3 but 1000 Hz for
    // variant 1. The search, the redraw, the saved file and the window set by prepare all use this
    // factor, so that they agree on the frequencies.
    return variant == 1 ? 1.0 : 1000.0;
}

// Falls back to 1 for a handle it does not know. The tests against 0 matter because a panel that
// is not loaded yet can have the handle 0, which a panel argument of 0 would otherwise match.
int variantOf(int panel) {
    if (panel != 0 && panel == gBatchPhaseSeek2Panel)
        return 2;
    if (panel != 0 && panel == gBatchPhaseSeek3Panel)
        return 3;
    return 1;
}

// The record being phased, or null.
const SpectrumRecord* phasedRecord() {
    // The pointer leads into the global slot array. After anything that may load or close a
    // window, such as the pipeline or nested event processing, it has to be fetched again, or the
    // record copied beforehand as the searches do.
    if (gPhaseSlot < 0 || gPhaseSlot >= kSpectrumSlotCount)
        return nullptr;
    const SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)];
    return slot.inUse != 0 ? &slot.spectrum : nullptr;
}

// Tells readOptions which engine the values are for: only Rows honours SWAPFREQ, and for variants
// 2 and 3 the two kinds turn durations into rates on different scales.
enum class Search { Sequential, Rows };

// The panel's grid, window and scoring. Frequencies in Hz, delays in s; variants 2 and 3 turn
// their two excitation durations into rates (the sequential search as (F - I) / duration, the
// row search as |F - I| / (duration in s) / 10^6).
PhaseGridSearchOptions readOptions(int panel, int variant, Search search) {
    PhaseGridSearchOptions o;
    const double scale = frequencyScale(variant);
    o.finalFrequency = ctrlD(panel, BATCHPHASESEEK_FINALFREQ) * scale;
    o.initialFrequency = ctrlD(panel, BATCHPHASESEEK_INITFREQ) * scale;
    // Exchanges only the values handed to the search; the two controls on the panel keep their
    // order.
    if (search == Search::Rows && ctrlI(panel, BATCHPHASESEEK_SWAPFREQ) == 1)
        std::swap(o.finalFrequency, o.initialFrequency);
    const double upper = ctrlD(panel, BATCHPHASESEEK_UPPERSWEEP);
    const double lower = ctrlD(panel, BATCHPHASESEEK_LOWERSWEEP);
    if (variant == 1) {
        o.upperSweep = upper;
        o.lowerSweep = lower;
    } else if (search == Search::Sequential) {
        // With 1000 and 100 kHz on the panel the span is 900000 Hz, so a duration of 20 gives a
        // rate of 45000 and one of 10 gives 90000: the shorter duration yields the faster rate.
        // The sign is kept, so a final frequency below the initial one gives negative rates. A
        // finite rate needs a duration other than zero.
        o.upperSweep = (o.finalFrequency - o.initialFrequency) / upper;
        o.lowerSweep = (o.finalFrequency - o.initialFrequency) / lower;
    } else {
        o.upperSweep = phaseGridSearchRateFromDuration(o.finalFrequency, o.initialFrequency, upper);
        o.lowerSweep = phaseGridSearchRateFromDuration(o.finalFrequency, o.initialFrequency, lower);
    }
    // The panel holds delays in milliseconds and the search works in seconds: 2.5 becomes 0.0025.
    // writeOptimum converts back for display.
    o.upperDelay = ctrlD(panel, BATCHPHASESEEK_UPPERDELAY) * 0.001;
    o.lowerDelay = ctrlD(panel, BATCHPHASESEEK_LOWERDELAY) * 0.001;
    o.sweepSteps = ctrlI(panel, BATCHPHASESEEK_SWEEPPTS);
    o.delaySteps = ctrlI(panel, BATCHPHASESEEK_DELAYPTS);
    const int centre = ctrlI(panel, BATCHPHASESEEK_CENTERPOINT);
    const int lowerSpread = ctrlI(panel, BATCHPHASESEEK_LOWER);
    // Example: centre 5000, LOWER 200 and UPPER 300 give a start of 4800 and a count of 500, so
    // the window covers points 4800 to 5299 and the upper end itself is left out.
    o.windowStart = centre - lowerSpread;
    o.windowCount = lowerSpread + ctrlI(panel, BATCHPHASESEEK_UPPER);
    o.fit = ctrlD(panel, BATCHPHASESEEK_FIT);
    o.initialConstant = ctrlI(panel, BATCHPHASESEEK_INIT_C);
    o.iterateConstant = ctrlI(panel, BATCHPHASESEEK_ITERATE_C);
    o.delayCorrection = ctrlI(panel, BATCHPHASESEEK_DELAYF);
    o.stepSweep = ctrlI(panel, BATCHPHASESEEK_STEPSWEEP);
    // SCOREMODE exists on the panel of variant 1 alone; on the other panels the same id may belong
    // to a different control, so it must not be read there.
    o.scoreMode = variant == 1 ? ctrlI(panel, BATCHPHASESEEK_SCOREMODE) : PS_POS_SUM;
    o.workerCount = gWorkerCount;
    o.engine = variant == 1 ? RowEngineKind::Ranked : RowEngineKind::PosSumMax;
    return o;
}

// Gives the plots an x axis in point numbers of the whole spectrum rather than of the window:
// start 4800 and count 3 give 4800, 4801, 4802.
std::vector<double> windowPoints(int start, std::size_t count) {
    std::vector<double> x(count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = static_cast<double>(start) + static_cast<double>(i);
    return x;
}

// displayOptimum and saveResults read the optimum back from these controls, so what is written
// here is what gets redrawn and saved. With degrees false OPTCTERM_2 is left alone, and after
// startSearch it then still shows 0.
void writeOptimum(int panel, const PhaseOptimum& o, bool degrees) {
    ui::setCtrlVal(panel, BATCHPHASESEEK_OPTSWEEP, o.sweepRate);
    ui::setCtrlVal(panel, BATCHPHASESEEK_OPTDELAY, o.delay / 0.001);
    ui::setCtrlVal(panel, BATCHPHASESEEK_OPTCTERM, o.constant);
    if (degrees)
        ui::setCtrlVal(panel, BATCHPHASESEEK_OPTCTERM_2, o.constantDegrees);
    ui::setCtrlVal(panel, BATCHPHASESEEK_MAXSCORE, o.maxScore);
}

// Step 1 of every search: halts cleared, graph emptied, results cleared.
void startSearch(int panel, int threads) {
    // A Stop pressed when no search was running leaves a flag set, and the observer would then
    // report a halt at once. STOPREQUEST is deliberately not cleared here: a Stop meant for the
    // queue has to outlive the start of a search.
    gPhaseSeekHalt = 0;
    gPhaseSeekHalt2 = 0;
    ui::deleteGraphPlot(panel, BATCHPHASESEEK_PSGRAPH, -1);
    ui::setCtrlDimmed(panel, BATCHPHASESEEK_CANCEL, true);
    ui::setCtrlVal(panel, BATCHPHASESEEK_THREADS, threads);
    ui::setCtrlVal(panel, BATCHPHASESEEK_OPTDELAY, 0.0);
    ui::setCtrlVal(panel, BATCHPHASESEEK_OPTSWEEP, 0.0);
    ui::setCtrlVal(panel, BATCHPHASESEEK_OPTCTERM, 0.0);
    ui::setCtrlVal(panel, BATCHPHASESEEK_OPTCTERM_2, 0);
    ui::setCtrlVal(panel, BATCHPHASESEEK_MAXSCORE, -1.0);
}

// The panel's displays as a single-data-set search goes.
class PanelSequentialObserver final : public SequentialGridSearchObserver {
public:
    // VISUALIZE is read once, so switching it during a search has no effect on that search. A
    // negative window count is raised to 0 first, because converting it to std::size_t would ask
    // for a huge vector.
    PanelSequentialObserver(int panel, const PhaseGridSearchOptions& o, bool degrees)
        : panel_(panel), degrees_(degrees), visualize_(ctrlI(panel, BATCHPHASESEEK_VISUALIZE) != 0),
          x_(windowPoints(o.windowStart, static_cast<std::size_t>(std::max(0, o.windowCount)))) {}

    void gridPointStarted(double delay, double sweepRate) override {
        ui::setCtrlVal(panel_, BATCHPHASESEEK_CURRDELAY, delay / 0.001);
        ui::setCtrlVal(panel_, BATCHPHASESEEK_CURRSWEEP, sweepRate);
    }
    bool wantsTraces() const override { return visualize_; }
    // Stage 0 traces pile up on the graph, since their handles are not kept. The later stages show
    // two traces that are replaced as the search goes: red for the latest candidate and blue for
    // the best one so far.
    void candidate(const std::vector<double>& v, int stage, double score, bool newBest) override {
        if (stage == 0)
            ui::setCtrlVal(panel_, BATCHPHASESEEK_CURRSCORE, score);
        if (!visualize_ || v.empty())
            return;
        if (stage == 0) { // earlier traces stay
            ui::plotXYCopy(panel_, BATCHPHASESEEK_PSGRAPH, x_, v, ui::VAL_THIN_LINE, ui::VAL_NO_POINT,
                           ui::VAL_SOLID, ui::VAL_RED);
            return;
        }
        if (newBest && stage == 3) {
            // Deleting all plots also removes the ones behind red_ and blue_. Both handles are
            // zeroed with them, or replace() would go on to delete plots that no longer exist.
            ui::deleteGraphPlot(panel_, BATCHPHASESEEK_PSGRAPH, -1);
            red_ = blue_ = 0;
        }
        red_ = replace(red_, v, ui::VAL_RED);
        if (newBest)
            blue_ = replace(blue_, v, ui::VAL_BLUE);
    }
    void optimumChanged(const PhaseOptimum& o) override { writeOptimum(panel_, o, degrees_); }
    void gridPointDone(std::int64_t done, std::int64_t, double lastScore) override {
        if (degrees_) {
            ui::setCtrlVal(panel_, BATCHPHASESEEK_CURRSCORE, lastScore);
            // Events are processed before the red trace is removed, so that the window can draw
            // it; afterwards only the best trace is carried into the next grid point.
            ui::processSystemEvents();
            if (red_ > 0)
                ui::deleteGraphPlot(panel_, BATCHPHASESEEK_PSGRAPH, red_);
            red_ = 0;
        }
        ui::setCtrlVal(panel_, BATCHPHASESEEK_PROGRESS, static_cast<double>(done));
        // A press of Stop gets in here: its callback runs inside this call and sets the flag that
        // halted() reports. Without it the search could not be stopped from the panel.
        ui::processSystemEvents();
    }
    // The Stop button sets gPhaseSeekHalt2 for variant 1 and gPhaseSeekHalt for the others.
    // Testing both lets the same observer serve every panel.
    bool halted() const override { return gPhaseSeekHalt != 0 || gPhaseSeekHalt2 != 0; }
    void clearHalt() override {
        gPhaseSeekHalt = 0;
        gPhaseSeekHalt2 = 0;
    }

private:
    int replace(int handle, const std::vector<double>& y, int color) {
        // A handle of 0 or below means that no trace of this kind is on the graph, so there is
        // nothing to delete first.
        if (handle > 0)
            ui::deleteGraphPlot(panel_, BATCHPHASESEEK_PSGRAPH, handle);
        return ui::plotXYCopy(panel_, BATCHPHASESEEK_PSGRAPH, x_, y, ui::VAL_THIN_LINE, ui::VAL_NO_POINT,
                              ui::VAL_SOLID, color);
    }
    int panel_;
    bool degrees_;
    bool visualize_;
    std::vector<double> x_;
    int red_ = 0;
    int blue_ = 0;
};

// Sequential and ConstantParallel read the panel as variant 1, Sequential2 as variant 2. The two
// sequential kinds share one engine and differ in units and rates.
enum class SingleSearch { Sequential, Sequential2, ConstantParallel };

// Returns 1 on every path, also when another search is busy or no record is loaded; the outcome is
// to be seen on the panel. The options are read before the search begins, so entries changed while
// it runs do not reach it.
int runSingleSearch(int panel, SingleSearch kind, int debug) {
    if (phaseSearchesBusy())
        return 1;
    const int variant = kind == SingleSearch::Sequential2 ? 2 : 1;
    const PhaseGridSearchOptions o = readOptions(panel, variant, Search::Sequential);
    const SpectrumRecord* phased = phasedRecord();
    const ui::BusyGuard busy;
    WaitCursorScope wait;
    startSearch(panel, kind == SingleSearch::ConstantParallel ? gWorkerCount : 1);
    ui::setCtrlVal(panel, BATCHPHASESEEK_PROGRESS, 0.0);
    // Example: 10 delay steps and 20 sweep steps make 11 * 21 = 231 grid points. Adding 1.0 moves
    // the sum and the product to double, so large step counts cannot overflow an int.
    const double total = (o.delaySteps + 1.0) * (o.sweepSteps + 1.0);
    if (kind != SingleSearch::Sequential)
        ui::setCtrlRange(panel, BATCHPHASESEEK_PROGRESS, 0.0, std::max(total, 1.0));
    // By now the old results are cleared, but gPhaseGridSearchRunning is not yet set, so this
    // return leaves no flag behind that would need resetting.
    if (!phased)
        return 1;
    // The search keeps its own reference to the halves: nothing the nested event processing
    // does to the window frees them under it.
    const SpectrumRecord record = *phased;
    // While this is 1, addFiles does not light the Start button, even though files can still be
    // added through the nested event processing.
    gPhaseGridSearchRunning = 1;
    if (kind == SingleSearch::ConstantParallel) {
        PanelSequentialObserver observer(panel, o, true);
        PhaseSearchWorkspace workspace;
        PhaseGridSearchOptions parallel = o;
        // This engine always searches the constant, whatever ITERATE_C says; the observer is given
        // degrees = true for the same reason, so that the constant is also shown in degrees.
        parallel.iterateConstant = 1;
        runConstantParallelGridSearch(parallel, record, workspace, observer, debug);
    } else {
        PanelSequentialObserver observer(panel, o, o.iterateConstant != 0);
        runSequentialGridSearch(o, record, observer, debug);
    }
    gPhaseGridSearchRunning = 0;
    return 1;
}

// The panel's displays as a row search goes.
class PanelRowObserver final : public RowGridSearchObserver {
public:
    // startTime is a ui::timer() reading taken by the caller. In a queue run it dates from the
    // start of the file's turn, so elapsed() includes loading and the phasing pipeline, not just
    // the search.
    PanelRowObserver(int panel, int variant, double startTime, int printInfo)
        : panel_(panel), variant_(variant), startTime_(startTime), printInfo_(printInfo) {}
    void started(double delayStart, double sweepStart, int) override {
        ui::setCtrlVal(panel_, BATCHPHASESEEK_CURRDELAY, delayStart / 0.001);
        ui::processSystemEvents();
        ui::setCtrlVal(panel_, BATCHPHASESEEK_CURRSWEEP, sweepStart);
    }
    void processEvents() override { ui::processSystemEvents(); }
    bool halted() const override { return gPhaseSeekHalt != 0 || gPhaseSeekHalt2 != 0; }
    void clearHalt() override {
        gPhaseSeekHalt = 0;
        gPhaseSeekHalt2 = 0;
    }
    void progress(int value, int rows) override {
        // The range is set on each call because the queue uses the same bar to count files. At
        // least 1 is taken as the upper end, so that no rows does not give an empty range.
        ui::setCtrlRange(panel_, BATCHPHASESEEK_PROGRESS, 0.0, std::max(1, rows));
        ui::setCtrlVal(panel_, BATCHPHASESEEK_PROGRESS, static_cast<double>(value));
    }
    // The optimum has to be written to the panel before the redraw: DisplayOptimalSolution and
    // DisplayOptimalSolution2 take sweep rate, delay and constant from those controls and would
    // otherwise draw the previous best. They are called with final = 0, which leaves out the roll
    // correction and does not reset the progress bar.
    void liveBest(const PhaseScoreRecord& best, double score) override {
        PhaseOptimum o;
        o.sweepRate = best.sweepRate;
        o.delay = best.delay;
        o.constant = best.constant;
        o.constantDegrees = best.constantDegrees;
        o.maxScore = score;
        writeOptimum(panel_, o, true);
        if (variant_ == 1) {
            if (livePlot_ > 0)
                ui::deleteGraphPlot(panel_, BATCHPHASESEEK_PSGRAPH, -1);
            livePlot_ = DisplayOptimalSolution(panel_, ui::VAL_RED, 0, printInfo_);
        } else {
            livePlot_ = DisplayOptimalSolution2(panel_, ui::VAL_BLUE, 0, printInfo_);
        }
    }
    double elapsed() const override { return ui::timer() - startTime_; }
    int livePlot() const { return livePlot_; }

private:
    int panel_;
    int variant_;
    double startTime_;
    int printInfo_;
    int livePlot_ = 0;
};

// The centre or pair list as point pairs of the record.
std::vector<std::pair<int, int>> regionPoints(const SpectrumRecord& record, RegionSource source,
                                              float halfWidth) {
    // Flat list of first and last points, two entries per region, as the index functions fill it.
    // It stays empty for RegionSource::None, and the result is then an empty list.
    std::vector<int> pairs;
    if (source == RegionSource::Centres) {
        const int count =
            std::min<int>(gPhaseSeekRegionCount, static_cast<int>(gPhaseSeekRegionCentres.size()));
        // Sized before the call because the function writes through a bare pointer: 3 centres need
        // 6 entries, which are joined into 3 pairs below. The count is the smaller of the stored
        // count and the list's size, so the centres are not read past their end either.
        pairs.resize(2 * static_cast<std::size_t>(count));
        GetIndexArray(record, count, gPhaseSeekRegionCentres.data(), pairs.data(), halfWidth);
    } else if (source == RegionSource::Pairs) {
        const int count = std::min<int>(gPhaseSeekPairCount, static_cast<int>(gPhaseSeekRegionPairs.size()));
        std::vector<float> ranges;
        // Flattens the pairs to low, high, low, high, the layout in which GetIndexArray2 is given
        // its ranges.
        for (int j = 0; j < count; ++j) {
            ranges.push_back(gPhaseSeekRegionPairs[static_cast<std::size_t>(j)].first);
            ranges.push_back(gPhaseSeekRegionPairs[static_cast<std::size_t>(j)].second);
        }
        pairs.resize(2 * static_cast<std::size_t>(count));
        GetIndexArray2(record, count, ranges.data(), pairs.data());
    }
    std::vector<std::pair<int, int>> out;
    // Comparing j + 1 with the size, rather than j with the size minus 1, keeps an empty list from
    // wrapping round to a huge unsigned bound.
    for (std::size_t j = 0; j + 1 < pairs.size(); j += 2)
        out.emplace_back(pairs[j], pairs[j + 1]);
    return out;
}

int runRowSearch(int panel, int variant, double startTime, int useRegions, int usePairRegions,
                 float halfWidth, int printInfo) {
    // Neither checks for a running search nor sets gPhaseGridSearchRunning;
    // runPhaseGridSearchQueue does both around its whole run. The return value is 1 with or
    // without a result.
    const ui::BusyGuard busy;
    WaitCursorScope wait;
    startSearch(panel, gWorkerCount);
    const PhaseGridSearchOptions o = readOptions(panel, variant, Search::Rows);
    RowSearchReporting reporting;
    reporting.printInfo = printInfo;
    reporting.visualize = ctrlI(panel, BATCHPHASESEEK_VISUALIZE);
    const SpectrumRecord* phased = phasedRecord();
    if (!phased)
        return 1;
    const SpectrumRecord record = *phased;
    RegionSource source = RegionSource::None;
    // The centre list wins when both toggles are on. Pairs are considered for variants 2 and 3
    // only, as the panel of variant 1 has no such toggle.
    if (useRegions != 0)
        source = RegionSource::Centres;
    else if (variant != 1 && usePairRegions != 0)
        source = RegionSource::Pairs;
    const std::vector<std::pair<int, int>> regions = regionPoints(record, source, halfWidth);

    PanelRowObserver observer(panel, variant, startTime, printInfo);
    DefaultPhaseRowPool pool;
    const RowSearchResult r =
        runRowGridSearch(o, record, regions, source, reporting, gPhaseGridSearchWorkspace, pool, observer);
    if (variant == 1) {
        // When no score was chosen the panel keeps what the live updates left there. The write
        // comes before the redraw below, which reads these controls.
        if (r.chosen)
            writeOptimum(panel, r.optimum, true);
        if (reporting.visualize) {
            ui::deleteGraphPlot(panel, BATCHPHASESEEK_PSGRAPH, -1);
            DisplayOptimalSolution(panel, kMagenta, 0, printInfo);
            // Holds the magenta trace on the screen for three seconds; in a queue run the final
            // blue display follows directly and would replace it at once.
            ui::delay(3.0);
        }
    } else {
        if (reporting.visualize)
            DisplayOptimalSolution2(panel, kMagenta, 0, printInfo);
        writeOptimum(panel, r.optimum, true);
    }
    return 1;
}

int displayOptimum(int panel, int variant, int color, int final, int debug) {
    // Recomputes the absorption trace from the optimum on the panel, not from a search result, so
    // it can be called at any time after the controls are filled. Returns the handle of the new
    // plot, or 0 when there is no record or no trace; the queue saves a file's result only for a
    // handle above 0.
    const SpectrumRecord* phased = phasedRecord();
    PhaseOptimum o;
    o.sweepRate = ctrlD(panel, BATCHPHASESEEK_OPTSWEEP);
    o.delay = ctrlD(panel, BATCHPHASESEEK_OPTDELAY) * 0.001;
    o.constant = ctrlD(panel, BATCHPHASESEEK_OPTCTERM);
    const int centre = ctrlI(panel, BATCHPHASESEEK_CENTERPOINT);
    const int upper = ctrlI(panel, BATCHPHASESEEK_UPPER);
    const int lower = ctrlI(panel, BATCHPHASESEEK_LOWER);
    const double scale = frequencyScale(variant);
    const double finalFreq = ctrlD(panel, BATCHPHASESEEK_FINALFREQ) * scale;
    const double initFreq = ctrlD(panel, BATCHPHASESEEK_INITFREQ) * scale;
    const int initC = ctrlI(panel, BATCHPHASESEEK_INIT_C);
    const int delayF = ctrlI(panel, BATCHPHASESEEK_DELAYF);
    const int roll = ctrlI(panel, BATCHPHASESEEK_ROLLCORRECT);
    if (final)
        ui::setCtrlVal(panel, BATCHPHASESEEK_PROGRESS, 0.0);
    if (!phased)
        return 0;
    // Hertz per point, used for the trace output only: a bandwidth of 1000000 over 500000 points
    // is 2, so centre 5000 is reported as 10000 Hz. A record without points gives 0 instead of a
    // division by zero.
    const double hzppt = phased->pointCount > 0 ? phased->bandwidth / phased->pointCount : 0.0;
    if (debug)
        os::trace("hzppt=%f\n", hzppt);
    // The same window as in readOptions, LOWER points before the centre and UPPER from it on, so
    // the trace covers the points that the search scored.
    const int s0 = centre - lower;
    std::vector<double> v =
        optimumAbsorption(*phased, s0, lower + upper, o, finalFreq, initFreq, initC, delayF);
    const char* label = variant == 1 ? "2" : "3";
    os::trace("opt_sweep=%f\n", o.sweepRate);
    os::trace("opt_delay=%f\n", o.delay);
    os::trace("%s.finalfreq=%f\n", label, finalFreq);
    os::trace("%s.initfreq=%f\n", label, initFreq);
    os::trace("testfr=%f\n", centre * hzppt);
    os::trace("startpoint=%i\n", s0);
    // The roll is corrected in the final picture only; the live redraws during a search show the
    // trace as it was computed.
    if (roll == 1 && final)
        CorrectRoll(v.data(), static_cast<int>(v.size()));
    ui::deleteGraphPlot(panel, BATCHPHASESEEK_PSGRAPH, -1);
    // The graph has been emptied by now, so without a trace it stays blank rather than showing an
    // older one.
    if (v.empty())
        return 0;
    return ui::plotXYCopy(panel, BATCHPHASESEEK_PSGRAPH, windowPoints(s0, v.size()), v, ui::VAL_THIN_LINE,
                          ui::VAL_NO_POINT, ui::VAL_SOLID, color);
}

int saveResults(int panel, int variant, const std::string& path, int useDelay) {
    // Saves what the panel shows at this moment, with the delay turned back from milliseconds into
    // seconds. It has to run before the phasing window is closed, because the bandwidth comes from
    // the record in that window.
    WaitCursorScope wait;
    const double scale = frequencyScale(variant);
    PhaseCoeffValues values;
    values.sweepRate = ctrlD(panel, BATCHPHASESEEK_OPTSWEEP);
    values.delay = ctrlD(panel, BATCHPHASESEEK_OPTDELAY) * 0.001;
    values.finalFrequency = ctrlD(panel, BATCHPHASESEEK_FINALFREQ) * scale;
    values.initialFrequency = ctrlD(panel, BATCHPHASESEEK_INITFREQ) * scale;
    values.constant = ctrlD(panel, BATCHPHASESEEK_OPTCTERM);
    values.initialConstant = ctrlI(panel, BATCHPHASESEEK_INIT_C);
    values.useDelayFlag = useDelay;
    // The bandwidth of the spectrum whose parameters these are: the window being phased.
    if (const SpectrumRecord* phased = phasedRecord())
        values.detectionBandwidth = phased->bandwidth;
    // The truncation is passed on only when SAVETRUNC is ticked; otherwise the shift is 0.
    const int shift = ctrlI(panel, BATCHPHASESEEK_SAVETRUNC) == 1 ? ctrlI(panel, BATCHPHASESEEK_TRUNC) : 0;
    PopupSink sink;
    // The second name is the full path with ".phd" appended, not a changed extension: run1.dat
    // gives run1.dat.phd.
    return Save_ORVEX_Phase_Coeff(path, path + ".phd", values, shift, currentReaderSettings(), sink).status;
}

int prepare(int panel, int variant) {
    // Copies this panel's processing choices to the phase options panel before the pipeline is
    // started below. If that panel is not loaded the step is skipped and the pipeline still runs.
    if (gPhaseOptionsPanel > 0) {
        int index = 0;
        ui::setCtrlVal(gPhaseOptionsPanel, PHASE_TRUNC, ctrlI(panel, BATCHPHASESEEK_TRUNC));
        ui::setCtrlVal(gPhaseOptionsPanel, PHASE_FILLS, ctrlI(panel, BATCHPHASESEEK_FILLS));
        // APOD and PROCESS are carried over by list index, not by value, so both panels have to
        // list their entries in the same order.
        ui::getCtrlIndex(panel, BATCHPHASESEEK_APOD, index);
        ui::setCtrlIndex(gPhaseOptionsPanel, PHASE_APOD, index);
        ui::getCtrlIndex(panel, BATCHPHASESEEK_PROCESS, index);
        ui::setCtrlIndex(gPhaseOptionsPanel, PHASE_PROCESS, index);
        ui::setCtrlVal(gPhaseOptionsPanel, PHASE_TEST, 0);
        ui::setCtrlVal(gPhaseOptionsPanel, PHASE_PHASED, 0);
        ui::setCtrlVal(gPhaseOptionsPanel, PHASE_MANUAL, 0);
        ui::setCtrlVal(gPhaseOptionsPanel, PHASE_BATCH, 1);
        ui::displayPanel(gPhaseOptionsPanel);
    }
    const double scale = frequencyScale(variant);
    const double finalFreq = ctrlD(panel, BATCHPHASESEEK_FINALFREQ) * scale;
    const double initFreq = ctrlD(panel, BATCHPHASESEEK_INITFREQ) * scale;
    runPhasingPipeline(PHASE_GO);
    // Fetched only after the pipeline has run, because the window below needs the bandwidth and
    // point count of the processed spectrum.
    const SpectrumRecord* phased = phasedRecord();
    if (!phased)
        return 0;
    const GridSearchWindow w =
        gridSearchWindowFromFrequencies(phased->bandwidth, phased->pointCount, finalFreq, initFreq);
    // Replaces whatever window the user had entered. readOptions and displayOptimum take the
    // window from these controls, which is why this step must come before the search of each file.
    ui::setCtrlVal(panel, BATCHPHASESEEK_CENTERPOINT, w.centre);
    ui::setCtrlVal(panel, BATCHPHASESEEK_LOWER, w.lower);
    ui::setCtrlVal(panel, BATCHPHASESEEK_UPPER, w.upper);
    // The separate phase seeker panel, when loaded, is kept on the same window.
    if (gPhaseSeekPanel > 0) {
        ui::setCtrlVal(gPhaseSeekPanel, PHASESEEK_CENTERPOINT, w.centre);
        ui::setCtrlVal(gPhaseSeekPanel, PHASESEEK_LOWER, w.lower);
        ui::setCtrlVal(gPhaseSeekPanel, PHASESEEK_UPPER, w.upper);
    }
    // The phase options panel was displayed above, so the grid-search panel is made the active one
    // again.
    ui::setActivePanel(panel);
    return 1;
}

int runEngine(int panel, int variant, double startTime, int useRegions, int usePairRegions, float halfWidth,
              int printInfo) {
    // Goes through the public functions, each of which fixes its variant number; variant 1 has no
    // pair regions, so that argument is dropped for it.
    if (variant == 1)
        return BatchOptimizeThreeParallel2(panel, 0, startTime, useRegions, halfWidth, printInfo);
    if (variant == 2)
        return BatchOptimize2ThreeParallel2(panel, 0, startTime, useRegions, usePairRegions, halfWidth,
                                            printInfo);
    return BatchOptimize3ThreeParallel2(panel, 0, startTime, useRegions, usePairRegions, halfWidth,
                                        printInfo);
}

int display(int panel, int variant, int color, int final, int debug) {
    // Variants 2 and 3 draw the same picture, as both take their frequencies in kHz and share the
    // trace label.
    if (variant == 1)
        return DisplayOptimalSolution(panel, color, final, debug);
    if (variant == 2)
        return DisplayOptimalSolution2(panel, color, final, debug);
    return DisplayOptimalSolution3(panel, color, final, debug);
}

int processOneFile(int panel, int variant, const std::string& path, double startTime, int useRegions,
                   int usePairRegions, float halfWidth, int debug) {
    // Loads, prepares, searches and redraws a single file, and leaves saving the result and
    // closing the window to the caller. Returns -1 when the file could not be loaded, otherwise
    // the plot handle or 0.
    WaitCursorScope wait;
    const int opened = PhaseORVEXSingle(path, 1, 0, 0, 0);
    // Both tests are needed: the searches work on the record in gPhaseSlot, so a load that reports
    // success but leaves no usable slot counts as a failure too.
    if (opened < 0 || !phasedRecord())
        return -1;
    if (variant == 1)
        BatchPS_ProcessData(panel);
    else
        BatchPS2_ProcessData(panel);
    runEngine(panel, variant, startTime, useRegions, usePairRegions, halfWidth, debug);
    return display(panel, variant, ui::VAL_BLUE, 1, debug);
}

void closePhasingWindow() {
    gPhasingMode = 0;
    // closeWindowCommand takes no argument, so the phasing window is made the current one before
    // the call.
    gCurrentSlot = gPhaseSlot;
    closeWindowCommand();
}

int loadOnce(int& handle, int panelId) {
    // A handle of 0 or below counts as not loaded. After a failed load the next call therefore
    // tries again, and callers test the result for being above 0 before they show the panel.
    if (handle <= 0)
        handle = loadSettingPanel(0, kResource, panelId);
    return handle;
}

void addFiles(int panel) {
    int count = 0;
    std::vector<std::string> paths;
    const int status = MultiFileSelectPopupinThread("", "*.dat", "*.dat; *.new",
                                                    "Select Files to add to Queue", 0, 0, 1, count, paths);
    if (status != 1 || paths.empty())
        return;
    for (const std::string& path : paths) {
        // The list shows the bare file name and keeps the full path as the item's value:
        // /data/a/run1.dat appears as run1.dat. Without a slash the whole path is the label. The
        // queue reads the value, so files of the same name from two folders stay apart.
        const std::size_t slash = path.find_last_of('/');
        const std::string label = slash == std::string::npos ? path : path.substr(slash + 1);
        ui::insertListItem(panel, BATCHPHASESEEK_FILEQUEUE, -1, label, ui::Value{path});
    }
    int items = 0;
    ui::getNumListItems(panel, BATCHPHASESEEK_FILEQUEUE, items);
    // The bar counts files here; at least 1 is used as its upper end so that the range is never
    // empty.
    ui::setCtrlRange(panel, BATCHPHASESEEK_PROGRESS, 0.0, std::max(1, items));
    ui::setCtrlVal(panel, BATCHPHASESEEK_PROGRESS, 0.0);
    // During a run Start is left as it is: the running queue rereads the list on every pass and
    // finds the new files by itself.
    if (items >= 1 && gPhaseGridSearchRunning == 0)
        ui::setCtrlDimmed(panel, BATCHPHASESEEK_START, false);
}

int gridSearchCallback(int panel, int control, int event, int variant) {
    // One handler serves all three panels. It may use the BATCHPHASESEEK ids for each of them
    // because the assertions at the top hold the shared ids equal.
    if (event != ui::EVENT_COMMIT)
        return 0;
    switch (control) {
    case BATCHPHASESEEK_CLOSE:
        ui::hidePanel(panel);
        break;
    case BATCHPHASESEEK_STOP:
        // Two requests are made: STOPREQUEST ends the queue before its next file, and the halt
        // flag ends the search that is running now. With the flag alone the queue would go on with
        // the next file.
        ui::setCtrlVal(panel, BATCHPHASESEEK_STOPREQUEST, 1);
        (variant == 1 ? gPhaseSeekHalt2 : gPhaseSeekHalt) = 1;
        break;
    case BATCHPHASESEEK_ADDFILES:
        addFiles(panel);
        break;
    case BATCHPHASESEEK_START:
        // Returns only when the queue has ended. Until then the other buttons work through the
        // event processing inside the queue and the searches.
        runPhaseGridSearchQueue(panel, variant);
        break;
    default:
        break;
    }
    return 0;
}

int resizeRegionTable(int panel, int table, int count) {
    // Rows are added or removed at the end only, so the entries that remain keep their values.
    // Rows count from 1: going from 5 rows to 3 deletes from row 4 to the end.
    int rows = 0;
    ui::getNumTableRows(panel, table, rows);
    if (count > rows)
        ui::insertTableRows(panel, table, -1, count - rows);
    else if (count < rows)
        ui::deleteTableRows(panel, table, count + 1, -1);
    return 0;
}

std::vector<double> tableColumn(int panel, int table, int column, int rows) {
    int held = 0;
    ui::getNumTableRows(panel, table, held);
    std::vector<double> values;
    // Stops at the rows the table really has: asked for 4 of a table with 3 it returns 3 values,
    // and a count of 0 or less returns none.
    for (int r = 1; r <= std::min(rows, held); ++r) {
        double v = 0.0;
        ui::getTableCellVal(panel, table, r, column, v);
        values.push_back(v);
    }
    return values;
}

void showRegionPanel(int& handle, int panelId) {
    if (loadOnce(handle, panelId) > 0)
        ui::displayPanel(handle);
}

} // namespace

// ---------------------------------------------------------------- searches

int BatchOptimizeThreeSequential(int panel, int debug) {
    return runSingleSearch(panel, SingleSearch::Sequential, debug);
}

int BatchOptimize2ThreeSequential(int panel, int debug) {
    return runSingleSearch(panel, SingleSearch::Sequential2, debug);
}

int BatchOptimizeThreeParallel(int panel, int debug) {
    return runSingleSearch(panel, SingleSearch::ConstantParallel, debug);
}

// The unnamed second integer is accepted and ignored here and in the two functions below;
// runEngine passes 0 for it.
int BatchOptimizeThreeParallel2(int panel, int, double startTime, int useRegions, float halfWidth,
                                int printInfo) {
    return runRowSearch(panel, 1, startTime, useRegions, 0, halfWidth, printInfo);
}

int BatchOptimize2ThreeParallel2(int panel, int, double startTime, int useRegions, int usePairRegions,
                                 float halfWidth, int printInfo) {
    return runRowSearch(panel, 2, startTime, useRegions, usePairRegions, halfWidth, printInfo);
}

int BatchOptimize3ThreeParallel2(int panel, int, double startTime, int useRegions, int usePairRegions,
                                 float halfWidth, int printInfo) {
    return runRowSearch(panel, 3, startTime, useRegions, usePairRegions, halfWidth, printInfo);
}

// ---------------------------------------------------------------- per-file steps

int BatchPS_ProcessData(int panel) {
    return prepare(panel, 1);
}

int BatchPS2_ProcessData(int panel) {
    // Any panel other than that of variant 3 is handled as variant 2. Both lead to the same scale
    // of 1000.
    return prepare(panel, variantOf(panel) == 3 ? 3 : 2);
}

int ProcessPhaseSeeker(int panel, const std::string& path, double startTime, int useRegions, float halfWidth,
                       int debug) {
    return processOneFile(panel, 1, path, startTime, useRegions, 0, halfWidth, debug);
}

int ProcessPhaseSeeker2(int panel, const std::string& path, double startTime, int useRegions,
                        int usePairRegions, float halfWidth, int debug) {
    return processOneFile(panel, 2, path, startTime, useRegions, usePairRegions, halfWidth, debug);
}

int ProcessPhaseSeeker3(int panel, const std::string& path, double startTime, int useRegions,
                        int usePairRegions, float halfWidth, int debug) {
    return processOneFile(panel, 3, path, startTime, useRegions, usePairRegions, halfWidth, debug);
}

int DisplayOptimalSolution(int panel, int color, int final, int debug) {
    return displayOptimum(panel, 1, color, final, debug);
}

int DisplayOptimalSolution2(int panel, int color, int final, int debug) {
    return displayOptimum(panel, 2, color, final, debug);
}

int DisplayOptimalSolution3(int panel, int color, int final, int debug) {
    return displayOptimum(panel, 3, color, final, debug);
}

int SaveBatchOptimizationResults(int panel, const std::string& path, int useDelay) {
    return saveResults(panel, 1, path, useDelay);
}

int SaveBatchOptimizationResults2(int panel, const std::string& path, int useDelay) {
    return saveResults(panel, 2, path, useDelay);
}

int StorePSResults(int panel, const std::string& path, int useDelay) {
    // Returns 0 whatever the save gave; a caller that needs the status calls
    // SaveBatchOptimizationResults itself.
    SaveBatchOptimizationResults(panel, path, useDelay);
    return 0;
}

int StorePSResults2(int panel, const std::string& path, int useDelay) {
    SaveBatchOptimizationResults2(panel, path, useDelay);
    return 0;
}

int StorePSResults3(int panel, const std::string& path, int useDelay) {
    // Variant 3 saves through the function of variant 2, since the variant matters to a save only
    // through the frequency scale, which the two share.
    SaveBatchOptimizationResults2(panel, path, useDelay);
    return 0;
}

int ClearBatchPSPanel() {
    return 0;
}

int ClearBatchPS2Panel() {
    return 0;
}

int ClearBatchPS3Panel() {
    return 0;
}

int CloseSpectrum() {
    closePhasingWindow();
    return 0;
}

// ---------------------------------------------------------------- the queue

void runPhaseGridSearchQueue(int panel, int variant) {
    // Works through the list until every file is dealt with or Stop is pressed, all inside the
    // Start callback. The flag set below is cleared again on the single way out after the loop, so
    // a new early return in the loop would have to reset the flag and the dimmed buttons too.
    if (phaseSearchesBusy())
        return;
    gPhaseGridSearchRunning = 1;
    ui::setCtrlDimmed(panel, BATCHPHASESEEK_CLOSE, true);
    ui::setCtrlDimmed(panel, BATCHPHASESEEK_STOP, false);
    ui::setCtrlVal(panel, BATCHPHASESEEK_FILETIME, 0.0);
    // These choices are taken once for the whole run. The grid, the frequencies and the other
    // search options are read again for each file, so a change to them during the run applies from
    // the next file on.
    const int useRanges = ctrlI(panel, BATCHPHASESEEK_USERANGES);
    const int usePairRanges = variant == 1 ? 0 : ctrlI(panel, BATCHPHASESEEK2_USEPAIRRANGES);
    const int printInfo = ctrlI(panel, BATCHPHASESEEK_PRINTINFO);
    const int delayF = ctrlI(panel, BATCHPHASESEEK_DELAYF);
    // Stands when ranges are off or the region panel was never opened. Variants 2 and 3 share one
    // centre panel, so the half width comes from the same control for both.
    float halfWidth = 1.0f;
    if (useRanges != 0) {
        const int regionPanel = variant == 1 ? gBatchPsSaveRangePanel : gBatchPsSaveRange2Panel;
        if (regionPanel > 0)
            halfWidth = static_cast<float>(ctrlD(regionPanel, BATCHPSSAVERANGE_MZHALFWIDTH));
    }
    double t0 = ui::timer();
    // Left over from an earlier run, this request would end the loop on its first pass.
    ui::setCtrlVal(panel, BATCHPHASESEEK_STOPREQUEST, 0);

    for (;;) {
        // Handles the clicks made since the last pass, so a Stop is seen by the test that follows
        // and newly added files by the count after it.
        ui::processSystemEvents();
        if (ctrlI(panel, BATCHPHASESEEK_STOPREQUEST) == 1)
            break;
        int items = 0;
        ui::getNumListItems(panel, BATCHPHASESEEK_FILEQUEUE, items);
        ui::setCtrlRange(panel, BATCHPHASESEEK_PROGRESS, 0.0, std::max(1, items));
        // An empty list does not end the run: it waits until files are added or Stop is pressed,
        // and the short sleep keeps the wait from using a whole processor.
        if (items == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // waiting for files or Stop
            continue;
        }
        std::vector<bool> ticked(static_cast<std::size_t>(items));
        for (int i = 0; i < items; ++i) {
            // A plain bool is needed in between, because an element of std::vector<bool> is a
            // proxy and cannot be bound to a bool reference.
            bool checked = false;
            ui::isListItemChecked(panel, BATCHPHASESEEK_FILEQUEUE, i, checked);
            ticked[static_cast<std::size_t>(i)] = checked;
        }
        // The ticks are collected afresh on every pass, as files can be added and ticks changed
        // while a file is being processed.
        const QueuePass pass = nextQueuePass(ticked);
        for (int position : pass.positions)
            ui::setCtrlVal(panel, BATCHPHASESEEK_PROGRESS, static_cast<double>(position));
        // No file to process in this pass: either the run is over or the list is looked at again.
        if (pass.process < 0) {
            if (pass.runEnds)
                break;
            continue;
        }
        const int item = pass.process;
        std::string path;
        ui::getValueFromIndex(panel, BATCHPHASESEEK_FILEQUEUE, item, path);
        // Tells the outcomes apart below: -1 for a file that was not loaded, 0 for one that was
        // loaded but gave no trace, above 0 for one with a drawn result.
        int plot = -1;
        {
            WaitCursorScope wait;
            const int opened = PhaseORVEXSingle(path, 1, 1, 0, 0);
            if (opened >= 0 && phasedRecord()) {
                if (variant == 1)
                    BatchPS_ProcessData(panel);
                else
                    BatchPS2_ProcessData(panel);
                // The order is fixed: the preparation sets the window, the search reads it and
                // leaves its optimum on the panel, and the display reads that optimum back.
                runEngine(panel, variant, t0, useRanges, usePairRanges, halfWidth, printInfo);
                plot = display(panel, variant, ui::VAL_BLUE, 1, printInfo);
            } else {
                // The loader told the user why; the item is ticked so that the queue goes on.
                os::trace("Phase seeker: %s could not be loaded.\n", path.c_str());
            }
        }
        // Only a drawn result is saved, and it is saved while the phasing window is still open,
        // since the save takes the bandwidth from its record.
        if (plot > 0) {
            if (variant == 1)
                SaveBatchOptimizationResults(panel, path, delayF);
            else
                SaveBatchOptimizationResults2(panel, path, delayF);
        }
        ui::checkListItem(panel, BATCHPHASESEEK_FILEQUEUE, item, true);
        // A file without a trace has a window to close as well; after a failed load there is none
        // to close, and only the phasing mode is reset.
        if (plot >= 0)
            closePhasingWindow();
        gPhasingMode = 0;
        ui::setCtrlVal(panel, BATCHPHASESEEK_PROGRESS, static_cast<double>(item + 1));
        const double now = ui::timer();
        ui::setCtrlVal(panel, BATCHPHASESEEK_FILETIME, now - t0);
        os::trace("Time = %f\n", now - t0);
        // Each file is timed on its own: this reading is also the start time handed to the search
        // of the next file.
        t0 = now;
    }
    ui::setCtrlDimmed(panel, BATCHPHASESEEK_CLOSE, false);
    ui::setCtrlDimmed(panel, BATCHPHASESEEK_STOP, true);
    // Start stays dimmed after a run until addFiles lights it again.
    ui::setCtrlDimmed(panel, BATCHPHASESEEK_START, true);
    gPhaseGridSearchRunning = 0;
}

// ---------------------------------------------------------------- callbacks

int BatchPhaseSeek_callback(int panel, int control, int event, void*, int, int) {
    return gridSearchCallback(panel, control, event, 1);
}

int BatchPhaseSeek2_callback(int panel, int control, int event, void*, int, int) {
    return gridSearchCallback(panel, control, event, 2);
}

int BatchPhaseSeek3_callback(int panel, int control, int event, void*, int, int) {
    return gridSearchCallback(panel, control, event, 3);
}

void RunBatchPhaseSeeker(int, int, void*, int) {
    if (loadOnce(gBatchPhaseSeekPanel, BATCHPHASESEEK) > 0)
        ui::displayPanel(gBatchPhaseSeekPanel);
}

void RunBatchPhaseSeeker2(int, int, void*, int) {
    if (loadOnce(gBatchPhaseSeek2Panel, BATCHPHASESEEK2) > 0)
        ui::displayPanel(gBatchPhaseSeek2Panel);
}

void RunBatchPhaseSeeker3(int, int, void*, int) {
    if (loadOnce(gBatchPhaseSeek3Panel, BATCHPHASESEEK3) > 0)
        ui::displayPanel(gBatchPhaseSeek3Panel);
}

int UseRanges_callback(int panel, int control, int event, void*, int, int) {
    // Acts only when the box is switched on. The regions themselves are stored later, when Done is
    // pressed on the region panel.
    if (event == ui::EVENT_COMMIT && ctrlI(panel, control) != 0)
        showRegionPanel(gBatchPsSaveRangePanel, BATCHPSSAVERANGE);
    return 0;
}

int UseRanges2_callback(int panel, int control, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT && ctrlI(panel, control) != 0) {
        // Variants 2 and 3 share the region panels, so the panel that asked is remembered here;
        // the Done callbacks need it to know whose toggles to change.
        gPhaseSeekRegionOwner = panel;
        showRegionPanel(gBatchPsSaveRange2Panel, BATCHPSSAVERANGE2);
    }
    return 0;
}

int UseRanges3_callback(int panel, int control, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT && ctrlI(panel, control) != 0) {
        gPhaseSeekRegionOwner = panel;
        showRegionPanel(gBatchPsPairRangePanel, BATCHPSPAIRRANGE);
    }
    return 0;
}

int PSRegions_callback(int panel, int control, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        resizeRegionTable(panel, BATCHPSSAVERANGE_MZTABLE, ctrlI(panel, control));
    return 0;
}

int PSRegions2_callback(int panel, int control, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        resizeRegionTable(panel, BATCHPSSAVERANGE2_MZTABLE, ctrlI(panel, control));
    return 0;
}

int PSRegions3_callback(int panel, int control, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        resizeRegionTable(panel, BATCHPSPAIRRANGE_MZPAIRTABLE, ctrlI(panel, control));
    return 0;
}

int StoreMZRanges(int regionPanel, int countControl, int table, int gridSearchPanel, int toggle) {
    // The centre list is one global list for all three variants, so Done on either centre panel
    // replaces the centres used by each of them.
    const int count = ctrlI(regionPanel, countControl);
    gPhaseSeekRegionCentres = centreRegionsFromCells(tableColumn(regionPanel, table, 1, count));
    gPhaseSeekRegionCount = static_cast<int>(gPhaseSeekRegionCentres.size());
    // With a count of 0 the toggle goes off, so that the next search does not run on regions with
    // an empty list.
    if (count == 0 && gridSearchPanel > 0)
        ui::setCtrlVal(gridSearchPanel, toggle, 0);
    return 0;
}

int StoreMZRanges2(int regionPanel, int countControl, int table, int gridSearchPanel, int toggle) {
    return StoreMZRanges(regionPanel, countControl, table, gridSearchPanel, toggle);
}

int StoreMZRanges3(int regionPanel, int countControl, int table, int gridSearchPanel, int toggle) {
    const int count = ctrlI(regionPanel, countControl);
    const std::vector<double> low = tableColumn(regionPanel, table, 1, count);
    const std::vector<double> high = tableColumn(regionPanel, table, 2, count);
    std::vector<std::pair<double, double>> rows;
    // A row needs both its cells; pairing stops at the shorter column.
    for (std::size_t i = 0; i < low.size() && i < high.size(); ++i)
        rows.emplace_back(low[i], high[i]);
    gPhaseSeekRegionPairs = pairRegionsFromRows(rows);
    gPhaseSeekPairCount = static_cast<int>(gPhaseSeekRegionPairs.size());
    if (count == 0 && gridSearchPanel > 0)
        ui::setCtrlVal(gridSearchPanel, toggle, 0);
    return 0;
}

int PSRegDone_callback(int panel, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    ui::hidePanel(panel);
    StoreMZRanges(panel, BATCHPSSAVERANGE_REGIONCOUNT, BATCHPSSAVERANGE_MZTABLE, gBatchPhaseSeekPanel,
                  BATCHPHASESEEK_USERANGES);
    return 0;
}

int PS2RegDone2_callback(int panel, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    ui::hidePanel(panel);
    // Centres and pairs exclude each other: storing centres switches the pair toggle off.
    // PS2RegDone3_callback does the reverse, which it must, because a search with both toggles on
    // would take the centres.
    if (gPhaseSeekRegionOwner > 0)
        ui::setCtrlVal(gPhaseSeekRegionOwner, BATCHPHASESEEK2_USEPAIRRANGES, 0);
    StoreMZRanges2(panel, BATCHPSSAVERANGE2_REGIONCOUNT, BATCHPSSAVERANGE2_MZTABLE, gPhaseSeekRegionOwner,
                   BATCHPHASESEEK2_USERANGES);
    return 0;
}

int PS2RegDone3_callback(int panel, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    ui::hidePanel(panel);
    if (gPhaseSeekRegionOwner > 0)
        ui::setCtrlVal(gPhaseSeekRegionOwner, BATCHPHASESEEK2_USERANGES, 0);
    StoreMZRanges3(panel, BATCHPSPAIRRANGE_REGIONCOUNT, BATCHPSPAIRRANGE_MZPAIRTABLE, gPhaseSeekRegionOwner,
                   BATCHPHASESEEK2_USEPAIRRANGES);
    return 0;
}

int LoadMZRanges(int regionPanel, int countControl, int table) {
    // Fills the table only. The masses become search regions when Done is pressed and
    // StoreMZRanges reads the table. Cancelling the file dialog changes nothing.
    std::string path;
    const int status = FileSelectPopupinThread(path, "Choose calibration reference file to use", "*.ref",
                                               "*.ref", ui::VAL_LOAD_BUTTON);
    if (status <= 0 || path.empty())
        return -1;
    // Emptied before the file is read, so a refused file leaves no earlier centres in use.
    gPhaseSeekRegionCentres.clear();
    gPhaseSeekRegionCount = 0;
    ui::deleteTableRows(regionPanel, table, 1, -1);
    // Only a regular file of at most 1 MiB with lines of at most 64 KiB is read; anything else
    // is refused with the file and the reason behind the message of a file that cannot be
    // opened.
    std::string text;
    const os::TextFileStatus read = os::readCappedTextFile(path, text);
    if (read != os::TextFileStatus::Read) {
        // errno is picked up directly after the read, before another library call can overwrite
        // it.
        ui::messagePopup(kReferenceFileErrorTitle,
                         referenceFileRefusalText(path, os::textFileRefusal(read, errno)));
        return -1;
    }
    std::istringstream in(text);
    const std::vector<double> masses = readReferenceMasses(in);
    for (double mass : masses) {
        ui::insertTableRows(regionPanel, table, -1, 1);
        // Each new row goes to the end, and the row count read afterwards is its number, since
        // rows count from 1: the third mass lands in row 3.
        int rows = 0;
        ui::getNumTableRows(regionPanel, table, rows);
        ui::setTableCellVal(regionPanel, table, rows, 1, mass);
    }
    // The count must match the rows just inserted, because Done reads only as many rows as this
    // control says.
    ui::setCtrlVal(regionPanel, countControl, static_cast<int>(masses.size()));
    return 0;
}

int PSRegLoad_callback(int panel, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        LoadMZRanges(panel, BATCHPSSAVERANGE_REGIONCOUNT, BATCHPSSAVERANGE_MZTABLE);
    return 0;
}

int PS2RegLoad2_callback(int panel, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        LoadMZRanges(panel, BATCHPSSAVERANGE2_REGIONCOUNT, BATCHPSSAVERANGE2_MZTABLE);
    return 0;
}

int ThermoLoad_callback(int panel, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    std::string path;
    const int status = FileSelectPopupinThread(path, "Select File with Thermo Phase Parameters.", "*.txt",
                                               "*.*", ui::VAL_LOAD_BUTTON);
    if (status <= 0 || path.empty())
        return 0;
    // As the phase panel's own Load Thermo: only a regular file of at most 1 MiB with lines of
    // at most 64 KiB is read; what else was picked, or a file that may not be read, is refused
    // with the reason, and the panel keeps its values.
    std::string text;
    const os::TextFileStatus read = os::readCappedTextFile(path, text);
    if (read != os::TextFileStatus::Read) {
        ui::messagePopup("File Error", os::fileRefusalText(path, os::textFileRefusal(read, errno)));
        return 0;
    }
    std::istringstream in(text);
    const ThermoPhaseLimits t = readThermoPhaseLimits(in);
    // Only the values found in the file are written; a missing one leaves its controls unchanged.
    // The delay becomes a narrow search range of 0.001 ms to either side: 0.5 gives 0.499 to
    // 0.501.
    if (t.delay) {
        ui::setCtrlVal(panel, BATCHPHASESEEK_LOWERDELAY, *t.delay - 0.001);
        ui::setCtrlVal(panel, BATCHPHASESEEK_UPPERDELAY, *t.delay + 0.001);
    }
    if (t.initialFreq)
        ui::setCtrlVal(panel, BATCHPHASESEEK_INITFREQ, *t.initialFreq);
    if (t.finalFreq)
        ui::setCtrlVal(panel, BATCHPHASESEEK_FINALFREQ, *t.finalFreq);
    if (t.exciteLength) {
        // For variants 2 and 3 the sweep controls hold excitation durations, which readOptions
        // turns into rates. The length gets the same margin as the delay: 20 gives 19.999 and
        // 20.001.
        ui::setCtrlVal(panel, BATCHPHASESEEK_LOWERSWEEP, *t.exciteLength - 0.001);
        ui::setCtrlVal(panel, BATCHPHASESEEK_UPPERSWEEP, *t.exciteLength + 0.001);
    }
    return 0;
}

int PSFreqFix(int panel, int event, const SpectrumRecord* record) {
    // Sets the same three window controls as prepare, but from the record it is given and without
    // running the pipeline.
    if (event != 2 || !record)
        return 0;
    const GridSearchWindow w =
        gridSearchFreqFixWindow(record->bandwidth, record->pointCount, ctrlD(panel, BATCHPHASESEEK_FINALFREQ),
                                ctrlD(panel, BATCHPHASESEEK_INITFREQ));
    ui::setCtrlVal(panel, BATCHPHASESEEK_CENTERPOINT, w.centre);
    ui::setCtrlVal(panel, BATCHPHASESEEK_LOWER, w.lower);
    ui::setCtrlVal(panel, BATCHPHASESEEK_UPPER, w.upper);
    return 0;
}

void registerPhaseGridSearchCallbacks() {
    // The callbacks are bound by these strings, so a renamed function keeps working only if its
    // string still matches the name used in the panel resource.
    ui::registerControlCallback("BatchPhaseSeek_callback", BatchPhaseSeek_callback);
    ui::registerControlCallback("BatchPhaseSeek2_callback", BatchPhaseSeek2_callback);
    ui::registerControlCallback("BatchPhaseSeek3_callback", BatchPhaseSeek3_callback);
    ui::registerControlCallback("UseRanges_callback", UseRanges_callback);
    ui::registerControlCallback("UseRanges2_callback", UseRanges2_callback);
    ui::registerControlCallback("UseRanges3_callback", UseRanges3_callback);
    ui::registerControlCallback("PSRegions_callback", PSRegions_callback);
    ui::registerControlCallback("PSRegions2_callback", PSRegions2_callback);
    ui::registerControlCallback("PSRegions3_callback", PSRegions3_callback);
    ui::registerControlCallback("PSRegDone_callback", PSRegDone_callback);
    ui::registerControlCallback("PS2RegDone2_callback", PS2RegDone2_callback);
    ui::registerControlCallback("PS2RegDone3_callback", PS2RegDone3_callback);
    ui::registerControlCallback("PSRegLoad_callback", PSRegLoad_callback);
    ui::registerControlCallback("PS2RegLoad2_callback", PS2RegLoad2_callback);
    ui::registerControlCallback("ThermoLoad_callback", ThermoLoad_callback);
    ui::registerMenuCallback("RunBatchPhaseSeeker", RunBatchPhaseSeeker);
    ui::registerMenuCallback("RunBatchPhaseSeeker2", RunBatchPhaseSeeker2);
    ui::registerMenuCallback("RunBatchPhaseSeeker3", RunBatchPhaseSeeker3);
}
