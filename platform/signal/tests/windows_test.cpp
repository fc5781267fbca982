#include "platform/signal/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// Applies a window to ones and returns the coefficients.
std::vector<float> coefficients(std::size_t n, const std::function<bool(float*, std::size_t)>& win) {
    std::vector<float> x(n, 1.0f);
    EXPECT_TRUE(win(x.data(), n));
    return x;
}

TEST(Windows, SmallTables) {
    const std::vector<float> hann = coefficients(5, sig::winHann);
    const std::vector<float> hamming = coefficients(5, sig::winHamming);
    const float wantHann[] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f};
    const float wantHamming[] = {0.08f, 0.54f, 1.0f, 0.54f, 0.08f};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(hann[i], wantHann[i], 1e-7) << i;
        EXPECT_NEAR(hamming[i], wantHamming[i], 1e-7) << i;
    }
}

TEST(Windows, RaisedCosinesMatchTheirFormulasAtEveryLength) {
    // Lengths around the block size of the implementation, odd and even.
    for (std::size_t n : {2u, 3u, 8u, 9u, 1023u, 1024u, 1025u, 3000u}) {
        const auto hann = coefficients(n, sig::winHann);
        const auto hamming = coefficients(n, sig::winHamming);
        for (std::size_t i = 0; i < n; ++i) {
            const double c = std::cos(2.0 * kPi * double(i) / double(n - 1));
            ASSERT_NEAR(hann[i], 0.5 - 0.5 * c, 1e-7) << "n " << n << " i " << i;
            ASSERT_NEAR(hamming[i], 0.54 - 0.46 * c, 1e-7) << "n " << n << " i " << i;
        }
    }
}

// The windows fused with an offset copy give, bit for bit, the subtraction followed by the
// window, copied or in place, at lengths around the block size and the thread split (from
// 2 x 128 blocks of 512 front values) and of 1M values, odd ones included.
TEST(Windows, OffsetCopyIsTheSubtractionThenTheWindowBitForBit) {
    using Plain = bool (*)(float*, std::size_t);
    using Fused = bool (*)(const float*, float, float*, std::size_t);
    const std::pair<Plain, Fused> kinds[] = {{sig::winHann, sig::winHannFrom},
                                             {sig::winHamming, sig::winHammingFrom}};
    for (const std::size_t n : {std::size_t{2}, std::size_t{3}, std::size_t{1025}, std::size_t{131071},
                                std::size_t{131073}, std::size_t{262147}, std::size_t{1} << 20}) {
        std::vector<float> src(n);
        for (std::size_t i = 0; i < n; ++i)
            src[i] =
                static_cast<float>(2.5 + std::sin(0.0123 * double(i)) + 0.3 * std::cos(0.377 * double(i)));
        const float offset = 2.4375f + 1e-3f;
        for (const auto& [plain, fused] : kinds) {
            SCOPED_TRACE(testing::Message() << n << (plain == sig::winHann ? " Hann" : " Hamming"));
            std::vector<float> expected(n);
            for (std::size_t i = 0; i < n; ++i)
                expected[i] = src[i] - offset;
            ASSERT_TRUE(plain(expected.data(), n));
            std::vector<float> copied(n, -7.0f);
            ASSERT_TRUE(fused(src.data(), offset, copied.data(), n));
            EXPECT_EQ(copied, expected);
            std::vector<float> inPlace = src;
            ASSERT_TRUE(fused(inPlace.data(), offset, inPlace.data(), n));
            EXPECT_EQ(inPlace, expected);
        }
    }
    const float one[1] = {3.0f};
    float out[1] = {9.0f};
    EXPECT_FALSE(sig::winHannFrom(one, 1.0f, out, 1));
    EXPECT_FALSE(sig::winHammingFrom(one, 1.0f, out, 1));
    EXPECT_EQ(out[0], 9.0f);
}

// I0(alpha * sqrt((N/2)^2 - (i - N/2)^2)) / I0(alpha * N/2), N = n - 1, straight from the
// library Bessel function (fine while alpha * N/2 stays below about 700).
double kaiserReference(std::size_t n, double alpha, std::size_t i) {
    const double h = 0.5 * double(n - 1);
    const double d = double(i) - h;
    return std::cyl_bessel_i(0.0, alpha * std::sqrt(h * h - d * d)) / std::cyl_bessel_i(0.0, alpha * h);
}

TEST(Windows, KaiserMatchesItsFormula) {
    struct Case {
        std::size_t n;
        double alpha;
    };
    // alpha * N/2 = 12, 60 (spans both branches of the Bessel evaluation), 25, 597.
    for (const Case c : {Case{5, 6.0}, Case{21, 6.0}, Case{101, 0.5}, Case{200, 6.0}}) {
        const auto w =
            coefficients(c.n, [&](float* x, std::size_t n) { return sig::winKaiser(x, n, float(c.alpha)); });
        for (std::size_t i = 0; i < c.n; ++i) {
            const double want = kaiserReference(c.n, c.alpha, i);
            ASSERT_NEAR(w[i], want, 1e-6 * want + 1e-30) << "n " << c.n << " i " << i;
        }
    }
}

TEST(Windows, KaiserOfALongTransientStaysFinite) {
    // With alpha 6 over 2^20 points the window is a narrow bump around the middle:
    // w(d) ~ exp(-alpha * d^2 / (N)) near the centre, 0 far from it.
    const std::size_t n = std::size_t(1) << 20;
    std::vector<float> x(n, 1.0f);
    ASSERT_TRUE(sig::winKaiser(x.data(), n, 6.0f));
    const double h = 0.5 * double(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(std::isfinite(x[i])) << i;
        ASSERT_EQ(x[i], x[n - 1 - i]) << i;
    }
    EXPECT_EQ(x[0], 0.0f);
    for (double d : {0.5, 10.5, 100.5, 300.5}) {
        const std::size_t i = std::size_t(h + d);
        const double r = std::sqrt(h * h - d * d);
        // Leading terms of the large-argument form of I0(6r)/I0(6h).
        const double want = std::exp(-6.0 * d * d / (r + h)) * std::sqrt(h / r);
        EXPECT_NEAR(x[i], want, 1e-6) << d;
    }
}

TEST(Windows, TooShortLeavesDataAlone) {
    float one[1] = {3.0f};
    EXPECT_FALSE(sig::winHann(one, 1));
    EXPECT_FALSE(sig::winHamming(one, 0));
    EXPECT_FALSE(sig::winKaiser(one, 1, 6.0f));
    EXPECT_EQ(one[0], 3.0f);
}

} // namespace
