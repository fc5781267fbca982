// Transient segmentation arithmetic: segment counts against the worked cases, the rings'
// choices, segment file names, the centre of frequency and the apex against numpy
// (np.polyfit through the three points; the weighted mean over the points at or above the
// threshold), pinned below.
#include "transform/segmentation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Segmentation, CountsOfSegmentsThatFit) {
    struct Case {
        std::int64_t points, skip, size, step;
        int most;
    };
    const Case cases[] = {{16384, 0, 4096, 2048, 7},
                          {16384, 1000, 4096, 2048, 6},
                          {4096, 0, 4096, 1024, 1},
                          {2048, 0, 4096, 1024, 0},
                          {16384, 0, 0, 2048, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(maxSegmentCount(c.points - c.skip, c.size, c.step), c.most) << c.points << " " << c.skip;
    EXPECT_EQ(requiredPoints(7, 4096, 2048), 16384);
    EXPECT_GT(requiredPoints(8, 4096, 2048), 16384); // the warning light
}

TEST(Segmentation, RingChoices) {
    const std::vector<int> counts = segmentCountChoices(16384);
    ASSERT_EQ(counts.size(), 31u);
    EXPECT_EQ(counts.front(), 2);
    EXPECT_EQ(counts.back(), 32);
    EXPECT_EQ(segmentSizeChoices(16384), (std::vector<int>{1024, 2048, 4096, 8192}));
    EXPECT_EQ(segmentSizeLabel(4096), "4 KSample");
    EXPECT_EQ(segmentSizeLabel(2097152), "2 MSample");
    EXPECT_EQ(segmentSizeLabel(512), "512 Sample");
}

TEST(Segmentation, FileNames) {
    EXPECT_EQ(segmentFileName("run.xy", 0, 0), "run0000.csv");
    EXPECT_EQ(segmentFileName("run.xy", 11, 0), "run0011.csv");
    EXPECT_EQ(segmentFileName("/data/run.dat", 7, 1), "/data/run.dat0007.dat");
    EXPECT_EQ(segmentFileName("run", 123, 1), "run0123.dat");
    EXPECT_EQ(segmentFileName("run.xy", 12345, 0), "run12345.csv");
}

TEST(Segmentation, CentreOfFrequencyAndSweepRate) {
    const float v[8] = {0.0f, 1.0f, 5.0f, 2.0f, 0.5f, 4.0f, 0.0f, 3.0f};
    EXPECT_NEAR(centreOfFrequency(v, 8, 1000.0, 2.0), 508.92857142857144, 1e-9);
    EXPECT_TRUE(std::isnan(centreOfFrequency(v, 8, 1000.0, 10.0)));
    EXPECT_DOUBLE_EQ(segmentSweepRate(100.0, 300.0, 2048, 1.0e6), 200.0 / (2048.0 * 2.0e6));
}

// The parabola's vertex when it opens downwards; the strongest point itself for three equal
// values and at either end of the trace, where a neighbour is missing.
TEST(Segmentation, ApexOfTheStrongestPoint) {
    const float peak[7] = {0, 1, 3, 7, 6, 2, 0};
    EXPECT_NEAR(apexPosition(peak, 7, 0, 7), 3.3, 1e-12);
    const float flat[5] = {5, 5, 5, 5, 5};
    EXPECT_EQ(apexPosition(flat, 5, 1, 4), 1.0);
    const float edge[4] = {9, 3, 2, 1};
    EXPECT_EQ(apexPosition(edge, 4, 0, 4), 0.0);
    const float last[4] = {1, 2, 3, 9};
    EXPECT_EQ(apexPosition(last, 4, 0, 4), 3.0);
    EXPECT_EQ(apexPosition(peak, 7, 5, 5), -1.0);
}

} // namespace
