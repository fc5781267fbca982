// The Phase Seeker's grid search on a synthetic spectrum whose phase is known: three peaks whose
// phase is the quadratic model at 150 Hz/us and 0.2 ms plus 0.7 rad. The optimum and its score
// are checked against an independent numpy computation of the same scores (pinned here).
#include "transform/phase_seeker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kPoints = 4096;
constexpr double kHzPerPoint = 1.0e6 / kPoints;

struct Spectrum {
    std::vector<float> re = std::vector<float>(kPoints, 0.0f);
    std::vector<float> im = std::vector<float>(kPoints, 0.0f);
};

PhaseSeekOptions gridOptions() {
    PhaseSeekOptions o;
    o.lowerDelay = 0.1 / 1000.0;
    o.upperDelay = 0.3 / 1000.0;
    o.delayPoints = 2;
    o.lowerSweep = 100.0;
    o.upperSweep = 200.0;
    o.sweepPoints = 2;
    o.centrePoint = 1100;
    o.lowerSpread = 100;
    o.upperSpread = 100;
    o.fit = 0.05;
    o.initialFrequency = 6.0e5;
    o.finalFrequency = 1.0e5;
    return o;
}

// Peaks at 1050, 1100 and 1160 whose phase the model at (150 Hz/us, 0.2 ms) and 0.7 rad undoes.
Spectrum knownPhaseSpectrum() {
    Spectrum s;
    const PhaseSeekOptions o = gridOptions();
    std::vector<double> phase;
    buildSeekerPhase(o, kHzPerPoint, 150.0, 2.0e-4, phase);
    for (int q = 1000; q < 1200; ++q) {
        double l = 0.0;
        for (const auto& [centre, height] : {std::pair{1050, 1000.0}, {1100, 600.0}, {1160, 800.0}}) {
            const double x = (q - centre) / 2.5;
            l += height / (1.0 + x * x);
        }
        const double theta = phase[static_cast<std::size_t>(q - 1000)] + 0.7;
        s.re[static_cast<std::size_t>(q)] = static_cast<float>(l * std::cos(theta));
        s.im[static_cast<std::size_t>(q)] = static_cast<float>(-l * std::sin(theta));
    }
    return s;
}

// Records what the search tells.
struct Recorder final : PhaseSeekObserver {
    struct Point {
        double delay, sweepRate;
        std::vector<double> constants;
    };
    std::vector<Point> points;
    int optimumChanges = 0;
    int haltAfter = -1; // grid points after which halted() says yes
    void gridPointStarted(double delay, double sweepRate) override {
        points.push_back({delay, sweepRate, {}});
    }
    void evaluated(const std::vector<float>&, double constant, double, bool) override {
        points.back().constants.push_back(constant);
    }
    void optimumChanged(const PhaseSeekOptimum&) override { ++optimumChanges; }
    bool halted() const override { return haltAfter >= 0 && static_cast<int>(points.size()) >= haltAfter; }
};

double degrees(double radians) {
    return radians * 360.0 / (2.0 * std::numbers::pi);
}

TEST(PhaseSeeker, FindsTheKnownSweepDelayAndConstant) {
    const Spectrum s = knownPhaseSpectrum();
    PhaseSeekOptions o = gridOptions();
    o.iterateConstant = true;
    PhaseSeekWorkspace ws;
    Recorder r;
    const PhaseSeekOptimum best = runPhaseSeek(o, s.re.data(), s.im.data(), kHzPerPoint, ws, r);
    EXPECT_EQ(best.sweepRate, 150.0);
    EXPECT_NEAR(best.delay, 2.0e-4, 1e-18);
    EXPECT_EQ(best.constantDegrees, 40);
    EXPECT_DOUBLE_EQ(best.constant, 40.0 * 2.0 * std::numbers::pi / 360.0);
    // numpy: the largest score over the grid and every whole degree.
    EXPECT_NEAR(best.maxScore, 7879719.080687313, 7879719.0 * 1e-9);
    ASSERT_EQ(r.points.size(), 9u);
    EXPECT_EQ(r.points[0].delay, 1.0e-4);
    EXPECT_EQ(r.points[0].sweepRate, 100.0);
    EXPECT_EQ(r.points[2].sweepRate, 200.0) << "rates in the inner loop";
    EXPECT_NEAR(r.points[8].delay, 3.0e-4, 1e-18);
}

TEST(PhaseSeeker, WithoutIterationTheInitialConstantIsAppliedOnceInRadians) {
    const Spectrum s = knownPhaseSpectrum();
    PhaseSeekOptions o = gridOptions();
    o.initialConstantDeg = 90.0;
    PhaseSeekWorkspace ws;
    Recorder r;
    const PhaseSeekOptimum best = runPhaseSeek(o, s.re.data(), s.im.data(), kHzPerPoint, ws, r);
    EXPECT_DOUBLE_EQ(best.constant, std::numbers::pi / 2.0);
    for (const Recorder::Point& p : r.points)
        EXPECT_EQ(p.constants, std::vector<double>{std::numbers::pi / 2.0});
    // numpy: the best grid point at pi/2 and its score.
    EXPECT_EQ(best.sweepRate, 200.0);
    EXPECT_NEAR(best.delay, 3.0e-4, 1e-18);
    EXPECT_NEAR(best.maxScore, 3472675.2377072875, 3472675.0 * 1e-9);
}

TEST(PhaseSeeker, GridEdgesAndTies) {
    const Spectrum s = knownPhaseSpectrum();
    struct Case {
        const char* name;
        double lowerDelay, upperDelay;
        int delayPoints, sweepPoints;
        std::size_t gridPoints;
        int optimumChanges;
    } cases[] = {
        // Delay Pts 0: the smaller delay only (the upper end is given first).
        {"one delay", 0.3e-3, 0.1e-3, 0, 2, 3, -1},
        {"negative count", 0.1e-3, 0.3e-3, -1, 2, 0, 0},
        // Equal delays, Delay Pts 3, one rate: the same point four times; the first keeps it.
        {"equal delays", 0.2e-3, 0.2e-3, 3, 0, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhaseSeekOptions o = gridOptions();
        o.lowerDelay = c.lowerDelay;
        o.upperDelay = c.upperDelay;
        o.delayPoints = c.delayPoints;
        o.sweepPoints = c.sweepPoints;
        PhaseSeekWorkspace ws;
        Recorder r;
        const PhaseSeekOptimum best = runPhaseSeek(o, s.re.data(), s.im.data(), kHzPerPoint, ws, r);
        EXPECT_EQ(r.points.size(), c.gridPoints);
        if (c.optimumChanges >= 0) {
            EXPECT_EQ(r.optimumChanges, c.optimumChanges);
        }
        for (const Recorder::Point& p : r.points)
            EXPECT_EQ(p.delay, std::min(c.lowerDelay, c.upperDelay));
        if (c.gridPoints == 0) {
            EXPECT_EQ(best.maxScore, -1.0);
        }
    }
}

TEST(PhaseSeeker, ConstantPassesRefineAroundTheBestOfTheWholeSearch) {
    const Spectrum s = knownPhaseSpectrum();
    PhaseSeekOptions o = gridOptions();
    o.iterateConstant = true;
    // The right model first, then a rate far off that never beats it.
    o.lowerDelay = o.upperDelay = 2.0e-4;
    o.delayPoints = 0;
    o.lowerSweep = 150.0;
    o.upperSweep = 5.0e4;
    o.sweepPoints = 1;
    PhaseSeekWorkspace ws;
    Recorder r;
    const PhaseSeekOptimum best = runPhaseSeek(o, s.re.data(), s.im.data(), kHzPerPoint, ws, r);
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_EQ(best.sweepRate, 150.0);
    EXPECT_EQ(best.constantDegrees, 40);
    // The second point: -180 .. 144 in tens of 36, then 10 .. 70 in fives, then 35 .. 45.
    std::vector<double> expected;
    for (int d = -180; d <= 144; d += 36)
        expected.push_back(d);
    for (int d = 10; d <= 70; d += 5)
        expected.push_back(d);
    for (int d = 35; d <= 45; ++d)
        expected.push_back(d);
    const std::vector<double>& got = r.points[1].constants;
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(degrees(got[i]), expected[i], 1e-9) << i;
}

TEST(PhaseSeeker, AHaltFinishesTheGridPointItIsOn) {
    const Spectrum s = knownPhaseSpectrum();
    PhaseSeekOptions o = gridOptions();
    o.iterateConstant = true;
    PhaseSeekWorkspace ws;
    Recorder r;
    r.haltAfter = 1;
    runPhaseSeek(o, s.re.data(), s.im.data(), kHzPerPoint, ws, r);
    ASSERT_EQ(r.points.size(), 1u);
    EXPECT_GE(r.points[0].constants.size(), 10u + 13u + 11u) << "all three passes ran";
}

TEST(PhaseSeeker, TheWindowMustLieInsideTheSpectrum) {
    PhaseSeekOptions o = gridOptions();
    EXPECT_TRUE(phaseSeekWindowInside(o, 1200));
    EXPECT_FALSE(phaseSeekWindowInside(o, 1199));
    o.lowerSpread = 1101;
    EXPECT_FALSE(phaseSeekWindowInside(o, kPoints));
    o.lowerSpread = 0;
    o.upperSpread = 0;
    EXPECT_FALSE(phaseSeekWindowInside(o, kPoints)) << "no point";
}

} // namespace
