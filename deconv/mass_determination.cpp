#include "deconv/mass_determination.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "deconv/charge_transform.h"
#include "deconv/point_index.h"
#include "spectrum/calibration_law.h"

namespace {

constexpr int kHistogram = 500;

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

RangeNoise rangeNoise(const float* samples, int count) {
    RangeNoise noise;
    if (samples == nullptr || count < 1)
        return noise;
    std::vector<float> values(samples, samples + count);
    auto median = [](std::vector<float>& v) {
        const std::size_t half = v.size() / 2;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(half), v.end());
        const double upper = v[half];
        if (v.size() % 2 == 1)
            return upper;
        const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(half));
        return 0.5 * (lower + upper);
    };
    noise.level = median(values);
    for (float& v : values)
        v = static_cast<float>(std::fabs(static_cast<double>(v) - noise.level));
    noise.width = 1.4826 * median(values);
    return noise;
}

double rangeSignalToNoise(const float* samples, int count, const RangeNoise& noise) {
    if (samples == nullptr || count < 1)
        return 0.0;
    const double above = static_cast<double>(*std::max_element(samples, samples + count)) - noise.level;
    if (!(above > 0.0))
        return 0.0;
    if (!(noise.width > 0.0))
        return std::numeric_limits<double>::infinity();
    return above / (2.0 * noise.width);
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

    // The most abundant peak at the best point, and the monoisotopic peak below it.
    const double q = std::trunc(r.bestIndex + point(r.endMz));
    r.mostAbundantMz = One_pt_tomass(q, record);
    r.mostAbundant = static_cast<int>(
        std::trunc(distrib_calculation(r.mostAbundantMz, z, d, 2, table, options, trapVoltage)));
    r.monoMz = r.mostAbundantMz - r.mostAbundant * kMassIsotopeStep / z;

    r.fit = fitClusterPattern(r.monoMz, z, 0.0, 0, table, options, trapVoltage, record, kFitIsotopeStep);

    r.monoMass = z * r.monoMz - z * kClusterProtonMass;
    r.mostAbundantMass = r.monoMass + r.mostAbundant * kMassIsotopeStep;
    r.reliability = 100.0 * convert_FOM_to_RL(r.bestFom, z);
    if (!(r.signalToNoise >= kMassMinSignalToNoise) || !fitOnCluster)
        r.status = MassStatus::NoCluster;
    else if (r.gridCharge >= maxCharge - 0.5)
        r.status = MassStatus::ChargeAtMaximum;
    else if (!(r.reliability >= 100.0 * kMassMinReliability))
        r.status = MassStatus::Unreliable;
    return r;
}
