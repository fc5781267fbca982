/*
 * Stores the panel and menu bar handles as plain integers, resets them in two stages, and offers a
 * control lookup and the end of a quiet batch run. Positive numbers are treated as loaded panels,
 * which is why the tests here compare with zero and accept both 0 and -1 as not loaded. The full
 * reset runs the on-demand reset as its last step, while that one can also run alone and leaves
 * the start-up handles as they are.
 */
#include "program/program_handles.h"

#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "program/peak_list_state.h"

int gTitlePanel = kDefaultStartupHandle;
int gMainPanel = kDefaultStartupHandle;
int gMainMenuBar = kDefaultStartupHandle;
int gCommentPanel = kDefaultStartupHandle;
int gManualPhasePanel = kDefaultStartupHandle;
int gProcessPanel = kDefaultStartupHandle;
int gPeakSearchPanel = kDefaultStartupHandle;
int gCalibrationPanel = kDefaultStartupHandle;
int gPrefTabPanel = kDefaultStartupHandle;
int gGeneralPrefPage = kDefaultStartupHandle;
int gSettingsPrefPage = kDefaultStartupHandle;
int gGraphPrefPage = kDefaultStartupHandle;
int gPetroUp1Page = kDefaultStartupHandle;
int gPetroUp2Page = kDefaultStartupHandle;
int gPeakPrefPage = kDefaultStartupHandle;
int gTextListPanel = kDefaultStartupHandle;
int gTextList2Panel = kDefaultStartupHandle;
int gPhasePanel = kDefaultStartupHandle;
int gPhaseOptionsPanel = kDefaultStartupHandle;
int gPhaseParamPanel = kDefaultStartupHandle;
int gPhaseSeekPanel = kDefaultStartupHandle;
int gPhaseFixPanel = kDefaultStartupHandle;
int gPhaseFix2Panel = kDefaultStartupHandle;
int gPhaseOutPanel = kDefaultStartupHandle;
int gRephaseQfdPanel = kDefaultStartupHandle;
int gRephaseNewPanel = kDefaultStartupHandle;
int gStepCalViewPanel = kDefaultStartupHandle;
int gPlotTextPanel = kDefaultStartupHandle;
int gManualZoomPanel = kDefaultStartupHandle;
int gRecalSpecPanel = kDefaultStartupHandle;
// A reference, not a second variable: a write through either name is seen through both, and
// resetting gRecalSpecPanel covers this name too.
int& gRecalSpecialPanel = gRecalSpecPanel;
int gPageLayoutPanel = kDefaultStartupHandle;
int gFloatMenuBar = kDefaultStartupHandle;

int gKendrickPanel = kDefaultOnDemandHandle;
int gKendrickTablePage = kDefaultOnDemandHandle;
int gPeakListPanel = kDefaultOnDemandHandle;
int gPeakList2Panel = kDefaultOnDemandHandle;
// This pair rests at 0 rather than -1, since 0 stands for no window and no list.
int gPeakListWindow = 0;
int gPeakListWindowList = 0;
int gFormulaPanel = kDefaultOnDemandHandle;
int gFormulaSinglePanel = kDefaultOnDemandHandle;
int gPetroPanel = kDefaultOnDemandHandle;
int gPetroHiddenPanel = kDefaultOnDemandHandle;
int gMassErrorPlotPanel = kDefaultOnDemandHandle;
int gNumberDensityPlotPanel = kDefaultOnDemandHandle;
int gSnErrorPlotPanel = kDefaultOnDemandHandle;
int gPrintSavePanel = kDefaultOnDemandHandle;
int gWalkCalPanel = kDefaultOnDemandHandle;
int gHdHelperPanel = kDefaultOnDemandZeroHandle;
int gAcqPanel = kDefaultOnDemandHandle;
int gAcqMenuBar = kDefaultOnDemandHandle;
int gInstrumentPanel = kDefaultOnDemandHandle;
int gDetectPage = kDefaultOnDemandHandle;
int gExcitePage = kDefaultOnDemandHandle;
int gTriggerPage = kDefaultOnDemandHandle;
int gVoltagePage = kDefaultOnDemandHandle;
int gBatchPanel = kDefaultOnDemandZeroHandle;
int gQuietBatchPanel = kDefaultOnDemandZeroHandle;
int gBatchQuiet = kDefaultBatchQuiet;

// Only the numbers are overwritten; no panel is discarded. A panel still open at this point would
// stay open with its handle forgotten, so discard it before calling.
void resetOnDemandHandles() {
    // The list is kept by hand: an on-demand handle added to this file must also be entered here
    // or in the zero group below, or it keeps its old number across a reset.
    for (int* handle : {&gKendrickPanel,      &gKendrickTablePage,
                        &gPeakListPanel,      &gPeakList2Panel,
                        &gFormulaPanel,       &gFormulaSinglePanel,
                        &gPetroPanel,         &gPetroHiddenPanel,
                        &gMassErrorPlotPanel, &gNumberDensityPlotPanel,
                        &gSnErrorPlotPanel,   &gWalkCalPanel,
                        &gAcqPanel,           &gAcqMenuBar,
                        &gInstrumentPanel,    &gDetectPage,
                        &gExcitePage,         &gTriggerPage,
                        &gVoltagePage,        &gPrintSavePanel})
        *handle = kDefaultOnDemandHandle;
    for (int* handle : {&gBatchPanel, &gQuietBatchPanel, &gHdHelperPanel})
        *handle = kDefaultOnDemandZeroHandle;
    gBatchQuiet = kDefaultBatchQuiet;
    // Cleared together, because the window number has meaning only for the list panel it was noted
    // with.
    gPeakListWindow = 0;
    gPeakListWindowList = 0;
    resetPeakListState();
}

// Start-up handles go to 0 first, then the on-demand group follows. Calling this while start-up
// panels are loaded loses their handles, as nothing is discarded here either.
void resetProgramHandles() {
    for (int* handle :
         {&gTitlePanel,       &gMainPanel,       &gMainMenuBar,       &gProcessPanel,     &gPeakSearchPanel,
          &gCalibrationPanel, &gPrefTabPanel,    &gGeneralPrefPage,   &gSettingsPrefPage, &gGraphPrefPage,
          &gPetroUp1Page,     &gPetroUp2Page,    &gPeakPrefPage,      &gCommentPanel,     &gTextListPanel,
          &gTextList2Panel,   &gPhasePanel,      &gPhaseOptionsPanel, &gManualPhasePanel, &gPhaseParamPanel,
          &gPhaseSeekPanel,   &gRephaseQfdPanel, &gRephaseNewPanel,   &gStepCalViewPanel, &gPlotTextPanel,
          &gManualZoomPanel,  &gRecalSpecPanel,  &gPageLayoutPanel,   &gFloatMenuBar,     &gPhaseFixPanel,
          &gPhaseFix2Panel,   &gPhaseOutPanel})
        *handle = kDefaultStartupHandle;
    resetOnDemandHandles();
}

// Searches the panel's controls one by one for an exact, case-sensitive match and returns the key
// of the first. With "COMMENT" a control of that constant is found, whereas "COMPANEL_COMMENT",
// with the panel prefix, gives 0. Callers should test for 0 before using the result as a control
// id.
int controlByConstant(int panel, std::string_view constant) {
    // Turns away both not-loaded values, 0 and -1, before the panel lookup.
    if (panel <= 0)
        return 0;
    const ui::Panel* p = ui::findPanel(panel);
    // A positive number can still name no panel, for example one left over after a discard, so the
    // lookup result is tested as well.
    if (p == nullptr)
        return 0;
    for (const auto& [id, control] : p->controls) {
        if (control.constant == constant)
            return id;
    }
    return 0;
}

// May be called after any failed read, quiet run or not, because the flag decides whether anything
// is done.
void endQuietBatch() {
    if (gBatchQuiet == 0)
        return;
    // Cleared before the panels are touched, so a further call returns at the test above and does
    // not discard the panel twice.
    gBatchQuiet = 0;
    // Each panel is checked separately, so a run whose batch panel is not loaded still gets its
    // quiet panel discarded.
    if (gBatchPanel > 0)
        ui::displayPanel(gBatchPanel);
    if (gQuietBatchPanel > 0)
        ui::discardPanel(gQuietBatchPanel);
}
