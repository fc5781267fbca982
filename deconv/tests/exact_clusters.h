#pragma once
// Spectra of isotope clusters whose truth is known, made without the program's isotope model:
// each cluster is a molecule of averagine composition (C 4.9384, H 7.7583, N 1.3577, O 1.4773,
// S 0.0417 per residue, rounded to whole atoms for its mass) whose isotope peaks come from
// convolving the exact isotope masses and abundances of its elements, aggregated per nominal
// isotope (abundance and abundance-weighted mass). The peaks are drawn as Gaussian profiles of a
// fixed width in data points (an FT-ICR trace: a constant width in frequency) over noise of mean
// 10 and deviation 1 in a frequency-domain record (Gaussian, or the magnitude of complex noise,
// NoiseForm); the S/N of a cluster is the height of its most abundant peak over the noise
// deviation. A scorer compares the rows of a walk with the
// truth: recall, precision, duplicates and the mass error per isotope step, by charge and S/N.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "deconv/thrash.h"
#include "spectrum/spectrum_record.h"

namespace exact_clusters {

inline constexpr double kProton = 1.007276466812;

// One isotope peak of a molecule: its offset in whole mass units from the monoisotopic peak, its
// abundance (fraction) and its mass (the abundance-weighted mean of its fine structure).
struct IsotopePeak {
    double abundance = 0.0;
    double mass = 0.0;
};

using Distribution = std::vector<IsotopePeak>; // index = nominal offset

// Convolution of two distributions, truncated at maxPeaks and at abundances below 1e-12.
inline Distribution convolve(const Distribution& a, const Distribution& b, std::size_t maxPeaks) {
    Distribution out(std::min(a.size() + b.size() - 1, maxPeaks));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size() && i + j < out.size(); ++j) {
            const double p = a[i].abundance * b[j].abundance;
            out[i + j].abundance += p;
            out[i + j].mass += p * (a[i].mass + b[j].mass);
        }
    for (IsotopePeak& q : out)
        q.mass = q.abundance > 0.0 ? q.mass / q.abundance : 0.0;
    while (out.size() > 1 && out.back().abundance < 1e-12)
        out.pop_back();
    return out;
}

// The distribution of n atoms of an element given as (mass, abundance) by nominal offset.
inline Distribution power(Distribution atom, int n, std::size_t maxPeaks) {
    Distribution result{{1.0, 0.0}};
    while (n > 0) {
        if (n & 1)
            result = convolve(result, atom, maxPeaks);
        n >>= 1;
        if (n > 0)
            atom = convolve(atom, atom, maxPeaks);
    }
    return result;
}

struct Formula {
    int c = 0, h = 0, n = 0, o = 0, s = 0;
};

// Averagine composition for a monoisotopic mass near mass.
inline Formula averagineFormula(double mass) {
    const double unit = 4.9384 * 12.0 + 7.7583 * 1.00782503207 + 1.3577 * 14.0030740048 +
                        1.4773 * 15.99491461956 + 0.0417 * 31.97207100;
    const double units = mass / unit;
    return {static_cast<int>(std::lround(4.9384 * units)), static_cast<int>(std::lround(7.7583 * units)),
            static_cast<int>(std::lround(1.3577 * units)), static_cast<int>(std::lround(1.4773 * units)),
            static_cast<int>(std::lround(0.0417 * units))};
}

// The isotope peaks of a formula, from the monoisotopic one, down to 0.1 % of the largest.
inline Distribution isotopePeaks(const Formula& f) {
    const std::size_t maxPeaks = 80;
    const Distribution c{{0.9893, 12.0}, {0.0107, 13.0033548378}};
    const Distribution h{{0.999885, 1.00782503207}, {0.000115, 2.0141017778}};
    const Distribution n{{0.99636, 14.0030740048}, {0.00364, 15.0001088982}};
    const Distribution o{{0.99757, 15.99491461956}, {0.00038, 16.99913170}, {0.00205, 17.9991610}};
    const Distribution s{{0.9499, 31.97207100},
                         {0.0075, 32.97145876},
                         {0.0425, 33.96786690},
                         {0.0, 0.0},
                         {0.0001, 35.96708076}};
    Distribution d = power(c, f.c, maxPeaks);
    d = convolve(d, power(h, f.h, maxPeaks), maxPeaks);
    d = convolve(d, power(n, f.n, maxPeaks), maxPeaks);
    d = convolve(d, power(o, f.o, maxPeaks), maxPeaks);
    d = convolve(d, power(s, f.s, maxPeaks), maxPeaks);
    double top = 0.0;
    for (const IsotopePeak& p : d)
        top = std::max(top, p.abundance);
    while (d.size() > 1 && d.back().abundance < 1e-3 * top)
        d.pop_back();
    return d;
}

// A cluster of the truth: its monoisotopic neutral mass, charge, S/N and most abundant peak.
struct TrueCluster {
    double monoMass = 0.0;
    int charge = 0;
    double snr = 0.0;
    int mostAbundant = 0;
    double monoMz = 0.0;
    double lastMz = 0.0;                          // m/z of its last drawn peak
    std::vector<std::pair<double, double>> peaks; // (m/z, height)
};

struct Spectrum {
    SpectrumRecord record;
    std::vector<TrueCluster> truth;
};

// A small fixed generator, so that a seed always gives the same spectrum.
class Random {
public:
    explicit Random(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    double uniform() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return (static_cast<double>(s_ >> 11) + 0.5) / 9007199254740992.0;
    }
    double gauss() { return std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform()); }

private:
    std::uint64_t s_;
};

// The noise under the clusters, of mean 10 and deviation 1 in every form: Gaussian, or the
// magnitude of complex Gaussian noise (Rayleigh, as a magnitude spectrum has it), point by point
// or first smoothed over the peaks' width (as the transform of an apodized transient leaves it,
// so that noise blips have the width of peaks).
enum class NoiseForm {
    Gaussian,
    Magnitude,
    SmoothedMagnitude,
};

struct SpectrumPlan {
    std::uint64_t seed = 1;
    NoiseForm noise = NoiseForm::Gaussian;
    int clusters = 40;
    double lowMz = 400.0;      // the record's lowest m/z
    double highMz = 2000.0;    // and highest
    double pointScale = 1.0e9; // m/z = pointScale / point
    double sigmaPoints = 2.0;  // peak width (Gaussian deviation) in points
    double minMass = 1000.0, maxMass = 30000.0;
    int maxCharge = 40;
    double minSnr = 3.0, maxSnr = 300.0;
    double overlapShare = 0.25; // share of clusters placed within 1.5 m/z of the one before
    // Clusters given instead of drawn (molecule mass, charge, S/N), placed where they fall.
    struct Given {
        double mass;
        int charge;
        double snr;
    };
    std::vector<Given> given;
};

// The spectrum of a plan: clusters of log-uniform mass and S/N, a charge drawn among those that
// put the cluster inside the record's range, each at least 3 m/z from the others unless it is
// placed to overlap the one before (its composition that of its own mass).
inline Spectrum makeSpectrum(const SpectrumPlan& plan) {
    Random rnd(plan.seed);
    Spectrum out;
    SpectrumRecord& r = out.record;
    const int firstPoint = static_cast<int>(std::floor(plan.pointScale / plan.highMz));
    const int n = static_cast<int>(std::ceil(plan.pointScale / plan.lowMz)) + 1;
    Set_Default_Parameters(r);
    r.pointCount = n;
    r.domain = kDomainFrequency;
    r.bandwidth = 100.0 * n;
    r.calType = kCalTwoTerm;
    r.calA = 100.0 * plan.pointScale;
    r.calB = 0.0;
    r.trapVoltage = 1.0;
    r.magnitudeData = 1;
    std::vector<double> y(static_cast<std::size_t>(n), 0.0);
    if (plan.noise == NoiseForm::Gaussian) {
        for (int i = 0; i < n; ++i)
            y[static_cast<std::size_t>(i)] = i < firstPoint ? 0.0 : 10.0 + rnd.gauss();
    } else {
        // Complex noise, smoothed by a Gaussian of the peaks' deviation for its smoothed form;
        // its magnitude scaled to mean 10 and deviation 1 (the Rayleigh mean and deviation of
        // the smoothed components' deviation).
        const std::size_t first = static_cast<std::size_t>(std::max(firstPoint, 0));
        const std::size_t count = static_cast<std::size_t>(n) - std::min(first, static_cast<std::size_t>(n));
        std::vector<double> re(count), im(count);
        for (std::size_t i = 0; i < count; ++i) {
            re[i] = rnd.gauss();
            im[i] = rnd.gauss();
        }
        std::vector<double> kernel{1.0};
        if (plan.noise == NoiseForm::SmoothedMagnitude) {
            const int half = static_cast<int>(std::ceil(4.0 * plan.sigmaPoints));
            kernel.assign(static_cast<std::size_t>(2 * half + 1), 0.0);
            for (int k = -half; k <= half; ++k)
                kernel[static_cast<std::size_t>(k + half)] =
                    std::exp(-0.5 * k * k / (plan.sigmaPoints * plan.sigmaPoints));
        }
        double power = 0.0;
        for (double g : kernel)
            power += g * g;
        const double deviation = std::sqrt(power); // of each smoothed component
        const double rayleighMean = deviation * std::sqrt(3.141592653589793 / 2.0);
        const double rayleighDeviation = deviation * std::sqrt(2.0 - 3.141592653589793 / 2.0);
        const long long half = static_cast<long long>(kernel.size() / 2);
        for (std::size_t i = 0; i < count; ++i) {
            double a = 0.0, b = 0.0;
            for (long long k = -half; k <= half; ++k) {
                const long long j = static_cast<long long>(i) + k;
                if (j < 0 || j >= static_cast<long long>(count))
                    continue;
                const double g = kernel[static_cast<std::size_t>(k + half)];
                a += g * re[static_cast<std::size_t>(j)];
                b += g * im[static_cast<std::size_t>(j)];
            }
            y[first + i] = 10.0 + (std::hypot(a, b) - rayleighMean) / rayleighDeviation;
        }
    }
    const double edge = 15.0; // m/z kept free at either end of the record
    int tries = 0;
    const int wanted = plan.given.empty() ? plan.clusters : static_cast<int>(plan.given.size());
    while (static_cast<int>(out.truth.size()) < wanted && tries++ < 100000) {
        const SpectrumPlan::Given* given = plan.given.empty() ? nullptr : &plan.given[out.truth.size()];
        // A cluster placed to overlap the one before has its monoisotopic peak 0.3 to 1.5 m/z
        // beside that one's; the others are kept 3 m/z clear of every cluster.
        const bool overlap = !given && !out.truth.empty() && rnd.uniform() < plan.overlapShare;
        const double side = rnd.uniform() < 0.5 ? -1.0 : 1.0;
        const double targetMz = overlap ? out.truth.back().monoMz + side * (0.3 + 1.2 * rnd.uniform()) : 0.0;
        double mass =
            given ? given->mass : plan.minMass * std::pow(plan.maxMass / plan.minMass, rnd.uniform());
        std::vector<int> charges;
        for (int z = 1; z <= plan.maxCharge; ++z) {
            if (overlap) {
                const double m = (targetMz - kProton) * z;
                if (m >= plan.minMass && m <= plan.maxMass)
                    charges.push_back(z);
            } else {
                const double mz = mass / z + kProton;
                if (mz > plan.lowMz + edge && mz + 60.0 / z < plan.highMz - edge)
                    charges.push_back(z);
            }
        }
        if (charges.empty() && !given)
            continue;
        const int z = given ? given->charge
                            : charges[std::min(charges.size() - 1,
                                               static_cast<std::size_t>(rnd.uniform() * charges.size()))];
        if (overlap)
            mass = (targetMz - kProton) * z;
        const Formula f = averagineFormula(mass);
        const Distribution d = isotopePeaks(f);
        TrueCluster c;
        c.charge = z;
        c.monoMass = d[0].mass;
        c.snr = given ? given->snr : plan.minSnr * std::pow(plan.maxSnr / plan.minSnr, rnd.uniform());
        double top = 0.0;
        for (std::size_t k = 0; k < d.size(); ++k)
            if (d[k].abundance > top) {
                top = d[k].abundance;
                c.mostAbundant = static_cast<int>(k);
            }
        c.monoMz = c.monoMass / z + kProton;
        for (const IsotopePeak& p : d)
            if (p.abundance > 0.0)
                c.peaks.push_back({p.mass / z + kProton, c.snr * p.abundance / top});
        c.lastMz = c.peaks.back().first;
        if (!given && (c.monoMz < plan.lowMz + edge || c.lastMz > plan.highMz - edge))
            continue;
        if (!overlap && !given) {
            bool clear = true;
            for (const TrueCluster& o : out.truth)
                if (c.monoMz < o.lastMz + 3.0 && o.monoMz < c.lastMz + 3.0)
                    clear = false;
            if (!clear)
                continue;
        }
        for (const auto& [mz, height] : c.peaks) {
            const double p0 = plan.pointScale / mz;
            const long long lo = std::max<long long>(static_cast<long long>(p0 - 8.0 * plan.sigmaPoints), 1);
            const long long hi =
                std::min<long long>(static_cast<long long>(p0 + 8.0 * plan.sigmaPoints) + 1, n - 1);
            for (long long p = lo; p <= hi; ++p) {
                // The profile is Gaussian in m/z; its width in points is the plan's.
                const double mzp = plan.pointScale / static_cast<double>(p);
                const double sigmaMz = plan.sigmaPoints * mz * mz / plan.pointScale;
                const double x = (mzp - mz) / sigmaMz;
                y[static_cast<std::size_t>(p)] += height * std::exp(-0.5 * x * x);
            }
        }
        out.truth.push_back(std::move(c));
    }
    r.samples = sig::FloatArray::uninitialized(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        r.samples[static_cast<std::size_t>(i)] = static_cast<float>(y[static_cast<std::size_t>(i)]);
    std::sort(out.truth.begin(), out.truth.end(),
              [](const TrueCluster& a, const TrueCluster& b) { return a.monoMz < b.monoMz; });
    return out;
}

// One reported cluster as the scorer sees it.
struct Report {
    int charge = 0;
    double monoMass = 0.0;
    int mostAbundant = 0;
    double reliability = 0.0;
};

inline std::vector<Report> reportsOf(const ThrashRunResult& run) {
    std::vector<Report> out;
    for (const ThrashRow& row : run.rows)
        if (row.firstOfCluster)
            out.push_back({row.result.charge, row.monoMass, row.result.mostAbundant, row.result.reliability});
    return out;
}

// Counts of one bin of the truth (by charge or S/N).
struct Tally {
    int truths = 0;
    int found = 0;      // truths with an exact report (charge right, mass within 10 ppm)
    int reports = 0;    // reports belonging to the bin's truths (any isotope offset)
    int duplicates = 0; // reports of a truth beyond its first
    double recall() const { return truths > 0 ? static_cast<double>(found) / truths : 0.0; }
};

struct Figures {
    int truths = 0, reports = 0, exact = 0, duplicates = 0, found = 0;
    // Mass error per isotope step: the least-squares slope of (reported - true mass) over the
    // most abundant index of the reports of the right charge and isotope.
    double slope = 0.0;
    int slopePoints = 0;
    std::array<Tally, 4> byCharge{};                     // 1-4, 5-10, 11-20, 21-40
    std::array<Tally, 4> bySnr{};                        // 3-10, 10-30, 30-100, 100-300
    int lowMassLowCharge = 0, lowMassLowChargeFound = 0; // charge 1-4, 1-3 kDa, S/N >= 20
    double precision() const { return reports > 0 ? static_cast<double>(exact) / reports : 0.0; }
    double recall() const { return truths > 0 ? static_cast<double>(found) / truths : 0.0; }
    double duplicateShare() const { return reports > 0 ? static_cast<double>(duplicates) / reports : 0.0; }
    double recallFrom(int snrBin) const {
        int t = 0, f = 0;
        for (int b = snrBin; b < 4; ++b) {
            t += bySnr[static_cast<std::size_t>(b)].truths;
            f += bySnr[static_cast<std::size_t>(b)].found;
        }
        return t > 0 ? static_cast<double>(f) / t : 0.0;
    }
    // sums for the slope
    double sk = 0, se = 0, skk = 0, ske = 0;
};

inline int chargeBin(int z) {
    return z <= 4 ? 0 : z <= 10 ? 1 : z <= 20 ? 2 : 3;
}
inline int snrBin(double s) {
    return s < 10.0 ? 0 : s < 30.0 ? 1 : s < 100.0 ? 2 : 3;
}

// Adds one spectrum's reports to the figures. A report belongs to a truth of its charge whose
// monoisotopic mass lies within 3.5 Da of it at a whole number of isotope steps (within 0.05 Da
// plus 10 ppm), the nearest such truth; it is exact when the mass is within 10 ppm.
inline void score(const std::vector<TrueCluster>& truth, const std::vector<Report>& reports, Figures& f) {
    std::vector<int> exactCount(truth.size(), 0), belongCount(truth.size(), 0);
    f.truths += static_cast<int>(truth.size());
    f.reports += static_cast<int>(reports.size());
    for (const Report& r : reports) {
        int best = -1;
        double bestErr = 1e9;
        for (std::size_t t = 0; t < truth.size(); ++t) {
            if (truth[t].charge != r.charge)
                continue;
            const double diff = r.monoMass - truth[t].monoMass;
            const double steps = std::round(diff / 1.00235);
            if (std::fabs(steps) > 3.0)
                continue;
            const double off = std::fabs(diff - steps * 1.00235);
            if (off > 0.05 + 1e-5 * truth[t].monoMass)
                continue;
            if (std::fabs(diff) < bestErr) {
                bestErr = std::fabs(diff);
                best = static_cast<int>(t);
            }
        }
        if (best < 0)
            continue;
        const TrueCluster& t = truth[static_cast<std::size_t>(best)];
        ++belongCount[static_cast<std::size_t>(best)];
        const double diff = r.monoMass - t.monoMass;
        if (std::fabs(diff) <= 1e-5 * t.monoMass) {
            ++f.exact;
            ++exactCount[static_cast<std::size_t>(best)];
        }
        if (std::fabs(diff) < 0.3) {
            const double k = r.mostAbundant;
            f.sk += k;
            f.se += diff;
            f.skk += k * k;
            f.ske += k * diff;
            ++f.slopePoints;
        }
    }
    for (std::size_t t = 0; t < truth.size(); ++t) {
        const int dup = std::max(belongCount[t] - 1, 0);
        f.duplicates += dup;
        const bool found = exactCount[t] > 0;
        f.found += found ? 1 : 0;
        for (Tally* bin : {&f.byCharge[static_cast<std::size_t>(chargeBin(truth[t].charge))],
                           &f.bySnr[static_cast<std::size_t>(snrBin(truth[t].snr))]}) {
            ++bin->truths;
            bin->found += found ? 1 : 0;
            bin->reports += belongCount[t];
            bin->duplicates += dup;
        }
        if (truth[t].charge <= 4 && truth[t].monoMass <= 3000.0 && truth[t].snr >= 20.0) {
            ++f.lowMassLowCharge;
            f.lowMassLowChargeFound += found ? 1 : 0;
        }
    }
    const double nP = f.slopePoints;
    const double den = nP * f.skk - f.sk * f.sk;
    f.slope = nP > 1 && den > 0.0 ? (nP * f.ske - f.sk * f.se) / den : 0.0;
}

// What each report that is not exact is, for the study of false reports: a truth's isotope off
// (steps), a truth's cluster at another charge (its m/z inside that cluster's peaks), or nothing
// known (noise). Each line gives the report and the nearest truth by m/z, with whether that
// truth overlaps another.
inline std::string falseReportsText(const std::vector<TrueCluster>& truth,
                                    const std::vector<Report>& reports) {
    std::string s;
    char line[320];
    for (const Report& r : reports) {
        const double mz = r.monoMass / r.charge + kProton;
        int best = -1;
        double bestD = 1e9;
        for (std::size_t t = 0; t < truth.size(); ++t) {
            const double lo = truth[t].monoMz - 1.0, hi = truth[t].lastMz + 1.0;
            const double d = mz < lo ? lo - mz : mz > hi ? mz - hi : 0.0;
            const double dm = std::fabs(mz - truth[t].monoMz);
            if (d < bestD ||
                (d == bestD && best >= 0 && dm < std::fabs(mz - truth[std::size_t(best)].monoMz))) {
                bestD = d;
                best = static_cast<int>(t);
            }
        }
        if (best < 0)
            continue;
        const TrueCluster& t = truth[static_cast<std::size_t>(best)];
        const double diff = r.monoMass - t.monoMass;
        if (t.charge == r.charge && std::fabs(diff) <= 1e-5 * t.monoMass)
            continue;
        bool overlaps = false;
        for (const TrueCluster& o : truth)
            if (&o != &t && t.monoMz < o.lastMz + 1.0 && o.monoMz < t.lastMz + 1.0)
                overlaps = true;
        const char* kind =
            bestD > 0.0 ? "noise"
            : t.charge != r.charge
                ? (r.charge % t.charge == 0 || t.charge % r.charge == 0 ? "harmonic" : "charge")
                : "isotope";
        std::snprintf(line, sizeof line,
                      "  %-8s report z %2d mono %10.4f (m/z %9.4f) k %2d RL %.3f | truth z %2d mono %10.4f "
                      "(m/z %9.4f) S/N %6.1f k %2d steps %+.2f%s\n",
                      kind, r.charge, r.monoMass, mz, r.mostAbundant, r.reliability, t.charge, t.monoMass,
                      t.monoMz, t.snr, t.mostAbundant, diff / 1.0026, overlaps ? " overlapping" : "");
        s += line;
    }
    // The clusters at charge 1-4 of 1-3 kDa at S/N 20 and above without an exact report, with
    // the clusters they overlap.
    for (const TrueCluster& t : truth) {
        if (t.charge > 4 || t.monoMass > 3000.0 || t.snr < 20.0)
            continue;
        bool found = false;
        for (const Report& r : reports)
            found =
                found || (r.charge == t.charge && std::fabs(r.monoMass - t.monoMass) <= 1e-5 * t.monoMass);
        if (found)
            continue;
        std::snprintf(line, sizeof line, "  missed   truth z %2d mono %10.4f (m/z %9.4f) S/N %6.1f k %2d\n",
                      t.charge, t.monoMass, t.monoMz, t.snr, t.mostAbundant);
        s += line;
        for (const TrueCluster& o : truth)
            if (&o != &t && t.monoMz < o.lastMz + 1.0 && o.monoMz < t.lastMz + 1.0) {
                std::snprintf(line, sizeof line,
                              "           beside z %2d mono %10.4f (m/z %9.4f to %9.4f) S/N %6.1f\n",
                              o.charge, o.monoMass, o.monoMz, o.lastMz, o.snr);
                s += line;
            }
    }
    return s;
}

inline std::string figuresText(const Figures& f) {
    char line[256];
    std::string s;
    std::snprintf(line, sizeof line,
                  "truths %d reports %d exact %d recall %.3f precision %.3f duplicates %.3f "
                  "slope %.5f Da/step (%d) recall S/N>=10 %.3f S/N>=30 %.3f z1-4 1-3kDa S/N>=20 %d/%d\n",
                  f.truths, f.reports, f.exact, f.recall(), f.precision(), f.duplicateShare(), f.slope,
                  f.slopePoints, f.recallFrom(1), f.recallFrom(2), f.lowMassLowChargeFound,
                  f.lowMassLowCharge);
    s += line;
    const char* cn[] = {"z 1-4", "z 5-10", "z 11-20", "z 21-40"};
    const char* sn[] = {"S/N 3-10", "S/N 10-30", "S/N 30-100", "S/N 100-300"};
    for (int b = 0; b < 4; ++b) {
        const Tally& t = f.byCharge[static_cast<std::size_t>(b)];
        std::snprintf(line, sizeof line, "  %-12s truths %4d recall %.3f reports %4d duplicates %d\n", cn[b],
                      t.truths, t.recall(), t.reports, t.duplicates);
        s += line;
    }
    for (int b = 0; b < 4; ++b) {
        const Tally& t = f.bySnr[static_cast<std::size_t>(b)];
        std::snprintf(line, sizeof line, "  %-12s truths %4d recall %.3f reports %4d duplicates %d\n", sn[b],
                      t.truths, t.recall(), t.reports, t.duplicates);
        s += line;
    }
    return s;
}

} // namespace exact_clusters
