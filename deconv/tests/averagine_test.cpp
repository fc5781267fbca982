// The averagine table, the theoretical distributions and the binomial models.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "deconv/averagine.h"
#include "deconv/tools/averagine_composition.h"
#include "formula/element_table.h"

namespace {

// A table whose every record is "3 100 50 10" (or the given record).
std::string uniformTable(const std::string& record = "3 100 50 10") {
    std::string text;
    for (int r = 0; r < kAveragineRows; ++r)
        text.append(record).append("\n");
    return text;
}

AveragineTable parsed(const std::string& text) {
    AveragineTable table;
    EXPECT_EQ(parseAveragineTable(text, table).status, AveragineReadStatus::Read);
    return table;
}

// The m/z of a neutral mass at charge 1 under a positive trap voltage (the look-up adds a
// proton per charge).
double mzOfMass(double mass) {
    return mass - 1.00727;
}

IsotopeDistribution distribution(const AveragineTable& table, double mass, int mode, double* result,
                                 IsotopeModelOptions options = {}) {
    IsotopeDistribution d{};
    *result = distrib_calculation(mzOfMass(mass), 1, d, mode, table, options, 1.0);
    return d;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(AveragineTable, ARecordOfThreeValuesGivesItsFractionsTheTerminatorAndZeros) {
    const AveragineTable table = parsed(uniformTable());
    double count = 0.0;
    const IsotopeDistribution d = distribution(table, 1000.0, 1, &count);
    EXPECT_DOUBLE_EQ(d[0], 1.0);
    EXPECT_DOUBLE_EQ(d[1], 0.5);
    EXPECT_DOUBLE_EQ(d[2], 0.1);
    EXPECT_DOUBLE_EQ(d[3], -1.0);
    for (std::size_t k = 4; k < d.size(); ++k)
        EXPECT_EQ(d[k], 0.0) << k;
    EXPECT_EQ(count, 3.0);
    double index = -1.0;
    distribution(table, 1000.0, 2, &index);
    EXPECT_EQ(index, 0.0);
    double other = -1.0;
    distribution(table, 1000.0, 7, &other);
    EXPECT_EQ(other, 0.0);
}

TEST(AveragineTable, RowsAreInterpolatedByMassAndClampedAtBothEnds) {
    // Row r holds the single value r + 1 (percent).
    std::string text;
    for (int r = 0; r < kAveragineRows; ++r)
        text.append("1 ").append(std::to_string(r + 1)).append("\n");
    const AveragineTable table = parsed(text);
    struct Case {
        double mass;
        double expected;
    };
    const Case cases[] = {
        {750.0, 0.015}, // half of row 0 (0.01) and half of row 1 (0.02)
        {500.0, 0.01},  // row 0 alone
        {120.0, 0.01},  // below 500 Da: row 0
        {1500.0, 0.03}, // exactly row 2
        {75000.0, 1.5}, // row 149 alone
        {90000.0, 1.5}, // beyond: row 149
    };
    for (const Case& c : cases) {
        double count = 0.0;
        const IsotopeDistribution d = distribution(table, c.mass, 1, &count);
        EXPECT_NEAR(d[0], c.expected, 1e-12) << c.mass;
        EXPECT_EQ(count, 1.0) << c.mass;
    }
}

TEST(AveragineTable, TheRowPositionIsAllTheLookUpDependsOn) {
    AveragineTable table{};
    ASSERT_EQ(parseAveragineTable(readFile(QV_AVERAGINE_TABLE_FILE), table).status,
              AveragineReadStatus::Read);
    // Mass / 500 - 1 within the rows; heavier than the last row, every charge looks up row 149.
    EXPECT_DOUBLE_EQ(averagineRowPosition(1000.0, 2, 0.0), (2000.0 - 2 * 1.00727) / 500.0 - 1.0);
    EXPECT_EQ(averagineRowPosition(100.0, 1, 0.0), 0.0);
    EXPECT_TRUE(std::isnan(averagineRowPosition(std::nan(""), 1, 0.0)));
    const int charges[] = {80, 300, 1999};
    for (int mode : {1, 2}) {
        IsotopeDistribution first{};
        const double value =
            distrib_calculation(1000.0, charges[0], first, mode, table, IsotopeModelOptions{}, 0.0);
        for (int z : charges) {
            SCOPED_TRACE(z);
            EXPECT_EQ(averagineRowPosition(1000.0, z, 0.0), kAveragineRows - 1.0);
            IsotopeDistribution d{};
            EXPECT_EQ(distrib_calculation(1000.0, z, d, mode, table, IsotopeModelOptions{}, 0.0), value);
            EXPECT_EQ(d, first);
        }
    }
}

TEST(AveragineTable, AnMzThatIsNoNumberGivesAPatternWithoutPeaks) {
    std::string text;
    for (int r = 0; r < kAveragineRows; ++r)
        text.append("2 60 40\n");
    const AveragineTable table = parsed(text);
    for (int mode : {1, 2}) {
        IsotopeDistribution d{};
        d.fill(7.0);
        EXPECT_EQ(distrib_calculation(std::nan(""), 3, d, mode, table, IsotopeModelOptions{}, 1.0), 0.0);
        EXPECT_EQ(d[0], kDistributionEnd);
        EXPECT_EQ(d[1], 0.0);
        EXPECT_EQ(d[kAveragineColumns - 1], 0.0);
    }
    // An infinite m/z takes the last row, as any m/z beyond it does.
    IsotopeDistribution d{};
    EXPECT_EQ(distrib_calculation(std::numeric_limits<double>::infinity(), 1, d, 1, table,
                                  IsotopeModelOptions{}, 1.0),
              2.0);
}

TEST(AveragineTable, TheLookUpAddsAProtonForAPositiveVoltageAndSubtractsOtherwise) {
    EXPECT_DOUBLE_EQ(averagineLookupMass(1000.0, 2, 1.0), 2000.0 + 2 * 1.00727);
    EXPECT_DOUBLE_EQ(averagineLookupMass(1000.0, 2, 0.0), 2000.0 - 2 * 1.00727);
    EXPECT_DOUBLE_EQ(averagineLookupMass(1000.0, 2, -3.0), 2000.0 - 2 * 1.00727);
}

TEST(AveragineTable, ScansEndOnOnePercentAndKeepTheFirstOfEqualMaxima) {
    struct Case {
        const char* record;
        double count;
        double mostAbundant;
    };
    const Case cases[] = {
        {"4 100 50 1 50", 2, 0},   // exactly 1 % of the running maximum ends the peaks
        {"4 80 100 100 20", 4, 1}, // a tie keeps the first index
        {"4 0 0 100 50", 4, 2},    // leading near-zero entries stay in front
        {"3 0 0 0", 0, 0},         // no entry of at least 1e-5: no peaks
    };
    for (const Case& c : cases) {
        const AveragineTable table = parsed(uniformTable(c.record));
        double count = 0.0;
        double index = 0.0;
        const IsotopeDistribution d = distribution(table, 1000.0, 1, &count);
        distribution(table, 1000.0, 2, &index);
        EXPECT_EQ(count, c.count) << c.record;
        EXPECT_EQ(index, c.mostAbundant) << c.record;
        EXPECT_EQ(d[static_cast<std::size_t>(c.count)], -1.0) << c.record;
    }
    // A row of 100 rising values: the scan stops at the last entry, which holds the end.
    std::ostringstream rising;
    rising << 100;
    for (int k = 0; k < 100; ++k)
        rising << ' ' << (k + 1);
    const AveragineTable table = parsed(uniformTable(rising.str()));
    double count = 0.0;
    const IsotopeDistribution d = distribution(table, 1000.0, 1, &count);
    EXPECT_EQ(count, 99.0);
    EXPECT_EQ(d[99], -1.0);
}

TEST(AveragineTable, TheMixtureScalesEveryEntryAtShiftZero) {
    const AveragineTable table = parsed(uniformTable());
    IsotopeModelOptions options;
    options.mixtureOn = 1;
    options.mixtureRatio = 4.0;
    options.mixtureShift = 3; // always taken as 0
    double count = 0.0;
    const IsotopeDistribution d = distribution(table, 1000.0, 1, &count, options);
    EXPECT_DOUBLE_EQ(d[0], 1.25);
    EXPECT_DOUBLE_EQ(d[1], 0.625);
    EXPECT_DOUBLE_EQ(d[2], 0.125);
    EXPECT_EQ(count, 3.0);
}

TEST(AveragineTable, MalformedTextIsRefusedAndLeavesTheTableAsItWas) {
    AveragineTable table = parsed(uniformTable());
    const std::string good = uniformTable();
    auto before = [&](const char* head) {
        std::string text(head);
        text.append(good);
        return text;
    };
    const std::string cases[] = {
        std::string(),                   // empty
        good.substr(0, good.size() / 2), // fewer than 150 records
        before("101 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
               "1 1 1 1 1 "
               "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
               "1 1 1 1 1 1\n"),
        before("-1 "),              // negative count
        before("2.5 1 2 "),         // count not whole
        before("3 100 fifty 10\n"), // a word for a number
        before("3 100 nan 10\n"),   // not a number
        before("3 100 1e999 10\n"), // out of range
        std::string(2000, '\0'),    // binary
    };
    for (const std::string& text : cases) {
        const AveragineReadResult r = parseAveragineTable(text, table);
        EXPECT_EQ(r.status, AveragineReadStatus::Malformed) << text.substr(0, 20);
        EXPECT_FALSE(r.reason.empty());
        EXPECT_DOUBLE_EQ(table.rows[0][1], 0.5);
    }
    // Records need not end with a line; text after the last record is ignored.
    std::string oneLine;
    for (int r = 0; r < kAveragineRows; ++r)
        oneLine += "2\t100 \r\n 7 ";
    oneLine += "trailing words";
    const AveragineTable joined = parsed(oneLine);
    EXPECT_DOUBLE_EQ(joined.rows[149][1], 0.07);
    EXPECT_EQ(joined.rows[149][2], 0.0);
}

TEST(AveragineTable, AMissingFileOrAFolderCannotBeOpened) {
    AveragineTable table;
    const auto folder = std::filesystem::temp_directory_path();
    EXPECT_EQ(readAveragineTableFile((folder / "no_such_averagine_table.txt").string(), table).status,
              AveragineReadStatus::CannotOpen);
    EXPECT_EQ(readAveragineTableFile(folder.string(), table).status, AveragineReadStatus::CannotOpen);
}

// ---------------------------------------------------------------- the shipped table

TEST(ShippedAveragineTable, HoldsOneHundredAndFiftyRecordsOfAtMostOneHundredValues) {
    const std::string text = readFile(QV_AVERAGINE_TABLE_FILE);
    AveragineTable table;
    ASSERT_EQ(parseAveragineTable(text, table).status, AveragineReadStatus::Read);
    std::istringstream lines(text);
    std::string line;
    int records = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int count = 0;
        fields >> count;
        EXPECT_LE(count, 100);
        int values = 0;
        double v = 0.0;
        while (fields >> v)
            ++values;
        EXPECT_EQ(values, count) << records;
        ++records;
    }
    EXPECT_EQ(records, 150);
    // 500 Da: the monoisotopic peak is the largest.
    EXPECT_EQ(table.rows[0][0], 1.0);
    // It is what the generator writes from the element table.
    EXPECT_EQ(text, averagineTableText());
}

TEST(ShippedAveragineTable, MeanIsotopeIndexIsTheAtomsTimesTheirMeanNominalOffset) {
    AveragineTable table;
    ASSERT_EQ(readAveragineTableFile(QV_AVERAGINE_TABLE_FILE, table).status, AveragineReadStatus::Read);
    const auto elements = averagineElements();
    for (int r = 0; r < kAveragineRows; ++r) {
        const auto atoms = averagineAtomCounts(500.0 * (r + 1));
        double expected = 0.0;
        for (std::size_t e = 0; e < elements.size(); ++e) {
            const ElementRecord& element = loadedElement(elements[e].element);
            double mean = 0.0;
            for (int i = 0; i < element.isotopeCount; ++i)
                mean += element.isotopes[i].abundance * element.isotopes[i].nominalOffset;
            expected += atoms[e] * mean;
        }
        double sum = 0.0;
        double moment = 0.0;
        for (int k = 0; k < kAveragineColumns; ++k) {
            sum += table.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
            moment += k * table.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
        }
        EXPECT_NEAR(moment / sum, expected, 1e-3) << "row " << r;
    }
}

TEST(ShippedAveragineTable, APeptideOf2846DaMatchesAnIndependentConvolution) {
    // numpy: the isotope patterns of the averagine at 2500 and 3000 Da by FFT powers of each
    // element's isotope distribution (NIST abundances), mixed 0.308 : 0.692.
    AveragineTable table;
    ASSERT_EQ(readAveragineTableFile(QV_AVERAGINE_TABLE_FILE, table).status, AveragineReadStatus::Read);
    double count = 0.0;
    const IsotopeDistribution d = distribution(table, 2846.0, 1, &count);
    const double expected[] = {0.654349, 1.0, 0.844204, 0.5118, 0.246725, 0.099794, 0.035007, 0.010892};
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_NEAR(d[k], expected[k], 2e-6) << k;
    EXPECT_EQ(count, 8.0);
    double index = 0.0;
    distribution(table, 2846.0, 2, &index);
    EXPECT_EQ(index, 1.0);
}

// ---------------------------------------------------------------- binomial models

TEST(BinomialModels, CdistribForZeroCarbonsEndsAfterOneNode) {
    const std::vector<BinomialTerm> list = cdistrib(50.0, 0, 0, 1.0, 1.0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].abundance, 1.0);
    EXPECT_EQ(list[0].index, 0);
    EXPECT_EQ(list[1].abundance, 0.0);
    EXPECT_EQ(list[1].index, 1);
}

TEST(BinomialModels, TermsFollowTheBinomialOfTheEquivalentCarbonCount) {
    // 10000 Da of RNA (cdistrib type 1): trunc(10000 / 321.2916) = 31 residues,
    // trunc(31 x 0.1509 / 0.011) = 425 carbons.
    const std::vector<BinomialTerm> list = cdistrib(10000.0, 1, 0, 1.0, 1.0);
    const double n = 425.0;
    double p = std::pow(0.9889, n);
    ASSERT_GE(list.size(), 6u);
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (k > 0)
            p *= (n - k + 1) * 0.011 / (k * 0.9889);
        EXPECT_NEAR(list[k].abundance, p, 1e-12) << k;
    }
    // The last node is the first below 1 % of the largest; every other is at least that.
    double top = 0.0;
    for (const BinomialTerm& t : list)
        top = std::max(top, t.abundance);
    EXPECT_LT(list.back().abundance, 0.01 * top);
    EXPECT_GE(list[list.size() - 2].abundance, 0.01 * top);
    // distrib_calculation numbers the models the other way: its type 2 is RNA.
    IsotopeModelOptions options;
    options.moleculeType = 2;
    IsotopeDistribution d{};
    d.fill(7.0);
    const double mz = 10000.0 - 1.00727;
    EXPECT_EQ(distrib_calculation(mz, 1, d, 1, AveragineTable{}, options, 1.0),
              static_cast<double>(list.size() - 1));
    EXPECT_EQ(d[0], 7.0); // the distribution is left alone
}

TEST(BinomialModels, TheMixtureAddsAShiftedCopyDividedByTheRatio) {
    const std::vector<BinomialTerm> pure = cdistrib(10000.0, 2, 0, 1.0, 1.0);
    const std::vector<BinomialTerm> mixed = cdistrib(10000.0, 2, 1, 2.0, 2.0);
    ASSERT_GE(mixed.size(), 4u);
    EXPECT_EQ(mixed[0].abundance, pure[0].abundance);
    EXPECT_EQ(mixed[1].abundance, pure[1].abundance);
    EXPECT_NEAR(mixed[2].abundance, pure[2].abundance + pure[0].abundance / 2.0, 1e-15);
    EXPECT_NEAR(mixed[3].abundance, pure[3].abundance + pure[1].abundance / 2.0, 1e-12);
}
