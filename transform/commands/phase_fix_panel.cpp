/*
 * Runs the phase-fix panels: first a standard phasing that turns a transient into a phased
 * spectrum, then a section pass that splits the phased band and searches one constant phase per
 * section. The standard run leaves its band in the panel's point and frequency fields and its
 * threshold in workerData[0] of gPhaseSearchWorkspace; the section run reads both, so it must come
 * second. Within a section run the constants pass through gSectionConstants into column 3 of the
 * table, and are read back from there for the drift plot and the slides. Both runs work on the
 * slot named by gPhaseSlot and finish by making it current and redrawing it.
 */
#include "transform/commands/phase_fix_panel.h"

#include "platform/os/atomic_file.h"
#include "platform/os/trace.h"

#include "program/file_dialogs.h"
#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/commands/frequency_file_commands.h"
#include "transform/commands/excitation_commands.h"
#include "transform/commands/leading_number.h"
#include "transform/commands/phasing_set.h"
#include "transform/phase_fix.h"
#include "windows/graph_events.h"
#include "windows/panel_layout.h"
#include "windows/spectrum_window.h"

#include "platform/ui/backends.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/phasefix.h"
#include "panels/plotting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kPromptTitle = "Please provide the necessary phasing parameters";
constexpr int kPromptLength = 64;
constexpr int kDarkGreen = 0x008000;
constexpr int kMagenta = 0xFF00FF;

// The controls a section run uses, on either phase-fix panel.
struct FixControls {
    // The initialisers below fill these fields by position and they are all plain ints, so a
    // swapped pair compiles without complaint and drives the wrong control. A new field needs its
    // entry at the same place in both tables.
    int constGraph, sectGraph, run, progress, width, sections, dTerm, lowFreq, highFreq, firstPoint, endPoint,
        pointCount, equalDivision, table;
};

constexpr FixControls kFix{PHASEFIX_CONSTGRAPH, PHASEFIX_SECTGRAPH,  PHASEFIX_RUN,      PHASEFIX_PROGRESS,
                           PHASEFIX_WIDTH,      PHASEFIX_SECTIONS,   PHASEFIX_DTERM,    PHASEFIX_LOWFREQ,
                           PHASEFIX_HIGHFREQ,   PHASEFIX_FIRSTPOINT, PHASEFIX_ENDPOINT, PHASEFIX_NUMPOINTS,
                           PHASEFIX_EQUALDIV,   PHASEFIX_TABLE};
constexpr FixControls kFix2{
    PHASEFIX2_CONSTGRAPH, PHASEFIX2_SECTGRAPH, PHASEFIX2_RUN,      PHASEFIX2_PROGRESS, PHASEFIX2_WIDTH,
    PHASEFIX2_SECTIONS,   PHASEFIX2_DTERM,     PHASEFIX2_LOWFREQ,  PHASEFIX2_HIGHFREQ, PHASEFIX2_FIRSTPOINT,
    PHASEFIX2_ENDPOINT,   PHASEFIX2_NUMPOINTS, PHASEFIX2_EQUALDIV, PHASEFIX2_TABLE};

// The second table is chosen only for a positive handle equal to gPhaseFix2Panel. A handle of 0 or
// below gets kFix, even if gPhaseFix2Panel holds that same value.
const FixControls& controlsOf(int panel) {
    return panel == gPhaseFix2Panel && panel > 0 ? kFix2 : kFix;
}

// Sets the index and the record pointer together so that they cannot disagree. A negative index
// means no current slot and gives a null record; there is no upper check, so the caller must pass
// an existing slot.
void makeCurrent(int index) {
    gCurrentSlot = index;
    gCurrentRecord = index >= 0 ? &gSpectrumSlots[static_cast<std::size_t>(index)].spectrum : nullptr;
}

void showLabel(int panel, int control, const char* text) {
    ui::setCtrlVal(panel, control, text);
    ui::setCtrlVisible(panel, control, true);
}

using prompt_answers::leadingNumber;

// One numeric prompt: false when cancelled or when the answer is not a number.
bool askNumber(const char* text, double& value) {
    std::string answer;
    if (ui::promptPopup(kPromptTitle, text, answer, kPromptLength) != 0)
        return false;
    return leadingNumber(answer, value);
}

// The five prompts of a script without complete chirp values. False (nothing to phase with)
// when one is cancelled, an answer is not a number or the sweep rate is 0; the extra-point
// answer keeps X at 1 when it is not an integer.
bool askExcitation(StandardExcitation& e) {
    double kHz = 0.0;
    if (!askNumber("Start frequency (KHz)", kHz))
        return false;
    // Frequencies are asked for in kHz and kept in Hz: an answer of 50 becomes 50000.
    e.initialFrequency = kHz * 1000.0;
    if (!askNumber("End frequency (KHz)", kHz))
        return false;
    e.finalFrequency = kHz * 1000.0;
    // The rate is kept in the unit of the prompt, without scaling, unlike the frequencies and the
    // delay. Zero is refused here together with a cancelled or unreadable answer.
    if (!askNumber("Chrip rate (Hz/us)", e.sweepRate) || e.sweepRate == 0.0)
        return false;
    double ms = 0.0;
    if (!askNumber("Delay (ms)", ms))
        return false;
    // Milliseconds become seconds: 2 gives 0.002.
    e.delay = ms / 1000.0;
    std::string answer;
    if (ui::promptPopup(kPromptTitle, "Extra Point (T/F)", answer, kPromptLength) != 0)
        return false;
    leadingNumber(answer, e.extraPoint);
    return true;
}

// The excitation of the slot being phased, from its script or the user; false when the run
// cannot go on (the record is then untouched).
bool settleExcitation(const SpectrumRecord& record, bool variant2, StandardExcitation& e) {
    // In this storage mode the phasing runs with withoutModel set, so the excitation keeps its
    // defaults and neither the script nor the user is consulted.
    if (record.dataStorageMode == 1)
        return true;
    PopupSink sink;
    double detectionBandwidth = 0.0;
    // The end frequency is passed before the start frequency; both are doubles, so swapping them
    // would go unnoticed by the compiler.
    const double duration = GetExciteTime(gPhaseSlot, &e.finalFrequency, &e.initialFrequency, &e.sweepRate,
                                          &e.delay, &detectionBandwidth, 1, 1, sink);
    // A script that cannot be read gives -1.0: no excitation time.
    e.exciteTime = duration > 0.0 ? duration : 0.0;
    if (variant2) {
        // Traces the points at 30, 50 and 70 % of the sweep. From 100000 to 1100000 Hz the span is
        // 1000000 and the three values are 400000, 600000 and 800000.
        const double span = e.finalFrequency - e.initialFrequency;
        os::trace("targetfreq1 = %f.\n", e.initialFrequency + 0.3 * span);
        os::trace("targetfreq2 = %f.\n", e.initialFrequency + 0.5 * span);
        os::trace("targetfreq3 = %f.\n", e.initialFrequency + 0.7 * span);
    }
    if (standardExcitationIncomplete(e))
        return askExcitation(e);
    return true;
}

void showPhasingResults(int window, const StandardPhasingResult& r) {
    char text[128];
    std::snprintf(text, sizeof text, "PhaseScore %f", r.score);
    showLabel(window, PLOTPANEL_SCORE, text);
    std::snprintf(text, sizeof text, "C Term %i", r.degrees);
    showLabel(window, PLOTPANEL_CTERM, text);
    std::snprintf(text, sizeof text, "Drop %f", phaseDropRatio(r.negScore, r.score));
    showLabel(window, PLOTPANEL_DROP, text);
    std::snprintf(text, sizeof text, "A %f", r.signedSweepRate);
    showLabel(window, PLOTPANEL_A, text);
    std::snprintf(text, sizeof text, "B %f", r.delay);
    showLabel(window, PLOTPANEL_B, text);
    // The read-outs shown take their places below the graph.
    layoutSpectrumWindow(window);
}

// Steps 2 to 16 of the standard phasing on the slot being phased.
void runStandardPhasing(int panel, bool variant2) {
    SpectrumSlot* slot = openSlotAt(gPhaseSlot);
    // Only a transient is phased: a second press on the spectrum it became would transform
    // the spectrum itself.
    if (!slot || slot->spectrum.domain != kDomainTransient)
        return;
    // The graphs are cleared before the excitation is settled, so cancelling a prompt leaves them
    // empty although the record is unchanged.
    ui::deleteGraphPlot(panel, PHASEFIX_CONSTGRAPH, -1);
    ui::deleteGraphPlot(panel, PHASEFIX_SECTGRAPH, -1);
    if (ui::ctrlInt(panel, variant2 ? PHASEFIX_LAYOUT_2 : PHASEFIX_LAYOUT) != 0)
        SetPanelLayout(1, 1);
    // An unticked D box counts as a D term of 0, whatever number the field still shows.
    const double d = ui::ctrlInt(panel, variant2 ? PHASEFIX_USED_2 : PHASEFIX_USED) != 0
                         ? ui::ctrlDouble(panel, PHASEFIX_DTERM)
                         : 0.0;
    SpectrumRecord& record = slot->spectrum;
    StandardExcitation excitation;
    if (!settleExcitation(record, variant2, excitation))
        return;

    StandardPhasingOptions options;
    // This must be the same test as the early return in settleExcitation: it tells the phasing not
    // to rely on an excitation that was never filled in.
    options.withoutModel = record.dataStorageMode == 1;
    options.dTerm = d;
    // The two variants differ here: the first writes the model terms, the second traces the model
    // instead.
    options.writeModelTerms = !variant2;
    options.traceModel = variant2;
    options.workerCount = gWorkerCount;
    options.timeFft = gFftSpeed != 0;
    PopupSink sink;
    const StandardPhasingResult r =
        standardPhaseTransient(record, excitation, options, gPhaseSearchWorkspace, sink);
    // A failed phasing returns before anything is published, so the threshold and the band fields
    // keep the values of the previous run.
    if (!r.phased)
        return;
    // The section passes take the search's threshold from the first job record.
    gPhaseSearchWorkspace.workerData[0].threshold = r.threshold;
    // Frequencies are shown in kHz, while the band limits below are point indices. The section run
    // takes its range from those indices, and the point count is their difference: 1000 to 3000
    // gives 2000.
    ui::setCtrlVal(panel, PHASEFIX_LOWFREQ, r.lowFrequency / 1000.0);
    ui::setCtrlVal(panel, PHASEFIX_HIGHFREQ, r.highFrequency / 1000.0);
    ui::setCtrlVal(panel, PHASEFIX_NUMPOINTS, r.bandEnd - r.bandStart);
    ui::setCtrlVal(panel, PHASEFIX_FIRSTPOINT, r.bandStart);
    ui::setCtrlVal(panel, PHASEFIX_ENDPOINT, r.bandEnd);
    showPhasingResults(slot->panel, r);

    // The second variant reaches phasing mode only here, after a successful run; the first has
    // already set it in standardPhasingCallback.
    gPhasingMode = 1;
    updatePhasingCommands();
    // Only the first variant switches the slot to a frequency axis; the second leaves the axis
    // mode as it was. The change comes before the redraw below.
    if (!variant2)
        slot->xAxisMode = kAxisFrequency;
    makeCurrent(gPhaseSlot);
    Update_Display(*slot, gPhaseSlot);
    makeWindowCurrent(slot->panel);
    ui::setWaitCursor(false);
    ui::setActivePanel(slot->panel);
}

int standardPhasingCallback(int panel, int control, int event, bool variant2) {
    ui::setWaitCursor(true);
    if (!variant2) {
        gPhasingMode = 1;
        updatePhasingCommands();
    }
    if (event != ui::EVENT_COMMIT) {
        ui::setWaitCursor(false);
        return 0;
    }
    if (control == PHASEFIX_STANDARD)
        runStandardPhasing(panel, variant2);
    ui::setCtrlVisible(panel, PHASEFIX_RUN, true);
    ui::setCtrlDimmed(panel, PHASEFIX_RUN, false);
    ui::setCtrlVal(panel, PHASEFIX_PROGRESS, 0);
    ui::setCtrlVisible(panel, PHASEFIX_PROGRESS, true);
    ui::setWaitCursor(false);
    return 0;
}

// ---------------------------------------------------------------- section pass

int sectionPass(SpectrumRecord& record, int n, int tablePanel, int p0, int p1, double s, int w,
                int pauseSeconds, int quiet, bool keepSections) {
    // Searches the sections one after another on the calling thread, always with job record 0,
    // then writes the constants to the table and applies them to the record. With no sections it
    // returns before touching the job, the table or the record.
    if (n <= 0)
        return 0;
    const ui::BusyGuard busy;
    // The preview boxes, the threshold factor and the progress bar are those of gPhaseFixPanel,
    // whichever panel started the run. tablePanel decides only which table receives the constants.
    const int fixPanel = gPhaseFixPanel;
    const bool previewBefore = ui::ctrlInt(fixPanel, PHASEFIX_PREVIEWBEFORE) != 0;
    const bool previewAfter = ui::ctrlInt(fixPanel, PHASEFIX_PREVIEWAFTER) != 0;
    const double factor = ui::ctrlDouble(fixPanel, PHASEFIX_THRESHOLD);
    const SectionLayout layout = makeSectionLayout(n, p0, p1, s, w);
    // At least one element is allocated, so the arrays and the preview buffer exist even when the
    // layout reports a length of 0.
    const auto length = static_cast<std::size_t>(std::max(layout.bufferLength, 1));
    PhaseWorkerRecord& job = gPhaseSearchWorkspace.workerData[0];
    // Read once before the loop so that each section is given the same product. With a base of 0.2
    // and a factor of 2, each gets 0.4.
    const double baseThreshold = job.threshold;
    job.reData = sig::FloatArray::zeros(length);
    job.imData = sig::FloatArray::zeros(length);
    job.phaseData = sig::DoubleArray::zeros(length);
    job.workspace = &gPhaseSearchWorkspace;
    std::vector<float> buffer(length, 0.0f);
    // Must have its n entries before the first search: ScorePhasebySegment0 drops a result whose
    // index lies outside this vector.
    gSectionConstants.assign(static_cast<std::size_t>(n), 0.0);
    for (int k = 0; k < 4; ++k)
        gPhaseSearchWorkspace.workerBusy[static_cast<std::size_t>(k)].store(0);

    for (int k = 0; k < n; ++k) {
        // A batch waits before each section and once more after the last, so 4 sections with a
        // pause of 10 s wait 5 times, 50 s in all.
        if (pauseSeconds > 0)
            phaseFixPause(pauseSeconds);
        ui::setCtrlVal(fixPanel, PHASEFIX_PROGRESS, k);
        fillSectionJob(job, record, layout, k, factor * baseThreshold);
        // Raised before the search; ScorePhasebySegment0 lowers the flag named by the record's
        // busyIndex once it has stored its result.
        gPhaseSearchWorkspace.workerBusy[0].store(1);
        if (quiet == 0)
            os::trace("Run thread with data from index %i to %i.\n",
                      layout.starts[static_cast<std::size_t>(k)], layout.ends[static_cast<std::size_t>(k)]);
        if (previewBefore) {
            // The red curve is the section with a constant of 0, that is, before correction.
            // Drawing it is also what removes the previous section's curves: with this preview
            // off, the blue curves pile up from section to section.
            const int m = sectionPreview(job, 0.0, buffer.data());
            ui::deleteGraphPlot(fixPanel, PHASEFIX_SECTGRAPH, -1);
            std::vector<double> x(static_cast<std::size_t>(m));
            for (int j = 0; j < m; ++j)
                x[static_cast<std::size_t>(j)] = j;
            ui::plotXYCopy(fixPanel, PHASEFIX_SECTGRAPH, x, std::span<const float>(buffer.data(), x.size()),
                           ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_RED);
        }
        // The adjusted value c serves only the blue preview. The table and the rewrite below use
        // what ScorePhasebySegment0 stored in gSectionConstants.
        const double c = usableSectionConstant(ScorePhasebySegment0(&job));
        if (previewAfter) {
            const int m = sectionPreview(job, c, buffer.data());
            std::vector<double> x(static_cast<std::size_t>(m));
            for (int j = 0; j < m; ++j)
                x[static_cast<std::size_t>(j)] = j;
            ui::plotXYCopy(fixPanel, PHASEFIX_SECTGRAPH, x, std::span<const float>(buffer.data(), x.size()),
                           ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_BLUE);
        }
        // Lets the progress bar and previews appear between sections, since the search itself
        // holds the user-interface thread.
        ui::processSystemEvents();
    }
    if (pauseSeconds > 0)
        phaseFixPause(pauseSeconds);
    ui::setCtrlVal(fixPanel, PHASEFIX_PROGRESS, n);

    const FixControls& c = controlsOf(tablePanel);
    // Table rows count from 1, so section 0 goes to row 1. This has to happen before
    // gSectionConstants is cleared below, because sectionRun reads the constants back from the
    // table.
    for (int k = 0; k < n; ++k)
        ui::setTableCellVal(tablePanel, c.table, k + 1, 3, gSectionConstants[static_cast<std::size_t>(k)]);
    // The record is changed only after the last search, so every section is searched on the same
    // data. Rewriting inside the loop would let an earlier section alter points that an
    // overlapping later one still has to read.
    rewriteSections(record, layout, gSectionConstants);
    if (keepSections)
        recordSections(record, layout, gSectionConstants);
    // The job record outlives this call in the shared workspace, so its arrays and its workspace
    // pointer are dropped here rather than held until the next run.
    job.reData = {};
    job.imData = {};
    job.phaseData = {};
    job.workspace = nullptr;
    gSectionConstants.clear();
    return 0;
}

// ---------------------------------------------------------------- section run

struct BatchSlides {
    // Seconds to wait around each section; 0 means no waiting. A nonzero quiet suppresses the
    // trace line per section.
    int pauseSeconds = 0;
    int quiet = 0;
    // A negative handle means no slides: neither the before nor the after slide is drawn and no
    // picture is saved.
    int slidePanel = -1;
    int graphA = 0;
    int graphB = 0;
};

// Shared by the buttons and the unattended runs. A null batch is a button press; otherwise batch
// adds pauses, slides, recorded sections and a fresh global minimum and maximum. Returns -1 when
// the slot is not open or the plan is refused, before the table or the record is changed.
int sectionRun(int panel, const BatchSlides* batch) {
    const FixControls& c = controlsOf(panel);
    ui::deleteGraphPlot(panel, c.constGraph, -1);
    ui::deleteGraphPlot(panel, c.sectGraph, -1);
    ui::setCtrlDimmed(panel, c.run, true);
    SpectrumSlot* slot = openSlotAt(gPhaseSlot);
    if (!slot)
        return -1;
    SpectrumRecord& record = slot->spectrum;
    // The band fields are read as the run reads them; only the points are used.
    (void)ui::ctrlDouble(panel, c.lowFreq);
    (void)ui::ctrlDouble(panel, c.highFreq);
    const int count = ui::ctrlInt(panel, c.pointCount);
    const int p0 = ui::ctrlInt(panel, c.firstPoint);
    const int p1 = ui::ctrlInt(panel, c.endPoint);
    const int n = ui::ctrlInt(panel, c.sections);
    const int w = ui::ctrlInt(panel, c.width);
    const bool equal = ui::ctrlInt(panel, c.equalDivision) != 0;
    const double d = ui::ctrlDouble(panel, c.dTerm);
    // Needed only for the criterion printed on the after slide; sectionPass reads the factor for
    // itself.
    const double factor = batch ? ui::ctrlDouble(gPhaseFixPanel, PHASEFIX_THRESHOLD) : 0.0;

    const SectionRunPlan plan = planSectionRun(p0, p1, n, w, equal);
    // The width shown follows the band even if the plan is then refused. For points 1000 to 3000
    // and 8 sections it is 2000 / 8 = 250. Testing n first avoids a division by 0.
    if (equal && n > 0)
        ui::setCtrlVal(panel, c.width, static_cast<int>(std::lround(static_cast<double>(p1 - p0) / n)));
    if (plan.refused)
        return -1;

    int rows = 0;
    // Old rows are removed so that row k + 1 belongs to section k. Column 1 holds the centre
    // point, column 2 its frequency and column 3 the constant, which the pass fills in.
    ui::getNumTableRows(panel, c.table, rows);
    if (rows > 0)
        ui::deleteTableRows(panel, c.table, 1, rows);
    ui::insertTableRows(panel, c.table, 1, n);
    std::vector<double> frequencies(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        frequencies[kk] = SPt_tofreq(plan.centres[kk], record);
        ui::setTableCellVal(panel, c.table, k + 1, 1, plan.centres[kk]);
        ui::setTableCellVal(panel, c.table, k + 1, 2, frequencies[kk]);
    }
    ui::setCtrlRange(panel, c.progress, 0.0, static_cast<double>(n));
    ui::setCtrlVal(panel, c.progress, 0);

    if (batch) {
        // The before slide has to be drawn ahead of the pass, which overwrites the record's points
        // in place.
        MakePrettySlides(batch->slidePanel, batch->graphA, batch->graphB, record, p0, p1, count);
        ThreadedPhaseSections2(&record, n, panel, p0, p1, plan.step, plan.width, batch->pauseSeconds,
                               batch->quiet);
    } else {
        ThreadedPhaseSections(&record, n, panel, p0, p1, plan.step, plan.width);
    }

    // The pass has emptied gSectionConstants by now, so the table is the source. The zeros are
    // only starting values for the read.
    std::vector<double> constants(static_cast<std::size_t>(n), 0.0);
    for (int k = 0; k < n; ++k)
        ui::getTableCellVal(panel, c.table, k + 1, 3, constants[static_cast<std::size_t>(k)]);
    const SectionDrift drift = sectionDrift(frequencies, constants, d);
    // Red is the drift of the constants along the band and blue is the line computed with the D
    // term. An empty drift draws nothing.
    if (!drift.x.empty()) {
        ui::plotXYCopy(panel, c.constGraph, drift.x, drift.y, ui::VAL_THIN_LINE, ui::VAL_NO_POINT,
                       ui::VAL_SOLID, ui::VAL_RED);
        ui::plotXYCopy(panel, c.constGraph, drift.x, drift.line, ui::VAL_THIN_LINE, ui::VAL_NO_POINT,
                       ui::VAL_SOLID, ui::VAL_BLUE);
    }
    if (batch) {
        if (batch->slidePanel >= 0) {
            std::vector<int> starts(static_cast<std::size_t>(n));
            std::vector<int> ends(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k) {
                const auto kk = static_cast<std::size_t>(k);
                // Rebuilds the section limits for the slide from the plan. The offset is rounded,
                // not the sum: with p0 = 1000 and a step of 250.5, section 1 starts at 1000 + 251
                // = 1251, and a width of 300 ends it at 1551.
                starts[kk] = p0 + static_cast<int>(std::lround(k * plan.step));
                ends[kk] = starts[kk] + plan.width;
            }
            MakePrettySlides2(batch->slidePanel, batch->graphA, batch->graphB, record, n, constants.data(),
                              p0, p1, starts.data(), ends.data(), count, frequencies.data(), factor);
        }
        Set_Global_MinMax(*slot);
    }
    makeCurrent(gPhaseSlot);
    Update_Display(*slot, gPhaseSlot);
    makeWindowCurrent(slot->panel);
    ui::setWaitCursor(false);
    ui::setActivePanel(slot->panel);
    ui::setCtrlDimmed(panel, c.run, false);
    return 0;
}

// Text beyond 511 characters is cut, which a long path can reach. The values go straight to
// snprintf, so each must match its format specifier and strings must be passed as C strings.
void setText(int panel, int control, const char* format, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    ui::setCtrlVal(panel, control, text);
}

} // namespace

int StandardPhaseSingle_Callback(int panel, int control, int event, void* /*callbackData*/,
                                 int /*eventData1*/, int /*eventData2*/) {
    return standardPhasingCallback(panel, control, event, false);
}

int StandardPhaseSingle_Callback2(int panel, int control, int event, void* /*callbackData*/,
                                  int /*eventData1*/, int /*eventData2*/) {
    return standardPhasingCallback(panel, control, event, true);
}

// Searches the constant for one filled job record and stores it at the record's resultIndex. An
// index out of range is skipped, but the constant is still returned.
double ScorePhasebySegment0(PhaseWorkerRecord* record) {
    const double c = searchSectionConstant(*record);
    if (record->resultIndex >= 0 && static_cast<std::size_t>(record->resultIndex) < gSectionConstants.size())
        gSectionConstants[static_cast<std::size_t>(record->resultIndex)] = c;
    // Lowered last, so a cleared flag means that the constant is already in place.
    if (record->busyIndex >= 0 && record->busyIndex < kPhaseWorkerRecordCount)
        gPhaseSearchWorkspace.workerBusy[static_cast<std::size_t>(record->busyIndex)].store(0);
    return c;
}

// The pass for a button press: no pauses, a trace line per section and no record kept of the
// sections. A null record does nothing and returns 0.
int ThreadedPhaseSections(SpectrumRecord* record, int n, int tablePanel, int p0, int p1, double s, int w) {
    return record ? sectionPass(*record, n, tablePanel, p0, p1, s, w, 0, 0, false) : 0;
}

// The pass for unattended runs: it can pause and be quiet, and it also records the sections with
// their constants in the spectrum record.
int ThreadedPhaseSections2(SpectrumRecord* record, int n, int tablePanel, int p0, int p1, double s, int w,
                           int pauseSeconds, int quiet) {
    return record ? sectionPass(*record, n, tablePanel, p0, p1, s, w, pauseSeconds, quiet, true) : 0;
}

// This and PhaseFixBatch_Callback2 can share one body because sectionRun picks the control set
// from the panel handle.
int PhaseFixBatch_Callback(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                           int /*eventData2*/) {
    return event == ui::EVENT_COMMIT ? sectionRun(panel, nullptr) : 0;
}

int PhaseFixBatch_Callback2(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                            int /*eventData2*/) {
    return event == ui::EVENT_COMMIT ? sectionRun(panel, nullptr) : 0;
}

// Entry for code that has no button event to pass on. The braces below fill BatchSlides by
// position, so their order must follow the struct.
int runBatchSectionRun(int panel, int pauseSeconds, int quiet, int slidePanel, int graphA, int graphB) {
    const BatchSlides batch{pauseSeconds, quiet, slidePanel, graphA, graphB};
    return sectionRun(panel, &batch);
}

int PhaseFixBatch_Callback_22(int panel, int /*control*/, int event, void* /*callbackData*/,
                              int /*eventData1*/, int /*eventData2*/, int pauseSeconds, int quiet,
                              int slidePanel, int graphA, int graphB) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    return runBatchSectionRun(panel, pauseSeconds, quiet, slidePanel, graphA, graphB);
}

// Draws the uncorrected band in blue. It clears both graphs, including graphB, which stays empty
// until MakePrettySlides2 fills it.
int MakePrettySlides(int slidePanel, int graphA, int graphB, const SpectrumRecord& record, int p0, int p1,
                     int count) {
    if (slidePanel < 0)
        return 0;
    ui::deleteGraphPlot(slidePanel, graphA, -1);
    ui::deleteGraphPlot(slidePanel, graphB, -1);
    const SlideTrace t = beforeSlideTrace(record, p0, p1, count);
    ui::plotXYCopy(slidePanel, graphA, t.x, t.y, ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID,
                   ui::VAL_BLUE);
    ui::displayPanel(slidePanel);
    return 0;
}

// Completes the slide begun by MakePrettySlides: it deletes no plots, so the red corrected trace
// lies over the blue one on graphA. The four arrays must each hold n entries; a negative n is
// treated as 0 for them.
int MakePrettySlides2(int slidePanel, int graphA, int graphB, const SpectrumRecord& record, int n,
                      const double* constants, int p0, int p1, const int* starts, const int* ends, int count,
                      const double* centreFrequencies, double thresholdFactor) {
    if (slidePanel < 0)
        return 0;
    setText(slidePanel, PHASEOUT_FILENAME, "Filename = %s", record.path.c_str());
    setText(slidePanel, PHASEOUT_SECONDORDER, "Second Order = %f rads / (Hz * Hz)", record.secondOrderPhase);
    setText(slidePanel, PHASEOUT_FIRSTORDER, "First Order = %f rads / Hz", record.firstOrderPhase);
    setText(slidePanel, PHASEOUT_ZEROORDER, "Zero Order = %f rads", record.zeroOrderPhase);
    setText(slidePanel, PHASEOUT_BANDWIDTH, "Excitation Bandwidth = %f to %f", record.initialFrequency,
            record.finalFrequency);
    setText(slidePanel, PHASEOUT_DATACOUNT, "DataCount = %i", record.pointCount);
    setText(slidePanel, PHASEOUT_STEPS, "Number of Steps = %i", n);
    // The factor scales a base of 5 %: a factor of 2 is printed as 10 %.
    setText(slidePanel, PHASEOUT_RELABUN, "Rel Abun Criteria = %f %%", thresholdFactor * 0.05 * 100.0);

    const SlideTrace t = afterSlideTrace(record, p0, p1, count);
    ui::plotXYCopy(slidePanel, graphA, t.x, t.y, ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_SOLID,
                   ui::VAL_RED);
    const auto sections = static_cast<std::size_t>(std::max(n, 0));
    const std::vector<double> c(constants, constants + sections);
    // The dashed curve shows each constant over the extent of its section. It is plotted against
    // the x values of the after trace, so both must be built from the same count.
    const std::vector<double> step = sectionStepCurve(std::vector<int>(starts, starts + sections),
                                                      std::vector<int>(ends, ends + sections), c, count);
    if (!step.empty())
        ui::plotXYCopy(slidePanel, graphB, t.x, step, ui::VAL_THIN_LINE, ui::VAL_NO_POINT, ui::VAL_DASH,
                       kMagenta);
    // The same constants again, as connected dots at the section centres.
    if (sections > 0)
        ui::plotXYCopy(slidePanel, graphB,
                       std::vector<double>(centreFrequencies, centreFrequencies + sections), c,
                       ui::VAL_CONNECTED_POINTS, ui::VAL_SOLID_CIRCLE, ui::VAL_SOLID, kDarkGreen);
    ui::displayPanel(slidePanel);
    // The suffix is appended and the existing extension kept, so "a.dat" gives "a.dat.bmp".
    const std::string picture = record.path + ".bmp";
    // A failed save is reported to the user but does not stop the run: the result is still 0.
    if (ui::savePanelDisplayToFile(slidePanel, picture) == ui::UIE_FAILED)
        showFileWriteError(picture, os::lastWriteFailureCause());
    return 0;
}

// Closing only hides the panel, so its handle and field values remain usable for the next run.
int PhaseFix_callback(int panel, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    if (event == ui::EVENT_CLOSE)
        ui::hidePanel(panel);
    return 0;
}

int PhaseOut_callback(int panel, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    if (event == ui::EVENT_CLOSE)
        ui::hidePanel(panel);
    return 0;
}

int PhaseFixCancel_Callback(int, int, int, void*, int, int) {
    return 0;
}

// With equal division on, the width is computed from the band and the number of sections, so the
// field is closed to typing.
int Divide_callback(int panel, int /*control*/, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT) {
        const FixControls& c = controlsOf(panel);
        ui::setCtrlDimmed(panel, c.width, ui::ctrlInt(panel, c.equalDivision) != 0);
    }
    return 0;
}

int SectionNum_callback(int panel, int /*control*/, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    const FixControls& c = controlsOf(panel);
    const int n = ui::ctrlInt(panel, c.sections);
    // The width follows the number of sections only under equal division. Zero sections would
    // divide by 0, so the old width stays.
    if (ui::ctrlInt(panel, c.equalDivision) == 0 || n == 0)
        return 0;
    const float quotient = static_cast<float>(ui::ctrlInt(panel, c.pointCount)) / static_cast<float>(n);
    // Rounds to the nearest point, halves upwards: 2000 points in 3 sections give 667, and 2001 in
    // 2 give 1001.
    ui::setCtrlVal(panel, c.width, static_cast<int>(std::lround(quotient)));
    return 0;
}

int MidThird_callback(int panel, int /*control*/, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        ui::setCtrlDimmed(panel, PHASEFIX_THRESHOLD, ui::ctrlInt(panel, PHASEFIX_MIDTHIRD) != 0);
    return 0;
}

// The field can be edited only while the box is ticked, matching runStandardPhasing, which takes D
// as 0 otherwise.
int UseD_callback(int panel, int /*control*/, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        ui::setCtrlDimmed(panel, PHASEFIX_DTERM, ui::ctrlInt(panel, PHASEFIX_USED) == 0);
    return 0;
}

int SaveAsFreq_callback(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // Puts the control back to 0 first, so that it acts as a push button and does not stay set
    // while the file is saved.
    ui::setCtrlVal(panel, control, 0);
    PrephaseFrequency_callback(gMainMenuBar, 0, nullptr, gMainPanel);
    return 0;
}

int LowFreq_callback(int, int, int, void*, int, int) {
    return 0;
}

int HighFreq_Callback(int, int, int, void*, int, int) {
    return 0;
}

// Returns a panel to its state before phasing. The run button and the progress bar stay hidden
// until standardPhasingCallback shows them, and rows and curves of an earlier file are removed.
void preparePhaseFixPanel(int panel) {
    const FixControls& c = controlsOf(panel);
    ui::setCtrlVisible(panel, c.run, false);
    ui::setCtrlVisible(panel, c.progress, false);
    int rows = 0;
    ui::getNumTableRows(panel, c.table, rows);
    if (rows > 0)
        ui::deleteTableRows(panel, c.table, 1, rows);
    ui::deleteGraphPlot(panel, c.constGraph, -1);
    ui::deleteGraphPlot(panel, c.sectGraph, -1);
}

void phaseFixPause(double seconds) {
    // The pause is logged before the wait is decided, so gPhaseFixPausesTaken also lists pauses
    // that gPhaseFixPausesWait = 0 skips.
    gPhaseFixPausesTaken.push_back(seconds);
    if (gPhaseFixPausesWait == 0)
        return;
    const ui::BusyGuard busy;
    const double end = ui::timer() + seconds;
    // Handles events while waiting, so the windows keep responding; the short delay keeps the loop
    // from using a full processor core.
    while (ui::timer() < end) {
        ui::processSystemEvents();
        ui::delay(0.01);
    }
}

// Ties each callback name to its function. Panel callbacks have no control argument and so need
// their own registration call. PhaseFixBatch_Callback_22 is left out: its extra parameters do not
// fit the control callback signature, and it has to be called directly.
void registerPhaseFixCallbacks() {
    ui::registerControlCallback("StandardPhaseSingle_Callback", StandardPhaseSingle_Callback);
    ui::registerControlCallback("StandardPhaseSingle_Callback2", StandardPhaseSingle_Callback2);
    ui::registerControlCallback("PhaseFixBatch_Callback", PhaseFixBatch_Callback);
    ui::registerControlCallback("PhaseFixBatch_Callback2", PhaseFixBatch_Callback2);
    ui::registerControlCallback("PhaseFixCancel_Callback", PhaseFixCancel_Callback);
    ui::registerControlCallback("Divide_callback", Divide_callback);
    ui::registerControlCallback("SectionNum_callback", SectionNum_callback);
    ui::registerControlCallback("MidThird_callback", MidThird_callback);
    ui::registerControlCallback("UseD_callback", UseD_callback);
    ui::registerControlCallback("SaveAsFreq_callback", SaveAsFreq_callback);
    ui::registerControlCallback("LowFreq_callback", LowFreq_callback);
    ui::registerControlCallback("HighFreq_Callback", HighFreq_Callback);
    ui::registerPanelCallback("PhaseFix_callback", PhaseFix_callback);
    ui::registerPanelCallback("PhaseOut_callback", PhaseOut_callback);
}
