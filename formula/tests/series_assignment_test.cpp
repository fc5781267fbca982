/*
 * Checks how CH2 series of Kendrick records get their formulas: series are ranked by largest
 * abundance, one member of each goes to a search function, and the outcome is stored on the
 * records and in the ranking. The isotope rules then look for 13C and 34S partners of an assigned
 * member and mark those as assigned too. The odd and even blocks and the ranking are state that a
 * later pass reads, so the order of passes matters. Some tests use a fake search that just marks
 * records; others run the real search on built spectra, one by one or ahead on worker threads.
 */
#include "formula/series_assignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "formula/kendrick.h"
#include "platform/threads/parallel_ranges.h"

namespace {

// Builds a record in its unassigned state, with theoretical m/z -1.0 and an error of 1000 ppm. The
// default S/N of 100 is above the assignment S/N of 10, so the first member of a series is the one
// searched unless a test gives lower values.
KendrickRecord rec(double mz, int series, double abundance, double sn = 100.0) {
    KendrickRecord r;
    r.mz = mz;
    r.series = series;
    r.abundance = abundance;
    r.sn = sn;
    r.theoreticalMz = -1.0;
    r.ppmError = 1000.0;
    return r;
}

void setBlock(SpectrumRecord& record, bool odd, const std::vector<KendrickRecord>& records) {
    auto array = sig::Array<KendrickRecord>::zeros(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        array[i] = records[i];
    (odd ? record.kendrickOdd : record.kendrickEven) = array;
    (odd ? record.kendrickOddCount : record.kendrickEvenCount) = static_cast<std::int32_t>(records.size());
}

// Counts are given in the order C, H, N, O, S and padded with zeros to the full element count. The
// hit count of 1 makes the record count as assigned.
void giveHits(KendrickRecord& r, std::vector<int> counts) {
    counts.resize(KendrickRecord::kHitElementCount, 0);
    r.hits = sig::IntArray::copyOf(counts.data(), counts.size());
    r.hitCount = 1;
}

// A member search that records its requests and marks the searched record's series as
// assigned with the given result.
struct FakeSearch {
    std::vector<SeriesMemberSearch> calls;
    int result = 1;
    // The returned function holds a pointer to this object, so the fake must outlive the pass that
    // calls it, and calls made through it add up in the same list.
    SeriesMemberSearchFn fn() {
        return [this](const SeriesMemberSearch& request, SpectrumRecord& record) {
            calls.push_back(request);
            // A result of zero or below leaves the records as they were, like a search that found
            // nothing. A positive one marks all members of the series, not just the searched one.
            if (result > 0) {
                auto& block = request.arraySelector ? record.kendrickOdd : record.kendrickEven;
                const int series = block[static_cast<std::size_t>(request.index)].series;
                for (std::size_t i = 0; i < block.size(); ++i)
                    if (block[i].series == series) {
                        block[i].hitCount = result;
                        block[i].ppmError = 0.5;
                    }
            }
            return result;
        };
    }
};

class SeriesAssignmentTest : public ::testing::Test {
protected:
    SilentSink sink;
    std::vector<KendrickGroupRank> ranking; // the caller's ranking that the passes work on
};

// ---------------------------------------------------------------- ranking

TEST_F(SeriesAssignmentTest, RankingOrdersByLargestAbundanceOddFirstThenLowerSeries) {
    const std::vector<KendrickRecord> odd = {rec(201, 0, 5), rec(215, 0, 50), rec(229, 0, 50),
                                             rec(301, 1, 80)};
    // Even series 1 leads with 90. Odd series 1 and even series 0 tie at 80 and the odd one goes
    // first. Odd series 0 comes last with 50 although its sum, 5 + 50 + 50 = 105, is the largest:
    // the sum takes no part in the order.
    const std::vector<KendrickRecord> even = {rec(200, 0, 80), rec(300, 1, 90), rec(314, 1, 10)};
    const auto ranking = RankKendrickGroups(odd, 2, even, 2);
    ASSERT_EQ(ranking.size(), 4u);
    struct Want {
        int odd, group, first, peakOfMax, last;
        double max, sum;
    };
    const Want want[] = {
        {0, 1, 1, 1, 2, 90, 100}, {1, 1, 3, 3, 3, 80, 80}, {0, 0, 0, 0, 0, 80, 80}, {1, 0, 0, 1, 2, 50, 105}};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ranking[k].odd, want[k].odd);
        EXPECT_EQ(ranking[k].group, want[k].group);
        EXPECT_EQ(ranking[k].first, want[k].first);
        EXPECT_EQ(ranking[k].peakOfMax, want[k].peakOfMax); // first on equal abundance
        EXPECT_EQ(ranking[k].last, want[k].last);
        EXPECT_DOUBLE_EQ(ranking[k].maxAbundance, want[k].max);
        EXPECT_DOUBLE_EQ(ranking[k].sumAbundance, want[k].sum);
        EXPECT_EQ(ranking[k].hitCount, 0);
    }
    EXPECT_TRUE(RankKendrickGroups({}, 0, {}, 0).empty());
}

TEST_F(SeriesAssignmentTest, SearchedMemberIsFirstAtAssignmentSnElseMostAbundant) {
    struct Case {
        std::vector<double> sn;
        int want;
    };
    // Abundances 10, 20, 40 (max at index 2), 30.
    const Case cases[] = {
        {{12, 50, 50, 50}, 0}, {{3, 10, 50, 50}, 1}, {{3, 4, 5, 50}, 2}, {{3, 4, 50, 50}, 2}};
    // The scan runs from the start of the series up to its maximum. An S/N of exactly 10 is
    // enough, and a later member does not count: in the third case index 3 has S/N 50, yet the
    // maximum at index 2 is taken with S/N 5.
    for (const Case& c : cases) {
        const std::vector<KendrickRecord> block = {rec(200, 0, 10, c.sn[0]), rec(214, 0, 20, c.sn[1]),
                                                   rec(228, 0, 40, c.sn[2]), rec(242, 0, 30, c.sn[3])};
        const auto ranking = RankKendrickGroups(block, 1, {}, 0);
        EXPECT_EQ(seriesSearchIndex(block, ranking[0], 10.0), c.want);
    }
}

// Two odd and two even series; the largest abundances tie in pairs.
SpectrumRecord tiedRecord() {
    SpectrumRecord record;
    // In odd series 0 the single member that reaches S/N 10, m/z 229, lies behind the maximum, so
    // the search goes to m/z 215. The other three series are searched at their first member.
    setBlock(record, true, {rec(201, 0, 50, 2), rec(215, 0, 70, 2), rec(229, 0, 60, 12), rec(401, 1, 70)});
    setBlock(record, false, {rec(200, 0, 70), rec(214, 0, 30), rec(300, 1, 90), rec(314, 1, 20)});
    return record;
}

TEST_F(SeriesAssignmentTest, OrdinaryPassSearchesInRankingOrderAndStoresHits) {
    SpectrumRecord record = tiedRecord();
    FakeSearch search;
    search.result = 3;
    SeriesAssignmentSettings settings = seriesAssignmentDefaults();
    // The mass tolerance of the requests comes from the isotope settings, hence the 0.7 expected
    // below.
    settings.isotope.tolerancePpm = 0.7;
    runSeriesAssignment(record, settings, ranking, search.fn(), sink);
    ASSERT_EQ(search.calls.size(), 4u);
    // even 1 (90), then the 70s: odd 0, odd 1, even 0.
    const std::pair<int, int> want[] = {{0, 2}, {1, 1}, {1, 3}, {0, 0}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(search.calls[k].arraySelector, want[k].first);
        EXPECT_EQ(search.calls[k].index, want[k].second);
        EXPECT_EQ(search.calls[k].topDownOverride, 0);
        EXPECT_DOUBLE_EQ(search.calls[k].tolerancePpm, 0.7);
        EXPECT_EQ(search.calls[k].userCap1, 10000);
    }
    EXPECT_DOUBLE_EQ(search.calls[1].mz, 215.0); // max of the odd series: nothing before it at S/N 10
    ASSERT_EQ(ranking.size(), 4u);
    for (const auto& g : ranking)
        EXPECT_EQ(g.hitCount, 3);
}

TEST_F(SeriesAssignmentTest, NoHitsPassSkipsShortSeriesAndAfterTopDownOffSearchesAgain) {
    SpectrumRecord record;
    // Series of 1, 2, 3 and 4 members.
    setBlock(record, true,
             {rec(201, 0, 90), rec(301, 1, 80), rec(315, 1, 80), rec(401, 2, 70), rec(415, 2, 70),
              rec(429, 2, 70), rec(501, 3, 60), rec(515, 3, 60), rec(529, 3, 60), rec(543, 3, 60)});
    SeriesAssignmentSettings settings = seriesAssignmentDefaults();
    // With top-down off the fake still marks every record of the four series, but the ranking
    // keeps zero hits. The next pass searches again because it goes by the ranking and not by the
    // records.
    settings.topDown = false;
    FakeSearch first;
    runSeriesAssignment(record, settings, ranking, first.fn(), sink);
    EXPECT_EQ(first.calls.size(), 4u);
    for (const auto& g : ranking)
        EXPECT_EQ(g.hitCount, 0); // top-down off records nothing in the ranking

    settings.pass = SeriesPass::NoHits;
    // A series needs more members than this number: with 2, the pair is skipped and the series of
    // three and four, which start at positions 3 and 6, are searched. The requests carry the
    // top-down override although the setting is still off, and their results do reach the ranking.
    settings.minNumber = 2;
    FakeSearch again;
    runSeriesAssignment(record, settings, ranking, again.fn(), sink);
    ASSERT_EQ(again.calls.size(), 2u); // the series of three and four members
    EXPECT_EQ(again.calls[0].index, 3);
    EXPECT_EQ(again.calls[1].index, 6);
    EXPECT_EQ(again.calls[0].topDownOverride, 1);
    EXPECT_EQ(ranking[2].hitCount, 1);

    FakeSearch third; // every series now has a hit count
    runSeriesAssignment(record, settings, ranking, third.fn(), sink);
    EXPECT_TRUE(third.calls.empty());
}

TEST_F(SeriesAssignmentTest, NoHitsPassWithoutRankingAssignsNothing) {
    SpectrumRecord record = tiedRecord();
    SeriesAssignmentSettings settings = seriesAssignmentDefaults();
    // The no-hits pass does not build a ranking itself; on an empty one it makes no request. The
    // ordinary pass afterwards fills it.
    settings.pass = SeriesPass::NoHits;
    FakeSearch search;
    runSeriesAssignment(record, settings, ranking, search.fn(), sink);
    EXPECT_TRUE(search.calls.empty());

    settings.pass = SeriesPass::Ordinary;
    runSeriesAssignment(record, settings, ranking, search.fn(), sink);
    EXPECT_FALSE(ranking.empty());
}

TEST_F(SeriesAssignmentTest, DeclinedSearchRecordsNothing) {
    SpectrumRecord record = tiedRecord();
    FakeSearch search;
    // A negative result must not stop the pass: all four series are still asked.
    search.result = -1;
    std::vector<KendrickGroupRank> ranking;
    const auto stats = runSeriesAssignment(record, seriesAssignmentDefaults(), ranking, search.fn(), sink);
    EXPECT_EQ(search.calls.size(), 4u);
    for (const auto& g : ranking)
        EXPECT_EQ(g.hitCount, 0);
    EXPECT_DOUBLE_EQ(stats.rmsError, -10000.0);
}

// ---------------------------------------------------------------- statistics

TEST_F(SeriesAssignmentTest, StatisticsWithoutAssignedRecords) {
    // Without assigned records the rms error is -10000.0, which cannot be taken for a perfect fit
    // of 0. The percentages are 0 even where the total abundance is 0 and a plain division would
    // have no result.
    SpectrumRecord empty;
    auto s = seriesAssignmentStatistics(empty);
    EXPECT_DOUBLE_EQ(s.rmsError, -10000.0);
    EXPECT_DOUBLE_EQ(s.rmsOutlier, 0.0);
    EXPECT_EQ(s.numberAssigned, 0);
    EXPECT_DOUBLE_EQ(s.percentAssigned, 0.0);
    EXPECT_DOUBLE_EQ(s.percentAssignedSeries, 0.0);

    SpectrumRecord record = tiedRecord(); // abundance but nothing assigned
    s = seriesAssignmentStatistics(record);
    EXPECT_DOUBLE_EQ(s.rmsError, -10000.0);
    EXPECT_EQ(s.numberAssigned, 0);
    EXPECT_DOUBLE_EQ(s.percentAssigned, 0.0);
}

TEST_F(SeriesAssignmentTest, StatisticsOverAssignedRecords) {
    SpectrumRecord record;
    // A record counts as assigned when its hit count is not zero, so the -1 of an isotope partner
    // counts as well. The largest error keeps its sign, and the odd block is read before the even
    // one, which is why -0.4 stays ahead of 0.4.
    std::vector<KendrickRecord> odd = {rec(201, 0, 10), rec(215, 0, 30), rec(301, 1, 20)};
    std::vector<KendrickRecord> even = {rec(200, 0, 40)};
    odd[0].hitCount = 1, odd[0].ppmError = 0.3;
    odd[2].hitCount = -1, odd[2].ppmError = -0.4;
    even[0].hitCount = 5, even[0].ppmError = 0.4; // same magnitude later: does not replace
    setBlock(record, true, odd);
    setBlock(record, false, even);
    const auto s = seriesAssignmentStatistics(record);
    EXPECT_EQ(s.numberAssigned, 3);
    EXPECT_NEAR(s.rmsError, std::sqrt((0.09 + 0.16 + 0.16) / 3.0), 1e-12);
    EXPECT_DOUBLE_EQ(s.rmsOutlier, -0.4);
    // Both percentages weigh by abundance. The second leaves out series of a single member, so m/z
    // 301 and 200 take no part in it.
    EXPECT_DOUBLE_EQ(s.percentAssigned, 70.0);       // 70 of 100
    EXPECT_DOUBLE_EQ(s.percentAssignedSeries, 25.0); // 10 of the series pair's 40
}

// ---------------------------------------------------------------- isotope confirmation

TEST_F(SeriesAssignmentTest, ExpectationChecks) {
    // The smallest relative height that passes is 3.0 divided by the S/N: 0.6 at S/N 5 and 0.06 at
    // 50. It is compared with the binomial shares of 13C at 1.07 percent, which for 30 carbons are
    // about 0.724 for none and 0.23 for one. No carbon or sulfur, or an S/N of zero or below,
    // expects nothing.
    EXPECT_EQ(check_c13_isotope(30, 5.0, 3.0, 0.0), 0);  // only 0.724 passes 0.6
    EXPECT_GT(check_c13_isotope(30, 50.0, 3.0, 0.0), 0); // 0.06: one 13C (0.234) passes
    EXPECT_EQ(check_c13_isotope(0, 50.0, 3.0, 0.0), 0);
    EXPECT_EQ(check_c13_isotope(30, -1.0, 3.0, 0.0), 0); // no S/N: nothing expected
    EXPECT_EQ(check_c13_isotope(30, 0.0, 3.0, 0.0), 0);
    // Two 13C among 30 carbons have a share of 435 x 0.0107 x 0.0107 x 0.74, about 0.037: above
    // the 0.003 of S/N 1000, below the 0.06 of S/N 50.
    EXPECT_GT(check_2c13_isotope(30, 1000.0, 3.0, 0.0), 0);
    EXPECT_LE(check_2c13_isotope(30, 50.0, 3.0, 0.0), 0);
    EXPECT_GT(check_s34_isotope(1, 100.0, 3.0, 0.0), 0); // 34S 0.042 > 0.03
    EXPECT_EQ(check_s34_isotope(1, 50.0, 3.0, 0.0), 0);
    EXPECT_EQ(check_s34_isotope(0, 1000.0, 3.0, 0.0), 0);
    // The product is taken without the number of carbons: with a factor of 20 it would be about
    // 0.009 and pass the 0.003 of S/N 1000, where 0 is expected.
    EXPECT_EQ(check_s34_c13_isotope(1, 20, 10000.0, 3.0, 0.0), 1); // 3e-4 < 0.0107 x 0.0425
    EXPECT_EQ(check_s34_c13_isotope(1, 20, 1000.0, 3.0, 0.0), 0);
    EXPECT_EQ(check_s34_c13_isotope(0, 20, 10000.0, 3.0, 0.0), 0);
}

TEST_F(SeriesAssignmentTest, LocateTakesStrictlyInsideUnassignedLessAbundantNearest) {
    std::vector<KendrickRecord> block = {rec(100.5, 0, 1),  rec(99.5, 0, 1),   rec(100.2, 0, 1),
                                         rec(100.1, 0, 50), rec(100.05, 0, 1), rec(99.9, 0, 1)};
    block[4].hitCount = 1;
    struct Case {
        double target, window, limit;
        int wantCount, wantIndex;
        double wantTarget;
    };
    // The result is the number of candidates, while the index and the target are overwritten with
    // the nearest one. In the first case 100.2 and 99.9 qualify and 99.9 wins. With no candidate
    // both stay as they came in, shown by the -7 and 100.0 of the last case.
    const Case cases[] = {
        {100.0, 0.5, 10.0, 2, 5, 99.9},   // 100.5 and 99.5 at the edge; 100.1 too abundant; 100.05 assigned
        {100.0, 0.5, 100.0, 3, 3, 100.1}, // 100.1 (first of the two at 0.1) stays
        {100.0, 0.05, 10.0, 0, -7, 100.0},
    };
    // The lookup over the records by m/z gives the same (99.9 comes first by m/z, 100.1 by
    // block order: the tie at 0.1 still goes to the earlier record).
    SpectrumRecord record;
    record.kendrickOdd = sig::Array<KendrickRecord>::copyOf(block.data(), block.size());
    record.kendrickOddCount = static_cast<std::int32_t>(block.size());
    const KendrickMzIndex byMz = indexKendrickMasses(record);
    EXPECT_EQ(byMz.odd, (std::vector<std::int32_t>{1, 5, 4, 3, 2, 0}));
    for (const Case& c : cases) {
        for (const bool indexed : {false, true}) {
            double target = c.target;
            std::int32_t index = -7;
            EXPECT_EQ(indexed ? LocateKendrickMass(target, block, c.window, 6, index, c.limit, byMz.odd)
                              : LocateKendrickMass(target, block, c.window, 6, index, c.limit),
                      c.wantCount);
            EXPECT_EQ(index, c.wantIndex);
            EXPECT_DOUBLE_EQ(target, c.wantTarget);
        }
    }
}

// A monoisotopic odd series (members CnH2nNO2, assigned) and the given even block.
struct IsotopeFixture {
    SpectrumRecord record;
    std::vector<KendrickGroupRank> ranking;
    IsotopeConfirmationSettings settings = seriesAssignmentDefaults().isotope;
};

// The member's abundance of 1000 is above that of the partners the tests pass in, so it heads the
// ranking and position 0 in the calls below means this member. Its formula is given by hand, which
// lets the isotope rules run without a search.
IsotopeFixture oneMemberFixture(int carbons, int sulfurs, double sn, double mz,
                                std::vector<KendrickRecord> even) {
    IsotopeFixture f;
    KendrickRecord mono = rec(mz, 0, 1000.0, sn);
    giveHits(mono, {carbons, 2 * carbons, 1, 2, sulfurs});
    mono.dbe = 1.0;
    setBlock(f.record, true, {mono});
    setBlock(f.record, false, even);
    f.ranking = RankKendrickGroups({f.record.kendrickOdd.data(), 1}, 1,
                                   {f.record.kendrickEven.data(), f.record.kendrickEven.size()}, 1);
    return f;
}

TEST_F(SeriesAssignmentTest, ThirtyCarbonsAtSn5ExpectNoPartnerYetItsSearchRuns) {
    const double mz = 466.4629;
    const double partner = mz + 1.003354838;
    IsotopeFixture f = oneMemberFixture(30, 0, 5.0, mz, {rec(partner, 0, 300.0)});
    RecordingSink recording;
    // The member's own mark says whether a partner is expected, the partner's mark whether it was
    // found. At S/N 5 one 13C is too weak to be expected, so the first is -1, but the search does
    // not depend on that and assigns the peak.
    isotope_rules_single(f.ranking, 0, f.record, f.settings, recording);
    EXPECT_EQ(f.record.kendrickOdd[0].c13Mark, -1);
    EXPECT_EQ(f.record.kendrickEven[0].c13Mark, -99); // the search tried the member and found it
    EXPECT_DOUBLE_EQ(f.record.kendrickEven[0].confidence, 101.0);
}

TEST_F(SeriesAssignmentTest, TwoCandidatesGiveTheNearerWithCode400) {
    const double mz = 242.212553;
    const double target = mz + 1.003354838;
    // The candidates lie 0.0001 and 0.00005 from the target. The nearer one is assigned although
    // it comes second in the block; the other keeps a hit count of 0.
    IsotopeFixture f =
        oneMemberFixture(14, 0, 1000.0, mz, {rec(target + 0.0001, 0, 30.0), rec(target - 0.00005, 1, 30.0)});
    isotope_rules_single(f.ranking, 0, f.record, f.settings, sink);
    const KendrickRecord& near = f.record.kendrickEven[1];
    EXPECT_EQ(near.c13Mark, -99);
    EXPECT_EQ(near.label.rfind("#*, ", 0), 0u) << near.label;
    EXPECT_EQ(near.hitCount, -1);
    EXPECT_EQ(f.record.kendrickEven[0].hitCount, 0);
    EXPECT_EQ(f.record.kendrickOdd[0].c13Mark, 1);
}

TEST_F(SeriesAssignmentTest, S34OnlyForMembersWithSulfur) {
    for (int sulfurs : {0, 1}) {
        const double mz = 300.0;
        IsotopeFixture f = oneMemberFixture(14, sulfurs, 1000.0, mz, {});
        // The 34S partner would lie in the odd block beside the member.
        KendrickRecord s34 = rec(mz + s34Offset(f.settings), 1, 40.0);
        setBlock(f.record, true, {f.record.kendrickOdd[0], s34});
        // The ranking holds positions in the block, so it is made anew after the block was
        // replaced. The 34S peak, with abundance 40, becomes entry 1.
        f.ranking = RankKendrickGroups({f.record.kendrickOdd.data(), 2}, 2, {}, 0);
        isotope_rules_single(f.ranking, 0, f.record, f.settings, sink);
        // Without sulfur a peak at the exact 34S distance is left alone. With one, the peak is
        // assigned and -1 is also written to the ranking entry of its series, not just to the
        // record.
        EXPECT_EQ(f.record.kendrickOdd[0].s34Mark, sulfurs);
        EXPECT_EQ(f.record.kendrickOdd[1].hitCount, sulfurs ? -1 : 0);
        EXPECT_EQ(f.ranking[1].hitCount, sulfurs ? -1 : 0);
        if (sulfurs) {
            EXPECT_DOUBLE_EQ(f.record.kendrickOdd[1].confidence, 102.0);
        }
    }
}

TEST_F(SeriesAssignmentTest, MissingSnIsComputedFromNoiseNegativeSnExpectsNothing) {
    const double mz = 242.212553;
    const double partner = mz + 1.003354838;
    // S/N -1.0: not replaced, nothing expected.
    IsotopeFixture f = oneMemberFixture(14, 0, -1.0, mz, {rec(partner, 0, 30.0)});
    int noiseCalls = 0;
    // The noise function returns the level and writes the width through the pointer; the S/N is
    // then abundance minus level, divided by width. The counter shows that a negative S/N is kept
    // as it is, while 0 is read as missing.
    f.settings.noise = [&noiseCalls](double, double* width) {
        ++noiseCalls;
        *width = 2.0;
        return 100.0;
    };
    isotope_rules_single(f.ranking, 0, f.record, f.settings, sink);
    EXPECT_EQ(noiseCalls, 0);
    EXPECT_DOUBLE_EQ(f.record.kendrickOdd[0].sn, -1.0);
    EXPECT_EQ(f.record.kendrickOdd[0].c13Mark, -1);

    // S/N 0: replaced by (1000 - 100) / 2 = 450 before the test.
    IsotopeFixture g = oneMemberFixture(14, 0, 0.0, mz, {rec(partner, 0, 30.0)});
    g.settings.noise = f.settings.noise;
    isotope_rules_single(g.ranking, 0, g.record, g.settings, sink);
    EXPECT_DOUBLE_EQ(g.record.kendrickOdd[0].sn, 450.0);
    EXPECT_EQ(g.record.kendrickOdd[0].c13Mark, 1);

    // No usable noise width: the S/N stays missing and nothing is expected.
    IsotopeFixture h = oneMemberFixture(14, 0, 0.0, mz, {});
    // A width of 0 cannot serve as the divisor, so the S/N has to stay 0 instead of turning
    // infinite.
    h.settings.noise = [](double, double* width) {
        *width = 0.0;
        return 0.0;
    };
    isotope_rules_single(h.ranking, 0, h.record, h.settings, sink);
    EXPECT_DOUBLE_EQ(h.record.kendrickOdd[0].sn, 0.0);
    EXPECT_EQ(h.record.kendrickOdd[0].c13Mark, -1);
}

// ---------------------------------------------------------------- end to end

// The commands' member search: the series calculator's defaults, the search, the outcome and
// the assignment to the whole series.
SeriesMemberSearchFn realSearch(int& calls) {
    // The counter is taken by reference and must outlive the returned function. The settings are
    // built anew for each call, so one call hands nothing to the next except through the record
    // and the counter.
    return [&calls](const SeriesMemberSearch& q, SpectrumRecord& record) {
        ++calls;
        const FormulaSearchSettings formula = seriesCalculatorDefaults();
        HitAssignmentOptions options;
        for (std::size_t k = 0; k < options.userMasses.size(); ++k)
            options.userMasses[k] = formula.user[k].mass;
        SilentSink silent;
        return searchAndAssignMember(formula, options, q, record, silent);
    };
}

TEST_F(SeriesAssignmentTest, EndToEndSeriesAndItsC13PartnerSeries) {
    // CnH2nNO2 anions, n = 14..22 (odd block), and their 13C partners at natural height
    // (even block), all at 1 ppm or better.
    SpectrumRecord record;
    std::vector<PeakRecord> peaks;
    for (int n = 14; n <= 22; ++n) {
        // C14 H28 N O2 with one extra electron is 242.212553; each step adds one CH2. The height
        // is a parabola with its top at n = 18 and 0.68 of it at both ends.
        const double mz = 242.212553 + (n - 14) * 14.01565006446;
        const double height = 1.0e6 * (1.0 - 0.02 * (n - 18) * (n - 18));
        PeakRecord mono;
        // Only the monoisotopic peaks are moved, by 0.3 ppm. The partners sit at their exact m/z,
        // so nine records have an error of 0.3 and nine of 0, which makes the rms error about
        // 0.21.
        mono.mz = mz * (1.0 + 0.3e-6);
        mono.abundance = height;
        mono.sn = height / 100.0;
        peaks.push_back(mono);
        PeakRecord partner;
        partner.mz = mz + 1.003354838;
        partner.abundance = height * n * 0.0107 / 0.9893;
        partner.sn = partner.abundance / 100.0;
        peaks.push_back(partner);
    }
    record.peaks = sig::Array<PeakRecord>::copyOf(peaks.data(), peaks.size());
    record.peakCount = static_cast<std::int32_t>(peaks.size());
    KendrickSeries series;
    ASSERT_EQ(runKendrickAnalysis(record, KendrickSettings{}, series), 0);
    ASSERT_EQ(record.kendrickOddCount, 9);
    ASSERT_EQ(record.kendrickEvenCount, 9);

    int calls = 0;
    const auto stats =
        runSeriesAssignment(record, seriesAssignmentDefaults(), ranking, realSearch(calls), sink);
    EXPECT_EQ(calls, 1); // the partner series is not searched again
    for (std::size_t i = 0; i < 9; ++i) {
        const KendrickRecord& mono = record.kendrickOdd[i];
        EXPECT_DOUBLE_EQ(mono.confidence, 100.0);
        EXPECT_EQ(mono.label.rfind(",", 0), 0u) << mono.label;
        EXPECT_EQ(mono.hits[0], 14 + static_cast<int>(i));
        EXPECT_EQ(mono.hits[1], 28 + 2 * static_cast<int>(i));
        const KendrickRecord& partner = record.kendrickEven[i];
        EXPECT_DOUBLE_EQ(partner.confidence, 101.0);
        EXPECT_EQ(partner.hitCount, -1);
        EXPECT_EQ(partner.label.rfind("#", 0), 0u) << partner.label;
        // Index 0 counts 12C and index 6 counts 13C, so a partner has one carbon fewer at index 0
        // than its member.
        EXPECT_EQ(partner.hits[0], 13 + static_cast<int>(i));
        EXPECT_EQ(partner.hits[6], 1);
        EXPECT_NEAR(partner.ppmError, 0.0, 0.01);
    }
    // c13Mark -99 on the partner found; the search starts from the most abundant member (n 18).
    int partnerMarks = 0;
    for (std::size_t i = 0; i < 9; ++i)
        partnerMarks += record.kendrickEven[i].c13Mark == -99 ? 1 : 0;
    // The mark is set on the peak that the isotope search itself hit; the other eight partners got
    // their formula through the series, without this mark.
    EXPECT_EQ(partnerMarks, 1);
    EXPECT_EQ(record.kendrickEven[4].c13Mark, -99);
    ASSERT_EQ(ranking.size(), 2u);
    EXPECT_EQ(ranking[0].odd, 1);
    EXPECT_EQ(ranking[0].hitCount, 1);
    EXPECT_EQ(ranking[1].hitCount, -1);

    EXPECT_EQ(stats.numberAssigned, 18);
    EXPECT_NEAR(stats.rmsError, std::sqrt(9 * 0.09 / 18.0), 0.02);
    EXPECT_NEAR(stats.rmsOutlier, 0.3, 0.02);
    EXPECT_DOUBLE_EQ(stats.percentAssigned, 100.0);
    EXPECT_DOUBLE_EQ(stats.percentAssignedSeries, 100.0);
}

TEST_F(SeriesAssignmentTest, ASeriesRunningIntoNegativeCountsKeepsOnlyTheFormulasThatCanExist) {
    // A peak list whose C8 H3 O6 anion (even block) has a CH2 series of five members, two
    // below and two above it: one step down C7 H1 O6 can exist, two steps down C6 H-1 O6
    // cannot. The members below are too weak to be searched (S/N under the assignment S/N).
    const double mC = 12.0, mH = 1.00782503207, mO = 15.99491461956, electron = 0.00054857990946;
    // An anion carries one electron more than the neutral formula, hence the added electron mass.
    // A negative count is accepted, which gives the m/z for the formula that cannot exist.
    const auto anion = [&](int c, int h, int o) { return c * mC + h * mH + o * mO + electron; };
    struct Member {
        int c, h;
        double abundance, sn;
    };
    // C8 H3 O6 is the most abundant and the first with S/N 10 or more, so it is the one searched.
    // Its formula is then carried along the series by CH2 steps: hydrogen 3 becomes 1 one step
    // down and -1 two steps down.
    const Member members[] = {{6, -1, 0.7e6, 5.0},
                              {7, 1, 0.85e6, 5.0},
                              {8, 3, 1.0e6, 100.0},
                              {9, 5, 0.85e6, 85.0},
                              {10, 7, 0.7e6, 70.0}};
    SpectrumRecord record;
    std::vector<PeakRecord> peaks;
    for (const Member& m : members) {
        PeakRecord p;
        p.mz = anion(m.c, m.h, 6) * (1.0 + 0.2e-6);
        p.abundance = m.abundance;
        p.sn = m.sn;
        peaks.push_back(p);
    }
    record.peaks = sig::Array<PeakRecord>::copyOf(peaks.data(), peaks.size());
    record.peakCount = static_cast<std::int32_t>(peaks.size());
    KendrickSeries series;
    ASSERT_EQ(runKendrickAnalysis(record, KendrickSettings{}, series), 0);
    ASSERT_EQ(record.kendrickEvenCount, 5);
    ASSERT_EQ(record.kendrickOddCount, 0);

    int calls = 0;
    const auto stats =
        runSeriesAssignment(record, seriesAssignmentDefaults(), ranking, realSearch(calls), sink);
    EXPECT_EQ(calls, 1);
    for (std::size_t i = 0; i < std::size(members); ++i) {
        const KendrickRecord& r = record.kendrickEven[i];
        SCOPED_TRACE(r.mz);
        // This check and the label check also cover the member without a formula; what follows the
        // branch applies to the four that have one.
        for (const int count : std::vector<int>(r.hits.begin(), r.hits.end()))
            EXPECT_GE(count, 0);
        EXPECT_EQ(r.label.find('-'), std::string::npos) << r.label;
        if (members[i].h < 0) {
            EXPECT_EQ(r.hitCount, 0);
            EXPECT_EQ(r.label, "No Hit");
            continue;
        }
        std::vector<int> expected(KendrickRecord::kHitElementCount, 0);
        expected[0] = members[i].c;
        expected[1] = members[i].h;
        expected[3] = 6;
        EXPECT_EQ(std::vector<int>(r.hits.begin(), r.hits.end()), expected);
        EXPECT_NE(r.hitCount, 0);
        EXPECT_NEAR(r.theoreticalMz, anion(members[i].c, members[i].h, 6), 1e-6);
        EXPECT_NEAR(r.ppmError, 0.2, 0.01);
    }
    EXPECT_EQ(stats.numberAssigned, 4);
}

// ---------------------------------------------------------------- searches made ahead on the pool

// seriesCount CH2 series of ten [M-H]- members (CcHhOoNn, DBE 0-10) within 0.3 ppm, each
// member with its 13C peak at natural height (every fourth series only its 13C peaks, which
// the no-hits pass assigns), and a stray peak of no formula every third series; analysed
// into Kendrick blocks.
SpectrumRecord syntheticSpectrum(int seriesCount) {
    const double mH = 1.00782503207, mN = 14.0030740048, mO = 15.99491461956, c13 = 1.00335483507;
    // A fixed start value and a local generator give the same spectrum in every run. Each draw
    // moves the state on, so adding, dropping or reordering draws below changes the peaks after
    // it.
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    const auto next = [&state]() {
        // Unsigned arithmetic wraps at 64 bits by definition. The shift by 11 leaves 53 bits, as
        // many as a double holds exactly, so the quotient is at least 0 and below 1.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
    };
    const auto pick = [&next](int lo, int hi) {
        // Both ends can occur: pick(0, 1) scales to just under 2 and cuts down to 0 or 1. The
        // factor below 1 keeps rounding from reaching hi + 1.
        return lo + static_cast<int>(next() * (hi - lo + 1) * 0.999999);
    };
    std::vector<PeakRecord> peaks;
    for (int s = 0; s < seriesCount; ++s) {
        const int c0 = pick(8, 30), o = pick(1, 8), n = pick(0, 1), dbe = pick(0, 10);
        const double height = 1.0e5 + 1.0e6 * next();
        for (int k = 0; k < 10; ++k) {
            const int c = c0 + k;
            // Hydrogen count of the neutral molecule for this DBE, less the one lost as a proton:
            // C14, one N and DBE 1 give 28 + 2 + 1 - 2 - 1 = 28.
            const int h = 2 * c + 2 + n - 2 * dbe - 1;
            const double mz = 12.0 * c + h * mH + n * mN + o * mO + kFormulaElectronMass;
            const double d = (k - 4.5) / 4.5;
            PeakRecord mono;
            mono.mz = mz * (1.0 + (next() - 0.5) * 0.6e-6);
            mono.abundance = height * (1.0 - 0.5 * d * d);
            mono.sn = mono.abundance / 1000.0;
            // The monoisotopic peak is built even when it is left out, since the partner's height
            // comes from it and its draw keeps the sequence in step.
            if (s % 4 != 1)
                peaks.push_back(mono);
            PeakRecord partner;
            partner.mz = (mz + c13) * (1.0 + (next() - 0.5) * 0.6e-6);
            partner.abundance = mono.abundance * c * 0.0107 / 0.9893;
            partner.sn = partner.abundance / 1000.0;
            peaks.push_back(partner);
        }
        if (s % 3 == 0) {
            PeakRecord stray;
            stray.mz = 200.0 + 600.0 * next() + 0.45;
            stray.abundance = 2.0e5 * next() + 1.0e4;
            stray.sn = stray.abundance / 1000.0;
            peaks.push_back(stray);
        }
    }
    // The series overlap and the strays fall anywhere from 200.45 to 800.45, so the list is out of
    // m/z order until here.
    std::sort(peaks.begin(), peaks.end(),
              [](const PeakRecord& a, const PeakRecord& b) { return a.mz < b.mz; });
    SpectrumRecord record;
    record.peaks = sig::Array<PeakRecord>::copyOf(peaks.data(), peaks.size());
    record.peakCount = static_cast<std::int32_t>(peaks.size());
    KendrickSeries series;
    runKendrickAnalysis(record, KendrickSettings{}, series);
    return record;
}

// A record whose blocks are copies of the source's, not shared with it.
SpectrumRecord blockCopy(const SpectrumRecord& source) {
    SpectrumRecord record;
    // Assigning the arrays would share them, and the formulas of the first run would then be
    // present when the next one starts. The peaks are left out; the passes here work on the
    // blocks.
    record.kendrickOdd = source.kendrickOdd.clone();
    record.kendrickEven = source.kendrickEven.clone();
    record.kendrickOddCount = source.kendrickOddCount;
    record.kendrickEvenCount = source.kendrickEvenCount;
    return record;
}

// Doubles are compared without a tolerance, since a search made ahead must give the very same
// result. A failed ASSERT leaves just this function, and the calling test goes on.
void expectSameBlocks(const SpectrumRecord& a, const SpectrumRecord& b) {
    ASSERT_EQ(a.kendrickOddCount, b.kendrickOddCount);
    ASSERT_EQ(a.kendrickEvenCount, b.kendrickEvenCount);
    for (const bool odd : {true, false}) {
        const auto& x = odd ? a.kendrickOdd : a.kendrickEven;
        const auto& y = odd ? b.kendrickOdd : b.kendrickEven;
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            SCOPED_TRACE(testing::Message() << (odd ? "odd " : "even ") << i);
            const KendrickRecord& p = x[i];
            const KendrickRecord& q = y[i];
            EXPECT_EQ(p.hitCount, q.hitCount);
            EXPECT_EQ(p.series, q.series);
            EXPECT_EQ(p.isotopeCode, q.isotopeCode);
            EXPECT_EQ(p.dbe, q.dbe);
            EXPECT_EQ(p.theoreticalMz, q.theoreticalMz);
            EXPECT_EQ(p.confidence, q.confidence);
            EXPECT_EQ(p.mz, q.mz);
            EXPECT_EQ(p.label, q.label);
            EXPECT_EQ(p.formula, q.formula);
            EXPECT_EQ(std::vector<int>(p.hits.begin(), p.hits.end()),
                      std::vector<int>(q.hits.begin(), q.hits.end()));
            EXPECT_EQ(p.sn, q.sn);
            EXPECT_EQ(p.ppmError, q.ppmError);
            EXPECT_EQ(p.c13Mark, q.c13Mark);
            EXPECT_EQ(p.c13x2Mark, q.c13x2Mark);
            EXPECT_EQ(p.s34Mark, q.s34Mark);
            EXPECT_EQ(p.s34c13Mark, q.s34c13Mark);
        }
    }
}

// The ordinary pass and then the no-hits pass (the ranking of the first) on a copy of
// source; `ahead` sets the member limits, so that the pass searches ahead on the pool.
struct PassOutcome {
    SpectrumRecord record;
    std::vector<KendrickGroupRank> ranking;
    SeriesAssignmentStatistics ordinary, noHits;
    RecordingSink sink;
    int searchedAhead = 0;
};

void runBothPasses(const SpectrumRecord& source, bool ahead, PassOutcome& out) {
    out.record = blockCopy(source);
    const FormulaSearchSettings formula = seriesCalculatorDefaults();
    HitAssignmentOptions options;
    for (std::size_t k = 0; k < options.userMasses.size(); ++k)
        options.userMasses[k] = formula.user[k].mass;
    const SeriesMemberSearchFn search = [&](const SeriesMemberSearch& q, SpectrumRecord& record) {
        // A request with searched set already carries the result of the formula search. The same
        // assignment function is called either way, so the count is the one trace of how the
        // result was made.
        out.searchedAhead += q.searched != nullptr ? 1 : 0;
        return searchAndAssignMember(formula, options, q, record, out.sink);
    };
    SeriesAssignmentSettings settings = seriesAssignmentDefaults();
    // The limits must be the settings the callback searches with, or the results made ahead would
    // belong to another search.
    if (ahead)
        settings.memberLimits = formula;
    out.ordinary = runSeriesAssignment(out.record, settings, out.ranking, search, out.sink);
    // The second pass uses the ranking left by the first: series with hits are passed over and
    // those still at 0 may be tried again.
    settings.pass = SeriesPass::NoHits;
    out.noHits = runSeriesAssignment(out.record, settings, out.ranking, search, out.sink);
}

void expectSameStatistics(const SeriesAssignmentStatistics& a, const SeriesAssignmentStatistics& b) {
    EXPECT_EQ(a.rmsError, b.rmsError);
    EXPECT_EQ(a.rmsOutlier, b.rmsOutlier);
    EXPECT_EQ(a.percentAssigned, b.percentAssigned);
    EXPECT_EQ(a.percentAssignedSeries, b.percentAssignedSeries);
    EXPECT_EQ(a.numberAssigned, b.numberAssigned);
}

TEST_F(SeriesAssignmentTest, SearchesMadeAheadOnThePoolGiveTheRecordOfTheSearchesMadeOneByOne) {
    // 120 series of twenty peaks are 2400; 30 series lack their ten monoisotopic peaks and 40
    // strays come in, which makes 2140.
    const SpectrumRecord source = syntheticSpectrum(120);
    ASSERT_GT(source.kendrickOddCount + source.kendrickEvenCount, 2000);
    PassOutcome oneByOne;
    runBothPasses(source, false, oneByOne);
    EXPECT_EQ(oneByOne.searchedAhead, 0);
    EXPECT_GT(oneByOne.ordinary.numberAssigned, 1500);
    EXPECT_GT(oneByOne.noHits.numberAssigned, oneByOne.ordinary.numberAssigned); // the no-hits pass adds some

    // Each worker count starts from a new copy of the same source and is compared with the run
    // that had no member limits set.
    for (const int workers : thr::kTestedWorkerCounts) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        PassOutcome ahead;
        {
            const thr::ScopedProcessorCount processors(workers);
            runBothPasses(source, true, ahead);
        }
        // One worker: every member is searched in its turn.
        if (workers > 1) {
            EXPECT_GT(ahead.searchedAhead, 100);
        } else {
            EXPECT_EQ(ahead.searchedAhead, 0);
        }
        expectSameBlocks(ahead.record, oneByOne.record);
        expectSameStatistics(ahead.ordinary, oneByOne.ordinary);
        expectSameStatistics(ahead.noHits, oneByOne.noHits);
        ASSERT_EQ(ahead.ranking.size(), oneByOne.ranking.size());
        for (std::size_t k = 0; k < ahead.ranking.size(); ++k)
            EXPECT_EQ(ahead.ranking[k].hitCount, oneByOne.ranking[k].hitCount) << k;
        // Messages are compared by number and position, so work done ahead must not report out of
        // turn.
        ASSERT_EQ(ahead.sink.messages.size(), oneByOne.sink.messages.size());
        for (std::size_t m = 0; m < ahead.sink.messages.size(); ++m)
            ASSERT_EQ(ahead.sink.messages[m].text, oneByOne.sink.messages[m].text) << m;
        EXPECT_EQ(ahead.sink.progressReports, oneByOne.sink.progressReports);
    }
}

TEST_F(SeriesAssignmentTest, MembersWhoseToleranceReachesOneDaltonAreSearchedInTheirTurn) {
    // At 3000 ppm the members from m/z 333.4 up would ask the 1 Da question.
    SpectrumRecord record = tiedRecord();
    SeriesAssignmentSettings settings = seriesAssignmentDefaults();
    // Of the four requests, m/z 300, 215 and 200 have tolerances of 0.9, 0.645 and 0.6 Da and come
    // with a result; m/z 401 has 1.203 Da and comes without one.
    settings.isotope.tolerancePpm = 3000.0;
    settings.memberLimits = seriesCalculatorDefaults();
    settings.memberLimits->maxIterations = 50;
    std::vector<std::pair<double, bool>> calls;
    FakeSearch fake;
    const SeriesMemberSearchFn assign = fake.fn();
    const SeriesMemberSearchFn search = [&](const SeriesMemberSearch& q, SpectrumRecord& r) {
        calls.emplace_back(q.mz, q.searched != nullptr);
        if (q.searched != nullptr) {
            // The search is repeated with the record as it stands at this moment. Equality shows
            // that what earlier series wrote to the record did not make the prepared result
            // outdated.
            EXPECT_TRUE(*q.searched == searchBestFormula(*settings.memberLimits, seriesMemberRequest(q, r)))
                << q.mz;
        }
        return assign(q, r);
    };
    // With one worker nothing is searched ahead, and the expectation below would fail for three of
    // the four requests.
    const thr::ScopedProcessorCount processors(4);
    runSeriesAssignment(record, settings, ranking, search, sink);
    ASSERT_EQ(calls.size(), 4u);
    for (const auto& [mz, searched] : calls)
        EXPECT_EQ(searched, mz * 3000.0 / 1e6 < 1.0) << mz;
}

} // namespace
