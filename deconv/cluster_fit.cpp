/*
 * Fits a theoretical isotope pattern to an observed cluster and grades the result. match slides
 * the pattern over candidate m/z values, tries eleven amplitude scales at each, and hands the best
 * to storeFigureOfMerit, which keeps one figure and one scale per data point in the caller's
 * array. fitClusterPattern takes a single given position instead, fits only the scale there, and
 * returns the scaled peaks with the surrounding trace. Both use cutOff to choose the pattern terms
 * that count. Data points run against m/z: a higher m/z has a lower point number, so windows are
 * read from their upper m/z edge to their lower one.
 */
#include "deconv/cluster_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "spectrum/calibration_law.h"

namespace cluster_fit {

// The fits keep a term only when it reaches this fraction of the pattern's largest term. A mass of
// 3500 gives m = 3 and 0.1 x (1 + 0.5 + 0.333) = 0.183. Past roughly 12.4 million the fraction
// exceeds 1, so no term of a positive pattern is kept and match scores 0.
double cutOff(double mass) {
    constexpr int kTabled = 4096;
    constexpr double kSummedAtMost = 65536.0;
    constexpr double kEulerGamma = 0.57721566490153286061;
    // sums[m] = 1 + 1/2 + ... + 1/m, each added to the one before as the loop below adds them.
    static const std::vector<double> sums = [] {
        std::vector<double> t(kTabled + 1, 0.0);
        for (int i = 1; i <= kTabled; ++i)
            t[static_cast<std::size_t>(i)] = t[static_cast<std::size_t>(i) - 1] + 1.0 / i;
        return t;
    }();
    const double m = std::trunc(mass / 1000.0);
    // Negated so that a mass that is not a number also returns here instead of becoming a table
    // index.
    if (!(m >= 1.0))
        return 0.0;
    if (m <= kTabled)
        return 0.1 * sums[static_cast<std::size_t>(m)];
    if (m > kSummedAtMost) {
        // Heavier than 65 MDa, beyond any molecule: the sum's expansion, exact to rounding, in
        // place of a loop whose length would follow a mass that a calibration made absurd.
        const double r = 1.0 / m;
        return 0.1 * (std::log(m) + kEulerGamma + r / 2.0 - r * r / 12.0 + r * r * r * r / 120.0);
    }
    // Carries on from the last tabled sum, so the additions happen in the same order as in the
    // table and the result does not jump at its end.
    double h = sums[kTabled];
    for (long long i = kTabled + 1; i <= static_cast<long long>(m); ++i)
        h += 1.0 / static_cast<double>(i);
    return 0.1 * h;
}

// Compares three placings by their squared residuals. With pattern {1, 0.5} and observed {0, 0, 2,
// 1}, the pattern as placed gets scale 0.8 and residual 4.2, while one step higher gets scale 2
// and residual 0, so the answer is 1. An empty pattern or a wrong number of heights gives 0.
int bestIsotopePlacing(const std::vector<double>& pattern, const std::vector<double>& observed) {
    const int n = static_cast<int>(pattern.size());
    if (n < 1 || observed.size() != pattern.size() + 2)
        return 0;
    auto residualOf = [&](int shift) {
        double ot = 0.0;
        double tt = 0.0;
        for (int i = 0; i < n; ++i) {
            const double t = pattern[static_cast<std::size_t>(i)];
            // observed starts one step below the pattern, hence the + 1; with shift from -1 to 1
            // the index stays within 0 to n + 1.
            ot += observed[static_cast<std::size_t>(i + shift + 1)] * t;
            tt += t * t;
        }
        // The least-squares scale is the sum of observed x pattern over the sum of pattern
        // squared. It is held at 0 or above so that a dip cannot be matched by an inverted
        // pattern.
        const double a = tt > 0.0 ? std::max(ot / tt, 0.0) : 0.0;
        double sum = 0.0;
        // Runs over all n + 2 heights, also those the shifted pattern leaves uncovered, so that
        // the three residuals are sums over the same data and can be compared.
        for (int j = -1; j <= n; ++j) {
            const int i = j - shift;
            const double t = i >= 0 && i < n ? pattern[static_cast<std::size_t>(i)] : 0.0;
            const double e = observed[static_cast<std::size_t>(j + 1)] - a * t;
            sum += e * e;
        }
        return sum;
    };
    const double here = residualOf(0);
    const double lower = residualOf(-1);
    const double higher = residualOf(1);
    // Strict against the unshifted placing, so a tie keeps the pattern where it is; a tie between
    // the two neighbours goes to the lower one.
    if (lower < here && lower <= higher)
        return -1;
    if (higher < here)
        return 1;
    return 0;
}

} // namespace cluster_fit

namespace {

// Reads of the spectrum by data point; points outside the data read 0.0, so that clusters
// near the ends of the data are fitted on what is there.
class Samples {
public:
    explicit Samples(const sig::FloatArray& data) : data_(data) {}
    double at(long long point) const {
        if (point < 0 || point >= size())
            return 0.0;
        return data_[static_cast<std::size_t>(point)];
    }
    // Largest sample of the points lo..hi (inclusive, clamped to the data); 0.0 when none.
    double largest(long long lo, long long hi) const {
        // Callers must give the higher m/z edge as lo. Edges in the wrong order look like an empty
        // window and read 0.0.
        lo = std::max<long long>(lo, 0);
        hi = std::min<long long>(hi, size() - 1);
        if (lo > hi)
            return 0.0;
        double top = data_[static_cast<std::size_t>(lo)];
        for (long long p = lo + 1; p <= hi; ++p)
            top = std::max(top, static_cast<double>(data_[static_cast<std::size_t>(p)]));
        return top;
    }
    long long size() const { return static_cast<long long>(data_.size()); }

private:
    // Only a reference is held, so the record's array must outlive this object and keep its
    // storage meanwhile.
    const sig::FloatArray& data_;
};

using deconv_points::nearest;

using cluster_fit::cutOff;
using cluster_fit::interpolatedAt;
using cluster_fit::nearestUp;
using cluster_fit::scaleFactor;

std::vector<double> patternOf(const IsotopeDistribution& distribution) {
    std::vector<double> t;
    cluster_fit::patternOf(distribution, t);
    return t;
}

} // namespace

// For each candidate the steps are: an S/N gate, a rough amplitude, residuals at eleven scales
// around it, then storage under the point of the most abundant peak. out must have room for 2n
// values.
void match(double baseline, double noise, double threshold, int charge, double startMz, double endMz, int n,
           int mode, const IsotopeDistribution& distribution, const SpectrumRecord& record, double* out,
           const IsotopeModelOptions& options, double trapVoltage) {
    // Only the figures are cleared. A scale in out[n + i] has meaning only where a candidate was
    // stored.
    for (int i = 0; i < n; ++i)
        out[i] = 0.0;
    if (charge < 1 || n < 1)
        return;
    const Samples s(record.thrashResidual.empty() ? record.samples : record.thrashResidual);
    std::vector<double> theory;
    // The pattern is chosen once and stays the same for all candidates, although their masses
    // differ slightly.
    if (options.moleculeType == 0) {
        theory = patternOf(distribution);
    } else {
        for (const BinomialTerm& term : cdistrib(startMz, options.moleculeType, options.mixtureOn,
                                                 options.mixtureRatio, options.mixtureOffset))
            theory.push_back(term.abundance);
    }
    if (theory.empty())
        return;
    int iMax = 0;
    for (int i = 1; i < static_cast<int>(theory.size()); ++i)
        if (theory[static_cast<std::size_t>(i)] > theory[static_cast<std::size_t>(iMax)])
            iMax = i;
    const double maxTheo = theory[static_cast<std::size_t>(iMax)];
    const int last = static_cast<int>(theory.size()) - 1;
    const double z = charge;
    auto point = [&](double mz) { return One_mass_topt(mz, record); };

    // The candidate step is a quarter of the point spacing at startMz, kept within 0.002 to 0.01:
    // points 0.02 apart give 0.005, points 0.1 apart are capped at 0.01.
    const long long pStart = nearest(point(startMz));
    const long long pEnd = nearest(point(endMz));
    const double a = One_pt_tomass(static_cast<double>(pStart - 1), record);
    const double b = One_pt_tomass(static_cast<double>(pStart), record);
    float step = 0.25f * static_cast<float>(a - b);
    if (step > 0.01f)
        step = 0.01f;
    // The negated test also catches a step that is not a number, which would otherwise end the
    // candidate loop after its first round.
    if (!(step >= 0.002f))
        step = 0.002f;

    // Lives outside the loop because storeFigureOfMerit uses it to recognise neighbouring
    // candidates that round to the same point.
    long long previousPoint = 0;
    for (double c = startMz; c < endMz; c = cluster_fit::nextCandidate(c, static_cast<double>(step), endMz)) {
        const long long pCur = nearest(point(c));
        const double mass =
            trapVoltage >= 0.0 ? z * c - z * kClusterProtonMass : z * c + z * kClusterProtonMass;

        // Positions inside the cluster are converted linearly from the span of the pattern.
        const double span = (last > 0 ? last : 1) * kSpanIsotopeStep / z;
        const double mzLast = c + span;
        const long long pLast = nearest(point(mzLast));
        // Points per m/z, positive because pLast lies below pCur. If 200 points cover a span of
        // 2.0058, this is about 99.7, and lin counts down from pCur at that rate.
        const double perMz = static_cast<double>(pCur - pLast) / (mzLast - c);
        auto lin = [&](double x) { return static_cast<double>(pCur) - (x - c) * perMz; };

        // S/N gate.
        float bestSn = -INFINITY;
        // One peak position above the threshold is enough to go on. A candidate that fails stores
        // nothing and leaves previousPoint unchanged.
        for (int j = 0; j <= last; ++j) {
            const float at = static_cast<float>(c + j * kFitIsotopeStep / z);
            const float sn = static_cast<float>((s.at(nearest(point(at))) - baseline) / (2.0 * noise));
            bestSn = std::max(bestSn, sn);
        }
        if (!(bestSn > threshold))
            continue;

        // First amplitude estimate around the most abundant peak.
        const double mzMA = c + iMax * kFitIsotopeStep / z;
        const double h = kFitIsotopeStep / (2.0 * z);
        auto window = [&](double centre) {
            return s.largest(deconv_points::truncated(lin(centre + h)),
                             deconv_points::truncated(lin(centre - h)));
        };
        double amplitude = window(mzMA);
        // Averages the windows of the top peak and its two neighbours. When the first peak is the
        // largest there is no lower neighbour, so its window alone is used.
        if (iMax > 0)
            amplitude =
                (amplitude + window(mzMA - kFitIsotopeStep / z) + window(mzMA + kFitIsotopeStep / z)) / 3.0;
        // Converts pattern units to signal units. The steps below try 0.75 to 1.25 times this
        // value, so the fit can correct the rough estimate by a quarter either way.
        const double scale0 = (amplitude - baseline) / maxTheo;
        const double cut = cutOff(mass);

        std::array<double, kScaleSteps> d{};
        std::array<double, kScaleSteps> valleys{};
        std::array<double, kScaleSteps> below{};
        std::array<double, kScaleSteps> hmax{};
        if (mode == 0) {
            // The pattern expects nothing one step below the monoisotopic peak, so signal there
            // counts entirely as misfit. This penalises a candidate placed one isotope too high.
            const double u = s.at(nearestUp(lin(c - kFitIsotopeStep / z))) - baseline;
            for (int k = 0; k < kScaleSteps; ++k) {
                const double r = u / (scale0 * scaleFactor(k));
                below[static_cast<std::size_t>(k)] = r * r;
            }
        }
        double t2 = 0.0;
        int count = 0;
        bool rejected = false;
        for (int i = 0; i <= last; ++i) {
            const double t = theory[static_cast<std::size_t>(i)];
            if (!(t >= cut * maxTheo))
                continue;
            const double x = c + i * kFitIsotopeStep / z;
            const double o = interpolatedAt(s, lin(x), baseline);
            // For light clusters the first two isotopes must themselves stand out; a kept one
            // below 1.5 rejects the whole candidate.
            if (i <= 1 && mass < 1500.0 && o / (2.0 * noise) < 1.5) {
                rejected = true;
                break;
            }
            double valley = 0.0;
            // The valley is the largest sample between one third and two thirds of the way to the
            // next peak, where a cluster of this charge should be empty. A cluster of twice the
            // charge has a peak there.
            if (mode == 0)
                valley = s.largest(deconv_points::truncated(lin(x + 2.0 * kFitIsotopeStep / (3.0 * z))),
                                   deconv_points::truncated(lin(x + kFitIsotopeStep / (3.0 * z)))) -
                         baseline;
            for (int k = 0; k < kScaleSteps; ++k) {
                const std::size_t sk = static_cast<std::size_t>(k);
                const double f = scaleFactor(k);
                // Residuals are taken in pattern units, dividing the observed height by the scale,
                // so figures do not grow with signal strength.
                const double r = t - o / (scale0 * f);
                d[sk] += r * r;
                if (mode == 0) {
                    const double v = valley / (scale0 * f);
                    valleys[sk] += v * v;
                }
                hmax[sk] = std::max(hmax[sk], f * scale0 * t);
            }
            t2 += t * t;
            ++count;
        }
        double fom = 0.0;
        double bestScale = 0.0;
        if (!rejected && count > 0) {
            // Number of squared terms summed: one per kept peak, and in mode 0 also one valley per
            // peak plus the single point below.
            const int weight = mode == 0 ? 2 * count + 1 : count;
            double best = 0.0;
            for (int k = 0; k < kScaleSteps; ++k) {
                const std::size_t sk = static_cast<std::size_t>(k);
                const double fit = weight / (d[sk] + (mode == 0 ? valleys[sk] + below[sk] : 0.0));
                // The scaled pattern must itself clear the S/N threshold. A scale0 of 0 or less
                // leaves hmax at 0, so with positive noise and a threshold of at least 0 no step
                // is accepted.
                if (hmax[sk] / (2.0 * noise) > threshold && fit > best) {
                    best = fit;
                    bestScale = scaleFactor(k) * scale0;
                }
            }
            // Subtracts the score that zero signal would get from the peak terms. With three terms
            // in mode 1, t2 = 1.3125 and a residual of 0.1, this is 30 - 2.29 = 27.7.
            fom = best - weight / t2;
            if (!(fom > 0.0))
                fom = 0.0;
        }

        // A rejected candidate is stored too, with figure and scale 0, and can therefore open a
        // new point.
        storeFigureOfMerit(out, n, point(mzMA), pEnd, fom, bestScale, previousPoint);
    }
}

// With pEnd = 1200, q = 1203.6 goes to index 4 and point 1204. If the previous stored candidate
// was also on 1204 with a figure of 12, then 9 is dropped and 15 replaces it.
void storeFigureOfMerit(double* out, int n, double q, long long pEnd, double fom, double scale,
                        long long& previousPoint) {
    // Top peaks beyond the end of the range are all folded into entry 0, where they compete as
    // candidates of one point.
    if (nearestUp(q - static_cast<double>(pEnd)) < 0)
        q = static_cast<double>(pEnd);
    const double offset = q - static_cast<double>(pEnd);
    if (!(offset < n))
        return;
    const long long index = nearestUp(offset);
    if (index < 0 || index >= n)
        return;
    const long long r = nearestUp(q);
    const std::size_t i = static_cast<std::size_t>(index);
    // Only the directly preceding stored point is remembered, so candidates must arrive in m/z
    // order; coming back to an earlier point would overwrite its better figure.
    if (r != previousPoint || fom > out[i]) {
        out[i] = fom;
        out[static_cast<std::size_t>(n) + i] = scale;
    }
    previousPoint = r;
}

// Each curve yields a negative exponent that shrinks towards 0 as the figure grows, so the result
// climbs towards 1. Charge 1 with a figure of 10 gives g = -0.378 and 0.685. A figure of 0 gives
// exactly 0 on the power curves and a tiny positive value on the exponential ones. Figures must
// not be negative, since the powers are fractional.
double convert_FOM_to_RL(double fom, int charge) {
    double g = 0.0;
    switch (charge) {
    case 1:
        g = -17.26 * std::pow(fom, -1.6591);
        break;
    case 2:
        g = -19.504 * std::exp(-0.44115 * fom);
        break;
    case 3:
        g = -73.032 * std::pow(fom, -2.4782);
        break;
    case 4:
        g = -500.0 * std::pow(fom, -3.4658);
        break;
    case 5:
        g = -27.37 * std::exp(-0.62158 * fom);
        break;
    case 6:
        g = -1000.0 * std::pow(fom, -4.2);
        break;
    case 7:
        g = -30.0 * std::exp(-0.65 * fom);
        break;
    case 8:
        g = -17.028 * std::exp(-0.60405 * fom);
        break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        g = -18.901 * std::exp(-0.58 * fom);
        break;
    default:
        g = -6.0 * std::exp(-0.4 * fom);
        break;
    }
    return std::exp(g);
}

// A charge below 1 returns an empty result. An empty pattern, or one without a positive term,
// yields no peaks and scale 0, but the observed trace is still collected.
FittedPattern fitClusterPattern(double monoMz, int charge, double baseline, int source,
                                const AveragineTable& table, const IsotopeModelOptions& options,
                                double trapVoltage, const SpectrumRecord& record, double peakStep) {
    FittedPattern fit;
    if (charge < 1)
        return fit;
    const Samples s(source == 1 && !record.thrashResidual.empty() ? record.thrashResidual : record.samples);
    const double z = charge;
    auto point = [&](double mz) { return One_mass_topt(mz, record); };

    IsotopeDistribution d{};
    std::vector<double> theory;
    if (options.moleculeType == 0) {
        distrib_calculation(monoMz, charge, d, 1, table, options, trapVoltage);
        // Copied out before d is handed to the second distrib_calculation call below.
        theory = patternOf(d);
    } else {
        theory = binomialDistribution(monoMz, charge, options, trapVoltage);
    }
    fit.size = static_cast<int>(theory.size());
    fit.mostAbundant =
        static_cast<int>(distrib_calculation(monoMz, charge, d, 2, table, options, trapVoltage));

    const double mzMA = monoMz + fit.mostAbundant * kFitIsotopeStep / z;
    const double h = 1.0 / (2.0 * z);
    auto window = [&](double centre) {
        return s.largest(nearest(point(centre + h)), deconv_points::truncated(point(centre - h)));
    };
    double amplitude = 0.0;
    if (fit.mostAbundant < 1)
        amplitude = window(mzMA);
    else
        amplitude = (window(mzMA - 1.0 / z) + window(mzMA) + window(mzMA + 1.0 / z)) / 3.0;

    double maxTheo = 0.0;
    for (double t : theory)
        maxTheo = std::max(maxTheo, t);
    if (fit.size > 0 && maxTheo > 0.0) {
        const double scale0 = (amplitude - baseline) / maxTheo;
        const double cut = cutOff(z * monoMz - z * kClusterProtonMass);
        std::array<double, kScaleSteps> sum{};
        std::array<int, kScaleSteps> used{};
        for (int i = 0; i < fit.size; ++i) {
            const double x = monoMz + i * kSpanIsotopeStep / z;
            const long long centre = nearest(point(x));
            // The first largest of the five points around the peak.
            double top = s.at(centre - 2);
            for (long long p = centre - 1; p <= centre + 2; ++p)
                top = std::max(top, s.at(p));
            const double o = top - baseline;
            const double t = theory[static_cast<std::size_t>(i)];
            // Strictly above the cut, so terms of exactly 0 are left out even below mass 1000,
            // where the cut is 0.
            if (t > cut * maxTheo) {
                for (int k = 0; k < kScaleSteps; ++k) {
                    const double r = t - o / (scale0 * scaleFactor(k));
                    sum[static_cast<std::size_t>(k)] += r * r;
                    used[static_cast<std::size_t>(k)] += 1;
                }
            }
        }
        int bestStep = 0;
        double best = -1.0;
        for (int k = 0; k < kScaleSteps; ++k) {
            // Inverse mean squared residual. If no term was kept this is 0 / 0, which compares
            // false, and step 0 with factor 0.75 remains.
            const double ratio = used[static_cast<std::size_t>(k)] / sum[static_cast<std::size_t>(k)];
            if (ratio > best) {
                best = ratio;
                bestStep = k;
            }
        }
        fit.scale = scale0 * scaleFactor(bestStep);
        // The baseline is added back so that the peaks lie on the same height axis as the raw
        // trace: a term of 0.5 at scale 2000 over baseline 100 is drawn at 1100.
        for (int i = 0; i < fit.size; ++i)
            fit.peaks.emplace_back(monoMz + i * peakStep / z,
                                   theory[static_cast<std::size_t>(i)] * fit.scale + baseline);
    }

    // The observed trace from above the last peak to below the monoisotopic one.
    const long long from =
        std::max<long long>(nearest(point(monoMz + fit.size * kSpanIsotopeStep / z + 1.0)), 0);
    // Both ends are clamped to the data, so empty data gives no rounds. The trace is stored in
    // point order, which means descending m/z.
    const long long to = std::min<long long>(nearest(point(monoMz - 1.0)), s.size() - 1);
    for (long long p = from; p <= to; ++p) {
        fit.observedMz.push_back(One_pt_tomass(static_cast<double>(p), record));
        fit.observedValue.push_back(s.at(p));
    }
    return fit;
}
