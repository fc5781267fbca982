#include "transform/split_views.h"

#include "platform/ui/popups.h"
#include "transform/apodization.h"

#include <cstddef>
#include <new>

namespace {

bool slotInUse(int slot) {
    return slot >= 0 && slot < kSpectrumSlotCount && gSpectrumSlots[static_cast<std::size_t>(slot)].inUse != 0;
}

// The first slot not in use; -1 (after the warning) when all are taken.
int firstFreeSlot() {
    for (int k = 0; k < kSpectrumSlotCount; ++k) {
        if (gSpectrumSlots[static_cast<std::size_t>(k)].inUse == 0) {
            return k;
        }
    }
    ui::messagePopup(kSplitWarningTitle, kSplitWarningText);
    return -1;
}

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

} // namespace

int splitQuadratureSpectrum(int current) {
    if (!slotInUse(current)) {
        return -1;
    }
    const int k = firstFreeSlot();
    if (k < 0) {
        return -1;
    }
    SpectrumRecord& c = gSpectrumSlots[static_cast<std::size_t>(current)].spectrum;
    const std::int32_t m = c.pointCount > 0 ? c.pointCount / 2 : 0;
    const std::int64_t q = m;
    bool okPositive = false, okNegative = false;
    sig::FloatArray lower = gather(c, q, -1, static_cast<std::size_t>(m), okPositive);
    sig::FloatArray upper = gather(c, q, 1, static_cast<std::size_t>(m), okNegative);
    if (!okPositive || !okNegative) {
        return -1;
    }

    SpectrumRecord& fresh = gSpectrumSlots[static_cast<std::size_t>(k)].spectrum;
    fresh = SpectrumRecord{};
    const double bandwidth = c.bandwidth / 2.0;
    for (SpectrumRecord* r : {&c, &fresh}) {
        r->domain = kDomainFrequency;
        r->pointCount = m;
        r->bandwidth = bandwidth;
        r->detectMode = 0;
    }
    copyCalibration(c, fresh);
    fresh.path = c.path + "--Negative Ions";
    c.path += "--Positive Ions";
    c.samples = lower;
    fresh.samples = upper;
    return k;
}

int splitComplexTransient(int current) {
    if (!slotInUse(current)) {
        return -1;
    }
    SpectrumRecord& c = gSpectrumSlots[static_cast<std::size_t>(current)].spectrum;
    if (c.domain != kDomainTransient || c.detectMode != 2) {
        ui::messagePopup(kSplitComplexErrorTitle, kSplitComplexErrorText);
        return -1;
    }
    const int k = firstFreeSlot();
    if (k < 0) {
        return -1;
    }
    const std::int32_t m = c.pointCount > 0 ? c.pointCount / 2 : 0;
    bool okReal = false, okImaginary = false;
    sig::FloatArray real = gather(c, 0, 2, static_cast<std::size_t>(m), okReal);
    sig::FloatArray imaginary = gather(c, 1, 2, static_cast<std::size_t>(m), okImaginary);
    if (!okReal || !okImaginary) {
        return -1;
    }

    SpectrumRecord& fresh = gSpectrumSlots[static_cast<std::size_t>(k)].spectrum;
    fresh = SpectrumRecord{};
    const double bandwidth = c.bandwidth / 2.0;
    const std::int32_t mode = c.referenceFrequency != 0.0 ? 1 : 0;
    for (SpectrumRecord* r : {&c, &fresh}) {
        r->domain = kDomainTransient;
        r->pointCount = m;
        r->bandwidth = bandwidth;
        r->detectMode = mode;
    }
    fresh.referenceFrequency = c.referenceFrequency;
    copyCalibration(c, fresh);
    fresh.path = c.path + "--imaginary part";
    c.path += "--real part";
    c.samples = real;
    fresh.samples = imaginary;
    return k;
}
