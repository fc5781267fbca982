/*
 * Turns a chosen main-menu item into a call to the command behind it, and keeps items without a
 * command out of reach. One availability test serves both the start-up pass that dims items and
 * the dispatcher, which asks again on each call. A dispatched id passes a range test, the
 * availability test and then one case of the switch; the phasing commands are refreshed
 * afterwards, whichever case ran. Callbacks must be registered and the menu bar loaded before the
 * dimming pass, since it judges by what it finds at that moment.
 */
#include "shell/main_menu.h"

#include "deconv/commands/commands.h"
#include "peaks/commands/commands.h"
#include "scriptview/commands/commands.h"
#include "spectrum/commands/calibration_change_commands.h"
#include "spectrum/commands/commands.h"
#include "spectrum/commands/save_commands.h"
#include "transform/commands/commands.h"

#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "program/stand_ins.h"
#include "windows/graph_output.h"
#include "windows/preferences_panel.h"
#include "windows/text_export.h"

#include "program/spectrum_state.h"

#include "platform/ui/callbacks.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/menus.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/roroziri.h"

#include <vector>

namespace {

// An item added with an id outside these two bounds is dropped before the switch sees it, so they
// must move with the menu.
constexpr int kFirstMenuItem = PARENTMENU_FILE_OPEN_ORVEX_DAT; // 7
constexpr int kLastMenuItem = PARENTMENU_HELP_ABOUT;           // 125

} // namespace

// ---------------------------------------------------------------- availability

bool mainMenuCommandAvailable(int menuItem) {
    switch (menuItem) {
    // Readers and writers of other file formats, co-adding and the isotope-cluster
    // tools belong to parts of the program not built yet.
    case PARENTMENU_FILE_ADDSPECT_ORVEX:
    case PARENTMENU_FILE_ADDSPECT_ORVEXSED:
    case PARENTMENU_FILE_ADDSPECT_ORVEXFTD:
    case PARENTMENU_FILE_SAVE_ORVEX_SEDFT:
    // No command of the program stands behind these.
    case PARENTMENU_ANALYZE_CHARGE:
    case PARENTMENU_ANALYZE_NEWMATCH:
        return false;
    // Items that show a panel are offered once the panel's commands are there.
    case PARENTMENU_VIEW_PAGE:
    case PARENTMENU_VIEW_PAGE_CUSTOM:
        // Looked up by name on each call: the answer turns true once the callback is registered,
        // but an item dimmed earlier stays dimmed until something undims it.
        return controlCallbackAvailable("PanelLayout_callback");
    case PARENTMENU_ANALYZE_RECALIBRATE:
        return controlCallbackAvailable("RecalSpecial_callback");
    case PARENTMENU_VIEW_PHASE:
        return menuCallbackAvailable("PhasePanelCallback");
    default:
        // An id without a case counts as available, so a new item with no command needs a case
        // above, or it is offered and does nothing.
        return true;
    }
}

void dimUnavailableMainMenuItems(int menuBar) {
    const ui::MenuBar* bar = ui::findMenuBar(menuBar);
    // An unknown menu bar handle leaves everything as it is.
    if (!bar)
        return;
    // Ids are gathered first and dimmed afterwards, so the walk over the bar's nodes is over
    // before any call that acts on the same bar.
    std::vector<int> dim;
    for (const auto& [id, node] : bar->nodes) {
        if (node.kind == ui::MenuNodeKind::Separator || !node.callback)
            continue;
        if (isStandIn(node.callback) || (node.callback == MenuCallback && !mainMenuCommandAvailable(id)))
            dim.push_back(id);
    }
    for (int id : dim)
        ui::setMenuItemDimmed(menuBar, id, true);
}

// ---------------------------------------------------------------- the dispatcher

void MenuCallback(int menuBar, int menuItem, void* callbackData, int panel) {
    if (menuItem < kFirstMenuItem || menuItem > kLastMenuItem)
        return;
    // Dimming is not relied on here, because other code can also call an item by its id.
    if (!mainMenuCommandAvailable(menuItem))
        return;
    switch (menuItem) {
    case PARENTMENU_FILE_OPEN_ORVEX_DAT:
        openDataFileCommand(callbackData, panel);
        break;
    case PARENTMENU_FILE_OPEN_TREVQFD_TREVQFD1:
        // Both frequency-file items share one command; the flag tells them apart, false here and
        // true for the next item.
        openFrequencyFileCommand(false, callbackData, panel);
        break;
    case PARENTMENU_FILE_OPEN_TREVQFD_TREVWCD:
        openFrequencyFileCommand(true, callbackData, panel);
        break;
    case PARENTMENU_FILE_OPEN_TREVALONDUAL:
        openDualFileCommand(callbackData, panel);
        break;
    case PARENTMENU_FILE_OPEN_TREVALONTRIPLE:
        openTripleFileCommand(callbackData, panel);
        break;
    case PARENTMENU_FILE_OPEN_XCALIBUR:
        openXcaliburFileCommand(callbackData, panel);
        break;
    case PARENTMENU_FILE_OPEN_BRUKER:
        openBrukerFolderCommand();
        break;
    case PARENTMENU_FILE_OPEN_ORVEX_LCMS:
        openLcmsFilesCommand(callbackData);
        break;
    case PARENTMENU_FILE_OPEN_ORVEX_PEAK:
        openPeakListCommand(callbackData);
        break;
    case PARENTMENU_FILE_CHANGECAL_ORVEX:
        Change_ORVEX_Calibration();
        break;
    case PARENTMENU_FILE_SAVEASWAVEFILE:
        if (gCurrentSlot < 0)
            ui::messagePopup("Error saving file.", "No file is currently opened.");
        break;
    case PARENTMENU_FILE_SAVE_CSV:
        // The last argument selects the format: 0 for CSV, 1 and 2 for the two binary items.
        SaveRawSpectrum(0, {}, 0);
        break;
    case PARENTMENU_FILE_SAVE_BINARY:
        SaveRawSpectrum(0, {}, 1);
        break;
    case PARENTMENU_FILE_SAVE_BINARY2:
        SaveRawSpectrum(0, {}, 2);
        break;
    case PARENTMENU_FILE_SAVE_ORVEX_DAT:
    case PARENTMENU_FILE_SAVE_ORVEX_NEW: {
        // The saver is handed a copy of the current record, or a default-constructed one when no
        // record is current, so the pointer is never dereferenced while null.
        const SpectrumRecord copy = gCurrentRecord ? *gCurrentRecord : SpectrumRecord{};
        SaveasORVEX(0, {}, copy, gCurrentSlot, menuItem == PARENTMENU_FILE_SAVE_ORVEX_DAT ? 0 : 1);
        break;
    }
    case PARENTMENU_PLOT:
        // A null slot ends the command here, so Save_Data() gets a real slot.
        if (SpectrumSlot* slot = currentSlotOrRefuse())
            Save_Data(*slot, gCurrentSlot);
        break;
    case PARENTMENU_FILE_CLOSE:
        closeWindowCommand();
        break;
    case PARENTMENU_FILE_PRINT:
        // Despite the item's name this calls the export; printGraph() belongs to the HIRES item
        // below.
        exportToGraphyte();
        break;
    case PARENTMENU_FILE_PRINT_HIRES:
        printGraph();
        break;
    case PARENTMENU_FILE_EXIT:
        // Ends the event loop, after which runQuorvane() goes on to shutDownProgram(). Unlike
        // closing the main panel, this item asks for no confirmation.
        ui::quitUserInterface(0);
        break;
    case PARENTMENU_FILE_PREFERENCE:
        showPreferencesPanel();
        break;
    case PARENTMENU_VIEW_PAGE:
    case PARENTMENU_VIEW_PAGE_CUSTOM:
        ui::displayPanel(gPageLayoutPanel);
        break;
    case PARENTMENU_PROCESS_OPTIONS:
        processOptionsCommand();
        break;
    case PARENTMENU_PROCESS_ZEROOUT:
        zeroOutCommand();
        break;
    case PARENTMENU_PROCESS_GO:
        processCommand(callbackData, panel);
        break;
    case PARENTMENU_ANALYZE_OPTIONS:
        peakSearchOptionsCommand();
        break;
    case PARENTMENU_ANALYZE_PEAKS:
        findPeaksCommand();
        break;
    case PARENTMENU_ANALYZE_RECALIBRATE:
        // The panel was loaded by SetupAnalysisPanels(), so showing it needs no loading here.
        ui::displayPanel(gRecalSpecPanel);
        break;
    case PARENTMENU_ANALYZE_MASS:
        massDeterminationCommand();
        break;
    case PARENTMENU_ANALYZE_SPECPROPS:
        spectrumPropertiesCommand();
        break;
    case PARENTMENU_ANALYZE_THRASH:
        thrashMenuCommand();
        break;
    case PARENTMENU_ANALYZE_DISPLAY_PEAKS:
        displayThrashPeaklistCommand();
        break;
    case PARENTMENU_VIEW_SCRIPT:
        viewScriptCommand();
        break;
    case PARENTMENU_VIEW_PHASE:
        // The item's own callback, reached by name like any other subsystem's command.
        if (const ui::MenuCallbackFn showPhasePanel = ui::findMenuCallback("PhasePanelCallback"))
            showPhasePanel(menuBar, menuItem, callbackData, panel);
        break;
    case PARENTMENU_HELP_ABOUT:
        // About reuses the start-up title panel, whose handle stays usable because startProgram()
        // and CloseTitle() hide it instead of discarding it.
        ui::displayPanel(gTitlePanel);
        break;
    default:
        break;
    }
    // File > Open and File > Close start and end phasing sets.
    updatePhasingCommands();
}
