// Simple phasing: truncation by the acquired count, the preparation of the transient, the
// sweep direction, the two phase models, the constant search and the roll correction.
#include "transform/simple_phasing.h"

#include "transform/phase_model.h"
#include "transform/tests/transform_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using transform_test::EngineTest;

constexpr double kPi = std::numbers::pi;

// A record with an upward chirp of 100 to 400 kHz at 150 Hz/us over a 1 MHz bandwidth.
SpectrumRecord excitedRecord(int points) {
    SpectrumRecord r =
        transform_test::transientRecord(transform_test::testSignal(static_cast<std::size_t>(points)));
    r.initialFrequency = 100000.0;
    r.finalFrequency = 400000.0;
    r.sweepRate = 150.0;
    r.phaseDelay = 0.0001;
    r.exciteDuration = 0.002;
    r.truncations = 0;
    r.zerofills = 0;
    return r;
}

// Phased halves whose absorption at constant c0 (rad) is line[i] under the record's phase
// model (written out here: -pi (f - ref)^2 / (SR 1e6) + 2 pi f delay, f = i h).
struct Halves {
    std::vector<float> re;
    std::vector<float> im;
};
Halves halvesFor(const std::vector<float>& line, double h, double ref, double rate, double delay, double c0) {
    Halves out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const double f = static_cast<double>(i) * h;
        const double phi = -kPi * (f - ref) * (f - ref) / (rate * 1e6) + 2.0 * kPi * f * delay + c0;
        out.re.push_back(static_cast<float>(line[i] * std::cos(phi)));
        out.im.push_back(static_cast<float>(-line[i] * std::sin(phi)));
    }
    return out;
}

class SimplePhasing : public EngineTest {
protected:
    SimplePhasingResult runSpectrum(const SpectrumRecord& r, const Halves& x, const SimplePhasingOptions& o,
                                    std::vector<float>& trace) {
        trace.assign(x.re.size(), -99.0f);
        return simplePhaseSpectrum(r, x.re.data(), x.im.data(), static_cast<int>(x.re.size()), o, sink,
                                   trace.data());
    }
};

TEST_F(SimplePhasing, TruncationFollowsTheAcquiredCount) {
    struct Case {
        int count, truncations, acquired, kept;
    };
    for (const Case& c : {Case{16384, 1, 8192, 4096}, Case{16384, 1, 0, 16384}, Case{16384, 0, 8192, 16384},
                          Case{16384, 2, 8192, 2048}, Case{1000, 1, 8192, 1000}, Case{16384, 40, 8192, 0}}) {
        EXPECT_EQ(simplePhasingLength(c.count, c.truncations, c.acquired), c.kept)
            << c.count << " " << c.truncations << " " << c.acquired;
    }

    // A 16384-point transient cut to 4096 points gives a spectrum of 2048.
    SimplePhasingOptions o;
    o.acquiredPoints = 8192;
    SpectrumRecord r = excitedRecord(16384);
    r.truncations = 1;
    EXPECT_TRUE(simplePhaseTransient(r, o, sink).phased);
    EXPECT_EQ(r.pointCount, 2048);
    EXPECT_EQ(r.samples.size(), 2048u);

    o.acquiredPoints = 0; // no script read yet: the transient stays whole
    r = excitedRecord(16384);
    r.truncations = 1;
    simplePhaseTransient(r, o, sink);
    EXPECT_EQ(r.pointCount, 8192);
}

// Steps 1 to 4 written out here, then the transform and the spectrum steps: the same trace as
// the one pass. The record's old samples, shared with a copy, are left alone.
TEST_F(SimplePhasing, TransientIsCutCenteredWindowedAndFilledBeforeTheTransform) {
    SpectrumRecord r = excitedRecord(96);
    r.truncations = 1;
    r.zerofills = 1;
    const SpectrumRecord copy = r;
    const std::vector<float> original = transform_test::valuesOf(copy);
    SimplePhasingOptions o;
    o.acquiredPoints = 64; // keeps 32 points, filled to 64

    std::vector<float> x(original.begin(), original.begin() + 32);
    double sum = 0.0;
    for (float v : x)
        sum += v;
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>((x[i] - sum / 32.0) *
                                  (std::cos(kPi * static_cast<double>(i) / 31.0) + 1.0) / 2.0);
    x.resize(64, 0.0f);
    SpectrumRecord expected = r;
    expected.samples = sig::FloatArray::copyOf(x.data(), x.size());
    expected.pointCount = 64;
    Fourier_Transform_Phased2(&expected);
    ASSERT_EQ(expected.pointCount, 32);
    std::vector<float> want(32);
    simplePhaseSpectrum(expected, expected.phasedRe.data(), expected.phasedIm.data(), 32, o, sink,
                        want.data());

    const SimplePhasingResult result = simplePhaseTransient(r, o, sink);
    ASSERT_TRUE(result.phased);
    EXPECT_EQ(r.pointCount, 32);
    EXPECT_EQ(r.domain, kDomainFrequency);
    EXPECT_EQ(r.phased, 1);
    EXPECT_TRUE(r.phasedRe.empty());
    EXPECT_TRUE(r.phasedIm.empty());
    EXPECT_DOUBLE_EQ(result.hzPerPoint, 1.0e6 / 32);
    ASSERT_EQ(r.samples.size(), 32u);
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_NEAR(r.samples[i], want[i], 1e-3 * (1.0 + std::fabs(want[i]))) << i;
    EXPECT_EQ(transform_test::valuesOf(copy), original);
}

TEST_F(SimplePhasing, TooShortATransientIsLeftAlone) {
    SpectrumRecord r = transform_test::transientRecord({3.0f});
    EXPECT_FALSE(simplePhaseTransient(r, {}, sink).phased);
    EXPECT_EQ(r.pointCount, 1);
    EXPECT_EQ(r.domain, kDomainTransient);

    // Truncation that leaves a single point.
    r = excitedRecord(64);
    r.truncations = 3;
    SimplePhasingOptions o;
    o.acquiredPoints = 8;
    EXPECT_FALSE(simplePhaseTransient(r, o, sink).phased);
    EXPECT_EQ(r.pointCount, 64);
}

// Both models, both sweep directions: the trace is the line the halves were built for, at the
// constant the direction gives.
TEST_F(SimplePhasing, SweepDirectionAndModelGiveThePhase) {
    struct Case {
        bool downward;
        bool alternative;
        double rate;   // SR after the direction
        double c;      // constant
        double delay;  // total delay
        int bandStart; // band in points (h = 1000 Hz)
        int bandEnd;
    };
    for (const Case& c : {Case{false, false, 150.0, -kPi / 4, 0.0001, 100, 400},
                          Case{true, false, -150.0, kPi / 4, 0.0001, 100, 400},
                          Case{false, true, 150.0, -kPi / 4, 0.0021, 100, 400},
                          Case{true, true, -150.0, kPi / 4, 0.0021, 100, 400}}) {
        SCOPED_TRACE(testing::Message() << "downward " << c.downward << " alternative " << c.alternative);
        SpectrumRecord r = excitedRecord(2);
        if (c.downward)
            std::swap(r.initialFrequency, r.finalFrequency);
        std::vector<float> line(1000);
        for (std::size_t i = 0; i < line.size(); ++i)
            line[i] = 2.0f + static_cast<float>(i % 7);
        const double ref = c.alternative ? r.initialFrequency : r.finalFrequency;
        const Halves x = halvesFor(line, 1000.0, ref, c.rate, c.delay, c.c);
        SimplePhasingOptions o;
        o.alternativeModel = c.alternative;
        std::vector<float> trace;
        const SimplePhasingResult result = runSpectrum(r, x, o, trace);
        EXPECT_DOUBLE_EQ(result.sweepRate, c.rate);
        EXPECT_DOUBLE_EQ(result.constant, c.c);
        EXPECT_DOUBLE_EQ(result.totalDelay, c.delay);
        EXPECT_EQ(result.constantIndex, kNoConstantTrial);
        EXPECT_EQ(result.score, 0.0);
        EXPECT_EQ(result.drop, 0.0);
        EXPECT_EQ(result.bandStart, c.bandStart);
        EXPECT_EQ(result.bandEnd, c.bandEnd);
        EXPECT_NEAR(result.threshold, 0.05 * 8.0, 1e-5);
        for (std::size_t i = 0; i < line.size(); ++i)
            ASSERT_NEAR(trace[i], line[i], 1e-4) << i;
    }
}

TEST_F(SimplePhasing, IterateCFindsTheWholeDegreeConstant) {
    SpectrumRecord r = excitedRecord(2);
    std::vector<float> line(1000, 0.0f);
    for (std::size_t i = 150; i < 350; i += 10)
        line[i] = 100.0f; // peaks in the band, nothing outside it
    const Halves x = halvesFor(line, 1000.0, r.finalFrequency, r.sweepRate, r.phaseDelay, kPi * 30 / 180);
    SimplePhasingOptions o;
    o.iterateC = true;
    RecordingSink progress;
    std::vector<float> trace(1000);
    const SimplePhasingResult result =
        simplePhaseSpectrum(r, x.re.data(), x.im.data(), 1000, o, progress, trace.data());
    EXPECT_EQ(result.constantIndex, 30);
    EXPECT_DOUBLE_EQ(result.constant, kPi * 30 / 180);
    EXPECT_NEAR(result.score, 20 * 100.0, 1e-3);
    EXPECT_EQ(result.drop, 0.0);
    EXPECT_EQ(progress.progressReports, 3); // at -100, 0 and 100 degrees
    EXPECT_TRUE(progress.messages.empty());
    EXPECT_NEAR(trace[150], 100.0f, 1e-3);

    // A peak of the other sign counts in the drop of the winning trial.
    std::vector<float> mixed = line;
    mixed[340] = -100.0f;
    const Halves m = halvesFor(mixed, 1000.0, r.finalFrequency, r.sweepRate, r.phaseDelay, 0.0);
    const SimplePhasingResult withDrop =
        simplePhaseSpectrum(r, m.re.data(), m.im.data(), 1000, o, sink, trace.data());
    EXPECT_EQ(withDrop.constantIndex, 0);
    EXPECT_EQ(withDrop.constant, 0.0);
    EXPECT_NEAR(withDrop.score, 19 * 100.0, 1e-3);
    EXPECT_NEAR(withDrop.drop, -100.0, 1e-3);
}

TEST_F(SimplePhasing, IterateCWithNothingAboveTheThresholdKeepsNoConstant) {
    struct Case {
        const char* name;
        double initial;
        double final;
        float value;
    };
    // A band of zeros, and a band outside the spectrum (clipped to nothing).
    for (const Case& c : {Case{"zeros", 100000.0, 400000.0, 0.0f}, Case{"empty band", 2.0e6, 3.0e6, 5.0f}}) {
        SCOPED_TRACE(c.name);
        SpectrumRecord r = excitedRecord(2);
        r.initialFrequency = c.initial;
        r.finalFrequency = c.final;
        const Halves x = halvesFor(std::vector<float>(1000, c.value), 1000.0, r.finalFrequency, r.sweepRate,
                                   r.phaseDelay, 0.0);
        SimplePhasingOptions o;
        o.iterateC = true;
        std::vector<float> trace;
        const SimplePhasingResult result = runSpectrum(r, x, o, trace);
        EXPECT_EQ(result.threshold, 0.0);
        EXPECT_EQ(result.score, 0.0);
        EXPECT_EQ(result.constant, 0.0);
        EXPECT_EQ(result.constantIndex, kNoConstantTrial);
        // C = 0: the trace is the line the halves were built for at constant 0.
        for (std::size_t i = 0; i < 1000; i += 97)
            EXPECT_NEAR(trace[i], c.value, 1e-5);
    }
}

TEST_F(SimplePhasing, EqualScoresKeepTheEarliestTrial) {
    struct Case {
        std::vector<double> scores;
        int best;
    };
    for (const Case& c : {Case{{1.0, 3.0, 3.0, 2.0}, 1}, Case{{0.0, 0.0, 0.0}, -1}, Case{{-1.0, 0.0}, -1},
                          Case{{2.0, 5.0, 4.0, 5.0}, 1}, Case{{0.0, 0.5}, 1}}) {
        EXPECT_EQ(bestConstantTrial(c.scores.data(), c.scores.size()), c.best);
    }
}

// Roll correction: the minima below 1.0 at 10 and 20 are nodes joined by a line; the minimum at
// exactly 1.0 (30) is none, and points after the last node keep their values.
TEST_F(SimplePhasing, RollCorrectionJoinsTheMinimaBelowOne) {
    SpectrumRecord r = excitedRecord(2);
    std::vector<float> line(1000, 5.0f);
    line[10] = 0.5f;
    line[20] = 0.8f;
    line[30] = 1.0f;
    const Halves x = halvesFor(line, 1000.0, r.finalFrequency, r.sweepRate, r.phaseDelay, -kPi / 4);
    SimplePhasingOptions o;
    std::vector<float> plain;
    runSpectrum(r, x, o, plain);
    for (std::size_t i = 0; i < 40; ++i)
        ASSERT_NEAR(plain[i], line[i], 1e-4) << i;

    o.rollCorrection = true;
    std::vector<float> trace;
    runSpectrum(r, x, o, trace);
    EXPECT_NEAR(trace[9], 5.0f, 1e-4);
    EXPECT_NEAR(trace[10], 0.0f, 1e-4);
    EXPECT_NEAR(trace[15], 5.0f - 0.65f, 1e-4);
    EXPECT_NEAR(trace[20], 0.0f, 1e-4);
    EXPECT_NEAR(trace[30], 1.0f, 1e-4);
    EXPECT_NEAR(trace[31], 5.0f, 1e-4);
}

} // namespace
