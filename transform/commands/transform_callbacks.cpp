#include "transform/commands/transform_callbacks.h"

#include "transform/commands/process_panel.h"
#include "transform/commands/split_commands.h"

#include "platform/ui/callbacks.h"

void registerTransformCallbacks() {
    ui::registerControlCallback("ProcessCallback", ProcessCallback);
    ui::registerMenuCallback("SplitComplexData", SplitComplexData);
}
