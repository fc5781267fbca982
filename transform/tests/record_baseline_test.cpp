/*
 * Checks the removal of offsets from transients and of baselines from phased spectra. The first
 * two tests cover the mean, which is subtracted before a transform and leaves a separate working
 * copy. The rest cover four variants of one baseline method: low minima become anchors, straight
 * lines join them, and the result is subtracted from the spectrum. The variants differ in
 * threshold, clamp, the spectrum they work on and whether they fill a zoom copy, so most tests use
 * tiny spectra whose baseline can be worked out by hand.
 */
#include "transform/record_baseline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

sig::FloatArray floats(const std::vector<float>& v) {
    return sig::FloatArray::copyOf(v.data(), v.size());
}

std::vector<float> values(const sig::FloatArray& a) {
    return {a.begin(), a.end()};
}

void expectNear(const std::vector<float>& got, const std::vector<float>& expected, double tolerance = 1e-4) {
    // A fatal check ends only this helper and not the calling test, so callers set a trace with
    // the case name first.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], expected[i], tolerance) << i;
    }
}

// A record whose re-phased spectrum (and absorption) is a, threshold scaler x 1 + level.
ProcessData spectrumRecord(const std::vector<float>& a, double level, double scaler = 0.0) {
    ProcessData r;
    r.rephasedFull = floats(a);
    // Copied separately from the line above, so the two spectra do not share storage and a test
    // can tell which one a variant changed.
    r.absorption = floats(a);
    r.pointCount = static_cast<std::int32_t>(a.size());
    r.noiseLevel = level;
    r.noiseWidth = 1.0;
    r.baselineScaler = scaler;
    // The zoom window covers the whole spectrum, so the zoom copy must equal the full result.
    r.zoomStart = 0;
    r.zoomCount = static_cast<std::int64_t>(a.size());
    return r;
}

TEST(BaselineCorrectMagnitude, NeedsAThousandTwentyFourPoints) {
    for (std::int32_t n : {1023, 1024}) {
        std::vector<float> x(static_cast<std::size_t>(n));
        std::iota(x.begin(), x.end(), 0.0f);
        ProcessData r;
        r.rawTransient = floats(x);
        r.pointCount = n;
        // A marker: a refused call leaves 5, a successful one writes the transform length.
        r.fftCount = 5;
        const int result = BaselineCorrectMagnitude(&r);
        if (n < 1024) {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(r.workTransient.empty());
            EXPECT_EQ(r.fftCount, 5);
            // Still 10, so the mean was not subtracted before the length was refused.
            EXPECT_EQ(r.rawTransient[10], 10.0f);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(r.fftCount, 1024);
        ASSERT_EQ(r.workTransient.size(), 1024u);
        // The mean of 0 .. 1023 is 511.5.
        EXPECT_EQ(r.workTransient[0], -511.5f);
        EXPECT_EQ(r.workTransient[1023], 511.5f);
        EXPECT_EQ(r.rawTransient[0], -511.5f);
        // The two hold equal values in separate arrays, so later work on one cannot reach the
        // other.
        EXPECT_FALSE(r.workTransient.sharesWith(r.rawTransient));
    }
}

TEST(RemoveDCOffsetMagnitudeandAbsorbance, RemovesTheMeanOfTheAcquiredPoints) {
    std::vector<float> x(2048, 1.0f);
    for (std::size_t i = 0; i < 1024; ++i) {
        // 3 and 5 in turn have the mean 4, giving -1 and 1. The remaining points are 1 and not 0,
        // so a mean taken over the whole array would be 2.5 and show at once.
        x[i] = static_cast<float>(i % 2 == 0 ? 3 : 5);
    }
    ProcessData r;
    r.rawTransient = floats(x);
    r.pointCount = 2048;
    r.acquiredCount = 1024;
    ASSERT_EQ(RemoveDCOffset_MagnitudeandAbsorbance(&r), 0);
    EXPECT_EQ(r.fftCount, 2048);
    ASSERT_EQ(r.workTransient.size(), 2048u);
    EXPECT_EQ(r.workTransient[0], -1.0f);
    EXPECT_EQ(r.workTransient[1], 1.0f);
    EXPECT_EQ(r.workTransient[1024], 0.0f); // beyond the acquired points: zero
    EXPECT_EQ(r.rawTransient[1024], 1.0f);  // and the transient is left as it was there

    r.acquiredCount = 5000; // more than the transient holds: all of it
    // A fresh transient, so the mean is that of the original values: (1024 x 4 + 1024 x 1) / 2048
    // = 2.5.
    r.rawTransient = floats(x);
    ASSERT_EQ(RemoveDCOffset_MagnitudeandAbsorbance(&r), 0);
    EXPECT_NEAR(r.workTransient[2047], 1.0f - 2.5f, 1e-6);
}

TEST(BaseLineRemoveZoomRephaseThreaded, BaselineThroughQualifyingMinima) {
    struct Case {
        std::string name;
        std::vector<float> a;
        double level;
        std::vector<float> expected;
    };
    // A minimum is an anchor if it is strictly below the threshold T and the value after it is
    // less than twice the value before it. The scaler is 0 here, so T is the level. In the first
    // row b is 1.3333 at point 2, which leaves 4 - 1.3333 = 2.6667. Outside the anchors b is 0 and
    // the values stay. In the last row nothing is below T, yet -20000 is still raised to -15000.
    const Case cases[] = {
        // Minima at 1 and 4 qualify (4/5 and 3/9 below 2); b = 0, 1, 1.3333, 1.6667, 2, 0, 0.
        {"example", {5, 1, 4, 9, 2, 3, 8}, 10.0, {5, 0, 2.6667f, 7.3333f, 0, 3, 8}},
        {"ratio 2.0 fails", {1, 0.5f, 2, 3}, 10.0, {1, 0.5f, 2, 3}},
        {"ratio below 2", {1, 0.5f, 1.99f, 3}, 10.0, {1, 0, 1.99f, 3}},
        {"minimum at T", {5, 1, 4, 9, 2, 3, 8}, 2.0, {5, 0, 4, 9, 2, 3, 8}},
        {"T below every value", {5, 1, 4, 9, 2, 3, 8}, -100.0, {5, 1, 4, 9, 2, 3, 8}},
        {"clamp", {5, -20000, 4, 9}, -1e9, {5, -15000, 4, 9}},
    };
    for (const Case& c : cases) {
        ProcessData r = spectrumRecord(c.a, c.level);
        ASSERT_EQ(BaseLineRemoveZoomRephaseThreaded(&r), 0) << c.name;
        SCOPED_TRACE(c.name);
        expectNear(values(r.rephasedFull), c.expected);
        expectNear(values(r.rephasedZoom), c.expected);
    }
}

// Anchors 5 at point 10 and 15 at point 30 in a trace of 100s: b runs 5 .. 14.5 over 10 .. 29,
// b[30] = 15. With 43 points the 43-point mean smooths point 21 alone: sum(b) / 43 = 210 / 43.
TEST(BaseLineRemoveZoomRephaseThreaded, RunningMeanFromFortyThreePoints) {
    // 42 points are one too few for the mean, so b stays as the straight lines give it.
    for (std::size_t n : {42u, 43u}) {
        std::vector<float> a(n, 100.0f);
        a[10] = 5.0f;
        a[30] = 15.0f;
        ProcessData r = spectrumRecord(a, 50.0);
        ASSERT_EQ(BaseLineRemoveZoomRephaseThreaded(&r), 0);
        // b grows by 0.5 a point from 5 at point 10: it is 10 at point 20 and 11 at point 22.
        // These two lie too near an end for a full 43-point mean and are the same for both
        // lengths.
        EXPECT_NEAR(r.rephasedFull[20], 90.0, 1e-4) << n;
        EXPECT_NEAR(r.rephasedFull[22], 89.0, 1e-4) << n;
        EXPECT_NEAR(r.rephasedFull[21], n == 43 ? 100.0 - 210.0 / 43.0 : 89.5, 1e-4) << n;
    }
}

TEST(RecordBaselineTwins, ThresholdsMeanAndClampOfEachVariant) {
    // Minima 1 (at 1) and 4.5 (at 4): the second qualifies only when T exceeds 4.5.
    const std::vector<float> a = {5, 1, 4, 9, 4.5f, 6, 8};
    const std::vector<float> one = {5, 0, 4, 9, 4.5f, 6, 8};
    // Between the anchors b rises by 3.5 / 3 a point: 2.1667 and 3.3333, so 4 becomes 1.8333 and 9
    // becomes 5.6667.
    const std::vector<float> both = {5, 0, 1.8333f, 5.6667f, 0, 6, 8};
    struct Case {
        std::string name;
        std::function<int(ProcessData*)> step;
        bool onAbsorption;
        std::vector<float> expected;
        bool zoomCopy;
    };
    const Case cases[] = {
        {"threaded, scaler 10", BaseLineRemoveZoomRephaseThreaded, false, both, true},
        {"rephase, 3 widths", BaseLineRemoveZoomRephase, false, one, true},
        {"phase, 6 widths", BaseLineRemoveZoomPhase, true, both, true},
        {"roll 33, scaler 10", CorrectRoll33, false, both, false},
    };
    for (const Case& c : cases) {
        // Level 0, width 1 and scaler 10 give T = 10 where the scaler is used. The variants with
        // fixed factors ignore it and get T = 3 or 6, on either side of the minimum 4.5.
        ProcessData r = spectrumRecord(a, 0.0, 10.0);
        ASSERT_EQ(c.step(&r), 0) << c.name;
        SCOPED_TRACE(c.name);
        expectNear(values(c.onAbsorption ? r.absorption : r.rephasedFull), c.expected);
        expectNear(values(c.onAbsorption ? r.rephasedFull : r.absorption), a); // the other is untouched
        const sig::FloatArray& zoom = c.onAbsorption ? r.absorptionZoom : r.rephasedZoom;
        EXPECT_EQ(zoom.size(), c.zoomCopy ? a.size() : 0u);
    }
    // The clamps: none, -15000 and -150000.
    const std::vector<float> deep = {5, -200000, 4, 9};
    // The very low level keeps every point from being an anchor, so only the clamps can change a
    // value. The calls share one record: the first leaves -200000 in the re-phased spectrum, which
    // the last one then clamps.
    ProcessData r = spectrumRecord(deep, -1e9);
    BaseLineRemoveZoomRephase(&r);
    EXPECT_EQ(r.rephasedFull[1], -200000.0f);
    BaseLineRemoveZoomPhase(&r);
    EXPECT_EQ(r.absorption[1], -15000.0f);
    CorrectRoll33(&r);
    EXPECT_EQ(r.rephasedFull[1], -150000.0f);
}

TEST(RecordBaselineTwins, MissingSpectrumChangesNothing) {
    ProcessData r = spectrumRecord({5, 1, 4}, 10.0);
    r.pointCount = 4; // more than the spectra hold
    for (auto step : {BaseLineRemoveZoomRephaseThreaded, BaseLineRemoveZoomRephase, BaseLineRemoveZoomPhase,
                      CorrectRoll33}) {
        EXPECT_EQ(step(&r), -1);
    }
    // With T = 10 this minimum would be an anchor and become 0, so 1 proves that nothing was
    // subtracted.
    EXPECT_EQ(r.rephasedFull[1], 1.0f);
    EXPECT_TRUE(r.rephasedZoom.empty());
    ProcessData outside = spectrumRecord({5, 1, 4}, 10.0);
    // The window would run from 2 to 5 in a spectrum of 3 points. It is checked before the
    // subtraction, so the full spectrum is not left half processed.
    outside.zoomStart = 2; // zoom window past the spectrum's end
    EXPECT_EQ(BaseLineRemoveZoomRephaseThreaded(&outside), -1);
    EXPECT_EQ(outside.rephasedFull[1], 1.0f);
}

} // namespace
