#include "formula/commands/commands.h"

#include "formula/commands/kendrick_commands.h"
#include "platform/ui/callbacks.h"

void registerFormulaCommands() {
    ui::registerControlCallback("KendrickCallback", KendrickCallback);
    registerKendrickPanelCallbacks();
}
