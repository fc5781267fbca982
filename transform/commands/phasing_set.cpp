#include "transform/commands/phasing_set.h"

#include "program/transform_state.h"

#include "program/file_dialogs.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "windows/data_file_reading.h"
#include "windows/spectrum_window.h"

#include "program/spectrum_state.h"
#include "spectrum/signal_utils.h"

#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"

#include "panels/phase.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr const char* kDataFileTitle = "Open ORVEX Data File";
constexpr const char* kDataFilePattern = "*.dat";
constexpr const char* kDispersionPath = "Dispersion Data";

// Index of the "Process Control" items the front ends choose.
constexpr int kProcessAbsorptionIndex = 2;
constexpr int kProcessComplexDivisionIndex = 3;

// Front-end results.
constexpr int kFrontEndDone = 1;
constexpr int kReaderFailed = -1;
constexpr int kNoFreeSlot = -2;

void makeCurrent(int index) {
    gCurrentSlot = index;
    gCurrentRecord = index >= 0 ? &gSpectrumSlots[static_cast<std::size_t>(index)].spectrum : nullptr;
}

// Reads path into a newly taken window slot and opens its window: the set's time-domain
// window has its domain preset, a companion copy is titled "Dispersion Data". Returns the
// slot index, kNoFreeSlot after the refusal, or kReaderFailed after the reader's message
// (the slot stays free and the window that was current before stays current).
int openIntoPhasingWindow(const std::string& path, std::int32_t fileType, bool presetDomain,
                          bool companionCopy) {
    const int before = gCurrentSlot;
    const int index = takeNewSlot(fileType);
    if (index < 0) {
        ui::setWaitCursor(false);
        return kNoFreeSlot;
    }
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    SpectrumRecord& record = slot.spectrum;
    if (presetDomain)
        record.domain = kDomainFrequency;
    if (Get_Orvex_Data(path, record, 0, index) != 0) {
        makeCurrent(openSlotAt(before) ? before : -1);
        ui::setWaitCursor(false);
        return kReaderFailed;
    }
    makeCurrent(index);
    record.path = companionCopy ? kDispersionPath : path;
    Initialize_Display(slot, gMainPanel, index);
    Update_Display(slot, index);
    SetGraphAttribute(1);
    return index;
}

// The set is open once its files are read: the data-file readers set phasing mode by the kind
// of file they read, so the front end states it again after them.
void openPhasingSet() {
    gPhasingMode = 1;
    updatePhasingCommands();
}

// Asks for one file; empty when the dialog was cancelled.
std::string askForFile(const char* title, const char* fileTypes) {
    std::string path;
    if (FileSelectPopupinThread(path, title, kDataFilePattern, fileTypes, ui::VAL_LOAD_BUTTON) <= 0)
        path.clear();
    return path;
}

// The open window of a set slot, after zeroing the cursor range of its graph.
void zeroCursorRange(int index) {
    SpectrumSlot* slot = openSlotAt(index);
    if (!slot)
        return;
    double lower = 0.0;
    double upper = 0.0;
    GetCursorPositons(index, &lower, &upper);
    ZeroDisplay(index, lower, upper);
    Update_Display(*slot, index);
}

void negate(SpectrumRecord& record, std::size_t count) {
    const std::size_t n = std::min(count, record.samples.size());
    float* x = record.samples.data();
    for (std::size_t i = 0; i < n; ++i)
        x[i] = -x[i];
}

std::size_t pointsOf(const SpectrumRecord& record) {
    return record.pointCount > 0 ? static_cast<std::size_t>(record.pointCount) : 0;
}

} // namespace

SpectrumSlot* openSlotAt(int index) {
    if (index < 0 || index >= kSpectrumSlotCount)
        return nullptr;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    return slot.inUse != 0 ? &slot : nullptr;
}

void showPhasingPanels() {
    for (int panel : {gPhasePanel, gPhaseOptionsPanel})
        if (panel > 0)
            ui::displayPanel(panel);
}

void hidePhasingPanels() {
    for (int panel : {gPhasePanel, gPhaseOptionsPanel})
        if (panel > 0)
            ui::hidePanel(panel);
}

void updatePhasingCommands() {
    // The absorption-mode pipeline is part of the program: Spectrum > Process runs it while a
    // phasing set is open, and "Subtract Background File" is offered.
    if (gMainMenuBar > 0)
        ui::setMenuItemDimmed(gMainMenuBar, PARENTMENU_PROCESS_GO, false);
    if (gPhaseOptionsPanel > 0)
        ui::setCtrlDimmed(gPhaseOptionsPanel, PHASE_BASEFILE, false);
}

// ---------------------------------------------------------------- front ends

namespace {

// Asks for a file and, when one was chosen, opens it into a new phasing window whose index
// goes to slot (the domain preset as the data window's when asked). 0, or the window's
// failure (nothing named then).
int askAndOpenPhasingWindow(const char* title, const char* filters, bool presetDomain, int& slot) {
    const std::string path = askForFile(title, filters);
    if (!path.empty()) {
        ui::setWaitCursor(true);
        const int index = openIntoPhasingWindow(path, kFileTypeNative, presetDomain, false);
        if (index < 0)
            return index;
        slot = index;
    }
    ui::setWaitCursor(false);
    return 0;
}

} // namespace

int PhaseORVEXDouble() {
    openPhasingSet();
    if (const int failed =
            askAndOpenPhasingWindow(kDataFileTitle, "*.dat;*.swf;*.Z; *.dat.new", true, gPhaseSlot))
        return failed;
    if (const int failed = askAndOpenPhasingWindow("Open ORVEX Blank File", "*.dat;*.swf;*.Z;*.dat.new",
                                                   false, gPhaseCompanionSlot))
        return failed;
    openPhasingSet();
    ui::setCtrlIndex(gPhaseOptionsPanel, PHASE_PROCESS, kProcessComplexDivisionIndex);
    ui::setCtrlVal(gPhaseOptionsPanel, PHASE_CLOSE, 0);
    showPhasingPanels();
    return kFrontEndDone;
}

int PhaseORVEXSingle(const std::string& path, int hidePanel, int companionWanted, int dispersion,
                     int thirdHarmonic) {
    openPhasingSet();
    ui::setWaitCursor(true);
    int index = openIntoPhasingWindow(path, kFileTypeNative, true, false);
    if (index < 0)
        return index;
    gPhaseSlot = index;
    if (companionWanted != 0 && dispersion != 0) {
        index = openIntoPhasingWindow(path, kFileTypeNative, false, true);
        if (index < 0)
            return index;
        gPhaseCompanionSlot = index;
    }
    ui::setWaitCursor(false);
    openPhasingSet();
    ui::setCtrlIndex(gPhaseOptionsPanel, PHASE_PROCESS, kProcessAbsorptionIndex);
    ui::setCtrlVal(gPhaseOptionsPanel, PHASE_CLOSE, 1);
    ui::setCtrlVal(gPhaseOptionsPanel, PHASE_DISPERSION, dispersion != 0 ? 1 : 0);
    ui::setCtrlVal(gPhaseOptionsPanel, PHASE_3OMEGA, thirdHarmonic != 0 ? 1 : 0);
    if (hidePanel == 0)
        showPhasingPanels();
    return kFrontEndDone;
}

int PhaseBrukerSingle(int kind) {
    openPhasingSet();
    if (kind == 0) {
        const std::string path = askForFile(kDataFileTitle, "*.dat;*.swf;*.Z,*.new;*.dat.new");
        ui::setWaitCursor(true);
        if (!path.empty()) {
            int index = openIntoPhasingWindow(path, kFileTypeNative, true, false);
            if (index < 0)
                return index;
            gPhaseSlot = index;
            index = openIntoPhasingWindow(path, kFileTypeNative, false, true);
            if (index < 0)
                return index;
            gPhaseCompanionSlot = index;
        }
        ui::setWaitCursor(false);
    }
    openPhasingSet();
    showPhasingPanels();
    return kFrontEndDone;
}

// ---------------------------------------------------------------- panel callbacks

int PhaseCallback(int /*panel*/, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    if (event != ui::EVENT_CLOSE)
        return 0;
    hidePhasingPanels();
    gPhasingMode = 0;
    gPhaseCompanionSlot = -1;
    gPhaseSlot = -1;
    gBackgroundSlot = -1;
    updatePhasingCommands();
    return 0;
}

int ZeroExcite_callback(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                        int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        zeroCursorRange(gPhaseCompanionSlot);
    return 0;
}

int ZeroSpectrum_callback(int /*panel*/, int /*control*/, int event, void* /*callbackData*/,
                          int /*eventData1*/, int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        zeroCursorRange(gPhaseSlot);
    return 0;
}

int FlipData_callback(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                      int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    SpectrumSlot* phased = openSlotAt(gPhaseSlot);
    if (!phased)
        return 0;
    const std::size_t count = pointsOf(phased->spectrum);
    negate(phased->spectrum, count);
    SpectrumSlot* companion = openSlotAt(gPhaseCompanionSlot);
    if (companion && companion != phased)
        negate(companion->spectrum, std::min(count, pointsOf(companion->spectrum)));
    Update_Display(*phased, gPhaseSlot);
    if (companion && companion != phased)
        Update_Display(*companion, gPhaseCompanionSlot);
    return 0;
}

// ---------------------------------------------------------------- helpers

int GetCursorPositons(int slot, double* lower, double* upper) {
    const SpectrumSlot* window = openSlotAt(slot);
    if (!window || !lower || !upper)
        return 0;
    double x1 = 0.0;
    double x2 = 0.0;
    double y = 0.0;
    ui::getGraphCursor(window->panel, PLOTPANEL_GRAPH, 1, x1, y);
    ui::getGraphCursor(window->panel, PLOTPANEL_GRAPH, 2, x2, y);
    *lower = x1 < x2 ? x1 : x2;
    *upper = x1 < x2 ? x2 : x1;
    return 0;
}

int ZeroDisplay(int slot, double start, double end) {
    SpectrumSlot* window = openSlotAt(slot);
    if (!window)
        return 0;
    SpectrumRecord& record = window->spectrum;
    // Cursor positions may lie anywhere on the axis (or be undefined): held to the record.
    const double top = static_cast<double>(std::min(pointsOf(record), record.samples.size()));
    const auto held = [top](double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, top); };
    Zeroout(record, held(start), held(end));
    return 0;
}

int DoDivision2(PhaseComplexArrays* a, PhaseComplexArrays* b, int count) {
    if (!a || !b || count <= 0)
        return 1;
    const std::size_t n = std::min({static_cast<std::size_t>(count), a->interleaved.size(),
                                    b->interleaved.size(), a->re.size(), a->im.size()});
    for (std::size_t i = 0; i < n; ++i) {
        const std::complex<float> q = b->interleaved[i] / a->interleaved[i];
        a->interleaved[i] = q;
        a->re[i] = q.real();
        a->im[i] = q.imag();
    }
    return 1;
}
