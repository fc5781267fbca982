#include "windows/lcms_scans.h"

#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "windows/data_file_reading.h"
#include "windows/trace_drawing.h"
#include "windows/vendor_file_reading.h"
#include "windows/window_actions.h"

#include "program/spectrum_state.h"
#include "spectrum/dat_reader.h"
#include "spectrum/peak_list_reader.h"
#include "spectrum/spectrum_record.h"

#include "platform/ui/graph.h"
#include "platform/ui/popups.h"

#include "panels/plotting.h"

namespace {

// Time on a chromatogram: the window shows the transient of the scan instead.
void chromatogramToTransient(int menuBar, SpectrumSlot& slot) {
    SpectrumRecord& record = slot.spectrum;
    slot.initialZoomPending = 1;
    slot.xAxisMode = kAxisTime;
    record.domain = kDomainTransient;
    SetDefaultParametersForNewSpectrum(record);
    Open_LCMS_Data_file(record.path);
    checkXAxisItem(menuBar, PLOTMENU_ATTRIB_XUNITS_TIME);
    ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "Time (msec)");
    const double n = record.pointCount;
    slot.setStart = slot.prevStart = slot.viewStart = 1.0;
    slot.setEnd = slot.prevEnd = slot.viewEnd = n;
    Set_Global_MinMax(slot);
    Update_Display(slot, gCurrentSlot);
}

} // namespace

void showTimeAxis(int menuBar) {
    WaitCursorScope wait;
    SpectrumSlot* current = currentSpectrumSlot();
    if (!current)
        return;
    SpectrumSlot& slot = *current;
    const int domain = slot.spectrum.domain;
    slot.panOffset = 0.0;
    // The cursors keep marking the same data in the new units.
    const CursorPoints cursors = cursorPoints(slot);
    if (domain != kDomainTransient && domain != kDomainChromatogram) {
        ui::messagePopup("Plotting Error", "TIME not allowed for Frequency Domain Data");
        return;
    }
    if (domain == kDomainChromatogram) {
        chromatogramToTransient(menuBar, slot);
        return;
    }
    slot.xAxisMode = kAxisTime;
    checkXAxisItem(menuBar, PLOTMENU_ATTRIB_XUNITS_TIME);
    ui::setAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::X, "Time (msec)");
    placeCursorsAtPoints(slot, cursors);
    Update_Display(slot, gCurrentSlot);
}

void Open_LCMS_Data_file(const std::string& path) {
    WaitCursorScope wait;
    const int index = gCurrentSlot;
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot)
        return;
    SpectrumRecord& record = slot->spectrum;
    if (slot->xAxisMode == kAxisPoint || slot->xAxisMode == kAxisTime) {
        const std::string file = scanNameOfPeakList(path);
        if (record.fileType == kFileTypeNative) {
            record.samples.reset();
            Get_Orvex_Data(file, record);
        } else if (record.fileType == kFileTypeOdyssey) {
            record.samples.reset();
            Get_Odyssey_Data(file, record);
        }
        record.path = file;
        return;
    }
    // The scan's peak list ("<stem>_Z.pks" for "<stem>.Z") in this slot's new window, on the
    // Peak List axis. A list that cannot be read leaves no window, and the reader says why:
    // the slot stays free.
    std::string file = path;
    PopupSink sink;
    if (Get_Orvex_Peak_List(file, record, sink) != 0)
        return;
    record.path = file;
    Initialize_Display(*slot, gMainPanel, index);
    showPeakListAxis(slot->menuBar);
}
