/*
 * Ties handler functions to the names under which the user-interface layer looks them up. Handlers
 * without a registration function of their own are bound directly, and the remaining tools are
 * bound through one call each into their own modules. The single entry point above this just
 * forwards to that list.
 */
#include "transform/commands/transform_callbacks.h"

#include "transform/commands/absorption_phasing_commands.h"
#include "transform/commands/coadd_commands.h"
#include "transform/commands/commands.h"
#include "transform/commands/manual_phase_panel.h"
#include "transform/commands/phase_constant_search_panel.h"
#include "transform/commands/phase_fix_panel.h"
#include "transform/commands/phase_parameter_panel.h"
#include "transform/commands/phase_seeker_panel.h"
#include "transform/commands/phasing_pipeline.h"
#include "transform/commands/phasing_set.h"
#include "transform/commands/process_panel.h"
#include "transform/commands/segmentation_panel.h"
#include "transform/commands/split_commands.h"
#include "transform/commands/time_shift_panel.h"

#include "platform/ui/callbacks.h"

void registerTransformCallbacks() {
    ui::registerControlCallback("ProcessCallback", ProcessCallback);
    ui::registerMenuCallback("SplitComplexData", SplitComplexData);
    ui::registerControlCallback("NewPhasingCallback3", NewPhasingCallback3);
    ui::registerControlCallback("NewPhasingCallback2", NewPhasingCallback2);
    // Bound as a panel callback, unlike its neighbours: the registration function chosen has to
    // fit the handler's kind, be it control, menu or panel.
    ui::registerPanelCallback("PhaseCallback", PhaseCallback);
    ui::registerControlCallback("PhasingCallback", PhasingCallback);
    ui::registerControlCallback("ZeroExcite_callback", ZeroExcite_callback);
    ui::registerControlCallback("ZeroSpectrum_callback", ZeroSpectrum_callback);
    ui::registerControlCallback("FlipData_callback", FlipData_callback);
    registerManualPhaseCallbacks();
    registerPhaseConstantSearchCallbacks();
    registerPhaseParameterCallbacks();
    registerPhaseSeekerCallbacks();
    // Binds a menu callback as well as three control callbacks, so these grouped calls are not
    // limited to one kind.
    registerTimeShiftCallbacks();
    registerPhaseFixCallbacks();
    registerCoAddCallbacks();
    registerSegmentationCallbacks();
}

void registerTransformCommands() {
    registerTransformCallbacks();
}
