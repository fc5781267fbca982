#include "batch/prephase_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// Reproducible values in -1 .. 1.
std::vector<float> noise(std::size_t n, std::uint32_t seed) {
    std::vector<float> v(n);
    for (float& x : v) {
        seed = seed * 1664525U + 1013904223U;
        x = static_cast<float>(static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
    }
    return v;
}

// The forward DFT X_k = sum x_n exp(-2 pi i k n / N), in double precision.
std::vector<std::complex<double>> directDft(const std::vector<double>& x) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            out[k] += x[j] * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k * j % n) /
                                                 static_cast<double>(n));
    return out;
}

// fftRe / fftIm of a record against the permuted, scaled layout of the DFT X of N = 2M points:
// re[0] = s X_0, im[0] = s Re X_M, re[k] + i im[k] = s X_k, s = 500000 / M.
void expectPermutedSpectrum(const ProcessData& r, const std::vector<std::complex<double>>& x) {
    const std::size_t m = x.size() / 2;
    ASSERT_EQ(r.pointCount, static_cast<std::int32_t>(m));
    ASSERT_EQ(r.fftRe.size(), m);
    ASSERT_EQ(r.fftIm.size(), m);
    const double s = 500000.0 / static_cast<double>(m);
    double largest = 0.0;
    for (const auto& v : x)
        largest = std::max(largest, std::abs(v) * s);
    const double tolerance = 1e-5 * largest;
    EXPECT_NEAR(r.fftRe[0], s * x[0].real(), tolerance);
    EXPECT_NEAR(r.fftIm[0], s * x[m].real(), tolerance);
    for (std::size_t k = 1; k < m; ++k) {
        EXPECT_NEAR(r.fftRe[k], s * x[k].real(), tolerance) << k;
        EXPECT_NEAR(r.fftIm[k], s * x[k].imag(), tolerance) << k;
    }
}

TEST(PrephaseDcStep, TakesTheMeanOverTheAcquiredPointsOnly) {
    ProcessData r;
    r.pointCount = 2048;
    r.acquiredCount = 1536;
    r.rawTransient = sig::FloatArray::zeros(2048);
    for (std::size_t i = 0; i < 1536; ++i)
        r.rawTransient[i] = static_cast<float>(i % 4); // mean 1.5 over the acquired points
    ASSERT_EQ(RemoveDCOffset_MagnitudeandAbsorbanceSkinny(&r), 0);
    EXPECT_EQ(r.fftCount, 2048);
    ASSERT_EQ(r.workTransient.size(), 2048u);
    for (std::size_t i = 0; i < 2048; ++i) {
        const float expected = i < 1536 ? static_cast<float>(i % 4) - 1.5F : 0.0F;
        ASSERT_EQ(r.workTransient[i], expected) << i;
        ASSERT_EQ(r.rawTransient[i], expected) << i;
    }

    // Fewer than 1024 points to take the mean over: nothing changes.
    for (const auto& [points, acquired] : {std::pair{2048, 1000}, std::pair{1000, 0}}) {
        ProcessData small;
        small.pointCount = points;
        small.acquiredCount = acquired;
        small.rawTransient = sig::FloatArray::zeros(static_cast<std::size_t>(points));
        small.rawTransient[0] = 5.0F;
        EXPECT_EQ(RemoveDCOffset_MagnitudeandAbsorbanceSkinny(&small), -1);
        EXPECT_EQ(small.rawTransient[0], 5.0F);
        EXPECT_TRUE(small.workTransient.empty());
        EXPECT_EQ(small.fftCount, 0);
    }
}

TEST(PrephaseFft, IsThePermutedScaledTransformOfTheTransient) {
    const std::vector<float> x = noise(32, 7);
    ProcessData r;
    r.pointCount = 32;
    r.bandwidth = 1000.0;
    r.rawTransient = sig::FloatArray::copyOf(x.data(), x.size());
    ASSERT_EQ(FourierTransformPhasedThread(&r), 0);
    EXPECT_TRUE(r.rawTransient.empty());
    EXPECT_DOUBLE_EQ(r.hzppt, 1000.0 / 16);
    expectPermutedSpectrum(r, directDft(std::vector<double>(x.begin(), x.end())));
}

// A short transient of 16 points, 12 acquired, through the automatic phasing with one zero fill.
ProcessData phasingRecord(double lowFreq, double highFreq) {
    ProcessData r;
    const std::vector<float> x = noise(12, 3);
    r.pointCount = 16;
    r.acquiredCount = 12;
    r.rawTransient = sig::FloatArray::zeros(16);
    for (std::size_t i = 0; i < 12; ++i)
        r.rawTransient[i] = x[i] + 2.0F;
    r.zerofills = 1;
    r.bandwidth = 1000.0;
    r.lowFreq = lowFreq;
    r.highFreq = highFreq;
    r.sweepRate = 1.0;
    r.pretriggerDelay = 0.0;
    r.exciteDuration = 0.0;
    r.noiseLevel = 1.0;
    r.noiseWidth = 1.0;
    r.phaseSnThreshold = 1e30; // no absorption point can pass
    return r;
}

TEST(PrephasePhasing, RemovesTheAcquiredMeanAppliesTheHalfWindowAndFindsNoConstantAboveTheThreshold) {
    ProcessData r = phasingRecord(100.0, 400.0);
    // The transient the FFT must see: the acquired mean removed, the falling half window, one
    // zero fill; computed here in double.
    double mean = 0.0;
    for (std::size_t i = 0; i < 12; ++i)
        mean += r.rawTransient[i];
    mean /= 12.0;
    std::vector<double> x(32, 0.0);
    for (std::size_t i = 0; i < 16; ++i) {
        const double v = i < 12 ? r.rawTransient[i] - mean : 0.0;
        x[i] = v * 0.5 * (1.0 + std::cos(std::numbers::pi * static_cast<double>(i) / 15.0));
    }
    ASSERT_EQ(SimplePhaseThreaded64fSkinny(&r), 0);
    expectPermutedSpectrum(r, directDft(x));
    EXPECT_EQ(r.zeroDegrees, 400);
    EXPECT_EQ(r.zeroOrderPhase, 0.0);
    EXPECT_EQ(r.phaseScore, 0.0);
    EXPECT_EQ(r.phased, 1);
    EXPECT_DOUBLE_EQ(r.secondOrderPhase, std::numbers::pi / 1e6);
    EXPECT_DOUBLE_EQ(r.firstOrderPhase, 2.0 * std::numbers::pi * (0.0 - 1.0 / 1000.0));
    EXPECT_EQ(r.sweepRate, 1.0);
}

TEST(PrephasePhasing, ReversedLimitsNegateTheRateInEveryZoomComputation) {
    // Limits in increasing order leave the rate alone.
    ProcessData plain = phasingRecord(100.0, 400.0);
    plain.pointCount = 16;
    for (int call = 0; call < 2; ++call) {
        ASSERT_EQ(SetZoomSpaceSkinny(&plain), 0);
        EXPECT_EQ(plain.sweepRate, 1.0);
    }
    ProcessData r = phasingRecord(400.0, 100.0);
    r.pointCount = 16; // h = 62.5 Hz: points 1 .. 7
    for (const double rate : {-1.0, 1.0, -1.0}) {
        ASSERT_EQ(SetZoomSpaceSkinny(&r), 0);
        EXPECT_EQ(r.sweepRate, rate);
        EXPECT_EQ(r.zoomStart, 1);
        EXPECT_EQ(r.zoomEnd, 7);
        EXPECT_EQ(r.zoomCount, 7);
    }
    // The phasing uses the negative rate for its quadratic term, and its closing zoom window
    // negates the record's rate once more.
    ProcessData p = phasingRecord(400.0, 100.0);
    ASSERT_EQ(SimplePhaseThreaded64fSkinny(&p), 0);
    EXPECT_DOUBLE_EQ(p.secondOrderPhase, -std::numbers::pi / 1e6);
    const double f = 5 * 1000.0 / 16;
    EXPECT_NEAR(p.phaseFull[5],
                -std::numbers::pi * (f - 400.0) * (f - 400.0) / 1e6 + 2.0 * std::numbers::pi * f / 1000.0,
                1e-12);
    EXPECT_EQ(p.sweepRate, -1.0);
}

TEST(PrephaseSearch, AStationaryBestIsSearchedIn26Evaluations) {
    std::vector<int> tried;
    int best = 0;
    double score = 0.0;
    const int n = prephaseConstantSearch(
        [&](int d) {
            tried.push_back(d);
            return 100.0 - std::abs(d - 45) - (d == 45 ? 0.0 : 50.0);
        },
        best, score);
    EXPECT_EQ(n, 26);
    EXPECT_EQ(best, 45);
    EXPECT_EQ(score, 100.0);
    EXPECT_EQ(tried, (std::vector<int>{-180, -135, -90, -45, 0,  45, 90, 135, // step 45
                                       5,    15,   25,  35,  55, 65, 75, 85,  // 45 +- 40, step 10
                                       37,   41,   49,  53,                   // +- 8, step 4
                                       41,   43,   47,  49,                   // +- 4, step 2
                                       44,   46}));                           // +- 1
    // Ties keep the earlier candidate; no score above 0 keeps 400.
    prephaseConstantSearch([](int) { return 1.0; }, best, score);
    EXPECT_EQ(best, -180);
    prephaseConstantSearch([](int) { return 0.0; }, best, score);
    EXPECT_EQ(best, 400);
}

} // namespace
