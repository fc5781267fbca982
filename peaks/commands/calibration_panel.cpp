/*
 * Carries the calibration panel's commands between three shared places: the table and controls on
 * screen, and the current spectrum record. Calculate reads the rows, fits them at the record's
 * trap-plate voltage and shows the outcome; Apply reads the terms back from the controls, so hand
 * edits count as much as a fit, and stores them in the record. A fit or an edit therefore has to
 * come before Apply, and applying a two-term calibration is what opens the Recal buttons. The
 * table is also the source for reference-mass files and the CSV export.
 */
#include "peaks/commands/calibration_panel.h"

#include <cmath>
#include <string>
#include <vector>

#include "peaks/calibration.h"
#include "peaks/commands/calibration_table.h"
#include "peaks/commands/peak_list.h"
#include "peaks/commands/walking_calibration_panel.h"
#include "platform/analysis/sorting.h"
#include "platform/os/c_locale.h"
#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"
#include "program/file_dialogs.h"
#include "program/popup_sink.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"
#include "spectrum/commands/calibration_change_commands.h"
#include "windows/spectrum_window.h"

#include "panels/roroziri.h"
#include "platform/os/atomic_file.h"

namespace {

const char* const kTrapPlateTitle = "Trap Plate Voltage Error";
const char* const kTrapPlateText =
    "Trap plate voltage at the time of detection was set to 0 volts./nCalibration "
    "not possible because of divide by zero error";

// Asks for a file to write; true with path when one was chosen and, when it exists, the
// user agreed to overwrite it.
bool chooseFileToWrite(std::string& path, const char* title, const char* fileSpec) {
    const int status = FileSelectPopupinThread(path, title, fileSpec, fileSpec, ui::VAL_SAVE_BUTTON);
    // A status that is not positive and an empty path both count as no choice, so callers reach
    // their write only with a name in path.
    if (status <= 0 || path.empty())
        return false;
    // The question is asked only for a file that exists; a new name goes straight through. An
    // answer of 0 means no.
    if (status == ui::VAL_EXISTING_FILE_SELECTED &&
        ui::confirmPopup("Overwrite the existing file",
                         "File with specified name already exists. Overwrite the file?") == 0)
        return false;
    return true;
}

// The active row of the table, row 1 when no row is active; 0 when the table is empty.
int activeRow(int panel) {
    int rows = 0;
    // A failed query is treated like an empty table. Callers must test for 0 before using the
    // result as a row, since table rows count from 1.
    if (ui::getNumTableRows(panel, CALIBRATE_TABLE, rows) != ui::UIE_OK || rows <= 0)
        return 0;
    int row = 0;
    int column = 0;
    // With 5 rows, an active row of 7, or no readable active cell, gives row 1.
    if (ui::getActiveTableCell(panel, CALIBRATE_TABLE, row, column) != ui::UIE_OK || row < 1 || row > rows)
        row = 1;
    return row;
}

double cell(int panel, int row, int column) {
    double value = 0.0;
    // An unreadable cell gives 0.0, which the caller cannot tell from a stored 0.0.
    if (ui::getTableCellVal(panel, CALIBRATE_TABLE, row, column, value) != ui::UIE_OK)
        return 0.0;
    return value;
}

int numberOfRow(int panel, int row) {
    int number = 0;
    // Column 1 holds the peak number, which starts at 1, so 0 can stand for a number that could
    // not be read.
    if (ui::getTableCellVal(panel, CALIBRATE_TABLE, row, 1, number) != ui::UIE_OK)
        return 0;
    return number;
}

// Redraws the window of a slot that has one.
void redrawSlot(int slot) {
    // The range test has to come before the slot array is indexed.
    if (slot < 0 || slot >= kSpectrumSlotCount)
        return;
    SpectrumSlot& s = gSpectrumSlots[static_cast<std::size_t>(slot)];
    if (s.inUse != 0 && s.panel > 0)
        Update_Display(s, slot);
}

// Rebuilds the peak list and redraws the current window after the record's m/z changed.
void refreshAfterApply(int slot) {
    // The list is rebuilt before the window is drawn; each step is left out when its panel is not
    // there.
    if (gPeakList2Panel > 0)
        Update_Peaklist2New(gPeakList2Panel, slot);
    redrawSlot(slot);
}

void recalibrateFile(const std::string& path, double a, double b) {
    // The result goes to a second file beside the first: run.dat is written as run.dat.new.
    Change_ORVEX_Calibration_Go(path, path + ".new", a, b);
}

// The walking path of ApplyCalibration. The regions are built on a copy of the record
// first, so a table that gives no finite terms (neighbouring calibrants sharing a
// frequency, a trap-plate voltage of 0) is refused before the record changes.
int applyWalking(SpectrumRecord& record, int panel, int slot, int walkSubMode, int refresh, double a,
                 double b, int terms, int points, int regions) {
    SpectrumRecord built = record;
    // The count must be set before the calibrants are filled in, because
    // FillCalibrantsIntoSpectrum sizes its array by it. It is the panel's point count, not the
    // number of rows.
    built.calibrantCount = points;
    FillCalibrantsIntoSpectrum(built, panel, CALIBRATE_TABLE);
    // Regions are built from neighbouring calibrants, so the order has to be settled before
    // BuildWalkingCalibrationTable runs; table order alone need not be sorted.
    ana::HeapSort(built.calibrants.data(), static_cast<int>(built.calibrants.size()), CompareCalibrants);
    built.walkRegions = sig::Array<WalkingCalRegion>::zeros(static_cast<std::size_t>(regions));
    if (BuildWalkingCalibrationTable(built, regions) != 0) {
        ui::messagePopup("Calibration Error", "Calibration not possible because of divide by zero error");
        // ApplyCalibration dimmed Apply before calling here. It is offered again so the user can
        // correct the table and retry, while the record still holds its earlier calibration.
        ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_APPLY, false);
        return -1;
    }

    // From here on nothing can be refused, so the record is changed in one run. The Apply button
    // passes walkSubMode 0 and thus stores kCalWalking.
    record.calType = walkSubMode == 2 ? kCalWalkingQuick : kCalWalking;
    // The panel's A and B are stored for a walking calibration too, beside its regions.
    record.calA = a;
    record.calB = b;
    record.walkRegionCount = regions;
    record.walkTerms = terms;
    record.walkRegionCountCopy = regions;
    record.calibrantCount = points;
    // Both arrays come from the working copy, so the stored regions belong to the sorted
    // calibrants stored with them.
    record.calibrants = built.calibrants;
    record.walkRegions = built.walkRegions;

    // The table is emptied and filled again from the record, which must already hold the new
    // calibrants and regions.
    ClearCalibrationPanel(panel, CALIBRATE_TABLE);
    PushCalibrationArrayToCalTable(record, panel, CALIBRATE_TABLE, regions, points);
    // With refresh 0 the calibration is stored but the peaks' m/z values are not recomputed here.
    if (refresh != 0) {
        Update_PeaklistNew(a, b, record.walkRegionCount, record.walkTerms, slot);
        refreshAfterApply(slot);
    }
    if (gPeakList2Panel > 0)
        ui::displayPanel(gPeakList2Panel);
    return 0;
}

} // namespace

// ---------------------------------------------------------------- registration and the file writer

void registerCalibrationCallbacks() {
    ui::registerControlCallback("CalibrationCalculate_Callback", CalibrationCalculate_Callback);
    ui::registerControlCallback("CalibrationApply_Callback", CalibrationApply_Callback);
    ui::registerControlCallback("Calibration_Callback", Calibration_Callback);
    ui::registerControlCallback("CalibrationSaveCalibrationAsCSV_callback",
                                CalibrationSaveCalibrationAsCSV_callback);
    ui::registerControlCallback("CalibrationIndex_Callback", CalibrationIndex_Callback);
    ui::registerControlCallback("GoToSelectedPeak_Callback", GoToSelectedPeak_Callback);
    ui::registerControlCallback("RecalSpecial_callback", RecalSpecial_callback);
    ui::registerControlCallback("ABRecalculate_callback", ABRecalculate_callback);
}

void enableRecalButtons(bool enable) {
    // Without a panel there is nothing to dim, so this may be called before the panel is loaded.
    if (gCalibrationPanel <= 0)
        return;
    const bool dimmed = !enable;
    ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_RECAL_SINGLE, dimmed);
    ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_RECAL_MULTIPLE, dimmed);
}

// ---------------------------------------------------------------- the fit

int CalibrationCalculate_Callback(int panel, int control, int event, void* /*callbackData*/,
                                  int /*eventData1*/, int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT || control != CALIBRATE_CALCULATE)
        return 0;
    return calculateCalibration(panel);
}

int calculateCalibration(int panel) {
    SpectrumRecord* record = currentSpectrumRecord();
    if (record == nullptr)
        return 0;
    // The absolute value is tested, so a negative voltage passes. The test comes before the table
    // or any control is touched, so a refusal leaves the panel as it was.
    if (std::fabs(record->trapVoltage) < kFitMinimumTrapVoltage) {
        ui::messagePopup(kTrapPlateTitle, kTrapPlateText);
        return 0;
    }
    std::vector<CalibrationRow> rows = readCalibrationRows(panel, CALIBRATE_TABLE);
    // The record takes the row count before the fit, so it is changed even when the fit then
    // fails.
    record->calibrantCount = static_cast<std::int64_t>(rows.size());
    // The Recal buttons write the panel's terms into files; they stay dimmed until Apply has
    // stored the new ones.
    enableRecalButtons(false);

    // A walking calibration has no single pair of terms to show. Its results are put into the
    // rows, the whole table is rewritten, and the A and B controls stay as they are.
    if (ui::ctrlInt(panel, CALIBRATE_WALKING) != 0) {
        walkingPreview(rows, ui::ctrlInt(panel, CALIBRATE_WALKTERMS), record->trapVoltage);
        writeCalibrationRows(panel, CALIBRATE_TABLE, rows);
        ui::setCtrlDimmed(panel, CALIBRATE_APPLY, false);
        return 0;
    }

    PopupSink sink;
    double a = 0.0;
    double b = 0.0;
    // When the fit fails, the terms on the panel and the state of Apply are left alone. The return
    // value is 0 either way.
    if (fitTwoTermCalibration(rows, record->trapVoltage, sink, a, b) != 0)
        return 0;
    showTwoTermFit(panel, a, b, record->trapVoltage);
    return 0;
}

void showTwoTermFit(int panel, double a, double b, double trapVoltage) {
    ui::setCtrlVal(panel, CALIBRATE_ATERM, a);
    ui::setCtrlVal(panel, CALIBRATE_BTERM, b);
    // The field is A in other units. Calibration_Callback keeps the two controls in step with the
    // same factor, multiplying one way and dividing the other.
    ui::setCtrlVal(panel, CALIBRATE_B, a * kTeslaPerCalA);
    ui::setCtrlVal(panel, CALIBRATE_TRAPS, trapVoltage);
    Update_Calibration(panel, a, b);
    ui::setCtrlDimmed(panel, CALIBRATE_APPLY, false);
}

void Update_Calibration(int panel, double a, double b) {
    // The record set explicitly goes before that of the current slot; with neither, the errors are
    // worked out at a voltage of 0.
    const SpectrumRecord* record = gCurrentRecord != nullptr ? gCurrentRecord : currentSpectrumRecord();
    const double v = record != nullptr ? record->trapVoltage : 0.0;
    // The rows are those of the calibration panel whatever panel is passed; only the RMS goes to
    // panel. Another panel can thus show a fit of the same table.
    std::vector<CalibrationRow> rows = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
    const double rms = applyTwoTermToRows(rows, a, b, v);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Vector entry 0 is table row 1. Only columns 4 and 5 are written, which leaves numbers,
        // frequencies and theoretical masses untouched.
        const int row = static_cast<int>(r) + 1;
        ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 4, rows[r].measured);
        ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 5, rows[r].errorPpm);
    }
    ui::setCtrlVal(panel, CALIBRATE_RMS, rms);
}

// ---------------------------------------------------------------- apply

int CalibrationApply_Callback(int /*panel*/, int control, int event, void* /*callbackData*/,
                              int /*eventData1*/, int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT || control != CALIBRATE_APPLY)
        return 0;
    ui::setWaitCursor(true);
    // The Kendrick panel reopens where it stands now after the analysis runs again.
    if (SpectrumRecord* record = currentSpectrumRecord(); record != nullptr && gKendrickPanel >= 0) {
        int top = 0;
        int left = 0;
        // Both coordinates must be read before either is stored, so a failed read keeps the
        // earlier pair together.
        if (ui::getPanelTop(gKendrickPanel, top) == ui::UIE_OK &&
            ui::getPanelLeft(gKendrickPanel, left) == ui::UIE_OK) {
            record->kendrickPanelTop = top;
            record->kendrickPanelLeft = left;
        }
    }
    // This must follow the saving of the panel position, because the Kendrick analysis is run
    // again inside the call.
    ApplyCalibration(gCalibrationPanel, 0, 1);
    ui::setWaitCursor(false);
    return 0;
}

int ApplyCalibration(int panel, int walkSubMode, int refresh) {
    SpectrumRecord* record = currentSpectrumRecord();
    if (record == nullptr)
        return 0;
    const int slot = gCurrentSlot;
    // The terms come from the calibration panel's controls, not from the last fit. The panel
    // argument names the table's panel in the walking case and the one made active at the end.
    const double a = ui::ctrlDouble(gCalibrationPanel, CALIBRATE_ATERM);
    const double b = ui::ctrlDouble(gCalibrationPanel, CALIBRATE_BTERM);
    const int walking = ui::ctrlInt(gCalibrationPanel, CALIBRATE_WALKING);
    const int terms = ui::ctrlInt(gCalibrationPanel, CALIBRATE_WALKTERMS);
    const int points = ui::ctrlInt(gCalibrationPanel, CALIBRATE_POINTS);
    // Once applied, the same terms need not be applied again; a new fit or an edited term lights
    // the button up.
    ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_APPLY, true);

    // With fewer than two regions a walking calibration is the two-term law.
    const int regions = points + 1 - terms;
    // Each region spans as many neighbouring calibrants as there are terms. 6 points with 3 terms
    // give 6 + 1 - 3 = 4 regions and a walking calibration; 3 points with 3 terms give 1 and fall
    // to the two-term branch even with Walking on.
    if (walking != 0 && regions >= 2) {
        // A refused walking calibration ends here, before the Kendrick analysis is run again. The
        // caller gets 0 as it would on success.
        if (applyWalking(*record, panel, slot, walkSubMode, refresh, a, b, terms, points, regions) != 0)
            return 0;
    } else {
        record->calType = kCalTwoTerm;
        record->calA = a;
        record->calB = b;
        // The region count and the regions are cleared together, so no walking data is left beside
        // a two-term type.
        record->walkRegionCount = 0;
        record->calApplied = 1;
        record->walkRegions = {};
        // Recalibrating a file takes A and B alone, which is the whole of a two-term calibration
        // but not of a walking one. The walking branch therefore does not enable the buttons.
        enableRecalButtons(true);
        if (refresh != 0) {
            // Zero regions and zero terms ask for the two-term law.
            Update_PeaklistNew(a, b, 0, 0, slot);
            refreshAfterApply(slot);
        }
    }

    // The Kendrick analysis is run again on the new m/z values.
    rerunKendrickAnalysis();
    ui::setActivePanel(panel);
    if (gPeakList2Panel > 0)
        ui::displayPanel(gPeakList2Panel);
    return 0;
}

// ---------------------------------------------------------------- the panel's general controls

int Calibration_Callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                         int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    SpectrumRecord* record = currentSpectrumRecord();
    if (record == nullptr)
        return -1;
    switch (control) {
    case CALIBRATE_B:
        // The field was edited, so A follows by division; with the factor applied the other way in
        // the A case, the two controls keep describing one value.
        ui::setCtrlVal(panel, CALIBRATE_ATERM, ui::ctrlDouble(panel, CALIBRATE_B) / kTeslaPerCalA);
        ui::setCtrlDimmed(panel, CALIBRATE_APPLY, false);
        return 0;
    case CALIBRATE_TRAPS: {
        const double v = ui::ctrlDouble(panel, CALIBRATE_TRAPS);
        // A voltage too near zero is refused before it reaches the record, which keeps its old
        // one.
        if (std::fabs(v) < kEntryMinimumTrapVoltage) {
            ui::messagePopup("Error : Trap Plates must be non zero",
                             "Trap plates will not be set to zero. Command aborted");
            return 0;
        }
        // The voltage goes into the record at once, unlike A and B, which wait for Apply.
        // Calculate reads it from there. The cases below then run on purpose: the field is
        // refreshed from A and Apply is offered.
        record->trapVoltage = v;
        [[fallthrough]];
    }
    case CALIBRATE_ATERM:
        ui::setCtrlVal(panel, CALIBRATE_B, ui::ctrlDouble(panel, CALIBRATE_ATERM) * kTeslaPerCalA);
        [[fallthrough]];
    case CALIBRATE_BTERM:
        ui::setCtrlDimmed(panel, CALIBRATE_APPLY, false);
        // The terms on the panel are no longer the applied ones, so they must not be written into
        // files yet.
        enableRecalButtons(false);
        return 0;
    case CALIBRATE_INPUT: {
        const int row = activeRow(panel);
        if (row == 0)
            return 0;
        const double t = ui::ctrlDouble(panel, CALIBRATE_INPUT);
        ui::setTableCellVal(panel, CALIBRATE_TABLE, row, 3, t);
        // Only this row's error is worked out again, against its measured m/z in column 4. The
        // terms and the RMS wait for the next Calculate.
        ui::setTableCellVal(panel, CALIBRATE_TABLE, row, 5, ppmError(cell(panel, row, 4), t));
        return 0;
    }
    case CALIBRATE_SORT:
        SortPanelTable(panel, CALIBRATE_TABLE);
        return 0;
    case CALIBRATE_DELETE: {
        const int row = activeRow(panel);
        if (row == 0)
            return 0;
        // The question names the peak, the deletion uses the row: with peak 12 in row 3, the user
        // is asked about 12 and row 3 goes.
        const int k = numberOfRow(panel, row);
        if (ui::confirmPopup("Calibration", os::formatC("Delete Peak Number %i ?", k)) == 0)
            return 0;
        ui::deleteTableRows(panel, CALIBRATE_TABLE, row, 1);
        // The point count has to follow the rows, because ApplyCalibration derives the number of
        // regions from it.
        ui::setCtrlVal(panel, CALIBRATE_POINTS, ui::ctrlInt(panel, CALIBRATE_POINTS) - 1);
        return 0;
    }
    case CALIBRATE_CLOSE:
        ui::disableExtendedMouseEvents(panel, CALIBRATE_TABLE);
        enableRecalButtons(false);
        ClearCalibrationPanel(panel, CALIBRATE_TABLE);
        ui::setCtrlVal(panel, CALIBRATE_POINTS, 0);
        // The panel is hidden, not discarded, so its handle stays valid for the next filling of
        // the table.
        ui::hidePanel(panel);
        return 0;
    case CALIBRATE_LOAD: {
        int rows = 0;
        ui::getNumTableRows(panel, CALIBRATE_TABLE, rows);
        int count = 0;
        std::vector<double> masses;
        if (OpenCalFile(count, masses, kCalibrationLoadRoom) < 0)
            return -1;
        // The row count was taken before the dialog and limits how many rows are given a mass.
        AssignTheor_toCalPanel(count, masses, rows, *record);
        return 0;
    }
    case CALIBRATE_SAVE: {
        std::vector<double> theoreticals;
        for (const CalibrationRow& row : readCalibrationRows(panel, CALIBRATE_TABLE))
            theoreticals.push_back(row.theoretical);
        std::string path;
        if (!chooseFileToWrite(path, "Select a file to save the theoretical masses", "*.ref"))
            return 0;
        if (writeReferenceMassFile(path, theoreticals) != 0)
            showFileWriteError(path, os::lastWriteFailureCause());
        return 0;
    }
    case CALIBRATE_RECAL_SINGLE: {
        if (ui::confirmPopup("Do you want to recalibrate the current file?", "Recalibrate current file?") ==
            0)
            return 0;
        recalibrateFile(record->path, ui::ctrlDouble(panel, CALIBRATE_ATERM),
                        ui::ctrlDouble(panel, CALIBRATE_BTERM));
        return 0;
    }
    case CALIBRATE_RECAL_MULTIPLE: {
        // The current file is asked about first, and the answer holds even if no other files are
        // then chosen.
        const int current = ui::confirmPopup("Do you want to recalibrate the current file as well?",
                                             "Recalibrate current file?");
        int count = 0;
        std::vector<std::string> files;
        const int status = MultiFileSelectPopupinThread(
            "", "*.dat", "*.dat", "Select ORVEX / Trevalon files to recalibrate.", 0, 0, 1, count, files);
        // The terms are read once, after the dialogs, so every file of the batch gets the same
        // pair.
        const double a = ui::ctrlDouble(panel, CALIBRATE_ATERM);
        const double b = ui::ctrlDouble(panel, CALIBRATE_BTERM);
        if (current != 0)
            recalibrateFile(record->path, a, b);
        if (status == ui::VAL_EXISTING_FILE_SELECTED)
            for (const std::string& file : files)
                recalibrateFile(file, a, b);
        return 0;
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- CSV, table clicks, go to peak

int CalibrationSaveCalibrationAsCSV_callback(int panel, int control, int event, void* /*callbackData*/,
                                             int /*eventData1*/, int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT || control != CALIBRATE_SAVECSV)
        return 0;
    const std::vector<CalibrationRow> rows = readCalibrationRows(panel, CALIBRATE_TABLE);
    const bool walking = ui::ctrlInt(panel, CALIBRATE_WALKING) != 0;
    std::string path;
    if (!chooseFileToWrite(path, "Select a file to save the calibration table", "*.csv"))
        return 0;
    const SpectrumRecord* current = currentSpectrumRecord();
    // With no current spectrum a default record takes its place, so the table can still be
    // exported.
    const SpectrumRecord none;
    if (writeCalibrationText(path,
                             calibrationTableCsv(rows, walking, current != nullptr ? *current : none)) != 0)
        showFileWriteError(path, os::lastWriteFailureCause());
    return 0;
}

int CalibrationIndex_Callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                              int /*eventData2*/) {
    // The table's mouse events are switched on when it is filled. A click copies the row's
    // theoretical m/z into the entry field, and a value entered there goes back to the active row.
    if (event != ui::EVENT_LEFT_MOUSE_UP || control != CALIBRATE_TABLE)
        return 0;
    const int row = activeRow(panel);
    if (row != 0)
        ui::setCtrlVal(panel, CALIBRATE_INPUT, cell(panel, row, 3));
    return 0;
}

int GoToSelectedPeak_Callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                              int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT || control != CALIBRATE_GOTO)
        return 0;
    // The numbers of the table name peaks of the list that filled it.
    if (!makePeakListOfPanelCurrent(panel))
        return 0;
    // The record is fetched only after the panel's own peak list has been made current; fetched
    // earlier, it could belong to another spectrum.
    const int row = activeRow(panel);
    const SpectrumRecord* record = currentSpectrumRecord();
    if (row == 0 || record == nullptr || gPeakList2Panel <= 0)
        return 0;
    const int k = numberOfRow(panel, row);
    int items = 0;
    ui::getNumListItems(gPeakList2Panel, PEAKLIST2_NUMBER, items);
    // The number must fit the peak count, the peaks really held and the rows of the list, since
    // these may differ. Peak 7 is then list index 6.
    if (k < 1 || k > record->peakCount || k > static_cast<int>(record->peaks.size()) || k > items)
        return 0; // names no peak of the list
    ui::setActiveCtrl(gPeakList2Panel, PEAKLIST2_NUMBER);
    ui::setCtrlIndex(gPeakList2Panel, PEAKLIST2_NUMBER, k - 1);
    return 0;
}

// ---------------------------------------------------------------- Recalibrate Special

int RecalSpecial_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                          int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    if (control == RECALSPEC_CANCEL) {
        ui::hidePanel(panel);
        return 0;
    }
    if (control != RECALSPEC_APPLY)
        return 0;
    const int s = ui::ctrlInt(panel, RECALSPEC_SOURCE);
    const int t = ui::ctrlInt(panel, RECALSPEC_TARGET);
    // The panel closes before the choices are checked, so a refused choice closes it as well.
    ui::hidePanel(panel);
    if (s == t)
        return 0;
    if (s < 0 || s >= kSpectrumSlotCount || t < 0 || t >= kSpectrumSlotCount) {
        ui::messagePopup("Panel not Available", "Panel choice is too large");
        return -1;
    }
    SpectrumSlot& source = gSpectrumSlots[static_cast<std::size_t>(s)];
    SpectrumSlot& target = gSpectrumSlots[static_cast<std::size_t>(t)];
    // Both slots need a spectrum: one to give the calibration, one to take it.
    if (source.inUse == 0 || target.inUse == 0) {
        ui::messagePopup("Panel not available.", "Specified panel is not active.");
        return -1;
    }
    const SpectrumRecord& from = source.spectrum;
    SpectrumRecord& to = target.spectrum;
    // The terms and the type are copied, the trap-plate voltage is not: the target keeps its own.
    to.calA = from.calA;
    to.calB = from.calB;
    to.calType = from.calType;
    // A walking type needs its regions: the target gets its own copy of them.
    if (from.calType == kCalWalking || from.calType == kCalWalkingQuick) {
        to.walkRegions = from.walkRegions.clone();
        to.walkRegionCount = from.walkRegionCount;
        to.walkRegionCountCopy = from.walkRegionCountCopy;
        to.walkTerms = from.walkTerms;
    }
    // Slot and record are switched together, because some functions look at gCurrentRecord first
    // and others go by the slot. From here on the target is the current spectrum.
    gCurrentSlot = t;
    gCurrentRecord = &to;
    redrawSlot(t);
    return 0;
}

// ---------------------------------------------------------------- A/B Recalculate

int ABRecalculate_callback(int panel, int control, int event, void* /*callbackData*/, int /*eventData1*/,
                           int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // The control is set back to 0 before anything can return early, so it is ready for the next
    // press.
    ui::setCtrlVal(panel, control, 0);
    if (!makePeakListCurrent(panel))
        return 0;
    const SpectrumRecord* record = currentSpectrumRecord();
    if (record == nullptr)
        return 0;
    // The text goes through "%s", so a percent sign in it is not taken as a format. The record is
    // only read.
    os::trace("%s", abRecalculateTrace(*record).c_str());
    return 0;
}

void ClearCalibrationPanel(int panel, int table) {
    // Deletion starts at row 1, and the count of -1 stands for all rows from there on.
    ui::deleteTableRows(panel, table, 1, -1);
}
