#include "transform/processing_chain.h"

#include "platform/ui/popups.h"
#include "spectrum/signal_utils.h"
#include "transform/apodization.h"
#include "platform/signal/inplace_fft.h"
#include "transform/fourier_transform.h"
#include "transform/periodogram.h"
#include "transform/processing_options.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <exception>

namespace {

// The point count after `doublings` zero fills, as Zerofill makes it; -1 when it does not
// fit a point count (Zerofill then leaves the record unchanged).
std::int64_t zeroFilledCount(std::int32_t pointCount, int doublings) {
    std::int64_t count = pointCount;
    for (int i = 0; i < doublings && count != 0; ++i) {
        count *= 2;
        if (count > std::numeric_limits<std::int32_t>::max() || count < std::numeric_limits<std::int32_t>::min()) {
            return -1;
        }
    }
    return count;
}

// Writes the record's held samples into dst[0..length) with the DC offset removed, zeros
// after them. Single-channel data: the mean of the first `window` samples is subtracted from
// those samples (sum in double, subtraction in float).
void copyWithOffsetRemoved(const SpectrumRecord& record, std::size_t window, bool quadrature,
                           float* dst, std::size_t length) {
    const float* src = record.samples.data();
    const std::size_t copied = std::min(heldSampleCount(record), length);
    if (quadrature) {
        std::copy(src, src + copied, dst);
        std::fill(dst + copied, dst + length, 0.0f);
        removeQuadratureOffsets(dst, copied);
        return;
    }
    const std::size_t m = std::min(window, copied);
    double sum = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        sum += src[i];
    }
    const float mean = m > 0 ? static_cast<float>(sum / static_cast<double>(m)) : 0.0f;
    for (std::size_t i = 0; i < m; ++i) {
        dst[i] = src[i] - mean;
    }
    std::copy(src + m, src + copied, dst + m);
    std::fill(dst + copied, dst + length, 0.0f);
}

} // namespace

void removeQuadratureOffsets(float* x, std::size_t count) {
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
    balanceChannelGains(x, count);
}

void balanceChannelGains(float* x, std::size_t count) {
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
    ui::messagePopup("Message", text);
    if (!std::isfinite(gain)) {
        return;
    }
    for (std::size_t i = 1; x && i < count; i += 2) {
        x[i] *= gain;
    }
}

void Balance_Channels(SpectrumRecord* record) {
    if (!record) {
        return;
    }
    balanceChannelGains(record->samples.data(), heldSampleCount(*record));
}

void Process_Data(SpectrumRecord* record) {
    if (!record) {
        return;
    }
    SpectrumRecord& r = *record;
    if (r.domain == kDomainFrequency || r.domain == kDomainFrequencyFile || r.domain == kDomainMassList) {
        return;
    }

    if (gTruncateCount > 0 && gProcessWindowMode == 0) {
        Truncate(r, gTruncateCount);
    }
    r.truncations = gTruncateCount;

    const std::size_t window = windowLength(r);
    const bool twoChannel = r.detectMode == 2 && r.referenceFrequency == 0.0;

    // Length after the zero fill (a zero fill that would overflow is not done).
    std::int64_t filled = r.pointCount > 0 ? r.pointCount : 0;
    bool zeroFill = false;
    if (gZeroFillCount > 0) {
        const std::int64_t count = zeroFilledCount(r.pointCount, gZeroFillCount);
        if (count >= 0) {
            filled = count;
            zeroFill = true;
        }
    }
    const std::size_t length = static_cast<std::size_t>(filled);

    const bool fft = gTransformType == kTransformFftMagnitude || gTransformType == kTransformFftKeepZoom;
    const std::size_t fftLength = fft && length > 0 ? sig::fftLengthFor(length) : 0;

    if (fftLength > 0) {
        // Steps 4 to 6 write straight into the transform's work buffer.
        const bool complexFft = isQuadratureTransform(r);
        sig::AlignedFloats work = sig::allocateAlignedFloats(fftLength + (complexFft ? 0 : 2));
        if (work) {
            copyWithOffsetRemoved(r, window, twoChannel, work.get(), fftLength);
            if (!twoChannel) {
                r.dcRemoved = 1;
            }
            applyApodization(work.get(), window, gApodization);
            r.apodization = gApodization;
            if (zeroFill) {
                r.pointCount = static_cast<std::int32_t>(filled);
            }
            r.zerofills = gZeroFillCount;
            const int status = transformInPlace(r, work, fftLength);
            if (status == 0) {
                r.domain = kDomainFrequency;
                if (gTransformType == kTransformFftMagnitude) {
                    r.hzppt = r.bandwidth / r.pointCount;
                    r.startIndex = 0;
                }
            } else if (status == -1) {
                // The transform could not run: the record keeps the processed transient.
                try {
                    r.samples = sig::FloatArray::copyOf(work.get(), length);
                } catch (const std::exception&) {
                    r.samples.reset();
                    r.pointCount = 0;
                }
            }
            return;
        }
    }

    // No FFT (or no memory for its buffer): the processed transient replaces the samples.
    sig::FloatArray processed;
    try {
        processed = sig::FloatArray::uninitialized(length);
    } catch (const std::exception&) {
        return;
    }
    copyWithOffsetRemoved(r, window, twoChannel, processed.data(), length);
    if (!twoChannel) {
        r.dcRemoved = 1;
    }
    applyApodization(processed.data(), window, gApodization);
    r.apodization = gApodization;
    r.samples = processed;
    if (zeroFill) {
        r.pointCount = static_cast<std::int32_t>(filled);
    }
    r.zerofills = gZeroFillCount;

    if (gTransformType == kTransformLomb) {
        Uneven_Analysis(&r);
    }
}
