#include "spectrum/calibration_law.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Placeholder that walking tables read from files carry in place of the calibrant m/z.
constexpr double kNoCalibrantMz = 1.0;
// Lowest frequency that any walking region holds (exclusive).
constexpr double kWalkingFloorHz = 0.1;

// The detect-mode step between point and frequency. Modes outside 0-3 have no relation
// of their own and are treated as direct mode (0).
struct FrequencyAxis {
    double h;     // Hz per point
    double fref;  // reference frequency
    double bw;    // bandwidth
    int mode;
};

FrequencyAxis axisOf(const SpectrumRecord& record) {
    FrequencyAxis axis;
    axis.h = record.bandwidth / record.pointCount;
    axis.fref = record.referenceFrequency;
    axis.bw = record.bandwidth;
    axis.mode = (record.detectMode >= 0 && record.detectMode <= 3) ? record.detectMode : 0;
    return axis;
}

double pointToFrequency(double p, const FrequencyAxis& axis) {
    switch (axis.mode) {
    case 1:
        return axis.fref + p * axis.h;
    case 2:
        return axis.fref - axis.bw / 2 + p * axis.h;
    case 3:
        return axis.fref - p * axis.h;
    default:
        return p * axis.h;
    }
}

double frequencyToPoint(double f, const FrequencyAxis& axis) {
    switch (axis.mode) {
    case 1:
        return (f - axis.fref) / axis.h;
    case 2:
        return (f - axis.fref + axis.bw / 2) / axis.h;
    case 3:
        return (axis.fref - f) / axis.h;
    default:
        return f / axis.h;
    }
}

// Applies law(frequency) to every point, with the detect mode decided once per array.
template <typename Law>
void convertPoints(const double* points, double* out, int count, const FrequencyAxis& axis, Law law) {
    const double h = axis.h;
    const double fref = axis.fref;
    switch (axis.mode) {
    case 1:
        for (int i = 0; i < count; ++i) out[i] = law(fref + points[i] * h);
        break;
    case 2: {
        const double low = fref - axis.bw / 2;
        for (int i = 0; i < count; ++i) out[i] = law(low + points[i] * h);
        break;
    }
    case 3:
        for (int i = 0; i < count; ++i) out[i] = law(fref - points[i] * h);
        break;
    default:
        for (int i = 0; i < count; ++i) out[i] = law(points[i] * h);
        break;
    }
}

// Applies law(m/z) -> frequency to every value and turns the frequencies into points.
template <typename Law>
void convertMasses(const double* mz, double* out, int count, const FrequencyAxis& axis, Law law) {
    for (int i = 0; i < count; ++i) out[i] = frequencyToPoint(law(mz[i]), axis);
}

// ---- Frequency -> m/z

double twoTerm(double f, double a, double bv) { return a / f + bv / (f * f); }

double threeTerm(double f, double a, double b, double cv) { return a + b / f + cv / (f * f); }

// The minus-sign root of (B - f) m^2 + A m + C = 0 (quadratic and Bruker quadratic forms).
double quadraticRoot(double f, double a, double b, double c) {
    return (-a - std::sqrt(a * a - 4 * c * (b - f))) / (2 * (b - f));
}

double brukerSimple(double f, double a, double b) { return a / (f + b); }

double clampNegative(double m) { return m < 0.0 ? kNegativeMzSentinel : m; }

// ---- m/z -> frequency

double twoTermInverse(double m, double a, double b, double v) {
    return (a + std::sqrt(std::max(0.0, a * a + 4 * m * v * b))) / (2 * m);
}

double threeTermInverse(double m, double a, double b, double c, double v) {
    return (b + std::sqrt(std::max(0.0, b * b + 4 * (m - a) * v * c))) / (2 * (m - a));
}

double quadraticInverse(double m, double a, double b, double c) { return a / m + b + c / (m * m); }

double brukerSimpleInverse(double m, double a, double b) { return a / m - b; }

// The Bruker forms replace types 0 and 4 of a record read from a Bruker folder. Whether
// the third term counts differs per operation, as does the clamping: only SPt_tomass
// turns a negative Bruker m/z into the sentinel.
bool usesBrukerForm(const SpectrumRecord& record) {
    return record.fileType == kFileTypeBruker &&
           (record.calType == kCalTwoTerm || record.calType == kCalWalking);
}

// Points -> m/z by the global two-term law (with the negative-m/z sentinel), or by the
// Bruker form when `brukerForm` is set.
void pointsToMassTwoTerm(const double* points, double* mz, int count, const SpectrumRecord& record,
                         bool brukerForm) {
    const FrequencyAxis axis = axisOf(record);
    const double a = record.calA;
    const double b = record.calB;
    const double c = record.calC;
    if (brukerForm) {
        convertPoints(points, mz, count, axis, [=](double f) {
            return std::fabs(c) < 1e-7 ? brukerSimple(f, a, b) : quadraticRoot(f, a, b, c);
        });
        return;
    }
    const double bv = b * std::fabs(record.trapVoltage);
    convertPoints(points, mz, count, axis, [=](double f) { return clampNegative(twoTerm(f, a, bv)); });
}

// Number of walking regions that the table really holds.
int usableRegionCount(const SpectrumRecord& record) {
    if (record.walkRegionCount <= 0) return 0;
    const std::size_t held = record.walkRegions.size();
    return static_cast<std::size_t>(record.walkRegionCount) < held ? record.walkRegionCount
                                                                    : static_cast<int>(held);
}

double regionLaw(const WalkingCalRegion& region, double f, double v) {
    return (region.termB * v / f + region.termA) / f;
}

// A calibrant hit returns the calibrant's theoretical m/z. Tables read from files carry
// the placeholder 1.0 there; for them the region law gives the calibrant's m/z instead.
double calibrantHit(const WalkingCalRegion& region, double calibrantMz, double f, double v) {
    return calibrantMz != kNoCalibrantMz ? calibrantMz : regionLaw(region, f, v);
}

// Two-term walking: exact calibrant frequencies, then the open spans, in table order.
double walkingTwoTerms(double f, const WalkingCalRegion* regions, int n, double v) {
    if (!(f > kWalkingFloorHz)) return f;
    for (int k = 0; k < n; ++k) {
        const WalkingCalRegion& region = regions[k];
        if (std::fabs(region.freq1 - f) < 1e-7) return calibrantHit(region, region.mz1, f, v);
        if (std::fabs(region.freq2 - f) < 1e-6) return calibrantHit(region, region.mz2, f, v);
        const bool aboveLower = (k == n - 1) ? f > kWalkingFloorHz : f > region.freq2;
        const bool belowUpper = (k == 0) ? true : f < region.freq1;
        if (aboveLower && belowUpper) return regionLaw(region, f, v);
    }
    return f;
}

// Any other term count: the first region whose span holds f, ends included.
double walkingInclusive(double f, const WalkingCalRegion* regions, int n, double v) {
    if (!(f > kWalkingFloorHz)) return f;
    for (int k = 0; k < n; ++k) {
        const WalkingCalRegion& region = regions[k];
        const bool aboveLower = (k == n - 1) ? f > kWalkingFloorHz : f >= region.freq2;
        const bool belowUpper = (k == 0) ? true : f <= region.freq1;
        if (aboveLower && belowUpper) return regionLaw(region, f, v);
    }
    return f;
}

} // namespace

void Pt_tofreq(const double* points, double* frequencies, int count, const SpectrumRecord& record) {
    const FrequencyAxis axis = axisOf(record);
    convertPoints(points, frequencies, count, axis, [](double f) { return f; });
}

void Freq_topt(const double* frequencies, double* points, int count, const SpectrumRecord& record) {
    const FrequencyAxis axis = axisOf(record);
    convertMasses(frequencies, points, count, axis, [](double f) { return f; });
}

double SPt_tofreq(int point, const SpectrumRecord& record) {
    if (record.detectMode != 0) return -1.0;
    return point * (record.bandwidth / record.pointCount);
}

void Pt_tomass(const double* points, double* mz, int count, const SpectrumRecord& record) {
    if (count <= 0) return;
    if (usesBrukerForm(record)) {
        pointsToMassTwoTerm(points, mz, count, record, true);
        return;
    }
    const FrequencyAxis axis = axisOf(record);
    const double a = record.calA;
    const double b = record.calB;
    const double c = record.calC;
    const double v = std::fabs(record.trapVoltage);
    switch (record.calType) {
    case kCalWalking:
        Pt_tomass_walking(points, mz, count, record);
        break;
    case kCalQuadratic:
        convertPoints(points, mz, count, axis, [=](double f) { return quadraticRoot(f, a, b, c); });
        break;
    case kCalNone:
        convertPoints(points, mz, count, axis, [](double f) { return f; });
        break;
    case kCalThreeTerm: {
        const double cv = c * v;
        convertPoints(points, mz, count, axis, [=](double f) { return clampNegative(threeTerm(f, a, b, cv)); });
        break;
    }
    default:  // two-term; types 5 and outside 0-5 have no rule of their own and take the two-term law
        pointsToMassTwoTerm(points, mz, count, record, false);
        break;
    }
}

void Pt_tomass_walking(const double* points, double* mz, int count, const SpectrumRecord& record) {
    if (count <= 0) return;
    const int n = usableRegionCount(record);
    if (n == 0) {  // converted as the array conversion converts type 0
        pointsToMassTwoTerm(points, mz, count, record, record.fileType == kFileTypeBruker);
        return;
    }
    const WalkingCalRegion* regions = record.walkRegions.data();
    const double h = record.bandwidth / record.pointCount;  // the walking law ignores the detect mode
    const double v = std::fabs(record.trapVoltage);
    if (record.walkTerms == 2) {
        for (int i = 0; i < count; ++i) mz[i] = walkingTwoTerms(points[i] * h, regions, n, v);
        return;
    }
    const long long listed = std::clamp(static_cast<long long>(record.walkRegionCount) + 2 - record.walkTerms,
                                        0LL, static_cast<long long>(n));
    for (int k = 0; k < static_cast<int>(listed); ++k) {
        std::printf("A%i = %f, B%i = %f, startfreq[%i] = %f, endfreq[%i] = %f\n", k, regions[k].termA, k,
                    regions[k].termB, k, regions[k].freq1, k, regions[k].freq2);
    }
    for (int i = 0; i < count; ++i) mz[i] = walkingInclusive(points[i] * h, regions, n, v);
}

void Mass_topt(const double* mz, double* points, int count, const SpectrumRecord& record) {
    if (count <= 0) return;
    const FrequencyAxis axis = axisOf(record);
    const double a = record.calA;
    const double b = record.calB;
    const double c = record.calC;
    const double v = std::fabs(record.trapVoltage);
    if (usesBrukerForm(record)) {
        convertMasses(mz, points, count, axis, [=](double m) {
            return std::fabs(c) < 1e-6 ? brukerSimpleInverse(m, a, b) : quadraticInverse(m, a, b, c);
        });
        return;
    }
    switch (record.calType) {
    case kCalQuadratic:
        convertMasses(mz, points, count, axis, [=](double m) { return quadraticInverse(m, a, b, c); });
        break;
    case kCalNone:
        convertMasses(mz, points, count, axis, [](double m) { return m; });
        break;
    case kCalThreeTerm:
        convertMasses(mz, points, count, axis, [=](double m) { return threeTermInverse(m, a, b, c, v); });
        break;
    default:  // two-term; walking inverts the global two-term law; other types have no rule of their own
        convertMasses(mz, points, count, axis, [=](double m) { return twoTermInverse(m, a, b, v); });
        break;
    }
}

double SPt_tomass(double point, const SpectrumRecord& record) {
    const double f = pointToFrequency(point, axisOf(record));
    const double a = record.calA;
    const double b = record.calB;
    const double c = record.calC;
    const double v = std::fabs(record.trapVoltage);
    double m;
    if (usesBrukerForm(record)) {
        m = c >= 0 ? brukerSimple(f, a, b) : quadraticRoot(f, a, b, c);
    } else {
        switch (record.calType) {
        case kCalQuadratic:
            m = quadraticRoot(f, a, b, c);
            break;
        case kCalNone:
            m = f;
            break;
        case kCalThreeTerm:
            m = threeTerm(f, a, b, c * v);
            break;
        default:  // two-term; walking types use the global terms; other types have no rule of their own
            m = twoTerm(f, a, b * v);
            break;
        }
    }
    return clampNegative(m);
}

double SMass_toPt(double mz, const SpectrumRecord& record) {
    if (std::isnan(mz)) return 1.0;
    const double a = record.calA;
    const double b = record.calB;
    const double c = record.calC;
    double v = std::fabs(record.trapVoltage);
    double f;
    if (usesBrukerForm(record)) {
        f = std::fabs(c) < 1e-6 ? brukerSimpleInverse(mz, a, b) : quadraticInverse(mz, a, b, c);
    } else {
        switch (record.calType) {
        case kCalQuadratic:
            f = quadraticInverse(mz, a, b, c);
            break;
        case kCalNone:
            f = mz;
            break;
        case kCalThreeTerm:
            if (v == 0.0) v = 1.0;
            f = 2 * c * v / (std::sqrt(std::max(0.0, b * b + 4 * c * v * (mz - a))) - b);
            break;
        default:  // two-term (rationalised form); walking and other types take the global two-term law
            if (v == 0.0) v = 1.0;
            f = 2 * b * v / (std::sqrt(std::max(0.0, a * a + 4 * b * v * mz)) - a);
            break;
        }
    }
    const double p = frequencyToPoint(f, axisOf(record));
    if (std::isnan(p) || p < 0.0) return 0.0;
    return p;
}

double One_pt_tomass(double point, const SpectrumRecord& record) {
    const double f = pointToFrequency(point, axisOf(record));
    const double a = record.calA;
    const double b = record.calB;
    const double c = record.calC;
    const double v = std::fabs(record.trapVoltage);
    if (usesBrukerForm(record)) {
        return std::fabs(c) < 1e-6 ? brukerSimple(f, a, b) : quadraticRoot(f, a, b, c);
    }
    switch (record.calType) {
    case kCalQuadratic:
        return quadraticRoot(f, a, b, c);
    case kCalNone:
        return f;
    case kCalThreeTerm:
        return clampNegative(threeTerm(f, a, b, c * v));
    default:  // two-term; walking uses the global terms; other types have no rule of their own
        return clampNegative(twoTerm(f, a, b * v));
    }
}

double One_mass_topt(double mz, const SpectrumRecord& record) {
    const double a = record.calA;
    const double b = record.calB;
    const double c = record.calC;
    const double v = std::fabs(record.trapVoltage);
    double f;
    if (usesBrukerForm(record)) {
        f = std::fabs(c) < 1e-5 ? brukerSimpleInverse(mz, a, b) : quadraticInverse(mz, a, b, c);
    } else {
        switch (record.calType) {
        case kCalQuadratic:
            f = quadraticInverse(mz, a, b, c);
            break;
        case kCalNone:
            f = mz;
            break;
        case kCalThreeTerm:
            f = threeTermInverse(mz, a, b, c, v);
            break;
        default:  // two-term; walking and other types take the global two-term law
            f = twoTermInverse(mz, a, b, v);
            break;
        }
    }
    return frequencyToPoint(f, axisOf(record));
}

int GetIndexFromMassXcal(double mz, int* index, const SpectrumRecord& record) {
    const std::size_t held = record.xData.size();
    const std::size_t n = record.pointCount > 0 ? std::min(held, static_cast<std::size_t>(record.pointCount)) : 0;
    int result = -1;
    if (n > 0 && !(mz < record.xData[0])) {
        std::size_t i = 0;
        while (i + 1 < n && record.xData[i + 1] <= mz) ++i;
        result = static_cast<int>(i);
    }
    if (index != nullptr) *index = result;
    return result;
}

double High_Mass(const SpectrumRecord& record) {
    const double point = record.detectMode == 0 ? 1.0 : 0.0;
    double mz = 0.0;
    Pt_tomass(&point, &mz, 1, record);
    return mz > 25000.0 ? 25000.0 : mz;
}

double Low_Mass(const SpectrumRecord& record) {
    const double point = record.pointCount;
    double mz = 0.0;
    Pt_tomass(&point, &mz, 1, record);
    return mz;
}

int Min_max(float* maxOut, float* minOut, double a, double b, const SpectrumRecord& record) {
    if (record.domain == kDomainFrequencyFile) {
        const double masses[2] = {a, b};
        double points[2] = {0.0, 0.0};
        Mass_topt(masses, points, 2, record);
        a = points[0];
        b = points[1];
    }
    if (std::isnan(a) || std::isnan(b)) return -1;
    const double n = static_cast<double>(
        record.pointCount > 0 ? std::min(record.samples.size(), static_cast<std::size_t>(record.pointCount)) : 0);
    // Truncate towards zero, then keep the range inside the samples that exist.
    const double lo = std::max(std::trunc(std::min(a, b)), 0.0);
    const double hi = std::min(std::trunc(std::max(a, b)), n - 1);
    if (lo > hi) return -1;
    const std::size_t first = static_cast<std::size_t>(lo);
    const std::size_t last = static_cast<std::size_t>(hi);
    float largest = record.samples[first];
    float smallest = record.samples[first];
    for (std::size_t i = first + 1; i <= last; ++i) {
        largest = std::max(largest, record.samples[i]);
        smallest = std::min(smallest, record.samples[i]);
    }
    if (maxOut != nullptr) *maxOut = largest;
    if (minOut != nullptr) *minOut = smallest;
    return 0;
}

void Array_root(double* values, int count) {
    for (int i = 0; i < count; ++i) values[i] = std::sqrt(values[i]);
}

int mycompar2(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    if (std::isnan(x) || std::isnan(y)) return 1;
    if (x < y) return -1;
    if (x > y) return 1;
    return 0;
}

int mycompar(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    if (x < y) return -1;
    if (x > y) return 1;
    return 0;
}

double twoTermMass(const SpectrumRecord& record, double frequency)
{
    return record.calA / frequency + std::fabs(record.trapVoltage) * record.calB / (frequency * frequency);
}

double twoTermFrequency(const SpectrumRecord& record, double mz)
{
    const double a = record.calA;
    return (a + std::sqrt(a * a + 4.0 * mz * std::fabs(record.trapVoltage) * record.calB)) / (2.0 * mz);
}
