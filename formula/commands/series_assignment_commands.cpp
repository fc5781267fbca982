/*
 * Turns a commit on either calculate button into one series assignment pass and then redraws what
 * depends on it. Both buttons end in runPass, which hides the panels, reads the settings, runs the
 * pass with a search callback and brings the panels back. The views take their rows from the
 * record's two blocks, odd first, so the divider row has to be out of the Kendrick table while
 * columns are written or cells marked. The ranking, the tolerance and the panel handles are
 * program globals, shared with the single-peak views through the helpers near the end.
 */
#include "formula/commands/series_assignment_commands.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/commands/calculator_values.h"
#include "formula/commands/element_limit_pages.h"
#include "formula/commands/formula_calculator_commands.h"
#include "formula/commands/hit_assignment_commands.h"
#include "formula/hit_assignment.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/status_codes.h"
#include "program/formula_state.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "windows/panel_placement.h"

#include "panels/Formula Calculator.h"
#include "panels/petro.h"
#include "panels/roroziri.h"

namespace {

// Columns of KENDRICK2_TABLE written here.
constexpr int kDbeColumn = 11;
// The record's formula field goes into this column and its label field into the next one, so the
// field names and the column names do not line up.
constexpr int kClassColumn = 12;
constexpr int kFormulaColumn = 13;
constexpr int kPpmErrorColumn = 16;
// Longest text of the "Class" and "Molecular Formula" cells.
constexpr std::size_t kTableTextLength = 59;
// Longest row text of the Kendrick list.
constexpr std::size_t kListRowLength = 259;
// Column code in front of a series head's label in the Kendrick list.
constexpr int kListLabelPixel = 500;
// The error mark and the series-gap mark.
constexpr int kDarkRed = 0x800000;
// Height of the divider row put back between the blocks.
constexpr int kDividerHeight = 12;
// A series member more than this above the member before it leaves a gap.
constexpr double kSeriesGapMz = 14.0;

// The divider row taken out by the calculator shell's refresh, put back by its next step.
int gRemovedDividerRow = 0;

// A positive handle is not enough: the panel must also be found, so a handle left over from a
// closed panel counts as not loaded.
bool loaded(int panel) {
    return panel > 0 && ui::findPanel(panel) != nullptr;
}

// The span borrows the record's array, so it must not outlive the record.
std::span<const KendrickRecord> block(const SpectrumRecord& record, bool odd) {
    const auto& array = odd ? record.kendrickOdd : record.kendrickEven;
    const int stated = odd ? record.kendrickOddCount : record.kendrickEvenCount;
    // The stated count is raised to 0 before the cast, since a negative int would become a huge
    // size_t. It is then held to the array size: a count of 5 on an array of 3 gives 3 records, a
    // count of -1 gives none.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(stated, 0)), array.size());
    return {array.data(), n};
}

// Keeps the front of the text and drops the end; the length counts char units.
std::string cut(const std::string& text, std::size_t length) {
    return text.size() > length ? text.substr(0, length) : text;
}

// A failed query looks like an empty table, which makes the callers skip their row work.
int tableRows(int page) {
    int rows = 0;
    if (ui::getNumTableRows(page, KENDRICK2_TABLE, rows) != ui::UIE_OK)
        return 0;
    return rows;
}

// The values of both blocks in table order (odd block first), one per record.
template <typename T, typename Get> std::vector<T> columnValues(const SpectrumRecord& record, Get get) {
    std::vector<T> values;
    // Odd before even is the row order of the table, so the value at index i belongs to row i + 1
    // while the divider is out. Changing this order would put values beside the wrong records.
    for (const bool odd : {true, false})
        for (const KendrickRecord& r : block(record, odd))
            values.push_back(get(r));
    return values;
}

template <typename T> void writeColumn(int page, int column, const std::vector<T>& values) {
    // Without records there is no row 1 to write to, so the table is left alone.
    if (values.empty())
        return;
    ui::setTableColumnVals(page, KENDRICK2_TABLE, 1, column, std::span<const T>(values));
}

// The tolerance the error marks use.
double markTolerance() {
    // The panel wins over the stored value, so a tolerance edited after the pass already counts at
    // the next redraw.
    if (loaded(gFormulaPanel))
        return ui::ctrlDouble(gFormulaPanel, MOLECAL_MASS_ACCURACY);
    return gFormulaTolerancePpm;
}

SpectrumRecord* currentRecord() {
    // The pointer leads into the current slot itself, not to a copy, and is null when no slot is
    // current.
    SpectrumSlot* slot = currentSpectrumSlot();
    return slot != nullptr ? &commandRecord(*slot) : nullptr;
}

// What one pass reads from MOLECAL (and PETRO_MINLIMIT for the no-hits pass).
SeriesAssignmentSettings readPassSettings(SeriesPass pass) {
    // The caller has to make sure that MOLECAL is loaded, because its controls are read here
    // without a further check.
    const int panel = gFormulaPanel;
    SeriesAssignmentSettings settings;
    settings.pass = pass;
    // With PETRO closed, minNumber keeps the default of the settings type.
    if (pass == SeriesPass::NoHits && loaded(gPetroPanel))
        settings.minNumber = ui::ctrlInt(gPetroPanel, PETRO_MINLIMIT);
    settings.isotope.tolerancePpm = ui::ctrlDouble(panel, MOLECAL_MASS_ACCURACY);
    settings.isotope.positive = ui::ctrlInt(panel, MOLECAL_POS);
    if (pass == SeriesPass::Ordinary)
        settings.topDown = ui::ctrlInt(panel, MOLECAL_TOPDOWN) != 0;
    // Besides filling settings, this changes the program-wide DBE limit.
    gMaxDbe = ui::ctrlInt(panel, MOLECAL_DBE);
    settings.assignmentSn = ui::ctrlDouble(panel, MOLECAL_ASSIGN_SN);
    settings.isotope.assignment = hitAssignmentOptionsFromPanels();
    settings.isotope.userSymbols = seriesCalculatorUserSymbols();
    // Points to the record in the current slot, not to the copy the pass works on, and is null
    // without a current slot.
    settings.isotope.noiseRecord = currentRecord();
    // runPass dereferences memberLimits for both kinds of pass, so it has to be filled whatever
    // the pass is.
    settings.memberLimits = readSeriesCalculatorSettings(panel);
    return settings;
}

// Common body of both passes. The record is the by-value parameter of calcform3 or calcform4, so
// the reference is good only until that call returns.
int runPass(SeriesPass pass, int event, SpectrumRecord& record) {
    // Checked before anything is hidden, so an ignored event leaves the screen as it was.
    if (event != 1 || !loaded(gFormulaPanel))
        return 0;
    if (loaded(gPetroPanel))
        ui::hidePanel(gPetroPanel);
    if (loaded(gKendrickPanel))
        ui::hidePanel(gKendrickPanel);
    ui::hidePanel(gFormulaPanel);
    // Reading after hiding works because a hidden panel keeps its control values. The settings are
    // fixed here for the whole pass; only the member search looks at the panel again.
    const SeriesAssignmentSettings settings = readPassSettings(pass);
    ui::setWaitCursor(true);

    // Each member is searched with MOLECAL's limits as they stand; find_masses writes the
    // result into the member's whole series. A search the pass made ahead with the limits
    // of its start stands for find_masses' own while MOLECAL still shows those limits.
    const FormulaSearchSettings& limits = *settings.memberLimits;
    // The lambda holds limits by reference into settings, so settings must stay alive as long as
    // search can be called.
    const SeriesMemberSearchFn search = [&limits](const SeriesMemberSearch& r, SpectrumRecord& target) {
        // The order of the tests matters: searched is dereferenced just below, and the panel may
        // be read only once it is known to be loaded. If MOLECAL has been closed, the call falls
        // through to find_masses, which returns -1 without the panel.
        if (r.searched != nullptr && loaded(gFormulaPanel) &&
            readSeriesCalculatorSettings(gFormulaPanel) == limits)
            return assignSeriesSearchResult(*r.searched, r.index, r.tolerancePpm, r.arraySelector, r.userCap1,
                                            r.userCap2, r.positive, target);
        return find_masses(r.mz, r.index, r.tolerancePpm, r.arraySelector, r.userCap1, r.userCap2, r.positive,
                           r.topDownOverride, target);
    };
    TraceSink sink;
    const SeriesAssignmentStatistics statistics = runSeriesAssignment(record, settings, search, sink);
    // Runs while KENDRICK and PETRO are still hidden, so they come back with the new figures
    // already in place.
    showSeriesAssignmentStatistics(statistics);

    if (loaded(gFormulaPanel))
        ui::hidePanel(gFormulaPanel);
    // row carries the divider's position from the removal to the insertion; 0 means that nothing
    // was taken out and nothing is to be put back.
    int flag = 0, row = 0;
    // With 3 odd records the divider sits in row 4, where the column writes expect the first even
    // record. Left in, it would shift each even record's values up by one row against its other
    // cells.
    RemoveDividers(record, flag, row);
    // Must come before display_error: this call writes DBE and label for each record, and
    // display_error then blanks them for records without a hit. In the reverse order the blanks
    // would be overwritten.
    display_formula(0, 0.0, record);
    display_error(record);
    InsertDividers(row, gKendrickTablePage, KENDRICK2_TABLE);

    if (loaded(gKendrickPanel)) {
        for (const int control : {KENDRICK_CHECKFORMULA, KENDRICK_LABEL, KENDRICK_RMS, KENDRICK_RMS_OUTLIER,
                                  KENDRICK_PERCENT, KENDRICK_PERCENT2})
            ui::setCtrlVisible(gKendrickPanel, control, true);
    }
    if (loaded(gPetroPanel)) {
        for (const int control : {PETRO_CHECKFORMULA, PETRO_FIXNOHITMAN, PETRO_FIXNOHITAUTO, PETRO_MINLIMIT,
                                  PETRO_LABEL, PETRO_RMS, PETRO_RMS_OUTLIER, PETRO_PERCENT, PETRO_PERCENT2,
                                  PETRO_PROCESS, PETRO_MASSERROR, PETRO_SNERROR})
            ui::setCtrlVisible(gPetroPanel, control, true);
    }
    // KENDRICK is shown before PETRO so that PETRO, when loaded, is displayed last and ends as the
    // active panel.
    if (loaded(gKendrickPanel))
        ui::displayPanel(gKendrickPanel);
    if (loaded(gPetroPanel)) {
        // The petroleomics panel becomes the active one: on the screen, with its Kendrick table.
        ui::displayPanel(gPetroPanel);
        keepPanelInsideMainWindow(gPetroPanel);
        ui::setActivePanel(gPetroPanel);
    }
    // There is no return between switching the wait cursor on and this line; an early exit added
    // in between would have to switch it off as well.
    ui::setWaitCursor(false);
    return 0;
}

// "Save panel settings": the calculator's limits into its preference page.
void savePanelSettings(int panel) {
    if (ui::ctrlInt(panel, MOLECAL_SAVEELEMENTS) != 0)
        SetElementsPreferences(panel);
}

} // namespace

// ---------------------------------------------------------------- the passes

int calcform3(int event, int /*unused*/, SpectrumRecord record) {
    // The record arrives by value, but its Kendrick blocks are shared with the current record.
    // Hits written into the blocks therefore show there, while a plain field changed in the copy
    // is lost on return.
    return runPass(SeriesPass::Ordinary, event, record);
}

int calcform4(int event, int /*unused*/, SpectrumRecord record) {
    return runPass(SeriesPass::NoHits, event, record);
}

// ---------------------------------------------------------------- the views

int display_formula(int /*timing*/, double /*startTime*/, const SpectrumRecord& record) {
    // The list is rewritten before the table is looked up, so it is refreshed even when the
    // Kendrick table is not loaded.
    const std::string code = ui::listColumnCode(kListLabelPixel, 'l');
    rewriteSeriesHeadRows(record, [&code](const std::string& text, const KendrickRecord& head) {
        // The cut takes from the end, so the label loses characters and the older row text stays.
        // A row of 250 characters plus the 6 of the column code and a label of 20 makes 276, and
        // only the label's first 3 remain.
        return cut(text + code + head.label, kListRowLength);
    });

    const int page = gKendrickTablePage;
    if (!loaded(page))
        return 0;
    writeColumn(page, kDbeColumn,
                columnValues<double>(record, [](const KendrickRecord& r) { return r.dbe; }));
    // The table is hidden while the two text columns are filled and shown again below. A return in
    // between would leave it hidden.
    ui::setCtrlVisible(page, KENDRICK2_TABLE, false);
    writeColumn(page, kClassColumn, columnValues<std::string>(record, [](const KendrickRecord& r) {
                    return cut(r.formula, kTableTextLength);
                }));
    writeColumn(page, kFormulaColumn, columnValues<std::string>(record, [](const KendrickRecord& r) {
                    return cut(r.label, kTableTextLength);
                }));
    ui::setCtrlVisible(page, KENDRICK2_TABLE, true);
    return 0;
}

int display_error(const SpectrumRecord& record) {
    const int page = gKendrickTablePage;
    if (!loaded(page))
        return 0;
    // NaN stands for "no hit" and also keeps such rows free of error marks, since both comparisons
    // with the tolerance are false for it.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> dbe =
        columnValues<double>(record, [](const KendrickRecord& r) { return r.hitCount != 0 ? r.dbe : nan; });
    const std::vector<double> errors = columnValues<double>(
        record, [](const KendrickRecord& r) { return r.hitCount != 0 ? r.ppmError : nan; });
    writeColumn(page, kDbeColumn, dbe);
    writeColumn(page, kFormulaColumn, columnValues<std::string>(record, [](const KendrickRecord& r) {
                    return r.hitCount != 0 ? cut(r.label, kTableTextLength) : std::string();
                }));
    writeColumn(page, kPpmErrorColumn, errors);

    const int n = static_cast<int>(errors.size());
    // The marks address single cells by row, so they are skipped when the table has fewer rows
    // than there are records.
    if (n == 0 || tableRows(page) < n)
        return 0;
    // Plain text first, so that a mark goes when its error has come back inside the tolerance.
    for (const int column : {kDbeColumn, kPpmErrorColumn}) {
        // First row, first column, number of rows, number of columns: the whole column down to the
        // last record.
        const ui::TableRange range{1, column, n, 1};
        ui::setTableRangeTextColor(page, KENDRICK2_TABLE, range, ui::VAL_BLACK);
        ui::setTableRangeBold(page, KENDRICK2_TABLE, range, false);
    }
    const double tolerance = markTolerance();
    for (int i = 0; i < n; ++i) {
        const double e = errors[static_cast<std::size_t>(i)];
        // An error exactly at the tolerance is not marked. With a tolerance of 1.0, errors of 1.2
        // and -1.2 are marked while 1.0 is not.
        if (e > tolerance || e < -tolerance) {
            ui::setTableCellTextColor(page, KENDRICK2_TABLE, i + 1, kPpmErrorColumn, kDarkRed);
            ui::setTableCellBold(page, KENDRICK2_TABLE, i + 1, kPpmErrorColumn, true);
        }
    }

    // A member more than one CH2 above the member before it: one or more are missing.
    int firstRow = 1;
    // firstRow is the table row of the current block's first record. With 3 odd records it is 1
    // for the odd block and 4 for the even one, so the even record with j = 1 is in row 5.
    for (const bool odd : {true, false}) {
        const std::span<const KendrickRecord> records = block(record, odd);
        // Starts at the second record because each one is compared with its predecessor. An empty
        // or one-record block has nothing to compare.
        for (std::size_t j = 1; j < records.size(); ++j) {
            const KendrickRecord& r = records[j];
            const KendrickRecord& before = records[j - 1];
            // The floor lets an ordinary CH2 step pass: 14.016 becomes 14, which is not above 14.
            // With one member missing, 28.031 becomes 28 and is marked. Only neighbours in the
            // block are compared, so the members of a series must stand together in ascending m/z.
            if (r.series == before.series && std::floor(r.mz - before.mz) > kSeriesGapMz) {
                const int row = firstRow + static_cast<int>(j);
                ui::setTableCellTextColor(page, KENDRICK2_TABLE, row, kFormulaColumn, ui::VAL_RED);
                ui::setTableCellBold(page, KENDRICK2_TABLE, row, kFormulaColumn, true);
            }
        }
        firstRow += static_cast<int>(records.size());
    }
    return 0;
}

int RemoveDividers(const SpectrumRecord& record, int& flag, int& row) {
    // Both outputs are set before the first return, so each way out without a deletion hands
    // InsertDividers a 0.
    flag = 0;
    row = 0;
    const int page = gKendrickTablePage;
    if (!loaded(page))
        return 0;
    const int divider = record.kendrickOddCount + 1;
    // Catches a negative odd count as well as a table that ends with the odd block, where no row
    // follows the last odd record.
    if (divider < 1 || divider > tableRows(page))
        return 0;
    // The divider holds no record: its "Number" is no number, or none from 1 on. A record's
    // row is never deleted.
    ui::CellType type = ui::CellType::String;
    ui::getTableCellType(page, KENDRICK2_TABLE, divider, 1, type);
    int number = 0;
    // InsertDividers gives its row text cells, which is how a divider is recognised here. A
    // numeric first cell of 1 or more belongs to a record and stops the deletion; a 0 does not.
    if (type != ui::CellType::String &&
        ui::getTableCellVal(page, KENDRICK2_TABLE, divider, 1, number) == ui::UIE_OK && number >= 1)
        return 0;
    ui::deleteTableRows(page, KENDRICK2_TABLE, divider, 1);
    row = divider;
    return 0;
}

int InsertDividers(int row, int panel, int table) {
    if (row < 1 || !loaded(panel))
        return 0;
    int rows = 0, columns = 0;
    // One row past the end is allowed, because the divider may have been the last row. A table of
    // 4 rows without its row 4 has 3, and row 4 can still be put back.
    if (ui::getNumTableRows(panel, table, rows) != ui::UIE_OK || row > rows + 1)
        return 0;
    ui::insertTableRows(panel, table, row, 1);
    ui::getNumTableColumns(panel, table, columns);
    // Text cells hold no record number, and RemoveDividers relies on this type to find the divider
    // next time. If the column count cannot be read, columns stays 0 and the loop does nothing.
    for (int column = 1; column <= columns; ++column)
        ui::setTableCellType(panel, table, row, column, ui::CellType::String);
    // The -1 as number of columns extends the range to the last column.
    ui::setTableRangeBackColor(panel, table, ui::TableRange{row, 1, 1, -1}, ui::VAL_BLACK);
    ui::setTableRowHeight(panel, table, row, kDividerHeight);
    return 0;
}

// Each panel is filled on its own, so one may be closed without keeping the figures from the
// other.
void showSeriesAssignmentStatistics(const SeriesAssignmentStatistics& s) {
    if (loaded(gKendrickPanel)) {
        ui::setCtrlVal(gKendrickPanel, KENDRICK_RMS, s.rmsError);
        ui::setCtrlVal(gKendrickPanel, KENDRICK_RMS_OUTLIER, s.rmsOutlier);
        ui::setCtrlVal(gKendrickPanel, KENDRICK_PERCENT, s.percentAssigned);
        ui::setCtrlVal(gKendrickPanel, KENDRICK_PERCENT2, s.percentAssignedSeries);
    }
    if (loaded(gPetroPanel)) {
        ui::setCtrlVal(gPetroPanel, PETRO_RMS, s.rmsError);
        ui::setCtrlVal(gPetroPanel, PETRO_RMS_OUTLIER, s.rmsOutlier);
        ui::setCtrlVal(gPetroPanel, PETRO_PERCENT, s.percentAssigned);
        ui::setCtrlVal(gPetroPanel, PETRO_PERCENT2, s.percentAssignedSeries);
        ui::setCtrlVal(gPetroPanel, PETRO_ASSIGNED, static_cast<int>(s.numberAssigned));
    }
}

// ---------------------------------------------------------------- callbacks

int calc_form(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
              int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // Comes before the record is looked up, so the limits are saved even when there is no current
    // record and no pass runs.
    savePanelSettings(panel);
    SpectrumRecord* record = currentRecord();
    if (record == nullptr)
        return 0;
    // The 1 is the event value that runPass accepts; dereferencing the pointer makes the copy the
    // pass works on.
    calcform3(1, 0, *record);
    return 0;
}

int calc_form_nohits(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                     int /*eventData2*/) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    savePanelSettings(panel);
    // The buttons are swapped before the record check, so the no-hits button gives way even when
    // no pass follows.
    ui::setCtrlVisible(panel, MOLECAL_CALC_FORM, true);
    ui::setCtrlVisible(panel, MOLECAL_CALC_NOHITS, false);
    SpectrumRecord* record = currentRecord();
    if (record == nullptr)
        return 0;
    calcform4(1, 0, *record);
    return 0;
}

int ContinueBatchPetro_callback(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/,
                                int /*eventData1*/, int /*eventData2*/) {
    return 0;
}

void registerSeriesAssignmentCallbacks() {
    ui::registerControlCallback("calc_form", calc_form);
    ui::registerControlCallback("calc_form_nohits", calc_form_nohits);
    ui::registerControlCallback("ContinueBatchPetro_callback", ContinueBatchPetro_callback);
}

// ---------------------------------------------------------------- the views after a single-peak assignment

void removeKendrickDividers(const SpectrumRecord& record) {
    int flag = 0;
    // The row is kept in a single global, so each removal needs its restore before the next one. A
    // second removal in a row would find a record at that place, store 0 and lose the position of
    // the divider.
    RemoveDividers(record, flag, gRemovedDividerRow);
}

void restoreKendrickDividers() {
    InsertDividers(gRemovedDividerRow, gKendrickTablePage, KENDRICK2_TABLE);
    // Back to 0, so that a second restore without a removal inserts nothing.
    gRemovedDividerRow = 0;
}

void showAssignmentStatistics(const SpectrumRecord& record) {
    showSeriesAssignmentStatistics(seriesAssignmentStatistics(record));
}

// Both the block and the number must match, because the lookup treats equal numbers in the odd and
// even blocks as different series. Any nonzero odd means the odd block. first and last stay
// unchanged when the result is false.
bool rankedSeriesRange(int odd, int series, int& first, int& last) {
    for (const KendrickGroupRank& g : gKendrickRanking)
        if ((g.odd != 0) == (odd != 0) && g.group == series) {
            first = g.first;
            last = g.last;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- the pass on the program's ranking

SeriesAssignmentStatistics runSeriesAssignment(SpectrumRecord& record,
                                               const SeriesAssignmentSettings& settings,
                                               const SeriesMemberSearchFn& searchMember, ReportSink& sink) {
    // Stored before the pass starts, so that the error marks can still use this tolerance once
    // MOLECAL is closed.
    gFormulaTolerancePpm = settings.isotope.tolerancePpm;
    // The extra ranking argument selects the other overload, so this is not a recursion.
    return runSeriesAssignment(record, settings, gKendrickRanking, searchMember, sink);
}
