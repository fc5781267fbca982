/*
 * Turns arrays of frequencies into m/z values, one element at a time, by the law that the record's
 * calibration type selects. The type is tested once, outside the loops, and each element is read
 * before its own result is written, which is what lets the conversion run in place.
 */
#include "scriptview/frequency_mass.h"

#include "spectrum/calibration_law.h"

#include <cmath>

namespace {

// Below this magnitude the third term of the Bruker law counts as absent.
constexpr double kBrukerThirdTermFloor = 0.001;

// Zero and NaN both fail the comparison, so they pass through unchanged.
double clampNegative(double mz) {
    return mz < 0.0 ? kNegativeMzSentinel : mz;
}

// The minus-sign root of (B - f) m^2 + A m + C = 0.
double quadraticMass(double a, double b, double c, double f) {
    return (-a - std::sqrt(a * a - 4.0 * c * (b - f))) / (2.0 * (b - f));
}

} // namespace

void Freq_tomass(const double* freq, double* mz, int count, SpectrumRecord record) {
    if (count <= 0 || !freq || !mz)
        return;
    const double a = record.calA;
    const double b = record.calB;
    const double c = record.calC;
    const double v = std::fabs(record.trapVoltage);
    switch (record.calType) {
    case kCalTwoTerm:
    case kCalWalking:
        if (record.fileType != kFileTypeBruker) {
            for (int i = 0; i < count; ++i)
                mz[i] = clampNegative(twoTermMass(a, b, v, freq[i]));
        } else if (std::fabs(c) < kBrukerThirdTermFloor) {
            for (int i = 0; i < count; ++i)
                mz[i] = a / (freq[i] + b);
        } else {
            for (int i = 0; i < count; ++i) {
                const double f = freq[i];
                // quadRoot picks the other root of the same equation: with A = 3, C = -2 and B - f
                // = -1 the plus sign gives 1 and the minus sign gives 2.
                mz[i] = record.quadRoot ? (std::sqrt(a * a - 4.0 * c * (b - f)) - a) / (2.0 * (b - f))
                                        : quadraticMass(a, b, c, f);
            }
        }
        break;
    case kCalQuadratic:
        for (int i = 0; i < count; ++i)
            mz[i] = quadraticMass(a, b, c, freq[i]);
        break;
    case kCalThreeTerm:
        for (int i = 0; i < count; ++i) {
            const double f = freq[i];
            mz[i] = clampNegative(a + b / f + c * v / (f * f));
        }
        break;
    default:
        // No calibration (types 2 and 5): the output keeps what it held.
        break;
    }
}
