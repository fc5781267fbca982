/*
 * Walks the analyst through the series of the Kendrick table that have no formula yet, and
 * rewrites the labels of series heads in the Kendrick list. The manual walk finds a row, opens the
 * single-peak calculator on its record and waits, processing events, until the step is finished,
 * then searches on from that row. The row passes from search to calculator as the table's active
 * cell, and two global flags carry the end of a step and of the walk. The automatic command only
 * prepares and shows the other calculator.
 */
#include "formula/commands/hit_assignment_commands.h"

#include "formula/commands/element_limit_pages.h"
#include "formula/commands/formula_calculator_commands.h"
#include "formula/commands/petro_pages.h"

#include <functional>

#include <algorithm>
#include <cmath>
#include <span>

#include "formula/kendrick.h"
#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_loop.h"
#include "platform/ui/events.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"
#include "program/formula_state.h"
#include "program/program_handles.h"
#include "program/setting_definitions.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"

#include "panels/Formula Calculator.h"
#include "panels/Formula Calculator2.h"
#include "panels/petro.h"
#include "panels/roroziri.h"

// Any nonzero value counts as set. The first flag ends the wait for one step, the second keeps a
// further step from starting; the walk looks at the second only after a step has ended, so
// stopping in the middle of a wait needs both.
int gFixNoHitStepDone = 0;
int gFixNoHitStop = 0;

namespace {

// Pause after each step of the no-hit walk, and between looks at the step's flags.
constexpr double kStepPause = 0.2;
constexpr double kPollPause = 0.005;
// Pages of PETRO_TAB before the Kendrick table page.
constexpr int kPetroTablePages = 4;

// A positive handle alone is not enough, because a panel may have been discarded while its handle
// is still stored; the lookup settles it.
bool loaded(int panel) {
    return panel > 0 && ui::findPanel(panel) != nullptr;
}

void hidePetroTablePages() {
    for (int page = 0; page < kPetroTablePages; ++page)
        ui::setTabPageVisible(gPetroPanel, PETRO_TAB, page, false);
    // Called after the pages are hidden, since the dimming follows the page shown.
    dimPetroCheckFormulaByPage(); // the Kendrick table is shown now
}

// PETRO and the peak list make way for a calculator.
void leavePetroPanel() {
    if (loaded(gPetroPanel)) {
        ui::hidePanel(gPetroPanel);
        // The button is enabled again while PETRO is hidden, so it is usable when the panel comes
        // back.
        ui::setCtrlDimmed(gPetroPanel, PETRO_PROCESS, false);
        hidePetroTablePages();
    }
    if (loaded(gPeakList2Panel))
        ui::hidePanel(gPeakList2Panel);
}

bool tableInt(int page, int control, int row, int column, int& value) {
    return ui::getTableCellVal(page, control, row, column, value) == ui::UIE_OK;
}

// Waits, processing events, until the analyst has finished the step on `calculator`. A
// calculator closed by its window (no longer the loaded single-peak calculator) ends the step
// and the walk, as "Exit" does.
void waitForStep(int calculator) {
    while (gFixNoHitStepDone == 0) {
        ui::processSystemEvents();
        // Looked at again before the panel test, because a callback run just now may have finished
        // the step and discarded the calculator too. Without this, such a step would be taken for
        // a closed window and end the whole walk.
        if (gFixNoHitStepDone != 0)
            break;
        // The second test catches a calculator that was replaced by another one: the old handle no
        // longer belongs to the step being waited for.
        if (!loaded(calculator) || gFormulaSinglePanel != calculator) {
            gFixNoHitStepDone = 1;
            gFixNoHitStop = 1;
            break;
        }
        ui::delay(kPollPause);
    }
}

} // namespace

// ---------------------------------------------------------------- the Kendrick list

void rewriteSeriesHeadRows(
    const SpectrumRecord& record,
    const std::function<std::string(const std::string&, const KendrickRecord&)>& rewrite) {
    // Does nothing without a loaded Kendrick panel or a readable list. Otherwise it visits the
    // first record of each series, odd block first, then even, and passes its label and record to
    // the given function; what that returns becomes the new label.
    if (!loaded(gKendrickPanel))
        return;
    int rowCount = 0;
    if (ui::getNumListItems(gKendrickPanel, KENDRICK_NUMBER, rowCount) != ui::UIE_OK)
        return;
    const KendrickListRecordRows rows = kendrickListRecordRows(record);
    auto rewriteBlock = [&](const sig::Array<KendrickRecord>& array, std::int32_t count,
                            const std::vector<std::int32_t>& starts, std::int32_t seriesCount,
                            const std::vector<std::int32_t>& recordRows) {
        // Negative counts are raised to 0 before the cast, as -1 would turn into a huge unsigned
        // number and the whole array would pass as held.
        const std::size_t held = std::min(static_cast<std::size_t>(std::max(count, 0)), array.size());
        const std::size_t heads =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(seriesCount, 0)), starts.size());
        for (std::size_t j = 0; j < heads; ++j) {
            const std::int32_t head = starts[j];
            // A stale series start may point past the records or past the row map, so it is
            // checked against both before either is indexed.
            if (head < 0 || static_cast<std::size_t>(head) >= recordRows.size() ||
                static_cast<std::size_t>(head) >= held)
                continue;
            const int row = recordRows[static_cast<std::size_t>(head)];
            if (row >= rowCount)
                continue;
            std::string text;
            ui::Value value;
            // The item's value is read along with its label because replacing an item sets both;
            // handing the old value back leaves it unchanged.
            if (ui::getLabelFromIndex(gKendrickPanel, KENDRICK_NUMBER, row, text) != ui::UIE_OK ||
                ui::getValueFromIndex(gKendrickPanel, KENDRICK_NUMBER, row, value) != ui::UIE_OK)
                continue;
            ui::replaceListItem(gKendrickPanel, KENDRICK_NUMBER, row,
                                rewrite(text, array[static_cast<std::size_t>(head)]), value);
        }
    };
    rewriteBlock(record.kendrickOdd, record.kendrickOddCount, gKendrickOddSeriesStart,
                 gKendrickOddSeriesCount, rows.odd);
    rewriteBlock(record.kendrickEven, record.kendrickEvenCount, gKendrickEvenSeriesStart,
                 gKendrickEvenSeriesCount, rows.even);
}

int remove_formulas_frompanel(const SpectrumRecord& record) {
    // The new label depends on the old text alone, so the record is ignored here.
    rewriteSeriesHeadRows(record, [](const std::string& text, const KendrickRecord&) {
        return kendrickRowWithoutFormula(text);
    });
    return 0;
}

// ---------------------------------------------------------------- no-hit fixing

int FindNoHitSeries(int page, int control, int& row, int minimum, const SpectrumRecord& record) {
    // Searches from the row passed in and returns 0 with that row updated and made the active
    // cell, or 1 with the row set to 0. Consecutive rows with the same series number form a run,
    // and a run is tested once, at its row number testAt. With a minimum of 3 and a run on rows 5
    // to 8, searching from row 1 tests row 7 only; shorter runs are passed over.
    int rows = 0;
    if (ui::getNumTableRows(page, control, rows) != ui::UIE_OK)
        rows = 0;
    // Odd records fill the first rows: with 10 of them the divider is row 11 and the even records
    // begin at row 12.
    const int divider = record.kendrickOddCount + 1;
    // A minimum of 0 or 1 still asks for two rows, so a series of a single row is not offered.
    const int testAt = std::max(minimum, 2);
    bool inRun = false;
    int runSeries = 0;
    int runLength = 0;
    for (int r = std::max(row, 1); r <= rows; ++r) {
        int number = 0;
        // The divider holds no record ("Number" counts records from 1).
        if (r == divider && (!tableInt(page, control, r, 1, number) || number < 1)) {
            // Ends the run, so that an odd and an even series with the same number on either side
            // of the divider are not counted together.
            inRun = false;
            continue;
        }
        int series = 0;
        tableInt(page, control, r, 10, series);
        if (inRun && series == runSeries) {
            ++runLength;
        } else {
            inRun = true;
            runSeries = series;
            runLength = 1;
        }
        if (runLength != testAt)
            continue;
        double dbe = 0.0;
        // A DBE that is not a number marks the row as having no formula. It needs isnan, since NaN
        // compares unequal even to itself.
        if (ui::getTableCellVal(page, control, r, 11, dbe) == ui::UIE_OK && std::isnan(dbe)) {
            ui::setActiveTableCell(page, control, r, 11);
            row = r;
            return 0;
        }
    }
    row = 0;
    return 1;
}

// Opens the single-peak calculator on the record of the active table row and returns 0, or -1 if
// the row names no record or the panel cannot be loaded. The row is checked before the old
// calculator is discarded, so a bad row leaves that one open.
int FixNoHit(int page, SpectrumRecord& record) {
    int row = 0, column = 0;
    if (ui::getActiveTableCell(page, KENDRICK2_TABLE, row, column) != ui::UIE_OK)
        return -1;
    int number = 0, array = 0;
    if (!tableInt(page, KENDRICK2_TABLE, row, 1, number) || !tableInt(page, KENDRICK2_TABLE, row, 7, array))
        return -1;
    // Column 7 chooses the array and column 1 counts from 1 within it: number 5 with a nonzero
    // column 7 is kendrickOdd[4], and 4 goes into MOLECALUNO_KENINDEX.
    const sig::Array<KendrickRecord>& records = array != 0 ? record.kendrickOdd : record.kendrickEven;
    const int count = std::min<int>(array != 0 ? record.kendrickOddCount : record.kendrickEvenCount,
                                    static_cast<int>(records.size()));
    if (number < 1 || number > count)
        return -1;

    if (gFormulaSinglePanel > 0)
        ui::discardPanel(gFormulaSinglePanel);
    gFormulaSinglePanel = loadSettingPanel(0, "Formula Calculator2.uir", MOLECALUNO);
    if (gFormulaSinglePanel <= 0) {
        gFormulaSinglePanel = -1;
        return -1;
    }
    const int calculator = gFormulaSinglePanel;
    // Like every opener of the calculator, the walk gives it the limits of its preference page.
    UseElementsPreferences(calculator);
    ui::setPanelPos(calculator, gFormulaSinglePanelTop, gFormulaSinglePanelLeft);
    ui::setCtrlVal(calculator, MOLECALUNO_MZ, records[static_cast<std::size_t>(number - 1)].mz);
    ui::setCtrlVal(calculator, MOLECALUNO_ODDEVEN, array);
    ui::setCtrlVal(calculator, MOLECALUNO_KENINDEX, number - 1);
    ui::setCtrlVal(calculator, MOLECALUNO_OP_INDEX, 0);
    // The no-hit walk waits on this panel with the program busy; closing it ends the walk.
    ui::setPanelClosableWhileBusy(calculator, true);
    ui::displayPanel(calculator);
    // Runs last, once the limits, the m/z and the record's index are in the panel.
    calculateSingleFormula();
    return 0;
}

int FixNoHitManualCallback(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    SpectrumRecord* record = currentOpenRecord();
    if (record == nullptr || !loaded(gKendrickTablePage))
        return 0;
    ui::BusyGuard busy;

    gFixNoHitStop = 0;
    if (loaded(gFormulaSinglePanel))
        ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_HIDE, 1);
    leavePetroPanel();
    // Stays 0 when PETRO is not loaded, which the search then treats as 2.
    int minimum = 0;
    if (loaded(gPetroPanel))
        ui::getCtrlVal(gPetroPanel, PETRO_MINLIMIT, minimum);

    int row = 1;
    bool found = false;
    do {
        found = FindNoHitSeries(gKendrickTablePage, KENDRICK2_TABLE, row, minimum, *record) == 0;
        if (!found)
            break;
        // Cleared before the calculator opens, because the flag left set by the previous step
        // would end the new wait at once.
        gFixNoHitStepDone = 0;
        // A row that names no record cannot be offered; the walk would find it again.
        if (FixNoHit(gKendrickTablePage, *record) != 0)
            break;
        // FixNoHit has just stored the new handle, so the wait is tied to this step's calculator
        // and not to an earlier one.
        waitForStep(gFormulaSinglePanel);
        ui::delay(kStepPause);
    } while (gFixNoHitStop == 0);

    if (loaded(gFormulaSinglePanel)) {
        ui::setCtrlVal(gFormulaSinglePanel, MOLECALUNO_HIDE, 0);
        ui::hidePanel(gFormulaSinglePanel);
    }
    if (loaded(gPeakList2Panel))
        ui::displayPanel(gPeakList2Panel);
    if (loaded(gPetroPanel))
        ui::displayPanel(gPetroPanel);
    return 0;
}

// Starts no calculation itself: it swaps the buttons of an already loaded MOLECAL, so that
// MOLECAL_CALC_NOHITS takes the place of the usual two, and shows the panel.
int FixNoHitAutoCallback(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    leavePetroPanel();
    if (!loaded(gFormulaPanel))
        return 0;
    ui::setCtrlVisible(gFormulaPanel, MOLECAL_CALC_FORM, false);
    ui::setCtrlVisible(gFormulaPanel, MOLECAL_CONTINUE, false);
    ui::setCtrlVisible(gFormulaPanel, MOLECAL_CALC_NOHITS, true);
    ui::displayPanel(gFormulaPanel);
    return 0;
}

// The strings are the names by which the controls find these two functions, so they must stay the
// same even if a function is renamed.
void registerHitAssignmentCallbacks() {
    ui::registerControlCallback("FixNoHitManualCallback", FixNoHitManualCallback);
    ui::registerControlCallback("FixNoHitAutoCallback", FixNoHitAutoCallback);
}
