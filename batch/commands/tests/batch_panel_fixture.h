#pragma once
// Panel BATCH as the menu opens it (its processing controls showing Process Options), holding
// the given files and picking the range lo .. hi m/z with the relative thresholds given.
#include <string>
#include <vector>

#include "batch/commands/batch_panels.h"
#include "program/batch_state.h"
#include "program/program_handles.h"

#include "platform/ui/controls.h"
#include "platform/ui/panels.h"

#include "panels/batch.h"

namespace batch_test {

inline int openBatchPanel(const std::vector<std::string>& files, double lo, double hi, double threshold,
                          double noiseThreshold) {
    gBatchPanel = ui::loadPanel(0, "batch.uir", BATCH);
    if (gBatchPanel <= 0)
        return gBatchPanel;
    showProcessOptionsOnBatchPanel(gBatchPanel);
    gBatchFileLists[gBatchPanel] = files;
    ui::setCtrlVal(gBatchPanel, BATCH_NUMFILES, static_cast<int>(files.size()));
    ui::setCtrlRange(gBatchPanel, BATCH_FINISHED, 0, static_cast<int>(files.size()));
    ui::setCtrlVal(gBatchPanel, BATCH_FPSTART, lo);
    ui::setCtrlVal(gBatchPanel, BATCH_FPEND, hi);
    ui::setCtrlVal(gBatchPanel, BATCH_FPRELATIVE, 1);
    ui::setCtrlVal(gBatchPanel, BATCH_FPTHRESD, threshold);
    ui::setCtrlVal(gBatchPanel, BATCH_FPNOISETHRESD, noiseThreshold);
    ui::setCtrlVal(gBatchPanel, BATCH_FPMINWIDTH, 3);
    ui::setCtrlVal(gBatchPanel, BATCH_FINDPEAKS, 1);
    ui::setCtrlVal(gBatchPanel, BATCH_PRECISION, 5);
    return gBatchPanel;
}

} // namespace batch_test
