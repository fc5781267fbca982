/*
 * Holds the panel handles, the batch flag and the zip settings as program-wide variables, with
 * small helpers that work on them. A handle of 0 or below stands for no panel.
 */
#include "spectrum/program_globals.h"

#include "platform/os/folders.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"

int gMainPanel = 0;
int gCommentPanel = 0;
int gManualPhasePanel = 0;
int gBatchPanel = 0;
int gQuietBatchPanel = 0;
int gBatchQuiet = 0;

int gZipEnabled = 0;
std::string gZipToolPath;
std::string gTempFolder;

std::string temporaryFolder() {
    return gTempFolder.empty() ? os::tempFolder() : gTempFolder;
}

int controlByConstant(int panel, std::string_view constant) {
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

void endQuietBatch() {
    if (gBatchQuiet == 0)
        return;
    // Cleared before the panels are touched, so a second call returns at once.
    gBatchQuiet = 0;
    if (gBatchPanel > 0)
        ui::displayPanel(gBatchPanel);
    if (gQuietBatchPanel > 0)
        ui::discardPanel(gQuietBatchPanel);
}
