/*
 * Edits a record's sample array: removes its mean, changes its length or clears a range. The
 * length changes work out the new count first, build a separate array through resized, and touch
 * the record once that array exists, so a failure leaves it as it was. The other edits write into
 * the existing array, bounded by heldSamples because pointCount and the array length can differ.
 */
#include "spectrum/signal_utils.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>

namespace {

// Samples that both pointCount and the array cover.
std::size_t heldSamples(const SpectrumRecord& record) {
    // A negative count cast to size_t would turn huge and let the whole array through.
    if (record.pointCount <= 0)
        return 0;
    return std::min(record.samples.size(), static_cast<std::size_t>(record.pointCount));
}

// A new zero-initialised array of `count` floats with the first samples of the record
// copied in. Empty (and `ok` false) when the allocation fails.
sig::FloatArray resized(const SpectrumRecord& record, std::int32_t count, bool& ok) {
    ok = true;
    // A count of zero is a success with an empty array, so ok stays true.
    if (count <= 0)
        return {};
    const std::size_t n = static_cast<std::size_t>(count);
    sig::FloatArray fresh;
    try {
        fresh = sig::FloatArray::uninitialized(n);
    } catch (const std::exception&) {
        ok = false;
        return {};
    }
    // Every value is written once: the held samples, then zeros.
    const std::size_t keep = std::min(heldSamples(record), n);
    std::copy(record.samples.begin(), record.samples.begin() + keep, fresh.begin());
    std::fill(fresh.begin() + keep, fresh.end(), 0.0f);
    return fresh;
}

} // namespace

void Baseline_Correct(SpectrumRecord& record) {
    // Keeps a zero-filled tail out of the mean: samples 3, 5, 0, 0 with acquiredCount 2 have mean
    // 4 and become -1, 1, 0, 0.
    const std::int32_t wanted = record.acquiredCount != 0 ? record.acquiredCount : record.pointCount;
    if (wanted <= 0)
        return;
    const std::size_t m = std::min(static_cast<std::size_t>(wanted), heldSamples(record));
    if (m == 0)
        return;
    // Mean accumulated in double, subtracted in single precision.
    double sum = 0.0;
    for (std::size_t i = 0; i < m; ++i)
        sum += record.samples[i];
    const float mean = static_cast<float>(sum / static_cast<double>(m));
    for (std::size_t i = 0; i < m; ++i)
        record.samples[i] -= mean;
}

// Integer division drops the remainder: 1001 halved three times gives 500, 250, 125.
std::int32_t truncatedCount(std::int32_t pointCount, int n) {
    std::int32_t count = pointCount;
    for (int i = 0; i < n && count != 0; ++i)
        count /= 2;
    return count;
}

int Truncate(SpectrumRecord& record, int n) {
    const std::int32_t count = truncatedCount(record.pointCount, n);
    bool ok = false;
    sig::FloatArray fresh = resized(record, count, ok);
    if (!ok)
        return -1;
    record.pointCount = count;
    record.samples = fresh;
    // The old count could exceed the shortened length; 0 stands for all points.
    record.acquiredCount = 0;
    return 0;
}

std::int64_t zeroFilledCount(std::int32_t pointCount, int n) {
    std::int64_t count = pointCount;
    for (int i = 0; i < n && count != 0; ++i) {
        count *= 2;
        // Tested after each doubling, so the 64-bit value cannot overflow: 16384 fits after 16
        // doublings (2^30) but not after 17 (2^31).
        if (count > std::numeric_limits<std::int32_t>::max() ||
            count < std::numeric_limits<std::int32_t>::min()) {
            return -1;
        }
    }
    return count;
}

int Zerofill(SpectrumRecord& record, int n) {
    const std::int64_t count = zeroFilledCount(record.pointCount, n);
    if (count < 0)
        return -1;
    bool ok = false;
    sig::FloatArray fresh = resized(record, static_cast<std::int32_t>(count), ok);
    if (!ok)
        return -1;
    record.pointCount = static_cast<std::int32_t>(count);
    record.samples = fresh;
    return 0;
}

void Zeroout(SpectrumRecord& record, double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return;
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    const double held = static_cast<double>(heldSamples(record));
    // Index range [trunc(lo), hi) clipped to [0, held).
    const double first = std::max(std::trunc(lo), 0.0);
    // Rounding up keeps the end exclusive: a = 5.7, b = 2.3 on 10 samples clears indexes 2 to 5.
    // The limits stay doubles until the test below has rejected a negative end, which must not be
    // cast to size_t.
    const double end = std::min(std::ceil(hi), held);
    if (!(first < end))
        return;
    std::fill(record.samples.begin() + static_cast<std::size_t>(first),
              record.samples.begin() + static_cast<std::size_t>(end), 0.0f);
}
