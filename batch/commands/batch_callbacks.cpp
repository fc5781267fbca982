/*
 * Binds the batch menu and panel handlers to their callback names, through one direct registration
 * and four group functions, each covering one set of commands.
 */
#include "batch/commands/commands.h"

#include "batch/commands/batch_panels.h"
#include "batch/commands/batch_run.h"
#include "batch/commands/phase_grid_search_panels.h"
#include "batch/commands/process_macro.h"
#include "batch/commands/rephase_commands.h"
#include "platform/ui/callbacks.h"

void registerBatchCommands() {
    ui::registerMenuCallback("ProcessMacroCallback", ProcessMacroCallback);
    registerBatchPanelCallbacks();
    registerPhaseGridSearchCallbacks();
    registerRephaseCallbacks();
    registerBatchRunCallbacks();
}
