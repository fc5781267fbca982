/*
 * Binds the formula commands' callbacks to names under which the user interface can reach them.
 * Three Kendrick callbacks are registered directly, and every other group brings its own register
 * function that is called in turn. A new group needs its call added here, or its names stay
 * unbound by this function.
 */
#include "formula/commands/commands.h"

#include "formula/commands/formula_calculator_commands.h"
#include "formula/commands/formula_calculator_panels.h"
#include "formula/commands/hit_assignment_commands.h"
#include "formula/commands/isotope_filter_commands.h"
#include "formula/commands/kendrick_commands.h"
#include "formula/commands/kendrick_panels.h"
#include "formula/commands/petro_commands.h"
#include "formula/commands/quick_calibration_commands.h"
#include "formula/commands/series_assignment_commands.h"
#include "peaks/commands/peak_list.h"
#include "platform/ui/callbacks.h"

void registerFormulaCommands() {
    // The name is a plain literal here, so renaming it means changing every place that asks for
    // it.
    ui::registerControlCallback("KendrickCallback", KendrickCallback);
    // What the peak commands reach by name: the peak list's Kendrick analysis and Close.
    ui::registerControlCallback(kPeakListKendrickCallback, PeakListKendrick_callback);
    ui::registerControlCallback(kCloseKendrickCallback, CloseKendrick_callback);
    registerKendrickPanelCallbacks();
    registerFormulaCalculatorCallbacks();
    registerFormulaCalculatorPanelCallbacks();
    registerHitAssignmentCallbacks();
    registerSeriesAssignmentCallbacks();
    registerQuickCalibrationCallbacks();
    registerPetroCallbacks();
    registerIsotopeFilterCallbacks();
}
