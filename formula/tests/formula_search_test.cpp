/*
 * Tests the search for elemental formulas that match a measured m/z. Most cases use the palmitate
 * ion and check either searchBestFormula, which keeps one best hit, or searchAllFormulas, which
 * lists its candidates in enumeration order. A plainly written enumeration then serves as the
 * reference for both over random settings. The last tests run searchBestFormulas with various
 * thread counts and require the results of one-by-one calls in request order. The fixture fills
 * the element table first, because the reference enumeration and the CH2 mass tests build on its
 * isotope masses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

#include "formula/element_table.h"
#include "formula/formula_search.h"
#include "platform/threads/parallel_ranges.h"

namespace {

// C16H31O2 minus, with the electron: the deprotonated palmitic acid.
constexpr double kPalmitate = 255.2329538183;

class FormulaSearchTest : public ::testing::Test {
protected:
    // Runs once for the suite, before plainEnumeration reads isotope masses straight from
    // gElementTable.
    static void SetUpTestSuite() { LoadElementValues(); }
};

// Sets only the mass and the tolerance. Tests that need a charge flag, a user cap or a record
// array add it to the returned request.
FormulaSearchRequest request(double mz, double ppm) {
    FormulaSearchRequest r;
    r.mz = mz;
    r.ppm = ppm;
    return r;
}

// The two user counts default to 0, so a composition without them can be written with six numbers.
// User elements after the second are not part of the comparison.
struct Counts {
    int c, h, n, o, s, p, u1 = 0, u2 = 0;
};

Counts countsOf(const FormulaHit& hit) {
    return {hit.carbon.count, hit.hydrogen.count,   hit.nitrogen.count, hit.oxygen.count,
            hit.sulfur.count, hit.phosphorus.count, hit.user[0].count,  hit.user[1].count};
}

bool operator==(const Counts& a, const Counts& b) {
    return a.c == b.c && a.h == b.h && a.n == b.n && a.o == b.o && a.s == b.s && a.p == b.p && a.u1 == b.u1 &&
           a.u2 == b.u2;
}

// gtest finds this overload through the argument's namespace and prints the composition in failure
// messages instead of raw bytes.
void PrintTo(const Counts& c, std::ostream* os) {
    *os << "C" << c.c << " H" << c.h << " N" << c.n << " O" << c.o << " S" << c.s << " P" << c.p << " 13C"
        << c.u1 << " 34S" << c.u2;
}

// ---------------------------------------------------------------- series search

TEST_F(FormulaSearchTest, SeriesDefaultsFindPalmitateAsSingleHit) {
    const FormulaSearchResult r = searchBestFormula(seriesCalculatorDefaults(), request(kPalmitate, 1.0));
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.hitCount, 1);
    EXPECT_EQ(countsOf(r.hit), (Counts{16, 31, 0, 2, 0, 0}));
    // Count and best hold the same composition.
    EXPECT_EQ(r.hit.carbon.best, 16);
    EXPECT_EQ(r.hit.hydrogen.best, 31);
    EXPECT_EQ(r.hit.oxygen.best, 2);
    // (2 x 16 + 2 - 31) / 2 = 1.5, and the negative charge takes off 0.5, which leaves 1.
    EXPECT_DOUBLE_EQ(r.hit.dbe, 1.0);
    EXPECT_NEAR(r.hit.mass, kPalmitate, 1e-9);
    EXPECT_DOUBLE_EQ(r.hit.bestMass, r.hit.mass);
    EXPECT_NEAR(r.hit.bestScore, 0.0, 1e-4); // |error| x 50, no heteroatom in negative mode
    // 0 stands for a hit without isotope atoms. The tests below expect 1 for a hit with 13C and -1
    // when nothing is found.
    EXPECT_EQ(r.isotopeCode, 0);
    EXPECT_EQ(r.hit.user[0].symbol, "13C");
    EXPECT_EQ(r.hit.user[3].symbol, "??");

    // Caps of 10000 are far above the hit count, so they do not influence the outcome here.
    const FormulaSearchOutcome o = seriesSearchOutcome(r, 10000, 10000);
    EXPECT_DOUBLE_EQ(o.confidence, 100.0);
    EXPECT_EQ(o.labelCode, 1);
    EXPECT_EQ(o.hitCount, 1);
    // One hit with a cap of 0 counts as several.
    EXPECT_EQ(seriesSearchOutcome(r, 0, 10000).labelCode, 100);
}

TEST_F(FormulaSearchTest, SeriesOutcomeTable) {
    FormulaSearchResult r;
    struct Case {
        int hits;
        double confidence;
        int code;
    } cases[] = {{0, 0.0, 0}, {1, 100.0, 1}, {3, 50.0, 100}};
    for (const Case& c : cases) {
        // Only the hit count changes between the cases, so confidence and label code have to
        // follow from it alone.
        r.hitCount = c.hits;
        const FormulaSearchOutcome o = seriesSearchOutcome(r, 10000, 10000);
        EXPECT_DOUBLE_EQ(o.confidence, c.confidence) << c.hits;
        EXPECT_EQ(o.labelCode, c.code) << c.hits;
        EXPECT_EQ(o.hitCount, c.hits);
    }
}

// At 200 ppm m/z 255.233 admits C19H27 (first in enumeration order, 86 ppm off), C17H35O and
// C16H31O2 among others; the error decides unless the iterations stop first.
TEST_F(FormulaSearchTest, MaxIterationsOneStopsAtFirstCandidateZeroNever) {
    FormulaSearchSettings s = seriesCalculatorDefaults();
    // The limit counts examined candidates, not accepted ones. With 1 the walk ends at its first
    // fit, and that fit is returned although a closer one comes later.
    s.maxIterations = 1;
    FormulaSearchResult r = searchBestFormula(s, request(kPalmitate, 200.0));
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.iterations, 1);
    EXPECT_EQ(r.hitCount, 1);
    EXPECT_EQ(countsOf(r.hit), (Counts{19, 27, 0, 0, 0, 0}));

    // 0 means no limit. The walk reaches C16H31O2, whose error is almost nil, and the score picks
    // it over the earlier fits.
    s.maxIterations = 0;
    r = searchBestFormula(s, request(kPalmitate, 200.0));
    ASSERT_TRUE(r.found);
    EXPECT_GT(r.iterations, 3);
    EXPECT_GT(r.hitCount, 1);
    EXPECT_EQ(countsOf(r.hit), (Counts{16, 31, 0, 2, 0, 0}));
    EXPECT_DOUBLE_EQ(seriesSearchOutcome(r, 10000, 10000).confidence, 50.0);

    // The same stop in the single-peak search.
    FormulaSearchSettings single = singlePeakCalculatorDefaults();
    single.maxIterations = 1;
    EXPECT_EQ(searchAllFormulas(single, request(kPalmitate, 200.0)).candidates.size(), 1u);
    single.maxIterations = 0;
    EXPECT_GT(searchAllFormulas(single, request(kPalmitate, 200.0)).candidates.size(), 3u);
}

TEST_F(FormulaSearchTest, EqualScoresKeepMoreCarbon) {
    // Without the error term every hydrocarbon and oxygen compound scores 0 in negative
    // mode (oxygen is no heteroatom there): the first, the one with most carbon, stays.
    FormulaSearchSettings s = seriesCalculatorDefaults();
    // With this factor at 0 the mass error adds nothing to the score. A later candidate replaces
    // the best only with a strictly lower score, so ties go to the first one, and carbon is walked
    // downwards.
    s.massErrorConstant = 0.0;
    const FormulaSearchResult r = searchBestFormula(s, request(kPalmitate, 200.0));
    ASSERT_TRUE(r.found);
    EXPECT_GT(r.hitCount, 2);
    EXPECT_EQ(countsOf(r.hit), (Counts{19, 27, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(r.hit.bestScore, 0.0);

    // In positive mode oxygen counts: C19H27 is still first among the equal scores of 0.
    s.positive = 1;
    // kPalmitate includes one extra electron. The cation of the same atoms lacks one instead, so
    // two electron masses come off.
    FormulaSearchRequest q = request(kPalmitate - 2 * kFormulaElectronMass, 200.0);
    q.positiveFlag = 1;
    const FormulaSearchResult p = searchBestFormula(s, q);
    ASSERT_TRUE(p.found);
    EXPECT_EQ(countsOf(p.hit).c, 19);
    EXPECT_EQ(countsOf(p.hit).o, 0);
}

TEST_F(FormulaSearchTest, NoHitCases) {
    struct Case {
        const char* what;
        double mz;
        int cMin;
    } cases[] = {
        {"m/z 0", 0.0, 0},
        {"negative m/z", -255.0, 0},
        {"carbon start below minimum", kPalmitate, 25}, // start 21
        {"nothing within 1 ppm", 255.5, 0},
    };
    for (const Case& c : cases) {
        FormulaSearchSettings s = seriesCalculatorDefaults();
        s.carbon.min = c.cMin;
        const FormulaSearchResult r = searchBestFormula(s, request(c.mz, 1.0));
        EXPECT_FALSE(r.found) << c.what;
        EXPECT_EQ(r.hitCount, 0) << c.what;
        EXPECT_EQ(r.isotopeCode, -1) << c.what;
        EXPECT_EQ(countsOf(r.hit), (Counts{0, 0, 0, 0, 0, 0})) << c.what;
        EXPECT_DOUBLE_EQ(r.hit.dbe, 0.0);
        // -1 marks the absence of a score. It cannot be mistaken for a good result, since 0 is the
        // best possible score.
        EXPECT_DOUBLE_EQ(r.hit.bestScore, -1.0);
        EXPECT_DOUBLE_EQ(seriesSearchOutcome(r, 10000, 10000).confidence, 0.0);

        FormulaSearchSettings single = singlePeakCalculatorDefaults();
        single.carbon.min = c.cMin;
        EXPECT_TRUE(searchAllFormulas(single, request(c.mz, 1.0)).candidates.empty()) << c.what;
    }
    // Below the minimum nothing is even examined.
    FormulaSearchSettings s = seriesCalculatorDefaults();
    s.carbon.min = 25;
    EXPECT_EQ(searchBestFormula(s, request(kPalmitate, 1.0)).iterations, 0);
}

TEST_F(FormulaSearchTest, OneDaltonQuestion) {
    // The tolerance in Da is m/z x ppm / 1e6. Here 1000 x 1000 / 1e6 gives 1.0, which already asks
    // for the warning, while 999 gives 0.999 and does not.
    EXPECT_TRUE(formulaToleranceNeedsWarning(1000.0, 1000.0)); // exactly 1.0 Da
    EXPECT_FALSE(formulaToleranceNeedsWarning(999.0, 1000.0));
    EXPECT_DOUBLE_EQ(formulaToleranceDa(500.0, 2.0), 0.001);
}

TEST_F(FormulaSearchTest, HydrogenStaysWithinItsLimits) {
    FormulaSearchSettings s = seriesCalculatorDefaults();
    // Both limits are inclusive and -1 leaves the upper end open. With 31 hydrogens needed, a
    // maximum of 30 or a minimum of 32 excludes the formula.
    for (const auto& [hMin, hMax, found] :
         {std::tuple{0, 31, true}, {0, 30, false}, {31, -1, true}, {32, -1, false}}) {
        s.hydrogen = {hMin, hMax};
        // Nitrogen and sulfur are closed and oxygen is capped, so that no other composition takes
        // the place of C16H31O2 when its hydrogen count is refused.
        s.nitrogen.max = s.sulfur.max = 0;
        s.oxygen.max = 2;
        const FormulaSearchResult r = searchBestFormula(s, request(kPalmitate, 1.0));
        EXPECT_EQ(r.found, found) << hMin << " " << hMax;
        if (found) {
            EXPECT_EQ(r.hit.hydrogen.count, 31);
        }
    }
}

TEST_F(FormulaSearchTest, TopDownKeepsUserElementsOutUnlessOverridden) {
    // C15 13C1 H31 O2 minus.
    const double mz = kPalmitate + 1.00335483507;
    // The defaults have top-down in force, which holds the first two user elements at 0. The 13C
    // peak therefore finds nothing until the request overrides it.
    FormulaSearchSettings s = seriesCalculatorDefaults();
    s.nitrogen.max = s.sulfur.max = 0;
    FormulaSearchResult r = searchBestFormula(s, request(mz, 1.0));
    EXPECT_FALSE(r.found);

    FormulaSearchRequest q = request(mz, 1.0);
    q.topDownOverride = 1;
    r = searchBestFormula(s, q);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(countsOf(r.hit), (Counts{15, 31, 0, 2, 0, 0, 1, 0}));
    EXPECT_EQ(r.isotopeCode, 1);
    // The mass error is close to 0 and there is no heteroatom, so the score of 70 comes from the
    // single 13C atom.
    EXPECT_NEAR(r.hit.bestScore, 70.0, 0.1); // one atom of the isotope term

    // A cap of 0 on user element 1 removes it again; an isotope box off does too.
    q.userCap1 = 0;
    EXPECT_FALSE(searchBestFormula(s, q).found);
    // Lifts the cap again, so that the next refusal can only come from the isotope box.
    q.userCap1 = 10000;
    s.user[0].isotope = false;
    EXPECT_FALSE(searchBestFormula(s, q).found);
}

// The odd block's series check: a new best must keep C - n and H - 2n non-negative against
// each earlier member of its series.
TEST_F(FormulaSearchTest, OddBlockSeriesCheckDropsImpossibleBest) {
    const double ch2 = ExactCh2Mass();
    struct Case {
        // Going down n units takes n carbons and 2n hydrogens from the candidate. For C16H31O2 two
        // steps leave C14H27O2, while 17 steps would leave -1 carbons.
        int stepsBelow; // CH2 units from the earlier member to the searched peak
        bool odd;
        bool topDown;
        bool found;
    } cases[] = {
        {2, true, true, true},   // C14H27O2 below: fine
        {17, true, true, false}, // 17 CH2 below C16: C - n < 0
        {17, false, true, true}, // the even block has no check
        {17, true, false, true}, // only with top-down in force
    };
    for (const Case& c : cases) {
        std::vector<KendrickRecord> recs(4);
        // Record 0 belongs to another series, and record 3 is the searched peak. Records 1 and 2
        // are the earlier members to be checked; record 2 lies one unit below and is harmless, so
        // the outcome depends on record 1.
        recs[0].series = 0;
        recs[0].mz = 100.0;
        recs[1].series = 1;
        recs[1].mz = kPalmitate - c.stepsBelow * ch2;
        recs[2].series = 1;
        recs[2].mz = kPalmitate - 1 * ch2;
        recs[3].series = 1;
        recs[3].mz = kPalmitate;
        FormulaSearchSettings s = seriesCalculatorDefaults();
        s.topDown = c.topDown;
        FormulaSearchRequest q = request(kPalmitate, 1.0);
        q.records = recs;
        q.peakIndex = 3;
        q.oddArray = c.odd;
        const FormulaSearchResult r = searchBestFormula(s, q);
        EXPECT_EQ(r.found, c.found) << c.stepsBelow << c.odd << c.topDown;
        EXPECT_EQ(r.hitCount, c.found ? 1 : 0);
    }
    // The array's first record is never walked.
    std::vector<KendrickRecord> recs(2);
    // The gap of 17 units is the one that refused the formula above. At index 0 it has no effect.
    recs[0].series = 1;
    recs[0].mz = kPalmitate - 17 * ch2;
    recs[1].series = 1;
    recs[1].mz = kPalmitate;
    FormulaSearchRequest q = request(kPalmitate, 1.0);
    q.records = recs;
    q.peakIndex = 1;
    q.oddArray = true;
    EXPECT_TRUE(searchBestFormula(seriesCalculatorDefaults(), q).found);
}

// ---------------------------------------------------------------- single-peak search

TEST_F(FormulaSearchTest, SingleListInEnumerationOrderAndSortedByError) {
    FormulaSearchSettings s = singlePeakCalculatorDefaults();
    s.nitrogen.max = 3;
    const FormulaCandidateList list = searchAllFormulas(s, request(kPalmitate, 100.0));
    ASSERT_GE(list.candidates.size(), 3u);
    // Enumeration order: carbon never rises.
    for (std::size_t i = 1; i < list.candidates.size(); ++i)
        EXPECT_LE(list.candidates[i].hit.carbon.count, list.candidates[i - 1].hit.carbon.count);
    bool palmitate = false;
    for (const FormulaCandidate& c : list.candidates) {
        // The error is signed, measured minus calculated, and relative to the measured m/z. A
        // candidate that is too heavy has a negative error.
        EXPECT_NEAR(c.ppmError, (kPalmitate - c.hit.mass) * 1e6 / kPalmitate, 1e-9);
        EXPECT_LE(std::fabs(c.ppmError), 100.0);
        palmitate = palmitate || countsOf(c.hit) == Counts{16, 31, 0, 2, 0, 0};
    }
    EXPECT_TRUE(palmitate);

    std::vector<ErrorSortEntry> lines;
    // Sorting goes by the size of the error without its sign. The position leads from a sorted
    // line back to its candidate in the unsorted list.
    for (std::size_t i = 0; i < list.candidates.size(); ++i)
        lines.push_back({std::fabs(list.candidates[i].ppmError), static_cast<std::int32_t>(i)});
    const std::vector<ErrorSortEntry> sorted = sortByError(lines);
    ASSERT_EQ(sorted.size(), lines.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_DOUBLE_EQ(sorted[i].value, lines[sorted[i].position].value); // old position kept
        if (i > 0) {
            EXPECT_LE(sorted[i - 1].value, sorted[i].value);
        }
    }
    // Palmitate has almost no error, so it must come first after sorting even though candidates
    // with more carbon are listed before it.
    EXPECT_EQ(countsOf(list.candidates[sorted[0].position].hit), (Counts{16, 31, 0, 2, 0, 0}));
}

TEST_F(FormulaSearchTest, ErrorCompareAndStableSort) {
    // A difference of 5e-9 counts as equal and one of 0.1 does not. Equality within a tolerance is
    // not transitive, so it cannot serve as the ordering of a standard sort, and the sort below is
    // held to exact values.
    EXPECT_EQ(ErrorCompare({1.0, 0}, {1.0 + 5e-9, 1}), 0);
    EXPECT_EQ(ErrorCompare({1.0, 0}, {1.1, 1}), -1);
    EXPECT_EQ(ErrorCompare({1.1, 0}, {1.0, 1}), 1);
    // Near values that ErrorCompare calls equal still come out in order of their exact values;
    // equal values keep their order.
    const std::vector<ErrorSortEntry> sorted =
        sortByError({{3.0, 0}, {1.0 + 6e-9, 1}, {1.0, 2}, {1.0 + 1.2e-8, 3}, {3.0, 4}});
    std::vector<std::int32_t> order;
    for (const ErrorSortEntry& e : sorted)
        order.push_back(e.position);
    // The values at positions 2, 1 and 3 rise by 6e-9 each. The two entries of 3.0 come last, with
    // position 0 still ahead of position 4.
    EXPECT_EQ(order, (std::vector<std::int32_t>{2, 1, 3, 0, 4}));
}

TEST_F(FormulaSearchTest, ShowAllCombosListsInvalidScore) {
    // 13C H3 O minus: one 13C and no carbon, an invalid score.
    const double mz = 13.00335483507 + 3 * 1.00782503223 + 15.99491461957 + kFormulaElectronMass;
    FormulaSearchSettings s = singlePeakCalculatorDefaults();
    // Allows one 13C. A 13C atom is only valid beside at least as many plain carbons, and this ion
    // has none, so the normal search must reject it.
    s.user[0].max = 1;
    EXPECT_TRUE(searchAllFormulas(s, request(mz, 1.0)).candidates.empty());

    // Lists fitting compositions regardless of validity. The score of -1 still tells the invalid
    // one apart.
    s.showAll = 1;
    const FormulaCandidateList list = searchAllFormulas(s, request(mz, 1.0));
    ASSERT_EQ(list.candidates.size(), 1u);
    const FormulaHit& hit = list.candidates[0].hit;
    EXPECT_EQ(countsOf(hit), (Counts{0, 3, 0, 1, 0, 0, 1, 0}));
    EXPECT_DOUBLE_EQ(hit.score, -1.0);
    EXPECT_DOUBLE_EQ(hit.bestScore, -1.0);
}

TEST_F(FormulaSearchTest, IsotopeMarksOffStillSearchUserElements) {
    // C15 13C1 H31 O2 minus.
    const double mz = kPalmitate + 1.00335483507;
    for (bool mark : {true, false}) {
        FormulaSearchSettings s = singlePeakCalculatorDefaults();
        s.user[0].max = 1;
        // In the single-peak search the mark only decides whether the element is treated as an
        // isotope; its count is searched either way. In the series search above, an unmarked
        // element is left out altogether.
        s.user[0].isotope = mark;
        const FormulaCandidateList list = searchAllFormulas(s, request(mz, 1.0));
        // Looks the composition up by its counts, because other formulas may share the tolerance
        // and its place in the list is not fixed.
        const auto it =
            std::find_if(list.candidates.begin(), list.candidates.end(), [](const FormulaCandidate& c) {
                return countsOf(c.hit) == Counts{15, 31, 0, 2, 0, 0, 1, 0};
            });
        ASSERT_NE(it, list.candidates.end()) << mark;
        // The isotope term counts only with the mark; so does the label code.
        EXPECT_NEAR(it->hit.score, mark ? 70.0 : 0.0, 0.1) << mark;
        EXPECT_EQ(it->hit.user[0].enabled, mark ? 1 : 0);
        // With an isotope in the hit the codes are 200 for a single hit and 400 for several.
        // Without one they are 1 and 100.
        EXPECT_EQ(singleSearchLabelCode(it->hit, 1), mark ? 200 : 1);
        EXPECT_EQ(singleSearchLabelCode(it->hit, 3), mark ? 400 : 100);
    }
}

TEST_F(FormulaSearchTest, OnlyOneIsotopePerStructure) {
    // C14 13C1 H31 O2 34S1... is impossible; use 13C and 34S together: C15 13C1 H31 S1 34S1.
    const double mz =
        15 * 12.0 + 13.00335483507 + 31 * 1.00782503223 + 31.9720711744 + 33.967867004 + kFormulaElectronMass;
    FormulaSearchSettings s = singlePeakCalculatorDefaults();
    s.user[0].max = 1;
    s.user[1].max = 1;
    // 34S is only valid with at least as many plain sulfur atoms, so one 32S has to be allowed.
    // Nitrogen and oxygen are closed to keep other formulas out.
    s.sulfur.max = 1;
    s.nitrogen.max = 0;
    s.oxygen.max = 0;
    const auto both = [](const FormulaCandidateList& l) {
        return std::any_of(l.candidates.begin(), l.candidates.end(), [](const FormulaCandidate& c) {
            return c.hit.user[0].count == 1 && c.hit.user[1].count == 1;
        });
    };
    EXPECT_TRUE(both(searchAllFormulas(s, request(mz, 1.0))));
    s.onlyOneIsotope = true;
    EXPECT_FALSE(both(searchAllFormulas(s, request(mz, 1.0))));
    // Unmarked elements are not limited by the option.
    s.user[1].isotope = false;
    EXPECT_TRUE(both(searchAllFormulas(s, request(mz, 1.0))));
}

TEST_F(FormulaSearchTest, SingleLabelCodeAndHitCount) {
    FormulaHit plain;
    EXPECT_EQ(singleSearchLabelCode(plain, 1), 1);
    EXPECT_EQ(singleSearchLabelCode(plain, 2), 100);
    // Only a hit argument of exactly 1 gives the single-hit code; 0 is handled like several.
    EXPECT_EQ(singleSearchLabelCode(plain, 0), 100);
    const std::int32_t positions[] = {0, 1, 2, 5};
    // Position 0 counts as one hit; the other positions tested are returned unchanged.
    const std::int32_t counts[] = {1, 1, 2, 5};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(singleSearchHitCount(positions[i]), counts[i]);
}

TEST_F(FormulaSearchTest, RadicalsAndDbeLimits) {
    // C16H32O2 minus is a radical anion (DBE 0.5).
    const double mz = kPalmitate + 1.00782503223;
    FormulaSearchSettings s = singlePeakCalculatorDefaults();
    s.nitrogen.max = 0;
    const auto hasIt = [&](const FormulaSearchSettings& t) {
        const FormulaCandidateList l = searchAllFormulas(t, request(mz, 1.0));
        return std::any_of(l.candidates.begin(), l.candidates.end(), [](const FormulaCandidate& c) {
            return countsOf(c.hit) == Counts{16, 32, 0, 2, 0, 0} && c.hit.dbe == 0.5;
        });
    };
    EXPECT_FALSE(hasIt(s));
    s.allowRadicals = true;
    EXPECT_TRUE(hasIt(s));
    // A maximum of 0 shuts out the value of 0.5 even with radicals allowed. Listing every
    // combination then bypasses both conditions.
    s.maxDbe = 0.0;
    EXPECT_FALSE(hasIt(s));
    s.showAll = 1;
    EXPECT_TRUE(hasIt(s));
}

// ---------------------------------------------------------------- the enumeration itself

// The nested loops written out plainly, one level after the other without any shortcut, as
// the oracle for the pruned walk: same candidates in the same order.
struct Plain {
    // Filled for the single-peak search only. The best composition and the hit count serve the
    // series search, and the iteration count serves both.
    std::vector<Counts> accepted;
    Counts best{};
    bool found = false;
    int hits = 0;
    int iterations = 0;
};

// The arrays for mass, minimum, maximum and count share one layout: 0 to 3 are N, O, S and P, and
// 4 to 9 are the six user elements. Carbon is the outer loop and hydrogen is solved from the
// remaining mass.
Plain plainEnumeration(const FormulaSearchSettings& s, double mz, double ppm, bool single) {
    Plain out;
    const double mC = 12.0, mH = gElementTable[kElementHydrogen].isotopes[0].exactMass;
    double m[10] = {gElementTable[kElementNitrogen].isotopes[0].exactMass,
                    gElementTable[kElementOxygen].isotopes[0].exactMass,
                    gElementTable[kElementSulfur].isotopes[0].exactMass,
                    gElementTable[kElementPhosphorus].isotopes[0].exactMass};
    int lo[10] = {s.nitrogen.min, s.oxygen.min, s.sulfur.min, s.phosphorus.min};
    int hi[10] = {s.nitrogen.max, s.oxygen.max, s.sulfur.max, s.phosphorus.max};
    for (int k = 0; k < 6; ++k) {
        m[4 + k] = s.user[k].mass;
        lo[4 + k] = s.user[k].min;
        hi[4 + k] = s.user[k].max;
    }
    // The positive setting wins when both charges are set. With neither set the search is for a
    // neutral mass and both corrections are 0.
    const double e = s.positive ? -kFormulaElectronMass : s.negative ? kFormulaElectronMass : 0.0;
    const double corr = s.positive ? 0.5 : s.negative ? -0.5 : 0.0;
    const double tol = mz * ppm / 1e6;
    // The mass left at the upper edge of the tolerance once the minimum counts are placed. The
    // single-peak search also subtracts the user elements' minimums and the electron term; the
    // series search does not.
    double R = mz + tol - s.carbon.min * mC - s.hydrogen.min * mH;
    for (int k = 0; k < (single ? 10 : 4); ++k)
        R -= lo[k] * m[k];
    if (single)
        R -= e;
    int cMax = s.carbon.max == -1 ? s.carbon.min + int(std::floor(R / mC)) : s.carbon.max;
    // An open maximum becomes the number of atoms that fit into the remaining mass. The minimum is
    // added for N, O, S and P but not for user elements, and the comparison depends on keeping
    // that difference.
    for (int k = 0; k < 10; ++k)
        if (hi[k] == -1)
            hi[k] = k < 4 ? lo[k] + int(std::floor(R / m[k])) : int(std::floor(R / m[k]));
    if (!single)
        for (int k = 0; k < 6; ++k)
            if (!s.user[k].isotope || (s.topDown && k < 2))
                lo[4 + k] = hi[4 + k] = 0;
    // The single-peak search rounds down, the series search to the nearest number. A sum of 260
    // gives 21.67 and so a start at 22 carbons; their 264 Da are too heavy, and the mass check in
    // the first level turns them away without counting an iteration.
    int cStart = single ? int(std::floor((R + s.carbon.min * mC) / mC)) : int(std::lround((mz + tol) / mC));
    cStart = std::min(cStart, cMax);
    int cnt[10] = {};
    double bestScore = -1.0;
    bool stop = false;
    const int hMax = s.hydrogen.max;
    // Derives the hydrogen count instead of looping over it. Rounding down may land one short, as
    // when an exact 31 comes out slightly below 31, so the next higher count is tried too.
    auto consider = [&](int c, double m0) {
        long h = long(std::floor((mz - m0) / mH));
        auto ok = [&](long hh) {
            return hh >= std::max(0, s.hydrogen.min) && (hMax == -1 || hh <= hMax) &&
                   std::fabs(m0 + hh * mH - mz) <= tol;
        };
        if (!ok(h))
            ++h;
        // A combination with no fitting hydrogen count leaves before the iteration counter, so the
        // limit applies to fitting masses only.
        if (!ok(h))
            return;
        const double mass = m0 + h * mH;
        // Twice the DBE, which keeps half steps out of the sum. A user element of valence 4 adds 2
        // per atom as carbon does, one of valence 2 adds nothing, and one of valence 1 subtracts 1
        // like hydrogen.
        double twice = 2.0 * c + 2 + cnt[0] + cnt[3] - h;
        for (int k = 0; k < 6; ++k)
            twice += (s.user[k].valence - 2) * cnt[4 + k];
        const double dbe = twice / 2 + corr;
        const double err = (mz - mass) * 1e6 / mz;
        // User element 1 needs at least as many plain carbons and user element 2 at least as many
        // plain sulfurs.
        const bool valid = !(cnt[4] > c || cnt[5] > cnt[2]);
        // The series search weighs both isotope counts fully, as unmarked elements are already
        // held at 0 there. The single-peak search leaves unmarked ones out of the score.
        const double w1 = single ? s.user[0].isotope : 1, w2 = single ? s.user[1].isotope : 1;
        const double score = valid ? std::fabs(err) * s.massErrorConstant +
                                         (cnt[1] * 0 + cnt[0] + cnt[2] + cnt[3]) * s.heteroConstant +
                                         (w1 * cnt[4] + w2 * cnt[5]) * s.isotopeConstant
                                   : -1.0;
        const bool acc = s.showAll > 0 || (valid && dbe >= -0.5 && dbe <= s.maxDbe &&
                                           (dbe == std::floor(dbe) || s.allowRadicals));
        const Counts counts{c, int(h), cnt[0], cnt[1], cnt[2], cnt[3], cnt[4], cnt[5]};
        if (acc && single)
            out.accepted.push_back(counts);
        // Validity is asked for again because showAll lets invalid candidates through, and their
        // score of -1 would otherwise beat any real one. The strict comparison keeps the earlier
        // of two equal scores.
        if (acc && valid && !single) {
            if (!out.found || score < bestScore) {
                out.found = true;
                bestScore = score;
                out.best = counts;
            }
            ++out.hits;
        }
        // The counter is raised before it is compared, so a limit of 0 is never met. Rejected
        // candidates count as well.
        if (++out.iterations == s.maxIterations)
            stop = true;
    };
    // Each call sets the count of one element and recurses to the next. At level 10 the ten counts
    // are fixed and only hydrogen is open. The std::function type lets the lambda call itself.
    std::function<void(int, int, double)> level = [&](int k, int c, double fixed) {
        if (k == 10) {
            consider(c, fixed + e);
            return;
        }
        for (int v = lo[k]; v <= hi[k] && !stop; ++v) {
            // The smallest mass this branch can still reach: the counts so far plus the minimums
            // of hydrogen and of the deeper levels. Once it exceeds the tolerance a higher count
            // can only be heavier, so the loop ends rather than skips.
            double partial = fixed + v * m[k] + s.hydrogen.min * mH + e;
            for (int j = k + 1; j < 10; ++j)
                partial += lo[j] * m[j];
            if (partial - mz > tol)
                break;
            bool earlier = false;
            // Looks only at the user elements set before this one. Counts at deeper levels may be
            // left over from an earlier branch and must not be read.
            for (int j = 4; j < k; ++j)
                earlier = earlier || (s.user[j - 4].isotope && cnt[j] != 0);
            // A count of 0 passes first, so the combinations without this isotope are still walked
            // before the loop ends.
            if (s.onlyOneIsotope && k >= 4 && s.user[k - 4].isotope && v != 0 && earlier)
                break;
            cnt[k] = v;
            level(k + 1, c, fixed + v * m[k]);
        }
    };
    if (mz > 0)
        for (int c = cStart; c >= s.carbon.min && !stop; --c)
            level(0, c, c * mC);
    return out;
}

TEST_F(FormulaSearchTest, PrunedWalkMatchesPlainEnumeration) {
    // The fixed seed repeats the same trials from run to run. The picks share one generator, so
    // adding or moving one changes the settings drawn after it.
    std::mt19937 rng(12345);
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    for (int trial = 0; trial < 300; ++trial) {
        // Even trials test the series search and odd ones the single-peak search.
        const bool single = trial % 2 == 1;
        FormulaSearchSettings s = single ? singlePeakCalculatorDefaults() : seriesCalculatorDefaults();
        s.carbon = {pick(0, 5), pick(0, 3) == 0 ? -1 : pick(10, 40)};
        s.hydrogen = {pick(0, 6), pick(0, 2) == 0 ? -1 : pick(20, 70)};
        s.nitrogen = {0, pick(0, 3)};
        // A minimum of 1 can meet a maximum of 0. That empty range has to yield no candidates in
        // both walks.
        s.oxygen = {pick(0, 1), pick(0, 4) == 0 ? -1 : pick(0, 12)};
        s.sulfur = {0, pick(0, 2)};
        s.phosphorus = {0, pick(0, 1)};
        for (int k = 0; k < 3; ++k) {
            s.user[k].max = pick(0, 2);
            s.user[k].isotope = pick(0, 1) == 1;
        }
        s.topDown = pick(0, 1) == 1;
        s.onlyOneIsotope = pick(0, 1) == 1;
        s.allowRadicals = pick(0, 1) == 1;
        s.showAll = pick(0, 4) == 0 ? 1 : 0;
        s.maxDbe = pick(3, 30);
        s.maxIterations = std::array{0, 1, 5, 1000}[pick(0, 3)];
        // The two flags are drawn independently, so positive, negative, neutral and both at once
        // occur.
        s.positive = pick(0, 2) == 0 ? 1 : 0;
        s.negative = pick(0, 1);
        const double mz = std::uniform_real_distribution<double>(150.0, 600.0)(rng);
        const double ppm = std::array{2.0, 20.0, 100.0}[pick(0, 2)];
        FormulaSearchRequest q = request(mz, ppm);

        const Plain plain = plainEnumeration(s, mz, ppm, single);
        if (single) {
            const FormulaCandidateList list = searchAllFormulas(s, q);
            // Equal iteration counts show more than equal hits: the pruned walk may neither skip
            // nor repeat a fitting composition, even one that is rejected afterwards.
            EXPECT_EQ(list.iterations, plain.iterations) << trial;
            ASSERT_EQ(list.candidates.size(), plain.accepted.size()) << trial;
            for (std::size_t i = 0; i < plain.accepted.size(); ++i)
                EXPECT_EQ(countsOf(list.candidates[i].hit), plain.accepted[i]) << trial << " " << i;
        } else {
            const FormulaSearchResult r = searchBestFormula(s, q);
            EXPECT_EQ(r.iterations, plain.iterations) << trial;
            EXPECT_EQ(r.hitCount, plain.hits) << trial;
            ASSERT_EQ(r.found, plain.found) << trial;
            if (plain.found) {
                EXPECT_EQ(countsOf(r.hit), plain.best) << trial;
            }
        }
    }
}

// ---------------------------------------------------------------- many searches on the pool

// Deprotonated CcHhOo(N)(S) compounds within 0.3 ppm and their 13C peaks, most found by the
// small limits and some not; every tenth m/z out of reach or not a number.
std::vector<FormulaSearchRequest> syntheticRequests(std::size_t count) {
    // These masses differ from the table's only in the last digits. Even for a hundred hydrogens
    // that is far below the mass error of up to 0.3 ppm added further down.
    const double mH = 1.00782503207, mO = 15.99491461956, mN = 14.0030740048, mS = 31.97207100;
    const double c13 = 1.00335483507;
    std::mt19937 rng(20261217);
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    std::vector<FormulaSearchRequest> requests;
    while (requests.size() < count) {
        if (requests.size() % 10 == 9) {
            const double odd[] = {0.0, -3.0, std::nan(""), 1e9, 12.5};
            requests.push_back(request(odd[pick(0, 4)], 1.0));
            continue;
        }
        const int c = pick(5, 45), o = pick(1, 12), n = pick(0, 4) == 0 ? 1 : 0, sulfur = pick(0, 5) == 0;
        // The saturated hydrogen count, less two per ring or double bond, less the lost proton.
        // For 16 carbons, no nitrogen and one such unit this gives 34 - 2 - 1 = 31.
        const int h = 2 * c + 2 + n - 2 * pick(0, 12) - 1;
        // Few carbons with many unsaturations give too few hydrogens or even a negative number.
        // Such a draw is dropped and the loop tries again.
        if (h < 4)
            continue;
        const double mz = 12.0 * c + h * mH + o * mO + n * mN + sulfur * mS + kFormulaElectronMass;
        const double measured = mz * (1.0 + std::uniform_real_distribution<double>(-0.3e-6, 0.3e-6)(rng));
        requests.push_back(request(measured, 1.0));
        requests.push_back(request(measured + c13, 1.0));
    }
    // Peaks are added in pairs, so an odd count would be overshot by one without this cut.
    requests.resize(count);
    return requests;
}

// Every field of every result, in request order, against searchBestFormula one by one.
void expectSameAsOneByOne(const FormulaSearchSettings& settings,
                          const std::vector<FormulaSearchRequest>& requests, const char* what) {
    // The reference is computed once, on the calling thread, and then compared with each
    // combination of processors and thread limit.
    std::vector<FormulaSearchResult> oneByOne;
    for (const FormulaSearchRequest& q : requests)
        oneByOne.push_back(searchBestFormula(settings, q));
    struct Way {
        int workers;    // processors the calling thread counts with
        int maxThreads; // argument of searchBestFormulas
    };
    std::vector<Way> ways;
    for (const int workers : thr::kTestedWorkerCounts)
        ways.push_back(Way{workers, 64});
    // Covers the limit that binds below the processor count, here 5 of 64, and after it a limit of
    // one thread.
    ways.push_back(Way{64, 5});
    ways.push_back(Way{3, 1});
    for (const Way way : ways) {
        SCOPED_TRACE(testing::Message()
                     << what << ", " << way.workers << " workers, maxThreads " << way.maxThreads);
        std::vector<FormulaSearchResult> results;
        {
            // The inner block ends the processor setting before the results are checked.
            const thr::ScopedProcessorCount processors(way.workers);
            results = searchBestFormulas(settings, requests, way.maxThreads);
        }
        // A fatal failure leaves only this helper, and the test that called it carries on. The
        // size is checked first because the loop indexes the results by request.
        ASSERT_EQ(results.size(), requests.size());
        for (std::size_t i = 0; i < requests.size(); ++i)
            ASSERT_TRUE(results[i] == oneByOne[i]) << "request " << i << " at m/z " << requests[i].mz;
    }
}

TEST_F(FormulaSearchTest, SearchesOnThePoolGiveTheOneByOneResultsInRequestOrder) {
    // Thousands of peaks with limits of C 1-50, H 4-100, O 1-20, N 0-1, S 0-1.
    FormulaSearchSettings small = seriesCalculatorDefaults();
    small.carbon = {1, 50};
    small.hydrogen = {4, 100};
    small.oxygen = {1, 20};
    small.nitrogen = {0, 1};
    small.sulfur = {0, 1};
    const std::vector<FormulaSearchRequest> requests = syntheticRequests(2400);
    // About half the requests are 13C peaks, which these settings do not find. The bounds make
    // sure that the comparison covers hits as well as misses.
    const auto found =
        std::count_if(requests.begin(), requests.end(),
                      [&small](const FormulaSearchRequest& q) { return searchBestFormula(small, q).found; });
    EXPECT_GT(found, 1000); // most found, 13C peaks and the masses out of reach not
    EXPECT_LT(found, 2000);
    expectSameAsOneByOne(small, requests, "synthetic");

    // The masses of the search tests above with the series calculator's defaults, and an
    // empty list.
    std::vector<FormulaSearchRequest> fixtures;
    // Ten requests in all, far fewer than the 64 threads allowed, with an m/z of 0 among them.
    for (const double mz : {kPalmitate, kPalmitate + 0.3, 242.212553, 500.0, 0.0})
        for (const double ppm : {1.0, 5.0})
            fixtures.push_back(request(mz, ppm));
    expectSameAsOneByOne(seriesCalculatorDefaults(), fixtures, "fixtures");
    EXPECT_TRUE(searchBestFormulas(seriesCalculatorDefaults(), {}).empty());
}

TEST_F(FormulaSearchTest, SearchesOnThePoolKeepEachRequestsSeriesCheck) {
    // Odd-block requests of CH2 ladders C3..C40 of CnH(2n-1)O2, each member searched against
    // the members below it; every fourth ladder has a stray earlier member 45 CH2 lower, which
    // drops every candidate of the members above it.
    const double ch2 = ExactCh2Mass();
    std::vector<KendrickRecord> records;
    std::vector<std::size_t> searched;
    for (int ladder = 0; ladder < 12; ++ladder) {
        // Takes 0 to 5 pairs of hydrogen off the ladder, so that ladders differ in unsaturation.
        const double dbeShift = 2.0 * 1.00782503207 * (ladder % 6);
        const double base =
            12.0 * 3 + 5 * 1.00782503207 + 2 * 15.99491461956 + kFormulaElectronMass - dbeShift;
        if (ladder % 4 == 3) {
            // Pushed ahead of its ladder's members, because the check only walks records before
            // the searched peak. For the member with 6 carbons it lies 48 units below, and 6 - 48
            // is negative.
            KendrickRecord stray;
            stray.series = ladder;
            stray.mz = base - 45 * ch2;
            records.push_back(stray);
        }
        for (int k = 0; k < 38; k += 3) {
            KendrickRecord r;
            r.series = ladder;
            r.mz = (base + k * ch2) * (1.0 + 0.2e-6 * ((k % 3) - 1));
            // The current size is the index the next record will get. Stray records are not noted,
            // so they are never searched themselves.
            searched.push_back(records.size());
            records.push_back(r);
        }
    }
    std::vector<FormulaSearchRequest> requests;
    std::size_t dropped = 0;
    // A second pass, because each request carries the complete record array.
    for (const std::size_t i : searched) {
        FormulaSearchRequest q = request(records[i].mz, 1.0);
        q.records = records;
        q.peakIndex = static_cast<std::int32_t>(i);
        q.oddArray = true;
        requests.push_back(q);
        FormulaSearchRequest even = q;
        even.oddArray = false;
        // Counts the peaks lost to the series check alone. A peak that the even search misses too
        // is added here and taken off again in the next statement; this order also keeps the
        // unsigned counter from dropping below 0.
        dropped += searchBestFormula(seriesCalculatorDefaults(), q).found ? 0 : 1;
        dropped -= searchBestFormula(seriesCalculatorDefaults(), even).found ? 0 : 1;
    }
    // Ladders 3, 7 and 11 have a stray record and 13 searched members each, so up to 39 peaks can
    // be lost.
    EXPECT_GT(dropped, 10u); // the check bites
    expectSameAsOneByOne(seriesCalculatorDefaults(), requests, "odd block");
}

} // namespace
