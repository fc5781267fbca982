/*
 * Removes constant offsets from transients and rolling baselines from spectra. Two functions
 * centre rawTransient in place and leave a centred copy in workTransient. The other four hand one
 * of the record's spectra and a set of parameters to a shared routine, which corrects the spectrum
 * in place and may then copy out its zoom window. Every check precedes the first write, so a -1
 * leaves the record untouched.
 */
#include "transform/record_baseline.h"

#include "transform/baseline_roll.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

// Mean of count values, summed in double, as the single-precision value subtracted.
float meanOf(const float* x, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += x[i];
    }
    // An empty range gives 0, which avoids a division by zero and makes the subtraction harmless.
    return count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
}

void subtract(float* x, std::size_t count, float value) {
    for (std::size_t i = 0; i < count; ++i) {
        x[i] -= value;
    }
}

struct BaselineVariant {
    double scaler = 0.0; // threshold = scaler x noiseWidth + noiseLevel
    RollPrecision baseline = RollPrecision::Float;
    RollPrecision sum = RollPrecision::Double;
    // A half width of 21 means a running mean over 2 x 21 + 1 = 43 points; 0 means no mean.
    int smoothHalfWidth = 0;
    std::optional<double> clamp;
};

// None also lifts the requirement that the zoom window fit inside the spectrum.
enum class ZoomCopy { None, Rephased, Absorption };

int removeBaseline(ProcessData& r, sig::FloatArray& spectrum, const BaselineVariant& v, ZoomCopy copy) {
    const std::int32_t n = r.pointCount;
    if (n < 1 || spectrum.size() < static_cast<std::size_t>(n)) {
        return -1;
    }
    // The sum is formed in 64 bits so that a large start and count cannot wrap round and appear to
    // fit.
    const bool fits = r.zoomStart >= 0 && r.zoomCount >= 0 &&
                      static_cast<std::int64_t>(r.zoomStart) + r.zoomCount <= static_cast<std::int64_t>(n);
    if (copy != ZoomCopy::None && !fits) {
        return -1;
    }
    BaselineRollOptions options;
    // Scaler 3, noiseWidth 10 and noiseLevel 50 give a threshold of 80.
    options.threshold = v.scaler * r.noiseWidth + r.noiseLevel;
    options.neighbourRatioLimit = 2.0;
    options.fillGaps = true;
    options.smoothHalfWidth = v.smoothHalfWidth;
    options.baselinePrecision = v.baseline;
    options.sumPrecision = v.sum;
    options.lowerClamp = v.clamp;
    options.includeEnds = false;
    correctBaselineRoll(spectrum.data(), n, options);
    // Copied after the correction, so the zoom array holds corrected values: zoomStart 100 and
    // zoomCount 50 take points 100 to 149.
    if (copy != ZoomCopy::None) {
        sig::FloatArray zoom =
            sig::FloatArray::copyOf(spectrum.data() + r.zoomStart, static_cast<std::size_t>(r.zoomCount));
        (copy == ZoomCopy::Rephased ? r.rephasedZoom : r.absorptionZoom) = zoom;
    }
    return 0;
}

} // namespace

int BaselineCorrectMagnitude(ProcessData* record) {
    const std::int32_t n = record->pointCount;
    if (n < kMagnitudeMinimumPoints || record->rawTransient.size() < static_cast<std::size_t>(n)) {
        return -1;
    }
    const std::size_t count = static_cast<std::size_t>(n);
    record->fftCount = n;
    // The copy is taken before rawTransient is centred; each array then loses its own mean once.
    record->workTransient = sig::FloatArray::copyOf(record->rawTransient.data(), count);
    subtract(record->workTransient.data(), count, meanOf(record->workTransient.data(), count));
    subtract(record->rawTransient.data(), count, meanOf(record->rawTransient.data(), count));
    return 0;
}

int RemoveDCOffset_MagnitudeandAbsorbance(ProcessData* record) {
    const std::int32_t total = record->pointCount;
    if (total < kMagnitudeMinimumPoints || record->rawTransient.size() < static_cast<std::size_t>(total)) {
        return -1;
    }
    const std::int32_t acquired = record->acquiredCount;
    // With 4096 points of which 3000 were acquired, only the first 3000 are averaged and centred.
    // The other 1096 become zeros in workTransient and keep their values in rawTransient. A count
    // that is zero, negative or not below the total selects all points.
    const std::size_t n = static_cast<std::size_t>(acquired > 0 && acquired < total ? acquired : total);
    record->fftCount = total;
    float* raw = record->rawTransient.data();
    subtract(raw, n, meanOf(raw, n));
    sig::FloatArray work = sig::FloatArray::zeros(static_cast<std::size_t>(total));
    std::copy(raw, raw + n, work.data());
    record->workTransient = work;
    return 0;
}

int BaseLineRemoveZoomRephaseThreaded(ProcessData* record) {
    return removeBaseline(*record, record->rephasedFull,
                          {record->baselineScaler, RollPrecision::Float, RollPrecision::Double, 21, -15000.0},
                          ZoomCopy::Rephased);
}

int BaseLineRemoveZoomRephase(ProcessData* record) {
    return removeBaseline(*record, record->rephasedFull,
                          {3.0, RollPrecision::Double, RollPrecision::Double, 0, std::nullopt},
                          ZoomCopy::Rephased);
}

int BaseLineRemoveZoomPhase(ProcessData* record) {
    return removeBaseline(*record, record->absorption,
                          {6.0, RollPrecision::Double, RollPrecision::Double, 10, -15000.0},
                          ZoomCopy::Absorption);
}

int CorrectRoll33(ProcessData* record) {
    // rephasedZoom is not refreshed here and keeps what it held before the correction.
    return removeBaseline(*record, record->rephasedFull,
                          {record->baselineScaler, RollPrecision::Float, RollPrecision::Float, 10, -150000.0},
                          ZoomCopy::None);
}
