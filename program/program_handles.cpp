#include "program/program_handles.h"

#include "platform/ui/model.h"
#include "platform/ui/panels.h"

int gTitlePanel = 0;
int gMainPanel = 0;
int gMainMenuBar = 0;
int gCommentPanel = 0;
int gManualPhasePanel = 0;
int gProcessPanel = 0;
int gPeakSearchPanel = 0;
int gCalibrationPanel = 0;
int gPrefTabPanel = 0;
int gGeneralPrefPage = 0;
int gSettingsPrefPage = 0;
int gGraphPrefPage = 0;
int gPetroUp1Page = 0;
int gPetroUp2Page = 0;
int gPeakPrefPage = 0;
int gTextListPanel = 0;
int gTextList2Panel = 0;
int gPhasePanel = 0;
int gPhaseParamPanel = 0;
int gPhaseSeekPanel = 0;
int gRephaseQfdPanel = 0;
int gRephaseNewPanel = 0;
int gStepCalViewPanel = 0;
int gPlotTextPanel = 0;
int gManualZoomPanel = 0;
int gRecalSpecPanel = 0;
int& gRecalSpecialPanel = gRecalSpecPanel;
int gPageLayoutPanel = 0;
int gFloatMenuBar = 0;

int gKendrickPanel = -1;
int gKendrickTablePage = -1;
int gPeakListPanel = -1;
int gPeakList2Panel = -1;
int gFormulaPanel = -1;
int gFormulaSinglePanel = -1;
int gPetroPanel = -1;
int gPetroHiddenPanel = -1;
int gMassErrorPlotPanel = -1;
int gNumberDensityPlotPanel = -1;
int gSnErrorPlotPanel = -1;
int gWalkCalPanel = 0;
int gBatchPanel = 0;
int gQuietBatchPanel = 0;
int gBatchQuiet = 0;

void resetProgramHandles()
{
    for (int* handle : {&gTitlePanel, &gMainPanel, &gMainMenuBar, &gProcessPanel, &gPeakSearchPanel,
                        &gCalibrationPanel, &gPrefTabPanel, &gGeneralPrefPage, &gSettingsPrefPage,
                        &gGraphPrefPage, &gPetroUp1Page, &gPetroUp2Page, &gPeakPrefPage, &gCommentPanel,
                        &gTextListPanel, &gTextList2Panel, &gPhasePanel, &gManualPhasePanel, &gPhaseParamPanel,
                        &gPhaseSeekPanel, &gRephaseQfdPanel, &gRephaseNewPanel, &gStepCalViewPanel,
                        &gPlotTextPanel, &gManualZoomPanel, &gRecalSpecPanel, &gPageLayoutPanel, &gFloatMenuBar})
        *handle = 0;
    for (int* handle : {&gKendrickPanel, &gKendrickTablePage, &gPeakListPanel, &gPeakList2Panel, &gFormulaPanel,
                        &gFormulaSinglePanel, &gPetroPanel, &gPetroHiddenPanel, &gMassErrorPlotPanel,
                        &gNumberDensityPlotPanel, &gSnErrorPlotPanel})
        *handle = -1;
    gWalkCalPanel = 0;
    gBatchPanel = 0;
    gQuietBatchPanel = 0;
    gBatchQuiet = 0;
}

int controlByConstant(int panel, std::string_view constant)
{
    if (panel <= 0)
        return 0;
    const ui::Panel* p = ui::findPanel(panel);
    if (p == nullptr)
        return 0;
    for (const auto& [id, control] : p->controls) {
        if (control.constant == constant)
            return id;
    }
    return 0;
}

void endQuietBatch()
{
    if (gBatchQuiet == 0)
        return;
    gBatchQuiet = 0;
    if (gBatchPanel > 0)
        ui::displayPanel(gBatchPanel);
    if (gQuietBatchPanel > 0)
        ui::discardPanel(gQuietBatchPanel);
}
