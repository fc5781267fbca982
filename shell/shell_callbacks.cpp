#include "shell/shell_callbacks.h"

#include "shell/main_menu.h"
#include "shell/startup.h"
#include "windows/preferences_panel.h"
#include "windows/spectrum_window.h"

#include "formula/commands/commands.h"
#include "formula/commands/formula_calculator_panels.h"
#include "formula/commands/kendrick_commands.h"
#include "peaks/commands/calibration_panel.h"
#include "peaks/commands/calibration_table.h"
#include "peaks/commands/commands.h"
#include "peaks/commands/peak_list.h"
#include "peaks/commands/walking_calibration_panel.h"
#include "scriptview/commands/commands.h"
#include "spectrum/commands/calibration_change_commands.h"
#include "spectrum/commands/commands.h"
#include "spectrum/commands/frequency_file_commands.h"
#include "transform/commands/commands.h"

#include "platform/ui/callbacks.h"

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
    registerSpectrumWindowCallbacks();
}

void registerProgramCallbacks() {
    registerShellCallbacks();
    registerSpectrumCommands();
    registerPeaksCommands();
    registerTransformCommands();
    registerFormulaCommands();
    registerScriptviewCommands();
    // The peak list's Kendrick button runs the Kendrick analysis, and the Kendrick panel hands
    // its checked peaks to the calibration table through the calibration table's fillers.
    setKendrickAnalysis(KendrickCalculate);
    setKendrickCalibrationHooks(
        {FillCalTable, OpenCalFile, AssignTheor_toCalPanel, FillCalTableNew, ApplyCalibration});
    // Apply of the preferences panel reaches the calculators' element settings and the
    // peak-search panel's precision controls.
    setPreferencePanelHooks({SetElementsPreferences, ApplyPeaklistSettingsToAnalyzePanel});
    // The data-file writers show the walking-calibration recall panel before they store a
    // walking block.
    setWalkingCalibrationRecallPanel(
        [](const SpectrumRecord& record) { FillWalkingCalibrationRecallPanel(record, 0); });
    // The calibration panel's Recal buttons write their terms into copies of data files.
    setCalibrationFileWriter(Change_ORVEX_Calibration_Go);
}
