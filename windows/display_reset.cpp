/*
 * Puts an already open spectrum window back to its starting view for the record its slot now
 * holds, in the order reset view, recompute extrema, place, show, draw.
 */
#include "windows/display_reset.h"

#include "program/spectrum_state.h"
#include "windows/trace_drawing.h"

#include "platform/ui/controls.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"

#include "panels/plotting.h"

namespace {

constexpr double kMouseEventInterval = 0.1;

} // namespace

int Reset_Display(int slotIndex, int /*panel*/) {
    if (slotIndex < 0 || slotIndex >= kSpectrumSlotCount)
        return 0;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(slotIndex)];
    const int window = slot.panel;
    if (window <= 0)
        return 0;
    resetSlotView(slot);
    Set_Global_MinMax(slot);
    // The copy must follow Set_Global_MinMax; taken earlier, the second pair would miss the new
    // extrema.
    slot.yMaxAll = slot.yMax;
    slot.yMinAll = slot.yMin;

    ui::enableExtendedMouseEvents(window, PLOTPANEL_GRAPH, kMouseEventInterval);
    ui::setPanelPos(window, 50 + 20 * slotIndex, 4 + 16 * slotIndex);
    ui::displayPanel(window);
    showOpenedRecord(slot, window);
    return 0;
}
