// Absorption-mode phasing in one pass: the constant found on a transient built from the phase
// model, the band and sweep direction, the windows before the transform, the stored phase
// parameters and the roll correction of short spectra.
#include "transform/absorption_phasing.h"

#include "transform/apodization.h"
#include "transform/phase_model.h"
#include "transform/tests/transform_test_support.h"

#include "platform/os/trace.h"
#include "platform/signal/inplace_fft.h"
#include "platform/threads/parallel_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using transform_test::EngineTest;
using transform_test::transientRecord;
using transform_test::valuesOf;

class AbsorptionPhasing : public EngineTest {
protected:
    PhaseSearchWorkspace workspace;
};

constexpr double kBandwidth = 1.0e6;

// An upward chirp from 100 to 400 kHz at 150 Hz/us, 0.1 ms delay, 2 ms excitation.
PhasingExcitation chirp() {
    PhasingExcitation e;
    e.lowFrequency = 100000.0;
    e.highFrequency = 400000.0;
    e.sweepRate = 150.0;
    e.delay = 1.0e-4;
    e.exciteTime = 0.002;
    return e;
}

// A transient of n samples (at 2 x kBandwidth) made of cosines on exact transform bins inside the
// excitation band, each with the phase that the model and the constant give to its bin, so that
// the absorption of the untouched transform (no window, no zero fill) peaks at that constant.
std::vector<float> modelTransient(int n, const PhasingExcitation& e, double constantDegrees) {
    const int spectrumPoints = n / 2;
    const double df = kBandwidth / spectrumPoints;
    std::vector<double> phase(static_cast<std::size_t>(spectrumPoints));
    StartReferencedPhase model;
    model.hzPerPoint = df;
    model.lowFrequency = e.lowFrequency;
    model.signedSweepRate = e.sweepRate;
    model.delay = e.delay + e.exciteTime;
    fillStartReferencedPhase(model, 0, phase.size(), phase.data());
    for (double& p : phase)
        p += std::numbers::pi * constantDegrees / 180.0;
    std::vector<double> x(static_cast<std::size_t>(n), 0.0);
    const int first = static_cast<int>(e.lowFrequency / df) + 3;
    const int last = static_cast<int>(e.highFrequency / df) - 3;
    for (int k = first; k < last; k += 29) {
        const double amplitude = 1.0 + 0.5 * std::sin(k * 0.37);
        for (int j = 0; j < n; ++j)
            x[static_cast<std::size_t>(j)] +=
                amplitude * std::cos(2.0 * std::numbers::pi * k * j / n - phase[static_cast<std::size_t>(k)]);
    }
    return std::vector<float>(x.begin(), x.end());
}

AbsorptionPhasingOptions untouchedTransform() {
    AbsorptionPhasingOptions o;
    o.apodization = Apodization::None;
    o.zeroFills = 0;
    o.workerCount = 4;
    return o;
}

TEST_F(AbsorptionPhasing, TheSearchFindsTheConstantOfATransientBuiltFromThePhaseModel) {
    for (const double constant : {37.0, -121.0}) {
        SCOPED_TRACE(constant);
        SpectrumRecord r = transientRecord(modelTransient(8192, chirp(), constant), kBandwidth);
        const AbsorptionPhasingResult result =
            phaseTransientToAbsorption(r, chirp(), untouchedTransform(), workspace, sink);
        EXPECT_NEAR(result.degrees, constant, 1.0);
        EXPECT_EQ(r.pointCount, 4096);
        EXPECT_EQ(r.domain, kDomainFrequency);
        EXPECT_EQ(r.phased, 1);
        EXPECT_EQ(r.phasedDatacount, 4096);
        EXPECT_GT(result.score, 0.0);
        EXPECT_DOUBLE_EQ(r.phaseScoreThreshold, result.threshold);
        // No stored parameters: the constant itself is stored, not the constant plus 45.
        EXPECT_EQ(r.zeroOrderDegrees, static_cast<int>(result.degrees));
        EXPECT_DOUBLE_EQ(r.zeroOrderPhase, std::numbers::pi * result.degrees / 180.0);
        EXPECT_DOUBLE_EQ(r.bestPhaseScore, result.score);
        EXPECT_DOUBLE_EQ(r.secondOrderPhase, std::numbers::pi / (150.0 * 1e6));
        EXPECT_DOUBLE_EQ(r.firstOrderPhase, 2.0 * std::numbers::pi * 0.0021);
    }
}

// With the panel's defaults (DC removal, half Hann, one zero fill) the zero fill is left to the
// transform's padding and the transient's memory takes the absorption: bit for bit the run on a
// record filled by Zerofill (a record holding more samples than its point count, whose extra
// samples the fill drops), on one thread and on all, and a transient held elsewhere too stays
// as it was.
TEST_F(AbsorptionPhasing, PaddingInTheTransformIsTheZeroFilledTransientBitForBit) {
    for (const int n : {8192, 1 << 20}) {
        for (const int threads : {1, 0}) {
            SCOPED_TRACE(testing::Message() << n << " points, threads " << threads);
            const std::unique_ptr<sig::ScopedFftThreads> cap =
                threads > 0 ? std::make_unique<sig::ScopedFftThreads>(threads) : nullptr;
            std::vector<float> x;
            if (n <= 8192) {
                x = modelTransient(n, chirp(), 37.0);
            } else {
                x.resize(static_cast<std::size_t>(n));
                for (std::size_t i = 0; i < x.size(); ++i)
                    x[i] = static_cast<float>(0.2 + std::cos(0.91 * double(i)) * std::exp(-double(i) / n) +
                                              0.5 * std::cos(1.73 * double(i) + 0.4));
            }
            AbsorptionPhasingOptions o;
            o.workerCount = 4;

            std::vector<float> longer = x;
            longer.insert(longer.end(), {5.0f, -3.0f, 7.0f});
            SpectrumRecord filled = transientRecord(longer, kBandwidth);
            filled.pointCount = n;
            const AbsorptionPhasingResult want =
                phaseTransientToAbsorption(filled, chirp(), o, workspace, sink);

            SpectrumRecord padded = transientRecord(x, kBandwidth);
            const SpectrumRecord holder = padded;
            const AbsorptionPhasingResult got =
                phaseTransientToAbsorption(padded, chirp(), o, workspace, sink);
            EXPECT_FALSE(padded.samples.sharesWith(holder.samples));
            EXPECT_EQ(holder.samples.size(), x.size());
            EXPECT_EQ(got.degrees, want.degrees);
            EXPECT_EQ(got.score, want.score);
            EXPECT_EQ(got.negativeScore, want.negativeScore);
            ASSERT_EQ(padded.pointCount, n);
            EXPECT_EQ(valuesOf(padded), valuesOf(filled));

            SpectrumRecord alone = transientRecord(x, kBandwidth);
            const float* memory = alone.samples.data();
            phaseTransientToAbsorption(alone, chirp(), o, workspace, sink);
            EXPECT_EQ(alone.samples.data(), memory);
            EXPECT_EQ(valuesOf(alone), valuesOf(filled));
        }
    }
}

TEST_F(AbsorptionPhasing, StoredPhaseParametersAreKept) {
    SpectrumRecord r = transientRecord(modelTransient(2048, chirp(), 20.0), kBandwidth);
    r.hasPhaseParameters = 1;
    r.zeroOrderPhase = 0.25;
    r.zeroOrderDegrees = 14;
    r.firstOrderPhase = 0.5;
    r.secondOrderPhase = -2.5;
    r.bestPhaseScore = 7.0;
    const AbsorptionPhasingResult result =
        phaseTransientToAbsorption(r, chirp(), untouchedTransform(), workspace, sink);
    EXPECT_NEAR(result.degrees, 20.0, 1.0);
    EXPECT_DOUBLE_EQ(r.zeroOrderPhase, 0.25);
    EXPECT_EQ(r.zeroOrderDegrees, 14);
    EXPECT_DOUBLE_EQ(r.firstOrderPhase, 0.5);
    EXPECT_DOUBLE_EQ(r.secondOrderPhase, -2.5);
    EXPECT_DOUBLE_EQ(r.bestPhaseScore, 7.0);
}

TEST_F(AbsorptionPhasing, AnalyticalConstants) {
    struct Case {
        int method;
        double harmonic;
        double rate;
        bool polarity;
        double degrees;
    };
    for (const Case& c : {Case{kPhaseAnalytical120, 1.0, 150.0, false, 45.0},
                          Case{kPhaseAnalytical120, 3.0, 150.0, true, -135.0},
                          Case{kPhaseAnalytical90, 1.0, 150.0, false, -45.0},
                          Case{kPhaseAnalytical120, 1.0, -150.0, false, -45.0},
                          Case{kPhaseAnalytical90, 3.0, -150.0, true, -135.0}}) {
        EXPECT_DOUBLE_EQ(analyticalConstantDegrees(c.method, c.harmonic, c.rate, c.polarity), c.degrees)
            << c.method << " " << c.harmonic << " " << c.rate << " " << c.polarity;
    }
}

TEST_F(AbsorptionPhasing, BandFollowsTheSweepDirectionAndEqualFrequenciesCountAsDownward) {
    struct Case {
        double low, high, harmonic;
        int start, end;
        double rate;
    };
    // 100 Hz per point over 1000 points.
    for (const Case& c :
         {Case{10050.0, 40050.0, 1.0, 100, 401, 150.0}, Case{40050.0, 10050.0, 1.0, 100, 401, -150.0},
          Case{20000.0, 20000.0, 1.0, 200, 200, -150.0}, Case{10050.0, 40050.0, 3.0, 301, 999, 150.0},
          Case{-500.0, 40000.0, 1.0, 0, 400, 150.0}}) {
        PhasingExcitation e = chirp();
        e.lowFrequency = c.low;
        e.highFrequency = c.high;
        const PhasingBand band = excitationBand(e, c.harmonic, 100.0, 1000);
        EXPECT_EQ(band.start, c.start) << c.low << " " << c.high;
        EXPECT_EQ(band.end, c.end) << c.low << " " << c.high;
        EXPECT_DOUBLE_EQ(band.signedSweepRate, c.rate);
    }
}

TEST_F(AbsorptionPhasing, IncompleteExcitation) {
    EXPECT_TRUE(excitationComplete(chirp()));
    EXPECT_FALSE(excitationComplete(PhasingExcitation{}));
    PhasingExcitation noDelay = chirp();
    noDelay.delay = 0.0;
    EXPECT_FALSE(excitationComplete(noDelay));
}

TEST_F(AbsorptionPhasing, EveryHalfWindowOfTheRingIsApplied) {
    const std::vector<float> ones(64, 1.0f);
    // The whole Hann window is the chain's alone: the half windows leave the data.
    for (const Apodization kind : {Apodization::None, Apodization::HalfHann, Apodization::HalfHamming,
                                   Apodization::HalfBlackmanHarris, Apodization::Hann}) {
        SCOPED_TRACE(static_cast<int>(kind));
        SpectrumRecord r = transientRecord(ones);
        AbsorptionPhasingOptions o;
        o.removeDc = false;
        o.zeroFills = 0;
        o.apodization = kind;
        os::TraceCapture trace;
        prepareTransientForPhasing(r, o, sink);
        const std::string out = trace.text();
        EXPECT_EQ(out, kind == Apodization::None ? "No Apod\n" : "");
        std::vector<float> expected = ones;
        if (halfApodizationValue(kind) > 0)
            applyHalfWindow(expected.data(), expected.size(), halfApodizationValue(kind), 0);
        EXPECT_EQ(valuesOf(r), expected);
        if (kind == Apodization::HalfHamming || kind == Apodization::HalfBlackmanHarris) {
            EXPECT_LT(valuesOf(r).back(), 0.5f);
        }
    }
}

TEST_F(AbsorptionPhasing, ShortSpectraTakeTheRawAnchorsOffUnsmoothed) {
    // Anchors at 1 (0.5) and 5 (0.25); 12 points, so no running mean.
    const std::vector<float> trace = {2, 0.5f, 2, 2, 2, 0.25f, 2, 2, 2, 2, 2, 2};
    struct Case {
        bool interpolate;
        std::vector<float> expected;
    };
    for (const Case& c : {Case{false, {2, 0, 2, 2, 2, 0, 2, 2, 2, 2, 2, 2}},
                          Case{true, {2, 0, 2 - 0.4375f, 2 - 0.375f, 2 - 0.3125f, 0, 2, 2, 2, 2, 2, 2}}}) {
        SpectrumRecord r = transientRecord(trace);
        correctAbsorptionRoll(r, c.interpolate);
        const std::vector<float> got = valuesOf(r);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], c.expected[i]) << i << (c.interpolate ? " interpolated" : "");
    }
}

// The per-point stages run over the program's threads in parts; each one gives on every thread
// count what it gives on one, bit for bit: DC removal (its sum taken in fixed blocks), the half
// window, the transform's copy, padding and split, the absorption and the roll correction, and
// so the whole pass. Lengths around the points where the loops split (odd ones included); the
// whole pass is compared with a transform short enough to run on one thread either way.
TEST_F(AbsorptionPhasing, ThreadedStagesEqualTheOneThreadPathBitForBit) {
    const auto transient = [](std::size_t n) {
        std::vector<float> x(n);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = static_cast<float>(3.0 + std::cos(0.61 * double(i)) * std::exp(-double(i) / double(n)) +
                                      0.25 * std::sin(2.17 * double(i) + 0.3));
        return x;
    };
    struct Run {
        std::vector<float> prepared, re, im, absorption, rolled, whole;
        AbsorptionPhasingResult result;
    };
    const auto run = [&](std::size_t n, int workers) {
        const thr::ScopedProcessorCount processors(workers);
        Run out;
        AbsorptionPhasingOptions o;
        o.workerCount = 4;
        SpectrumRecord r = transientRecord(transient(n), kBandwidth);
        prepareTransientForPhasing(r, o, sink);
        out.prepared = valuesOf(r);
        // The transform pads to the transform length on its own; one made by the transform
        // of the phase model is the reference.
        SpectrumRecord reference = r;
        reference.samples = sig::FloatArray::uninitialized(r.samples.size());
        std::copy(r.samples.data(), r.samples.data() + r.samples.size(), reference.samples.data());
        Fourier_Transform_Phased(&reference, 0, false);
        const int points = transformForAbsorption(r, false);
        EXPECT_EQ(points, reference.pointCount);
        out.re = std::vector<float>(r.phasedRe.data(), r.phasedRe.data() + r.phasedRe.size());
        out.im = std::vector<float>(r.phasedIm.data(), r.phasedIm.data() + r.phasedIm.size());
        EXPECT_EQ(out.re, std::vector<float>(reference.phasedRe.data(),
                                             reference.phasedRe.data() + reference.phasedRe.size()));
        EXPECT_EQ(out.im, std::vector<float>(reference.phasedIm.data(),
                                             reference.phasedIm.data() + reference.phasedIm.size()));
        StartReferencedPhase model;
        model.hzPerPoint = kBandwidth / points;
        model.lowFrequency = 100000.0;
        model.signedSweepRate = 150.0;
        model.delay = 0.0021;
        formStartReferencedAbsorption(model, 0.7, r.phasedRe.data(), r.phasedIm.data(),
                                      static_cast<std::size_t>(points), r.samples.data());
        out.absorption = valuesOf(r);
        correctAbsorptionRoll(r, true);
        out.rolled = valuesOf(r);

        AbsorptionPhasingOptions untouched = o;
        untouched.zeroFills = 0;
        SpectrumRecord whole = transientRecord(transient(n), kBandwidth);
        out.result = phaseTransientToAbsorption(whole, chirp(), untouched, workspace, sink);
        out.whole = valuesOf(whole);
        return out;
    };
    for (const std::size_t n : {std::size_t{8191}, std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
                                std::size_t{131071}, std::size_t{131072}}) {
        const Run one = run(n, 1);
        for (const int workers : thr::kTestedWorkerCounts) {
            SCOPED_TRACE(testing::Message() << n << " points, " << workers << " workers");
            const Run all = run(n, workers);
            EXPECT_EQ(all.prepared, one.prepared);
            EXPECT_EQ(all.re, one.re);
            EXPECT_EQ(all.im, one.im);
            EXPECT_EQ(all.absorption, one.absorption);
            EXPECT_EQ(all.rolled, one.rolled);
            EXPECT_EQ(all.whole, one.whole);
            EXPECT_EQ(all.result.degrees, one.result.degrees);
            EXPECT_EQ(all.result.score, one.result.score);
            EXPECT_EQ(all.result.threshold, one.result.threshold);
        }
    }
}

// The DC offset is the mean of the samples: held to single precision against a sum in long
// double, the samples lying far from zero so that a lost term would show.
TEST_F(AbsorptionPhasing, DcRemovalTakesTheMeanOfEverySample) {
    for (const std::size_t n : {std::size_t{5}, std::size_t{65537}, std::size_t{300001}}) {
        SCOPED_TRACE(n);
        std::vector<float> x(n);
        long double sum = 0.0L;
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = static_cast<float>(1000.0 + 7.0 * std::sin(0.013 * double(i)) + (i % 3 == 0 ? 1.0 : 0.0));
            sum += x[i];
        }
        const float mean = static_cast<float>(sum / static_cast<long double>(n));
        SpectrumRecord r = transientRecord(x, kBandwidth);
        AbsorptionPhasingOptions o;
        o.apodization = Apodization::None;
        o.zeroFills = 0;
        prepareTransientForPhasing(r, o, sink);
        const std::vector<float> got = valuesOf(r);
        for (const std::size_t i : {std::size_t{0}, n / 2, n - 1})
            EXPECT_EQ(got[i], x[i] - mean) << i;
    }
}

// A transient whose transform length would pass the largest one the transforms take is not
// transformed: the pass returns no points and leaves the record a transient of its own
// samples, rather than an absorption of memory never written.
TEST_F(AbsorptionPhasing, ATransformTooLongLeavesTheTransientAlone) {
    const std::vector<float> x(16, 2.0f);
    SpectrumRecord r = transientRecord(x, kBandwidth);
    r.pointCount = (1 << 30) + 1;
    AbsorptionPhasingOptions o = untouchedTransform();
    o.removeDc = false;
    const AbsorptionPhasingResult result = phaseTransientToAbsorption(r, chirp(), o, workspace, sink);
    EXPECT_EQ(result.pointCount, 0);
    EXPECT_EQ(r.domain, kDomainTransient);
    EXPECT_EQ(r.pointCount, (1 << 30) + 1);
    EXPECT_EQ(r.phased, 0);
    EXPECT_EQ(valuesOf(r), x);
}

} // namespace
