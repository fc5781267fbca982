#include "spectrum/noise_estimate.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// 64 points at 10 Hz per point in negative heterodyne mode with m/z = frequency, so that
// point p holds m/z 640 - 10 p: higher m/z at lower points, as in a real spectrum.
SpectrumRecord windowRecord(const std::vector<float>& samples) {
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.pointCount = static_cast<std::int32_t>(samples.size());
    r.bandwidth = 10.0 * r.pointCount;
    r.detectMode = 3;
    r.referenceFrequency = r.bandwidth;
    r.calType = kCalNone;
    r.samples = sig::FloatArray::copyOf(samples.data(), samples.size());
    r.domain = kDomainFrequency;
    return r;
}

// A noise floor between 2.0 and 2.3 with one larger value in every four.
std::vector<float> floorWithPeaks() {
    std::vector<float> v(64);
    for (int i = 0; i < 64; ++i) {
        v[static_cast<std::size_t>(i)] = (i % 4) != 0 ? static_cast<float>(2.0 + 0.01 * ((i * 7) % 30))
                                                      : static_cast<float>(3.0 + (i % 9));
    }
    return v;
}

TEST(NoiseEstimateTest, SmoothingNarrowsAtBothEnds) {
    std::array<double, 100> bins;
    for (std::size_t i = 0; i < bins.size(); ++i)
        bins[i] = static_cast<double>(i * i);
    EXPECT_EQ(Zemt_smooth(bins.data(), 100, 5), bins.data());
    EXPECT_EQ(bins[0], 0.0);
    EXPECT_DOUBLE_EQ(bins[1], (0.0 + 1.0 + 4.0) / 3);
    EXPECT_DOUBLE_EQ(bins[2], (0.0 + 1.0 + 4.0 + 9.0 + 16.0) / 5); // from the unsmoothed input
    EXPECT_DOUBLE_EQ(bins[50], (48.0 * 48 + 49 * 49 + 50 * 50 + 51 * 51 + 52 * 52) / 5);
    EXPECT_DOUBLE_EQ(bins[98], (97.0 * 97 + 98 * 98 + 99 * 99) / 3);
    EXPECT_EQ(bins[99], 99.0 * 99);
}

TEST(NoiseEstimateTest, LevelAndWidthOfAWindow) {
    const SpectrumRecord r = windowRecord(floorWithPeaks());
    // Centre m/z 400 (point 24), width 200: points 14 to 34.
    double width = -1.0;
    const double level = CalculateNoise(r, 400.0, 200.0, &width);
    // The densest amplitude lies in the floor, below the median 2.21 of the window.
    EXPECT_NEAR(level, 2.110245271905027, 1e-12);
    EXPECT_NEAR(width, 0.174570840923405, 1e-12);
}

TEST(NoiseEstimateTest, AWindowHoldingANotANumberSampleGivesNotANumber) {
    std::vector<float> v = floorWithPeaks();
    v[20] = std::numeric_limits<float>::quiet_NaN();
    double width = 0.0;
    EXPECT_TRUE(std::isnan(CalculateNoise(windowRecord(v), 400.0, 200.0, &width)));
    EXPECT_TRUE(std::isnan(width));
    // A window that leaves the sample out still gives a level.
    EXPECT_FALSE(std::isnan(CalculateNoise(windowRecord(v), 150.0, 100.0, &width)));
}

TEST(NoiseEstimateTest, EqualSamplesGiveTheirValueAndNoWidth) {
    const SpectrumRecord r = windowRecord(std::vector<float>(64, 7.5f));
    double width = -1.0;
    EXPECT_EQ(CalculateNoise(r, 400.0, 200.0, &width), 7.5);
    EXPECT_EQ(width, 0.0);
}

TEST(NoiseEstimateTest, WindowIsClampedToTheSamplesThatExist) {
    // Points 0-9 (highest m/z) and 54-63 (lowest m/z) at 7, the rest at 100.
    std::vector<float> v(64, 100.0f);
    for (int i = 0; i < 10; ++i) {
        v[static_cast<std::size_t>(i)] = 7.0f;
        v[static_cast<std::size_t>(63 - i)] = 7.0f;
    }
    const SpectrumRecord r = windowRecord(v);
    double width = -1.0;
    // m/z 1000 +- 450 is points -81 to 9: clamped to 0 to 9.
    EXPECT_EQ(CalculateNoise(r, 1000.0, 900.0, &width), 7.0);
    EXPECT_EQ(width, 0.0);
    // m/z 0 +- 100 is points 54 to 74: clamped to 54 to 63.
    EXPECT_EQ(CalculateNoise(r, 0.0, 200.0, &width), 7.0);
    EXPECT_EQ(width, 0.0);
    // Beyond both ends: the whole spectrum.
    const SpectrumRecord flat = windowRecord(std::vector<float>(64, 3.0f));
    EXPECT_EQ(CalculateNoise(flat, 320.0, 5000.0, &width), 3.0);
}

TEST(NoiseEstimateTest, EmptyWindowGivesZero) {
    const SpectrumRecord r = windowRecord(floorWithPeaks());
    double width = -1.0;
    // m/z below the data: points above the last one.
    EXPECT_EQ(CalculateNoise(r, -1000.0, 20.0, &width), 0.0);
    EXPECT_EQ(width, 0.0);
    SpectrumRecord none = r;
    none.samples.reset(); // a count without samples reads nothing
    EXPECT_EQ(CalculateNoise(none, 400.0, 200.0, &width), 0.0);
}

TEST(NoiseEstimateTest, LevelsBelowZeroCountNothingInAMagnitudeSpectrum) {
    // Mostly zero with every fifth point at 1: the median is 0, every level below it is
    // raised to 0 and counts no sample, so the level found is 0 itself.
    std::vector<float> v(64, 0.0f);
    for (int i = 0; i < 64; i += 5)
        v[static_cast<std::size_t>(i)] = 1.0f;
    const SpectrumRecord r = windowRecord(v);
    double width = -1.0;
    EXPECT_EQ(CalculateNoise(r, 320.0, 640.0, &width), 0.0);
    EXPECT_NEAR(width, 0.005068815872098542, 1e-15);
}

TEST(NoiseEstimateTest, AnAxisWhoseMzRisesWithThePointGivesTheSameEstimate) {
    // The same samples mirrored onto an axis where point q holds m/z 10 + 10 q (the
    // frequency, and with it the m/z, rises with the point).
    const std::vector<float> forward = floorWithPeaks();
    const std::vector<float> mirrored(forward.rbegin(), forward.rend());
    const SpectrumRecord f = windowRecord(forward);
    SpectrumRecord m = windowRecord(mirrored);
    m.detectMode = 1;
    m.referenceFrequency = 10.0;
    struct Window {
        double centre, width;
    };
    // Inside, clamped at either end, beyond both ends, and past the data.
    for (const Window w : {Window{400.0, 200.0}, Window{320.0, 640.0}, Window{1000.0, 900.0},
                           Window{0.0, 200.0}, Window{320.0, 5000.0}, Window{-1000.0, 20.0}}) {
        SCOPED_TRACE(w.centre);
        double forwardWidth = -1.0;
        double mirroredWidth = -2.0;
        const double level = CalculateNoise(f, w.centre, w.width, &forwardWidth);
        EXPECT_NEAR(CalculateNoise(m, w.centre, w.width, &mirroredWidth), level, 1e-12 * (1.0 + level));
        EXPECT_NEAR(mirroredWidth, forwardWidth, 1e-12 * (1.0 + forwardWidth));
    }
    double width = 0.0;
    EXPECT_GT(CalculateNoise(m, 400.0, 200.0, &width), 2.0);
    EXPECT_GT(width, 0.0);
}

} // namespace
