#include "formula/commands/quick_calibration_commands.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "formula/commands/formula_calculator_commands.h"
#include "formula/commands/formula_calculator_panels.h"
#include "formula/commands/hit_assignment_commands.h"
#include "formula/commands/kendrick_commands.h"
#include "formula/quick_calibration.h"
#include "peaks/commands/calibration_panel.h"
#include "peaks/commands/calibration_table.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"
#include "program/peaks_state.h"
#include "program/program_handles.h"
#include "program/program_settings.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"

#include "panels/Formula Calculator2.h"
#include "panels/roroziri.h"

namespace {

// The caps of user elements 1 and 2 when the chosen candidate is assigned again.
constexpr int kUserElementCap = 10000;
// Peaks with a theoretical m/z at or below this are not calibrants of the rebuilt table.
constexpr double kMinTheoreticalMz = 0.1;

bool loaded(int panel) {
    return panel > 0;
}

int listCount(int panel, int control) {
    int count = 0;
    if (!loaded(panel) || ui::getNumListItems(panel, control, count) != ui::UIE_OK)
        return 0;
    return count;
}

int tableRows(int panel, int control) {
    int rows = 0;
    if (!loaded(panel) || ui::getNumTableRows(panel, control, rows) != ui::UIE_OK)
        return 0;
    return rows;
}

int peaksHeld(const SpectrumRecord& record) {
    return std::clamp<int>(record.peakCount, 0, static_cast<int>(record.peaks.size()));
}

// The value of a list row as an integer (-1 when it has none).
int rowValue(int panel, int control, int row) {
    ui::Value value;
    if (ui::getValueFromIndex(panel, control, row, value) != ui::UIE_OK)
        return -1;
    if (const int* i = std::get_if<int>(&value))
        return *i;
    if (const double* d = std::get_if<double>(&value))
        return std::isfinite(*d) ? static_cast<int>(std::lround(*d)) : -1;
    return -1;
}

// The peak indexes of the checked rows of the Kendrick list, in list order.
std::vector<int> checkedSeriesPeaks() {
    std::vector<int> peaks;
    const int rows = listCount(gKendrickPanel, KENDRICK_NUMBER);
    for (int row = 0; row < rows; ++row) {
        bool checked = false;
        if (ui::isListItemChecked(gKendrickPanel, KENDRICK_NUMBER, row, checked) == ui::UIE_OK && checked)
            peaks.push_back(rowValue(gKendrickPanel, KENDRICK_NUMBER, row));
    }
    return peaks;
}

void clearCalibrantMark(PeakRecord& p) {
    p.calibrantFlag = 0;
    p.calibrantNumber = -1;
    p.theoreticalMz = -1.0;
}

// Assigns the candidate chosen in MOLECALUNO_FORMULA to the Kendrick record named by the
// calculator, which writes its theoretical m/z into MOLECALUNO_THEORMASS. With no row chosen
// (an empty list) nothing is searched and MOLECALUNO_THEORMASS keeps its value.
void assignChosenCandidate(int panel, SpectrumRecord& record) {
    int position = -1;
    ui::getCtrlIndex(panel, MOLECALUNO_FORMULA, position);
    if (position >= 0 && ui::ctrlInt(panel, MOLECALUNO_SORT) != 0)
        position = rowValue(panel, MOLECALUNO_FORMULA, position);
    const int lineCount = listCount(panel, MOLECALUNO_FORMULA);
    const double ppm = ui::ctrlDouble(panel, MOLECALUNO_MASS_ACCURACY);
    const int positive = ui::ctrlInt(panel, MOLECALUNO_POS);
    const int oddEven = ui::ctrlInt(panel, MOLECALUNO_ODDEVEN);
    const int index = ui::ctrlInt(panel, MOLECALUNO_KENINDEX);
    const double mz = ui::ctrlDouble(panel, MOLECALUNO_MZ);

    ui::clearListCtrl(panel, MOLECALUNO_FORMULA);
    ui::setWaitCursor(true);
    // A negative position would list the candidates again instead of assigning one.
    if (position >= 0)
        find_masses_single(mz, ppm, kUserElementCap, kUserElementCap, positive, position, oddEven, index,
                           lineCount, record.pickEndMz, record);
}

// The end of both commands: the Kendrick panel shown, the calibration panel active, and with
// "Next" on the next most abundant series selected and a fresh calculator opened on it,
// carrying over "Next" and "Cls".
void finishCommand(int panel, int process, int findNext, int cls) {
    if (process != 0 && loaded(panel))
        ui::hidePanel(panel);
    if (loaded(gKendrickPanel))
        ui::displayPanel(gKendrickPanel);
    if (loaded(gCalibrationPanel))
        ui::setActivePanel(gCalibrationPanel);
    ui::setWaitCursor(false);
    if (findNext == 0 || !loaded(gKendrickPanel))
        return;
    runKendrickButton(gKendrickPanel, KENDRICK_NEXTMAX);
    runKendrickButton(gKendrickPanel, KENDRICK_QUICKCAL);
    if (loaded(gFormulaSinglePanel)) {
        ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_FINDNEXT, findNext);
        ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_CLS, cls);
    }
}

// The replacement of the calibration table by the checked series. Returns -1 when the user
// declined, 1 when the table was rebuilt, 0 when nothing was built.
int replaceWithSeries(int panel, SpectrumRecord& record) {
    bool addVisible = false;
    ui::getCtrlVisible(panel, MOLECALUNO_RECAL_3, addVisible);
    if (addVisible && ui::confirmPopup("This action will remove all current values from calibration table.",
                                       "Press Yes to continue and remove all values.") == 0)
        return -1;
    const int process = ui::ctrlInt(panel, MOLECALUNO_PROCESS);
    const int findNext = ui::ctrlInt(panel, MOLECALUNO_FINDNEXT);
    const int cls = ui::ctrlInt(panel, MOLECALUNO_CLS);

    record.calibrantCount = 0;
    assignChosenCandidate(panel, record);
    const int built = FinishQuickCalNew(-1, 0, 0, 1, record);
    finishCommand(panel, process, findNext, cls);
    return built == 0 ? 1 : 0;
}

} // namespace

int FinishQuickCalNew(int /*walking*/, int /*mode*/, int /*apply*/, int replace, SpectrumRecord& record) {
    if (listCount(gKendrickPanel, KENDRICK_NUMBER) < 2)
        return -1;
    if (loaded(gCalibrationPanel)) {
        ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_RECAL_SINGLE, true);
        ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_RECAL_MULTIPLE, true);
    }
    if (replace != 0) {
        const int listed = listCount(gPeakList2Panel, PEAKLIST2_NUMBER);
        for (int row = 0; row < listed; ++row)
            ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, row, false);
        for (int i = 0; i < peaksHeld(record); ++i)
            clearCalibrantMark(record.peaks[static_cast<std::size_t>(i)]);
    }
    const int listed = listCount(gPeakList2Panel, PEAKLIST2_NUMBER);
    for (const int peak : checkedSeriesPeaks())
        if (peak >= 0 && peak < listed && peak < peaksHeld(record))
            ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, peak, true);

    const int calculator = gFormulaSinglePanel;
    const double base = loaded(calculator) ? ui::ctrlDouble(calculator, MOLECALUNO_THEORMASS) : -1.0;
    if (!(base >= 0.0))
        return -1;
    gPeakSearchEnd = static_cast<float>(record.pickEndMz);
    const double top =
        std::min(ui::ctrlDouble(calculator, MOLECALUNO_UPMASS), static_cast<double>(gPeakSearchEnd));
    const std::vector<double> ladder = ch2Ladder(base, top);

    int rows = 0;
    if (FillCalTableNew(gPeakList2Panel, rows, 0, 0, record) == -1)
        return -1;
    // The series is matched to its ladder within the calculator's mass accuracy: the
    // spectrum is not calibrated yet, so the calibrant tolerance of a calibrated one (1 ppm
    // by default) would match no member of a spectrum a few ppm off. The setting is the
    // user's again afterwards.
    const double limit = gAutoCalMassErrorLimit;
    const int units = gAutoCalUnits;
    gAutoCalMassErrorLimit = ui::ctrlDouble(calculator, MOLECALUNO_MASS_ACCURACY);
    gAutoCalUnits = 1;
    AssignTheor_toCalPanel(static_cast<int>(ladder.size()), ladder, rows, record);
    gAutoCalMassErrorLimit = limit;
    gAutoCalUnits = units;
    record.calibrantCount = RemoveUnassignedCalPeaks();

    if (ui::ctrlInt(calculator, MOLECALUNO_PROCESS) != 0)
        ui::hidePanel(calculator);
    if (loaded(gCalibrationPanel))
        ui::displayPanel(gCalibrationPanel);
    return 0;
}

QuickCalibrationSettings freshQuickCalibrationSettings() {
    QuickCalibrationSettings settings;
    const int calculator = ui::loadPanel(0, "Formula Calculator2.uir", MOLECALUNO);
    if (calculator <= 0)
        return settings;
    // The preferences and the assignment read the calculator as the program's single-peak one.
    const int program = gFormulaSinglePanel;
    gFormulaSinglePanel = calculator;
    UseElementsPreferences(calculator);
    settings.formula = readSinglePeakCalculatorSettings(calculator);
    settings.sortByError = ui::ctrlInt(calculator, MOLECALUNO_SORT) != 0;
    settings.upMass = ui::ctrlDouble(calculator, MOLECALUNO_UPMASS);
    settings.hitAssignment = hitAssignmentOptionsFromPanels();
    gFormulaSinglePanel = program;
    ui::discardPanel(calculator);
    return settings;
}

void showSeriesCalibration(SpectrumRecord& record, double theoreticalBase,
                           const std::vector<CalibrationRow>& rows, double inputMz) {
    const int panel = gFormulaSinglePanel;
    if (!loaded(panel))
        return;
    const int process = ui::ctrlInt(panel, MOLECALUNO_PROCESS);
    const int findNext = ui::ctrlInt(panel, MOLECALUNO_FINDNEXT);
    const int cls = ui::ctrlInt(panel, MOLECALUNO_CLS);
    ui::clearListCtrl(panel, MOLECALUNO_FORMULA);
    ui::setWaitCursor(true);
    ui::setCtrlVal(panel, MOLECALUNO_THEORMASS, theoreticalBase);

    if (loaded(gCalibrationPanel)) {
        ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_RECAL_SINGLE, true);
        ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_RECAL_MULTIPLE, true);
    }
    const int listed = listCount(gPeakList2Panel, PEAKLIST2_NUMBER);
    for (int row = 0; row < listed; ++row)
        ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, row, false);
    for (const int peak : checkedSeriesPeaks())
        if (peak >= 0 && peak < listed && peak < peaksHeld(record))
            ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, peak, true);
    gPeakSearchEnd = static_cast<float>(record.pickEndMz);
    if (loaded(gCalibrationPanel))
        showCalibrationRows(rows, record, inputMz);

    if (process != 0)
        ui::hidePanel(panel);
    if (loaded(gCalibrationPanel))
        ui::displayPanel(gCalibrationPanel);
    finishCommand(panel, process, findNext, cls);
}

int RecalKendrick_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                           int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    if (control != MOLECALUNO_RECAL && control != MOLECALUNO_RECAL_2)
        return 0;
    SpectrumRecord* record = currentOpenRecord();
    if (record == nullptr)
        return 0;
    const int outcome = replaceWithSeries(panel, *record);
    if (outcome < 0)
        return -1;
    // "__Make Cal List, Recal, & Apply": the fit and its application follow a rebuilt table.
    if (control == MOLECALUNO_RECAL_2 && outcome == 1 && loaded(gCalibrationPanel)) {
        calculateCalibration(gCalibrationPanel);
        ApplyCalibration(gCalibrationPanel, 0, 1);
    }
    return 0;
}

int AddKendrickSeries_callback(int panel, int /*control*/, int event, void* /*callbackData*/,
                               int /*eventData1*/, int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    SpectrumRecord* current = currentOpenRecord();
    if (current == nullptr)
        return 0;
    SpectrumRecord& record = *current;
    const int process = ui::ctrlInt(panel, MOLECALUNO_PROCESS);
    const int findNext = ui::ctrlInt(panel, MOLECALUNO_FINDNEXT);
    const int cls = ui::ctrlInt(panel, MOLECALUNO_CLS);
    assignChosenCandidate(panel, record);

    // The table's calibrants first, so that a peak named by both keeps the table's entry.
    std::vector<CalibrantRecord> entries;
    const int rows = tableRows(gCalibrationPanel, CALIBRATE_TABLE);
    for (int row = 1; row <= rows; ++row) {
        int number = 0;
        CalibrantRecord e;
        ui::getTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 1, number);
        ui::getTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 2, e.frequency);
        ui::getTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 3, e.theoreticalMz);
        ui::getTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 4, e.measuredMz);
        e.peakIndex = number - 1;
        entries.push_back(e);
    }
    // Without a chosen candidate the series members have no theoretical m/z.
    const double theoretical = ui::ctrlDouble(panel, MOLECALUNO_THEORMASS);
    for (const int p : checkedSeriesPeaks()) {
        if (p < 0 || p >= peaksHeld(record))
            continue;
        const PeakRecord& peak = record.peaks[static_cast<std::size_t>(p)];
        CalibrantRecord e;
        e.peakIndex = p;
        e.frequency = peak.frequency;
        e.measuredMz = peak.mz;
        e.theoreticalMz = theoretical > 0.0 ? ch2HomologueNear(peak.mz, theoretical) : -1.0;
        entries.push_back(e);
    }
    std::vector<CalibrantRecord> merged = mergeCalibrants(entries);
    // Entries naming no peak of the record cannot be marked.
    std::erase_if(merged, [&](const CalibrantRecord& e) {
        return e.peakIndex < 0 || e.peakIndex >= peaksHeld(record);
    });
    record.calibrantCount = static_cast<std::int64_t>(merged.size());
    record.calibrantPeakIndexCount = 0;

    for (int i = 0; i < peaksHeld(record); ++i)
        clearCalibrantMark(record.peaks[static_cast<std::size_t>(i)]);
    for (std::size_t i = 0; i < merged.size(); ++i) {
        PeakRecord& p = record.peaks[static_cast<std::size_t>(merged[i].peakIndex)];
        p.calibrantFlag = 1;
        p.calibrantNumber = static_cast<int>(i);
        p.theoreticalMz = merged[i].theoreticalMz;
    }

    // The table rebuilt from the marked peaks, in peak order.
    if (loaded(gCalibrationPanel)) {
        ui::processDrawEvents();
        if (rows > 0)
            ui::deleteTableRows(gCalibrationPanel, CALIBRATE_TABLE, 1, -1);
        int row = 0;
        for (int i = 0; i < peaksHeld(record); ++i) {
            const PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
            if (p.calibrantFlag == 0 || !(p.theoreticalMz > kMinTheoreticalMz))
                continue;
            ui::insertTableRows(gCalibrationPanel, CALIBRATE_TABLE, -1, 1);
            ++row;
            ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 1, i + 1);
            ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 2, p.frequency);
            ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 3, p.theoreticalMz);
            ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 4, p.mz);
            ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 5, 0.0);
            ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 6, p.abundance);
            ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 7, p.relAbundance);
            ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 8, p.sn);
        }
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_POINTS, row);
        ui::processDrawEvents();
    }
    record.calibrants = {};
    record.calibrantPeakIndexes = {};

    finishCommand(panel, process, findNext, cls);
    return 0;
}

void registerQuickCalibrationCallbacks() {
    ui::registerControlCallback("RecalKendrick_callback", RecalKendrick_callback);
    ui::registerControlCallback("AddKendrickSeries_callback", AddKendrickSeries_callback);
}
