/*
 * Checks how calibrant entries become marks on a spectrum's peaks, first through the combined
 * merge and then one step at a time. An entry pairs a peak index with a theoretical m/z, and a
 * value of zero or below means that nothing is assigned. Empties are dropped, the rest are sorted
 * by peak and the first entry of a peak is kept, so the order in which entries are handed over
 * decides which one wins. The CH2 ladder and the homologue helper are tested on their own.
 */
#include "formula/quick_calibration.h"

#include <gtest/gtest.h>

#include <vector>

#include "formula/element_table.h"
#include "spectrum/spectrum_record.h"

namespace {

class QuickCalibration : public ::testing::Test {
protected:
    void SetUp() override { LoadElementValues(); }
};

TEST_F(QuickCalibration, LadderRunsUpToTheTopInclusive) {
    struct Case {
        double top;
        std::vector<double> rungs;
    };
    // A rung equal to the top is kept: 300 plus twice 14.01565006446 is 328.03130012892, so a top
    // of 328.03 stops one rung earlier. A top below the start gives an empty ladder, not the start
    // alone.
    const std::vector<Case> cases = {
        {330.0, {300.0, 314.01565006446, 328.03130012892}},
        {328.03130012892, {300.0, 314.01565006446, 328.03130012892}},
        {328.03, {300.0, 314.01565006446}},
        {300.0, {300.0}},
        {299.9, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> ladder = ch2Ladder(300.0, c.top);
        ASSERT_EQ(ladder.size(), c.rungs.size()) << c.top;
        for (std::size_t i = 0; i < ladder.size(); ++i)
            EXPECT_NEAR(ladder[i], c.rungs[i], 1e-9) << c.top;
    }
}

TEST_F(QuickCalibration, HomologueWithinFourteen) {
    const double ch2 = ExactCh2Mass();
    struct Case {
        double above; // measured minus base
        double expected;
    };
    // The base moves by whole CH2 steps, not to the nearest homologue: 13.99 above stays at 300
    // although 314.0157 is much closer, and 14.02 takes one step. Negative distances mirror this.
    const std::vector<Case> cases = {
        {13.99, 300.0},  {14.02, 300.0 + ch2},  {0.0, 300.0},
        {-13.99, 300.0}, {-14.02, 300.0 - ch2}, {3 * ch2 + 0.001, 300.0 + 3 * ch2},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ch2HomologueNear(300.0 + c.above, 300.0), c.expected, 1e-9) << c.above;
}

CalibrantRecord entry(int peak, double theoretical) {
    CalibrantRecord e;
    e.peakIndex = peak;
    e.theoreticalMz = theoretical;
    return e;
}

TEST_F(QuickCalibration, MergeSortsByPeakKeepsTheFirstOfOnePeakAndDropsUnassigned) {
    // The table's entries (5, 2) first, then the series (7, 2, 3 unassigned, 0).
    const std::vector<CalibrantRecord> merged =
        mergeCalibrants({entry(5, 500.0), entry(2, 200.0), entry(7, 700.0), entry(2, 214.0), entry(3, -1.0),
                         entry(0, 100.0)});
    ASSERT_EQ(merged.size(), 4u);
    const std::vector<int> peaks = {0, 2, 5, 7};
    for (std::size_t i = 0; i < merged.size(); ++i)
        EXPECT_EQ(merged[i].peakIndex, peaks[i]);
    EXPECT_DOUBLE_EQ(merged[1].theoreticalMz, 200.0); // the table's entry stays
}

} // namespace

namespace {

TEST(QuickCalibrationSteps, EmptiesGoSortKeepsOrderAndTheFirstOfAPeakStays) {
    std::vector<CalibrantRecord> entries = {entry(5, 500.0), entry(2, 200.0), entry(7, 0.0),
                                            entry(2, 214.0), entry(1, -1.0),  entry(5, 514.0)};
    EXPECT_EQ(RemoveEmptyCalibrants(entries), 4);
    // Four entries are left, on peaks 5, 2, 2 and 5. The sort must be stable: 200.0 has to stay
    // ahead of 214.0, because the duplicate step keeps the first entry of a peak.
    SortCalibrantArrayIndex(entries, 4);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].theoreticalMz, 200.0);
    EXPECT_EQ(entries[1].theoreticalMz, 214.0);
    EXPECT_EQ(RemoveDuplicateCalibrants(entries), 2);
    EXPECT_EQ(entries[0].theoreticalMz, 200.0);
    EXPECT_EQ(entries[1].theoreticalMz, 500.0);

    // Sorting only the first k leaves the rest where it is.
    std::vector<CalibrantRecord> partial = {entry(3, 1.0), entry(1, 1.0), entry(0, 1.0)};
    SortCalibrantArrayIndex(partial, 2);
    EXPECT_EQ(partial[0].peakIndex, 1);
    EXPECT_EQ(partial[2].peakIndex, 0);
}

TEST(QuickCalibrationSteps, MarksOnTheRecord) {
    SpectrumRecord record;
    record.peaks = sig::Array<PeakRecord>::zeros(4);
    record.peakCount = 4;
    record.calibrantCount = 9;
    for (int i = 0; i < 4; ++i) {
        record.peaks[i].calibrantFlag = i % 2;
        record.peaks[i].calibrantNumber = 5;
        record.peaks[i].theoreticalMz = 100.0 + i;
    }
    SpectrumRecord cleared = record;
    // A copied record shares its peak array with the source, so the clear would otherwise also
    // reset the marks that the assignment below starts from.
    cleared.peaks = sig::Array<PeakRecord>::copyOf(record.peaks.data(), record.peaks.size());
    ClearCalibrantsFromSpectrum(cleared);
    EXPECT_EQ(cleared.peaks[1].calibrantNumber, -1);
    EXPECT_EQ(cleared.peaks[0].calibrantNumber, 5); // not flagged: untouched
    EXPECT_EQ(cleared.calibrantCount, 9);

    // Peak 9 lies outside the four peaks and is skipped, so two are counted, but the numbers are
    // positions in the given array: peak 0 gets 2, not 1. Flags from before are wiped, and
    // renumbering then closes the gap in peak order.
    EXPECT_EQ(AssignPeaklistAsCalibrantsFromCalibrantArray(record,
                                                           {entry(2, 214.0), entry(9, 1.0), entry(0, 200.0)}),
              2);
    EXPECT_EQ(record.peaks[2].calibrantNumber, 0);
    EXPECT_EQ(record.peaks[0].calibrantNumber, 2);
    EXPECT_EQ(record.peaks[0].theoreticalMz, 200.0);
    EXPECT_EQ(record.peaks[1].calibrantFlag, 0);
    EXPECT_EQ(record.peaks[1].theoreticalMz, -1.0);
    EXPECT_EQ(RenumberAndCountCalibrantList(record), 2);
    EXPECT_EQ(record.peaks[0].calibrantNumber, 0);
    EXPECT_EQ(record.calibrantCount, 2);

    EraseAllCalibrants(record);
    EXPECT_EQ(record.calibrantCount, 0);
    EXPECT_EQ(record.peaks[2].calibrantFlag, 0);
    record.calibrantPeakIndexCount = 3;
    UnMarkandResetCalibrantsInPeaklist(record);
    EXPECT_EQ(record.calibrantPeakIndexCount, 0);
    record.calibrants = sig::Array<CalibrantRecord>::zeros(2);
    ReleaseCalibrantArray(record);
    EXPECT_TRUE(record.calibrants.empty());
}

TEST(QuickCalibrationSteps, IndexTextAndLadderMerge) {
    SpectrumRecord record;
    std::vector<std::int64_t> indexes(21);
    for (int i = 0; i < 21; ++i)
        indexes[i] = i;
    record.calibrantPeakIndexes = sig::Array<std::int64_t>::copyOf(indexes.data(), indexes.size());
    record.calibrantPeakIndexCount = 21;
    // A line break follows the twentieth index and also the last, shorter line.
    EXPECT_EQ(calibrantIndexesText(record), "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 \n20 \n");
    record.calibrantPeakIndexCount = 0;
    EXPECT_EQ(calibrantIndexesText(record), "");

    // 300.0 is in both lists and appears once; 290.0, below the ladder, is kept.
    EXPECT_EQ(mergeLadderWithTable({300.0, 314.0}, {320.0, 300.0, -1.0, 0.0, 290.0}),
              (std::vector<double>{290.0, 300.0, 314.0, 320.0}));
}

} // namespace
