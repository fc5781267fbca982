/*
 * Opens the batch panels, holds their file lists and keeps their controls consistent with each
 * other. A menu choice selects and sorts files, loads a panel and stores the list in
 * gBatchFileLists under the panel's handle. batchFileList reads it from there, and CancelBatch
 * releases it before the panel is discarded. The dimming functions do not take a panel: they work
 * on gBatchPanel or gBatchQfdPanel, which the menu handler sets and CancelBatch clears. The
 * control handlers act on the commit event alone and return 0.
 */
#include "batch/commands/batch_panels.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "program/batch_state.h"
#include "program/file_dialogs.h"
#include "program/program_handles.h"
#include "program/setting_definitions.h"
#include "program/stand_ins.h"
#include "program/transform_state.h"
#include "transform/commands/segmentation_panel.h"

#include "panels/batch.h"
#include "panels/roroziri.h"

namespace {

// Width of a batch panel without its region tables (the resource holds the panel at the
// width that shows them).
constexpr int kNarrowBatchWidth = 420;

// batchFileList returns a reference, so its answer for an unknown panel must be an object that
// outlives the call.
const std::vector<std::string> kNoFiles;

// One batch panel of the menu: what it selects and which controls take the hand-over.
struct BatchPanelKind {
    int resourceId;
    const char* defaultSpec;
    const char* typeList;
    // A scale of 0 means the panel has no such control, and openBatchPanel then skips it. The
    // other ids are used without a check.
    int finished, numFiles, fileType, scale, cancel;
};

constexpr BatchPanelKind kDatBatch{BATCH,          "*.dat",        "*.dat;*.Z;*.new", BATCH_FINISHED,
                                   BATCH_NUMFILES, BATCH_FILETYPE, BATCH_SCALE,       BATCH_CANCEL};
constexpr BatchPanelKind kQfdBatch{BATCHQFD,          "*.qfd",           "", BATCHQFD_FINISHED,
                                   BATCHQFD_NUMFILES, BATCHQFD_FILETYPE, 0,  BATCHQFD_CANCEL};

// Selects files, sorts them and opens a new batch panel holding them. Returns the panel's
// handle, 0 when no file was chosen.
int openBatchPanel(const BatchPanelKind& kind) {
    int count = 0;
    std::vector<std::string> files;
    if (MultiFileSelectPopupinThread("", kind.defaultSpec, kind.typeList, "Open Multiple ORVEX Files", 0, 0,
                                     1, count, files) != 1 ||
        files.empty())
        return 0;
    // Sorted before it is stored, so every reader of the list sees the same order.
    sortFileListByName(files);
    const int panel = loadSettingPanel(0, "batch.uir", kind.resourceId);
    if (panel <= 0)
        return 0;
    // Commands of the run that are not part of the program yet stay dimmed.
    dimStandInControls(panel);
    ui::setPanelWidth(panel, kNarrowBatchWidth);
    // Closing the window is the panel's Cancel: the list goes with the panel.
    ui::setPanelCloseControl(panel, kind.cancel);
    const int n = static_cast<int>(files.size());
    // The upper bound is the file count, at least 1 here because an empty selection has already
    // returned.
    ui::setCtrlRange(panel, kind.finished, 0, n);
    ui::setCtrlVal(panel, kind.finished, 0);
    // The list stays with the commands, keyed by the panel; LISTPTR keeps no address.
    ui::setCtrlVal(panel, kind.numFiles, n);
    ui::setCtrlVal(panel, kind.fileType, 0);
    if (kind.scale != 0)
        ui::setCtrlVal(panel, kind.scale, 1.0);
    // The ids written by this call belong to the BATCH resource, so the frequency panel must not
    // be passed to it.
    if (kind.resourceId == BATCH)
        showProcessOptionsOnBatchPanel(panel);
    // The count was taken above because the move leaves files unspecified. Assigning through the
    // key also replaces a list still held under the same handle, and doing it before the panel is
    // displayed means the list is there once the user can act.
    gBatchFileLists[panel] = std::move(files);
    ui::displayPanel(panel);
    return panel;
}

// Resets a panel that is already loaded and does not load one itself: with no handle the menu item
// does nothing. Progress runs from 0 to 2.
void prepareRephaseQfdPanel() {
    if (gRephaseQfdPanel <= 0)
        return;
    ui::setCtrlRange(gRephaseQfdPanel, REPHASEQFD_PROGRESS, 0.0, 2.0);
    ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_PROGRESS, 0.0);
    ui::setCtrlVal(gRephaseQfdPanel, REPHASEQFD_UPDATE, "");
    ui::processDrawEvents();
    ui::displayPanel(gRephaseQfdPanel);
}

void setDimmed(int panel, std::initializer_list<int> controls, bool dimmed) {
    for (int c : controls)
        ui::setCtrlDimmed(panel, c, dimmed);
}

// A stored handle can outlive its panel, so a positive number is not enough and the lookup has to
// confirm it.
bool loaded(int panel) {
    return panel > 0 && ui::findPanel(panel) != nullptr;
}

int checkedValue(int panel, int control) {
    // Starts at 0, so a read that delivers nothing counts as unchecked.
    int v = 0;
    ui::getCtrlVal(panel, control, v);
    return v;
}

} // namespace

// ---------------------------------------------------------------- menu

void showProcessOptionsOnBatchPanel(int panel) {
    // Copies from the program's settings to the panel only; edits made on the panel do not come
    // back through here.
    if (!loaded(panel))
        return;
    ui::setCtrlVal(panel, BATCH_TRUNCATE, gTruncateCount);
    ui::setCtrlVal(panel, BATCH_ZEROFILL, gZeroFillCount);
    ui::setCtrlVal(panel, BATCH_APODIZE, gApodization);
    ui::setCtrlVal(panel, BATCH_BASELINE, gBaselineOption);
}

void MenuBatchCallback(int /*menuBar*/, int menuItem, void* /*callbackData*/, int /*panel*/) {
    switch (menuItem) {
    case PARENTMENU_FILE_BATCH_ORVEX:
        // The handle is replaced only on success, so cancelling the file selection keeps the panel
        // opened earlier as the current one.
        if (const int panel = openBatchPanel(kDatBatch); panel > 0)
            gBatchPanel = panel;
        break;
    case PARENTMENU_FILE_BATCH_TREVALONQFD:
        if (const int panel = openBatchPanel(kQfdBatch); panel > 0)
            gBatchQfdPanel = panel;
        break;
    case PARENTMENU_FILE_BATCH_REPHASE_SAVEASQFD:
        prepareRephaseQfdPanel();
        break;
    case PARENTMENU_FILE_BATCH_ZOV:
        openSegmentationPanel();
        break;
    default:
        // "Trevalon DAT PeakPick Files..." and "Trevalon QFD PeakPick Files..." have no
        // action.
        break;
    }
}

// Registered below with an empty body, so the callback has no effect.
void BatchPetroCallback(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/) {}

// Compares without regard to case, character by character, and puts the shorter string first when
// one is a prefix of the other. Digits count as characters, not numbers: "run10" sorts before
// "run2" because '1' is less than '2'. "RUN" and "run" compare equal.
int SortByName(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // toupper is undefined for negative values other than EOF, which a plain char above 127
        // can be, hence the cast.
        const int x = std::toupper(static_cast<unsigned char>(a[i]));
        const int y = std::toupper(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void sortFileListByName(std::vector<std::string>& paths) {
    // The strings are compared whole, including a folder if they carry one. Stable sorting keeps
    // entries that differ only in case in the order they were selected.
    std::stable_sort(paths.begin(), paths.end(),
                     [](const std::string& a, const std::string& b) { return SortByName(a, b) < 0; });
}

// The reference points into the stored entry, so it ends with releaseBatchFileList for that panel.
// Copy the list if it must last longer.
const std::vector<std::string>& batchFileList(int panel) {
    const auto it = gBatchFileLists.find(panel);
    return it != gBatchFileLists.end() ? it->second : kNoFiles;
}

void releaseBatchFileList(int panel) {
    // Erased before the panel is looked up, so the list goes even when the panel no longer exists.
    // A handle without a list is harmless here.
    gBatchFileLists.erase(panel);
    const ui::Panel* p = ui::findPanel(panel);
    if (p == nullptr)
        return;
    // The two resources have their own ids for the count, so the panel's constant decides which
    // one is reset.
    ui::setCtrlVal(panel, p->constant == "BATCHQFD" ? BATCHQFD_NUMFILES : BATCH_NUMFILES, 0);
}

// ---------------------------------------------------------------- panel callbacks

int CancelBatch(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // Must come before discardPanel, since it also writes the count control of the panel.
    releaseBatchFileList(panel);
    ui::setWaitCursor(false);
    ui::discardPanel(panel);
    // Clears the global only if it names this panel; another panel of the same kind may have been
    // opened since.
    if (panel == gBatchPanel)
        gBatchPanel = 0;
    if (panel == gBatchQfdPanel)
        gBatchQfdPanel = 0;
    return 0;
}

int RELvABSCallBack(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                    int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    const ui::Panel* p = ui::findPanel(panel);
    if (p == nullptr)
        return 0;
    const bool qfd = p->constant == "BATCHQFD";
    // A control value of 0 shows both thresholds with six decimals, so 0.000125 stays readable;
    // other values show one.
    const int digits = checkedValue(panel, control) == 0 ? 6 : 1;
    ui::setCtrlPrecision(panel, qfd ? BATCHQFD_FPTHRESD : BATCH_FPTHRESD, digits);
    ui::setCtrlPrecision(panel, qfd ? BATCHQFD_FPNOISETHRESD : BATCH_FPNOISETHRESD, digits);
    return 0;
}

int QuietBatchCallback(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                       int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // Leaves quiet mode: the flag is cleared, the batch and main panels are shown again and only
    // then is the quiet panel discarded. Each handle is checked first, as its panel may already be
    // gone.
    gBatchQuiet = 0;
    if (loaded(gBatchPanel))
        ui::displayPanel(gBatchPanel);
    if (loaded(gMainPanel))
        ui::displayPanel(gMainPanel);
    if (loaded(gQuietBatchPanel))
        ui::discardPanel(gQuietBatchPanel);
    gQuietBatchPanel = 0;
    // Unticks the control so that the panel agrees with the cleared flag.
    if (loaded(gBatchPanel))
        ui::setCtrlVal(gBatchPanel, BATCH_SILENT, 0);
    return 0;
}

int FindPeaksCallback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                      int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        DimPeakBatchPanel(checkedValue(panel, control));
    return 0;
}

int FindPeaksQFDCallback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                         int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        DimPeakQFDBatchPanel(checkedValue(panel, control));
    return 0;
}

int ThrashPeaksCallback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                        int /*eventData2*/) {
    if (event == ui::EVENT_COMMIT)
        DimThrashBatchPanel(checkedValue(panel, control));
    return 0;
}

int StopBatch_Callback(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                       int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // The answer is stored either way: yes gives 1, anything else puts the flag back to 0. Only
    // the flag is set here.
    gBatchStop =
        ui::confirmPopup("Are you sure you want to stop batch processing?", "Check yes or no.") == 1 ? 1 : 0;
    return 0;
}

// State 0 dims the peak search controls and frees BATCH_THRASH; other states do the reverse, so
// the two searches are not both offered.
void DimPeakBatchPanel(int state) {
    if (!loaded(gBatchPanel))
        return;
    const bool off = state == 0;
    setDimmed(gBatchPanel,
              {BATCH_FPSTART, BATCH_FPEND, BATCH_FPMINWIDTH, BATCH_FPTHRESD, BATCH_FPNOISETHRESD,
               BATCH_NOISEWIDTH, BATCH_SILENT, BATCH_FPRELATIVE, BATCH_PRECISION, BATCH_MAX, BATCH_USEEXCLUDE,
               BATCH_USEINCLUDE},
              off);
    ui::setCtrlDimmed(gBatchPanel, BATCH_THRASH, !off);
    // DimThrashBatchPanel puts its own wording on these two controls, so the peak search wording
    // has to be restored when this search is turned on.
    if (!off) {
        ui::setCtrlLabel(gBatchPanel, BATCH_FPMINWIDTH, "Minimum Peak Width");
        ui::setCtrlLabel(gBatchPanel, BATCH_FPTHRESD, "Threshold (%):");
    }
}

// Works as DimPeakBatchPanel does, on the frequency panel's ids and without the noise width and
// maximum peak controls.
void DimPeakQFDBatchPanel(int state) {
    if (!loaded(gBatchQfdPanel))
        return;
    const bool off = state == 0;
    setDimmed(gBatchQfdPanel,
              {BATCHQFD_FPSTART, BATCHQFD_FPEND, BATCHQFD_FPMINWIDTH, BATCHQFD_FPTHRESD,
               BATCHQFD_FPNOISETHRESD, BATCHQFD_SILENT, BATCHQFD_FPRELATIVE, BATCHQFD_PRECISION,
               BATCHQFD_USEEXCLUDE, BATCHQFD_USEINCLUDE},
              off);
    ui::setCtrlDimmed(gBatchQfdPanel, BATCHQFD_THRASH, !off);
    if (!off) {
        ui::setCtrlLabel(gBatchQfdPanel, BATCHQFD_FPMINWIDTH, "Minimum Peak Width");
        ui::setCtrlLabel(gBatchQfdPanel, BATCHQFD_FPTHRESD, "Threshold (%):");
    }
}

// Reuses four of the peak search fields under other labels: the minimum width field takes a signal
// to noise value and the threshold field a fit threshold.
void DimThrashBatchPanel(int state) {
    if (!loaded(gBatchPanel))
        return;
    const bool on = state != 0;
    setDimmed(gBatchPanel, {BATCH_FPSTART, BATCH_FPEND, BATCH_FPMINWIDTH, BATCH_FPTHRESD, BATCH_SILENT}, !on);
    // Dimmed in both states. DimPeakBatchPanel with a non-zero state is what enables them again.
    setDimmed(gBatchPanel, {BATCH_FPNOISETHRESD, BATCH_FPRELATIVE}, true);
    // The counterpart of the BATCH_THRASH line in DimPeakBatchPanel: while this search is on, the
    // other cannot be chosen.
    ui::setCtrlDimmed(gBatchPanel, BATCH_FINDPEAKS, on);
    if (on) {
        ui::setCtrlLabel(gBatchPanel, BATCH_FPMINWIDTH, "Minimum Signal to Noise");
        ui::setCtrlLabel(gBatchPanel, BATCH_FPTHRESD, "Fit Threshold:");
    }
}

// Menu handlers and control handlers have different signatures, so each kind goes through its own
// registration function.
void registerBatchPanelCallbacks() {
    ui::registerMenuCallback("MenuBatchCallback", MenuBatchCallback);
    ui::registerMenuCallback("BatchPetroCallback", BatchPetroCallback);
    ui::registerControlCallback("CancelBatch", CancelBatch);
    ui::registerControlCallback("RELvABSCallBack", RELvABSCallBack);
    ui::registerControlCallback("QuietBatchCallback", QuietBatchCallback);
    ui::registerControlCallback("FindPeaksCallback", FindPeaksCallback);
    ui::registerControlCallback("FindPeaksQFDCallback", FindPeaksQFDCallback);
    ui::registerControlCallback("ThrashPeaksCallback", ThrashPeaksCallback);
    ui::registerControlCallback("StopBatch_Callback", StopBatch_Callback);
}
