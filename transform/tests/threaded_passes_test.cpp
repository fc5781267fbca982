// The per-point passes of the processing chain and of the absorption mode's phased transform
// split over threads: the same results on one worker and on every worker count, and the same
// values as the one-pass definitions, for lengths around the sizes where the split starts
// (odd ones included) and a 1M-point transient.
#include "platform/signal/inplace_fft.h"
#include "platform/signal/vector_math.h"
#include "platform/threads/parallel_ranges.h"
#include "transform/absorption_pipeline.h"
#include "transform/apodization.h"
#include "transform/phase_model.h"
#include "transform/processing_chain.h"
#include "transform_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using transform_test::EngineTest;
using transform_test::transientRecord;
using transform_test::valuesOf;

const std::size_t kLengths[] = {1000, 65535, 65537, 131073, 262143, 262145, 1 << 20, (1 << 20) + 3};

// A damped line, a second one and an offset, so that the DC removal has work to do.
std::vector<float> transient(std::size_t n) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        x[i] = static_cast<float>(3.5 + std::sin(0.0123 * t) * std::exp(-t / (0.5 * static_cast<double>(n))) +
                                  0.3 * std::sin(0.377 * t));
    }
    return x;
}

class ThreadedPasses : public EngineTest {};

// Without a transform the chain's result is the prepared transient: bit for bit the same on
// one worker and on every worker count, and each sample is its own value less the mean (a long
// double oracle) windowed by Hann, within the rounding of one float subtraction and one product.
TEST_F(ThreadedPasses, PreparedTransientIsTheSameOnAnyThreadCount) {
    for (const std::size_t n : kLengths) {
        SCOPED_TRACE(n);
        const std::vector<float> x = transient(n);
        ProcessingOptions options;
        options.transformType = kTransformNone;
        SpectrumRecord one = transientRecord(x);
        {
            const sig::ScopedFftThreads cap(1);
            processTransient(one, options, sink);
        }
        ASSERT_EQ(one.pointCount, static_cast<std::int32_t>(2 * n));
        for (const int workers : thr::kTestedWorkerCounts) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            const thr::ScopedProcessorCount processors(workers);
            SpectrumRecord all = transientRecord(x);
            processTransient(all, options, sink);
            ASSERT_EQ(valuesOf(one), valuesOf(all));
        }

        long double sum = 0.0L;
        for (const float v : x)
            sum += v;
        const double mean = static_cast<double>(sum / static_cast<long double>(n));
        double worst = 0.0;
        for (std::size_t i = 0; i < n; i += 97) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                  static_cast<double>(n - 1));
            const double expected = (static_cast<double>(x[i]) - mean) * w;
            worst = std::max(worst, std::fabs(static_cast<double>(one.samples[i]) - expected));
        }
        EXPECT_LT(worst, 4.0e-6); // a few units of float rounding at values near 1
        for (std::size_t i = n; i < 2 * n; i += 101)
            ASSERT_EQ(one.samples[i], 0.0f);
    }
}

// The transient the chain hands to the transform, written out step by step: the mean of the
// samples summed in order in double over blocks of 65536 (block sums added in order),
// rounded to float and subtracted in float, the window applied by itself, zeros after.
std::vector<float> preparedByHand(const std::vector<float>& x, Apodization apodization, std::size_t length) {
    double sum = 0.0;
    for (std::size_t b = 0; b < x.size(); b += 65536) {
        double block = 0.0;
        for (std::size_t i = b; i < std::min(x.size(), b + 65536); ++i)
            block += x[i];
        sum += block;
    }
    const float mean = static_cast<float>(sum / static_cast<double>(x.size()));
    std::vector<float> y(length, 0.0f);
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = x[i] - mean;
    applyApodization(y.data(), x.size(), apodization);
    return y;
}

// The chain's DC removal, window and zero fill (the window fused with the copy for Hann and
// Hamming, apart for the others) and its magnitude pass (fused with the separation of the
// real spectrum) give, bit for bit, the steps done one at a time, on one thread and on all.
TEST_F(ThreadedPasses, FusedPassesAreTheStepsOneAtATimeBitForBit) {
    for (const std::size_t n : kLengths) {
        const std::vector<float> x = transient(n);
        for (const Apodization apodization :
             {Apodization::Hann, Apodization::Hamming, Apodization::Kaiser, Apodization::None}) {
            // The prepared transient is held against the steps done by hand: a split into three
            // and the widest split (the one-worker result is the other tests' reference).
            for (const int workers : {3, 64}) {
                SCOPED_TRACE(testing::Message()
                             << n << " points, window " << chainApodizationValue(apodization) << ", "
                             << workers << " workers");
                const thr::ScopedProcessorCount processors(workers);
                ProcessingOptions options;
                options.apodization = apodization;
                options.transformType = kTransformNone;
                SpectrumRecord prepared = transientRecord(x);
                processTransient(prepared, options, sink);
                const std::vector<float> expected = preparedByHand(x, apodization, 2 * n);
                ASSERT_EQ(valuesOf(prepared), expected);

                options.transformType = kTransformFftMagnitude;
                SpectrumRecord spectrum = transientRecord(x);
                processTransient(spectrum, options, sink);
                const std::size_t length = sig::fftLengthFor(2 * n);
                sig::AlignedFloats work = sig::allocateAlignedFloats(length + 2);
                std::copy(expected.begin(), expected.end(), work.get());
                std::fill(work.get() + expected.size(), work.get() + length + 2, 0.0f);
                ASSERT_TRUE(sig::realForwardInPlace(work.get(), length));
                const float scale = 1.0e6f / static_cast<float>(length);
                std::vector<float> magnitudes(length / 2);
                magnitudes[0] = work[0] * scale;
                sig::magnitudeScaled(work.get() + 2, magnitudes.data() + 1, length / 2 - 1, scale);
                ASSERT_EQ(valuesOf(spectrum), magnitudes);
            }
        }
    }
}

// A transient of a power-of-two length, zero-filled once, has as many values as its
// spectrum: held by the record alone, its memory takes the spectrum; shared with another
// holder, it stays as it was and the spectrum is the same.
TEST_F(ThreadedPasses, TransientHeldElsewhereIsLeftAsItWas) {
    for (const std::size_t n : {std::size_t{4096}, std::size_t{1} << 20}) {
        SCOPED_TRACE(n);
        const std::vector<float> x = transient(n);
        const ProcessingOptions options;
        SpectrumRecord shared = transientRecord(x);
        const SpectrumRecord holder = shared;
        processTransient(shared, options, sink);
        EXPECT_EQ(valuesOf(holder), x);
        EXPECT_FALSE(shared.samples.sharesWith(holder.samples));

        SpectrumRecord alone = transientRecord(x);
        const float* memory = alone.samples.data();
        processTransient(alone, options, sink);
        EXPECT_EQ(alone.samples.data(), memory);
        ASSERT_EQ(alone.pointCount, static_cast<std::int32_t>(n));
        EXPECT_EQ(valuesOf(alone), valuesOf(shared));
    }
}

// The magnitude spectrum is the same, bit for bit, on one worker and on every worker count:
// the threaded transforms do the one-thread transform's arithmetic, and the passes around it
// write each point from its own values.
TEST_F(ThreadedPasses, MagnitudeSpectrumIsTheSameOnAnyThreadCount) {
    for (const std::size_t n : kLengths) {
        SCOPED_TRACE(n);
        const std::vector<float> x = transient(n);
        const ProcessingOptions options;
        SpectrumRecord one = transientRecord(x);
        {
            const sig::ScopedFftThreads cap(1);
            processTransient(one, options, sink);
        }
        for (const int workers : thr::kTestedWorkerCounts) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            const thr::ScopedProcessorCount processors(workers);
            SpectrumRecord all = transientRecord(x);
            processTransient(all, options, sink);
            ASSERT_EQ(one.pointCount, all.pointCount);
            ASSERT_EQ(valuesOf(one), valuesOf(all));
        }
    }
}

// The phased halves that the absorption mode makes in the transform's own buffer hold the
// values of Fourier_Transform_Phased bit for bit; the data's samples and the companion take N
// values (zeros when asked) and the companion's transient is gone.
TEST_F(ThreadedPasses, PhasedHalvesInTheBufferAreThoseOfThePhasedTransform) {
    for (const std::size_t n : kLengths) {
        for (const bool zeroed : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << (zeroed ? " zeroed" : ""));
            const std::vector<float> x = transient(n);
            SpectrumRecord expected = transientRecord(x);
            Fourier_Transform_Phased(&expected, 0, false);
            SpectrumRecord data = transientRecord(x);
            SpectrumRecord companion = transientRecord(x);
            const int points = phasedTransformPair(data, &companion, 0, zeroed, false);
            ASSERT_EQ(points, expected.pointCount);
            ASSERT_EQ(data.pointCount, points);
            ASSERT_EQ(data.phasedRe.size(), expected.phasedRe.size());
            ASSERT_EQ(data.phasedIm.size(), expected.phasedIm.size());
            EXPECT_TRUE(std::equal(data.phasedRe.begin(), data.phasedRe.end(), expected.phasedRe.begin()));
            EXPECT_TRUE(std::equal(data.phasedIm.begin(), data.phasedIm.end(), expected.phasedIm.begin()));
            ASSERT_EQ(data.samples.size(), static_cast<std::size_t>(points));
            ASSERT_EQ(companion.samples.size(), static_cast<std::size_t>(points));
            EXPECT_EQ(companion.pointCount, points);
            EXPECT_EQ(data.domain, kDomainFrequency);
            EXPECT_EQ(companion.domain, kDomainFrequency);
            if (zeroed) {
                EXPECT_TRUE(
                    std::all_of(data.samples.begin(), data.samples.end(), [](float v) { return v == 0.0f; }));
                EXPECT_TRUE(std::all_of(companion.samples.begin(), companion.samples.end(),
                                        [](float v) { return v == 0.0f; }));
            }
        }
    }
}

} // namespace
