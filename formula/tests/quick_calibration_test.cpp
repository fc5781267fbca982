#include "formula/quick_calibration.h"

#include <gtest/gtest.h>

#include <vector>

#include "formula/element_table.h"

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
