#include "formula/commands/calculator_values.h"
#include "formula/commands/hit_assignment_commands.h"
#include "formula/commands/tests/formula_ui_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "formula/element_table.h"
#include "formula/kendrick.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "program/formula_state.h"
#include "program/peaks_state.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include "panels/Formula Calculator.h"
#include "panels/Formula Calculator2.h"
#include "panels/petro.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

namespace {

// Series of a test spectrum: the Kendrick mass of the first member and the members'
// abundances; members follow each other by one CH2.
struct Series {
    double kendrickMass;
    std::vector<double> abundances;
};

const std::string kFormulaCode = "\x1bp500l";

// The single-peak calculator's close box as the calculator commands handle it: the panel is
// discarded, nothing else.
int closeCalculatorWindow(int panel, int event, void*, int, int) {
    if (event == ui::EVENT_CLOSE) {
        ui::discardPanel(panel);
        gFormulaSinglePanel = -1;
    }
    return 0;
}

class HitAssignmentCommands : public formula_test::FormulaUiTest {
protected:
    void SetUp() override {
        FormulaUiTest::SetUp();
        LoadElementValues();
        registerHitAssignmentCallbacks();
        ui::registerPanelCallback("molepanel_single_callback", closeCalculatorWindow);
        gPeakSearchPanel = ui::loadPanel(0, "roroziri.uir", ANALYZE);
        gPeakList2Panel = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
        ASSERT_GT(gPeakList2Panel, 0);
        gFixNoHitStepDone = 0;
        gFixNoHitStop = 0;
    }

    // The Kendrick analysis of the series' peaks, current in slot 0: KENDRICK, PETRO and its
    // table as the analysis leaves them.
    SpectrumRecord& analyse(const std::vector<Series>& series) {
        std::vector<PeakRecord> peaks;
        for (const Series& s : series)
            for (std::size_t k = 0; k < s.abundances.size(); ++k) {
                PeakRecord p{};
                p.mz = s.kendrickMass * kKendrickFactor + static_cast<double>(k) * kKendrickCh2Step;
                p.abundance = p.relAbundance = s.abundances[k];
                p.theoreticalMz = -1.0;
                p.calibrantNumber = -1;
                peaks.push_back(p);
            }
        SpectrumRecord r;
        Set_Default_Parameters(r);
        r.peaks = sig::Array<PeakRecord>::zeros(peaks.size());
        for (std::size_t i = 0; i < peaks.size(); ++i)
            r.peaks[i] = peaks[i];
        r.peakCount = static_cast<std::int32_t>(peaks.size());
        r.kendrickPanelTop = r.kendrickPanelLeft = -1;
        SpectrumSlot& slot = gSpectrumSlots[0];
        slot.inUse = 1;
        slot.spectrum = std::move(r);
        gCurrentSlot = 0;
        gCurrentRecord = &slot.spectrum;
        int odd = 0, even = 0;
        EXPECT_EQ(KendrickCalculate(slot.spectrum.peakCount, slot.spectrum, 1, 0, 0, odd, even, 1), 0);
        return slot.spectrum;
    }

    std::vector<std::string> listTexts() {
        int n = 0;
        ui::getNumListItems(gKendrickPanel, KENDRICK_NUMBER, n);
        std::vector<std::string> texts(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            ui::getLabelFromIndex(gKendrickPanel, KENDRICK_NUMBER, i, texts[static_cast<std::size_t>(i)]);
        return texts;
    }

    std::vector<int> listValues() {
        int n = 0;
        ui::getNumListItems(gKendrickPanel, KENDRICK_NUMBER, n);
        std::vector<int> values(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            ui::getValueFromIndex(gKendrickPanel, KENDRICK_NUMBER, i, values[static_cast<std::size_t>(i)]);
        return values;
    }

    // Appends formula columns to every record row of the list, as the formula display does.
    void appendFormulas() {
        const std::vector<std::string> texts = listTexts();
        const std::vector<int> values = listValues();
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!texts[i].empty() && texts[i].find('*') == std::string::npos)
                ui::replaceListItem(gKendrickPanel, KENDRICK_NUMBER, static_cast<int>(i),
                                    texts[i] + kFormulaCode + "C,1," + listColumnCode(600, 'l') + "HC",
                                    ui::Value(values[i]));
    }

    static std::string listColumnCode(int pixel, char align) { return ui::listColumnCode(pixel, align); }

    // Table rows of one block as (series, dbe): "Number" counts from 1, "Odd/Even" the block.
    void fillTable(const std::vector<std::pair<int, double>>& odd,
                   const std::vector<std::pair<int, double>>& even) {
        const int page = gKendrickTablePage;
        int rows = 0;
        ui::getNumTableRows(page, KENDRICK2_TABLE, rows);
        if (rows > 0)
            ui::deleteTableRows(page, KENDRICK2_TABLE, 1, rows);
        int row = 1;
        auto add = [&](const std::vector<std::pair<int, double>>& block, int oddEven) {
            for (std::size_t i = 0; i < block.size(); ++i, ++row) {
                ui::insertTableRows(page, KENDRICK2_TABLE, -1, 1);
                ui::setTableCellVal(page, KENDRICK2_TABLE, row, 1, static_cast<int>(i + 1));
                ui::setTableCellVal(page, KENDRICK2_TABLE, row, 7, oddEven);
                ui::setTableCellVal(page, KENDRICK2_TABLE, row, 10, block[i].first);
                ui::setTableCellVal(page, KENDRICK2_TABLE, row, 11, block[i].second);
            }
        };
        add(odd, 1);
        if (!odd.empty() && !even.empty()) {
            ui::insertTableRows(page, KENDRICK2_TABLE, -1, 1); // the divider
            ++row;
        }
        add(even, 0);
    }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------- remove_formulas_frompanel

TEST_F(HitAssignmentCommands, RemoveFormulasWithAnEmptyOddBlock) {
    // Two even series (Kendrick masses 400.3 and 452.2), no odd peak: no asterisk row.
    SpectrumRecord& record = analyse({{400.3, {100, 80, 60}}, {452.2, {40, 35}}});
    ASSERT_EQ(record.kendrickOddCount, 0);
    appendFormulas();
    const std::vector<int> valuesBefore = listValues();
    EXPECT_EQ(remove_formulas_frompanel(record), 0);

    // Rows: 0-2 series 0, 3 blank, 4-5 series 1. The heads (0 and 4) lose their formulas.
    const std::vector<std::string> texts = listTexts();
    ASSERT_EQ(texts.size(), 6u);
    for (std::size_t row : {0u, 4u})
        EXPECT_EQ(texts[row].find(kFormulaCode), std::string::npos) << row;
    for (std::size_t row : {1u, 2u, 5u})
        EXPECT_NE(texts[row].find(kFormulaCode), std::string::npos) << row;
    EXPECT_EQ(listValues(), valuesBefore);
}

TEST_F(HitAssignmentCommands, RemoveFormulasWithBothBlocks) {
    // Odd: 351.7 (series 0, three rows). Even: 400.3 (series 0), 452.2 (series 1). The last
    // odd and the first even record share series 0: no blank row before the asterisks.
    SpectrumRecord& record = analyse({{351.7, {150, 140, 130}}, {400.3, {100, 80}}, {452.2, {40, 35}}});
    ASSERT_EQ(record.kendrickOddCount, 3);
    appendFormulas();
    EXPECT_EQ(remove_formulas_frompanel(record), 0);

    // Rows: 0-2 odd, 3 asterisks, 4-5 even series 0, 6 blank, 7-8 even series 1.
    const std::vector<std::string> texts = listTexts();
    ASSERT_EQ(texts.size(), 9u);
    ASSERT_NE(texts[3].find('*'), std::string::npos);
    for (std::size_t row : {0u, 4u, 7u})
        EXPECT_EQ(texts[row].find(kFormulaCode), std::string::npos) << row;
    for (std::size_t row : {1u, 2u, 5u, 8u})
        EXPECT_NE(texts[row].find(kFormulaCode), std::string::npos) << row;
}

// ---------------------------------------------------------------- FindNoHitSeries

TEST_F(HitAssignmentCommands, FindNoHitSeriesByMinimumRows) {
    SpectrumRecord& record = analyse({{351.7, {150, 140, 130, 120, 110}}, {400.3, {100, 80, 60}}});
    ASSERT_EQ(record.kendrickOddCount, 5);
    // Odd rows 1-5: series 0 (2 rows, no formula), series 1 (3 rows, no formula); row 6
    // divider; even rows 7-8 series 0 (formula), row 9 series 1 (1 row, no formula).
    fillTable({{0, kNaN}, {0, kNaN}, {1, kNaN}, {1, kNaN}, {1, kNaN}}, {{0, 2.0}, {0, 2.0}, {1, kNaN}});
    struct Case {
        int minimum;
        int from;
        int found;
        int result;
    };
    const std::vector<Case> cases = {
        {3, 1, 5, 0}, // the two-row series is ignored; the third row of series 1
        {2, 1, 2, 0}, // the second row of series 0
        {1, 1, 2, 0}, // a minimum of 1 also tests at the second row
        {2, 3, 4, 0}, // from row 3 a run starts afresh
        {2, 5, 0, 1}, // the one-row series is never offered
        {3, 6, 0, 1},
    };
    for (const Case& c : cases) {
        int row = c.from;
        EXPECT_EQ(FindNoHitSeries(gKendrickTablePage, KENDRICK2_TABLE, row, c.minimum, record), c.result)
            << c.minimum << " from " << c.from;
        EXPECT_EQ(row, c.found) << c.minimum << " from " << c.from;
        if (c.result == 0) {
            int activeRow = 0, activeColumn = 0;
            ui::getActiveTableCell(gKendrickTablePage, KENDRICK2_TABLE, activeRow, activeColumn);
            EXPECT_EQ(activeRow, c.found);
            EXPECT_EQ(activeColumn, 11);
        }
    }
}

TEST_F(HitAssignmentCommands, FindNoHitSeriesAcrossTheDivider) {
    // The last odd series and the first even series have the same number: the divider ends
    // the run, so neither reaches two rows.
    SpectrumRecord& record = analyse({{351.7, {150}}, {400.3, {100}}});
    ASSERT_EQ(record.kendrickOddCount, 1);
    fillTable({{0, kNaN}}, {{0, kNaN}});
    int row = 1;
    EXPECT_EQ(FindNoHitSeries(gKendrickTablePage, KENDRICK2_TABLE, row, 2, record), 1);
    EXPECT_EQ(row, 0);
}

TEST_F(HitAssignmentCommands, FindNoHitSeriesWithoutOddRecords) {
    // No divider stands in the table: its first row is the first even record.
    SpectrumRecord& record = analyse({{400.3, {100, 80}}});
    ASSERT_EQ(record.kendrickOddCount, 0);
    fillTable({}, {{0, kNaN}, {0, kNaN}});
    int row = 1;
    EXPECT_EQ(FindNoHitSeries(gKendrickTablePage, KENDRICK2_TABLE, row, 2, record), 0);
    EXPECT_EQ(row, 2);
}

// ---------------------------------------------------------------- the no-hit walk

TEST_F(HitAssignmentCommands, ManualWalkEndsWithTheCalculatorsCloseBox) {
    SpectrumRecord& record = analyse({{351.7, {150, 140, 130}}, {400.3, {100, 80}}});
    // Odd series 0 (three rows) and the even series (two rows) have no formula.
    fillTable({{0, kNaN}, {0, kNaN}, {0, kNaN}}, {{0, kNaN}, {0, kNaN}});
    ui::setCtrlVal(gPetroPanel, PETRO_MINLIMIT, 2);
    ui::displayPanel(gPetroPanel);

    struct Seen {
        double mz = 0.0;
        int oddEven = -1;
        int index = -1;
        bool petroVisible = true;
        bool busy = false;
        int menuStatus = 0;
        int closeStatus = 0;
    };
    std::vector<Seen> seen;
    auto look = [&seen] {
        Seen s;
        ui::getCtrlVal(gFormulaSinglePanel, MOLECALUNO_MZ, s.mz);
        ui::getCtrlVal(gFormulaSinglePanel, MOLECALUNO_ODDEVEN, s.oddEven);
        ui::getCtrlVal(gFormulaSinglePanel, MOLECALUNO_KENINDEX, s.index);
        ui::getPanelVisible(gPetroPanel, s.petroVisible);
        s.busy = ui::isBusy();
        s.closeStatus = ui::userClosePanel(gPetroPanel); // refused while the walk waits
        seen.push_back(s);
    };
    // Step 1: the analyst assigns the odd series (its DBE becomes a number) and the step
    // ends. Step 2: the calculator's window is closed, which ends the walk.
    thr::postToUiThread([&] {
        look();
        for (int row = 1; row <= 3; ++row)
            ui::setTableCellVal(gKendrickTablePage, KENDRICK2_TABLE, row, 11, 1.0);
        gFixNoHitStepDone = 1;
        thr::postToUiThread([&] {
            look();
            seen.back().closeStatus = ui::userClosePanel(gFormulaSinglePanel);
        });
    });

    ui::setCtrlDimmed(gPetroPanel, PETRO_FIXNOHITMAN, false);
    ui::setCtrlVisible(gPetroPanel, PETRO_FIXNOHITMAN, true);
    EXPECT_EQ(ui::userPressButton(gPetroPanel, PETRO_FIXNOHITMAN), ui::UIE_OK);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[0].mz, record.kendrickOdd[1].mz); // the second row: record 2 from 1
    EXPECT_EQ(seen[0].oddEven, 1);
    EXPECT_EQ(seen[0].index, 1);
    EXPECT_FALSE(seen[0].petroVisible);
    EXPECT_TRUE(seen[0].busy);
    EXPECT_EQ(seen[0].closeStatus, ui::UIE_BUSY);
    EXPECT_DOUBLE_EQ(seen[1].mz, record.kendrickEven[1].mz);
    EXPECT_EQ(seen[1].oddEven, 0);
    EXPECT_EQ(seen[1].closeStatus, ui::UIE_OK); // the calculator's close box works

    EXPECT_EQ(gFixNoHitStop, 1);
    EXPECT_EQ(gFormulaSinglePanel, -1);
    EXPECT_FALSE(ui::isBusy());
    bool visible = false;
    ui::getPanelVisible(gPetroPanel, visible);
    EXPECT_TRUE(visible);
    ui::getPanelVisible(gPeakList2Panel, visible);
    EXPECT_TRUE(visible);
}

TEST_F(HitAssignmentCommands, ManualWalkWithNothingToFix) {
    analyse({{400.3, {100, 80}}});
    fillTable({}, {{0, 1.0}, {0, 1.0}});
    EXPECT_EQ(FixNoHitManualCallback(gPetroPanel, PETRO_FIXNOHITMAN, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(gFormulaSinglePanel, -1);
    bool visible = false;
    ui::getPanelVisible(gPetroPanel, visible);
    EXPECT_TRUE(visible);
}

TEST_F(HitAssignmentCommands, AutoFixShowsTheNoHitsButton) {
    analyse({{400.3, {100, 80}}});
    gFormulaPanel = ui::loadPanel(0, "Formula Calculator.uir", MOLECAL);
    ASSERT_GT(gFormulaPanel, 0);
    ui::displayPanel(gPetroPanel);
    EXPECT_EQ(FixNoHitAutoCallback(gPetroPanel, PETRO_FIXNOHITAUTO, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    auto visible = [](int panel, int control) {
        bool v = false;
        ui::getCtrlVisible(panel, control, v);
        return v;
    };
    EXPECT_FALSE(visible(gFormulaPanel, MOLECAL_CALC_FORM));
    EXPECT_FALSE(visible(gFormulaPanel, MOLECAL_CONTINUE));
    EXPECT_TRUE(visible(gFormulaPanel, MOLECAL_CALC_NOHITS));
    bool shown = false;
    ui::getPanelVisible(gFormulaPanel, shown);
    EXPECT_TRUE(shown);
    ui::getPanelVisible(gPetroPanel, shown);
    EXPECT_FALSE(shown);
    bool dimmed = true;
    ui::getCtrlDimmed(gPetroPanel, PETRO_PROCESS, dimmed);
    EXPECT_FALSE(dimmed);
}

// ---------------------------------------------------------------- the calculators' values

TEST_F(HitAssignmentCommands, ValuesFromTheCalculators) {
    // Neither calculator: reporting on, zero masses, "??" symbols.
    HitAssignmentOptions options = hitAssignmentOptionsFromPanels();
    EXPECT_TRUE(options.reportOverlimit);
    EXPECT_DOUBLE_EQ(options.userMasses[0], 0.0);
    EXPECT_EQ(seriesCalculatorUserSymbols()[0], "??");

    gFormulaSinglePanel = ui::loadPanel(0, "Formula Calculator2.uir", MOLECALUNO);
    options = hitAssignmentOptionsFromPanels();
    EXPECT_FALSE(options.reportOverlimit); // "Ignore Overlimit" is on by default
    EXPECT_DOUBLE_EQ(options.userMasses[5], 18.99840316273);
    FormulaMassTable table{};
    FillInMasslist2(table);
    EXPECT_DOUBLE_EQ(table[kMassUser1 + 3], 34.968852682);

    // MOLECAL takes precedence while loaded.
    gFormulaPanel = ui::loadPanel(0, "Formula Calculator.uir", MOLECAL);
    ui::setCtrlVal(gFormulaPanel, MOLECAL_IGNOREOVERS, 0);
    options = hitAssignmentOptionsFromPanels();
    EXPECT_TRUE(options.reportOverlimit);
    EXPECT_DOUBLE_EQ(options.userMasses[0], 13.003354838);
    const auto symbols = seriesCalculatorUserSymbols();
    EXPECT_EQ(symbols[1], "34S");
    EXPECT_EQ(symbols[3], "??");
}

} // namespace
