/*
 * Runs processTransient on small synthetic records and checks both the samples and the bookkeeping
 * fields it leaves behind. The fixture supplies the options and the message sink. A test adjusts
 * options, builds a record, calls run, then reads the record and, for two-channel data, the
 * messages taken from the sink. Expected values come from a step-by-step rebuild of the chain,
 * from sums done by hand in the test, or from point counts that follow the halving and doubling of
 * the length. Many tests turn off the transform, zero fill or window so that one step can be seen
 * alone.
 */
#include "transform/processing_chain.h"

#include "platform/os/trace.h"
#include "spectrum/signal_utils.h"
#include "transform/apodization.h"
#include "transform/fourier_transform.h"
#include "transform_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// The gain-ratio message of the chain for a ratio printed as `ratio`, as takeMessages lists it.
std::vector<std::string> gainMessage(const std::string& ratio) {
    // The ratio is compared as text, so the six decimals, the spelling of infinity and the closing
    // newline are all part of what is checked.
    return {"Message|the gain ratio between the two channels (0/1) is: " + ratio + "\n"};
}

using transform_test::EngineTest;
using transform_test::testSignal;
using transform_test::transientRecord;
using transform_test::twoChannelSamples;
using transform_test::valuesOf;

// The chain with one run's options; `options` starts at the defaults.
class ProcessTransient : public EngineTest {
protected:
    // Changes r in place. The return value holds something only for the periodogram transform, so
    // tests of the other types ignore it.
    std::optional<Periodogram> run(SpectrumRecord& r) { return processTransient(r, options, sink); }
    ProcessingOptions options;
};

// The chain done step by step with the record utilities, for comparison.
SpectrumRecord stepByStep(SpectrumRecord r, const ProcessingOptions& options) {
    // Copying a record shares its sample array. Without the clone, the in-place steps below would
    // also change the caller's record, and the later run would start from processed samples.
    r.samples = r.samples.clone();
    Baseline_Correct(r);
    // The window goes on before the zero fill, so it spans the measured samples and not the
    // padding.
    applyApodization(r.samples.data(), windowLength(r), options.apodization);
    if (options.zeroFillCount > 0)
        Zerofill(r, options.zeroFillCount);
    Fourier_Transform(&r, false);
    return r;
}

TEST_F(ProcessTransient, DefaultChainIsTheStepsInOrder) {
    const std::vector<float> x = testSignal(1024, 0.75);
    SpectrumRecord r = transientRecord(x, 250000.0);
    // Must be taken before run, which overwrites r.
    const SpectrumRecord expected = stepByStep(r, options);
    run(r);
    // Exact equality is intended: the same steps in the same order round the same way. Swapping
    // two steps in the chain would show up here.
    EXPECT_EQ(valuesOf(r), valuesOf(expected));
    EXPECT_EQ(r.pointCount, 1024); // one zero fill to 2048, then half
    EXPECT_EQ(r.domain, kDomainFrequency);
    // The spacing is the second argument of transientRecord over the points of the spectrum:
    // 250000 / 1024 = 244.140625.
    EXPECT_DOUBLE_EQ(r.hzppt, 250000.0 / 1024);
    EXPECT_EQ(r.startIndex, 0);
    EXPECT_EQ(r.dcRemoved, 1);
    EXPECT_EQ(r.apodization, kApodizeHann);
    EXPECT_EQ(r.zerofills, 1);
    EXPECT_EQ(r.truncations, 0);
}

TEST_F(ProcessTransient, EachTransformTypeSetsItsOwnState) {
    struct Case {
        int type;
        std::int32_t domain;
        std::int32_t points; // after the run, from 64 samples with one zero fill
        bool hzSet;
    };
    // Type 9 equals none of the named types and must end like kTransformNone: 64 samples
    // zero-filled to 128, still a transient. The periodogram gives four points for each measured
    // sample, 4 x 62 = 248, and so does not depend on the padded length.
    const Case cases[] = {
        {kTransformNone, kDomainTransient, 128, false},
        {kTransformFftMagnitude, kDomainFrequency, 64, true},
        {kTransformLomb, kDomainFrequencyFile, 4 * 62, false},
        {kTransformFftKeepZoom, kDomainFrequency, 64, false},
        {9, kDomainTransient, 128, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        options.transformType = c.type;
        SpectrumRecord r = transientRecord(testSignal(64), 1.0e6);
        // Marker values that no run here would produce. A type that does not set the spacing and
        // start index must leave -5.0 and 77 in place.
        r.hzppt = -5.0;
        r.startIndex = 77;
        const std::optional<Periodogram> periodogram = run(r);
        // Only the periodogram has arrays to show. Hann zeroes the first and last of the 64
        // samples: 62 measured, the last at 62.
        ASSERT_EQ(periodogram.has_value(), c.type == kTransformLomb);
        if (periodogram) {
            EXPECT_EQ(periodogram->measuredX.size(), 62u);
            EXPECT_EQ(periodogram->amplitudes.size(), static_cast<std::size_t>(c.points));
        }
        EXPECT_EQ(r.domain, c.domain);
        EXPECT_EQ(r.pointCount, c.points);
        EXPECT_EQ(r.samples.size(), static_cast<std::size_t>(c.points));
        // Where the spacing is set, it is 1.0e6 / 64 = 15625.
        EXPECT_EQ(r.hzppt, c.hzSet ? 1.0e6 / c.points : -5.0);
        EXPECT_EQ(r.startIndex, c.hzSet ? 0 : 77);
        EXPECT_EQ(r.zerofills, 1);
        EXPECT_EQ(r.apodization, kApodizeHann);
    }
}

TEST_F(ProcessTransient, TransformNoneLeavesAWindowedZeroFilledTransientThatARerunProcessesAgain) {
    // With no transform the domain stays transient, which is why a second run is not turned away
    // as a finished spectrum. Each run doubles the length: 16 to 32 to 64.
    options.transformType = kTransformNone;
    const std::vector<float> x = testSignal(16);
    SpectrumRecord r = transientRecord(x);
    run(r);
    ASSERT_EQ(r.pointCount, 32);
    for (std::size_t i = 16; i < 32; ++i)
        EXPECT_EQ(r.samples[i], 0.0f);
    EXPECT_EQ(r.samples[0], 0.0f); // Hann is zero at both ends
    run(r);
    EXPECT_EQ(r.pointCount, 64);
    EXPECT_EQ(r.domain, kDomainTransient);
}

TEST_F(ProcessTransient, SpectraAreLeftUntouchedOtherDomainsAreProcessed) {
    for (std::int32_t domain : {kDomainFrequency, kDomainFrequencyFile, kDomainMassList}) {
        SpectrumRecord r = transientRecord(testSignal(32));
        r.domain = domain;
        r.detectMode = 2; // would report the gain ratio if processed
        // Four markers of -3 add up to -12, checked below in one sum. A step that recorded its
        // count would change the total.
        r.truncations = r.apodization = r.zerofills = r.dcRemoved = -3;
        const SpectrumRecord before = r;
        run(r);
        // Still sharing the array with the copy shows that the samples were not even detached for
        // writing.
        EXPECT_TRUE(r.samples.sharesWith(before.samples));
        EXPECT_EQ(valuesOf(r), valuesOf(before));
        EXPECT_EQ(r.pointCount, 32);
        EXPECT_EQ(r.truncations + r.apodization + r.zerofills + r.dcRemoved, -12);
        EXPECT_EQ(r.domain, domain);
    }
    for (std::int32_t domain : {kDomainXyList, kDomainChromatogram}) {
        SpectrumRecord r = transientRecord(testSignal(32));
        r.domain = domain;
        run(r);
        EXPECT_EQ(r.domain, kDomainFrequency);
        // The default chain ran: 32 samples zero-filled to 64, then half of that as spectrum
        // points.
        EXPECT_EQ(r.pointCount, 32);
    }
}

TEST_F(ProcessTransient, WindowModeSuppressesTruncationButRecordsTheCount) {
    // Each truncation halves the record, so a count of 2 would leave a quarter of it.
    options.truncateCount = 2;
    options.windowMode = 1;
    SpectrumRecord r = transientRecord(testSignal(256));
    run(r);
    EXPECT_EQ(r.pointCount, 256); // 256 zero-filled to 512, then half
    EXPECT_EQ(r.truncations, 2);

    // Same count, window mode off: the difference in length comes from that option alone.
    options.windowMode = 0;
    SpectrumRecord t = transientRecord(testSignal(256));
    t.acquiredCount = 200; // truncation clears it
    run(t);
    EXPECT_EQ(t.pointCount, 64); // 256 / 4 = 64, zero-filled to 128, then half
    EXPECT_EQ(t.truncations, 2);
    EXPECT_EQ(t.acquiredCount, 0);
}

TEST_F(ProcessTransient, WindowCoversTheAcquiredSamplesAndTheZeroTailStaysZero) {
    options.transformType = kTransformNone;
    options.zeroFillCount = 0;
    // 4096 measured samples with an offset of 2.0, followed by 4096 zeros. The offset matters: a
    // mean taken over all 8192 values would be half as large, and subtracting it from the tail
    // would make the tail non-zero.
    std::vector<float> x = testSignal(4096, 2.0);
    x.resize(8192, 0.0f);
    SpectrumRecord r = transientRecord(x);
    r.acquiredCount = 4096;

    std::vector<float> want(x.begin(), x.begin() + 4096);
    double sum = 0.0;
    for (float v : want)
        sum += v;
    // Summed in double and narrowed once, before the subtraction. The samples are compared exactly
    // below, so this rounding has to match that of the chain.
    const float mean = static_cast<float>(sum / 4096);
    for (float& v : want)
        v -= mean;
    applyApodization(want.data(), want.size(), Apodization::Hann);

    run(r);
    ASSERT_EQ(r.pointCount, 8192);
    for (std::size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(r.samples[i], want[i]) << i;
    for (std::size_t i = 4096; i < 8192; ++i)
        ASSERT_EQ(r.samples[i], 0.0f) << i;
}

TEST_F(ProcessTransient, AcquiredCountBeyondTheDataStaysInsideTheArray) {
    SpectrumRecord r = transientRecord(testSignal(64));
    // The count claims far more than the 64 samples held. The window has to be limited to the
    // array, and the result length still follows the data: 64 to 128, then half.
    r.acquiredCount = 1000;
    run(r);
    EXPECT_EQ(r.pointCount, 64);
    for (float v : valuesOf(r))
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(ProcessTransient, QuadratureDataGetChannelOffsetsRemovedAndGainsBalanced) {
    options.transformType = kTransformNone;
    options.zeroFillCount = 0;
    options.apodization = Apodization::None;
    // The channels are interleaved: even indexes belong to channel 0, odd ones to channel 1.
    const std::vector<float> x = twoChannelSamples(); // channel means 1 and 5, gain 2
    SpectrumRecord r = transientRecord(x);
    r.detectMode = 2;
    r.referenceFrequency = 0.0;
    // A marker: the two-channel path does not write this field, so 7 must survive the run.
    r.dcRemoved = 7;
    run(r);
    // With the means gone, channel 0 sums to 20 in absolute value and channel 1 to 10. The ratio
    // 20 / 10 = 2 is the factor applied to channel 1.
    EXPECT_EQ(takeMessages(), gainMessage("2.000000"));
    EXPECT_EQ(r.dcRemoved, 7);
    for (int i = 0; i < 8; ++i) {
        // Integer division gives the sizes 1, 1, 2, 2, 3, 3, 4, 4 with alternating sign: 1, -1, 2,
        // -2 and so on. Both channels must end up equal to this.
        const float a = (i % 2 ? -1.0f : 1.0f) * (1.0f + i / 2);
        EXPECT_FLOAT_EQ(r.samples[2 * i], a);
        EXPECT_FLOAT_EQ(r.samples[2 * i + 1], a);
    }
    // Every run over two-channel data reports again.
    run(r);
    // The first run left the channels equal, so the second finds nothing to balance.
    EXPECT_EQ(takeMessages(), gainMessage("1.000000"));

    // A reference frequency that is not 0.0 (not-a-number included): single-channel path.
    for (double ref : {1000.0, std::numeric_limits<double>::quiet_NaN()}) {
        SpectrumRecord s = transientRecord(x);
        s.detectMode = 2;
        s.referenceFrequency = ref;
        run(s);
        // Only the single-channel path sets this to 1. Not-a-number takes it too, because it
        // compares unequal to 0.0.
        EXPECT_EQ(s.dcRemoved, 1);
    }
}

// "Baseline Correct" set removes the mean of the window; cleared leaves the samples as they
// are, and the record does not claim the offset removed.
TEST_F(ProcessTransient, BaselineCorrectRemovesTheOffsetAndClearedLeavesItIn) {
    options.transformType = kTransformNone;
    options.zeroFillCount = 0;
    options.apodization = Apodization::None;
    const std::vector<float> x = testSignal(48, 3.0);
    double sum = 0.0;
    for (float v : x)
        sum += v;
    const float mean = static_cast<float>(sum / 48.0);
    // Makes sure the signal really carries the offset; with a mean near zero the two cases below
    // could hardly be told apart.
    ASSERT_GT(mean, 2.5f);
    for (const bool correct : {true, false}) {
        SCOPED_TRACE(correct);
        options.baselineCorrect = correct;
        SpectrumRecord r = transientRecord(x);
        // Stays at -5 when the correction is cleared, since the record must not report a step that
        // was not done.
        r.dcRemoved = -5;
        run(r);
        EXPECT_EQ(r.dcRemoved, correct ? 1 : -5);
        ASSERT_EQ(r.pointCount, 48);
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(r.samples[i], correct ? x[i] - mean : x[i]) << i;
    }
}

// Through the FFT: the zero-frequency term (value 0, signed, times 10^6 / n) is the sum of the
// windowed samples, which holds the offset only when Baseline Correct is cleared.
TEST_F(ProcessTransient, ClearedBaselineCorrectKeepsTheOffsetInTheZeroFrequencyTerm) {
    constexpr std::size_t kN = 64;
    const std::vector<float> x = testSignal(kN, 3.0);
    double sum = 0.0;
    for (float v : x)
        sum += v;
    const double mean = sum / static_cast<double>(kN);
    // The Hann window by its formula; the zero fill doubles the transform to 2 kN values.
    double windowed = 0.0, windowedOffsetFree = 0.0;
    for (std::size_t i = 0; i < kN; ++i) {
        // The divisor kN - 1 makes the window zero at both the first and the last sample.
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / (kN - 1));
        windowed += w * x[i];
        windowedOffsetFree += w * (x[i] - mean);
    }
    // The transform has 2 x 64 = 128 values, so the scale is 1.0e6 / 128 = 7812.5.
    const double scale = 1.0e6 / (2.0 * kN);
    for (const bool correct : {true, false}) {
        SCOPED_TRACE(correct);
        options.baselineCorrect = correct;
        SpectrumRecord r = transientRecord(x);
        run(r);
        ASSERT_EQ(r.domain, kDomainFrequency);
        const double expected = (correct ? windowedOffsetFree : windowed) * scale;
        // The tolerance is relative to the larger, uncorrected term. The corrected one can lie
        // close to zero, where a share of its own size would be too strict for single precision.
        EXPECT_NEAR(r.samples[0], expected, 1e-5 * std::fabs(windowed * scale) + 1.0);
    }
    // The offset alone: 3 x the window's sum (31.5 for 64 points) x the scale.
    EXPECT_GT(std::fabs(windowed - windowedOffsetFree), 90.0);
}

// Two-channel data with Baseline Correct cleared keep their channel means and are only
// gain-balanced: channel 0 of twoChannelSamples sums to 20 in absolute value, channel 1 to 40.
TEST_F(ProcessTransient, ClearedBaselineCorrectOnlyBalancesTheGainsOfQuadratureData) {
    options.transformType = kTransformNone;
    options.zeroFillCount = 0;
    options.apodization = Apodization::None;
    options.baselineCorrect = false;
    const std::vector<float> x = twoChannelSamples();
    SpectrumRecord r = transientRecord(x);
    r.detectMode = 2;
    r.dcRemoved = 7;
    run(r);
    // Channel 1 is halved to match channel 0: 20 / 40 = 0.5.
    EXPECT_EQ(takeMessages(), gainMessage("0.500000"));
    EXPECT_EQ(r.dcRemoved, 7);
    for (std::size_t i = 0; i < x.size(); i += 2) {
        EXPECT_EQ(r.samples[i], x[i]) << i;
        EXPECT_EQ(r.samples[i + 1], x[i + 1] * 0.5f) << i;
    }
}

TEST_F(ProcessTransient, ChannelOneOfZerosIsNotScaledByAnInfiniteRatio) {
    options.transformType = kTransformNone;
    options.zeroFillCount = 0;
    options.apodization = Apodization::None;
    // Channel 0 sums to 8 in absolute value and channel 1 to 0, so the ratio is infinite. It is
    // still reported, but multiplying by it would turn each zero of channel 1 into not-a-number.
    SpectrumRecord r = transientRecord({1, 0, -1, 0, 3, 0, -3, 0});
    r.detectMode = 2;
    run(r);
    EXPECT_EQ(takeMessages(), gainMessage("inf"));
    for (float v : valuesOf(r))
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(r.samples[1], 0.0f);
}

TEST_F(ProcessTransient, QuadratureFftThroughTheChain) {
    // 64 values are 32 pairs here. The transform of pairs gives one point for each pair, so the
    // result is not halved as it is for single-channel data.
    SpectrumRecord r = transientRecord(testSignal(64), 2.0e6);
    r.detectMode = 2;
    run(r);
    const std::vector<std::string> messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    // Searching at position 0 only makes this a starts-with test. The ratio itself depends on the
    // test signal and is left open.
    EXPECT_EQ(messages[0].rfind("Message|the gain ratio between the two channels (0/1) is: ", 0), 0u);
    EXPECT_EQ(r.pointCount, 64); // 128 values after the zero fill, 64 pairs
    EXPECT_EQ(r.domain, kDomainFrequency);
    EXPECT_DOUBLE_EQ(r.hzppt, 2.0e6 / 64);
}

TEST_F(ProcessTransient, KeepsACopyOfTheTransientIntact) {
    const std::vector<float> x = testSignal(128);
    SpectrumRecord r = transientRecord(x);
    // Shares its samples with r until the chain writes, so the chain has to detach its own array
    // first.
    const SpectrumRecord copy = r;
    run(r);
    EXPECT_EQ(valuesOf(copy), x);
}

TEST_F(ProcessTransient, ZeroFillThatWouldOverflowIsNotDone) {
    options.transformType = kTransformNone;
    // 8 x 2^40 values is more than a 32-bit count can hold. The fill is skipped as a whole, not
    // cut down to what fits, yet the requested count is still recorded.
    options.zeroFillCount = 40;
    SpectrumRecord r = transientRecord(testSignal(8));
    run(r);
    EXPECT_EQ(r.pointCount, 8);
    EXPECT_EQ(r.zerofills, 40);
}

TEST_F(ProcessTransient, NonPowerOfTwoLengthIsPaddedForTheTransform) {
    SpectrumRecord r = transientRecord(testSignal(100));
    run(r);
    EXPECT_EQ(r.pointCount, 128); // 200 after the zero fill, padded to 256, then half
    // The spacing follows the padded length: 1.0e6 / 128 = 7812.5, not 1.0e6 / 100.
    EXPECT_DOUBLE_EQ(r.hzppt, 1.0e6 / 128);
}

TEST_F(ProcessTransient, BalanceChannelGainsScalesChannelOneWithoutRemovingMeans) {
    // Channel 0 is 2, -2 and channel 1 is 1, 1, so the ratio is 4 / 2 = 2. Had the means been
    // removed first, channel 1 would be all zeros and the ratio infinite.
    std::vector<float> x{2, 1, -2, 1};
    balanceChannelGains(x.data(), x.size(), sink);
    EXPECT_EQ(takeMessages(), gainMessage("2.000000"));
    EXPECT_EQ(x, (std::vector<float>{2, 2, -2, 2}));
}

TEST_F(ProcessTransient, TimesTheRealFftWhenTheOptionsAsk) {
    for (bool timed : {false, true}) {
        options.timeFft = timed;
        SpectrumRecord r = transientRecord(testSignal(32));
        // Has to exist before run to collect what the run traces. Only the start of the text is
        // checked, because the measured time differs from run to run.
        os::TraceCapture trace;
        run(r);
        const std::string out = trace.text();
        EXPECT_EQ(out.rfind("The FFT took ", 0) == 0, timed) << out;
    }
}

} // namespace
