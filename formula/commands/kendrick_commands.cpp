/*
 * Runs the Kendrick analysis of a spectrum and drives the panels that show it. KendrickCalculate
 * analyses the peaks, installs an odd and an even block in the record and fills the table and the
 * list; showKendrickAnalysis does the same display for blocks already installed. The commands that
 * need a record from a list row parse the row's text back into a block and a record number and
 * look it up in the current slot. Series starts and counts are program globals that describe the
 * installed blocks, so they have to be renewed with them. Panel handles are globals too, -1 when
 * not loaded.
 */
#include "formula/commands/kendrick_commands.h"

#include "formula/commands/formula_calculator_commands.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "formula/commands/element_limit_pages.h"
#include "formula/commands/formula_calculator_commands.h"
#include "formula/kendrick.h"
#include "peaks/commands/calibration_table.h"
#include "peaks/commands/peak_list.h"
#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/trace.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "program/file_dialogs.h"
#include "program/formula_state.h"
#include "program/peaks_state.h"
#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/setting_definitions.h"
#include "program/spectrum_state.h"
#include "windows/panel_placement.h"

#include "panels/Formula Calculator2.h"
#include "panels/petro.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

// Handles of PETRO's first four tab pages. loadPetroPanel fills them and discardPetroPanel sets
// them back to -1, so they are valid just as long as PETRO itself.
int gCarbonNumPage = -1;
int gClassPage = -1;
int gDbeNumPage = -1;
int gProcessedPage = -1;

namespace {

// Room for the masses of a reference-mass file read by "Calibrate Ref File".
constexpr int kReferenceMassRoom = 256;
// Rows below the found series' first row that the list shows as its current row.
constexpr int kFoundSeriesScroll = 9;

// ---------------------------------------------------------------- the current spectrum

SpectrumSlot* currentSlot() {
    // The index can lie outside the slot table, and a slot inside it counts as a spectrum only
    // while inUse is set. Callers therefore have to handle null before they touch the record.
    if (gCurrentSlot < 0 || gCurrentSlot >= kSpectrumSlotCount)
        return nullptr;
    SpectrumSlot& slot = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)];
    return slot.inUse != 0 ? &slot : nullptr;
}

SpectrumRecord* currentRecord() {
    SpectrumSlot* slot = currentSlot();
    return slot != nullptr ? &slot->spectrum : nullptr;
}

// Peaks the record holds: peakCount, limited to the array.
int peaksHeld(const SpectrumRecord& record) {
    // A peakCount of 500 over an array of 300 gives 300, and a negative count gives 0, so a loop
    // up to this bound stays inside the array.
    return std::clamp<int>(record.peakCount, 0, static_cast<int>(record.peaks.size()));
}

std::span<KendrickRecord> oddRecords(SpectrumRecord& record) {
    // The count is raised to 0 before the cast: a negative int turned into size_t would be huge
    // and would clamp to the whole block instead of to nothing.
    const auto n = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(record.kendrickOddCount, 0)), 0,
                                           record.kendrickOdd.size());
    return {record.kendrickOdd.data(), n};
}

// Bounded like oddRecords. Both spans only view the record's storage, so they must not be kept
// across a step that replaces or releases the blocks.
std::span<KendrickRecord> evenRecords(SpectrumRecord& record) {
    const auto n = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(record.kendrickEvenCount, 0)), 0,
                                           record.kendrickEven.size());
    return {record.kendrickEven.data(), n};
}

int mzDecimals() {
    // The stored setting is the starting value; the peak search panel's own control takes
    // precedence while that panel is open.
    int decimals = gDecimalsMz;
    if (gPeakSearchPanel > 0)
        ui::getCtrlVal(gPeakSearchPanel, ANALYZE_PRECISIONMZ, decimals);
    return decimals;
}

// ---------------------------------------------------------------- list rows

// One row of KENDRICK_NUMBER read back from its text: the columns are found by their codes.
struct ListRow {
    KendrickSearchRow search; // data flag, series, relative abundance, m/z
    int number = 0;           // record number within its block, from 1
    int oddEven = 0;          // 0 even block, other values odd block
};

// Gives the number in the first column that has this pixel position and the alignment 'c', the
// alignment fillKendrickList writes. A row without such a column gives 0.0, which as a record
// number is refused by rowRecord.
double columnNumber(const std::vector<ui::ListColumn>& columns, int pixel) {
    for (const ui::ListColumn& column : columns)
        if (column.pixel == pixel && column.align == 'c')
            return os::strtodC(column.text.c_str(), nullptr);
    return 0.0;
}

int toInt(double value) {
    return kendrickRoundNearest(value);
}

ListRow parseListRow(const std::string& text) {
    ListRow row;
    // Blank rows and rows with an asterisk carry no record. They return with data false and number
    // 0, and the callers use that flag to tell them from record rows.
    row.search.data = !text.empty() && text.find('*') == std::string::npos;
    if (!row.search.data)
        return row;
    const std::vector<ui::ListColumn> columns = ui::splitListColumns(text);
    // The positions come from kKendrickListColumns, the same array from which fillKendrickList
    // builds its codes, so writer and parser follow a layout change together. The indices used
    // here still have to match the meaning of the columns: 0 number, 1 m/z, 2 relative abundance,
    // 5 odd/even, 8 series.
    row.number = toInt(columnNumber(columns, kKendrickListColumns[0]));
    row.search.mz = static_cast<float>(columnNumber(columns, kKendrickListColumns[1]));
    row.search.relAbundance = static_cast<float>(columnNumber(columns, kKendrickListColumns[2]));
    row.oddEven = toInt(columnNumber(columns, kKendrickListColumns[5]));
    row.search.series = toInt(columnNumber(columns, kKendrickListColumns[8]));
    return row;
}

int listCount(int panel, int control) {
    // A list that cannot be read counts as empty, so loops over its rows simply do nothing.
    int count = 0;
    if (ui::getNumListItems(panel, control, count) != ui::UIE_OK)
        return 0;
    return count;
}

std::string rowText(int panel, int control, int row) {
    std::string text;
    ui::getLabelFromIndex(panel, control, row, text);
    return text;
}

// Blank and asterisk rows get an entry too, so an index into the result is also the row's index in
// the list. The searches return such indices and the callers check those rows directly.
std::vector<KendrickSearchRow> searchRows(int panel, int control) {
    const int n = listCount(panel, control);
    std::vector<KendrickSearchRow> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        rows.push_back(parseListRow(rowText(panel, control, i)).search);
    return rows;
}

// Reads the peak index stored as the item's value. The list may hold ints or doubles and both are
// accepted; -1 stands for a row that cannot be read or a value of another type, and callers reject
// negative peaks.
int rowValue(int panel, int control, int row) {
    ui::Value value;
    if (ui::getValueFromIndex(panel, control, row, value) != ui::UIE_OK)
        return -1;
    if (const int* i = std::get_if<int>(&value))
        return *i;
    if (const double* d = std::get_if<double>(&value))
        return toInt(*d);
    return -1;
}

// The value of a list item in the list's data type.
ui::Value listItemValue(int panel, int control, int value) {
    // Int is the starting assumption, and a Double list alone gets its value as a double. rowValue
    // accepts either form when it reads the item back.
    ui::DataType type = ui::DataType::Int;
    ui::getCtrlDataType(panel, control, type);
    if (type == ui::DataType::Double)
        return ui::Value(static_cast<double>(value));
    return ui::Value(value);
}

// The record of a data row of the list in the current record's arrays, or null when the
// row's record number lies outside the block it names.
KendrickRecord* rowRecord(SpectrumRecord& record, const ListRow& row) {
    if (!row.search.data)
        return nullptr;
    const std::span<KendrickRecord> block = row.oddEven != 0 ? oddRecords(record) : evenRecords(record);
    // Record numbers start at 1 and the arrays at 0: a row with number 3 and a non-zero oddEven
    // gives the odd block's element 2. The upper test also catches a row whose number is beyond
    // the block's present size.
    if (row.number < 1 || static_cast<std::size_t>(row.number) > block.size())
        return nullptr;
    return &block[static_cast<std::size_t>(row.number - 1)];
}

void setRowsChecked(int panel, int control, const std::vector<std::int32_t>& rows, bool checked) {
    for (const std::int32_t row : rows)
        ui::checkListItem(panel, control, row, checked);
}

// Sets or clears the marks of all rows that kendrickSeriesBlockRows returns for the given row. A
// row without a record selects no series; its own mark is cleared even when checked is true. A row
// outside the list, such as the -1 of a list with no current row, is ignored.
int seriesBlockCheck(int panel, int control, int row, bool checked) {
    const std::vector<KendrickSearchRow> rows = searchRows(panel, control);
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return 0;
    if (!rows[static_cast<std::size_t>(row)].data) {
        ui::checkListItem(panel, control, row, false);
        return 0;
    }
    setRowsChecked(panel, control, kendrickSeriesBlockRows(rows, row), checked);
    return 0;
}

// A check on an empty row is taken back at once.
void uncheckIfBlank(int panel, int control, int row) {
    bool checked = false;
    if (ui::isListItemChecked(panel, control, row, checked) != ui::UIE_OK || !checked)
        return;
    // Only an empty label counts as blank here. An asterisk row has text, so its mark is not taken
    // back by this function.
    if (IsListRowLabelBlank(panel, control, row))
        ui::checkListItem(panel, control, row, false);
}

// ---------------------------------------------------------------- the panels

void placeKendrickPanel(SpectrumRecord& record) {
    // A negative top means that the record has no position yet. The panel then goes 30 below the
    // bottom of the peak list: a top of 100 and a height of 400 give 530. Without a peak list the
    // place is top 30, left 0. The result is stored in the record, so a later analysis of the same
    // record returns to it.
    if (record.kendrickPanelTop < 0) {
        int top = 0, height = 0, left = 0;
        if (gPeakList2Panel > 0) {
            ui::getPanelTop(gPeakList2Panel, top);
            ui::getPanelHeight(gPeakList2Panel, height);
            ui::getPanelLeft(gPeakList2Panel, left);
        }
        record.kendrickPanelTop = top + height + 30;
        record.kendrickPanelLeft = left;
    }
    ui::setPanelPos(gKendrickPanel, record.kendrickPanelTop, record.kendrickPanelLeft);
    // Below a tall peak list that place can lie off the screen: the panel is shown where the
    // user can reach it.
    keepPanelInsideMainWindow(gKendrickPanel);
}

// The tab pages go with their panel, so their handles have to be reset in the same step.
// fillKendrickTable and decorateKendrickTable test only for a positive page handle and would
// otherwise write to a page that no longer exists.
void discardPetroPanel() {
    if (gPetroPanel > 0)
        ui::discardPanel(gPetroPanel);
    gPetroPanel = -1;
    gCarbonNumPage = gClassPage = gDbeNumPage = gProcessedPage = -1;
    gKendrickTablePage = -1;
}

void loadPetroPanel() {
    // A new PETRO replaces the old one instead of being cleared. fillKendrickTable inserts its
    // rows without removing any, so it relies on getting a table that holds no earlier analysis.
    discardPetroPanel();
    gPetroPanel = loadSettingPanel(0, "petro.uir", PETRO);
    if (gPetroPanel <= 0) {
        gPetroPanel = -1;
        return;
    }
    // The order is that of the tabs: entry i receives the page at tab index i, which makes the
    // Kendrick table page index 4. Moving a tab in the resource means moving its entry here.
    std::array<int*, 5> pages = {&gCarbonNumPage, &gClassPage, &gDbeNumPage, &gProcessedPage,
                                 &gKendrickTablePage};
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        // A page that cannot be resolved is stored as -1, which the table functions take as a
        // reason to do nothing.
        int page = -1;
        if (ui::getPanelHandleFromTabPage(gPetroPanel, PETRO_TAB, i, page) != ui::UIE_OK)
            page = -1;
        *pages[static_cast<std::size_t>(i)] = page;
    }
    // Hides the pages at index 0 to 3, so the page with the Kendrick table, index 4, is not
    // affected.
    for (int i = 0; i < 4; ++i)
        ui::setTabPageVisible(gPetroPanel, PETRO_TAB, i, false);
}

// ---------------------------------------------------------------- the table and the list

template <typename T, typename Get>
void fillColumn(int page, int column, const std::vector<KendrickTableRow>& rows, Get get) {
    // Collects one field of all rows and writes it in a single call, starting at table row 1. T is
    // the cell type the caller chooses for the column, and the cast brings the field to it.
    std::vector<T> values;
    values.reserve(rows.size());
    for (const KendrickTableRow& row : rows)
        values.push_back(static_cast<T>(get(row)));
    ui::setTableColumnVals(page, KENDRICK2_TABLE, 1, column, std::span<const T>(values));
}

void fillKendrickTable(const SpectrumRecord& record) {
    const int page = gKendrickTablePage;
    if (page <= 0)
        return;
    const std::vector<KendrickTableRow> rows = kendrickTableRows(record);
    if (rows.empty())
        return;
    // The rows have to exist before fillColumn can write into them, and the early return above
    // ensures that at least one is inserted.
    ui::insertTableRows(page, KENDRICK2_TABLE, 1, static_cast<int>(rows.size()));
    // The column numbers are a contract with the panel's table and with the code that reads it.
    // Column 10 is the series, by which FindNoHitSeries groups rows; columns 11 to 13 are not
    // filled here, and 11 is the "DBE" cell that the same walk tests for a formula.
    fillColumn<int>(page, 1, rows, [](const KendrickTableRow& r) { return r.number; });
    fillColumn<double>(page, 2, rows, [](const KendrickTableRow& r) { return r.mz; });
    fillColumn<double>(page, 3, rows, [](const KendrickTableRow& r) { return r.relAbundance; });
    fillColumn<double>(page, 4, rows, [](const KendrickTableRow& r) { return r.resolvingPower; });
    fillColumn<double>(page, 5, rows, [](const KendrickTableRow& r) { return r.kendrickMass; });
    fillColumn<int>(page, 6, rows, [](const KendrickTableRow& r) { return r.nominalMass; });
    fillColumn<int>(page, 7, rows, [](const KendrickTableRow& r) { return r.oddEven; });
    fillColumn<int>(page, 8, rows, [](const KendrickTableRow& r) { return r.zStar; });
    fillColumn<int>(page, 9, rows, [](const KendrickTableRow& r) { return r.kmdMilli; });
    fillColumn<int>(page, 10, rows, [](const KendrickTableRow& r) { return r.series; });
    fillColumn<int>(page, 14, rows, [](const KendrickTableRow& r) { return r.peaklistNumber; });
    fillColumn<double>(page, 15, rows, [](const KendrickTableRow& r) { return r.sn; });
}

// Black divider rows between the blocks, tall first rows of every further series.
void decorateKendrickTable(const SpectrumRecord& record) {
    const int page = gKendrickTablePage;
    if (page <= 0)
        return;
    const std::vector<KendrickTableRow> rows = kendrickTableRows(record);
    // Inserting a divider pushes the rows below it down by one, so a mark's row number has to
    // count the divider: with 3 odd records it is row 4 and the first even record moves to row 5.
    // This is also why the table must be filled first, since filling writes from row 1 without
    // gaps.
    for (const KendrickTableMark& mark : kendrickTableMarks(rows)) {
        if (mark.divider) {
            ui::insertTableRows(page, KENDRICK2_TABLE, mark.row, 1);
            ui::setTableRangeBackColor(page, KENDRICK2_TABLE, ui::TableRange{mark.row, 1, 1, -1},
                                       ui::VAL_BLACK);
            ui::setTableRowHeight(page, KENDRICK2_TABLE, mark.row, kKendrickDividerRowHeight);
        } else {
            ui::setTableRowHeight(page, KENDRICK2_TABLE, mark.row, kKendrickSeriesRowHeight);
        }
    }
}

void fillKendrickList(const SpectrumRecord& record, int decimals) {
    // The column codes are built once and used for all lines. Their alignment 'c' is what
    // columnNumber looks for, so a change here has to be made there as well or the rows can no
    // longer be parsed.
    std::array<std::string, 9> codes;
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = ui::listColumnCode(kKendrickListColumns[i], 'c');
    // Position -1 appends, which keeps the lines in the order kendrickListLines gives them. The
    // line's value is stored with the item and is what rowValue later returns as the peak index.
    for (const KendrickListLine& line : kendrickListLines(record, decimals))
        ui::insertListItem(gKendrickPanel, KENDRICK_NUMBER, -1, kendrickListLineText(line, codes),
                           listItemValue(gKendrickPanel, KENDRICK_NUMBER, line.value));
}

// ---------------------------------------------------------------- commands

int closeKendrickPanels(SpectrumRecord* record) {
    // Noted before the handle is reset, because it decides below whether the record loses its
    // blocks. Without an open calculator the panels close and the analysis stays in the record;
    // with a null record only the panels and their handles are affected.
    const bool calculatorOpen = gFormulaPanel > 0;
    if (calculatorOpen)
        ui::discardPanel(gFormulaPanel);
    gFormulaPanel = -1;
    if (gFormulaSinglePanel > 0)
        ui::discardPanel(gFormulaSinglePanel);
    gFormulaSinglePanel = -1;
    discardPetroPanel();
    if (gKendrickPanel > 0)
        ui::discardPanel(gKendrickPanel);
    gKendrickPanel = -1;
    // The calculator's assignments are dropped with it: the blocks go too.
    if (calculatorOpen && record != nullptr) {
        record->kendrickEven = {};
        record->kendrickEvenCount = 0;
        record->kendrickOdd = {};
        record->kendrickOddCount = 0;
        dropKendrickRanking(); // it indexed the blocks just released
    }
    return 0;
}

// Puts an annotation at the m/z and abundance of each record of both blocks, in the graph of the
// current spectrum, and then swaps the label button for the one that removes labels. Without an
// open graph it returns first, so the buttons stay as they were.
int labelRecords(int panel) {
    SpectrumSlot* slot = currentSlot();
    if (slot == nullptr || slot->panel <= 0)
        return 0;
    SpectrumRecord& record = slot->spectrum;
    ui::setCtrlVisible(panel, KENDRICK_LABEL, false);
    auto label = [graph = slot->panel](std::span<KendrickRecord> block, bool odd) {
        for (KendrickRecord& r : block) {
            const KendrickLabelStyle style = kendrickLabelStyle(r, odd);
            // Packs the colour as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000. Each
            // component has to lie in 0 to 255 or it would spill into its neighbour.
            const int color = (style.red << 16) | (style.green << 8) | style.blue;
            const int index = ui::addGraphAnnotation(graph, PLOTPANEL_GRAPH, r.mz, r.abundance, style.caption,
                                                     color, style.offsetX, style.offsetY);
            // Only a positive index is kept as an annotation; anything else is stored as 0,
            // meaning the record has no label.
            r.annotationId = index > 0 ? index : 0;
        }
    };
    label(oddRecords(record), true);
    label(evenRecords(record), false);
    ui::setCtrlVisible(panel, KENDRICK_KILL_LABEL, true);
    return 0;
}

// Labels Off of the Kendrick panel, or of PETRO, whose own pair of buttons it swaps.
int labelsOff(int panel, int killLabel, int label) {
    ui::setCtrlVisible(panel, killLabel, false);
    // Index -1 removes all annotations of the graph, not just those labelRecords added. The
    // buttons are swapped even when no graph is open.
    if (const SpectrumSlot* slot = currentSlot(); slot != nullptr && slot->panel > 0)
        ui::deleteGraphAnnotation(slot->panel, PLOTPANEL_GRAPH, -1);
    ui::setCtrlVisible(panel, label, true);
    return 0;
}

// Calibrate and Calibrate Ref File: the checked peaks of the list go into the peak list
// and from there into the calibration table.
int calibrateFromList(int panel, bool referenceFile) {
    SpectrumRecord* record = currentRecord();
    if (record == nullptr || gPeakList2Panel <= 0)
        return 0;
    const int rows = listCount(panel, KENDRICK_NUMBER);
    if (rows < 2)
        return 0;
    // The peaks named by the checked rows, all of them held by the current record.
    const int held = peaksHeld(*record);
    const int listed = listCount(gPeakList2Panel, PEAKLIST2_NUMBER);
    std::vector<int> peaks;
    for (int row = 0; row < rows; ++row) {
        bool checked = false;
        if (ui::isListItemChecked(panel, KENDRICK_NUMBER, row, checked) != ui::UIE_OK || !checked)
            continue;
        const int peak = rowValue(panel, KENDRICK_NUMBER, row);
        // One row with an unusable peak ends the whole command. Nothing has been changed up to
        // this point, so the marks in the peak list and the calibration table stay as they were.
        if (peak < 0 || peak >= held || peak >= listed)
            return 0;
        peaks.push_back(peak);
    }

    ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_RECAL_SINGLE, true);
    ui::setCtrlDimmed(gCalibrationPanel, CALIBRATE_RECAL_MULTIPLE, true);
    // Clears old marks and calibrant data first, so that just the peaks gathered above take part.
    // The gathered indices come from the Kendrick list, whose marks this call does not touch.
    UncheckAllPL(held);
    for (const int peak : peaks)
        ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, peak, true);

    int count = 0;
    // The plain command is done once the table is filled. The reference variant goes on to read
    // masses from a file, match them with the table's rows and drop the rows left without one.
    if (!referenceFile) {
        FillCalTable(gPeakList2Panel, count, 1, 1);
        return 0;
    }
    std::vector<double> masses;
    // A negative result stops here, with the chosen peaks checked in the peak list but the table
    // not yet filled by this command.
    if (OpenCalFile(count, masses, kReferenceMassRoom) < 0)
        return -1;
    int tableRows = 0;
    if (FillCalTable(gPeakList2Panel, tableRows, 0, 1) == -1)
        return -1;
    AssignTheor_toCalPanel(count, masses, tableRows, *record);
    // Has to follow the assignment, because it judges a row by the theoretical mass found in it.
    RemoveUnassignedCalPeaks();
    // The fit itself stays with the calibration panel's Calculate.
    return 0;
}

// Serves both search buttons. A first search passes 0.0 as the current sum; the next-maximum
// search passes the sum that showKendrickAbundSeries left in KENDRICK_CURR_K_ABUN, so it depends
// on an earlier search having run on this panel.
int findAbundSeries(int panel, bool nextMax) {
    ui::setWaitCursor(true);
    const int minSeries = ui::ctrlInt(panel, KENDRICK_MINSERIES);
    double low = ui::ctrlDouble(panel, KENDRICK_LOWMASS);
    double high = ui::ctrlDouble(panel, KENDRICK_HIMASS);
    const double current = nextMax ? ui::ctrlDouble(panel, KENDRICK_CURR_K_ABUN) : 0.0;
    const bool windowOn = kendrickMassWindowOn(low, high);
    // With the window off both limits are set to -1, the same value showKendrickAbundSeries writes
    // back to the two controls.
    if (!windowOn)
        low = high = -1.0;
    const std::vector<KendrickSearchRow> list = searchRows(panel, KENDRICK_NUMBER);
    const KendrickAbundResult best =
        findAbundKendrick(list, minSeries, windowOn, low, high, nextMax, current);
    showKendrickAbundSeries(panel, best, windowOn, low, high, nextMax);
    ui::setWaitCursor(false);
    return 0;
}

int locatePeak(int panel) {
    SpectrumRecord* record = currentRecord();
    if (record == nullptr || gPeakList2Panel <= 0)
        return 0;
    int row = -1;
    ui::getCtrlIndex(panel, KENDRICK_NUMBER, row);
    if (row < 0)
        return 0;
    const KendrickRecord* k = rowRecord(*record, parseListRow(rowText(panel, KENDRICK_NUMBER, row)));
    // The peak index is checked against the record's peaks and against the rows of the peak list,
    // since the two counts are kept separately. If either does not reach it, the current row and
    // the active panel stay unchanged.
    if (k == nullptr || k->peakIndex < 0 || k->peakIndex >= peaksHeld(*record) ||
        k->peakIndex >= listCount(gPeakList2Panel, PEAKLIST2_NUMBER))
        return 0;
    ui::setCtrlIndex(gPeakList2Panel, PEAKLIST2_NUMBER, k->peakIndex);
    ui::setActivePanel(gPeakList2Panel);
    return 0;
}

// Opens the single-peak calculator afresh on the first checked row (row 0 when none is
// checked) and lists the candidates of its m/z; on a row that names no record the calculator
// stays loaded and hidden.
int quickCalibrateSeries(int panel) {
    const int calculator = openQuickCalibrationCalculator(panel);
    if (calculator <= 0)
        return 0;
    // Runs while the panel is still hidden, so it appears with its candidates listed and one
    // selected. The handle is compared afterwards, and a calculator that has been closed or
    // replaced in the meantime is left alone.
    calculateSingleFormula();
    // The row the calibration takes unless the user picks another: the candidate the search
    // scores best, not the one that happens to head the list sorted by error.
    if (gFormulaSinglePanel == calculator) {
        selectPreferredCandidate();
        ui::displayPanel(calculator);
    }
    return 0;
}

} // namespace

// Takes the tolerance and abundance limits from the panel the analysis was started on; the peak
// list and the calibration panel offer the same three controls under different ids. Any other
// panel gives the defaults of KendrickSettings. The test for a positive handle is needed because
// an unloaded panel's global can be -1, and a passed -1 would then compare equal to it.
KendrickSettings kendrickSettingsOfPanel(int panel) {
    KendrickSettings settings;
    auto read = [&settings](int p, int fit, int high, int low) {
        settings.tolerancePpm = ui::ctrlDouble(p, fit);
        // The panels hold percentages and the analysis takes fractions: 150 becomes 1.5.
        settings.upperFraction = ui::ctrlDouble(p, high) / 100.0;
        settings.lowerFraction = ui::ctrlDouble(p, low) / 100.0;
    };
    if (panel > 0 && panel == gPeakList2Panel)
        read(panel, PEAKLIST2_KENFIT, PEAKLIST2_ABUNHI, PEAKLIST2_ABUNLO);
    else if (panel > 0 && panel == gCalibrationPanel)
        read(panel, CALIBRATE_KENFIT, CALIBRATE_ABUNHI, CALIBRATE_ABUNLO);
    return settings;
}

// Returns the handle of a newly loaded calculator, or 0 both when the panel cannot be loaded and
// when the row names no record. In the second case gFormulaSinglePanel stays set, so the next call
// or closeKendrickPanels can still discard the panel.
int openQuickCalibrationCalculator(int panel) {
    if (gFormulaSinglePanel > 0)
        ui::discardPanel(gFormulaSinglePanel);
    gFormulaSinglePanel = loadSettingPanel(0, "Formula Calculator2.uir", MOLECALUNO);
    if (gFormulaSinglePanel <= 0) {
        gFormulaSinglePanel = -1;
        return 0;
    }
    const int calculator = gFormulaSinglePanel;
    UseElementsPreferences(calculator);
    ui::setPanelPos(calculator, gFormulaSinglePanelTop, gFormulaSinglePanelLeft);
    ui::setCtrlVal(calculator, MOLECALUNO_THEORMASS, -1.0);

    int row = 0;
    const int n = listCount(panel, KENDRICK_NUMBER);
    for (int i = 0; i < n; ++i) {
        bool checked = false;
        if (ui::isListItemChecked(panel, KENDRICK_NUMBER, i, checked) == ui::UIE_OK && checked) {
            row = i;
            break;
        }
    }
    // Makes the chosen row current as well, so the list shows which peak the calculator works on.
    // An empty list has no row 0 to select.
    if (n > 0)
        ui::setCtrlIndex(panel, KENDRICK_NUMBER, row);
    SpectrumRecord* record = currentRecord();
    const ListRow listRow = parseListRow(rowText(panel, KENDRICK_NUMBER, row));
    const KendrickRecord* k = record != nullptr ? rowRecord(*record, listRow) : nullptr;
    // Without a record there is no k either, so past this line both pointers may be used.
    if (k == nullptr)
        return 0;

    // Not a number counts as negative, like 0.0.
    const int positive = record->trapVoltage > 0.0 ? 1 : 0;
    // The three polarity controls form one choice with exactly one of them set: a trapVoltage of
    // 2.5 gives 1, 0, 0, while -2.5 or 0.0 gives 0, 0, 1.
    ui::setCtrlVal(calculator, MOLECALUNO_POS, positive);
    ui::setCtrlVal(calculator, MOLECALUNO_NEU, 0);
    ui::setCtrlVal(calculator, MOLECALUNO_NEG, 1 - positive);
    ui::setCtrlVal(calculator, MOLECALUNO_MZ, k->mz);
    ui::setCtrlVal(calculator, MOLECALUNO_QUICK, 1);
    ui::setCtrlVal(calculator, MOLECALUNO_ODDEVEN, listRow.oddEven);
    // Together with MOLECALUNO_ODDEVEN this identifies the record. The index counts from 0 and the
    // list from 1, so row number 3 is stored as 2.
    ui::setCtrlVal(calculator, MOLECALUNO_KENINDEX, listRow.number - 1);
    ui::setCtrlVal(calculator, MOLECALUNO_OP_INDEX, 0);

    int tableRows = 0;
    if (gCalibrationPanel > 0)
        ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, tableRows);
    // Two table rows are enough to offer MOLECALUNO_RECAL_3. The narrower accuracy of 2.0 also
    // requires that a calibration has been applied to the record: with 5 rows but calApplied 0 the
    // value is 10.0.
    const bool calibrated = tableRows >= 2;
    ui::setCtrlVisible(calculator, MOLECALUNO_RECAL_3, calibrated);
    ui::setCtrlVal(calculator, MOLECALUNO_MASS_ACCURACY, calibrated && record->calApplied != 0 ? 2.0 : 10.0);
    return calculator;
}

namespace {

// Naming mode 0 makes SaveKendrick ask for the file, so the source path is empty and no path is
// handed back. Its result is dropped because a cancelled dialog needs no further action here.
int saveReport(int layout) {
    SpectrumRecord* record = currentRecord();
    if (record == nullptr)
        return 0;
    SaveKendrick(0, {}, *record, nullptr, layout);
    return 0;
}

int listEvent(int panel, int control, int event, int eventData1, int eventData2) {
    // Read once for all events. It stays -1 when the list has no current row; the commit case
    // tests for that, and the double-click cases leave it to seriesBlockCheck, which ignores such
    // a row.
    int row = -1;
    ui::getCtrlIndex(panel, control, row);
    switch (event) {
    case ui::EVENT_COMMIT:
        if (row >= 0)
            uncheckIfBlank(panel, control, row);
        return 0;
    case ui::EVENT_MARK_STATE_CHANGE:
        // The run-time's form of a toggled check box: the row and its new state.
        if (eventData1 != 0)
            uncheckIfBlank(panel, control, eventData2);
        return 0;
    case ui::EVENT_LEFT_DOUBLE_CLICK:
        return SelectKendrickSeries(panel, control, row);
    case ui::EVENT_RIGHT_DOUBLE_CLICK:
        return DeSelectKendrickSeries(panel, control, row);
    default:
        // A right click makes the row under the pointer current: the list's view moves
        // its current row there itself.
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------- the analysis

namespace {

// The panels of an analysis of record: KENDRICK loaded (or its list cleared) and placed, a
// fresh PETRO, and the calculator and series buttons offered.
void openKendrickPanels(SpectrumRecord& record) {
    // An open panel is reused, but its list has to be emptied: fillKendrickList appends, so rows
    // of the previous analysis would otherwise stay above the new ones.
    if (gKendrickPanel <= 0) {
        gKendrickPanel = loadSettingPanel(0, "roroziri.uir", KENDRICK);
        if (gKendrickPanel <= 0)
            gKendrickPanel = -1;
    } else {
        ui::clearListCtrl(gKendrickPanel, KENDRICK_NUMBER);
    }
    if (gKendrickPanel > 0) {
        placeKendrickPanel(record);
        notePeakListOfPanel(gKendrickPanel); // its rows name peaks of the current list
    }

    // The Kendrick table lies on one of PETRO's pages, so PETRO has to be in place before
    // showInstalledAnalysis fills the table. It is loaded even when the Kendrick panel could not
    // be.
    loadPetroPanel();
    if (gPeakList2Panel > 0)
        ui::setActivePanel(gPeakList2Panel);
    if (gKendrickPanel > 0) {
        for (int control :
             {KENDRICK_FORMULA_CALCULATOR, KENDRICK_FINDMAX, KENDRICK_NEXTMAX, KENDRICK_QUICKCAL})
            ui::setCtrlVisible(gKendrickPanel, control, true);
    }
    if (gPetroPanel > 0)
        ui::setCtrlVisible(gPetroPanel, PETRO_FORMULA_CALCULATOR, true);
}

// The series of the blocks installed in record become the program's, and the table and the
// list show the blocks; KENDRICK is shown when display is non-zero.
void showInstalledAnalysis(const SpectrumRecord& record, KendrickSeries series, int decimals, int display) {
    // The starts index the record's blocks, so the blocks must already be installed when this
    // runs. The series is taken by value and its tables are moved into the globals, not copied.
    gKendrickEvenSeriesStart = std::move(series.evenSeriesStart);
    gKendrickOddSeriesStart = std::move(series.oddSeriesStart);
    gKendrickEvenSeriesCount = series.evenSeriesCount;
    gKendrickOddSeriesCount = series.oddSeriesCount;
    fillKendrickTable(record);
    if (gKendrickPanel > 0)
        fillKendrickList(record, decimals);
    // Comes after the filling, because it inserts rows into the finished table.
    decorateKendrickTable(record);
    // With display 0 the panel is filled all the same and just not shown by this call.
    if (display != 0 && gKendrickPanel > 0)
        ui::displayPanel(gKendrickPanel);
}

} // namespace

// Analyses the first peakCount peaks of the record with the settings of the calling panel, then
// installs and shows the result. Returns 0, or -1 when the analysis fails; in that case the
// record's blocks and counts and the series globals keep their old contents, because the result is
// collected in a local first.
int KendrickCalculate(int peakCount, SpectrumRecord& record, int display, int panel, int /*slot*/,
                      int& oddCount, int& evenCount, int /*grow*/) {
    ui::setWaitCursor(true);
    const int decimals = mzDecimals();
    const KendrickSettings settings = kendrickSettingsOfPanel(panel);
    openKendrickPanels(record);

    // Blocks, growth, sort and series tables, installed only when all of it succeeded.
    const auto n =
        static_cast<std::size_t>(std::clamp<int>(peakCount, 0, static_cast<int>(record.peaks.size())));
    KendrickResult result;
    if (analyseKendrick(std::span<const PeakRecord>(record.peaks.data(), n), settings, result) != 0) {
        os::trace("%s\n", std::string(kKendrickAllocationErrorText).c_str());
        ui::delay(4.0);
        ui::setWaitCursor(false);
        return -1;
    }
    // The sizes are taken before the blocks are moved out, since a vector that has been moved from
    // no longer tells its old size.
    const auto odd = static_cast<int>(result.odd.size());
    const auto even = static_cast<int>(result.even.size());
    record.kendrickEven = std::move(result.even);
    record.kendrickOdd = std::move(result.odd);
    // The two references may be the record's own counters, as PeakListKendrick_callback passes
    // them. The writes below then store the same number a second time, which does no harm.
    oddCount = odd;
    evenCount = even;
    record.kendrickOddCount = odd;
    record.kendrickEvenCount = even;
    KendrickSeries series;
    series.evenSeriesStart = std::move(result.evenSeriesStart);
    series.oddSeriesStart = std::move(result.oddSeriesStart);
    series.evenSeriesCount = result.evenSeriesCount;
    series.oddSeriesCount = result.oddSeriesCount;
    showInstalledAnalysis(record, std::move(series), decimals, display);
    ui::setWaitCursor(false);
    return 0;
}

// Displays blocks that are already in the record without analysing again. The series passed in
// must belong to exactly these blocks, since its starts index them.
void showKendrickAnalysis(SpectrumRecord& record, KendrickSeries series, int display) {
    ui::setWaitCursor(true);
    const int decimals = mzDecimals();
    openKendrickPanels(record);
    showInstalledAnalysis(record, std::move(series), decimals, display);
    ui::setWaitCursor(false);
}

// Makes the found series the list's only selection and records its sum and series number in the
// panel. The stored sum is the point from which the next-maximum search continues.
void showKendrickAbundSeries(int panel, const KendrickAbundResult& best, bool windowOn, double low,
                             double high, bool nextMax) {
    if (!windowOn) {
        ui::setCtrlVal(panel, KENDRICK_LOWMASS, -1.0);
        ui::setCtrlVal(panel, KENDRICK_HIMASS, -1.0);
    }
    const int rows = listCount(panel, KENDRICK_NUMBER);
    // All marks are cleared first, because the selection calls below only add marks.
    for (int row = 0; row < rows; ++row)
        ui::checkListItem(panel, KENDRICK_NUMBER, row, false);
    ui::setCtrlIndex(panel, KENDRICK_NUMBER, best.startRow);
    // With a mass window only the rows chosen for its limits are checked; without one the whole
    // series is.
    if (windowOn)
        CheckSelectKendrickPeaks(panel, KENDRICK_NUMBER, best.startRow, low, high);
    else
        SelectKendrickSeries(panel, KENDRICK_NUMBER, best.startRow);
    // Makes a row below the series' start current, so that more than its first row comes into
    // view. In a list of 100 rows a start of 20 makes row 29 current, while a start of 95 is held
    // at the last row, 99.
    if (rows > 0)
        ui::setCtrlIndex(panel, KENDRICK_NUMBER, std::min(best.startRow + kFoundSeriesScroll, rows - 1));
    ui::setCtrlVal(panel, KENDRICK_CURR_K_ABUN, best.sum);
    ui::setCtrlVal(panel, KENDRICK_CURR_GROUPNUM, best.series);
    // A first search has just stored a sum to go on from, so the next-maximum button becomes
    // usable.
    if (!nextMax) {
        ui::setCtrlVisible(panel, KENDRICK_NEXTMAX, true);
        ui::setCtrlDimmed(panel, KENDRICK_NEXTMAX, false);
    }
}

// ---------------------------------------------------------------- the Kendrick panel

int KendrickCallback(int panel, int control, int event, void* /*callbackData*/, int eventData1,
                     int eventData2) {
    // Buttons react to a commit only. The list lets its other events through, because listEvent
    // also handles changed check marks and double clicks.
    if (event != ui::EVENT_COMMIT && control != KENDRICK_NUMBER)
        return 0;
    // PETRO binds its "Labels Off" here too; its other buttons go through
    // PetroKendrickCallback.
    if (panel > 0 && panel == gPetroPanel)
        return control == PETRO_KILL_LABEL ? labelsOff(panel, PETRO_KILL_LABEL, PETRO_LABEL) : 0;
    // Control ids are unique only within their panel, so PETRO's controls have to be dealt with
    // before ids are taken as those of KENDRICK.
    if (control == KENDRICK_NUMBER)
        return listEvent(panel, control, event, eventData1, eventData2);
    // The buttons act on the peak list whose analysis the panel shows.
    if (control != KENDRICK_CLOSE && !makePeakListOfPanelCurrent(gKendrickPanel))
        return 0;
    // The close button arrives here without the change of peak list, so the panel can be closed
    // even when that change would fail.
    return runKendrickButton(panel, control);
}

// Carries out a button's command without looking at the event or choosing the peak list. The
// commands work on the slot in gCurrentSlot, so a direct caller has to make the right one current
// first, as KendrickCallback does.
int runKendrickButton(int panel, int control) {
    switch (control) {
    case KENDRICK_KILL_LABEL:
        return labelsOff(panel, KENDRICK_KILL_LABEL, KENDRICK_LABEL);
    case KENDRICK_LABEL:
        return labelRecords(panel);
    case KENDRICK_CLOSE:
        return closeKendrickPanels(currentRecord());
    case KENDRICK_CALIBRATE:
        return calibrateFromList(panel, false);
    case KENDRICK_ACALIBRATE:
        return calibrateFromList(panel, true);
    case KENDRICK_QUICKCAL:
        return quickCalibrateSeries(panel);
    case KENDRICK_FINDMAX:
        return findAbundSeries(panel, false);
    case KENDRICK_NEXTMAX:
        return findAbundSeries(panel, true);
    case KENDRICK_LOCATE:
        return locatePeak(panel);
    // The three save buttons differ only in the layout they pass on.
    case KENDRICK_SAVE2:
        return saveReport(kKendrickReportAbsolute);
    case KENDRICK_SAVE:
        return saveReport(kKendrickReportRelative);
    case KENDRICK_SAVE3:
        return saveReport(kKendrickReportCalibration);
    default:
        return 0;
    }
}

// With no current spectrum this still closes the panels. Otherwise the current record also loses
// its blocks if the formula calculator was open.
int closeKendrickPanel() {
    return closeKendrickPanels(currentRecord());
}

int PeakListKendrick_callback(int panel, int /*control*/, int /*event*/, void* callbackData,
                              int /*eventData1*/, int /*eventData2*/) {
    // The callback data is the record to analyse and is used without a check of its type, so the
    // control must be bound with a SpectrumRecord pointer that outlives the binding.
    auto* record = static_cast<SpectrumRecord*>(callbackData);
    if (record == nullptr)
        return 0;
    gMaxDbe = 0;
    KendrickCalculate(record->peakCount, *record, 1, panel, gCurrentSlot, record->kendrickOddCount,
                      record->kendrickEvenCount, 1);
    return 0;
}

int CloseKendrick_callback(int /*panel*/, int /*control*/, int /*event*/, void* /*callbackData*/,
                           int /*eventData1*/, int /*eventData2*/) {
    return closeKendrickPanel();
}

// Selecting and deselecting differ only in the mark they pass on; on a row without a record both
// clear that row's mark.
int SelectKendrickSeries(int panel, int control, int row) {
    return seriesBlockCheck(panel, control, row, true);
}

int DeSelectKendrickSeries(int panel, int control, int row) {
    return seriesBlockCheck(panel, control, row, false);
}

// Only adds marks and leaves the other rows as they are. A caller that wants nothing but the
// window's rows checked has to clear the list first, as showKendrickAbundSeries does.
int CheckSelectKendrickPeaks(int panel, int control, int startRow, double lowMz, double highMz) {
    setRowsChecked(panel, control, kendrickWindowRows(searchRows(panel, control), startRow, lowMz, highMz),
                   true);
    return 0;
}

// Returns the number of rows left in the calibration table and writes it to CALIBRATE_POINTS. When
// the panel or its table is not available the result is 0 and nothing changes.
int RemoveUnassignedCalPeaks() {
    int rows = 0;
    if (gCalibrationPanel <= 0 || ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, rows) != ui::UIE_OK)
        return 0;
    // Goes from the last row to the first because deleting moves the rows below up. Counting
    // upwards, the deletion of row 3 would turn row 4 into row 3 and the loop would pass it over.
    for (int row = rows; row >= 1; --row) {
        double theoretical = 0.0;
        ui::getTableCellVal(gCalibrationPanel, CALIBRATE_TABLE, row, 3, theoretical);
        // Zero and negative masses both count as unassigned, including the -1.0 that UncheckAllPL
        // gives a peak without a theoretical m/z.
        if (theoretical <= 0.0)
            ui::deleteTableRows(gCalibrationPanel, CALIBRATE_TABLE, row, 1);
    }
    ui::getNumTableRows(gCalibrationPanel, CALIBRATE_TABLE, rows);
    ui::setCtrlVal(gCalibrationPanel, CALIBRATE_POINTS, rows);
    return rows;
}

// ---------------------------------------------------------------- the report

int SaveKendrick(int namingMode, const std::string& sourcePath, SpectrumRecord& record,
                 std::string* pathWritten, int layout) {
    std::string path;
    // Mode 0 asks the user for the file; any other mode derives the path from sourcePath without a
    // dialog. A cancelled dialog or an empty choice is the only case that returns -1.
    if (namingMode == 0) {
        const int status =
            FileSelectPopupinThread(path, "Print Peaks To File", "*.csv", "*.csv", ui::VAL_SAVE_BUTTON);
        if (status <= 0 || path.empty())
            return -1;
    } else {
        path = kendrickReportPathForMode(sourcePath, namingMode);
        // Handed back before anything is written, so the caller learns the derived path whatever
        // happens to the file afterwards. Mode 0 does not set it.
        if (pathWritten != nullptr)
            *pathWritten = path;
        os::trace("Petroken - Original filename %s, length = %lld\n", sourcePath.c_str(),
                  static_cast<long long>(sourcePath.size()));
        os::trace("Petroken - Newfilename = %s\n", path.c_str());
    }

    KendrickReportInputs inputs;
    inputs.searchStart = static_cast<double>(gPeakSearchStart);
    inputs.searchEnd = static_cast<double>(gPeakSearchEnd);
    inputs.noiseThreshold = static_cast<double>(gPeakNoiseThreshold);
    inputs.relThreshold = static_cast<double>(gPeakRelThreshold);
    inputs.mzDecimals = mzDecimals();
    // The widths the peak search stored, while the peak list is open.
    if (gPeakListPanel > 0) {
        // One entry is added for each list row, even if its value cannot be read, so that entry i
        // stays the width of row i.
        const int n = listCount(gPeakListPanel, PEAKLIST_RP);
        inputs.peakWidths.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            double width = 0.0;
            ui::getValueFromIndex(gPeakListPanel, PEAKLIST_RP, i, width);
            inputs.peakWidths.push_back(width);
        }
    }

    // Never over the data file the peaks were picked from.
    if (os::sameFile(path, record.path)) {
        ui::messagePopup("File Error", "The report was not written: " + path + " is the open data file.");
        return 0;
    }
    // The report text is complete before the writer is called. A failed write is shown to the user
    // together with its cause.
    if (os::writeFileAtomically(path, kendrickReportText(record, layout, inputs), record.path) != 0)
        showFileWriteError(path, os::lastWriteFailureCause());
    return 0;
}

// ---------------------------------------------------------------- helpers no command uses

bool IsListRowLabelBlank(int panel, int control, int row) {
    // A label counts as blank only when it has no characters at all; one that holds nothing but
    // column codes does not.
    return rowText(panel, control, row).empty();
}

// Resets the calibrant fields in the given slot's record and leaves the check marks of the peak
// list alone. UncheckAllPL resets the same fields for the current record along with the marks.
void ClearAllCalibrantPeaksFromPeaklist(int slot) {
    if (slot < 0 || slot >= kSpectrumSlotCount)
        return;
    SpectrumRecord& record = gSpectrumSlots[static_cast<std::size_t>(slot)].spectrum;
    for (int i = 0; i < peaksHeld(record); ++i) {
        PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        p.calibrantFlag = 0;
        p.calibrantNumber = -1;
        p.theoreticalMz = -1.0;
    }
}

// Numbers the valid calibrants from 0 in peak order without gaps and takes the flag from the rest.
// Flags 1, 0, 1, 1 with theoretical m/z 200, -1, -1, 300 give the numbers 0, -1, -1, 1, and the
// third peak loses its flag.
void RenumberAllValidCalibrantPeaks(SpectrumRecord& record) {
    int number = 0;
    for (int i = 0; i < peaksHeld(record); ++i) {
        PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        if (p.calibrantFlag != 0 && p.theoreticalMz > 0.1) {
            p.calibrantNumber = number++;
        } else {
            p.calibrantFlag = 0;
            p.calibrantNumber = -1;
        }
    }
}

// Row i of the peak list and peak i of the record are the same peak, so one loop clears both.
// Indices beyond the peaks held only lose their mark, and without an open peak list the record's
// fields are still cleared.
void UncheckAllPL(int count) {
    SpectrumRecord* record = currentRecord();
    for (int i = 0; i < count; ++i) {
        if (gPeakList2Panel > 0)
            ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, i, false);
        if (record != nullptr && i < peaksHeld(*record)) {
            PeakRecord& p = record->peaks[static_cast<std::size_t>(i)];
            p.calibrantFlag = 0;
            p.calibrantNumber = -1;
            p.theoreticalMz = -1.0;
        }
    }
}

// Carries the check marks of the Kendrick list over to the peak list. It only adds marks, and a
// row whose peak lies out of range is passed over, whereas calibrateFromList gives up on such a
// row.
void SelectPL_fromKendrick() {
    SpectrumRecord* record = currentRecord();
    if (record == nullptr || gKendrickPanel <= 0 || gPeakList2Panel <= 0)
        return;
    // The smaller of the two counts is the limit, so a peak that passes exists both in the record
    // and as a row of the list.
    const int held = std::min(peaksHeld(*record), listCount(gPeakList2Panel, PEAKLIST2_NUMBER));
    const int rows = listCount(gKendrickPanel, KENDRICK_NUMBER);
    for (int row = 0; row < rows; ++row) {
        bool checked = false;
        if (ui::isListItemChecked(gKendrickPanel, KENDRICK_NUMBER, row, checked) != ui::UIE_OK || !checked)
            continue;
        const int peak = rowValue(gKendrickPanel, KENDRICK_NUMBER, row);
        if (peak >= 0 && peak < held)
            ui::checkListItem(gPeakList2Panel, PEAKLIST2_NUMBER, peak, true);
    }
}

// ---------------------------------------------------------------- the series state

namespace {

// Replaces the starts and counts of both blocks in one step, so that they describe the same
// analysis.
void keepKendrickSeries(KendrickSeries series) {
    gKendrickEvenSeriesStart = std::move(series.evenSeriesStart);
    gKendrickOddSeriesStart = std::move(series.oddSeriesStart);
    gKendrickEvenSeriesCount = series.evenSeriesCount;
    gKendrickOddSeriesCount = series.oddSeriesCount;
}

} // namespace

// Stores the series in the program's globals instead of handing it back, and opens no panel. The
// call inside selects the overload with three arguments. If that fails, the globals and the
// ranking are left alone.
int runKendrickAnalysis(SpectrumRecord& record, const KendrickSettings& settings) {
    KendrickSeries series;
    if (runKendrickAnalysis(record, settings, series) != 0)
        return -1;
    keepKendrickSeries(std::move(series));
    dropKendrickRanking(); // the ranking indexed the blocks just replaced
    return 0;
}

// Applies the growth step with the given settings to the record's blocks and publishes only the
// two series counts. The start tables in the globals are not renewed here; Set_KMD_series_by_flag
// does that.
int SortKendrick2(SpectrumRecord& record, double tolerancePpm, double upperFraction, double lowerFraction,
                  double ch2Step) {
    KendrickSettings settings;
    settings.tolerancePpm = tolerancePpm;
    settings.upperFraction = upperFraction;
    settings.lowerFraction = lowerFraction;
    settings.ch2Step = ch2Step;
    KendrickSeries series;
    growKendrickRecord(record, settings, series);
    gKendrickEvenSeriesCount = series.evenSeriesCount;
    gKendrickOddSeriesCount = series.oddSeriesCount;
    return 0;
}

// Rebuilds both start tables from the record and leaves the two counts as they are. After
// SortKendrick2 it has to run before the starts are used with the new counts.
void Set_KMD_series_by_flag(const SpectrumRecord& record) {
    KendrickSeries series;
    setKendrickSeriesTables(record, series);
    gKendrickOddSeriesStart = std::move(series.oddSeriesStart);
    gKendrickEvenSeriesStart = std::move(series.evenSeriesStart);
}
