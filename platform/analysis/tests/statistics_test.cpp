#include "platform/analysis/not_a_number.h"
#include "platform/analysis/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(Statistics, Median) {
    struct Case {
        std::vector<double> x;
        double want;
    };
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
    m = -1;
    EXPECT_EQ(ana::Median(unsorted.data(), 0, &m), ana::kSizeError);
    EXPECT_EQ(m, -1);
}

TEST(Statistics, MeanStdDevAndRms) {
    const std::vector<double> x = {2, 4, 4, 4, 5, 5, 7, 9};
    double mean = 0, sd = 0, rms = 0;
    ASSERT_EQ(ana::StdDev(x.data(), 8, &mean, &sd), ana::kNoError);
    EXPECT_DOUBLE_EQ(mean, 5.0);
    EXPECT_DOUBLE_EQ(sd, std::sqrt(32.0 / 7.0)); // divides by n - 1
    ASSERT_EQ(ana::StdDev(x.data(), 1, &mean, &sd), ana::kNoError);
    EXPECT_EQ(mean, 2.0);
    EXPECT_EQ(sd, 0.0);
    ASSERT_EQ(ana::Mean(x.data(), 8, &mean), ana::kNoError);
    EXPECT_DOUBLE_EQ(mean, 5.0);
    const std::vector<double> e = {3, -4};
    ASSERT_EQ(ana::RMS(e.data(), 2, &rms), ana::kNoError);
    EXPECT_DOUBLE_EQ(rms, std::sqrt(12.5));
    EXPECT_EQ(ana::StdDev(x.data(), 0, &mean, &sd), ana::kSizeError);
    EXPECT_EQ(ana::RMS(x.data(), -3, &rms), ana::kSizeError);
    EXPECT_EQ(ana::Mean(x.data(), 0, &mean), ana::kSizeError);
}

TEST(Statistics, NotANumber) {
    EXPECT_TRUE(ana::IsNotANumber(ana::NotANumber()));
    EXPECT_FALSE(ana::IsNotANumber(1.0));
    EXPECT_FALSE(ana::IsNotANumber(INFINITY));
}

} // namespace
