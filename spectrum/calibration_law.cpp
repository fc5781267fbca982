#include "spectrum/calibration_law.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "platform/os/trace.h"

// The law is written once, in two steps that every conversion composes:
//
//   point <-> frequency   by the detect mode (FrequencyAxis, frequencyOfPoint, pointOfFrequency)
//   frequency <-> m/z     by the calibration type (Law, massAt, frequencyAt)
//
// What differs between the named conversions (which Bruker form a record takes, which
// results turn a negative m/z into the sentinel, whether a walking record uses its
// regions, how the two- and three-term laws are inverted, how an odd point is reported)
// is a rule (MassRule, FrequencyRule) that the conversion passes in. A rule is resolved
// against the record once (massLaw, frequencyLaw); the array conversions then dispatch on
// the law's kind and the detect mode once per array, so that each loop body is the
// single-value formula inlined.

namespace {

// Calls fn with `value` as a compile-time constant (std::integral_constant): the first of
// the listed constants that equals it, or the last one when none does. The array
// conversions choose their loop with it once per array.
template <auto First, auto... Rest, typename T, typename Fn> decltype(auto) withConstant(T value, Fn&& fn) {
    if constexpr (sizeof...(Rest) == 0) {
        return fn(std::integral_constant<decltype(First), First>{});
    } else {
        if (value == First)
            return fn(std::integral_constant<decltype(First), First>{});
        return withConstant<Rest...>(value, fn);
    }
}

// ---- Point <-> frequency

// The detect-mode step between point and frequency. Modes outside 0-3 have no relation
// of their own and are treated as direct mode (0).
struct FrequencyAxis {
    double h;    // Hz per point
    double fref; // reference frequency
    double bw;   // bandwidth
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

// Mode 0 direct (point x Hz per point), 1 upwards from the reference, 2 across the band
// centred on the reference, 3 downwards from the reference.
template <int Mode> double frequencyOfPoint(double p, const FrequencyAxis& axis) {
    if constexpr (Mode == 1) {
        return axis.fref + p * axis.h;
    } else if constexpr (Mode == 2) {
        return axis.fref - axis.bw / 2 + p * axis.h;
    } else if constexpr (Mode == 3) {
        return axis.fref - p * axis.h;
    } else {
        return p * axis.h;
    }
}

template <int Mode> double pointOfFrequency(double f, const FrequencyAxis& axis) {
    if constexpr (Mode == 1) {
        return (f - axis.fref) / axis.h;
    } else if constexpr (Mode == 2) {
        return (f - axis.fref + axis.bw / 2) / axis.h;
    } else if constexpr (Mode == 3) {
        return (axis.fref - f) / axis.h;
    } else {
        return f / axis.h;
    }
}

// Calls fn with the axis's mode as a compile-time constant.
template <typename Fn> decltype(auto) withMode(int mode, Fn&& fn) {
    return withConstant<1, 2, 3, 0>(mode, fn);
}

// ---- Frequency <-> m/z

// Placeholder that walking tables read from files carry in place of the calibrant m/z.
constexpr double kNoCalibrantMz = 1.0;
// Lowest frequency that any walking region holds (exclusive).
constexpr double kWalkingFloorHz = 0.1;

enum class LawKind {
    twoTerm,          // m = A/f + |V|B/f^2 (type 0, and every type without a law of its own)
    threeTerm,        // m = A + B/f + |V|C/f^2 (type 3)
    quadratic,        // (B - f) m^2 + A m + C = 0, minus-sign root (type 1, Bruker with a third term)
    identity,         // m = f (type 2)
    brukerSimple,     // m = A/(f + B) (Bruker without a third term)
    walkingTwoTerms,  // the regions of a two-term walking table (frequency -> m/z only)
    walkingInclusive, // the regions of a walking table of any other term count (frequency -> m/z only)
};

// One calibration law with the record's terms, ready to evaluate.
struct Law {
    LawKind kind = LawKind::twoTerm;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double v = 0.0; // |trap voltage|
    // An m/z below this becomes kNegativeMzSentinel (-infinity: none does).
    double clampBelow = -std::numeric_limits<double>::infinity();
    const WalkingCalRegion* regions = nullptr;
    int regionCount = 0;
};

constexpr bool isWalking(LawKind kind) {
    return kind == LawKind::walkingTwoTerms || kind == LawKind::walkingInclusive;
}

// Calls fn with the law's kind as a compile-time constant.
template <typename Fn> decltype(auto) withKind(LawKind kind, Fn&& fn) {
    return withConstant<LawKind::threeTerm, LawKind::quadratic, LawKind::identity, LawKind::brukerSimple,
                        LawKind::walkingTwoTerms, LawKind::walkingInclusive, LawKind::twoTerm>(kind, fn);
}

// -- Walking regions

// Number of walking regions that the table really holds.
int usableRegionCount(const SpectrumRecord& record) {
    if (record.walkRegionCount <= 0)
        return 0;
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
    if (!(f > kWalkingFloorHz))
        return f;
    for (int k = 0; k < n; ++k) {
        const WalkingCalRegion& region = regions[k];
        if (std::fabs(region.freq1 - f) < 1e-7)
            return calibrantHit(region, region.mz1, f, v);
        if (std::fabs(region.freq2 - f) < 1e-6)
            return calibrantHit(region, region.mz2, f, v);
        const bool aboveLower = (k == n - 1) ? f > kWalkingFloorHz : f > region.freq2;
        const bool belowUpper = (k == 0) ? true : f < region.freq1;
        if (aboveLower && belowUpper)
            return regionLaw(region, f, v);
    }
    return f;
}

// Any other term count: the first region whose span holds f, ends included.
double walkingInclusive(double f, const WalkingCalRegion* regions, int n, double v) {
    if (!(f > kWalkingFloorHz))
        return f;
    for (int k = 0; k < n; ++k) {
        const WalkingCalRegion& region = regions[k];
        const bool aboveLower = (k == n - 1) ? f > kWalkingFloorHz : f >= region.freq2;
        const bool belowUpper = (k == 0) ? true : f <= region.freq1;
        if (aboveLower && belowUpper)
            return regionLaw(region, f, v);
    }
    return f;
}

// The walking conversion of a table of another term count lists its first
// regionCount + 2 - terms regions, once per array.
void listWalkingRegions(const SpectrumRecord& record, const Law& law) {
    const long long listed = std::clamp(static_cast<long long>(record.walkRegionCount) + 2 - record.walkTerms,
                                        0LL, static_cast<long long>(law.regionCount));
    for (int k = 0; k < static_cast<int>(listed); ++k) {
        const WalkingCalRegion& region = law.regions[k];
        os::trace("A%i = %f, B%i = %f, startfreq[%i] = %f, endfreq[%i] = %f\n", k, region.termA, k,
                  region.termB, k, region.freq1, k, region.freq2);
    }
}

// -- Frequency -> m/z

template <LawKind K> double lawMass(double f, const Law& law) {
    if constexpr (K == LawKind::twoTerm) {
        return law.a / f + law.b * law.v / (f * f);
    } else if constexpr (K == LawKind::threeTerm) {
        return law.a + law.b / f + law.c * law.v / (f * f);
    } else if constexpr (K == LawKind::quadratic) {
        return (-law.a - std::sqrt(law.a * law.a - 4 * law.c * (law.b - f))) / (2 * (law.b - f));
    } else if constexpr (K == LawKind::identity) {
        return f;
    } else if constexpr (K == LawKind::brukerSimple) {
        return law.a / (f + law.b);
    } else if constexpr (K == LawKind::walkingTwoTerms) {
        return walkingTwoTerms(f, law.regions, law.regionCount, law.v);
    } else {
        return walkingInclusive(f, law.regions, law.regionCount, law.v);
    }
}

// The core frequency -> m/z step: the law, then the law's clamping of a negative m/z
// (the walking regions never clamp).
template <LawKind K> double massAt(double f, const Law& law) {
    const double m = lawMass<K>(f, law);
    if constexpr (isWalking(K)) {
        return m;
    } else {
        return m < law.clampBelow ? kNegativeMzSentinel : m;
    }
}

// -- m/z -> frequency

// How the two- and three-term laws are inverted. Both are a quadratic in f,
// m' f^2 - L f - Q|V| = 0 (two-term: L = A, Q = B, m' = m; three-term: L = B, Q = C,
// m' = m - A), solved for its positive root.
enum class TermRoot {
    clamped,      // (L + sqrt(max(0, L^2 + 4 m'|V|Q))) / 2m'
    raw,          // (L + sqrt(L^2 + 4 m'|V|Q)) / 2m': not a number where no frequency gives m
    rationalised, // 2Q|V| / (sqrt(max(0, L^2 + 4Q|V|m')) - L), with |V| = 0 taken as 1
};

template <TermRoot R> double termRoot(double lead, double quad, double mass, double v) {
    if constexpr (R == TermRoot::raw) {
        return (lead + std::sqrt(lead * lead + 4 * mass * v * quad)) / (2 * mass);
    } else if constexpr (R == TermRoot::rationalised) {
        const double w = v == 0.0 ? 1.0 : v;
        // Without a second term (Q = 0) the form reads 0/0; its limit is the root of the
        // law that is left, L / m'. Taking the 0/0 literally would give "no point" for every
        // m/z of a record calibrated by A alone.
        if (quad == 0.0)
            return lead / mass;
        return 2 * quad * w / (std::sqrt(std::max(0.0, lead * lead + 4 * quad * w * mass)) - lead);
    } else {
        return (lead + std::sqrt(std::max(0.0, lead * lead + 4 * mass * v * quad))) / (2 * mass);
    }
}

// Calls fn with the root as a compile-time constant.
template <typename Fn> decltype(auto) withRoot(TermRoot root, Fn&& fn) {
    return withConstant<TermRoot::raw, TermRoot::rationalised, TermRoot::clamped>(root, fn);
}

// The core m/z -> frequency step (the root matters to the two- and three-term laws only).
// The walking kinds never reach it: m/z -> frequency always inverts the global law.
template <LawKind K, TermRoot R> double frequencyAt(double m, const Law& law) {
    if constexpr (K == LawKind::threeTerm) {
        return termRoot<R>(law.b, law.c, m - law.a, law.v);
    } else if constexpr (K == LawKind::quadratic) {
        return law.a / m + law.b + law.c / (m * m);
    } else if constexpr (K == LawKind::identity) {
        return m;
    } else if constexpr (K == LawKind::brukerSimple) {
        return law.a / m - law.b;
    } else {
        return termRoot<R>(law.a, law.b, m, law.v);
    }
}

// -- Rules

// When a Bruker record takes the simple form A/(f + B) rather than the quadratic one:
// while |C| lies below a limit, or while C >= 0.
struct BrukerSimpleTest {
    enum Kind { magnitudeBelow, nonNegative } kind;
    double limit;

    bool holds(double c) const { return kind == nonNegative ? c >= 0 : std::fabs(c) < limit; }
};

// Which results of frequency -> m/z turn a negative m/z into kNegativeMzSentinel.
enum class NegativeMz {
    keep,          // none
    clampTermLaws, // the two- and three-term laws (the global law of a walking type included)
    clampAll,      // every global law (the walking regions never clamp)
};

// Whether a walking record converts by its regions.
enum class WalkingUse {
    globalLaw,   // no: walking types take the record's global two-term law
    walkingType, // type 4 by its regions (the Bruker forms still replace it)
    always,      // every record by its regions, whatever its type
};

// How one conversion from frequency to m/z reads the record.
struct MassRule {
    BrukerSimpleTest brukerSimple;
    NegativeMz negative;
    WalkingUse walking;
};

// How one conversion from m/z to frequency (and point) reads the record.
struct FrequencyRule {
    BrukerSimpleTest brukerSimple;
    TermRoot root;
    // A not-a-number m/z gives point 1; a not-a-number or negative point gives 0.
    bool guardPoint;
};

// The rule of each named conversion.
constexpr BrukerSimpleTest kBrukerCBelow1e7{BrukerSimpleTest::magnitudeBelow, 1e-7};
constexpr BrukerSimpleTest kBrukerCBelow1e6{BrukerSimpleTest::magnitudeBelow, 1e-6};
constexpr BrukerSimpleTest kBrukerCBelow1e5{BrukerSimpleTest::magnitudeBelow, 1e-5};
constexpr BrukerSimpleTest kBrukerCNonNegative{BrukerSimpleTest::nonNegative, 0.0};
// Frequency -> m/z: {when a Bruker record takes A/(f + B), which m/z clamp, who walks}.
constexpr MassRule kPtToMassRule{kBrukerCBelow1e7, NegativeMz::clampTermLaws, WalkingUse::walkingType};
constexpr MassRule kPtToMassWalkingRule{kBrukerCBelow1e7, NegativeMz::clampTermLaws, WalkingUse::always};
constexpr MassRule kSPtToMassRule{kBrukerCNonNegative, NegativeMz::clampAll, WalkingUse::globalLaw};
constexpr MassRule kOnePtToMassRule{kBrukerCBelow1e6, NegativeMz::clampTermLaws, WalkingUse::globalLaw};
// m/z -> frequency: {when a Bruker record takes A/m - B, the root of the term laws, guarded point}.
constexpr FrequencyRule kMassToPtRule{kBrukerCBelow1e6, TermRoot::clamped, false};
constexpr FrequencyRule kSMassToPtRule{kBrukerCBelow1e6, TermRoot::rationalised, true};
constexpr FrequencyRule kOneMassToPtRule{kBrukerCBelow1e5, TermRoot::clamped, false};

// -- Resolving a rule against a record

Law termsOf(const SpectrumRecord& record, LawKind kind) {
    Law law;
    law.kind = kind;
    law.a = record.calA;
    law.b = record.calB;
    law.c = record.calC;
    law.v = std::fabs(record.trapVoltage);
    return law;
}

// The Bruker forms replace types 0 and 4 of a record read from a Bruker folder.
bool usesBrukerForm(const SpectrumRecord& record, int calType) {
    return record.fileType == kFileTypeBruker && (calType == kCalTwoTerm || calType == kCalWalking);
}

// The global law of the record read as calibration type `calType`.
Law globalLaw(const SpectrumRecord& record, int calType, BrukerSimpleTest brukerSimple) {
    if (usesBrukerForm(record, calType)) {
        return termsOf(record, brukerSimple.holds(record.calC) ? LawKind::brukerSimple : LawKind::quadratic);
    }
    switch (calType) {
    case kCalQuadratic:
        return termsOf(record, LawKind::quadratic);
    case kCalNone:
        return termsOf(record, LawKind::identity);
    case kCalThreeTerm:
        return termsOf(record, LawKind::threeTerm);
    default: // two-term; walking and types outside 0-4 have no global rule of their own
        return termsOf(record, LawKind::twoTerm);
    }
}

Law massLaw(const SpectrumRecord& record, const MassRule& rule) {
    const bool walks = rule.walking == WalkingUse::always ||
                       (rule.walking == WalkingUse::walkingType && record.calType == kCalWalking &&
                        !usesBrukerForm(record, record.calType));
    const int regionCount = walks ? usableRegionCount(record) : 0;
    Law law;
    if (regionCount > 0) {
        law = termsOf(record, record.walkTerms == 2 ? LawKind::walkingTwoTerms : LawKind::walkingInclusive);
        law.regions = record.walkRegions.data();
        law.regionCount = regionCount;
    } else {
        // Without regions to walk, a walking conversion converts as type 0 does.
        law = globalLaw(record, walks ? kCalTwoTerm : record.calType, rule.brukerSimple);
    }
    const bool termLaw = law.kind == LawKind::twoTerm || law.kind == LawKind::threeTerm;
    if (rule.negative == NegativeMz::clampAll || (rule.negative == NegativeMz::clampTermLaws && termLaw)) {
        law.clampBelow = 0.0;
    }
    return law;
}

Law frequencyLaw(const SpectrumRecord& record, const FrequencyRule& rule) {
    return globalLaw(record, record.calType, rule.brukerSimple);
}

// ---- The conversions

// The array loops take the law and the axis by value: the compiler then knows that no
// store to the output touches them and keeps them in registers.
template <LawKind K, int Mode>
void massLoop(const double* points, double* mz, int count, const FrequencyAxis axis, const Law law) {
    if constexpr (isWalking(K)) {
        // massLaw gives a walking law only with regions; the test spares one per point.
        if (law.regionCount <= 0)
            return;
    }
    for (int i = 0; i < count; ++i)
        mz[i] = massAt<K>(frequencyOfPoint<Mode>(points[i], axis), law);
}

// Points -> m/z.
void pointsToMasses(const double* points, double* mz, int count, const SpectrumRecord& record,
                    const MassRule& rule) {
    if (count <= 0)
        return;
    const Law law = massLaw(record, rule);
    if (law.kind == LawKind::walkingInclusive)
        listWalkingRegions(record, law);
    const FrequencyAxis axis = axisOf(record);
    withKind(law.kind, [&](auto kind) {
        constexpr LawKind K = decltype(kind)::value;
        if constexpr (isWalking(K)) {
            massLoop<K, 0>(points, mz, count, axis, law); // the walking law ignores the detect mode
        } else {
            withMode(axis.mode,
                     [&](auto mode) { massLoop<K, decltype(mode)::value>(points, mz, count, axis, law); });
        }
    });
}

double pointToMass(double point, const SpectrumRecord& record, const MassRule& rule) {
    double mz = 0.0;
    pointsToMasses(&point, &mz, 1, record, rule);
    return mz;
}

template <LawKind K, TermRoot R, int Mode>
double pointAt(double m, const Law& law, const FrequencyAxis& axis, bool guardPoint) {
    if (guardPoint && std::isnan(m))
        return 1.0;
    const double p = pointOfFrequency<Mode>(frequencyAt<K, R>(m, law), axis);
    if (guardPoint && (std::isnan(p) || p < 0.0))
        return 0.0;
    return p;
}

template <LawKind K, TermRoot R, int Mode>
void pointLoop(const double* mz, double* points, int count, const FrequencyAxis axis, const Law law,
               const bool guardPoint) {
    for (int i = 0; i < count; ++i)
        points[i] = pointAt<K, R, Mode>(mz[i], law, axis, guardPoint);
}

// m/z -> points.
void massesToPoints(const double* mz, double* points, int count, const SpectrumRecord& record,
                    const FrequencyRule& rule) {
    if (count <= 0)
        return;
    const Law law = frequencyLaw(record, rule);
    const FrequencyAxis axis = axisOf(record);
    auto convert = [&](auto kind, auto root) {
        withMode(axis.mode, [&](auto mode) {
            constexpr LawKind K = decltype(kind)::value;
            constexpr TermRoot R = decltype(root)::value;
            pointLoop<K, R, decltype(mode)::value>(mz, points, count, axis, law, rule.guardPoint);
        });
    };
    withKind(law.kind, [&](auto kind) {
        constexpr LawKind K = decltype(kind)::value;
        if constexpr (K == LawKind::twoTerm || K == LawKind::threeTerm) {
            withRoot(rule.root, [&](auto root) { convert(kind, root); });
        } else if constexpr (!isWalking(K)) { // (frequencyLaw never gives a walking law)
            convert(kind, std::integral_constant<TermRoot, TermRoot::clamped>{});
        }
    });
}

double massToPoint(double mz, const SpectrumRecord& record, const FrequencyRule& rule) {
    double point = 0.0;
    massesToPoints(&mz, &point, 1, record, rule);
    return point;
}

} // namespace

void Pt_tofreq(const double* points, double* frequencies, int count, const SpectrumRecord& record) {
    const FrequencyAxis axis = axisOf(record);
    withMode(axis.mode, [&](auto mode) {
        constexpr int M = decltype(mode)::value;
        for (int i = 0; i < count; ++i)
            frequencies[i] = frequencyOfPoint<M>(points[i], axis);
    });
}

void Freq_topt(const double* frequencies, double* points, int count, const SpectrumRecord& record) {
    const FrequencyAxis axis = axisOf(record);
    withMode(axis.mode, [&](auto mode) {
        constexpr int M = decltype(mode)::value;
        for (int i = 0; i < count; ++i)
            points[i] = pointOfFrequency<M>(frequencies[i], axis);
    });
}

double SPt_tofreq(int point, const SpectrumRecord& record) {
    if (record.detectMode != 0)
        return -1.0;
    return frequencyOfPoint<0>(point, axisOf(record));
}

void Pt_tomass(const double* points, double* mz, int count, const SpectrumRecord& record) {
    pointsToMasses(points, mz, count, record, kPtToMassRule);
}

void Pt_tomass_walking(const double* points, double* mz, int count, const SpectrumRecord& record) {
    pointsToMasses(points, mz, count, record, kPtToMassWalkingRule);
}

void Mass_topt(const double* mz, double* points, int count, const SpectrumRecord& record) {
    massesToPoints(mz, points, count, record, kMassToPtRule);
}

double SPt_tomass(double point, const SpectrumRecord& record) {
    return pointToMass(point, record, kSPtToMassRule);
}

double SMass_toPt(double mz, const SpectrumRecord& record) {
    return massToPoint(mz, record, kSMassToPtRule);
}

double One_pt_tomass(double point, const SpectrumRecord& record) {
    return pointToMass(point, record, kOnePtToMassRule);
}

double One_mass_topt(double mz, const SpectrumRecord& record) {
    return massToPoint(mz, record, kOneMassToPtRule);
}

void One_mass_topt_array(const double* mz, double* points, int count, const SpectrumRecord& record) {
    massesToPoints(mz, points, count, record, kOneMassToPtRule);
}

void One_pt_tomass_array(const double* points, double* mz, int count, const SpectrumRecord& record) {
    pointsToMasses(points, mz, count, record, kOnePtToMassRule);
}

double twoTermMass(const SpectrumRecord& record, double frequency) {
    return massAt<LawKind::twoTerm>(frequency, termsOf(record, LawKind::twoTerm));
}

double twoTermMass(double calA, double calB, double trapVoltage, double frequency) {
    Law law;
    law.a = calA;
    law.b = calB;
    law.v = std::fabs(trapVoltage);
    return massAt<LawKind::twoTerm>(frequency, law);
}

double twoTermFrequency(const SpectrumRecord& record, double mz) {
    return frequencyAt<LawKind::twoTerm, TermRoot::raw>(mz, termsOf(record, LawKind::twoTerm));
}

double walkingRegionMass(const SpectrumRecord& record, const WalkingCalRegion& region, double frequency) {
    return regionLaw(region, frequency, std::fabs(record.trapVoltage));
}

int GetIndexFromMassXcal(double mz, int* index, const SpectrumRecord& record) {
    const std::size_t held = record.xData.size();
    const std::size_t n =
        record.pointCount > 0 ? std::min(held, static_cast<std::size_t>(record.pointCount)) : 0;
    int result = -1;
    if (n > 0 && !(mz < record.xData[0])) {
        std::size_t i = 0;
        while (i + 1 < n && record.xData[i + 1] <= mz)
            ++i;
        result = static_cast<int>(i);
    }
    if (index != nullptr)
        *index = result;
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
    if (std::isnan(a) || std::isnan(b))
        return -1;
    const double n = static_cast<double>(
        record.pointCount > 0 ? std::min(record.samples.size(), static_cast<std::size_t>(record.pointCount))
                              : 0);
    // Truncate towards zero, then keep the range inside the samples that exist.
    const double lo = std::max(std::trunc(std::min(a, b)), 0.0);
    const double hi = std::min(std::trunc(std::max(a, b)), n - 1);
    if (lo > hi)
        return -1;
    const std::size_t first = static_cast<std::size_t>(lo);
    const std::size_t last = static_cast<std::size_t>(hi);
    float largest = record.samples[first];
    float smallest = record.samples[first];
    for (std::size_t i = first + 1; i <= last; ++i) {
        largest = std::max(largest, record.samples[i]);
        smallest = std::min(smallest, record.samples[i]);
    }
    if (maxOut != nullptr)
        *maxOut = largest;
    if (minOut != nullptr)
        *minOut = smallest;
    return 0;
}

void Array_root(double* values, int count) {
    for (int i = 0; i < count; ++i)
        values[i] = std::sqrt(values[i]);
}

int mycompar2(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    if (std::isnan(x) || std::isnan(y))
        return 1;
    if (x < y)
        return -1;
    if (x > y)
        return 1;
    return 0;
}

int mycompar(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    if (x < y)
        return -1;
    if (x > y)
        return 1;
    return 0;
}
