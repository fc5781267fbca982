/*
 * Copies the current preference variables into the controls that show them: the page helpers run
 * first, then the peak-list decimals are written directly.
 */
#include "shell/apply_preferences.h"

#include "formula/commands/formula_calculator_panels.h"
#include "peaks/commands/commands.h"
#include "platform/ui/controls.h"
#include "program/preference_state.h"
#include "program/program_handles.h"
#include "windows/preferences_panel.h"

#include "panels/roroziri.h"

void ApplyPreferences() {
    fillGraphPreferencePage();
    fillGeneralPreferencePage();
    applyElementLimitsToPages();
    if (gPeakPrefPage > 0) {
        ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSMZ, gDecimalsMz);
        ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSFREQ, gDecimalsFreq);
        ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSERR, gDecimalsErr);
        ui::setCtrlVal(gPeakPrefPage, PEAKPREF_DECIMALSABUN, gDecimalsAbun);
    }
    if (gPrefTabPanel > 0)
        ui::setCtrlDimmed(gPrefTabPanel, PREFTAB_APPLY, true);
    // Stands outside the handle checks, so it runs even when neither the peak-list page nor the
    // tab panel is loaded.
    ApplyPeaklistSettingsToAnalyzePanel();
}
