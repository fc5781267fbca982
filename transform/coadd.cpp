/*
 * Arithmetic on records the caller owns: a file is checked against the sum, weighted by its scan
 * count and added in float, and a finished sum can be scaled in place. No sample array is resized
 * here.
 */
#include "transform/coadd.h"

#include <algorithm>
#include <cstddef>

#include "platform/os/c_locale.h"

std::string coAddComment(int filesAdded) {
    return os::formatC("Sum of %i Files", filesAdded);
}

bool canAddToSum(const SpectrumRecord& sum, const SpectrumRecord& file) {
    const std::int32_t n = sum.pointCount;
    // n > 0 is tested first, so a negative count never reaches the casts, where it would become a
    // huge size.
    return n > 0 && file.pointCount == n && sum.samples.size() >= static_cast<std::size_t>(n) &&
           file.samples.size() >= static_cast<std::size_t>(n) && file.domain == sum.domain &&
           file.phased == sum.phased;
}

double scanWeight(const SpectrumRecord& record) {
    return record.expcount > 0 ? static_cast<double>(record.expcount) : 1.0;
}

void scaleSamples(SpectrumRecord& record, float factor) {
    const std::size_t n = std::min(record.samples.size(),
                                   static_cast<std::size_t>(record.pointCount > 0 ? record.pointCount : 0));
    float* s = record.samples.data();
    for (std::size_t i = 0; i < n; ++i)
        s[i] *= factor;
}

void addScaledSamples(SpectrumRecord& sum, const SpectrumRecord& file, float factor) {
    // A mismatch returns with the sum unchanged and unreported, so callers that count files need
    // canAddToSum themselves.
    if (!canAddToSum(sum, file))
        return;
    const std::size_t n = static_cast<std::size_t>(sum.pointCount);
    float* s = sum.samples.data();
    const float* x = file.samples.data();
    for (std::size_t i = 0; i < n; ++i)
        s[i] += factor * x[i];
}
