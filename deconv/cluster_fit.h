#pragma once
// Fit of the theoretical isotope pattern to an observed cluster: the figure of merit of each
// candidate monoisotopic position (match), the reliability of a figure of merit
// (convert_FOM_to_RL), and the pattern scaled to the cluster at a chosen position (the
// numeric half of calc_distrib).
#include <cmath>
#include <utility>
#include <vector>

#include "deconv/averagine.h"
#include "deconv/point_index.h"
#include "spectrum/spectrum_record.h"

// Spacings of the isotope peaks per charge: positions of the fit and of the drawn pattern,
// the S/N span and scale estimate, and the most-abundant step of mass determination.
inline constexpr double kFitIsotopeStep = 1.00235;
inline constexpr double kSpanIsotopeStep = 1.0029;
inline constexpr double kMassIsotopeStep = 1.00254;
// Scale grid of the fit: 0.75 + 0.05 s, s = 0..10.
inline constexpr int kScaleSteps = 11;

// Terms of the fit that match and the deisotoping walk's form of it share.
namespace cluster_fit {

// Factor s of the scale grid.
inline double scaleFactor(int s) {
    return 0.75 + 0.05 * s;
}

// 0.1 x (1 + 1/2 + ... + 1/m), m = trunc(mass / 1000); 0 when m < 1 (the fit's cut-off). The
// sums up to a mass of a few million come from a table summed once in the same order, those up
// to 65 MDa are summed on from it, and beyond that the sum's expansion gives it.
double cutOff(double mass);

// floor(x) + 1 when the fraction of x is at least 0.5, else floor(x), for an x within 2^62 (as
// every position of a fit candidate whose m/z, points and slope are sane).
inline long long nearestUpWithin(double x) {
    const double f = std::floor(x);
    return static_cast<long long>(x - f >= 0.5 ? f + 1.0 : f);
}
// The same for any x, bounded first as deconv_points bounds points.
inline long long nearestUp(double x) {
    return nearestUpWithin(deconv_points::bounded(x));
}

// The value at fractional point p less the baseline, from the two points around it (read with
// points.at at the indexes index gives), the lower one weighed with the fraction itself. A p
// that is not a number gives not a number.
template <class Points, class Index>
double interpolated(const Points& points, double p, double baseline, Index index) {
    const double fl = std::floor(p);
    const double fr = p - fl;
    return points.at(index(fl)) * fr + points.at(index(std::ceil(p))) * (1.0 - fr) - baseline;
}
// The same with the indexes bounded as deconv_points bounds points.
template <class Points> double interpolatedAt(const Points& points, double p, double baseline) {
    return interpolated(points, p, baseline, deconv_points::truncated);
}

// The candidate m/z after c: c + step, or end (which ends the candidates) where the step no
// longer moves c (beyond about 10^13, where no two candidates could be told apart).
inline double nextCandidate(double c, double step, double end) {
    const double next = c + step;
    return next > c ? next : end;
}

// The placing of a pattern over observed isotope heights that fits them best by least squares:
// 0 as placed, -1 or +1 one isotope step lower or higher. observed holds pattern.size() + 2
// heights, from one step below the pattern's first peak to one above its last; each placing is
// compared over all of them at its own least-squares scale (not below 0), and a neighbouring
// placing wins only with a residual below that of the pattern as placed (the lower one first).
int bestIsotopePlacing(const std::vector<double>& pattern, const std::vector<double>& observed);

// pattern := the terms of distribution before its end mark.
inline void patternOf(const IsotopeDistribution& distribution, std::vector<double>& pattern) {
    pattern.clear();
    for (double v : distribution) {
        if (std::fabs(v - kDistributionEnd) < 1e-5)
            break;
        pattern.push_back(v);
    }
}

} // namespace cluster_fit

// Slides the pattern over candidate monoisotopic m/z startMz..endMz of the record (its
// residual when it has one, else its samples) and stores, for each data point pEnd + i
// (i < n, pEnd the point of endMz) of a most-abundant peak, the best figure of merit in
// out[i] and its amplitude scale in out[n + i]; out[0..n) starts at 0. mode 1 scores the
// residuals of the peaks only, mode 0 also the valleys and the peak below the monoisotopic
// one. The pattern is distribution (averagine) or cdistrib's list at startMz (other types).
// trapVoltage is the polarity of the current window's record.
void match(double baseline, double noise, double threshold, int charge, double startMz, double endMz, int n,
           int mode, const IsotopeDistribution& distribution, const SpectrumRecord& record, double* out,
           const IsotopeModelOptions& options, double trapVoltage);

// One candidate's storage in match's figure-of-merit array: q is the fractional data point of
// its most abundant peak (pEnd when it lies below), stored at nearestUp(q - pEnd) when that is
// inside the array. A candidate on the same rounded point as the previous stored one replaces
// its entry only with a strictly higher figure of merit. previousPoint starts at 0.
void storeFigureOfMerit(double* out, int n, double q, long long pEnd, double fom, double scale,
                        long long& previousPoint);

// Reliability (0 to 1) of a figure of merit for a charge, by one calibration curve per charge.
double convert_FOM_to_RL(double fom, int charge);

// What calc_distrib draws and keeps: the pattern of monoMz scaled to the observed cluster.
struct FittedPattern {
    int size = 0;                                 // peaks of the pattern (L)
    int mostAbundant = 0;                         // index of its most abundant peak
    double scale = 0.0;                           // amplitude scale of the fit
    std::vector<std::pair<double, double>> peaks; // (m/z, abundance) of each fitted peak
    std::vector<double> observedMz;               // the observed trace around the cluster
    std::vector<double> observedValue;
};

// The numeric half of calc_distrib: scale of the pattern of (monoMz, charge) against the
// record's samples (source 1: its residual) above baseline, and the fitted peaks spaced by
// peakStep/charge (kFitIsotopeStep on the cluster result graph, kSpanIsotopeStep elsewhere).
FittedPattern fitClusterPattern(double monoMz, int charge, double baseline, int source,
                                const AveragineTable& table, const IsotopeModelOptions& options,
                                double trapVoltage, const SpectrumRecord& record, double peakStep);
