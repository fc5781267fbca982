/*
 * Exercises the isotope passes over Kendrick records: giving isotopologues their formulas,
 * flagging members a series cannot hold, marking expected isotope peaks, pairing 13C peaks across
 * blocks and sorting by abundance. Tests build bare records, attach atom counts where a pass needs
 * them, and load them into the odd or even block of a SpectrumRecord. They then run the pass and
 * compare its return value or the fields it wrote. The element table has to be loaded before the
 * passes run, which the fixture does once for the suite.
 */
#include "formula/isotope_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "formula/element_table.h"

namespace {

// The m/z of -1 and the error of 1000 cannot be mistaken for a match, so a record starts out
// unassigned until withHits gives it counts.
KendrickRecord member(double mz, int series, double abundance = 10.0) {
    KendrickRecord r;
    r.mz = mz;
    r.series = series;
    r.abundance = abundance;
    r.theoreticalMz = -1.0;
    r.ppmError = 1000.0;
    return r;
}

// Short lists are padded with zeros to the full element count, so a test names just the leading
// elements; {20, 30, 0, 0, 2} is C20 H30 S2.
void withHits(KendrickRecord& r, std::vector<int> counts, int hitCount = 1) {
    counts.resize(KendrickRecord::kHitElementCount, 0);
    r.hits = sig::IntArray::copyOf(counts.data(), counts.size());
    r.hitCount = hitCount;
}

// Array and count are set together because the block carries its length in a separate field. The
// other block is left as it was.
void setBlock(SpectrumRecord& record, bool odd, const std::vector<KendrickRecord>& records) {
    auto array = sig::Array<KendrickRecord>::copyOf(records.data(), records.size());
    (odd ? record.kendrickOdd : record.kendrickEven) = array;
    (odd ? record.kendrickOddCount : record.kendrickEvenCount) = static_cast<std::int32_t>(records.size());
}

class IsotopeChecks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(LoadElementValues(), 0); }
    RecordingSink sink;
};

// The parent is C20 H30 S2 at index 0, the unassigned isotopologue sits at index 1. Each function
// must take light atoms away as it adds heavy ones: for two 13C, carbon goes from 20 to 18 and the
// 13C slot from 0 to 2, so the atom total is unchanged.
TEST_F(IsotopeChecks, FixedIsotopologuesExchangeTheirAtoms) {
    using AssignFn = int (*)(std::int32_t, std::int32_t, std::int32_t, double, double, std::int32_t,
                             std::span<KendrickGroupRank>, std::int32_t, SpectrumRecord&,
                             const std::array<std::string, kFormulaUserElementCount>&,
                             const HitAssignmentOptions&, ReportSink&);
    struct Case {
        AssignFn fn;
        std::vector<int> hits; // C H N O S P 13C 34S
    };
    const Case cases[] = {
        {assign_2c13_isotope, {18, 30, 0, 0, 2, 0, 2, 0}},
        {assign_s34_isotope, {20, 30, 0, 0, 1, 0, 0, 1}},
        {assign_s34_c13_isotope, {19, 30, 0, 0, 1, 0, 1, 1}},
    };
    // Symbols and user masses share their slot order; slots 0 and 1 here are counts 6 and 7 of a
    // hit list.
    const std::array<std::string, kFormulaUserElementCount> symbols = {"13C", "34S", "", "", "", ""};
    HitAssignmentOptions options;
    options.userMasses = {13.00335483507, 33.967867004, 0, 0, 0, 0};
    for (const Case& c : cases) {
        SpectrumRecord record;
        KendrickRecord parent = member(334.2, 0);
        withHits(parent, {20, 30, 0, 0, 2});
        setBlock(record, true, {parent, member(336.2, 1)});
        std::vector<KendrickGroupRank> ranking(1);
        // The group covers record 1 alone and points to the odd block, the one filled above.
        ranking[0].first = ranking[0].last = 1;
        ranking[0].odd = 1;
        EXPECT_EQ(c.fn(1, 0, 1, 336.2, 1.0, 1, ranking, 1, record, symbols, options, sink), 0);
        std::vector<int> expected = c.hits;
        expected.resize(KendrickRecord::kHitElementCount, 0);
        const KendrickRecord& iso = record.kendrickOdd[1];
        EXPECT_EQ(std::vector<int>(iso.hits.begin(), iso.hits.end()), expected);
        // A hit count of -1 distinguishes an isotopologue from an ordinary hit, and the group's
        // ranking entry has to carry the same value.
        EXPECT_EQ(iso.hitCount, -1);
        EXPECT_EQ(ranking[0].hitCount, -1);
    }
}

TEST_F(IsotopeChecks, IncompatibleMembersAreFlaggedInEitherBlock) {
    constexpr double ch2 = 14.01565;
    // An assigned member two CH2 above the series' first: C1 H10 cannot lose two CH2
    // (carbon), C5 H3 cannot either (hydrogen); C2 H4 can.
    struct Case {
        std::vector<int> hits;
        std::vector<std::int32_t> flagged;
    };
    // The flags are block indexes. With C0 H1 even one CH2 cannot be removed, so the member at
    // index 1 is flagged along with index 0. C2 H4 goes down to exactly zero atoms, which is still
    // allowed. The record of series 1 is never flagged.
    const Case cases[] = {{{1, 10}, {0}}, {{5, 3}, {0}}, {{2, 4}, {}}, {{0, 1}, {0, 1}}};
    for (const Case& c : cases) {
        std::vector<KendrickRecord> block = {member(100.0, 0), member(100.0 + ch2, 0),
                                             member(100.0 + 2 * ch2, 0), member(90.0, 1)};
        withHits(block[2], c.hits);
        for (const bool odd : {true, false}) {
            SpectrumRecord record;
            setBlock(record, odd, block);
            EXPECT_EQ(CheckForIncompatibleKendrickMembers(record, odd ? 1 : 0), c.flagged);
            // The block that was not filled has to give an empty list, which shows that the
            // argument really selects the block.
            EXPECT_TRUE(CheckForIncompatibleKendrickMembers(record, odd ? 0 : 1).empty());
        }
    }
}

TEST_F(IsotopeChecks, IsotopeRulesMarksWhatThePatternExpects) {
    // C30 S1. At S/N 5 (threshold 0.6) only the all-12C composition (0.724) passes; at
    // S/N 1000 (0.003) 13C1 (0.235) and 13C2 (0.0369) pass and 34S (0.0425) too, while 34S+13C
    // needs 0.003 < 0.0107 x 0.0425 = 0.00045 and is not expected; at S/N 1e5 it is.
    struct Case {
        double sn;
        bool odd;
        int c13, c13x2, s34, s34c13;
    };
    // The threshold is 3 divided by S/N. When 13C is not expected, the odd block gets -1 and the
    // even block 0. An S/N of zero gives no threshold, so the record is skipped and keeps 0 even
    // in the odd block.
    const Case cases[] = {
        {5.0, true, -1, 0, 0, 0},    {5.0, false, 0, 0, 0, 0}, {1000.0, true, 1, 1, 1, 0},
        {1000.0, false, 1, 1, 1, 0}, {1e5, false, 1, 1, 1, 1}, {0.0, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sn);
        SCOPED_TRACE(c.odd);
        KendrickRecord r = member(450.0, 0);
        r.sn = c.sn;
        withHits(r, {30, 50, 0, 0, 1});
        SpectrumRecord record;
        setBlock(record, c.odd, {r, member(460.0, 1)}); // the second has no hit: not evaluated
        // The return value counts evaluated records, hence 1 at most here and 0 when S/N is zero.
        EXPECT_EQ(isotope_rules(record), c.sn > 0.0 ? 1 : 0);
        const KendrickRecord& out = c.odd ? record.kendrickOdd[0] : record.kendrickEven[0];
        EXPECT_EQ(out.c13Mark, c.c13);
        EXPECT_EQ(out.c13x2Mark, c.c13x2);
        EXPECT_EQ(out.s34Mark, c.s34);
        EXPECT_EQ(out.s34c13Mark, c.s34c13);
    }
}

TEST_F(IsotopeChecks, MatchC13PairsTheClosestLessAbundantPartnerOfTheOtherBlock) {
    constexpr double offset = 1.00335483507;
    SpectrumRecord record;
    // 300 in the odd block; three even candidates near 301.0034: one too abundant, one
    // closer than the other.
    setBlock(record, true, {member(300.0, 0, 100.0)});
    // The third candidate lies exactly at the offset but, at 150 against 100, is more abundant
    // than its would-be parent and drops out. Of the other two, an error of 5e-5 beats one of
    // 2e-4.
    setBlock(record, false,
             {member(300.0 + offset + 2e-4, 0, 30.0), member(300.0 + offset - 5e-5, 1, 30.0),
              member(300.0 + offset, 2, 150.0)});
    EXPECT_EQ(match_c13_isotope(record, 1.0, offset), 1);
    // The lighter peak gets 99 and its 13C partner -99; losing candidates stay at 0.
    EXPECT_EQ(record.kendrickOdd[0].c13Mark, 99);
    EXPECT_EQ(record.kendrickEven[0].c13Mark, 0);
    EXPECT_EQ(record.kendrickEven[1].c13Mark, -99);
    EXPECT_EQ(record.kendrickEven[2].c13Mark, 0);
}

TEST_F(IsotopeChecks, SortKendrickRangeOrdersOneGroupByAbundance) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<KendrickRecord> block = {member(1, 0, 9.0), member(2, 0, 5.0), member(3, 0, 3.0 + 5e-8),
                                               member(4, 0, nan), member(5, 0, 3.0), member(6, 0, 1.0)};
    // The range starts at index 1, so the record of abundance 9 is left out, and the end of 99 is
    // cut to the last record. Order is ascending with NaN last.
    const std::vector<AbundanceEntry> sorted = SortKendrickRange(block, 1, 99);
    std::vector<std::int32_t> order;
    for (const AbundanceEntry& e : sorted)
        order.push_back(e.index);
    EXPECT_EQ(order, (std::vector<std::int32_t>{5, 4, 2, 1, 3}));
    // The comparator treats a difference of 5e-8 as a tie, yet the sorted list above still puts
    // 3.0 ahead of 3.0 + 5e-8.
    EXPECT_EQ(Sort_abunsort({0, 3.0}, {1, 3.0 + 5e-8}), 0);
    EXPECT_EQ(Sort_abunsort({0, 3.1}, {1, 3.0}), 1);
    EXPECT_EQ(Sort_abunsort({0, 2.9}, {1, 3.0}), -1);
    // A range whose end lies before its start is empty, not an error.
    EXPECT_TRUE(SortKendrickRange(block, 4, 2).empty());
}

} // namespace
