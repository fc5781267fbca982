#include "platform/signal/vector_math.h"
#include "platform/signal/vector_stats.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(VectorMath, ArithmeticAndConversion) {
    std::vector<float> x = {1.0f, -2.0f, 4.0f};
    sig::addConstant(x.data(), 3, 1.0f);
    sig::subtractConstant(x.data(), 3, 0.5f);
    sig::multiplyConstant(x.data(), 3, 2.0f);
    EXPECT_EQ(x, (std::vector<float>{3.0f, -3.0f, 9.0f}));
    const std::vector<float> w = {0.5f, 2.0f, 0.0f};
    sig::multiply(x.data(), w.data(), 3);
    EXPECT_EQ(x, (std::vector<float>{1.5f, -6.0f, 0.0f}));

    std::vector<double> d = {1.0, 2.0};
    sig::multiplyConstant(d.data(), 2, -1.5);
    sig::addConstant(d.data(), 2, 0.25);
    EXPECT_EQ(d, (std::vector<double>{-1.25, -2.75}));

    const std::int16_t raw[] = {-32768, -1, 0, 32767};
    std::vector<float> f(4);
    sig::convert(raw, f.data(), 4);
    EXPECT_EQ(f, (std::vector<float>{-32768.0f, -1.0f, 0.0f, 32767.0f}));
    const std::vector<double> precise = {0.1, 1e300};
    std::vector<float> rounded(2);
    sig::convert(precise.data(), rounded.data(), 2);
    EXPECT_EQ(rounded[0], 0.1f);
    EXPECT_TRUE(std::isinf(rounded[1]));
    std::vector<double> widened(2);
    sig::convert(rounded.data(), widened.data(), 1);
    EXPECT_EQ(widened[0], double(0.1f));
}

TEST(VectorMath, SineAndCosineInPlace) {
    std::vector<float> a = {0.0f, 1.0f, 3.14159265f, -2.5f, 100.0f};
    std::vector<float> c = a, s = a;
    sig::cosine(c.data(), c.data(), c.size());
    sig::sine(s.data(), s.data(), s.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(c[i], float(std::cos(double(a[i]))));
        EXPECT_EQ(s[i], float(std::sin(double(a[i]))));
    }
}

// The double forms stay within 4 units in the last place of the scalar functions from small
// angles to 1e15 (NaN and infinities give NaN), a value's result is the same at any place in the
// array, and the float forms round to the scalar result's float over the angles the windows use.
TEST(VectorMath, SineAndCosineAgreeWithTheScalarFunctions) {
    std::vector<double> x = {0.0, -0.0, 1e-300, 0.5, 3.141592653589793, -2.5, 1e3, -7.25e5, 1e9, 1e15};
    for (int i = 0; i < 20001; ++i)
        x.push_back(-1e4 + i * 1.00003);
    std::vector<double> c(x.size()), s(x.size());
    sig::cosine(x.data(), c.data(), x.size());
    sig::sine(x.data(), s.data(), x.size());
    const auto ulps = [](double got, double want) {
        return std::fabs(got - want) / (std::nextafter(std::fabs(want), INFINITY) - std::fabs(want));
    };
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_LE(ulps(c[i], std::cos(x[i])), 4.0) << x[i];
        EXPECT_LE(ulps(s[i], std::sin(x[i])), 4.0) << x[i];
        double alone = 0.0;
        sig::cosine(&x[i], &alone, 1);
        EXPECT_EQ(alone, c[i]) << x[i];
    }
    const double odd[3] = {NAN, INFINITY, -INFINITY};
    double out[3];
    sig::cosine(odd, out, 3);
    for (double v : out)
        EXPECT_TRUE(std::isnan(v));

    std::vector<float> angles(1 << 20);
    for (std::size_t i = 0; i < angles.size(); ++i)
        angles[i] = static_cast<float>(i) * static_cast<float>(3.141592653589793 / (1 << 20));
    std::vector<float> fc(angles.size());
    sig::cosine(angles.data(), fc.data(), angles.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < angles.size(); ++i)
        differ += fc[i] != static_cast<float>(std::cos(static_cast<double>(angles[i])));
    EXPECT_EQ(differ, 0u);
}

TEST(VectorMath, MagnitudeLayouts) {
    const std::vector<float> cplx = {3, 4, 0, 1, 6, 8, -5, 12};
    std::vector<float> m(4);
    sig::magnitude(cplx.data(), m.data(), 4);
    EXPECT_EQ(m, (std::vector<float>{5, 1, 10, 13}));

    // Pack of n = 8 with R0 = 2, pairs (3, 4), (0, 1), (6, 8) and a Nyquist term that is dropped.
    const std::vector<float> pack = {2, 3, 4, 0, 1, 6, 8, 99};
    std::vector<float> p(4);
    sig::packMagnitude(pack.data(), 8, p.data(), 125000.0f);
    EXPECT_EQ(p, (std::vector<float>{250000, 625000, 125000, 1250000}));

    // Negative frequencies first: bins 2, 3 then 0, 1 (count 4); for an odd count of 5,
    // bins 2, 3, 4 then 0, 1.
    std::vector<float> c(4);
    sig::centredMagnitude(cplx.data(), 4, c.data(), 250000.0f);
    EXPECT_EQ(c, (std::vector<float>{2500000, 3250000, 1250000, 250000}));
    const std::vector<float> five = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0};
    std::vector<float> c5(5);
    sig::centredMagnitude(five.data(), 5, c5.data(), 1.0f);
    EXPECT_EQ(c5, (std::vector<float>{3, 4, 5, 1, 2}));
}

TEST(VectorMath, ComplexDivision) {
    const std::vector<float> num = {1, 2, 5, 0};
    const std::vector<float> den = {3, 4, 0, 0};
    std::vector<float> q(4);
    sig::divideComplex(num.data(), den.data(), q.data(), 2);
    EXPECT_FLOAT_EQ(q[0], 11.0f / 25.0f);
    EXPECT_FLOAT_EQ(q[1], 2.0f / 25.0f);
    EXPECT_FALSE(std::isfinite(q[2]));
}

TEST(VectorStats, MeanAndSampleStandardDeviation) {
    const std::vector<double> d = {2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_DOUBLE_EQ(sig::mean(d.data(), d.size()), 5.0);
    EXPECT_DOUBLE_EQ(sig::stdDev(d.data(), d.size()), std::sqrt(32.0 / 7.0)); // n - 1
    EXPECT_DOUBLE_EQ(sig::sum(d.data(), d.size()), 40.0);
    const std::vector<float> f(d.begin(), d.end());
    EXPECT_EQ(sig::mean(f.data(), f.size()), 5.0f);
    EXPECT_FLOAT_EQ(sig::stdDev(f.data(), f.size()), float(std::sqrt(32.0 / 7.0)));
    EXPECT_EQ(sig::stdDev(f.data(), 1), 0.0f);
    EXPECT_EQ(sig::mean(f.data(), 0), 0.0f);
    // A long float vector keeps its mean: the sum runs in double.
    const std::vector<float> many(1 << 20, 1.1f);
    EXPECT_EQ(sig::mean(many.data(), many.size()), 1.1f);
}

TEST(VectorStats, ExtremesReportTheFirstIndex) {
    const std::vector<double> d = {1, 7, -3, 7, -3, 2};
    double v = 0;
    std::size_t i = 99;
    ASSERT_TRUE(sig::maxIndex(d.data(), d.size(), v, i));
    EXPECT_EQ(v, 7.0);
    EXPECT_EQ(i, 1u);
    ASSERT_TRUE(sig::minIndex(d.data(), d.size(), v, i));
    EXPECT_EQ(v, -3.0);
    EXPECT_EQ(i, 2u);
    const std::vector<float> f = {0.5f, -1.0f, 2.0f, 2.0f};
    float fv = 0;
    ASSERT_TRUE(sig::maxIndex(f.data(), f.size(), fv, i));
    EXPECT_EQ(i, 2u);
    float lo = 0, hi = 0;
    ASSERT_TRUE(sig::minMax(f.data(), f.size(), lo, hi));
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 2.0f);
    i = 42;
    EXPECT_FALSE(sig::maxIndex(f.data(), 0, fv, i));
    EXPECT_FALSE(sig::minMax(f.data(), 0, lo, hi));
    EXPECT_EQ(i, 42u);
}

// One pass in index order, a later element replacing the extreme only when strictly better: the
// result minMax must give bit for bit on any range without NaN.
template <typename T> void referenceMinMax(const std::vector<T>& x, T& lo, T& hi) {
    lo = hi = x[0];
    for (const T v : x) {
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
}

template <typename T> void expectMinMaxNaNPolicy() {
    constexpr T N = std::numeric_limits<T>::quiet_NaN();
    constexpr T I = std::numeric_limits<T>::infinity();
    struct Case {
        std::vector<T> x;
        T lo, hi; // NaN in lo: both outputs NaN
    };
    const std::vector<Case> cases = {
        {{N, 3, -2, 5}, -2, 5},
        {{3, N, -2, 5}, -2, 5},
        {{3, -2, 5, N}, -2, 5},
        {{N, N, 1, N}, 1, 1},
        {{N}, N, N},
        {{N, N, N, N, N}, N, N},
        {{N, I, N}, I, I},
        {{-I, N, I}, -I, I},
    };
    for (const Case& c : cases) {
        T lo = 7, hi = 7;
        ASSERT_TRUE(sig::minMax(c.x.data(), c.x.size(), lo, hi));
        if (std::isnan(c.lo)) {
            EXPECT_TRUE(std::isnan(lo));
            EXPECT_TRUE(std::isnan(hi));
        } else {
            EXPECT_EQ(lo, c.lo);
            EXPECT_EQ(hi, c.hi);
        }
    }
    // Long ranges: NaN in every position class of the lanes, and an all-NaN range.
    for (const std::size_t n : {1u, 63u, 64u, 65u, 257u, 1000u}) {
        std::vector<T> x(n, N);
        T lo = 0, hi = 0;
        ASSERT_TRUE(sig::minMax(x.data(), n, lo, hi));
        EXPECT_TRUE(std::isnan(lo) && std::isnan(hi)) << n;
        for (std::size_t i = 0; i < n; ++i)
            x[i] = i % 3 == 0 ? N : static_cast<T>((i * 37) % 101) - T(50);
        std::vector<T> numbers;
        for (const T v : x)
            if (!std::isnan(v))
                numbers.push_back(v);
        if (numbers.empty())
            continue;
        T rlo = 0, rhi = 0;
        referenceMinMax(numbers, rlo, rhi);
        ASSERT_TRUE(sig::minMax(x.data(), n, lo, hi));
        EXPECT_EQ(lo, rlo) << n;
        EXPECT_EQ(hi, rhi) << n;
    }
}

TEST(VectorStats, MinMaxSkipsNaNSamples) {
    expectMinMaxNaNPolicy<float>();
    expectMinMaxNaNPolicy<double>();
}

template <typename T> void expectMinMaxTies() {
    // Equal extremes differ only as signed zeros; the first one in index order is returned.
    std::vector<std::vector<T>> table = {
        {T(0), T(-0.0)}, {T(-0.0), T(0)}, {T(1), T(-0.0), T(0)}, {T(-1), T(0), T(-0.0)}, {T(-0.0)},
    };
    // The first zero in index order, after a later zero of the other sign at the start of a lane.
    std::vector<T> ones(200, T(1));
    ones[1] = T(0);
    ones[192] = T(-0.0);
    std::vector<T> minusOnes(200, T(-1));
    minusOnes[1] = T(-0.0);
    minusOnes[192] = T(0);
    table.push_back(ones);
    table.push_back(minusOnes);
    for (const auto& x : table) {
        T lo = 5, hi = 5, rlo = 0, rhi = 0;
        ASSERT_TRUE(sig::minMax(x.data(), x.size(), lo, hi));
        referenceMinMax(x, rlo, rhi);
        EXPECT_EQ(std::signbit(lo), std::signbit(rlo));
        EXPECT_EQ(std::signbit(hi), std::signbit(rhi));
        EXPECT_EQ(lo, rlo);
        EXPECT_EQ(hi, rhi);
    }
    // Ranges of every length up to a few lane widths, drawn from few values so that extremes tie,
    // with zeros of both signs and infinities: identical bits to the single pass.
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    constexpr T I = std::numeric_limits<T>::infinity();
    const std::vector<std::vector<T>> pools = {
        {T(0), T(-0.0)},
        {T(0), T(-0.0), T(2)},
        {T(0), T(-0.0), T(-3)},
        {T(0), T(-0.0), T(2), T(-3), I, -I, T(0.5)},
        {T(2), T(2), T(2), T(2), T(2), T(2), T(2), T(0), T(-0.0)}, // few zeros, spread over lanes
        {T(-3), T(-3), T(-3), T(-3), T(-3), T(-3), T(-3), T(0), T(-0.0)},
    };
    std::mt19937 rng(12345);
    for (std::size_t n = 1; n <= 600; ++n) {
        for (std::size_t trial = 0; trial < pools.size(); ++trial) {
            const auto& pool = pools[trial];
            std::vector<T> x(n);
            for (T& v : x)
                v = pool[rng() % pool.size()];
            T lo = 0, hi = 0, rlo = 0, rhi = 0;
            ASSERT_TRUE(sig::minMax(x.data(), n, lo, hi));
            referenceMinMax(x, rlo, rhi);
            ASSERT_EQ(std::bit_cast<Bits>(lo), std::bit_cast<Bits>(rlo)) << n << " " << trial;
            ASSERT_EQ(std::bit_cast<Bits>(hi), std::bit_cast<Bits>(rhi)) << n << " " << trial;
        }
    }
}

// The register lanes against one pass in index order over the numbers: lengths around the
// block width and the lane count, and long ranges, with NaN at random places (none, a few, most),
// at the ends only, and in runs longer than a block; the bits must match.
template <typename T> void expectMinMaxLikeOnePass() {
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    constexpr T N = std::numeric_limits<T>::quiet_NaN();
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> value(-1e3, 1e3);
    const std::vector<std::size_t> sizes = {1,  2,  3,  7,  8,  9,  15,  16,   17,
                                            31, 32, 33, 63, 64, 65, 100, 4099, 65537};
    // Share of NaN samples in percent; 101: NaN in the first and the last 20 samples only;
    // 102: a NaN run of 40 samples in the middle.
    const std::vector<int> nanShares = {0, 1, 30, 90, 101, 102};
    for (const std::size_t n : sizes) {
        for (const int share : nanShares) {
            std::vector<T> x(n);
            for (std::size_t i = 0; i < n; ++i) {
                x[i] = static_cast<T>(value(rng));
                const bool nan = share <= 100   ? static_cast<int>(rng() % 100) < share
                                 : share == 101 ? (i < 20 || i + 20 >= n)
                                                : (i >= n / 2 && i < n / 2 + 40);
                if (nan)
                    x[i] = N;
            }
            std::vector<T> numbers;
            for (const T v : x)
                if (!std::isnan(v))
                    numbers.push_back(v);
            T lo = 0, hi = 0;
            ASSERT_TRUE(sig::minMax(x.data(), n, lo, hi));
            if (numbers.empty()) {
                EXPECT_TRUE(std::isnan(lo) && std::isnan(hi)) << n << " " << share;
                continue;
            }
            T rlo = 0, rhi = 0;
            referenceMinMax(numbers, rlo, rhi);
            ASSERT_EQ(std::bit_cast<Bits>(lo), std::bit_cast<Bits>(rlo)) << n << " " << share;
            ASSERT_EQ(std::bit_cast<Bits>(hi), std::bit_cast<Bits>(rhi)) << n << " " << share;
        }
    }
}

TEST(VectorStats, MinMaxMatchesOnePassWhereverNaNStand) {
    expectMinMaxLikeOnePass<float>();
    expectMinMaxLikeOnePass<double>();
}

TEST(VectorStats, MinMaxTiesGiveTheFirstElement) {
    expectMinMaxTies<float>();
    expectMinMaxTies<double>();
}

} // namespace
