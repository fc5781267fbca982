/*
 * Compares the level and width that FindMagnitudeNoiseThreaded_RP stores in a record with a direct
 * CalculateThrashNoise_RP call on the same values, then with its own results when six records run
 * at once. CalculateTruncMagnitudeSpectrum is checked on a few hand-worked points. Both functions
 * return 0 on success and -1 when zoomCount asks for more values than the record holds.
 */
#include "peaks/magnitude_noise.h"

#include "peaks/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace {

// count magnitudes of complex Gaussian noise, with a few strong peaks.
std::vector<float> noisyMagnitudes(std::size_t count, unsigned seed) {
    // Equal seeds give equal samples, which lets a test build the same record twice.
    std::mt19937 rng(seed);
    std::normal_distribution<float> g(0.0f, 10.0f);
    std::vector<float> v(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The peaks sit at 0, 997, 1994 and so on, 21 of them in 20000 samples.
        v[i] = std::hypot(g(rng), g(rng)) + (i % 997 == 0 ? 500.0f : 0.0f);
    }
    return v;
}

ProcessData zoomRecord(const std::vector<float>& magnitudes) {
    ProcessData r;
    r.zoomMagnitude = sig::FloatArray::copyOf(magnitudes.data(), magnitudes.size());
    r.zoomCount = static_cast<std::int64_t>(magnitudes.size());
    return r;
}

TEST(FindMagnitudeNoiseThreadedRP, LevelAndWidthOfTheHistogramEstimator) {
    struct Case {
        std::vector<float> values;
    };
    const std::vector<float> noisy = noisyMagnitudes(20000, 7);
    const Case cases[] = {{noisy}, {std::vector<float>(50, 3.5f)}, {{1.0f}}};
    for (const Case& c : cases) {
        ProcessData r = zoomRecord(c.values);
        // A second handle keeps the array alive after the record drops it. A use count of 1
        // afterwards shows that no other reference remains.
        const sig::FloatArray held = r.zoomMagnitude;
        // Starts at a value no estimate gives, so a width left unwritten cannot match the
        // record's.
        double width = -1.0;
        const double level =
            CalculateThrashNoise_RP(c.values.data(), static_cast<int>(c.values.size()), &width);
        ASSERT_EQ(FindMagnitudeNoiseThreaded_RP(&r), 0);
        EXPECT_EQ(r.noiseLevel, level);
        EXPECT_EQ(r.noiseWidth, width);
        EXPECT_TRUE(r.zoomMagnitude.empty()); // released
        EXPECT_EQ(held.useCount(), 1);
    }
    // All samples equal: the level is the value, the width 0.
    ProcessData flat = zoomRecord(std::vector<float>(50, 3.5f));
    FindMagnitudeNoiseThreaded_RP(&flat);
    EXPECT_DOUBLE_EQ(flat.noiseLevel, 3.5);
    EXPECT_EQ(flat.noiseWidth, 0.0);
}

TEST(FindMagnitudeNoiseThreadedRP, MissingMagnitudesChangeNothing) {
    ProcessData none;
    none.zoomCount = 10;
    EXPECT_EQ(FindMagnitudeNoiseThreaded_RP(&none), -1);
    // 1.0 and 0.0 are what a fresh record holds, so the failed call has written neither.
    EXPECT_EQ(none.noiseLevel, 1.0);
    EXPECT_EQ(none.noiseWidth, 0.0);
    ProcessData shorter = zoomRecord({1, 2, 3});
    shorter.zoomCount = 4;
    EXPECT_EQ(FindMagnitudeNoiseThreaded_RP(&shorter), -1);
    // Unlike a successful run, a refused one leaves the magnitudes in the record.
    EXPECT_EQ(shorter.zoomMagnitude.size(), 3u);
    ProcessData empty = zoomRecord({1, 2, 3});
    empty.zoomCount = 0;
    EXPECT_EQ(FindMagnitudeNoiseThreaded_RP(&empty), -1);
}

TEST(FindMagnitudeNoiseThreadedRP, SixRecordsOnSixThreadsAsOnOne) {
    std::vector<ProcessData> alone;
    std::vector<ProcessData> together;
    for (unsigned k = 0; k < 6; ++k) {
        // Lengths from 50000 to 55000 and a different seed for each record make results swapped
        // between threads show up.
        alone.push_back(zoomRecord(noisyMagnitudes(50000 + 1000 * k, k)));
        together.push_back(zoomRecord(noisyMagnitudes(50000 + 1000 * k, k)));
    }
    for (ProcessData& r : alone) {
        FindMagnitudeNoiseThreaded_RP(&r);
    }
    std::vector<std::thread> threads;
    for (ProcessData& r : together) {
        // Each thread works on its own record. The vector must not grow before the joins, or these
        // references would dangle.
        threads.emplace_back([&r] { FindMagnitudeNoiseThreaded_RP(&r); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(together[k].noiseLevel, alone[k].noiseLevel) << k;
        EXPECT_EQ(together[k].noiseWidth, alone[k].noiseWidth) << k;
        // 1.0 is the level of an untouched record; without this check, two runs that both did
        // nothing would agree.
        EXPECT_NE(alone[k].noiseLevel, 1.0);
    }
}

TEST(CalculateTruncMagnitudeSpectrum, MagnitudeOfTheZoomWindow) {
    ProcessData r;
    r.zoomRe = sig::FloatArray::copyOf(std::vector<float>{3, -5, 0, 8}.data(), 4);
    r.zoomIm = sig::FloatArray::copyOf(std::vector<float>{4, 12, -2, 15}.data(), 4);
    r.zoomCount = 3; // only the window's values
    ASSERT_EQ(CalculateTruncMagnitudeSpectrum(&r), 0);
    ASSERT_EQ(r.truncMagnitude.size(), 3u);
    // 3 and 4 give 5, -5 and 12 give 13, 0 and -2 give 2; the fourth pair, 8 and 15, lies outside
    // the window.
    EXPECT_EQ(r.truncMagnitude[0], 5.0f);
    EXPECT_EQ(r.truncMagnitude[1], 13.0f);
    EXPECT_EQ(r.truncMagnitude[2], 2.0f);
    r.zoomCount = 5; // more than the copies hold
    // Cleared so that the check for an empty result cannot see the spectrum of the earlier call.
    r.truncMagnitude.reset();
    EXPECT_EQ(CalculateTruncMagnitudeSpectrum(&r), -1);
    EXPECT_TRUE(r.truncMagnitude.empty());
}

} // namespace
