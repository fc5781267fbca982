/*
 * Moves calibrants between the peak lists, the spectrum record and the calibration table, which
 * serves as the working store: its rows are read out as values, changed and written back. Column 1
 * ties a row to its peak, holding the peak's index plus one, and is checked against the peaks held
 * before it is used as an index. Auto calibration depends on a fixed order: reference masses are
 * read, matching peaks are ticked, the ticked peaks fill the table, and the masses are then
 * assigned to its rows. The mass error limit and its unit are shared settings used by both the
 * ticking and the assigning.
 */
#include "peaks/commands/calibration_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "peaks/commands/peak_list.h"
#include "platform/analysis/sorting.h"
#include "platform/os/c_locale.h"
#include "platform/os/trace.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"
#include "program/file_dialogs.h"
#include "program/program_handles.h"
#include "program/settings_state.h"
#include "program/spectrum_state.h"
#include "spectrum/calibration_law.h"

#include "panels/roroziri.h"

namespace {

// Seconds for which SortPanelTable leaves the table empty; shared by all tables and changed
// through setSortPanelTablePause.
double gSortPause = kSortPanelTablePause;

// Interval of the table's extended mouse events, which its click handler uses.
constexpr double kTableMouseInterval = 0.1;

// Peaks of a record that the peak list can name: peakCount, never more than it holds.
int peaksHeld(const SpectrumRecord& record) {
    // A count of 10 with 8 peaks stored gives 8, and a negative count gives 0, so every index
    // below the result can be used on peaks.
    return std::clamp<int>(record.peakCount, 0, static_cast<int>(record.peaks.size()));
}

// The double value of row `row` of a hidden peak column of PEAKLIST; not a number when it
// cannot be read.
double peakColumnValue(int column, int row) {
    double value = 0.0;
    // Not a number is used rather than 0 because 0 could pass for a real value;
    // MatchTheo_toMeasured tests for it before converting a position.
    if (gPeakListPanel <= 0 || ui::getValueFromIndex(gPeakListPanel, column, row, value) != ui::UIE_OK)
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

// Indexes of the checked rows of PEAKLIST2_NUMBER of panel, in list order.
std::vector<int> checkedRows(int panel) {
    std::vector<int> rows;
    int n = 0;
    // No panel or a failed query gives an empty result, which callers handle as nothing ticked.
    if (panel <= 0 || ui::getNumListItems(panel, PEAKLIST2_NUMBER, n) != ui::UIE_OK)
        return rows;
    for (int i = 0; i < n; ++i) {
        bool checked = false;
        // An item whose state cannot be read counts as not ticked.
        if (ui::isListItemChecked(panel, PEAKLIST2_NUMBER, i, checked) == ui::UIE_OK && checked)
            rows.push_back(i);
    }
    return rows;
}

// Two is the least that can settle the two terms A and B, so each function that fills the table
// from peaks refuses fewer.
void refuseTooFewPeaks() {
    ui::messagePopup("Operator Error", "Must check at least 2 \n peaks for calibration");
}

// The values that go with a freshly filled table: the Theoretical entry takes Measured of
// row 1, the terms and trap-plate voltage are those of record; the panel is shown.
void showTableValues(const std::vector<CalibrationRow>& rows, const SpectrumRecord* record, int points) {
    if (!rows.empty())
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_INPUT, rows.front().measured);
    // Without a record the terms and voltage on the panel stay as they are.
    if (record != nullptr) {
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, record->calA);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_BTERM, record->calB);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_TRAPS, record->trapVoltage);
    }
    ui::displayPanel(gCalibrationPanel);
    // The point count must match the rows just written, since Apply works out its regions from it.
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_POINTS, points);
    notePeakListOfPanel(gCalibrationPanel); // its numbers name peaks of the current list
}

// The table rows of the checked peaks of record (those the record holds), marking each as
// a calibrant when mark is set.
std::vector<CalibrationRow> rowsFromRecord(SpectrumRecord& record, const std::vector<int>& checked,
                                           int useTheoretical) {
    std::vector<CalibrationRow> rows;
    const int held = peaksHeld(record);
    for (int i : checked) {
        // A ticked row past the peaks held has no peak to read, so it gives no table row and the
        // result may be shorter than the list of ticks.
        if (i >= held)
            continue;
        const PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        CalibrationRow row;
        row.number = i + 1;
        row.frequency = p.frequency;
        // The -1.0 marks a row that has no theoretical m/z yet. AssignTheor_toCalPanel looks for a
        // negative value when it fills gaps from the record's calibrants; 0.0 would not be filled
        // by that step.
        row.theoretical = useTheoretical != 0 ? p.theoreticalMz : -1.0;
        row.measured = p.mz;
        row.errorPpm = 0.0;
        row.scaledAbundance = p.abundance;
        row.relativeAbundance = p.relAbundance;
        row.sn = p.sn;
        rows.push_back(row);
    }
    return rows;
}

double cellDouble(int panel, int table, int row, int column) {
    double value = 0.0;
    if (ui::getTableCellVal(panel, table, row, column, value) != ui::UIE_OK)
        return 0.0;
    return value;
}

} // namespace

std::vector<CalibrationRow> readCalibrationRows(int panel, int table) {
    std::vector<CalibrationRow> rows;
    int n = 0;
    if (ui::getNumTableRows(panel, table, n) != ui::UIE_OK || n <= 0)
        return rows;
    // The size is fixed first, so table row r is always entry r - 1. A cell that cannot be read
    // becomes 0 and does not shift the rows after it.
    rows.resize(static_cast<std::size_t>(n));
    for (int r = 1; r <= n; ++r) {
        CalibrationRow& row = rows[static_cast<std::size_t>(r - 1)];
        int number = 0;
        // The number is read as an integer, the other columns as doubles, matching the types
        // writeCalibrationRow stores.
        if (ui::getTableCellVal(panel, table, r, 1, number) != ui::UIE_OK)
            number = 0;
        row.number = number;
        // The column numbers here and the order of the array in writeCalibrationRow describe one
        // layout; a change to one needs the same change to the other.
        row.frequency = cellDouble(panel, table, r, 2);
        row.theoretical = cellDouble(panel, table, r, 3);
        row.measured = cellDouble(panel, table, r, 4);
        row.errorPpm = cellDouble(panel, table, r, 5);
        row.scaledAbundance = cellDouble(panel, table, r, 6);
        row.relativeAbundance = cellDouble(panel, table, r, 7);
        row.sn = cellDouble(panel, table, r, 8);
        row.calibratedMz1 = cellDouble(panel, table, r, 9);
        row.calibratedMz2 = cellDouble(panel, table, r, 10);
        row.ppqDifference = cellDouble(panel, table, r, 11);
        row.pairA = cellDouble(panel, table, r, 12);
        row.pairB = cellDouble(panel, table, r, 13);
    }
    return rows;
}

void writeCalibrationRow(int panel, int table, int row, const CalibrationRow& values) {
    ui::setTableCellVal(panel, table, row, 1, values.number);
    // The 12 values fill columns 2 to 13 in this order, so a value put in the middle moves all
    // later ones by a column.
    const double cells[] = {
        values.frequency,       values.theoretical,       values.measured, values.errorPpm,
        values.scaledAbundance, values.relativeAbundance, values.sn,       values.calibratedMz1,
        values.calibratedMz2,   values.ppqDifference,     values.pairA,    values.pairB};
    int column = 2;
    for (double cell : cells)
        ui::setTableCellVal(panel, table, row, column++, cell);
}

void writeCalibrationRows(int panel, int table, const std::vector<CalibrationRow>& rows) {
    // The old rows are removed first, so a shorter set leaves none of them behind. An empty set
    // ends with an empty table.
    ui::deleteTableRows(panel, table, 1, -1);
    if (rows.empty())
        return;
    // The rows must exist before their cells can be set; -1 adds them at the end of the table.
    ui::insertTableRows(panel, table, -1, static_cast<int>(rows.size()));
    int r = 1;
    for (const CalibrationRow& row : rows)
        writeCalibrationRow(panel, table, r++, row);
}

// ---------------------------------------------------------------- reference-mass files

int OpenCalFile(int& count, std::vector<double>& masses, int room, std::string* chosenPath, bool tellEmpty) {
    std::string path;
    const int status = FileSelectPopupinThread(path, "Choose calibration reference file to use", "*.ref",
                                               "*.*", ui::VAL_LOAD_BUTTON);
    // A dialog closed without an existing file and a file that cannot be read both give -1. count
    // and chosenPath are set only on success.
    if (status != ui::VAL_EXISTING_FILE_SELECTED || path.empty())
        return -1;
    if (readReferenceMassesTold(path, room, masses, tellEmpty) != 0)
        return -1;
    count = static_cast<int>(masses.size());
    if (chosenPath != nullptr)
        *chosenPath = path;
    return 1;
}

int readReferenceMassesTold(const std::string& path, int room, std::vector<double>& masses, bool tellEmpty) {
    // Cleared before reading, so after a refusal the caller holds no masses from an earlier file.
    masses.clear();
    ReferenceMasses read;
    if (readReferenceMassFile(path, room, read) != 0) {
        ui::messagePopup(kReferenceFileErrorTitle, referenceFileRefusalText(path, read.refusal));
        return -1;
    }
    // When a file has more masses than room, the user is told. With room for 100, a file of 130
    // would be reported as 100 read and 30 left out.
    if (read.leftOut > 0)
        ui::messagePopup(kReferenceFileNoteTitle,
                         os::formatC("Only the first %i masses of the file were read; %i were left out.",
                                     static_cast<int>(read.masses.size()), read.leftOut));
    // A file without a mass is read as such, and said to be so.
    if (read.masses.empty() && tellEmpty)
        ui::messagePopup(kReferenceFileNoteTitle, noReferenceMassesText(path));
    // A file without masses still counts as read, so callers must be ready for an empty list with
    // a return of 0.
    masses = std::move(read.masses);
    return 0;
}

// ---------------------------------------------------------------- matching

int MatchTheo_toMeasured(int count, const std::vector<double>& masses) {
    const SpectrumRecord* record = currentSpectrumRecord();
    int rows = 0;
    // The values come from the hidden columns of PEAKLIST, while the ticks go to PEAKLIST2_NUMBER;
    // both lists use the same index for a peak. The return is 1 even when nothing could be
    // matched, so the ticks are the only result.
    if (record == nullptr || gPeakListPanel <= 0 ||
        ui::getNumListItems(gPeakListPanel, PEAKLIST_NUMBER, rows) != ui::UIE_OK)
        return 1;
    std::vector<double> candidates(static_cast<std::size_t>(std::max(rows, 0)));
    for (int j = 0; j < rows; ++j) {
        const double position = peakColumnValue(PEAKLIST_MZ, j);
        double mz = std::numeric_limits<double>::quiet_NaN();
        // A peak's own m/z is preferred. Without one it is converted from the list position, and
        // if that is unreadable too the entry stays not a number, which keeps entry j in step with
        // list row j.
        if (const std::optional<double> own = readListPeakMz(*record, j))
            mz = *own;
        else if (!std::isnan(position))
            Pt_tomass(&position, &mz, 1, *record);
        candidates[static_cast<std::size_t>(j)] = mz;
    }
    // The count is held to the masses present: 50 asked of 30 uses 30, and a negative count uses
    // none.
    const std::vector<double> used(masses.begin(),
                                   masses.begin() + std::clamp<std::ptrdiff_t>(count, 0, std::ssize(masses)));
    // A negative row means that a mass found no peak. Ticks are only added here, so old ones must
    // be cleared beforehand if they should not count.
    for (int row : matchReferenceMasses(used, candidates, gAutoCalMassErrorLimit, gAutoCalUnits))
        if (row >= 0)
            ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, row, true);
    return 1;
}

int autoCalibratePeakList(int panel, SpectrumRecord& record) {
    int listed = 0;
    ui::getNumListItems(panel, PEAKLIST2_NUMBER, listed);
    // Old ticks are cleared so that those found afterwards come from the matching alone. This
    // happens before the file is chosen, so cancelling the dialog leaves the list without ticks.
    for (int i = 0; i < listed; ++i)
        ui::checkListItem(panel, PEAKLIST2_NUMBER, i, false);
    int count = 0;
    std::vector<double> masses;
    std::string path;
    // A file without a mass is told below, with the matches it gave.
    if (OpenCalFile(count, masses, kAutoCalibrateRoom, &path, false) < 0)
        return -1;
    // The matching reads m/z values of the current spectrum, so record must be the current one for
    // the counts below to refer to the same peaks.
    MatchTheo_toMeasured(count, masses);
    // Too few matches say why, instead of the manual Calibrate's "Must check at least 2".
    std::vector<int> matched = checkedRows(panel);
    const int held = peaksHeld(record);
    // FillCalTable drops the same ticks; counting them here would let a run pass this test and be
    // refused there.
    std::erase_if(matched, [held](int i) { return i >= held; });
    if (std::ssize(matched) < kAutoCalibrationMinimumPeaks) {
        ui::messagePopup(kAutoCalibrationShortTitle,
                         autoCalibrationShortText(path, count, gAutoCalMassErrorLimit, gAutoCalUnits,
                                                  static_cast<int>(matched.size())));
        // Three outcomes are kept apart: -1 for no usable file, 0 for too few peaks, 1 for a
        // filled table.
        return 0;
    }
    int tableRows = 0;
    // The table is replaced, and its theoretical masses start at 0.0, which the next call treats
    // as still to be assigned.
    if (FillCalTable(panel, tableRows, 0, 1) != 1)
        return 0;
    AssignTheor_toCalPanel(count, masses, tableRows, record);
    return 1;
}

// ---------------------------------------------------------------- filling the table

int FillCalTable(int panel, int& count, int theoryFromMeasured, int replace) {
    ui::enableExtendedMouseEvents(gCalibrationPanel, CALIBRATE_TABLE, kTableMouseInterval);
    const SpectrumRecord* record = currentSpectrumRecord();
    // A checked row stands for the peak of the same index; rows beyond the peaks name none.
    std::vector<int> checked = checkedRows(panel);
    const int held = record != nullptr ? peaksHeld(*record) : 0;
    // Without a record no peaks are held, so every tick is dropped and the test below refuses.
    // That is why record can be used unchecked further on.
    std::erase_if(checked, [held](int i) { return i >= held; });
    if (checked.size() < 2) {
        refuseTooFewPeaks();
        return -1;
    }
    std::vector<CalibrationRow> rows;
    // With replace 0 the new rows follow those already there. Two fresh ticks are needed all the
    // same, and a peak already in the table gets a second row.
    if (replace == 0)
        rows = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
    const double reference = static_cast<double>(referenceMaximum());
    for (int i : checked) {
        CalibrationRow row;
        row.number = i + 1;
        row.frequency = peakColumnValue(PEAKLIST_FREQUENCY, i);
        const double position = peakColumnValue(PEAKLIST_MZ, i);
        // The same choice of m/z as in MatchTheo_toMeasured, so the value shown as Measured is the
        // one the matching compared.
        if (const std::optional<double> own = readListPeakMz(*record, i))
            row.measured = *own;
        else
            Pt_tomass(&position, &row.measured, 1, *record);
        row.errorPpm = 0.0;
        row.scaledAbundance = peakColumnValue(PEAKLIST_SCALED_ABUNDANCE, i);
        // Percent of the reference abundance: 250 against a reference of 1000 gives 25.
        row.relativeAbundance = row.scaledAbundance * 100.0 / reference;
        row.sn = peakColumnValue(PEAKLIST_SN, i);
        // 0.0 lies under the 0.5 limit below which AssignTheor_toCalPanel regards a row as
        // unassigned; a measured value normally lies above it and is kept.
        row.theoretical = theoryFromMeasured != 0 ? row.measured : 0.0;
        rows.push_back(row);
    }
    writeCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
    const int total = static_cast<int>(rows.size());
    showTableValues(rows, record, total);
    count = total;
    return 1;
}

int FillCalTableNew(int /*panel*/, int& count, int useTheoretical, int /*spare*/, SpectrumRecord& record) {
    ui::enableExtendedMouseEvents(gCalibrationPanel, CALIBRATE_TABLE, kTableMouseInterval);
    // The ticks are those of gPeakList2Panel, not of the panel passed in. Unlike FillCalTable, the
    // row values come from the record's peaks, not from the list's columns.
    const std::vector<int> checked = checkedRows(gPeakList2Panel);
    const int held = peaksHeld(record);
    int c = 0;
    for (int i : checked) {
        if (i >= held)
            continue;
        // The flag makes the peak a calibrant in the record itself, where FillCalTable44 later
        // counts it. Peaks skipped here are also skipped by rowsFromRecord, so c equals the number
        // of rows.
        record.peaks[static_cast<std::size_t>(i)].calibrantFlag = 1;
        ++c;
    }
    if (c < 2) {
        refuseTooFewPeaks();
        return -1;
    }
    const std::vector<CalibrationRow> rows = rowsFromRecord(record, checked, useTheoretical);
    writeCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
    showTableValues(rows, &record, c);
    count = c;
    return 1;
}

void showCalibrationRows(const std::vector<CalibrationRow>& rows, const SpectrumRecord& record,
                         double inputMz) {
    // For rows the caller has prepared: no tick is read and no peak is flagged, and fewer than two
    // rows are not refused.
    ui::enableExtendedMouseEvents(gCalibrationPanel, CALIBRATE_TABLE, kTableMouseInterval);
    writeCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_INPUT, inputMz);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, record.calA);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_BTERM, record.calB);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_TRAPS, record.trapVoltage);
    ui::displayPanel(gCalibrationPanel);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_POINTS, static_cast<int>(rows.size()));
    notePeakListOfPanel(gCalibrationPanel);
}

void showCalibrationResult(const std::vector<CalibrationRow>& rows, double inputMz, double a, double b,
                           double trapVoltage, double rms) {
    writeCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_INPUT, inputMz);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, a);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_BTERM, b);
    // The field is derived from A here too, so both controls show the same result, as in
    // showTwoTermFit.
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_B, a * kTeslaPerCalA);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_TRAPS, trapVoltage);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_RMS, rms);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_POINTS, static_cast<int>(rows.size()));
    // The tie to a peak list is dropped where the other fillers note one, so the row numbers are
    // not taken for peaks of the current list.
    forgetPeakListOfPanel(gCalibrationPanel);
    ui::displayPanel(gCalibrationPanel);
}

int FillCalTable44(int /*panel*/, int& count, int useTheoretical, int /*spare*/, SpectrumRecord& record) {
    ui::enableExtendedMouseEvents(gCalibrationPanel, CALIBRATE_TABLE, kTableMouseInterval);
    const int held = peaksHeld(record);
    int c = 0;
    // The record's flags decide how many rows there will be, while the ticks decide what goes into
    // them.
    for (int i = 0; i < held; ++i)
        if (record.peaks[static_cast<std::size_t>(i)].calibrantFlag != 0)
            ++c;
    if (c < 2) {
        refuseTooFewPeaks();
        return -1;
    }
    // c rows, the first of them taken by the checked peaks.
    std::vector<CalibrationRow> rows = rowsFromRecord(record, checkedRows(gPeakList2Panel), useTheoretical);
    // With 5 flagged and 3 ticked peaks, two default rows follow the three filled ones; with 3
    // flagged and 5 ticked, only the first three are kept.
    rows.resize(static_cast<std::size_t>(c));
    writeCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
    showTableValues(rows, &record, c);
    count = c;
    return 1;
}

int AssignTheor_toCalPanel(int count, const std::vector<double>& masses, int rows, SpectrumRecord record) {
    // The terms shown are those of the current record, which need not be the one passed in; that
    // one supplies the peaks.
    if (const SpectrumRecord* current =
            gCurrentRecord != nullptr ? gCurrentRecord : currentSpectrumRecord()) {
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, current->calA);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_BTERM, current->calB);
        ui::setCtrlVal(gCalibrationPanel, CALIBRATE_TRAPS, current->trapVoltage);
    }
    ui::displayPanel(gCalibrationPanel);

    const std::vector<double> used(masses.begin(),
                                   masses.begin() + std::clamp<std::ptrdiff_t>(count, 0, std::ssize(masses)));
    std::vector<CalibrationRow> table = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
    const int held = peaksHeld(record);
    // The caller's row count may be older than the table, so it is held to the rows there are now.
    const int assigned = std::clamp(rows, 0, static_cast<int>(table.size()));
    for (int r = 1; r <= assigned; ++r) {
        CalibrationRow& row = table[static_cast<std::size_t>(r - 1)];
        if (row.number < 1 || row.number > held)
            continue; // names no peak of the record
        PeakRecord& p = record.peaks[static_cast<std::size_t>(row.number - 1)];
        // A calibrant that already has a theoretical m/z keeps it, ahead of any mass from the
        // file.
        if (p.calibrantFlag != 0 && p.theoreticalMz > 1.0) {
            row.theoretical = p.theoreticalMz;
        } else if (row.theoretical <= 0.5) {
            // Values up to 0.5 mean unassigned, which covers both 0.0 and -1.0 as set by the
            // fillers. A negative result means no mass was accepted, and the row stays as it was.
            const int taken = nearestReferenceMass(row.measured, row.theoretical, used,
                                                   gAutoCalMassErrorLimit, gAutoCalUnits);
            if (taken < 0)
                continue;
            row.theoretical = used[static_cast<std::size_t>(taken)];
            p.theoreticalMz = row.theoretical;
            // Flagging the peak makes a later row with the same number take the first branch, so
            // both rows get the same mass.
            p.calibrantFlag = 1;
        } else {
            continue;
        }
        // Reached only when a mass was settled; a row that had its own theoretical value is not
        // rewritten.
        ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, r, 3, row.theoretical);
    }

    // Number the calibrants in peak order; a row still without a theoretical m/z takes that
    // of the calibrant of its place.
    int q = 0;
    for (int i = 0; i < held; ++i) {
        PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        if (p.calibrantFlag == 0)
            continue;
        // Numbers start at 0 in the order of peak index: flagged peaks at indexes 2, 5 and 9
        // become 0, 1 and 2.
        p.calibrantNumber = q;
        // Calibrant q is paired with table row q + 1 by place, not by the number in the row, which
        // fits a table in peak order. Only the negative marker is filled; 0.0 stays.
        if (q < static_cast<int>(table.size()) && table[static_cast<std::size_t>(q)].theoretical < 0.0 &&
            p.theoreticalMz > 0.0) {
            table[static_cast<std::size_t>(q)].theoretical = p.theoreticalMz;
            ui::setTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, q + 1, 3, p.theoreticalMz);
        }
        ++q;
    }
    return 1;
}

// ---------------------------------------------------------------- sorting and the calibrant array

void setSortPanelTablePause(double seconds) {
    // A negative pause becomes 0, and so does a value that is not a number, because the comparison
    // with it is false.
    gSortPause = std::max(0.0, seconds);
}

double sortPanelTablePause() {
    return gSortPause;
}

int SortPanelTable(int panel, int table) {
    const std::vector<CalibrationRow> rows = readCalibrationRows(panel, table);
    std::vector<MassIndexPair> order(rows.size());
    // Only the measured m/z and the row number are sorted. The number, counted from 1, leads back
    // to the full row afterwards.
    for (std::size_t r = 0; r < rows.size(); ++r)
        order[r] = MassIndexPair{rows[r].measured, static_cast<int>(r) + 1};
    ana::HeapSort(order.data(), static_cast<int>(order.size()), MassIndexSort);

    std::vector<CalibrationRow> sorted;
    sorted.reserve(rows.size());
    for (const MassIndexPair& pair : order) {
        const CalibrationRow& from = rows[static_cast<std::size_t>(pair.row - 1)];
        CalibrationRow row; // the walking columns 9 to 13 come back empty
        row.number = from.number;
        row.frequency = from.frequency;
        row.theoretical = from.theoretical;
        row.measured = from.measured;
        row.errorPpm = from.errorPpm;
        row.scaledAbundance = from.scaledAbundance;
        row.relativeAbundance = from.relativeAbundance;
        row.sn = from.sn;
        sorted.push_back(row);
    }

    // The empty table stays on screen for the pause before the sorted rows come back.
    ui::deleteTableRows(panel, table, 1, -1);
    ui::displayPanel(panel);
    {
        // While the table is empty its contents live only in sorted. The pending events are
        // handled so that the emptied table is drawn, and the guard ends before the rows return.
        ui::BusyGuard busy;
        ui::processSystemEvents();
        ui::processDrawEvents();
        ui::delay(gSortPause);
    }
    writeCalibrationRows(panel, table, sorted);
    return 0;
}

int FillCalibrantsIntoSpectrum(SpectrumRecord& record, int panel, int table) {
    const std::vector<CalibrationRow> rows = readCalibrationRows(panel, table);
    // calibrantCount must be set by the caller first, as it alone fixes the array's size; a
    // negative count gives an empty array.
    const std::int64_t count = std::max<std::int64_t>(record.calibrantCount, 0);
    // Entries beyond the rows of the table stay zeroed.
    record.calibrants = sig::Array<CalibrantRecord>::zeros(static_cast<std::size_t>(count));
    // With a count of 6 and 4 rows, four entries are filled and two stay zero; with a count of 4
    // and 6 rows, only the first four are used.
    const std::vector<CalibrantRecord> fromRows =
        calibrantsFromRows(rows, static_cast<int>(std::min<std::int64_t>(count, std::ssize(rows))));
    std::copy(fromRows.begin(), fromRows.end(), record.calibrants.begin());
    return 0;
}

int UseCalTableToCheckPeakListTable(int tablePanel, int table, int listPanel, int list) {
    const SpectrumRecord* record = currentSpectrumRecord();
    // Without a current record no number is valid, so nothing is ticked.
    const int held = record != nullptr ? peaksHeld(*record) : 0;
    int checked = 0;
    for (const CalibrationRow& row : readCalibrationRows(tablePanel, table)) {
        // Numbers run from 1 to the peaks held, so peak 1 is list index 0. A row without a peak,
        // numbered 0, is passed over.
        if (row.number < 1 || row.number > held)
            continue;
        // Ticks are added to those already in the list and none is removed. The total counts only
        // those the list accepted.
        if (ui::checkListItem(listPanel, list, row.number - 1, true) == ui::UIE_OK)
            ++checked;
        os::trace("Calibrant peak %i checked in the peak list\n", row.number);
    }
    os::trace("%i peaks checked\n", checked);
    return 0;
}
