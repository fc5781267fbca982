#include "transform/apodization.h"

#include "transform/transform_options.h"
#include "transform_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using transform_test::transientRecord;
using transform_test::valuesOf;

// The factors a window applies, read off by windowing ones.
std::vector<float> factors(Apodization kind, std::size_t n) {
    std::vector<float> x(n, 1.0f);
    applyApodization(x.data(), n, kind);
    return x;
}

void expectFactors(const std::vector<float>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "i = " << i;
}

// Both numberings of the windows, written out from the lists of the two rings: the
// "Apodization" ring of Processing Options (None, Quarter Sine, Hamming, Hann, Half Hann, Half
// Hamming, Kaiser from 0) and the phasing panels' ring, which is HalfApod's kind (None,
// Hanning, Hamming, Blackman-Harris from 0, the last three the falling half windows).
TEST(ApodizationNumbering, EachWindowHasItsValueInEachRingAndBack) {
    struct Case {
        Apodization window;
        int chain; // -1: not in the chain's ring
        int half;  // -1: not in the phasing panels' ring
    };
    const Case cases[] = {
        {Apodization::None, 0, 0},     {Apodization::QuarterSine, 1, -1},
        {Apodization::Hamming, 2, -1}, {Apodization::Hann, 3, -1},
        {Apodization::HalfHann, 4, 1}, {Apodization::HalfHamming, 5, 2},
        {Apodization::Kaiser, 6, -1},  {Apodization::HalfBlackmanHarris, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.window));
        EXPECT_EQ(chainApodizationValue(c.window), c.chain);
        EXPECT_EQ(halfApodizationValue(c.window), c.half);
        if (c.chain >= 0) {
            EXPECT_EQ(apodizationFromChainValue(c.chain), c.window);
        }
        if (c.half >= 0) {
            EXPECT_EQ(apodizationFromHalfValue(c.half), c.window);
        }
    }
    // Value 1 is two different windows, one in each ring.
    EXPECT_EQ(apodizationFromChainValue(1), Apodization::QuarterSine);
    EXPECT_EQ(apodizationFromHalfValue(1), Apodization::HalfHann);
    // A value a ring does not hold is no window.
    for (const int value : {-1, 7, 100})
        EXPECT_EQ(apodizationFromChainValue(value), Apodization::None) << value;
    for (const int value : {-1, 4, 6})
        EXPECT_EQ(apodizationFromHalfValue(value), Apodization::None) << value;
}

TEST(Apodization, QuarterSineFollowsItsTestVectors) {
    expectFactors(factors(Apodization::QuarterSine, 8), {0.0, 0.70710678, 1, 1, 1, 1, 1.0, 0.70710678}, 1e-7);
    expectFactors(factors(Apodization::QuarterSine, 3), {1, 1, 1}, 0.0);
    // The factors multiply the values: x[1] x sin(pi/4), x[7] x sin(7pi/4 - pi).
    std::vector<float> x = {3, 3, 3, 3, 3, 3, 3, 3};
    QuarterSineWin(x.data(), 8);
    EXPECT_FLOAT_EQ(x[1], static_cast<float>(3.0 * std::sin(std::numbers::pi / 4)));
    EXPECT_FLOAT_EQ(x[7], static_cast<float>(3.0 * std::sin(7 * std::numbers::pi / 4 - std::numbers::pi)));
}

TEST(Apodization, HalfWindowsFollowTheirTestVectors) {
    struct Case {
        int kind;
        std::vector<double> want;
    };
    const Case cases[] = {
        {kHalfHamming, {1.0, 0.8653, 0.54, 0.2147, 0.08}},
        {kHalfBlackmanHarris, {1.0, 0.7754, 0.345, 0.0726, 0.006}},
        {kHalfHann, {0.9698, 0.75, 0.4132, 0.117, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<float> x(5, 1.0f);
        ASSERT_EQ(applyHalfWindow(x.data(), 5, c.kind, 0), 0);
        expectFactors(x, c.want, 5e-5);
    }
    // The chain's "Half Hann" and "Half Hamming" are these windows from the first sample.
    std::vector<float> h(5, 1.0f);
    applyHalfWindow(h.data(), 5, kHalfHann, 0);
    EXPECT_EQ(factors(Apodization::HalfHann, 5), h);
    EXPECT_EQ(factors(Apodization::HalfHann, 5).back(), 0.0f);
}

TEST(Apodization, StandardWindowsUseTheirDefinitions) {
    const std::size_t n = 9;
    std::vector<double> hann(n), hamming(n), kaiser(n);
    const double N = n - 1.0;
    // I0 by its power series.
    auto i0 = [](double v) {
        double term = 1.0, sum = 1.0;
        for (int k = 1; k < 200; ++k) {
            term *= (v / 2) * (v / 2) / (k * k);
            sum += term;
        }
        return sum;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double c = std::cos(2 * std::numbers::pi * i / N);
        hann[i] = 0.5 - 0.5 * c;
        hamming[i] = 0.54 - 0.46 * c;
        const double d = i - N / 2;
        kaiser[i] = i0(6.0 * std::sqrt(1.0 - (d / (N / 2)) * (d / (N / 2)))) / i0(6.0);
    }
    expectFactors(factors(Apodization::Hann, n), hann, 1e-7);
    expectFactors(factors(Apodization::Hamming, n), hamming, 1e-7);
    const std::vector<float> k = factors(Apodization::Kaiser, n);
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_NEAR(k[i] / kaiser[i], 1.0, 1e-5) << i;
    EXPECT_EQ(k[n / 2], 1.0f);
}

TEST(Apodization, KaiserKeepsItsShapeOnALongTransient) {
    // beta = 6 whatever the length: the ends fall to 1/I0(6) and a quarter of the way in the
    // window still weighs the signal by about 0.48.
    const std::size_t n = 1 << 16;
    const std::vector<float> k = factors(Apodization::Kaiser, n);
    EXPECT_NEAR(k[0], 1.0 / 67.2344069764780, 1e-6);
    EXPECT_NEAR(k[n / 4], 0.48296, 1e-3);
}

TEST(Apodization, NoneAndUnknownKindsLeaveTheData) {
    // The half Blackman-Harris window is the phasing panels' alone: the chain leaves the data.
    for (const Apodization kind : {Apodization::None, Apodization::HalfBlackmanHarris})
        EXPECT_EQ(factors(kind, 6), std::vector<float>(6, 1.0f)) << static_cast<int>(kind);
}

TEST(HalfApod, ExcitationPeriodIsLeftUntouched) {
    // 1 ms of excitation at 1 MHz bandwidth (2 MHz sampling): the first 2000 samples stay.
    SpectrumRecord r = transientRecord(std::vector<float>(4096, 2.0f));
    ASSERT_EQ(HalfApodFrom(&r, kHalfHamming, 0.001, 1.0e6), 0);
    for (std::size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(r.samples[i], 2.0f) << i;
    // From there on the window is evaluated at i itself.
    const double w2000 = 0.54 + 0.46 * std::cos(std::numbers::pi * 2000 / 4095);
    EXPECT_FLOAT_EQ(r.samples[2000], static_cast<float>(2.0 * w2000));
    EXPECT_NEAR(r.samples[4095], 0.16f, 1e-6);
}

TEST(HalfApod, UnknownExcitationTimeStartsAtTheFirstSample) {
    // An excitation time of -1.0 (not found) would give a negative start: the window then
    // starts at sample 0 and nothing before the array is touched.
    for (double t : {-1.0, std::nan("")}) {
        SpectrumRecord r = transientRecord(std::vector<float>(5, 1.0f));
        ASSERT_EQ(HalfApodFrom(&r, kHalfBlackmanHarris, t, 1.0e6), 0);
        EXPECT_NEAR(r.samples[1], 0.7754f, 5e-5);
        EXPECT_NEAR(r.samples[4], 0.006f, 1e-6);
    }
    EXPECT_EQ(excitationSamples(-1.0, 1.0e6), 0);
    EXPECT_EQ(excitationSamples(0.0, 1.0e6), 0);
    EXPECT_EQ(excitationSamples(1e-6, 1.0e6), 2);
    // A start beyond the data leaves everything.
    SpectrumRecord r = transientRecord(std::vector<float>(5, 1.0f));
    EXPECT_EQ(HalfApodFrom(&r, kHalfHamming, 1.0, 1.0e6), 0);
    EXPECT_EQ(valuesOf(r), std::vector<float>(5, 1.0f));
}

TEST(HalfApod, WindowCoversTheAcquiredSamplesOnlyAndRefusesOtherKinds) {
    SpectrumRecord r = transientRecord(std::vector<float>(8, 1.0f));
    r.acquiredCount = 5;
    ASSERT_EQ(HalfApodFrom(&r, kHalfHamming, 0.0, 1.0e6), 0);
    EXPECT_NEAR(r.samples[4], 0.08f, 1e-6);
    for (std::size_t i = 5; i < 8; ++i)
        EXPECT_EQ(r.samples[i], 1.0f);

    SpectrumRecord other = transientRecord(std::vector<float>(8, 1.0f));
    for (int kind : {0, 4, -1})
        EXPECT_EQ(HalfApodFrom(&other, kind, 0.0, 1.0e6), -1) << kind;
    EXPECT_EQ(valuesOf(other), std::vector<float>(8, 1.0f));

    // One sample: the window's value at i = 0, no division by zero.
    SpectrumRecord single = transientRecord({3.0f});
    EXPECT_EQ(HalfApodFrom(&single, kHalfHamming, 0.0, 1.0e6), 0);
    EXPECT_EQ(single.samples[0], 3.0f);

    // acquiredCount beyond the array: only the held samples are windowed.
    SpectrumRecord beyond = transientRecord(std::vector<float>(4, 1.0f));
    beyond.acquiredCount = 100;
    EXPECT_EQ(HalfApodFrom(&beyond, kHalfHamming, 0.0, 1.0e6), 0);
    EXPECT_NEAR(beyond.samples[3], 0.08f, 1e-6);
}

} // namespace
