/*
 * Writes the picture of a program panel to a file the user picks, and prints a graph through a
 * scaled copy on a hidden panel. A button press, or the button number worked out by Jpeg_callback,
 * reaches savePanelForPrintButton, which asks for the file first, then has panelForPrintButton
 * turn the button into a handle for savePanel. The handles are shared globals in which 0 or less
 * counts as not loaded. gPrintSavePanel names the newest copy of the tool panel, while older
 * copies stay usable until closed.
 */
#include "windows/panel_bitmaps.h"

#include "program/file_dialogs.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"

#include "platform/os/paths.h"
#include "platform/ui/backends.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"

#include "panels/PrintSave.h"
#include "panels/roroziri.h"
#include "platform/os/atomic_file.h"

#include <cmath>

namespace {

// The run-time's status for a control of the wrong kind.
constexpr int kInvalidControlType = -10;

// Saves panel to path; a failed write is told to the user with the path.
void savePanel(int panel, const std::string& path) {
    // Cleared first so that the cause shown belongs to this save and not to an earlier failed
    // write.
    os::clearWriteFailureCause();
    if (ui::savePanelDisplayToFile(panel, path) < 0)
        showFileWriteError(path, os::lastWriteFailureCause());
}

} // namespace

void OpenPrintsave_Callback(int, int menuItem, void*, int) {
    if (menuItem != PARENTMENU_HELP_PRINTSAVE)
        return;
    // The handle is overwritten on each call without discarding the earlier copy. A failed load
    // also lands here, which is why the value is tested before display.
    gPrintSavePanel = ui::loadPanel(0, "PrintSave.uir", PRINT);
    if (gPrintSavePanel > 0)
        ui::displayPanel(gPrintSavePanel);
}

int PRINT_CALLBACK(int panel, int event, void*, int, int) {
    if (event != ui::EVENT_CLOSE)
        return 0;
    // The copy that was closed goes; the others stay in use.
    ui::hidePanel(panel);
    ui::discardPanel(panel);
    // The shared handle is reset just when it names the discarded copy. Closing an older copy
    // leaves it on the newer one, which Jpeg_callback still reads.
    if (panel == gPrintSavePanel)
        gPrintSavePanel = kDefaultOnDemandHandle;
    return 0;
}

int panelForPrintButton(int control) {
    // Turns default and failed handles alike into 0, so callers have one value for "nothing to
    // save".
    const auto loadedOrNone = [](int handle) { return handle > 0 ? handle : 0; };
    switch (control) {
    case PRINT_CAL:
        return loadedOrNone(gCalibrationPanel);
    case PRINT_KENDRICK:
        return loadedOrNone(gKendrickPanel);
    case PRINT_PEAKS:
        return loadedOrNone(gPeakList2Panel);
    case PRINT_TITLE:
        return loadedOrNone(gTitlePanel);
    case PRINT_MAIN: {
        // The main picture is that of the current spectrum window, looked up at the time of the
        // save.
        const SpectrumSlot* slot = currentSpectrumSlot();
        return slot ? loadedOrNone(slot->panel) : 0;
    }
    case PRINT_PREFERENCE:
        return loadedOrNone(gGeneralPrefPage);
    case PRINT_PHASE:
        return loadedOrNone(gPhasePanel);
    case PRINT_MPHASE:
        return loadedOrNone(gManualPhasePanel);
    case PRINT_ANALYZE:
        return loadedOrNone(gPeakSearchPanel);
    case PRINT_MZERROR:
        return loadedOrNone(gMassErrorPlotPanel);
    case PRINT_SNERROR:
        return loadedOrNone(gSnErrorPlotPanel);
    default:
        // HDHELPER and the script viewer's panel are not part of this program yet; the other
        // buttons name panels that no part of it has.
        return 0;
    }
}

void savePanelForPrintButton(int control) {
    std::string path;
    const int status = FileSelectPopupinThread(path, "Select File to Save Panel Bitmap", "*.bmp", "*.bmp",
                                               ui::VAL_OK_BUTTON);
    // Statuses 1 and 2 are the two that go on to a save, and then only with a path. The button is
    // tested after the dialog, so the Thrash setup button asks for a file too.
    if (control == PRINT_THRASHSETUP || (status != 1 && status != 2) || path.empty())
        return;
    if (control == PRINT_TITLE && gTitlePanel == 0) {
        // The title panel is loaded for the picture only.
        const int title = ui::loadPanel(0, "roroziri.uir", TITLE);
        // The handle stays local and gTitlePanel remains 0, so no other code can pick up a panel
        // that is discarded a moment later.
        if (title > 0) {
            savePanel(title, path);
            ui::discardPanel(title);
        }
        return;
    }
    const int panel = panelForPrintButton(control);
    if (panel > 0)
        savePanel(panel, path);
}

int Printsave_Callback(int, int control, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        savePanelForPrintButton(control);
    return 0;
}

int Jpeg_callback(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    ui::setCtrlVal(panel, control, 0);
    int next = PRINT_CURSOR;
    int n = 0;
    // A value of 4 in PRINT_AUTO runs button 5, so the control numbers of the PRINT panel must
    // stay in step with the values of that field. Without a readable value next remains
    // PRINT_CURSOR, which has no panel in panelForPrintButton.
    if (gPrintSavePanel > 0 && ui::getCtrlVal(gPrintSavePanel, PRINT_AUTO, n) >= 0)
        next = n + 1;
    savePanelForPrintButton(next);
    return 0;
}

int PrintGraphHiRes(int panel, int control, const std::string& printFile,
                    const std::vector<std::pair<std::string, std::string>>& fontPairs) {
    ui::ControlKind kind = ui::ControlKind::Numeric;
    if (const int status = ui::getCtrlKind(panel, control, kind); status < 0)
        return status;
    if (kind != ui::ControlKind::Graph)
        return kInvalidControlType;
    // Screen pixels are multiplied by these factors: a graph 600 wide and 400 high at 6.25 both
    // ways needs a hidden panel 3750 wide and 2500 high.
    double horizontal = 1.0;
    double vertical = 1.0;
    if (const int status = ui::getPrintScaling(horizontal, vertical); status < 0)
        return status;
    int width = 0;
    int height = 0;
    if (const int status = ui::getCtrlWidth(panel, control, width); status < 0)
        return status;
    if (const int status = ui::getCtrlHeight(panel, control, height); status < 0)
        return status;
    // The graph is printed from a copy at the printer's scale on a panel nobody sees.
    const int offscreen = ui::newPanel(0, "", 0, 0, static_cast<int>(std::lround(height * vertical)),
                                       static_cast<int>(std::lround(width * horizontal)));
    if (offscreen < 0)
        return offscreen;
    int copy = 0;
    int status = ui::copyGraphScaled(panel, control, offscreen, horizontal, vertical, fontPairs, copy);
    // Printing is skipped when the copy failed, but there is no early return, as the hidden panel
    // must still be discarded below.
    if (status >= 0)
        status = ui::printCtrl(offscreen, copy, printFile, false);
    const int discarded = ui::discardPanel(offscreen);
    // The first failure wins: a copy or print error hides a discard error, and a discard error is
    // returned when the steps before it went well.
    return status < 0 ? status : discarded < 0 ? discarded : status;
}

void registerPanelBitmapCallbacks() {
    ui::registerMenuCallback("OpenPrintsave_Callback", OpenPrintsave_Callback);
    ui::registerPanelCallback("PRINT_CALLBACK", PRINT_CALLBACK);
    ui::registerControlCallback("Printsave_Callback", Printsave_Callback);
    ui::registerControlCallback("Jpeg_callback", Jpeg_callback);
}
