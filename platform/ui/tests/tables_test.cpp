// Table decoration (cell colours, bold, row heights) and whole-column writes.
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

#include "test_resource.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The tests share one starting point: the table of a newly loaded BETA with its two rows and two
// columns. The row numbers they expect are counted from there.
class Tables : public uitest::BetaTest {
protected:
    const int t = uitest::BETA_TABLE; // two rows; column 1 numeric, column 2 text
};

TEST_F(Tables, CellDecorationIsSetAndReadPerCell) {
    // Both start with values that differ from the expected defaults, so a getter that returned
    // UIE_OK without writing its result would be noticed.
    int color = -1;
    bool bold = true;
    ASSERT_EQ(ui::getTableCellBackColor(panel, t, 1, 1, color), ui::UIE_OK);
    EXPECT_EQ(color, ui::VAL_WHITE);
    ASSERT_EQ(ui::getTableCellTextColor(panel, t, 1, 1, color), ui::UIE_OK);
    EXPECT_EQ(color, ui::VAL_BLACK);
    ASSERT_EQ(ui::getTableCellBold(panel, t, 1, 1, bold), ui::UIE_OK);
    EXPECT_FALSE(bold);

    // Three attributes go to three different cells. The reads further down also look at cells that
    // were left alone, which shows that a setter does not spill over to a neighbour.
    EXPECT_EQ(ui::setTableCellBackColor(panel, t, 2, 1, 0xC0C0C0), ui::UIE_OK);
    EXPECT_EQ(ui::setTableCellTextColor(panel, t, 2, 2, ui::VAL_RED), ui::UIE_OK);
    EXPECT_EQ(ui::setTableCellBold(panel, t, 1, 2, true), ui::UIE_OK);
    // The value and the type of a cell change, its decoration stays.
    ui::setTableCellVal(panel, t, 2, 1, 5.0);
    ui::setTableCellType(panel, t, 2, 1, ui::CellType::String);

    ui::getTableCellBackColor(panel, t, 2, 1, color);
    EXPECT_EQ(color, 0xC0C0C0);
    ui::getTableCellBackColor(panel, t, 1, 1, color);
    EXPECT_EQ(color, ui::VAL_WHITE);
    ui::getTableCellTextColor(panel, t, 2, 2, color);
    EXPECT_EQ(color, ui::VAL_RED);
    ui::getTableCellBold(panel, t, 1, 2, bold);
    EXPECT_TRUE(bold);
    ui::getTableCellBold(panel, t, 2, 2, bold);
    EXPECT_FALSE(bold);
}

TEST_F(Tables, CellsOutsideTheTableAreRefused) {
    struct Case {
        int row, column;
    };
    // Rows and columns count from 1, so 0 and 3 lie just outside on either side. Row -1 is refused
    // here as well, although insertTableRows takes it as the end of the table.
    for (const Case c : {Case{0, 1}, Case{3, 1}, Case{1, 0}, Case{1, 3}, Case{-1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        int color = 0;
        bool bold = false;
        EXPECT_EQ(ui::setTableCellBackColor(panel, t, c.row, c.column, 0), ui::UIE_BAD_INDEX);
        EXPECT_EQ(ui::getTableCellTextColor(panel, t, c.row, c.column, color), ui::UIE_BAD_INDEX);
        EXPECT_EQ(ui::setTableCellBold(panel, t, c.row, c.column, true), ui::UIE_BAD_INDEX);
        EXPECT_EQ(ui::getTableCellBold(panel, t, c.row, c.column, bold), ui::UIE_BAD_INDEX);
    }
    int height = 0;
    EXPECT_EQ(ui::setTableRowHeight(panel, t, 3, 25), ui::UIE_BAD_INDEX);
    EXPECT_EQ(ui::getTableRowHeight(panel, t, 0, height), ui::UIE_BAD_INDEX);
    // A negative height is a bad value, whereas 0 is allowed and stands for the default height.
    EXPECT_EQ(ui::setTableRowHeight(panel, t, 1, -1), ui::UIE_BAD_VALUE);
    // The list box is a control of the same panel, but it has no rows of a table; the answer is
    // about its kind, not about the index.
    EXPECT_EQ(ui::setTableRowHeight(panel, uitest::BETA_LIST, 1, 25), ui::UIE_WRONG_KIND);
}

TEST_F(Tables, RowHeightsMoveWithTheirRows) {
    int height = -1;
    ASSERT_EQ(ui::getTableRowHeight(panel, t, 2, height), ui::UIE_OK);
    EXPECT_EQ(height, 0); // the default height
    ASSERT_EQ(ui::setTableRowHeight(panel, t, 2, 55), ui::UIE_OK);
    // Rows 1 and 2 become 3 and 4; the new rows take the default height.
    ASSERT_EQ(ui::insertTableRows(panel, t, 1, 2), ui::UIE_OK);
    // Reads the heights of the rows present at the time of the call. A read that failed would
    // leave -1 in the list and show up in the comparison.
    auto heights = [&] {
        int rows = 0;
        ui::getNumTableRows(panel, t, rows);
        std::vector<int> out;
        for (int r = 1; r <= rows; ++r) {
            int h = -1;
            ui::getTableRowHeight(panel, t, r, h);
            out.push_back(h);
        }
        return out;
    };
    EXPECT_EQ(heights(), (std::vector<int>{0, 0, 0, 55}));
    // Row -1 appends: the new row becomes the fifth and the row with height 55 stays the fourth.
    ASSERT_EQ(ui::insertTableRows(panel, t, -1, 1), ui::UIE_OK);
    EXPECT_EQ(heights(), (std::vector<int>{0, 0, 0, 55, 0}));
    // Rows 1 to 3 go, so the row of height 55 moves from 4 to 1 and the appended one from 5 to 2.
    ASSERT_EQ(ui::deleteTableRows(panel, t, 1, 3), ui::UIE_OK);
    EXPECT_EQ(heights(), (std::vector<int>{55, 0}));
    // Setting 0 takes the row back to the default height.
    ASSERT_EQ(ui::setTableRowHeight(panel, t, 1, 0), ui::UIE_OK);
    EXPECT_EQ(heights(), (std::vector<int>{0, 0}));
}

TEST_F(Tables, ARangeIsDecoratedWholeOrNotAtAll) {
    ASSERT_EQ(ui::insertTableRows(panel, t, -1, 2), ui::UIE_OK); // four rows
    // A divider row: every column of row 3.
    ASSERT_EQ(ui::setTableRangeBackColor(panel, t, ui::TableRange{3, 1, 1, -1}, ui::VAL_BLACK), ui::UIE_OK);
    // A range is given as first row, first column, number of rows and number of columns, where -1
    // means up to the end. This one starts at row 2 of column 2 and covers rows 2 to 4 of that
    // column.
    ASSERT_EQ(ui::setTableRangeBold(panel, t, ui::TableRange{2, 2, -1, 1}, true), ui::UIE_OK);
    ASSERT_EQ(ui::setTableRangeTextColor(panel, t, ui::kWholeTable, ui::VAL_BLUE), ui::UIE_OK);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 2; ++c) {
            SCOPED_TRACE(testing::Message() << r << "," << c);
            int back = 0;
            int text = 0;
            bool bold = false;
            ui::getTableCellBackColor(panel, t, r, c, back);
            ui::getTableCellTextColor(panel, t, r, c, text);
            ui::getTableCellBold(panel, t, r, c, bold);
            // Text colour went over the whole table after the other two, and must have left
            // background and bold as they were.
            EXPECT_EQ(back, r == 3 ? ui::VAL_BLACK : ui::VAL_WHITE);
            EXPECT_EQ(text, ui::VAL_BLUE);
            EXPECT_EQ(bold, c == 2 && r >= 2);
        }
    // The first range would need rows 4 and 5, the second columns 2 and 3, and the third starts at
    // row 0. The last has a count of -2, which is not a way to say up to the end.
    for (const ui::TableRange bad : {ui::TableRange{4, 1, 2, 1}, ui::TableRange{1, 2, 1, 2},
                                     ui::TableRange{0, 1, 1, 1}, ui::TableRange{1, 1, -2, 1}}) {
        SCOPED_TRACE(testing::Message() << bad.row << "," << bad.column);
        EXPECT_EQ(ui::setTableRangeBackColor(panel, t, bad, ui::VAL_RED), ui::UIE_BAD_INDEX);
    }
    // Cell 4,1 is the part of the first refused range that does exist. Still being white, it shows
    // that the range was checked before anything was painted.
    int back = 0;
    ui::getTableCellBackColor(panel, t, 4, 1, back);
    EXPECT_EQ(back, ui::VAL_WHITE);
}

TEST_F(Tables, AColumnIsWrittenInOnePiece) {
    ASSERT_EQ(ui::insertTableRows(panel, t, -1, 2), ui::UIE_OK); // four rows
    const std::array<double, 3> mz{100.5, 200.25, 300.125};
    // Three values from row 2 on fill rows 2 to 4 of column 1.
    ASSERT_EQ(ui::setTableColumnVals(panel, t, 2, 1, std::span<const double>(mz)), ui::UIE_OK);
    const std::array<int, 2> ints{7, 8};
    // Integers are accepted by the numeric column too. They cover rows 1 and 2, so the 100.5 in
    // row 2 gives way to 8, while rows 3 and 4 keep 200.25 and 300.125.
    ASSERT_EQ(ui::setTableColumnVals(panel, t, 1, 1, std::span<const int>(ints)), ui::UIE_OK);
    const std::array<std::string, 4> formulas{"C", "CH2", "C2H4", "C3H6"};
    ASSERT_EQ(ui::setTableColumnVals(panel, t, 1, 2, std::span<const std::string>(formulas)), ui::UIE_OK);
    std::vector<double> col1;
    for (int r = 1; r <= 4; ++r) {
        double d = -1;
        ui::getTableCellVal(panel, t, r, 1, d);
        col1.push_back(d);
    }
    EXPECT_EQ(col1, (std::vector<double>{7.0, 8.0, 200.25, 300.125}));
    std::string text;
    ui::getTableCellVal(panel, t, 4, 2, text);
    EXPECT_EQ(text, "C3H6");

    // Past the last row: nothing is written.
    EXPECT_EQ(ui::setTableColumnVals(panel, t, 3, 1, std::span<const double>(mz)), ui::UIE_BAD_INDEX);
    EXPECT_EQ(ui::setTableColumnVals(panel, t, 1, 3, std::span<const double>(mz)), ui::UIE_BAD_INDEX);
    // Three values from row 3 would end at row 5. Row 3 still holds 200.25; a write that had begun
    // before the check would have left 100.5 there.
    double d = 0;
    ui::getTableCellVal(panel, t, 3, 1, d);
    EXPECT_EQ(d, 200.25);
    // Numbers into a text column: refused at the first cell.
    EXPECT_EQ(ui::setTableColumnVals(panel, t, 1, 2, std::span<const double>(mz)), ui::UIE_TYPE_MISMATCH);
    ui::getTableCellVal(panel, t, 1, 2, text);
    EXPECT_EQ(text, "C");
}

// A block of 100,000 rows inserted between the two rows of the table, whole columns written
// down it, then columns and rows inserted and deleted around it: every cell keeps its row,
// its column, its value and its decoration, and new cells take what their column says.
TEST_F(Tables, ABlockOfManyRowsIsInsertedAndFilledColumnByColumn) {
    constexpr int n = 100000;
    // Marks both rows before the insertion. What is set on row 2 is expected at row n + 2
    // afterwards: number, text, bold and height.
    ui::setTableCellVal(panel, t, 1, 1, 1.5);
    ui::setTableCellVal(panel, t, 2, 1, 2.5);
    ui::setTableCellVal(panel, t, 2, 2, "last");
    ui::setTableCellBold(panel, t, 2, 2, true);
    ui::setTableRowHeight(panel, t, 2, 40);
    ASSERT_EQ(ui::insertTableRows(panel, t, 2, n), ui::UIE_OK); // rows 2 .. n + 1 are new
    int rows = 0;
    ui::getNumTableRows(panel, t, rows);
    ASSERT_EQ(rows, n + 2);

    std::vector<double> mz(n);
    std::vector<std::string> formulas(n);
    for (int i = 0; i < n; ++i) {
        // Steps of 0.25 are exact in a double, so the comparisons below can ask for equality.
        // Element i ends up in table row i + 2.
        mz[static_cast<std::size_t>(i)] = 100.0 + 0.25 * i;
        std::string& f = formulas[static_cast<std::size_t>(i)];
        f.append(1, 'C').append(std::to_string(i)).append(1, 'H').append(std::to_string(2 * i + 2));
        // Every third text gets a long tail, so the column mixes short and long strings; element
        // 3, for example, begins with C3H8.
        if (i % 3 == 0)
            f.append(" a formula longer than a short string");
    }
    ASSERT_EQ(ui::setTableColumnVals(panel, t, 2, 1, std::span<const double>(mz)), ui::UIE_OK);
    ASSERT_EQ(ui::setTableColumnVals(panel, t, 2, 2, std::span<const std::string>(formulas)), ui::UIE_OK);

    // Reads one number and reports the cell's position if the read fails; the -1 it then returns
    // matches none of the expected values.
    const auto number = [&](int row, int column) {
        double d = -1;
        EXPECT_EQ(ui::getTableCellVal(panel, t, row, column, d), ui::UIE_OK) << row << "," << column;
        return d;
    };
    const auto text = [&](int row, int column) {
        std::string s;
        EXPECT_EQ(ui::getTableCellVal(panel, t, row, column, s), ui::UIE_OK) << row << "," << column;
        return s;
    };
    // Samples the block from its first row, 2, to its last, n + 1, instead of reading all of it
    // back.
    for (const int i : {0, 1, 4999, 65535, n - 1}) {
        EXPECT_EQ(number(i + 2, 1), 100.0 + 0.25 * i);
        EXPECT_EQ(text(i + 2, 2), formulas[static_cast<std::size_t>(i)]);
    }
    // The rows around the block kept their cells and decoration.
    EXPECT_EQ(number(1, 1), 1.5);
    EXPECT_EQ(number(n + 2, 1), 2.5);
    EXPECT_EQ(text(n + 2, 2), "last");
    bool bold = false;
    ui::getTableCellBold(panel, t, n + 2, 2, bold);
    EXPECT_TRUE(bold);
    // Row 2 was the bold one before the insertion. Its bold moved down with it and must not stay
    // behind at the old index.
    ui::getTableCellBold(panel, t, 2, 2, bold);
    EXPECT_FALSE(bold);
    int height = 0;
    ui::getTableRowHeight(panel, t, n + 2, height);
    EXPECT_EQ(height, 40);
    int digits = 0;
    ui::getTableCellPrecision(panel, t, n / 2, 1, digits);
    // Row n / 2 lies inside the new block, so its 4 digits come from the precision that the
    // resource gives column 1.
    EXPECT_EQ(digits, 4);

    // A text column inserted between the two: empty text in every row; the others keep theirs.
    ASSERT_EQ(ui::insertTableColumns(panel, t, 2, 1, ui::CellType::String), ui::UIE_OK);
    EXPECT_EQ(text(n + 2, 2), "");
    EXPECT_EQ(text(n + 2, 3), "last");
    // Row 7 holds element 5. Its text has moved to column 3 and its number stays in column 1.
    EXPECT_EQ(text(7, 3), formulas[5]);
    EXPECT_EQ(number(7, 1), mz[5]);
    // Brings the texts back to column 2, where the checks that follow look for them.
    ASSERT_EQ(ui::deleteTableColumns(panel, t, 2, 1), ui::UIE_OK);

    // Most of the block deleted: the rows after it move up with their cells.
    ASSERT_EQ(ui::deleteTableRows(panel, t, 3, n - 2), ui::UIE_OK); // keeps block rows 0 and n - 1
    // Rows 3 to n are gone, n - 2 of them. Out of n + 2 rows that leaves four: the old first row,
    // block elements 0 and n - 1, and the old last row.
    ui::getNumTableRows(panel, t, rows);
    ASSERT_EQ(rows, 4);
    EXPECT_EQ(number(2, 1), mz[0]);
    EXPECT_EQ(text(3, 2), formulas[n - 1]);
    EXPECT_EQ(text(4, 2), "last");
    ui::getTableRowHeight(panel, t, 4, height);
    EXPECT_EQ(height, 40);

    // Whole columns refused past the end and into the wrong type, as before.
    EXPECT_EQ(ui::setTableColumnVals(panel, t, 1, 1, std::span<const double>(mz)), ui::UIE_BAD_INDEX);
    // Four values fit the four rows left, so here the type is the reason for the refusal and not
    // the length.
    EXPECT_EQ(ui::setTableColumnVals(panel, t, 1, 2, std::span<const double>(mz.data(), 4)),
              ui::UIE_TYPE_MISMATCH);
}

} // namespace
