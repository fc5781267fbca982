/*
 * Estimates noise from a record's zoomed magnitudes and computes magnitudes from its real and
 * imaginary parts, each only after checking that the arrays hold the stated count.
 */
#include "peaks/magnitude_noise.h"

#include "peaks/noise.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// The positive test comes first so that a negative count is not turned into a huge unsigned one;
// the upper limit lets the count fit an int.
bool holds(std::size_t size, std::int64_t count) {
    return count > 0 && count <= INT32_MAX && static_cast<std::uint64_t>(count) <= size;
}

} // namespace

int FindMagnitudeNoiseThreaded_RP(ProcessData* record) {
    if (!holds(record->zoomMagnitude.size(), record->zoomCount)) {
        return -1;
    }
    double width = 0.0;
    record->noiseLevel =
        CalculateThrashNoise_RP(record->zoomMagnitude.data(), static_cast<int>(record->zoomCount), &width);
    record->noiseWidth = width;
    record->zoomMagnitude.reset();
    return 0;
}

int CalculateTruncMagnitudeSpectrum(ProcessData* record) {
    const std::int64_t count = record->zoomCount;
    if (!holds(record->zoomRe.size(), count) || !holds(record->zoomIm.size(), count)) {
        return -1;
    }
    const std::size_t n = static_cast<std::size_t>(count);
    // Uninitialized storage will do because the loop writes all n values.
    sig::FloatArray out = sig::FloatArray::uninitialized(n);
    const float* re = record->zoomRe.data();
    const float* im = record->zoomIm.data();
    for (std::size_t k = 0; k < n; ++k) {
        out[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    }
    record->truncMagnitude = out;
    return 0;
}
