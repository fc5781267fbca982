/*
 * Checks automatic phasing of a transient, alone and as part of the batch re-phasing steps. The
 * first tests call simple_phase2_threaded, or its twin simple_phase2, on records whose right phase
 * is known, and compare spectra, phase terms and zoom window with values computed independently.
 * Others feed bad input and expect a refusal that leaves the record usable. The last two run the
 * worker's steps in order through synthetic::runWorkerSteps, which returns 0 or the number of the
 * step that failed.
 */
#include "transform/record_auto_phasing.h"

#include "platform/os/trace.h"
#include "transform/tests/batch_rephase_steps.h"
#include "transform/tests/synthetic_transient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Copies the values, so a record built from it does not depend on the vector's lifetime.
sig::FloatArray floats(const std::vector<float>& v) {
    return sig::FloatArray::copyOf(v.data(), v.size());
}

// Truncation 1 and zero fill 1 on 16 points: the first 8, less their mean, times the falling
// half-Hann window, then 8 zeros. Values from numpy.fft.rfft of that times 500000 / 8.
TEST(SimplePhase2Threaded, PreparesTheTransientBeforeThePhasedTransform) {
    ProcessData r;
    r.rawTransient = floats({3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3});
    r.pointCount = 16;
    // One halving leaves 3, 1, 4, 1, 5, 9, 2, 6 with the mean 31 / 8 = 3.875. The zero fill brings
    // the length back to 16, hence 8 spectrum points spaced 1000 / 8 = 125.
    r.truncations = 1;
    r.zerofills = 1;
    r.bandwidth = 1000.0;
    r.lowFreq = 100.0;
    r.highFreq = 800.0;
    r.sweepRate = 150.0;
    ASSERT_EQ(simple_phase2_threaded(&r), 0);
    EXPECT_EQ(r.pointCount, 8);
    EXPECT_DOUBLE_EQ(r.hzppt, 125.0);
    const double re[] = {-247140.67540691697, -268998.0364065865,  -167760.817110077,  28552.039703975795,
                         -27893.403226569717, -155101.76176571968, 3719.3202788803474, 176797.7584683304};
    const double im[] = {193510.4755224497, 83408.82858153038,  228927.0764040745,  165785.17631825065,
                         653.8451444081245, 111881.15505158377, 253215.80127378114, 138837.80097725682};
    // Has to stop the test on a mismatch, as the loop indexes eight values.
    ASSERT_EQ(r.fftRe.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        // 0.5 is a few millionths of the largest values, which leaves room for single-precision
        // rounding but not for a wrong window or mean.
        EXPECT_NEAR(r.fftRe[k], re[k], 0.5) << k;
        EXPECT_NEAR(r.fftIm[k], im[k], 0.5) << k;
    }
    EXPECT_EQ(r.phased, 1);
}

TEST(SimplePhase2Threaded, CountsOfAMillionPointTransient) {
    ProcessData r = synthetic::transientRecord(1048576, 40.0);
    r.truncations = 1; // 524288 points, zero filled to 1048576: a spectrum of 524288 points
    ASSERT_EQ(simple_phase2_threaded(&r), 0);
    EXPECT_EQ(r.pointCount, 524288);
    EXPECT_EQ(r.fftRe.size(), 524288u);
    EXPECT_EQ(r.absorption.size(), 524288u);
    EXPECT_EQ(r.phaseFull.size(), 524288u);
    EXPECT_DOUBLE_EQ(r.hzppt, 1000000.0 / 524288.0);
    // The transient is released once phasing succeeds, so a second call on the same record has no
    // input left.
    EXPECT_TRUE(r.rawTransient.empty());
}

// One undamped line on point 40 of 64 whose absorption is largest at the constant 165 degrees;
// the twin traces every angle it tries.
TEST(SimplePhase2, FineSearchFollowsTheBestPast179) {
    const int n = 128;
    const double b = 1000.0;
    const double h = b / 64.0;
    // The spacing is 1000 / 64 = 15.625, so f is 625. At 2000 samples per second that is exactly
    // 40 cycles in 128 samples, and the line falls on point 40 without leaking into its
    // neighbours.
    const double f = 40 * h;
    const double high = 900.0;
    const double t = 0.002;
    // The phase the sweep and the delay give a line at f: a quadratic term measured from the high
    // limit, less a linear term for the time t.
    const double phi =
        std::numbers::pi * (f - high) * (f - high) / (150.0 * 1.0e6) - 2.0 * std::numbers::pi * f * t;
    // The signal starts at minus that phase and minus 165 degrees, so the correction cancels it
    // completely when the trial constant is 165.
    const double theta = -(phi + 165.0 * std::numbers::pi / 180.0);
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] =
            static_cast<float>(std::cos(2.0 * std::numbers::pi * f * i / (2.0 * b) + theta));
    }
    ProcessData r;
    r.rawTransient = floats(x);
    r.pointCount = n;
    r.bandwidth = b;
    r.lowFreq = 100.0;
    r.highFreq = high;
    r.sweepRate = 150.0;
    r.pretriggerDelay = t;
    r.noiseLevel = 0.0;
    r.noiseWidth = 0.0;
    os::TraceCapture capture;
    ASSERT_EQ(simple_phase2(&r), 0);
    std::vector<int> angles;
    std::istringstream lines(capture.text());
    std::string line;
    while (std::getline(lines, line)) {
        // Each traced line must be a tried angle; anything else would spoil the count below.
        ASSERT_EQ(line.rfind("m = ", 0), 0u) << line;
        angles.push_back(std::stoi(line.substr(4)));
    }
    // The coarse search takes 18 angles, -180 to 160 in steps of 20. The fine one goes by single
    // degrees from 141 and would end at 160 + 19 = 179, but each better angle moves the end on, up
    // to 165 + 19 = 184. That makes 44 fine angles.
    ASSERT_EQ(angles.size(), 18u + (184 - 141 + 1));
    EXPECT_EQ(angles[0], -180);
    EXPECT_EQ(angles[17], 160);    // coarse best 160
    EXPECT_EQ(angles[18], 141);    // fine from 160 - 19
    EXPECT_EQ(angles.back(), 184); // 19 past the new best, 165
    // The twin keeps no phase terms.
    EXPECT_EQ(r.phased, 0);
    EXPECT_EQ(r.zeroDegrees, 0);
    // Guards index 40. The tolerance on that value is what an error of one degree costs: 500000 x
    // (1 - cos 1 degree), about 76.
    ASSERT_EQ(r.absorption.size(), 64u);
    // The line stands upright: 64 (half the transform's points) times 500000 / 64, at 165 degrees.
    EXPECT_NEAR(r.absorption[40], 500000.0, 500000.0 * (1.0 - std::cos(std::numbers::pi / 180.0)));
}

TEST(SimplePhase2Threaded, PhaseCurveOfEitherSweepDirection) {
    struct Case {
        bool reversed;
        // Worked for point 20000, f = 305175.78 Hz and t = 0.000199 s. The linear part is about
        // 381.58. Forward, with ref at 800 kHz, the quadratic part is 512.82 and the sum 131.24.
        // Reversed, with ref at 200 kHz and a negative rate, it is -23.17 and the sum -404.75.
        double phase20000; // phaseFull[20000] by numpy: pi (f - ref)^2 / (SR 1e6) - 2 pi f t
        double sweepAfter;
    };
    const Case cases[] = {
        {false, 131.2370298569523, 1500.0},
        {true, -404.7458043369621, -1500.0}, // SR = -1500, still referenced at highFreq (200 kHz)
    };
    for (const Case& c : cases) {
        ProcessData r = synthetic::transientRecord(65536, 40.0, c.reversed);
        ASSERT_EQ(simple_phase2_threaded(&r), 0);
        EXPECT_NEAR(r.phaseFull[20000], c.phase20000, 1e-9) << c.reversed;
        EXPECT_DOUBLE_EQ(r.secondOrderPhase, std::numbers::pi / ((c.reversed ? -1500.0 : 1500.0) * 1.0e6));
        EXPECT_DOUBLE_EQ(r.firstOrderPhase, 2.0 * std::numbers::pi * (0.0002 - 1.0e-6));
        // The search works in whole degrees, so one degree either way is accepted. The radian
        // value below must match the degree actually found.
        EXPECT_NEAR(r.zeroDegrees, 40, 1) << c.reversed;
        EXPECT_NEAR(r.zeroOrderPhase, r.zeroDegrees * std::numbers::pi / 180.0, 1e-12);
        EXPECT_EQ(r.sweepRate, c.sweepAfter); // the closing zoom window flips it on reversed limits
        EXPECT_EQ(r.zoomStart, 13107);        // 200000 / 15.2587890625 = 13107.2
        // 800000 / 15.2587890625 = 52428.8, so the limits are rounded to a point and not cut off.
        EXPECT_EQ(r.zoomEnd, 52429);
    }
}

TEST(SimplePhase2Threaded, NothingScoresKeepsTheMarks) {
    ProcessData r = synthetic::transientRecord(4096, 40.0);
    // 1228 x 244.140625 = 299804.6875, where 244.140625 is the spacing 1000000 / 4096.
    r.lowFreq = 1228 * 244.140625; // equal limits on a point: an empty window inside the spectrum
    r.highFreq = r.lowFreq;
    ASSERT_EQ(simple_phase2_threaded(&r), 0);
    // 361 lies beyond a full turn, so it cannot be mistaken for an angle found. The call still
    // returns 0 and marks the record as phased; a caller has to look at this value to know that no
    // angle won.
    EXPECT_EQ(r.zeroDegrees, 361);
    EXPECT_EQ(r.zeroOrderPhase, 0.0);
    EXPECT_EQ(r.phased, 1);
}

TEST(SimplePhase2Threaded, BadInputChangesNothing) {
    struct Case {
        const char* name;
        void (*spoil)(ProcessData&);
    };
    // Each row spoils one property of a good record of 4096 points. Twelve halvings leave 4096 /
    // 4096 = 1 point, and 30 doublings would need 2^42.
    const Case cases[] = {
        {"zero sweep rate", [](ProcessData& r) { r.sweepRate = 0.0; }},
        {"no transient", [](ProcessData& r) { r.rawTransient.reset(); }},
        {"fewer values than points", [](ProcessData& r) { r.pointCount = 8192; }},
        {"no bandwidth", [](ProcessData& r) { r.bandwidth = 0.0; }},
        {"window past the spectrum",
         [](ProcessData& r) {
             r.lowFreq = 1200000.0;
             r.highFreq = 1500000.0;
         }},
        {"harmonic window past the spectrum",
         [](ProcessData& r) {
             r.harmonic = 1;
             r.lowFreq = 400000.0;
         }},
        {"truncated to one point", [](ProcessData& r) { r.truncations = 12; }},
        {"zero fill past the largest transform", [](ProcessData& r) { r.zerofills = 30; }},
    };
    for (const Case& c : cases) {
        ProcessData r = synthetic::transientRecord(4096, 40.0);
        c.spoil(r);
        // Taken after spoiling, so the checks compare with the spoiled values and show that the
        // refusal came before any change.
        const ProcessData before = r;
        EXPECT_EQ(simple_phase2_threaded(&r), -1) << c.name;
        EXPECT_EQ(r.phased, 0) << c.name;
        EXPECT_EQ(r.pointCount, before.pointCount) << c.name;
        EXPECT_EQ(r.sweepRate, before.sweepRate) << c.name;
        // The second condition is for the row that removes the transient itself.
        EXPECT_TRUE(r.rawTransient.sharesWith(before.rawTransient) || r.rawTransient.empty()) << c.name;
        EXPECT_TRUE(r.fftRe.empty()) << c.name;
        EXPECT_TRUE(r.absorption.empty()) << c.name;
    }
}

// The worker's steps in order on the synthetic transient with the constant 40 degrees.
TEST(BatchRephaseSteps, EndToEndOnASyntheticTransient) {
    for (bool reversed : {false, true}) {
        ProcessData r = synthetic::transientRecord(65536, 40.0, reversed);
        ASSERT_EQ(synthetic::runWorkerSteps(r), 0) << reversed;
        EXPECT_NEAR(r.zeroDegrees, 40, 1) << reversed;
        // Without this, a noise width of zero would reduce the 20-width check below to a test for
        // positive values.
        EXPECT_GT(r.noiseWidth, 0.0);
        ASSERT_EQ(r.rephaseDTerms.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            // Five degrees in radians. The synthetic phase is already right after phasing, so the
            // re-phasing has next to nothing to correct.
            EXPECT_NEAR(r.rephaseDTerms[i], 0.0, 5.0 * std::numbers::pi / 180.0) << i << " " << reversed;
        }
        EXPECT_EQ(r.rephased, 1);
        ASSERT_EQ(r.rephasedFull.size(), 65536u);
        const synthetic::Lines lines = synthetic::twelveLines(65536);
        for (std::int32_t bin : lines.bins) {
            // A re-phased line must point upwards. A phase wrong by half a turn would make it
            // negative, which a test on magnitude would miss.
            EXPECT_GT(r.rephasedFull[static_cast<std::size_t>(bin)], 0.0f) << bin;
            EXPECT_GT(r.rephasedFull[static_cast<std::size_t>(bin)], 20.0 * r.noiseWidth) << bin;
        }
        EXPECT_EQ(static_cast<std::int64_t>(r.rephasedZoom.size()), r.zoomCount);
        // The working arrays are gone when the steps end; only the results remain until the
        // cleanup call frees those too.
        EXPECT_TRUE(r.workTransient.empty());
        EXPECT_TRUE(r.zoomMagnitude.empty());
        CleanupProcessDataMemoryThreaded(&r);
        EXPECT_TRUE(r.rephasedFull.empty());
        EXPECT_TRUE(r.path.empty());
    }
}

TEST(BatchRephaseSteps, BadFilesStopAtTheirStep) {
    struct Case {
        const char* name;
        void (*spoil)(ProcessData&);
        // The value runWorkerSteps must return. A zero sweep rate passes the first four steps and
        // is refused only at the fifth, while too few points fail at once.
        int failedStep;
    };
    const Case cases[] = {
        {"1023 points", [](ProcessData& r) { r.pointCount = 1023; }, 1},
        {"zoom limits beyond the spectrum",
         [](ProcessData& r) {
             r.lowFreq = 2500000.0;
             r.highFreq = 3000000.0;
         },
         2},
        {"zero sweep rate", [](ProcessData& r) { r.sweepRate = 0.0; }, 5},
    };
    for (const Case& c : cases) {
        ProcessData r = synthetic::transientRecord(4096, 40.0);
        c.spoil(r);
        EXPECT_EQ(synthetic::runWorkerSteps(r), c.failedStep) << c.name;
        EXPECT_EQ(r.phased, 0) << c.name;
        EXPECT_TRUE(r.rephasedFull.empty()) << c.name;
        // Later steps on the half-done record refuse as well.
        EXPECT_EQ(CopyAbsDatatoZoomArr(&r), -1) << c.name;
        // Each step checks its own input and does not rely on the caller having stopped at the
        // first failure.
        EXPECT_EQ(RephaseDataThreaded64f(&r), -1) << c.name;
        EXPECT_EQ(BaseLineRemoveZoomRephaseThreaded(&r), -1) << c.name;
    }
}

} // namespace
