/*
 * Ties the callback names used by panels and menus to the functions that answer them, first for
 * the shell and then for the subsystems. It also hands the recent-files list its opener, so that
 * list can open a file without knowing the shell.
 */
#include "shell/shell_callbacks.h"

#include "shell/main_menu.h"
#include "shell/startup.h"
#include "windows/spectrum_window.h"

#include "batch/commands/commands.h"
#include "deconv/commands/commands.h"
#include "formula/commands/commands.h"
#include "peaks/commands/commands.h"
#include "scriptview/commands/commands.h"
#include "spectrum/commands/commands.h"
#include "transform/commands/commands.h"

#include "program/recent_files.h"

#include "platform/ui/callbacks.h"

#include <string>

namespace {

// The opener of the recent-files entries: the file into a new window, then the phasing
// commands, since a set of signals read again may have opened a phasing set.
int openRecentFile(const std::string& path) {
    // The result is kept so that the phasing commands are refreshed even when opening fails, and
    // the caller still gets the opener's own code.
    const int result = openRecentFileInNewWindow(path);
    updatePhasingCommands();
    return result;
}

} // namespace

void registerShellCallbacks() {
    ui::registerPanelCallback("ParentCallback", ParentCallback);
    ui::registerPanelCallback("CloseTitle", CloseTitle);
    ui::registerPanelCallback("Panel_callback", Panel_callback);
    ui::registerPanelCallback("UpgradePanel_callback", UpgradePanel_callback);
    ui::registerControlCallback("Exit_callback", Exit_callback);
    ui::registerControlCallback("GetCursor_callback", GetCursor_callback);
    ui::registerControlCallback("CloseAbout", CloseAbout);
    ui::registerControlCallback("ProjectCode_callback", ProjectCode_callback);
    ui::registerMenuCallback("MenuCallback", MenuCallback);
    setRecentFileOpener(openRecentFile);
    registerSpectrumWindowCallbacks();
}

void registerProgramCallbacks() {
    // The main menu finds some commands by name, so a subsystem left out of this list can leave
    // its items dimmed.
    registerShellCallbacks();
    registerSpectrumCommands();
    registerPeaksCommands();
    registerTransformCommands();
    registerFormulaCommands();
    registerDeconvCommands();
    registerScriptviewCommands();
    registerBatchCommands();
}
