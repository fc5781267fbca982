#include "batch/commands/commands.h"

#include "batch/commands/batch_panels.h"
#include "batch/commands/batch_run.h"
#include "batch/commands/process_macro.h"
#include "platform/ui/callbacks.h"

void registerBatchCommands() {
    ui::registerMenuCallback("ProcessMacroCallback", ProcessMacroCallback);
    registerBatchPanelCallbacks();
    registerBatchRunCallbacks();
}
