/*
 * Runs the buttons, tabs and window events of the two formula calculators and of the PETRO panel.
 * The check commands turn a selected row into an array flag and a record index, test both against
 * the current spectrum and store them in a freshly loaded single-peak calculator. The update and
 * no-hit commands later read them back from that panel, change the Kendrick records and redraw the
 * views. Rows count records from 1, while MOLECALUNO_KENINDEX holds the index from 0. Panel
 * handles are shared globals: above 0 means loaded, and -1 is stored once a calculator is gone.
 */
#include "formula/commands/formula_calculator_panels.h"

#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formula/commands/formula_calculator_commands.h"
#include "formula/commands/hit_assignment_commands.h"
#include "formula/commands/kendrick_commands.h"
#include "formula/commands/petro_commands.h"
#include "formula/commands/series_assignment_commands.h"
#include "formula/kendrick.h"
#include "peaks/commands/peak_list.h"
#include "platform/os/c_locale.h"
#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"
#include "program/formula_state.h"
#include "program/program_handles.h"
#include "program/setting_definitions.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "windows/preferences_panel.h"

#include "panels/Formula Calculator.h"
#include "panels/Formula Calculator2.h"
#include "panels/petro.h"
#include "panels/roroziri.h"

namespace {

constexpr std::string_view kPolarityTitle = "Possible Request to Change Trevalon File Polarity";
constexpr std::string_view kToNegativeText =
    "Trevalon believes that this file was collected positive ion mode,but you are calibratingfor negative "
    "ion "
    "mode. Do you want to change Trevalon file to NEGATIVE ion mode?";
constexpr std::string_view kToPositiveText = "Trevalon believes that this file was collected negative "
                                             "mode,but you are calibratingfor positive mode. Do "
                                             "you want to change Trevalon file to POSITIVE ion mode?";

// The opener code of a single-peak calculator opened by CheckFormula.
constexpr int kOpenedByCheckFormula = 4;
// Caps of user elements 1 and 2 in an update: none in effect.
constexpr int kNoUserCap = 10000;
// Tolerance of the m/z match on the processed table.
constexpr double kProcessedMzMatch = 1e-7;

// PETRO layout.
constexpr int kPetroWidth = 1175;
// The smallest layout: a panel of 665 or less is set to 665 with 27 table rows and a tab height of
// 535. 27 rows need 20 + 27 * 18 = 506, and 520 with the margin of 14, so they fit.
constexpr int kPetroSnapHeight = 665;
constexpr int kPetroSnapRows = 27;
constexpr int kPetroSnapTabHeight = 535;
constexpr int kPetroTabWidth = 1125;
constexpr int kPetroTableRowHeight = 18;
constexpr int kPetroTableHeaderHeight = 20;

// Zero and negative handles both count as not loaded, which covers the -1 stored after a discard
// or a failed load.
bool loaded(int handle) {
    return handle > 0;
}

// ---------------------------------------------------------------- the current spectrum

// The trap voltage whose sign is the data's polarity; 0.0 (negative) without a spectrum.
double currentTrapVoltage() {
    // Callers test for a value above 0.0, so a trap voltage of exactly 0 selects negative mode
    // just as a missing spectrum does.
    const SpectrumRecord* record = currentOpenRecord();
    return record != nullptr ? record->trapVoltage : 0.0;
}

// The Kendrick block of the array flag (0 even, other values odd), limited to its count.
std::span<KendrickRecord> kendrickBlock(SpectrumRecord& record, int arrayFlag) {
    sig::Array<KendrickRecord>& block = arrayFlag != 0 ? record.kendrickOdd : record.kendrickEven;
    const int count = arrayFlag != 0 ? record.kendrickOddCount : record.kendrickEvenCount;
    // A negative count gives an empty span, and a count beyond the storage is cut to it: count 12
    // over 10 stored records gives 10. The span owns nothing; writing through it changes the
    // record itself, and it must not be used after the array has been resized.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), block.size());
    return {block.data(), n};
}

// ---------------------------------------------------------------- polarity

// Makes `pressed` the only one of the three buttons on.
void exclusive(int panel, int pressed, std::array<int, 3> buttons) {
    // All three buttons are written, so the result does not depend on which were on before.
    for (int control : buttons)
        ui::setCtrlVal(panel, control, control == pressed ? 1 : 0);
}

// Asks before the data's polarity is changed to that of the pressed button; Yes inverts the
// sign of the current record's trap voltage.
void checkDataPolarity(bool positivePressed, bool negativePressed) {
    SpectrumRecord* record = currentOpenRecord();
    const double trap = record != nullptr ? record->trapVoltage : 0.0;
    std::string_view text;
    // A question comes up only when button and data disagree in sign. Neutral mode, a trap voltage
    // of 0 and a missing spectrum all return without one.
    if (negativePressed && trap > 0.0)
        text = kToNegativeText;
    else if (positivePressed && trap < 0.0)
        text = kToPositiveText;
    else
        return;
    // Yes turns a trap voltage of 40 into -40, so a calculator opened later starts in the new
    // mode. With any other answer the data keeps its sign, while the buttons stay as pressed.
    if (ui::confirmPopup(kPolarityTitle, text) == 1 && record != nullptr)
        record->trapVoltage = -record->trapVoltage;
}

// ---------------------------------------------------------------- the single-peak calculator

// Loads MOLECALUNO afresh at its remembered place with the page values.
int loadSinglePanel() {
    // A calculator that is still open is dropped together with its list and entries, so callers
    // must fill in the m/z and the record index after this call, not before.
    if (loaded(gFormulaSinglePanel))
        ui::discardPanel(gFormulaSinglePanel);
    gFormulaSinglePanel = loadSettingPanel(0, "Formula Calculator2.uir", MOLECALUNO);
    if (!loaded(gFormulaSinglePanel)) {
        gFormulaSinglePanel = -1;
        return -1;
    }
    // The place comes from molepanel_single_callback, which stores it at each move of the panel.
    ui::setPanelPos(gFormulaSinglePanel, gFormulaSinglePanelTop, gFormulaSinglePanelLeft);
    UseElementsPreferences(gFormulaSinglePanel);
    return gFormulaSinglePanel;
}

void discardSinglePanel() {
    if (loaded(gFormulaSinglePanel)) {
        ui::hidePanel(gFormulaSinglePanel);
        ui::discardPanel(gFormulaSinglePanel);
    }
    // The handle is reset even when nothing was loaded, so later checks with loaded() cannot pass
    // on a discarded panel.
    gFormulaSinglePanel = -1;
}

// A table cell as a number, whatever the column's type.
bool cellNumber(int panel, int control, int row, int column, double& value) {
    // The read is tried as an integer first; if that fails, the same cell is read as a double.
    // False means that neither type could be read.
    int i = 0;
    if (ui::getTableCellVal(panel, control, row, column, i) == ui::UIE_OK) {
        value = i;
        return true;
    }
    return ui::getTableCellVal(panel, control, row, column, value) == ui::UIE_OK;
}

int roundToInt(double value) {
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. A plain cast would cut
    // 2.9999 down to 2 and so name the wrong record.
    return static_cast<int>(std::lround(value));
}

// The record the selected row of KENDRICK_NUMBER names: its index (from 1) after the first
// number column code and its array flag after the first odd/even column code.
bool recordFromKendrickList(int panel, int& arrayFlag, int& index) {
    // The row starts at -1 so that a list without a selection is told apart from its first line,
    // which is row 0.
    int row = -1;
    if (ui::getCtrlIndex(panel, KENDRICK_NUMBER, row) != ui::UIE_OK || row < 0)
        return false;
    std::string text;
    ui::getLabelFromIndex(panel, KENDRICK_NUMBER, row, text);
    if (text.empty())
        return false;
    bool haveIndex = false;
    bool haveFlag = false;
    // The line's text is split at its column codes, and only columns aligned 'c' are looked at.
    // Fields are recognised by pixel position, so these codes must match those the list lines were
    // written with. The first match of each counts and later ones are ignored.
    for (const ui::ListColumn& column : ui::splitListColumns(text)) {
        if (column.align != 'c')
            continue;
        if (!haveIndex && column.pixel == kKendrickListColumns[0]) {
            index = roundToInt(os::strtodC(column.text.c_str(), nullptr));
            haveIndex = true;
        } else if (!haveFlag && column.pixel == kKendrickListColumns[5]) {
            arrayFlag = roundToInt(os::strtodC(column.text.c_str(), nullptr));
            haveFlag = true;
        }
    }
    // Both values are needed. On false one of them may already have been written, so callers must
    // use neither.
    return haveIndex && haveFlag;
}

// The record of the active row of PETRO's Kendrick or processed table. Returns 1 with a
// record, 0 without one, -5 on any other page.
int recordFromPetro(SpectrumRecord& record, int& arrayFlag, int& index) {
    int pageIndex = 0;
    int page = 0;
    ui::getActiveTabPage(gPetroPanel, PETRO_TAB, pageIndex);
    ui::getPanelHandleFromTabPage(gPetroPanel, PETRO_TAB, pageIndex, page);
    int row = 0;
    int column = 0;
    double value = 0.0;
    // The Kendrick table names its record directly: column 1 holds the index, counted from 1, and
    // column 7 the array flag.
    if (loaded(page) && page == gKendrickTablePage) {
        if (ui::getActiveTableCell(page, KENDRICK2_TABLE, row, column) != ui::UIE_OK)
            return 0;
        if (!cellNumber(page, KENDRICK2_TABLE, row, 1, value))
            return 0;
        index = roundToInt(value);
        if (!cellNumber(page, KENDRICK2_TABLE, row, 7, value))
            return 0;
        arrayFlag = roundToInt(value);
        return 1;
    }
    // The -5 is passed on by CheckFormulaCallback as its own return value, unlike the plain 0 for
    // a row without a usable record.
    if (!loaded(page) || page != gProcessedPage)
        return -5;
    if (ui::getActiveTableCell(page, PROCESSED_TABLE, row, column) != ui::UIE_OK)
        return 0;
    // The processed table holds no record index, so the record is found again from the series
    // number in column 11, the array flag in column 8 and the m/z in column 2.
    double series = 0.0;
    double mz = 0.0;
    double flag = 0.0;
    if (!cellNumber(page, PROCESSED_TABLE, row, 11, series) ||
        !cellNumber(page, PROCESSED_TABLE, row, 8, flag) || !cellNumber(page, PROCESSED_TABLE, row, 2, mz))
        return 0;
    arrayFlag = roundToInt(flag);
    int first = 0;
    // The range starts out empty, with the last position below the first, so the search loop would
    // not run on it unchanged.
    int last = -1;
    if (!rankedSeriesRange(arrayFlag, roundToInt(series), first, last))
        return 0;
    const std::span<KendrickRecord> block = kendrickBlock(record, arrayFlag);
    index = 0;
    // Only the positions of this series are compared, held within the block at both ends. The
    // tolerance of 1e-7 asks for practically the same stored value: 500.12340 does not match
    // 500.12345. If several records match, the last one wins. A match at position 4 gives index 5,
    // which leaves 0 free to mean that none was found.
    for (int i = std::max(first, 0); i <= last && i < static_cast<int>(block.size()); ++i)
        if (std::fabs(block[static_cast<std::size_t>(i)].mz - mz) <= kProcessedMzMatch)
            index = i + 1;
    return index > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- refreshing the views

void trace(const char* text) {
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    os::trace("%s", text);
}

// Dividers out, old formulas out, formulas and errors in, dividers back. With `traced` each
// step is reported as a trace line.
void refreshKendrickViews(SpectrumRecord& record, bool traced) {
    // The order matters: the dividers leave the list first and return last, so old formulas are
    // removed and new ones written while it holds none. The record must already carry its new
    // assignment, since the views are filled from it.
    removeKendrickDividers(record);
    if (traced)
        trace("Cleared assigned to kendrick array.\n");
    remove_formulas_frompanel(record);
    if (traced)
        trace("Cleared remove formulas from panel.\n");
    display_formula(0, 0.0, record);
    if (traced)
        trace("Cleared display formulas.\n");
    display_error(record);
    if (traced)
        trace("Cleared display errors.\n");
    restoreKendrickDividers();
    if (traced)
        trace("Cleared insert dividers.\n");
}

// The four petroleomics pages emptied and shown or hidden, "Process Petro" offered again.
void resetProcessedTables(bool pagesVisible) {
    if (!loaded(gPetroPanel))
        return;
    // The Kendrick table is left out on purpose of this list and keeps its rows; only the four
    // result tables are emptied.
    const std::array<std::pair<int, int>, 4> tables = {{{gCarbonNumPage, CARBONNUM_TABLE},
                                                        {gClassPage, CLASS_TABLE},
                                                        {gDbeNumPage, DBENUM_TABLE},
                                                        {gProcessedPage, PROCESSED_TABLE}}};
    for (const auto& [page, table] : tables) {
        if (!loaded(page))
            continue;
        // Table rows count from 1, so deleting starts at row 1 with the full count, and an empty
        // table is skipped.
        int rows = 0;
        ui::getNumTableRows(page, table, rows);
        if (rows > 0)
            ui::deleteTableRows(page, table, 1, rows);
    }
    for (int i = 0; i < 4; ++i)
        ui::setTabPageVisible(gPetroPanel, PETRO_TAB, i, pagesVisible);
    dimPetroCheckFormulaByPage(); // a hidden page gives way to the Kendrick table
    ui::setCtrlDimmed(gPetroPanel, PETRO_PROCESS, false);
    ui::setCtrlDimmed(gPetroPanel, PETRO_MAKEEYECHART, true);
}

void clearFormulaList(int panel) {
    int lines = 0;
    // List lines count from 0, unlike table rows. An empty list is left alone.
    ui::getNumListItems(panel, MOLECALUNO_FORMULA, lines);
    if (lines > 0)
        ui::deleteListItem(panel, MOLECALUNO_FORMULA, 0, lines);
}

void displayIfLoaded(int panel) {
    if (loaded(panel))
        ui::displayPanel(panel);
}

void activateIfLoaded(int panel) {
    if (loaded(panel))
        ui::setActivePanel(panel);
}

// ---------------------------------------------------------------- PETRO layout

constexpr int kPetroBottomRow[] = {
    PETRO_CLOSE, PETRO_SAVE, PETRO_CALIBRATE, PETRO_ACALIBRATE, PETRO_FORMULA_CALCULATOR, PETRO_PROCESS};
constexpr int kPetroLabelRow[] = {PETRO_LABEL,       PETRO_KILL_LABEL,   PETRO_CHECKFORMULA,
                                  PETRO_FIXNOHITMAN, PETRO_FIXNOHITAUTO, PETRO_MINLIMIT};
constexpr int kPetroDisplayRow[] = {PETRO_RMS, PETRO_RMS_OUTLIER, PETRO_PERCENT, PETRO_PERCENT2};

// Sets the width back to 1175 and derives everything else from the height. The resulting height
// gives the same layout again, so a repeated call changes nothing.
void layOutPetroPanel(int panel) {
    int height = 0;
    ui::getPanelHeight(panel, height);
    int rows = kPetroSnapRows;
    int tabHeight = kPetroSnapTabHeight;
    if (height < kPetroSnapHeight + 1) {
        height = kPetroSnapHeight;
    } else {
        // Example: a height of 1000 gives floor(861 / 19.5) = 44 rows and a tab height of 865.
        rows = static_cast<int>(std::floor((height - 139) / 19.5));
        tabHeight = height - 135;
    }
    ui::setPanelSize(panel, height, kPetroWidth);
    // The button rows keep a fixed distance from the lower edge, so they must be placed from the
    // corrected height, not from the one first read.
    for (int control : kPetroBottomRow)
        ui::setCtrlTop(panel, control, height - 35);
    for (int control : kPetroLabelRow)
        ui::setCtrlTop(panel, control, height - 72);
    for (int control : kPetroDisplayRow)
        ui::setCtrlTop(panel, control, height - 68);
    ui::setCtrlWidth(panel, PETRO_TAB, kPetroTabWidth);
    ui::setCtrlHeight(panel, PETRO_TAB, tabHeight);
    // Takes rows away until the table and a margin of 14 fit into the tab. For a height of 1000,
    // 44 rows need 812 + 14 = 826, which fits into 865, so all 44 stay.
    while (rows > 0 && petroTableHeight(rows) + 14 > tabHeight)
        --rows;
    // All five tables get the same height, the Kendrick table included; pages that are not loaded
    // are passed over.
    const std::array<std::pair<int, int>, 5> tables = {{{gKendrickTablePage, KENDRICK2_TABLE},
                                                        {gCarbonNumPage, CARBONNUM_TABLE},
                                                        {gClassPage, CLASS_TABLE},
                                                        {gDbeNumPage, DBENUM_TABLE},
                                                        {gProcessedPage, PROCESSED_TABLE}}};
    for (const auto& [page, table] : tables)
        if (loaded(page))
            ui::setCtrlHeight(page, table, petroTableHeight(rows));
}

} // namespace

int petroTableHeight(int rows) {
    return kPetroTableHeaderHeight + rows * kPetroTableRowHeight;
}

// ---------------------------------------------------------------- the series calculator

int formulacal_callback(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // The calculator works on the analysis of the Kendrick panel's peak list.
    if (!makePeakListOfPanelCurrent(gKendrickPanel))
        return 0;
    // An open series calculator is replaced, so values typed into it are lost unless they were
    // stored as preferences.
    if (loaded(gFormulaPanel))
        ui::discardPanel(gFormulaPanel);
    gFormulaPanel = loadSettingPanel(0, "Formula Calculator.uir", MOLECAL);
    if (!loaded(gFormulaPanel)) {
        gFormulaPanel = -1;
        return 0;
    }
    UseElementsPreferences(gFormulaPanel);
    // The mode is set after the element preferences have been applied, so the sign of the data
    // decides it. Neutral is never preselected.
    const int positive = currentTrapVoltage() > 0.0 ? 1 : 0;
    ui::setCtrlVal(gFormulaPanel, MOLECAL_POS, positive);
    ui::setCtrlVal(gFormulaPanel, MOLECAL_NEU, 0);
    ui::setCtrlVal(gFormulaPanel, MOLECAL_NEG, 1 - positive);
    if (loaded(gPetroUp2Page)) {
        ui::setCtrlVal(gPetroUp2Page, PETROUP2_NEU, 0);
        ui::setCtrlVal(gPetroUp2Page, PETROUP2_NEG, 1 - positive);
        ui::setCtrlVal(gPetroUp2Page, PETROUP2_POS, positive);
    }
    ui::displayPanel(gFormulaPanel);
    return 0;
}

int set_charge(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    exclusive(panel, control, {MOLECAL_POS, MOLECAL_NEU, MOLECAL_NEG});
    // The page has control codes of its own, so each button is set by comparing the pressed
    // control with the MOLECAL codes instead of passing the code on.
    if (loaded(gPetroUp1Page)) {
        ui::setCtrlVal(gPetroUp1Page, PETROUP1_POS, control == MOLECAL_POS ? 1 : 0);
        ui::setCtrlVal(gPetroUp1Page, PETROUP1_NEU, control == MOLECAL_NEU ? 1 : 0);
        ui::setCtrlVal(gPetroUp1Page, PETROUP1_NEG, control == MOLECAL_NEG ? 1 : 0);
    }
    checkDataPolarity(control == MOLECAL_POS, control == MOLECAL_NEG);
    return 0;
}

int set_charge2(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // Works like set_charge, but on the single-peak calculator alone: no petroleomics page is
    // changed along with it.
    exclusive(panel, control, {MOLECALUNO_POS, MOLECALUNO_NEU, MOLECALUNO_NEG});
    checkDataPolarity(control == MOLECALUNO_POS, control == MOLECALUNO_NEG);
    return 0;
}

int Mode_callback(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // Two pages share this handler although their control codes differ, so the panel handle picks
    // the set of buttons. Only the display changes; the polarity of the data is neither checked
    // nor asked about.
    const std::array<int, 3> buttons = panel == gPetroUp2Page
                                           ? std::array<int, 3>{PETROUP2_POS, PETROUP2_NEU, PETROUP2_NEG}
                                           : std::array<int, 3>{PETROUP1_POS, PETROUP1_NEU, PETROUP1_NEG};
    // Whether it was just switched on or pressed while on, the pressed one ends up alone on.
    exclusive(panel, control, buttons);
    return 0;
}

int quit_callback(int panel, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // Only an answer of 1 discards the calculator; with any other it stays open with its values.
    if (ui::confirmPopup("Quit ORVEX Analysis", "Are you sure to quit ORVEX Formula Calculator?") == 1) {
        ui::discardPanel(panel);
        gFormulaPanel = -1;
    }
    return 0;
}

int molepanel_callback(int panel, int event, void*, int, int) {
    // Closing the window itself discards the calculator at once, without the question the quit
    // button asks.
    if (event == ui::EVENT_CLOSE) {
        ui::discardPanel(panel);
        gFormulaPanel = -1;
    }
    return 0;
}

// ---------------------------------------------------------------- the single-peak calculator

int PetroTab_Callback(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_ACTIVE_TAB_CHANGE)
        dimPetroCheckFormulaByPage();
    return 0;
}

int CheckFormulaCallback(int panel, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    trace("CheckFormulaCallBack\n");
    SpectrumRecord* record = currentOpenRecord();
    int arrayFlag = 0;
    int index = 0;
    // The same command serves PETRO and a panel with the KENDRICK_NUMBER list; the calling panel
    // decides how the row is read.
    if (loaded(gPetroPanel) && panel == gPetroPanel) {
        if (record == nullptr)
            return 0;
        const int found = recordFromPetro(*record, arrayFlag, index);
        if (found != 1)
            return found;
    } else if (!recordFromKendrickList(panel, arrayFlag, index)) {
        return 0;
    }
    // A row naming no record of the current spectrum opens nothing.
    if (record == nullptr)
        return 0;
    const std::span<KendrickRecord> block = kendrickBlock(*record, arrayFlag);
    // The index still counts from 1 here: a block of 120 records accepts 1 to 120, and 120 is
    // stored in the calculator as 119.
    if (index < 1 || index > static_cast<int>(block.size()))
        return 0;

    const int calculator = loadSinglePanel();
    if (calculator < 0)
        return 0;
    // These controls carry the selection to the update and no-hit commands, which have no other
    // link to the chosen row. No search is started here.
    ui::setCtrlVal(calculator, MOLECALUNO_MZ, block[static_cast<std::size_t>(index - 1)].mz);
    ui::setCtrlVal(calculator, MOLECALUNO_ODDEVEN, arrayFlag);
    ui::setCtrlVal(calculator, MOLECALUNO_KENINDEX, index - 1);
    ui::setCtrlVal(calculator, MOLECALUNO_OP_INDEX, kOpenedByCheckFormula);
    ui::displayPanel(calculator);
    return 0;
}

int update_kendrick_callback(int panel, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    int hide = 0;
    ui::getCtrlVal(panel, MOLECALUNO_HIDE, hide);
    if (loaded(gPetroPanel))
        ui::hidePanel(gPetroPanel);
    if (loaded(gKendrickPanel))
        ui::hidePanel(gKendrickPanel);

    // The selection, the number of lines and the sort value must be read before the list is
    // cleared below, because they exist nowhere else.
    int selected = -1;
    int lines = 0;
    ui::getCtrlIndex(panel, MOLECALUNO_FORMULA, selected);
    ui::getNumListItems(panel, MOLECALUNO_FORMULA, lines);
    double tolerance = 0.0;
    double mz = 0.0;
    int positive = 0, arrayFlag = 0, index = 0, sort = 0, process = 0, processed = 0, opener = 0;
    ui::getCtrlVal(panel, MOLECALUNO_MASS_ACCURACY, tolerance);
    ui::getCtrlVal(panel, MOLECALUNO_POS, positive);
    ui::getCtrlVal(panel, MOLECALUNO_ODDEVEN, arrayFlag);
    ui::getCtrlVal(panel, MOLECALUNO_KENINDEX, index);
    ui::getCtrlVal(panel, MOLECALUNO_SORT, sort);
    ui::getCtrlVal(panel, MOLECALUNO_PROCESS, process);
    ui::getCtrlVal(panel, MOLECALUNO_PROCESSED, processed);
    ui::getCtrlVal(panel, MOLECALUNO_OP_INDEX, opener);
    ui::getCtrlVal(panel, MOLECALUNO_MZ, mz);
    int position = selected;
    if (sort != 0 && selected >= 0) {
        // The sorted list keeps each line's position before the sort as its value.
        double before = 0.0;
        ui::getValueFromIndex(panel, MOLECALUNO_FORMULA, selected, before);
        position = roundToInt(before);
    }

    clearFormulaList(panel);
    ui::setWaitCursor(true);
    SpectrumRecord* record = currentOpenRecord();
    // Without a chosen line there is no candidate to write: the search would only list again.
    if (record != nullptr && position >= 0) {
        // The line count passed on is the one from before the clearing, as the label code is
        // chosen from it. The call must come before the refresh, which shows what it wrote.
        find_masses_single(mz, tolerance, kNoUserCap, kNoUserCap, positive, position, arrayFlag, index, lines,
                           0.0, *record);
        if (hide != 0)
            activateIfLoaded(gPeakList2Panel);
        refreshKendrickViews(*record, false);
        // The result tables were built from the earlier assignment, so they are emptied, and they
        // are filled again only when the panel's process setting is on as well.
        if (processed != 0) {
            resetProcessedTables(true);
            if (process != 0 && loaded(gPetroPanel))
                processPetro(gPetroPanel, PETRO_PROCESS);
        }
        showAssignmentStatistics(*record);
    }
    if (hide != 0) {
        displayIfLoaded(gKendrickPanel);
        activateIfLoaded(gPetroPanel);
    }
    // A calculator opened by a check command is only hidden here. It stays loaded with its handle
    // valid until loadSinglePanel or a close discards it.
    if (opener == kOpenedByCheckFormula) {
        ui::hidePanel(panel);
        displayIfLoaded(gKendrickPanel);
        activateIfLoaded(gPetroPanel);
    }
    ui::setWaitCursor(false);
    // Set on every committed update, also when no line was chosen or no spectrum is open.
    gFixNoHitStepDone = 1;
    return 0;
}

int nohit_kendrick_callback(int panel, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    activateIfLoaded(gPeakList2Panel);
    int arrayFlag = 0, index = 0, process = 0, processed = 0;
    ui::getCtrlVal(panel, MOLECALUNO_ODDEVEN, arrayFlag);
    ui::getCtrlVal(panel, MOLECALUNO_KENINDEX, index);
    ui::getCtrlVal(panel, MOLECALUNO_PROCESS, process);
    ui::getCtrlVal(panel, MOLECALUNO_PROCESSED, processed);
    clearFormulaList(panel);
    ui::setWaitCursor(true);

    SpectrumRecord* record = currentOpenRecord();
    if (record != nullptr) {
        const std::span<KendrickRecord> block = kendrickBlock(*record, arrayFlag);
        // Here the index counts from 0, as it is stored in the panel. An index outside the block
        // changes no record, but the views are still redrawn.
        if (index >= 0 && index < static_cast<int>(block.size())) {
            // The whole series loses its assignment, not just the chosen peak, so the start of the
            // series is looked for first by walking back.
            const std::int32_t series = block[static_cast<std::size_t>(index)].series;
            std::size_t first = static_cast<std::size_t>(index);
            while (first > 0 && block[first - 1].series == series)
                --first;
            constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
            // Runs until a higher series number appears and passes over lower ones. With series
            // numbers 4, 7, 7, 7, 9 and index 2, the walk back stops at position 1, positions 1 to
            // 3 are cleared and the 9 ends the loop.
            for (std::size_t i = first; i < block.size() && block[i].series <= series; ++i) {
                KendrickRecord& k = block[i];
                if (k.series != series)
                    continue;
                // Clears the outcome but leaves the measured m/z and the series number alone. NaN
                // marks DBE and error as having no value, since 0 would be a valid result for
                // either. NaN compares unequal even to itself, so test for it with std::isnan.
                k.hitCount = 0;
                k.dbe = kNaN;
                k.theoreticalMz = 0.0;
                k.ppmError = kNaN;
                k.formula.assign(1, ',');
                k.label = "No Hit";
                for (std::size_t e = 0; e < k.hits.size(); ++e)
                    k.hits[e] = 0;
            }
        }
        refreshKendrickViews(*record, true);
        if (processed != 0) {
            // The result pages are hidden here, whereas an update shows them. The refill below
            // still depends on the process setting.
            resetProcessedTables(false);
            if (process != 0 && loaded(gPetroPanel))
                processPetro(gPetroPanel, PETRO_PROCESS);
        }
    }
    activateIfLoaded(gPetroPanel);
    ui::setWaitCursor(false);
    gFixNoHitStepDone = 1;
    return 0;
}

int Close_calc_form_single(int panel, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    int save = 0;
    // The settings must be saved before the panel is discarded, since they are read from its
    // controls.
    ui::getCtrlVal(panel, MOLECALUNO_SAVEELEMENTS, save);
    if (save != 0)
        SetElementsPreferences(panel);
    discardSinglePanel();
    gFixNoHitStepDone = 1;
    // Only closing sets this second flag; the update and no-hit commands set just the one above
    // it.
    gFixNoHitStop = 1;
    return 0;
}

int molepanel_single_callback(int panel, int event, void*, int, int) {
    if (event == ui::EVENT_CLOSE) {
        discardSinglePanel();
    } else if (event == ui::EVENT_PANEL_MOVE) {
        // The position is kept in globals outside the panel, so it outlives the discard and is
        // used for the next calculator.
        ui::getPanelTop(panel, gFormulaSinglePanelTop);
        ui::getPanelLeft(panel, gFormulaSinglePanelLeft);
    }
    return 0;
}

int Petropanel_callback(int panel, int event, void*, int, int) {
    if (event == ui::EVENT_CLOSE) {
        // Closing PETRO is handed to closeKendrickPanel, and only while the Kendrick panel is
        // loaded.
        if (loaded(gKendrickPanel))
            closeKendrickPanel();
    } else if (event == ui::EVENT_PANEL_SIZE) {
        layOutPetroPanel(panel);
    }
    return 0;
}

int batchformulacal_callback(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    // As the older form did, a calculator that is open stays loaded beside the new one.
    gFormulaPanel = loadSettingPanel(0, "Formula Calculator.uir", MOLECAL);
    if (!loaded(gFormulaPanel)) {
        gFormulaPanel = -1;
        return 0;
    }
    // Preselects the mode from the sign of the data as formulacal_callback does, but leaves the
    // petroleomics page unchanged.
    const int positive = currentTrapVoltage() > 0.0 ? 1 : 0;
    ui::setCtrlVal(gFormulaPanel, MOLECAL_POS, positive);
    ui::setCtrlVal(gFormulaPanel, MOLECAL_NEU, 0);
    ui::setCtrlVal(gFormulaPanel, MOLECAL_NEG, 1 - positive);
    ui::displayPanel(gFormulaPanel);
    return 0;
}

int DisplayPetroPanels() {
    if (loaded(gPetroPanel))
        ui::displayPanel(gPetroPanel);
    return 0;
}

int CheckFormulaCallback2(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT || !loaded(gKendrickPanel))
        return 0;
    int arrayFlag = 0;
    int index = 0;
    // The row is read from the Kendrick panel, whichever panel sent the event; otherwise the steps
    // match those of CheckFormulaCallback for a list row.
    if (!recordFromKendrickList(gKendrickPanel, arrayFlag, index))
        return 0;
    SpectrumRecord* record = currentOpenRecord();
    if (record == nullptr)
        return 0;
    const std::span<KendrickRecord> block = kendrickBlock(*record, arrayFlag);
    if (index < 1 || index > static_cast<int>(block.size()))
        return 0;
    const int calculator = loadSinglePanel();
    if (calculator < 0)
        return 0;
    ui::setCtrlVal(calculator, MOLECALUNO_MZ, block[static_cast<std::size_t>(index - 1)].mz);
    ui::setCtrlVal(calculator, MOLECALUNO_ODDEVEN, arrayFlag);
    ui::setCtrlVal(calculator, MOLECALUNO_KENINDEX, index - 1);
    ui::setCtrlVal(calculator, MOLECALUNO_OP_INDEX, kOpenedByCheckFormula);
    ui::displayPanel(calculator);
    return 0;
}

// The strings are the names under which the handlers are looked up, so each must match the name
// used in the panel definition exactly. Control and panel handlers are registered separately
// because panel handlers take no control argument.
void registerFormulaCalculatorPanelCallbacks() {
    // Apply of the preferences panel copies the calculators' element settings.
    setElementsPreferencesFunction(SetElementsPreferences);
    ui::registerControlCallback("formulacal_callback", formulacal_callback);
    ui::registerControlCallback("set_charge", set_charge);
    ui::registerControlCallback("set_charge2", set_charge2);
    ui::registerControlCallback("Mode_callback", Mode_callback);
    ui::registerControlCallback("quit_callback", quit_callback);
    ui::registerControlCallback("CheckFormulaCallback", CheckFormulaCallback);
    ui::registerControlCallback("batchformulacal_callback", batchformulacal_callback);
    ui::registerControlCallback("CheckFormulaCallback2", CheckFormulaCallback2);
    ui::registerControlCallback("PetroTab_Callback", PetroTab_Callback);
    ui::registerControlCallback("update_kendrick_callback", update_kendrick_callback);
    ui::registerControlCallback("nohit_kendrick_callback", nohit_kendrick_callback);
    ui::registerControlCallback("Close_calc_form_single", Close_calc_form_single);
    ui::registerPanelCallback("molepanel_callback", molepanel_callback);
    ui::registerPanelCallback("molepanel_single_callback", molepanel_single_callback);
    ui::registerPanelCallback("Petropanel_callback", Petropanel_callback);
}
