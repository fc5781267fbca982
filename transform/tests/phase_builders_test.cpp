// The phase-curve builders and the constant search at one frequency, against values computed
// independently (numpy, straight from the formulas) and pinned here.
#include "transform/phase_builders.h"

#include <gtest/gtest.h>

#include "platform/os/c_locale.h"
#include "platform/os/trace.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kBandwidth = 1.0e6;
// 976.5625 Hz per point.
constexpr double kHzPerPoint = kBandwidth / 1024.0;

SpectrumRecord recordOf(double bandwidth, int points) {
    SpectrumRecord r;
    r.bandwidth = bandwidth;
    r.pointCount = points;
    return r;
}

TEST(QuadraticPhase, MatchesTheClosedFormWithTheSweepSignOfItsDirection) {
    // Downward sweep with a positive rate: the rate is negated. Values from numpy.
    std::vector<double> phase(4);
    CalculateFirstOrderDelayAlt6(kBandwidth, kHzPerPoint, 100, 104, phase.data(), 150.0, 1.0e-4, 1.0e5, 6.0e5,
                                 1, 1, 0);
    // One value for each of points 100 to 103, since the end is exclusive. The step between
    // neighbours changes by a constant -0.03995, which is -2 pi h^2 * 1e-6 / 150; the minus sign
    // comes from the negated rate.
    const double expected[] = {-59.86068775936281, -60.39224406029828, -60.96374777758492,
                               -61.57519891122275};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(phase[i], expected[i], 1e-11) << i;

    // Alt5 takes h and BW from the record; a positive rate of a downward sweep builds what the
    // negative rate builds, and equal frequencies keep the given sign.
    const SpectrumRecord r = recordOf(kBandwidth, 1024);
    std::vector<double> positive(50), negative(50), same(50), flipped(50);
    CalculateFirstOrderDelayAlt5(r, 300, 350, positive.data(), 150.0, 2e-4, 1.0e5, 6.0e5, 0, 0);
    CalculateFirstOrderDelayAlt5(r, 300, 350, negative.data(), -150.0, 2e-4, 1.0e5, 6.0e5, 0, 0);
    // Exact equality is meant: both calls must reach the same signed rate before any arithmetic on
    // the curve.
    EXPECT_EQ(positive, negative);
    CalculateFirstOrderDelayAlt5(r, 300, 350, same.data(), 150.0, 2e-4, 3.0e5, 3.0e5, 0, 0);
    CalculateFirstOrderDelayAlt5(r, 300, 350, flipped.data(), -150.0, 2e-4, 3.0e5, 3.0e5, 0, 0);
    EXPECT_NE(same, flipped);
    // Equal frequencies give no direction, so the rate comes back unchanged.
    EXPECT_EQ(sweepRateForDirection(150.0, 3.0e5, 3.0e5), 150.0);
    EXPECT_EQ(sweepRateForDirection(-150.0, 1.0e5, 6.0e5), 150.0);
}

// Delay model shared by the integration tests: the group delay at f is (1 MHz - f) * 1e-6 / 150 +
// delay, with the rate in MHz per second. The direction keeps its default; a test that needs the
// opposite sign sets it on its own copy.
GroupDelayModel scriptModel() {
    GroupDelayModel m;
    m.hzPerPoint = kHzPerPoint;
    m.referenceFrequency = 1.0e6;
    m.sweepRate = 150.0;
    // The 1e-6 taken off equals 1 / kBandwidth.
    m.delay = 1.0e-4 - 1.0e-6;
    return m;
}

// Element i belongs to point 10 + i, so the split point 12 is element 2. With d(p) as 2 pi h times
// the group delay at p, SplitSide steps with the point nearer the split: point 11 gets d(12) =
// 41.034 and point 10 adds d(11) = 41.074. OwnPoint steps with the point itself, so point 11 gets
// d(11) and point 10 adds d(10). Above the split the sums are negative.
TEST(IntegratedDelayPhase, BothStepRulesSumTheirOwnPointsOutwardFromTheSplit) {
    const GroupDelayModel m = scriptModel();
    std::vector<double> split(6), own(6, 0.0);
    ASSERT_TRUE(fillIntegratedDelayPhase(m, 10, 16, 12, true, DelayStepRule::SplitSide, split.data()));
    // The fill leaves the split element alone, so it is set here. In the other vector it keeps its
    // initial 0.0.
    split[2] = splitPointPhase(m, 12 * kHzPerPoint);
    const double splitExpected[] = {82.10843089516229,  41.03424173940555,  39.819328955400124,
                                    -41.03424173940555, -82.02853606245992, -122.98288296916309};
    ASSERT_TRUE(fillIntegratedDelayPhase(m, 10, 16, 12, true, DelayStepRule::OwnPoint, own.data()));
    const double ownExpected[] = {82.18832572786465,  41.074189155756734, 0.0,
                                  -40.99429432305436, -81.94864122975753, -122.86304072010952};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(split[i], splitExpected[i], 1e-10) << i;
        EXPECT_NEAR(own[i], ownExpected[i], 1e-10) << i;
    }
}

TEST(IntegratedDelayPhase, WithoutPerPointStepsEachSideIsOneLineThroughZeroAtTheSplit) {
    const GroupDelayModel m = scriptModel();
    const int a = 40, b = 90, k = 60;
    std::vector<double> phase(b - a, 0.0);
    ASSERT_TRUE(fillIntegratedDelayPhase(m, a, b, k, false, DelayStepRule::SplitSide, phase.data()));
    // Without per-point steps the delay at the split serves the whole window: about -39.12 rad per
    // point, so point 40, twenty below the split, holds about 782 rad.
    const double slope = -2.0 * std::numbers::pi * kHzPerPoint * groupDelayAt(m, k * kHzPerPoint);
    ASSERT_GT(groupDelayAt(m, k * kHzPerPoint), 0.0);
    for (int p = a; p < b; ++p) {
        if (p == k)
            continue;
        // The tolerance is relative because the phase grows with the distance from the split.
        EXPECT_NEAR(phase[p - a], slope * (p - k), 1e-9 * std::fabs(slope * (p - k))) << p;
    }
    EXPECT_GT(phase[0], phase[1]) << "a positive group delay rises towards lower points";
}

TEST(IntegratedDelayPhase, TheSelfCheckTracesOnlyElementsThatDifferFromItsClosedForm) {
    const GroupDelayModel m = scriptModel();
    const int a = 40, b = 44, k = 42;
    const double h = kHzPerPoint;
    // The OwnPoint sum written as an arithmetic series. mm is the signed distance to the split,
    // positive below it, and sigma turns the half-point term on the other side. At mm = 1 it
    // reduces to the delay at the point just below the split, at mm = 0 to zero. The return value
    // of the check is compared exactly with this, so keep the order of the operations.
    auto closedForm = [&](int j) {
        const int mm = k - a - j;
        const double sigma = j < k - a ? 1.0 : -1.0;
        return 2.0 * std::numbers::pi * h *
               (mm * ((sigma * h / 2.0 + m.referenceFrequency - k * h) * 1.0e-6 / m.sweepRate + m.delay) +
                mm * mm * (h / 2.0) * 1.0e-6 / m.sweepRate);
    };
    std::vector<double> phase(b - a);
    for (int j = 0; j < b - a; ++j)
        phase[static_cast<std::size_t>(j)] = closedForm(j);
    // One element is moved by 0.5, so exactly one line may appear between the opening and closing
    // lines of the trace.
    phase[1] += 0.5;
    // The capture has to exist before the check runs, or its output would be missed.
    os::TraceCapture trace;
    EXPECT_EQ(checkIntegratedDelayPhase(m, a, b, k, phase.data()), closedForm(b - a - 1));
    EXPECT_EQ(trace.text(), "Print any phase discrepancies next \n" +
                                os::formatC("difference = %f, phasediff[%i] = %f, phasediff3[%i] = %f\n", 0.5,
                                            1, phase[1], 1, closedForm(1)) +
                                "Done printing any phase descrepancies. \n");
}

TEST(IntegratedDelayPhase, ASplitPointOutsideTheWindowWritesNothing) {
    const GroupDelayModel m = scriptModel();
    std::vector<double> phase(5, 7.0);
    // The window 10 .. 15 excludes its end, so a split at 15 is outside just as one at 9 is.
    EXPECT_FALSE(fillIntegratedDelayPhase(m, 10, 15, 15, true, DelayStepRule::SplitSide, phase.data()));
    EXPECT_FALSE(fillIntegratedDelayPhase(m, 10, 15, 9, true, DelayStepRule::SplitSide, phase.data()));
    EXPECT_EQ(phase, std::vector<double>(5, 7.0));
    // The split point at a: nothing below, the split and the points above are filled.
    ASSERT_TRUE(fillIntegratedDelayPhase(m, 10, 15, 10, true, DelayStepRule::SplitSide, phase.data()));
    // The split element keeps its 7.0 even though the call succeeds.
    EXPECT_EQ(phase[0], 7.0);
    EXPECT_LT(phase[1], 0.0);
}

TEST(IntegratedDelayPhase, GivenParametersTakeTheFinalFrequencyAndTheSplitValueOfTheCentre) {
    // Alt3 with F_final 1 MHz and an upward sweep equals the script model without the 1/BW
    // correction, and its split point holds the value at the centre frequency.
    const SpectrumRecord r = recordOf(kBandwidth, 1024);
    std::vector<double> alt3(6);
    // The centre lies half a point above the split point 12, so a split value taken at the split's
    // own frequency would differ from the expected one.
    CalculateFirstOrderDelayAlt3(r, 12.5 * kHzPerPoint, 10, 16, alt3.data(), 150.0, 1.0e-4 - 1.0e-6, 1.0e6,
                                 1.0e5, 12);
    GroupDelayModel m = scriptModel();
    std::vector<double> expected(6);
    fillIntegratedDelayPhase(m, 10, 16, 12, true, DelayStepRule::SplitSide, expected.data());
    expected[2] = splitPointPhase(m, 12.5 * kHzPerPoint);
    EXPECT_EQ(alt3, expected);
    EXPECT_NE(alt3[2], 0.0);

    // A downward sweep turns the sign of the delay's frequency term.
    CalculateFirstOrderDelayAlt3(r, 12 * kHzPerPoint, 10, 16, alt3.data(), 150.0, 0.0, 1.0e5, 1.0e6, 12);
    m.referenceFrequency = 1.0e5;
    m.delay = 0.0;
    m.direction = -1.0;
    // Point 10 is two steps below the split, so by the SplitSide rule it sums the delays at points
    // 11 and 12.
    EXPECT_NEAR(alt3[0],
                2.0 * std::numbers::pi * kHzPerPoint *
                    (groupDelayAt(m, 11 * kHzPerPoint) + groupDelayAt(m, 12 * kHzPerPoint)),
                1e-12);
}

TEST(GroupDelay, IsTheNegatedDelayAtTheFrequency) {
    // 6e5 * 1e-6 / 150 is 0.004 s, plus the delay of 0.0001 s gives 0.0041 s, returned negative.
    EXPECT_DOUBLE_EQ(CalculateFirstOrderDelay(4.0e5, 1.0e6, 150.0, 1.0e-4), -(6.0e5 * 1e-6 / 150.0 + 1.0e-4));
}

TEST(ConstantAtOnePoint, ScoresTheVertexOfTheParabolaThroughThreePoints) {
    // Scores from numpy.polyfit of the three absorption values, pinned.
    const float re[3] = {1.5f, 4.0f, 2.0f};
    const float im[3] = {-0.5f, -3.0f, -1.0f};
    const double step = 2.0 * std::numbers::pi / 8.0;
    const FrequencyConstantScores s = scoreConstantsAtPoint(re, im, -std::numbers::pi, step, 8);
    // The constants run from -pi in steps of pi / 4. The first three turn the points into a dip,
    // which scores 0. At -pi / 4 all three values are equal and that value is the score, and at 3
    // pi / 4 it is negative. At pi / 4 the values 1.414, 4.950 and 2.121 put the vertex at 4.9596,
    // a little above the middle point.
    const double expected[] = {0.0,
                               0.0,
                               0.0,
                               0.7071067811865478,
                               4.006944444444444,
                               4.959568395822313,
                               3.006944444444445,
                               -0.7071067811865469};
    ASSERT_EQ(s.scores.size(), 8u);
    for (std::size_t j = 0; j < 8; ++j)
        EXPECT_NEAR(s.scores[j], expected[j], 1e-12) << j;
    EXPECT_DOUBLE_EQ(s.bestConstant, std::numbers::pi / 4.0);
    EXPECT_NEAR(s.bestScore, 4.959568395822313, 1e-12);
}

TEST(ConstantAtOnePoint, NoPositiveScoreKeepsZeroAndTiesKeepTheFirst) {
    // A dip (no maximum inside the three points) never scores.
    const float dipRe[3] = {2.0f, 1.0f, 2.0f};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    // A step of 0 tries the constant 0.5 three times. None scores above 0, so the best constant
    // stays at its initial 0.0, which was not among those tried.
    FrequencyConstantScores s = scoreConstantsAtPoint(dipRe, zero, 0.5, 0.0, 3);
    EXPECT_EQ(s.bestConstant, 0.0);
    EXPECT_EQ(s.bestScore, 0.0);
    // A peak of real values scores alike at C and -C: the first stays.
    const float peakRe[3] = {1.0f, 3.0f, 1.0f};
    // Tries -0.5 and 0.5. With no imaginary part the absorption is re * cos C, which is the same
    // for both.
    s = scoreConstantsAtPoint(peakRe, zero, -0.5, 1.0, 2);
    ASSERT_EQ(s.scores.size(), 2u);
    EXPECT_DOUBLE_EQ(s.scores[0], s.scores[1]);
    EXPECT_EQ(s.bestConstant, -0.5);
    // A count of zero is accepted and yields no constants.
    EXPECT_TRUE(scoreConstantsAtPoint(peakRe, zero, 0.0, 1.0, 0).constants.empty());
}

} // namespace
