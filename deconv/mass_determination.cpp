#include "deconv/mass_determination.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "deconv/charge_transform.h"
#include "deconv/point_index.h"
#include "peaks/peak_picker.h"
#include "peaks/peaks_options.h"
#include "peaks/smoothed_rise.h"
#include "spectrum/calibration_law.h"

namespace {

constexpr int kHistogram = 500;

// The largest sample of the record's points within reach (m/z) of mz; 0 when none is there.
double largestNear(const SpectrumRecord& record, double mz, double reach) {
    const double a = One_mass_topt(mz + reach, record);
    const double b = One_mass_topt(mz - reach, record);
    const long long held = static_cast<long long>(record.samples.size());
    const long long first = std::max<long long>(deconv_points::truncated(std::min(a, b)), 0);
    const long long last = std::min<long long>(deconv_points::truncated(std::max(a, b)) + 1, held - 1);
    if (first > last)
        return 0.0;
    return *std::max_element(record.samples.data() + first, record.samples.data() + last + 1);
}

} // namespace

double clusterNoiseWidth(const float* samples, int count) {
    std::array<double, kHistogram> h{};
    for (int j = 0; j < kHistogram; ++j) {
        const double below = 0.05 * (j + 1);
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            if (samples[i] < below)
                sum += std::nearbyint(static_cast<double>(samples[i]));
        h[static_cast<std::size_t>(j)] = sum;
    }
    for (int pass = 0; pass < 5; ++pass) {
        const std::array<double, kHistogram> previous = h;
        for (int i = 2; i <= 494; ++i) {
            double sum = 0.0;
            for (int k = i - 2; k <= i + 2; ++k)
                sum += previous[static_cast<std::size_t>(k)];
            h[static_cast<std::size_t>(i)] = sum / 5.0;
        }
    }
    std::array<double, kHistogram> g{};
    g[0] = (-3.0 * h[0] + 4.0 * h[1] - h[2]) / 2.0;
    g[kHistogram - 1] = (3.0 * h[kHistogram - 1] - 4.0 * h[kHistogram - 2] + h[kHistogram - 3]) / 2.0;
    for (int i = 1; i < kHistogram - 1; ++i)
        g[static_cast<std::size_t>(i)] =
            (h[static_cast<std::size_t>(i + 1)] - h[static_cast<std::size_t>(i - 1)]) / 2.0;
    const double top = *std::max_element(g.begin(), g.end());
    double sum = 0.0;
    for (double v : g)
        if (v > 0.5 * top)
            sum += v;
    return 0.025 * sum;
}

double peakApexPoint(const sig::FloatArray& samples, long long q, long long reach) {
    const long long held = static_cast<long long>(samples.size());
    if (q < 1 || q > held - 2)
        return static_cast<double>(q);
    const long long first = std::max<long long>(q - std::max<long long>(reach, 0), 1);
    const long long last = std::min<long long>(q + std::max<long long>(reach, 0), held - 2);
    long long a = first;
    for (long long i = first + 1; i <= last; ++i)
        if (samples[static_cast<std::size_t>(i)] > samples[static_cast<std::size_t>(a)])
            a = i;
    const peaks_detail::SampleView y(samples.data(), held);
    if (!(y(a) > y(a - 1) && y(a) > y(a + 1)))
        return static_cast<double>(q);
    return static_cast<double>(a) + peaks_detail::apexParabola(y, a).vertexOffset();
}

bool peaksBetweenFittedPeaks(const FittedPattern& fit, int charge, double peakStep,
                             const SpectrumRecord& record, const RangeNoise& noise) {
    if (charge < 1 || fit.peaks.empty())
        return false;
    const double spacing = peakStep / charge;
    const double floor = noise.level + 2.0 * kMassBetweenSignalToNoise * noise.width;
    // The cluster: the fitted peaks that reach the floor (the tallest one when none does), and
    // half a step beyond them.
    double tallest = fit.peaks.front().second;
    for (const auto& peak : fit.peaks)
        tallest = std::max(tallest, peak.second);
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const auto& [mz, height] : fit.peaks)
        if (height >= std::min(floor, tallest)) {
            low = std::min(low, mz - 0.5 * spacing);
            high = std::max(high, mz + 0.5 * spacing);
        }
    const long long held = static_cast<long long>(record.samples.size());
    const long long first = std::max<long long>(deconv_points::truncated(One_mass_topt(high, record)) + 1, 0);
    const long long last =
        std::min<long long>(deconv_points::truncated(One_mass_topt(low, record)), held - 1);
    if (!(low < high) || last - first < 2)
        return false;
    const float* y = record.samples.data();

    // The cluster's tallest point and the half-height width of its peak, in points.
    long long top = first;
    for (long long p = first; p <= last; ++p)
        if (y[p] > y[top])
            top = p;
    const double half = noise.level + 0.5 * (static_cast<double>(y[top]) - noise.level);
    long long left = top;
    long long right = top;
    while (left > first && y[left - 1] > half)
        --left;
    while (right < last && y[right + 1] > half)
        ++right;
    const long long width = right - left + 1;

    // The peaks of the cluster as the peak picker finds them, down to a third of its tallest
    // point (not below the floor).
    const double level = std::max(floor, noise.level + (static_cast<double>(y[top]) - noise.level) / 3.0);
    PeakIndexLists lists;
    FindTrevPeakIndexesOldAndNew(record, first, last, nullptr, lists, level, floor, 0, kDefaultPeakMinWidth);
    if (lists.empty() || lists.front().empty())
        return false;
    const std::vector<std::int64_t>& apexes = lists.front();
    // Each fitted peak accounts for the picked peak nearest to it within a quarter step, and
    // for the other tops of that peak (within its width); any peak left lies between them.
    std::vector<char> fitted(apexes.size(), 0);
    for (const auto& [mz, height] : fit.peaks) {
        std::size_t nearest = apexes.size();
        double distance = 0.25 * spacing;
        for (std::size_t k = 0; k < apexes.size(); ++k) {
            const double d = std::fabs(One_pt_tomass(static_cast<double>(apexes[k]), record) - mz);
            if (d <= distance) {
                distance = d;
                nearest = k;
            }
        }
        if (nearest == apexes.size())
            continue;
        for (std::size_t k = 0; k < apexes.size(); ++k)
            if (std::llabs(apexes[k] - apexes[nearest]) <= width)
                fitted[k] = 1;
    }
    return std::find(fitted.begin(), fitted.end(), 0) != fitted.end();
}

int isotopePlacing(double monoMz, int z, const SpectrumRecord& record, const AveragineTable& table,
                   const IsotopeModelOptions& options, double trapVoltage, const RangeNoise& noise) {
    IsotopeDistribution d{};
    distrib_calculation(monoMz, z, d, 1, table, options, trapVoltage);
    std::vector<double> t;
    cluster_fit::patternOf(d, t);
    const int n = static_cast<int>(t.size());
    if (n < 2 || z < 1)
        return 0;
    const double step = kMassIsotopeStep / z;
    std::vector<double> o(static_cast<std::size_t>(n) + 2, 0.0);
    for (int j = -1; j <= n; ++j)
        o[static_cast<std::size_t>(j + 1)] =
            std::max(largestNear(record, monoMz + j * step, 0.25 * step) - noise.level, 0.0);
    return cluster_fit::bestIsotopePlacing(t, o);
}

bool fittedPeaksWithoutPeaks(const FittedPattern& fit, int charge, double peakStep,
                             const SpectrumRecord& record, const RangeNoise& noise) {
    if (charge < 1)
        return false;
    const double quarter = 0.25 * peakStep / charge;
    int expected = 0;
    int empty = 0;
    for (const auto& [mz, height] : fit.peaks) {
        if (!noise.reaches(height, kMassMinSignalToNoise))
            continue;
        ++expected;
        if (!noise.reaches(largestNear(record, mz, quarter), kIsotopeMinSignalToNoise))
            ++empty;
    }
    return empty >= 2 && 3 * empty >= expected;
}

MassDeterminationResult determineMass(double lowMz, double highMz, const SpectrumRecord& input,
                                      const AveragineTable& table, const IsotopeModelOptions& options,
                                      double trapVoltage) {
    MassDeterminationResult r;
    SpectrumRecord record = input;
    record.thrashRunning = 0;
    auto point = [&](double mz) { return One_mass_topt(mz, record); };
    const int maxCharge = std::max(options.maxCharge, 1);

    // Noise width of the samples between the cursors.
    const long long held = static_cast<long long>(record.samples.size());
    const long long pLow = std::min<long long>(deconv_points::nearest(point(lowMz)), held - 1);
    const long long pHigh = std::max<long long>(deconv_points::nearest(point(highMz)), 0);
    if (pHigh <= pLow) {
        const float* range = record.samples.data() + pHigh;
        const int count = static_cast<int>(pLow - pHigh + 1);
        r.noise = clusterNoiseWidth(range, count);
        r.rangeNoise = rangeNoise(range, count);
        r.signalToNoise = rangeSignalToNoise(range, count, r.rangeNoise);
    } else {
        r.noise = clusterNoiseWidth(nullptr, 0);
    }
    r.maxCharge = maxCharge;

    // Charge from the range with its limits rounded to whole m/z.
    std::vector<double> ft(static_cast<std::size_t>(kChargeGridSteps * maxCharge));
    std::vector<double> ac(ft.size());
    std::vector<double> combined(ft.size());
    r.charge = combo_cd(std::nearbyint(lowMz), std::nearbyint(highMz), ft.data(), ac.data(), combined.data(),
                        record, maxCharge);
    if (r.charge <= 0) {
        r.status = MassStatus::NoCharge;
        return r;
    }
    // The charge estimate's best grid charge, before its truncation to a whole charge.
    const std::size_t bestStep =
        static_cast<std::size_t>(std::max_element(combined.begin(), combined.end()) - combined.begin());
    r.gridCharge = static_cast<double>(bestStep + 1) / kChargeGridSteps;
    const int z = r.charge;

    // Search range of the monoisotopic m/z.
    IsotopeDistribution d{};
    const double kHigh = distrib_calculation(highMz, z, d, 2, table, options, trapVoltage);
    const double kLow = distrib_calculation(lowMz, z, d, 2, table, options, trapVoltage);
    r.endMz = highMz - kHigh / z;
    r.startMz = lowMz - kLow / z;
    const double nPoints = std::trunc(point(lowMz)) + 1.0 - std::trunc(point(highMz));
    if (!(nPoints >= 1.0) || nPoints > static_cast<double>(held) + 1.0) {
        r.status = MassStatus::EmptyRange;
        return r;
    }
    const int n = static_cast<int>(nPoints);
    std::vector<double> fom(2 * static_cast<std::size_t>(n), 0.0);

    distrib_calculation(r.startMz, z, d, 2, table, options, trapVoltage);
    for (double v : d) {
        if (std::fabs(v - kDistributionEnd) < 1e-5)
            break;
        r.distribution.push_back(v);
    }
    match(0.0, r.noise, 0.0, z, r.startMz, r.endMz, n, 1, d, record, fom.data(), options, trapVoltage);

    // The best figure of merit among the positions whose most abundant peak stands above the
    // noise of the range: a pattern scaled to the noise beyond the cluster fits that noise as
    // well as the cluster fits the pattern, and must not be taken for it.
    const double endPoint = point(r.endMz);
    auto standsAboveNoise = [&](int i) {
        const long long q = static_cast<long long>(std::trunc(i + endPoint));
        float top = -std::numeric_limits<float>::infinity();
        for (long long j = std::max<long long>(q - 1, 0); j <= std::min<long long>(q + 1, held - 1); ++j)
            top = std::max(top, record.samples[static_cast<std::size_t>(j)]);
        return static_cast<double>(top) - r.rangeNoise.level >=
               2.0 * kMassMinSignalToNoise * r.rangeNoise.width;
    };
    r.bestIndex = -1;
    for (int i = 0; i < n; ++i)
        if ((r.bestIndex < 0 ||
             fom[static_cast<std::size_t>(i)] > fom[static_cast<std::size_t>(r.bestIndex)]) &&
            standsAboveNoise(i))
            r.bestIndex = i;
    const bool fitOnCluster = r.bestIndex >= 0;
    if (!fitOnCluster)
        r.bestIndex = 0;
    r.bestFom = fom[static_cast<std::size_t>(r.bestIndex)];

    // The most abundant peak at the best point, taken at its apex as the peak picker finds it
    // (within a quarter of an isotope step), and the monoisotopic peak below it.
    const double q = std::trunc(r.bestIndex + point(r.endMz));
    const double isotopePoints = std::fabs(point(One_pt_tomass(q, record) + kFitIsotopeStep / z) - q);
    const long long reach = std::isfinite(isotopePoints) ? deconv_points::truncated(0.25 * isotopePoints) : 0;
    auto placeMostAbundant = [&](double at) {
        r.mostAbundantPoint = peakApexPoint(record.samples, deconv_points::truncated(at), reach);
        r.mostAbundantMz = One_pt_tomass(r.mostAbundantPoint, record);
        r.mostAbundant = static_cast<int>(
            std::trunc(distrib_calculation(r.mostAbundantMz, z, d, 2, table, options, trapVoltage)));
        r.monoMz = r.mostAbundantMz - r.mostAbundant * kMassIsotopeStep / z;
    };
    placeMostAbundant(q);
    // The fit can place the pattern one isotope off where neighbouring isotopes are about as
    // tall (broad clusters, peaks narrower than its candidate step): the most abundant peak
    // moves an isotope at a time while the pattern placed there fits the observed peaks better.
    if (options.moleculeType == 0)
        for (int moved = 0, last = 0; moved < kMassPlacingSteps; ++moved) {
            const int shift = isotopePlacing(r.monoMz, z, record, table, options, trapVoltage, r.rangeNoise);
            if (shift == 0 || shift == -last)
                break;
            last = shift;
            placeMostAbundant(std::trunc(point(r.mostAbundantMz + shift * kMassIsotopeStep / z)));
        }

    r.fit = fitClusterPattern(r.monoMz, z, 0.0, 0, table, options, trapVoltage, record, kFitIsotopeStep);

    r.monoMass = z * r.monoMz - z * kClusterProtonMass;
    r.mostAbundantMass = r.monoMass + r.mostAbundant * kMassIsotopeStep;
    r.reliability = 100.0 * convert_FOM_to_RL(r.bestFom, z);
    if (!(r.signalToNoise >= kMassMinSignalToNoise) || !fitOnCluster) {
        r.status = MassStatus::NoCluster;
        return r;
    }
    r.chargeAtMaximum = r.gridCharge >= maxCharge - 0.5;
    r.peaksBetween = peaksBetweenFittedPeaks(r.fit, z, kFitIsotopeStep, record, r.rangeNoise);
    r.fittedWithoutPeaks = fittedPeaksWithoutPeaks(r.fit, z, kFitIsotopeStep, record, r.rangeNoise);
    r.unreliable = !(r.reliability >= 100.0 * kMassMinReliability);
    return r;
}
