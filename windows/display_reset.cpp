#include "windows/display_reset.h"

#include "program/preference_files.h"
#include "program/spectrum_state.h"
#include "windows/spectrum_window.h"

#include "platform/os/c_locale.h"
#include "platform/ui/controls.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"

#include "panels/plotting.h"

#include <algorithm>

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
    const SpectrumRecord& record = slot.spectrum;
    const double n = record.pointCount;
    slot.plotHandle = -1;
    slot.viewStart = slot.setStart = slot.prevStart = 1.0;
    slot.viewEnd = slot.setEnd = slot.prevEnd = n - 1.0;
    slot.xAxisMode = kAxisTime;
    slot.yUnits = 0;
    slot.yScale = 0;
    Set_Global_MinMax(slot);
    slot.yMaxAll = slot.yMax;
    slot.yMinAll = slot.yMin;

    ui::enableExtendedMouseEvents(window, PLOTPANEL_GRAPH, kMouseEventInterval);
    ui::setPanelPos(window, 50 + 20 * slotIndex, 4 + 16 * slotIndex);
    ui::displayPanel(window);
    ui::setPanelTitle(window, record.path);
    ui::setAxisName(window, PLOTPANEL_GRAPH, ui::AxisId::X, "Time (msec)");
    ui::setCtrlVal(window, PLOTPANEL_DPS, os::formatC("%i", record.pointCount));
    const auto held = static_cast<std::size_t>(std::clamp<std::int64_t>(
        std::min<std::int64_t>(record.pointCount, static_cast<std::int64_t>(record.samples.size())), 0, 2));
    const int placeholder = ui::plotY(window, PLOTPANEL_GRAPH, record.samples, held, ui::VAL_THIN_LINE,
                                      ui::VAL_NO_POINT, ui::VAL_SOLID, ui::VAL_TRANSPARENT);
    if (placeholder > 0)
        slot.plotHandle = placeholder;
    ui::setAxisGrid(window, PLOTPANEL_GRAPH, ui::AxisId::X, gGridOn != 0);
    ui::setAxisGrid(window, PLOTPANEL_GRAPH, ui::AxisId::Y, gGridOn != 0);
    ui::setPlotAreaColor(window, PLOTPANEL_GRAPH, ui::VAL_TRANSPARENT);
    slot.inUse = 1;
    return 0;
}
