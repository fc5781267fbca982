#include "transform/fourier_transform.h"

#include "platform/os/trace.h"

#include "platform/os/memory.h"
#include "platform/signal/vector_math.h"
#include "platform/threads/parallel_ranges.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>
#include <utility>

namespace {

// A float array that the caller fills completely; empty when the memory cannot be had.
sig::FloatArray tryUninitialized(std::size_t n) {
    try {
        return sig::FloatArray::uninitialized(n);
    } catch (const std::exception&) {
        return sig::FloatArray();
    }
}

// The array for a result of count values, the record's samples let go first. The transient,
// once in the work buffer, is read no more: when the record alone holds it and it has exactly
// count values (an ordinary transient zero-filled once), its memory takes the result, and no
// fresh pages are needed; otherwise a new array (empty when the memory cannot be had).
sig::FloatArray resultArray(SpectrumRecord& record, std::size_t count) {
    sig::FloatArray old = record.samples;
    record.samples.reset();
    if (old.size() == count && old.useCount() == 1) {
        return old;
    }
    old.reset();
    return tryUninitialized(count);
}

// Values a thread of the magnitude pass takes at least.
constexpr std::size_t kPassPart = std::size_t{1} << 16;

// sig::magnitudeScaled over the threads of this thread's loops; each value depends on its own
// pair alone, so the result is that of one pass.
void magnitudeScaledOnThreads(const float* cplx, float* out, std::size_t count, float scale) {
    thr::forEachRange(count, kPassPart, [&](std::size_t first, std::size_t last) {
        sig::magnitudeScaled(cplx + 2 * first, out + first, last - first, scale);
    });
}

} // namespace

bool isQuadratureTransform(const SpectrumRecord& record) {
    return record.detectMode == 2;
}

int Log_2_N(int n) {
    if (n < 1) {
        return -1;
    }
    int order = 0;
    while (n != 1) {
        n >>= 1;
        ++order;
    }
    return order;
}

int transformInPlace(SpectrumRecord& record, sig::AlignedFloats& work, std::size_t fftLength, bool timed) {
    if (!work || fftLength < 2 || fftLength != sig::fftLengthFor(fftLength)) {
        return -1;
    }
    float* data = work.get();
    const std::size_t workCount = fftLength + (isQuadratureTransform(record) ? 0 : 2);
    if (isQuadratureTransform(record)) {
        const std::size_t pairs = fftLength / 2;
        if (!sig::complexForwardInPlace(data, pairs)) {
            return -1;
        }
        sig::FloatArray magnitudes = resultArray(record, pairs);
        if (magnitudes.empty()) {
            record.pointCount = 0;
            work.reset(); // memory is short: nothing is kept
            return -2;
        }
        const float scale = 1.0e6f / static_cast<float>(pairs);
        // sig::centredMagnitude: the negative frequencies first.
        const std::size_t q = pairs / 2;
        magnitudeScaledOnThreads(data + 2 * q, magnitudes.data(), pairs - q, scale);
        magnitudeScaledOnThreads(data, magnitudes.data() + (pairs - q), q, scale);
        sig::returnWorkBuffer(std::move(work), workCount);
        record.samples = magnitudes;
        record.pointCount = static_cast<std::int32_t>(pairs);
        return 0;
    }

    // The complex transform of half the length, then one pass that separates the real
    // spectrum's terms and writes their magnitudes (sig::packedRealMagnitude), so the
    // spectrum itself is never written out.
    const int threads = sig::fftThreadsFor(fftLength);
    const auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    if (!sig::realForwardPacked(data, fftLength, threads)) {
        return -1;
    }
    if (timed) {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        os::trace("The FFT took %f  seconds\n", took.count());
    }
    const std::size_t half = fftLength / 2;
    sig::FloatArray magnitudes = resultArray(record, half);
    if (magnitudes.empty()) {
        record.pointCount = 0;
        work.reset(); // memory is short: nothing is kept
        return -2;
    }
    const float scale = 1.0e6f / static_cast<float>(fftLength);
    sig::packedRealMagnitude(data, fftLength, magnitudes.data(), scale, threads);
    sig::returnWorkBuffer(std::move(work), workCount);
    record.samples = magnitudes;
    record.pointCount = static_cast<std::int32_t>(half);
    return 0;
}

void Fourier_Transform(SpectrumRecord* record, bool timeFft) {
    if (!record || record->pointCount <= 0) {
        return;
    }
    const std::size_t count = static_cast<std::size_t>(record->pointCount);
    const std::size_t fftLength = sig::fftLengthFor(count);
    if (fftLength == 0) {
        return;
    }
    const bool quadrature = isQuadratureTransform(*record);
    sig::AlignedFloats work = sig::takeWorkBuffer(fftLength + (quadrature ? 0 : 2));
    if (!work) {
        return;
    }
    const std::size_t held = std::min(record->samples.size(), count);
    std::copy(record->samples.begin(), record->samples.begin() + held, work.get());
    std::fill(work.get() + held, work.get() + fftLength, 0.0f);
    transformInPlace(*record, work, fftLength, timeFft);
}
