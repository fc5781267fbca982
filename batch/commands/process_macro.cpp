#include "peaks/commands/process_macro.h"

#include "peaks/commands/calibration_panel.h"
#include "peaks/commands/commands.h"
#include "peaks/commands/peak_list.h"
#include "peaks/commands/peak_search_options.h"

#include "program/program_handles.h"
#include "program/spectrum_slots.h"

#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/spectrum_record.h"

#include "platform/signal/vector_stats.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"

#include "panels/plotting.h"
#include "panels/roroziri.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace {

struct PanelBox {
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
};

PanelBox panelBox(int panel) {
    PanelBox box;
    ui::getPanelTop(panel, box.top);
    ui::getPanelLeft(panel, box.left);
    ui::getPanelWidth(panel, box.width);
    ui::getPanelHeight(panel, box.height);
    return box;
}

// The noise window between graph cursors 1 and 2 of the spectrum window, on the m/z axis;
// empty when a cursor cannot be read.
std::optional<RoadNoiseWindow> cursorWindow(const SpectrumSlot& slot) {
    double mz[2] = {0.0, 0.0};
    for (int cursor = 1; cursor <= 2; ++cursor) {
        double y = 0.0;
        if (ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, cursor, mz[cursor - 1], y) != ui::UIE_OK)
            return std::nullopt;
    }
    return RoadNoiseWindow{RoadWindowUnit::Mz, mz[0], mz[1]};
}

bool peakSearchPossible(const SpectrumSlot& slot, const SpectrumRecord& record) {
    const bool domain = record.domain == kDomainFrequency || record.domain == kDomainFrequencyFile ||
                        record.domain == kDomainMassList;
    return domain && slot.xAxisMode == kAxisMz;
}

// Every cell of the calibration table, to tell whether a command changed it.
std::vector<ui::Value> calibrationTableCells() {
    std::vector<ui::Value> cells;
    int rows = 0;
    int columns = 0;
    ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
    ui::getNumTableColumns(gCalibrationPanel, CALIBRATE_TABLE, columns);
    cells.emplace_back(rows);
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            double number = 0.0;
            std::string text;
            if (ui::getTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, column, number) == ui::UIE_OK)
                cells.emplace_back(number);
            else if (ui::getTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, column, text) == ui::UIE_OK)
                cells.emplace_back(text);
            else
                cells.emplace_back(0);
        }
    }
    return cells;
}

// Lets the panels repaint (and, with systemEvents, questions be answered) between steps.
void settle(bool systemEvents) {
    ui::processDrawEvents();
    if (systemEvents)
        ui::processSystemEvents();
}

int commit(int panel, int control) {
    return ui::callCtrlCallback(panel, control, ui::EVENT_COMMIT);
}

} // namespace

void ProcessMacroCallback(int /*menuBar*/, int /*menuItem*/, void* callbackData, int panel) {
    const PanelBox main = panelBox(panel);
    SpectrumSlot* slot = currentSlotOrRefuse();
    if (slot == nullptr)
        return;
    if (slot->panel <= 0) {
        ui::messagePopup(kOperatorError, kNoSpectrumChosen);
        return;
    }
    const ui::BusyGuard busy;
    SpectrumRecord& record = commandRecord(*slot);

    // A transient is transformed in place first; the Process command reports its own refusals.
    if (record.domain == kDomainTransient) {
        if (const ui::MenuCallbackFn menu = ui::findMenuCallback("MenuCallback"))
            menu(panel, PARENTMENU_PROCESS_GO, callbackData, panel);
        if (record.domain == kDomainTransient)
            return;
    }

    const std::optional<RoadNoiseWindow> cursors = cursorWindow(*slot);
    std::size_t first = 0;
    std::size_t last = 0;
    if (!cursors || !roadNoiseWindowPoints(record, *cursors, first, last)) {
        ui::messagePopup(kNoiseWindowTitle, kNoiseWindowText);
        return;
    }
    if (const ui::MenuCallbackFn plotMenu = ui::findMenuCallback("PlotMenuCallback"))
        plotMenu(slot->menuBar, PLOTMENU_ZOOM_IN, callbackData, panel);

    // The noise of the window becomes the S/N reference of the record and the thresholds.
    const float* noise = record.samples.data() + first;
    const std::size_t n = last - first + 1;
    const double m = sig::mean(noise, n);
    const double s = sig::stdDev(noise, n);
    record.snOverride = 1;
    record.snSigma = s;
    record.snBaseline = m;
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPRELTHRESD, m + kMacroThresholdSigmas * s);
    ui::setCtrlVal(gPeakSearchPanel, ANALYZE_FPNOISETHRESD,
                   m + kMacroNoiseThresholdShare * kMacroThresholdSigmas * s);

    peakSearchOptionsCommand();
    if (!peakSearchPossible(*slot, record))
        return;
    AnalyzeCallback(gPeakSearchPanel, ANALYZE_FIND, ui::EVENT_COMMIT, nullptr, 0, 0);
    if (gPeakList2Panel <= 0 || record.peakCount <= 0)
        return;

    ui::setPanelPos(gPeakList2Panel, main.top, main.left + main.width + kMacroPanelGap);
    ui::setPanelPos(gCalibrationPanel, main.top + main.height + kMacroPanelGap, main.left);
    settle(true);

    PeakList2Callback(gPeakList2Panel, PEAKLIST2_KENDRICK, ui::EVENT_COMMIT, nullptr, 0, 0);
    if (gKendrickPanel <= 0 || gPeakList2Panel <= 0)
        return;
    commit(gKendrickPanel, KENDRICK_FINDMAX);
    if (ui::ctrlDouble(gKendrickPanel, KENDRICK_CURR_K_ABUN) <= 0.0) {
        ui::messagePopup(kNoSeriesTitle, kNoSeriesText);
        return;
    }
    commit(gKendrickPanel, KENDRICK_QUICKCAL);
    if (gFormulaSinglePanel <= 0)
        return;
    const int recal = controlByConstant(gFormulaSinglePanel, "RECAL");
    if (recal <= 0)
        return;
    // Declined, or no candidate formula chosen: the table is left as it was.
    const std::vector<ui::Value> tableBefore = calibrationTableCells();
    if (commit(gFormulaSinglePanel, recal) < 0 || calibrationTableCells() == tableBefore)
        return;
    settle(false);

    // A fit that fails reports it and leaves Apply dimmed; Calculate undims it on success.
    ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_APPLY, true);
    CalibrationCalculate_Callback(gCalibrationPanel, CALIBRATE_CALCULATE, ui::EVENT_COMMIT, nullptr, 0, 0);
    bool fitFailed = true;
    ui::getCtrlDimmed(gCalibrationPanel, CALIBRATE_APPLY, fitFailed);
    if (fitFailed)
        return;
    settle(false);

    ui::setWaitCursor(true);
    if (gKendrickPanel >= 0) {
        if (SpectrumSlot* now = currentSpectrumSlot()) {
            SpectrumRecord& current = commandRecord(*now);
            ui::getPanelTop(gKendrickPanel, current.kendrickPanelTop);
            ui::getPanelLeft(gKendrickPanel, current.kendrickPanelLeft);
        }
    }
    ApplyCalibration(gCalibrationPanel, 0, 1);
    ui::setWaitCursor(false);
    settle(true);
    if (gPeakList2Panel > 0)
        ui::displayPanel(gPeakList2Panel);
    if (gKendrickPanel > 0)
        ui::displayPanel(gKendrickPanel);
}
