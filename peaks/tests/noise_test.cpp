#include "peaks/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "peaks_test_support.h"
#include "spectrum/noise_estimate.h"

namespace {

// The estimate written out step by step: sorted median, n - 1 deviation, 100 counting
// passes, five smoothings, derivative, first maximum, count above half.
double referenceNoise(const std::vector<float>& samples, double* width) {
    std::vector<double> v(samples.begin(), samples.end());
    std::vector<double> sorted(v);
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    double mean = 0.0;
    for (double x : v)
        mean += x;
    mean /= static_cast<double>(n);
    double ss = 0.0;
    for (double x : v)
        ss += (x - mean) * (x - mean);
    const double s = n > 1 ? std::sqrt(ss / static_cast<double>(n - 1)) : 0.0;
    const double step = s / 25.0;
    std::array<double, 100> hist{};
    for (int k = 0; k < 100; ++k) {
        double level = median + (k - 50) * step;
        if (level < 0.0)
            level = 0.0;
        int below = 0;
        for (double x : v)
            below += x < level ? 1 : 0;
        hist[static_cast<std::size_t>(k)] = below;
    }
    for (int pass = 0; pass < 5; ++pass)
        Zemt_smooth(hist.data(), 100, 5);
    std::array<double, 100> d{};
    d[0] = (-3 * hist[0] + 4 * hist[1] - hist[2]) / 2;
    for (int j = 1; j < 99; ++j)
        d[static_cast<std::size_t>(j)] =
            (hist[static_cast<std::size_t>(j + 1)] - hist[static_cast<std::size_t>(j - 1)]) / 2;
    d[99] = (3 * hist[99] - 4 * hist[98] + hist[97]) / 2;
    std::size_t kmax = 0;
    for (std::size_t j = 1; j < 100; ++j)
        if (d[j] > d[kmax])
            kmax = j;
    int above = 0;
    for (double x : d)
        above += x > d[kmax] / 2 ? 1 : 0;
    *width = 0.5 * step * above;
    return median + (static_cast<double>(kmax) - 50) * step;
}

TEST(ThrashNoise, MatchesTheStepByStepEstimateExactly) {
    struct Case {
        const char* name;
        int count;
        double mean;
        double sigma;
    };
    // Odd and even counts, a floor near zero (levels clamped at 0) and a wide spread.
    for (const Case& c : {Case{"odd", 1001, 10.0, 1.0}, Case{"even", 2000, 10.0, 1.0},
                          Case{"near zero", 999, 0.5, 1.0}, Case{"spread", 4096, 1000.0, 300.0},
                          Case{"many, odd", 70001, 20.0, 3.0}, Case{"many, even", 70000, 20.0, 3.0}}) {
        peaks_test::NormalSource source(static_cast<std::uint64_t>(c.count));
        std::vector<float> samples(static_cast<std::size_t>(c.count));
        for (auto& x : samples)
            x = static_cast<float>(std::fabs(c.mean + c.sigma * source.next()));
        double expectedWidth = 0.0;
        const double expected = referenceNoise(samples, &expectedWidth);
        double width = -1.0;
        EXPECT_EQ(CalculateThrashNoise_RP(samples.data(), c.count, &width), expected) << c.name;
        EXPECT_EQ(width, expectedWidth) << c.name;
        double again = -1.0;
        EXPECT_EQ(CalculateThrashNoiseForRePhaseCalcs(samples.data(), c.count, &again), expected) << c.name;
        EXPECT_EQ(again, expectedWidth) << c.name;
    }
}

TEST(ThrashNoise, GaussianNoiseGivesItsMeanAndHalfWidth) {
    peaks_test::NormalSource source(3);
    std::vector<float> samples(20000);
    for (auto& x : samples)
        x = static_cast<float>(50.0 + 2.0 * source.next());
    double width = 0.0;
    const double level = CalculateThrashNoise_RP(samples.data(), static_cast<int>(samples.size()), &width);
    EXPECT_NEAR(level, 50.0, 0.2);
    // Half the full width at half maximum of a normal density: sqrt(2 ln 2) sigma.
    EXPECT_NEAR(width, std::sqrt(2.0 * std::log(2.0)) * 2.0, 0.2);
}

TEST(ThrashNoise, WorkedCases) {
    double width = -1.0;
    // Equal samples: no spread, no counts, the level is the value and the width 0.
    const std::vector<float> equal(37, 4.25f);
    EXPECT_EQ(CalculateThrashNoise_RP(equal.data(), 37, &width), 4.25);
    EXPECT_EQ(width, 0.0);

    // Two values 0 and 2 (median 1, deviation 1.1547): the levels below 0 count nothing, a
    // sample equal to a level is not below it, and the derivative peaks first at level 0,
    // where the 0 samples start to count.
    const std::vector<float> twoValues = {0, 0, 2, 2};
    const double s = std::sqrt(4.0 / 3.0);
    const double step = s / 25.0;
    const double level = CalculateThrashNoise_RP(twoValues.data(), 4, &width);
    double expectedWidth = 0.0;
    EXPECT_EQ(level, referenceNoise(twoValues, &expectedWidth));
    EXPECT_EQ(width, expectedWidth);
    EXPECT_GE(level, 1.0 - 50 * step);
    EXPECT_LE(level, 1.0 + 50 * step);

    // No samples: level and width 0.
    EXPECT_EQ(CalculateThrashNoise_RP(nullptr, 0, &width), 0.0);
    EXPECT_EQ(width, 0.0);
    // A single sample has no spread.
    const float one = 3.0f;
    EXPECT_EQ(CalculateThrashNoise_RP(&one, 1, &width), 3.0);
    EXPECT_EQ(width, 0.0);
}

} // namespace
