// The older Process Petro, which works on the cells of the Kendrick and processed tables,
// against the reached one on the records of the petroleomics tests.
#include "formula/commands/petro_older_commands.h"
#include "formula/commands/tests/formula_ui_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/commands/kendrick_commands.h"
#include "formula/commands/petro_commands.h"
#include "formula/commands/series_assignment_commands.h"
#include "formula/element_table.h"
#include "formula/kendrick.h"
#include "formula/tests/petro_fixture.h"
#include "platform/ui/controls.h"
#include "platform/ui/panels.h"
#include "program/program_handles.h"

#include "panels/petro.h"

namespace {

// Checks the table-based processing of petroleomics data against the record-based one, first as a
// whole and then step by step. The Kendrick table is filled by hand from the fixture records,
// because the older path reads its input from those cells. Both paths write to the same processed
// table, so its rows are read back and the table emptied between the two runs. The single steps
// build on each other's cells and have to run in the order shown.
constexpr double kTotal = petro_test::kFixtureTotal;

// No callbacks are registered and no slot is filled: the functions under test are called directly
// with the record held here.
class PetroOlderCommands : public formula_test::FormulaUiTest {
protected:
    void SetUp() override {
        FormulaUiTest::SetUp();
        LoadElementValues();
        gPetroPanel = ui::loadPanel(0, "petro.uir", PETRO);
        ASSERT_GT(gPetroPanel, 0);
        int* pages[] = {&gCarbonNumPage, &gClassPage, &gDbeNumPage, &gProcessedPage, &gKendrickTablePage};
        for (int i = 0; i < 5; ++i)
            ui::getPanelHandleFromTabPage(gPetroPanel, PETRO_TAB, i, *pages[i]);
        record = petro_test::fixture();
        // Comes last, since it needs both the record and the page handles found above.
        fillKendrickTable();
    }

    // The Kendrick table as the analysis and the assignment leave it: the odd block, a black
    // divider row, the even block; DBE and ppm error of every record.
    void fillKendrickTable() {
        const std::vector<KendrickTableRow> rows = kendrickTableRows(record);
        const int page = gKendrickTablePage;
        ui::insertTableRows(page, KENDRICK2_TABLE, 1, static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const KendrickTableRow& r = rows[i];
            const int row = static_cast<int>(i) + 1;
            const bool odd = r.oddEven != 0;
            // The number in a row counts from 1 within its own block, so the block is chosen first
            // and the number then reduced by one to index it.
            const KendrickRecord& k = (odd ? record.kendrickOdd : record.kendrickEven)[r.number - 1];
            ui::setTableCellVal(page, KENDRICK2_TABLE, row, 1, r.number);
            ui::setTableCellVal(page, KENDRICK2_TABLE, row, 2, r.mz);
            ui::setTableCellVal(page, KENDRICK2_TABLE, row, 3, r.relAbundance);
            ui::setTableCellVal(page, KENDRICK2_TABLE, row, 4, r.resolvingPower);
            ui::setTableCellVal(page, KENDRICK2_TABLE, row, 5, r.kendrickMass);
            ui::setTableCellVal(page, KENDRICK2_TABLE, row, 6, r.nominalMass);
            ui::setTableCellVal(page, KENDRICK2_TABLE, row, 7, r.oddEven);
            ui::setTableCellVal(page, KENDRICK2_TABLE, row, 8, r.zStar);
            ui::setTableCellVal(page, KENDRICK2_TABLE, row, 9, r.kmdMilli);
            ui::setTableCellVal(page, KENDRICK2_TABLE, row, 10, r.series);
            // DBE and ppm error are taken from the record itself, not from the row that supplies
            // columns 1 to 10.
            ui::setTableCellVal(page, KENDRICK2_TABLE, row, 11, k.dbe);
            ui::setTableCellVal(page, KENDRICK2_TABLE, row, 16, k.ppmError);
        }
        // Inserted after all cells are written, because it moves the even block down by one. With
        // five odd records the divider becomes row 6 and the even block starts at row 7.
        InsertDividers(record.kendrickOddCount + 1, page, KENDRICK2_TABLE);
    }

    static void clearProcessed() {
        int n = 0;
        ui::getNumTableRows(gProcessedPage, PROCESSED_TABLE, n);
        // Row 1 with a count of -1 removes everything to the end; an empty table has no row 1 to
        // start from.
        if (n > 0)
            ui::deleteTableRows(gProcessedPage, PROCESSED_TABLE, 1, -1);
    }

    SpectrumRecord record;
};

TEST_F(PetroOlderCommands, AgreesWithProcessPetroOnTheProcessedTable) {
    ASSERT_EQ(ProcessPetrolData(record), 11);
    const std::vector<PetroRow> older = readProcessedRows(gProcessedPage);
    // Both runs fill the same table; emptying it keeps rows of the first from being read as
    // results of the second.
    clearProcessed();
    ProcessPetrolData2(record);
    const std::vector<PetroRow> reached = readProcessedRows(gProcessedPage);
    // Fatal, because the loop indexes both vectors by the size of the first.
    ASSERT_EQ(older.size(), reached.size());
    for (std::size_t i = 0; i < older.size(); ++i) {
        SCOPED_TRACE(i);
        const PetroRow& a = older[i];
        const PetroRow& b = reached[i];
        EXPECT_EQ(a.index, b.index);
        EXPECT_EQ(a.odd, b.odd);
        EXPECT_EQ(a.series, b.series);
        EXPECT_EQ(a.formula, b.formula);
        EXPECT_EQ(a.elementCounts, b.elementCounts);
        EXPECT_DOUBLE_EQ(a.mz, b.mz);
        EXPECT_DOUBLE_EQ(a.abundance, b.abundance);
        EXPECT_DOUBLE_EQ(a.kendrickMass, b.kendrickMass);
        EXPECT_EQ(a.nominalKendrickMass, b.nominalKendrickMass);
        EXPECT_DOUBLE_EQ(a.dbe, b.dbe);
        EXPECT_DOUBLE_EQ(a.seriesSum, b.seriesSum);
        EXPECT_DOUBLE_EQ(a.groupSum, b.groupSum);
        EXPECT_DOUBLE_EQ(a.groupIsoSum, b.groupIsoSum);
        EXPECT_DOUBLE_EQ(a.ppmError, b.ppmError);
    }
    // The O2 class of both blocks (100 + 50 + 25) and its 13C class (17) folded into it.
    ASSERT_FALSE(older.empty());
    EXPECT_EQ(older[0].formula, ",O2 ");
    EXPECT_DOUBLE_EQ(older[0].groupSum, 175 / kTotal);
    EXPECT_DOUBLE_EQ(older[0].groupIsoSum, 192 / kTotal);
    EXPECT_DOUBLE_EQ(older[0].seriesSum, 150 / kTotal);
}

TEST_F(PetroOlderCommands, StepsOnTheTable) {
    // The Kendrick table has 12 rows, 11 records and the divider, and 11 are copied. The even
    // block therefore starts at row 6 in the processed table, not at row 7.
    ASSERT_EQ(CopytoProcessed(gKendrickTablePage, gProcessedPage), 11); // the divider is passed over
    ASSERT_EQ(FillinProcessed(gProcessedPage, record), 11);
    std::vector<FormulaSum> sums;
    double total = 0.0;
    EXPECT_EQ(AddProcessed(gProcessedPage, sums, total), 8); // every class but "No Hit", "," included
    EXPECT_DOUBLE_EQ(total, kTotal);
    EXPECT_EQ(sums[0].text, ",O2 ");
    // The sums are still plain abundances at this stage, 100 + 50 + 25, and not yet divided by the
    // total.
    EXPECT_DOUBLE_EQ(sums[0].sum, 175.0);

    // The parent of the 13C class from the table, as from the rows.
    EXPECT_EQ(DeisotopeGroupName(gProcessedPage, ",O2 13C1 "), "O2 ");
    EXPECT_EQ(DeisotopeGroupName(gProcessedPage, ",HC13C1 "), "HC");
    EXPECT_EQ(DeisotopeGroupName(gProcessedPage, ",nothing"), "");
    const std::vector<PetroRow> rows = readProcessedRows(gProcessedPage);
    EXPECT_EQ(DeisotopeGroupName2(",O2 13C1 ", rows), "O2 ");
    // Row 6 holds this record only while the table is unsorted, so the check has to stay ahead of
    // ProcessPetro_Sort.
    const FormulaHit hit = FillinFormula(gProcessedPage, 6); // the even block's first row: O2 13C1
    EXPECT_EQ(hit.user[0].symbol.substr(0, 3), "13C");
    EXPECT_EQ(hit.user[0].count, 1);
    // The 13C atom is counted apart from the ordinary carbon: 15 + 1 gives the 16 carbons of the
    // parent.
    EXPECT_EQ(hit.carbon.count, 15);

    EXPECT_EQ(DisplaySums(gProcessedPage), 8);
    EXPECT_EQ(ProcessPetro_Sort(gProcessedPage), 11);
    // Eleven rows but ten series, since one series has two members and just its first row is
    // marked.
    EXPECT_EQ(ChangeDBEsumText_toBlack(gProcessedPage), 10); // the first row of each of the ten series
    bool bold = false;
    ui::getTableCellBold(gProcessedPage, PROCESSED_TABLE, 1, 13, bold);
    EXPECT_TRUE(bold);

    PetroRow a, b;
    a.groupIsoSum = 0.5;
    b.groupIsoSum = 0.4;
    // The larger combined class share sorts first: 0.5 against 0.4 gives a negative result, and
    // equal rows give 0.
    EXPECT_LT(SortProcessed(a, b), 0);
    EXPECT_GT(SortProcessed(b, a), 0);
    EXPECT_EQ(SortProcessed(a, a), 0);
}

} // namespace
