/*
 * Exercises the functions that edit a SpectrumRecord's samples in place: shortening, zero padding,
 * baseline removal and clearing a range. Except in the overflow case, records come from ramp(),
 * where sample i holds i + 1, so a value reveals its original index and no untouched sample is
 * zero. The checks also follow acquiredCount, since baseline removal depends on it.
 */
#include "spectrum/signal_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

SpectrumRecord ramp(int count) {
    SpectrumRecord r;
    // Must come before the count is set, because the defaults put 16384 into pointCount.
    Set_Default_Parameters(r);
    r.pointCount = count;
    r.samples = sig::FloatArray::uninitialized(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        r.samples[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    return r;
}

TEST(SignalUtilsTest, TruncateKeepsTheFirstSamplesInANewArray) {
    SpectrumRecord r = ramp(16384);
    r.acquiredCount = 12000;
    // The copy shares r's array at this point, so the later sharesWith check shows that Truncate
    // replaced the array.
    const SpectrumRecord before = r;
    // The second argument counts halvings: 16384 / 2 / 2 = 4096.
    ASSERT_EQ(Truncate(r, 2), 0);
    EXPECT_EQ(r.pointCount, 4096);
    ASSERT_EQ(r.samples.size(), 4096u);
    EXPECT_EQ(r.samples[0], 1.0f);
    EXPECT_EQ(r.samples[4095], 4096.0f);
    EXPECT_EQ(r.acquiredCount, 0);
    EXPECT_FALSE(r.samples.sharesWith(before.samples));
    EXPECT_EQ(before.samples.size(), 16384u); // a snapshot keeps the old array

    // n <= 0 keeps the count but still copies and clears acquiredCount.
    SpectrumRecord same = ramp(100);
    same.acquiredCount = 50;
    const sig::FloatArray old = same.samples;
    ASSERT_EQ(Truncate(same, 0), 0);
    EXPECT_EQ(same.pointCount, 100);
    EXPECT_EQ(same.acquiredCount, 0);
    EXPECT_FALSE(same.samples.sharesWith(old));
    EXPECT_EQ(same.samples[99], 100.0f);
}

TEST(SignalUtilsTest, ZerofillDoublesWithZerosBehind) {
    SpectrumRecord r = ramp(4096);
    r.acquiredCount = 3000;
    ASSERT_EQ(Zerofill(r, 1), 0);
    EXPECT_EQ(r.pointCount, 8192);
    ASSERT_EQ(r.samples.size(), 8192u);
    EXPECT_EQ(r.samples[4095], 4096.0f);
    for (std::size_t i = 4096; i < 8192; ++i)
        ASSERT_EQ(r.samples[i], 0.0f) << i;
    // Unlike Truncate, Zerofill keeps this count, so the padding can still be told from acquired
    // samples.
    EXPECT_EQ(r.acquiredCount, 3000);

    SpectrumRecord twice = ramp(10);
    ASSERT_EQ(Zerofill(twice, 2), 0);
    EXPECT_EQ(twice.pointCount, 40);
}

TEST(SignalUtilsTest, ZerofillRefusesACountThatDoesNotFit) {
    SpectrumRecord r;
    r.pointCount = 1 << 30; // no samples needed: the count alone overflows
    // Two doublings of 2^30 give 2^32, past the 2^31 - 1 limit of a 32-bit int.
    EXPECT_EQ(Zerofill(r, 2), -1);
    EXPECT_EQ(r.pointCount, 1 << 30);
}

TEST(SignalUtilsTest, BaselineCorrectSubtractsTheMeanOfTheAcquiredSamples) {
    SpectrumRecord r = ramp(2048);
    r.acquiredCount = 1000; // zero-filled from 1000 on
    for (std::size_t i = 1000; i < 2048; ++i)
        r.samples[i] = 0.0f;
    // A nonzero value in the tail shows that the tail is left alone, not merely set to zero.
    r.samples[1500] = 42.0f;
    Baseline_Correct(r);
    // Mean of 1..1000 is 500.5.
    EXPECT_EQ(r.samples[0], 1.0f - 500.5f);
    EXPECT_EQ(r.samples[999], 1000.0f - 500.5f);
    EXPECT_EQ(r.samples[1000], 0.0f);
    EXPECT_EQ(r.samples[1500], 42.0f);

    SpectrumRecord all = ramp(4); // acquiredCount 0: all samples, mean 2.5
    Baseline_Correct(all);
    EXPECT_EQ(all.samples[0], -1.5f);
    EXPECT_EQ(all.samples[3], 1.5f);
}

TEST(SignalUtilsTest, ZerooutClearsTheRangeWithinTheArray) {
    // Bounds may come in either order. The lower one is cut to a whole index and indexes below the
    // upper one are cleared: 20.7 and 10.2 clear 10 to 20, while 10.0 and 20.0 stop at 19. The
    // result is clipped to 0 to 49.
    const struct {
        double a, b;
        int first, last; // cleared indexes, both included; first > last: nothing
    } cases[] = {
        {10.0, 20.0, 10, 19},   {20.7, 10.2, 10, 20}, {-5.0, 3.5, 0, 3},
        {45.0, 1000.0, 45, 49}, {60.0, 70.0, 1, 0},   {std::numeric_limits<double>::quiet_NaN(), 5.0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        SpectrumRecord r = ramp(50);
        Zeroout(r, c.a, c.b);
        for (int i = 0; i < 50; ++i) {
            const bool cleared = i >= c.first && i <= c.last;
            ASSERT_EQ(r.samples[static_cast<std::size_t>(i)] == 0.0f, cleared) << i;
        }
        EXPECT_EQ(r.pointCount, 50);
    }
}

} // namespace
