// The numeric stages of the absorption-mode pipeline: time-domain preparation, complex
// division, the sources of the phase parameters, the band, the constant and the stored
// zero-order phase, the pre-phasing back to the time domain, and the roll correction.
#include "transform/absorption_pipeline.h"
#include "transform/phase_model.h"
#include "transform/tests/transform_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using transform_test::EngineTest;
using transform_test::transientRecord;
using transform_test::valuesOf;

// Shares one search workspace between the calls a test makes to phaseAbsorption. The test
// framework builds a new fixture for each test, so nothing left in the workspace passes from one
// test to the next, but the cases of a loop inside one test do reuse it.
class AbsorptionPipeline : public EngineTest {
protected:
    PhaseSearchWorkspace workspace;
};

// Each sample holds its own index, so a value read after a shift tells which input sample it was.
// Float holds every integer up to 16777216 exactly, so the 1048576 points used below compare
// without rounding.
std::vector<float> ramp(std::size_t n) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(i);
    return x;
}

// A frequency-domain record of n points whose phased halves are given.
SpectrumRecord spectrumRecord(const std::vector<float>& re, const std::vector<float>& im, double bandwidth) {
    // The point count comes from re alone, so re and im must have the same length. The samples
    // start as zeros of that length, and the phasing later writes the absorption into them.
    SpectrumRecord r;
    r.pointCount = static_cast<std::int32_t>(re.size());
    r.bandwidth = bandwidth;
    r.domain = kDomainFrequency;
    r.phasedRe = sig::FloatArray::copyOf(re.data(), re.size());
    r.phasedIm = sig::FloatArray::copyOf(im.data(), im.size());
    r.samples = sig::FloatArray::zeros(re.size());
    return r;
}

TEST_F(AbsorptionPipeline, SkippedPointsHalveTheTransientOrChangeNothing) {
    // The limit is half of the 2^20 points. A skip of 100 leaves 1048476 points, which are cut to
    // 524288; a skip of 524288 leaves exactly that many and still passes; 524289 would leave
    // 524287, one too few, and is refused.
    constexpr std::size_t n = 1048576;
    struct Case {
        std::int64_t skip;
        int result;
    };
    for (const Case c :
         {Case{100, kPipelineDone}, Case{524288, kPipelineDone}, Case{524289, kPipelineSkipTooLarge}}) {
        SCOPED_TRACE(c.skip);
        SpectrumRecord r = transientRecord(ramp(n));
        // Kept to show that a refused skip leaves the record with the very same buffer. A copy of
        // equal content would fail the comparison.
        const float* before = r.samples.data();
        ASSERT_EQ(skipTransientPoints(r, c.skip), c.result);
        if (c.result != kPipelineDone) {
            EXPECT_EQ(r.samples.data(), before);
            EXPECT_EQ(r.pointCount, static_cast<std::int32_t>(n));
            continue;
        }
        ASSERT_EQ(r.pointCount, 524288);
        ASSERT_EQ(r.samples.size(), 524288u);
        EXPECT_EQ(r.samples[0], static_cast<float>(c.skip));
        // For the skip of 524288 this is 1048575, the last sample of the ramp, so the kept half
        // ends exactly at the end of the input.
        EXPECT_EQ(r.samples[524287], static_cast<float>(c.skip + 524287));
    }
}

TEST_F(AbsorptionPipeline, ExcitationZeroingTakesTheExtraTimesInMilliseconds) {
    PipelineOptions o;
    o.autoZeroData = 1;
    o.autoZeroExcite = 1;
    // A bandwidth of 500 kHz means sampling at 1 MHz, one sample per microsecond, so the 8000
    // samples span 8 ms. Both switches above are on, so data and companion are each zeroed by the
    // same call.
    SpectrumRecord data = transientRecord(std::vector<float>(8000, 1.0f), 500000.0);
    SpectrumRecord companion = transientRecord(std::vector<float>(8000, 1.0f), 500000.0);
    // 2 ms at 500 kHz plus 1 ms: 3000 samples; the companion from 2 ms less 0.5 ms: 1500 on.
    const ExcitationZeroing z = excitationZeroing(0.002, 500000.0, 1.0, 0.5);
    zeroAroundExcitation(data, &companion, z, o);
    const std::vector<float> d = valuesOf(data);
    const std::vector<float> q = valuesOf(companion);
    for (std::size_t i = 0; i < d.size(); ++i) {
        ASSERT_EQ(d[i], i < 3000 ? 0.0f : 1.0f) << i;
        // The two records are zeroed on opposite sides: the data loses its start, up to sample
        // 2999, and the companion loses its tail, from sample 1500 to the end.
        ASSERT_EQ(q[i], i >= 1500 ? 0.0f : 1.0f) << i;
    }

    // An excitation longer than the transient zeroes all of it and nothing beyond.
    zeroAroundExcitation(data, nullptr, excitationZeroing(1.0, 500000.0, 0.0, 0.0), o);
    EXPECT_EQ(valuesOf(data), std::vector<float>(8000, 0.0f));

    // No duration from the script (none, or no data marker): nothing is zeroed.
    for (const double duration : {0.0, -1.0}) {
        // The extra 1 ms alone would be 1000 samples, more than the 100 held here. If the extra
        // time were applied without a valid duration, the whole transient would come out as zeros.
        SpectrumRecord whole = transientRecord(std::vector<float>(100, 1.0f), 500000.0);
        zeroAroundExcitation(whole, nullptr, excitationZeroing(duration, 500000.0, 1.0, 0.0), o);
        EXPECT_EQ(valuesOf(whole), std::vector<float>(100, 1.0f)) << duration;
    }
}

TEST_F(AbsorptionPipeline, DefaultsTransformA2To20TransientAt2To21Points) {
    // The default options fill once, from 2^20 to 2^21 points. The transform of a real signal
    // yields half as many complex points as it takes in, hence 2^20 from the pair.
    SpectrumRecord r = transientRecord(transform_test::testSignal(std::size_t{1} << 20));
    const PipelineOptions defaults;
    preparePipelineTransients(r, nullptr, defaults, HalfWindowExcitation{});
    EXPECT_EQ(r.pointCount, 1 << 21);
    EXPECT_EQ(phasedTransformPair(r, nullptr, 0, false, false), 1 << 20);
    EXPECT_EQ(r.domain, kDomainFrequency);
}

// The phased transform of a transient read as zero filled gives, bit for bit, what it gives of
// the transient the preparation filled; samples held past the point count are left out as the
// fill leaves them out.
TEST_F(AbsorptionPipeline, TransformOfTheTransientReadAsFilledIsThatOfTheFilledOne) {
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t held; // samples the record holds
        int fills;
    };
    for (const Case& c : {Case{"one fill", 3000, 3000, 1}, Case{"two fills", 1000, 1000, 2},
                          Case{"no fill", 4096, 4096, 0}, Case{"samples past the count", 3000, 3500, 1}}) {
        SCOPED_TRACE(c.name);
        const std::vector<float> x = transform_test::testSignal(c.held);
        // Builds a new record for each use, because the preparation and the transform both change
        // the one they are given. The point count is set apart from the number of samples held,
        // which lets the last case hold 500 samples beyond its count.
        auto record = [&] {
            SpectrumRecord r = transientRecord(x);
            r.pointCount = static_cast<std::int32_t>(c.count);
            return r;
        };
        PipelineOptions o;
        o.zeroFills = c.fills;
        const std::size_t length = phasedTransformLength(record(), o);
        SpectrumRecord filled = record();
        preparePipelineTransients(filled, nullptr, o, HalfWindowExcitation{});
        const int n = phasedTransformPair(filled, nullptr, 0, false, false);

        PipelineOptions unfilled = o;
        // The preparation of this second record must not fill. The fill count goes to the
        // transform instead, as its last argument, and filling in both places would double the
        // length twice.
        unfilled.zeroFills = 0;
        SpectrumRecord read = record();
        preparePipelineTransients(read, nullptr, unfilled, HalfWindowExcitation{});
        ASSERT_EQ(phasedTransformPair(read, nullptr, 0, false, false, c.fills), n);
        // The count is doubled per fill, rounded up to a power of two, then halved. 3000 with one
        // fill gives 6000, 8192 and 4096 points; 1000 with two fills gives 4000, 4096 and 2048;
        // 4096 with none gives 2048.
        EXPECT_EQ(n, static_cast<int>(std::bit_ceil(c.count << c.fills) / 2));
        EXPECT_EQ(length, 2 * static_cast<std::size_t>(n)); // the length planned ahead
        EXPECT_EQ(read.pointCount, filled.pointCount);
        EXPECT_EQ(read.samples.size(), filled.samples.size());
        // Stops the test on a size mismatch, since the comparison below walks the second array by
        // the length of the first and would otherwise run past its end.
        ASSERT_EQ(read.phasedRe.size(), filled.phasedRe.size());
        EXPECT_TRUE(std::equal(read.phasedRe.begin(), read.phasedRe.end(), filled.phasedRe.begin()));
        EXPECT_TRUE(std::equal(read.phasedIm.begin(), read.phasedIm.end(), filled.phasedIm.begin()));
    }
}

// The transform length worked out before the preparation is the one the transform runs, with
// truncations and with "I" (which neither truncates nor fills).
TEST_F(AbsorptionPipeline, TransformLengthIsKnownBeforeThePreparation) {
    for (const int inverse : {0, 1}) {
        SCOPED_TRACE(inverse ? "I" : "not I");
        PipelineOptions o;
        o.truncations = 2;
        o.zeroFills = 1;
        o.inverse = inverse;
        SpectrumRecord r = transientRecord(transform_test::testSignal(3000));
        // Must be asked before the preparation, which may shorten the record. The full options go
        // in here, fills included, while the preparation gets a copy with the fills taken out.
        const std::size_t length = phasedTransformLength(r, o);
        PipelineOptions prepared = o;
        prepared.zeroFills = 0;
        preparePipelineTransients(r, nullptr, prepared, HalfWindowExcitation{});
        const int n = phasedTransformPair(r, nullptr, inverse, false, false, phasedTransformZeroFills(o));
        EXPECT_EQ(length, 2 * static_cast<std::size_t>(n));
        // Without "I", two truncations take 3000 to 750, one fill makes 1500, the next power of
        // two is 2048, and half of it is 1024. With "I", 3000 rounds up to 4096 and gives 2048; a
        // fill would have given 4096 and the truncations alone 512.
        EXPECT_EQ(n, inverse ? 2048 : 1024);
    }
}

TEST_F(AbsorptionPipeline, PreparationFollowsApodizeFirstAndI) {
    struct Case {
        const char* name;
        int apodizeFirst;
        int inverse;
        int truncations;
        int points;
        bool windowed;
    };
    const std::vector<float> x(64, 3.0f);
    // The fill count keeps its default of one. With the window on, 64 points are truncated twice
    // to 16 and filled once to 32. With apodizeFirst at 0 or with "I" the count stays at 64, so
    // neither run fills the record here.
    for (const Case& c : {Case{"apodize off", 0, 0, 0, 64, false}, Case{"I", 1, 1, 2, 64, false},
                          Case{"defaults with 2 truncations", 1, 0, 2, 32, true}}) {
        SCOPED_TRACE(c.name);
        std::vector<float> signal = x;
        signal[0] = 5.0f; // mean 3.03125: the DC removal leaves a nonzero first sample
        SpectrumRecord r = transientRecord(signal);
        PipelineOptions o;
        o.apodizeFirst = c.apodizeFirst;
        o.inverse = c.inverse;
        o.truncations = c.truncations;
        preparePipelineTransients(r, nullptr, o, HalfWindowExcitation{});
        ASSERT_EQ(r.pointCount, c.points);
        if (!c.windowed) {
            // DC removal only: every sample keeps its distance from the mean.
            EXPECT_FLOAT_EQ(r.samples[0] - r.samples[1], 2.0f);
            EXPECT_FLOAT_EQ(r.samples[5], r.samples[40]);
        } else {
            // Both samples were 3.0 and remain equal after the DC removal, so only a window can
            // make them differ. They lie within the 16 points left by the truncation. A wholly
            // flat signal would be zero after the DC removal and show no window at all.
            EXPECT_NE(r.samples[5], r.samples[15]);
        }
    }
}

TEST_F(AbsorptionPipeline, ComplexDivisionOfIdenticalTransientsGivesOneAndZero) {
    const std::vector<float> x = transform_test::testSignal(512);
    SpectrumRecord data = transientRecord(x);
    SpectrumRecord companion = transientRecord(x);
    // The quotient is split over the two records: its real part ends up in the samples of the data
    // and its imaginary part in those of the companion. A spectrum divided by itself is 1 + 0i at
    // each of the 256 points that 512 samples give.
    divideByCompanion(data, companion, PipelineOptions{});
    EXPECT_EQ(data.domain, kDomainFrequency);
    EXPECT_EQ(companion.domain, kDomainFrequency);
    for (std::size_t i = 0; i < 256; ++i) {
        ASSERT_NEAR(data.samples[i], 1.0f, 1e-5f) << i;
        ASSERT_NEAR(companion.samples[i], 0.0f, 1e-5f) << i;
    }
}

TEST_F(AbsorptionPipeline, RecordParametersChooseTheRun) {
    struct Case {
        const char* name;
        int hasParameters;
        int storageMode;
        double constant;
        int test;
        bool fromRecord;
        PhaseRunKind kind;
        int extraPoint;
    };
    // A constant of 0.5 is used as stored, while 360.0 marks one never determined and leads to a
    // search of the zero-order phase. Storage mode 1 needs no stored parameters and takes no extra
    // point. The test switch overrides even a usable constant.
    for (const Case& c : {Case{"stored", 1, 0, 0.5, 0, true, PhaseRunKind::StoredPhase, 1},
                          Case{"never determined", 1, 0, 360.0, 0, true, PhaseRunKind::ZeroPhaseSearch, 1},
                          Case{"pre-phased", 0, 1, 0.0, 0, true, PhaseRunKind::ZeroPhaseSearch, 0},
                          Case{"T asks the script", 1, 0, 0.5, 1, false, PhaseRunKind::Search, 1},
                          Case{"script", 0, 0, 0.0, 0, false, PhaseRunKind::Search, 1}}) {
        SCOPED_TRACE(c.name);
        SpectrumRecord r;
        r.hasPhaseParameters = c.hasParameters;
        r.dataStorageMode = c.storageMode;
        r.optimizedConstant = c.constant;
        r.usePhaseDelayF = 1;
        PipelineOptions o;
        o.test = c.test;
        PhaseParameters p;
        EXPECT_EQ(phaseParametersFromRecord(r, o, p), c.fromRecord);
        // Checked for a false return too: the parameters are then left as a full search with the
        // extra point, ready for the script to supply the rest.
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.extraPoint, c.extraPoint);
    }
}

TEST_F(AbsorptionPipeline, StoredConstantPhasesWithoutSearchAndKeepsTheZeroOrderPhase) {
    for (const double initial : {0.0, 0.1}) {
        SCOPED_TRACE(initial);
        SpectrumRecord r =
            spectrumRecord(std::vector<float>(1024, 1.0f), std::vector<float>(1024, 0.5f), 1.0e6);
        r.hasPhaseParameters = 1;
        r.optimizedConstant = 0.5;
        r.initialConstant = initial;
        r.initialFrequency = 100000.0;
        r.finalFrequency = 400000.0;
        r.sweepRate = 150.0;
        r.phaseDelay = 0.0001;
        r.zeroOrderPhase = 1.25;
        r.zeroOrderDegrees = 72;
        PhaseParameters p;
        ASSERT_TRUE(phaseParametersFromRecord(r, PipelineOptions{}, p));
        const AbsorptionOutcome out = phaseAbsorption(r, nullptr, p, PipelineOptions{}, 2, workspace);
        // The stored constant is in radians: 0.5 is 28.65 degrees, reported as 29. The shift
        // follows from the initial constant alone and is off when that is zero.
        EXPECT_EQ(out.degrees, 29);
        EXPECT_EQ(out.shift, initial != 0.0);
        EXPECT_TRUE(out.formed);
        // The constant was read and not found by a search, so the stored zero-order phase must
        // survive. A run that rewrote it as the constant plus 45 degrees would leave 74 in place
        // of 72.
        EXPECT_EQ(r.zeroOrderPhase, 1.25);
        EXPECT_EQ(r.zeroOrderDegrees, 72);
        const double phi = out.curve.at(300);
        // The absorption is re cos(phi) - im sin(phi), here with re = 1 and im = 0.5. Taking phi
        // from the returned curve ties the samples to the curve the caller gets.
        EXPECT_FLOAT_EQ(r.samples[300], static_cast<float>(std::cos(phi) - 0.5 * std::sin(phi)));
    }
}

TEST_F(AbsorptionPipeline, ChirpBandAtTheFirstAndThirdHarmonic) {
    constexpr std::size_t n = 2097152; // at 1,048,576 Hz: 0.5 Hz per point
    struct Case {
        int thirdHarmonic;
        int start;
        int end;
    };
    // The band limits are the chirp frequencies divided by 0.5 Hz per point: 100 kHz and 600 kHz
    // give 200000 and 1200000. The third harmonic triples both, and its upper limit of 3600000 is
    // cut to the 2097152 points there are.
    for (const Case c : {Case{0, 200000, 1200000}, Case{1, 600000, 2097152}}) {
        SCOPED_TRACE(c.thirdHarmonic);
        SpectrumRecord r =
            spectrumRecord(std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f), 1048576.0);
        PhaseParameters p;
        p.initialFrequency = 100000.0;
        p.finalFrequency = 600000.0;
        p.sweepRate = 150.0;
        p.delay = 0.0001;
        PipelineOptions o;
        o.thirdHarmonic = c.thirdHarmonic;
        const AbsorptionOutcome out = phaseAbsorption(r, nullptr, p, o, 2, workspace);
        EXPECT_EQ(out.hzPerPoint, 0.5);
        EXPECT_EQ(out.bandStart, c.start);
        EXPECT_EQ(out.bandEnd, c.end);
    }
}

TEST_F(AbsorptionPipeline, StoredZeroOrderPhaseIsTheFoundConstantPlus45Degrees) {
    // Every point at -132 degrees: a = r cos(C - 132), best at 132 degrees.
    const double theta = 132.0 * std::numbers::pi / 180.0;
    std::vector<float> re(1024);
    std::vector<float> im(1024);
    for (std::size_t i = 0; i < re.size(); ++i) {
        // The magnitude varies from 1.000 to 1.006 while the phase stays fixed, so all points
        // agree on the best angle without being identical. Point 3 has the magnitude 1.003 checked
        // at the end.
        const double m = 1.0 + 0.001 * static_cast<double>(i % 7);
        re[i] = static_cast<float>(m * std::cos(theta));
        im[i] = static_cast<float>(-m * std::sin(theta));
    }
    SpectrumRecord r = spectrumRecord(re, im, 1.0e6);
    // Marks the data as pre-phased, so only the constant is searched. No chirp frequencies are
    // given, and the band is then the whole spectrum, 0 to 1024.
    r.dataStorageMode = 1;
    PhaseParameters p;
    ASSERT_TRUE(phaseParametersFromRecord(r, PipelineOptions{}, p));
    const AbsorptionOutcome out = phaseAbsorption(r, nullptr, p, PipelineOptions{}, 2, workspace);
    EXPECT_EQ(out.degrees, 132);
    EXPECT_EQ(out.bandStart, 0);
    EXPECT_EQ(out.bandEnd, 1024);
    EXPECT_EQ(r.zeroOrderDegrees, 177);
    EXPECT_DOUBLE_EQ(r.zeroOrderPhase, 177.0 * std::numbers::pi / 180.0);
    // The spectrum itself is phased at 132 degrees: the absorption is the magnitude.
    EXPECT_NEAR(r.samples[3], 1.003f, 1e-5f);
}

TEST_F(AbsorptionPipeline, AnalyticalSolutionShiftsByAQuarterTurnAndStores45) {
    SpectrumRecord r = spectrumRecord(std::vector<float>(1024, 1.0f), std::vector<float>(1024, 0.0f), 1.0e6);
    PhaseParameters p;
    p.initialFrequency = 100000.0;
    p.finalFrequency = 400000.0;
    p.sweepRate = 150.0;
    p.delay = 0.0001;
    PipelineOptions o;
    o.analyticalOnly = 1;
    const AbsorptionOutcome out = phaseAbsorption(r, nullptr, p, o, 2, workspace);
    // The constant stays at 0 because nothing is searched, and the stored phase is that constant
    // plus 45 degrees. The quarter turn is reported by the shift flag and does not enter the
    // stored value.
    EXPECT_EQ(out.degrees, 0);
    EXPECT_TRUE(out.shift);
    EXPECT_EQ(r.zeroOrderDegrees, 45);
}

TEST_F(AbsorptionPipeline, ManualSwitchLeavesEmptyTraces) {
    SpectrumRecord r = spectrumRecord(std::vector<float>(256, 1.0f), std::vector<float>(256, 0.0f), 1.0e6);
    // A nonzero sample set beforehand shows that the run clears the trace itself; the helper's
    // zeros would otherwise pass the last check untouched.
    r.samples[5] = 7.0f;
    PhaseParameters p;
    p.initialFrequency = 100000.0;
    p.finalFrequency = 400000.0;
    PipelineOptions o;
    o.manual = 1;
    const AbsorptionOutcome out = phaseAbsorption(r, nullptr, p, o, 2, workspace);
    EXPECT_FALSE(out.formed);
    EXPECT_EQ(out.score, -1.0);
    EXPECT_EQ(out.degrees, -1);
    // The band covers the whole spectrum although frequencies were given. At 3906.25 Hz per point,
    // 100 kHz and 400 kHz would lie near points 26 and 102.
    EXPECT_EQ(out.bandStart, 0);
    EXPECT_EQ(out.bandEnd, 256);
    EXPECT_EQ(valuesOf(r), std::vector<float>(256, 0.0f));
}

TEST_F(AbsorptionPipeline, PrePhasingLeavesATransientThatTheNextRunTakesAsPrePhased) {
    SpectrumRecord r = transientRecord(transform_test::testSignal(256));
    PipelineOptions o;
    o.inverse = 1;
    // This comes first because the pre-phasing starts from a spectrum. 256 samples give 128
    // complex points, and the way back restores the 256 samples.
    ASSERT_EQ(phasedTransformPair(r, nullptr, 1, false, false), 128);
    PhaseParameters p;
    p.initialFrequency = 100000.0;
    p.finalFrequency = 400000.0;
    p.sweepRate = 150.0;
    p.delay = 0.0001;
    prePhaseToTimeDomain(r, p, o);
    EXPECT_EQ(r.pointCount, 256);
    EXPECT_EQ(r.domain, kDomainTransient);
    EXPECT_EQ(r.dataStorageMode, 1);
    PhaseParameters next;
    // Storage mode 1, written by the pre-phasing, is what the next run recognises. The chirp phase
    // is already taken out, so that run has only the constant left to find.
    ASSERT_TRUE(phaseParametersFromRecord(r, PipelineOptions{}, next));
    EXPECT_EQ(next.kind, PhaseRunKind::ZeroPhaseSearch);
}

TEST_F(AbsorptionPipeline, RollCorrectionOfTheAbsorption) {
    // Nothing below 1.0: unchanged.
    {
        std::vector<float> x(100);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = 2.0f + static_cast<float>(i % 3);
        SpectrumRecord r = transientRecord(x);
        correctPipelineRoll(r, true);
        EXPECT_EQ(valuesOf(r), x);
    }
    // Fewer than 21 points: the minimum is subtracted as found, nothing smoothed.
    {
        // Only the point at the minimum changes, from -5 to 0; its neighbours stay at 3. The
        // subtraction is local and does not lift the whole trace.
        std::vector<float> x(10, 3.0f);
        x[4] = -5.0f;
        SpectrumRecord r = transientRecord(x);
        correctPipelineRoll(r, true);
        x[4] = 0.0f;
        EXPECT_EQ(valuesOf(r), x);
    }
    // A deep minimum is clamped at -150000 inside; the ends keep their values.
    {
        std::vector<float> x(200, 0.0f);
        x[0] = -900000.0f;
        x[199] = -900000.0f;
        for (std::size_t i = 1; i < 199; ++i)
            x[i] = i == 100 ? -1.0e6f : 10.0f;
        SpectrumRecord r = transientRecord(x);
        correctPipelineRoll(r, true);
        for (std::size_t i = 1; i < 199; ++i)
            ASSERT_GE(r.samples[i], -150000.0f) << i;
        // Both ends lie far below -150000, so their unchanged values show that the clamp is not
        // applied to them.
        EXPECT_EQ(r.samples[0], -900000.0f);
        EXPECT_EQ(r.samples[199], -900000.0f);
    }
    // Without gap filling a single minimum v still raises the point 10 before it by |v|/21.
    {
        std::vector<float> x(100, 5.0f);
        x[50] = -21.0f;
        SpectrumRecord r = transientRecord(x);
        correctPipelineRoll(r, false);
        // The minimum is averaged over 21 points, 10 on each side, and the average is subtracted.
        // Around point 40 the span reaches the -21 at point 50, so the average is -1 and 5 becomes
        // 6. Around point 39 it ends at 49 and nothing changes.
        EXPECT_FLOAT_EQ(r.samples[40], 6.0f);
        EXPECT_FLOAT_EQ(r.samples[39], 5.0f);
    }
}

} // namespace
