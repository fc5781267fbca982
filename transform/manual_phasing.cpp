/*
 * Turns one set of panel settings into traces. PhaseCurve freezes the settings and the constants
 * derived from them, manualPhaseWindow decides which points count, and manualPhaseTraces runs the
 * curve over that window in parallel parts. manualPhaseAt goes through the same PhaseCurve, so a
 * single queried point agrees with the full pass. The trace and digit helpers at the end do not
 * use the curve.
 */
#include "transform/manual_phasing.h"

#include "platform/signal/array.h"
#include "platform/threads/parallel_ranges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Points below which a recalculation stays on one thread.
constexpr std::size_t kMinimumPart = 1u << 15;

// The terms of one recalculation with the per-point constants worked out once.
struct PhaseCurve {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double i0 = 0.0;
    double h = 0.0;
    double tf = 0.0;
    double f0 = 0.0;
    int mode = 0;

    PhaseCurve(const ManualPhaseSettings& s, double bandwidth, std::size_t pointCount)
        : a(s.secondOrder), b(s.firstOrder), c(s.constant), i0(static_cast<double>(s.intercept)),
          f0(s.finalFrequency), mode(s.mode) {
        // A bandwidth of 0, below 0 or NaN fails this test and leaves h and tf at 0, which avoids
        // the division. With 1,000,000 Hz over 500,000 points and the delay flag set, h is 2 Hz
        // and tf is 1e-6 s.
        if (bandwidth > 0.0 && pointCount > 0) {
            h = bandwidth / static_cast<double>(pointCount);
            tf = static_cast<double>(s.delayFlag) / bandwidth;
        }
    }

    double operator()(std::size_t point) const {
        const double i = static_cast<double>(point);
        double u = 0.0;
        double v = 0.0;
        switch (mode) {
        case 1:
            u = (i0 + i - tf) * h - f0;
            v = i * h;
            break;
        case 2:
            u = (i0 - i - tf) * h - f0;
            v = (i - i0) * h;
            break;
        case 3:
            u = i * h - tf - f0;
            v = i * h;
            break;
        case 4:
            u = (i - i0) * h;
            v = u;
            break;
        default:
            u = (i0 - i) * h;
            v = u;
            break;
        }
        // In modes 2 and 4 the sign change at i0 makes the first-order term -b |i - i0| h,
        // continuous through i0; the default form gives +b |i - i0| h. In modes 1 and 3 v is i h,
        // so the term jumps there from about +b i0 h to -b i0 h.
        const double sign = i < i0 ? -1.0 : 1.0;
        return a * u * u - sign * b * v + c;
    }
};

} // namespace

ManualPhaseWindow manualPhaseWindow(const ManualPhaseSettings& settings, std::size_t pointCount) {
    if (!settings.limit)
        return {0, pointCount};
    // Limits not above 0 become 0 before the cast, since a negative int turned into size_t would
    // be huge and clip to pointCount instead. With 100 points, limits -5 and 250 give [0, 100).
    const auto clip = [pointCount](int point) {
        return point <= 0 ? std::size_t{0} : std::min(pointCount, static_cast<std::size_t>(point));
    };
    const std::size_t start = clip(settings.processStart);
    const std::size_t end = clip(settings.processEnd);
    return end > start ? ManualPhaseWindow{start, end} : ManualPhaseWindow{start, start};
}

double manualPhaseAt(const ManualPhaseSettings& settings, double bandwidth, std::size_t pointCount,
                     std::size_t point) {
    return PhaseCurve(settings, bandwidth, pointCount)(point);
}

void manualPhaseTraces(const ManualPhaseSettings& settings, double bandwidth, const float* re,
                       const float* im, std::size_t pointCount, float* absorption, float* difference,
                       std::size_t differenceCount) {
    if (pointCount == 0 || !absorption)
        return;
    // A null difference counts as zero wanted values, so the differenceCount tests below also
    // guard the pointer.
    if (!difference)
        differenceCount = 0;
    differenceCount = std::min(differenceCount, pointCount);
    const ManualPhaseWindow window = manualPhaseWindow(settings, pointCount);
    const PhaseCurve curve(settings, bandwidth, pointCount);
    // Mapped in one call (huge pages where it can) rather than one fault per page as it fills.
    sig::DoubleArray curveValues = sig::DoubleArray::uninitialized(pointCount);
    double* const phase = curveValues.data();
    // The last two points keep their own phase rather than a difference.
    const std::size_t lastDifference = pointCount >= 2 ? pointCount - 2 : 0;

    // When the window misses a part, first is not below last, so the whole part is zeroed and its
    // other loops do nothing. Phase values outside the window stay uninitialized and are never
    // read.
    thr::forEachRange(pointCount, kMinimumPart, [&](std::size_t begin, std::size_t end) {
        const std::size_t first = std::max(begin, window.start);
        const std::size_t last = std::min(end, window.end);
        for (std::size_t i = begin; i < end; ++i) {
            if (i >= first && i < last)
                continue;
            absorption[i] = 0.0f;
            if (i < differenceCount)
                difference[i] = 0.0f;
        }
        for (std::size_t i = first; i < last; ++i) {
            const double p = curve(i);
            phase[i] = p;
            absorption[i] = static_cast<float>(static_cast<double>(re[i]) * std::cos(p) -
                                               static_cast<double>(im[i]) * std::sin(p));
        }
        // The neighbour of a part's last point belongs to the next part: evaluated here
        // rather than read, so that no part reads what another writes.
        const std::size_t stop = std::min(last, differenceCount);
        for (std::size_t i = first; i < stop; ++i) {
            // A window [10, 20) of 100 points gives differences at 10 to 18 and the phase itself
            // at 19.
            const bool inWindow = i + 1 < window.end && i < lastDifference;
            if (!inWindow) {
                difference[i] = static_cast<float>(phase[i]);
                continue;
            }
            const double next = i + 1 < last ? phase[i + 1] : curve(i + 1);
            difference[i] = static_cast<float>(phase[i] - next);
        }
    });
}

void negateTrace(float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // The bits go through memcpy because reading a float through an integer pointer is
        // undefined in C++.
        std::uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        bits ^= 0x80000000u;
        std::memcpy(&values[i], &bits, sizeof bits);
    }
}

void shiftTrace(float* values, std::size_t count, double shift) {
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<float>(static_cast<double>(values[i]) + shift);
}

PhaseDigits splitPhaseDigits(double value) {
    const int sign = value < 0.0 ? -1 : 1;
    // Rounding once, before the digits are separated, lets carries spread: 2.9996 becomes 3000 and
    // gives 3, 0, 0, 0. Each digit takes the sign because a whole part of 0 cannot hold it: -0.25
    // gives 0, -2, -5, 0.
    const long long thousandths = std::llround(std::fabs(value) * 1000.0);
    PhaseDigits digits;
    digits.integer = sign * static_cast<int>(thousandths / 1000);
    digits.tenths = sign * static_cast<int>(thousandths / 100 % 10);
    digits.hundredths = sign * static_cast<int>(thousandths / 10 % 10);
    digits.thousandths = sign * static_cast<int>(thousandths % 10);
    return digits;
}

double joinPhaseDigits(const PhaseDigits& digits) {
    return digits.integer + digits.tenths / 10.0 + digits.hundredths / 100.0 + digits.thousandths / 1000.0;
}
