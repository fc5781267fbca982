#include "deconv/thrash.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

#include "deconv/charge_transform.h"
#include "deconv/cluster_fit.h"
#include "deconv/thrash_fit.h"
#include "platform/analysis/statistics.h"
#include "platform/threads/parallel_ranges.h"
#include "spectrum/calibration_law.h"
#include "spectrum/noise_estimate.h"

namespace {

constexpr double kWindowWidth = 1.0;
constexpr double kExplainedRatio = 20.0;
constexpr double kStepBack = 3.0;
// The mean mass step (Da) from the monoisotopic to the most abundant peak of an averagine
// molecule: 13C (1.00336 Da) with some 15N (0.99703), 2H and 17O, and 18O and 34S (two mass
// units at 1.00212 and 0.99790 each), which weigh more the further the peak lies from the
// monoisotopic one: about 1.0029 for the first step, 1.0026 from the third on. The fit's own
// step of 1.00235 would put the monoisotopic mass 0.0002 Da high for every step.
constexpr double kMonoisotopicStep = 1.0026;
// The least m/z step between two candidates of one fit.
constexpr double kLeastCandidateStep = 0.002;
// The charges up to this one are screened and fitted over the fine candidates in the charge scan
// too: their few isotopes lie a quarter of an m/z unit or more apart, and candidates that pass
// over the tops of their peaks lose the whole pattern, while a higher charge's many close
// isotopes still meet some of them (and the scan's cost grows with every charge screened so).
constexpr int kFineScanCharges = 4;
constexpr double kNoiseSpacing = 20.0;
constexpr int kNoiseBins = 100;
// Windows between two progress reports (and stop tests) of the walk.
constexpr int kWindowsPerReport = 64;
// The neighbourhood of an examined cluster whose range maxima the fits read: m/z below and
// above the cluster's tallest point, at most this many points either side of it.
constexpr double kMaximaBelow = 4.0;
constexpr double kMaximaAbove = 12.0;
constexpr long long kMaximaReach = 1LL << 15;
// convert_FOM_to_RL has one curve per charge up to 15 and one for every charge above.
constexpr int kReportFloorCurves = 16;

using deconv_points::nearest;

std::string fmt(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string cut(std::string s, std::size_t width) {
    if (s.size() > width)
        s.resize(width);
    return s;
}

// Values of r below level become 0; returns the smallest value other than 0 left (infinity when
// none is). The comparisons are made in float against the smallest float at or above the level,
// which a float lies below exactly when it lies below the level. The loop runs on vector lanes,
// each keeping a least value of its own: the least of those is the least of all whatever their
// grouping (values that are no number are passed over in every lane, as in the scalar tail).
double clearBelow(float* r, long long count, double level) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    float below = static_cast<float>(level);
    if (static_cast<double>(below) < level)
        below = std::nextafter(below, inf);
    // Four vectors of four lanes a step, so that the least values do not wait on each other.
    using Lanes = float __attribute__((vector_size(16)));
    constexpr long long kWidth = static_cast<long long>(sizeof(Lanes) / sizeof(float));
    constexpr long long kStep = 4 * kWidth;
    const Lanes belowLanes = Lanes{} + below;
    const Lanes infLanes = Lanes{} + inf;
    Lanes leastLanes[4] = {infLanes, infLanes, infLanes, infLanes};
    long long p = 0;
    for (; p + kStep <= count; p += kStep) {
        for (int k = 0; k < 4; ++k) {
            Lanes v;
            std::memcpy(&v, r + p + k * kWidth, sizeof v);
            v = v < belowLanes ? Lanes{} : v;
            std::memcpy(r + p + k * kWidth, &v, sizeof v);
            const Lanes nonZero = v == Lanes{} ? infLanes : v;
            leastLanes[k] = nonZero < leastLanes[k] ? nonZero : leastLanes[k];
        }
    }
    float least = inf;
    for (const Lanes& lanes : leastLanes)
        for (long long k = 0; k < kWidth; ++k)
            least = lanes[k] < least ? lanes[k] : least;
    for (; p < count; ++p) {
        r[p] = r[p] < below ? 0.0f : r[p];
        const float nonZero = r[p] == 0.0f ? inf : r[p];
        least = nonZero < least ? nonZero : least;
    }
    return static_cast<double>(least);
}

using thrash_fit::CandidateWork;
using thrash_fit::FitContext;
using thrash_fit::RangeMaxima;
using thrash_fit::walkMatch;

// The value of the first tallest of v[lo..hi] (lo <= hi): the first value no later one is above,
// v[lo] when that is no number. The lanes of the vector loop each keep the tallest value of
// their own points, and the tallest of those is the tallest of all whatever the grouping, except
// that 0 and -0 compare equal: a tallest value of 0 is found again point by point, so that its
// sign is the first one's.
float firstTallestValue(const float* v, long long lo, long long hi) {
    using Lanes = float __attribute__((vector_size(16)));
    constexpr long long kWidth = static_cast<long long>(sizeof(Lanes) / sizeof(float));
    constexpr long long kStep = 4 * kWidth;
    float top = v[lo];
    long long p = lo + 1;
    if (hi - lo >= kStep) {
        const Lanes first = Lanes{} + top;
        Lanes tops[4] = {first, first, first, first};
        for (; p + kStep - 1 <= hi; p += kStep)
            for (int k = 0; k < 4; ++k) {
                Lanes x;
                std::memcpy(&x, v + p + k * kWidth, sizeof x);
                tops[k] = x > tops[k] ? x : tops[k];
            }
        for (const Lanes& lanes : tops)
            for (long long k = 0; k < kWidth; ++k)
                top = lanes[k] > top ? lanes[k] : top;
    }
    for (; p <= hi; ++p)
        top = v[p] > top ? v[p] : top;
    if (top == 0.0f) {
        top = v[lo];
        for (p = lo + 1; p <= hi; ++p)
            top = v[p] > top ? v[p] : top;
    }
    return top;
}

// Points of a run: the samples and the residual, bounded reads.
struct Run {
    Run(SpectrumRecord& r, const AveragineTable& t, const IsotopeModelOptions& i, const ThrashOptions& o,
        long long n, double trapVoltage)
        : record(r), table(t), iso(i), options(o), count(n), trap(trapVoltage) {
        reportFloors.fill(std::numeric_limits<double>::quiet_NaN());
    }

    SpectrumRecord& record;
    const AveragineTable& table;
    const IsotopeModelOptions& iso;
    const ThrashOptions& options;
    long long count = 0;
    double trap = 0.0;
    ThrashNoise noise;
    // The smallest residual value other than 0 (-infinity until the first clearing pass).
    double smallestNonZero = -std::numeric_limits<double>::infinity();
    // Work arrays of the fits, kept across windows.
    RangeMaxima maxima;
    std::vector<double> fom;
    std::vector<double> theory;
    CandidateWork candidates;
    // Report floors of the charges 1 to kReportFloorCurves - 1 and of every higher charge
    // (one curve), not a number until first needed.
    std::array<double, kReportFloorCurves + 1> reportFloors;
    // Changes made to the residual so far (subtractions and clearing passes).
    long long residualChanges = 0;
    // What the last charge screen that found nothing read (the cluster top, the residual by its
    // changes, the noise) and the charges 1 to screenedUpTo it passed over. A screen of the same
    // cluster on the same residual and noise would pass over them again.
    double screenedTop = std::numeric_limits<double>::quiet_NaN();
    long long screenedChanges = -1;
    ThrashNoise screenedNoise;
    int screenedUpTo = 0;

    // The last averagine distribution of each mode (1 and 2) and the row position it was made
    // for: the charges of a scan whose masses lie beyond the table's last row all look up the
    // same position, and the distribution depends on nothing else within a run.
    struct RememberedDistribution {
        double position = std::numeric_limits<double>::quiet_NaN();
        IsotopeDistribution d{};
        double value = 0.0;
        std::uint64_t made = 0;
    };
    std::array<RememberedDistribution, 2> distributions;
    std::uint64_t distributionsMade = 0;

    // What distrib_calculation gives in mode 1 or 2 on the run's table and options: its value,
    // and the distribution, which stays in the run until the next call of the same mode, with
    // the number of its making (a distribution made again gets a new one).
    struct Distribution {
        double value;
        const IsotopeDistribution* d;
        std::uint64_t made;
    };
    Distribution distribution(double mz, int charge, int mode) {
        RememberedDistribution& last = distributions[mode == 2 ? 1 : 0];
        const bool averagine = iso.moleculeType == 0;
        const double position =
            averagine ? averagineRowPosition(mz, charge, trap) : std::numeric_limits<double>::quiet_NaN();
        if (!averagine || !(position == last.position)) {
            last.value = distrib_calculation(mz, charge, last.d, mode, table, iso, trap);
            last.position = position;
            last.made = ++distributionsMade;
        }
        return {last.value, &last.d, last.made};
    }

    double point(double mz) const { return One_mass_topt(mz, record); }
    double mz(double p) const { return One_pt_tomass(p, record); }
    float* residual() { return record.thrashResidual.data(); }
    const float* samples() const { return record.samples.data(); }

    // First tallest of the values in [lo, hi] (bounded by the data); -1 when empty.
    long long tallest(const float* v, long long lo, long long hi) const {
        lo = std::max(lo, 0LL);
        hi = std::min(hi, count - 1);
        long long best = -1;
        for (long long p = lo; p <= hi; ++p)
            if (best < 0 || v[p] > v[best])
                best = p;
        return best;
    }
    double largest(const float* v, long long a, long long b) const {
        const long long lo = std::max(std::min(a, b), 0LL);
        const long long hi = std::min(std::max(a, b), count - 1);
        return lo > hi ? 0.0 : static_cast<double>(firstTallestValue(v, lo, hi));
    }
};

FitContext fitContext(Run& run) {
    return {run.record, run.noise.level, run.noise.width, run.options.minSignalToNoise,
            run.trap,   run.maxima,      run.theory,      run.candidates,
            true};
}

struct ChargeFit {
    double fom = 0.0;
    double mz = 0.0;
    // The index of the isotope whose position mz is: the first largest term of the pattern the
    // fit placed (-1 when the fit's pattern is not an averagine distribution).
    int mostAbundant = -1;
};

// The index of the first largest term of an averagine distribution (the iMax of its fit).
int firstLargest(const IsotopeDistribution& d) {
    std::vector<double> theory;
    cluster_fit::patternOf(d, theory);
    int top = 0;
    for (int i = 1; i < static_cast<int>(theory.size()); ++i)
        if (theory[static_cast<std::size_t>(i)] > theory[static_cast<std::size_t>(top)])
            top = i;
    return top;
}

// The candidates of the fit of the cluster whose tallest point is at M0 for one charge, and
// whether the already-explained test leaves them to be fitted (step 5 and the test of step 6).
// The pattern of the fit stays in the run until its next charge window.
struct ChargeWindow {
    bool fitted = false;
    double start = 0.0;
    double end = 0.0;
    // The m/z of the first entry of the figure-of-merit array: the upper bound of the fit.
    double base = 0.0;
    long long n = 0;
    const IsotopeDistribution* d = nullptr;
    std::uint64_t pattern = 0;
};

ChargeWindow chargeWindow(Run& run, double m0, int charge) {
    ChargeWindow w;
    const double k = std::trunc(run.distribution(m0, charge, 2).value);
    const double s = kFitIsotopeStep / charge;
    double boundLo = 0.0;
    double boundHi = 0.0;
    if (k > 0) {
        w.start = m0 - 2.0 * k * s;
        w.end = m0;
        boundLo = m0 - k * s;
        boundHi = m0 + k * s;
    } else {
        w.start = m0 - s;
        w.end = m0 + s;
        boundLo = w.start;
        boundHi = w.end;
    }
    // The array holds the most abundant positions between the bounds from the upper one down, so
    // that a fit whose most abundant peak lies above the tallest point (the tallest point being
    // an isotope below it) keeps its own position; from the candidates' end (M0) down, every
    // such fit would be stored at M0 and its monoisotopic peak put isotopes too low.
    w.base = boundHi;
    const long long p1 = nearest(run.point(boundLo));
    const long long p2 = nearest(run.point(boundHi));
    w.n = std::llabs(p1 - p2) + 1;
    if (w.n < 1 || w.n > run.count + 1)
        return w;
    const double topSample = run.largest(run.samples(), p1, p2);
    const double topResidual = run.maxima.largest(std::min(p1, p2), std::max(p1, p2));
    if ((topSample - run.noise.level) / (topResidual - run.noise.level) >= kExplainedRatio)
        return w;
    const Run::Distribution pattern = run.distribution(w.start, charge, 1);
    w.d = pattern.d;
    w.pattern = pattern.made;
    w.fitted = true;
    return w;
}

// Candidates of the fit lie at least 0.002 m/z apart; where the data points lie closer than
// that (a peak a few points wide at high resolution falls between two candidates), the fit is
// also run from starts between the candidates, so that the candidates together lie at most one
// point apart: the number of fits, each from start + j x 0.002 / fits (at most 16).
int fineFits(Run& run, double start) {
    const double p = static_cast<double>(nearest(run.point(start)));
    const double spacing = run.mz(p - 1.0) - run.mz(p);
    if (!(spacing > 0.0) || !(0.25 * spacing < kLeastCandidateStep))
        return 1;
    return static_cast<int>(std::min(std::ceil(kLeastCandidateStep / spacing), 16.0));
}

// The fit of the cluster whose tallest point is at M0 for one charge (steps 5 and 6); fine, the
// fit over the candidates of the fine fits (entry by entry the best of them).
ChargeFit fitAtCharge(Run& run, double m0, int charge, bool fine = false) {
    const ChargeWindow w = chargeWindow(run, m0, charge);
    ChargeFit fit;
    fit.mz = w.start;
    if (!w.fitted)
        return fit;
    const long long n = w.n;
    std::vector<double>& fom = run.fom;
    fom.assign(2 * static_cast<std::size_t>(n), 0.0);
    if (run.iso.moleculeType == 0) {
        walkMatch(fitContext(run), charge, w.start, w.end, w.base, static_cast<int>(n), *w.d, fom.data(), 0.0,
                  w.pattern);
        const int fits = fine ? fineFits(run, w.start) : 1;
        std::vector<double> more(fits > 1 ? fom.size() : 0);
        for (int j = 1; j < fits; ++j) {
            walkMatch(fitContext(run), charge, w.start + j * (kLeastCandidateStep / fits), w.end, w.base,
                      static_cast<int>(n), *w.d, more.data(), 0.0, w.pattern);
            for (long long i = 0; i < n; ++i)
                if (more[static_cast<std::size_t>(i)] > fom[static_cast<std::size_t>(i)]) {
                    fom[static_cast<std::size_t>(i)] = more[static_cast<std::size_t>(i)];
                    fom[static_cast<std::size_t>(n + i)] = more[static_cast<std::size_t>(n + i)];
                }
        }
    } else
        match(run.noise.level, run.noise.width, run.options.minSignalToNoise, charge, w.start, w.end,
              static_cast<int>(n), 0, *w.d, run.record, fom.data(), run.iso, run.trap);
    long long b = 0;
    for (long long i = 1; i < n; ++i)
        if (fom[static_cast<std::size_t>(i)] > fom[static_cast<std::size_t>(b)])
            b = i;
    fit.fom = fom[static_cast<std::size_t>(b)];
    fit.mz = run.mz(static_cast<double>(nearest(run.point(w.base)) + b));
    if (run.iso.moleculeType == 0)
        fit.mostAbundant = firstLargest(*w.d);
    return fit;
}

// Whether some candidate of a charge window (with fine, of its fine fits) reaches the target.
bool screenWindow(Run& run, int charge, const ChargeWindow& w, double target, bool fine) {
    const int fits = fine ? fineFits(run, w.start) : 1;
    for (int j = 0; j < fits; ++j)
        if (walkMatch(fitContext(run), charge, w.start + j * (kLeastCandidateStep / fits), w.end, w.base,
                      static_cast<int>(w.n), *w.d, nullptr, target, w.pattern))
            return true;
    return false;
}

// The fit of a charge of the scan above 1 when it may still be chosen: when no candidate of it
// reaches lead, the best figure of merit of the charges from 2 before it (or, while that is 0,
// when none is above 0), the scan, whose choices go to the first charge of the highest figure
// of merit, passes over it whatever its figure of merit, and it is left at 0 without its fit.
ChargeFit fitAtChargeBeyond(Run& run, double m0, int charge, double lead) {
    if (run.iso.moleculeType == 0) {
        const ChargeWindow w = chargeWindow(run, m0, charge);
        if (!w.fitted)
            return {0.0, w.start};
        const double target = lead > 0.0 ? lead : std::numeric_limits<double>::denorm_min();
        if (!screenWindow(run, charge, w, target, charge <= kFineScanCharges))
            return {0.0, w.start};
    }
    return fitAtCharge(run, m0, charge, charge <= kFineScanCharges);
}

// The isotope placing of a cluster's pattern that fits the residual best by least squares: 0 for
// the pattern as placed with its monoisotopic peak at mono, -1 or +1 for it one isotope step
// lower or higher. The fit's figure of merit takes only the pattern's terms above its cut-off
// and reads the peaks' valleys, so that at S/N 10 to 30, where the noise on a cluster's top
// peaks is about as large as the difference of neighbouring isotopes, a placing one isotope off
// can score best; the pattern's flanks, below the cut-off, tell the placings apart. The three
// placings are compared over the same peak positions (one step below the lowest to one above
// the highest), each at its least-squares scale (cluster_fit::bestIsotopePlacing); a placing one
// step off replaces the fitted one only with a smaller residual.
int isotopeShift(Run& run, double mono, int charge) {
    IsotopeDistribution d{};
    distrib_calculation(mono, charge, d, 1, run.table, run.iso, run.trap);
    std::vector<double> t;
    cluster_fit::patternOf(d, t);
    const int n = static_cast<int>(t.size());
    if (n < 2 || charge < 1)
        return 0;
    const double step = kMonoisotopicStep / charge;
    std::vector<double> o(static_cast<std::size_t>(n) + 2);
    for (int j = -1; j <= n; ++j) {
        const long long p = nearest(run.point(mono + j * step));
        const double v = run.largest(run.residual(), p - 1, p + 1) - run.noise.level;
        o[static_cast<std::size_t>(j + 1)] = std::max(v, 0.0);
    }
    return cluster_fit::bestIsotopePlacing(t, o);
}

// Whether the point the fits started from (the window's tallest, at m0) is a peak of the pattern
// placed with its monoisotopic peak at mono: within a third of an isotope step (or three data
// points, where the peaks are wider than that) of one of its isotopes. The fits of a low charge
// reach an isotope step either way of m0; one that lands on a taller neighbouring cluster (a 1+
// pattern on the second isotope of a 4+ cluster beside a weak one) would report a piece of that
// cluster at the wrong charge before the walk reaches it, where its own fits find it whole.
bool startsOnPattern(Run& run, double mono, int charge, double m0) {
    IsotopeDistribution d{};
    distrib_calculation(mono, charge, d, 1, run.table, run.iso, run.trap);
    std::vector<double> t;
    cluster_fit::patternOf(d, t);
    if (t.empty() || charge < 1)
        return true;
    const double step = kMonoisotopicStep / charge;
    const double j = std::round((m0 - mono) / step);
    if (!(j >= 0.0 && j < static_cast<double>(t.size())))
        return false;
    const double p = static_cast<double>(nearest(run.point(m0)));
    const double points = std::fabs(run.mz(p - 3.0) - run.mz(p));
    return std::fabs(m0 - (mono + j * step)) <= std::max(step / 3.0, points);
}

// The figure of merit below which a cluster of this charge is not reported: the largest one
// found whose reliability does not exceed the minimum (the reliability curves rise with the
// figure of merit); 0 when every figure of merit may be reported, infinity when none can.
double reportFloor(int charge, double minReliability) {
    if (convert_FOM_to_RL(0.0, charge) > minReliability)
        return 0.0;
    double lo = 0.0;
    double hi = 1.0;
    while (!(convert_FOM_to_RL(hi, charge) > minReliability)) {
        lo = hi;
        hi *= 2.0;
        if (hi > 1e12)
            return std::numeric_limits<double>::infinity();
    }
    for (int i = 0; i < 200 && hi - lo > 1e-12 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (convert_FOM_to_RL(mid, charge) > minReliability)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

// Whether the charge scan of the cluster at M0 can end in a report: whether the first fit may
// be taken and reported, or some charge's fit reaches the figure of merit its report needs.
// When neither holds, every choice the scan could make is passed without a report, which is
// all the walk needs to know of it.
bool scanMayReport(Run& run, double m0, int z, int zMax, const ChargeFit& first) {
    const double minReliability = run.options.minReliability;
    if (run.iso.moleculeType != 0)
        return true;
    if ((z < 1 || z > zMax) && convert_FOM_to_RL(first.fom, z) > minReliability)
        return true;
    const bool again = m0 == run.screenedTop && run.residualChanges == run.screenedChanges &&
                       run.noise.level == run.screenedNoise.level &&
                       run.noise.width == run.screenedNoise.width;
    if (!again)
        run.screenedUpTo = 0;
    for (int c = run.screenedUpTo + 1; c <= zMax; ++c) {
        const int curve = std::min(c, kReportFloorCurves);
        double& floor = run.reportFloors[static_cast<std::size_t>(curve)];
        if (std::isnan(floor))
            floor = reportFloor(c, minReliability);
        if (!(floor > 0.0))
            return true;
        if (std::isinf(floor))
            continue;
        const ChargeWindow w = chargeWindow(run, m0, c);
        if (w.fitted && screenWindow(run, c, w, floor * (1.0 - 1e-9), c <= kFineScanCharges))
            return true;
    }
    run.screenedTop = m0;
    run.screenedChanges = run.residualChanges;
    run.screenedNoise = run.noise;
    run.screenedUpTo = std::max(run.screenedUpTo, zMax);
    return false;
}

} // namespace

std::vector<ThrashSequenceMatch> assign_thrash_sequence_matches(double monoMz, int charge, int& assignments,
                                                                double trapVoltage,
                                                                const FragmentTables& sequence,
                                                                const AssignmentOptions& options) {
    const std::vector<FragmentAssignment> entries =
        assign_thrash(monoMz, charge, trapVoltage, sequence, options);
    assignments = static_cast<int>(entries.size());
    std::vector<ThrashSequenceMatch> matches;
    if (entries.empty()) {
        ThrashSequenceMatch none;
        none.assignment = "Assignment: None";
        none.massErrorText = "Mass error: N/A";
        none.theoreticalMassNumber = "N/A";
        matches.push_back(none);
        return matches;
    }
    for (const FragmentAssignment& e : entries) {
        ThrashSequenceMatch t;
        t.assignment = thrashAssignmentText(e) + (entries.size() > 1 ? " *" : "");
        if (e.ionType == 8) {
            t.massErrorText = "Mass error: N/A";
            t.theoreticalMassNumber = "N/A";
        } else {
            t.theoreticalMassText = "Theoretical mass: " + fmt("%f", e.theoreticalMass);
            t.theoreticalMassNumber = fmt("%f", e.theoreticalMass);
            t.massErrorText = "Mass error: " + fmt("%.4f", 1e6 * e.massError / e.theoreticalMass) + " ppm";
            t.theoreticalMass = e.theoreticalMass;
        }
        matches.push_back(t);
    }
    return matches;
}

std::vector<std::pair<double, double>>
ReportThrashPeak(double monoMz, int charge, double monoMass, double noiseLevel, const AveragineTable& table,
                 double mostAbundantMass, double mostAbundantMz, int k, double reliability, int& clusters,
                 const SpectrumRecord& record, const IsotopeModelOptions& iso, const FragmentTables* sequence,
                 const AssignmentOptions& assignment, std::vector<ThrashRow>& rows) {
    const bool loaded = sequence != nullptr && sequence->loaded;
    std::vector<ThrashSequenceMatch> matches;
    if (loaded) {
        int assignments = 0;
        matches = assign_thrash_sequence_matches(monoMz, charge, assignments, record.trapVoltage, *sequence,
                                                 assignment);
    } else {
        ThrashSequenceMatch none;
        none.assignment = "Assignment: N/A";
        none.massErrorText = "Mass error: N/A";
        none.theoreticalMassNumber = "N/A";
        matches.push_back(none);
    }

    const FittedPattern fit = fitClusterPattern(monoMz, charge, noiseLevel, 1, table, iso, record.trapVoltage,
                                                record, kFitIsotopeStep);

    ThrashReportText base;
    base.chargeText = "Charge: " + std::to_string(charge);
    base.monoMzText = "Monoisotopic M/Z: " + fmt("%f", monoMz);
    base.mostAbundantMzText = "Most abundant M/Z: " + fmt("%f", mostAbundantMz);
    base.monoMassText = "Monoisotopic mass: " + fmt("%f", monoMass);
    base.mostAbundantMassText =
        "Most abundant mass: " + fmt("%f", mostAbundantMass) + " - " + std::to_string(k);
    base.reliabilityText = reliabilityValueText(100.0 * reliability);

    for (std::size_t i = 0; i < matches.size(); ++i) {
        ThrashReportText texts = base;
        texts.assignment = matches[i].assignment;
        texts.theoreticalMassText = matches[i].theoreticalMassText;
        texts.theoreticalMassNumber = matches[i].theoreticalMassNumber;
        texts.massErrorText = matches[i].massErrorText;
        ThrashRow row;
        ThrashResult& r = row.result;
        r.charge = charge;
        r.monoMz = monoMz;
        r.mostAbundant = k;
        r.reliability = reliability;
        r.theoreticalMass = matches[i].theoreticalMass;
        const std::size_t pairs = std::min<std::size_t>(fit.peaks.size(), kThrashPatternPairs);
        for (std::size_t j = 0; j < pairs; ++j)
            r.pattern[j] = fit.peaks[j];
        r.patternSize = fit.size;
        r.reliabilityText = cut(texts.reliabilityText, kThrashReliabilityWidth);
        if (loaded) {
            r.assignment = cut(texts.assignment, kThrashAssignmentWidth);
            r.massError = cut(texts.massErrorText, kThrashMassErrorWidth);
        }
        row.firstOfCluster = i == 0;
        if (i == 0)
            ++clusters;
        row.clusterNumber = clusters;
        row.monoMass = monoMass;
        row.mostAbundantMass = mostAbundantMass;
        row.mostAbundantMz = mostAbundantMz;
        row.assignmentCell = texts.assignment.size() > 12 ? texts.assignment.substr(12) : "";
        row.massErrorCell = texts.massErrorText.size() > 12 ? texts.massErrorText.substr(12) : "";
        row.theoreticalCell = texts.theoreticalMassNumber;
        row.texts = std::move(texts);
        rows.push_back(std::move(row));
    }
    return fit.peaks;
}

// What the windows of one walk share: the run's record, tables and options with the fits' work
// arrays and caches, and where reported clusters get their fragment assignments. The options
// are the walk's own copies, so a walk made from temporaries stays valid for its life.
struct ThrashWalk::State {
    State(SpectrumRecord& record, const AveragineTable& table, const IsotopeModelOptions& isoOptions,
          const ThrashOptions& walkOptions, const FragmentTables* sequence,
          const AssignmentOptions& assignmentOptions)
        : iso(isoOptions), options(walkOptions), assignment(assignmentOptions),
          run(record, table, iso, options,
              std::min<long long>(static_cast<long long>(record.samples.size()),
                                  std::max(record.pointCount, 0)),
              record.trapVoltage),
          sequence(sequence) {}
    const IsotopeModelOptions iso;
    const ThrashOptions options;
    const AssignmentOptions assignment;
    Run run;
    const FragmentTables* sequence;
};

ThrashWalk::ThrashWalk(SpectrumRecord& record, const AveragineTable& table, const IsotopeModelOptions& iso,
                       const ThrashOptions& options, const FragmentTables* sequence,
                       const AssignmentOptions& assignment)
    : state_(std::make_unique<State>(record, table, iso, options, sequence, assignment)) {}

ThrashWalk::~ThrashWalk() = default;

ThrashNoise& ThrashWalk::noise() {
    return state_->run.noise;
}

void ThrashPeakFind(double windowSignalToNoise, long long peak, double& m, double height, int& clusters,
                    long long pHigh, long long pLow, ThrashWalk& walk, std::vector<ThrashRow>& rows) {
    Run& run = walk.state().run;
    const ThrashOptions& o = run.options;
    if (!(windowSignalToNoise >= o.minSignalToNoise))
        return;
    // Re-centring on the upper half of the window.
    if (run.mz(static_cast<double>(peak)) - m > 0.5) {
        const long long p =
            run.tallest(run.residual(), nearest(run.point(m + 1.5)), nearest(run.point(m + 0.5)));
        if (p >= 0) {
            peak = p;
            height = run.residual()[p];
        }
    }
    // Already explained by subtracted clusters.
    const double topSample = run.largest(run.samples(), pLow, pHigh);
    if ((topSample - run.noise.level) / (height - run.noise.level) >= kExplainedRatio) {
        m += kWindowWidth;
        return;
    }
    // Charge estimate on the residual, score arrays sized from the maximum-charge option.
    const double m0 = run.mz(static_cast<double>(peak));
    // The fits below read the residual around m0, which stays as it is until the report.
    {
        const long long centre = nearest(run.point(m0));
        const long long lo = std::max(nearest(run.point(m0 + kMaximaAbove)), centre - kMaximaReach);
        const long long hi = std::min(nearest(run.point(m0 - kMaximaBelow)), centre + kMaximaReach);
        run.maxima.build(run.residual(), run.count, lo, hi);
    }
    const int maxCharge = std::max(run.iso.maxCharge, 1);
    std::vector<double> ft(static_cast<std::size_t>(kChargeGridSteps * maxCharge));
    std::vector<double> ac(ft.size());
    std::vector<double> combined(ft.size());
    const int z0 = combo_cd(static_cast<float>(m0 - 0.6), static_cast<float>(m0 + 0.6), ft.data(), ac.data(),
                            combined.data(), run.record, maxCharge);
    const int z = z0 > 0 ? z0 : 1;

    const ChargeFit first = fitAtCharge(run, m0, z, true);
    int chosenZ = z;
    ChargeFit chosen = first;
    if (!(convert_FOM_to_RL(first.fom, z) >= o.firstFitAcceptance)) {
        int zMax = std::max(o.highestCharge, 1);
        if (zMax * m - zMax * kClusterProtonMass > o.maxMass)
            zMax = std::max(static_cast<int>(std::floor(o.maxMass / m)), 1);
        if (!scanMayReport(run, m0, z, zMax, first)) {
            m += kWindowWidth;
            return;
        }
        std::vector<ChargeFit> scan(static_cast<std::size_t>(zMax) + 1);
        scan[1] = fitAtCharge(run, m0, 1, true);
        double lead = 0.0;
        for (int c = 2; c <= zMax; ++c) {
            scan[static_cast<std::size_t>(c)] = fitAtChargeBeyond(run, m0, c, lead);
            lead = std::max(lead, scan[static_cast<std::size_t>(c)].fom);
        }
        auto bestFrom = [&](int from) {
            int best = 0;
            for (int c = from; c <= zMax; ++c)
                if (scan[static_cast<std::size_t>(c)].fom > 0.0 &&
                    (best == 0 ||
                     scan[static_cast<std::size_t>(c)].fom > scan[static_cast<std::size_t>(best)].fom))
                    best = c;
            return best;
        };
        int best = bestFrom(1);
        if (best == 0) {
            chosenZ = 1;
            chosen = {0.0, scan[1].mz};
        } else {
            chosenZ = best;
            chosen = scan[static_cast<std::size_t>(best)];
            if (best == 1) {
                const int other = bestFrom(2);
                if (other > 0 &&
                    convert_FOM_to_RL(scan[static_cast<std::size_t>(other)].fom, other) > o.minReliability) {
                    chosenZ = other;
                    chosen = scan[static_cast<std::size_t>(other)];
                }
            }
        }
        if ((z < 1 || z > zMax) && first.fom > chosen.fom) {
            chosenZ = z;
            chosen = first;
        } else if (chosen.fom > 0.0 && chosenZ > kFineScanCharges) {
            // The charge the scan chose, fitted over the fine candidates (their best is at least
            // the scan's, whose candidates are among them).
            chosen = fitAtCharge(run, m0, chosenZ, true);
        }
    }

    const int Z = chosenZ;
    IsotopeDistribution d{};
    // The fit stored the position of the most abundant isotope of the pattern it placed; that
    // pattern's index says which isotope it is. The index of the pattern of the fitted m/z can
    // differ by one where two isotopes are almost equally abundant, which would put the
    // monoisotopic mass one isotope off.
    const int k = chosen.mostAbundant >= 0 ? chosen.mostAbundant
                                           : static_cast<int>(std::trunc(distrib_calculation(
                                                 chosen.mz, Z, d, 2, run.table, run.iso, run.trap)));
    // The monoisotopic peak lies k isotope steps below the most abundant one, not k proton
    // masses (which put the monoisotopic mass 0.0047 Da too low for every isotope step, and the
    // refit and the subtraction on the flanks of the peaks instead of on them).
    double mono = chosen.mz - k * kMonoisotopicStep / Z;
    double topMz = chosen.mz;
    const double rl = convert_FOM_to_RL(chosen.fom, Z);
    if (rl > o.minReliability && run.iso.moleculeType == 0) {
        const int shift = isotopeShift(run, mono, Z);
        mono += shift * kMonoisotopicStep / Z;
        topMz += shift * kMonoisotopicStep / Z;
    }
    const double sign = run.trap >= 0.0 ? -1.0 : 1.0;
    const double monoMass = Z * mono + sign * Z * kClusterProtonMass;
    const double maMass = Z * topMz + sign * Z * kClusterProtonMass;
    if (rl > o.minReliability && (run.iso.moleculeType != 0 || startsOnPattern(run, mono, Z, m0))) {
        const auto pattern =
            ReportThrashPeak(mono, Z, monoMass, run.noise.level, run.table, maMass, topMz, k, rl, clusters,
                             run.record, run.iso, walk.state().sequence, walk.state().assignment, rows);
        ++run.residualChanges;
        SubtractMatchedPeaks(run.record, mono, Z, pattern, run.table, run.iso, run.noise.level,
                             o.minSignalToNoise, run.noise.width);
        // The subtraction leaves its points at the noise level or above it.
        if (run.noise.level != 0.0)
            run.smallestNonZero = std::min(run.smallestNonZero, run.noise.level);
        m = std::max(m - kStepBack, o.firstWindow);
    } else {
        m += kWindowWidth;
    }
}

std::string reliabilityValueText(double percent) {
    if (percent > 99.0)
        return "RL value: 99%+";
    return "RL value: " + fmt("%f", percent) + "%";
}

void smooth(double* data, int n, int width) {
    if (data == nullptr || width < 1 || n < 1)
        return;
    const int half = width / 2;
    std::vector<double> out(data, data + n);
    for (int i = half; i < n - width; ++i) {
        double sum = 0.0;
        for (int j = i - half; j < i - half + width; ++j)
            sum += data[j];
        out[static_cast<std::size_t>(i)] = sum / width;
    }
    std::copy(out.begin(), out.end(), data);
}

void ProfileThrashData(float noise, float factor, float* data, int count) {
    const float level = noise * factor;
    for (int i = 0; i < count; ++i)
        if (data[i] < level)
            data[i] = 0.0f;
}

namespace {

// The level of the noise histogram h (counts summed up the levels) where its smoothed count rises
// fastest (kmax) and the number of levels where it rises at more than half that rate (c). A
// histogram of zeros (no sample in the range, or none below any level), which most windows
// beyond the data give, stays zeros through the smoothing and rises nowhere: kmax and c are 0,
// as the passes would give.
void histogramPeak(std::array<double, kNoiseBins>& h, int& kmax, int& c) {
    kmax = 0;
    c = 0;
    if (h[kNoiseBins - 1] == 0.0)
        return;
    for (int pass = 0; pass < 5; ++pass)
        Zemt_smooth(h.data(), kNoiseBins, 5);
    std::array<double, kNoiseBins> d{};
    for (int k = 1; k < kNoiseBins - 1; ++k)
        d[static_cast<std::size_t>(k)] =
            (h[static_cast<std::size_t>(k + 1)] - h[static_cast<std::size_t>(k - 1)]) / 2.0;
    d[0] = (-3.0 * h[0] + 4.0 * h[1] - h[2]) / 2.0;
    d[99] = (3.0 * h[99] - 4.0 * h[98] + h[97]) / 2.0;
    for (int k = 1; k < kNoiseBins; ++k)
        if (d[static_cast<std::size_t>(k)] > d[static_cast<std::size_t>(kmax)])
            kmax = k;
    for (double v : d)
        if (v > 0.5 * d[static_cast<std::size_t>(kmax)])
            ++c;
}

} // namespace

void CalculateThrashNoise(double m, const SpectrumRecord& record, bool useResidual, ThrashNoise& noise,
                          bool& recomputed) {
    recomputed = false;
    if (m < noise.nextMz)
        return;
    recomputed = true;
    const long long count =
        std::min<long long>(static_cast<long long>(record.samples.size()), std::max(record.pointCount, 0));
    const long long pHi = std::min(nearest(One_mass_topt(m - 10.0, record)), count - 1);
    const long long pLo = std::max(nearest(One_mass_topt(m + 40.0, record)), 0LL);
    const bool residual = useResidual && static_cast<long long>(record.thrashResidual.size()) >= count;
    std::array<double, kNoiseBins> h{};
    double m0 = 0.0;
    double s = 0.0;
    if (pHi >= pLo) {
        const std::size_t n = static_cast<std::size_t>(pHi - pLo + 1);
        const float* stats = residual ? record.thrashResidual.data() : record.samples.data();
        ana::Median(stats + pLo, static_cast<int>(n), &m0);
        ana::StdDev(stats + pLo, static_cast<int>(n), nullptr, &s);
        // The counts come from the samples: a value v counts at every level above it
        // ((double) v < level). The levels do not fall with k, so each value is counted once, at
        // the first level above it, and the counts are summed up the levels.
        const double step = s / 25.0;
        std::array<double, kNoiseBins> levels{};
        for (int k = 0; k < kNoiseBins; ++k)
            levels[static_cast<std::size_t>(k)] = std::max(0.0, m0 + (k - 50) * step);
        std::array<long long, kNoiseBins + 1> first{};
        const float* samples = record.samples.data();
        // The first level above v: from the level's formula (with the step's reciprocal), then
        // moved until the levels on either side confirm it (the clamp at 0 and rounding can shift
        // it by a level or more).
        const double perStep = 1.0 / step;
        const bool evenSteps =
            step > 0.0 && std::isfinite(step) && std::isfinite(perStep) && std::isfinite(m0);
        auto firstAbove = [&](double v) {
            if (v < levels[0])
                return 0;
            if (!evenSteps || !(std::fabs(v - m0) < 1e6 * step))
                return static_cast<int>(std::upper_bound(levels.begin(), levels.end(), v) - levels.begin());
            int k = std::clamp(static_cast<int>(std::floor((v - m0) * perStep)) + 51, 0, kNoiseBins);
            while (k > 0 && levels[static_cast<std::size_t>(k - 1)] > v)
                --k;
            while (k < kNoiseBins && !(levels[static_cast<std::size_t>(k)] > v))
                ++k;
            return k;
        };
        for (long long p = pLo; p <= pHi; ++p)
            ++first[static_cast<std::size_t>(firstAbove(static_cast<double>(samples[p])))];
        long long below = 0;
        for (int k = 0; k < kNoiseBins; ++k) {
            below += first[static_cast<std::size_t>(k)];
            h[static_cast<std::size_t>(k)] = static_cast<double>(below);
        }
    }
    const double step = s / 25.0;
    int kmax = 0;
    int c = 0;
    histogramPeak(h, kmax, c);
    noise.level = m0 + (kmax - 50) * step;
    noise.width = 0.5 * step * c;
    noise.nextMz = m + kNoiseSpacing;
}

void SubtractMatchedPeaks(SpectrumRecord& record, double monoMz, int charge,
                          const std::vector<std::pair<double, double>>& pattern, const AveragineTable& table,
                          const IsotopeModelOptions& iso, double noiseLevel, double minSignalToNoise,
                          double noiseWidth) {
    if (charge < 1)
        return;
    const long long count = std::min<long long>(static_cast<long long>(record.thrashResidual.size()),
                                                static_cast<long long>(record.samples.size()));
    if (count < 1)
        return;
    IsotopeDistribution d{};
    const int isotopes =
        static_cast<int>(distrib_calculation(monoMz, charge, d, 1, table, iso, record.trapVoltage));
    float* r = record.thrashResidual.data();
    const double threshold = std::min(minSignalToNoise, 1.5);
    for (int i = 0; i < isotopes && i < static_cast<int>(pattern.size()); ++i) {
        const double x = pattern[static_cast<std::size_t>(i)].first;
        const double y = pattern[static_cast<std::size_t>(i)].second;
        if (!(x > 0.0))
            continue;
        const long long q = nearest(One_mass_topt(x, record));
        if (q <= 0 || q >= count)
            continue;
        if (!((y - noiseLevel) / (2.0 * noiseWidth) > threshold))
            continue;
        long long a = -1;
        for (long long p = std::max(q - 3, 0LL); p <= std::min(q + 3, count - 1); ++p)
            if (r[p] > 0.0f && (a < 0 || r[p] > r[a]))
                a = p;
        if (a < 0)
            continue;
        const double half = noiseLevel + (r[a] - noiseLevel) / 2.0;
        long long right = a + 1;
        while (right < count - 1 && r[right] > half)
            ++right;
        while (right + 2 < count && right >= 1 &&
               static_cast<double>(r[right]) + r[right + 1] + r[right + 2] <
                   static_cast<double>(r[right - 1]) + r[right] + r[right + 1])
            ++right;
        right = std::min(right, count - 1);
        long long left = a - 1;
        while (left > 0 && r[left] > half)
            --left;
        while (left >= 2 && left + 1 < count &&
               static_cast<double>(r[left - 2]) + r[left - 1] + r[left] <
                   static_cast<double>(r[left - 1]) + r[left] + r[left + 1])
            --left;
        left = std::max(left, 0LL);
        double top = 0.0;
        for (long long p = left; p <= right; ++p)
            top = std::max(top, static_cast<double>(r[p]));
        if (!(top > 0.0))
            continue;
        const double amplitude = y - noiseLevel;
        std::vector<double> profile(static_cast<std::size_t>(right - left + 1));
        for (long long p = left; p <= right; ++p)
            profile[static_cast<std::size_t>(p - left)] = r[p] / top * amplitude;
        for (long long p = left; p <= right; ++p) {
            const double v = r[p] - profile[static_cast<std::size_t>(p - left)];
            r[p] = static_cast<float>(v < 0.0 ? noiseLevel : v);
            if (r[p] < noiseLevel)
                r[p] = static_cast<float>(noiseLevel);
        }
    }
}

ThrashRunResult runThrash(const SpectrumRecord& input, const AveragineTable& table,
                          const IsotopeModelOptions& iso, const ThrashOptions& options,
                          const FragmentTables* sequence, const AssignmentOptions& assignment,
                          ReportSink& sink) {
    ThrashRunResult out;
    out.residualRecord = input;
    SpectrumRecord& record = out.residualRecord;
    const long long count =
        std::min<long long>(static_cast<long long>(input.samples.size()), std::max(input.pointCount, 0));
    record.thrashResidual = sig::FloatArray::copyOf(input.samples.data(), static_cast<std::size_t>(count));
    record.thrashRunning = 1;
    ThrashWalk walk(record, table, iso, options, sequence, assignment);
    Run& run = walk.state().run;
    if (count < 1) {
        record.thrashRunning = 0;
        return out;
    }
    int clusters = 0;
    long long windows = 0;
    double m = options.firstWindow;
    // The point of the last window's end, which is the next window's start when the walk moves
    // on by one window.
    double lastEndMz = std::numeric_limits<double>::quiet_NaN();
    long long lastEndPoint = 0;
    while (m <= options.lastWindow) {
        if (clusters >= options.maxClusters) {
            out.limitReached = true;
            break;
        }
        if (++windows % kWindowsPerReport == 0) {
            sink.progress(clusters, options.maxClusters);
            if (sink.cancelled()) {
                out.stopped = true;
                break;
            }
        }
        // The window's points, bounded by the data; windows outside the data are skipped.
        const long long pHigh = m == lastEndMz ? lastEndPoint : nearest(run.point(m));
        lastEndMz = m + kWindowWidth;
        lastEndPoint = nearest(run.point(lastEndMz));
        const long long pLow = lastEndPoint;
        const long long lo = std::max(std::min(pLow, pHigh - 1), 0LL);
        const long long hi = std::min(std::max(pLow, pHigh - 1), count - 1);
        if (lo > hi) {
            m += kWindowWidth;
            continue;
        }
        bool recomputed = false;
        CalculateThrashNoise(m, record, true, run.noise, recomputed);
        if (recomputed && run.noise.level > run.smallestNonZero) {
            // Residual points below the level become 0. While no point other than 0 lies
            // below the level the pass would change nothing and is left out.
            run.smallestNonZero = clearBelow(record.thrashResidual.data(), count, run.noise.level);
            ++run.residualChanges;
        }
        const long long peak = run.tallest(run.residual(), lo, hi);
        const double h = run.residual()[peak];
        const double sn = run.noise.width > 0.0 ? (h - run.noise.level) / (2.0 * run.noise.width) : 0.0;
        if (sn >= options.minSignalToNoise)
            ThrashPeakFind(sn, peak, m, h, clusters, hi, lo, walk, out.rows);
        else
            m += kWindowWidth;
    }
    if (!out.stopped && !out.limitReached && clusters >= options.maxClusters)
        out.limitReached = true;
    sink.progress(clusters, options.maxClusters);
    out.clusters = clusters;
    record.thrashRunning = 0;
    return out;
}

void thrashMatch(double baseline, double noise, double threshold, int charge, double startMz, double endMz,
                 int n, const IsotopeDistribution& distribution, const SpectrumRecord& record, double* out,
                 double trapVoltage) {
    const sig::FloatArray& source = record.thrashResidual.empty() ? record.samples : record.thrashResidual;
    const long long count = static_cast<long long>(source.size());
    RangeMaxima maxima;
    const double reach = charge > 0 ? (kAveragineColumns + 2) * kSpanIsotopeStep / charge + 1.0 : 0.0;
    const long long a = nearest(One_mass_topt(startMz - reach, record));
    const long long b = nearest(One_mass_topt(endMz + reach, record));
    const long long lo = std::min(a, b);
    const long long hi = std::max(a, b);
    maxima.build(source.data(), count, lo, std::min(hi, lo + 2 * kMaximaReach));
    std::vector<double> theory;
    CandidateWork candidates;
    const FitContext ctx{record, baseline, noise, threshold, trapVoltage, maxima, theory, candidates};
    walkMatch(ctx, charge, startMz, endMz, endMz, n, distribution, out, 0.0);
}

namespace {

// The sink of one scan's walk in a run over many scans: on the calling thread it passes the
// stop test on to the caller's sink (and raises the run's stop flag); on a worker it reads the
// flag only.
class ScanSink final : public ReportSink {
public:
    ScanSink(ReportSink* caller, std::atomic<bool>& stop) : caller_(caller), stop_(stop) {}
    void message(std::string_view, std::string_view) override {}
    bool cancelled() const override {
        if (caller_ != nullptr && caller_->cancelled())
            stop_.store(true, std::memory_order_release);
        return stop_.load(std::memory_order_acquire);
    }

private:
    ReportSink* caller_;
    std::atomic<bool>& stop_;
};

} // namespace

std::vector<ThrashRunResult> runThrashScans(const std::vector<SpectrumRecord>& scans,
                                            const AveragineTable& table, const IsotopeModelOptions& iso,
                                            const ThrashOptions& options, const FragmentTables* sequence,
                                            const AssignmentOptions& assignment, ReportSink& sink) {
    std::vector<ThrashRunResult> results(scans.size());
    for (ThrashRunResult& r : results)
        r.stopped = true;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> stop{sink.cancelled()};
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> walked{0};
    // Each worker takes the next scan as it becomes free; a scan's result goes to its index.
    const std::size_t workers =
        std::min<std::size_t>(scans.size(), static_cast<std::size_t>(thr::loopThreads()));
    thr::forEachRange(workers, 1, [&](std::size_t, std::size_t) {
        const bool onCaller = std::this_thread::get_id() == caller;
        ScanSink scanSink(onCaller ? &sink : nullptr, stop);
        for (;;) {
            if (scanSink.cancelled())
                return;
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= scans.size())
                return;
            ThrashRunResult r = runThrash(scans[i], table, iso, options, sequence, assignment, scanSink);
            r.residualRecord.thrashResidual = {};
            results[i] = std::move(r);
            const std::size_t done = walked.fetch_add(1, std::memory_order_acq_rel) + 1;
            if (onCaller)
                sink.progress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(scans.size()));
        }
    });
    sink.progress(static_cast<std::int64_t>(walked.load(std::memory_order_acquire)),
                  static_cast<std::int64_t>(scans.size()));
    return results;
}
