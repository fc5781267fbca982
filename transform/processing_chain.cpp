#include "transform/processing_chain.h"

#include "platform/signal/inplace_fft.h"
#include "spectrum/signal_utils.h"
#include "transform/apodization.h"
#include "transform/fourier_transform.h"

#include "platform/threads/parallel_ranges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

// Values a thread of the chain's per-point passes takes at least (a part of 64K floats keeps
// each thread busy far longer than it takes to hand it out).
constexpr std::size_t kPassPart = std::size_t{1} << 16;

// The DC sum runs over blocks of this many samples, each summed in order in double and the
// block sums added in order: the same sum on any number of threads (and, for up to one block,
// the sum of one pass).
constexpr std::size_t kSumBlock = std::size_t{1} << 16;

// Blocks summed side by side: each block keeps its own running sum, in its own order, so the
// sums are those of one block at a time, but the additions of different blocks overlap
// instead of each waiting for the one before. One block alone waits about 3 cycles for each
// addition (llvm-mca, Zen 3: 3.0 cycles a sample); 4 side by side take 0.75, 8 take 0.67.
constexpr std::size_t kSumLanes = 8;

// The sums of whole blocks b .. b + Lanes of x, side by side, into partial[b ..].
template <std::size_t Lanes> void sumBlocksSideBySide(const float* x, std::size_t b, double* partial) {
    double lane[Lanes] = {};
    const float* start = x + b * kSumBlock;
    for (std::size_t i = 0; i < kSumBlock; ++i) {
        for (std::size_t l = 0; l < Lanes; ++l) {
            lane[l] += start[l * kSumBlock + i];
        }
    }
    std::copy(lane, lane + Lanes, partial + b);
}

} // namespace

double dcBlockSum(const float* x, std::size_t count) {
    const std::size_t blocks = (count + kSumBlock - 1) / kSumBlock;
    std::vector<double> partial(blocks, 0.0);
    // Fewer than 8 whole blocks (a transient of 262,144 points has 4) go side by side too, in
    // groups of 4, 2 and 1, so that a short transient's sum does not wait on each addition.
    thr::forEachRange(blocks, 4, [&](std::size_t first, std::size_t last) {
        std::size_t b = first;
        const std::size_t whole = std::min(last, count / kSumBlock); // blocks of kSumBlock samples
        for (; b + kSumLanes <= whole; b += kSumLanes) {
            sumBlocksSideBySide<kSumLanes>(x, b, partial.data());
        }
        if (b + 4 <= whole) {
            sumBlocksSideBySide<4>(x, b, partial.data());
            b += 4;
        }
        if (b + 2 <= whole) {
            sumBlocksSideBySide<2>(x, b, partial.data());
            b += 2;
        }
        for (; b < last; ++b) {
            const std::size_t end = std::min(count, (b + 1) * kSumBlock);
            double sum = 0.0;
            for (std::size_t i = b * kSumBlock; i < end; ++i) {
                sum += x[i];
            }
            partial[b] = sum;
        }
    });
    double sum = 0.0;
    for (const double p : partial) {
        sum += p;
    }
    return sum;
}

namespace {

// Writes the record's held samples into dst[0..length), zeros after them, with the DC offset
// removed when removeOffset is set. Single-channel data: the mean of the first `window`
// samples is subtracted from those samples (sum in double, subtraction in float); two-channel
// data: each channel's mean, then the gain balance (without removeOffset the gain balance
// alone). The copy runs over the threads of the chain's passes in one pass; where the window
// `apodization` allows (applyApodizationFrom), the window is applied in the same pass and true
// returned, else the caller applies it.
bool copyWithOffsetRemoved(const SpectrumRecord& record, std::size_t window, bool quadrature,
                           bool removeOffset, Apodization apodization, float* dst, std::size_t length,
                           ReportSink& sink) {
    const float* src = record.samples.data();
    const std::size_t copied = std::min(heldSampleCount(record), length);
    const std::size_t m = quadrature ? 0 : std::min(window, copied);
    const float mean =
        m > 0 && removeOffset ? static_cast<float>(dcBlockSum(src, m) / static_cast<double>(m)) : 0.0f;
    const bool windowed = m > 0 && m == window && applyApodizationFrom(src, mean, dst, m, apodization);
    const std::size_t from = windowed ? m : 0;
    thr::forEachRange(length - from, kPassPart, [&](std::size_t firstPart, std::size_t lastPart) {
        const std::size_t first = from + firstPart, last = from + lastPart;
        const std::size_t offsetEnd = std::clamp(m, first, last);
        const std::size_t copyEnd = std::clamp(copied, first, last);
        for (std::size_t i = first; i < offsetEnd; ++i) {
            dst[i] = src[i] - mean;
        }
        std::copy(src + offsetEnd, src + copyEnd, dst + offsetEnd);
        std::fill(dst + copyEnd, dst + last, 0.0f);
    });
    if (quadrature && removeOffset) {
        removeQuadratureOffsets(dst, copied, sink);
    } else if (quadrature) {
        balanceChannelGains(dst, copied, sink);
    }
    return windowed;
}

// Steps 3 to 6 of one run, worked out before any data are touched.
struct ChainLayout {
    std::size_t window = 0;  // samples the DC removal and the window cover
    bool twoChannel = false; // quadrature data with channel offsets and gains
    std::size_t length = 0;  // values after the zero fill
    std::int64_t filled = 0; // the point count after the zero fill
    bool zeroFill = false;   // whether the zero fill is done (it is not when it overflows)
};

ChainLayout layoutFor(const SpectrumRecord& r, const ProcessingOptions& options) {
    ChainLayout layout;
    layout.window = windowLength(r);
    layout.twoChannel = isTwoChannelData(r);
    layout.filled = r.pointCount > 0 ? r.pointCount : 0;
    if (options.zeroFillCount > 0) {
        const std::int64_t count = zeroFilledCount(r.pointCount, options.zeroFillCount);
        if (count >= 0) {
            layout.filled = count;
            layout.zeroFill = true;
        }
    }
    layout.length = static_cast<std::size_t>(layout.filled);
    return layout;
}

// Steps 4 to 6 into dst[0..dstLength) (the zero-filled length, or the transform's padded
// length): DC removal, window and zero fill, with the record's fields that note them. The
// record's samples are only read; the caller puts the result in place.
void prepareTransient(SpectrumRecord& r, const ChainLayout& layout, const ProcessingOptions& options,
                      float* dst, std::size_t dstLength, ReportSink& sink) {
    const bool windowed = copyWithOffsetRemoved(r, layout.window, layout.twoChannel, options.baselineCorrect,
                                                options.apodization, dst, dstLength, sink);
    if (!layout.twoChannel && options.baselineCorrect) {
        r.dcRemoved = 1;
    }
    if (!windowed) {
        applyApodization(dst, layout.window, options.apodization);
    }
    r.apodization = chainApodizationValue(options.apodization);
    if (layout.zeroFill) {
        r.pointCount = static_cast<std::int32_t>(layout.filled);
    }
    r.zerofills = options.zeroFillCount;
}

} // namespace

bool isTwoChannelData(const SpectrumRecord& record) {
    return record.detectMode == 2 && record.referenceFrequency == 0.0;
}

void removeQuadratureOffsets(float* x, std::size_t count, ReportSink& sink) {
    if (!x || count == 0) {
        return;
    }
    double sum0 = 0.0, sum1 = 0.0;
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        sum0 += x[i];
        sum1 += x[i + 1];
    }
    if (count % 2 != 0) {
        sum0 += x[count - 1];
    }
    const double half = static_cast<double>(count) * 0.5;
    const double mean0 = sum0 / half;
    const double mean1 = sum1 / half;
    for (std::size_t i = 0; i < count; ++i) {
        x[i] = static_cast<float>(static_cast<double>(x[i]) - (i % 2 == 0 ? mean0 : mean1));
    }
    balanceChannelGains(x, count, sink);
}

void balanceChannelGains(float* x, std::size_t count, ReportSink& sink) {
    float a0 = 0.0f, a1 = 0.0f;
    for (std::size_t i = 0; x && i < count; ++i) {
        if (i % 2 == 0) {
            a0 += std::fabs(x[i]);
        } else {
            a1 += std::fabs(x[i]);
        }
    }
    const float gain = a0 / a1;
    char text[128];
    std::snprintf(text, sizeof text, "the gain ratio between the two channels (0/1) is: %f\n",
                  static_cast<double>(gain));
    sink.message(kGainRatioTitle, text);
    if (!std::isfinite(gain)) {
        return;
    }
    for (std::size_t i = 1; x && i < count; i += 2) {
        x[i] *= gain;
    }
}

std::optional<Periodogram> processTransient(SpectrumRecord& r, const ProcessingOptions& options,
                                            ReportSink& sink) {
    if (r.domain == kDomainFrequency || r.domain == kDomainFrequencyFile || r.domain == kDomainMassList) {
        return std::nullopt;
    }

    if (options.truncateCount > 0 && options.windowMode == 0) {
        Truncate(r, options.truncateCount);
    }
    r.truncations = options.truncateCount;

    const ChainLayout layout = layoutFor(r, options);
    const bool fft =
        options.transformType == kTransformFftMagnitude || options.transformType == kTransformFftKeepZoom;
    const std::size_t fftLength = fft && layout.length > 0 ? sig::fftLengthFor(layout.length) : 0;

    if (fftLength > 0) {
        // Steps 4 to 6 write straight into the transform's work buffer.
        const bool complexFft = isQuadratureTransform(r);
        const std::size_t workLength = fftLength + (complexFft ? 0 : 2);
        // The preparation writes the whole buffer on the chain's threads and maps its new pages.
        sig::AlignedFloats work = sig::takeWorkBuffer(workLength, sig::FreshPages::OnFirstWrite);
        if (work) {
            // The transform's plan (a complex one of half the length, see transformInPlace) is
            // made on a thread of its own while the transient is written into the buffer.
            const sig::FftPlanAhead planning(fftLength / 2, sig::fftThreadsFor(fftLength));
            prepareTransient(r, layout, options, work.get(), fftLength, sink);
            const int status = transformInPlace(r, work, fftLength, options.timeFft);
            if (status == 0) {
                r.domain = kDomainFrequency;
                if (options.transformType == kTransformFftMagnitude) {
                    r.hzppt = r.bandwidth / r.pointCount;
                    r.startIndex = 0;
                }
            } else if (status == -1) {
                // The transform could not run: the record keeps the processed transient.
                try {
                    r.samples = sig::FloatArray::copyOf(work.get(), layout.length);
                } catch (const std::exception&) {
                    r.samples.reset();
                    r.pointCount = 0;
                }
            }
            return std::nullopt;
        }
    }

    // No FFT (or no memory for its buffer): the processed transient replaces the samples.
    sig::FloatArray processed;
    try {
        processed = sig::FloatArray::uninitialized(layout.length);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    prepareTransient(r, layout, options, processed.data(), layout.length, sink);
    r.samples = processed;

    if (options.transformType == kTransformLomb) {
        return computePeriodogram(r, sink);
    }
    return std::nullopt;
}
