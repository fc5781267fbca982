/*
 * Hands the UI layer one control handler and one menu handler, each under its function's name.
 */
#include "transform/transform_callbacks.h"

#include "transform/process_panel.h"
#include "transform/split_commands.h"

#include "platform/ui/callbacks.h"

void registerTransformCallbacks() {
    ui::registerControlCallback("ProcessCallback", ProcessCallback);
    ui::registerMenuCallback("SplitComplexData", SplitComplexData);
}
