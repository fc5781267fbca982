#include "transform/section_rephasing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

TEST(RephaseSectionLayout, SectionsOfTheZoomWindow) {
    struct Case {
        std::int64_t z;
        std::int32_t s;
        std::vector<std::int32_t> starts, ends;
    };
    const Case cases[] = {
        {100, 2, {0, 34}, {33, 100}},
        {1000, 4, {0, 201, 402, 603}, {200, 401, 602, 1000}},
        {100, 0, {0}, {100}}, // below 1 counts as 1
        {100, -3, {0}, {100}},
        {4, 5, {0, 1, 2}, {0, 1, 4}}, // shorter than S + 1: Z - 1 sections of one point, the last two
        {2, 3, {0}, {2}},
        {1, 3, {}, {}}, // none
        {0, 3, {}, {}},
    };
    for (const Case& c : cases) {
        const ZoomSectionLayout layout = rephaseSectionLayout(c.z, c.s);
        EXPECT_EQ(std::vector<std::int32_t>(layout.starts.begin(), layout.starts.end()), c.starts)
            << c.z << "/" << c.s;
        EXPECT_EQ(std::vector<std::int32_t>(layout.ends.begin(), layout.ends.end()), c.ends)
            << c.z << "/" << c.s;
    }
}

// A record of n spectrum points with the zoom window zoomStart .. zoomStart + z - 1. Point k has
// magnitude mag[k] and the phase that makes its absorption largest at D = best[k] (rad): A(k, D) =
// mag cos(D - best[k]); phi[k] = 0.01 k and C = 0.3 are arbitrary.
struct Spectrum {
    std::vector<float> mag;
    std::vector<double> best;
};
ProcessData rephaseRecord(const Spectrum& s, std::int32_t zoomStart, std::int64_t z, std::int32_t sections) {
    const std::size_t n = s.mag.size();
    ProcessData r;
    r.pointCount = static_cast<std::int32_t>(n);
    r.fftRe = sig::FloatArray::uninitialized(n);
    r.fftIm = sig::FloatArray::uninitialized(n);
    r.phaseFull = sig::DoubleArray::uninitialized(n);
    r.zeroOrderPhase = 0.3;
    for (std::size_t k = 0; k < n; ++k) {
        const double phi = 0.01 * static_cast<double>(k);
        const double beta = -(phi + r.zeroOrderPhase + s.best[k]);
        r.phaseFull[k] = phi;
        r.fftRe[k] = static_cast<float>(s.mag[k] * std::cos(beta));
        r.fftIm[k] = static_cast<float>(s.mag[k] * std::sin(beta));
    }
    r.zoomStart = zoomStart;
    r.zoomCount = z;
    const std::size_t from = static_cast<std::size_t>(zoomStart);
    r.zoomRe = sig::FloatArray::copyOf(r.fftRe.data() + from, static_cast<std::size_t>(z));
    r.zoomIm = sig::FloatArray::copyOf(r.fftIm.data() + from, static_cast<std::size_t>(z));
    r.phaseZoom = sig::DoubleArray::copyOf(r.phaseFull.data() + from, static_cast<std::size_t>(z));
    r.phaseFull32 = sig::FloatArray::uninitialized(n);
    for (std::size_t k = 0; k < n; ++k) {
        r.phaseFull32[k] = static_cast<float>(r.phaseFull[k]);
    }
    r.phaseZoom32 = sig::FloatArray::copyOf(r.phaseFull32.data() + from, static_cast<std::size_t>(z));
    r.noiseLevel = 0.0;
    r.noiseWidth = 1.0;
    r.rephaseSnThreshold = 0.0;
    r.rephaseSections = sections;
    return r;
}

double absorptionAt(const ProcessData& r, std::size_t k, double d) {
    const double a = r.phaseFull[k] + r.zeroOrderPhase + d;
    return r.fftRe[k] * std::cos(a) - r.fftIm[k] * std::sin(a);
}

// One section over a window of points peaking at `degrees`; the D the search gives, in degrees.
double sectionBest(double degrees, float magnitude = 100.0f) {
    Spectrum s{std::vector<float>(20, magnitude), std::vector<double>(20, degrees * kDeg)};
    ProcessData r = rephaseRecord(s, 0, 20, 1);
    r.rephaseDTerms = sig::DoubleArray::zeros(1);
    r.rephaseStarts = sig::IntArray::zeros(1);
    r.rephaseEnds = sig::IntArray::zeros(1);
    EXPECT_EQ(RephaseSection64f(r, 0, 20, 0), 0);
    return r.rephaseDTerms[0] / kDeg;
}

TEST(RephaseSection64f, CoarseTenDegreesThenUpToNineAbove) {
    struct Case {
        double peak, found;
    };
    const Case cases[] = {
        {173.0, 173.0},  // coarse 170, fine 171 .. 179
        {178.0, -180.0}, // coarse -180 is nearer; the fine search only goes above it
        {-37.0, -37.0},  // coarse -40, then -37
        {-43.0, -40.0},  // below the coarse best: not reached
        {30.0, 30.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(sectionBest(c.peak), c.found, 1e-9) << c.peak;
    }
}

TEST(RephaseSection64f, TiesKeepTheEarlierAngleAndASilentSectionGetsZero) {
    // Absorption +-100 cos D exactly (no dispersion): D = -180 and D = 0 score alike; -180 stays.
    ProcessData r;
    r.zoomRe = sig::FloatArray::copyOf(std::vector<float>{100.0f, -100.0f}.data(), 2);
    r.zoomIm = sig::FloatArray::zeros(2);
    r.phaseZoom = sig::DoubleArray::zeros(2);
    r.zoomCount = 2;
    r.noiseLevel = 50.0;
    r.noiseWidth = 0.0;
    r.rephaseDTerms = sig::DoubleArray::zeros(2);
    r.rephaseDTerms[1] = 9.0;
    ASSERT_EQ(RephaseSection64f(r, 0, 2, 0), 0);
    EXPECT_DOUBLE_EQ(r.rephaseDTerms[0], -std::numbers::pi);
    // Nothing exceeds a threshold above every magnitude: D = 0, not the search's 4.0 rad mark.
    r.noiseLevel = 1000.0;
    ASSERT_EQ(RephaseSection64f(r, 0, 2, 1), 0);
    EXPECT_EQ(r.rephaseDTerms[1], 0.0);
    EXPECT_EQ(sectionBest(30.0, 0.0f), 0.0); // an empty spectrum
}

TEST(RephaseDataThreaded64f, EachSectionItsOwnConstantAndTheRebuilds) {
    // 200 points, zoom window 50 .. 149 in two sections (0 .. 33 and 34 .. 100): the first peaks at
    // 30 degrees, the second at -50; points outside the window peak at 70.
    Spectrum s{std::vector<float>(200, 100.0f), std::vector<double>(200, 70.0 * kDeg)};
    for (std::size_t k = 50; k < 150; ++k) {
        s.best[k] = (k - 50 <= 33 ? 30.0 : -50.0) * kDeg;
    }
    s.mag[149] = 5000.0f; // the last point of the window is scored with the last section
    s.best[149] = -50.0 * kDeg;
    for (bool single : {false, true}) {
        ProcessData r = rephaseRecord(s, 50, 100, 2);
        ASSERT_EQ(single ? RephaseDataThreaded32f(&r) : RephaseDataThreaded64f(&r), 0);
        EXPECT_EQ(r.rephased, 1);
        ASSERT_EQ(r.rephaseDTerms.size(), 2u);
        EXPECT_EQ(r.rephaseStarts[1], 34);
        EXPECT_EQ(r.rephaseEnds[1], 100);
        EXPECT_NEAR(r.rephaseDTerms[0] / kDeg, 30.0, 1e-9) << single;
        EXPECT_NEAR(r.rephaseDTerms[1] / kDeg, -50.0, 1e-9) << single;
        ASSERT_EQ(r.rephasedFull.size(), 200u);
        ASSERT_EQ(r.rephasedZoom.size(), 100u);
        for (std::size_t k = 0; k < 200; ++k) {
            const bool inside = k >= 50 && k < 150;
            const double d = !inside ? 0.0 : r.rephaseDTerms[k - 50 <= 33 ? 0 : 1];
            const double tolerance = single ? 1e-3 * s.mag[k] : 1e-3;
            EXPECT_NEAR(r.rephasedFull[k], absorptionAt(r, k, d), tolerance) << k;
            if (inside) {
                EXPECT_NEAR(r.rephasedZoom[k - 50], r.rephasedFull[k], tolerance) << k;
                EXPECT_NEAR(r.rephasedFull[k], s.mag[k], 1e-2 * s.mag[k]) << k; // each line upright
            }
        }
        // Outside the window D = 0: the line of 70 degrees stays as the automatic phasing left it.
        EXPECT_NEAR(r.rephasedFull[10], 100.0 * std::cos(70.0 * kDeg), 1e-3);
    }
}

TEST(RephaseDataThreaded64f, ShortWindowsAndMissingInput) {
    Spectrum s{std::vector<float>(10, 100.0f), std::vector<double>(10, 20.0 * kDeg)};
    ProcessData one = rephaseRecord(s, 4, 1, 3); // a one-point window: no sections, D = 0
    ASSERT_EQ(RephaseDataThreaded64f(&one), 0);
    EXPECT_TRUE(one.rephaseDTerms.empty());
    EXPECT_NEAR(one.rephasedZoom[0], absorptionAt(one, 4, 0.0), 1e-3);

    ProcessData missing = rephaseRecord(s, 4, 3, 2);
    missing.phaseZoom.reset();
    EXPECT_EQ(RephaseDataThreaded64f(&missing), -1);
    EXPECT_EQ(missing.rephased, 0);
    EXPECT_TRUE(missing.rephaseDTerms.empty());
    EXPECT_TRUE(missing.rephasedFull.empty());

    ProcessData past = rephaseRecord(s, 4, 3, 2);
    past.zoomStart = 8; // the window runs past the spectrum
    EXPECT_EQ(RephaseDataThreaded64f(&past), -1);
    EXPECT_EQ(RePhaseTheData64f(&past), -1);
    EXPECT_EQ(RephaseSection64f(past, 0, 2, 0), -1); // no section arrays
}

} // namespace
