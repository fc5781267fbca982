// The noise of the cursor range that Mass Determination asks a cluster to stand above.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "deconv/mass_determination.h"

namespace {

TEST(RangeNoise, MedianLevelAndScaledMedianDeviationWidth) {
    constexpr double kNormal = 1.4826; // median absolute deviation to standard deviation
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<float> samples;
        double level, width, signalToNoise;
    };
    const Case cases[] = {
        // Deviations 2 1 0 1 97: their median 1.
        {"odd count with a peak", {1, 2, 3, 4, 100}, 3.0, kNormal, 97.0 / (2.0 * kNormal)},
        // Median 2.5, deviations 1.5 0.5 0.5 1.5: their median 1.
        {"even count", {4, 1, 3, 2}, 2.5, kNormal, 1.5 / (2.0 * kNormal)},
        {"flat", {5, 5, 5}, 5.0, 0.0, 0.0},
        {"flat with one point above", {5, 5, 5, 6, 5}, 5.0, 0.0, kInf},
        {"none", {}, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.samples.size());
        const RangeNoise noise = rangeNoise(c.samples.data(), n);
        EXPECT_DOUBLE_EQ(noise.level, c.level);
        EXPECT_NEAR(noise.width, c.width, 1e-12);
        const double sn = rangeSignalToNoise(c.samples.data(), n, noise);
        if (std::isinf(c.signalToNoise))
            EXPECT_TRUE(std::isinf(sn));
        else
            EXPECT_NEAR(sn, c.signalToNoise, 1e-9);
    }
}

} // namespace
