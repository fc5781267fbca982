// Phase fixing: the standard phasing of a synthetic transient of known phase and its section
// constants against an independent computation (tests/data/phase_fix_oracle.py), the sign and
// band rules, data-storage mode 1, the section search's stages and ties, the float roll
// correction, the section layouts, run plans, drift lines and slide traces.
#include "transform/phase_fix.h"

#include "transform/tests/transform_test_support.h"

#include "platform/os/trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using transform_test::EngineTest;
using transform_test::transientRecord;

constexpr double kPi = std::numbers::pi;
constexpr int kTransientPoints = 512;
constexpr double kBandwidth = 1.0e6;

// The fields agree with each other: 300 kHz swept at 150 Hz/us takes 2000 us, which is the
// exciteTime of 0.002 s. With extraPoint set, the delay term is shortened by one period of the
// bandwidth, here 1 us. Tests copy this value and change single fields.
StandardExcitation chirp() {
    StandardExcitation e;
    e.initialFrequency = 100000.0;
    e.finalFrequency = 400000.0;
    e.sweepRate = 150.0;
    e.delay = 1.0e-4;
    e.exciteTime = 0.002;
    e.extraPoint = 1;
    return e;
}

// Four damped tones on spectrum bins 70, 100, 130 and 170 (after one zero fill), each with the
// phase that the model of chirp() and a constant of 30 degrees give to its bin: the absorption
// of the standard phasing peaks near C = 30.
std::vector<float> modelTransient() {
    const StandardExcitation e = chirp();
    // The 512 samples are zero filled once to 1024, which gives 512 spectrum points over 1 MHz, so
    // a bin is 1953.125 Hz wide and bin 100 lies at 195312.5 Hz.
    const double df = kBandwidth / kTransientPoints;
    // The effective delay is 0.0001 + 0.002 - 0.000001 = 0.002099 s. The expected first-order
    // terms below use the same sum, so a change here must be made there as well.
    const double tau = e.delay + e.exciteTime - 1.0 / kBandwidth;
    const int bins[] = {70, 100, 130, 170};
    const double amps[] = {1.0, 0.6, 0.8, 0.4};
    std::vector<float> x(kTransientPoints);
    for (int j = 0; j < kTransientPoints; ++j) {
        // Samples of a real transient lie half a bandwidth period apart, here 0.5 us.
        const double t = j / (2.0 * kBandwidth);
        double v = 0.0;
        for (int k = 0; k < 4; ++k) {
            const double f = bins[k] * df;
            const double phi =
                kPi * (f - e.initialFrequency) * (f - e.initialFrequency) / (e.sweepRate * 1e6) -
                2 * kPi * tau * f;
            // The phase is subtracted because absorption is re cos(p) - im sin(p): a tone with
            // phase -(phi + 30 degrees) then gives cos(p - phi - 30 degrees), which is largest
            // when the added constant is 30 degrees. The decay leaves about 18 percent of the
            // amplitude at the last sample.
            v += amps[k] * std::exp(-j / 300.0) * std::cos(2 * kPi * f * t - (phi + 30.0 * kPi / 180.0));
        }
        x[static_cast<std::size_t>(j)] = static_cast<float>(v);
    }
    return x;
}

// The workspace is handed to each phasing call of a test. GoogleTest builds a new fixture for each
// test, so nothing in it carries over from one test to the next.
class PhaseFix : public EngineTest {
protected:
    PhaseSearchWorkspace workspace;
};

TEST_F(PhaseFix, StandardPhasingMatchesIndependentComputation) {
    SpectrumRecord r = transientRecord(modelTransient(), kBandwidth);
    StandardPhasingOptions o;
    o.workerCount = 2;
    const StandardPhasingResult res = standardPhaseTransient(r, chirp(), o, workspace, sink);
    ASSERT_TRUE(res.phased);
    EXPECT_EQ(res.pointCount, 512);
    // 100 kHz / 1953.125 Hz is 51.2 and 400 kHz gives 204.8, so the band runs from point 51 to
    // 205.
    EXPECT_EQ(res.bandStart, 51);
    EXPECT_EQ(res.bandEnd, 205);
    EXPECT_NEAR(res.threshold, 3941.46547, 3941.46547 * 1e-5);
    // The search works in whole degrees and the independent computation also settles on 29. The 30
    // degrees built into the tones is therefore not the expected value.
    EXPECT_EQ(res.degrees, 29);
    EXPECT_NEAR(res.score, 2.01845848e+10, 2.01845848e+10 * 1e-5);
    EXPECT_NEAR(res.negScore, 7.49000552e+09, 7.49000552e+09 * 1e-5);
    // Points 0, 300 and 511 lie outside the band of 51 to 205. They check that the whole spectrum
    // is phased, while the band serves only the threshold and the score.
    const std::pair<int, double> samples[] = {{0, 753.656189},   {60, 19811.1504},  {70, 100016.555},
                                              {100, 54147.7539}, {130, 77205.7891}, {170, 38835.0977},
                                              {300, 296.753204}, {511, 446.626251}};
    // The absolute part of the tolerance covers the small values and the relative part the peaks:
    // about 0.053 at point 300 but about 1.05 at point 70.
    for (const auto& [i, v] : samples)
        EXPECT_NEAR(r.samples[static_cast<std::size_t>(i)], v, 0.05 + std::fabs(v) * 1e-5) << "point " << i;
    EXPECT_EQ(r.pointCount, 512);
    EXPECT_EQ(r.domain, kDomainFrequency);
    EXPECT_EQ(r.zerofills, 1);
    EXPECT_EQ(r.truncations, 0);
    EXPECT_EQ(r.phased, 1);
    EXPECT_EQ(r.phasedDatacount, 512);
    // The record stores the constant 45 degrees higher than the search result, so 29 becomes 74,
    // in degrees here and in radians in zeroOrderPhase. The phase curve checked below takes the
    // plain 29.
    EXPECT_EQ(r.zeroOrderDegrees, 29 + 45);
    EXPECT_DOUBLE_EQ(r.zeroOrderPhase, 74 * kPi / 180);
    EXPECT_DOUBLE_EQ(r.secondOrderPhase, kPi / 150e6);
    EXPECT_DOUBLE_EQ(r.firstOrderPhase, 2 * kPi * (1e-4 + 0.002 - 1e-6));
    // The phase curve holds phi + C.
    const double f = 100 * kBandwidth / 512;
    const double phi = kPi * (f - 1e5) * (f - 1e5) / 150e6 - 2 * kPi * (1e-4 + 0.002 - 1e-6) * f;
    EXPECT_NEAR(r.phaseCurve[100], phi + 29 * kPi / 180, 1e-9);
}

// Standard phasing has to run first, because fillSectionJob takes its data from the phased record
// and the section threshold is a fifth of the one found there.
TEST_F(PhaseFix, SectionConstantsMatchIndependentComputation) {
    SpectrumRecord r = transientRecord(modelTransient(), kBandwidth);
    const StandardPhasingResult res = standardPhaseTransient(r, chirp(), {}, workspace, sink);
    const SectionLayout layout = makeSectionLayout(4, 60, 200, 40.0, 30);
    PhaseWorkerRecord job;
    // The buffers are allocated once at bufferLength, which is sized for the longest section, and
    // are refilled for each section in the loop.
    job.reData = sig::FloatArray::zeros(static_cast<std::size_t>(layout.bufferLength));
    job.imData = sig::FloatArray::zeros(static_cast<std::size_t>(layout.bufferLength));
    job.phaseData = sig::DoubleArray::zeros(static_cast<std::size_t>(layout.bufferLength));
    const int expected[] = {0, -10, -24, -122};
    for (int k = 0; k < 4; ++k) {
        fillSectionJob(job, r, layout, k, 0.2 * res.threshold);
        EXPECT_NEAR(searchSectionConstant(job), expected[k] * kPi / 180, 1e-12) << "section " << k;
    }
}

// Swapping the two frequencies leaves the band at 51 to 205, since it is ordered by frequency and
// not by sweep direction. Only the sign of the quadratic term and its reference frequency change.
TEST_F(PhaseFix, DownwardSweepNegatesTheRateAndKeepsTheStartReference) {
    StandardExcitation down = chirp();
    std::swap(down.initialFrequency, down.finalFrequency);
    SpectrumRecord r = transientRecord(modelTransient(), kBandwidth);
    const StandardPhasingResult res = standardPhaseTransient(r, down, {}, workspace, sink);
    EXPECT_DOUBLE_EQ(res.signedSweepRate, -150.0);
    EXPECT_EQ(res.bandStart, 51);
    EXPECT_EQ(res.bandEnd, 205);
    EXPECT_DOUBLE_EQ(r.secondOrderPhase, -kPi / 150e6);
    // The reference is the start frequency as given (here 400 kHz).
    const double f = 10 * kBandwidth / 512;
    const double tau = 1e-4 + 0.002 - 1e-6;
    const double phi = kPi * (f - 4e5) * (f - 4e5) / -150e6 - 2 * kPi * tau * f;
    // The constant is taken from the result and not written as a number, so this checks only the
    // shape of the curve and that the constant found was added to it.
    EXPECT_NEAR(r.phaseCurve[10], phi + res.constant, 1e-9);
}

TEST_F(PhaseFix, BandBeyondTheLastPointEndsAtTheSpectrumsEnd) {
    StandardExcitation e = chirp();
    // 2 MHz would be point 1024 of a 512-point spectrum, so the end of the band has to be limited
    // to 512.
    e.finalFrequency = 2.0e6;
    SpectrumRecord r = transientRecord(modelTransient(), kBandwidth);
    const StandardPhasingResult res = standardPhaseTransient(r, e, {}, workspace, sink);
    EXPECT_EQ(res.bandEnd, 512);
}

TEST_F(PhaseFix, DTermAddsToThePhaseAndNoExtraPointKeepsTheDelay) {
    StandardExcitation e = chirp();
    e.extraPoint = 0;
    StandardPhasingOptions o;
    // The term is in radians per hertz and grows with frequency: at point 100, or 195312.5 Hz, it
    // adds 0.78125 rad.
    o.dTerm = 4e-6;
    SpectrumRecord r = transientRecord(modelTransient(), kBandwidth);
    const StandardPhasingResult res = standardPhaseTransient(r, e, o, workspace, sink);
    EXPECT_DOUBLE_EQ(res.extraPointTime, 0.0);
    const double f = 100 * kBandwidth / 512;
    const double phi = kPi * (f - 1e5) * (f - 1e5) / 150e6 - 2 * kPi * (1e-4 + 0.002) * f + 4e-6 * f;
    EXPECT_NEAR(r.phaseCurve[100], phi + res.constant, 1e-9);
    // The D term goes into the phase curve but not into the stored first-order phase, which holds
    // the delay alone.
    EXPECT_DOUBLE_EQ(r.firstOrderPhase, 2 * kPi * (1e-4 + 0.002));
}

TEST_F(PhaseFix, StorageModeOneHasNoModelAndScoresTheWholeSpectrum) {
    SpectrumRecord r = transientRecord(modelTransient(), kBandwidth);
    // This value is planted to show that phasing without a model leaves the record's second-order
    // term alone. A result of 0 or a computed term would fail below.
    r.secondOrderPhase = 7.0;
    StandardPhasingOptions o;
    o.withoutModel = true;
    o.dTerm = 1.0; // not applied without a model
    // The capture has to exist before the call, since the mode line is traced while the phasing
    // runs.
    os::TraceCapture capture;
    const StandardPhasingResult res = standardPhaseTransient(r, StandardExcitation{}, o, workspace, sink);
    EXPECT_NE(capture.text().find("datacollection mode = 1\n"), std::string::npos);
    EXPECT_EQ(res.bandStart, 0);
    EXPECT_EQ(res.bandEnd, 512);
    EXPECT_DOUBLE_EQ(res.threshold, 0.0);
    EXPECT_DOUBLE_EQ(res.signedSweepRate, 1.0);
    EXPECT_DOUBLE_EQ(res.lowFrequency, -1.0);
    EXPECT_DOUBLE_EQ(r.secondOrderPhase, 7.0);
    // Without a model the curve is flat and equals the constant. A D term of 1.0 would show at
    // each sampled point but the first, where the frequency is 0.
    for (std::size_t i = 0; i < 512; i += 97)
        EXPECT_DOUBLE_EQ(r.phaseCurve[i], res.constant);
}

// A transient of zeros gives no point to score, so the constant falls back to 0. A record without
// stored parameters then gets 0 + 45 degrees, while one with hasPhaseParameters set keeps its own
// 12.
TEST_F(PhaseFix, NothingAboveTheThresholdGivesZeroAndStoredParametersStay) {
    for (const int stored : {0, 1}) {
        SpectrumRecord r = transientRecord(std::vector<float>(64, 0.0f), kBandwidth);
        r.hasPhaseParameters = stored;
        r.zeroOrderDegrees = 12;
        const StandardPhasingResult res = standardPhaseTransient(r, chirp(), {}, workspace, sink);
        EXPECT_EQ(res.degrees, 0);
        EXPECT_EQ(r.zeroOrderDegrees, stored ? 12 : 45);
    }
}

// The transient here has strong tones, so the zero result comes from the empty band and not from a
// lack of signal. Both limits lie past the last point and end up equal.
TEST_F(PhaseFix, EmptyBandScoresNothing) {
    StandardExcitation e = chirp();
    e.initialFrequency = e.finalFrequency = 3.0e6; // beyond the spectrum
    SpectrumRecord r = transientRecord(modelTransient(), kBandwidth);
    const StandardPhasingResult res = standardPhaseTransient(r, e, {}, workspace, sink);
    EXPECT_EQ(res.bandStart, res.bandEnd);
    EXPECT_DOUBLE_EQ(res.threshold, 0.0);
    EXPECT_EQ(res.degrees, 0);
}

TEST(StandardExcitationCheck, AnyZeroOfTheFourAsks) {
    EXPECT_FALSE(standardExcitationIncomplete(chirp()));
    // Each pass clears one field of a fresh copy, which shows that a single zero is enough.
    // exciteTime and extraPoint are not among the four fields.
    for (int which = 0; which < 4; ++which) {
        StandardExcitation e = chirp();
        double* fields[] = {&e.finalFrequency, &e.initialFrequency, &e.sweepRate, &e.delay};
        *fields[which] = 0.0;
        EXPECT_TRUE(standardExcitationIncomplete(e)) << which;
    }
    EXPECT_TRUE(standardExcitationIncomplete(StandardExcitation{})); // no chirp: delay 0
}

// ---------------------------------------------------------------- section search

// A job whose absorption at constant c is value[j] cos(c - peak).
PhaseWorkerRecord jobAt(double peakDegrees, std::vector<float> values, double threshold) {
    PhaseWorkerRecord job;
    const std::size_t m = values.size();
    job.reData = sig::FloatArray::zeros(m);
    job.imData = sig::FloatArray::zeros(m);
    job.phaseData = sig::DoubleArray::zeros(m);
    const double p = peakDegrees * kPi / 180;
    for (std::size_t j = 0; j < m; ++j) {
        // With re = v cos p, im = v sin p and phase -2p, the absorption re cos(c - 2p) - im sin(c
        // - 2p) reduces to v cos(c - p). The peak therefore sits at p for each point, whatever its
        // value.
        job.reData[j] = static_cast<float>(values[j] * std::cos(p));
        job.imData[j] = static_cast<float>(values[j] * std::sin(p));
        job.phaseData[j] = -2 * p; // a = v cos(c - p) with phase -2p
    }
    job.pointCount = static_cast<std::int32_t>(m);
    job.threshold = threshold;
    return job;
}

// The result is not wrapped into -180 to 180. -195 and 165 degrees are the same angle, but the
// finer stages around -180 reach -195 and return it as it is. Callers must accept constants below
// -pi.
TEST(SectionSearch, FindsTheConstantByStages) {
    // Peak at p: a = v cos(c - p); the best whole degree is p when p is whole and reachable.
    for (const int p : {-195, -57, 0, 13, 100, 130}) {
        const PhaseWorkerRecord job = jobAt(p, {1.0f, 2.0f, 3.0f}, 0.5);
        EXPECT_NEAR(searchSectionConstant(job), p * kPi / 180, 1e-12) << p;
    }
}

// The marker tells "no point scored" apart from a true constant of 0. usableSectionConstant turns
// only the marker into 0. The value -3.8 rad is about -218 degrees, which the search can still
// reach, and must pass through unchanged.
TEST(SectionSearch, NothingAboveTheThresholdKeepsTheMarker) {
    const PhaseWorkerRecord job = jobAt(10, {1.0f, 1.0f}, 5.0);
    EXPECT_DOUBLE_EQ(searchSectionConstant(job), kNoSectionConstant);
    EXPECT_DOUBLE_EQ(usableSectionConstant(kNoSectionConstant), 0.0);
    EXPECT_DOUBLE_EQ(usableSectionConstant(-3.8), -3.8);
}

TEST(SectionSearch, StagesSpanTheirRangesAndTraceEachCandidate) {
    // 72 degrees has to be a candidate of the first stage itself, as the second stage is centred
    // on the best of the first. Another peak would change the counts and values expected below.
    PhaseWorkerRecord job = jobAt(72, {1.0f}, 0.0);
    job.traceSwitch = 1;
    os::TraceCapture capture;
    searchSectionConstant(job);
    std::vector<double> tried;
    std::size_t at = 0;
    while ((at = capture.text().find("Cterm = ", at)) != std::string::npos) {
        // Skipping the 8 characters of the label puts the position on the number and also lets the
        // next find move on to the following candidate.
        at += 8;
        tried.push_back(std::round(std::stod(capture.text().substr(at)) * 180 / kPi));
    }
    // Stage 1: 10; stage 2 around 72: 37 .. 102 by 5 (72 skipped): 13; stage 3: 68 .. 75 without 72: 7.
    ASSERT_EQ(tried.size(), 30u);
    EXPECT_EQ(tried[10], 37.0);
    EXPECT_EQ(tried[22], 102.0);
    EXPECT_EQ(tried[23], 68.0);
    EXPECT_EQ(tried[29], 75.0);
    EXPECT_NE(capture.text().find("Score = "), std::string::npos);
}

// A later candidate must score strictly higher to replace the best one. Accepting equal scores
// would move this result from -180 to 0 degrees.
TEST(SectionSearch, TiesKeepTheEarlierCandidate) {
    // An absorption symmetric about 0 and 180 degrees: v cos(c) with v of both signs scores
    // equally at c and c + 180 when the positive and negative values mirror each other.
    const PhaseWorkerRecord job = jobAt(0, {1.0f, -1.0f}, 0.1);
    EXPECT_NEAR(searchSectionConstant(job), -kPi, 1e-12); // -180 comes before 0
}

// ---------------------------------------------------------------- roll correction

TEST(CorrectBaseRollTest, ShortTracesAndEnds) {
    // Two points have no inner point that could serve as an anchor, so the trace must come back as
    // it was.
    std::vector<float> two = {-5.0f, -7.0f};
    CorrectBaseRoll(two.data(), 2);
    EXPECT_EQ(two, (std::vector<float>{-5.0f, -7.0f}));

    // 9 points, anchors at 2 (-2) and 6 (-4): joined by a line, not smoothed.
    std::vector<float> x = {5, 3, -2, 4, 6, 4, -4, 3, 9};
    CorrectBaseRoll(x.data(), 9);
    // The line through the anchors falls by 0.5 per point, giving -2.5, -3 and -3.5 at points 3 to
    // 5, and is subtracted. The anchors become 0, and the points outside them stay as they are.
    // These values are exact in float, so plain equality works.
    const std::vector<float> expected = {5, 3, 0, 4 + 2.5f, 6 + 3, 4 + 3.5f, 0, 3, 9};
    EXPECT_EQ(x, expected);

    // Deep values are floored at -150000 everywhere inside, also where there is no anchor.
    std::vector<float> deep = {-3e5f, 1, -2e5f, 3, 5, -3e5f}; // |3 / 1| >= 2: no anchor
    CorrectBaseRoll(deep.data(), 6);
    // The first and last points are not floored, although both lie below -150000. Only the inner
    // point 2 is raised to the limit.
    EXPECT_FLOAT_EQ(deep[0], -3e5f);
    EXPECT_FLOAT_EQ(deep[2], -150000.0f);
    EXPECT_FLOAT_EQ(deep[5], -3e5f);
}

// ---------------------------------------------------------------- layouts and runs

TEST(SectionLayoutTest, StartsEndsAndBuffer) {
    // A single section spans the whole range from 100 to 180, and the width of 20 has no effect.
    // The buffer has room for both end points: 80 + 1 = 81.
    const SectionLayout one = makeSectionLayout(1, 100, 180, 0.0, 20);
    EXPECT_EQ(one.starts, (std::vector<int>{100}));
    EXPECT_EQ(one.ends, (std::vector<int>{180}));
    EXPECT_EQ(one.bufferLength, 81);
    // The starts are 10, 22.5 rounded to 23, and 35. Each end is the start plus 20, except that
    // the last section is stretched to 60. That makes it the longest, with 25 + 1 = 26 points.
    const SectionLayout three = makeSectionLayout(3, 10, 60, 12.5, 20);
    EXPECT_EQ(three.starts, (std::vector<int>{10, 23, 35}));
    EXPECT_EQ(three.ends, (std::vector<int>{30, 43, 60}));
    EXPECT_EQ(three.bufferLength, 26);
    // A last section ending at N is scored up to the last point only.
    EXPECT_EQ(sectionScoredCount(three, 2, 60), 25);
    // Scoring includes the end point when the spectrum has it: 35 to 60 is 26 points. With only 60
    // points in the spectrum the last index is 59, which leaves 25.
    EXPECT_EQ(sectionScoredCount(three, 2, 100), 26);
}

// A phased record whose absorption at phase + c is 1 at every point: re = cos(-phase), im = sin(-phase).
SpectrumRecord flatPhased(int n) {
    SpectrumRecord r;
    r.pointCount = n;
    r.samples = sig::FloatArray::zeros(static_cast<std::size_t>(n));
    r.phasedRe = sig::FloatArray::zeros(static_cast<std::size_t>(n));
    r.phasedIm = sig::FloatArray::zeros(static_cast<std::size_t>(n));
    r.phaseCurve = sig::DoubleArray::zeros(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The value -9 marks points that no section has written. The rewriting test looks for it
        // in the gaps and beyond the last section.
        r.samples[k] = -9.0f;
        r.phaseCurve[k] = 0.01 * i;
        r.phasedRe[k] = 10.0f; // absorption 10 cos(phase + c)
    }
    return r;
}

TEST(SectionRewrite, LaterSectionsWinAndGapsKeepTheirValues) {
    SpectrumRecord r = flatPhased(40);
    // Sections [2, 12) and [8, 20) overlap; [25, 30) leaves 20 .. 24 untouched.
    SectionLayout layout;
    layout.starts = {2, 8, 25};
    layout.ends = {12, 20, 30};
    // The middle section carries the marker for no result. It is still rewritten, with a constant
    // of 0, and is recorded with 0 as well.
    const std::vector<double> c = {0.5, kNoSectionConstant, 1.0};
    rewriteSections(r, layout, c);
    EXPECT_FLOAT_EQ(r.samples[0], -9.0f);
    EXPECT_NEAR(r.samples[5], 10 * std::cos(0.05 + 0.5), 1e-4);
    // Point 10 lies in both of the first two sections. The later one gives 10 cos(0.10), about
    // 9.95, while the first one's constant would give 10 cos(0.60), about 8.25.
    EXPECT_NEAR(r.samples[10], 10 * std::cos(0.10), 1e-4); // the later section's constant 0
    EXPECT_FLOAT_EQ(r.samples[22], -9.0f);
    EXPECT_FLOAT_EQ(r.samples[30], -9.0f); // the end of the last section is not rewritten
    EXPECT_FLOAT_EQ(r.samples[39], -9.0f);

    recordSections(r, layout, c);
    EXPECT_EQ(r.rephaseSections, 3);
    EXPECT_EQ(r.rephased, 1);
    EXPECT_EQ(r.rephaseStarts[1], 8);
    EXPECT_EQ(r.rephaseEnds[2], 30);
    EXPECT_DOUBLE_EQ(r.rephaseDTerms[0], 0.5);
    EXPECT_DOUBLE_EQ(r.rephaseDTerms[1], 0.0);
}

TEST(SectionRunPlanTest, DivisionsStepsAndRefusals) {
    // Without equal division the outer sections touch the ends of the range: the step is (200 -
    // 40) / (5 - 1) = 40, and the centres run from 100 + 20 to 300 - 20.
    const SectionRunPlan off = planSectionRun(100, 300, 5, 40, false);
    ASSERT_FALSE(off.refused);
    EXPECT_DOUBLE_EQ(off.step, 40.0);
    EXPECT_EQ(off.width, 40);
    EXPECT_EQ(off.centres, (std::vector<int>{120, 160, 200, 240, 280}));
    // Equal division ignores the width passed in. The step is 200 / 3 = 66.67, the width is that
    // rounded to 67, and the first centre lies half a step in, at 133.
    const SectionRunPlan on = planSectionRun(100, 300, 3, 999, true);
    ASSERT_FALSE(on.refused);
    EXPECT_NEAR(on.step, 66.6667, 1e-4);
    EXPECT_EQ(on.width, 67);
    EXPECT_EQ(on.centres, (std::vector<int>{133, 200, 267}));

    struct Case {
        int p0, p1, n, w;
        bool equal, refused;
    };
    // A run is refused when its step falls below 10 points. A single section without equal
    // division is refused too, as its step would be divided by n - 1 = 0.
    const Case cases[] = {
        {0, 1000, 100, 0, true, false},                                // a step of exactly 10 runs
        {0, 999, 100, 0, true, true},                                  // 9.99 is refused
        {0, 1000, 0, 0, true, true},                                   // no sections
        {0, 1000, 1, 50, false, true},                                 // one section without equal division
        {0, 1000, 1, 50, true, false},  {0, 100, 10, 20, false, true}, // (100 - 20) / 9 < 10
    };
    for (const Case& c : cases)
        EXPECT_EQ(planSectionRun(c.p0, c.p1, c.n, c.w, c.equal).refused, c.refused)
            << c.p0 << " " << c.p1 << " " << c.n << " " << c.w;
}

TEST(SectionDriftTest, SkipsUnscoredSectionsAndRisesByDPerHertz) {
    // The line starts at the first scored constant and rises with the distance from that centre:
    // 0.1 + 0.0001 * (3000 - 1000) = 0.3. The centre at 2000 drops out of x, y and the line
    // together, so the three lists stay the same length.
    const SectionDrift d = sectionDrift({1000, 2000, 3000, 5000}, {0.1, kNoSectionConstant, 0.3, -0.2}, 1e-4);
    EXPECT_EQ(d.x, (std::vector<double>{1000, 3000, 5000}));
    EXPECT_EQ(d.y, (std::vector<double>{0.1, 0.3, -0.2}));
    ASSERT_EQ(d.line.size(), 3u);
    EXPECT_DOUBLE_EQ(d.line[0], 0.1);
    EXPECT_DOUBLE_EQ(d.line[1], 0.1 + 0.2);
    EXPECT_DOUBLE_EQ(d.line[2], 0.1 + 0.4);
    // Every centre at -1.0 (a detect mode other than 0): a flat line.
    const SectionDrift flat = sectionDrift({-1, -1}, {0.2, 0.5}, 3.0);
    EXPECT_EQ(flat.line, (std::vector<double>{0.2, 0.2}));
}

TEST(SlideTraces, MirroredPairAndStepCurve) {
    SpectrumRecord r;
    r.pointCount = 8;
    r.bandwidth = 800.0;
    r.samples = sig::FloatArray::copyOf(std::vector<float>{9, 1, -2, 3, 4, 9, 9, 9}.data(), 8);
    // A point is 800 / 8 = 100 Hz wide. Points 1 to 4 are copied into five entries, so the last x
    // stays 0. The offset of 2.4 is 1.2 times the maximum of 2.
    const SlideTrace before = beforeSlideTrace(r, 1, 5, 5);
    // y = -samples = -1, 2, -3, -4, max 2: lowered by 2.4; the fifth entry stays 0 - 2.4.
    EXPECT_EQ(before.x, (std::vector<double>{100, 200, 300, 400, 0}));
    const std::vector<double> yb = {-3.4, -0.4, -5.4, -6.4, -2.4};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(before.y[i], yb[i], 1e-12);
    // The second trace keeps the sign of the samples and is raised by the same 2.4, so it mirrors
    // the first about zero: sample -2 gives 0.4 here and -0.4 there.
    const SlideTrace after = afterSlideTrace(r, 1, 5, 4);
    const std::vector<double> ya = {3.4, 0.4, 5.4, 6.4};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(after.y[i], ya[i], 1e-12);

    const std::vector<double> step = sectionStepCurve({10, 14, 18}, {14, 18, 24}, {0.1, 0.2, 0.3}, 14);
    const std::vector<double> expected = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1,
                                          0.1, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2};
    EXPECT_EQ(step, expected);
}

} // namespace
