#include "transform/split_views.h"

#include "transform/apodization.h"

#include <cstddef>
#include <new>

namespace {

// m values with value i = source[first + step * i] where it exists, 0 elsewhere. Empty when
// the memory cannot be had.
sig::FloatArray gather(const SpectrumRecord& source, std::int64_t first, std::int64_t step, std::size_t m,
                       bool& ok) {
    ok = true;
    sig::FloatArray out;
    try {
        out = sig::FloatArray::uninitialized(m);
    } catch (const std::exception&) {
        ok = false;
        return out;
    }
    const std::int64_t held = static_cast<std::int64_t>(heldSampleCount(source));
    for (std::size_t i = 0; i < m; ++i) {
        const std::int64_t at = first + step * static_cast<std::int64_t>(i);
        out[i] = at >= 0 && at < held ? source.samples[static_cast<std::size_t>(at)] : 0.0f;
    }
    return out;
}

void copyCalibration(const SpectrumRecord& from, SpectrumRecord& to) {
    to.calType = from.calType;
    to.calA = from.calA;
    to.calB = from.calB;
    to.calC = from.calC;
    to.calD = from.calD;
    to.calE = from.calE;
    to.trapVoltage = from.trapVoltage;
}

// One of the two records a split leaves: what its path gets appended and its values.
struct Half {
    const char* suffix;
    sig::FloatArray samples;
};

// Fills the current record c and the free slot's record `fresh` (cleared first) with their
// halves: both get the domain, m points, half the bandwidth and the detect mode; fresh gets
// c's calibration (read before c's path changes).
void storeHalves(SpectrumRecord& c, SpectrumRecord& fresh, std::int32_t domain, std::int32_t m,
                 std::int32_t detectMode, Half kept, Half added) {
    fresh = SpectrumRecord{};
    const double bandwidth = c.bandwidth / 2.0;
    for (SpectrumRecord* r : {&c, &fresh}) {
        r->domain = domain;
        r->pointCount = m;
        r->bandwidth = bandwidth;
        r->detectMode = detectMode;
    }
    copyCalibration(c, fresh);
    fresh.path = c.path + added.suffix;
    c.path += kept.suffix;
    c.samples = kept.samples;
    fresh.samples = added.samples;
}

} // namespace

bool splitQuadratureRecord(SpectrumRecord& c, SpectrumRecord& fresh) {
    const std::int32_t m = c.pointCount > 0 ? c.pointCount / 2 : 0;
    const std::int64_t q = m;
    bool okPositive = false, okNegative = false;
    sig::FloatArray lower = gather(c, q, -1, static_cast<std::size_t>(m), okPositive);
    sig::FloatArray upper = gather(c, q, 1, static_cast<std::size_t>(m), okNegative);
    if (!okPositive || !okNegative) {
        return false;
    }

    storeHalves(c, fresh, kDomainFrequency, m, 0, {"--Positive Ions", lower}, {"--Negative Ions", upper});
    return true;
}

bool isSplittableComplexTransient(const SpectrumRecord& record) {
    return record.domain == kDomainTransient && record.detectMode == 2;
}

bool splitComplexRecord(SpectrumRecord& c, SpectrumRecord& fresh) {
    const std::int32_t m = c.pointCount > 0 ? c.pointCount / 2 : 0;
    bool okReal = false, okImaginary = false;
    sig::FloatArray real = gather(c, 0, 2, static_cast<std::size_t>(m), okReal);
    sig::FloatArray imaginary = gather(c, 1, 2, static_cast<std::size_t>(m), okImaginary);
    if (!okReal || !okImaginary) {
        return false;
    }

    storeHalves(c, fresh, kDomainTransient, m, c.referenceFrequency != 0.0 ? 1 : 0, {"--real part", real},
                {"--imaginary part", imaginary});
    fresh.referenceFrequency = c.referenceFrequency;
    return true;
}
