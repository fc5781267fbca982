/*
 * The tests run the isotope calculation on small element lists and compare the kept compositions,
 * their order, masses, offsets and probabilities with hand-worked numbers or an independent
 * formula. Several go through the fixture's helper, which builds a list, calculates it, copies the
 * first entry and releases the list, in that order. Others call the builder, the search or the
 * probability function directly to reach bad list lengths, bad isotope counts and single values.
 * The shared element table is loaded once for the suite and afterwards only read.
 */
#include "formula/isotope_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "formula/element_table.h"

namespace {

class IsotopePatternTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, because the builder's results and abundancesOf
    // both rest on a filled element table.
    static void SetUpTestSuite() { ASSERT_EQ(LoadElementValues(), 0); }

    // Builds a one-element list and runs the calculation on it.
    static IsotopeElement calculate(int32_t carbon, int32_t hydrogen, int32_t sulfur, double threshold) {
        std::vector<IsotopeElement> list;
        // The list has room for one entry, so a caller passes a single non-zero atom count; with
        // several, only the first element would be seen. The checks are EXPECT because ASSERT
        // cannot be used in a function that returns a value.
        EXPECT_EQ(BuildIsotopes(1, carbon, hydrogen, sulfur, list), 0);
        EXPECT_EQ(CalculateIsotope(list, 1, threshold), 0);
        // The copy has to be taken before KillIsoArray, which empties the list. If the build
        // produced nothing, at() throws instead of reading past the end.
        IsotopeElement result = list.at(0);
        EXPECT_EQ(KillIsoArray(list, 1), 0);
        return result;
    }
};

// The multinomial probability evaluated independently, in logarithms.
double referenceProbability(const std::vector<int32_t>& counts, const std::vector<double>& abundances) {
    // lgamma(n + 1) is ln(n!), so large atom counts stay finite where 250! would overflow a
    // double. counts[0] is the total number of atoms and counts[i + 1] belongs to abundances[i].
    // For {1, 0, 1} with 0.9893 and 0.0107 the factorial terms are all 0 and the result is exp(ln
    // 0.0107) = 0.0107. Abundances must be above 0, since 0 * log(0) gives NaN.
    double logP = std::lgamma(counts[0] + 1.0);
    for (std::size_t i = 0; i < abundances.size(); ++i)
        logP += -std::lgamma(counts[i + 1] + 1.0) + counts[i + 1] * std::log(abundances[i]);
    return std::exp(logP);
}

// Keeps the table's isotope order, which the counts handed to referenceProbability must follow.
std::vector<double> abundancesOf(int tableIndex) {
    std::vector<double> out;
    const ElementRecord& e = gElementTable[tableIndex];
    for (int i = 0; i < e.isotopeCount; ++i)
        out.push_back(e.isotopes[i].abundance);
    return out;
}

TEST_F(IsotopePatternTest, OneCarbonKeepsWhatPassesTheThreshold) {
    struct Case {
        double threshold;
        std::vector<double> probabilities;
        int32_t maxOffset;
    };
    // At 0.005 both isotopes pass. At 0.02 the 0.0107 of carbon-13 drops out, and the largest
    // offset falls from 1 to 0 with it, so maxOffset reflects kept compositions only.
    const Case cases[] = {{0.005, {0.9893, 0.0107}, 1}, {0.02, {0.9893}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        const IsotopeElement carbon = calculate(1, 0, 0, c.threshold);
        // The count field and the vector size are checked separately, and fatally, because the
        // loop below indexes by the expected size.
        ASSERT_EQ(carbon.combinationCount, static_cast<int32_t>(c.probabilities.size()));
        ASSERT_EQ(carbon.combinations.size(), c.probabilities.size());
        EXPECT_EQ(carbon.maxOffset, c.maxOffset);
        for (std::size_t i = 0; i < c.probabilities.size(); ++i)
            EXPECT_DOUBLE_EQ(carbon.combinations[i].probability, c.probabilities[i]);
    }
}

TEST_F(IsotopePatternTest, TwentyCarbonsKeepUpToTwoCarbon13) {
    const IsotopeElement carbon = calculate(20, 0, 0, 0.01);
    ASSERT_EQ(carbon.combinationCount, 3);
    EXPECT_EQ(carbon.maxOffset, 2);
    // These are 0.9893^20, then 20 * 0.9893^19 * 0.0107, then 190 * 0.9893^18 * 0.0107^2, rounded
    // to five places; hence the tolerance of 5e-6 below.
    const double expected[] = {0.80642, 0.17444, 0.01792};
    for (int i = 0; i < 3; ++i) {
        const IsotopeCombination& c = carbon.combinations[static_cast<std::size_t>(i)];
        EXPECT_NEAR(c.probability, expected[i], 5e-6);
        // Compositions come with falling carbon-12 count, so the index i is also the number of
        // carbon-13 atoms and the nominal offset.
        EXPECT_EQ(c.counts[0], 20 - i);
        EXPECT_EQ(c.counts[1], i);
        EXPECT_EQ(c.counts[2], 0);
        EXPECT_EQ(c.nominalOffset, i);
        EXPECT_NEAR(c.mass, (20 - i) * 12.0 + i * 13.00335483507, 1e-9);
    }
    // The composition with three carbon-13 is below the threshold, not cut off early.
    const int32_t three[] = {20, 17, 3};
    const double abundances[] = {0.9893, 0.0107};
    // The leading 3 is the length of the array {atoms, carbon-12, carbon-13}, not the number of
    // isotopes. The value 0.00116 is under the threshold but still above a tenth of it, so the
    // real probability comes back and not -1.
    EXPECT_NEAR(AbundanceCalc(3, three, abundances, 0.01), 0.00116, 5e-6);
}

TEST_F(IsotopePatternTest, OneSulfurListsItsFourIsotopesInEnumerationOrder) {
    const IsotopeElement sulfur = calculate(0, 0, 1, 1e-6);
    EXPECT_EQ(sulfur.name, "Sulfur");
    ASSERT_EQ(sulfur.combinationCount, 4);
    EXPECT_EQ(sulfur.maxOffset, 4);
    // The first count falls from all atoms to none, the later ones rise from 0: 32S, then
    // 36S, 34S, 33S.
    struct Expected {
        int isotope;
        int32_t offset;
        double probability;
        double mass;
    };
    // Each row starts with the isotope's index in the element, which differs from its mass offset
    // for the last isotope: index 3 has offset 4.
    const Expected expected[] = {{0, 0, 0.9499, 31.9720711744},
                                 {3, 4, 0.0001, 35.96708071},
                                 {2, 2, 0.0425, 33.967867004},
                                 {1, 1, 0.0075, 32.9714589098}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const IsotopeCombination& c = sulfur.combinations[static_cast<std::size_t>(i)];
        // Runs over every slot, not just the four sulfur uses, so unused slots must be 0 as well.
        for (int j = 0; j < kIsotopeCalcMaxIsotopes; ++j)
            EXPECT_EQ(c.counts[static_cast<std::size_t>(j)], j == expected[i].isotope ? 1 : 0);
        EXPECT_EQ(c.nominalOffset, expected[i].offset);
        EXPECT_DOUBLE_EQ(c.probability, expected[i].probability);
        EXPECT_DOUBLE_EQ(c.mass, expected[i].mass);
    }
}

TEST_F(IsotopePatternTest, AProbabilityEqualToTheThresholdIsNotKept) {
    const int32_t oneCarbon13[] = {1, 0, 1};
    const double abundances[] = {0.9893, 0.0107};
    // Exact equality is the premise of the checks below: only if the computed value is the very
    // double 0.0107 do they tell "above" from "at or above".
    ASSERT_EQ(AbundanceCalc(3, oneCarbon13, abundances, 0.0107), 0.0107);
    EXPECT_EQ(calculate(1, 0, 0, 0.0107).combinationCount, 1);
    // nextafter lowers the threshold by one representable step, which is enough to let carbon-13
    // in.
    EXPECT_EQ(calculate(1, 0, 0, std::nextafter(0.0107, 0.0)).combinationCount, 2);
    EXPECT_EQ(calculate(0, 0, 1, 0.0075).combinationCount, 2); // 32S and 34S; 33S at 0.0075 not
}

TEST_F(IsotopePatternTest, TwoHundredFiftyCarbonsNeitherOverflowNorLoseCompositions) {
    const std::vector<double> abundances = abundancesOf(kElementCarbon);
    const IsotopeElement carbon = calculate(250, 0, 0, 0.01);
    // Binomial(250, 0.0107): 0 to 7 carbon-13 lie above 1 %, 8 below.
    ASSERT_EQ(carbon.combinationCount, 8);
    EXPECT_EQ(carbon.maxOffset, 7);
    for (const IsotopeCombination& c : carbon.combinations) {
        SCOPED_TRACE(c.counts[1]);
        // The total goes first, followed by the two isotope counts, as referenceProbability
        // expects.
        const double reference = referenceProbability({250, c.counts[0], c.counts[1]}, abundances);
        EXPECT_TRUE(std::isfinite(c.probability));
        EXPECT_NEAR(c.probability, reference, 1e-12 + 1e-9 * reference);
    }
    // Far from the centre the evaluation gives up below a tenth of the threshold.
    const int32_t half[] = {250, 125, 125};
    // With 125 carbon-13 the probability is around 1e-173. The -1 cannot be mistaken for a
    // probability, so callers can tell an abandoned evaluation from a small value.
    EXPECT_EQ(AbundanceCalc(3, half, abundances.data(), 0.01), -1.0);
}

// Every kept set equals the set of compositions whose probability, evaluated independently,
// lies above the threshold: the early exits cut nothing that could pass. Tiny thresholds
// and large atom counts make the value swing around the ceiling many times.
TEST_F(IsotopePatternTest, KeepsExactlyTheCompositionsAboveTheThreshold) {
    struct Case {
        int32_t carbon;
        int32_t sulfur;
        double threshold;
    };
    // One of the two atom counts is 0 in each row, and the other selects the element.
    const Case cases[] = {{1, 0, 1e-3},  {60, 0, 1e-4},  {250, 0, 1e-12}, {700, 0, 1e-30},
                          {0, 3, 1e-10}, {0, 12, 1e-20}, {0, 30, 1e-6},   {0, 40, 1e-40}};
    for (const Case& c : cases) {
        const bool isCarbon = c.carbon > 0;
        const int32_t atoms = isCarbon ? c.carbon : c.sulfur;
        SCOPED_TRACE(testing::Message() << (isCarbon ? "C" : "S") << atoms << " at " << c.threshold);
        const std::vector<double> abundances = abundancesOf(isCarbon ? kElementCarbon : kElementSulfur);
        const IsotopeElement element = calculate(c.carbon, 0, c.sulfur, c.threshold);

        std::vector<std::vector<int32_t>> expected;
        // Uses the same strict comparison as the calculation, so a composition exactly at the
        // threshold would be left out on both sides.
        const auto consider = [&](std::vector<int32_t> counts) {
            if (referenceProbability(counts, abundances) > c.threshold)
                expected.push_back(counts);
        };
        // The loops must follow the calculation's enumeration order, because the results are
        // compared index by index below. The first count falls, the middle ones rise, and the last
        // takes the remaining atoms. One sulfur atom thus gives 32S, 36S, 34S, 33S.
        for (int32_t k0 = atoms; k0 >= 0; --k0) {
            if (isCarbon) {
                consider({atoms, k0, atoms - k0});
                continue;
            }
            for (int32_t k1 = 0; k1 <= atoms - k0; ++k1)
                for (int32_t k2 = 0; k2 <= atoms - k0 - k1; ++k2)
                    consider({atoms, k0, k1, k2, atoms - k0 - k1 - k2});
        }
        ASSERT_EQ(element.combinations.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::vector<int32_t>& counts = expected[i];
            // Starts at 1 because the expected vector holds the total at index 0, while a
            // combination stores isotope counts only.
            for (std::size_t j = 1; j < counts.size(); ++j)
                EXPECT_EQ(element.combinations[i].counts[j - 1], counts[j]) << "composition " << i;
            const double reference = referenceProbability(counts, abundances);
            // The tolerance is purely relative: with thresholds down to 1e-40, any fixed allowance
            // would swallow the value being checked.
            EXPECT_NEAR(element.combinations[i].probability, reference, 1e-9 * reference);
        }
    }
}

TEST_F(IsotopePatternTest, BuildsCarbonHydrogenAndSulfurFromTheElementTable) {
    std::vector<IsotopeElement> list;
    ASSERT_EQ(BuildIsotopes(3, 2, 4, 1, list), 0);
    ASSERT_EQ(list.size(), 3u);
    struct Expected {
        const char* name;
        int32_t atoms;
        int table;
        std::vector<int32_t> offsets;
    };
    // Sulfur's offsets jump from 2 to 4, so an offset cannot be derived from the isotope's
    // position.
    const Expected expected[] = {{"Carbon", 2, kElementCarbon, {0, 1}},
                                 {"Hydrogen", 4, kElementHydrogen, {0, 1}},
                                 {"Sulfur", 1, kElementSulfur, {0, 1, 2, 4}}};
    for (std::size_t e = 0; e < 3; ++e) {
        SCOPED_TRACE(expected[e].name);
        const IsotopeElement& entry = list[e];
        EXPECT_EQ(entry.name, expected[e].name);
        EXPECT_EQ(entry.atomCount, expected[e].atoms);
        EXPECT_EQ(entry.listLength, 3);
        ASSERT_EQ(entry.isotopeCount, static_cast<int32_t>(expected[e].offsets.size()));
        ASSERT_EQ(entry.isotopes.size(), expected[e].offsets.size());
        for (std::size_t i = 0; i < entry.isotopes.size(); ++i) {
            const IsotopeRecord& record = gElementTable[expected[e].table].isotopes[i];
            EXPECT_EQ(entry.isotopes[i].exactMass, record.exactMass);
            EXPECT_EQ(entry.isotopes[i].abundance, record.abundance);
            EXPECT_EQ(entry.isotopes[i].nominalOffset, expected[e].offsets[i]);
        }
        // Building only fills in the isotopes; combinations appear once CalculateIsotope has run.
        EXPECT_TRUE(entry.combinations.empty());
    }
    EXPECT_EQ(KillIsoArray(list, 3), 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(IsotopePatternTest, CarbonAndSulfurInOneListEachGetTheirOwnResult) {
    std::vector<IsotopeElement> list;
    // Hydrogen has no atoms and gets no entry, which puts sulfur at index 1.
    ASSERT_EQ(BuildIsotopes(2, 20, 0, 1, list), 0);
    ASSERT_EQ(CalculateIsotope(list, 2, 0.01), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Carbon");
    EXPECT_EQ(list[0].combinationCount, 3);
    EXPECT_EQ(list[0].maxOffset, 2);
    EXPECT_EQ(list[1].name, "Sulfur");
    EXPECT_EQ(list[1].combinationCount, 2); // 32S and 34S
    EXPECT_EQ(list[1].maxOffset, 2);
    EXPECT_EQ(KillIsoArray(list, 2), 0);
}

TEST_F(IsotopePatternTest, AListLengthOfZeroBuildsNothing) {
    // Starts with one entry to show that a refused build also clears what the list held before.
    std::vector<IsotopeElement> list(1);
    EXPECT_EQ(BuildIsotopes(0, 20, 0, 0, list), -1);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(BuildIsotopes(-1, 20, 0, 0, list), -1);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(CalculateIsotope(list, 0, 0.01), 0);
}

TEST_F(IsotopePatternTest, AShortListHoldsTheFirstElementsOnly) {
    std::vector<IsotopeElement> list;
    // The two sulfur atoms do not fit into a list of length 1 and are dropped without an error
    // code.
    ASSERT_EQ(BuildIsotopes(1, 5, 0, 2, list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Carbon");
}

TEST_F(IsotopePatternTest, FindMaxRefusesIsotopeCountsOutsideOneToFive) {
    for (int32_t count : {0, 6}) {
        IsotopeElement element;
        element.atomCount = 3;
        element.isotopeCount = count;
        // The vector matches the stated count, and six abundances of 1/6 add up to 1, so for 6 the
        // count itself is what gets refused.
        element.isotopes.resize(static_cast<std::size_t>(count), IsotopeNode{1.0, 1.0 / 6, 0});
        EXPECT_EQ(FindMax(element, 0.01), -1);
        EXPECT_EQ(element.combinationCount, 0);
        EXPECT_TRUE(element.combinations.empty());
    }
}

TEST_F(IsotopePatternTest, ASingleIsotopeIsCertainWhateverTheThreshold) {
    IsotopeElement phosphorus;
    phosphorus.atomCount = 3;
    phosphorus.isotopeCount = 1;
    phosphorus.isotopes = {{30.97376199842, 1.0, 0}};
    // No probability can exceed 2.0, yet the one composition is kept: the threshold does not apply
    // to an element with a single isotope.
    ASSERT_EQ(FindMax(phosphorus, 2.0), 0);
    ASSERT_EQ(phosphorus.combinationCount, 1);
    EXPECT_EQ(phosphorus.combinations[0].probability, 1.0);
    EXPECT_EQ(phosphorus.combinations[0].counts[0], 3);
    EXPECT_DOUBLE_EQ(phosphorus.combinations[0].mass, 3 * 30.97376199842);
    EXPECT_EQ(phosphorus.maxOffset, 0);
}

TEST_F(IsotopePatternTest, NothingAboveTheThresholdLeavesAnEmptyResult) {
    // The likeliest composition, five carbon-12, reaches only 0.9893^5, about 0.948. An empty
    // result still counts as success, since the helper expects return codes of 0.
    const IsotopeElement carbon = calculate(5, 0, 0, 1.0);
    EXPECT_EQ(carbon.combinationCount, 0);
    EXPECT_EQ(carbon.maxOffset, 0);
    EXPECT_TRUE(carbon.combinations.empty());
}

} // namespace
