// The older Kendrick view helpers on the views a Kendrick analysis fills.
#include "formula/commands/kendrick_list_helpers.h"
#include "formula/commands/tests/formula_ui_test.h"

#include <gtest/gtest.h>

#include <vector>

#include "formula/kendrick.h"
#include "platform/ui/ui.h"
#include "program/program_handles.h"
#include "program/spectrum_state.h"

#include "panels/petro.h"
#include "panels/roroziri.h"

namespace {

// Runs the Kendrick analysis on a few made-up masses and checks what the helpers make of the views
// it fills. A test hands its masses to the shared builder, which turns them into a spectrum record
// in slot 0 and runs the calculation on it; the helpers then work on the resulting list or table
// through global handles. The fixture itself loads no Kendrick panel, so the analysis has to come
// before any read of that list or table.
class KendrickListHelpers : public formula_test::FormulaUiTest {
protected:
    void SetUp() override {
        FormulaUiTest::SetUp();
        gPeakSearchPanel = ui::loadPanel(0, "roroziri.uir", ANALYZE);
        gPeakList2Panel = ui::loadPanel(0, "roroziri.uir", PEAKLIST2);
    }

    // The analysis of peaks at the given Kendrick masses (one peak each), current in slot 0.
    static SpectrumRecord& analysed(const std::vector<double>& kendrickMasses) {
        SpectrumRecord r;
        // The defaults go in first so that the fields set below keep their own values.
        Set_Default_Parameters(r);
        r.peaks = sig::Array<PeakRecord>::zeros(kendrickMasses.size());
        for (std::size_t k = 0; k < kendrickMasses.size(); ++k) {
            PeakRecord& p = r.peaks[k];
            // The analysis starts from m/z, so the wanted Kendrick mass is multiplied by the
            // factor to get the m/z that leads back to it.
            p.mz = kendrickMasses[k] * kKendrickFactor;
            p.abundance = p.relAbundance = 100.0 - static_cast<double>(k);
            p.theoreticalMz = -1.0;
            p.calibrantNumber = -1;
        }
        r.peakCount = static_cast<std::int32_t>(kendrickMasses.size());
        r.kendrickPanelTop = r.kendrickPanelLeft = -1;
        SpectrumSlot& slot = gSpectrumSlots[0];
        slot.inUse = 1;
        slot.spectrum = std::move(r);
        gCurrentSlot = 0;
        gCurrentRecord = &slot.spectrum;
        int odd = 0, even = 0;
        // EXPECT rather than ASSERT: the fatal form returns without a value and does not compile
        // in a function that returns a reference.
        EXPECT_EQ(KendrickCalculate(slot.spectrum.peakCount, slot.spectrum, 1, 0, 0, odd, even, 1), 0);
        return slot.spectrum;
    }
};

TEST_F(KendrickListHelpers, BlankLinesCountOnlyTheEmptyRows) {
    // Odd: two series of two (401.3 + k x 14, 415.7 + ...: one blank between them), then the
    // asterisk row; even: two series of one (400.3, 500.8: one blank).
    analysed({401.3, 415.3, 403.7, 417.7, 400.3, 500.8});
    int rows = 0;
    ui::getNumListItems(gKendrickPanel, KENDRICK_NUMBER, rows);
    int empty = 0, asterisks = 0;
    for (int i = 0; i < rows; ++i) {
        std::string text;
        ui::getLabelFromIndex(gKendrickPanel, KENDRICK_NUMBER, i, text);
        empty += text.empty() ? 1 : 0;
        asterisks += !text.empty() && text[0] == '*' ? 1 : 0;
    }
    // Without the asterisk row and at least two blanks in the list, the comparison below would not
    // show that the two kinds of row are told apart.
    ASSERT_EQ(asterisks, 1);
    ASSERT_GE(empty, 2);
    EXPECT_EQ(GetBlankLines(gKendrickPanel), empty);

    const int list = ui::loadPanel(0, "roroziri.uir", KENDRICK);
    // Three blanks, two of them adjacent, so runs of blanks are counted row by row; the asterisk
    // row must not add to them.
    for (const char* text : {"a", "", "****", "", "", "b"})
        ui::insertListItem(list, KENDRICK_NUMBER, -1, text, 0);
    EXPECT_EQ(GetBlankLines(list), 3);
    EXPECT_EQ(GetBlankLines(-1), 0);
}

TEST_F(KendrickListHelpers, DisplayError2MarksAMemberMoreThan14AboveTheOneBefore) {
    // One even series 400.3, 414.3, 442.3: the third lies two CH2 above the second.
    SpectrumRecord& record = analysed({400.3, 414.3, 442.3});
    ASSERT_EQ(record.kendrickEvenCount, 3);
    // The gap must not have split the series, since the mark compares neighbours within one
    // series.
    ASSERT_EQ(record.kendrickEven[2].series, record.kendrickEven[0].series);
    EXPECT_EQ(display_error2(record), 0);
    auto red = [](int row) {
        int color = 0;
        bool bold = false;
        ui::getTableCellTextColor(gKendrickTablePage, KENDRICK2_TABLE, row, 13, color);
        ui::getTableCellBold(gKendrickTablePage, KENDRICK2_TABLE, row, 13, bold);
        return color == ui::VAL_RED && bold;
    };
    EXPECT_FALSE(red(1));
    EXPECT_FALSE(red(2));
    // 414.3 - 400.3 = 14 is a normal step and stays unmarked; 442.3 - 414.3 = 28 is above 14 and
    // turns the third row red and bold.
    EXPECT_TRUE(red(3));
}

} // namespace
