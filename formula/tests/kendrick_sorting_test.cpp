/*
 * The tests check how Kendrick records are sorted and then grouped into series of masses lying
 * whole CH2 steps apart. Sorting orders by KMD, Z* and m/z; the pairwise check decides whether two
 * records fit; series sorting writes a series number into each record and merges series that
 * belong together. The nominal-mass check reads those numbers, so it is called after series
 * sorting.
 */
#include "formula/kendrick_sorting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Sets series to -1, which is no valid series number, so a record that was never assigned stands
// out.
KendrickRecord rec(std::int32_t kmd, std::int32_t zStar, double mz) {
    KendrickRecord r;
    r.kmdMilli = kmd;
    r.zStar = zStar;
    r.mz = mz;
    r.series = -1;
    return r;
}

constexpr double kCh2 = 14.015650064;

TEST(KendrickSorting, SortKendrickOrdersByKmdThenZStarDescendingThenMz) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Four records share KMD 100, three of them with Z* -10, so each later sort key has ties to
    // settle. The NaN must end up behind the numbers of its own group, yet ahead of Z* -12.
    std::vector<KendrickRecord> block = {rec(101, -10, 300.0), rec(100, -12, 400.0), rec(100, -10, 500.0),
                                         rec(100, -10, nan),   rec(100, -10, 450.0), rec(-5, -1, 900.0)};
    SortKendrick(block);
    const std::vector<double> mz = {900.0, 450.0, 500.0, nan, 400.0, 300.0};
    for (std::size_t i = 0; i < mz.size(); ++i) {
        SCOPED_TRACE(i);
        // NaN is unequal to itself, so EXPECT_EQ would fail even with the record in the right
        // place.
        if (std::isnan(mz[i]))
            EXPECT_TRUE(std::isnan(block[i].mz));
        else
            EXPECT_EQ(block[i].mz, mz[i]);
    }
    EXPECT_LT(compar(rec(100, -3, 1.0), rec(101, -1, 1.0)), 0);
    EXPECT_LT(compar(rec(100, -3, 1.0), rec(100, -4, 0.5)), 0); // Z* descending before m/z
    EXPECT_EQ(compar(rec(100, -3, 1.0), rec(100, -3, 1.0)), 0);
}

TEST(KendrickSorting, SortKendrickSortsBothBlocksOfARecord) {
    SpectrumRecord record;
    const std::vector<KendrickRecord> even = {rec(5, -1, 10.0), rec(4, -1, 20.0)};
    const std::vector<KendrickRecord> odd = {rec(9, -1, 10.0), rec(8, -1, 20.0),
                                             rec(1, -1, 30.0)}; // beyond the count: stays
    record.kendrickEven = sig::Array<KendrickRecord>::copyOf(even.data(), even.size());
    record.kendrickEvenCount = 2;
    record.kendrickOdd = sig::Array<KendrickRecord>::copyOf(odd.data(), odd.size());
    // The array holds three records but the count covers two. Sorting the whole array would move
    // KMD 1 to the front.
    record.kendrickOddCount = 2;
    SortKendrick(record);
    EXPECT_EQ(record.kendrickEven[0].kmdMilli, 4);
    EXPECT_EQ(record.kendrickOdd[0].kmdMilli, 8);
    EXPECT_EQ(record.kendrickOdd[2].kmdMilli, 1);
}

TEST(KendrickSorting, NeighboursFitByKmdZStarAndWholeCh2Steps) {
    // 0.4 ppm and 0.6 ppm of the larger mass (328.0313...) off two CH2 steps.
    const double larger = 300.0 + 2 * kCh2;
    struct Case {
        KendrickRecord b;
        double tolerance;
        bool fits;
    };
    // Each case is compared with KMD 100, Z* -10, m/z 300. At about 328.03, 0.5 ppm is roughly
    // 0.00016, so a deviation of 0.4 ppm passes and 0.6 ppm does not.
    const Case cases[] = {
        {rec(100, -10, 300.0 + kCh2), 0.5, true},
        {rec(100, -10, larger + 0.4e-6 * larger), 0.0, true}, // 0 is not a tolerance: 0.5 ppm
        {rec(100, -10, larger + 0.6e-6 * larger), 0.5, false},
        {rec(100, -10, larger + 0.6e-6 * larger), 1.0, true},
        {rec(100, -10, larger + 0.6e-6 * larger), 2.0, false}, // 2 is outside: 0.5 ppm
        {rec(100, -10, 307.0), 1.9, false},                    // half a step
        {rec(101, -10, 300.0 + kCh2), 0.5, false},             // KMD 1 apart
        {rec(100, -11, 300.0 + kCh2), 0.5, false},             // Z* differs
        {rec(100, -10, std::numeric_limits<double>::infinity()), 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b.mz);
        EXPECT_EQ(Check_KMD_flags(rec(100, -10, 300.0), c.b, c.tolerance), c.fits);
    }
    // Values outside the open range from 0 to 2 fall back to 0.5; those inside are used unchanged.
    EXPECT_EQ(kmdSortingTolerance(-1.0), 0.5);
    EXPECT_EQ(kmdSortingTolerance(1.5), 1.5);
}

TEST(KendrickSorting, SeriesStartAtEveryMissAndMergeWhenFirstMembersFit) {
    // 300 | 307 | 314.0157 328.0313 | 335 (KMD step) | 342.05 (Z* change)
    std::vector<KendrickRecord> block = {rec(100, -10, 300.0),
                                         rec(100, -10, 307.0),
                                         rec(100, -10, 300.0 + kCh2),
                                         rec(100, -10, 300.0 + 2 * kCh2),
                                         rec(101, -10, 300.0 + 3 * kCh2),
                                         rec(101, -9, 300.0 + 4 * kCh2)};
    // 307 is half a step from 300 and opens a second series. 314.0157 misses 307 and opens
    // another, which 328.0313 joins. Its first member lies one step from 300, so that series
    // merges into series 0.
    EXPECT_EQ(KMD_Series_Sorting(block, 0.5), 4);
    // The numbers stay gapless after the merge: the records following the merged series get 2 and
    // 3, matching the returned count of 4.
    const std::vector<std::int32_t> series = {0, 1, 0, 0, 2, 3};
    for (std::size_t i = 0; i < series.size(); ++i)
        EXPECT_EQ(block[i].series, series[i]) << i;

    // An empty block is valid input and yields no series.
    std::vector<KendrickRecord> none;
    EXPECT_EQ(KMD_Series_Sorting(none, 0.5), 0);
}

TEST(KendrickSorting, SeriesSharingANominalMassAreNotMerged) {
    // {300, 314.0157} | {307} | {314.01566}: the last fits 300 by one step but shares the
    // nominal mass 314 with the first series.
    std::vector<KendrickRecord> block = {rec(100, -10, 300.0), rec(100, -10, 300.0 + kCh2),
                                         rec(100, -10, 307.0), rec(100, -10, 300.0 + kCh2 + 1e-5)};
    // 307 stands between the others so that the last record misses its predecessor and opens its
    // own series. Its deviation of 1e-5 is only about 0.03 ppm, well within tolerance, so the
    // shared nominal mass alone prevents the merge.
    EXPECT_EQ(KMD_Series_Sorting(block, 0.5), 3);
    EXPECT_EQ(block[1].series, 0);
    EXPECT_EQ(block[2].series, 1);
    EXPECT_EQ(block[3].series, 2);
    EXPECT_TRUE(Check_series_for_same_nominal_mass(block, 0, 2));
    // Series 0 holds the nominal masses 300 and 314 and series 1 only 307, so these two do not
    // collide.
    EXPECT_FALSE(Check_series_for_same_nominal_mass(block, 0, 1));
}

} // namespace
