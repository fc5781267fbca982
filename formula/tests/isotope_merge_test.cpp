// The whole-formula isotope pattern, checked against sums and products worked out apart
// from the code (python3, exact binomial coefficients).
#include "formula/isotope_merge.h"

#include <gtest/gtest.h>

#include <vector>

#include "formula/element_table.h"

namespace {

// Runs the merge steps on real element data, so the table must be loaded before a list is built.
class IsotopeMergeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(LoadElementValues(), 0); }

    // Carbon and sulfur in one list, each element's compositions above threshold.
    static std::vector<IsotopeElement> carbonSulfur(int carbon, int sulfur, double threshold) {
        std::vector<IsotopeElement> list;
        // EXPECT is used because the fatal ASSERT macros cannot stand in a function that returns a
        // value.
        EXPECT_EQ(BuildIsotopes(2, carbon, 0, sulfur, list), 0);
        EXPECT_EQ(CalculateIsotope(list, 2, threshold), 0);
        return list;
    }
};

// 20 carbons and one sulfur at 1e-4: carbon keeps 0 to 3 atoms of 13C, sulfur keeps 32S, 33S
// and 34S (36S at exactly 1e-4 is not above it): 12 whole-formula compositions, 10 above the
// threshold, merged into the offsets 0 to 4.
TEST_F(IsotopeMergeTest, TwentyCarbonsAndOneSulfurGiveOnePeakPerNominalOffset) {
    std::vector<IsotopeElement> list = carbonSulfur(20, 1, 1e-4);
    // Four 13C atoms have a probability of 4845 x 0.0107^4 x 0.9893^16 = 5.3e-5, below the
    // threshold, so carbon stops at three.
    ASSERT_EQ(list[0].combinationCount, 4);
    ASSERT_EQ(list[1].combinationCount, 3);

    std::vector<IsotopeResult> results;
    // The merge returns the number of choices, 4 x 3 = 12. Summing and calculating must come
    // before the cull, which compares finished probabilities.
    EXPECT_EQ(MergeMultElements(list, results), 12);
    SumResults(list, results);
    CalculateResults(list, results);
    // The two dropped are 13C3 with 33S and 13C3 with 34S; the latter has about 0.00116 x 0.0425 =
    // 4.9e-5.
    EXPECT_EQ(CullResults(results, 1e-4), 10);
    for (const IsotopeResult& r : results)
        EXPECT_GT(r.probability, 1e-4);
    SortResults(results);
    for (std::size_t i = 1; i < results.size(); ++i)
        EXPECT_LE(results[i - 1].nominalOffset, results[i].nominalOffset);

    std::vector<IsotopeFinalPeak> final;
    ASSERT_EQ(CreateFinalList(results, final), 5);
    struct Expected {
        int offset;
        double probability, mass;
        int merged;
        double minMass, maxMass;
    };
    // Mass is the mean weighted by probability, not the midpoint of the range. At offset 1 the 13C
    // ion at 272.9754 far outweighs the 33S ion at 272.9715, so the mean lies close to the upper
    // end.
    const Expected expected[] = {
        {0, 0.766016402607, 271.972071174400, 1, 271.972071174400, 271.972071174400},
        {1, 0.171748640129, 272.975286307912, 2, 272.971458909800, 272.975426009470},
        {2, 0.0526066927533, 273.971571921112, 3, 273.967867004000, 273.978780844540},
        {3, 0.00865299233726, 274.972723305577, 3, 274.971221839070, 274.982135679610},
        {4, 0.00076175313417, 275.974576674140, 1, 275.974576674140, 275.974576674140},
    };
    for (std::size_t i = 0; i < final.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(final[i].nominalOffset, expected[i].offset);
        EXPECT_NEAR(final[i].probability, expected[i].probability, 1e-11);
        EXPECT_NEAR(final[i].mass, expected[i].mass, 1e-9);
        EXPECT_EQ(final[i].merged, expected[i].merged);
        EXPECT_NEAR(final[i].minMass, expected[i].minMass, 1e-9);
        EXPECT_NEAR(final[i].maxMass, expected[i].maxMass, 1e-9);
        EXPECT_EQ(LookupPosition(final, expected[i].offset), static_cast<int>(i));
    }
    // Offset 0 is all 12C and 32S: 0.9893^20 x 0.9499.
    EXPECT_NEAR(final[0].probability, 0.806418 * 0.9499, 1e-6);
    // Offset 5 could come from 13C3 with 34S alone, which the cull removed, so the lookup answers
    // -1.
    EXPECT_EQ(LookupPosition(final, 5), -1);

    KillResults(results);
    KillFinal(final);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(final.empty());
    KillIsoArray(list, 2);
}

// The places work like an odometer, and counts of 2, 1 and 3 give 2 x 1 x 3 = 6 choices.
TEST_F(IsotopeMergeTest, EnumerationVisitsEveryChoiceWithTheLastElementFastest) {
    std::vector<std::int32_t> places(3);
    const std::vector<std::int32_t> counts = {2, 1, 3};
    RecurseFill(places, 0);
    std::vector<std::vector<std::int32_t>> seen{places};
    // BackTrackPlaces advances the rightmost place that has a choice left and returns its level,
    // or a negative number at the end. The places to its right must then be refilled from zero:
    // after {0, 0, 2} level 0 moves to 1 and the refill gives {1, 0, 0}.
    for (std::int32_t level; (level = BackTrackPlaces(places, counts)) >= 0;) {
        RecurseFill(places, level + 1);
        seen.push_back(places);
    }
    const std::vector<std::vector<std::int32_t>> expected = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2},
                                                             {1, 0, 0}, {1, 0, 1}, {1, 0, 2}};
    EXPECT_EQ(seen, expected);
}

TEST_F(IsotopeMergeTest, AnElementWithoutKeptCompositionsLeavesNoResult) {
    // At 0.9 no carbon composition of 20 atoms passes.
    std::vector<IsotopeElement> list = carbonSulfur(20, 1, 0.9);
    // The likeliest composition, all 12C, reaches just 0.806. Sulfur still keeps 32S at 0.9499,
    // but a product with an empty factor has no members.
    ASSERT_EQ(list[0].combinationCount, 0);
    std::vector<IsotopeResult> results;
    EXPECT_EQ(MergeMultElements(list, results), 0);
    EXPECT_TRUE(results.empty());
    std::vector<IsotopeElement> none;
    // An empty element list also gives 0, not one empty composition.
    EXPECT_EQ(MergeMultElements(none, results), 0);
}

TEST_F(IsotopeMergeTest, CullDropsTheThresholdItselfAndSortsKeepOrderOfEqualOffsets) {
    std::vector<IsotopeResult> results(4);
    const double p[] = {0.5, 1e-4, 0.2, 0.3};
    const int offset[] = {2, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        results[i].probability = p[i];
        results[i].nominalOffset = offset[i];
        // The mass serves as a tag for the original index, so the checks below can tell equal
        // offsets apart.
        results[i].mass = i;
    }
    EXPECT_EQ(CullResults(results, 1e-4), 3);
    SortResults(results);
    ASSERT_EQ(results.size(), 3u);
    // Entry 1 sits exactly on the threshold and is gone. Entries 2 and 3 share offset 1 and must
    // keep their order, with entry 0 at offset 2 last.
    EXPECT_EQ(results[0].mass, 2.0);
    EXPECT_EQ(results[1].mass, 3.0);
    EXPECT_EQ(results[2].mass, 0.0);

    IsotopeElement sulfur;
    sulfur.combinations.resize(3);
    sulfur.combinations[0].nominalOffset = 2;
    sulfur.combinations[1].nominalOffset = 0;
    sulfur.combinations[2].nominalOffset = 2;
    // Marks the second of the two compositions at offset 2; it has to stay behind the first after
    // sorting.
    sulfur.combinations[2].probability = 0.7;
    SortCombinations(sulfur);
    EXPECT_EQ(sulfur.combinations[0].nominalOffset, 0);
    EXPECT_EQ(sulfur.combinations[2].probability, 0.7);
}

TEST_F(IsotopeMergeTest, StickOutlineDrawsFivePointsPerPeakWithMargins) {
    std::vector<IsotopeFinalPeak> final(2);
    final[0] = {0, 0.8, 100.0, 1, 100.0, 100.0};   // width 0.001 (the least)
    final[1] = {1, 0.2, 101.0, 2, 100.99, 101.01}; // width 0.02
    // Each peak is drawn at its mass, at half a width and at a full width to either side, and the
    // height belongs to the middle point alone. The width is the mass range, 101.01 - 100.99 =
    // 0.02, but no less than 0.001, so a peak from a single composition still has some extent.
    const IsotopeStickOutline out = PlotFinal(final);
    const std::vector<double> x = {99.999, 99.9995, 100.0, 100.0005, 100.001,
                                   100.98, 100.99,  101.0, 101.01,   101.02};
    const std::vector<double> y = {0, 0, 0.8, 0, 0, 0, 0, 0.2, 0, 0};
    ASSERT_EQ(out.x.size(), 10u);
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(out.x[i], x[i], 1e-12);
        EXPECT_EQ(out.y[i], y[i]);
    }
    // Drawn extent 99.999 .. 101.02 (1.021) plus 10 % each side; y from 0 to 0.8 + 10 %.
    EXPECT_NEAR(out.xMin, 99.999 - 0.1021, 1e-12);
    EXPECT_NEAR(out.xMax, 101.02 + 0.1021, 1e-12);
    EXPECT_EQ(out.yMin, 0.0);
    EXPECT_NEAR(out.yMax, 0.88, 1e-12);

    // Without peaks there is no extent to add margins to, so the outline has no points and its
    // upper x limit stays 0.
    const IsotopeStickOutline empty = PlotFinal({});
    EXPECT_TRUE(empty.x.empty());
    EXPECT_EQ(empty.xMax, 0.0);
}

} // namespace
