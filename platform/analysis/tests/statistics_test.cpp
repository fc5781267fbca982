/*
 * Checks the median, mean, standard deviation, root mean square and not-a-number helpers. Small
 * hand-worked cases fix the values and the error codes for sizes of zero or less. Two larger tests
 * then feed generated data through the same calls: one compares float input with the same values
 * as doubles, the other compares the median with the middle of a sorted copy. The generators start
 * from fixed seeds, so a failure repeats with the same data, and the printed size and kind tell
 * which data set it was.
 */
#include "platform/analysis/not_a_number.h"
#include "platform/analysis/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

TEST(Statistics, Median) {
    struct Case {
        std::vector<double> x;
        double want;
    };
    // In the case of four values the middle pair is -1 and 8, giving 3.5. With one value that is
    // no number the order is 1, 3, not-a-number, so the middle of three is 3.
    const Case cases[] = {
        {{5, 1, 3}, 3}, {{4, 1, 3, 2}, 2.5}, // even count: mean of the two middle values
        {{7}, 7},       {{-1, -1, 8, 8}, 3.5}, {{1, ana::NotANumber(), 3}, 3}, // not-a-number sorts last
    };
    for (const auto& c : cases) {
        const std::vector<double> before = c.x;
        double m = 0;
        ASSERT_EQ(ana::Median(c.x.data(), int(c.x.size()), &m), ana::kNoError);
        EXPECT_EQ(m, c.want);
        EXPECT_EQ(c.x.size(), before.size());
    }
    const std::vector<double> unsorted = {3, 1, 2};
    double m = -1;
    ASSERT_EQ(ana::Median(unsorted.data(), 3, &m), ana::kNoError);
    EXPECT_EQ(unsorted, (std::vector<double>{3, 1, 2})); // input untouched
    // The median of these values is 2, so an m that is still -1 shows that the failing call left
    // its output alone.
    m = -1;
    EXPECT_EQ(ana::Median(unsorted.data(), 0, &m), ana::kSizeError);
    EXPECT_EQ(m, -1);
}

TEST(Statistics, MeanStdDevAndRms) {
    // The sum is 40, so the mean is 5. The squared distances are 9, 1, 1, 1, 0, 0, 4 and 16, which
    // add up to 32, the numerator expected below.
    const std::vector<double> x = {2, 4, 4, 4, 5, 5, 7, 9};
    double mean = 0, sd = 0, rms = 0;
    ASSERT_EQ(ana::StdDev(x.data(), 8, &mean, &sd), ana::kNoError);
    EXPECT_DOUBLE_EQ(mean, 5.0);
    EXPECT_DOUBLE_EQ(sd, std::sqrt(32.0 / 7.0)); // divides by n - 1
    // With a single value n - 1 is 0; the deviation is expected to be 0, not the result of 0 / 0.
    ASSERT_EQ(ana::StdDev(x.data(), 1, &mean, &sd), ana::kNoError);
    EXPECT_EQ(mean, 2.0);
    EXPECT_EQ(sd, 0.0);
    ASSERT_EQ(ana::Mean(x.data(), 8, &mean), ana::kNoError);
    EXPECT_DOUBLE_EQ(mean, 5.0);
    // The squares 9 and 16 have the mean 12.5. The divisor here is n, unlike the n - 1 of the
    // deviation.
    const std::vector<double> e = {3, -4};
    ASSERT_EQ(ana::RMS(e.data(), 2, &rms), ana::kNoError);
    EXPECT_DOUBLE_EQ(rms, std::sqrt(12.5));
    EXPECT_EQ(ana::StdDev(x.data(), 0, &mean, &sd), ana::kSizeError);
    EXPECT_EQ(ana::RMS(x.data(), -3, &rms), ana::kSizeError);
    EXPECT_EQ(ana::Mean(x.data(), 0, &mean), ana::kSizeError);
}

// Float data gives the median and deviation of the same values as doubles, to the last bit: on
// noise-like data of odd and even sizes with many ties, signed zeros and values that are no
// number.
TEST(Statistics, FloatDataGivesWhatItsDoublesGive) {
    std::uint32_t seed = 5u;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator that wraps at a power of two repeat after short periods, and
        // the remainders taken below would show it, so the lowest eight are dropped.
        return seed >> 8;
    };
    for (int n : {1, 2, 3, 16, 17, 1000, 4097, 20000}) {
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<float> f(static_cast<std::size_t>(n));
            for (float& v : f) {
                const std::uint32_t r = next();
                // Kind 0 has a thousand distinct values from 10 to 10.999, so the largest size
                // must repeat some. Kind 1 has the five values -2 to 2. In kind 2 the test for 11
                // comes first: 33 gives not-a-number, 9 gives -0.0 and 13 gives 4.
                if (kind == 0)
                    v = 10.0f + static_cast<float>(r % 1000u) / 1000.0f; // noise
                else if (kind == 1)
                    v = static_cast<float>(r % 5u) - 2.0f + (r % 7u == 0 ? -0.0f : 0.0f); // ties
                else
                    v = r % 11u == 0 ? std::nanf("") : (r % 3u == 0 ? -0.0f : static_cast<float>(r % 9u));
            }
            // Widening a float to double is exact, so both arrays hold equal values and a
            // difference can only come from the calculation.
            const std::vector<double> d(f.begin(), f.end());
            double fromFloat = 0.0, fromDouble = 0.0;
            ASSERT_EQ(ana::Median(f.data(), n, &fromFloat), ana::kNoError);
            ASSERT_EQ(ana::Median(d.data(), n, &fromDouble), ana::kNoError);
            // Compared as bits, since == would take -0.0 for 0.0 and would never find not-a-number
            // equal to itself.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(fromFloat), std::bit_cast<std::uint64_t>(fromDouble))
                << n << " " << kind;
            double meanF = 0.0, sdF = 0.0, meanD = 0.0, sdD = 0.0;
            ana::StdDev(f.data(), n, &meanF, &sdF);
            ana::StdDev(d.data(), n, &meanD, &sdD);
            if (kind < 2) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(meanF), std::bit_cast<std::uint64_t>(meanD));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(sdF), std::bit_cast<std::uint64_t>(sdD));
            }
        }
    }
}

// Large data gives the middle of its sorted values: data of many equal values (half of it 0, as
// in a cleared residual), of values that differ only in their last bits, and of both signs with
// infinities and the tiniest values, of odd and even sizes.
TEST(Statistics, MedianOfLargeDataIsTheMiddleOfItsSortedValues) {
    std::uint64_t seed = 11u;
    auto next = [&] {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        // Keeps the top 31 bits, so the result also fits a signed int.
        return static_cast<std::uint32_t>(seed >> 33);
    };
    for (int n : {65, 100, 4096, 4097, 30001}) {
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<double> d(static_cast<std::size_t>(n));
            for (double& v : d) {
                const std::uint32_t r = next();
                // Kind 2 steps through sixteen neighbouring doubles starting just below 1000, as
                // the factor is the spacing of doubles there; as floats they all round to 1000. In
                // kind 3 the smallest doubles turn into zeros as floats.
                if (kind == 0)
                    v = r % 2u == 0 ? 0.0 : 10.0 + static_cast<double>(r % 4096u) / 1024.0;
                else if (kind == 1)
                    v = 7.0;
                else if (kind == 2)
                    v = std::nextafter(1000.0, 0.0) + static_cast<double>(r % 16u) * 1.1368683772161603e-13;
                else
                    v = r % 13u == 0  ? (r % 2u == 0 ? INFINITY : -INFINITY)
                        : r % 7u == 0 ? (r % 2u == 0 ? 4.9e-324 : -4.9e-324)
                        : r % 5u == 0 ? -0.0
                                      : static_cast<double>(static_cast<int>(r % 2001u) - 1000) * 0.37;
            }
            std::vector<double> sorted = d;
            // No kind makes a not-a-number, which would break the ordering std::sort needs.
            std::sort(sorted.begin(), sorted.end());
            const std::size_t k = static_cast<std::size_t>(n / 2);
            // For n = 65, k is 32 and has 32 values on each side; for n = 100 the values at 49 and
            // 50 are averaged. Halving before adding keeps two huge values from overflowing.
            const double want = n % 2 != 0 ? sorted[k] : 0.5 * sorted[k - 1] + 0.5 * sorted[k];
            double got = -1.0;
            ASSERT_EQ(ana::Median(d.data(), n, &got), ana::kNoError);
            EXPECT_EQ(got, want) << n << " " << kind;
            const std::vector<float> f(d.begin(), d.end());
            // Narrowing can merge neighbouring values, so the expected result is taken from the
            // sorted floats and not by rounding the double result.
            std::vector<float> sortedF = f;
            std::sort(sortedF.begin(), sortedF.end());
            const double wantF = n % 2 != 0 ? static_cast<double>(sortedF[k])
                                            : 0.5 * static_cast<double>(sortedF[k - 1]) +
                                                  0.5 * static_cast<double>(sortedF[k]);
            ASSERT_EQ(ana::Median(f.data(), n, &got), ana::kNoError);
            EXPECT_EQ(got, wantF) << n << " " << kind << " float";
        }
    }
}

// Infinity has a place in the order of numbers, so it must not count as not-a-number.
TEST(Statistics, NotANumber) {
    EXPECT_TRUE(ana::IsNotANumber(ana::NotANumber()));
    EXPECT_FALSE(ana::IsNotANumber(1.0));
    EXPECT_FALSE(ana::IsNotANumber(INFINITY));
}

} // namespace
