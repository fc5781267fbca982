/*
 * Registers the control callbacks of peak searching, the peak lists and the batch option panels
 * under their names, hands the preferences code one function to call back, and lets four further
 * modules register their own.
 */
#include "peaks/commands/peaks_callbacks.h"

#include "peaks/commands/calibration_panel.h"
#include "peaks/commands/hd_helper.h"
#include "peaks/commands/peak_list.h"
#include "peaks/commands/peak_list_panel.h"
#include "peaks/commands/peak_picker_commands.h"
#include "peaks/commands/peak_search_options.h"
#include "peaks/commands/profile_peaks.h"
#include "peaks/commands/walking_calibration_panel.h"
#include "platform/ui/callbacks.h"
#include "windows/preferences_panel.h"

// Each string is a lookup key, independent of the C++ identifier beside it: renaming a function
// leaves its string as it is, while changing a string breaks its match with the name in the panel
// resource.
void registerPeaksCallbacks() {
    ui::registerControlCallback("AnalyzeCallback", AnalyzeCallback);
    ui::registerControlCallback("NotchNum_callback", NotchNum_callback);
    ui::registerControlCallback("UseExclude_callback", UseExclude_callback);
    ui::registerControlCallback("NewFindPeaksCallback", NewFindPeaksCallback);
    ui::registerControlCallback("NewFindPeaksSNCallback", NewFindPeaksSNCallback);
    ui::registerControlCallback("RedrawPeaklist_callback", RedrawPeaklist_callback);
    ui::registerControlCallback("PeakList2Callback", PeakList2Callback);
    ui::registerControlCallback("NotchNumBatch_callback", NotchNumBatch_callback);
    ui::registerControlCallback("UseExcludeBatch_callback", UseExcludeBatch_callback);
    ui::registerControlCallback("UseIncludeBatch_callback", UseIncludeBatch_callback);
    ui::registerControlCallback("MaxIon_callback", MaxIon_callback);
    ui::registerControlCallback("SigNoise_callback", SigNoise_callback);
    ui::registerControlCallback("IncludeTable_callback", IncludeTable_callback);
    ui::registerControlCallback("ExcludeTable_callback", ExcludeTable_callback);
    // Apply of the preferences panel copies the decimals into the peak-search panel's
    // precision controls.
    setApplyPeaklistSettingsFunction(ApplyPeaklistSettingsToAnalyzePanel);
    // These four add the callbacks their own modules define; registerProfilePeakCallbacks, for
    // one, binds PeakIndexChangeCallback and PeakListCallback, which is why those two are absent
    // from the list above.
    registerCalibrationCallbacks();
    registerWalkingCalibrationCallbacks();
    registerProfilePeakCallbacks();
    registerHdHelperCallbacks();
}
