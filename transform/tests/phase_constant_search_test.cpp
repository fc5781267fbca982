// The arithmetic of the phase constant search against values computed independently with numpy (the
// scores of a small window, the roll correction written out as its steps, the anchored ramp),
// and its rules pinned on small cases.
#include "transform/phase_constant_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

TEST(PhaseConstantSearch, WindowsAreHeldToTheSpectrum) {
    struct Case {
        int start, end, count, wantStart, wantEnd;
    };
    for (const Case& c : {Case{300000, 1800000, 1048576, 300000, 1048576}, Case{-5, 10, 100, 0, 10},
                          Case{50, 20, 100, 50, 50}, Case{200, 300, 100, 100, 100}, Case{0, 10, 0, 0, 0}}) {
        const PointWindow w = clampPointWindow(c.start, c.end, c.count);
        EXPECT_EQ(w.start, c.wantStart) << c.start << " " << c.end;
        EXPECT_EQ(w.end, c.wantEnd) << c.start << " " << c.end;
    }
}

TEST(PhaseConstantSearch, ApplyWritesAbsorptionAndDispersionOfTheCurve) {
    SpectrumRecord r;
    r.phasedRe = sig::FloatArray::copyOf(std::vector<float>{1.0f, 2.0f, -3.0f});
    r.phasedIm = sig::FloatArray::copyOf(std::vector<float>{0.5f, -1.0f, 4.0f});
    r.phaseCurve = sig::DoubleArray::copyOf(std::vector<double>{0.0, std::numbers::pi / 2.0, 0.3});
    float a[3], d[3];
    EXPECT_EQ(applyPhaseCurve(r, a, d, 3), 3);
    // A zero curve gives the real half as absorption and the imaginary half as dispersion.
    EXPECT_FLOAT_EQ(a[0], 1.0f);
    EXPECT_FLOAT_EQ(d[0], 0.5f);
    EXPECT_NEAR(a[1], 1.0, 1e-6);
    EXPECT_NEAR(d[1], 2.0, 1e-6);
    EXPECT_FLOAT_EQ(a[2], static_cast<float>(-3.0 * std::cos(0.3) - 4.0 * std::sin(0.3)));
    EXPECT_FLOAT_EQ(d[2], static_cast<float>(-3.0 * std::sin(0.3) + 4.0 * std::cos(0.3)));
    // A curve shorter than asked for limits what is written.
    EXPECT_EQ(applyPhaseCurve(r, a, nullptr, 10), 3);
}

// The trace of the roll tests: a slow roll with a dip every seventh point.
std::vector<float> rollTrace() {
    std::vector<float> x(40);
    for (int i = 0; i < 40; ++i)
        x[static_cast<std::size_t>(i)] =
            static_cast<float>(0.02 * std::sin(i * 0.9) + 0.001 * i - (i % 7 == 3 ? 0.05 : 0.0));
    return x;
}

TEST(PhaseConstantSearch, RollCorrectionMatchesTheStepsWrittenOut) {
    // numpy: minima below 0.035 joined by lines, the 21-point running mean in place (window of 32
    // points), subtracted and held at -0.15.
    const std::vector<double> smoothed = {0.0,
                                          0.016666539013385773,
                                          0.021476952359080315,
                                          0.0,
                                          0.021651092916727066,
                                          0.0,
                                          0.008536717854440212,
                                          0.028769690543413162,
                                          0.04874817654490471,
                                          0.0567140206694603,
                                          0.0,
                                          0.021537460386753082,
                                          0.0,
                                          0.015535835176706314,
                                          0.031809400767087936,
                                          0.047359999269247055,
                                          0.050520580261945724,
                                          -0.011145023629069328,
                                          0.02096407487988472,
                                          0.010739401914179325,
                                          0.015949547290802002,
                                          0.03234339505434036,
                                          0.047757286578416824,
                                          0.05062864348292351,
                                          -0.011122076772153378,
                                          0.02131316065788269,
                                          0.0,
                                          0.009532466530799866,
                                          0.030261928215622902,
                                          0.04997415468096733,
                                          0.05722473934292793,
                                          0.0,
                                          0.021202558651566505,
                                          0.0,
                                          0.019432784989476204,
                                          0.03667948767542839,
                                          0.052655190229415894,
                                          0.05602657422423363,
                                          -0.005000972654670477,
                                          0.02867475524544716};
    std::vector<float> x = rollTrace();
    const auto o = phaseConstantSearchRollOptions(0.25, 3, 34, 40);
    ASSERT_TRUE(o.has_value());
    correctBaselineRoll(x.data(), 40, *o);
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], smoothed[i], 2e-8) << i;

    // A window under 21 points: the straight lines subtracted as they are.
    const std::vector<double> unsmoothed = {0.0,
                                            0.016666539013385773,
                                            0.021476952359080315,
                                            0.0,
                                            0.021651092916727066,
                                            0.0,
                                            0.008536717854440212,
                                            0.028769690543413162,
                                            0.04874817654490471,
                                            0.0567140206694603,
                                            0.0,
                                            0.021537460386753082,
                                            0.0,
                                            -0.0022396717686206102};
    x = rollTrace();
    correctBaselineRoll(x.data(), 40, *phaseConstantSearchRollOptions(0.25, 3, 12, 40));
    for (std::size_t i = 0; i < unsmoothed.size(); ++i)
        EXPECT_NEAR(x[i], unsmoothed[i], 2e-8) << i;
}

TEST(PhaseConstantSearch, RollCorrectionRules) {
    // h of exactly 0.5 and an empty window leave the samples alone.
    EXPECT_FALSE(phaseConstantSearchRollOptions(0.5, 0, 10, 40).has_value());
    EXPECT_FALSE(phaseConstantSearchRollOptions(0.25, 10, 9, 40).has_value());
    // The fixed window of 300000 .. 1800000 points is held to a short spectrum.
    const auto fixed = phaseConstantSearchRollOptions(0.25, 300000, 1800000, 1048576);
    ASSERT_TRUE(fixed.has_value());
    EXPECT_EQ(fixed->windowStart, 300000);
    EXPECT_EQ(fixed->windowCount, 1048576 - 300000);
    EXPECT_FALSE(phaseConstantSearchRollOptions(0.25, 300000, 1800000, 1000).has_value());
    // Coarse spectra: anchors below 1.0, results held at -1.0.
    const auto coarse = phaseConstantSearchRollOptions(2.0, 0, 5, 40);
    ASSERT_TRUE(coarse.has_value());
    EXPECT_EQ(coarse->threshold, 1.0);
    EXPECT_EQ(*coarse->lowerClamp, -1.0);

    // No qualifying minimum (all above the threshold): nothing changes.
    std::vector<float> x = {5.0f, 4.0f, 6.0f, 3.0f, 7.0f, 2.0f, 8.0f};
    const std::vector<float> before = x;
    correctBaselineRoll(x.data(), 7, *phaseConstantSearchRollOptions(0.25, 0, 6, 7));
    EXPECT_EQ(x, before);
}

TEST(PhaseConstantSearch, ScoresOfAWindowMatchNumpy) {
    const std::vector<double> re = {0.5, 1.0, 3.0, -2.0, 0.25, 4.0, -1.0, 0.75};
    const std::vector<double> im = {1.5, -0.5, 2.0, 1.0, -3.0, 0.5, 2.5, -0.25};
    const std::vector<double> theta = {0.0, 0.1, 0.2, 0.3, -0.1, -0.2, 0.05, 0.4};
    const double floor = 0.40311288833618164; // 0.1 sqrt(largest power)
    const std::vector<double> expected = {24.58637502001378,  17.833142607771475, 12.584123630725182,
                                          9.059924517824342,  7.548200476595218,  5.38681432792546,
                                          6.1299859769168386, 9.204724299536883,  11.188059295908099,
                                          14.77115996108244,  20.219243004101035, 25.599875674612118};
    PhaseSearchBest best;
    std::vector<double> a(8), d(8);
    for (int k = 0; k < 12; ++k) {
        const double c = k * kTwoPi / 12.0;
        const double s =
            scorePhaseConstant(re.data(), im.data(), theta.data(), 8, c, floor, a.data(), d.data());
        EXPECT_NEAR(s, expected[static_cast<std::size_t>(k)], 1e-12) << k;
        best.offer(c, s, k);
    }
    EXPECT_EQ(best.index, 11);
    EXPECT_NEAR(best.constant, 5.759586531581287, 1e-15);
    EXPECT_NEAR(d[0], 0.5 * std::sin(11 * kTwoPi / 12.0) + 1.5 * std::cos(11 * kTwoPi / 12.0), 1e-15);

    // Nothing above the floor: score 0, and the best stays 0.0 with score 0.
    PhaseSearchBest none;
    const std::vector<double> small = {0.1, -0.2};
    const std::vector<double> zero = {0.0, 0.0};
    EXPECT_EQ(scorePhaseConstant(small.data(), zero.data(), nullptr, 2, 0.0, 0.5, nullptr, nullptr), 0.0);
    EXPECT_FALSE(none.offer(0.7, 0.0, 0));
    EXPECT_EQ(none.constant, 0.0);
    EXPECT_EQ(none.score, 0.0);
    // Ties keep the earlier constant.
    PhaseSearchBest tie;
    tie.offer(0.1, 2.0, 0);
    EXPECT_FALSE(tie.offer(0.2, 2.0, 1));
    EXPECT_EQ(tie.constant, 0.1);
}

TEST(PhaseConstantSearch, SearchPlans) {
    // 120 constants coarse to fine: 10 coarse over [start, end), then 24 fine in the panel's step.
    const PhaseSearchPlan cf = planPhaseSearch(0.0, kTwoPi, kTwoPi / 120.0, 120, true);
    EXPECT_EQ(cf.firstCount, 10);
    EXPECT_DOUBLE_EQ(cf.firstStep, kTwoPi / 10.0);
    EXPECT_EQ(cf.fineCount, 24);
    EXPECT_DOUBLE_EQ(cf.fineStep, kTwoPi / 120.0);
    EXPECT_EQ(fineSearchStart(1.0, 24, 0.25), -2.0);
    // 50 constants: one pass even with the box set; without it always one pass.
    const PhaseSearchPlan fifty = planPhaseSearch(0.0, 1.0, 0.02, 50, true);
    EXPECT_EQ(fifty.firstCount, 50);
    EXPECT_EQ(fifty.fineCount, 0);
    EXPECT_EQ(planPhaseSearch(0.0, 1.0, 0.01, 100, false).fineCount, 0);
}

TEST(PhaseConstantSearch, StepBitmapNames) {
    EXPECT_EQ(phaseStepBitmapName("/d/run", 7), "/d/run_0007.bmp");
    EXPECT_EQ(phaseStepBitmapName("/d/run", 42), "/d/run_0042.bmp");
    EXPECT_EQ(phaseStepBitmapName("/d/run", 123), "/d/run_0123.bmp");
    EXPECT_EQ(phaseStepBitmapName("/d/run", 9999), "/d/run_9999.bmp");
    EXPECT_EQ(phaseStepBitmapName("/d/run", 10000), "/d/run");
}

TEST(PhaseConstantSearch, AnchoredRampMatchesNumpy) {
    const std::vector<double> expected = {0.27486742632288985, 0.2874336293856408, 0.3,
                                          0.31256637061435916, 0.3251329087803265, 0.3376996144979021};
    std::vector<double> phi(6, 9.0);
    anchoredPhaseRamp(0.3, 2, 6, 2.0, 1e-3, phi.data());
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(phi[i], expected[i], 1e-15) << i;
    // The strongest point first: the ramp runs forward only.
    std::vector<double> forward(3, 9.0);
    anchoredPhaseRamp(0.3, 0, 3, 2.0, 1e-3, forward.data());
    EXPECT_EQ(forward[0], 0.3);
    EXPECT_NEAR(forward[2], expected[4], 1e-15);
}

TEST(PhaseConstantSearch, PeakOffsetsFoldIntoHalfATurn) {
    EXPECT_EQ(foldDegreeOffset(358), -2);
    EXPECT_EQ(foldDegreeOffset(181), -179);
    EXPECT_EQ(foldDegreeOffset(180), 180);
    EXPECT_EQ(foldDegreeOffset(-181), 179);
    EXPECT_EQ(foldDegreeOffset(-180), -180);
    // 360 scores around index 0: for width 3 the centre 1 (0 .. 2, sum 12) beats 360 (359 .. 1,
    // sum 10), and the best index 359 gives 358, folded to -2. For width 5 the centres run from 2
    // over the turn: 360 (358 .. 2, sum 13) is the first with the largest sum, so best index 0
    // gives -360, folded to 0.
    std::vector<double> scores(360, 0.0);
    scores[0] = 5.0;
    scores[1] = 4.0;
    scores[2] = 3.0;
    scores[359] = 1.0;
    EXPECT_EQ(circularPeakOffset(scores, 359, 3), -2);
    EXPECT_EQ(circularPeakOffset(scores, 0, 5), 0);
    EXPECT_EQ(circularPeakOffset({}, 3, 3), 0);
}

TEST(PhaseConstantSearch, PeakConstantsUnwrapAgainstThePreviousRawValue) {
    const std::vector<double> u = unwrapPeakConstants({1.0, 2.0, 0.5, 1.0});
    ASSERT_EQ(u.size(), 4u);
    EXPECT_EQ(u[0], 1.0);
    EXPECT_DOUBLE_EQ(u[1], 0.5 + kTwoPi);
    EXPECT_DOUBLE_EQ(u[2], 2.0 + kTwoPi);
    EXPECT_DOUBLE_EQ(u[3], 1.0 + 2.0 * kTwoPi);
    EXPECT_EQ(unwrapPeakConstants({0.7}), std::vector<double>{0.7});
    EXPECT_TRUE(unwrapPeakConstants({}).empty());
}

TEST(PhaseConstantSearch, PointSearchStartsBelowZero) {
    // Every parabola opens upward (a minimum at the middle point for every constant): all scores
    // 0, and the first constant is the best.
    const float re[3] = {2.0f, 1.0f, 2.0f};
    const float im[3] = {0.0f, 0.0f, 0.0f};
    const PointConstantResult up = searchConstantAtPoint(re, im, 0.0, 0.5, 4);
    EXPECT_EQ(up.bestConstant, 0.0);
    EXPECT_EQ(up.bestScore, 0.0);
    // A peak at the middle point: the constant that turns it into absorption wins.
    const float peakRe[3] = {0.0f, 0.0f, 0.0f};
    const float peakIm[3] = {-1.0f, -3.0f, -1.0f};
    const PointConstantResult peak = searchConstantAtPoint(peakRe, peakIm, 0.0, kTwoPi / 8.0, 8);
    EXPECT_NEAR(peak.bestConstant, std::numbers::pi / 2.0, 1e-12);
    EXPECT_NEAR(peak.bestScore, 3.0, 1e-9);
    // No constants: -1.0.
    EXPECT_EQ(searchConstantAtPoint(re, im, 0.0, 0.1, 0).bestConstant, -1.0);
}

TEST(PhaseConstantSearch, ExciteBandLines) {
    struct Case {
        const char* line;
        double low, high;
        bool data;
    };
    for (const Case& c :
         {Case{"lowfreq: 120000.5", 120000.5, 1.0, false}, Case{"hifreq: 900000", 1.0, 900000.0, false},
          Case{"highfreq: 800000 Data:", 1.0, 800000.0, true}, Case{"lowfreq: 2 hifreq: 3", 2.0, 3.0, false},
          Case{"Data:", 1.0, 1.0, true}, Case{"nothing here", 1.0, 1.0, false}}) {
        double low = 1.0, high = 1.0;
        EXPECT_EQ(readExciteBandLine(c.line, low, high), c.data) << c.line;
        EXPECT_EQ(low, c.low) << c.line;
        EXPECT_EQ(high, c.high) << c.line;
    }
}

} // namespace
