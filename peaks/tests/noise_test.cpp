#include "peaks/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "peaks_test_support.h"
#include "platform/threads/parallel_ranges.h"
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

// Quantized samples: many lie exactly on the median, the level every count is reckoned
// from, and others on or next to further levels; each must be counted on the right side.
TEST(ThrashNoise, QuantizedSamplesOnTheLevelsMatchTheStepByStepEstimate) {
    for (const double quantum : {1.0, 0.25, 0.01}) {
        for (const int count : {1001, 10700, 70001}) {
            peaks_test::NormalSource source(static_cast<std::uint64_t>(count) + 7);
            std::vector<float> samples(static_cast<std::size_t>(count));
            for (auto& x : samples)
                x = static_cast<float>(quantum * std::round((10.0 + 2.0 * source.next()) / quantum));
            double expectedWidth = 0.0;
            const double expected = referenceNoise(samples, &expectedWidth);
            double width = -1.0;
            EXPECT_EQ(CalculateThrashNoise_RP(samples.data(), count, &width), expected)
                << quantum << " " << count;
            EXPECT_EQ(width, expectedWidth) << quantum << " " << count;
        }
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

TEST(ThrashNoise, MedianSelectionCases) {
    // The median is selected from buckets of the samples' leading bits: the two middle
    // values of an even count in different buckets, long runs of equal values (a middle set
    // that no further bucketing splits), values of both signs and a middle set past the size
    // that is sorted directly.
    struct Case {
        const char* name;
        std::vector<float> samples;
    };
    std::vector<Case> cases;
    auto add = [&cases](const char* name, int count, auto value) {
        Case c{name, std::vector<float>(static_cast<std::size_t>(count))};
        for (int i = 0; i < count; ++i)
            c.samples[static_cast<std::size_t>(i)] = value(i);
        cases.push_back(std::move(c));
    };
    add("middle pair split, small", 1000, [](int i) { return i % 2 == 0 ? 1.0f : 2.0f; });
    add("middle pair split, large", 6000, [](int i) { return i % 2 == 0 ? 1.0f : 2.0f; });
    add("split on middle bits", 6000, [](int i) { return i % 2 == 0 ? 1.0f : 1.0f + 0x1p-10f; });
    add("split on the last bit", 6000, [](int i) { return i % 2 == 0 ? 1.0f : std::nextafter(1.0f, 2.0f); });
    add("equal runs", 9001, [](int i) { return static_cast<float>(i % 3); });
    add("both signs", 5000, [](int i) { return static_cast<float>((i * 7919) % 2001 - 1000) * 0.125f; });
    add("split near the middle", 30000,
        [](int i) { return i < 15000 ? 1.0f + static_cast<float>(i) * 1e-5f : 3.0f; });
    add("all in one bucket", 30000,
        [](int i) { return 8.0f + static_cast<float>((i * 37) % 30000) * 1e-4f; });
    add("at the direct sort size", 2048, [](int i) { return static_cast<float>((i * 31) % 2048); });
    add("just past it", 2049, [](int i) { return static_cast<float>((i * 31) % 2049); });
    for (const Case& c : cases) {
        // Not-a-number among the samples makes level and width not-a-number.
        std::vector<float> withNan = c.samples;
        withNan[withNan.size() / 3] = -std::nanf("");
        double nanWidth = 0.0;
        EXPECT_TRUE(
            std::isnan(CalculateThrashNoise_RP(withNan.data(), static_cast<int>(withNan.size()), &nanWidth)))
            << c.name;
        EXPECT_TRUE(std::isnan(nanWidth)) << c.name;

        double expectedWidth = 0.0;
        const double expected = referenceNoise(c.samples, &expectedWidth);
        double width = -1.0;
        EXPECT_EQ(CalculateThrashNoise_RP(c.samples.data(), static_cast<int>(c.samples.size()), &width),
                  expected)
            << c.name;
        EXPECT_EQ(width, expectedWidth) << c.name;
    }
}

TEST(ThrashNoise, BlocksOnThePoolGiveTheOneThreadEstimate) {
    // From about a million samples the passes run in blocks on the pool; capped to one
    // thread they run in one pass. Sizes around that point, odd and even, and a magnitude
    // spectrum of a million points with lines; one workspace serves every call.
    constexpr int kSplit = 1 << 20;
    NoiseWorkspace workspace;
    for (const int count : {kSplit - 1, kSplit, kSplit + 1, kSplit + 2, 1000003}) {
        peaks_test::NormalSource source(static_cast<std::uint64_t>(count));
        std::vector<float> samples(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double noise = std::fabs(10.0 + source.next());
            samples[i] = static_cast<float>(
                i % 997 < 5 ? noise + 2000.0 / (1.0 + static_cast<double>(i % 997)) : noise);
        }
        double oneWidth = -1.0;
        double one = 0.0;
        {
            const thr::ScopedThreadCap cap(1);
            one = CalculateThrashNoise_RP(samples.data(), count, &oneWidth, workspace);
        }
        for (const int workers : thr::kTestedWorkerCounts) {
            const thr::ScopedProcessorCount processors(workers);
            double width = -1.0;
            EXPECT_EQ(CalculateThrashNoise_RP(samples.data(), count, &width, workspace), one)
                << count << " points, " << workers << " workers";
            EXPECT_EQ(width, oneWidth) << count << " points, " << workers << " workers";
        }
        if (count == 1000003) {
            double expectedWidth = 0.0;
            EXPECT_EQ(one, referenceNoise(samples, &expectedWidth));
            EXPECT_EQ(oneWidth, expectedWidth);
        }
    }
}

} // namespace
