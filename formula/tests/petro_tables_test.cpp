// The petroleomics tables as data: class sums and the folding of isotopologue classes, the
// processed order and series shares, the class, DBE and carbon-number tables, and the error
// histogram and error tables.
#include "formula/petro_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/element_table.h"
#include "formula/tests/petro_fixture.h"

namespace {

using petro_test::fixture;
using petro_test::Rec;
using petro_test::recordOf;

constexpr double kTotal = petro_test::kFixtureTotal;

class PetroTablesTest : public ::testing::Test {
protected:
    void SetUp() override { LoadElementValues(); }
};

TEST_F(PetroTablesTest, ClassSumsFoldThe13CClassesButNotThe34SClass) {
    const SpectrumRecord record = fixture();
    std::vector<FormulaSum> sums;
    double total = 0.0;
    ASSERT_EQ(AddUpProcessed(sums, total, record), 8);
    EXPECT_DOUBLE_EQ(total, kTotal); // every record counts, "No Hit" and "," included
    const std::vector<std::pair<std::string, double>> expected = {
        {",O2 ", 175},   {",HC", 40},     {",", 10},       {",O2 13C1 ", 17},
        {",HC13C1 ", 8}, {",N1 O2 ", 30}, {",O2 S1 ", 20}, {",O2 34S1 ", 2},
    };
    // The list: order of first appearance, odd block first, without "No Hit".
    ASSERT_EQ(sums.size(), 8u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sums[i].text, expected[i].first);
        EXPECT_DOUBLE_EQ(sums[i].sum, expected[i].second) << sums[i].text;
    }

    EXPECT_EQ(DeisotopeGroupName2(",O2 13C1 ", CopytoProcessed2(record)), "O2 ");
    EXPECT_EQ(DeisotopeGroupName2(",HC13C1 ", CopytoProcessed2(record)), "HC");

    std::vector<PetroRow> rows = CopytoProcessed2(record);
    MergeSumstoProcessed(sums, total, rows);
    auto row = [&rows](const char* formula) {
        for (const PetroRow& r : rows)
            if (r.formula == formula)
                return r;
        ADD_FAILURE() << formula;
        return PetroRow{};
    };
    const struct {
        const char* formula;
        double groupSum;
        double groupIsoSum;
    } cases[] = {
        {",O2 ", 175, 192},  {",O2 13C1 ", 17, 192}, {",HC", 40, 48},     {",HC13C1 ", 8, 48},
        {",N1 O2 ", 30, 30}, {",O2 S1 ", 20, 20},    {",O2 34S1 ", 2, 2}, // 34S stays apart
        {",", 10, 10},       {"No Hit", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(row(c.formula).groupSum, c.groupSum / kTotal) << c.formula;
        EXPECT_DOUBLE_EQ(row(c.formula).groupIsoSum, c.groupIsoSum / kTotal) << c.formula;
    }
}

TEST_F(PetroTablesTest, ProcessedRowsAreSortedWithTheSeriesShareOnEachSeriesFirstRow) {
    const std::vector<PetroRow> rows = processedPetroRows(fixture());
    const std::vector<std::string> order = {",O2 ",    ",O2 ",    ",O2 ", ",O2 13C1 ", ",HC",   ",HC13C1 ",
                                            ",N1 O2 ", ",O2 S1 ", ",",    ",O2 34S1 ", "No Hit"};
    ASSERT_EQ(rows.size(), order.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].formula, order[i]) << i;
    // Within a class: DBE ascending, then m/z.
    EXPECT_DOUBLE_EQ(rows[0].mz, 256.24);
    EXPECT_DOUBLE_EQ(rows[1].mz, 270.26);
    EXPECT_DOUBLE_EQ(rows[2].mz, 284.27);
    // The odd block's series 0 holds two records: its share sits on its first row.
    EXPECT_DOUBLE_EQ(rows[0].seriesSum, 150 / kTotal);
    EXPECT_DOUBLE_EQ(rows[1].seriesSum, 0.0);
    EXPECT_DOUBLE_EQ(rows[2].seriesSum, 25 / kTotal);

    // One whole row.
    const PetroRow& r = rows[0];
    EXPECT_EQ(r.index, 0);
    EXPECT_DOUBLE_EQ(r.abundance, 100.0);
    EXPECT_DOUBLE_EQ(r.relAbundance, 50.0);
    EXPECT_DOUBLE_EQ(r.resolvingPower, 500000.0);
    EXPECT_DOUBLE_EQ(r.kendrickMass, 256.24 / 1.0011177);
    EXPECT_EQ(r.nominalKendrickMass, 256);
    EXPECT_EQ(r.odd, 1);
    EXPECT_EQ(r.zStar, -10);
    EXPECT_EQ(r.kmdMilli, 250);
    EXPECT_EQ(r.series, 0);
    EXPECT_DOUBLE_EQ(r.dbe, 1.0);
    EXPECT_DOUBLE_EQ(r.groupSum, 175 / kTotal);
    EXPECT_EQ(r.elementCounts, (std::array<std::int32_t, 12>{16, 32, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(r.groupIsoSum, 192 / kTotal);
    // The row of the even block's index 5, and the record without a count list.
    EXPECT_EQ(rows[2].index, 5);
    EXPECT_EQ(rows[2].odd, 0);
    EXPECT_EQ(rows[8].elementCounts, (std::array<std::int32_t, 12>{}));
}

TEST_F(PetroTablesTest, ASeriesShareStopsAtTheEndOfItsBlock) {
    // The odd block's only series and the even block's first series have the same number:
    // they are two series, each with its own share.
    const SpectrumRecord record =
        recordOf({{",O2 ", 0, 256.24, 30, 1, {16, 32, 0, 2}}},
                 {{",O2 ", 0, 257.25, 10, 1, {16, 32, 0, 2}}, {",O2 ", 0, 271.26, 60, 1, {17, 34, 0, 2}}});
    std::vector<PetroRow> rows = CopytoProcessed2(record);
    std::vector<FormulaSum> sums;
    double total = 0.0;
    AddUpProcessed(sums, total, record);
    MergeSumstoProcessed(sums, total, rows);
    EXPECT_DOUBLE_EQ(rows[0].seriesSum, 0.3);
    EXPECT_DOUBLE_EQ(rows[1].seriesSum, 0.7);
    EXPECT_DOUBLE_EQ(rows[2].seriesSum, 0.0);
}

TEST_F(PetroTablesTest, AllAbundancesZeroGiveSharesOfZero) {
    const SpectrumRecord record =
        recordOf({{",O2 ", 0, 256.24, 0, 1, {16, 32, 0, 2}}, {",", 1, 260.0, 0, 0, {}, 0}}, {});
    for (const PetroRow& r : processedPetroRows(record)) {
        EXPECT_EQ(r.seriesSum, 0.0);
        EXPECT_EQ(r.groupSum, 0.0);
        EXPECT_EQ(r.groupIsoSum, 0.0);
    }
}

TEST_F(PetroTablesTest, ClassTableStartsAClassWhereTheGroupAndIsotopeShareMoves) {
    const PetroTables tables = buildPetroTables(fixture());
    const std::vector<std::pair<std::string, double>> expected = {
        {",O2 ", 175}, {",HC", 40}, {",N1 O2 ", 30}, {",O2 S1 ", 20}, {",O2 34S1 ", 2}, {"No Hit", 0}};
    ASSERT_EQ(tables.classes.size(), expected.size()); // "," is left out
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(tables.classes[i].text, expected[i].first);
        EXPECT_DOUBLE_EQ(tables.classes[i].groupSum, expected[i].second / kTotal);
    }

    // 0.0001 is the step; the first row is row 1's whatever its text.
    auto rowOf = [](const char* formula, double g) {
        PetroRow r;
        r.formula = formula;
        r.groupSum = g;
        r.groupIsoSum = g;
        return r;
    };
    const std::vector<PetroRow> rows = {rowOf(",", 0.5), rowOf(",A1 ", 0.49995), rowOf(",B1 ", 0.4998),
                                        rowOf(",C1 ", 0.49975), rowOf(",", 0.3)};
    const std::vector<ClassTableRow> classes = ProcessClassData(rows);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].text, ",");
    EXPECT_EQ(classes[1].text, ",B1 ");
}

TEST_F(PetroTablesTest, DbeTableHoldsClassRowsSeriesRowsAndIsotopeGroups) {
    const std::vector<DbeTableRow> dbe = buildPetroTables(fixture()).dbe;
    ASSERT_EQ(dbe.size(), 7u);
    // The O2 class: its first row, the series at DBE 2, and the 13C group beside them.
    EXPECT_DOUBLE_EQ(dbe[0].value[0], 1.0);
    EXPECT_DOUBLE_EQ(dbe[0].value[1], 150 / kTotal);
    EXPECT_DOUBLE_EQ(dbe[0].value[2], 175 / kTotal);
    EXPECT_EQ(dbe[0].text[3], ",O2 ");
    EXPECT_DOUBLE_EQ(dbe[0].value[5], 17 / kTotal);
    EXPECT_EQ(dbe[0].text[6], ",O2 13C1 ");
    EXPECT_DOUBLE_EQ(dbe[0].value[13], 192 / kTotal);
    EXPECT_DOUBLE_EQ(dbe[1].value[0], 2.0);
    EXPECT_DOUBLE_EQ(dbe[1].value[1], 25 / kTotal);
    EXPECT_DOUBLE_EQ(dbe[1].value[4], 17 / kTotal); // the 13C series at DBE 2
    EXPECT_EQ(dbe[1].text[3], "");
    EXPECT_EQ(dbe[1].value[13], 0.0);
    // HC with its 13C group; then one row per further class, "," left out.
    EXPECT_EQ(dbe[2].text[3], ",HC");
    EXPECT_EQ(dbe[2].text[6], ",HC13C1 ");
    EXPECT_DOUBLE_EQ(dbe[2].value[5], 8 / kTotal);
    EXPECT_EQ(dbe[3].text[3], ",N1 O2 ");
    EXPECT_EQ(dbe[4].text[3], ",O2 S1 ");
    EXPECT_EQ(dbe[5].text[3], ",O2 34S1 ");
    EXPECT_EQ(dbe[6].text[3], "No Hit");
}

TEST_F(PetroTablesTest, DbeTableRules) {
    auto row = [](const char* formula, double dbe, double seriesSum, double groupSum) {
        PetroRow r;
        r.formula = formula;
        r.dbe = dbe;
        r.seriesSum = seriesSum;
        r.groupSum = groupSum;
        r.groupIsoSum = 0.5;
        return r;
    };
    const std::vector<PetroRow> rows = {
        row(",O1 ", 1, 0.2, 0.4),
        row(",O1 ", 1.0005, 0.2005, 0.4), // within 0.001 of the last series: nothing
        row(",O1 ", 2, 0.00001, 0.4),     // share 1e-5: no row
        row(",O1 ", 3, 0.1, 0.4),         // a series row
        row(",G1 ", 3, 0.01, 0.03),       // group 1 writes at DBE 3 and on the first row
        row(",G1 ", 3, 0.02, 0.03),       // group 1 already wrote at DBE 3
        row(",G2 ", 1, 0.02, 0.02),       // group 2 on the first row only (DBE 1 is row 1)
        row(",G3 ", 3, 0.005, 0.01),      // group 3
        row(",G4 ", 3, 0.004, 0.01),      // a fourth group writes nothing
    };
    const std::vector<DbeTableRow> dbe = ProcessDBENumData(rows);
    ASSERT_EQ(dbe.size(), 2u);
    EXPECT_DOUBLE_EQ(dbe[1].value[0], 3.0);
    EXPECT_DOUBLE_EQ(dbe[1].value[1], 0.1);
    EXPECT_DOUBLE_EQ(dbe[1].value[4], 0.01);   // group 1's share at DBE 3
    EXPECT_DOUBLE_EQ(dbe[1].value[10], 0.005); // group 3's share at DBE 3
    EXPECT_EQ(dbe[1].value[7], 0.0);           // group 2 has no series at DBE 3
    EXPECT_DOUBLE_EQ(dbe[0].value[5], 0.03);
    EXPECT_EQ(dbe[0].text[6], ",G1 ");
    EXPECT_DOUBLE_EQ(dbe[0].value[8], 0.02);
    EXPECT_EQ(dbe[0].text[9], ",G2 ");
    EXPECT_DOUBLE_EQ(dbe[0].value[11], 0.01);
    EXPECT_EQ(dbe[0].text[12], ",G3 ");
    for (const DbeTableRow& r : dbe)
        for (const std::string& text : r.text)
            EXPECT_EQ(text.find("G4"), std::string::npos);
}

TEST_F(PetroTablesTest, IsotopeGroupsOfAClassWithoutARowWriteNothing) {
    // The class that starts with a record without a hit has no row in the DBE table: a
    // further text within its share is not written onto an earlier class's first row, and a
    // class share below 1e-5 still finds its own first row.
    auto row = [](const char* formula, double dbe, double seriesSum, double g) {
        PetroRow r;
        r.formula = formula;
        r.dbe = dbe;
        r.seriesSum = seriesSum;
        r.groupSum = g;
        r.groupIsoSum = g;
        return r;
    };
    const std::vector<PetroRow> rows = {
        row(",O2 ", 1, 0.5, 0.6),           row(",O2 ", 3, 0.1, 0.6),
        row(",O2 13C1 ", 3, 0.05, 0.6),     row(",", 0, 0.2, 0.3),
        row(",N1 O1 ", 3, 0.2, 0.3),        row(",S1 ", 2, 0.000004, 0.000004),
        row(",S1 ", 4, 0.000003, 0.000004), row(",S1 13C1 ", 4, 0.000002, 0.000004),
    };
    const std::vector<DbeTableRow> dbe = ProcessDBENumData(rows);
    ASSERT_EQ(dbe.size(), 3u);
    EXPECT_EQ(dbe[0].text[6], ",O2 13C1 ");
    EXPECT_DOUBLE_EQ(dbe[0].value[5], 0.6);
    EXPECT_DOUBLE_EQ(dbe[1].value[4], 0.05); // the 13C series at DBE 3
    EXPECT_EQ(dbe[2].text[3], ",S1 ");
    EXPECT_EQ(dbe[2].text[6], ",S1 13C1 ");
    EXPECT_DOUBLE_EQ(dbe[2].value[5], 0.000004);
}

TEST_F(PetroTablesTest, CarbonNumberRowsLeaveOutThe13CAnd34SClasses) {
    const PetroTables tables = buildPetroTables(fixture());
    ASSERT_EQ(tables.carbonRows.size(), 8u);
    for (const std::size_t i : tables.carbonRows) {
        EXPECT_EQ(tables.processed[i].elementCounts[6], 0);
        EXPECT_EQ(tables.processed[i].elementCounts[7], 0);
    }
    EXPECT_EQ(tables.carbonRows.front(), 0u);
    EXPECT_EQ(tables.processed[tables.carbonRows[3]].formula, ",HC");
}

TEST_F(PetroTablesTest, DividerRows) {
    const std::vector<PetroRow> rows = processedPetroRows(fixture());
    EXPECT_EQ(processedDividerRows(rows), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11}));
    const std::vector<std::string> texts = {"a", "", "b", "c", ""};
    EXPECT_EQ(classDividerRows(texts), (std::vector<int>{3, 4}));
}

// ---------------------------------------------------------------- error plots

SpectrumRecord errorsRecord(const std::vector<double>& odd, const std::vector<double>& even,
                            int unassigned = 0) {
    std::vector<Rec> o, e;
    for (const double v : odd)
        o.push_back({",O2 ", 0, 200.0 + o.size(), 1, 1, {}, -1, v, 10.0 + o.size()});
    for (const double v : even)
        e.push_back({",O2 ", 0, 300.0 + e.size(), 1, 1, {}, 2, v, 20.0 + e.size()});
    for (int i = 0; i < unassigned; ++i)
        e.push_back({",", 0, 400.0, 1, 0, {}, 0, 1000.0});
    return recordOf(o, e);
}

TEST(PetroErrorPlots, HistogramCases) {
    {
        const ErrorHistogram h = errorHistogram(errorsRecord({}, {}, 3));
        EXPECT_EQ(h.assigned, 0);
        ASSERT_EQ(h.counts.size(), 1001u);
        for (const double c : h.counts)
            EXPECT_EQ(c, 0.0);
    }
    {
        // All positive: the histogram starts at 0 and the largest error is in bin 1000.
        const ErrorHistogram h = errorHistogram(errorsRecord({0.5, 2.0}, {0.999}));
        EXPECT_EQ(h.min, 0.0);
        EXPECT_EQ(h.max, 2.0);
        EXPECT_DOUBLE_EQ(h.width, 2.0 / 1001.0);
        EXPECT_EQ(h.counts[1000], 1.0);
        EXPECT_EQ(h.counts[250], 1.0); // 0.5 / w = 250.25
        EXPECT_EQ(h.counts[500], 1.0); // 0.999 / w = 499.9995
        EXPECT_DOUBLE_EQ(h.centres[0], 0.5 * h.width);
        EXPECT_DOUBLE_EQ(h.centres[7], 7.5 * h.width);
    }
    {
        const ErrorHistogram h = errorHistogram(errorsRecord({0.0, 0.0}, {0.0}));
        EXPECT_EQ(h.width, 0.0);
        EXPECT_EQ(h.counts[0], 3.0);
    }
    {
        // Negative errors move the start below 0; isotope assignments count as well.
        const ErrorHistogram h = errorHistogram(errorsRecord({-1.0}, {1.0}));
        EXPECT_EQ(h.min, -1.0);
        EXPECT_EQ(h.assigned, 2);
        EXPECT_EQ(h.counts[0], 1.0);
        EXPECT_EQ(h.counts[1000], 1.0);
        EXPECT_DOUBLE_EQ(h.centres[500], -1.0 + 500.5 * 2.0 / 1001.0);
    }
}

TEST(PetroErrorPlots, ErrorTablesByteForByte) {
    const SpectrumRecord record = errorsRecord({-0.25}, {1.5}, 1);
    const ErrorPairs mz = massErrorPairs(record);
    EXPECT_EQ(mz.x, (std::vector<double>{200.0, 300.0}));
    EXPECT_EQ(massErrorTableText(record),
              "Mass to charge, ppm error\r\n200.000000, -0.250000\r\n300.000000, 1.500000\r\n");
    EXPECT_EQ(snErrorTableText(record),
              "Signal to noise, ppm error\r\n10.000000, -0.250000\r\n20.000000, 1.500000\r\n");
    EXPECT_EQ(massErrorTableText(SpectrumRecord{}), "Mass to charge, ppm error\r\n");
}

} // namespace
