#include "transform/commands/simple_phase.h"

#include "transform/simple_phasing.h"

#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "windows/graph_events.h"
#include "windows/pan_zoom.h"
#include "windows/spectrum_window.h"
#include "windows/window_actions.h"

#include "program/scriptview_state.h"
#include "program/spectrum_state.h"

#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"

#include "panels/plotting.h"

#include <algorithm>
#include <cstdio>

namespace {

// The slot whose window holds the record, or -1.
int slotOfRecord(const SpectrumRecord* record) {
    for (int i = 0; i < kSpectrumSlotCount; ++i) {
        if (&gSpectrumSlots[static_cast<std::size_t>(i)].spectrum == record)
            return i;
    }
    return -1;
}

void showText(int panel, int control, const char* format, double value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    ui::setCtrlVal(panel, control, text);
    ui::setCtrlVisible(panel, control, true);
}

// The window shows the spectrum on its frequency axis, zoomed to the excitation band (kHz) and
// with that range stored, and the results of the run.
void finishWindow(int index, const SimplePhasingResult& result) {
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(index)];
    SpectrumRecord& record = slot.spectrum;
    slot.xAxisMode = kAxisMz;
    gCurrentSlot = index;
    gCurrentRecord = &record;
    const int panel = slot.panel;
    showFrequencyAxis(windowMenuBar(panel));

    const double low = std::min(record.initialFrequency, record.finalFrequency) / 1000.0;
    const double high = std::max(record.initialFrequency, record.finalFrequency) / 1000.0;
    if (ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR, low) < 0) {
        gManualZoomPanel = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
        ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_LEFT_CURSOR, low);
    }
    ui::setCtrlVal(gManualZoomPanel, MANUALZOOM_RIGHT_CURSOR, high);
    applyManualZoom(gManualZoomPanel, true, nullptr);
    zoomFullSet();

    showText(panel, PLOTPANEL_SCORE, "PhaseScore %f", result.score);
    char cTerm[32];
    std::snprintf(cTerm, sizeof cTerm, "C Term %i", result.constantIndex);
    ui::setCtrlVal(panel, PLOTPANEL_CTERM, cTerm);
    ui::setCtrlVisible(panel, PLOTPANEL_CTERM, true);
    // No trial scored (or none ran): there is nothing to compare the drop with.
    showText(panel, PLOTPANEL_DROP, "Drop %f", result.score != 0.0 ? result.drop / result.score : 0.0);
    showText(panel, PLOTPANEL_A, "Sweeprate %f", result.sweepRate);
    showText(panel, PLOTPANEL_B, "Total_delay %f", result.totalDelay);
    // The read-outs shown take their places below the graph.
    layoutSpectrumWindow(panel);

    Update_Display(slot, index);
}

} // namespace

void simple_phase(SpectrumRecord* record, int rollCorrection, int alternativeModel, int iterateC) {
    if (record != nullptr) {
        SimplePhasingOptions options;
        options.rollCorrection = rollCorrection != 0;
        options.alternativeModel = alternativeModel != 0;
        options.iterateC = iterateC != 0;
        options.acquiredPoints = gAcquiredPoints;
        // The sink lets pending events run at the search's progress points; it never shows a
        // message, as the engine reports none.
        PopupSink sink;
        const SimplePhasingResult result = simplePhaseTransient(*record, options, sink);
        if (result.phased) {
            gPhasingMode = 1;
            const int index = slotOfRecord(record);
            if (index >= 0 && gSpectrumSlots[static_cast<std::size_t>(index)].panel > 0)
                finishWindow(index, result);
        }
    }
    ui::setWaitCursor(false);
}
