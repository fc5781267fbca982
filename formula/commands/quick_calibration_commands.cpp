/*
 * Turns the checked members of a Kendrick series into calibrants and rebuilds the calibration
 * table from them. Both button callbacks first assign the chosen formula candidate, which puts the
 * theoretical m/z that later steps start from into MOLECALUNO_THEORMASS. The replace road then
 * runs the shared table build against a CH2 ladder; the add road joins table rows and series
 * members in the record's calibrant array, marks the peaks and refills the table from the marks.
 * Both finish in finishCommand, which may open a calculator for the next series. The steps share
 * the record, the global panel handles and gPeakSearchEnd.
 */
#include "formula/commands/quick_calibration_commands.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formula/commands/calculator_values.h"
#include "formula/commands/element_limit_pages.h"
#include "formula/commands/formula_calculator_commands.h"
#include "formula/commands/hit_assignment_commands.h"
#include "formula/commands/kendrick_commands.h"
#include "formula/quick_calibration.h"
#include "peaks/commands/calibration_panel.h"
#include "peaks/commands/calibration_table.h"
#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"
#include "program/peaks_state.h"
#include "program/program_handles.h"
#include "program/setting_definitions.h"
#include "program/settings_state.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"

#include "panels/Formula Calculator2.h"
#include "panels/roroziri.h"

namespace {

// The caps of user elements 1 and 2 when the chosen candidate is assigned again.
constexpr int kUserElementCap = 10000;
// Peaks with a theoretical m/z at or below this are not calibrants of the rebuilt table.
constexpr double kMinTheoreticalMz = 0.1;

// A handle of 0 or below counts as no panel.
bool loaded(int panel) {
    return panel > 0;
}

// An unloaded panel or a failed query counts as an empty list, so loops over the result simply do
// not run.
int listCount(int panel, int control) {
    int count = 0;
    if (!loaded(panel) || ui::getNumListItems(panel, control, count) != ui::UIE_OK)
        return 0;
    return count;
}

// Table rows are numbered from 1, so callers loop up to and including this count. An unloaded or
// unreadable table gives 0, like an empty one.
int tableRows(int panel, int control) {
    int rows = 0;
    if (!loaded(panel) || ui::getNumTableRows(panel, control, rows) != ui::UIE_OK)
        return 0;
    return rows;
}

// The upper bound for peak indexes that come from lists and tables. It takes the smaller of
// peakCount and the array's length, and not less than 0: a peakCount of 500 with 480 stored peaks
// gives 480.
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
    // A floating value is rounded to the nearest integer, halves away from zero, so 41.6 gives 42.
    // NaN, infinity and values of other types end as -1.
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
        // A checked row without a usable value still adds -1, so callers test the range before
        // they use an entry as an index.
        if (ui::isListItemChecked(gKendrickPanel, KENDRICK_NUMBER, row, checked) == ui::UIE_OK && checked)
            peaks.push_back(rowValue(gKendrickPanel, KENDRICK_NUMBER, row));
    }
    return peaks;
}

// The theoretical m/z of -1.0 lies below kMinTheoreticalMz, so a cleared peak also fails the mass
// test of the table filler.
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
    // With the sort switch on, the row's place in the list is not used as the candidate's
    // position; the value stored in the row is. A row without a value gives -1, and then nothing
    // is assigned.
    if (position >= 0 && ui::ctrlInt(panel, MOLECALUNO_SORT) != 0)
        position = rowValue(panel, MOLECALUNO_FORMULA, position);
    // Read before the list is cleared below, because the search is still told how many lines it
    // held.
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
    // The handle is tested again because the panel may already be gone; hiding keeps it loaded.
    if (process != 0 && loaded(panel))
        ui::hidePanel(panel);
    if (loaded(gKendrickPanel))
        ui::displayPanel(gKendrickPanel);
    if (loaded(gCalibrationPanel))
        ui::setActivePanel(gCalibrationPanel);
    ui::setWaitCursor(false);
    if (findNext == 0 || !loaded(gKendrickPanel))
        return;
    // The order matters: the next series has to be selected before the quick calibration opens a
    // calculator on it.
    runKendrickButton(gKendrickPanel, KENDRICK_NEXTMAX);
    runKendrickButton(gKendrickPanel, KENDRICK_QUICKCAL);
    // The global handle is read afresh, since the calculator opened just above need not be the
    // panel this command started on.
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
    // The question is asked only while the add button is visible. Declining leaves before the
    // record or a control has been changed.
    if (addVisible && ui::confirmPopup("This action will remove all current values from calibration table.",
                                       "Press Yes to continue and remove all values.") == 0)
        return -1;
    // The switches are read before any work starts, because finishCommand may hide this calculator
    // and write findNext and cls into another one.
    const int process = ui::ctrlInt(panel, MOLECALUNO_PROCESS);
    const int findNext = ui::ctrlInt(panel, MOLECALUNO_FINDNEXT);
    const int cls = ui::ctrlInt(panel, MOLECALUNO_CLS);

    record.calibrantCount = 0;
    // Must come before the table build, which takes the foot of its ladder from
    // MOLECALUNO_THEORMASS.
    assignChosenCandidate(panel, record);
    // Walking -1 with apply 0 makes the fit stage do nothing, and replace 1 drops the earlier
    // check marks and calibrant marks first.
    const int built = FinishQuickCalNew(-1, 0, 0, 1, record);
    finishCommand(panel, process, findNext, cls);
    // FinishQuickCalNew reports success as 0, while this function reports it as 1.
    return built == 0 ? 1 : 0;
}

} // namespace

namespace {

// The three forms of the table build.
enum class QuickCalForm {
    Matched, // FinishQuickCalNew: the ladder matched to the table
    Merged,  // FinishQuickCal: the table's former theoretical masses with the ladder
    Kept,    // FinishQuickCal44: flagged peaks kept, the ladder matched to nothing
};

// The theoretical masses of the calibration table's rows (column 3).
std::vector<double> tableTheoreticalMasses() {
    std::vector<double> masses;
    const int rows = tableRows(gCalibrationPanel, CALIBRATE_TABLE);
    for (int row = 1; row <= rows; ++row) {
        double m = 0.0;
        // A row whose cell cannot be read is skipped, so the result can be shorter than the table.
        if (ui::getTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 3, m) == ui::UIE_OK)
            masses.push_back(m);
    }
    return masses;
}

// The common body of the three public builds. It carries the series over as check marks in the
// peak list, lets a filler make table rows from that list, and, except for Kept, matches those
// rows to theoretical masses and removes the unmatched ones. The result is 0 when the table was
// built and -1 when a step refused.
int finishQuickCal(QuickCalForm form, int walking, int mode, int apply, int replace, SpectrumRecord& record) {
    if (listCount(gKendrickPanel, KENDRICK_NUMBER) < 2)
        return -1;
    if (loaded(gCalibrationPanel)) {
        ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_RECAL_SINGLE, true);
        ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_RECAL_MULTIPLE, true);
    }
    // Clearing comes before the series is checked below; the other way round it would wipe the new
    // check marks as well. Without replace, earlier checks stay and the series is added to them.
    if (replace != 0 && form != QuickCalForm::Kept) {
        const int listed = listCount(gPeakList2Panel, PEAKLIST2_NUMBER);
        for (int row = 0; row < listed; ++row)
            ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, row, false);
        for (int i = 0; i < peaksHeld(record); ++i)
            clearCalibrantMark(record.peaks[static_cast<std::size_t>(i)]);
    }
    const int listed = listCount(gPeakList2Panel, PEAKLIST2_NUMBER);
    // A peak index doubles as the row in the peak list, both counted from 0, so it has to lie
    // inside the list as well as the record.
    for (const int peak : checkedSeriesPeaks())
        if (peak >= 0 && peak < listed && peak < peaksHeld(record))
            ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, peak, true);

    const int calculator = gFormulaSinglePanel;
    const double base = loaded(calculator) ? ui::ctrlDouble(calculator, MOLECALUNO_THEORMASS) : -1.0;
    // Written as a negated comparison so that NaN is refused along with negative values. The -1.0
    // that stands for an unloaded calculator also ends here, so the reads of the calculator
    // further down need no check of their own.
    if (!(base >= 0.0))
        return -1;
    gPeakSearchEnd = static_cast<float>(record.pickEndMz);
    // The ladder stops at the lower limit: an upper mass of 1200 with a pick end of 800 gives 800.
    // The pick end has passed through a float, so its last digits may differ from pickEndMz.
    const double top =
        std::min(ui::ctrlDouble(calculator, MOLECALUNO_UPMASS), static_cast<double>(gPeakSearchEnd));
    std::vector<double> ladder = ch2Ladder(base, top);

    int rows = 0;
    if (form == QuickCalForm::Kept) {
        // The filler works on a copy here, and the record's calibrantCount is not set again on
        // this path.
        SpectrumRecord copy = record;
        if (FillCalTable44(gPeakList2Panel, rows, 0, 0, copy) == -1)
            return -1;
    } else {
        // The table's masses have to be read before FillCalTableNew runs, because the merge wants
        // those of the table as it was.
        if (form == QuickCalForm::Merged)
            ladder = mergeLadderWithTable(ladder, tableTheoreticalMasses());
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
        // Both settings are put back straight after the matching; a return added between the
        // change and this point would leave the user's values overwritten.
        gAutoCalMassErrorLimit = limit;
        gAutoCalUnits = units;
        // The count is taken after unmatched rows are removed, so it covers only calibrants that
        // kept a place in the table.
        record.calibrantCount = RemoveUnassignedCalPeaks();
    }
    applyQuickCalFitStage(walking, mode, apply);

    if (ui::ctrlInt(calculator, MOLECALUNO_PROCESS) != 0)
        ui::hidePanel(calculator);
    if (loaded(gCalibrationPanel))
        ui::displayPanel(gCalibrationPanel);
    return 0;
}

// The arrays of the calibrant list at least n entries long, their entries kept.
void ensureCalibrantRoom(SpectrumRecord& record, std::size_t n) {
    // Arrays grow but never shrink. With 3 entries and n = 5, entries 0 to 2 are copied and 3 and
    // 4 start as zeros; an n of 0 changes nothing.
    if (record.calibrants.size() < n) {
        auto grown = sig::Array<CalibrantRecord>::zeros(n);
        std::copy(record.calibrants.begin(), record.calibrants.end(), grown.begin());
        record.calibrants = grown;
    }
    // Tested apart from the calibrants, because either array may be the shorter one.
    if (record.calibrantPeakIndexes.size() < n) {
        auto grown = sig::Array<std::int64_t>::zeros(n);
        std::copy(record.calibrantPeakIndexes.begin(), record.calibrantPeakIndexes.end(), grown.begin());
        record.calibrantPeakIndexes = grown;
    }
}

} // namespace

int FinishQuickCalNew(int walking, int mode, int apply, int replace, SpectrumRecord& record) {
    // A replace value of 0 keeps earlier check marks, so the new table can hold more than the
    // current series.
    return finishQuickCal(QuickCalForm::Matched, walking, mode, apply, replace, record);
}

int FinishQuickCal(int walking, int mode, int apply, int replace, SpectrumRecord& record) {
    return finishQuickCal(QuickCalForm::Merged, walking, mode, apply, replace, record);
}

int FinishQuickCal44(int walking, int mode, int apply, int replace, SpectrumRecord& record) {
    return finishQuickCal(QuickCalForm::Kept, walking, mode, apply, replace, record);
}

int PopulateNewDataFromKendrickTable() {
    SpectrumRecord* record = currentOpenRecord();
    if (record == nullptr)
        return -1;
    // The replace argument has no effect in this form, which skips the clearing step in any case.
    return FinishQuickCal44(-1, 0, 0, 0, *record);
}

// Walking and apply are independent switches: walking only sets controls, while apply alone
// decides whether the abundance weight is touched. With walking -1 and apply 0 the mode is
// ignored.
void applyQuickCalFitStage(int walking, int mode, int apply) {
    const int panel = gCalibrationPanel;
    if (!loaded(panel))
        return;
    if (walking != -1) {
        ui::setCtrlVal(panel, CALIBRATE_WALKING, walking);
        if (mode == 1 || mode == 3)
            ui::setCtrlVal(panel, CALIBRATE_WALKTERMS, 2);
        else if (mode == 2 || mode == 4)
            ui::setCtrlVal(panel, CALIBRATE_WALKTERMS, 3);
    }
    if (apply == 0)
        return;
    // The fit and its application are not started here: Calculate and Apply have their own
    // callbacks, and the panel's general handling has nothing to do for either.
    if (mode == 2) {
        ui::setCtrlVal(panel, CALIBRATE_ABUNDWEIGHT, 1);
        // The weight is set before this call, so that the control already holds 1 when the
        // calibration is applied.
        ApplyCalibration(panel, 2, 1);
    } else {
        ui::setCtrlVal(panel, CALIBRATE_ABUNDWEIGHT, 0);
    }
}

// Entries are written from index 0 on, over whatever the arrays held, so this has to run before
// the Kendrick filler, which continues at the returned count. Number counts from 1 and peakIndex
// from 0: a row with Number 12 gives peakIndex 11. Rows are not checked against the record here;
// the add command drops those that name no peak.
int FillInCalibrantIndexesFromCalTable(SpectrumRecord& record, int panel, int table) {
    const int rows = tableRows(panel, table);
    ensureCalibrantRoom(record, static_cast<std::size_t>(rows));
    for (int row = 1; row <= rows; ++row) {
        int number = 0;
        CalibrantRecord e;
        ui::getTableCellVal(panel, table, row, 1, number);
        ui::getTableCellVal(panel, table, row, 2, e.frequency);
        ui::getTableCellVal(panel, table, row, 3, e.theoreticalMz);
        ui::getTableCellVal(panel, table, row, 4, e.measuredMz);
        e.peakIndex = number - 1;
        record.calibrants[static_cast<std::size_t>(row - 1)] = e;
        record.calibrantPeakIndexes[static_cast<std::size_t>(row - 1)] = number - 1;
    }
    return rows;
}

// Works from the calculator's theoretical mass, so the candidate has to be assigned first. Each
// member gets its own homologue of that one mass, chosen by the member's measured m/z.
int FillInCalibrantIndexesFromKendrick(SpectrumRecord& record, int firstFree, int calculatorPanel,
                                       int /*kenIndexControl*/, int /*oddEvenControl*/, int theorMassControl,
                                       int /*massAccuracyControl*/, int kendrickPanel, int listControl) {
    // A negative start is taken as 0, since next is used as an array index.
    int next = std::max(firstFree, 0);
    double theoretical = -1.0;
    if (loaded(calculatorPanel))
        ui::getCtrlVal(calculatorPanel, theorMassControl, theoretical);
    const int rows = listCount(kendrickPanel, listControl);
    for (int row = 0; row < rows; ++row) {
        bool checked = false;
        if (ui::isListItemChecked(kendrickPanel, listControl, row, checked) != ui::UIE_OK || !checked)
            continue;
        const int p = rowValue(kendrickPanel, listControl, row);
        // Skipped rows do not advance next, so the new entries stay without gaps.
        if (p < 0 || p >= peaksHeld(record))
            continue;
        const PeakRecord& peak = record.peaks[static_cast<std::size_t>(p)];
        CalibrantRecord e;
        e.peakIndex = p;
        e.frequency = peak.frequency;
        e.measuredMz = peak.mz;
        // Without a chosen candidate the series members have no theoretical m/z.
        e.theoreticalMz = theoretical > 0.0 ? ch2HomologueNear(peak.mz, theoretical) : -1.0;
        // The entry at index next needs next + 1 places. When the caller has sized the arrays for
        // table and series together, nothing is copied here.
        ensureCalibrantRoom(record, static_cast<std::size_t>(next) + 1);
        record.calibrants[static_cast<std::size_t>(next)] = e;
        record.calibrantPeakIndexes[static_cast<std::size_t>(next)] = p;
        ++next;
    }
    return next;
}

// Works from the marks on the peaks, not from the calibrant array, so the peaks have to be marked
// before the call. Existing rows are kept; callers that want a fresh table wipe it first.
int FillCalibrationTableInfoFromSpectrum(SpectrumRecord& record, int panel, int table, int flag) {
    if (!loaded(panel))
        return 0;
    int row = tableRows(panel, table);
    const int first = row;
    for (int i = 0; i < peaksHeld(record); ++i) {
        const PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        // The negated comparison also passes over a NaN mass. With flag 0 a flagged peak is listed
        // whatever its theoretical m/z, even -1.0.
        if (p.calibrantFlag == 0 || (flag != 0 && !(p.theoreticalMz > kMinTheoreticalMz)))
            continue;
        ui::insertTableRows(panel, table, -1, 1);
        ++row;
        // Number is the peak index plus one; the functions that read column 1 back subtract it
        // again.
        ui::setTableCellVal(panel, table, row, 1, i + 1);
        ui::setTableCellVal(panel, table, row, 2, p.frequency);
        ui::setTableCellVal(panel, table, row, 3, p.theoreticalMz);
        ui::setTableCellVal(panel, table, row, 4, p.mz);
        ui::setTableCellVal(panel, table, row, 5, 0.0);
        ui::setTableCellVal(panel, table, row, 6, p.abundance);
        ui::setTableCellVal(panel, table, row, 7, p.relAbundance);
        ui::setTableCellVal(panel, table, row, 8, p.sn);
    }
    // Only rows added by this call are counted: a table that grows from 3 to 8 rows gives 5.
    const int inserted = row - first;
    ui::setCtrlVal(panel, CALIBRATE_POINTS, inserted);
    return inserted;
}

// The reverse of the table filler: it writes marks from rows. Peaks that no row names keep the
// marks they had, and two rows naming one peak leave the later row's mass but count twice.
int MarkAllCalibrantsFromCurrentCalTableAndAddCalMz(SpectrumRecord& record, int panel, int table) {
    const int rows = tableRows(panel, table);
    int flagged = 0;
    for (int row = 1; row <= rows; ++row) {
        int number = 0;
        double theoretical = 0.0;
        ui::getTableCellVal(panel, table, row, 1, number);
        ui::getTableCellVal(panel, table, row, 3, theoretical);
        // Number runs from 1 to the peak count inclusive, so the test comes before one is
        // subtracted for the index.
        if (number < 1 || number > peaksHeld(record))
            continue;
        PeakRecord& p = record.peaks[static_cast<std::size_t>(number - 1)];
        p.calibrantFlag = 1;
        p.theoreticalMz = theoretical;
        ++flagged;
    }
    return flagged;
}

// The rows come from the record alone, so values present only in the table are lost.
int RedrawCalibrationTable(SpectrumRecord& record, int panel, int table) {
    WipeCalibrationControl(panel, table);
    return FillCalibrationTableInfoFromSpectrum(record, panel, table, 1);
}

// The two numbers are simply added, with no check for overlap: a calibrantCount of 4 and 3 checked
// rows give 7.
int CountAllCalibrants(const SpectrumRecord& record, int panel, int list) {
    int checked = 0;
    const int rows = listCount(panel, list);
    for (int row = 0; row < rows; ++row) {
        bool on = false;
        if (ui::isListItemChecked(panel, list, row, on) == ui::UIE_OK && on)
            ++checked;
    }
    return static_cast<int>(record.calibrantCount) + checked;
}

int PopulateCalibrationTable(SpectrumRecord& record, int panel, int table) {
    // The count is held between 0 and the array's length, so that a count larger than the array
    // cannot lead past its end.
    const std::size_t named =
        std::min(record.calibrantPeakIndexes.size(),
                 static_cast<std::size_t>(std::max<std::int64_t>(record.calibrantPeakIndexCount, 0)));
    const int rows = tableRows(panel, table);
    std::vector<CalibrantRecord> entries;
    for (std::size_t k = 0; k < named; ++k) {
        const std::int64_t index = record.calibrantPeakIndexes[k];
        for (int row = 1; row <= rows; ++row) {
            int number = 0;
            ui::getTableCellVal(panel, table, row, 1, number);
            // Number counts from 1 and the named index from 0, so index 11 matches the row with
            // Number 12.
            if (number - 1 != index)
                continue;
            CalibrantRecord e;
            e.peakIndex = number - 1;
            ui::getTableCellVal(panel, table, row, 2, e.frequency);
            ui::getTableCellVal(panel, table, row, 3, e.theoreticalMz);
            ui::getTableCellVal(panel, table, row, 4, e.measuredMz);
            entries.push_back(e);
            // The first matching row wins, and later rows with the same Number are ignored. An
            // index named twice still gives two entries, and one that no row holds gives none.
            break;
        }
    }
    // The array is replaced as a whole, so former entries do not survive even when nothing
    // matched.
    record.calibrants = sig::Array<CalibrantRecord>::copyOf(entries.data(), entries.size());
    return static_cast<int>(entries.size());
}

int WipeCalibrationControl(int panel, int table) {
    // The deletion is skipped for an empty or unloaded table.
    if (tableRows(panel, table) > 0)
        ui::deleteTableRows(panel, table, 1, -1);
    return 0;
}

void PrintOutCalibrantIndexes(const SpectrumRecord& record) {
    const std::string text = calibrantIndexesText(record);
    // The text is passed as an argument rather than as the format, so a percent sign in it would
    // be printed as it stands.
    if (!text.empty())
        os::trace("%s", text.c_str());
}

int MarkNewCalibrantsFromMolCalUnoAndAddTheoryMz(const SpectrumRecord& record) {
    const int calculator = gFormulaSinglePanel;
    if (loaded(calculator)) {
        // Read as the older code did; nothing below uses them.
        [[maybe_unused]] const double mz = ui::ctrlDouble(calculator, MOLECALUNO_MZ);
        [[maybe_unused]] const double theoretical = ui::ctrlDouble(calculator, MOLECALUNO_THEORMASS);
        [[maybe_unused]] const double tolerance = ui::ctrlDouble(calculator, MOLECALUNO_MASS_ACCURACY);
    }
    std::vector<double> collected;
    // Rows that name no peak of the record are left out of the count.
    for (const int p : checkedSeriesPeaks())
        if (p >= 0 && p < peaksHeld(record))
            collected.push_back(record.peaks[static_cast<std::size_t>(p)].mz);
    return static_cast<int>(collected.size());
}

QuickCalibrationSettings freshQuickCalibrationSettings() {
    QuickCalibrationSettings settings;
    // When the panel cannot be loaded the default settings go back: sorting by error on and an
    // upper mass of 0.0.
    const int calculator = loadSettingPanel(0, "Formula Calculator2.uir", MOLECALUNO);
    if (calculator <= 0)
        return settings;
    // The preferences and the assignment read the calculator as the program's single-peak one.
    const int program = gFormulaSinglePanel;
    // From here until the handle is restored there must be no early return, or the program would
    // keep pointing at a panel that is about to be discarded.
    gFormulaSinglePanel = calculator;
    UseElementsPreferences(calculator);
    settings.formula = readSinglePeakCalculatorSettings(calculator);
    settings.sortByError = ui::ctrlInt(calculator, MOLECALUNO_SORT) != 0;
    settings.upMass = ui::ctrlDouble(calculator, MOLECALUNO_UPMASS);
    settings.hitAssignment = hitAssignmentOptionsFromPanels();
    // Restored before the temporary panel is discarded, so the global never names a discarded
    // panel.
    gFormulaSinglePanel = program;
    ui::discardPanel(calculator);
    return settings;
}

// Only displays a result: the candidate search and the table build of the button command are not
// run. Without a loaded calculator it returns at once, and neither the lists nor the calibration
// table are touched.
void showSeriesCalibration(SpectrumRecord& record, double theoreticalBase,
                           const std::vector<CalibrationRow>& rows, double inputMz) {
    const int panel = gFormulaSinglePanel;
    if (!loaded(panel))
        return;
    // Read first, because finishCommand may replace the calculator that holds these switches.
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
    // Runs after all rows have been unchecked, so that exactly the series members with a row and a
    // peak end up checked.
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
    // Shows the Kendrick panel, makes the calibration panel active and ends the wait cursor set
    // above.
    finishCommand(panel, process, findNext, cls);
}

// An outcome of -1 from the replacement means the user declined and is passed on; a build that
// failed still returns 0 but skips the fit.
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
        // Calculate comes first, because the apply step uses the fit it makes. By now
        // finishCommand has run, so with the next-series switch on another calculator may already
        // be open.
        calculateCalibration(gCalibrationPanel);
        ApplyCalibration(gCalibrationPanel, 0, 1);
    }
    return 0;
}

// Table rows and series members are first gathered in the record's calibrant array, then cleaned
// and written to the peaks as marks, and the table is refilled from those marks. The fit is not
// started.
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
    // Has to run before the Kendrick filler below, which reads the theoretical mass this leaves in
    // the calculator.
    assignChosenCandidate(panel, record);

    // The table's calibrants first, so that a peak named by both keeps the table's entry.
    const int n =
        tableRows(gCalibrationPanel, CALIBRATE_TABLE) + static_cast<int>(checkedSeriesPeaks().size());
    // Room for the largest possible result: 5 table rows and 4 checked members give 9 places.
    // Skipped members leave unused places at the end, which the count in filled excludes.
    record.calibrantPeakIndexCount = n;
    record.calibrantPeakIndexes = sig::Array<std::int64_t>::zeros(static_cast<std::size_t>(n));
    record.calibrants = sig::Array<CalibrantRecord>::zeros(static_cast<std::size_t>(n));
    const int fromTable = FillInCalibrantIndexesFromCalTable(record, gCalibrationPanel, CALIBRATE_TABLE);
    // Starts at fromTable, so the series entries follow the table's instead of overwriting them.
    const int filled = FillInCalibrantIndexesFromKendrick(
        record, fromTable, panel, MOLECALUNO_KENINDEX, MOLECALUNO_ODDEVEN, MOLECALUNO_THEORMASS,
        MOLECALUNO_MASS_ACCURACY, gKendrickPanel, KENDRICK_NUMBER);
    // The old marks go only after the table has been read into the array, and before the joined
    // list is marked; a calibrant dropped from the list thus keeps no mark.
    ClearCalibrantsFromSpectrum(record);

    // Only the filled part is copied, and the smaller bound keeps the end iterator inside the
    // array.
    std::vector<CalibrantRecord> entries(record.calibrants.begin(),
                                         record.calibrants.begin() +
                                             std::min<std::ptrdiff_t>(filled, std::ssize(record.calibrants)));
    // The cleaning works on this local vector, not on the record's array. Empty entries go before
    // the sort, which is given the number left.
    const int k = RemoveEmptyCalibrants(entries);
    SortCalibrantArrayIndex(entries, k);
    RemoveDuplicateCalibrants(entries);
    // Entries naming no peak of the record cannot be marked.
    std::erase_if(entries, [&](const CalibrantRecord& e) {
        return e.peakIndex < 0 || e.peakIndex >= peaksHeld(record);
    });
    record.calibrantCount = static_cast<std::int64_t>(entries.size());
    // The index list served only to gather the entries, so its count is reset here and the array
    // itself is emptied at the end.
    record.calibrantPeakIndexCount = 0;
    AssignPeaklistAsCalibrantsFromCalibrantArray(record, entries);

    // The table rebuilt from the marked peaks, in peak order.
    if (loaded(gCalibrationPanel)) {
        ui::processDrawEvents();
        // Wiped first because the filler appends; otherwise the old rows would remain above the
        // new ones.
        WipeCalibrationControl(gCalibrationPanel, CALIBRATE_TABLE);
        FillCalibrationTableInfoFromSpectrum(record, gCalibrationPanel, CALIBRATE_TABLE, 1);
        ui::processDrawEvents();
    }
    // Released only now that the calibrants live on as marks on the peaks, from which the table
    // was refilled.
    ReleaseCalibrantArray(record);
    record.calibrantPeakIndexes = {};

    // Called last, since with the next-series switch on it selects another series and changes the
    // checked rows read above.
    finishCommand(panel, process, findNext, cls);
    return 0;
}

// The strings are the keys by which the callbacks are bound, so renaming a C++ function does not
// change them.
void registerQuickCalibrationCallbacks() {
    ui::registerControlCallback("RecalKendrick_callback", RecalKendrick_callback);
    ui::registerControlCallback("AddKendrickSeries_callback", AddKendrickSeries_callback);
}
