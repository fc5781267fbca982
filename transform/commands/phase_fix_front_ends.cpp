/*
 * Opens spectrum files in plot windows and phases them, either one at a time for work on a panel
 * or as unattended batches. The entry points share a path: a free slot is taken and reset, the
 * file is read into its record, the window is drawn, and the panel fields are filled before a
 * phasing callback runs. That path communicates through globals (gCurrentSlot, gCurrentRecord,
 * gPhaseSlot, gPhasingMode), so a slot has to be made current before the steps that take no index.
 * Failures come back as -2 for no free slot and -1 for an unreadable file, and a batch ends at the
 * first one.
 */
#include "transform/commands/phase_fix_front_ends.h"

#include "platform/os/trace.h"

#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"
#include "spectrum/commands/commands.h"
#include "spectrum/commands/frequency_file_commands.h"
#include "transform/commands/commands.h"
#include "transform/commands/excitation_commands.h"
#include "transform/commands/phase_fix_panel.h"
#include "windows/data_file_reading.h"
#include "windows/display_reset.h"
#include "windows/spectrum_window.h"

#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/phasefix.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

// Longest path kept in a record, in characters; readInto cuts anything beyond it.
constexpr std::size_t kPathLength = 255;
// Together these give the pause PhaseFix3 makes after each file: the base plus a draw from 0 up to
// the spread, so between 60 and 85.
constexpr double kBasePause = 60.0;
constexpr double kPauseSpread = 25.0;
// The settings a batch section run of PhaseFix4 uses.
constexpr double kBatchThresholdFactor = 0.2;
constexpr int kBatchSections = 50;
constexpr int kBatchSectionPause = 1;

// Slot index and record pointer are two views of one selection and must change together. A
// negative index means no selection and gives a null record, which also avoids indexing the slot
// array out of range.
void makeCurrent(int index) {
    gCurrentSlot = index;
    gCurrentRecord = index >= 0 ? &gSpectrumSlots[static_cast<std::size_t>(index)].spectrum : nullptr;
}

// The mode is written first so that the command update that follows works from the new value.
void setPhasingMode(int mode) {
    gPhasingMode = mode;
    updatePhasingCommands();
}

// A free slot made current, or -2 after the warning.
int takeSlot() {
    const int index = Get_New_Panel(gSpectrumSlots);
    if (index < 0) {
        ui::messagePopup(kTooManyFilesTitle, kTooManyFilesText);
        return -2;
    }
    makeCurrent(index);
    return index;
}

// Clears what an earlier user of the slot may have left, so it has to run before the file is read;
// run afterwards, it would overwrite the type, domain and parameters belonging to the new data.
void resetSlot(SpectrumSlot& slot) {
    slot.initialZoomPending = 1;
    slot.panOffset = 0.0;
    SpectrumRecord& r = slot.spectrum;
    r.phased = 0;
    r.parentSlot = -1;
    r.fileType = 0;
    r.domain = kDomainFrequency;
    SetDefaultParametersForNewSpectrum(r);
}

// Reads the file into the slot's record and sets its path; false (wait cursor off) when the
// file cannot be read.
bool readInto(int index, const std::string& path) {
    SpectrumRecord& r = gSpectrumSlots[static_cast<std::size_t>(index)].spectrum;
    // The last argument is the slot index, so the reader is told the slot as well as the record.
    // Any nonzero result counts as failure, and the record's path is then left as it was.
    if (Get_Orvex_Data(path, r, 0, index) != 0) {
        ui::setWaitCursor(false);
        return false;
    }
    r.path = path.substr(0, kPathLength);
    return true;
}

// Algorithm 1: a new window holding the file, made the slot being phased. The slot index, or
// -1 / -2.
int loadIntoNewWindow(const std::string& path) {
    const int index = takeSlot();
    if (index < 0)
        return index;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    resetSlot(slot);
    if (!readInto(index, path))
        return -1;
    // Drawing comes after the read because the display works from the slot's record. gPhaseSlot
    // moves to the new slot only at the end, so a failed read leaves the previous phasing target
    // in place, although the new slot is already current.
    Initialize_Display(slot, gMainPanel, index);
    Update_Display(slot, index);
    SetGraphAttribute(1);
    gPhaseSlot = index;
    return index;
}

// The band presets of the phase-fix panel from the slot's script; false (fields left as they
// are) when the script gives no chirp. With storeInRecord the record keeps the low and high
// frequency as its initial and final frequency.
bool presetBand(int panel, int index, bool storeInRecord) {
    SpectrumRecord& r = gSpectrumSlots[static_cast<std::size_t>(index)].spectrum;
    // NaN marks a frequency the script did not supply: if either is still NaN after the call, no
    // band is known. Zero would not serve, as it could be a real value.
    constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
    double high = kUnset;
    double low = kUnset;
    double rate = 0.0;
    double delay = 0.0;
    double detection = 0.0;
    PopupSink sink;
    GetExciteTime(index, &high, &low, &rate, &delay, &detection, 1, 1, sink);
    if (std::isnan(high) || std::isnan(low) || r.pointCount <= 0)
        return false;
    // Spacing in Hz between data points, with pointCount / 2 points spread over the bandwidth. The
    // count was checked above, so the division is never by zero.
    const double h = 2.0 * r.bandwidth / r.pointCount;
    const double lo = std::min(high, low);
    const double hi = std::max(high, low);
    // Rounding the low edge down and the high edge up keeps the whole band inside the point range.
    // With bandwidth 500000 and 1000 points, h is 1000 Hz; a band of 20500 to 300200 Hz gives
    // first 20, end 301 and 281 points, and the frequency fields show 20.5 and 300.2.
    const int first = static_cast<int>(std::floor(lo / h));
    const int end = static_cast<int>(std::ceil(hi / h));
    ui::setCtrlVal(panel, PHASEFIX_LOWFREQ, lo / 1000.0);
    ui::setCtrlVal(panel, PHASEFIX_HIGHFREQ, hi / 1000.0);
    ui::setCtrlVal(panel, PHASEFIX_FIRSTPOINT, first);
    ui::setCtrlVal(panel, PHASEFIX_ENDPOINT, end);
    ui::setCtrlVal(panel, PHASEFIX_NUMPOINTS, end - first);
    if (storeInRecord) {
        // The record takes the two values as the script call returned them, not the sorted lo and
        // hi used for the panel.
        r.initialFrequency = low;
        r.finalFrequency = high;
    }
    return true;
}

void closeCurrentWindow() {
    closeWindowCommand();
}

// Runs the panel's Standard command by handing its callback a commit event, as a click would.
// Panel settings meant for the run must be set before this call.
void runStandardPhasing() {
    StandardPhaseSingle_Callback(gPhaseFixPanel, PHASEFIX_STANDARD, ui::EVENT_COMMIT, nullptr, 0, 0);
}

// Shared body of PhaseFix and PhaseFix2. On success the window stays open, current and set as the
// phasing slot for the user to continue. A script without a chirp is not an error: the band fields
// just keep their earlier values.
int openForFixing(const std::string& path, int panel, bool presets, bool withSlides) {
    setPhasingMode(1);
    ui::setWaitCursor(true);
    const int index = loadIntoNewWindow(path);
    if (index < 0) {
        ui::setWaitCursor(false);
        return index;
    }
    if (presets)
        presetBand(panel, index, false);
    preparePhaseFixPanel(panel);
    ui::displayPanel(panel);
    if (withSlides)
        ui::displayPanel(gPhaseOutPanel);
    ui::setWaitCursor(false);
    return 0;
}

} // namespace

// The generator is seeded with a constant, so each call gives the same sequence, and a shorter run
// gets the first values of a longer one. PhaseFix3 draws them all before its loop, one per file.
std::vector<double> phaseFixPauseDraws(int count) {
    std::mt19937 generator(0);
    std::uniform_real_distribution<double> draw(0.0, kPauseSpread);
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(draw(generator));
    return values;
}

int PhaseFix(const std::string& path) {
    return openForFixing(path, gPhaseFixPanel, true, true);
}

int PhaseFix2(const std::string& path) {
    return openForFixing(path, gPhaseFix2Panel, false, false);
}

int PhaseFix3(const std::vector<std::string>& paths, int count) {
    setPhasingMode(1);
    ui::setWaitCursor(true);
    // The count is limited to the paths really given: 5 with three paths becomes 3, and a negative
    // count becomes 0, so the indexing below stays in range.
    const int files = std::clamp(count, 0, static_cast<int>(paths.size()));
    const std::vector<double> draws = phaseFixPauseDraws(files);
    for (int i = 0; i < files; ++i) {
        const int index = loadIntoNewWindow(paths[static_cast<std::size_t>(i)]);
        if (index < 0) {
            ui::setWaitCursor(false);
            return index;
        }
        presetBand(gPhaseFixPanel, index, false);
        preparePhaseFixPanel(gPhaseFixPanel);
        ui::displayPanel(gPhaseFixPanel);
        ui::setCtrlVal(gPhaseFixPanel, PHASEFIX_USED, 1);
        ui::setCtrlVal(gPhaseFixPanel, PHASEFIX_DTERM, 4e-06);
        ui::setCtrlVal(gPhaseFixPanel, PHASEFIX_PREVIEWBEFORE, 0);
        ui::setCtrlVal(gPhaseFixPanel, PHASEFIX_PREVIEWAFTER, 0);
        runStandardPhasing();
        PrephaseFrequency_callback(gMainMenuBar, 0, nullptr, gMainPanel);
        SpectrumRecord& r = gSpectrumSlots[static_cast<std::size_t>(index)].spectrum;
        // Assigning an empty value drops the phase curve once the prephase command has run; the
        // samples stay until the window is closed.
        r.phaseCurve = {};
        phaseFixPause(kBasePause + draws[static_cast<std::size_t>(i)]);
        // The close command takes no index, so this file's slot is selected again right before it.
        makeCurrent(index);
        closeCurrentWindow();
    }
    ui::setWaitCursor(false);
    return 0;
}

int PhaseFix4(const std::vector<std::string>& paths, int count) {
    setPhasingMode(1);
    ui::setWaitCursor(true);
    const int files = std::clamp(count, 0, static_cast<int>(paths.size()));
    for (int i = 0; i < files; ++i) {
        // Trace lines have no window to clear here; events are let through every tenth file.
        if (i % 10 == 0)
            ui::processSystemEvents();
        // Each file takes a slot of its own and closes its window at the end of the pass, so a
        // long list does not need one slot per file.
        const int index = takeSlot();
        if (index < 0) {
            ui::setWaitCursor(false);
            return index;
        }
        setPhasingMode(0);
        SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
        resetSlot(slot);
        gPhaseSlot = index;
        if (!readInto(index, paths[static_cast<std::size_t>(i)]))
            return -1;
        Initialize_Display(slot, gMainPanel, index);
        Reset_Display(index, gMainPanel);
        Update_Display(slot, index);
        SetGraphAttribute(1);
        makeCurrent(gPhaseSlot);
        ui::setWaitCursor(false);

        // Unlike the other callers, this one also stores the band's frequencies in the record.
        presetBand(gPhaseFixPanel, index, true);
        preparePhaseFixPanel(gPhaseFixPanel);
        ui::displayPanel(gPhaseFixPanel);
        ui::hidePanel(gPhaseOutPanel);
        ui::setCtrlVal(gPhaseFixPanel, PHASEFIX_USED, 0);
        runStandardPhasing();
        // The section settings are written after the standard phasing and before the section run,
        // so they apply to the second step only.
        ui::setCtrlVal(gPhaseFixPanel, PHASEFIX_EQUALDIV, 1);
        ui::setCtrlVal(gPhaseFixPanel, PHASEFIX_THRESHOLD, kBatchThresholdFactor);
        ui::setCtrlVal(gPhaseFixPanel, PHASEFIX_SECTIONS, kBatchSections);
        runBatchSectionRun(gPhaseFixPanel, kBatchSectionPause, 0, gPhaseOutPanel, PHASEOUT_GRAPHA,
                           PHASEOUT_GRAPHB);
        makeCurrent(index);
        PrephaseFrequency_callback3();
        SpectrumRecord& r = slot.spectrum;
        // The large arrays are emptied before the window is closed, and only after the prephase
        // callback, the last phasing step for this file.
        r.phaseCurve = {};
        r.samples = {};
        r.phasedRe = {};
        r.phasedIm = {};
        makeCurrent(index);
        closeCurrentWindow();
        ui::processSystemEvents();
    }
    ui::setWaitCursor(false);
    return 0;
}

int PhaseFix5(const std::vector<std::string>& paths, int count) {
    setPhasingMode(1);
    ui::setWaitCursor(true);
    const int files = std::clamp(count, 0, static_cast<int>(paths.size()));
    if (files == 0)
        return 0;
    // One slot serves the whole list: every file is read into the same record, and ResetBatchPanel
    // empties it between files. The window is still open when the run ends.
    const int index = takeSlot();
    if (index < 0) {
        ui::setWaitCursor(false);
        return index;
    }
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    resetSlot(slot);
    for (int i = 0; i < files; ++i) {
        if (i % 10 == 0)
            ui::processSystemEvents();
        if (!readInto(index, paths[static_cast<std::size_t>(i)]))
            return -1;
        // The window is opened once and re-initialised for every later file, so that no
        // earlier window is left behind without a slot.
        if (slot.inUse == 0 || slot.panel <= 0)
            Initialize_Display(slot, gMainPanel, index);
        Reset_Display(index, gMainPanel);
        makeCurrent(index);
        Update_Display(slot, index);
        SetGraphAttribute(1);
        // ResetBatchPanel clears the phase curve through gPhaseSlot and not through the record it
        // is given, so this must name the same slot before that call.
        gPhaseSlot = index;
        os::trace("File Number %i out of %i complete.\n", i + 1, files);
        ResetBatchPanel(&slot.spectrum);
        ui::processSystemEvents();
    }
    ui::setWaitCursor(false);
    return 0;
}

// Empties a record without closing its window. A null record means the current slot's; with no
// current slot either, only the phase curve of gPhaseSlot is cleared and the phasing mode set to
// 0.
int ResetBatchPanel(SpectrumRecord* record) {
    SpectrumRecord* r = record;
    if (r == nullptr) {
        SpectrumSlot* current = currentSpectrumSlot();
        r = current ? &current->spectrum : nullptr;
    }
    if (r != nullptr) {
        r->xData = {};
        r->peaks = {};
        r->samples = {};
        r->data64 = {};
        r->data64Second = {};
        r->phasedRe = {};
        r->phasedIm = {};
        r->lcmsFiles = {};
        // The counts go with their arrays, so that nothing reads the released lists.
        r->peakCount = 0;
        r->lcmsFileCount = 0;
        // A redraw of the window, which stays open, then draws an empty graph.
        r->pointCount = 0;
        r->phased = 0;
    }
    if (gPhaseSlot >= 0 && gPhaseSlot < kSpectrumSlotCount)
        gSpectrumSlots[static_cast<std::size_t>(gPhaseSlot)].spectrum.phaseCurve = {};
    // The plots removed are those of the current slot's window, whichever record was passed, so a
    // caller should have that record's slot current.
    if (const SpectrumSlot* current = currentSpectrumSlot(); current && current->panel > 0)
        ui::deleteGraphPlot(current->panel, PLOTPANEL_GRAPH, -1);
    setPhasingMode(0);
    return 0;
}
