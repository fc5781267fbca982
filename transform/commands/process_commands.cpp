#include "transform/commands/process_commands.h"

#include "program/transform_state.h"
#include "transform/commands/chain_commands.h"
#include "transform/commands/phasing_pipeline.h"
#include "transform/commands/phasing_set.h"
#include "transform/commands/split_commands.h"
#include "transform/processing_chain.h"

#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "windows/plot_menu.h"
#include "windows/spectrum_window.h"

#include "program/spectrum_state.h"
#include "spectrum/signal_utils.h"

#include "platform/ui/controls.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"

#include "panels/phase.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <cstdio>

namespace {

// The current slot when the record the commands work on is a transient. Otherwise nullptr,
// after an "Operator Error" popup with the given text (or with "No Spectrum Chosen" when no
// slot is current).
SpectrumSlot* transientSlotOrRefuse(const char* refusal) {
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (!slot)
        return nullptr;
    if (commandRecord(*slot).domain != kDomainTransient) {
        ui::messagePopup(kOperatorError, refusal);
        return nullptr;
    }
    return slot;
}

} // namespace

// Spectrum > Process Options...
void processOptionsCommand() {
    SpectrumSlot* slot = currentSpectrumSlot();
    const SpectrumRecord* record = gCurrentRecord ? gCurrentRecord : (slot ? &slot->spectrum : nullptr);
    if (gPhasingMode || (record && record->dataStorageMode != 0)) {
        showPhasingPanels();
        return;
    }
    ui::setCtrlVal(gProcessPanel, PROCESS_BASELINE, gBaselineOption);
    ui::setCtrlVal(gProcessPanel, PROCESS_TRUNCATE, gTruncateCount);
    ui::setCtrlIndex(gProcessPanel, PROCESS_APODIZE, gApodization);
    ui::setCtrlVal(gProcessPanel, PROCESS_ZEROFILL, gZeroFillCount);
    ui::setCtrlIndex(gProcessPanel, PROCESS_TRANSFORM, gTransformType);
    ui::setCtrlVal(gProcessPanel, PROCESS_WINDOW, gProcessWindowMode);
    ui::displayPanel(gProcessPanel);
}

// Spectrum > Zero Out: clears the transient between the graph cursors.
void zeroOutCommand() {
    SpectrumSlot* slot = transientSlotOrRefuse("Zero Out Only Allowed\n for Time Domain Data");
    if (!slot)
        return;
    SpectrumRecord& record = commandRecord(*slot);
    if (slot->xAxisMode >= kAxisMz) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "Zero Out Only Allowed\n for Data Point / Time Display Data. Current mode = %i",
                      slot->xAxisMode);
        ui::messagePopup(kOperatorError, text);
        return;
    }
    double x1 = 0.0;
    double x2 = 0.0;
    double y = 0.0;
    ui::getGraphCursor(slot->panel, PLOTPANEL_GRAPH, 1, x1, y);
    ui::getGraphCursor(slot->panel, PLOTPANEL_GRAPH, 2, x2, y);
    if (slot->xAxisMode == kAxisTime) {
        // Milliseconds to points: the sampling rate is twice the bandwidth.
        x1 = x1 * 2.0 * record.bandwidth / 1000.0;
        x2 = x2 * 2.0 * record.bandwidth / 1000.0;
    }
    WaitCursorScope wait;
    Zeroout(record, x1, x2);
    Update_Display(*slot, gCurrentSlot);
}

// Spectrum > Process.
void processCommand(void* callbackData, int /*panel*/) {
    SpectrumSlot* slot = transientSlotOrRefuse("Transform of Frequency Domain\n Spectrum Not Allowed");
    if (!slot)
        return;
    SpectrumRecord& record = commandRecord(*slot);
    WaitCursorScope wait;
    if (gPhasingMode) {
        // A set opened where the menu state was not brought up to date takes effect now.
        updatePhasingCommands();
        // The absorption-mode pipeline, with the options of "Phasing the Data".
        runPhasingPipeline(PHASE_GO);
        return;
    }
    Process_Data(&record);
    if (gTransformType == kTransformFftMagnitude) {
        if (isTwoChannelData(record)) {
            Split_Panels();
        } else {
            zoomFullReset(callbackData == nullptr);
            if (record.fileType == kFileTypeBruker)
                showFrequencyAxis(slot->menuBar);
            else
                showMzAxis(slot->menuBar);
        }
    } else {
        zoomFullReset(callbackData == nullptr);
    }
    if (SpectrumSlot* shown = currentSpectrumSlot())
        placeDefaultCursors(*shown);
}
