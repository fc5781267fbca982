/*
 * Turns a record's transients into spectra and cuts the zoom windows out of them. One path takes
 * workTransient through a real transform to a magnitude spectrum and zoomMagnitude; the other
 * takes rawTransient to fftRe and fftIm, then zoomRe and zoomIm. The transforms replace the
 * transient length in fftCount or pointCount with the spectrum length, and the window setters rely
 * on that new count. Both setters write the same zoomCount, so a copy must follow the setter for
 * its own spectrum.
 */
#include "transform/process_record_steps.h"

#include "platform/signal/inplace_fft.h"
#include "transform/fourier_transform.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Both ends are inclusive. reversed tells the caller to negate the sweep rate; the helper itself
// leaves the record alone.
struct ZoomWindow {
    std::int32_t start = 0;
    std::int32_t end = 0;
    bool reversed = false;
};

// The window of limits lowFreq .. highFreq (times factor) over count points of h Hz each,
// clamped into the points; false when it is empty or cannot be formed.
bool zoomWindowFor(const ProcessData& record, std::int64_t count, double factor, ZoomWindow& window) {
    // Written as a negated comparison so that a NaN bandwidth is refused too.
    if (count < 1 || !(record.bandwidth > 0.0) || !std::isfinite(record.bandwidth)) {
        return false;
    }
    const double h = record.bandwidth / static_cast<double>(count);
    window.reversed = !(record.highFreq > record.lowFreq);
    // With 1000 Hz over 100 points h is 10, so limits 203 and 395 give 20.3 and 39.5, hence points
    // 20 to 40. With factor 3 they give 60.9 and 118.5, and the end is clamped from 119 to 99.
    const double from = factor * (window.reversed ? record.highFreq : record.lowFreq) / h;
    const double to = factor * (window.reversed ? record.lowFreq : record.highFreq) / h;
    if (!std::isfinite(from) || !std::isfinite(to)) {
        return false;
    }
    const double last = static_cast<double>(count - 1);
    // Rounding outwards keeps both limits inside the window. Clamping while the values are still
    // doubles keeps the later casts in range for a count that fits 32 bits.
    const double start = std::max(std::floor(from), 0.0);
    const double end = std::min(std::ceil(to), last);
    // True when the limits lie wholly above the last point or wholly below point 0.
    if (start > end) {
        return false;
    }
    window.start = static_cast<std::int32_t>(start);
    window.end = static_cast<std::int32_t>(end);
    return true;
}

// n values of data transformed in place into an aligned buffer of the transform's length
// (2^Log_2_N(n)) plus 2 floats, with one FFT thread. Empty when it cannot run.
sig::AlignedFloats realTransformOf(const float* data, std::int32_t n, std::size_t& length) {
    length = n >= 2 ? std::size_t{1} << Log_2_N(n) : 0;
    if (length < 2) {
        return {};
    }
    // A real transform of length values yields length/2 + 1 complex ones, hence the 2 extra
    // floats.
    sig::AlignedFloats work = sig::allocateAlignedFloats(length + 2);
    if (!work) {
        return {};
    }
    // Reads length values, so it relies on 2^Log_2_N(n) not exceeding n.
    std::copy(data, data + length, work.get());
    // Must stay in scope until the transform has returned.
    const sig::ScopedFftThreads oneThread(1);
    if (!sig::realForwardInPlace(work.get(), length, 1)) {
        return {};
    }
    return work;
}

// The magnitude layout of a transform of length values: R0 s, then |X_k| s for k = 1 .. length/2-1.
sig::FloatArray magnitudeOf(const float* spectrum, std::size_t length) {
    const std::size_t half = length / 2;
    const float s = static_cast<float>(1.0e6 / static_cast<double>(length));
    sig::FloatArray out = sig::FloatArray::uninitialized(half);
    // Value 0 keeps its sign, unlike the magnitudes after it. The Nyquist term is left out.
    out[0] = spectrum[0] * s;
    for (std::size_t k = 1; k < half; ++k) {
        const float re = spectrum[2 * k];
        const float im = spectrum[2 * k + 1];
        out[k] = std::sqrt(re * re + im * im) * s;
    }
    return out;
}

// Negative values are refused before the unsigned cast, which would turn them into huge ones. A
// window ending exactly at size is accepted.
bool covers(std::size_t size, std::int64_t start, std::int64_t count) {
    return start >= 0 && count >= 0 && static_cast<std::uint64_t>(start + count) <= size;
}

// Checks no bounds; the caller must already know that start + count lies within the array.
template <typename T>
sig::Array<T> windowCopy(const sig::Array<T>& from, std::int64_t start, std::int64_t count) {
    return sig::Array<T>::copyOf(from.data() + start, static_cast<std::size_t>(count));
}

void resetScalars(ProcessData& r) {
    r.pointCount = 0;
    r.acquiredCount = 0;
    r.bandwidth = 0.0;
    r.sweepRate = 0.0;
    r.lowFreq = 0.0;
    r.highFreq = 0.0;
    r.pretriggerDelay = 0.0;
    r.relativeX = 0.0;
    r.secondOrderPhase = 0.0;
    r.firstOrderPhase = 0.0;
    r.zeroOrderPhase = 0.0;
    r.hzppt = 0.0;
    r.noiseWidth = 0.0;
    r.dataStorageMode = kProcessDataStorageMode;
    r.noiseLevel = kProcessDataNoiseLevel;
    r.rephased = 0;
    r.phased = 0;
}

} // namespace

int SetZoomSpace(ProcessData* record) {
    ZoomWindow w;
    const double factor = record->harmonic == 1 ? 3.0 : 1.0;
    if (!zoomWindowFor(*record, record->pointCount, factor, w)) {
        return -1;
    }
    // The limits are not swapped, so another call on the same record negates again and restores
    // the sign. Adding or removing a call therefore changes the sign that later steps see.
    if (w.reversed) {
        record->sweepRate = -record->sweepRate;
    }
    record->zoomStart = w.start;
    record->zoomEnd = w.end;
    // Both ends count: points 20 to 40 are 21 values.
    record->zoomCount = static_cast<std::int64_t>(w.end) - w.start + 1;
    record->hzppt = record->bandwidth / record->pointCount;
    return 0;
}

int SetZoomSpaceMagnitude(ProcessData* record) {
    ZoomWindow w;
    if (!zoomWindowFor(*record, record->fftCount, 1.0, w)) {
        return -1;
    }
    if (w.reversed) {
        record->sweepRate = -record->sweepRate;
    }
    record->magZoomStart = w.start;
    // Overwrites the count SetZoomSpace may have left, while zoomStart keeps its old value.
    record->zoomCount = static_cast<std::int64_t>(w.end) - w.start + 1;
    return 0;
}

int InitializeProcessDataThreaded(ProcessData* record) {
    resetScalars(*record);
    return 0;
}

int InitializeProcessData(ProcessData* record) {
    resetScalars(*record);
    record->path.clear();
    return 0;
}

int CleanupProcessDataMemoryThreaded(ProcessData* record) {
    CleanupProcessDataMemory(record);
    record->phaseFull32.reset();
    record->phaseZoom32.reset();
    record->absorptionZoom.reset();
    record->truncMagnitude.reset();
    return 0;
}

int CleanupProcessDataMemory(ProcessData* record) {
    ProcessData& r = *record;
    for (sig::FloatArray* a : {&r.rawTransient, &r.workTransient, &r.zoomMagnitude, &r.fftRe, &r.fftIm,
                               &r.zoomRe, &r.zoomIm, &r.absorption, &r.rephasedFull, &r.rephasedZoom}) {
        a->reset();
    }
    r.phaseFull.reset();
    r.phaseZoom.reset();
    r.rephaseDTerms.reset();
    r.rephaseStarts.reset();
    r.rephaseEnds.reset();
    r.path.clear();
    return 0;
}

int CopyMagDataToZoomArr(ProcessData* record) {
    // The window is clamped to fftCount points, so this size check also keeps the copy below
    // within the array.
    if (record->fftCount < 1 || record->workTransient.size() < static_cast<std::size_t>(record->fftCount)) {
        return -1;
    }
    if (SetZoomSpaceMagnitude(record) != 0) {
        record->workTransient.reset();
        return -1;
    }
    record->zoomMagnitude = windowCopy(record->workTransient, record->magZoomStart, record->zoomCount);
    record->workTransient.reset();
    return 0;
}

int MagnitudeCalculate(ProcessData* record) {
    const std::int32_t n = record->fftCount;
    if (n < 2 || record->workTransient.size() < static_cast<std::size_t>(n)) {
        return -1;
    }
    std::size_t length = 0;
    sig::AlignedFloats work = realTransformOf(record->workTransient.data(), n, length);
    // The transform has its own buffer, so the input is let go before the magnitude array is
    // allocated, and also when the transform failed.
    record->workTransient.reset();
    if (!work) {
        return -1;
    }
    record->workTransient = magnitudeOf(work.get(), length);
    work.reset();
    // Must precede the zoom copy, which divides the bandwidth by fftCount: 4096 samples leave 2048
    // values.
    record->fftCount = static_cast<std::int32_t>(length / 2);
    return CopyMagDataToZoomArr(record);
}

namespace {

// The real transform of the record's raw transient (its pointCount points), which it then
// lets go; empty (the transient kept) when the record holds fewer than two points or the
// transform fails. length is the transform length.
sig::AlignedFloats transformRawTransient(ProcessData* record, std::size_t& length) {
    const std::int32_t n = record->pointCount;
    if (n < 2 || record->rawTransient.size() < static_cast<std::size_t>(n)) {
        return {};
    }
    sig::AlignedFloats work = realTransformOf(record->rawTransient.data(), n, length);
    // Released only on success, so after a failure the record still holds its transient and
    // pointCount.
    if (work) {
        record->rawTransient.reset();
    }
    return work;
}

} // namespace

int Fourier_Transform_RP(ProcessData* record) {
    std::size_t length = 0;
    sig::AlignedFloats work = transformRawTransient(record, length);
    if (!work) {
        return -1;
    }
    // The array now holds a spectrum, so a second call would transform that instead of a
    // transient.
    record->rawTransient = magnitudeOf(work.get(), length);
    record->pointCount = static_cast<std::int32_t>(length / 2);
    return 0;
}

int Fourier_Transform_Phased_RP(ProcessData* record) {
    std::size_t length = 0;
    sig::AlignedFloats work = transformRawTransient(record, length);
    if (!work) {
        return -1;
    }
    const std::size_t m = length / 2;
    record->pointCount = static_cast<std::int32_t>(m);
    record->hzppt = record->bandwidth / static_cast<double>(m);
    // Equals 10^6 / length, the scale magnitudeOf uses: for m = 512 both give 976.5625.
    const float s = static_cast<float>(500000.0 / static_cast<double>(m));
    sig::FloatArray re = sig::FloatArray::uninitialized(m);
    sig::FloatArray im = sig::FloatArray::uninitialized(m);
    const float* x = work.get();
    // Bin 0 of a real transform has no imaginary part, which frees im[0] for the Nyquist term.
    // Code that treats im[0] as an ordinary imaginary value would be misled.
    re[0] = x[0] * s;
    im[0] = x[length] * s; // the Nyquist term R(n/2)
    for (std::size_t k = 1; k < m; ++k) {
        re[k] = x[2 * k] * s;
        im[k] = x[2 * k + 1] * s;
    }
    record->fftRe = re;
    record->fftIm = im;
    return 0;
}

int CopyAbsDatatoZoomArr(ProcessData* record) {
    // A negative count becomes 0 here, since converting it to size_t would give a huge size.
    const std::size_t m = record->pointCount > 0 ? static_cast<std::size_t>(record->pointCount) : 0;
    if (m == 0 || record->fftRe.size() < m || record->fftIm.size() < m) {
        return -1;
    }
    // Comes after the array checks, so a record without spectra does not get its sweep rate
    // negated.
    if (SetZoomSpace(record) != 0) {
        return -1;
    }
    record->zoomRe = windowCopy(record->fftRe, record->zoomStart, record->zoomCount);
    record->zoomIm = windowCopy(record->fftIm, record->zoomStart, record->zoomCount);
    return 0;
}

int CopyPhaseDataToZoomArr64f(ProcessData* record) {
    // The window comes from an earlier setter and phaseFull has a length of its own, so the fit is
    // checked here.
    if (record->zoomCount < 1 || !covers(record->phaseFull.size(), record->zoomStart, record->zoomCount)) {
        return -1;
    }
    record->phaseZoom = windowCopy(record->phaseFull, record->zoomStart, record->zoomCount);
    return 0;
}

int TransformAbsData(ProcessData* record) {
    if (Fourier_Transform_Phased_RP(record) != 0) {
        return -1;
    }
    // If this step returns -1, the transient has already become fftRe and fftIm and pointCount is
    // already the spectrum length.
    return CopyAbsDatatoZoomArr(record);
}
