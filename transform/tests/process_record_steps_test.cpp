/*
 * Checks the steps that turn a ProcessData record's transient into a spectrum, find the window of
 * points between two frequencies and copy that window out. The steps work in place on the record:
 * a transform uses up or replaces its transient and halves the point count, and the window depends
 * on that new count, so the transform has to come first. A step that cannot run returns -1 and
 * must leave the counts alone. Resetting and releasing a record are tested as separate actions.
 */
#include "transform/process_record_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Sets pointCount and fftCount alike, so SetZoomSpace and SetZoomSpaceMagnitude see the same
// spacing unless a test changes one of them.
ProcessData zoomRecord(double low, double high, std::int32_t points, int harmonic = 0) {
    ProcessData r;
    r.lowFreq = low;
    r.highFreq = high;
    r.bandwidth = 2000000.0;
    r.pointCount = points;
    r.fftCount = points;
    r.sweepRate = 150.0;
    r.harmonic = harmonic;
    return r;
}

sig::FloatArray floats(const std::vector<float>& v) {
    return sig::FloatArray::copyOf(v.data(), v.size());
}

// The start is rounded down and the end up, and both belong to the window, so the count is end -
// start + 1: 157286.4 and 943718.4 give 157286 and 943719, or 786434 points. An exact 262144 stays
// as it is at both ends and gives one point.
TEST(SetZoomSpace, WindowsOfThePhasedSpectrum) {
    struct Case {
        double low, high;
        int harmonic;
        std::int32_t start, end;
        std::int64_t count;
        double sweep; // sweepRate afterwards (150 before)
    };
    // h = 2e6 / 1048576 = 1.9073486328125 Hz: 300000 / h = 157286.4, 1800000 / h = 943718.4.
    const Case cases[] = {
        {300000.0, 1800000.0, 0, 157286, 943719, 786434, 150.0},
        {1800000.0, 300000.0, 0, 157286, 943719, 786434, -150.0},  // swapped: same window, sweep flipped
        {300000.0, 1800000.0, 1, 471859, 1048575, 576717, 150.0},  // 3 x: 471859.2 .. past the end
        {500000.0, 500000.0, 0, 262144, 262144, 1, -150.0},        // equal limits count as reversed
        {-1000.0, 1000.0, 0, 0, 525, 526, 150.0},                  // below 0: starts at the first point
        {1000000.0, 5000000.0, 0, 524288, 1048575, 524288, 150.0}, // end clamped to the last point
    };
    for (const Case& c : cases) {
        ProcessData r = zoomRecord(c.low, c.high, 1048576, c.harmonic);
        ASSERT_EQ(SetZoomSpace(&r), 0) << c.low << " " << c.high;
        EXPECT_EQ(r.zoomStart, c.start) << c.low << " " << c.high;
        EXPECT_EQ(r.zoomEnd, c.end) << c.low << " " << c.high;
        EXPECT_EQ(r.zoomCount, c.count) << c.low << " " << c.high;
        EXPECT_EQ(r.sweepRate, c.sweep) << c.low << " " << c.high;
        EXPECT_DOUBLE_EQ(r.hzppt, 2000000.0 / 1048576.0);
    }
}

// The limits stay reversed in the record, so another call flips the sign again: 150, -150, 150,
// -150. Calling both window functions once on such a record therefore leaves the sweep with its
// starting sign.
TEST(SetZoomSpace, NegatesTheSweepOnEveryCallWithReversedLimits) {
    ProcessData r = zoomRecord(1800000.0, 300000.0, 1048576);
    SetZoomSpace(&r);
    EXPECT_EQ(r.sweepRate, -150.0);
    SetZoomSpaceMagnitude(&r);
    EXPECT_EQ(r.sweepRate, 150.0);
    SetZoomSpace(&r);
    EXPECT_EQ(r.sweepRate, -150.0);
}

TEST(SetZoomSpace, WindowOutsideTheSpectrumFailsAndChangesNothing) {
    const ProcessData cases[] = {
        zoomRecord(3000000.0, 4000000.0, 1048576),  // starts past the last point
        zoomRecord(4000000.0, 3000000.0, 1048576),  // the same reversed: the sweep is not flipped
        zoomRecord(800000.0, 900000.0, 1048576, 1), // 3 x 800000 lies past the bandwidth
        zoomRecord(-2000.0, -1000.0, 1048576),      // wholly below 0
        zoomRecord(300000.0, 1800000.0, 0),         // no points
    };
    for (ProcessData r : cases) {
        r.zoomStart = 7;
        r.zoomCount = 9;
        EXPECT_EQ(SetZoomSpace(&r), -1) << r.lowFreq;
        EXPECT_EQ(r.zoomStart, 7);
        EXPECT_EQ(r.zoomCount, 9);
        // The range check has to come before the sweep flip, or the reversed case would end at
        // -150.
        EXPECT_EQ(r.sweepRate, 150.0);
        r.fftCount = r.pointCount;
        // In the harmonic case 800000 to 900000 lies within the 2000000 bandwidth once the factor
        // of 3 is gone, so the magnitude version succeeds.
        EXPECT_EQ(SetZoomSpaceMagnitude(&r), r.harmonic == 1 ? 0 : -1) << r.lowFreq; // no harmonic factor
    }
    ProcessData noBandwidth = zoomRecord(300000.0, 1800000.0, 1048576);
    // Zero bandwidth makes the spacing between points zero, which leaves nothing valid to divide
    // the limits by.
    noBandwidth.bandwidth = 0.0;
    EXPECT_EQ(SetZoomSpace(&noBandwidth), -1);
}

TEST(SetZoomSpaceMagnitude, UsesTheMagnitudeCountWithoutHarmonic) {
    // The two counts differ to show which one is used: pointCount would give a start of 314572,
    // and a harmonic factor of 3 would give 471859.
    ProcessData r = zoomRecord(300000.0, 1800000.0, 2097152, 1);
    r.fftCount = 1048576;
    ASSERT_EQ(SetZoomSpaceMagnitude(&r), 0);
    EXPECT_EQ(r.magZoomStart, 157286);
    EXPECT_EQ(r.zoomCount, 786434);
    EXPECT_EQ(r.zoomStart, 0); // the phased window is not touched
}

// numpy.fft.rfft([1, 2, 3, 4, 0, -1, 0.5, 2]) = 11.5, 1.7071-6.0355j, -2.5+5j, 0.2929-1.0355j, -2.5.
TEST(FourierTransformPhasedRP, PutsTheNyquistTermInTheFirstImaginaryValue) {
    ProcessData r;
    r.rawTransient = floats({1, 2, 3, 4, 0, -1, 0.5f, 2});
    r.pointCount = 8;
    r.bandwidth = 1000.0;
    ASSERT_EQ(Fourier_Transform_Phased_RP(&r), 0);
    EXPECT_TRUE(r.rawTransient.empty());
    EXPECT_EQ(r.pointCount, 4);
    EXPECT_DOUBLE_EQ(r.hzppt, 250.0);
    // Each value is the rfft term times 10^6 / 8 = 125000, so 11.5 becomes 1437500.
    const double re[] = {1437500.0, 213388.34764831845, -312500.0, 36611.652351681536};
    // The zero-frequency term of real input has no imaginary part, so its place holds the real
    // last term: -2.5 * 125000 = -312500. Code reading fftIm[0] must not take it for an imaginary
    // part.
    const double im[] = {-312500.0, -754441.7382415922, 625000.0, -129441.73824159222};
    ASSERT_EQ(r.fftRe.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(r.fftRe[k], re[k], 0.1) << k;
        EXPECT_NEAR(r.fftIm[k], im[k], 0.1) << k;
    }
}

TEST(MagnitudeCalculate, MagnitudeSpectrumAndItsZoomWindow) {
    ProcessData r;
    r.workTransient = floats({1, 2, 3, 4, 0, -1, 0.5f, 2});
    r.fftCount = 8;
    r.bandwidth = 1000.0;
    r.lowFreq = 250.0; // h = 250 Hz: points 1 .. 3
    r.highFreq = 700.0;
    // fftCount is halved before the window is found, so 700 Hz is 700 / 250 = 2.8, rounded up to
    // 3. Index 0 of zoomMagnitude is therefore spectrum point 1.
    ASSERT_EQ(MagnitudeCalculate(&r), 0);
    EXPECT_TRUE(r.workTransient.empty());
    EXPECT_EQ(r.fftCount, 4);
    EXPECT_EQ(r.magZoomStart, 1);
    ASSERT_EQ(r.zoomCount, 3);
    ASSERT_EQ(r.zoomMagnitude.size(), 3u);
    const double mag[] = {784038.8531910104, 698771.2429686843, 134519.8003526814}; // |X_k| 10^6 / 8
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(r.zoomMagnitude[k], mag[k], 0.1) << k;
    }
}

TEST(FourierTransformRP, MagnitudeInPlaceOfTheTransient) {
    ProcessData r;
    r.rawTransient = floats({1, 2, 3, 4, 0, -1, 0.5f, 2});
    r.pointCount = 8;
    ASSERT_EQ(Fourier_Transform_RP(&r), 0);
    ASSERT_EQ(r.pointCount, 4);
    EXPECT_NEAR(r.rawTransient[0], 1437500.0, 0.1); // R0, signed
    EXPECT_NEAR(r.rawTransient[2], 698771.2429686843, 0.1);
}

TEST(ProcessRecordSteps, MissingInputChangesNothing) {
    ProcessData r;
    r.pointCount = 1023;
    r.fftCount = 1023;
    r.bandwidth = 1000.0;
    r.lowFreq = 10.0;
    r.highFreq = 100.0;
    EXPECT_EQ(MagnitudeCalculate(&r), -1); // no workTransient (a file under 1024 points)
    EXPECT_EQ(Fourier_Transform_Phased_RP(&r), -1);
    EXPECT_EQ(CopyAbsDatatoZoomArr(&r), -1);
    EXPECT_EQ(CopyPhaseDataToZoomArr64f(&r), -1);
    EXPECT_EQ(TransformAbsData(&r), -1);
    EXPECT_EQ(Fourier_Transform_RP(&r), -1);
    // A failed call must not halve the counts, or a later step would work out its window from a
    // wrong spacing.
    EXPECT_EQ(r.pointCount, 1023);
    EXPECT_EQ(r.fftCount, 1023);
    EXPECT_EQ(r.zoomCount, 0);
    r.rawTransient = floats(std::vector<float>(100, 1.0f)); // shorter than pointCount
    EXPECT_EQ(Fourier_Transform_Phased_RP(&r), -1);
    EXPECT_EQ(r.rawTransient.size(), 100u);
}

TEST(ProcessRecordSteps, ZoomCopiesOfTheSpectrumAndPhase) {
    ProcessData r;
    r.rawTransient = floats({1, 2, 3, 4, 0, -1, 0.5f, 2, 1, 1, 1, 1, 1, 1, 1, 1});
    r.pointCount = 16;
    r.bandwidth = 800.0; // after the transform h = 100 Hz
    r.lowFreq = 150.0;
    r.highFreq = 420.0;
    // Transforms, sets the window and copies it in one call: 16 points become 8 at 100 Hz, so 150
    // and 420 Hz give 1.5 and 4.2, rounded to 1 and 5.
    ASSERT_EQ(TransformAbsData(&r), 0);
    EXPECT_EQ(r.zoomStart, 1);
    EXPECT_EQ(r.zoomEnd, 5);
    ASSERT_EQ(r.zoomRe.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(r.zoomRe[k], r.fftRe[k + 1]);
        EXPECT_EQ(r.zoomIm[k], r.fftIm[k + 1]);
    }
    r.phaseFull = sig::DoubleArray::zeros(8);
    for (int k = 0; k < 8; ++k) {
        r.phaseFull[k] = 0.5 * k;
    }
    // Copies the window left by TransformAbsData, points 1 to 5, so the values run from 0.5 * 1 to
    // 0.5 * 5.
    ASSERT_EQ(CopyPhaseDataToZoomArr64f(&r), 0);
    ASSERT_EQ(r.phaseZoom.size(), 5u);
    EXPECT_EQ(r.phaseZoom[0], 0.5);
    EXPECT_EQ(r.phaseZoom[4], 2.5);
}

TEST(ProcessDataLifecycle, ResetLeavesArraysToTheRelease) {
    ProcessData r;
    r.path = "/data/a.dat";
    r.rawTransient = floats({1, 2, 3});
    r.fftRe = floats({1});
    r.phaseFull = sig::DoubleArray::zeros(4);
    r.rephaseStarts = sig::IntArray::zeros(2);
    r.phaseFull32 = floats({1});
    r.absorptionZoom = floats({1});
    r.truncMagnitude = floats({1});
    const sig::FloatArray outside = r.rawTransient;
    r.pointCount = 3;
    r.bandwidth = 5.0;
    r.noiseLevel = 7.0;
    r.noiseWidth = 2.0;
    r.dataStorageMode = 4;
    r.phased = 1;
    r.rephased = 1;
    r.fftCount = 11;
    r.zoomStart = 12;
    r.zoomCount = 13;
    r.rephaseSections = 4;
    r.threadSlot = 3;

    // Resets values but empties no array. The defaults are not all zero: noiseLevel goes to 1 and
    // dataStorageMode to -1.
    ASSERT_EQ(InitializeProcessDataThreaded(&r), 0);
    EXPECT_EQ(r.path, "/data/a.dat");
    EXPECT_TRUE(r.rawTransient.sharesWith(outside)); // still held: the release frees it
    EXPECT_EQ(r.fftRe.size(), 1u);
    EXPECT_EQ(r.pointCount, 0);
    EXPECT_EQ(r.bandwidth, 0.0);
    EXPECT_EQ(r.noiseLevel, 1.0);
    EXPECT_EQ(r.noiseWidth, 0.0);
    EXPECT_EQ(r.dataStorageMode, -1);
    EXPECT_EQ(r.phased, 0);
    EXPECT_EQ(r.rephased, 0);
    EXPECT_EQ(r.fftCount, 11); // left alone
    EXPECT_EQ(r.zoomStart, 12);
    EXPECT_EQ(r.zoomCount, 13);
    EXPECT_EQ(r.rephaseSections, 4);
    EXPECT_EQ(r.threadSlot, 3);

    // A copy, so that both cleanup functions can be tried on the same contents. The threaded one
    // below also empties phaseFull32 and absorptionZoom, which this one keeps.
    ProcessData twin = r;
    ASSERT_EQ(CleanupProcessDataMemory(&twin), 0); // keeps the single-precision phase and the others
    EXPECT_TRUE(twin.rawTransient.empty());
    EXPECT_TRUE(twin.rephaseStarts.empty());
    EXPECT_EQ(twin.phaseFull32.size(), 1u);
    EXPECT_EQ(twin.absorptionZoom.size(), 1u);
    EXPECT_TRUE(twin.path.empty());

    ASSERT_EQ(CleanupProcessDataMemoryThreaded(&r), 0);
    EXPECT_TRUE(r.path.empty());
    EXPECT_EQ(outside.useCount(), 1); // the record let go of it
    for (const sig::FloatArray* a :
         {&r.rawTransient, &r.fftRe, &r.phaseFull32, &r.absorptionZoom, &r.truncMagnitude}) {
        EXPECT_TRUE(a->empty());
    }
    EXPECT_TRUE(r.phaseFull.empty());
    EXPECT_TRUE(r.rephaseStarts.empty());

    ProcessData named;
    named.path = "/data/b.dat";
    // Unlike the threaded reset, this one also clears the path, so a path has to be set after it.
    InitializeProcessData(&named);
    EXPECT_TRUE(named.path.empty());
}

} // namespace
